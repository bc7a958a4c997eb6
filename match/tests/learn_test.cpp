// Matcher settings and learning: defaults, setters, level counts, the three
// reductions, and the pixel-type rules of learning an image.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YMatch.h"

namespace {

TEST(MatchSettings, DefaultsOfANewMatcher) {
  YMatch m;
  EXPECT_EQ(m.GetNumPositions(), 0u);
  EXPECT_EQ(m.GetNumReductions(), 0u);
  EXPECT_EQ(m.GetIsotropicScale(), 1);
  EXPECT_EQ(m.GetMinScore(), -1.0f);
  EXPECT_EQ(m.GetCorrelationMode(), Y_MATCH_NORMALIZED);
  EXPECT_EQ(m.GetContrastMode(), MCH_CONTRAST_NORMAL);
  EXPECT_EQ(m.GetMinReducedArea(), 64u);
  EXPECT_EQ(m.GetMaxPositions(), 1u);
  EXPECT_EQ(m.GetMaxInitialPositions(), 0u);
  EXPECT_EQ(m.GetDontCareThreshold(), 0u);
}

TEST(MatchSettings, ScaleSettersTrackIsotropy) {
  YMatch m;
  m.SetMinScale(0.9f);
  // Setting a single axis leaves the other at 0.9 and clears the isotropic flag.
  m.SetMinScaleX(0.8f);
  EXPECT_EQ(m.GetMinScaleX(), 0.8f);
  EXPECT_EQ(m.GetMinScaleY(), 0.9f);
  EXPECT_EQ(m.GetIsotropicScale(), 0);
  // The flag follows the last setter used, not the values: setting both maxima together turns it
  // on again while the minima remain 0.8 and 0.9.
  m.SetMaxScale(1.2f);
  EXPECT_EQ(m.GetIsotropicScale(), 1);
  EXPECT_EQ(m.GetMaxScaleX(), 1.2f);
  EXPECT_EQ(m.GetMaxScaleY(), 1.2f);
  EXPECT_EQ(m.GetMinScaleX(), 0.8f);
  EXPECT_EQ(m.GetMinScaleY(), 0.9f);
}

TEST(MatchSettings, DontCareThresholdAndIndexChecks) {
  TraceCapture trace(Y_TRACE_SILENT);
  YMatch m;
  m.SetDontCareThreshold(40);
  // One above the largest byte value is refused, and the earlier 40 is kept.
  m.SetDontCareThreshold(256);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(m.GetDontCareThreshold(), 40u);
  // Clears the error so that the next check cannot pass or fail on an old code.
  YOk();
  m.SetDontCareThreshold(255);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetDontCareThreshold(), 255u);
  // The level count is itself the first index out of range; without a pattern that is index 0.
  EXPECT_EQ(m.GetPattern(m.GetNumReductions()), nullptr);
  EXPECT_EQ(YGetError(), 1011);
  YOk();
  EXPECT_EQ(m.GetImage(0), nullptr);
  EXPECT_EQ(YGetError(), 1011);
  YOk();
  m.GetPosition(0);
  EXPECT_EQ(YGetError(), 1011);
}

TEST(MatchSettings, PositionsVectorRoundTripsAndRefusesOtherVersions) {
  YMatchPositionsVector v;
  v.AddElement({1.5f, 2.5f, 10.0f, 1.1f, 0.9f, 0.75f, 1});
  v.AddElement({-3.0f, 4.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0});
  testsupport::TempFile file(".pos");
  v.Save(file.c_str());
  auto bytes = testsupport::ReadAll(file.path);
  // A 4-byte header, a 4-byte count and 28 bytes for each position make 64 bytes.
  ASSERT_EQ(bytes.size(), 4u + 4u + 2u * 28u);
  EXPECT_EQ(bytes[0], 0x59);
  EXPECT_EQ(bytes[1], 0x0B);
  // The check byte 0x59 ^ 0x0B ^ 0x01 = 0x53, which makes the version byte 1.
  EXPECT_EQ(bytes[3], 0x53);
  YMatchPositionsVector back;
  back.Load(file.c_str());
  ASSERT_EQ(back.GetNumElements(), 2u);
  EXPECT_EQ(0, std::memcmp(back.GetDataPtr(), v.GetDataPtr(), 2 * sizeof(YMatchPosition)));
  TraceCapture trace(Y_TRACE_SILENT);
  // The check byte is recomputed for version 2, so the refusal is due to the version alone. A
  // model file of a newer version reports 6005 instead.
  bytes[2] = 2, bytes[3] = 0x59 ^ 0x0B ^ 2;
  testsupport::WriteAll(file.path, bytes);
  back.Load(file.c_str());
  EXPECT_EQ(YGetError(), 1105);
}

