// Quantisation and colour-system conversions: the worked values as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "YColor.h"

namespace {

// Restores the process-wide colour settings after each test.
class ColourSettings : public ::testing::Test {
 protected:
  // gtest calls TearDown even after a failed assertion, so one test's settings never reach the
  // next. The tests count on this: each expects NTSC and full range at its start and changes only
  // the setting it is about.
  void TearDown() override {
    ClrSetRGBStandard(Y_CLR_NTSC);
    ClrSetSrcQuantization(Y_CLR_FULL_RANGE);
    ClrSetDstQuantization(Y_CLR_FULL_RANGE);
  }
};

struct Bytes {
  int c0, c1, c2;  // components 0, 1, 2 (bytes 2, 1, 0)
};
// The byte order is reversed: component 0 sits in b[2], so YC24(17, 128, 128) has 17 in b[2]. The
// checks are EXPECTs, so one bad row reports all of its wrong components, each with the row's
// label.
void ExpectBytes(const YC24& v, Bytes e, const char* label) {
  EXPECT_EQ(v.b[2], e.c0) << label;
  EXPECT_EQ(v.b[1], e.c1) << label;
  EXPECT_EQ(v.b[0], e.c2) << label;
}

using Quantizer = void (*)(YColor, YC24&);
// Gives the ClrQuantize overloads one signature, so that a table row can hold a plain function
// pointer. The record type R selects the overload, and with it the scaling rule under test.
template <class R>
void Q(YColor c, YC24& out) {
  ClrQuantize(ClrAs<R>(c), out);
}

struct QuantCase {
  const char* label;
  Quantizer q;
  // An int rather than the enum, so that a row can hold 5, which the table expects to act just as
  // 1 does.
  int dstQuant;
  YColor in;
  Bytes out;
};

using QuantizeTest = ColourSettings;

// Out-of-range input clamps to the ends of the range and NaN becomes 0. Under CCIR, RGB and luma
// run from 16 to 235 and chroma from 16 to 240, with zero chroma at 128. LUV lightness is
// truncated: 50 x 2.56 falls just short of 128 in float and gives 127, as LCH chroma 12.7 gives
// 12.
TEST_F(QuantizeTest, WorkedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const QuantCase cases[] = {
      {"rgb full", Q<YRGB>, 0, {1.0f, 0.5f, -0.2f}, {255, 128, 0}},
      {"rgb nan", Q<YRGB>, 0, {nan, nan, nan}, {0, 0, 0}},
      {"rgb ccir", Q<YRGB>, 1, {0.0f, 1.0f, 0.5f}, {16, 235, 126}},
      {"rgb ccir as 5", Q<YRGB>, 5, {0.0f, 1.0f, 0.5f}, {16, 235, 126}},
      {"yuv ccir chroma", Q<YYUV>, 1, {0.0f, -0.5f, 0.5f}, {16, 16, 240}},
      {"yuv ccir zero chroma", Q<YYUV>, 1, {1.0f, 0.0f, 0.0f}, {235, 128, 128}},
      {"yuv full chroma", Q<YYUV>, 0, {0.5f, -0.5f, 0.5f}, {128, 0, 255}},
      {"yuv full zero chroma", Q<YYUV>, 0, {0.0f, 0.0f, 0.0f}, {0, 128, 128}},
      {"yiq full", Q<YYIQ>, 0, {1.0f, -0.5f, 0.5f}, {255, 0, 255}},
      {"lab", Q<YLAB>, 0, {100.0f, -200.0f, 200.0f}, {255, 0, 255}},
      {"luv (2.56 is just below)", Q<YLUV>, 0, {50.0f, 0.0f, -128.0f}, {127, 128, 0}},
      {"lch", Q<YLCH>, 0, {0.0f, 300.0f, 1.0f}, {0, 255, 255}},
      {"lch chroma trunc", Q<YLCH>, 0, {0.0f, 12.7f, 0.0f}, {0, 12, 0}},
      {"xyz", Q<YXYZ>, 1, {1.0f, 0.5f, 0.0f}, {255, 128, 0}},  // no CCIR form
      {"vsh", Q<YVSH>, 0, {0.25f, 0.5f, 2.0f}, {64, 128, 255}},
  };
  for (const auto& c : cases) {
    ClrSetDstQuantization(static_cast<Y_COLOR_QUANTIZATION>(c.dstQuant));
    // No row expects 1, 2 or 3 in its result, so a quantiser that left a component unwritten would
    // fail the row.
    YC24 out(1, 2, 3);
    c.q(c.in, out);
    ExpectBytes(out, c.out, c.label);
  }
}

// The expected values follow (byte - 16) / 220: byte 0 gives -16 / 220 = -0.0727, byte 255 gives
// 239 / 220 = 1.0864 and byte 16 gives exactly 0. Values outside 0..1 are kept, so callers must be
// ready for them.
TEST_F(QuantizeTest, DequantiseNeverClamps) {
  ClrSetSrcQuantization(Y_CLR_CCIR601);
  YRGB rgb;
  ClrDequantize(YC24(0, 255, 16), rgb);
  EXPECT_NEAR(rgb.R, -0.0727f, 1e-4f);
  EXPECT_NEAR(rgb.G, 1.0864f, 1e-4f);
  EXPECT_EQ(rgb.B, 0.0f);
}

TEST_F(QuantizeTest, RoundTrips) {
  // Full-range RGB and chroma survive a round trip; CCIR luma and LAB
  // lightness do not always.
  for (int q = 0; q < 256; ++q) {
    // The third component runs downwards while the others run upwards, so over the loop each
    // component takes all 256 values and a swap with the third would show.
    YC24 in(static_cast<unsigned char>(q), static_cast<unsigned char>(q), static_cast<unsigned char>(255 - q));
    YRGB rgb;
    ClrDequantize(in, rgb);
    YC24 back;
    ClrQuantize(rgb, back);
    EXPECT_EQ(back, in);
    YYUV yuv;
    ClrDequantize(in, yuv);
    ClrQuantize(yuv, back);
    EXPECT_EQ(back, in);
  }
  // Only the destination setting changes, yet the YUV bytes below are read as CCIR: 17 becomes (17
  // - 16) / 220 = 0.00454545. Quantising that gives 16, one level lower.
  ClrSetDstQuantization(Y_CLR_CCIR601);
  YYUV yuv;
  ClrDequantize(YC24(17, 128, 128), yuv);
  EXPECT_FLOAT_EQ(yuv.Y, 0.0045454544f);
  YC24 back;
  ClrQuantize(yuv, back);
  EXPECT_EQ(back.b[2], 16);
  ClrSetDstQuantization(Y_CLR_FULL_RANGE);
  YLAB lab;
  // Lightness byte 1 becomes 1 / 2.56 = 0.390625. Scaling it back lands just below 1 and
  // truncation makes it 0, so repeated round trips can darken LAB bytes.
  ClrDequantize(YC24(1, 128, 128), lab);
  EXPECT_FLOAT_EQ(lab.L, 0.390625f);
  ClrQuantize(lab, back);
  EXPECT_EQ(back.b[2], 0);
}

// YUV bytes do not depend on the source setting. Switching it to CCIR between two identical calls
// must leave all three floats equal, bit for bit, which is why the comparison has no tolerance.
TEST_F(QuantizeTest, YuvBytesFollowTheDestinationSetting) {
  YYUV before, after;
  ClrDequantize(YC24(100, 50, 200), before);
  ClrSetSrcQuantization(Y_CLR_CCIR601);
  ClrDequantize(YC24(100, 50, 200), after);
  EXPECT_EQ(before.Y, after.Y);
  EXPECT_EQ(before.U, after.U);
  EXPECT_EQ(before.V, after.V);
}

// The setters keep any number and the getters return it as it was given. A standard of 7 is not
// refused: the conversion then gives the same X and Z as SMPTE.
TEST_F(QuantizeTest, SettingsAreStoredUnchecked) {
  ClrSetRGBStandard(static_cast<Y_RGB_STANDARD>(7));
  EXPECT_EQ(ClrGetRGBStandard(), 7);
  YXYZ seven, smpte;
  ClrRGBToXYZ(YRGB{0.3f, 0.6f, 0.9f}, seven);
  ClrSetRGBStandard(Y_CLR_SMPTE);
  ClrRGBToXYZ(YRGB{0.3f, 0.6f, 0.9f}, smpte);
  EXPECT_EQ(seven.X, smpte.X);
  EXPECT_EQ(seven.Z, smpte.Z);
  ClrSetDstQuantization(static_cast<Y_COLOR_QUANTIZATION>(5));
  EXPECT_EQ(ClrGetDstQuantization(), 5);
}

using ConvertTest = ColourSettings;

struct FloatCase {
  const char* label;
  YColor (*fn)(YColor);
  YColor in;
  YColor out;
  // A tolerance of 0 demands the exact float, used for rows whose result has to be reproduced
  // without rounding differences or left untouched.
  float tol;
};
// Adapts a float conversion to one YColor-to-YColor signature. The type of F picks the float
// overload from those sharing the name. The result starts with the input's own values, so a
// conversion that writes nothing returns its input; the "vsh hue -1.5 keeps" row depends on that.
template <class From, class To, void (*F)(From, To&)>
YColor Call(YColor c) {
  To out = ClrAs<To>(c);
  F(ClrAs<From>(c), out);
  return ClrColor(out);
}

TEST_F(ConvertTest, FloatWorkedValues) {
  const float third = 1.0f / 3.0f;
  // Hue is a fraction of a turn: 0.5 x 6 = 3 starts sector 3, cyan, and 1.25 wraps to 0.25,
  // halfway through sector 1, giving (0.5, 1, 0). Reduced XYZ divides by the sum: for white 0.982
  // / 3.165 = 0.310, and black, whose sum is 0, must give zeros instead of a division by zero.
  // With LUV lightness 0 the chroma is ignored and XYZ is 0.
  const FloatCase cases[] = {
      {"xyz white", Call<YRGB, YXYZ, ClrRGBToXYZ>, {1, 1, 1}, {0.982f, 1.0f, 1.183f}, 1e-6f},
      {"lab white", Call<YRGB, YLAB, ClrRGBToLAB>, {1, 1, 1}, {100, 0, 0}, 1e-3f},
      {"luv white", Call<YRGB, YLUV, ClrRGBToLUV>, {1, 1, 1}, {100, 0, 0}, 1e-3f},
      {"yuv grey", Call<YRGB, YYUV, ClrRGBToYUV>, {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}, 1e-7f},
      {"yiq grey", Call<YRGB, YYIQ, ClrRGBToYIQ>, {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}, 1e-7f},
      {"lsh red", Call<YRGB, YLSH, ClrRGBToLSH>, {1, 0, 0}, {0.5f, 1, 0}, 0},
      {"lsh green", Call<YRGB, YLSH, ClrRGBToLSH>, {0, 1, 0}, {0.5f, 1, 0.33333334f}, 0},
      {"lsh blue", Call<YRGB, YLSH, ClrRGBToLSH>, {0, 0, 1}, {0.5f, 1, 0.6666667f}, 0},
      {"lsh grey", Call<YRGB, YLSH, ClrRGBToLSH>, {0.4f, 0.4f, 0.4f}, {0.4f, 0, 0}, 1e-7f},
      {"lsh black", Call<YRGB, YLSH, ClrRGBToLSH>, {0, 0, 0}, {0, 0, 0}, 0},
      {"vsh black", Call<YRGB, YVSH, ClrRGBToVSH>, {0, 0, 0}, {0, 0, 0}, 0},
      {"vsh white", Call<YRGB, YVSH, ClrRGBToVSH>, {1, 1, 1}, {1, 0, 0}, 0},
      {"vsh sector 3", Call<YVSH, YRGB, ClrVSHToRGB>, {1, 1, 0.5f}, {0, 1, 1}, 0},
      {"vsh hue 1.25", Call<YVSH, YRGB, ClrVSHToRGB>, {1, 1, 1.25f}, {0.5f, 1, 0}, 1e-6f},
      {"vsh hue -1.5 keeps", Call<YVSH, YRGB, ClrVSHToRGB>, {0.7f, 1, -1.5f}, {0.7f, 1, -1.5f}, 0},
      {"ish red", Call<YRGB, YISH, ClrRGBToISH>, {1, 0, 0}, {third, 1, 0}, 1e-6f},
      {"ish green", Call<YRGB, YISH, ClrRGBToISH>, {0, 1, 0}, {third, 1, third}, 1e-6f},
      {"ish blue", Call<YRGB, YISH, ClrRGBToISH>, {0, 0, 1}, {third, 1, 2 * third}, 1e-6f},
      {"ysh red", Call<YRGB, YYSH, ClrRGBToYSH>, {1, 0, 0}, {0.299f, 0.762f, 0.9358f}, 1e-3f},
      {"lch red", Call<YRGB, YLCH, ClrRGBToLCH>, {1, 0, 0}, {61.57f, 140.19f, 0.1367f}, 1e-2f},
      {"reduced black", Call<YRGB, YXYZ, ClrRGBToReducedXYZ>, {0, 0, 0}, {0, 0, 0}, 0},
      {"reduced white", Call<YRGB, YXYZ, ClrRGBToReducedXYZ>, {1, 1, 1}, {0.3102f, 0.3159f, 0.3737f}, 1e-4f},
      {"luv L 0", Call<YLUV, YXYZ, ClrLUVToXYZ>, {0, 20, -30}, {0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    YColor r = c.fn(c.in);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.c[k], c.out.c[k], c.tol) << c.label << " component " << k;
  }
}

// A hue that is not a number, or infinite, has no sector: like a hue below
// -1 it leaves the result as it was (and never reaches an integer sector).
TEST_F(ConvertTest, VshHueWithoutSectorKeepsTheResult) {
  for (float hue : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.5f}) {
    // Three different starting values let an overwrite of any component show, and the comparison
    // is exact because an untouched float keeps its bits.
    YRGB result{0.1f, 0.2f, 0.3f};
    ClrVSHToRGB(YVSH{1.0f, 1.0f, hue}, result);
    EXPECT_EQ(result.R, 0.1f) << hue;
    EXPECT_EQ(result.G, 0.2f) << hue;
    EXPECT_EQ(result.B, 0.3f) << hue;
  }
}

// Under NTSC white has A and B of 0. Here they move to about -5.4 and 5.4 while L stays at 100, so
// the LAB reference white does not follow the chosen RGB standard.
TEST_F(ConvertTest, WhiteUnderOtherStandards) {
  YLAB lab;
  ClrSetRGBStandard(Y_CLR_PAL);
  ClrRGBToLAB(YRGB{1, 1, 1}, lab);
  EXPECT_NEAR(lab.L, 100.0f, 0.01f);
  EXPECT_NEAR(lab.A, -5.44f, 0.01f);
  EXPECT_NEAR(lab.B, 5.44f, 0.01f);
  ClrSetRGBStandard(Y_CLR_SMPTE);
  ClrRGBToLAB(YRGB{1, 1, 1}, lab);
  EXPECT_NEAR(lab.A, -5.49f, 0.01f);
  EXPECT_NEAR(lab.B, 5.44f, 0.01f);
}

struct ByteCase {
  const char* label;
  void (*fn)(YC24, YC24&);
  YC24 in;
  Bytes out;
};

// These rows use the overloads that take and return bytes. Their results are pinned exactly,
// including values one level off the obvious: a grey's third YIQ byte is 127, not 128. The byte
// form is also not the float form plus a quantiser, since white's X is 250 here and 251 below.
TEST_F(ConvertTest, QuantisedWorkedValues) {
  const ByteCase cases[] = {
      {"ntsc white xyz", ClrRGBToXYZ, YC24(255, 255, 255), {250, 255, 255}},
      {"grey yuv", ClrRGBToYUV, YC24(128, 128, 128), {128, 128, 128}},
      {"grey yiq", ClrRGBToYIQ, YC24(128, 128, 128), {128, 128, 127}},
      {"white yiq", ClrRGBToYIQ, YC24(255, 255, 255), {255, 128, 127}},
      {"red lch", ClrRGBToLCH, YC24(255, 0, 0), {157, 139, 34}},
      {"black lab", ClrRGBToLAB, YC24(0, 0, 0), {0, 128, 128}},
  };
  for (const auto& c : cases) {
    YC24 out(0, 0, 0);
    c.fn(c.in, out);
    ExpectBytes(out, c.out, c.label);
  }
  // NTSC white in float form quantises to 251, 255, 255.
  YXYZ xyz;
  ClrRGBToXYZ(YRGB{1, 1, 1}, xyz);
  YC24 bytes;
  ClrQuantize(xyz, bytes);
  ExpectBytes(bytes, {251, 255, 255}, "float white xyz");
}

// Studio-range RGB bytes outside 16..235 dequantise to floats outside 0..1;
// the conversion passes them on and the quantiser clamps: V below -0.5
// gives byte 0.
TEST_F(ConvertTest, QuantisedFormsPassOutOfRangeValues) {
  ClrSetSrcQuantization(Y_CLR_CCIR601);
  YC24 out;
  // Luma is 0.299 x -0.0727 + 0.701 x 1.0864 = 0.740, which gives byte 189. Clamping the inputs to
  // 0..1 first would give a darker luma.
  ClrRGBToYUV(YC24(0, 255, 255), out);  // R -0.0727, G = B 1.0864
  ExpectBytes(out, {189, 178, 0}, "ccir rgb to yuv");
}

// A YColor's members are the records themselves: a colour converts from
// one member into another.
TEST_F(ConvertTest, YColorMembersAreTheRecords) {
  YColor colour(1.0f, 1.0f, 1.0f);
  YColor result(0.0f, 0.0f, 0.0f);
  ClrRGBToLAB(colour.RGB, result.LAB);
  EXPECT_NEAR(result.LAB.L, 100.0f, 1e-3f);
  EXPECT_EQ(result.LAB.L, result.c[0]);
  YC24 bytes;
  ClrQuantize(result.LAB, bytes);
  EXPECT_EQ(bytes.b[2], 255);
}

TEST_F(ConvertTest, ResultMayAliasInput) {
  YC24 v(200, 100, 50);
  YC24 expected;
  // The separate result has to be computed first, because the in-place call overwrites the input
  // it is compared through.
  ClrRGBToLAB(v, expected);
  ClrRGBToLAB(v, v);
  EXPECT_EQ(v, expected);
}

// Every system: RGB -> system -> RGB in float form returns near the input
// for colours well inside the gamut.
TEST_F(ConvertTest, FloatRoundTripsEverySystem) {
  struct Pair {
    const char* label;
    YColor (*to)(YColor);
    YColor (*back)(YColor);
  };
  const Pair pairs[] = {
      {"xyz", Call<YRGB, YXYZ, ClrRGBToXYZ>, Call<YXYZ, YRGB, ClrXYZToRGB>},
      {"yuv", Call<YRGB, YYUV, ClrRGBToYUV>, Call<YYUV, YRGB, ClrYUVToRGB>},
      {"yiq", Call<YRGB, YYIQ, ClrRGBToYIQ>, Call<YYIQ, YRGB, ClrYIQToRGB>},
      {"lsh", Call<YRGB, YLSH, ClrRGBToLSH>, Call<YLSH, YRGB, ClrLSHToRGB>},
      {"vsh", Call<YRGB, YVSH, ClrRGBToVSH>, Call<YVSH, YRGB, ClrVSHToRGB>},
      {"ish", Call<YRGB, YISH, ClrRGBToISH>, Call<YISH, YRGB, ClrISHToRGB>},
      {"ysh", Call<YRGB, YYSH, ClrRGBToYSH>, Call<YYSH, YRGB, ClrYSHToRGB>},
      {"lab", Call<YRGB, YLAB, ClrRGBToLAB>, Call<YLAB, YRGB, ClrLABToRGB>},
      {"lch", Call<YRGB, YLCH, ClrRGBToLCH>, Call<YLCH, YRGB, ClrLCHToRGB>},
      {"luv", Call<YRGB, YLUV, ClrRGBToLUV>, Call<YLUV, YRGB, ClrLUVToRGB>},
  };
  // The largest component is blue, red, green and blue again, so the hue formulas are entered from
  // each primary's side. The last colour also has two equal smallest components.
  const YColor colours[] = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.1f, 0.3f}, {0.5f, 0.8f, 0.2f}, {0.3f, 0.3f, 0.7f}};
  for (const auto& p : pairs) {
    for (const auto& c : colours) {
      YColor back = p.back(p.to(c));
      // The NTSC matrix pair is not an exact inverse (3-digit constants).
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.c[k], c.c[k], 2e-3f) << p.label << " component " << k;
    }
  }
}

}  // namespace
