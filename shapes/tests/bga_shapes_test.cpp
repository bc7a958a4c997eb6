// Ball, array and component shapes: defaults, the radial field, the radial
// ball measurements, drawing of diagnostics and the three file bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Discs.h"
#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

using testsupport::FillLevel;
using testsupport::PaintDisc;
using testsupport::ReadAll;
using testsupport::WriteAll;

// Exercises ball, array and component shapes through their public calls, from defaults and
// statistics to measuring, drawing and saving. The radial field and the image window belong to the
// ball class rather than to one ball, so a test sets them up first and each ball measured
// afterwards uses them. The fixture resets that shared state around every test and checks that the
// number of shapes under OrvaWorld ends where it began. The file tests extend it with temporary
// paths and work on the bytes of saved trees, cutting or altering them before loading.
struct BgaShapes : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
    baseline = OrvaWorld.GetNumDaughters();
  }
  void TearDown() override {
    // The window refers to an image that was local to the test, so it is detached before the class
    // state is reset.
    YBGABall::DetachRoi();
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    // A shape left attached to the world by a test would show up here as a changed count.
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);
  }
  unsigned baseline = 0;
  TraceCapture trace{Y_TRACE_SILENT};
};

TEST_F(BgaShapes, BallDefaultsAndSet) {
  YBGABall b(3, 4, 0.8f, 1, 0);
  EXPECT_EQ(b.GetType(), INS_BGA_BALL);
  EXPECT_FLOAT_EQ(b.GetCircle().GetDiameter(), 0.8f);
  // Before any measurement, the measured circle reads as the nominal one.
  EXPECT_FLOAT_EQ(b.GetMeasuredCircle().x, 3);
  EXPECT_FLOAT_EQ(b.GetMeasuredCircle().y, 4);
  EXPECT_FLOAT_EQ(b.GetMeasuredDiameter(), 0.8f);
  EXPECT_EQ(b.GetWhiteOnBlack(), 1);
  EXPECT_EQ(b.GetMeasureMode(), INS_MEASURE_NONE);
  EXPECT_EQ(b.GetNumBatchSamples(), 0u);
  EXPECT_FLOAT_EQ(b.GetDiameterCorrection(), 1.0f);
  // The unset minimum is the largest float and the unset maximum the smallest positive normal
  // float, so neither reads as 0.
  EXPECT_FLOAT_EQ(b.GetMinimumDiameter(), 3.4028235e38f);
  EXPECT_FLOAT_EQ(b.GetMaximumOffset(), 1.1754944e-38f);
  EXPECT_EQ(b.GetAverageDoughnutness(), 0.0f);
  EXPECT_EQ(b.GetDeviationPitch(), 0.0f);
  b.SetDiagnostic(static_cast<BGA_DIAGNOSTICS>(BGA_OFFSET_DIAGNOSTIC | BGA_PITCH_DIAGNOSTIC), 1);
  // The two flags are separate bits, 4 and 8; clearing the offset flag below leaves 8.
  EXPECT_EQ(b.GetDiagnostics(), 12u);
  EXPECT_EQ(b.GetDiagnostic(BGA_PITCH_DIAGNOSTIC), 1);
  b.SetDiagnostic(BGA_OFFSET_DIAGNOSTIC, 0);
  EXPECT_EQ(b.GetDiagnostics(), 8u);
  EXPECT_EQ(b.GetDiagnostic(BGA_OFFSET_DIAGNOSTIC), 0);
  b.Set(YPoint(-1, 2), 0.5f, 1, 0);
  EXPECT_FLOAT_EQ(b.GetMeasuredCircle().x, -1);
  EXPECT_FLOAT_EQ(b.GetMeasuredDiameter(), 0.5f);
}

