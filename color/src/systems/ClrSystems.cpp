// Colour-system dispatch used by the lookup fills, the transforms and the
// pseudo-colour shading: one table row per system with a quantiser.
#include "ClrConvert.h"
#include "systems/ClrSystems_internal.h"

namespace lumarix::clr {

namespace {

// Wraps a typed conversion in the YColor signature, so that conversions for different structs fit
// the same function pointer in the table.
template <class R, void (*Fn)(YRGB, R&)>
YColor From(const YColor& rgb) {
  R out = ClrAs<R>(rgb);
  Fn(ClrAs<YRGB>(rgb), out);
  return ClrColor(out);
}
// `result` starts as the value, as the quantised conversions do.
template <class R, void (*Fn)(R, YRGB&)>
YColor To(const YColor& value) {
  YRGB out = ClrAs<YRGB>(value);
  Fn(ClrAs<R>(value), out);
  return ClrColor(out);
}
// Lets RGB sit in the table like the others, so FromRGB and ToRGB need no special case for it.
YColor Same(const YColor& value) { return value; }
template <class R>
void Quant(const YColor& v, YC24& out) {
  ClrQuantize(ClrAs<R>(v), out);
}
template <class R>
void Dequant(YC24 v, YColor& out) {
  R r;
  ClrDequantize(v, r);
  out = ClrColor(r);
}

// Every row fills all four pointers, so callers check only that a row was found. A row with a null
// entry would break them.
struct SystemOps {
  Y_COLOR_SYSTEM system;
  YColor (*fromRGB)(const YColor&);
  YColor (*toRGB)(const YColor&);
  void (*quantize)(const YColor&, YC24&);
  void (*dequantize)(YC24, YColor&);
};
// One R binds the conversions and the quantiser pair, so a row cannot mix the component layouts of
// two systems.
template <class R, void (*FromRgb)(YRGB, R&), void (*ToRgb)(R, YRGB&)>
constexpr SystemOps Converted(Y_COLOR_SYSTEM system) {
  return {system, From<R, FromRgb>, To<R, ToRgb>, Quant<R>, Dequant<R>};
}

// RGB first, then the ten systems with a conversion from and to RGB.
constexpr SystemOps kSystems[] = {
    {Y_COLOR_SYSTEM_RGB, Same, Same, Quant<YRGB>, Dequant<YRGB>},
    Converted<YXYZ, ClrRGBToXYZ, ClrXYZToRGB>(Y_COLOR_SYSTEM_XYZ),
    Converted<YLAB, ClrRGBToLAB, ClrLABToRGB>(Y_COLOR_SYSTEM_LAB),
    Converted<YLUV, ClrRGBToLUV, ClrLUVToRGB>(Y_COLOR_SYSTEM_LUV),
    Converted<YYUV, ClrRGBToYUV, ClrYUVToRGB>(Y_COLOR_SYSTEM_YUV),
    Converted<YYIQ, ClrRGBToYIQ, ClrYIQToRGB>(Y_COLOR_SYSTEM_YIQ),
    Converted<YLCH, ClrRGBToLCH, ClrLCHToRGB>(Y_COLOR_SYSTEM_LCH),
    Converted<YISH, ClrRGBToISH, ClrISHToRGB>(Y_COLOR_SYSTEM_ISH),
    Converted<YLSH, ClrRGBToLSH, ClrLSHToRGB>(Y_COLOR_SYSTEM_LSH),
    Converted<YVSH, ClrRGBToVSH, ClrVSHToRGB>(Y_COLOR_SYSTEM_VSH),
    Converted<YYSH, ClrRGBToYSH, ClrYSHToRGB>(Y_COLOR_SYSTEM_YSH),
};

// The loop variable must stay a reference: the address returned then points into the static table
// and remains valid. A system without a row gives null.
const SystemOps* Find(Y_COLOR_SYSTEM s) {
  for (const SystemOps& ops : kSystems)
    if (ops.system == s) return &ops;
  return nullptr;
}

}  // namespace

// RGB has a row, but its conversion is the identity, so it is excluded here while HasQuantizer
// accepts it.
bool HasConversion(Y_COLOR_SYSTEM s) { return s != Y_COLOR_SYSTEM_RGB && Find(s) != nullptr; }

bool HasQuantizer(Y_COLOR_SYSTEM s) { return Find(s) != nullptr; }

// These systems keep a hue, as a fraction of a turn, in their third component. The list is
// separate from kSystems, so a new hue system must be added to both.
bool IsHueSystem(Y_COLOR_SYSTEM s) {
  return s == Y_COLOR_SYSTEM_LCH || s == Y_COLOR_SYSTEM_ISH || s == Y_COLOR_SYSTEM_LSH || s == Y_COLOR_SYSTEM_VSH ||
         s == Y_COLOR_SYSTEM_YSH;
}

// A system without a row returns the colour unchanged and gives no sign of it; HasConversion tells
// the cases apart beforehand.
YColor FromRGB(Y_COLOR_SYSTEM s, const YColor& rgb) {
  const SystemOps* ops = Find(s);
  return ops ? ops->fromRGB(rgb) : rgb;
}

YColor ToRGB(Y_COLOR_SYSTEM s, const YColor& value) {
  const SystemOps* ops = Find(s);
  return ops ? ops->toRGB(value) : value;
}

// On false, out has not been written, so the caller must test the result before using it.
// DequantizeAs behaves the same way.
bool QuantizeAs(Y_COLOR_SYSTEM s, const YColor& value, YC24& out) {
  const SystemOps* ops = Find(s);
  if (ops) ops->quantize(value, out);
  return ops != nullptr;
}

bool DequantizeAs(Y_COLOR_SYSTEM s, YC24 value, YColor& out) {
  const SystemOps* ops = Find(s);
  if (ops) ops->dequantize(value, out);
  return ops != nullptr;
}

}  // namespace lumarix::clr
