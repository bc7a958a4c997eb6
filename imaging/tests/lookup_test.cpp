// Lookup tables, normalisation and transformation functions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using testimg::ExpectOverlapActsAsDistinct;
using testimg::Fill;
using testimg::FillNoise;
using testimg::Pixels;

// Entries keep the low 8 bits of f, so a function that leaves the byte range wraps: v + 100 at v =
// 200 stores 44. The size is a parameter so that tests can also build tables of a length ImgLut
// refuses.
YBW8Vector Table(unsigned n, int (*f)(int)) {
  YBW8Vector t(n);
  t.SetNumElements(n);
  for (unsigned i = 0; i < n; ++i) t[i] = static_cast<unsigned char>(f(static_cast<int>(i)));
  return t;
}

TEST(Lut, IdentityInverseAndOddWidths) {
  for (int width : {1, 7, 8, 9, 31, 64}) {
    SCOPED_TRACE(width);
    YImageBW8 src(width, 3), dst(width, 3);
    FillNoise(src, static_cast<unsigned>(width));
    YBW8Vector id = Table(256, [](int v) { return v; });
    YBW8Vector inv = Table(256, [](int v) { return 255 - v; });
    ImgLut(&src, &dst, &id);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src));
    ImgLut(&src, &dst, &inv);
    // Both images are copied out here because the in-place call below overwrites src. The copy d
    // then serves as its expected result.
    const auto s = Pixels(src), d = Pixels(dst);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(d[i], 255 - s[i]);
    // In place through the byte-array form.
    ImgLut(&src, &src, inv.GetDataPtr());
    EXPECT_EQ(Pixels(src), d);
  }
}

TEST(Lut, RegionsMapOnlyTheirRectangle) {
  YImageBW8 img(20, 6);
  Fill(img, [](int x, int) { return x; });
  YROIBW8 roi(&img, 3, 1, 11, 4);
  roi.SetRectangleMask(0, 0, 1, 1);  // masks are ignored
  YBW8Vector plus = Table(256, [](int v) { return v + 100; });
  ImgLut(&roi, &roi, &plus);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 20; ++x) {
      // The region covers columns 3 to 13 and rows 1 to 4, with the far bounds exclusive. Levels
      // stay at 119 or below after adding 100, so no entry in use wraps.
      const bool inside = x >= 3 && x < 14 && y >= 1 && y < 5;
      ASSERT_EQ(img.GetPixel(x, y), inside ? x + 100 : x) << x << "," << y;
    }
}

TEST(Lut, RefusalsLeaveTheDestination) {
  TraceCapture trace;
  YImageBW8 src(5, 5), dst(5, 5), other(5, 4);
  FillNoise(src, 1);
  Fill(dst, [](int, int) { return 9; });
  YROIBW8 detached;
  // One entry too few and one too many are both refused, so the length has to be exactly 256 and
  // not merely at least that.
  YBW8Vector t255 = Table(255, [](int v) { return v; });
  YBW8Vector t257 = Table(257, [](int v) { return v; });
  YBW8Vector ok = Table(256, [](int v) { return v; });
  ImgLut(&src, &dst, &t255);
  EXPECT_EQ(YGetError(), 1613);
  ImgLut(&src, &dst, &t257);
  EXPECT_EQ(YGetError(), 1613);
  ImgLut(&src, &other, &ok);
  EXPECT_EQ(YGetError(), 1403);
  // Both the image size and the table length are wrong here, which pins down the order of the
  // checks.
  ImgLut(&src, &other, &t255);
  EXPECT_EQ(YGetError(), 1403) << "size first";
  // Each of the four refusals above leaves exactly one trace, and each trace names ImgLut.
  EXPECT_EQ(trace.boxes.size(), 4u);
  for (const auto& b : trace.boxes) EXPECT_NE(b.find("ImgLut"), std::string::npos);
  for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 9);
  // The byte-array form reports without a trace.
  trace.boxes.clear();
  YImageBW8 none;
  ImgLut(&none, &none, ok.GetDataPtr());
  EXPECT_EQ(YGetError(), 1400);
  ImgLut(&src, &other, ok.GetDataPtr());
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_TRUE(trace.boxes.empty());
}

