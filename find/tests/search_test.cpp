#include <gtest/gtest.h>

#include <cmath>

#include "FindFixtures.h"
#include "TempFiles.h"
#include "YError.h"
#include "YFind.h"
#include "YUnits.h"
#include "finder/Peak.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Learns the pattern (half-size 20) drawn upright at (60, 60) in a 120 x 120 image.
struct Model {
  YImageBW8 img{120, 120};
  YFind f;
  Model() {
    findtest::FillBackground(img, 70, 5);
    findtest::DrawPattern(img, 59.5, 59.5, 0, 1, 20);
    YROIBW8 pattern(&img, 34, 34, 52, 52);
    f.Learn(&pattern);
  }
};

struct UnitScope {
  Y_ANGLE_UNITS unit = YGetAngleUnit();
  UnitScope() { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  ~UnitScope() { YSetAngleUnit(unit); }
};

}  // namespace

TEST(FinderSearch, NotLearntAndVoidRegion) {
  YFind f;
  YImageBW8 img(50, 50);
  f.Find(&img);
  EXPECT_EQ(YGetError(), 6000);
  EXPECT_EQ(f.GetNumInstances(), 0u);
  Model m;
  ASSERT_EQ(m.f.GetLearnt(), 1);
  YImageBW8 none;
  m.f.Find(&none);
  EXPECT_EQ(YGetError(), 1400);
  EXPECT_EQ(m.f.GetLearnt(), 1);
  YOk();
}

TEST(FinderSearch, FindsItselfExactly) {
  Model m;
  ASSERT_EQ(m.f.GetLearnt(), 1);
  for (int strong : {1, 0}) {
    m.f.SetStrongMaxima(strong);
    m.f.Find(&m.img);
    ASSERT_EQ(m.f.GetNumInstances(), 1u) << strong;
    EXPECT_NEAR(m.f.GetCenterX(), 59.5f, 1e-3) << strong;
    EXPECT_NEAR(m.f.GetCenterY(), 59.5f, 1e-3) << strong;
    EXPECT_NEAR(m.f.GetScore(), 1.0f, 1e-5) << strong;
    EXPECT_EQ(m.f.GetAngle(), 0.0f);
    EXPECT_EQ(m.f.GetScale(), 1.0f);
  }
}

TEST(FinderSearch, RotatedAndScaledCopyToSubSampleAccuracy) {
  // Model pixels only approximate where an edge lies. The model is drawn
  // slanted and off the pixel grid so that its edges cross every sub-pixel
  // phase, as edges in camera images do; edges all lying on pixel
  // boundaries would leave equal twin maxima (dropped by the selection) and
  // shift every kept point the same way, which biases scale and position.
  UnitScope degrees;
  constexpr double kModelAngle = 7 * kPi / 180, kTurn = 30 * kPi / 180, kScale = 1.15, kSigma = 0.8;
  constexpr double mx = 59.3, my = 59.8;  // drawing centre in the model image
  YImageBW8 img(120, 120);
  findtest::FillBackground(img, 70, 5);
  findtest::DrawOpticalPattern(img, mx, my, kModelAngle, 1, 20, kSigma);
  YFind f;
  YROIBW8 pattern(&img, 34, 34, 52, 52);  // centre (59.5, 59.5)
  f.Learn(&pattern);
  ASSERT_EQ(f.GetLearnt(), 1);
  f.SetAngleTolerance(45);
  f.SetScaleTolerance(0.25f);
  f.SetInterpolate(1);
  const struct { double x, y; } placements[] = {{111.3, 93.6}, {110.8, 94.1}, {111.6, 93.3}};
  // The weak climb (axis neighbours only) reaches the same peak: before
  // interpolating it scores the rest of the neighbourhood.
  for (int strong : {1, 0}) {
    f.SetStrongMaxima(strong);
    for (const auto& at : placements) {
      YImageBW8 scene(220, 200);
      findtest::FillBackground(scene, 70, 9);
      findtest::DrawOpticalPattern(scene, at.x, at.y, kModelAngle + kTurn, kScale, 20, kSigma);
      f.Find(&scene);
      ASSERT_GE(f.GetNumInstances(), 1u);
      // Where the pattern region's centre lands in the scene.
      const double ox = 59.5 - mx, oy = 59.5 - my;
      const double ex = at.x + kScale * (std::cos(kTurn) * ox - std::sin(kTurn) * oy);
      const double ey = at.y + kScale * (std::sin(kTurn) * ox + std::cos(kTurn) * oy);
      const auto where = testing::Message() << at.x << ", " << at.y << (strong ? " strong" : " weak");
      EXPECT_NEAR(f.GetAngle(), 30.0, 0.5) << where;
      EXPECT_NEAR(f.GetScale(), kScale, 0.01 * kScale) << where;
      EXPECT_LE(std::hypot(f.GetCenterX() - ex, f.GetCenterY() - ey), 0.5) << where;
      EXPECT_LE(f.GetScore(), 1.0f);
      EXPECT_GT(f.GetScore(), 0.9f);
    }
  }
}

