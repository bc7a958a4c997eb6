// Pixel statistics: whole rectangle, masks ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using testimg::ExpectFailures;
using testimg::Fill;
using testimg::FillNoise;

// Calls f once per pixel, row by row from the top left, so a generator with state, such as a
// random source, gives a repeatable image.
void FillC24(YROIC24& r, const std::function<YC24(int, int)>& f) {
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) r.SetPixel(f(x, y), x, y);
}

// The buffers end with the last pixel, so this checks reading near the end of a row or image more
// than the numbers. The results are held only to bounds that apply to any content.
TEST(PixelStatistics, TightBorrowedBuffers) {
  testimg::ForEachTightPair<YBW8>([](YImageBW8& src, YImageBW8& other) {
    unsigned char lo = 0, hi = 0;
    float avg = 0, sd = 0, m = 0;
    int below = 0, between = 0, above = 0;
    EXPECT_EQ(ImgPixelStat(&src, lo, hi, avg), 0);
    EXPECT_EQ(ImgPixelStdDev(&src, sd, m), 0);
    EXPECT_EQ(ImgPixelCount(&src, 50, 150, below, between, above), 0);
    // Every pixel falls into exactly one of the three classes, so they add up to the area.
    EXPECT_EQ(below + between + above, src.GetWidth() * src.GetHeight());
    EXPECT_LE(ImgPixelCompare(&src, &other), static_cast<unsigned>(src.GetWidth() * src.GetHeight()));
  });
  testimg::ForEachTightPair<YC24>([](YImageC24& src, YImageC24& other) {
    // Nine results: three deviations, three correlations and three means, in that order.
    float v[9];
    ImgPixelStdDev(&src, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_LE(ImgPixelCompare(&src, &other), static_cast<unsigned>(src.GetWidth() * src.GetHeight()));
  });
}

TEST(PixelCompare, CountsDifferingPixels) {
  YImageBW8 a(9, 5), b(9, 5);
  FillNoise(a, 1);
  FillNoise(b, 1);
  EXPECT_EQ(ImgPixelCompare(&a, &b), 0u);
  // The smallest possible change, in the lowest bit, counts as much as the change of the highest
  // bit below. The second one sits in the last pixel of the last row, where a loop that stops
  // early would miss it.
  b.SetPixel(static_cast<YBW8>(a.GetPixel(4, 2) ^ 1), 4, 2);
  b.SetPixel(static_cast<YBW8>(a.GetPixel(8, 4) ^ 0x80), 8, 4);
  EXPECT_EQ(ImgPixelCompare(&a, &b), 2u);

  YImageC24 c(6, 4), d(6, 4);
  FillC24(c, [](int x, int y) { return YC24(x, y, x + y); });
  FillC24(d, [](int x, int y) { return YC24(x, y, x + y); });
  EXPECT_EQ(ImgPixelCompare(&c, &d), 0u);
  d.SetPixel(YC24(3, 1, 5), 3, 1);  // one component changed (was 3, 1, 4)
  EXPECT_EQ(ImgPixelCompare(&c, &d), 1u);

  TraceCapture trace;
  YImageBW8 other(9, 6);
  YROIBW8 detached;
  // A failed comparison returns 0, the same as for equal images, so a caller has to look at
  // YGetError to tell them apart.
  EXPECT_EQ(ImgPixelCompare(&a, &other), 0u);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(ImgPixelCompare(&detached, &a), 0u);
  EXPECT_EQ(YGetError(), 1400);
  EXPECT_EQ(ImgPixelCompare(&a, &detached), 0u);
  EXPECT_EQ(YGetError(), 1400);
  ASSERT_EQ(trace.boxes.size(), 3u);
  EXPECT_NE(trace.boxes[0].find("ImgPixelCompare (BW8)"), std::string::npos);
}

// The low limit belongs to the middle class and the high limit to the upper one: with 10 and 20,
// the pixel 9 is below, 10 and 19 are between, and 20 is above.
TEST(PixelCount, ClassesAndAreas) {
  YImageBW8 img(4, 1);
  const int values[] = {9, 10, 19, 20};
  Fill(img, [&](int x, int) { return values[x]; });
  int below = -1, between = -1, above = -1, area = -1;
  EXPECT_EQ(ImgPixelCount(&img, 10, 20, below, between, above), 0);
  EXPECT_EQ(below, 1);
  EXPECT_EQ(between, 2);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(ImgArea(&img, static_cast<unsigned char>(20), area), 0);
  // The single threshold is inclusive: the one pixel equal to 20 is counted.
  EXPECT_EQ(area, 1);
  EXPECT_EQ(ImgAreaDoubleThreshold(&img, 10, 20, area), 0);
  EXPECT_EQ(area, 2);
  // low above high: nothing is between.
  EXPECT_EQ(ImgPixelCount(&img, 20, 10, below, between, above), 0);
  // The low limit decides first: 9, 10 and 19 are below 20 and count as below, although 10 and 19
  // also reach the high limit of 10. Each pixel is still counted once.
  EXPECT_EQ(below, 3);
  EXPECT_EQ(between, 0);
  EXPECT_EQ(above, 1);
  // 255 is never below a high of 255.
  YImageBW8 white(3, 3);
  Fill(white, [](int, int) { return 255; });
  EXPECT_EQ(ImgAreaDoubleThreshold(&white, 0, 255, area), 0);
  EXPECT_EQ(area, 0);
}

TEST(PixelStatistics, ConstantImage) {
  YImageBW8 img(11, 3);
  Fill(img, [](int, int) { return 7; });
  // The starting values of -1 cannot be results for this image, so a result that was never written
  // would show.
  float var = -1, avg = -1, sd = -1;
  ImgPixelVariance(&img, var, avg);
  // Exact equality holds here: 33 pixels of 7 give a mean of 7 and a mean square of 1617 / 33 =
  // 49, with nothing left after subtracting 7 * 7.
  EXPECT_EQ(var, 0.0f);
  EXPECT_EQ(avg, 7.0f);
  EXPECT_EQ(ImgPixelStdDev(&img, sd, avg), 0);
  EXPECT_EQ(sd, 0.0f);
  unsigned char lo = 0, hi = 0;
  EXPECT_EQ(ImgPixelStat(&img, lo, hi, avg), 0);
  EXPECT_EQ(lo, 7);
  EXPECT_EQ(hi, 7);
  EXPECT_EQ(avg, 7.0f);
  EXPECT_EQ(ImgPixelMin(&img, lo), 0);
  EXPECT_EQ(ImgPixelMax(&img, hi), 0);
  EXPECT_EQ(lo, 7);
  EXPECT_EQ(hi, 7);
}

TEST(PixelStatistics, NoiseAgainstADoubleReferenceAndMasksIgnored) {
  YImageBW8 img(61, 37);
  FillNoise(img, 21);
  YROIBW8 roi(&img, 3, 4, 51, 29);
  roi.SetRectangleMask(2, 2, 5, 5);  // ignored by these operations
  double s = 0, q = 0;
  // The extremes start at the opposite ends of the range, so the first pixel replaces both.
  unsigned char mn = 255, mx = 0;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 51; ++x) {
      const int v = roi.GetPixel(x, y);
      s += v;
      q += v * v;
      mn = std::min<unsigned char>(mn, v);
      mx = std::max<unsigned char>(mx, v);
    }
  // The variance divides by the number of pixels, not by one less. The sums are whole numbers far
  // below the limit of a double, so they carry no rounding of their own.
  const double n = 51.0 * 29.0, mean = s / n, variance = q / n - mean * mean;
  float var, avg, sd, pavg;
  ImgPixelVariance(&roi, var, avg);
  // The results are floats, so they are compared within a tolerance and not for equality.
  EXPECT_NEAR(var, variance, 1e-3);
  EXPECT_NEAR(avg, mean, 1e-4);
  EXPECT_EQ(ImgPixelStdDev(&roi, sd, avg), 0);
  EXPECT_NEAR(sd, std::sqrt(variance), 1e-4);
  EXPECT_EQ(ImgPixelAverage(&roi, pavg), 0);
  EXPECT_NEAR(pavg, mean, 1e-4);
  unsigned char lo, hi;
  ImgPixelStat(&roi, lo, hi, avg);
  EXPECT_EQ(lo, mn);
  EXPECT_EQ(hi, mx);
  EXPECT_NEAR(avg, mean, 1e-3);
}