TEST_F(BgaShapes, StatisticRunningMeanAndDeviation) {
  YBGAStatistic s;
  const float v[] = {0.70f, 0.72f, 0.74f, 0.76f};
  // Fold takes the count including the new value, so it starts at 1.
  for (unsigned i = 0; i < 4; ++i) s.Fold(v[i], i + 1);
  EXPECT_FLOAT_EQ(s.minimum, 0.70f);
  EXPECT_FLOAT_EQ(s.maximum, 0.76f);
  EXPECT_NEAR(s.mean, 0.73f, 1e-6);
  // Deviations from 0.73 are -0.03, -0.01, 0.01 and 0.03; their squares add up to 0.002, and
  // sqrt(0.002 / 3) = 0.02582.
  EXPECT_NEAR(s.Deviation(4), 0.0258199f, 1e-5);  // sample standard deviation
  // One value has no spread; dividing by n - 1 would divide by zero.
  EXPECT_EQ(s.Deviation(1), 0.0f);
}

TEST_F(BgaShapes, ComponentCountsAndCentre) {
  YBGAComponent c(1, 2, 10, 10, 0);
  EXPECT_EQ(c.GetType(), INS_BGA_COMPONENT);
  c.YShape::SetIndexed(2u);
  auto* a = new YBGAArray;
  a->SetAllocated(1, 0);
  a->AttachIndexed(&c, 1);
  a->SetIndexed(2, 2);
  // Two of the four slots of the 2 x 2 array are filled, so two balls are present and two missing.
  for (unsigned i : {0u, 3u}) {
    auto* b = new YBGABall;
    b->SetAllocated(1, 0);
    b->AttachIndexed(a, i);
  }
  EXPECT_EQ(c.GetNumBalls(), 2u);  // the empty slot 0 counts nothing
  EXPECT_EQ(c.GetNumMissingBalls(), 2u);
  c.SetCenter(YPoint(5, 6));
  EXPECT_FLOAT_EQ(c.GetRectangle().x, 5);
  EXPECT_FLOAT_EQ(c.GetNominalCenter().y, 6);
  // New copies the whole tree, balls included, and the caller deletes the copy.
  YBGAComponent* copy = static_cast<YBGAComponent*>(c.New());
  EXPECT_EQ(copy->GetNumBalls(), 2u);
  EXPECT_FLOAT_EQ(copy->GetNominalCenter().x, 5);
  delete copy;
}

TEST_F(BgaShapes, RadialFieldPointsAwayFromOrTowardsTheCentre) {
  YBGABall::SetupRadialField(48, 48, 0);
  ASSERT_EQ(YBGABall::GetRadialFieldWidth(), 48);
  int fx, fy;
  // (0, 0) is (-23.5, -23.5) from the centre: 256 / sqrt(2) = 181.02.
  YBGABall::GetRadialFieldElement(0, 0, fx, fy);
  EXPECT_EQ(fx, -181);
  EXPECT_EQ(fy, -181);
  YBGABall::GetRadialFieldElement(47, 24, fx, fy);  // (23.5, 0.5): truncated toward zero
  // The cast drops the fraction: 255.94 becomes 255 and, for fy, 5.45 becomes 5.
  EXPECT_EQ(fx, static_cast<int>(23.5 * 256 / std::sqrt(23.5 * 23.5 + 0.25)));
  EXPECT_EQ(fy, static_cast<int>(0.5 * 256 / std::sqrt(23.5 * 23.5 + 0.25)));
  // With an odd size the centre falls on an element, which has no direction and must give (0, 0).
  YBGABall::SetupRadialField(5, 5, 1);
  YBGABall::GetRadialFieldElement(2, 2, fx, fy);  // the centre element
  EXPECT_EQ(fx, 0);
  EXPECT_EQ(fy, 0);
  YBGABall::GetRadialFieldElement(4, 2, fx, fy);  // inward: towards the centre
  // Two columns right of the centre is the unit vector (1, 0), scaled to 256 and negated because
  // this field points inward.
  EXPECT_EQ(fx, -256);
  EXPECT_EQ(fy, 0);
}

// One disc on a uniform ground. The 80 x 70 size matters: the window limits tested below are
// worked out from it.
struct BallImage {
  YImageBW8 img{80, 70};
  BallImage(double cx, double cy, double r, int ground = 30, int level = 200, double hole = 0) {
    FillLevel(img, ground);
    PaintDisc(img, cx, cy, r, level, hole);
  }
};

