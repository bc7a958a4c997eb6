// Gain/offset (grey with its SIMD body, colour) and uniformisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using namespace testimg;

// The definition: G = trunc(32 gain), O = trunc(offset), floor(G v / 32) + O clamped.
int Expected(float gain, float offset, int v) {
  // The product is formed in double and cut toward zero, so gain 1.03 gives 32.96, hence 32, and
  // acts as exactly 1. The conversion needs a finite gain whose product fits 64 bits; callers must
  // leave out others.
  const auto g = static_cast<std::int64_t>(static_cast<double>(gain) * 32.0);
  const auto o = static_cast<std::int64_t>(offset);
  // 64 bits are needed: gain -3e7 gives G = -960000000, and times 255 that is far beyond 32 bits.
  const std::int64_t p = g * v;
  // C++ division cuts toward zero, so negative products are rounded down by hand. Gain -0.5 at v =
  // 1 gives p = -16 and -((16 + 31) / 32) = -1, where plain division would give 0.
  const std::int64_t f = p >= 0 ? p / 32 : -((-p + 31) / 32);
  const std::int64_t r = f + o;
  return r < 0 ? 0 : (r > 255 ? 255 : static_cast<int>(r));
}

struct GainCase {
  float gain, offset;
};
// The edges in G come from the largest product with a pixel: 128 x 255 = 32640 fits a signed
// 16-bit lane and 129 x 255 = 32895 does not; 8421504 x 255 = 2147483520 is the last to fit 32
// bits. A gain step of 0.03125 is one step of G, so 4 and 4.03125 sit on either side of the first
// edge.
const GainCase kGains[] = {
    {1, 0},
    {1.03f, 0},
    {0.5f, 0},
    {-1, 255},
    {8, 0},
    {0, 77},
    {1, 10.9f},
    {1, -300},
    {0.9f, -300},
    {3.99f, -20},
    {4, 0},
    {4.5f, -100},
    {-4.25f, 900},
    {100, -5000},
    {-1000, 200000},
    {2e5f, -4e7f},
    {262143.f, 0},
    {2e6f, 1e9f},
    {-3e7f, 2e9f},
    {1e30f, 0},
    {NAN, 5},
    {0.25f, 40000},
    {-0.5f, -70000},
    // Where the SIMD bodies change lane width (|G| 128/129, 32767/32768,
    // 8421504/8421505) and where their offset clamps begin to matter.
    {-4, 1275},
    {-4, 1276},
    {4, -1019},
    {4, -1020},
    {4.03125f, -5},
    {-4.03125f, 1300},
    {1023.96875f, -261000},
    {-1023.96875f, 262000},
    {1024, -3},
    {-1024, 261200},
    {263172, -67108000.f},
    {-263172, 67108900.f},
    {263172.03125f, 0},
    {-263172.03125f, 255},
};

TEST(GainOffset, GreyFollowsTheDefinitionOnBothPaths) {
  // A ramp in which the column equals the grey level, so the output at column v is the result for
  // level v.
  YImageBW8 src(256, 1);
  Fill(src, [](int x, int) { return x; });
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const auto& c : kGains) {
      SCOPED_TRACE(testing::Message() << "gain " << c.gain << " offset " << c.offset);
      YImageBW8 dst(256, 1);
      ImgGainOffset(&src, &dst, c.gain, c.offset);
      ASSERT_EQ(YGetError(), 0);
      // Expected cannot serve here: NAN and 1e30 x 32 have no 64-bit integer value, and converting
      // them is undefined. For these gains only the absence of an error is checked.
      if (std::isnan(c.gain) || std::fabs(c.gain) > 1e8f) continue;  // outside the exact range: defined, not compared
      for (int v = 0; v < 256; ++v) ASSERT_EQ(dst.GetPixel(v, 0), Expected(c.gain, c.offset, v)) << v;
    }
  });
}