// With three equal components every covariance equals the common variance and every correlation is
// 1, so the answers are known without a second computation.
TEST(PixelStatistics, ColourWithEqualComponents) {
  YImageC24 img(17, 9);
  std::mt19937 rng(4);
  FillC24(img, [&](int, int) {
    const unsigned char v = static_cast<unsigned char>(rng());
    return YC24(v, v, v);
  });
  float v0, v1, v2, c01, c12, c20, a0, a1, a2;
  ImgPixelVariance(&img, v0, v1, v2, c01, c12, c20, a0, a1, a2);
  EXPECT_FLOAT_EQ(v0, v1);
  EXPECT_FLOAT_EQ(v1, v2);
  // The tolerance is 1 percent of the variance, since the size of a covariance grows with the
  // spread of the data.
  EXPECT_NEAR(c01, v0, 1e-2 * v0);
  EXPECT_NEAR(c12, v0, 1e-2 * v0);
  EXPECT_NEAR(c20, v0, 1e-2 * v0);
  // The same variables are reused: c01, c12 and c20 held covariances after the variance call and
  // hold correlations after this one.
  ImgPixelStdDev(&img, v0, v1, v2, c01, c12, c20, a0, a1, a2);
  EXPECT_NEAR(c01, 1.0f, 1e-3);
  EXPECT_NEAR(c12, 1.0f, 1e-3);
  EXPECT_NEAR(c20, 1.0f, 1e-3);
  float b0, b1, b2;
  ImgPixelAverage(&img, b0, b1, b2);
  EXPECT_FLOAT_EQ(b0, a0);
  EXPECT_FLOAT_EQ(b2, a2);
}

