#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FindFixtures.h"
#include "SimdLevels.h"
#include "YError.h"
#include "YFind.h"
#include "YUnits.h"

namespace {

// A 64 x 64 scene with the pattern in the middle.
struct LearnScene {
  YImageBW8 img{64, 64};
  LearnScene() {
    findtest::FillBackground(img, 70, 3);
    findtest::DrawPattern(img, 32, 32, 0, 1, 12);
  }
};

}  // namespace

TEST(FinderModel, Defaults) {
  YFind f;
  EXPECT_EQ(f.GetLearnt(), 0);
  EXPECT_EQ(f.GetNumInstances(), 0u);
  EXPECT_EQ(f.GetAngle(), 0.0f);
  EXPECT_EQ(f.GetScale(), 1.0f);
  EXPECT_EQ(f.GetScore(), -1.0f);
  EXPECT_EQ(f.GetCoarseStage(), 7u);
  EXPECT_EQ(f.GetFineStage(), 0u);
  EXPECT_EQ(f.GetMinFeaturePoints(), 16u);
  EXPECT_EQ(f.GetMaxFeaturePoints(), 1024u);
  EXPECT_EQ(f.GetStrongMaxima(), 1);
  EXPECT_EQ(f.GetFeatureSelection(), FND_FEATURES_STRONGEST_XY_MAXIMA);
  EXPECT_EQ(f.GetMinScore(), -1.0f);
  EXPECT_EQ(f.GetMaxInstances(), 1u);
  EXPECT_EQ(f.GetScaleBias(), 1.0f);
  EXPECT_EQ(f.GetType(), INS_FIND);
}

TEST(FinderModel, AnglesFollowTheUnit) {
  const auto unit = YGetAngleUnit();
  YFind f;
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  f.SetAngleTolerance(10);
  EXPECT_NEAR(f.GetAngleTolerance(), 10.0f, 1e-4);
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  EXPECT_NEAR(f.GetAngleTolerance(), 0.1745f, 1e-4);
  YSetAngleUnit(unit);
}

TEST(FinderSteps, RangesAndCounts) {
  unsigned na = 0, ns = 0;
  float as = -1, ss = -1;
  ComputeSearchSteps(64, 64, 0, &na, &as, 0, &ns, &ss);
  EXPECT_EQ(na, 1u);
  EXPECT_EQ(ns, 1u);
  EXPECT_EQ(as, 0.0f);
  EXPECT_EQ(ss, 0.0f);
  ComputeSearchSteps(64, 64, 6.2831853f, &na, &as, 0, &ns, &ss);
  // Mean corner distance of a square of side a is about 0.7652 a.
  const double u = 2.0 / (0.76520 * 64);
  EXPECT_EQ(na, static_cast<unsigned>(6.2831853 / u) + 1);
  EXPECT_LT(as, u);
  // A huge range (say from a model file) gives a bounded count, not an overflow.
  ComputeSearchSteps(64, 64, 1e30f, &na, &as, 0, &ns, &ss);
  EXPECT_EQ(na, (1u << 20) + 1);
}

TEST(FinderTransform, IdentityAndQuarterTurn) {
  YFindLevel L;
  L.FeaturePoints.AddElement(YFeaturePoint{10, 0, 0, 0, 0, 100, 0, 0, 0});
  L.FeaturePoints.AddElement(YFeaturePoint{-3, 7, 0, 0, 0, -20, 55, 0, 0});
  L.TransformFeaturePoints(0, 1.0f, 4, 400);
  EXPECT_EQ(L.FeaturePoints[1].TX, -3);
  EXPECT_EQ(L.FeaturePoints[1].TY, 7);
  EXPECT_EQ(L.FeaturePoints[1].TGY, 55);
  EXPECT_EQ(L.FeaturePoints[1].Offset, -3 * 4 + 7 * 400);
  EXPECT_EQ(L.ModelEnergy, 100.0f * 100 + 20 * 20 + 55 * 55);
  EXPECT_EQ(L.ExtentMinX, -3);
  EXPECT_EQ(L.ExtentMaxY, 7);
  L.TransformFeaturePoints(1.5707963f, 1.0f, 1, 100);
  EXPECT_EQ(L.FeaturePoints[0].TX, 0);
  EXPECT_EQ(L.FeaturePoints[0].TY, 10);
  EXPECT_EQ(L.FeaturePoints[0].TGX, 0);
  EXPECT_EQ(L.FeaturePoints[0].TGY, 100);
}

