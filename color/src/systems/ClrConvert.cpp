// Closed-form colour conversions. Constants are single-precision values; the
// products and sums of one formula are formed in double precision, and every
// intermediate the formulas name is stored as a float before it is reused.
#include "ClrConvert.h"

#include <cmath>

namespace {

using D = double;
// Widening one operand is enough: the language then carries the rest of that product in double, so
// a formula is rounded to float at its cast and not at each step. Leaving out a d() can change the
// low bits of a result.
inline D d(float v) { return static_cast<D>(v); }

constexpr float kTwoPi = 6.2831855f;
constexpr float kSixth = 0.16666667f;
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

// LAB / LUV white point (that of the NTSC matrix, whatever the RGB standard).
constexpr float kInvXn = 1.01833f;
constexpr float kInvZn = 0.84530854f;
// The inverses of the two factors above: 1 / 0.982 = 1.01833 and 1 / 1.183 = 0.84531. They must
// change together, or LAB no longer leads back to the XYZ it came from. 0.982 is the first row sum
// of the NTSC matrix, 0.607 + 0.174 + 0.201.
constexpr float kXn = 0.982f;
constexpr float kZn = 1.183f;
// The white's 4X and 9Y over X + 15Y + 3Z: 3.928 / 19.531 = 0.20112 and 9 / 19.531 = 0.46081. They
// follow from kXn and kZn and have to move with them.
constexpr float kUn = 0.20111617f;
constexpr float kVn = 0.4608059f;

struct Matrix3 {
  float m[3][3];
};
// Indexed by StandardIndex(), so the row order here, in kXyzToRgb and in its switch must agree.
// Each middle row sums to 1, which gives RGB white a Y of 1.
constexpr Matrix3 kRgbToXyz[3] = {
    {{{0.607f, 0.174f, 0.201f}, {0.299f, 0.587f, 0.114f}, {0.0f, 0.066f, 1.117f}}},
    {{{0.4303f, 0.3416f, 0.1784f}, {0.2219f, 0.7068f, 0.0713f}, {0.0202f, 0.1296f, 0.9393f}}},
    {{{0.393f, 0.365f, 0.192f}, {0.212f, 0.701f, 0.087f}, {0.019f, 0.112f, 0.958f}}},
};
constexpr Matrix3 kXyzToRgb[3] = {
    {{{1.91f, -0.534f, -0.289f}, {-0.984f, 1.998f, -0.027f}, {0.058f, -0.118f, 0.897f}}},
    {{{3.0652f, -1.3941f, -0.4764f}, {-0.9692f, 1.8756f, 0.0417f}, {0.0678f, -0.2288f, 1.0691f}}},
    {{{3.5097f, -1.7403f, -0.5454f}, {-1.0683f, 1.9773f, 0.0345f}, {0.0553f, -0.1966f, 1.0506f}}},
};

// The standard is read again on every conversion. If it changes between a forward and a backward
// conversion, the two use matrices that are not inverses of each other.
int StandardIndex() {
  switch (ClrGetRGBStandard()) {
    case Y_CLR_NTSC: return 0;
    case Y_CLR_PAL: return 1;
    default: return 2;  // every other stored value acts as SMPTE
  }
}

void Apply(const Matrix3& m, float a, float b, float c, float& o0, float& o1, float& o2) {
  o0 = static_cast<float>(d(m.m[0][0]) * a + d(m.m[0][1]) * b + d(m.m[0][2]) * c);
  o1 = static_cast<float>(d(m.m[1][0]) * a + d(m.m[1][1]) * b + d(m.m[1][2]) * c);
  o2 = static_cast<float>(d(m.m[2][0]) * a + d(m.m[2][1]) * b + d(m.m[2][2]) * c);
}

// These weights stay the same whatever the RGB standard is. They sum to 1, so a grey has its own
// value as luma and its colour differences vanish up to rounding.
float Luma(float r, float g, float b) { return static_cast<float>(d(0.299f) * r + d(0.587f) * g + d(0.114f) * b); }
// Green from luma and the two stored primaries.
float GreenFromLuma(float y, float r, float b) {
  // Solves the luma formula for green; 1.7035775 is 1 / 0.587. It inverts Luma only while the
  // three weights match those used there.
  return static_cast<float>((d(y) - d(0.299f) * r - d(0.114f) * b) * d(1.7035775f));
}

// Hue normalisation on the way back from ISH, VSH and YSH.
float NormalizeHue(float h) {
  // Adds at most one turn, then drops whole turns: -0.25 gives 0.75, 1.25 gives 0.25 and 1.0 gives
  // 0. A hue below -1 can stay negative, as -1.5 becomes -0.5, and an infinite one becomes NaN.
  if (h < 0.0f) h += 1.0f;
  return h - std::trunc(h);
}

// Hexcone hue shared by LSH and VSH; delta must be non-zero.
float HexconeHue(float r, float g, float b, float max, float delta) {
  // The hue is built in sixths of a turn, centred on 0 for red, 2 for green and 4 for blue. The
  // equality tests are exact because max is a copy of one of the components; on a tie red goes
  // before green.
  float h;
  if (max == r) {
    h = static_cast<float>((d(g) - b) / delta);
  } else if (max == g) {
    h = static_cast<float>((d(b) - r) / delta + 2.0);
  } else {
    h = static_cast<float>((d(r) - g) / delta + 4.0);
  }
  // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -0.5 sixths,
  // -0.0833 of a turn, and wraps to 0.9167.
  float hue = static_cast<float>(d(h) * d(kSixth));
  if (hue < 0.0f) hue += 1.0f;
  return hue;
}

// Cube root with a straight line near zero. The line keeps zero and negative input away from pow,
// which yields NaN for a negative base with this exponent. The two pieces meet at about 0.2069.
float LabF(double t) {
  if (t > d(0.008856452f)) return static_cast<float>(std::pow(t, 1.0 / 3.0));
  return static_cast<float>(d(7.787037f) * t + d(0.13793103f));
}
// Inverse of LabF. The threshold is LabF's value at its own threshold, so both pick matching
// branches, and 0.12841855 is 1 / 7.787037.
float LabG(float t) {
  if (t > 0.20689656f) return static_cast<float>(d(t) * t * t);
  return static_cast<float>((d(t) - d(0.13793103f)) * d(0.12841855f));
}

// Generic quantised form: dequantise as From, convert onto a temporary holding
// the input, quantise as To.
template <class From, class To, void (*Fn)(From, To&)>
void Quantised(YC24 in, YC24& out) {
  From src;
  ClrDequantize(in, src);
  // ClrVSHToRGB can return without writing its result, so the result has to hold something defined
  // before Fn runs.
  YColor tmp = ClrColor(src);
  To result = ClrAs<To>(tmp);  // a conversion that writes nothing keeps the input
  Fn(src, result);
  // The output is written only here and the input was taken by value, so both may be the same
  // pixel.
  ClrQuantize(result, out);
}

}  // namespace