// Only the middle component varies, and the three means differ, so results returned in the wrong
// order would show.
TEST(PixelStatistics, ColourComponentOrderAndConstantComponents) {
  YImageC24 img(4, 4);
  FillC24(img, [](int x, int) { return YC24(10, static_cast<unsigned char>(20 + x), 30); });
  float sd0, sd1, sd2, r01, r12, r20, a0, a1, a2;
  ImgPixelStdDev(&img, sd0, sd1, sd2, r01, r12, r20, a0, a1, a2);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(a0, 10.0f);
  EXPECT_FLOAT_EQ(a1, 21.5f);
  EXPECT_FLOAT_EQ(a2, 30.0f);
  EXPECT_EQ(sd0, 0.0f);
  // The values 20 to 23 lie 1.5 and 0.5 from their mean of 21.5, so the variance is (2.25 + 0.25 +
  // 0.25 + 2.25) / 4 = 1.25.
  EXPECT_NEAR(sd1, std::sqrt(1.25f), 1e-4);
  // A constant component has no correlation: 0, never NaN.
  EXPECT_EQ(r01, 0.0f);
  EXPECT_EQ(r12, 0.0f);
  EXPECT_EQ(r20, 0.0f);
}

// Takes the pixel by reference and changes it, so the test can see that the function is given the
// pixel itself and not a copy.
int CountAndBump(unsigned char& v) {
  ++v;
  return 1;
}
int IsOdd(YC24& c) { return c.C0() & 1; }

