// Image statistics over the pixel set (mask runs or the whole rectangle).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using testimg::ExpectFailures;
using testimg::Fill;
using testimg::FillNoise;

TEST(Histogram, CountsEveryPixelOfARegion) {
  YImageBW8 img(37, 23);
  FillNoise(img, 5);
  YROIBW8 roi(&img, 3, 2, 29, 17);
  YBW8HistogramVector h;
  ImgHistogram(&roi, &h);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(h.GetNumElements(), 256u);
  unsigned expected[256] = {};
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 29; ++x) ++expected[img.GetPixel(3 + x, 2 + y)];
  for (int v = 0; v < 256; ++v) EXPECT_EQ(h[v], expected[v]) << v;
}

TEST(Histogram, ASingleRunMaskCountsExactlyItsPixels) {
  YImageBW8 img(40, 8);
  Fill(img, [](int x, int) { return x; });
  YROIBW8 roi(&img, 5, 2, 30, 5);
  roi.SetRectangleMask(4, 3, 10, 1);
  EXPECT_EQ(ImgArea(&roi), 10u);
  YBW8HistogramVector h(256);
  ImgHistogram(&roi, &h);
  unsigned total = 0;
  for (int v = 0; v < 256; ++v) total += h[v];
  EXPECT_EQ(total, 10u);
  for (int v = 9; v < 19; ++v) EXPECT_EQ(h[v], 1u) << v;  // columns 9..18 of the image
  EXPECT_EQ(ImgMinimum(&roi), 9u);
  EXPECT_EQ(ImgMaximum(&roi), 18u);
  EXPECT_FLOAT_EQ(ImgAverage(&roi), 13.5f);
  EXPECT_EQ(ImgArea(&roi, 15u), 3u);
}

TEST(Statistics, MaskedEqualsTheSameRectangleUnmasked) {
  // A rectangle mask must give what an unmasked region over those pixels gives.
  YImageBW8 img(50, 40);
  FillNoise(img, 9);
  YROIBW8 masked(&img, 4, 6, 40, 30);
  masked.SetRectangleMask(7, 5, 21, 13);
  YROIBW8 plain(&img, 11, 11, 21, 13);
  YBW8HistogramVector hm(256), hp(256);
  ImgHistogram(&masked, &hm);
  ImgHistogram(&plain, &hp);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(hm[v], hp[v]);
  EXPECT_EQ(ImgArea(&masked), ImgArea(&plain));
  EXPECT_EQ(ImgArea(&masked, 100u), ImgArea(&plain, 100u));
  EXPECT_EQ(ImgMinimum(&masked), ImgMinimum(&plain));
  EXPECT_EQ(ImgMaximum(&masked), ImgMaximum(&plain));
  EXPECT_FLOAT_EQ(ImgAverage(&masked), ImgAverage(&plain));
  EXPECT_FLOAT_EQ(ImgVariance(&masked), ImgVariance(&plain));
  // Coordinates are the region's: the masked centre is offset by the mask origin.
  float mx, my, px, py;
  ImgGravityCenter(&masked, 128, mx, my);
  ImgGravityCenter(&plain, 128, px, py);
  EXPECT_NEAR(mx, px + 7, 1e-3);
  EXPECT_NEAR(my, py + 5, 1e-3);
  float mxx, mxy, myy, pxx, pxy, pyy;
  ImgInertia(&masked, mxx, mxy, myy);
  ImgInertia(&plain, pxx, pxy, pyy);
  EXPECT_NEAR(mxx, pxx, 1e-2);
  EXPECT_NEAR(mxy, pxy, 1e-2);
  EXPECT_NEAR(myy, pyy, 1e-2);
}

