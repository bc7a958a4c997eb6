// Colour settings and the quantisers. Every constant is a single-precision
// value; products and sums are formed in double precision and truncated.
#include "ClrTypes.h"

namespace {

// The three process-wide settings, 0 at load (NTSC, full range, full range).
std::int32_t g_rgbStandard = 0;
// Read only when RGB bytes are dequantised. Any non-zero value selects the CCIR rules.
std::int32_t g_srcQuantization = 0;
// Governs the RGB quantiser and both directions for YUV and YIQ. It is read at each call, so a
// change affects the next pixel converted.
std::int32_t g_dstQuantization = 0;

// One component's quantiser: clamp to [lo, hi], then trunc(scale x v + offset).
struct QuantRule {
  // The upper limit must keep scale x hi + offset below 256, because the result is stored in one
  // byte.
  float lo, hi, scale, offset;
};
// One component's dequantiser: (q - offset) x factor.
struct DequantRule {
  float offset, factor;
};

// 0.99999 x 256 is about 255.997 and truncates to 255; an unclamped 1.0 would give 256 and wrap to
// 0.
constexpr QuantRule kUnit{0.0f, 0.99999f, 256.0f, 0.0f};
// Maps 0 to 16 and the upper limit to about 235.998, so the bytes stay within 16 to 235.
constexpr QuantRule kUnitCcir{0.0f, 0.99999f, 220.0f, 16.0f};
constexpr QuantRule kChroma{-0.5f, 0.49999f, 256.0f, 128.0f};
// -0.5 gives 16, 0 gives 128.5 and so byte 128, and the upper limit gives about 240.998 and so
// byte 240.
constexpr QuantRule kChromaCcir{-0.5f, 0.49999f, 225.0f, 128.5f};
// Lightness runs from 0 to 100, so 99.99 x 2.56 is about 255.97 and gives byte 255.
constexpr QuantRule kLightness{0.0f, 99.99f, 2.56f, 0.0f};
constexpr QuantRule kOpponent{-128.0f, 127.99f, 1.0f, 128.0f};
constexpr QuantRule kChromaLch{0.0f, 255.99f, 1.0f, 0.0f};
constexpr QuantRule kHueLch{0.0f, 0.9999f, 256.0f, 0.0f};

// The factor is 1/256, so byte 128 gives 0.5 and byte 255 gives 0.99609375; 1.0 is not reached.
constexpr DequantRule kUnitD{0.0f, 0.00390625f};
// The factor is about 1/220. Nothing is clamped on the way back, so bytes below 16 give negative
// values and bytes above 235 reach 1.0 or more.
constexpr DequantRule kUnitCcirD{16.0f, 0.0045454544f};
constexpr DequantRule kChromaD{128.0f, 0.00390625f};
// With the half-step offset no byte gives exactly zero: 128 gives about -0.0022 and 129 about
// 0.0022.
constexpr DequantRule kChromaCcirD{128.5f, 0.0044444446f};
constexpr DequantRule kLightnessD{0.0f, 0.390625f};
constexpr DequantRule kOpponentD{128.0f, 1.0f};
constexpr DequantRule kIdentityD{0.0f, 1.0f};

unsigned char QuantizeOne(float v, const QuantRule& r) {
  // The negated comparison matters: v < r.lo is false for NaN and would let it reach the integer
  // cast.
  if (!(v >= r.lo)) {
    v = r.lo;  // NaN lands here too
  } else if (v > r.hi) {
    v = r.hi;
  }
  double q = static_cast<double>(r.scale) * static_cast<double>(v) + static_cast<double>(r.offset);
  return static_cast<unsigned char>(static_cast<int>(q));  // truncation toward zero
}

float DequantizeOne(unsigned char q, const DequantRule& r) {
  return static_cast<float>((static_cast<double>(q) - static_cast<double>(r.offset)) * static_cast<double>(r.factor));
}

// Component 0 goes to byte 2 and component 2 to byte 0. Dequantize3 reads them back in the same
// order, so the two must change together.
void Quantize3(float c0, float c1, float c2, const QuantRule& r0, const QuantRule& r1, const QuantRule& r2, YC24& out) {
  out.b[2] = QuantizeOne(c0, r0);
  out.b[1] = QuantizeOne(c1, r1);
  out.b[0] = QuantizeOne(c2, r2);
}

template <class R>
void Dequantize3(YC24 in, const DequantRule& r0, const DequantRule& r1, const DequantRule& r2, R& out) {
  YColor c(DequantizeOne(in.b[2], r0), DequantizeOne(in.b[1], r1), DequantizeOne(in.b[0], r2));
  out = ClrAs<R>(c);
}

bool DstCcir() { return g_dstQuantization != 0; }
bool SrcCcir() { return g_srcQuantization != 0; }

}  // namespace