TEST(FinderSearch, MaxInstancesAndMinScore) {
  Model m;
  YImageBW8 scene(260, 130);
  findtest::FillBackground(scene, 70, 4);
  findtest::DrawPattern(scene, 60, 64, 0, 1, 20);
  findtest::DrawPattern(scene, 190, 62, 0, 1, 20);
  // Lower contrast on the second copy makes it the weaker one.
  for (int y = 30; y < 100; ++y)
    for (int x = 150; x < 230; ++x) {
      auto* p = scene.GetImagePtr(x, y);
      *p = static_cast<std::uint8_t>(70 + (*p - 70) * 3 / 4);
    }
  m.f.Find(&scene);
  EXPECT_EQ(m.f.GetNumInstances(), 1u);
  m.f.SetMaxInstances(2);
  m.f.Find(&scene);
  ASSERT_EQ(m.f.GetNumInstances(), 2u);
  EXPECT_NEAR(m.f.GetCenterX(), 60.0f, 1.0f);
  const float first = m.f.GetScore();
  m.f.SelectInstance(1);
  EXPECT_NEAR(m.f.GetCenterX(), 190.0f, 1.0f);
  EXPECT_LE(m.f.GetScore(), first);
  // Selecting past the count keeps the current instance.
  m.f.SelectInstance(5);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_NEAR(m.f.GetCenterX(), 190.0f, 1.0f);
  YOk();
  m.f.SetMaxInstances(0);  // taken as one
  m.f.Find(&scene);
  EXPECT_EQ(m.f.GetNumInstances(), 1u);
  m.f.SetMaxInstances(2);
  m.f.SetMinScore(0.999f);
  m.f.Find(&scene);
  EXPECT_EQ(m.f.GetNumInstances(), 0u);
}

TEST(FinderSearch, SelectionIndependentOfOrder) {
  Model m;
  YImageBW8 scene(260, 130);
  findtest::FillBackground(scene, 70, 4);
  findtest::DrawPattern(scene, 60, 64, 0, 1, 20);
  findtest::DrawPattern(scene, 190, 62, 0, 1, 20);
  m.f.SetMaxInstances(3);
  m.f.Find(&scene);
  ASSERT_GE(m.f.GetNumInstances(), 2u);
  m.f.SelectInstance(1);
  const float x1 = m.f.GetCenterX(), y1 = m.f.GetCenterY();
  m.f.SelectInstance(0);
  m.f.SelectInstance(1);
  EXPECT_EQ(m.f.GetCenterX(), x1);
  EXPECT_EQ(m.f.GetCenterY(), y1);
}

TEST(FinderSearch, RegionTooSmallGivesNothing) {
  Model m;
  YImageBW8 tiny(12, 12);
  findtest::FillBackground(tiny, 70, 1);
  m.f.Find(&tiny);
  EXPECT_EQ(m.f.GetNumInstances(), 0u);
  EXPECT_EQ(m.f.GetScore(), -1.0f);
}

