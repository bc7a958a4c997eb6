// Focus measures and raw moments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImgFocus.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using namespace testimg;

// Checks two kinds of image measure: a focus value built from squared differences between
// neighbouring pixels, and moments, which sum pixel weights times powers of their coordinates.
// Small images have results worked out by hand, while the moment sweep compares against
// double-precision sums from BruteForce at each SIMD level. Large images check totals that go
// beyond 32 bits. Failures are observed through TraceCapture and the shared last-error code, which
// the moment calls leave as they find it, so the tests set it to 0 where a stale value would
// matter.
TEST(Focusing, WorkedImages) {
  YImageBW8 two(2, 2);
  Fill(two, [](int x, int y) { return x == 1 && y == 0 ? 10 : 0; });
  EXPECT_FLOAT_EQ(ImgFocusing(&two), 5.0f);  // sqrt(100 / 4)
  // Flat has no differences at all; a single column or row has no pixel with both a horizontal and
  // a vertical neighbour, so even noise must give 0.
  YImageBW8 flat(9, 7), column(1, 9), row(9, 1);
  Fill(flat, [](int, int) { return 77; });
  FillNoise(column, 1);
  FillNoise(row, 2);
  EXPECT_EQ(ImgFocusing(&flat), 0.0f);
  EXPECT_EQ(ImgFocusing(&column), 0.0f);
  EXPECT_EQ(ImgFocusing(&row), 0.0f);
  EXPECT_EQ(YGetError(), 0);
  // Colour: each component against the same component of its neighbours,
  // over three times the pixels.
  YImageC24 c(2, 2);
  Fill(c, [](int x, int y) { return x == 1 && y == 0 ? YC24(10, 0, 20) : YC24(0, 0, 0); });
  // The steps of 10 and 20 add 100 + 400 = 500, over 4 pixels x 3 components = 12.
  EXPECT_FLOAT_EQ(ImgFocusing(&c), std::sqrt(500.0f / 12.0f));
}

TEST(Focusing, WideRowsDoNotWrapAndFailuresGiveZero) {
  // A checkerboard of 0 and 255 across 40000 columns: each row's sum is
  // about 2 x 65025 x 40000, beyond 32 bits.
  YImageBW8 board(40000, 2);
  Fill(board, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
  // Of the 80000 pixels, 39999 have both a right and a lower neighbour, and each adds two squared
  // steps of 255; the mean is still taken over the full pixel count.
  const double expected = std::sqrt(2.0 * 65025.0 * 39999.0 / 80000.0);
  EXPECT_FLOAT_EQ(ImgFocusing(&board), static_cast<float>(expected));
  TraceCapture trace;
  YImageBW8 empty;
  YImageC24 emptyC;
  // Starts at a value no focus result can have, so the 0 after the first failing call must have
  // been written by it.
  float result = -1;
  ExpectFailures(trace,
                 {
                     {"grey", [&] { result = ImgFocusing(&empty); }, 1400, "ImgFocusing (BW8)"},
                     {"colour", [&] { result = ImgFocusing(&emptyC); }, 1400, "ImgFocusing (C24)"},
                 },
                 false, [&] { EXPECT_EQ(result, 0.0f); });
}

TEST(Moments, SinglePixelValues) {
  YImageBW8 img(8, 6);
  Fill(img, [](int x, int y) { return x == 3 && y == 2 ? 10 : 0; });
  float m[15];
  for (float& v : m) v = -1;
  YSetError(0);  // the last error stays until set: start from none
  ImgWeighedMoments(&img, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                    m[14]);
  EXPECT_EQ(YGetError(), 0);
  // Entry for x^a y^b is 10 * 3^a * 2^b, grouped by order with the power of x falling: 270, 180,
  // 120, 80 are the third-order terms 10 * 27, 10 * 9 * 2, 10 * 3 * 4 and 10 * 8.
  const float expected[15] = {10, 30, 20, 90, 60, 40, 270, 180, 120, 80, 810, 540, 360, 240, 160};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(m[i], expected[i]) << i;
  for (float& v : m) v = -1;
  ImgWeighedMoments(&img, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m[i], expected[i]) << i;
  ImgWeighedMoments(&img, m[0], m[1], m[2], m[3], m[4], m[5]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m[i], expected[i]) << i;
  ImgWeighedMoments(&img, m[0], m[1], m[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i], expected[i]) << i;
  // The threshold is inclusive: the pixel of 10 counts with weight 1 at threshold 10, so the
  // expected values lose the factor 10, and it no longer counts at 11.
  ImgBinaryMoments(&img, 10, m[0], m[1], m[2], m[3], m[4], m[5]);
  const float binary[6] = {1, 3, 2, 9, 6, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m[i], binary[i]) << i;
  ImgBinaryMoments(&img, 11, m[0], m[1], m[2]);
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[1], 0.0f);
}