void ClrSetRGBStandard(Y_RGB_STANDARD standard) { g_rgbStandard = standard; }
Y_RGB_STANDARD ClrGetRGBStandard() { return static_cast<Y_RGB_STANDARD>(g_rgbStandard); }
void ClrSetSrcQuantization(Y_COLOR_QUANTIZATION q) { g_srcQuantization = q; }
Y_COLOR_QUANTIZATION ClrGetSrcQuantization() { return static_cast<Y_COLOR_QUANTIZATION>(g_srcQuantization); }
void ClrSetDstQuantization(Y_COLOR_QUANTIZATION q) { g_dstQuantization = q; }
Y_COLOR_QUANTIZATION ClrGetDstQuantization() { return static_cast<Y_COLOR_QUANTIZATION>(g_dstQuantization); }

// One rule serves all three components, as R, G and B share one range.
void ClrQuantize(YRGB v, YC24& r) {
  const QuantRule& q = DstCcir() ? kUnitCcir : kUnit;
  Quantize3(v.R, v.G, v.B, q, q, q, r);
}
void ClrQuantize(YXYZ v, YC24& r) { Quantize3(v.X, v.Y, v.Z, kUnit, kUnit, kUnit, r); }
void ClrQuantize(YYUV v, YC24& r) {
  if (DstCcir()) {
    Quantize3(v.Y, v.U, v.V, kUnitCcir, kChromaCcir, kChromaCcir, r);
  } else {
    Quantize3(v.Y, v.U, v.V, kUnit, kChroma, kChroma, r);
  }
}
void ClrQuantize(YYIQ v, YC24& r) {
  if (DstCcir()) {
    Quantize3(v.Y, v.I, v.Q, kUnitCcir, kChromaCcir, kChromaCcir, r);
  } else {
    Quantize3(v.Y, v.I, v.Q, kUnit, kChroma, kChroma, r);
  }
}
void ClrQuantize(YLSH v, YC24& r) { Quantize3(v.L, v.S, v.H, kUnit, kUnit, kUnit, r); }
void ClrQuantize(YVSH v, YC24& r) { Quantize3(v.V, v.S, v.H, kUnit, kUnit, kUnit, r); }
void ClrQuantize(YISH v, YC24& r) { Quantize3(v.I, v.S, v.H, kUnit, kUnit, kUnit, r); }
void ClrQuantize(YYSH v, YC24& r) { Quantize3(v.Y, v.S, v.H, kUnit, kUnit, kUnit, r); }
void ClrQuantize(YLAB v, YC24& r) { Quantize3(v.L, v.A, v.B, kLightness, kOpponent, kOpponent, r); }
// Hue does not wrap here: a value of 1.0 is clamped and gives byte 255, not 0.
void ClrQuantize(YLCH v, YC24& r) { Quantize3(v.L, v.C, v.H, kLightness, kChromaLch, kHueLch, r); }
void ClrQuantize(YLUV v, YC24& r) { Quantize3(v.L, v.U, v.V, kLightness, kOpponent, kOpponent, r); }

void ClrDequantize(YC24 v, YRGB& r) {
  const DequantRule& d = SrcCcir() ? kUnitCcirD : kUnitD;
  Dequantize3(v, d, d, d, r);
}
void ClrDequantize(YC24 v, YXYZ& r) { Dequantize3(v, kUnitD, kUnitD, kUnitD, r); }
// YUV bytes are read by the destination setting, the same one that ClrQuantize writes them by, and
// the source setting has no effect.
void ClrDequantize(YC24 v, YYUV& r) {
  if (DstCcir()) {
    Dequantize3(v, kUnitCcirD, kChromaCcirD, kChromaCcirD, r);
  } else {
    Dequantize3(v, kUnitD, kChromaD, kChromaD, r);
  }
}
void ClrDequantize(YC24 v, YYIQ& r) {
  if (DstCcir()) {
    Dequantize3(v, kUnitCcirD, kChromaCcirD, kChromaCcirD, r);
  } else {
    Dequantize3(v, kUnitD, kChromaD, kChromaD, r);
  }
}
void ClrDequantize(YC24 v, YLSH& r) { Dequantize3(v, kUnitD, kUnitD, kUnitD, r); }
void ClrDequantize(YC24 v, YVSH& r) { Dequantize3(v, kUnitD, kUnitD, kUnitD, r); }
void ClrDequantize(YC24 v, YISH& r) { Dequantize3(v, kUnitD, kUnitD, kUnitD, r); }
void ClrDequantize(YC24 v, YYSH& r) { Dequantize3(v, kUnitD, kUnitD, kUnitD, r); }
void ClrDequantize(YC24 v, YLAB& r) { Dequantize3(v, kLightnessD, kOpponentD, kOpponentD, r); }
void ClrDequantize(YC24 v, YLCH& r) { Dequantize3(v, kLightnessD, kIdentityD, kUnitD, r); }
void ClrDequantize(YC24 v, YLUV& r) { Dequantize3(v, kLightnessD, kOpponentD, kOpponentD, r); }