// Values run from 30 to 229, so no pixel is 0 and none overflows a byte.
void Ramp(YImageBW8& img, int w, int h) {
  img.SetSize(w, h);
  testsupport::Fill(img, [](int x, int y) { return (x * 7 + y * 13) % 200 + 30; });
}

TEST(MatchLearning, LevelCounts) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Each level halves the sides while its pixel count still reaches the area, up to 8 levels. The
  // size limit is on the pixel count, not on a side: 65536 x 1 and 1024 x 64 both hold 65536
  // pixels and pass, while 257 x 256 = 65792 fails. A refused pattern leaves no levels.
  const struct {
    int w, h;
    unsigned area, levels;
    Y_ERRORS error;
  } cases[] = {
      {64, 64, 64, 4, 0},       // 64, 32, 16, 8
      {8, 8, 64, 1, 0},         // exactly the area
      {256, 256, 64, 6, 0},     // the largest pattern
      {257, 256, 64, 0, 6001},  // too large
      {7, 9, 64, 0, 6002},      // too small
      {64, 64, 0, 7, 0},        // area 0: down to 1 x 1, then no further
      {1024, 64, 1, 8, 0},      // never more than 8 levels
      {65536, 1, 1, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " area " << c.area);
    YMatch m;
    m.SetMinReducedArea(c.area);
    YImageBW8 p;
    Ramp(p, c.w, c.h);
    m.LearnPattern(&p);
    EXPECT_EQ(YGetError(), c.error);
    EXPECT_EQ(m.GetNumReductions(), c.levels);
  }
}

TEST(MatchLearning, ReductionsOfOddSizesAndDontCare) {
  YImageBW8 p(5, 3);
  // Odd sizes round up to 3 x 2, and blocks at the edge average only the pixels they have: (10 +
  // 20 + 12 + 22) / 4 = 16, (50 + 52) / 2 = 51, and the corner 140 alone.
  const int v[3][5] = {{10, 20, 30, 40, 50}, {12, 22, 32, 42, 52}, {100, 110, 120, 130, 140}};
  testsupport::Fill(p, [&](int x, int y) { return v[y][x]; });
  YMatch m;
  m.SetMinReducedArea(6);
  m.LearnPattern(&p);
  ASSERT_EQ(m.GetNumReductions(), 2u);
  auto* level1 = static_cast<YROIBW8*>(m.GetPattern(1));
  ASSERT_EQ(level1->GetWidth(), 3);
  ASSERT_EQ(level1->GetHeight(), 2);
  EXPECT_EQ(testsupport::Pixels(*level1), (std::vector<YBW8>{16, 36, 51, 105, 125, 140}));

  // A block of 90, 120, 150 and one don't-care pixel gives 360 / 3.
  YImageBW8 q(2, 2);
  // The 5 is below the threshold of 50. Counting it would give 365 / 4, about 91, instead of 120.
  testsupport::Fill(q, [](int x, int y) { return std::array{90, 120, 150, 5}[x + 2 * y]; });
  YMatch d;
  d.SetMinReducedArea(1);
  d.SetDontCareThreshold(50);
  d.LearnPattern(&q);
  ASSERT_GE(d.GetNumReductions(), 2u);
  EXPECT_EQ(static_cast<YROIBW8*>(d.GetPattern(1))->GetPixel(0, 0), 120);
}

