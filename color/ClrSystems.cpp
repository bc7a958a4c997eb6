// Colour-system dispatch used by the lookup fills, the transforms and the
// pseudo-colour shading.
#include "ClrConvert.h"
#include "internal/ClrSystems_internal.h"

namespace lumarix::clr {

// True for the ten systems that FromRGB and ToRGB really convert. RGB is not among them because
// those functions hand it back unchanged. A system added to their switches has to be added here
// too.
bool HasConversion(Y_COLOR_SYSTEM s) {
  switch (s) {
    case Y_COLOR_SYSTEM_XYZ:
    case Y_COLOR_SYSTEM_LAB:
    case Y_COLOR_SYSTEM_LUV:
    case Y_COLOR_SYSTEM_YUV:
    case Y_COLOR_SYSTEM_YIQ:
    case Y_COLOR_SYSTEM_LCH:
    case Y_COLOR_SYSTEM_ISH:
    case Y_COLOR_SYSTEM_LSH:
    case Y_COLOR_SYSTEM_VSH:
    case Y_COLOR_SYSTEM_YSH:
      return true;
    default:
      return false;
  }
}

// RGB needs no conversion but has its own quantizer, so it counts here. The result matches the
// systems that QuantizeAs and DequantizeAs accept.
bool HasQuantizer(Y_COLOR_SYSTEM s) { return s == Y_COLOR_SYSTEM_RGB || HasConversion(s); }

// All five of these also pass HasConversion.
bool IsHueSystem(Y_COLOR_SYSTEM s) {
  return s == Y_COLOR_SYSTEM_LCH || s == Y_COLOR_SYSTEM_ISH || s == Y_COLOR_SYSTEM_LSH || s == Y_COLOR_SYSTEM_VSH ||
         s == Y_COLOR_SYSTEM_YSH;
}

namespace {
// Reads the generic colour as RGB, runs the given conversion and wraps the result again. Naming
// the target type at the call fixes the function pointer's signature. Inside this helper To is the
// template parameter, not the function template that follows.
template <class To>
YColor From(void (*fn)(YRGB, To&), const YColor& rgb) {
  To out = ClrAs<To>(rgb);
  fn(ClrAs<YRGB>(rgb), out);
  return ClrColor(out);
}
// The reverse helper: the source type is the one named at the call, and the result is RGB.
template <class From>
YColor To(void (*fn)(From, YRGB&), const YColor& value) {
  YRGB out = ClrAs<YRGB>(value);
  fn(ClrAs<From>(value), out);
  return ClrColor(out);
}
// R decides how the generic colour is read and, through its type, which ClrQuantize is called.
template <class R>
void Quant(const YColor& v, YC24& out) {
  ClrQuantize(ClrAs<R>(v), out);
}
// The typed value is filled first and then stored in out as a generic colour.
template <class R>
void Dequant(YC24 v, YColor& out) {
  R r;
  ClrDequantize(v, r);
  out = ClrColor(r);
}
}  // namespace

// Picks the typed conversion for the system at run time. The returned colour holds the components
// of system s, so the caller must remember which system that was.
YColor FromRGB(Y_COLOR_SYSTEM s, const YColor& rgb) {
  switch (s) {
    case Y_COLOR_SYSTEM_XYZ:
      return From<YXYZ>(ClrRGBToXYZ, rgb);
    case Y_COLOR_SYSTEM_LAB:
      return From<YLAB>(ClrRGBToLAB, rgb);
    case Y_COLOR_SYSTEM_LUV:
      return From<YLUV>(ClrRGBToLUV, rgb);
    case Y_COLOR_SYSTEM_YUV:
      return From<YYUV>(ClrRGBToYUV, rgb);
    case Y_COLOR_SYSTEM_YIQ:
      return From<YYIQ>(ClrRGBToYIQ, rgb);
    case Y_COLOR_SYSTEM_LCH:
      return From<YLCH>(ClrRGBToLCH, rgb);
    case Y_COLOR_SYSTEM_ISH:
      return From<YISH>(ClrRGBToISH, rgb);
    case Y_COLOR_SYSTEM_LSH:
      return From<YLSH>(ClrRGBToLSH, rgb);
    case Y_COLOR_SYSTEM_VSH:
      return From<YVSH>(ClrRGBToVSH, rgb);
    case Y_COLOR_SYSTEM_YSH:
      return From<YYSH>(ClrRGBToYSH, rgb);
    // RGB and any system without a conversion come back as given. No error is signalled, so a
    // caller that must tell the two apart asks HasConversion first.
    default:
      return rgb;
  }
}

// The inverse of FromRGB, with v read as a colour of system s.
YColor ToRGB(Y_COLOR_SYSTEM s, const YColor& v) {
  switch (s) {
    case Y_COLOR_SYSTEM_XYZ:
      return To<YXYZ>(ClrXYZToRGB, v);
    case Y_COLOR_SYSTEM_LAB:
      return To<YLAB>(ClrLABToRGB, v);
    case Y_COLOR_SYSTEM_LUV:
      return To<YLUV>(ClrLUVToRGB, v);
    case Y_COLOR_SYSTEM_YUV:
      return To<YYUV>(ClrYUVToRGB, v);
    case Y_COLOR_SYSTEM_YIQ:
      return To<YYIQ>(ClrYIQToRGB, v);
    case Y_COLOR_SYSTEM_LCH:
      return To<YLCH>(ClrLCHToRGB, v);
    case Y_COLOR_SYSTEM_ISH:
      return To<YISH>(ClrISHToRGB, v);
    case Y_COLOR_SYSTEM_LSH:
      return To<YLSH>(ClrLSHToRGB, v);
    case Y_COLOR_SYSTEM_VSH:
      return To<YVSH>(ClrVSHToRGB, v);
    case Y_COLOR_SYSTEM_YSH:
      return To<YYSH>(ClrYSHToRGB, v);
    // As in FromRGB, the value passes through unchanged when there is nothing to convert.
    default:
      return v;
  }
}

// Packs a colour of system s into three bytes. Unlike the conversions it reports an unsupported
// system through its result.
bool QuantizeAs(Y_COLOR_SYSTEM s, const YColor& v, YC24& out) {
  switch (s) {
    case Y_COLOR_SYSTEM_RGB:
      Quant<YRGB>(v, out);
      return true;
    case Y_COLOR_SYSTEM_XYZ:
      Quant<YXYZ>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LAB:
      Quant<YLAB>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LUV:
      Quant<YLUV>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YUV:
      Quant<YYUV>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YIQ:
      Quant<YYIQ>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LCH:
      Quant<YLCH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_ISH:
      Quant<YISH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LSH:
      Quant<YLSH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_VSH:
      Quant<YVSH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YSH:
      Quant<YYSH>(v, out);
      return true;
    default:
      // out has not been written at this point, so the caller keeps its old value.
      return false;
  }
}

// The counterpart of QuantizeAs, with the same set of systems. The bytes do not record their
// system, so s must be the one they were quantized with.
bool DequantizeAs(Y_COLOR_SYSTEM s, YC24 v, YColor& out) {
  switch (s) {
    case Y_COLOR_SYSTEM_RGB:
      Dequant<YRGB>(v, out);
      return true;
    case Y_COLOR_SYSTEM_XYZ:
      Dequant<YXYZ>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LAB:
      Dequant<YLAB>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LUV:
      Dequant<YLUV>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YUV:
      Dequant<YYUV>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YIQ:
      Dequant<YYIQ>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LCH:
      Dequant<YLCH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_ISH:
      Dequant<YISH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_LSH:
      Dequant<YLSH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_VSH:
      Dequant<YVSH>(v, out);
      return true;
    case Y_COLOR_SYSTEM_YSH:
      Dequant<YYSH>(v, out);
      return true;
    default:
      return false;
  }
}

}  // namespace lumarix::clr
