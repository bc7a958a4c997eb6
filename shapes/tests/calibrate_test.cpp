// Landmarks, the walk over dot grids and the fit of every model family.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "YShape.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YUnits.h"

namespace {

// Checks the walk over dot grids and the model fit against positions that are known beforehand.
// Landmarks are either laid out by hand or projected through a model world with chosen parameters;
// RebuildGrid then gives bare dots their world positions, and Calibrate fits a model to the pairs.
// A walk has to come before the fit when the dots were added without world points. Refused walks,
// singular fits and the files of landmarks and samples are covered as well.
constexpr float kDefault = std::numeric_limits<float>::max();

struct ShapeCalibrate : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    // Clears an error left by an earlier test, since these tests read YGetError directly.
    YOk();
  }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
};

// A cols x rows dot grid of the given pitch seen through `model`, added as bare points.
void AddDots(YWorld& w, YWorld& model, int cols, int rows, float pitch) {
  // The dot at column cols / 2 and row rows / 2 falls on the world origin, and world y decreases
  // as j grows.
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i)
      w.AddPoint(model.WorldToSensor(YPoint((i - cols / 2) * pitch, (rows / 2 - j) * pitch)));
}

TEST_F(ShapeCalibrate, ThreeByThreeGridFromTheCentre) {
  YWorld w;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) w.AddPoint(YPoint(100 + 20.0f * i, 100 + 20.0f * j));
  EXPECT_EQ(w.RebuildGrid(5, 5, 0xFFFFFFFFu, YPoint(50, 60), 1), 9u);
  EXPECT_EQ(w.GetSelectedLandmark(), 4);
  const YLandmark* L = w.GetLandmarks().GetDataPtr();
  for (int k = 0; k < 9; ++k) {
    EXPECT_TRUE(L[k].placed) << k;
    // Dot 0 is one step left of and above the centre, so its world point is (50 - 5, 60 + 5) =
    // (45, 65).
    EXPECT_EQ(L[k].world.x, 50 + 5.0f * (k % 3 - 1)) << k;
    EXPECT_EQ(L[k].world.y, 60 - 5.0f * (k / 3 - 1)) << k;  // direct: world y up
  }
  // Neighbour 0 lies towards +x and neighbour 1 towards +y in the sensor, where y runs down: dots
  // 5 and 7.
  EXPECT_EQ(L[4].words.neighbour[0], 5);
  EXPECT_EQ(L[4].words.neighbour[1], 7);
}

TEST_F(ShapeCalibrate, WalksThatCannotStart) {
  YWorld w;
  w.AddPoint(YPoint(0, 0));
  EXPECT_EQ(w.RebuildGrid(1, 1, 0xFFFFFFFFu, YPoint(0, 0), 1), 0u);  // one dot
  EXPECT_EQ(w.GetSelectedLandmark(), -1);
  w.AddPoint(YPoint(5, 5));
  // The step is (5, 5); neither component is larger, so no grid direction can be chosen.
  EXPECT_EQ(w.RebuildGrid(1, 1, 0, YPoint(0, 0), 1), 0u);  // nearest on a diagonal
  w.EmptyLandmarks();
  w.AddPoint(YPoint(3, 3));
  w.AddPoint(YPoint(3, 3));
  EXPECT_EQ(w.RebuildGrid(1, 1, 0, YPoint(0, 0), 1), 0u);  // coincident
}

TEST_F(ShapeCalibrate, CoincidentDotsInAGridLinkNothingFurther) {
  YWorld w;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) w.AddPoint(YPoint(10.0f * i, 10.0f * j));
  w.AddPoint(YPoint(10, 10));  // a second dot on top of one
  const unsigned placed = w.RebuildGrid(1, 1, 0, YPoint(0, 0), 0);
  // Both dots of the pair can be linked from the same neighbour, the higher index overwriting the
  // lower in its word, so only a lower bound is checked.
  EXPECT_GE(placed, 15u);
  for (unsigned i = 0; i < w.GetNumLandmarks(); ++i) {
    EXPECT_TRUE(std::isfinite(w.GetLandmarks().GetDataPtr()[i].world.x));
    // There are 17 dots, so a valid index is at most 16; -1 for no neighbour passes too.
    for (int d = 0; d < 4; ++d) EXPECT_LT(w.GetLandmarks().GetDataPtr()[i].words.neighbour[d], 17);
  }
}