TEST(FinderLearn, LevelCountAndBudgets) {
  YImageBW8 img(40, 40);
  findtest::FillBackground(img, 50, 1);
  findtest::DrawPattern(img, 20, 20, 0, 1, 8);
  YROIBW8 pattern(&img, 10, 10, 20, 20);
  // 20 x 20 with a minimum of 16: areas 100, 25, then 4 -> three levels.
  YFind g;
  g.SetFeatureSelection(FND_FEATURES_ALL);
  g.Learn(&pattern);
  ASSERT_EQ(g.GetLearnt(), 1) << YGetError();
  EXPECT_EQ(g.GetLevelCount(), 3);

  YImageBW8 big(300, 300);
  findtest::FillBackground(big, 60, 2);
  findtest::DrawPattern(big, 150, 150, 0, 1, 70);
  YROIBW8 bigPattern(&big, 70, 70, 160, 160);
  YFind h;
  h.SetCoarseStage(4);
  h.Learn(&bigPattern);
  ASSERT_EQ(h.GetLearnt(), 1) << YGetError();
  ASSERT_EQ(h.GetTopLevel(), 4);
  const int want[] = {1024, 362, 128, 45, 16};
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(h.GetLevel(i).FeatureBudget, want[i]) << i;
  // The coarsest level takes every edge pixel; the others stay near budget.
  EXPECT_LE(static_cast<int>(h.GetLevel(0).FeaturePoints.GetNumElements()), 1024 + 200);

  YFind one;
  one.SetCoarseStage(0);
  one.Learn(&bigPattern);
  EXPECT_EQ(one.GetLevelCount(), 1);
  EXPECT_EQ(one.GetLevel(0).Threshold, 0);  // learnt with every edge pixel
}

TEST(FinderLearn, SelfScoreInEveryMode) {
  LearnScene s;
  YROIBW8 pattern(&s.img, 16, 16, 32, 32);
  YImageBW8 inverted(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      *inverted.GetImagePtr(x, y) = static_cast<std::uint8_t>(255 - *s.img.GetImagePtr(x, y));
  YImageBW32 invGrad(64, 64);
  struct Case {
    FND_CONTRAST_MODE mode;
    float inverse;
  } cases[] = {{FND_CONTRAST_NORMAL, -1.0f}, {FND_CONTRAST_INVERSE, 1.0f}, {FND_CONTRAST_ANY, 1.0f}};
  for (const auto& c : cases) {
    YFind f;
    f.SetContrastMode(c.mode);
    f.Learn(&pattern);
    ASSERT_EQ(f.GetLearnt(), 1);
    YFindLevel& L = f.GetLevel(0);
    L.TransformFeaturePoints(0, 1.0f, 4, L.Gradient.GetRowPitch());
    const float self = L.ScoreGradient(&L.Gradient, L.RefX, L.RefY, c.mode, 1);
    // Normal mode scores itself at +1; inverse mode scores its own image at -1.
    EXPECT_NEAR(self, c.mode == FND_CONTRAST_INVERSE ? -1.0f : 1.0f, 1e-5);
    YFind inv;
    inv.Learn(&pattern);
    // The gradient of the inverted image is the negated gradient.
    YImageBW32& g = L.Gradient;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        auto* p = reinterpret_cast<std::int16_t*>(g.GetImagePtr(x, y));
        auto* q = reinterpret_cast<std::int16_t*>(invGrad.GetImagePtr(x, y));
        q[0] = static_cast<std::int16_t>(-p[0]), q[1] = static_cast<std::int16_t>(-p[1]);
      }
    EXPECT_NEAR(L.ScoreGradient(&invGrad, L.RefX, L.RefY, c.mode, 1), c.inverse, 1e-5);
    // The grey score on the level image gives the same at interior points.
    L.TransformFeaturePoints(0, 1.0f, 1, L.Image.GetRowPitch());
    EXPECT_NEAR(L.ScoreGrey(&L.Image, L.RefX, L.RefY, FND_CONTRAST_NORMAL, 1), 1.0f, 1e-5);
    EXPECT_NEAR(L.ScoreGrey(&inverted, L.RefX, L.RefY, FND_CONTRAST_NORMAL, 1), -1.0f, 1e-5);
  }
}