// ---- RGB and XYZ ----
void ClrRGBToXYZ(YRGB v, YXYZ& r) {
  float x, y, z;
  Apply(kRgbToXyz[StandardIndex()], v.R, v.G, v.B, x, y, z);
  r = {x, y, z};
}
void ClrXYZToRGB(YXYZ v, YRGB& r) {
  float a, b, c;
  // Nothing is clamped: XYZ (0, 1, 0) under NTSC gives a red of -0.534 and a green of 1.998.
  // Callers that need 0..1 must limit the values themselves.
  Apply(kXyzToRgb[StandardIndex()], v.X, v.Y, v.Z, a, b, c);
  r = {a, b, c};
}
void ClrRGBToReducedXYZ(YRGB v, YXYZ& r) {
  YXYZ xyz;
  ClrRGBToXYZ(v, xyz);
  // Dividing by the sum leaves proportions that add up to about 1. Brightness is lost, so the step
  // cannot be undone; a zero sum, as for black, gives zeros instead of a division by zero.
  float s = static_cast<float>(d(xyz.X) + xyz.Y + xyz.Z);
  if (s != 0.0f) {
    float k = static_cast<float>(1.0 / s);
    r = {static_cast<float>(d(xyz.X) * k), static_cast<float>(d(xyz.Y) * k), static_cast<float>(d(xyz.Z) * k)};
  } else {
    r = {0.0f, 0.0f, 0.0f};
  }
}