TEST_F(ShapeCalibrate, LargeGridWalksCalibratesAndDrawsWithoutDeepRecursion) {
  YWorldShape w;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i) w.AddPoint(YPoint(5.0f * i + 3, 5.0f * j + 4));
  // A depth-first walk can get nearly as deep as the number of dots, which is why the grid is this
  // large.
  EXPECT_EQ(w.RebuildGrid(1, 1, 0, YPoint(0, 0), 0), 10000u);
  EXPECT_EQ(w.GetLandmarks().GetDataPtr()[9999].world.x, 99);
  EXPECT_EQ(w.GetLandmarks().GetDataPtr()[9999].world.y, 99);
  w.SetSensorSize(512, 512);
  w.Calibrate(INS_SCALED | INS_INVERSE);
  EXPECT_EQ(YGetError(), 0);
  // Dots are 5 pixels and 1 world unit apart, so the resolution is 5 pixels per unit.
  EXPECT_NEAR(w.GetXResolution(), 5, 1e-4);
  EXPECT_NEAR(w.GetRatio(), 1, 1e-4);
  EXPECT_NEAR(w.WorldToSensor(YPoint(0, 0)).x, 3, 1e-3);
  HDC dc = lumarix::platform::CreateRasterDC(8, 8);
  lumarix::platform::SetRecording(dc, true);
  w.DrawGrid(dc);
  // Joining 10000 dots takes at least 9999 links, each drawn with two calls or more.
  EXPECT_GE(lumarix::platform::RecordedCalls(dc).size(), 2u * 9999);
  DeleteDC(dc);
}

TEST_F(ShapeCalibrate, JitteredTurnedGridsPlaceEveryDot) {
  // With and without a far stray dot (which stretches the box the walk
  // indexes the dots in): every grid dot gets its own grid position.
  for (bool stray : {false, true}) {
    SCOPED_TRACE(stray);
    YWorld w;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-0.6f, 0.6f);
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    for (int j = 0; j < 30; ++j)
      for (int i = 0; i < 30; ++i) {
        // Two neighbours can differ by up to 1.2 per axis from the pitch of 12, well within the
        // half step that the walk's rounding allows.
        const float x = 12.0f * i + jitter(rng), y = 12.0f * j + jitter(rng);
        w.AddPoint(YPoint(200 + c * x - s * y, 100 + s * x + c * y));
      }
    // The stray stretches the index cells to some 32000 wide, so the grid falls into very few of
    // them. Their count passes the list limit of 256 and the walk scans every dot instead.
    if (stray) w.AddPoint(YPoint(1e6f, -1e6f));
    // Dot 465 is row 15, column 15 and starts at (15, 15), so dot k must land on (k % 30, k / 30).
    // The count of 900 leaves out the stray.
    EXPECT_EQ(w.RebuildGrid(1, 1, 15 * 30 + 15, YPoint(15, 15), 0), 900u);
    for (int k = 0; k < 900; ++k) {
      const YLandmark& l = w.GetLandmarks().GetDataPtr()[k];
      ASSERT_TRUE(l.placed) << k;
      EXPECT_EQ(l.world.x, k % 30) << k;
      EXPECT_EQ(l.world.y, k / 30) << k;
    }
  }
}

