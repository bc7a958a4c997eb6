#include <gtest/gtest.h>

#include <cmath>

#include "FindFixtures.h"
#include "TempFiles.h"
#include "YError.h"
#include "YFind.h"
#include "YUnits.h"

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
  m.f.Find(&m.img);
  ASSERT_EQ(m.f.GetNumInstances(), 1u);
  EXPECT_NEAR(m.f.GetCenterX(), 59.5f, 1e-3);
  EXPECT_NEAR(m.f.GetCenterY(), 59.5f, 1e-3);
  EXPECT_NEAR(m.f.GetScore(), 1.0f, 1e-5);
  EXPECT_EQ(m.f.GetAngle(), 0.0f);
  EXPECT_EQ(m.f.GetScale(), 1.0f);
}

TEST(FinderSearch, RotatedAndScaledCopy) {
  UnitScope degrees;
  Model m;
  ASSERT_EQ(m.f.GetLearnt(), 1);
  YImageBW8 scene(220, 200);
  findtest::FillBackground(scene, 70, 9);
  findtest::DrawPattern(scene, 111.3, 93.6, 30 * kPi / 180, 1.15, 20);
  m.f.SetAngleTolerance(45);
  m.f.SetScaleTolerance(0.25f);
  m.f.SetInterpolate(1);
  m.f.Find(&scene);
  ASSERT_GE(m.f.GetNumInstances(), 1u);
  EXPECT_NEAR(m.f.GetAngle(), 30.0f, 0.5f);
  // Scale and position land within one level-0 scale step and one pixel.
  EXPECT_NEAR(m.f.GetScale(), 1.15f, 0.08f);
  EXPECT_NEAR(m.f.GetCenterX(), 111.3f, 1.0f);
  EXPECT_NEAR(m.f.GetCenterY(), 93.6f, 1.0f);
  EXPECT_LE(m.f.GetScore(), 1.0f);
  EXPECT_GT(m.f.GetScore(), 0.8f);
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

