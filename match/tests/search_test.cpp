// The search: positions, sub-pixel interpolation, angle and scale ranges,
// several results, the score cut, repeatability and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "MatchFixtures.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YMatch.h"

namespace {

using matchtest::PaintCopy;
using matchtest::SmoothField;
using matchtest::ToImage;

class Search : public testing::Test {
 protected:
  void SetUp() override { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }

  // A textured scene; the pattern is the 48 x 40 patch at (px, py).
  static constexpr int kW = 240, kH = 200, kPW = 48, kPH = 40;
  std::vector<float> field = SmoothField(kW, kH, 11);
  YImageBW8 scene;
  YImageBW8 pattern;
  void SetUpScene(int px, int py) {
    ToImage(field, kW, kH, scene);
    pattern.SetSize(kPW, kPH);
    for (int y = 0; y < kPH; ++y)
      for (int x = 0; x < kPW; ++x) pattern.SetPixel(scene.GetPixel(px + x, py + y), x, y);
  }
  // A plain background of another texture with copies painted into it.
  void Background(YImageBW8& img, unsigned seed) { ToImage(SmoothField(kW, kH, seed), kW, kH, img); }
  // A copy of the pattern turned by `angle` and scaled by `scale`, centred
  // at (120, 100) of another texture; learnt and searched for by `m`, which
  // must find it once there with a good score.
  YMatchPosition FindTurnedCopy(YMatch& m, float angle, float scale) {
    SetUpScene(90, 70);
    YImageBW8 img;
    Background(img, 6);
    PaintCopy(img, field, kW, kH, 90, 70, kPW, kPH, 120.0f, 100.0f, angle, scale, true);
    m.SetInterpolate(1);
    m.LearnPattern(&pattern);
    m.Match(&img);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(m.GetNumPositions(), 1u);
    const YMatchPosition r = m.GetNumPositions() > 0 ? *m.GetPosition(0) : YMatchPosition{};
    EXPECT_NEAR(r.m_f32CenterX, 120.0f, 1.0f);
    EXPECT_NEAR(r.m_f32CenterY, 100.0f, 1.0f);
    EXPECT_GT(r.m_f32Score, 0.8f);
    return r;
  }
};

TEST_F(Search, CutPatchIsFoundAtItsOffset) {
  SetUpScene(101, 67);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (int resample : {0, 1}) {
      SCOPED_TRACE(resample ? "direct" : "runs");
      YMatch m;
      m.SetResampleOnTheFly(resample);
      m.LearnPattern(&pattern);
      m.Match(&scene);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(m.GetNumPositions(), 1u);
      const YMatchPosition& r = *m.GetPosition(0);
      EXPECT_NEAR(r.m_f32CenterX, 101 + kPW / 2.0f, 0.01f);
      EXPECT_NEAR(r.m_f32CenterY, 67 + kPH / 2.0f, 0.01f);
      EXPECT_NEAR(r.m_f32Score, 1.0f, 1e-4f);
      EXPECT_EQ(r.m_f32Angle, 0.0f);
      EXPECT_EQ(r.m_f32ScaleX, 1.0f);
    }
  });
}

TEST_F(Search, InterpolationFindsASubPixelShift) {
  SetUpScene(60, 50);
  YImageBW8 img;
  Background(img, 5);
  // The scene moved so that the pattern's centre lies 0.3 px right of and
  // 0.3 px below (140, 90).
  PaintCopy(img, field, kW, kH, 60, 50, kPW, kPH, 140.3f, 90.3f, 0.0f, 1.0f, true);
  for (int resample : {0, 1}) {
    YMatch m;
    m.SetResampleOnTheFly(resample);
    m.SetInterpolate(1);
    m.LearnPattern(&pattern);
    m.Match(&img);
    ASSERT_EQ(m.GetNumPositions(), 1u);
    const YMatchPosition& r = *m.GetPosition(0);
    EXPECT_EQ(r.m_bInterpolated, 1);
    EXPECT_NEAR(r.m_f32CenterX, 140.3f, 0.1f);
    EXPECT_NEAR(r.m_f32CenterY, 90.3f, 0.1f);
    EXPECT_GT(r.m_f32Score, 0.95f);
  }
}