// An image with every grey level (the first 16 rows), seeded noise, and a
// band of one level wide enough that its count passes 65535 more than once.
void FillHistogramFixture(YImageBW8& img) {
  testimg::FillEveryLevel(img, 21);
  for (int y = 100; y < img.GetHeight() - 20; ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      if (x % 29 != 5) img.SetPixel(200, x, y);
}

// Small regions are counted pixel by pixel; those of 2^19 pixels and more
// by pairs of neighbouring pixels (flat stretches of eight at once) when
// the first pixels' neighbours are alike, as in the fixture with its noise
// narrowed to a few levels, else still pixel by pixel. Every way must give
// the simple count, whatever the offset, the width's parity and the mask.
TEST(Histogram, MatchesASimpleCountOverOddRegionsAndMasks) {
  const struct {
    int width;
    bool narrow;
    std::vector<int> widths;
  } fixtures[] = {
      {301, false, {1, 2, 15, 16, 17, 33, 294}}, {1201, false, {750, 751, 1190}}, {1201, true, {750, 751, 1190}}};
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(testing::Message() << fixture.width << (fixture.narrow ? " narrow" : ""));
    YImageBW8 img(fixture.width, 700);
    FillHistogramFixture(img);
    if (fixture.narrow)
      for (int y = 16; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
          if (img.GetPixel(x, y) != 200) img.SetPixel(96 + img.GetPixel(x, y) % 24, x, y);
    const int h = img.GetHeight();
    // Rectangles at misaligned offsets with odd and even widths.
    for (int x0 : {0, 1, 3, 7})
      for (int w : fixture.widths) {
        YROIBW8 roi(&img, x0, 0, w, h);
        YBW8HistogramVector hist;
        ImgHistogram(&roi, &hist);
        ASSERT_EQ(YGetError(), 0);
        std::vector<unsigned> expected(256, 0u);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) ++expected[img.GetPixel(x0 + x, y)];
        for (int v = 0; v < 256; ++v) ASSERT_EQ(hist[v], expected[v]) << "x0 " << x0 << " w " << w << " level " << v;
        if (w == fixture.widths.back()) {
          EXPECT_GT(expected[200], 65535u * 2);  // more than two 16-bit counters hold
        }
      }
    // A mask of many runs: single pixels, short and long stretches, more than
    // 65535 pixels in all; only the pixels of the runs count.
    YROIBW8 roi(&img, 3, 0, fixture.width - 4, h);
    roi.SetMaskOffsets(1);
    std::vector<unsigned> expected(256, 0u);
    const std::ptrdiff_t pitch = roi.GetRowPitch();
    auto addRun = [&](int x, int y, int n) {
      YRun run;
      run.start = static_cast<std::int32_t>(y * pitch + x);
      run.end = run.start + n;
      run.x = static_cast<std::int16_t>(x);
      run.y = static_cast<std::int16_t>(y);
      roi.GetMaskRuns().AddElement(run);
      for (int i = 0; i < n; ++i) ++expected[img.GetPixel(3 + x + i, y)];
    };
    for (int y = 0; y < h; ++y) {
      addRun(y % 5, y, 1);
      addRun(9 + y % 3, y, 1 + (y * 7) % 40);
      addRun(55 + y % 17, y, 220 + y % 7);
    }
    YBW8HistogramVector hist(256);
    ImgHistogram(&roi, &hist);
    ASSERT_EQ(YGetError(), 0);
    unsigned total = 0;
    for (int v = 0; v < 256; ++v) {
      EXPECT_EQ(hist[v], expected[v]) << "masked, level " << v;
      EXPECT_GT(expected[v], 0u) << "the fixture misses level " << v;
      total += hist[v];
    }
    EXPECT_GT(total, 65535u * 2);
    EXPECT_GT(expected[200], 65535u);
  }
}

TEST(Statistics, TightBorrowedBuffers) {
  testimg::ForEachTightPair<YBW8>([](YImageBW8& src, YImageBW8&) {
    const std::vector<YBW8> px = testimg::Pixels(src);
    unsigned sum = 0, lo = 255, hi = 0, above = 0;
    for (YBW8 v : px) {
      sum += v;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      above += v > 100;
    }
    YBW8HistogramVector h;
    ImgHistogram(&src, &h);
    unsigned total = 0;
    for (unsigned v = 0; v < 256; ++v) total += h[v];
    EXPECT_EQ(total, px.size());
    EXPECT_EQ(ImgArea(&src, 100u), above);
    unsigned n = 0;
    EXPECT_FLOAT_EQ(ImgAverage(&src, &n), static_cast<float>(sum) / px.size());
    EXPECT_EQ(n, px.size());
    EXPECT_EQ(ImgMinimum(&src), lo);
    EXPECT_EQ(ImgMaximum(&src), hi);
    float cx = -1, cy = -1, sxx, sxy, syy;
    ImgCentroid(&src, cx, cy);
    ImgInertia(&src, sxx, sxy, syy);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_GE(cx, 0.0f);
  });
}

TEST(Statistics, ConstantImage) {
  YImageBW8 img(13, 7);
  Fill(img, [](int, int) { return 200; });
  EXPECT_EQ(ImgArea(&img, 200u), 0u);
  EXPECT_EQ(ImgArea(&img, 199u), 91u);
  EXPECT_EQ(ImgArea(&img, 255u), 0u);
  EXPECT_EQ(ImgMinimum(&img), 200u);
  EXPECT_EQ(ImgMaximum(&img), 200u);
  unsigned count = 0;
  EXPECT_EQ(ImgAverage(&img, &count), 200.0f);
  EXPECT_EQ(count, 91u);
  float avg = 0;
  unsigned n = 0;
  EXPECT_EQ(ImgVariance(&img, &avg, &n), 0.0f);
  EXPECT_EQ(avg, 200.0f);
  EXPECT_EQ(n, 91u);
}

