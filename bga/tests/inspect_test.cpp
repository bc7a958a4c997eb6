// Packages checked in rendered images: anti-aliased discs on a textured ground,
// placed through the model's own frame at a known shift and rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Discs.h"
#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBGA.h"
#include "YBaseImage.h"
#include "YUnits.h"

namespace {

constexpr float U = FLOAT32_UNDEFINED;

struct PackageCheck : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
  }
  void TearDown() override {
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  }
  TraceCapture trace{Y_TRACE_SILENT};
};

// A package under its own world calibration of `s` pixels per world unit
// (world origin at the image centre), rendered into `img`.
struct Bench {
  int W, H;
  float s;
  YWorldShape world;
  YBGA model;
  YImageBW8 img;
  Bench(int w, int h, float scale) : W(w), H(h), s(scale), img(w, h) {
    Calibrate(s);
    model.Attach(&world);
  }
  void Calibrate(float scale) {
    world.SetSensor(W, H, static_cast<float>(W) / scale, static_cast<float>(H) / scale, U, U, 0, 0, 0, 0, 0, 0, U, U,
                    0);
  }
  // Sensor centres of every ball with the model placed at T turned by
  // `angle` degrees; the model is put back at rest.
  std::vector<YPoint> Place(YPoint T, float angle) {
    model.CastToFrame()->Set(T, angle, 1);
    model.InvalidateWorld();
    std::vector<YPoint> centres;
    for (unsigned c = 0; c < model.GetMaxIndex(); ++c) {
      YShape* comp = model.GetDaughter(c);
      for (unsigned a = 0; comp && a < comp->GetMaxIndex(); ++a) {
        YShape* arr = comp->GetDaughter(a);
        for (unsigned b = 0; arr && b < arr->GetMaxIndex(); ++b)
          if (YShape* ball = arr->GetDaughter(b))
            centres.push_back(world.WorldToSensor(ball->LocalToWorld(YPoint(0, 0))));
      }
    }
    model.CastToFrame()->Set(YPoint(0, 0), 0, 1);
    model.InvalidateWorld();
    return centres;
  }
  void Ground() { testsupport::FillLevel(img, 40); }
  void Disc(YPoint sensor, float diameter) { testsupport::PaintDisc(img, sensor.x, sensor.y, diameter * s / 2, 200); }
  void Finish() { testsupport::AddTexture(img, 7, 6); }
};

void ExpectAllPassed(YBGA& m) {
  EXPECT_EQ(m.GetDiagnostics(), 0u);
  EXPECT_EQ(m.GetNumMissingBalls(), 0u);
  EXPECT_EQ(m.GetNumClutter(), 0u);
  EXPECT_EQ(m.GetNumExtraBalls(), 0u);
  EXPECT_EQ(m.GetNumBallsFound(), m.GetNumBalls());
}

TEST_F(PackageCheck, ShiftedAndTurnedPackageIsPlacedAndPasses) {
  Bench b(256, 256, 20);
  b.model.SetBallDiameter(0.6f);
  b.model.AddArray(5, 5, 6, 6, 0, 0, 0);
  const YPoint T(0.7f, -0.45f);
  const float angle = 3;
  b.Ground();
  for (const YPoint& p : b.Place(T, angle)) b.Disc(p, 0.6f);
  b.Finish();
  b.model.Inspect(&b.img, nullptr);
  ASSERT_EQ(YGetError(), 0);
  ExpectAllPassed(b.model);
  const YRectangle& f = b.model.GetRectangle();
  EXPECT_NEAR(f.x, T.x, 0.01);
  EXPECT_NEAR(f.y, T.y, 0.01);
  EXPECT_NEAR(f.GetAngle(), angle, 0.05);
  for (unsigned c = 0; c < 6; ++c) {
    for (unsigned r = 0; r < 6; ++r) {
      YBGABall* ball = b.model.GetBall(c, r);
      ASSERT_NE(ball, nullptr);
      EXPECT_EQ(ball->GetFound(), 1);
      EXPECT_EQ(ball->GetPassed(), 1);
      EXPECT_NEAR(ball->GetMeasuredOffsetX(), 0, 0.02);
      EXPECT_NEAR(ball->GetMeasuredOffsetY(), 0, 0.02);
      EXPECT_NEAR(ball->GetMeasuredDiameter(), 0.6, 0.03);
      EXPECT_GT(ball->GetMeasuredCircularity(), 0.9f);
    }
  }
  EXPECT_NEAR(b.model.GetAverageDiameter(), 0.6, 0.02);
  EXPECT_NEAR(b.model.GetAveragePitch(), 1.0, 0.02);
  EXPECT_LT(b.model.GetMaximumOffset(), 0.03f);
  EXPECT_LT(b.model.GetDeviationDiameter(), 0.02f);
}