TEST(Normalize, LinearStretchAndClipping) {
  // Mean 100, standard deviation 10: half the pixels at 90, half at 110.
  YImageBW8 src(16, 2), dst(16, 2);
  Fill(src, [](int x, int) { return x % 2 ? 110 : 90; });
  // The gain is 20 / 10 = 2 and the offset is 128 - 2 * 100 = -72, so level 90 becomes 108 and
  // level 110 becomes 148.
  EXPECT_EQ(ImgNormalize(&src, &dst, 128.0f, 20.0f), 0);
  EXPECT_EQ(dst.GetPixel(0, 0), 108);
  EXPECT_EQ(dst.GetPixel(1, 0), 148);
  // Source levels 90 and 110 (mean 100, deviation 10): the table is 2v - 72.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.GetPixel(x, 1), x % 2 ? 148 : 108);
}

TEST(Normalize, ClipsThroughTheLut) {
  // A ramp holds every level, so the whole table shows in the destination.
  YImageBW8 src(256, 1), dst(256, 1);
  Fill(src, [](int x, int) { return x; });
  float sd = 0, mean = 0;
  // The deviation comes back before the mean in the argument list. Both are float, so swapping
  // them would compile without complaint.
  ASSERT_EQ(ImgPixelStdDev(&src, sd, mean), 0);
  ASSERT_EQ(ImgNormalize(&src, &dst, 100.0f, sd * 0.5f), 0);
  const float gain = (sd * 0.5f) / sd;
  for (int v = 0; v < 256; ++v) {
    // The formula stays in single precision because the conversion to int cuts the fraction, and a
    // tiny rounding difference near a whole number could move the result by one level. Level 0
    // gives about 36.25, which is stored as 36.
    const float x = static_cast<float>(v) * gain + 100.0f - gain * mean;
    const int expected = x < 0 ? 0 : (x > 255 ? 255 : static_cast<int>(x));
    ASSERT_EQ(dst.GetPixel(v, 0), expected) << v;
  }
}

TEST(Normalize, ConstantSourceGivesTheRequestedMean) {
  YImageBW8 src(9, 9), dst(9, 9);
  Fill(src, [](int, int) { return 42; });
  // A constant image has deviation 0, so no gain can be formed from it and the output is the
  // requested mean alone. That mean is cut to an integer and limited to a byte: 99.9 gives 99, -5
  // gives 0 and 300 gives 255.
  struct Case {
    float mean;
    YBW8 expected;
  } cases[] = {{128.0f, 128}, {99.9f, 99}, {-5.0f, 0}, {300.0f, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(ImgNormalize(&src, &dst, c.mean, 20.0f), 0);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, c.expected) << c.mean;
  }
}

TEST(Normalize, Failures) {
  TraceCapture trace;
  YImageBW8 src(4, 4), small(3, 4);
  Fill(small, [](int, int) { return 1; });
  EXPECT_EQ(ImgNormalize(&src, &small, 1, 1), 1403);
  // The size mismatch leaves a single trace, so it is reported without any failure from the
  // statistics. The detached region below also makes the statistics fail, and their traces come
  // first.
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_NE(trace.boxes[0].find("ImgNormalize"), std::string::npos);
  YROIBW8 detached;
  trace.boxes.clear();
  EXPECT_EQ(ImgNormalize(&detached, &detached, 1, 1), 1400);
  ASSERT_EQ(trace.boxes.size(), 3u);  // the variance, the deviation, then normalisation
  EXPECT_NE(trace.boxes[2].find("ImgNormalize"), std::string::npos);
}

// Halve is passed as a plain function and cannot capture state, so it records its calls in these
// two globals. Each counted run must reset both of them first.
int calls = 0;
std::vector<int> seen;
unsigned char Halve(unsigned char v) {
  ++calls;
  seen.push_back(v);
  return static_cast<unsigned char>(v / 2);
}