TEST_F(Search, RotatedAndScaledCopyIsFound) {
  for (int resample : {0, 1}) {
    SCOPED_TRACE(resample ? "direct" : "runs");
    YMatch m;
    m.SetResampleOnTheFly(resample);
    m.SetMinAngle(-30.0f);
    m.SetMaxAngle(30.0f);
    m.SetMinScale(0.9f);
    m.SetMaxScale(1.2f);
    const YMatchPosition r = FindTurnedCopy(m, 15.0f, 1.1f);
    EXPECT_NEAR(r.m_f32Angle, 15.0f, 1.0f);
    EXPECT_NEAR(r.m_f32ScaleX, 1.1f, 0.02f);
    EXPECT_NEAR(r.m_f32ScaleY, 1.1f, 0.02f);
  }
}

// An angle range wider than a whole turn (a damaged file's -1e30 to 1e30
// degrees) is searched over one turn at the usual step, and finds the
// turned copy there.
TEST_F(Search, AngleRangesBeyondATurnSearchOneTurn) {
  YMatch m;
  m.SetMinAngle(-1e30f);
  m.SetMaxAngle(1e30f);
  const YMatchPosition r = FindTurnedCopy(m, 15.0f, 1.0f);
  EXPECT_NEAR(std::remainder(r.m_f32Angle - 15.0f, 360.0f), 0.0f, 1.0f);
}

TEST_F(Search, StepsOfAnEightByEightLevel) {
  // One level only: the steps stay those of the coarsest level.
  YImageBW8 p, img;
  ToImage(SmoothField(8, 8, 4), 8, 8, p);
  ToImage(SmoothField(40, 40, 5), 40, 40, img);
  YMatch m;
  m.SetMinAngle(-40.0f);
  m.SetMaxAngle(40.0f);
  m.SetMinScale(0.8f);
  m.SetMaxScale(1.2f);
  m.LearnPattern(&p);
  ASSERT_EQ(m.GetNumReductions(), 1u);
  m.Match(&img);
  EXPECT_NEAR(m.GetScaleStep(), 1.0f / 3.0608f, 1e-3f);
  EXPECT_NEAR(m.GetAngleStep(), 18.72f, 0.01f);
  EXPECT_EQ(m.GetScaleXStep(), m.GetScaleStep());  // isotropic
  m.SetMinScaleX(0.8f);
  m.Match(&img);
  EXPECT_FLOAT_EQ(m.GetScaleXStep(), 0.5f);  // 4 / w
  EXPECT_FLOAT_EQ(m.GetScaleYStep(), 0.5f);
}

TEST_F(Search, RoughStepRuleSpreadsTheRange) {
  YImageBW8 p, img;
  ToImage(SmoothField(8, 8, 4), 8, 8, p);
  ToImage(SmoothField(40, 40, 5), 40, 40, img);
  YMatch m;
  m.SetMinAngle(-40.0f);
  m.SetMaxAngle(40.0f);
  m.SetRoughStepEvaluation(1);
  m.LearnPattern(&p);
  m.Match(&img);
  // round(2/3 * 80 degrees in radians * d / 2) + 1 = 6 values over the range.
  EXPECT_NEAR(m.GetAngleStep(), 80.0f / 6.0f, 1e-3f);
  // The flag takes effect at the next LearnImage only.
  m.SetRoughStepEvaluation(0);
  m.Match();
  EXPECT_NEAR(m.GetAngleStep(), 80.0f / 6.0f, 1e-3f);
  m.Match(&img);
  EXPECT_NEAR(m.GetAngleStep(), 18.72f, 0.01f);
}

TEST_F(Search, FinalReductionStopsOnACoarserLevel) {
  SetUpScene(101, 67);
  YMatch m;
  m.SetFinalReduction(1);
  m.LearnPattern(&pattern);
  ASSERT_EQ(m.GetNumReductions(), 3u);
  m.Match(&scene);
  ASSERT_EQ(m.GetNumPositions(), 1u);
  // Level-1 coordinates doubled: even values near the true centre.
  EXPECT_NEAR(m.GetPosition(0)->m_f32CenterX, 101 + kPW / 2.0f, 1.0f);
  EXPECT_NEAR(m.GetPosition(0)->m_f32CenterY, 67 + kPH / 2.0f, 1.0f);
  EXPECT_EQ(std::fmod(m.GetPosition(0)->m_f32CenterX, 2.0f), 0.0f);
}