TEST_F(PackageCheck, BallsFarFromTheirPlaceFailTheirChecks) {
  Bench b(256, 256, 20);
  b.model.SetBallDiameter(0.6f);
  b.model.AddArray(5, 5, 5, 5, 0, 0, 0);  // pitch 1.25
  b.Ground();
  std::vector<YPoint> centres = b.Place(YPoint(0, 0), 0);
  // Ball 12 (column 2, row 2) drawn 0.3 units off and too large.
  for (std::size_t i = 0; i < centres.size(); ++i)
    b.Disc(i == 12 ? centres[i] + YPoint(0.3f * b.s, 0) : centres[i], i == 12 ? 0.8f : 0.6f);
  b.Finish();
  b.model.Inspect(&b.img, nullptr);
  YBGABall* bad = b.model.GetBall(2, 2);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->GetFound(), 1);
  EXPECT_EQ(bad->GetPassed(), 0);
  EXPECT_EQ(bad->GetDiagnostics(), unsigned{BGA_OFFSET_DIAGNOSTIC | BGA_PITCH_DIAGNOSTIC | BGA_DIAMETER_DIAGNOSTIC});
  EXPECT_NEAR(bad->GetMeasuredOffsetX(), 0.3, 0.05);
  EXPECT_NEAR(bad->GetMeasuredPitchX(), 0.95, 0.05);
  EXPECT_EQ(b.model.GetBall(0, 0)->GetPassed(), 1);
  EXPECT_EQ(b.model.GetDiagnostic(BGA_DIAMETER_DIAGNOSTIC), 1);
  EXPECT_EQ(b.model.GetDiagnostic(static_cast<BGA_DIAGNOSTICS>(BGA_CLUTTER_DIAGNOSTIC | BGA_EXTRA_DIAGNOSTIC)), 0);
  EXPECT_EQ(b.model.GetComponent()->GetDiagnostics(), b.model.GetDiagnostics());
  // The same image with the checks switched off or their tolerances undefined.
  b.model.SetEnabledQualityDiagnostics(BGA_CIRCULARITY_QUALITY);
  b.model.SetBallDiameterTolerance(U);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(b.model.GetDiagnostics(), 0u);
  EXPECT_NEAR(b.model.GetMaximumDiameter(), 0.8, 0.03);  // statistics still kept
}

TEST_F(PackageCheck, SecondBlobOnATakenBallIsExtraOrClutterByTheTolerances) {
  struct Case {
    float diameterTolerance;
    unsigned extra, clutter;
  } cases[] = {{0.15f, 1, 0}, {0.001f, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.diameterTolerance);
    Bench b(200, 200, 20);
    b.model.SetBallDiameter(0.4f);
    b.model.AddArray(3, 3, 3, 3, 0, 0, 0);
    b.Ground();
    const std::vector<YPoint> centres = b.Place(YPoint(0, 0), 0);
    for (const YPoint& p : centres) b.Disc(p, 0.4f);
    b.Disc(centres[4] + YPoint(0.6f * b.s, 0), 0.4f);  // beside ball (1, 1), within half a pitch
    b.Finish();
    b.model.SetBallDiameterTolerance(k.diameterTolerance);
    b.model.Inspect(&b.img, nullptr);
    EXPECT_EQ(b.model.GetNumBallsFound(), 9u);
    EXPECT_EQ(b.model.GetNumExtraBalls(), k.extra);
    EXPECT_EQ(b.model.GetNumClutter(), k.clutter);
    EXPECT_EQ(b.model.GetDiagnostic(BGA_EXTRA_DIAGNOSTIC), static_cast<int>(k.extra));
    EXPECT_EQ(b.model.GetDiagnostic(BGA_CLUTTER_DIAGNOSTIC), static_cast<int>(k.clutter));
    // Extra balls are drawn as hollow circles, clutter as its blob's runs.
    HDC dc = lumarix::platform::CreateRasterDC(8, 8);
    lumarix::platform::SetRecording(dc, true);
    b.model.DrawExtraBalls(dc);
    unsigned ellipses = 0;
    for (const std::string& c : lumarix::platform::RecordedCalls(dc)) ellipses += c.rfind("Ellipse", 0) == 0;
    EXPECT_EQ(ellipses, k.extra);
    lumarix::platform::ClearRecordedCalls(dc);
    b.model.DrawClutter(dc);
    EXPECT_EQ(lumarix::platform::RecordedCalls(dc).empty(), k.clutter == 0);
    DeleteDC(dc);
  }
}