TEST(FinderSearch, SubRegionReportsTopImageCoordinates) {
  Model m;
  YImageBW8 scene(300, 200);
  findtest::FillBackground(scene, 70, 2);
  findtest::DrawPattern(scene, 200.5, 120.5, 0, 1, 20);
  YROIBW8 region(&scene, 130, 60, 140, 120);
  m.f.Find(&region);
  ASSERT_EQ(m.f.GetNumInstances(), 1u);
  EXPECT_NEAR(m.f.GetCenterX(), 200.5f, 1e-3);
  EXPECT_NEAR(m.f.GetCenterY(), 120.5f, 1e-3);
}


namespace {

// Fills the score cache with f(x, y, angle, scale) over -1..1 in every dimension.
template <class F>
void FillCache(YArray<float>& cells, F f) {
  cells.SetRange(-1, 3, -1, 3, -1, 3, -1, 3);
  for (int s = -1; s <= 1; ++s)
    for (int a = -1; a <= 1; ++a)
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) *cells.GetSafeElement(x, y, a, s) = f(x, y, a, s);
}

}  // namespace

TEST(FinderPeak, RecoversTheVertexOfAQuadraticPeak) {
  // Peak at (x, y, angle, scale) = p with curvatures k and an optional
  // coupling between x and angle (a rotation about an off-centre point).
  struct Case {
    const char* label;
    float p[4];
    float k[4];
    float coupling;
  } cases[] = {
      {"centred", {0, 0, 0, 0}, {0.02f, 0.03f, 0.04f, 0.05f}, 0},
      {"off centre in every dimension", {0.3f, -0.2f, 0.45f, -0.4f}, {0.02f, 0.03f, 0.04f, 0.05f}, 0},
      {"x coupled to angle", {-0.25f, 0.1f, 0.35f, 0.15f}, {0.04f, 0.03f, 0.04f, 0.05f}, 0.02f},
  };
  for (const auto& c : cases) {
    YArray<float> cells;
    FillCache(cells, [&](int x, int y, int a, int s) {
      const float d[4] = {x - c.p[0], y - c.p[1], a - c.p[2], s - c.p[3]};
      float v = 1.0f + c.coupling * d[0] * d[2];
      for (int i = 0; i < 4; ++i) v -= c.k[i] * d[i] * d[i];
      return v;
    });
    float ds = 9, da = 9, dy = 9, dx = 9;
    const float v = InterpolateScorePeak(&cells, &ds, &da, &dy, &dx);
    EXPECT_NEAR(dx, c.p[0], 2e-3) << c.label;
    EXPECT_NEAR(dy, c.p[1], 2e-3) << c.label;
    EXPECT_NEAR(da, c.p[2], 2e-3) << c.label;
    EXPECT_NEAR(ds, c.p[3], 2e-3) << c.label;
    EXPECT_NEAR(v, 1.0f, 1e-4) << c.label;
  }
}

TEST(FinderPeak, MissingCellsFreezeTheirDimension) {
  // The cells right of the centre were never scored (the model left the
  // image there): x stays on the centre, the other offsets are still found
  // and the value is the one at x = 0.
  const float p[4] = {0.3f, -0.2f, 0.25f, -0.1f};
  YArray<float> cells;
  FillCache(cells, [&](int x, int y, int a, int s) {
    if (x == 1) return kFindScoreMarker;
    return 1.0f - 0.04f * ((x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]) + (a - p[2]) * (a - p[2]) +
                           (s - p[3]) * (s - p[3]));
  });
  float ds = 9, da = 9, dy = 9, dx = 9;
  const float v = InterpolateScorePeak(&cells, &ds, &da, &dy, &dx);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_NEAR(dy, p[1], 1e-4);
  EXPECT_NEAR(da, p[2], 1e-4);
  EXPECT_NEAR(ds, p[3], 1e-4);
  EXPECT_NEAR(v, 1.0f - 0.04f * p[0] * p[0], 1e-4);
  // A flat cache has no vertex anywhere.
  FillCache(cells, [](int, int, int, int) { return 0.5f; });
  EXPECT_EQ(InterpolateScorePeak(&cells, &ds, &da, &dy, &dx), 0.5f);
  EXPECT_EQ(ds, 0.0f);
  EXPECT_EQ(da, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  EXPECT_EQ(dx, 0.0f);
}