TEST(GainOffset, WorkedValues) {
  YImageBW8 src(4, 1), dst(4, 1);
  const int levels[] = {0, 31, 32, 255};
  Fill(src, [&](int x, int) { return levels[x]; });
  ImgGainOffset(&src, &dst, 8, 0);
  // 31 x 8 = 248 still fits, while 32 x 8 = 256 is limited to 255.
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{0, 248, 255, 255}));
  ImgGainOffset(&src, &dst, -1, 255);
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{255, 224, 223, 0}));
  ImgGainOffset(&src, &dst, 0.5f, 0);
  // Halves are rounded down: 15.5 becomes 15 and 127.5 becomes 127.
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{0, 15, 16, 127}));
  ImgGainOffset(&src, &dst, 1, 10.9f);
  // The offset 10.9 counts as 10 before it is added, so 31 gives 41.
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{10, 41, 42, 255}));
}

TEST(GainOffset, SimdEqualsPlainForEveryWidthAndMisalignment) {
  // Every grey level passes through the SIMD bodies at every offset.
  YImageBW8 src(80, 18);
  FillEveryLevel(src, 31);
  for (const auto& c : kGains) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " offset " << c.offset);
    ExpectSimdEqualsPlain(src, SimdSweep{18, 5, 19, 0xA5},
                          [&](YROIBW8* s, YROIBW8* d) { ImgGainOffset(s, d, c.gain, c.offset); });
    // A fatal failure inside the helper returns only from the helper, so without this check the
    // remaining gains would run and repeat the report.
    if (HasFatalFailure()) return;
  }
}

TEST(GainOffset, TightBorrowedBuffersOnBothPaths) {
  // One gain for each range between the lane-width edges: G is 48, 3200 and 6400000.
  for (float gain : {1.5f, 100.0f, 2e5f})
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
      ForEachTightPair<YBW8>([&](YImageBW8& src, YImageBW8& dst) {
        ImgGainOffset(&src, &dst, gain, -20);
        const std::vector<YBW8> s = Pixels(src), d = Pixels(dst);
        for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(d[i], Expected(gain, -20, s[i]));
      });
    });
  ForEachTightPair<YC24>([](YImageC24& src, YImageC24& dst) {
    // Unit gain and zero offset make the source itself the expected result for colour.
    ImgGainOffset(&src, &dst, YColor(1, 1, 1), YColor(0, 0, 0));
    for (int y = 0; y < src.GetHeight(); ++y)
      for (int x = 0; x < src.GetWidth(); ++x) ASSERT_TRUE(dst.GetPixel(x, y) == src.GetPixel(x, y));
  });
}

TEST(GainOffset, InPlace) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    YImageBW8 img(45, 3);
    FillNoise(img, 6);
    // The expected values need the source levels, which the call overwrites, so they are copied
    // out first.
    const auto before = Pixels(img);
    ImgGainOffset(&img, &img, 2.0f, -10.0f);
    const auto after = Pixels(img);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], Expected(2.0f, -10.0f, before[i]));
  });
}

TEST(GainOffset, ColourPerComponent) {
  YImageC24 src(3, 2), dst(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      src.SetPixel(YC24(static_cast<unsigned char>(100 + x), 50, static_cast<unsigned char>(31 + y)), x, y);
  // The third component is halved and raised by 10, and the cut to an integer comes after the
  // addition: 31 gives 25.5, hence 25, and 32 gives 26.
  ImgGainOffset(&src, &dst, YColor(1, 1, 0.5f), YColor(0, 0, 10));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const YC24 p = dst.GetPixel(x, y);
      // The bytes are stored in reverse: b[2] holds component 0 and b[0] component 2.
      EXPECT_EQ(p.b[2], 100 + x);  // component 0 copied
      EXPECT_EQ(p.b[1], 50);
      EXPECT_EQ(p.b[0], static_cast<int>((31 + y) * 0.5 + 10));  // 25 or 26
    }
  // Clamping both ways and truncation toward zero; no 1/32 quantisation.
  ImgGainOffset(&src, &dst, YColor(1.03f, -1, 10), YColor(0, 0.5f, 0));
  const YC24 p = dst.GetPixel(2, 0);
  // 102 x 1.03 is 105.06; the grey form would cut the gain to 32 / 32 and return 102.
  EXPECT_EQ(p.b[2], static_cast<int>(102 * 1.03f));  // 105
  // -50 + 0.5 falls below 0 and 31 x 10 = 310 exceeds 255, so both limits are reached.
  EXPECT_EQ(p.b[1], 0);
  EXPECT_EQ(p.b[0], 255);
}