TEST_F(Search, ColourPatternIsFound) {
  YImageC24 scene(160, 120), pattern(32, 24);
  const auto r = SmoothField(160, 120, 21), g = SmoothField(160, 120, 22), b = SmoothField(160, 120, 23);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      YC24 p;
      p.b[0] = static_cast<unsigned char>(r[y * 160 + x]);
      p.b[1] = static_cast<unsigned char>(g[y * 160 + x]);
      p.b[2] = static_cast<unsigned char>(b[y * 160 + x]);
      scene.SetPixel(p, x, y);
    }
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) pattern.SetPixel(scene.GetPixel(77 + x, 41 + y), x, y);
  for (int resample : {0, 1}) {
    YMatch m;
    m.SetResampleOnTheFly(resample);
    m.LearnPattern(&pattern);
    m.Match(&scene);
    ASSERT_EQ(YGetError(), 0);
    ASSERT_EQ(m.GetNumPositions(), 1u);
    EXPECT_NEAR(m.GetPosition(0)->m_f32CenterX, 77 + 16.0f, 0.01f);
    EXPECT_NEAR(m.GetPosition(0)->m_f32CenterY, 41 + 12.0f, 0.01f);
    EXPECT_NEAR(m.GetPosition(0)->m_f32Score, 1.0f, 1e-4f);
  }
}

TEST_F(Search, ThreeCopiesGiveThreeResultsInScoreOrder) {
  SetUpScene(20, 20);
  YImageBW8 img;
  Background(img, 8);
  const float centres[3][2] = {{40, 40}, {170, 60}, {90, 150}};
  for (const auto& c : centres) PaintCopy(img, field, kW, kH, 20, 20, kPW, kPH, c[0], c[1], 0.0f, 1.0f);
  // Noise of different strength over the copies, so their scores differ.
  std::mt19937 rng(2);
  for (int k = 0; k < 3; ++k)
    for (int y = -20; y < 20; ++y)
      for (int x = -24; x < 24; ++x) {
        const int px = static_cast<int>(centres[k][0]) + x, py = static_cast<int>(centres[k][1]) + y;
        const int v = img.GetPixel(px, py) + static_cast<int>(rng() % (8 * k + 1)) - 4 * k;
        img.SetPixel(static_cast<YBW8>(std::clamp(v, 0, 255)), px, py);
      }
  YMatch m;
  m.SetMaxPositions(3);
  m.LearnPattern(&pattern);
  m.Match(&img);
  ASSERT_EQ(m.GetNumPositions(), 3u);
  for (int k = 0; k < 3; ++k) {
    const YMatchPosition& r = *m.GetPosition(k);
    EXPECT_NEAR(r.m_f32CenterX, centres[k][0], 0.6f) << k;
    EXPECT_NEAR(r.m_f32CenterY, centres[k][1], 0.6f) << k;
    if (k > 0) {
      EXPECT_GT(m.GetPosition(k - 1)->m_f32Score, r.m_f32Score);
    }
  }  // Many initial candidates thinned towards one: the best copy.
  YMatch one;
  one.SetMaxPositions(1);
  one.SetMaxInitialPositions(16);
  one.LearnPattern(&pattern);
  one.Match(&img);
  ASSERT_EQ(one.GetNumPositions(), 1u);
  EXPECT_EQ(0, std::memcmp(one.GetPosition(0), m.GetPosition(0), sizeof(YMatchPosition)));
}

TEST_F(Search, MinScoreCutsWeakMatchesAndRepeatedSearchesAgree) {
  SetUpScene(20, 20);
  YImageBW8 img;
  Background(img, 9);  // no copy of the pattern
  YMatch m;
  m.SetMaxPositions(4);
  m.LearnPattern(&pattern);
  m.Match(&img);
  ASSERT_GT(m.GetNumPositions(), 0u);
  EXPECT_LT(m.GetPosition(0)->m_f32Score, 0.9f);
  std::vector<YMatchPosition> first(m.GetPosition(0), m.GetPosition(0) + m.GetNumPositions());
  m.Match();
  ASSERT_EQ(m.GetNumPositions(), first.size());
  EXPECT_EQ(0, std::memcmp(first.data(), m.GetPosition(0), first.size() * sizeof(YMatchPosition)));
  m.SetMinScore(0.9f);
  m.Match();
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumPositions(), 0u);
}

TEST_F(Search, ResultsOfARegionAreRelativeToIt) {
  SetUpScene(101, 67);
  YROIBW8 region(&scene, 40, 30, 180, 150);
  YMatch m;
  m.LearnPattern(&pattern);
  m.Match(&region);
  ASSERT_EQ(m.GetNumPositions(), 1u);
  EXPECT_NEAR(m.GetPosition(0)->m_f32CenterX, 101 - 40 + kPW / 2.0f, 0.01f);
  EXPECT_NEAR(m.GetPosition(0)->m_f32CenterY, 67 - 30 + kPH / 2.0f, 0.01f);
}

