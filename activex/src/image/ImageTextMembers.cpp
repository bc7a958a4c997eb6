// Image controls: the text drawn on the image and its settings (colours,
// font, alignment, transparency).
#include <type_traits>

#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

// Gives scripts the settings for text on the image, and a DrawText method. Colours, alignments and
// transparency live in fields of the control, while typeface, style and size live in the
// description held by font_. Each setter converts its value, writes it and calls Mod. Nothing here
// tests kDrawing, so BW16 gets the same members as the other two classes.
template <class Tr>
void ImageControl<Tr>::BindTextMembers(Binder& b) {
  // Settings the control keeps: colours travel as long, alignments as
  // short, the transparency as a boolean.
  auto setting = [this, &b](const char* name, auto* field) {
    using T = std::remove_pointer_t<decltype(field)>;
    b.Prop(
        name,
        [field](Args&) {
          // The field's own type picks the branch at compile time. A colour with its top bit set,
          // such as 0x80000005, travels as a negative long, and the setter casts it back to the
          // same bits.
          if constexpr (std::is_same_v<T, bool>) return Variant::Bool(*field);
          else if constexpr (std::is_same_v<T, std::uint32_t>) return Variant::I4(static_cast<std::int32_t>(*field));
          else return Variant::I2(static_cast<std::int16_t>(*field));
        },
        [this, field](Args&, const Variant& v) {
          if constexpr (std::is_same_v<T, bool>) *field = ToBool(v);
          else if constexpr (std::is_same_v<T, std::uint32_t>) *field = static_cast<std::uint32_t>(ToI4(v));
          else *field = ToI2(v);
          Mod();
        });
  };
  setting("TextColor", &textColor_);
  setting("TextBackColor", &textBackColor_);
  setting("TextAlignV", &textAlignV_);
  setting("TextAlignH", &textAlignH_);
  setting("TextTransparent", &textTransparent_);
  auto fontFlag = [this, &b](const char* name, auto get, auto set) {
    b.Prop(
        name, [this, get](Args&) { return Variant::Bool(get(font_->desc)); },
        [this, set](Args&, const Variant& v) {
          set(font_->desc, ToBool(v));
          Mod();
        });
  };
  // Bold is kept as a weight, so setting the flag replaces any other weight: 900 becomes 700 on
  // True and 400 on False.
  fontFlag(
      "TextBold", [](const FontDesc& d) { return d.Bold(); }, [](FontDesc& d, bool on) { d.weight = on ? 700 : 400; });
  fontFlag(
      "TextItalic", [](const FontDesc& d) { return d.italic; }, [](FontDesc& d, bool on) { d.italic = on; });
  fontFlag(
      "TextStrikeout", [](const FontDesc& d) { return d.strikethrough; },
      [](FontDesc& d, bool on) { d.strikethrough = on; });
  fontFlag(
      "TextUnderline", [](const FontDesc& d) { return d.underline; }, [](FontDesc& d, bool on) { d.underline = on; });
  b.Prop(
      "TextFont", [this](Args&) { return Variant::Dispatch(font_.get()); },
      [this](Args&, const Variant& v) {
        FontDesc d;  // the default font where the given one says nothing
        if (v.pdispVal) ReadFont(v.pdispVal.get(), &d);
        // Only the description is replaced, so a script already holding the font object keeps the
        // same one. A null value leaves d at its defaults and so resets the font.
        font_->desc = d;
        if (font_->changed) font_->changed();
        Mod();
      });
  b.Prop(
      "TextSize", [this](Args&) { return Variant::Cy(font_->desc.size); },
      [this](Args&, const Variant& v) {
        Variant cy;
        // A CY is an integer scaled by 10,000, so a size of 8.5 is tested and stored as 85000. A
        // value that cannot be converted, zero or a negative size raises the error before the font
        // is touched.
        if (Failed(ChangeType(cy, v, VT_CY)) || cy.cyVal <= 0) ThrowError(E_INVALIDARG, "Invalid font size");
        font_->desc.size = cy.cyVal;
        Mod();
      });
  b.Fn("DrawText", [this](Args& a) {
    DrawTextAt(a.I4(0), a.I4(1), a.Text(2));
    return Variant();
  });
}

LUMARIX_IMAGE_CONTROL_BINDING(BindTextMembers)

}  // namespace lumarix::activex