TEST(Uniformize, LightBackground) {
  YImageBW8 src(3, 1), ref(3, 1), dst(3, 1);
  const int p[] = {100, 200, 50}, r[] = {200, 100, 0};
  Fill(src, [&](int x, int) { return p[x]; });
  Fill(ref, [&](int x, int) { return r[x]; });
  // The result is source x level / reference: 100 x 200 / 200 = 100. With level 255, 200 x 255 /
  // 100 = 510 is limited to 255, and a reference of 0 gives 255 instead of a division.
  ImgUniformize(&src, 200, &ref, &dst);
  EXPECT_EQ(dst.GetPixel(0, 0), 100);
  ImgUniformize(&src, 255, &ref, &dst);
  EXPECT_EQ(dst.GetPixel(1, 0), 255);
  EXPECT_EQ(dst.GetPixel(2, 0), 255);
}

TEST(Uniformize, LightAndDarkBackground) {
  YImageBW8 src(5, 1), light(5, 1), dark(5, 1), dst(5, 1);
  const int p[] = {125, 40, 230, 77, 100}, l[] = {200, 200, 200, 90, 50}, d[] = {50, 50, 50, 90, 200};
  Fill(src, [&](int x, int) { return p[x]; });
  Fill(light, [&](int x, int) { return l[x]; });
  Fill(dark, [&](int x, int) { return d[x]; });
  ImgUniformize(&src, 255, &light, 0, &dark, &dst);
  EXPECT_EQ(YGetError(), 0);
  // 255 x (125 - 50) / (200 - 50) = 127.5, cut to 127. The next two pixels lie outside the range
  // from dark to light and are limited to 0 and 255.
  EXPECT_EQ(dst.GetPixel(0, 0), 127);
  EXPECT_EQ(dst.GetPixel(1, 0), 0);
  EXPECT_EQ(dst.GetPixel(2, 0), 255);
  EXPECT_EQ(dst.GetPixel(3, 0), 255);  // equal references
  EXPECT_EQ(dst.GetPixel(4, 0), 170);  // light darker than dark: 255 * (100 - 200) / (50 - 200)
}

// Every source value against every light reference and a spread of levels
// (rows long enough for each vector body and the plain tail): the vector
// levels divide otherwise than the plain one and must give the same bytes.
TEST(Uniformize, LightBackgroundEveryQuotientAtEveryLevel) {
  // The first 256 columns hold each source level once and the 256 rows each reference, so one
  // image covers all 65536 pairs; the other 23 columns lengthen the row.
  YImageBW8 src(279, 256), ref(279, 256), dst(279, 256);
  Fill(src, [](int x, int) { return x & 255; });
  // Columns from 256 on use the next reference, wrapping from 255 to 0, so the end of a row does
  // not simply repeat the pairs at its start.
  Fill(ref, [](int x, int y) { return (y + x / 256) & 255; });
  for (int level : {0, 1, 2, 3, 5, 100, 127, 128, 129, 200, 254, 255})
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
      SCOPED_TRACE(level);
      ImgUniformize(&src, static_cast<YBW8>(level), &ref, &dst);
      int wrong = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 279; ++x) {
          const int r = src.GetPixel(x, y), q = ref.GetPixel(x, y);
          const int want = q == 0 ? 255 : std::min(255, r * level / q);
          // Only the first three mismatches are printed, since one wrong level could yield tens of
          // thousands; the count checked after the loops still fails the test for any of them.
          if (dst.GetPixel(x, y) != want && ++wrong <= 3)
            ADD_FAILURE() << x << "," << y << ": " << int(dst.GetPixel(x, y)) << " want " << want;
        }
      EXPECT_EQ(wrong, 0);
    });
}