// Exact sums by brute force, for images small enough that the float totals
// are exact.
struct Exact {
  double m = 0, mx = 0, my = 0, mxx = 0, mxy = 0, myy = 0;
};
// Coordinates are relative to the region, not to the image that holds it. With binary set, a pixel
// at or above t weighs 1 and others 0; otherwise t is ignored and the grey value is the weight.
Exact BruteForce(YROIBW8& img, bool binary, unsigned t) {
  Exact e;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const double w = binary ? (img.GetPixel(x, y) >= t ? 1 : 0) : img.GetPixel(x, y);
      e.m += w;
      e.mx += w * x;
      e.my += w * y;
      e.mxx += w * x * x;
      e.mxy += w * x * y;
      e.myy += w * y * y;
    }
  return e;
}

TEST(Moments, RowSumsEqualBruteForceAtEveryLevel) {
  // Widths around the 128-column blocks of the vector bodies, regions at odd
  // offsets; the binary threshold 0 counts every pixel, 300 none.
  YImageBW8 src(300, 6);
  FillNoise(src, 9);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (int w : {1, 5, 127, 128, 129, 255, 256, 290})
      for (int ox : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "width " << w << " offset " << ox);
        YROIBW8 roi(&src, ox, 1, w, 5);
        // Kind 0 is the weighted form; kinds 1 to 3 are binary with thresholds 0, 130 and 300.
        for (int kind = 0; kind < 4; ++kind) {
          const bool binary = kind > 0;
          const unsigned t = kind == 1 ? 0 : (kind == 2 ? 130 : 300);  // 300: no pixel counts
          const Exact e = BruteForce(roi, binary, t);
          float M, Mx, My, Mxx, Mxy, Myy;
          if (binary) ImgBinaryMoments(&roi, t, M, Mx, My, Mxx, Mxy, Myy);
          else ImgWeighedMoments(&roi, M, Mx, My, Mxx, Mxy, Myy);
          EXPECT_FLOAT_EQ(M, static_cast<float>(e.m));
          EXPECT_FLOAT_EQ(Mx, static_cast<float>(e.mx));
          EXPECT_FLOAT_EQ(My, static_cast<float>(e.my));
          EXPECT_FLOAT_EQ(Mxx, static_cast<float>(e.mxx));
          EXPECT_FLOAT_EQ(Myy, static_cast<float>(e.myy));
          // The mixed moment gets an allowance scaled by the x-squared sum instead of the tight
          // float comparison; the added 1 keeps it above zero at width 1, where both sums are 0.
          EXPECT_NEAR(Mxy, static_cast<float>(e.mxy), 1e-6 * e.mxx + 1);
          if (kind == 1) {
            // With every pixel counted, closed forms check BruteForce as well: each of 5 rows adds
            // w(w - 1) / 2 to Mx, so width 290 gives 209525, and y sums to 0 + 1 + 2 + 3 + 4 = 10
            // per column.
            EXPECT_EQ(M, static_cast<float>(w * 5));
            EXPECT_EQ(Mx, static_cast<float>(5 * w * (w - 1) / 2));
            EXPECT_EQ(My, static_cast<float>(w * 5 * 4 / 2));
          }
        }
      }
  });
}

TEST(Moments, FullWhiteVgaDoesNotWrap) {
  YImageBW8 img(640, 480);
  Fill(img, [](int, int) { return 255; });
  float M, Mx, My, Mxx, Mxy, Myy;
  ImgWeighedMoments(&img, M, Mx, My, Mxx, Mxy, Myy);
  // Sum of x squared for x = 0..639, which is 87176640; times 255 even a single row exceeds 32
  // bits.
  const double sumX2 = 639.0 * 640.0 * 1279.0 / 6.0;
  EXPECT_NEAR(Mxx / (255.0 * 480.0 * sumX2), 1.0, 1e-5);
  EXPECT_NEAR(Mxx, 1.067e13, 0.001e13);
  // The total 78336000 lies where adjacent floats are 8 apart, so a tolerance of 1 accepts only
  // the exact value.
  EXPECT_NEAR(M, 255.0 * 640 * 480, 1.0);
}

TEST(Moments, FailuresAndStaleCodesAreTraced) {
  TraceCapture trace;
  YImageBW8 empty, img(3, 3);
  float a = 7, b = 7, c = 7;
  ExpectFailures(
      trace,
      {
          {"binary void", [&] { ImgBinaryMoments(&empty, 1, a, b, c); }, 1400, "ImgBinaryMoments (first order)"},
          {"weighed null", [&] { ImgWeighedMoments(nullptr, a, b, c); }, 1400, "ImgWeighedMoments (first order)"},
      },
      true, [&] {
        EXPECT_EQ(a, 7.0f);
        EXPECT_EQ(c, 7.0f);
      });
  // The code is not cleared: a failure left by an earlier call is reported
  // again, under this operation's name, and stays set.
  trace.boxes.clear();
  // Plants a code that this valid 3 x 3 call could not raise itself, so finding it afterwards
  // shows it was carried through.
  YSetError(1403);
  float d, e, f;
  ImgWeighedMoments(&img, a, b, c, d, e, f);
  EXPECT_EQ(YGetError(), 1403);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgWeighedMoments (second order)", 1403));
  // Clears the planted code so that it does not reach a later test in the same process.
  YSetError(0);
}

}  // namespace
