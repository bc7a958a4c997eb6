// The world calibration: SetSensor, every model's conversions both ways,
// their derivatives, the caller's routines and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "TraceCapture.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

// Sets up YWorld calibrations and checks point conversions between world and sensor. Most tests
// configure a world through SetSensor, often by way of Make and a row of kModels, then compare
// results with exact numbers, with the trip back or with finite differences. Others install plain
// functions as the calibration, change the modes of a configured world, or pass its state through
// a file. The angle unit and the call counters live outside the worlds, so they are set before the
// calls that depend on them.
constexpr float kWorldDefault = std::numeric_limits<float>::max();

// The angles in kModels, such as 12 and -20, are degrees, so the unit must be in place before
// SetSensor runs. TearDown sets revolutions, which keeps degrees from leaking into later tests of
// the same process.
struct ShapeWorld : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YOk();
  }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
};

TEST_F(ShapeWorld, NewWorldIsRaw) {
  YWorld w;
  const YPoint p = w.WorldToSensor(YPoint(12.5f, -3));
  EXPECT_EQ(p.x, 12.5f);
  EXPECT_EQ(p.y, -3);
  EXPECT_EQ(w.SensorToWorld(p).x, 12.5f);
  EXPECT_EQ(w.GetFieldWidth(), 512);
}

TEST_F(ShapeWorld, SetSensorDefaults) {
  YWorld w;
  w.SetSensor(640, 480, 0, 0, kWorldDefault, kWorldDefault, 0, 0, 0, 0, 0, 0, kWorldDefault, kWorldDefault, 0);
  EXPECT_EQ(w.GetCenterX(), 319.5f);
  EXPECT_EQ(w.GetCenterY(), 239.5f);
  YPoint p = w.WorldToSensor(YPoint(0, 1));
  EXPECT_EQ(p.x, 319.5f);
  // Without INS_INVERSE world y points up while sensor rows count down: 239.5 - 1 = 238.5.
  EXPECT_EQ(p.y, 238.5f);
  w.SetSensor(640, 480, 0, 0, kWorldDefault, kWorldDefault, 0, 0, 0, 0, 0, 0, kWorldDefault, kWorldDefault, INS_RAW);
  EXPECT_EQ(w.GetCenterX(), 0);
  EXPECT_EQ(w.GetCenterY(), 479);
  p = w.WorldToSensor(YPoint(3, 4));
  EXPECT_EQ(p.x, 3);  // raw ignores the origin
  EXPECT_EQ(p.y, 4);
  for (unsigned inverse : {0u, unsigned{INS_INVERSE}}) {
    w.SetSensor(640, 480, 64, 0, kWorldDefault, kWorldDefault, 0, 0, 0, 0, 0, 0, kWorldDefault, kWorldDefault, inverse);
    // 640 pixels across a field 64 wide give 10 pixels per unit. The field height of 0 makes y
    // follow x, and the axis direction shows only in the sign of the ratio.
    EXPECT_EQ(w.GetXResolution(), 10);
    EXPECT_TRUE(w.GetCalibrationModes() & INS_SCALED);
    EXPECT_EQ(w.GetRatio(), inverse ? 1 : -1);
    EXPECT_EQ(w.GetYResolution(), 10);
    EXPECT_EQ(w.GetDirect(), inverse ? 0 : 1);
  }
}

struct Model {
  const char* name;
  float fieldWidth, fieldHeight, angle, tiltX, tiltY, perspective, k;
  unsigned modes;
};

// A zero field width leaves the model unscaled. The "scaled" row has unequal resolutions, 640 / 64
// = 10 against 480 / 60 = 8. The record test picks its model by index, so inserting or reordering
// rows changes what it covers.
const Model kModels[] = {
    {"raw", 0, 0, 0, 0, 0, 0, 0, INS_RAW},
    {"centred inverse", 0, 0, 0, 0, 0, 0, 0, INS_INVERSE},
    {"centred direct", 0, 0, 0, 0, 0, 0, 0, 0},
    {"scaled", 64, 60, 0, 0, 0, 0, 0, 0},
    {"affine", 64, 0, 12, 0, 0, 0, 0, INS_INVERSE},
    {"perspective", 64, 0, 12, 8, -5, 0.002f, 0, 0},
    {"radial scaled", 64, 0, 0, 0, 0, 0, 5e-7f, 0},
    {"radial affine", 64, 0, -20, 0, 0, 0, 4e-7f, INS_INVERSE},
    {"radial perspective", 64, 0, 12, 8, -5, 0.002f, -3e-7f, 0},
    {"centred distorted", 0, 0, 0, 0, 0, 0, 5e-7f, 0},
};