TEST(Statistics, VarianceOfARamp) {
  YImageBW8 img(256, 3);
  Fill(img, [](int x, int) { return x; });
  float avg = 0;
  EXPECT_NEAR(ImgVariance(&img, &avg), (256.0 * 256.0 - 1) / 12.0, 1e-2);
  EXPECT_FLOAT_EQ(avg, 127.5f);
}

TEST(Statistics, AMaskWithoutPixels) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 img(10, 10);
  Fill(img, [](int, int) { return 50; });
  YROIBW8 roi(&img, 0, 0, 10, 10);
  roi.SetRectangleMask(20, 0, 3, 2);  // beside the region: rows of empty runs
  ASSERT_GT(roi.GetMaskRuns().GetNumElements(), 0u);
  EXPECT_EQ(ImgArea(&roi), 0u);
  EXPECT_EQ(ImgMinimum(&roi), 255u);
  EXPECT_EQ(ImgMaximum(&roi), 0u);
  unsigned count = 77;
  EXPECT_EQ(ImgAverage(&roi, &count), 0.0f);
  EXPECT_EQ(YGetError(), 1051);
  EXPECT_EQ(count, 77u);
  EXPECT_EQ(ImgVariance(&roi), 0.0f);
  EXPECT_EQ(YGetError(), 1051);
  float sxx = -1, sxy = -1, syy = -1;
  ImgInertia(&roi, 0u, sxx, sxy, syy);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(sxx, -1.0f);  // nothing qualifies: nothing written, no error
}

TEST(Statistics, RunsOutsideTheRegionAreIgnored) {
  YImageBW8 img(20, 10);
  Fill(img, [](int, int) { return 9; });
  YROIBW8 roi(&img, 2, 2, 8, 5);
  roi.SetRectangleMask(0, 0, 8, 2);
  // A forged run beyond the region (as a hostile mask file could hold).
  YRun bad;
  bad.start = 1000000;
  bad.end = 1000050;
  bad.x = 3;
  bad.y = 40;
  roi.GetMaskRuns().AddElement(bad);
  EXPECT_EQ(ImgArea(&roi), 16u);
  float cx = 0, cy = 0;
  ImgGravityCenter(&roi, 0, cx, cy);
  EXPECT_FLOAT_EQ(cx, 3.5f);
  EXPECT_FLOAT_EQ(cy, 0.5f);
}

TEST(Centres, GravityCentreAndCentroid) {
  YImageBW8 img(3, 3);
  Fill(img, [](int x, int y) { return x == 2 && y == 1 ? 100 : 10; });
  float x = -1, y = -1;
  ImgGravityCenter(&img, 50, x, y);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 1.0f);
  ImgGravityCenter(&img, 101, x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);

  YImageBW8 wide(9, 4);
  FillNoise(wide, 3);
  YBW8Vector ones(256);
  ones.SetNumElements(256);
  for (int v = 0; v < 256; ++v) ones[v] = 1;
  ImgCentroid(&wide, x, y, &ones);
  EXPECT_FLOAT_EQ(x, 4.0f);
  EXPECT_FLOAT_EQ(y, 1.5f);
  // Grey weights: a single bright column pulls the centre onto it.
  Fill(wide, [](int cx, int) { return cx == 6 ? 255 : 0; });
  ImgCentroid(&wide, x, y);
  EXPECT_FLOAT_EQ(x, 6.0f);
}

TEST(Centres, InertiaOfALine) {
  YImageBW8 img(12, 6);
  Fill(img, [](int x, int y) { return y == 3 && x >= 2 && x < 10 ? 200 : 0; });
  float sxx, sxy, syy, ax, ay;
  unsigned n = 0;
  ImgInertia(&img, 100u, sxx, sxy, syy, &ax, &ay, &n);
  EXPECT_EQ(n, 8u);
  EXPECT_FLOAT_EQ(ax, 5.5f);
  EXPECT_FLOAT_EQ(ay, 3.0f);
  EXPECT_FLOAT_EQ(sxx, (8.0f * 8.0f - 1) / 12.0f);
  EXPECT_FLOAT_EQ(sxy, 0.0f);
  EXPECT_FLOAT_EQ(syy, 0.0f);
  unsigned wsum = 0;
  ImgInertia(&img, sxx, sxy, syy, &ax, &ay, &wsum);
  EXPECT_EQ(wsum, 1600u);
  EXPECT_FLOAT_EQ(ax, 5.5f);
  EXPECT_FLOAT_EQ(syy, 0.0f);
}