TEST_F(PackageCheck, BallsWiderThanTheDefaultFieldAreMeasured) {
  for (float outer : {2.0f, 1.5f}) {
    SCOPED_TRACE(outer);
    Bench b(320, 320, 30);  // balls of 30 pixels
    b.model.SetBallDiameter(1);
    b.model.AddArray(6, 6, 3, 3, 0, 0, 0);
    b.model.SetOuterRoiDiameter(outer);
    b.Ground();
    for (const YPoint& p : b.Place(YPoint(0.2f, 0.1f), 0)) b.Disc(p, 1);
    b.Finish();
    b.model.Inspect(&b.img, nullptr);
    ExpectAllPassed(b.model);
    EXPECT_NEAR(b.model.GetAverageDiameter(), 1, 0.03);
  }
}

TEST_F(PackageCheck, AutomaticWorldCalibration) {
  Bench b(240, 240, 20);
  b.model.SetBallDiameter(0.5f);
  b.model.AddArray(4, 4, 5, 5, 0, 0, 0);
  b.Ground();
  const std::vector<YPoint> centres = b.Place(YPoint(0.3f, 0.2f), 0);
  for (const YPoint& p : centres) b.Disc(p, 0.5f);
  b.Finish();
  YImageBW8 more(240, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) *more.GetImagePtr(x, y) = *b.img.GetImagePtr(x, y);
  testsupport::PaintDisc(more, 20, 20, 5, 200);

  // A first, rough calibration: 18 pixels per unit.
  b.Calibrate(18);
  b.model.SetAutoCalibrateWorld(1);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(b.model.GetAutoCalibrateWorld(), 0);
  EXPECT_EQ(b.model.GetDiagnostics(), unsigned{BGA_CLUTTER_DIAGNOSTIC | BGA_MISSING_DIAGNOSTIC});
  EXPECT_NEAR(b.world.GetScale(), 20, 0.2);
  // Calibrated, the package passes every check.
  b.model.Inspect(&b.img, nullptr);
  ExpectAllPassed(b.model);

  // One blob more: the verdict fails and the calibration in force stays.
  b.Calibrate(18);
  b.model.SetAutoCalibrateWorld(1);
  b.model.Inspect(&more, nullptr);
  EXPECT_EQ(YGetError(), 13008);
  EXPECT_EQ(b.model.GetAutoCalibrateWorld(), 0);
  EXPECT_FLOAT_EQ(b.world.GetScale(), 18);
  EXPECT_FLOAT_EQ(b.world.WorldToSensor(YPoint(1, 0)).x, 119.5f + 18);
}