TEST_F(Search, FailuresAndDegenerateSettings) {
  TraceCapture trace(Y_TRACE_SILENT);
  SetUpScene(10, 10);
  YMatch m;
  m.Match();
  EXPECT_EQ(YGetError(), 6000);
  m.LearnPattern(&pattern);
  m.Match();  // no image learnt yet
  EXPECT_EQ(YGetError(), 1400);
  EXPECT_EQ(m.GetNumPositions(), 0u);
  // Asking for no position finds none, whatever the initial count.
  m.SetMaxPositions(0);
  m.SetMaxInitialPositions(5);
  m.Match(&scene);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumPositions(), 0u);
  m.SetMaxInitialPositions(0);
  m.Match(&scene);
  EXPECT_EQ(m.GetNumPositions(), 0u);
  // An image smaller than the pattern: no position, no failure.
  m.SetMaxPositions(1);
  YImageBW8 tiny(30, 30);
  m.Match(&tiny);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumPositions(), 0u);
  // Scales so small that no pixel of a 9 x 9 pattern (centre between
  // pixels) lands on the grid: nothing found.
  {
    YImageBW8 small(9, 9);
    testsupport::Fill(small, [](int x, int y) { return 30 + x * 20 + y * 3; });
    YMatch t;
    t.SetMinScale(0.001f);
    t.SetMaxScale(0.002f);
    t.LearnPattern(&small);
    t.Match(&scene);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(t.GetNumPositions(), 0u);
  }
  // A minimum score at or below -2 never returns unfilled slots.
  m.SetMinScore(-5.0f);
  m.SetMaxPositions(3);
  YImageBW8 flat(60, 50);
  testsupport::Fill(flat, [](int, int) { return 128; });
  m.Match(&flat);
  for (unsigned i = 0; i < m.GetNumPositions(); ++i) EXPECT_GT(m.GetPosition(i)->m_f32Score, -2.0f);
}

TEST_F(Search, SetMaxPositionsDiscardsResults) {
  SetUpScene(101, 67);
  YMatch m;
  m.LearnPattern(&pattern);
  m.Match(&scene);
  ASSERT_EQ(m.GetNumPositions(), 1u);
  m.SetMaxPositions(1);
  EXPECT_EQ(m.GetNumPositions(), 0u);
}

TEST_F(Search, AHalfTurnApartIsNotTheSameCandidate) {
  // A pattern symmetric under a half turn matches its copy at 0 and at 180
  // degrees: two results at one place. The merge compares angles wrapped
  // into half a turn, so 180 degrees apart are two candidates, while -179
  // and +179 would be one.
  SetUpScene(96, 80);
  YImageBW8 sym(kPW, kPH);
  for (int y = 0; y < kPH; ++y)
    for (int x = 0; x < kPW; ++x)
      sym.SetPixel(static_cast<YBW8>((pattern.GetPixel(x, y) + pattern.GetPixel(kPW - 1 - x, kPH - 1 - y) + 1) / 2), x,
                   y);
  YImageBW8 img;
  Background(img, 3);
  for (int y = 0; y < kPH; ++y)
    for (int x = 0; x < kPW; ++x) img.SetPixel(sym.GetPixel(x, y), 100 + x, 70 + y);
  YMatch m;
  m.SetMinAngle(-180.0f);
  m.SetMaxAngle(180.0f);
  m.SetMaxPositions(2);
  m.SetMaxInitialPositions(8);
  m.LearnPattern(&sym);
  m.Match(&img);
  ASSERT_EQ(m.GetNumPositions(), 2u);
  const YMatchPosition& a = *m.GetPosition(0);
  const YMatchPosition& b = *m.GetPosition(1);
  for (const YMatchPosition* r : {&a, &b}) {
    EXPECT_NEAR(r->m_f32CenterX, 100 + kPW / 2.0f, 1.0f);
    EXPECT_NEAR(r->m_f32CenterY, 70 + kPH / 2.0f, 1.0f);
    EXPECT_GT(r->m_f32Score, 0.9f);
  }
  EXPECT_NEAR(std::fabs(a.m_f32Angle - b.m_f32Angle), 180.0f, 2.0f);
}

}  // namespace