// The centre (300, 250) and the optical centre (330, 230) differ from each other and from the
// sensor's middle, so swapping or ignoring one of them changes the results.
void Make(YWorld& w, const Model& m) {
  w.SetSensor(640, 480, m.fieldWidth, m.fieldHeight, 300, 250, m.angle, m.tiltX, m.tiltY, m.perspective, m.k, 0, 330,
              230, m.modes);
}

TEST_F(ShapeWorld, EveryModelRoundTrips) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    YWorld w;
    Make(w, m);
    double worst = 0;
    for (int y = 0; y < 480; y += 37)
      for (int x = 0; x < 640; x += 41) {
        // The fractions place each sample between pixels. Starting from the sensor keeps the error
        // in pixels, so one limit fits every model whatever its world scale.
        const YPoint s(x + 0.25f, y + 0.75f);
        const YPoint back = w.WorldToSensor(w.SensorToWorld(s));
        worst = std::fmax(worst, std::fmax(std::fabs(back.x - s.x), std::fabs(back.y - s.y)));
      }
    EXPECT_LT(worst, 1e-4);
  }
}

TEST_F(ShapeWorld, DerivativesMatchFiniteDifferences) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    YWorld w;
    Make(w, m);
    for (const YPoint s : {YPoint(100, 80), YPoint(330, 230), YPoint(600, 400)}) {
      const YPoint p = w.SensorToWorld(s);
      float d[4];
      w.WorldToSensor(p, d[0], d[1], d[2], d[3]);
      // Half a pixel expressed in world units, 0.05 at 10 pixels per unit, so the central
      // difference spans about one pixel.
      const float h = 0.5f / w.GetXResolution();
      const YPoint xp = w.WorldToSensor(YPoint(p.x + h, p.y)), xm = w.WorldToSensor(YPoint(p.x - h, p.y));
      const YPoint yp = w.WorldToSensor(YPoint(p.x, p.y + h)), ym = w.WorldToSensor(YPoint(p.x, p.y - h));
      // Same order as the outputs of WorldToSensor: X by x, X by y, Y by x, Y by y.
      const double fd[4] = {(xp.x - xm.x) / (2.0 * h), (yp.x - ym.x) / (2.0 * h), (xp.y - xm.y) / (2.0 * h),
                            (yp.y - ym.y) / (2.0 * h)};
      // The tolerance grows with the slope: for a derivative of 10 it is 0.002 * 11 = 0.022.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], fd[i], 2e-3 * (1 + std::fabs(fd[i]))) << i;
    }
  }
}

void UserW2S(float x, float y, float& X, float& Y) { X = 2 * x + 1, Y = 3 * y - 1; }
void UserW2SD(float x, float y, float& X, float& Y, float& a, float& b, float& c, float& d) {
  UserW2S(x, y, X, Y);
  a = 2, b = 0, c = 0, d = 3;
}
void UserS2W(float X, float Y, float& x, float& y) { x = (X - 1) / 2, y = (Y + 1) / 3; }

// Each of the first three cases leaves out one routine and must be refused with its own code and
// one trace box, leaving the world raw.
TEST_F(ShapeWorld, UserCalibration) {
  TraceCapture trace;
  struct Case {
    YUserTransform w2s;
    YUserTransformWithDerivatives w2sd;
    YUserTransform s2w;
    Y_ERRORS code;
  } cases[] = {{UserW2S, UserW2SD, nullptr, 1011},
               {nullptr, UserW2SD, UserS2W, 1012},
               {UserW2S, nullptr, UserS2W, 1013},
               {UserW2S, UserW2SD, UserS2W, 0}};
  for (const auto& c : cases) {
    YWorld w;
    w.SetUserCalibration(c.w2s, c.w2sd, c.s2w);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(w.GetCalibrationModes(), c.code ? unsigned{INS_RAW} : unsigned{INS_USER_CALIBRATION});
    const YPoint p = w.WorldToSensor(YPoint(1, 1));
    // Raw returns 1 unchanged; UserW2S gives 2 * 1 + 1 = 3.
    EXPECT_EQ(p.x, c.code ? 1 : 3);
    if (!c.code) {
      EXPECT_EQ(w.SensorToWorld(p).y, 1);
      w.SetRatio(1);  // any Update goes back to the model
      EXPECT_EQ(w.WorldToSensor(YPoint(1, 1)).x, 1);
    }
  }
  EXPECT_EQ(trace.boxes.size(), 3u);
}