TEST(MatchLearning, DontCareTrimsCoarseLevels) {
  // A 32 x 32 pattern with care pixels only in an 8 x 8 corner.
  YImageBW8 p(32, 32);
  testsupport::Fill(p, [](int x, int y) { return x < 8 && y < 8 ? 200 : 0; });
  YMatch m;
  m.SetMinReducedArea(16);
  m.LearnPattern(&p);
  EXPECT_EQ(m.GetNumReductions(), 4u);  // 32, 16, 8, 4 (no trimming at threshold 0)
  // With a threshold, care pixels are what must reach the area. Level 1 has exactly 16 of them and
  // stays; level 2 has 64 pixels but only 4 of care and is dropped.
  YMatch t;
  t.SetMinReducedArea(16);
  t.SetDontCareThreshold(50);
  t.LearnPattern(&p);
  EXPECT_EQ(t.GetNumReductions(), 2u);  // care pixels by level: 64, 16, 4, 1
}

TEST(MatchLearning, ColourReductionLeavesOutBytesBelowTheThreshold) {
  YImageC24 p(2, 1);
  YC24 a, b;
  // The threshold of 100 is applied to each byte by itself, so a pixel can count in one channel
  // and be left out in another.
  a.b[0] = 40, a.b[1] = 200, a.b[2] = 200;
  b.b[0] = 120, b.b[1] = 100, b.b[2] = 0;
  p.SetPixel(a, 0, 0);
  p.SetPixel(b, 1, 0);
  YMatch m;
  m.SetMinReducedArea(1);
  m.SetDontCareThreshold(100);
  m.LearnPattern(&p);
  ASSERT_GE(m.GetNumReductions(), 2u);
  const YC24 r = static_cast<YROIC24*>(m.GetPattern(1))->GetPixel(0, 0);
  EXPECT_EQ(r.b[0], 120);  // 40 left out
  EXPECT_EQ(r.b[1], 150);  // (200 + 100) >> 1
  EXPECT_EQ(r.b[2], 200);  // 0 left out
}

TEST(MatchLearning, ImagePixelTypeMustMatchThePattern) {
  TraceCapture trace(Y_TRACE_SILENT);
  YMatch m;
  YImageBW8 grey;
  Ramp(grey, 40, 40);
  YImageC24 colour(40, 40);
  // The pattern must come first, since it decides the pixel type an image needs.
  m.LearnImage(&grey);
  EXPECT_EQ(YGetError(), 6000);
  YImageBW8 p;
  Ramp(p, 16, 16);
  m.LearnPattern(&p);
  // The error tells the direction of the mismatch: 1210 for a colour image with a grey pattern,
  // 1209 for the reverse.
  m.LearnImage(&colour);
  EXPECT_EQ(YGetError(), 1210);
  m.LearnImage(&grey);
  EXPECT_EQ(YGetError(), 0);
  ASSERT_EQ(m.GetNumReductions(), 2u);
  // Level 0 is the caller's own image and not a copy, so that image must outlive its use by the
  // matcher. Only the coarser levels are built by the matcher.
  EXPECT_EQ(m.GetImage(0), &grey);
  EXPECT_EQ(m.GetImage(1)->GetWidth(), 20);
  // Learning a colour pattern forgets the grey image.
  YImageC24 cp(16, 16);
  testsupport::FillNoise(cp, 4);
  m.LearnPattern(&cp);
  m.LearnImage(&grey);
  EXPECT_EQ(YGetError(), 1209);
  // Match without an argument searches the image learnt before. The old one was forgotten and the
  // grey one refused, so there is none.
  m.Match();
  EXPECT_EQ(YGetError(), 1400);
}

TEST(MatchLearning, ReducedImageAveragesBlocks) {
  YImageBW8 p;
  Ramp(p, 16, 16);
  YImageBW8 img(5, 3);
  const int v[3][5] = {{10, 20, 30, 40, 50}, {12, 22, 32, 42, 52}, {100, 110, 120, 130, 141}};
  testsupport::Fill(img, [&](int x, int y) { return v[y][x]; });
  YMatch m;
  // The 16 x 16 pattern gets two levels (256 and 64 pixels), which is why the image gets a level 1
  // as well, although it is smaller than the pattern.
  m.SetMinReducedArea(64);
  m.LearnPattern(&p);
  m.LearnImage(&img);
  ASSERT_EQ(YGetError(), 0);
  // The image is reduced by the same rule as a pattern, with partial blocks at the right and
  // bottom; the lone corner pixel 141 passes through unchanged.
  EXPECT_EQ(testsupport::Pixels(*static_cast<YROIBW8*>(m.GetImage(1))), (std::vector<YBW8>{16, 36, 51, 105, 125, 141}));
}

}  // namespace
