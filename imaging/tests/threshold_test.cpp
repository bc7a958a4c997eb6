// Grey thresholding into two levels, its SIMD body and the automatic level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "lookup/LutRows.h"
#include "stats_images_test_util.h"
#include "threshold/ThresholdRows.h"

namespace {

using namespace testimg;

TEST(Threshold, FixedLevelsOnBothPaths) {
  // Threshold 0 has nothing below it and gives the high value throughout; 255 leaves just level
  // 255 high. Equal low and high values give a constant image.
  struct Case {
    unsigned threshold;
    YBW8 low, high;
  } cases[] = {{0, 0, 255}, {255, 0, 255}, {128, 10, 20}, {1, 255, 0}, {200, 7, 7}};
  YImageBW8 src(256, 2);
  // Column x holds grey level x, so one row of the result is the complete mapping from level to
  // output.
  Fill(src, [](int x, int) { return x; });
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "t " << c.threshold);
      YImageBW8 dst(256, 2);
      EXPECT_EQ(ImgThreshold(&src, &dst, c.threshold, c.low, c.high), 0);
      // Reading the second row also shows that the step from row to row is right.
      for (int v = 0; v < 256; ++v)
        EXPECT_EQ(dst.GetPixel(v, 1), static_cast<unsigned>(v) < c.threshold ? c.low : c.high) << v;
    }
  });
}

TEST(Threshold, SimdEqualsPlainForEveryWidthAndMisalignment) {
  // Every grey level passes through the SIMD bodies at every offset.
  YImageBW8 src(80, 18);
  FillEveryLevel(src, 17);
  struct Params {
    unsigned threshold;
    YBW8 low, high;
  } params[] = {{0, 0, 255}, {1, 0, 255}, {127, 0, 255}, {128, 10, 20}, {200, 255, 0}, {255, 3, 250}};
  for (const auto& p : params) {
    SCOPED_TRACE(testing::Message() << "t " << p.threshold);
    ExpectSimdEqualsPlain(
        src, SimdSweep{18, 7, 23, 0x5A},
        [&](YROIBW8* s, YROIBW8* d) { ImgThreshold(s, d, p.threshold, p.low, p.high); },
        // Against the definition, so both paths are not wrong alike.
        [&](YROIBW8& s, YROIBW8& d) {
          for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x)
              ASSERT_EQ(d.GetPixel(x, y), s.GetPixel(x, y) < p.threshold ? p.low : p.high);
        });
    // A failed ASSERT inside the helper or its lambda returns from that function alone. Without
    // this check the sweep would go on with the next parameters and repeat the failure.
    if (HasFatalFailure()) return;
  }
}

TEST(Threshold, SimdRowBodiesMatchTheTableForEveryLevelAndThreshold) {
  // Thresholds 0..256 (256: the relative mode with a fraction of 1) on a row
  // of every grey level, at every misalignment of a 32-byte step. The vector
  // levels map the whole row in their bodies; the plain level leaves it to
  // the table.
  alignas(64) unsigned char src[256 + 64], dst[256 + 64];
  // The last pair maps both classes to one value, and the third is inverted, so a body that
  // assumes low < high would fail.
  const YBW8 pairs[][2] = {{0, 255}, {10, 20}, {255, 0}, {7, 7}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
    for (int offset = 0; offset < 32; ++offset) {
      unsigned char* s = src + offset;
      // Since 5 and 32 have no common factor, the destination also visits all 32 offsets, in
      // another order: source offset 1 goes with 5, offset 7 with 3. The extra 64 bytes hold the
      // largest shift of 31.
      unsigned char* d = dst + (offset * 5) % 32;
      // 167 is odd, so v * 167 modulo 256 takes each level exactly once. Adding the offset moves
      // the levels to other vector lanes.
      for (int v = 0; v < 256; ++v) s[v] = static_cast<unsigned char>((v * 167 + offset) & 0xFF);
      for (unsigned t = 0; t <= 256; ++t)
        for (const auto& lh : pairs) {
          // The row body returns how many pixels it has mapped, and the caller must finish the
          // rest from that index on.
          const int done = lumarix::imaging::ThresholdRowSimd(s, d, 256, t, lh[0], lh[1]);
          ASSERT_EQ(done, level == testsupport::SimdLevel::kPlain ? 0 : 256);
          std::uint8_t table[256];
          for (unsigned v = 0; v < 256; ++v) table[v] = v < t ? lh[0] : lh[1];
          // With done at 256 the length is 0 and this call has nothing to map; at the plain level
          // it maps the whole row.
          lumarix::imaging::LutRow(table, s + done, d + done, static_cast<std::size_t>(256 - done));
          for (int x = 0; x < 256; ++x)
            ASSERT_EQ(d[x], s[x] < t ? lh[0] : lh[1]) << "offset " << offset << " t " << t << " x " << x;
        }
    }
  });
}