TEST_F(BgaShapes, RadialInertiaMeasuresADiscInEveryMode) {
  const double cx = 40.3, cy = 33.6, r = 8;
  BallImage im(cx, cy, r);
  YBGABall::SetupRadialField(48, 48, 1);  // white on black
  // The window is set from the true diameter 16, giving 32 and 4.8.
  YBGABall::SetupROI(&im.img, 2 * r * 2.0f, 2 * r * 0.3f);
  // The energy centroid is the coarser method.
  struct Case {
    int fit, fine;
    double tolerance;
  } cases[] = {{0, 0, 0.1}, {1, 0, 0.05}, {1, 1, 0.05}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "fit " << k.fit << " fine " << k.fine);
    YBGABall b(39, 35, 16);  // the centre estimate is off by a pixel or two
    ASSERT_EQ(b.RadialInertia(0, k.fit, k.fine), BGA_BALL_MEASURED);
    EXPECT_NEAR(b.GetMeasuredCircle().x, cx, k.tolerance);
    EXPECT_NEAR(b.GetMeasuredCircle().y, cy, k.tolerance);
    EXPECT_NEAR(b.GetMeasuredDiameter(), 2 * r, 0.5);
    EXPECT_GT(b.GetMeasuredCircularity(), 0.97f);
    // Leaves a little room above 1 for rounding.
    EXPECT_LE(b.GetMeasuredCircularity(), 1.001f);
    EXPECT_LT(b.GetMeasuredDoughnutness(), 0.02f);
  }
}

TEST_F(BgaShapes, RadialInertiaPolarityAndDoughnutnessLimit) {
  BallImage disc(40, 35, 8);
  YBGABall::SetupROI(&disc.img, 32, 5);
  // Dark-on-light expected: the whole edge has the wrong polarity.
  YBGABall::SetupRadialField(48, 48, 0);
  YBGABall b(40, 35, 16);
  // The field, not the image, sets the expected polarity: the same disc is measured once the field
  // is rebuilt with 1.
  EXPECT_EQ(b.RadialInertia(-1, 1, 1), BGA_BALL_NO_ENERGY);
  YBGABall::SetupRadialField(48, 48, 1);
  for (float limit : {0.0f, -1.0f}) EXPECT_EQ(YBGABall(40, 35, 16).RadialInertia(limit, 1, 1), BGA_BALL_MEASURED);
  // The limit acts as a lower bound. A full disc has a doughnutness near 0 and is turned down at
  // 0.3, while the ring below exceeds 0.3 and is measured.
  EXPECT_EQ(YBGABall(40, 35, 16).RadialInertia(0.3f, 1, 1), BGA_BALL_DOUGHNUT);
  // A ring has an inner edge of the other polarity: doughnutness near 1/2.
  BallImage ring(40, 35, 8, 30, 200, 4);
  YBGABall::SetupROI(&ring.img, 32, 2);
  YBGABall d(40, 35, 16);
  EXPECT_EQ(d.RadialInertia(0.3f, 1, 1), BGA_BALL_MEASURED);
  EXPECT_GT(d.GetMeasuredDoughnutness(), 0.3f);
}

