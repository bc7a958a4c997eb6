#include "module/Font.h"

namespace lumarix::activex {

using namespace lumarix::com;

const int FontObject::kFontTag = 0;

FontObject::FontObject() {
  auto notify = [this] {
    if (changed) changed();
  };
  // Standard font dispatch identifiers.
  map_.Prop("Name", 0, "BSTR", [this](Args&) { return Variant::Str(desc.name); },
            [this, notify](Args&, const Variant& v) { desc.name = ToText(v); notify(); })
      .Prop("Size", 2, "CY", [this](Args&) { return Variant::Cy(desc.size); },
            [this, notify](Args&, const Variant& v) {
              Variant cy;
              if (Failed(ChangeType(cy, v, VT_CY)) || cy.cyVal <= 0) ThrowError(E_INVALIDARG, "Invalid font size");
              desc.size = cy.cyVal;
              notify();
            })
      .Prop("Bold", 3, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.Bold()); },
            [this, notify](Args&, const Variant& v) { desc.weight = ToBool(v) ? 700 : 400; notify(); })
      .Prop("Italic", 4, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.italic); },
            [this, notify](Args&, const Variant& v) { desc.italic = ToBool(v); notify(); })
      .Prop("Underline", 5, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.underline); },
            [this, notify](Args&, const Variant& v) { desc.underline = ToBool(v); notify(); })
      .Prop("Strikethrough", 6, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.strikethrough); },
            [this, notify](Args&, const Variant& v) { desc.strikethrough = ToBool(v); notify(); })
      .Prop("Weight", 7, "short", [this](Args&) { return Variant::I2(desc.weight); },
            [this, notify](Args&, const Variant& v) { desc.weight = ToI2(v); notify(); })
      .Prop("Charset", 8, "short", [this](Args&) { return Variant::I2(desc.charset); },
            [this, notify](Args&, const Variant& v) { desc.charset = ToI2(v); notify(); });
}

bool ReadFont(IDispatch* font, FontDesc* out) {
  if (!font) return false;
  FontDesc d;
  auto get = [&](const char* name, Variant* v) {
    CallResult r = InvokeByName(font, name, DISPATCH_PROPERTYGET, {});
    if (Failed(r.hr)) return false;
    *v = r.value;
    return true;
  };
  Variant v;
  if (get("Name", &v)) d.name = ToText(v);
  if (get("Size", &v)) {
    Variant cy;
    if (!Failed(ChangeType(cy, v, VT_CY)) && cy.cyVal > 0) d.size = cy.cyVal;
  }
  if (get("Weight", &v)) d.weight = ToI2(v);
  else if (get("Bold", &v)) d.weight = ToBool(v) ? 700 : 400;
  if (get("Italic", &v)) d.italic = ToBool(v);
  if (get("Underline", &v)) d.underline = ToBool(v);
  if (get("Strikethrough", &v)) d.strikethrough = ToBool(v);
  if (get("Charset", &v)) d.charset = ToI2(v);
  *out = d;
  return true;
}

}  // namespace lumarix::activex