TEST(Threshold, TightBorrowedBuffersOnBothPaths) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    ForEachTightPair<YBW8>([](YImageBW8& src, YImageBW8& dst) {
      ASSERT_EQ(ImgThreshold(&src, &dst, 100, 3, 200), 0);
      const std::vector<YBW8> s = Pixels(src), d = Pixels(dst);
      // Level 100 itself belongs to the upper class and becomes 200.
      for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(d[i], s[i] < 100 ? 3 : 200);
    });
  });
}

TEST(Threshold, InPlace) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    // A width of 37 is one 32-byte step plus 5 pixels, so both a vector step and a remainder
    // overwrite their own source.
    YImageBW8 img(37, 5);
    FillNoise(img, 2);
    // The expected values need the old pixels, which the call replaces.
    const std::vector<YBW8> before = Pixels(img);
    EXPECT_EQ(ImgThreshold(&img, &img, 100, 1, 2), 0);
    const std::vector<YBW8> after = Pixels(img);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i] < 100 ? 1 : 2);
  });
}

TEST(Threshold, AutomaticLevels) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    // Two equal populations at 40 and 200: isodata splits them.
    YImageBW8 two(33, 8);
    Fill(two, [](int x, int y) { return (x + y) % 2 ? 200 : 40; });
    YImageBW8 dst(33, 8);
    // The level is (40 + 200) / 2 = 120. The call gives no output values, so the result also fixes
    // the defaults, 0 for low and 255 for high.
    EXPECT_EQ(ImgThreshold(&two, &dst, static_cast<unsigned>(IMG_ISODATA_THRESHOLD)), 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 33; ++x) ASSERT_EQ(dst.GetPixel(x, y), two.GetPixel(x, y) == 200 ? 255 : 0);
    // Relative: fraction 1 gives the low value everywhere (level 256); fraction 0 the high value.
    EXPECT_EQ(ImgThreshold(&two, &dst, static_cast<unsigned>(IMG_RELATIVE_THRESHOLD), 5, 6, 1.0f), 0);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 5);
    // Fraction 0 allows no pixel below the level, and the largest such level is 40. The darkest
    // pixels are equal to it, not below it, so they become 6 as well.
    EXPECT_EQ(ImgThreshold(&two, &dst, static_cast<unsigned>(IMG_RELATIVE_THRESHOLD), 5, 6, 0.0f), 0);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 6);
  });
  // Every level equally often: the relative level for one half is 128.
  YImageBW8 ramp(256, 4);
  Fill(ramp, [](int x, int) { return x; });
  // Each level has 4 of the 1024 pixels. Half of them is 512, and 4 * t <= 512 holds up to t =
  // 128.
  EXPECT_EQ(ImgAutoThreshold(&ramp, IMG_RELATIVE_THRESHOLD, 0.5f), 128);
  EXPECT_EQ(ImgAutoThreshold(&ramp, IMG_RELATIVE_THRESHOLD, 1.0f), 0);  // 256 comes back as 0
  // A returned 0 may be a wrapped 256 or a refusal; the error code tells them apart.
  EXPECT_EQ(YGetError(), 0);
}

TEST(Threshold, MaskedSourceChoosesFromTheMaskButMapsTheRectangle) {
  YImageBW8 img(20, 10);
  // Left half dark (10/50), right half bright (150/250).
  Fill(img, [](int x, int y) { return x < 10 ? (y % 2 ? 10 : 50) : (y % 2 ? 150 : 250); });
  YROIBW8 roi(&img, 0, 0, 20, 10);
  roi.SetRectangleMask(10, 0, 10, 10);  // only the bright half
  // Inside the mask the levels are 150 and 250, with midpoint 200. The whole rectangle would give
  // (30 + 200) / 2 = 115, and the pixel of 150 checked below would turn white.
  EXPECT_EQ(ImgAutoThreshold(&roi, IMG_ISODATA_THRESHOLD), 200);
  YImageBW8 dst(20, 10);
  EXPECT_EQ(ImgThreshold(&roi, &dst, static_cast<unsigned>(IMG_ISODATA_THRESHOLD)), 0);
  EXPECT_EQ(dst.GetPixel(0, 0), 0);     // outside the mask, still mapped
  EXPECT_EQ(dst.GetPixel(12, 0), 255);  // 250
  EXPECT_EQ(dst.GetPixel(12, 1), 0);    // 150
}