// ---- YUV and YIQ ----
void ClrRGBToYUV(YRGB v, YYUV& r) {
  float y = Luma(v.R, v.G, v.B);
  // The factors are 1 / 1.772 and 1 / 1.402, the inverses of those in ClrYUVToRGB. They scale U
  // and V to about -0.5..0.5 for RGB in 0..1: pure blue has U = 0.886 * 0.56433 = 0.5.
  r = {y, static_cast<float>((d(v.B) - y) * d(0.5643341f)), static_cast<float>((d(v.R) - y) * d(0.71326673f))};
}
void ClrYUVToRGB(YYUV v, YRGB& r) {
  float red = static_cast<float>(d(v.Y) + d(1.402f) * v.V);
  float blue = static_cast<float>(d(v.Y) + d(1.772f) * v.U);
  r = {red, GreenFromLuma(v.Y, red, blue), blue};
}
void ClrRGBToYIQ(YRGB v, YYIQ& r) {
  r = {Luma(v.R, v.G, v.B), static_cast<float>(d(0.5f) * v.R - d(0.231f) * v.G - d(0.269f) * v.B),
       static_cast<float>(d(0.203f) * v.R - d(0.5f) * v.G + d(0.297f) * v.B)};
}
void ClrYIQToRGB(YYIQ v, YRGB& r) {
  r = {static_cast<float>(d(v.Y) + d(1.139f) * v.I + d(0.648f) * v.Q),
       static_cast<float>(d(v.Y) - d(0.323f) * v.I - d(0.677f) * v.Q),
       static_cast<float>(d(v.Y) - d(1.323f) * v.I + d(1.785f) * v.Q)};
}

// ---- LSH and VSH (hexcone) ----
void ClrRGBToLSH(YRGB v, YLSH& r) {
  float max = std::fmax(v.R, std::fmax(v.G, v.B));
  float min = std::fmin(v.R, std::fmin(v.G, v.B));
  float delta = max - min;
  float sum = max + min;
  float l = 0.5f * sum;
  // Must come before the divisions: a grey has no hue, HexconeHue would divide by zero, and so
  // would the saturation of black or white.
  if (delta == 0.0f) {
    r = {l, 0.0f, 0.0f};
    return;
  }
  // The divisor is the largest spread possible at this lightness, in the lower or upper half. For
  // (1, 0.5, 0.5) the sum is 1.5, l is 0.75 and s is 0.5 / (2 - 1.5) = 1.
  float s = l < 0.5f ? static_cast<float>(d(delta) / sum) : static_cast<float>(d(delta) / (2.0 - sum));
  r = {l, s, HexconeHue(v.R, v.G, v.B, max, delta)};
}

namespace {
// One channel as a function of hue: it rises from m1 to m2 over the first sixth, holds m2 up to
// one half, falls back by two thirds and stays at m1. A single wrap is enough for a hue in 0..1,
// since the caller shifts it by at most a third.
float LshRamp(float m1, float m2, float h) {
  if (h < 0.0f) {
    h += 1.0f;
  } else if (h > 1.0f) {
    h -= 1.0f;
  }
  float t = 6.0f * h;
  if (t < 1.0f) return static_cast<float>(d(m1) + (d(m2) - m1) * t);
  if (t < 3.0f) return m2;
  if (t < 4.0f) return static_cast<float>(d(m1) + (d(m2) - m1) * (4.0 - t));
  return m1;
}
}  // namespace

void ClrLSHToRGB(YLSH v, YRGB& r) {
  // m2 is the largest and m1 the smallest channel. L = 0.75, S = 1, H = 0 gives m2 = 1 and m1 =
  // 0.5, and the ramps return (1, 0.5, 0.5).
  float m2 = v.L < 0.5f ? static_cast<float>(d(v.L) + d(v.L) * v.S) : static_cast<float>(d(v.L) + v.S - d(v.L) * v.S);
  float m1 = static_cast<float>(2.0 * v.L - m2);
  if (v.S == 0.0f) {
    r = {v.L, v.L, v.L};
    return;
  }
  r = {LshRamp(m1, m2, v.H + kThird), LshRamp(m1, m2, v.H), LshRamp(m1, m2, v.H - kThird)};
}

void ClrRGBToVSH(YRGB v, YVSH& r) {
  float max = std::fmax(v.R, std::fmax(v.G, v.B));
  float min = std::fmin(v.R, std::fmin(v.G, v.B));
  float delta = max - min;
  // Black would divide by a zero max and a grey by a zero delta, so both get zero saturation and
  // hue.
  if (max == 0.0f || delta == 0.0f) {
    r = {max, 0.0f, 0.0f};
    return;
  }
  r = {max, static_cast<float>(d(delta) / max), HexconeHue(v.R, v.G, v.B, max, delta)};
}