TEST(Transform, TabulatedOrPerPixel) {
  YImageBW8 one(1, 1), oneDst(1, 1);
  one.SetPixel(9, 0, 0);
  calls = 0;
  seen.clear();
  ImgTransform(&one, &oneDst, Halve, 1);
  // With a last argument of 1 the function is tabulated over all 256 levels in ascending order,
  // even for a single pixel. With 0, below, it runs once per pixel, which matters for a function
  // with side effects.
  EXPECT_EQ(calls, 256);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 255);
  EXPECT_EQ(oneDst.GetPixel(0, 0), 4);
  YImageBW8 src(5, 3), dst(5, 3);
  Fill(src, [](int x, int y) { return 10 * y + x; });
  calls = 0;
  seen.clear();
  ImgTransform(&src, &dst, Halve, 0);
  EXPECT_EQ(calls, 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(seen[i], 10 * (i / 5) + i % 5);  // raster order
  // Pixel (4, 2) holds 10 * 2 + 4 = 24, which is halved to 12.
  EXPECT_EQ(dst.GetPixel(4, 2), 12);

  TraceCapture trace(Y_TRACE_SILENT);
  YROIBW8 detached;
  YImageBW8 small(4, 3);
  ImgTransform(&src, &detached, Halve, 1);
  EXPECT_EQ(YGetError(), 1400);
  ImgTransform(&src, &small, Halve, 1);
  EXPECT_EQ(YGetError(), 1403);
  ImgTransform(&src, &dst, nullptr, 1);
  EXPECT_EQ(YGetError(), 1003);
  // A missing function is refused before the images are examined.
  ImgTransform(&detached, &small, nullptr, 1);
  EXPECT_EQ(YGetError(), 1003);
  // The cast selects the byte-array form, since a bare nullptr would fit either pointer overload.
  ImgLut(&detached, &small, static_cast<unsigned char*>(nullptr));
  EXPECT_EQ(YGetError(), 1003);
}

}  // namespace

namespace {

TEST(Lut, OverlappingRegionsOfOneImageActAsDistinctImages) {
  // Applying this table twice gives the original level back, and no level maps to itself. A source
  // pixel read after it was already overwritten would therefore show up as a difference.
  YBW8Vector t = Table(256, [](int v) { return v ^ 0x55; });
  ExpectOverlapActsAsDistinct(50, 5, 4, 2, 0, 6, 0, 30, 5, [&](YROIBW8* s, YROIBW8* d) { ImgLut(s, d, &t); });
}

}  // namespace

namespace {

TEST(Lut, SimdBodiesEqualThePlainLookup) {
  // The AVX2 body against the plain lookup: widths past several 32-pixel
  // steps, at several offsets,
  // every grey level in the source, tables with bits set in every position.
  YImageBW8 src(180, 16);
  testimg::FillEveryLevel(src, 12);
  std::vector<unsigned char> noise(256);
  std::mt19937 rng(77);
  for (auto& v : noise) v = static_cast<unsigned char>(rng() & 0xFF);
  std::vector<unsigned char> inverse(256);
  for (int v = 0; v < 256; ++v) inverse[v] = static_cast<unsigned char>(255 - v);
  const std::vector<std::vector<unsigned char>> tables = {noise, inverse, std::vector<unsigned char>(256, 0x80)};
  for (size_t k = 0; k < tables.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "table " << k);
    // The tables are const, so this copy supplies a pointer to bytes that are not.
    std::vector<unsigned char> table = tables[k];
    testimg::ExpectSimdEqualsPlain(
        src, {16, 5, 23, 0x3C, 5, 130}, [&](YROIBW8* s, YROIBW8* d) { ImgLut(s, d, table.data()); },
        [&](YROIBW8& s, YROIBW8& d) {
          // Mismatches are counted and asserted once per region, which avoids an assertion for
          // each pixel.
          int wrong = 0;
          for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x) wrong += d.GetPixel(x, y) != table[s.GetPixel(x, y)];
          ASSERT_EQ(wrong, 0) << "width " << s.GetWidth();
        });
    // A failed ASSERT inside the lambda returns only from the lambda, so the loop has to check for
    // it and stop.
    if (HasFatalFailure()) return;
  }
}

TEST(Lut, SimdBodiesMapInPlace) {
  std::vector<unsigned char> table(256);
  // The factor 37 is odd, so the 256 entries are all different modulo 256 and any wrong index
  // gives a wrong byte. For v = 7 the entry is 270 - 256 = 14.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<unsigned char>(v * 37 + 11);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
    for (int width : {31, 32, 63, 64, 97, 160, 203}) {
      YImageBW8 img(width + 3, 4), plain(width + 3, 4);
      testimg::FillEveryLevel(img, 5);
      testimg::FillEveryLevel(plain, 5);
      YROIBW8 r(&img, 3, 0, width, 4), p(&plain, 3, 0, width, 4);
      // The reference result is made with the plain body. The level under test must be restored
      // before the second call, or both calls would run the same code.
      testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
      ImgLut(&p, &p, table.data());
      testsupport::ForceSimdLevel(level);
      ImgLut(&r, &r, table.data());
      // Whole images are compared, so a write into the three columns left of the region would fail
      // as well.
      EXPECT_EQ(testimg::AllBytes(img), testimg::AllBytes(plain)) << "width " << width;
    }
  });
}

}  // namespace