TEST(Threshold, FailuresLeaveTheDestinationUntouched) {
  TraceCapture trace;
  YImageBW8 src(10, 4), dst(10, 4), small(9, 4);
  FillNoise(src, 8);
  // 77 is neither of the output values 0 and 255 passed below, so a single written pixel would
  // show.
  Fill(dst, [](int, int) { return 77; });
  YROIBW8 detached;
  struct Case {
    const char* label;
    YROIBW8* s;
    YROIBW8* d;
    unsigned threshold;
    float fraction;
    Y_ERRORS code;
    // The expected boxes in order, the inner function first: a refusal by the level selection is
    // reported there and once more by ImgThreshold.
    std::vector<std::string> traces;
  } cases[] = {
      {"void source", &detached, &dst, 10, 0.5f, 1400, {"ImgThreshold"}},
      {"void destination", &src, &detached, 10, 0.5f, 1400, {"ImgThreshold"}},
      {"null destination", &src, nullptr, 10, 0.5f, 1400, {"ImgThreshold"}},
      {"size", &src, &small, 10, 0.5f, 1403, {"ImgThreshold"}},
      {"fraction 1.5",
       &src,
       &dst,
       static_cast<unsigned>(IMG_RELATIVE_THRESHOLD),
       1.5f,
       1015,
       {"ImgHistogramThreshold", "ImgThreshold"}},
      {"absolute code",
       &src,
       &dst,
       static_cast<unsigned>(IMG_ABSOLUTE_THRESHOLD),
       0.5f,
       1012,
       {"ImgHistogramThreshold", "ImgThreshold"}},
      {"300", &src, &dst, 300, 0.5f, 1012, {"ImgHistogramThreshold", "ImgThreshold"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    trace.boxes.clear();
    EXPECT_EQ(ImgThreshold(c.s, c.d, c.threshold, 0, 255, c.fraction), c.code);
    EXPECT_EQ(YGetError(), c.code);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 77);
    ASSERT_EQ(trace.boxes.size(), c.traces.size());
    for (size_t i = 0; i < c.traces.size(); ++i)
      EXPECT_NE(trace.boxes[i].find(c.traces[i]), std::string::npos) << trace.boxes[i];
  }
  trace.boxes.clear();
  // This function returns the level itself and not an error code, so a refusal shows as 0 together
  // with YGetError.
  EXPECT_EQ(ImgAutoThreshold(&src, IMG_RELATIVE_THRESHOLD, -1.0f), 0);
  EXPECT_EQ(YGetError(), 1015);
  EXPECT_EQ(ImgAutoThreshold(&detached, IMG_ISODATA_THRESHOLD), 0);
  EXPECT_EQ(YGetError(), 1400);
}

}  // namespace

namespace {

TEST(Threshold, OverlappingRegionsOfOneImageActAsDistinctImages) {
  ExpectOverlapActsAsDistinct(50, 5, 3, 5, 0, 2, 0, 30, 5,
                              [](YROIBW8* s, YROIBW8* d) { ImgThreshold(s, d, 90, 1, 200); });
}

}  // namespace

// Images far larger than the caches take the streaming stores; a region
// whose rows start at every offset within a vector checks the aligned head.
TEST(Threshold, LargeImagesStreamTheSameBytes) {
  testsupport::SimdLevelScope scope;
  YImageBW8 src(4099, 2050), plain(4099, 2050), simd(4099, 2050);
  FillEveryLevel(src, 3);
  for (int offset : {0, 1, 3}) {
    // The images are 3 pixels wider than the regions, which leaves room for these shifts. Source
    // and destination start at columns 3 and 0, 2 and 1, then 0 and 3, so their relative alignment
    // changes too.
    YROIBW8 s(&src, 3 - offset, 0, 4096, 2050), p(&plain, offset, 0, 4096, 2050), d(&simd, offset, 0, 4096, 2050);
    for (auto [t, lo, hi] : {std::tuple<unsigned, YBW8, YBW8>{97, 0, 255}, {200, 17, 3}, {256, 9, 250}}) {
      // The plain result is made once for each parameter set and serves as the reference for each
      // vector level.
      testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
      ImgThreshold(&s, &p, t, lo, hi);
      for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
        if (level == testsupport::SimdLevel::kPlain) continue;
        testsupport::ForceSimdLevel(level);
        ImgThreshold(&s, &d, t, lo, hi);
        // Whole rows are compared, including the columns outside the region, so a store that runs
        // past either edge is found. Both images get the same sequence of calls and stay
        // comparable from one offset to the next.
        ASSERT_EQ(std::memcmp(plain.GetImagePtr(0, 0), simd.GetImagePtr(0, 0),
                              static_cast<size_t>(plain.GetBitsPerRow() / 8) * 2050),
                  0)
            << testsupport::SimdLevelName(level) << " offset " << offset << " threshold " << t;
      }
    }
  }
}