void ClrVSHToRGB(YVSH v, YRGB& r) {
  float h = NormalizeHue(v.H);
  // Tested before the hue is used, so a grey comes back even when its hue is NaN.
  if (v.S == 0.0f) {
    r = {v.V, v.V, v.V};
    return;
  }
  float t = 6.0f * h;
  // A hue that is not a number (or infinite, which normalises to one) has no
  // sector: the result is left as it was, as for a hue below -1.
  if (std::isnan(t)) return;
  // Converting NaN to int is undefined, hence the test before this line. With V = 1, S = 0.5, H =
  // 0.25, t is 1.5, so i = 1, f = 0.5, p = 0.5 and q = 0.75, and case 1 gives (0.75, 1, 0.5).
  int i = static_cast<int>(std::trunc(t));
  float f = t - static_cast<float>(i);
  float p = static_cast<float>(d(v.V) * (1.0 - v.S));
  float q = static_cast<float>(d(v.V) * (1.0 - d(v.S) * f));
  float u = static_cast<float>(d(v.V) * (1.0 - d(v.S) * (1.0 - f)));
  switch (i) {
    case 0: r = {v.V, u, p}; break;
    case 1: r = {q, v.V, p}; break;
    case 2: r = {p, v.V, u}; break;
    case 3: r = {p, q, v.V}; break;
    case 4: r = {u, p, v.V}; break;
    case 5: r = {v.V, p, q}; break;
    default: break;  // only a hue below -1 gets here: the result is left as it was
  }
}

// ---- ISH ----
void ClrRGBToISH(YRGB v, YISH& r) {
  float i = static_cast<float>((d(v.R) + v.G + v.B) / 3.0);
  // Equal components would make both num and den zero below, and black would also divide by a zero
  // intensity.
  if (v.R == v.G && v.G == v.B) {
    r = {i, 0.0f, 0.0f};
    return;
  }
  float min = std::fmin(v.R, std::fmin(v.G, v.B));
  float s = static_cast<float>(1.0 - d(min) / i);
  double num = d(v.R) - (d(v.G) + v.B) / 2.0;
  double den = std::sqrt((d(v.R) - v.G) * (d(v.R) - v.G) + (d(v.R) - v.B) * (d(v.G) - v.B));
  double c = num / den;
  // Rounding can push the cosine a hair past +-1; acos would give NaN there.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  float h = static_cast<float>(std::acos(c) / d(kTwoPi));
  // acos covers only half a turn, so blue above green selects the mirrored half. Pure blue has c =
  // -0.5 and h = 1/3, which becomes 2/3; pure green keeps 1/3.
  if (v.B > v.G) h = 1.0f - h;
  r = {i, s, h};
}

void ClrISHToRGB(YISH v, YRGB& r) {
  float h = NormalizeHue(v.H);
  float red, green, blue;
  // Callers pass b = 1/6 - a with a in 0..1/3 of a turn, so b stays within a sixth either way and
  // the divisor is at least about 0.5.
  auto ratio = [&](float a, float b) {
    float ca = static_cast<float>(std::cos(d(kTwoPi) * a));
    float cb = static_cast<float>(std::cos(d(kTwoPi) * b));
    return static_cast<float>(1.0 + d(v.S) * ca / cb);
  };
  // Each third of the circle has its smallest channel at 1 - S, the next from ratio, and the last
  // from the fact that the three factors sum to 3. With h = 0, S = 1, I = 1/3 they are red 3,
  // green 0, blue 0, which is pure red.
  if (h < kThird) {
    blue = 1.0f - v.S;
    red = ratio(h, static_cast<float>(d(kSixth) - h));
    green = static_cast<float>(3.0 - blue - red);
  } else if (h < kTwoThirds) {
    red = 1.0f - v.S;
    green = ratio(static_cast<float>(d(h) - kThird), static_cast<float>(0.5 - h));
    blue = static_cast<float>(3.0 - red - green);
  } else {
    green = 1.0f - v.S;
    blue = ratio(static_cast<float>(d(h) - kTwoThirds), static_cast<float>(d(0.8333333f) - h));
    red = static_cast<float>(3.0 - green - blue);
  }
  r = {static_cast<float>(d(v.I) * red), static_cast<float>(d(v.I) * green), static_cast<float>(d(v.I) * blue)};
}