TEST_F(ShapeCalibrate, MomentsOfTheLandmarks) {
  YWorld w;
  EXPECT_EQ(w.SensorPointsGravityCenter().x, 0);
  w.AddLandmark(YPoint(0, 0), YPoint(1, 1));
  w.AddLandmark(YPoint(4, 2), YPoint(3, 1));
  float xx, xy, yy;
  const YPoint g = w.SensorPointsMoments(xx, xy, yy);
  EXPECT_EQ(g.x, 2);
  // Divided by n: (4 + 4) / 2 = 4, where n - 1 would give 8.
  EXPECT_EQ(xx, 4);
  EXPECT_EQ(xy, 2);
  EXPECT_EQ(yy, 1);
  EXPECT_EQ(w.WorldPointsGravityCenter().x, 2);
}

struct FitCase {
  const char* name;
  float angle, tiltX, tiltY, perspective, k;
  unsigned modes;  // of the model and of the fit
};

TEST_F(ShapeCalibrate, FitsReturnTheModelTheLandmarksCameFrom) {
  const FitCase cases[] = {
      {"scaled and skewed", 12, 0, 0, 0, 0, INS_SCALED | INS_SKEWED},
      {"scaled and skewed, inverse", -7, 0, 0, 0, 0, INS_SCALED | INS_SKEWED | INS_INVERSE},
      {"tilted", 12, 8, -5, 0.002f, 0, INS_SCALED | INS_SKEWED | INS_TILTED},
      {"distorted", 5, 0, 0, 0, 4e-7f, INS_SCALED | INS_SKEWED | INS_DISTORTED},
      {"distorted, inverse", 5, 0, 0, 0, 4e-7f, INS_SCALED | INS_SKEWED | INS_DISTORTED | INS_INVERSE},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    YWorld model;
    model.SetSensor(640, 480, 64, 0, 300, 250, c.angle, c.tiltX, c.tiltY, c.perspective, c.k, 0, 320, 240, c.modes);
    YWorld w;
    // The optical centre is given to w as the model has it; no check below asks the fit to find
    // it.
    w.SetOpticalCenter(320, 240);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (int j = -10; j <= 10; ++j)
      for (int i = -10; i <= 10; ++i) {
        const YPoint world(2.5f * i + jitter(rng), 2.0f * j + jitter(rng));
        // Jitter moves the world point before it is projected, so each pair fits the model exactly
        // and what remains is the error of the fit.
        w.AddLandmark(model.WorldToSensor(world), world);
      }
    w.Calibrate(c.modes);
    ASSERT_EQ(YGetError(), 0);
    double worst = 0;
    for (unsigned i = 0; i < w.GetNumLandmarks(); ++i) {
      const YLandmark& l = w.GetLandmarks().GetDataPtr()[i];
      worst = std::fmax(worst, l.sensor.Distance(w.WorldToSensor(l.world)));
    }
    EXPECT_LT(worst, 0.01);
    // 640 pixels over a field of 64 units.
    EXPECT_NEAR(w.GetXResolution(), 10, 1e-3);
    EXPECT_NEAR(w.GetAngle(), c.angle, 1e-2);
    EXPECT_NEAR(w.GetCenterX(), 300, 1e-2);
    EXPECT_NEAR(w.GetCenterY(), 250, 1e-2);
    EXPECT_NEAR(w.GetRatio(), (c.modes & INS_INVERSE) ? 1 : -1, 1e-4);
    if (c.modes & INS_DISTORTED) {
      // The strength is about 4e-7, so the tolerance is 1% of it; a fixed one such as 1e-4 would
      // accept zero.
      EXPECT_NEAR(w.GetDistortionStrength(), c.k, c.k * 1e-2);
    }
    if (c.modes & INS_TILTED) {
      EXPECT_NEAR(w.GetTiltXAngle(), c.tiltX, 0.05);
      EXPECT_NEAR(w.GetTiltYAngle(), c.tiltY, 0.05);
    }
  }
}