TEST(Uniformize, LightAndDarkBackgroundAgreesAtEveryLevel) {
  const int refs[] = {0, 1, 2, 3, 50, 127, 128, 129, 200, 254, 255};
  const int n = static_cast<int>(std::size(refs));
  // One row for each pair of light and dark references: 11 x 11 = 121 rows, with the light one
  // from y / n and the dark one from y % n. Eleven rows have equal references, and light darker
  // than dark occurs too.
  YImageBW8 src(279, n * n), light(279, n * n), dark(279, n * n), dst(279, n * n);
  Fill(src, [](int x, int) { return x & 255; });
  Fill(light, [&](int, int y) { return refs[y / n]; });
  Fill(dark, [&](int, int y) { return refs[y % n]; });
  const std::pair<int, int> levels[] = {{255, 0},  {200, 50},  {0, 255}, {100, 100},
                                        {17, 240}, {255, 255}, {0, 0},   {128, 127}};
  for (auto [hi, lo] : levels)
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
      SCOPED_TRACE(testing::Message() << hi << "/" << lo);
      ImgUniformize(&src, static_cast<YBW8>(hi), &light, static_cast<YBW8>(lo), &dark, &dst);
      int wrong = 0;
      for (int y = 0; y < n * n; ++y)
        for (int x = 0; x < 279; ++x) {
          const int v = src.GetPixel(x, y), L = light.GetPixel(x, y), D = dark.GetPixel(x, y);
          // The quotient is cut toward zero before lo is added, which matters when it is negative:
          // hi 0, lo 255, L 2, D 0 and v 1 give -255 / 2 = -127, hence 128, where rounding down
          // would give 127.
          const int want = L == D ? 255 : std::clamp(lo + (hi - lo) * (v - D) / (L - D), 0, 255);
          if (dst.GetPixel(x, y) != want && ++wrong <= 3)
            ADD_FAILURE() << x << "," << y << ": " << int(dst.GetPixel(x, y)) << " want " << want;
        }
      EXPECT_EQ(wrong, 0);
    });
}

TEST(GainOffsetFamily, CheckOrderAndUntouchedDestination) {
  TraceCapture trace;
  YImageBW8 src(6, 4), dst(6, 4), ref(6, 4), small(6, 3);
  FillNoise(src, 1);
  Fill(ref, [](int, int) { return 100; });
  // A uniform 33 makes any write to the destination visible after each refused call.
  Fill(dst, [](int, int) { return 33; });
  YROIBW8 detached;
  YImageC24 c(6, 4), cSmall(5, 4);
  // Each two-reference case passes a valid light reference, so the reported code must come from
  // the dark one.
  ExpectFailures(
      trace,
      {
          {"grey void src", [&] { ImgGainOffset(&detached, &dst, 2, 0); }, 1400, "ImgGainOffset"},
          {"grey void dst", [&] { ImgGainOffset(&src, &detached, 2, 0); }, 1400, "ImgGainOffset"},
          {"grey size", [&] { ImgGainOffset(&src, &small, 2, 0); }, 1403, "ImgGainOffset"},
          {"colour size", [&] { ImgGainOffset(&c, &cSmall, YColor(1, 1, 1), YColor(0, 0, 0)); }, 1403, "ImgGainOffset"},
          {"light void ref", [&] { ImgUniformize(&src, 200, &detached, &dst); }, 1400,
           "ImgUniformize (light background)"},
          {"light ref size", [&] { ImgUniformize(&src, 200, &small, &dst); }, 1403, "ImgUniformize (light background)"},
          {"dark void", [&] { ImgUniformize(&src, 200, &ref, 10, &detached, &dst); }, 1400,
           "ImgUniformize (light/dark background)"},
          {"dark size", [&] { ImgUniformize(&src, 200, &ref, 10, &small, &dst); }, 1403,
           "ImgUniformize (light/dark background)"},
      },
      true, [&] {
        for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 33);
      });
}

}  // namespace

namespace {

TEST(GainOffset, OverlappingRegionsOfOneImageActAsDistinctImages) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    for (int shift : {-3, 1, 5}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift);
      // The destination starts left of the source for shift -3, and to the right and one row lower
      // for 1 and 5. Either way the regions share pixels, and a pass that wrote straight into the
      // image in an unsuitable order would read levels it had already changed.
      ExpectOverlapActsAsDistinct(60, 6, 12, 10, 1, 10 + shift, 1 + (shift > 0), 40, 4,
                                  [](YROIBW8* s, YROIBW8* d) { ImgGainOffset(s, d, 1.5f, 7); });
    }
  });
}

}  // namespace