TEST(FinderScore, MarkersOffImageAndOnFlatImage) {
  LearnScene s;
  YROIBW8 pattern(&s.img, 16, 16, 32, 32);
  YFind f;
  f.Learn(&pattern);
  YFindLevel& L = f.GetLevel(0);
  L.TransformFeaturePoints(0, 1.0f, 4, L.Gradient.GetRowPitch());
  EXPECT_EQ(L.ScoreGradient(&L.Gradient, 5, 5, FND_CONTRAST_NORMAL, 1), kFindScoreMarker);
  const float partial = L.ScoreGradient(&L.Gradient, 12, 12, FND_CONTRAST_NORMAL, 0);
  EXPECT_NE(partial, kFindScoreMarker);
  EXPECT_LT(partial, 1.0f);
  YImageBW32 flat(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) *flat.GetImagePtr(x, y) = 0;
  EXPECT_EQ(L.ScoreGradient(&flat, 32, 32, FND_CONTRAST_NORMAL, 1), kFindScoreMarker);
  // Grey scoring at the image border reads nothing outside the image.
  L.TransformFeaturePoints(0, 1.0f, 1, L.Image.GetRowPitch());
  const float edge = L.ScoreGrey(&L.Image, 0, 0, FND_CONTRAST_NORMAL, 0);
  EXPECT_LE(edge, 1.0f);
}

TEST(FinderScore, SameAtEveryVectorLevel) {
  std::mt19937 rng(11);
  YImageBW8 img(48, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) *img.GetImagePtr(x, y) = static_cast<std::uint8_t>(rng());
  YROIBW8 pattern(&img, 12, 12, 24, 24);
  std::vector<float> ref;
  for (auto level : testsupport::SimdLevels()) {
    testsupport::SimdLevelScope scope(level);
    YFind f;
    f.SetCoarseStage(0);
    f.Learn(&pattern);
    ASSERT_EQ(f.GetLearnt(), 1);
    YFindLevel& L = f.GetLevel(0);
    std::vector<float> got;
    for (float a : {0.0f, 0.3f, 2.0f}) {
      L.TransformFeaturePoints(a, 1.1f, 4, L.Gradient.GetRowPitch());
      for (int y = 14; y < 34; y += 3)
        for (int x = 14; x < 34; x += 3) got.push_back(L.ScoreGradient(&L.Gradient, x, y, FND_CONTRAST_NORMAL, 1));
    }
    if (ref.empty()) ref = got;
    else EXPECT_EQ(got, ref) << testsupport::SimdLevelName(level);
  }
}

TEST(FinderLearn, RefusalsLeaveItUnlearnt) {
  YImageBW8 uniform(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) *uniform.GetImagePtr(x, y) = 128;
  YROIBW8 pattern(&uniform, 10, 10, 20, 20);
  YFind f;
  f.Learn(&pattern);
  EXPECT_EQ(YGetError(), 6500);
  EXPECT_EQ(f.GetLearnt(), 0);

  LearnScene s;
  YROIBW8 good(&s.img, 16, 16, 32, 32);
  YImageBW8 zero(64, 64), wrong(30, 30);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) *zero.GetImagePtr(x, y) = 0;
  YFind g;
  g.Learn(&good, &zero);
  EXPECT_EQ(YGetError(), 6500);
  g.Learn(&good, &wrong);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(g.GetLearnt(), 0);
  g.SetMinFeaturePoints(0);
  g.Learn(&good);
  EXPECT_EQ(YGetError(), 1007);
  g.SetMinFeaturePoints(16);
  g.SetFeatureSelection(static_cast<FND_FEATURE_SELECTION>(9));
  EXPECT_EQ(g.GetFeatureSelection(), 9);  // stored unchecked
  g.Learn(&good);
  EXPECT_EQ(YGetError(), 1007);
  YImageBW8 none;
  g.Learn(&none);
  EXPECT_EQ(YGetError(), 1400);
  YOk();
}

TEST(FinderLearn, StrongestKeepsTheBudget) {
  // 40 pixels of magnitude 200 among 1000 of magnitude 10.
  YFindLevel L;
  YImageBW8 region(40, 26);
  YImageBW32 grad(40, 26);
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 40; ++x) {
      auto* g = reinterpret_cast<std::int16_t*>(grad.GetImagePtr(x, y));
      g[0] = (y == 0) ? 200 : 10;
      g[1] = 0;
    }
  L.FeatureBudget = 100;
  L.BuildFeaturePoints(&region, &grad, nullptr, FND_FEATURES_STRONGEST, 0, 0);
  EXPECT_EQ(L.Threshold, 10);
  EXPECT_EQ(L.FeaturePoints.GetNumElements(), 40u);
}

