// Colour transforms by function, pseudo-colour shading and painting.
#include <gtest/gtest.h>

#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

// Runs images through ClrTransform with quantised functions, unquantised functions and a colour
// lookup, and builds pseudo-colour tables by shading between two colours. Most tests compare a
// result with a second route to the same pixels: a separate destination, a direct single-colour
// conversion or another table. They also fix which calls relabel the destination's colour system,
// and that a refused call leaves the label alone.
struct TransformTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
};

// Neighbouring pixels differ in both directions, so a misplaced pixel shows up. The casts wrap: at
// x = 18, y = 2 the first component is 668, stored as 156.
void Ramp(YROIC24& img) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(YC24(static_cast<unsigned char>(37 * x + y), static_cast<unsigned char>(11 * y),
                        static_cast<unsigned char>(200 - x)),
                   x, y);
}

// Shared by all users of Swap, so a test that reads it must set it to 0 first.
int g_calls = 0;
void Swap(YC24 in, YC24& out) {
  ++g_calls;
  out = YC24(in.C2(), in.C1(), in.C0());
}

TEST_F(TransformTest, QuantisedFunctionInPlaceAndSeparate) {
  YImageC24 a(6, 4), b(6, 4), sep(6, 4);
  Ramp(a);
  Ramp(b);
  g_calls = 0;
  ClrTransform(&a, &sep, Swap, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(g_calls, 24);  // no cache: once per pixel
  ClrTransform(&b, &b, Swap, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(sep.GetColorSystem(), Y_COLOR_SYSTEM_LAB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.GetPixel(x, y), sep.GetPixel(x, y));
}

TEST_F(TransformTest, UnquantisedFunctionGivesTheQuantisedConversion) {
  YImageC24 src(5, 3), dst(5, 3);
  Ramp(src);
  // The image holds bytes but the function sees dequantised values, and its result is quantised
  // again on the way out. That must give the same bytes as the quantised ClrRGBToLAB.
  ClrTransform(
      &src, &dst,
      [](YColor in, YColor& r) {
        YLAB lab;
        ClrRGBToLAB(ClrAs<YRGB>(in), lab);
        r = ClrColor(lab);
      },
      Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_LAB);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_LAB);
  for (int x = 0; x < 5; ++x) {
    YC24 expected;
    ClrRGBToLAB(src.GetPixel(x, 2), expected);
    EXPECT_EQ(dst.GetPixel(x, 2), expected);
  }
}

TEST_F(TransformTest, ChecksComeBeforeTheLabel) {
  YImageC24 src(4, 4), dst(4, 4), small(4, 3), none;
  src.SetColorSystem(Y_COLOR_SYSTEM_LAB);
  dst.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  auto keep = [](YColor, YColor&) {};
  struct Case {
    YROIC24* s;
    YROIC24* d;
    Y_COLOR_SYSTEM in, out;
    int code;
  };
  // The source is labelled LAB, so the first case fails because it announces RGB input. The others
  // announce LAB correctly and reach the size, empty-image and output-system checks.
  const Case cases[] = {
      {&src, &dst, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_RGB, 9000},
      {&src, &small, Y_COLOR_SYSTEM_LAB, Y_COLOR_SYSTEM_RGB, 1403},
      {&src, &none, Y_COLOR_SYSTEM_LAB, Y_COLOR_SYSTEM_RGB, 1400},
      {&src, &dst, Y_COLOR_SYSTEM_LAB, Y_COLOR_SYSTEM_GRAY_LEVEL, 9002},
  };
  for (const auto& c : cases) {
    ClrTransform(c.s, c.d, keep, c.in, c.out);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
    ClrTransform(c.s, c.d, Swap, c.in, c.out);
    // Code 9002 is expected only of the unquantised form. Keep that case last: the destination
    // label is checked before the Swap call, so a label changed by that call would upset a case
    // that followed.
    if (c.code != 9002) {
      EXPECT_EQ(YGetError(), c.code);
    }
  }
  // The newest box is still the one from the unquantised call, so the quantised call to gray level
  // after it raised none.
  EXPECT_EQ(trace.boxes.back(),
            "Function: ClrTransform (using unquantized conversion)\n" + std::string(YGetErrorText(9002)));
  EXPECT_NE(trace.boxes.front().find("ClrTransform (using unquantized conversion)"), std::string::npos);
  EXPECT_NE(trace.boxes[1].find("ClrTransform (using quantized conversion)"), std::string::npos);
}

TEST_F(TransformTest, BlackToWhiteShadingIsTheIdentity) {
  YPseudoColorLookup table;
  table.SetShading(YC24(0, 0, 0), YC24(255, 255, 255), Y_COLOR_SYSTEM_RGB, 0);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<unsigned char>(i);
    EXPECT_EQ(table.m_Entries[i], YC24(v, v, v)) << i;
  }
  // Any system without a conversion shades in RGB too.
  YPseudoColorLookup grey;
  grey.SetShading(YC24(0, 0, 0), YC24(255, 255, 255), Y_COLOR_SYSTEM_GRAY_LEVEL, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(grey.m_Entries[i], table.m_Entries[i]);
}

TEST_F(TransformTest, HueShadingAcrossTheTurn) {
  // Two colours with VSH hues 0.9 and 0.1 (V 1, S 1).
  YC24 first, last;
  ClrQuantize(YRGB{1.0f, 0.0f, 0.6f}, first);  // hue 0.9
  ClrQuantize(YRGB{1.0f, 0.6f, 0.0f}, last);   // hue 0.1
  YPseudoColorLookup straight, wrapped;
  // With 0 the hue runs directly from 0.9 down to 0.1, and entry 128 lies near 0.9 - 0.8 x 128 /
  // 255 = 0.498, which is cyan. With 1 it runs up through 1.0 instead, a distance of only 0.2.
  straight.SetShading(first, last, Y_COLOR_SYSTEM_VSH, 0);
  wrapped.SetShading(first, last, Y_COLOR_SYSTEM_VSH, 1);
  YC24 cyanish;  // hue near 0.5
  ClrVSHToRGB(YC24(255, 255, 128), cyanish);
  // Entry 128 falls slightly short of hue 0.5, which moves a component by a few levels, hence the
  // tolerance.
  auto near = [](YC24 a, YC24 b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(a.b[k] - b.b[k]) > 6) return false;
    return true;
  };
  EXPECT_TRUE(near(straight.m_Entries[128], cyanish));
  // Across the boundary the middle entries are red.
  EXPECT_GE(wrapped.m_Entries[127].C0(), 250);
  // Entry 127 lies just before the turn (about 0.9996), where green is the absent component; entry
  // 128 lies just after it, where blue is.
  EXPECT_LE(wrapped.m_Entries[127].C1(), 3);
  EXPECT_GE(wrapped.m_Entries[128].C0(), 250);
  EXPECT_LE(wrapped.m_Entries[128].C2(), 3);
}