TEST(PixelCount, PredicatesSeeEveryPixelAndMayChangeIt) {
  YImageBW8 img(7, 5);
  Fill(img, [](int x, int y) { return x + y; });
  // All 7 x 5 pixels are counted, since the predicate returns 1 for each. The last one held 6 + 4
  // = 10 and is 11 afterwards, so it was visited once.
  EXPECT_EQ(ImgCount(&img, CountAndBump), 35u);
  EXPECT_EQ(img.GetPixel(6, 4), 11);
  YImageC24 c(5, 2);
  FillC24(c, [](int x, int) { return YC24(static_cast<unsigned char>(x), 0, 0); });
  // Columns 1 and 3 are odd, in two rows.
  EXPECT_EQ(ImgCount(&c, IsOdd), 4u);
}

// The case without a predicate also has no image and reports 1003, so the predicate is checked
// first. The deviation cases name the variance function because the failure starts there.
TEST(PixelStatistics, FailuresWriteNothing) {
  TraceCapture trace;
  YROIBW8 detached;
  YROIC24 detachedC;
  unsigned char u = 42;
  float f = -1, g = -1;
  int n = -1;
  ExpectFailures(
      trace,
      {
          {"min", [&] { EXPECT_EQ(ImgPixelMin(&detached, u), 1400); }, 1400, "ImgPixelMin"},
          {"max", [&] { EXPECT_EQ(ImgPixelMax(&detached, u), 1400); }, 1400, "ImgPixelMax"},
          {"count", [&] { EXPECT_EQ(ImgCount(&detached, CountAndBump), 0u); }, 1400, "ImgCount (BW8)"},
          {"count c24", [&] { EXPECT_EQ(ImgCount(&detachedC, IsOdd), 0u); }, 1400, "ImgCount (C24)"},
          {"count no predicate",
           [&] { EXPECT_EQ(ImgCount(&detached, static_cast<int (*)(unsigned char&)>(nullptr)), 0u); }, 1003,
           "ImgCount (BW8)"},
          {"average", [&] { EXPECT_EQ(ImgPixelAverage(&detached, f), 1400); }, 1400, "ImgPixelAverage (BW8)"},
          {"average c24", [&] { ImgPixelAverage(&detachedC, f, f, f); }, 1400, "ImgPixelAverage (C24)"},
          {"variance", [&] { ImgPixelVariance(&detached, f, g); }, 1400, "ImgPixelVariance (BW8)"},
          {"stddev", [&] { EXPECT_EQ(ImgPixelStdDev(&detached, f, g), 1400); }, 1400, "ImgPixelVariance (BW8)"},
          {"stddev c24", [&] { ImgPixelStdDev(&detachedC, f, f, f, f, f, f, f, f, f); }, 1400,
           "ImgPixelVariance (C24)"},
          {"stat", [&] { EXPECT_EQ(ImgPixelStat(&detached, u, u, f), 1400); }, 1400, "ImgPixelStat"},
          {"pixel count", [&] { EXPECT_EQ(ImgPixelCount(&detached, 1, 2, n, n, n), 1400); }, 1400, "ImgPixelCount"},
          {"area", [&] { EXPECT_EQ(ImgArea(&detached, static_cast<unsigned char>(1), n), 1400); }, 1400, "ImgArea"},
          {"double", [&] { EXPECT_EQ(ImgAreaDoubleThreshold(&detached, 1, 2, n), 1400); }, 1400,
           "ImgAreaDoubleThreshold"},
      },
      false);
  // One variable often stands for several results in these calls, so a write to any of them would
  // change a starting value checked here.
  EXPECT_EQ(u, 42);
  EXPECT_EQ(f, -1.0f);
  EXPECT_EQ(n, -1);
  // The grey standard deviation reports under its own name after the variance.
  trace.boxes.clear();
  ImgPixelStdDev(&detached, f, g);
  // One failing call leaves two boxes, first from the variance and then from the deviation, so
  // code that counts boxes has to allow for both.
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_NE(trace.boxes[1].find("ImgPixelStdDev"), std::string::npos);
}

}  // namespace