TEST(FinderLearn, RepeatableAndDontCareExcludes) {
  LearnScene s;
  YROIBW8 pattern(&s.img, 16, 16, 32, 32);
  YFind a, b;
  a.Learn(&pattern);
  b.Learn(&pattern);
  b.Learn(&pattern);
  ASSERT_EQ(a.GetLevelCount(), b.GetLevelCount());
  for (int i = 0; i < a.GetLevelCount(); ++i) {
    const auto& la = a.GetLevel(i);
    const auto& lb = b.GetLevel(i);
    ASSERT_EQ(la.FeaturePoints.GetNumElements(), lb.FeaturePoints.GetNumElements());
    EXPECT_EQ(la.NeighbourFactor, lb.NeighbourFactor);
    EXPECT_EQ(la.AngleStep, lb.AngleStep);
  }
  YImageBW8 dc(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) *dc.GetImagePtr(x, y) = x < 32 ? 255 : 0;
  YFind c;
  c.SetFeatureSelection(FND_FEATURES_ALL);
  c.Learn(&pattern, &dc);
  ASSERT_EQ(c.GetLearnt(), 1) << YGetError();
  EXPECT_EQ(c.GetHasDontCare(), 1);
  const auto& L0 = c.GetLevel(0);
  for (unsigned i = 0; i < L0.FeaturePoints.GetNumElements(); ++i)
    EXPECT_LT(L0.RefX + L0.FeaturePoints.GetDataPtr()[i].X, 32);
}

TEST(FinderLearn, AutomaticSelectionsThinToTheBudget) {
  // Magnitude 10 everywhere but 200 at 50 isolated pixels (rows 1, 5, 9, 13
  // and 17, every fourth column from 1) and along all of row 22. Isolated
  // pixels are maxima both ways; the row only across it.
  YImageBW8 region(40, 26);
  YImageBW32 grad(40, 26);
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool strong = (y < 20 && x % 4 == 1 && y % 4 == 1) || y == 22;
      auto* g = reinterpret_cast<std::int16_t*>(grad.GetImagePtr(x, y));
      g[0] = 0;
      g[1] = static_cast<std::int16_t>(strong ? 200 : 10);
    }
  struct Probe {
    unsigned index;
    int x, y;
  };
  struct Case {
    FND_FEATURE_SELECTION selection;
    int budget;
    unsigned count;
    std::vector<Probe> probes;
  } cases[] = {
      // 90 strong pixels, every third kept.
      {FND_FEATURES_AUTO, 30, 30, {{0, 1, 1}, {16, 33, 17}, {29, 37, 22}}},
      // The row is no maximum along it: 50 points, the first 30 kept.
      {FND_FEATURES_AUTO_MAXIMA, 30, 30, {{0, 1, 1}, {29, 37, 9}}},
      // 90 maxima along one axis, every second kept.
      {FND_FEATURES_AUTO_XY_MAXIMA, 45, 45, {{0, 1, 1}, {44, 38, 22}}},
      // Under the budget everything stays.
      {FND_FEATURES_AUTO_XY_MAXIMA, 100, 90, {{0, 1, 1}, {89, 39, 22}}},
  };
  for (const auto& c : cases) {
    YFindLevel L;
    L.FeatureBudget = c.budget;
    L.BuildFeaturePoints(&region, &grad, nullptr, c.selection, 0, 0);
    // The threshold comes from the magnitude histogram and splits its two modes.
    EXPECT_GE(L.Threshold, 10) << c.selection;
    EXPECT_LT(L.Threshold, 200) << c.selection;
    ASSERT_EQ(L.FeaturePoints.GetNumElements(), c.count) << c.selection << " budget " << c.budget;
    for (const Probe& probe : c.probes) {
      const YFeaturePoint& p = L.FeaturePoints[probe.index];
      EXPECT_EQ(p.X, probe.x) << c.selection << " point " << probe.index;
      EXPECT_EQ(p.Y, probe.y) << c.selection << " point " << probe.index;
      EXPECT_EQ(p.GY, 200);
    }
  }
}