TEST_F(BgaShapes, RadialMeasuresRefuseWhatTheyCannotMeasure) {
  BallImage im(40, 35, 8);
  YBGABall::SetupRadialField(48, 48, 1);
  {
    // Not attached: 1400, result 1 (centre: 0).
    YBGABall b(40, 35, 16);
    // No SetupROI has run in this test, so there is no window to measure in.
    EXPECT_EQ(b.RadialInertia(0, 1, 1), BGA_BALL_ERROR);
    EXPECT_EQ(YGetError(), 1400);
    EXPECT_EQ(b.RadialCenter(), 0);
    EXPECT_EQ(YGetError(), 1400);
  }
  {
    // An empty ring: 32767.
    YBGABall::SetupROI(&im.img, 0, 0);
    YBGABall b(40, 35, 16);
    EXPECT_EQ(b.RadialInertia(0, 1, 1), BGA_BALL_ERROR);
    EXPECT_EQ(YGetError(), 32767);
  }
  // The window is 20 wide and starts 10 before the centre, so x = 10 starts at column 0 and is
  // refused, while x = 11 starts at column 1 and is accepted. The far side also needs one spare
  // column or row.
  YBGABall::SetupROI(&im.img, 20, 4);
  struct Case {
    float x, y;
    BGA_MEASURE_BALL expected;
  } cases[] = {
      {10.0f, 35, BGA_BALL_OUTSIDE},   // window starts at column 0
      {11.0f, 35, BGA_BALL_MEASURED},  // column 1 is inside (nothing to find but ground: 4)
      {69.9f, 35, BGA_BALL_MEASURED},  // x0 + W = 79 < 80
      {70.0f, 35, BGA_BALL_OUTSIDE},   // x0 + W = 80
      {40, 10.0f, BGA_BALL_OUTSIDE},  {40, 59.0f, BGA_BALL_MEASURED},  // y0 + W = 69 < 70
      {40, 60.0f, BGA_BALL_OUTSIDE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    YBGABall b(k.x, k.y, 1);
    const BGA_MEASURE_BALL r = b.RadialInertia(0, 1, 1);
    // In this table, measured only stands for not outside: a window that sees mostly ground may
    // give another result.
    if (k.expected == BGA_BALL_OUTSIDE) EXPECT_EQ(r, BGA_BALL_OUTSIDE);
    else EXPECT_NE(r, BGA_BALL_OUTSIDE);
    // Being outside is an ordinary result, not an error, so the error code stays 0.
    EXPECT_EQ(YGetError(), 0);
  }
  // The column-0 window leaves RadialCenter's centre where it was.
  YBGABall edge(10, 35, 1);
  EXPECT_EQ(edge.RadialCenter(), 0);
  EXPECT_FLOAT_EQ(edge.GetMeasuredCircle().x, 10);
  // A uniform image: no energy.
  YImageBW8 flat(80, 70);
  FillLevel(flat, 90);
  YBGABall::SetupROI(&flat, 20, 4);
  YBGABall u(40, 35, 1);
  EXPECT_EQ(u.RadialInertia(-1, 1, 1), BGA_BALL_NO_ENERGY);
  EXPECT_EQ(u.RadialCenter(), 0);
  EXPECT_FLOAT_EQ(u.GetMeasuredCircle().x, 40);
  // A field smaller than the window.
  YBGABall::SetupRadialField(16, 16, 1);
  EXPECT_EQ(u.RadialInertia(-1, 1, 1), BGA_BALL_FIELD_TOO_SMALL);
}

TEST_F(BgaShapes, RadialCenterMovesToTheEdgeCentroid) {
  BallImage im(40.4, 35.7, 6);
  YBGABall::SetupRadialField(48, 48, 1);
  YBGABall::SetupROI(&im.img, 24, 4);
  YBGABall b(38.2f, 36.9f, 12);
  // A single call returns 1 and brings a start that is 2.2 and 1.2 pixels off to within 0.3 of the
  // centre.
  EXPECT_EQ(b.RadialCenter(), 1);
  EXPECT_NEAR(b.GetMeasuredCircle().x, 40.4, 0.3);
  EXPECT_NEAR(b.GetMeasuredCircle().y, 35.7, 0.3);
}

TEST_F(BgaShapes, ImageGoneDetachesTheWindow) {
  YBGABall::SetupRadialField(48, 48, 1);
  {
    BallImage im(40, 35, 8);
    YBGABall::SetupROI(&im.img, 20, 4);
  }
  YBGABall b(40, 35, 16);
  // Same answer as for a window never attached, rather than a read of an image that is gone.
  EXPECT_EQ(b.RadialInertia(0, 1, 1), BGA_BALL_ERROR);
  EXPECT_EQ(YGetError(), 1400);
}

// Mode 1 draws what the diagnostics say; the measured circle is read in
// world coordinates of the tree.
TEST_F(BgaShapes, MeasuredDrawingFollowsTheDiagnostics) {
  HDC dc = lumarix::platform::CreateRasterDC(64, 64);
  lumarix::platform::SetRecording(dc, true);
  // Centre 20 and radius 5 span 15 to 25. The right and bottom edges are drawn one further, at 26,
  // since GDI excludes them.
  YBGABall b(20, 20, 10);
  // The tolerance applies to the diameter: 10 - 2 and 10 + 2 give radii 4 and 6, hence the
  // ellipses from 16 to 25 and from 14 to 27.
  b.SetDiameterTolerance(2);
  // Combined flags pin which one wins: missing draws only the cross even with offset set, and
  // circularity draws only the rectangle even with diameter set.
  struct Case {
    unsigned diagnostics;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"Ellipse(15,15,26,26)"}},
      {BGA_MISSING_DIAGNOSTIC | BGA_OFFSET_DIAGNOSTIC,
       {"MoveToEx(15,15)", "LineTo(26,26)", "MoveToEx(15,25)", "LineTo(26,14)"}},
      {BGA_CIRCULARITY_DIAGNOSTIC | BGA_DIAMETER_DIAGNOSTIC, {"Rectangle(15,15,26,26)"}},
      {BGA_DIAMETER_DIAGNOSTIC, {"Ellipse(16,16,25,25)", "Ellipse(14,14,27,27)"}},
      {BGA_PITCH_DIAGNOSTIC,
       {"Ellipse(15,15,26,26)", "Ellipse(15,15,26,26)", "MoveToEx(20,15)", "LineTo(20,10)", "MoveToEx(20,25)",
        "LineTo(20,30)", "MoveToEx(15,20)", "LineTo(10,20)", "MoveToEx(25,20)", "LineTo(30,20)"}},
      {BGA_OFFSET_DIAGNOSTIC,
       {"Ellipse(15,15,26,26)", "MoveToEx(20,15)", "LineTo(20,26)", "MoveToEx(15,20)", "LineTo(26,20)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.diagnostics);
    // Flags add up, so those of the previous case are cleared first.
    b.SetDiagnostic(static_cast<BGA_DIAGNOSTICS>(0xFFu), 0);
    b.SetDiagnostic(static_cast<BGA_DIAGNOSTICS>(k.diagnostics), 1);
    lumarix::platform::ClearRecordedCalls(dc);
    b.Draw(dc, INS_DRAW_MEASURED, 0);
    std::vector<std::string> got;
    // Pen and brush selections are left out, so only the drawn figures are compared.
    for (const std::string& c : lumarix::platform::RecordedCalls(dc))
      if (c.rfind("SelectObject", 0) != 0) got.push_back(c);
    EXPECT_EQ(got, k.calls);
  }
  // A circle over the whole display range (coordinates clamped to +-2^30):
  // the pitch marks' mid points and ends are taken wide and saturated.
  YBGABall huge(20, 20, 1e12f);
  huge.SetDiagnostic(static_cast<BGA_DIAGNOSTICS>(BGA_PITCH_DIAGNOSTIC | BGA_OFFSET_DIAGNOSTIC), 1);
  lumarix::platform::ClearRecordedCalls(dc);
  huge.Draw(dc, INS_DRAW_MEASURED, 0);
  const auto& far = lumarix::platform::RecordedCalls(dc);
  EXPECT_NE(std::find(far.begin(), far.end(), "MoveToEx(0,-1073741824)"), far.end());
  EXPECT_NE(std::find(far.begin(), far.end(), "LineTo(0,-2147483648)"), far.end());
  // The mark reaches one more radius out: 2^30 + 2^30 = 2^31 does not fit an int and stops at
  // 2147483647, while -2^31 on the other side just fits.
  EXPECT_NE(std::find(far.begin(), far.end(), "LineTo(2147483647,0)"), far.end());
  // Mode 2: the tolerance circles about the nominal centre; invisible: nothing.
  lumarix::platform::ClearRecordedCalls(dc);
  b.Draw(dc, static_cast<INS_DRAWING_MODES>(2), 0);
  b.SetVisible(0, 0);
  b.Draw(dc, INS_DRAW_NOMINAL, 0);
  const auto& calls = lumarix::platform::RecordedCalls(dc);
  // All four calls come from the first Draw; the one after SetVisible(0, 0) adds none.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "SelectObject(brush:null)");
  EXPECT_EQ(calls[1], "Ellipse(16,16,25,25)");
  EXPECT_EQ(calls[2], "Ellipse(14,14,27,27)");
  DeleteDC(dc);
}

struct BgaFiles : BgaShapes {
  void TearDown() override {
    for (const std::string& p : paths) std::remove(p.c_str());
    BgaShapes::TearDown();
  }
  std::string Path(const char* name) {
    // Remembered at once, so TearDown removes the file even when a failed ASSERT ends the test
    // early.
    paths.push_back(testsupport::TempPath(std::string("_") + name));
    return paths.back();
  }
  std::vector<std::string> paths;
};

// A component holding a staggered 3 x 2 array of balls and a second array.
YBGAComponent* MakeComponent() {
  // The caller deletes the component, and the arrays and balls attached to it go with it.
  auto* c = new YBGAComponent(2, 3, 12, 10, 5);
  c->SetName("pkg");
  c->YShape::SetIndexed(2u);
  for (unsigned k = 0; k < 2; ++k) {
    auto* a = new YBGAArray;
    a->SetAllocated(1, 0);
    a->AttachIndexed(c, k);
    a->Set(YPoint(k * 1.5f, 0), 4, 2, 0);
    a->SetIndexed(3, 2);
    a->SetAutoArrange(1, 0);
    a->SetStaggered(k == 0);
    for (unsigned i = 0; i < 6; ++i) {
      // Keeps the slots whose row and column add up to an even number: 0, 3 and 4. With the six
      // balls of the second array that makes nine.
      if (k == 0 && (i / 2 + i % 2) % 2) continue;
      auto* b = new YBGABall(0, 0, 0.75f);
      b->SetAllocated(1, 0);
      b->SetDiameterTolerance(0.1f);
      // Slot 2 is skipped in the staggered array, so only the second array has a ball with this
      // flag.
      b->SetDiagnostic(static_cast<BGA_DIAGNOSTICS>(i == 2 ? 2u : 0u), 1);
      b->AttachIndexed(a, i);
    }
  }
  return c;
}

TEST_F(BgaFiles, HeadersOfTheThreeClasses) {
  // After the first four bytes come the type word, low byte first, and the version: 2 for the
  // ball, 1 for the other two.
  struct Case {
    YShape* shape;
    std::vector<unsigned char> head;
  } cases[] = {
      {new YBGABall(1, 2, 3), {0x59, 0x18, 0x02, 0x43, 13, 0, 0, 0, 2}},
      {new YBGAArray, {0x59, 0x19, 0x01, 0x41, 14, 0, 0, 0, 1}},
      {new YBGAComponent, {0x59, 0x20, 0x01, 0x78, 15, 0, 0, 0, 1}},
  };
  for (Case& k : cases) {
    const std::string p = Path("head");
    k.shape->Save(p.c_str(), 1);
    ASSERT_EQ(YGetError(), 0);
    std::vector<unsigned char> bytes = ReadAll(p);
    bytes.resize(k.head.size());
    EXPECT_EQ(bytes, k.head);
    delete k.shape;
  }
}

TEST_F(BgaFiles, ThreeLevelTreeRoundTripsByteForByte) {
  YBGAComponent* c = MakeComponent();
  const std::string p = Path("tree"), q = Path("tree2");
  c->Save(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  YBGAComponent r;
  r.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_STREQ(r.GetName(), "pkg");
  EXPECT_EQ(r.GetNumBalls(), 9u);
  EXPECT_FLOAT_EQ(r.GetNominalCenter().x, 2);  // the kept centre follows the rectangle
  EXPECT_FLOAT_EQ(r.GetNominalCenter().y, 3);
  auto* a0 = static_cast<YBGAArray*>(r.GetDaughter(0u));
  auto* a1 = static_cast<YBGAArray*>(r.GetDaughter(1u));
  ASSERT_NE(a0, nullptr);
  EXPECT_EQ(a0->GetType(), INS_BGA_ARRAY);
  EXPECT_EQ(a0->GetStaggered(), 1);
  EXPECT_EQ(a1->GetStaggered(), 0);
  // Row 1, column 0 is slot 2, left out by the stagger; an empty slot must come back empty.
  EXPECT_EQ(a0->GetDaughter(1, 0), nullptr);
  auto* b = static_cast<YBGABall*>(a1->GetDaughter(1, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetType(), INS_BGA_BALL);
  EXPECT_EQ(b->GetDiagnostics(), unsigned{BGA_MISSING_DIAGNOSTIC});
  EXPECT_FLOAT_EQ(b->GetCircle().GetDiameter(), 0.75f);
  r.Save(q.c_str(), 1);
  // Comparing the bytes of a second save also covers fields that no getter above reads.
  EXPECT_EQ(ReadAll(q), ReadAll(p));
  delete c;
}

TEST_F(BgaFiles, BallBodyVersions) {
  // An array holding one ball; the ball's body is the last thing before the
  // array's row count and staggered word.
  YBGAArray a;
  a.SetIndexed(1, 1);
  auto* b = new YBGABall(0, 0, 1);
  b->SetAllocated(1, 0);
  b->AttachIndexed(&a, 0);
  const std::string p = Path("v");
  a.Save(p.c_str(), 1);
  std::vector<unsigned char> bytes = ReadAll(p);
  // The ball's version byte follows its type word 13.
  const unsigned char key[] = {13, 0, 0, 0, 2, 1};
  auto it = std::search(bytes.begin(), bytes.end(), std::begin(key), std::end(key));
  ASSERT_NE(it, bytes.end());
  const std::size_t at = static_cast<std::size_t>(it - bytes.begin()) + 4;

  // Version 1: no correction factor.
  std::vector<unsigned char> v1 = bytes;
  v1[at] = 1;
  // The last 8 bytes are the array's row count and staggered word, so the 4 before them are the
  // ball's correction factor. Leaving them in would shift everything read after the ball.
  v1.erase(v1.end() - 12, v1.end() - 8);
  WriteAll(p, v1);
  YBGAArray r;
  r.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  auto* lb = static_cast<YBGABall*>(r.GetDaughter(0u));
  ASSERT_NE(lb, nullptr);
  EXPECT_FLOAT_EQ(lb->GetDiameterCorrection(), 1.0f);

  // Version 3 is newer than this reader.
  std::vector<unsigned char> v3 = bytes;
  v3[at] = 3;
  WriteAll(p, v3);
  YBGAArray s;
  s.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 12010);
  // The array must not keep a ball whose body could not be read.
  EXPECT_EQ(s.GetNumDaughters(), 0u);
}

TEST_F(BgaFiles, CutAndWrongFilesLeaveTheReceiverAsItWas) {
  YBGAComponent* c = MakeComponent();
  const std::string p = Path("cut");
  c->Save(p.c_str(), 1);
  const std::vector<unsigned char> full = ReadAll(p);
  YBGAComponent r(7, 8, 1, 1, 0);
  // Cuts at every third length, from an empty file up to just short of the full one. The same
  // receiver is used throughout, so damage from one failed load would show in the next.
  for (std::size_t n = 0; n < full.size(); n += 3) {
    WriteAll(p, std::vector<unsigned char>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    r.Load(p.c_str(), 1);
    ASSERT_NE(YGetError(), 0) << n;
    EXPECT_EQ(r.GetNumDaughters(), 0u);
    // The receiver's own centre, not the 2 stored in the file.
    EXPECT_FLOAT_EQ(r.GetNominalCenter().x, 7);
  }
  // A component file into an array: the signature differs.
  WriteAll(p, full);
  YBGAArray a;
  a.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 1105);
  // A rectangle file into a component.
  YRectangleShape rect;
  rect.Save(p.c_str(), 1);
  r.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 1105);
  delete c;
}

}  // namespace
