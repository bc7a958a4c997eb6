// Colour transforms by function or lookup, and pseudo-colour.
#include "ClrTransform.h"

#include "core/Frame.h"
#include "core/Rows.h"
#include "systems/ClrSystems_internal.h"

using namespace lumarix::clr;
using lumarix::core::ForEachPixel;
using lumarix::core::OpFrame;

namespace {

// The checks of the function forms, in order: the regions (1400, 1403), a
// source in another colour system than `in` (9000), a missing function
// (1013).
bool TransformAccepted(OpFrame& op, YROIC24* src, YROIC24* dst, Y_COLOR_SYSTEM in, bool hasFunction) {
  return op.Regions({src, dst}) && op.Check(src->GetColorSystem() == in, 9000) && op.Check(hasFunction, 1013);
}

}  // namespace

void ClrTransform(YROIC24* src, YROIC24* dst, YColorLookup* lookup) {
  if (!lookup) {
    OpFrame("ClrTransform (using color lookup)").Fail(9001);
    return;
  }
  lookup->Transform(src, dst);
}

void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YC24, YC24&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out) {
  OpFrame op("ClrTransform (using quantized conversion)");
  if (!TransformAccepted(op, src, dst, in, fn != nullptr)) return;
  dst->SetColorSystem(out);
  ForEachPixel(src, dst, [fn](YC24 value, YC24& result) { fn(value, result); });
}

void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YColor, YColor&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out) {
  OpFrame op("ClrTransform (using unquantized conversion)");
  // Systems without a quantiser would hand fn undefined colours.
  if (!TransformAccepted(op, src, dst, in, fn != nullptr) || !op.Check(HasQuantizer(in) && HasQuantizer(out), 9002))
    return;
  dst->SetColorSystem(out);
  ForEachPixel(src, dst, [&](YC24 pixel, YC24& target) {
    YColor value;
    DequantizeAs(in, pixel, value);
    YColor result = value;
    fn(value, result);
    QuantizeAs(out, result, target);
  });
}

void YPseudoColorLookup::SetShading(YC24 first, YC24 last, Y_COLOR_SYSTEM system, int hueWrap) {
  const bool converted = HasConversion(system);
  const bool hue = IsHueSystem(system);
  YColor a = DequantizeRGB(first);
  YColor b = DequantizeRGB(last);
  if (converted) {
    a = FromRGB(system, a);
    b = FromRGB(system, b);
  }
  if (hue && hueWrap) b.c[2] += 1.0f;
  for (int i = 0; i < 256; ++i) {
    YColor c;
    if (i == 0) {
      c = a;
    } else if (i == 255) {
      c = b;
    } else {
      const float t = static_cast<float>(i) / 255.0f;
      const float w = 1.0f - t;
      for (int k = 0; k < 3; ++k) c.c[k] = w * a.c[k] + t * b.c[k];
    }
    if (hue && c.c[2] >= 1.0f) c.c[2] -= 1.0f;
    if (converted) c = ToRGB(system, c);
    m_Entries[i] = QuantizeRGB(c);
  }
}

void ClrPseudoColor(YROIBW8* src, YROIC24* dst, YPseudoColorLookup* lookup) {
  // A code set before a successful call stays set: the frame clears it for
  // its checks, and it is put back once they pass.
  const Y_ERRORS before = YGetError();
  OpFrame op("ClrPseudoColor");
  if (!op.Regions({src, dst}) || !op.Check(lookup != nullptr, 1013)) return;
  YSetError(before);
  const YC24* table = lookup->m_Entries;
  ForEachPixel(src, dst, [table](YBW8 grey, YC24& colour) { colour = table[grey]; });
}