TEST_F(TransformTest, PseudoColor) {
  YPseudoColorLookup table;
  for (int i = 0; i < 256; ++i) table.m_Entries[i] = YC24(static_cast<unsigned char>(i), 1, 2);
  YImageBW8 grey(1, 1);
  grey.SetPixel(200, 0, 0);
  YImageC24 out(1, 1);
  out.SetColorSystem(Y_COLOR_SYSTEM_LAB);
  YSetError(1403);  // survives a successful call: no clearing
  ClrPseudoColor(&grey, &out, &table);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(out.GetPixel(0, 0), YC24(200, 1, 2));
  // Unlike ClrTransform, painting through the table leaves the destination's label as it was.
  EXPECT_EQ(out.GetColorSystem(), Y_COLOR_SYSTEM_LAB);
  YImageC24 wide(2, 1);
  ClrPseudoColor(&grey, &wide, &table);
  EXPECT_EQ(YGetError(), 1403);
  ClrPseudoColor(&grey, &out, nullptr);
  EXPECT_EQ(YGetError(), 1013);
  EXPECT_EQ(trace.boxes.back(), "Function: ClrPseudoColor\nParameter 3 out of range - See Reference Manual");
}

}  // namespace

namespace {

TEST_F(TransformTest, LookupTransformInPlace) {
  YImageC24 img(19, 3), copy(19, 3), expected(19, 3);
  Ramp(img);
  Ramp(copy);
  YColorLookup lookup(5, 1);
  lookup.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
  // The separate result is taken from a second image with the same ramp, because the in-place call
  // overwrites both the pixels and the label of its source.
  ClrTransform(&copy, &expected, &lookup);
  ClrTransform(&img, &img, &lookup);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(img.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 19; ++x) EXPECT_EQ(img.GetPixel(x, y), expected.GetPixel(x, y));
}

// Shading end points are the two colours themselves (requantised), in any
// system whose round trip is exact at those colours.
TEST_F(TransformTest, ShadingEndPoints) {
  for (Y_COLOR_SYSTEM system : {Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_YUV, Y_COLOR_SYSTEM_VSH}) {
    YPseudoColorLookup table;
    table.SetShading(YC24(0, 0, 0), YC24(128, 64, 32), system, 0);
    EXPECT_EQ(table.m_Entries[0], YC24(0, 0, 0)) << system;
    // The end colour passes through the shading system and back to bytes, so each component may
    // differ by one level.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(table.m_Entries[255].b[k], YC24(128, 64, 32).b[k], 1) << system;
  }
}

}  // namespace