// ---- YSH ----
void ClrRGBToYSH(YRGB v, YYSH& r) {
  float y = Luma(v.R, v.G, v.B);
  float cr = v.R - y;
  float cb = v.B - y;
  float h = 0.0f;
  if (cr != 0.0f || cb != 0.0f) {
    // atan2 gives -0.5..0.5 of a turn, and negative angles move up by one. Saturation is the plain
    // length of (R - Y, B - Y), not divided by luma, so it grows with brightness.
    h = static_cast<float>(std::atan2(d(cb), d(cr)) / d(kTwoPi));
    if (h < 0.0f) h += 1.0f;
  }
  r = {y, static_cast<float>(std::sqrt(d(cr) * cr + d(cb) * cb)), h};
}

void ClrYSHToRGB(YYSH v, YRGB& r) {
  float h = NormalizeHue(v.H);
  float a = static_cast<float>(d(kTwoPi) * h);
  float red = static_cast<float>(d(v.Y) + d(v.S) * std::cos(d(a)));
  float blue = static_cast<float>(d(v.Y) + d(v.S) * std::sin(d(a)));
  r = {red, GreenFromLuma(v.Y, red, blue), blue};
}

// ---- LAB and LUV ----
void ClrXYZToLAB(YXYZ v, YLAB& r) {
  float fx = LabF(d(kInvXn) * v.X);
  float fy = LabF(d(v.Y));
  float fz = LabF(d(kInvZn) * v.Z);
  r = {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (d(fx) - fy)),
       static_cast<float>(200.0 * (d(fy) - fz))};
}

void ClrLABToXYZ(YLAB v, YXYZ& r) {
  // Undoes ClrXYZToLAB step by step: 0.00862069 is 1 / 116, 0.002 is 1 / 500 and 0.005 is 1 / 200.
  float fy = static_cast<float>((d(v.L) + 16.0) * d(0.00862069f));
  float da = static_cast<float>(d(0.002f) * v.A);
  float db = static_cast<float>(d(0.005f) * v.B);
  r = {static_cast<float>(d(kXn) * LabG(fy + da)), LabG(fy), static_cast<float>(d(kZn) * LabG(fy - db))};
}

void ClrXYZToLUV(YXYZ v, YLUV& r) {
  float l = static_cast<float>(116.0 * LabF(d(v.Y)) - 16.0);
  float den = static_cast<float>(d(v.X) + 15.0 * v.Y + 3.0 * v.Z);
  if (den != 0.0f) {
    r = {l, static_cast<float>(13.0 * l * (4.0 * v.X / den - d(kUn))),
         static_cast<float>(13.0 * l * (9.0 * v.Y / den - d(kVn)))};
  } else {
    r = {l, 0.0f, 0.0f};
  }
}

void ClrLUVToXYZ(YLUV v, YXYZ& r) {
  float y = LabG(static_cast<float>((d(v.L) + 16.0) * d(0.00862069f)));
  float up = kUn, vp = kVn;
  // At L = 0 the division is impossible and U and V hold no information, so the white point's
  // chromaticity stands in.
  if (v.L != 0.0f) {
    up = static_cast<float>(d(v.U) / (13.0 * v.L) + d(kUn));
    vp = static_cast<float>(d(v.V) / (13.0 * v.L) + d(kVn));
  }
  if (vp != 0.0f) {
    // For the white point this gives X = 9 * 0.20112 / (4 * 0.46081) = 0.982 and Z = 1.183, the
    // values of kXn and kZn.
    r = {static_cast<float>(9.0 * up / (4.0 * vp) * y), y,
         static_cast<float>(d(y) * (12.0 - 3.0 * up - 20.0 * vp) / (4.0 * vp))};
  } else {
    r = {y, y, y};
  }
}

namespace {
// LAB and LUV reach RGB through XYZ.
template <class From, class To, void (*First)(From, YXYZ&), void (*Second)(YXYZ, To&)>
void ThroughXYZ(From value, To& result) {
  YXYZ xyz;
  First(value, xyz);
  Second(xyz, result);
}
}  // namespace