TEST_F(ShapeCalibrate, DotGridThroughTheWalkCalibrates) {
  YWorld model;
  model.SetSensor(640, 480, 64, 0, kDefault, kDefault, 3, 0, 0, 0, 0, 0, kDefault, kDefault, INS_SCALED | INS_SKEWED);
  YWorld w;
  AddDots(w, model, 20, 20, 2.0f);
  // Row 10, column 10 is dot 210, where AddDots puts (0, 0).
  const unsigned start = 10 * 20 + 10;  // the dot at the world origin
  EXPECT_EQ(w.RebuildGrid(2, 2, start, YPoint(0, 0), 1), 400u);
  w.SetSensorSize(640, 480);
  w.Calibrate(INS_SCALED | INS_SKEWED);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_NEAR(w.GetXResolution(), 10, 1e-3);
  EXPECT_NEAR(w.GetAngle(), 3, 1e-3);
  const YPoint o = w.WorldToSensor(YPoint(0, 0));
  // With kDefault as centre the model is centred on the sensor: (640 - 1) / 2 = 319.5 and (480 -
  // 1) / 2 = 239.5.
  EXPECT_NEAR(o.x, 319.5, 1e-2);
  EXPECT_NEAR(o.y, 239.5, 1e-2);
}

TEST_F(ShapeCalibrate, SingularFitKeepsTheCalibration) {
  YWorld w;
  w.SetSensor(640, 480, 64, 0, 300, 250, 10, 0, 0, 0, 0, 0, kDefault, kDefault, INS_SCALED | INS_SKEWED);
  // All the points lie on one line, which leaves the model undetermined across it.
  for (int i = 0; i < 10; ++i) w.AddLandmark(YPoint(10.0f * i, 10.0f * i), YPoint(1.0f * i, 1.0f * i));
  const YPoint before = w.WorldToSensor(YPoint(1, 2));
  w.Calibrate(INS_SCALED | INS_SKEWED);
  EXPECT_EQ(YGetError(), 1050);
  const YPoint after = w.WorldToSensor(YPoint(1, 2));
  // Exact equality is meant: a failed fit must leave the old coefficients untouched.
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
  EXPECT_EQ(w.GetCalibrationModes(), unsigned{INS_SCALED | INS_SKEWED});
  YWorld empty;
  // No landmarks at all is reported with the same error, and the world stays raw.
  empty.Calibrate(INS_SCALED);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(empty.GetCalibrationModes(), unsigned{INS_RAW});
}

TEST_F(ShapeCalibrate, LandmarkAndSampleVectorFiles) {
  TraceCapture trace(Y_TRACE_SILENT);
  testsupport::TempFile file;
  YLandmarksVector v;
  YWorld w;
  w.AddLandmark(YPoint(1, 2), YPoint(3, 4));
  w.AddLandmark(YPoint(5, 6), YPoint(7, 8), 0.5f, 1.5f, 2.5f, nullptr);
  w.GetLandmarks().Save(file.c_str());
  const auto bytes = testsupport::ReadAll(file.path);
  // Eight bytes precede the elements, then 36 for each landmark.
  ASSERT_EQ(bytes.size(), 4 + 4 + 2 * 36u);
  EXPECT_EQ(bytes[1], 0x11);
  v.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(v.GetNumElements(), 2u);
  EXPECT_EQ(v[0].world.y, 4);
  EXPECT_EQ(v[0].placed, 1);
  EXPECT_EQ(v[1].placed, 0);
  // Measures are stored through the same four words as neighbour indices, so this shows that their
  // bits survive.
  EXPECT_EQ(v[1].words.measure.value[2], 2.5f);
  YSampledPointsVector samples;
  YSampledPoint p;
  p.point = YPoint(9, 10), p.valid = 1;
  samples.AddElement(p);
  samples.Save(file.c_str());
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 4 + 4 + 16u);
  YSampledPointsVector back;
  back.Load(file.c_str());
  EXPECT_EQ(back[0].point.x, 9);
  EXPECT_EQ(back[0].valid, 1);
  v.Load(file.c_str());  // a sample file is not a landmark file
  // Both files hold plain vectors, so the type must be told from the header, not from the size.
  EXPECT_EQ(YGetError(), 1105);
}

}  // namespace