// A user calibration's plain routine serves the plain conversion, the
// derivative routine only the form with derivatives.
int g_plainCalls = 0, g_derivativeCalls = 0;
// The offsets 100 and 200 differ so that the result itself tells which routine ran, besides the
// counters.
void CountedW2S(float x, float y, float& X, float& Y) { ++g_plainCalls, X = x + 100, Y = y; }
void CountedW2SD(float x, float y, float& X, float& Y, float& a, float& b, float& c, float& d) {
  ++g_derivativeCalls, X = x + 200, Y = y, a = 1, b = 0, c = 0, d = 1;
}

TEST_F(ShapeWorld, UserCalibrationCallsThePlainRoutineForPlainConversions) {
  YWorld w;
  w.SetUserCalibration(CountedW2S, CountedW2SD, UserS2W);
  g_plainCalls = g_derivativeCalls = 0;
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 2)).x, 101);
  EXPECT_EQ(g_plainCalls, 1);
  EXPECT_EQ(g_derivativeCalls, 0);
  float d[4];
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 2), d[0], d[1], d[2], d[3]).x, 201);
  EXPECT_EQ(g_plainCalls, 1);
  EXPECT_EQ(g_derivativeCalls, 1);
}

// SetCalibrationModes runs Update: the new model serves at once, and an
// installed user calibration gives way to it.
TEST_F(ShapeWorld, SetCalibrationModesRunsUpdate) {
  YWorld w;
  w.SetSensor(640, 480, 64, 0, kWorldDefault, kWorldDefault, 0, 0, 0, 0, 0, 0, kWorldDefault, kWorldDefault,
              INS_INVERSE);
  const YPoint scaled = w.WorldToSensor(YPoint(1, 1));
  EXPECT_NE(scaled.x, 1);
  w.SetCalibrationModes(INS_RAW);
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 1)).x, 1);
  w.SetCalibrationModes(INS_SCALED | INS_INVERSE);
  // The field and centre given to SetSensor survive the spell in raw mode, so restoring the modes
  // restores the same result.
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 1)).x, scaled.x);
  w.SetUserCalibration(UserW2S, UserW2SD, UserS2W);
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 1)).x, 3);
  w.SetCalibrationModes(INS_RAW);
  EXPECT_EQ(w.WorldToSensor(YPoint(1, 1)).x, 1);
  // The inverse direction must switch too: UserS2W would still give (5 - 1) / 2 = 2.
  EXPECT_EQ(w.SensorToWorld(YPoint(5, 5)).x, 5);
}

TEST_F(ShapeWorld, RecordRoundTripsAndVersionOneTakesTheFrameRatio) {
  testsupport::TempFile file;
  YWorld w;
  Make(w, kModels[8]);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  w.Serialize(f, 1, 1);
  std::fclose(f);
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 59u);  // version, frame, 7 fields, ratio, optical centre
  YWorld r;
  f = std::fopen(file.c_str(), "rb");
  r.Serialize(f, 0, 1);
  std::fclose(f);
  ASSERT_EQ(YGetError(), 0);
  const YPoint a = w.WorldToSensor(YPoint(3, -2)), b = r.WorldToSensor(YPoint(3, -2));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // The same record at version 1: the ratio rides in the frame body.
  auto bytes = testsupport::ReadAll(file.path);
  // Byte 0 and the 18 frame bytes are kept, and the ratio moves from behind the seven fields to
  // right after the frame. The length stays 1 + 18 + 4 + 28 + 8 = 59.
  std::vector<unsigned char> v1(bytes.begin(), bytes.begin() + 1 + 18);
  v1[0] = 1, v1[1] = 1;
  unsigned char ratio[4];
  YPutF32(ratio, -0.75f);
  v1.insert(v1.end(), ratio, ratio + 4);
  v1.insert(v1.end(), bytes.begin() + 19, bytes.begin() + 19 + 28);  // modes .. height
  v1.insert(v1.end(), bytes.end() - 8, bytes.end());                 // optical centre
  testsupport::WriteAll(file.path, v1);
  YWorld o;
  f = std::fopen(file.c_str(), "rb");
  o.Serialize(f, 0, 1);
  std::fclose(f);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(o.GetRatio(), -0.75f);
  EXPECT_EQ(o.GetCalibrationModes(), w.GetCalibrationModes());
  // Cut short: 1103, the world unchanged.
  v1.resize(30);
  // The fields start at byte 23, so 30 bytes end inside the second one.
  testsupport::WriteAll(file.path, v1);
  YWorld u;
  f = std::fopen(file.c_str(), "rb");
  u.Serialize(f, 0, 1);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(u.GetCalibrationModes(), unsigned{INS_RAW});
}

}  // namespace