// The matrix follows the RGB standard but the white point does not, so only NTSC white lands on A
// = B = 0. PAL white has X = 0.9503 and gets an A of about -5.4.
void ClrRGBToLAB(YRGB v, YLAB& r) { ThroughXYZ<YRGB, YLAB, ClrRGBToXYZ, ClrXYZToLAB>(v, r); }
void ClrLABToRGB(YLAB v, YRGB& r) { ThroughXYZ<YLAB, YRGB, ClrLABToXYZ, ClrXYZToRGB>(v, r); }
void ClrRGBToLUV(YRGB v, YLUV& r) { ThroughXYZ<YRGB, YLUV, ClrRGBToXYZ, ClrXYZToLUV>(v, r); }
void ClrLUVToRGB(YLUV v, YRGB& r) { ThroughXYZ<YLUV, YRGB, ClrLUVToXYZ, ClrXYZToRGB>(v, r); }

void ClrRGBToLCH(YRGB v, YLCH& r) {
  YLAB lab;
  ClrRGBToLAB(v, lab);
  float h = 0.0f;
  if (lab.A != 0.0f || lab.B != 0.0f) {
    h = static_cast<float>(std::atan2(d(lab.B), d(lab.A)) / d(kTwoPi));
    if (h < 0.0f) h += 1.0f;
  }
  r = {lab.L, static_cast<float>(std::sqrt(d(lab.A) * lab.A + d(lab.B) * lab.B)), h};
}
void ClrLCHToRGB(YLCH v, YRGB& r) {
  // No hue normalisation is needed, because sine and cosine repeat every turn. The angle stays in
  // double here, while ClrYSHToRGB rounds it to float first.
  double a = d(kTwoPi) * v.H;
  YLAB lab{v.L, static_cast<float>(d(v.C) * std::cos(a)), static_cast<float>(d(v.C) * std::sin(a))};
  ClrLABToRGB(lab, r);
}

// ---- quantised forms ----
#define Y_CLR_QUANTISED_FORM(name, From, To) \
  void name(YC24 value, YC24& result) { Quantised<From, To, static_cast<void (*)(From, To&)>(&name)>(value, result); }

// Each line defines the YC24 overload of a name whose float overload exists above; the cast in the
// macro selects that one by its signature, so From and To must match it exactly.
Y_CLR_QUANTISED_FORM(ClrRGBToXYZ, YRGB, YXYZ)
Y_CLR_QUANTISED_FORM(ClrRGBToReducedXYZ, YRGB, YXYZ)
Y_CLR_QUANTISED_FORM(ClrXYZToRGB, YXYZ, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToYUV, YRGB, YYUV)
Y_CLR_QUANTISED_FORM(ClrYUVToRGB, YYUV, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToYIQ, YRGB, YYIQ)
Y_CLR_QUANTISED_FORM(ClrYIQToRGB, YYIQ, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToLSH, YRGB, YLSH)
Y_CLR_QUANTISED_FORM(ClrLSHToRGB, YLSH, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToVSH, YRGB, YVSH)
Y_CLR_QUANTISED_FORM(ClrVSHToRGB, YVSH, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToISH, YRGB, YISH)
Y_CLR_QUANTISED_FORM(ClrISHToRGB, YISH, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToYSH, YRGB, YYSH)
Y_CLR_QUANTISED_FORM(ClrYSHToRGB, YYSH, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToLAB, YRGB, YLAB)
Y_CLR_QUANTISED_FORM(ClrLABToRGB, YLAB, YRGB)
Y_CLR_QUANTISED_FORM(ClrXYZToLAB, YXYZ, YLAB)
Y_CLR_QUANTISED_FORM(ClrLABToXYZ, YLAB, YXYZ)
Y_CLR_QUANTISED_FORM(ClrRGBToLCH, YRGB, YLCH)
Y_CLR_QUANTISED_FORM(ClrLCHToRGB, YLCH, YRGB)
Y_CLR_QUANTISED_FORM(ClrRGBToLUV, YRGB, YLUV)
Y_CLR_QUANTISED_FORM(ClrLUVToRGB, YLUV, YRGB)
Y_CLR_QUANTISED_FORM(ClrXYZToLUV, YXYZ, YLUV)
Y_CLR_QUANTISED_FORM(ClrLUVToXYZ, YLUV, YXYZ)

#undef Y_CLR_QUANTISED_FORM
