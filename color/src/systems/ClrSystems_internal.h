// Run-time dispatch over colour systems: which systems have a conversion and
// a quantiser, and the conversion / quantisation of a YColor by system tag.
#pragma once
#include "ClrTypes.h"

namespace lumarix::clr {

// The ten systems with a conversion from and to RGB: XYZ, LAB, LUV, YUV, YIQ,
// LCH, ISH, LSH, VSH, YSH.
bool HasConversion(Y_COLOR_SYSTEM system);
// Those ten plus RGB: the systems with a quantiser.
bool HasQuantizer(Y_COLOR_SYSTEM system);
// Hue systems (component 2 is a hue in turns): LCH, ISH, LSH, VSH, YSH.
bool IsHueSystem(Y_COLOR_SYSTEM system);

// RGB into `system` (a copy for RGB and for systems without a conversion).
YColor FromRGB(Y_COLOR_SYSTEM system, const YColor& rgb);
// `system` into RGB (a copy for RGB and for systems without a conversion).
// `result` starts as `value`, as the quantised conversions do.
YColor ToRGB(Y_COLOR_SYSTEM system, const YColor& value);
// Quantiser / dequantiser of `system`; false (nothing written) for systems
// without one.
bool QuantizeAs(Y_COLOR_SYSTEM system, const YColor& value, YC24& result);
bool DequantizeAs(Y_COLOR_SYSTEM system, YC24 value, YColor& result);

inline YColor DequantizeRGB(YC24 value) {
  YRGB rgb;
  ClrDequantize(value, rgb);
  return ClrColor(rgb);
}
inline YC24 QuantizeRGB(const YColor& value) {
  YC24 out;
  ClrQuantize(ClrAs<YRGB>(value), out);
  return out;
}

}  // namespace lumarix::clr