TEST(Centres, LargeBrightImageNeedsWideSums) {
  // 6000 x 4000 at 255: 32-bit weighted sums would wrap long before this.
  YImageBW8 img(6000, 4000);
  Fill(img, [](int, int) { return 255; });
  float x = 0, y = 0;
  ImgCentroid(&img, x, y);
  EXPECT_FLOAT_EQ(x, 2999.5f);
  EXPECT_FLOAT_EQ(y, 1999.5f);
  float sxx, sxy, syy, ax, ay;
  unsigned wsum = 0;
  ImgInertia(&img, sxx, sxy, syy, &ax, &ay, &wsum);
  EXPECT_FLOAT_EQ(ax, 2999.5f);
  EXPECT_FLOAT_EQ(ay, 1999.5f);
  EXPECT_NEAR(sxx, (6000.0 * 6000.0 - 1) / 12.0, 1.0);
  EXPECT_NEAR(syy, (4000.0 * 4000.0 - 1) / 12.0, 1.0);
  EXPECT_NEAR(sxy, 0.0, 1.0);
  EXPECT_EQ(wsum, 0xFFFFFFFFu);  // 6.12e9 saturates the 32-bit output...
  EXPECT_EQ(YGetError(), 1401);  // ...and says so
  EXPECT_FLOAT_EQ(ImgAverage(&img), 255.0f);
}

// More pixels than a 32-bit count holds: the largest value and 1401, never
// the count modulo 2^32. A borrowed buffer whose rows overlap (a pitch of
// one byte) makes a region of 2^32 + 2^16 pixels out of 128 KiB.
TEST(Statistics, CountsBeyond32BitsSaturateAndFail) {
  TraceCapture trace(Y_TRACE_SILENT);
  std::vector<unsigned char> buffer(65536 + 65537, 0);
  buffer[0] = 7;  // pixel (0, 0) alone
  YImageBW8 img;
  img.SetImagePtr(65536, 65537, buffer.data(), 8);
  EXPECT_EQ(ImgArea(&img), 0xFFFFFFFFu);
  EXPECT_EQ(YGetError(), 1401);
  YROIBW8 fits(&img, 0, 0, 65536, 65535);  // 2^32 - 2^16 pixels
  EXPECT_EQ(ImgArea(&fits), 0xFFFF0000u);
  EXPECT_EQ(YGetError(), 0);

  YBW8HistogramVector histogram(256);
  ImgHistogram(&img, &histogram);
  EXPECT_EQ(YGetError(), 1401);
  EXPECT_EQ(histogram[0], 0xFFFFFFFFu);
  EXPECT_EQ(histogram[7], 1u);  // (the one read of 2^32 pixels this test affords)
}

TEST(Statistics, VoidRegionsAndBadTables) {
  TraceCapture trace;
  YROIBW8 detached;  // no pixel memory
  YBW8HistogramVector h;
  float f = -1, g = -1, k = -1;
  ExpectFailures(trace,
                 {
                     {"histogram", [&] { ImgHistogram(&detached, &h); }, 1400, "ImgHistogram"},
                     {"area", [&] { EXPECT_EQ(ImgArea(&detached), 0u); }, 1400, "ImgArea (all pixels)"},
                     {"area t", [&] { EXPECT_EQ(ImgArea(&detached, 3u), 0u); }, 1400, "ImgArea (binarized)"},
                     {"average", [&] { EXPECT_EQ(ImgAverage(&detached), 0.0f); }, 1400, "ImgAverage"},
                     {"minimum", [&] { EXPECT_EQ(ImgMinimum(&detached), 255u); }, 1400, "ImgMinimum"},
                     {"maximum", [&] { EXPECT_EQ(ImgMaximum(&detached), 0u); }, 1400, "ImgMaximum"},
                     {"variance", [&] { EXPECT_EQ(ImgVariance(&detached), 0.0f); }, 1400, "ImgHistogram"},
                     {"gravity", [&] { ImgGravityCenter(&detached, 0, f, g); }, 1400, "ImgGravityCenter"},
                     {"centroid", [&] { ImgCentroid(&detached, f, g); }, 1400, "ImgCentroid"},
                     {"inertia", [&] { ImgInertia(&detached, 0u, f, g, k); }, 1400, "ImgInertia (binary)"},
                     {"inertia w", [&] { ImgInertia(&detached, f, g, k); }, 1400, "ImgInertia (weighed)"},
                 },
                 false);
  EXPECT_EQ(f, -1.0f);
  // A weight table of another length: 1613, checked first by the weighted inertia.
  YBW8Vector short255(255);
  short255.SetNumElements(255);
  YImageBW8 img(4, 4);
  Fill(img, [](int, int) { return 1; });
  ImgInertia(&detached, f, g, k, nullptr, nullptr, nullptr, &short255);
  EXPECT_EQ(YGetError(), 1613);
  ImgCentroid(&img, f, g, &short255);
  EXPECT_EQ(YGetError(), 1613);
  EXPECT_EQ(f, -1.0f);
}

}  // namespace
