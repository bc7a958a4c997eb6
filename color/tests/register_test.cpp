// Plane registration.
#include <gtest/gtest.h>

#include <algorithm>

#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

using testsupport::FillNoise;

// Checks ClrRegisterPlanes, which moves each colour plane of an image by its own whole-pixel
// offset. The six offsets are the horizontal shifts of planes 0 to 2, then their vertical shifts.
// Hand-written rows fix the direction of a shift and the edge rule, noise images then compare
// in-place and overlapping calls with separate ones, and a table of refused calls fixes the error
// codes. The fixture's trace captures the message boxes that the refusal test reads.
struct RegisterTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
};

TEST_F(RegisterTest, RowShifts) {
  struct Case {
    int dx0;
    int expected[5];
  };
  // Pixel x takes the value at x - dx0, clamped to the row. With dx0 = 2, x = 4 reads x = 2 (30),
  // while x = 0 and 1 clamp to the first value, 10.
  const Case cases[] = {
      {2, {10, 10, 10, 20, 30}}, {-2, {30, 40, 50, 50, 50}}, {4, {10, 10, 10, 10, 10}}, {0, {10, 20, 30, 40, 50}}};
  for (const auto& c : cases) {
    YImageC24 img(5, 1);
    for (int x = 0; x < 5; ++x) img.SetPixel(YC24(static_cast<unsigned char>(10 * (x + 1)), 7, 9), x, 0);
    ClrRegisterPlanes(&img, &img, c.dx0, 0, 0, 0, 0, 0);
    ASSERT_EQ(YGetError(), 0);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(img.GetPixel(x, 0), YC24(static_cast<unsigned char>(c.expected[x]), 7, 9)) << c.dx0 << " x " << x;
    }
  }
}

TEST_F(RegisterTest, VerticalShift) {
  YImageC24 img(2, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) img.SetPixel(YC24(1, static_cast<unsigned char>(100 + y), 3), x, y);
  // The fifth offset is the vertical shift of plane 1, so row 2 takes row 1's 101 and row 0 clamps
  // to itself.
  ClrRegisterPlanes(&img, &img, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(img.GetPixel(1, 0).C1(), 100);
  EXPECT_EQ(img.GetPixel(1, 1).C1(), 100);
  EXPECT_EQ(img.GetPixel(1, 2).C1(), 101);
}

TEST_F(RegisterTest, InPlaceEqualsSeparate) {
  // Horizontal shifts come first, then vertical, for planes 0 to 2. Mixed signs within one set
  // mean that no single walking direction suits every plane when source and destination are the
  // same.
  const int shifts[][6] = {{0, 0, 3, 0, 0, -1}, {2, -1, 3, 1, -2, -1}, {-4, 4, 0, 3, -3, 0}};
  for (const auto& s : shifts) {
    YImageC24 a(9, 7), b(9, 7), sep(9, 7);
    FillNoise(a, 11);
    FillNoise(b, 11);
    ClrRegisterPlanes(&a, &sep, s[0], s[1], s[2], s[3], s[4], s[5]);
    ClrRegisterPlanes(&b, &b, s[0], s[1], s[2], s[3], s[4], s[5]);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(b.GetPixel(x, y), sep.GetPixel(x, y));
    // Reference: dst(x, y) byte 2-k = src(clamp(x-dx), clamp(y-dy)) byte 2-k.
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
          const int sx = std::clamp(x - s[k], 0, 8), sy = std::clamp(y - s[3 + k], 0, 6);
          ASSERT_EQ(sep.GetPixel(x, y).b[2 - k], a.GetPixel(sx, sy).b[2 - k]);
        }
  }
}

TEST_F(RegisterTest, OverlappingRegionsOfOneImage) {
  YImageC24 img(10, 6), copy(10, 6);
  FillNoise(img, 3);
  FillNoise(copy, 3);
  // The regions share columns 2 to 7 and rows 1 to 4 of the image, so writing dst overwrites
  // pixels of src. The expected result therefore comes from an untouched copy with the same noise.
  YROIC24 src(&img, 0, 0, 8, 5), dst(&img, 2, 1, 8, 5);
  YROIC24 refSrc(&copy, 0, 0, 8, 5);
  YImageC24 expected(8, 5);
  ClrRegisterPlanes(&refSrc, &expected, 1, 0, -1, 0, 1, 0);
  ClrRegisterPlanes(&src, &dst, 1, 0, -1, 0, 1, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.GetPixel(x, y), expected.GetPixel(x, y));
}

TEST_F(RegisterTest, Checks) {
  YImageC24 img(5, 4), other(5, 4), small(5, 3), none;
  FillNoise(img, 1);
  FillNoise(other, 2);
  const YC24 before = other.GetPixel(2, 2);
  struct Case {
    YROIC24* dst;
    int o[6];
    int code;
  };
  // An offset must stay below the width (5) or height (4) in magnitude, and its code is 1010 plus
  // its parameter number. Where the third and fourth offsets are both bad, the earlier one is
  // reported, 1015.
  const Case cases[] = {
      {&none, {0, 0, 0, 0, 0, 0}, 1400},   {&small, {0, 0, 0, 0, 0, 0}, 1403}, {&other, {5, 0, 0, 0, 0, 0}, 1013},
      {&other, {0, -5, 0, 0, 0, 0}, 1014}, {&other, {0, 0, 5, 4, 0, 0}, 1015}, {&other, {0, 0, 0, 4, 0, 0}, 1016},
      {&other, {0, 0, 0, 0, -4, 0}, 1017}, {&other, {0, 0, 0, 0, 0, 4}, 1018},
  };
  for (const auto& c : cases) {
    ClrRegisterPlanes(&img, c.dst, c.o[0], c.o[1], c.o[2], c.o[3], c.o[4], c.o[5]);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(other.GetPixel(2, 2), before);
  }
  // Depends on the case for code 1018 being last in the table.
  EXPECT_EQ(trace.boxes.back(), "Function: ClrRegisterPlanes\nParameter 8 out of range - See Reference Manual");
  // dx0 = w - 1: every pixel of plane 0 takes the row's first byte.
  ClrRegisterPlanes(&img, &other, 4, 0, 0, 0, 0, 0);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(other.GetPixel(x, 1).C0(), img.GetPixel(0, 1).C0());
  ClrRegisterPlanes(&img, &other, 0, 0, 0, 0, 0, 0);  // distinct regions: a plain copy
  EXPECT_EQ(other.GetPixel(4, 3), img.GetPixel(4, 3));
}

}  // namespace