TEST_F(PackageCheck, BatchStatisticsAndBallsCalibration) {
  Bench b(200, 200, 20);
  b.model.SetBallDiameter(0.6f);
  b.model.AddArray(3, 3, 3, 3, 0, 0, 0);
  b.Ground();
  const std::vector<YPoint> centres = b.Place(YPoint(0, 0), 0);
  for (const YPoint& p : centres) b.Disc(p, 0.66f);  // 10 % too large, within tolerance
  b.Finish();

  b.model.ClearBatchStatistics(1);
  EXPECT_EQ(b.model.GetEnabledQualityStatistics(), 31u + 256u);
  for (int i = 0; i < 3; ++i) b.model.Inspect(&b.img, nullptr);
  for (unsigned c = 0; c < 3; ++c) {
    YBGABall* ball = b.model.GetBall(c, 1);
    EXPECT_EQ(ball->GetNumBatchSamples(), 3u);
    EXPECT_NEAR(ball->GetAverageDiameter(), ball->GetMeasuredDiameter(), 1e-5);
    EXPECT_NEAR(ball->GetDeviationDiameter(), 0, 1e-3);
  }
  b.model.ClearBatchStatistics(0);
  EXPECT_EQ(b.model.GetEnabledQualityStatistics(), 31u);
  YBGABall* ball = b.model.GetBall(0, 0);
  EXPECT_EQ(ball->GetNumBatchSamples(), 0u);
  EXPECT_FLOAT_EQ(ball->GetMinimumDiameter(), FLOAT32_UNDEFINED);
  EXPECT_EQ(ball->GetAverageDoughnutness(), 0.0f);

  // Balls calibration: the factors bring the average to the nominal diameter.
  b.model.SetAutoCalibrateBalls(1);
  b.model.Inspect(&b.img, nullptr);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(b.model.GetAutoCalibrateBalls(), 0);
  const float factor = b.model.GetBall(1, 1)->GetDiameterCorrection();
  EXPECT_NEAR(factor, 0.6 / 0.66, 0.03);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_NEAR(b.model.GetAverageDiameter(), 0.6, 1e-4);
  // Factors travel in model files.
  testsupport::TempFile file(".bga");
  b.model.Save(file.path.c_str(), 1);
  YBGA loaded;
  loaded.Load(file.path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(loaded.GetBall(1, 1)->GetDiameterCorrection(), factor);

  // A package with a missing ball fails the verdict: the factors stay.
  b.model.ResetBallsCalibration();
  b.Ground();
  for (std::size_t i = 1; i < centres.size(); ++i) b.Disc(centres[i], 0.66f);
  b.model.SetAutoCalibrateBalls(1);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(YGetError(), 13009);
  EXPECT_FLOAT_EQ(b.model.GetBall(1, 1)->GetDiameterCorrection(), 1.0f);
}

TEST_F(PackageCheck, MissingBallGateAndComponentSummaries) {
  // Three components 6 units apart; saving and loading makes the arranged
  // centres nominal. Only the middle package is in the image (so the blobs'
  // mean is the model's), its four balls of diameters 0.70 to 0.76.
  Bench b(240, 200, 20);
  b.model.SetBallDiameter(0.73f);
  b.model.AddArray(2, 2, 2, 2, 0, 0, 0);
  b.model.SetNumComponents(3, 1);
  b.model.SetComponentPitches(6, 0);
  b.model.ArrangeDaughters();
  testsupport::TempFile file(".bga");
  b.model.Save(file.path.c_str(), 1);
  b.model.Load(file.path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  b.Ground();
  const std::vector<YPoint> centres = b.Place(YPoint(0, 0), 0);
  ASSERT_EQ(centres.size(), 12u);
  const float d[4] = {0.70f, 0.72f, 0.74f, 0.76f};
  for (int i = 0; i < 4; ++i) b.Disc(centres[4 + i], d[i]);
  b.Finish();
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(b.model.GetNumBallsFound(), 4u);
  EXPECT_EQ(b.model.GetNumMissingBalls(), 8u);
  EXPECT_EQ(b.model.GetDiagnostics(), unsigned{BGA_MISSING_DIAGNOSTIC});
  b.model.SetCurrentComponent(1);
  YBGAComponent* found = b.model.GetComponent();
  EXPECT_EQ(found->GetNumBallsFound(), 4u);
  const float mean = found->GetAverageDiameter();
  EXPECT_NEAR(mean, 0.73, 0.01);
  EXPECT_NEAR(found->GetDeviationDiameter(), 0.0258, 0.006);
  // Components without found balls count with mean 0.
  EXPECT_FLOAT_EQ(b.model.GetAverageDiameter(), mean / 3);
  EXPECT_NEAR(b.model.GetMinimumDiameter(), 0.70, 0.01);
  EXPECT_NEAR(b.model.GetMaximumDiameter(), 0.76, 0.01);
  EXPECT_NEAR(b.model.GetDeviationDiameter(), found->GetDeviationDiameter(), 1e-6);

  // With eight missing and at most eight allowed, nothing is graded.
  b.model.SetBallDiameterTolerance(0.001f);
  b.model.SetMaxMissingBalls(8);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(b.model.GetDiagnostics(), unsigned{BGA_MISSING_DIAGNOSTIC});
  b.model.SetMaxMissingBalls(9);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(b.model.GetDiagnostics(), unsigned{BGA_MISSING_DIAGNOSTIC | BGA_DIAMETER_DIAGNOSTIC});
}

TEST_F(PackageCheck, RegionsOfOneImage) {
  Bench b(300, 260, 20);
  b.model.SetBallDiameter(0.5f);
  b.model.AddArray(6, 4, 4, 3, 0, 0, 0);
  b.Ground();
  for (const YPoint& p : b.Place(YPoint(0, 0), 0)) b.Disc(p, 0.5f);
  // Nested regions: the inner one starts at (15, 15) of the image. A disc
  // cut by its right border touches it and is no candidate.
  YROIBW8 outer(&b.img, 10, 10, 280, 240), inner(&outer, 5, 5, 250, 230);
  testsupport::PaintDisc(b.img, 15 + 250 - 2, 130, 5, 200);
  b.Finish();
  b.model.Inspect(&b.img, &inner);
  ExpectAllPassed(b.model);

  // Two halves between one BeginInspect and EndInspect: matched together.
  YROIBW8 left(&b.img, 0, 0, 150, 260), right(&b.img, 150, 0, 115, 260);  // the cut disc touches its border
  b.model.BeginInspect();
  b.model.InspectImage(&b.img, &left);
  b.model.InspectImage(&b.img, &right);
  b.model.EndInspect();
  ExpectAllPassed(b.model);
  EXPECT_EQ(b.model.GetCandidates().GetNumElements(), b.model.GetNumBalls());
}

TEST_F(PackageCheck, BallsOnOneLineKeepTheCoarsePlacement) {
  // Found balls on one line fix no affine placement: the fit reports 1050,
  // the coarse placement stands and offsets and pitches are not graded.
  Bench b(240, 120, 20);
  b.model.SetBallDiameter(0.5f);
  b.model.AddArray(8, 1, 5, 1, 0, 0, 0);
  b.Ground();
  const YPoint T(0.5f, 0.25f);
  for (const YPoint& p : b.Place(T, 0)) b.Disc(p, 0.5f);
  b.Finish();
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(b.model.GetNumBallsFound(), 5u);
  EXPECT_EQ(b.model.GetDiagnostics(), 0u);
  EXPECT_NEAR(b.model.GetRectangle().x, T.x, 0.02);
  EXPECT_NEAR(b.model.GetRectangle().y, T.y, 0.02);
  EXPECT_NEAR(b.model.GetAverageDiameter(), 0.5, 0.02);
}

TEST_F(PackageCheck, CandidatesOutsideTheComponentGridAreGradedAndMatchingGoesOn) {
  // Two components 6 units apart (nominal after a save and load), and two
  // ball-like blobs 12 units left and right of the centre: outside the
  // component grid. They come between the two rows of balls in blob order.
  Bench b(440, 160, 15);
  b.model.SetBallDiameter(0.6f);
  b.model.AddArray(2, 2, 2, 2, 0, 0, 0);
  b.model.SetNumComponents(2, 1);
  b.model.SetComponentPitches(6, 0);
  b.model.ArrangeDaughters();
  testsupport::TempFile file(".bga");
  b.model.Save(file.path.c_str(), 1);
  b.model.Load(file.path.c_str(), 1);
  b.Ground();
  for (const YPoint& p : b.Place(YPoint(0, 0), 0)) b.Disc(p, 0.6f);
  for (float x : {-12.0f, 12.0f}) b.Disc(b.world.WorldToSensor(YPoint(x, 0)), 0.6f);
  b.Finish();
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(b.model.GetNumBallsFound(), 8u);
  EXPECT_EQ(b.model.GetNumExtraBalls(), 2u);
  EXPECT_EQ(b.model.GetNumClutter(), 0u);
  EXPECT_EQ(b.model.GetDiagnostics(), unsigned{BGA_EXTRA_DIAGNOSTIC});
}

TEST_F(PackageCheck, StaggeredArraysGradeTheDiagonalPitch) {
  // A staggered 5 x 5 array of pitch 1: neighbours are diagonal, sqrt(2) apart.
  Bench b(200, 200, 20);
  b.model.SetBallDiameter(0.5f);
  b.model.AddArray(4, 4, 5, 5, 0, 0, 1);
  b.model.SetBallOffsetTolerance(FLOAT32_UNDEFINED, 0);
  b.Ground();
  std::vector<YPoint> centres = b.Place(YPoint(0, 0), 0);
  ASSERT_EQ(centres.size(), 13u);
  b.Finish();
  YImageBW8 clean(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) *clean.GetImagePtr(x, y) = *b.img.GetImagePtr(x, y);
  for (const YPoint& p : centres) testsupport::PaintDisc(clean, p.x, p.y, 5, 200);
  b.model.Inspect(&clean, nullptr);
  ExpectAllPassed(b.model);
  YBGABall* centre = b.model.GetBall(2, 2);
  ASSERT_NE(centre, nullptr);
  EXPECT_NEAR(centre->GetMeasuredPitchX(), 1, 0.02);
  EXPECT_NEAR(centre->GetMeasuredPitchY(), 1, 0.02);
  EXPECT_NEAR(b.model.GetAveragePitch(), 1, 0.02);
  // The centre ball drawn 0.45 units right: its nearest diagonal
  // neighbours are 1.14 away instead of 1.41, beyond the tolerance of 0.21.
  centres[6] = centres[6] + YPoint(0.45f * b.s, 0);
  for (const YPoint& p : centres) testsupport::PaintDisc(b.img, p.x, p.y, 5, 200);
  b.model.Inspect(&b.img, nullptr);
  EXPECT_EQ(centre->GetDiagnostics(), unsigned{BGA_PITCH_DIAGNOSTIC});
  EXPECT_EQ(b.model.GetBall(0, 0)->GetPassed(), 1);
}

}  // namespace
