// Edge transitions and the point, line and circle gauges on synthetic
// images rendered with area sampling (exact sub-pixel edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <string>

#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

struct Gauges : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
    baseline = OrvaWorld.GetNumDaughters();
  }
  void TearDown() override {
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);
    std::remove(path.c_str());
  }
  unsigned baseline = 0;
  std::string path = testsupport::TempPath(".shp");  // one per test process: tests run in parallel
  TraceCapture trace{Y_TRACE_SILENT};
};

// Pixel (x, y) covers [x - 0.5, x + 0.5) x [y - 0.5, y + 0.5); `inside` tells whether a
// point is bright. 8 x 8 supersampling.
void Render(YImageBW8& img, int lo, int hi, const std::function<bool(double, double)>& inside) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      int n = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) n += inside(x - 0.5 + (i + 0.5) / 8, y - 0.5 + (j + 0.5) / 8);
      *img.GetImagePtr(x, y) = static_cast<unsigned char>(std::lround(lo + (hi - lo) * n / 64.0));
    }
}

TEST_F(Gauges, StepGivesOneTransitionAtTheStep) {
  YImageBW8 img(40, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) *img.GetImagePtr(x, y) = x < 20 ? 50 : 200;
  YTransition t;
  t.SetTransitionType(MSR_DARK_TO_LIGHT);
  t.Detect(&img, 5, 4, 35, 4);
  ASSERT_EQ(t.GetNumMeasuredPoints(), 1u);
  const YPeak p = t.GetMeasuredPeak();
  EXPECT_EQ(p.Amplitude, 150 - 5);
  EXPECT_FLOAT_EQ(p.Center, 14.5f);  // samples 14 (x 19) and 15 (x 20)
  EXPECT_FLOAT_EQ(t.GetMeasuredPoint().x, 19.5f);
  t.SetTransitionType(MSR_LIGHT_TO_DARK);
  t.Detect(&img, 5, 4, 35, 4);
  EXPECT_EQ(t.GetNumMeasuredPoints(), 0u);
  EXPECT_FALSE(t.GetValid());
  YOk();
  t.GetMeasuredPoint();
  EXPECT_EQ(YGetError(), 12007);
  t.SetTransitionType(MSR_ANY_EDGE);
  t.Detect(&img, 5, 4, 35, 4);
  EXPECT_EQ(t.GetNumMeasuredPoints(), 1u);
  // Thickness 3 and smoothing 3: amplitudes stay in grey levels.
  t.SetThickness(3);
  t.SetSmoothing(3);
  t.Detect(&img, 5, 4, 35, 4);
  ASSERT_EQ(t.GetNumMeasuredPoints(), 1u);
  EXPECT_EQ(t.GetGain(), 9u);
  EXPECT_LE(t.GetMeasuredPeak().Amplitude, 150);
  EXPECT_NEAR(t.GetMeasuredPeak().Center, 14.5f, 1e-5);
  // A transition that touches the first sample is not reported.
  t.SetThickness(1), t.SetSmoothing(1);
  t.Detect(&img, 19, 4, 35, 4);
  EXPECT_EQ(t.GetNumMeasuredPoints(), 0u);
  // Segments outside the image give an empty profile and no code.
  YOk();
  t.Detect(&img, -50, -5, -10, -5);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_TRUE(t.GetProfile().empty());
}

TEST_F(Gauges, ThicknessZeroIsRefused) {
  YTransition t;
  t.SetThickness(0);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(t.GetThickness(), 1u);
}

TEST_F(Gauges, ChoiceRules) {
  // Three rising steps of 40, 80 and 80.
  YImageBW8 img(60, 3);
  for (int x = 0; x < 60; ++x) *img.GetImagePtr(x, 1) = x < 10 ? 10 : x < 25 ? 50 : x < 40 ? 130 : 210;
  struct Case {
    MSR_TRANSITION_CHOICE choice;
    unsigned index;
    unsigned chosen;
  } cases[] = {{MSR_NTH_FROM_BEGIN, 1, 1},
               {MSR_NTH_FROM_END, 0, 2},
               {MSR_NTH_FROM_END, 3, 0xFFFFFFFFu},
               {MSR_LARGEST_AMPLITUDE, 0, 2},
               {MSR_LARGEST_AREA, 0, 2},
               {MSR_CLOSEST, 0, 1},
               {MSR_ALL, 0, 0}};
  for (const Case& c : cases) {
    YTransition t;
    t.SetTransitionChoice(c.choice);
    t.SetTransitionIndex(c.index);
    t.Detect(&img, 0, 1, 59, 1);
    ASSERT_EQ(t.GetNumMeasuredPoints(), 3u);
    EXPECT_EQ(t.GetChosenIndex(), c.chosen) << c.choice;
  }
  YTransition t;
  t.SetMinAmplitude(36);  // the 40 step exceeds the threshold by 35
  t.Detect(&img, 0, 1, 59, 1);
  EXPECT_EQ(t.GetNumMeasuredPoints(), 2u);
}

// A segment reaching far beyond the image keeps only the samples in the
// image and a small margin, and measures what the part in the image holds:
// the same transitions, at the same sensor points, as a segment that ends
// at the image's edges, whatever the choice rule and smoothing.
TEST_F(Gauges, LongSegmentsKeepOnlyTheSamplesInTheImage) {
  YImageBW8 img(60, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 60; ++x) *img.GetImagePtr(x, y) = x < 10 ? 10 : x < 25 ? 50 : x < 40 ? 130 : 210;
  struct Segment {
    int x0, y0, x1, y1;
  };
  const struct {
    const char* name;
    Segment inside, beyond;
    bool sameMiddle;
  } segments[] = {
      {"horizontal", {0, 4, 59, 4}, {-300, 4, 359, 4}, true},
      {"huge", {0, 4, 59, 4}, {-2000000000, 4, 2000000059, 4}, true},
      {"extreme", {0, 4, 59, 4}, {-2147483647 - 1, 4, 2147483647, 4}, false},
      {"diagonal", {0, 4, 59, 63}, {-1000000000, -999999996, 1000000059, 1000000063}, false},
  };
  const MSR_TRANSITION_CHOICE choices[] = {MSR_NTH_FROM_BEGIN, MSR_LARGEST_AMPLITUDE, MSR_CLOSEST};
  for (const auto& seg : segments) {
    for (unsigned smoothing : {1u, 5u}) {
      for (MSR_TRANSITION_CHOICE choice : choices) {
        if (choice == MSR_CLOSEST && !seg.sameMiddle) continue;
        SCOPED_TRACE(std::string(seg.name) + " smoothing " + std::to_string(smoothing) + " choice " +
                     std::to_string(choice));
        YTransition a, b;
        for (YTransition* t : {&a, &b}) t->SetSmoothing(smoothing), t->SetTransitionChoice(choice);
        a.Detect(&img, seg.inside.x0, seg.inside.y0, seg.inside.x1, seg.inside.y1);
        b.Detect(&img, seg.beyond.x0, seg.beyond.y0, seg.beyond.x1, seg.beyond.y1);
        EXPECT_LE(b.GetProfile().size(), 64u + 2 * (smoothing / 2 + 2));
        ASSERT_EQ(a.GetNumMeasuredPoints(), 3u);
        ASSERT_EQ(b.GetNumMeasuredPoints(), a.GetNumMeasuredPoints());
        EXPECT_EQ(b.GetChosenIndex(), a.GetChosenIndex());
        for (unsigned i = 0; i < a.GetNumMeasuredPoints(); ++i) {
          EXPECT_NEAR(b.GetMeasuredPoint(i).x, a.GetMeasuredPoint(i).x, 0.02) << i;
          EXPECT_NEAR(b.GetMeasuredPoint(i).y, a.GetMeasuredPoint(i).y, 0.6) << i;
          EXPECT_EQ(b.GetMeasuredPeak(i).Amplitude, a.GetMeasuredPeak(i).Amplitude) << i;
        }
      }
    }
  }
  // The widest steep segment: 2^32 steps, of which the 64 rows are kept; it
  // crosses x 29.5 to 58.8 and so the step at x 40 (between 39 and 40).
  YTransition t;
  t.Detect(&img, -1000000000, -2147483647 - 1, 1000000059, 2147483647);
  EXPECT_LE(t.GetProfile().size(), 64u + 4);
  ASSERT_EQ(t.GetNumMeasuredPoints(), 1u);
  EXPECT_NEAR(t.GetMeasuredPoint().x, 39.5, 0.5);
  // A smoothing wider than the kept margin reaches no further out.
  t.SetSmoothing(100001);
  t.Detect(&img, -2000000000, 4, 2000000059, 4);
  EXPECT_EQ(t.GetProfile().size(), 60u + 2 * (1024 + 2));
}

// Every sample of a segment inside the image reads the pixel nearest to the
// ideal segment across its major axis (halves rounded up), or the band of
// `thickness` pixels centred there, in all eight directions.
TEST_F(Gauges, ProfilesReadTheNearestPixelsInEveryDirection) {
  YImageBW8 img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>((x * 37 + y * 101 + x * y) & 255);
  const struct {
    int x0, y0, x1, y1;
  } segments[] = {
      {10, 20, 50, 33}, {10, 40, 50, 27}, {50, 20, 10, 33}, {50, 40, 10, 27}, {20, 10, 33, 50},
      {40, 10, 27, 50}, {20, 50, 33, 10}, {40, 50, 27, 10}, {10, 10, 50, 50}, {50, 10, 10, 50},
      {10, 30, 50, 30}, {30, 50, 30, 10}, {12, 30, 51, 31}, {12, 31, 51, 30},
  };
  for (const auto& s : segments) {
    for (unsigned thickness : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(s.x0) + "," + std::to_string(s.y0) + " to " + std::to_string(s.x1) + "," +
                   std::to_string(s.y1) + " thickness " + std::to_string(thickness));
      YTransition t;
      t.SetThickness(thickness);
      t.Detect(&img, s.x0, s.y0, s.x1, s.y1);
      const int dx = s.x1 - s.x0, dy = s.y1 - s.y0, n = std::max(std::abs(dx), std::abs(dy));
      const bool xMajor = std::abs(dx) >= std::abs(dy);
      ASSERT_EQ(t.GetProfileFirst(), 0);
      ASSERT_EQ(t.GetProfile().size(), static_cast<std::size_t>(n + 1));
      for (int i = 0; i <= n; ++i) {
        const int major = (xMajor ? s.x0 : s.y0) + (xMajor ? dx : dy) / n * i;
        const int minor = (xMajor ? s.y0 : s.x0) +
                          static_cast<int>(std::floor(static_cast<double>(i) * (xMajor ? dy : dx) / n + 0.5));
        int want = 0;
        for (int k = 0; k < static_cast<int>(thickness); ++k) {
          const int b = minor - static_cast<int>(thickness) / 2 + k;
          want += *img.GetImagePtr(xMajor ? major : b, xMajor ? b : major);
        }
        ASSERT_EQ(t.GetProfile()[static_cast<std::size_t>(i)], want) << "sample " << i;
      }
    }
  }
}

// Transitions are reported along the whole segment, counted from its start,
// whether the image holds all of it or clips it at either end.
TEST_F(Gauges, PeaksCountFromTheSegmentsStartClippedOrNot) {
  // Bright where x >= 5 and y >= 5: edges at x 4.5 and y 4.5.
  YImageBW8 img(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) *img.GetImagePtr(x, y) = x >= 5 && y >= 5 ? 200 : 50;
  const struct {
    const char* name;
    int x0, y0, x1, y1;
    float center, x, y;  // along the segment; the sensor point
  } cases[] = {
      {"inside", 0, 10, 20, 10, 4.5f, 4.5f, 10},
      {"clipped at the start", -10, 10, 10, 10, 14.5f, 4.5f, 10},
      {"clipped at both ends", -100, 10, 100, 10, 104.5f, 4.5f, 10},
      {"backwards, clipped at the end", 30, 10, -20, 10, 25.5f, 4.5f, 10},
      {"backwards, clipped at the start", 70, 10, 0, 10, 65.5f, 4.5f, 10},
      {"vertical, clipped at the start", 10, -10, 10, 10, 14.5f, 10, 4.5f},
      {"diagonal, clipped at the start", -10, -10, 30, 30, 14.5f, 4.5f, 4.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    YTransition t;
    t.Detect(&img, c.x0, c.y0, c.x1, c.y1);
    ASSERT_EQ(t.GetNumMeasuredPoints(), 1u);
    const YPeak p = t.GetMeasuredPeak();
    EXPECT_FLOAT_EQ(p.Center, c.center);
    EXPECT_EQ(p.Start, static_cast<unsigned>(c.center - 0.5f));  // the two samples either side of the edge
    EXPECT_EQ(p.Length, 2u);
    EXPECT_FLOAT_EQ(t.GetMeasuredPoint().x, c.x);
    EXPECT_FLOAT_EQ(t.GetMeasuredPoint().y, c.y);
    // The derivative's graph marks it at the kept samples' own index.
    EXPECT_FLOAT_EQ(t.GetProfileCenter(0) + static_cast<float>(t.GetProfileFirst()), c.center);
  }
  // The gauges report through the same transitions: a point gauge from
  // (-10, 10) to (10, 10), a line gauge whose samples run from y -8 to 12,
  // a circle gauge sampled once from x -8 to 16.
  YPointMeasure point(0, 10);
  point.SetTolerance(10, 0);
  point.Measure(&img);
  ASSERT_TRUE(point.GetValid());
  EXPECT_FLOAT_EQ(point.GetTransition().GetMeasuredPeak().Center, 14.5f);
  EXPECT_FLOAT_EQ(point.GetMeasuredPoint().x, 4.5f);
  YLineMeasure line;
  line.Set(YLine(YPoint(20, 2), 20, 0));
  line.SetTolerance(10, 0);
  line.SetSamplingStep(5);
  line.Measure(&img);
  ASSERT_TRUE(line.GetTransition().GetValid());
  EXPECT_FLOAT_EQ(line.GetTransition().GetMeasuredPeak().Center, 12.5f);
  YCircleMeasure circle;
  circle.Set(YCircle(YPoint(-5, 10), 18, 0, 1));
  circle.SetTolerance(12, 0);
  circle.SetSamplingStep(1000);  // one sample, at angle 0
  circle.Measure(&img);
  ASSERT_EQ(circle.GetNumSamples(), 1u);
  ASSERT_TRUE(circle.GetTransition().GetValid());
  EXPECT_FLOAT_EQ(circle.GetTransition().GetMeasuredPeak().Center, 12.5f);
}

TEST_F(Gauges, ConstrainHV) {
  int x0 = 0, y0 = 0, x1 = 10, y1 = 3;
  YTransition::ConstrainHV(x0, y0, x1, y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 1);
  EXPECT_EQ(x1, 10);
  EXPECT_EQ(y1, 1);
}

TEST_F(Gauges, PointGaugeFindsEveryTransition) {
  YImageBW8 img(60, 20);
  Render(img, 30, 220, [](double x, double) { return (x > 20 && x < 35.5); });
  YPointMeasure g(30, 10);
  g.SetTolerance(25, 0);
  g.Measure(&img);
  ASSERT_EQ(g.GetNumMeasuredPoints(), 2u);
  EXPECT_NEAR(g.GetMeasuredPoint(0).x, 20, 0.1);
  EXPECT_NEAR(g.GetMeasuredPoint(1).x, 35.5, 0.1);
  g.GetTransition().SetHVConstraint(1);
  YShape* c = g.New();
  auto* copy = static_cast<YPointMeasure*>(c);
  EXPECT_EQ(copy->GetMother(), nullptr);
  EXPECT_FLOAT_EQ(copy->GetFrame().x, 0);
  EXPECT_EQ(copy->GetTransition().GetHVConstraint(), 0);
  EXPECT_FLOAT_EQ(copy->GetTransition().GetTolerance(), 25);
  delete c;
}

TEST_F(Gauges, LineGaugeMeasuresAnEdgeAt30Degrees) {
  YImageBW8 img(200, 200);
  const double a = 30 * M_PI / 180, nx = -std::sin(a), ny = std::cos(a);
  // Bright on the side the normal points to; the edge passes through (100.3, 99.6).
  Render(img, 40, 200, [&](double x, double y) { return (x - 100.3) * nx + (y - 99.6) * ny > 0; });
  YLineMeasure g;
  g.Set(YLine(YPoint(100, 100), 80, 32));
  g.SetTolerance(10, 0);
  g.SetSamplingStep(2);
  EXPECT_EQ(g.GetNumSamples(), 40u);
  g.Measure(&img);
  ASSERT_TRUE(g.GetFound());
  EXPECT_GT(g.GetNumValidSamples(), 35u);
  EXPECT_NEAR(g.GetMeasuredLine().GetAngle(), 30, 0.05);
  const YPoint c = g.GetMeasuredLine().GetCenter();
  EXPECT_NEAR((c.x - 100.3) * nx + (c.y - 99.6) * ny, 0, 0.05);
  EXPECT_EQ(g.CastToFrame(), static_cast<const YFrame*>(&g.GetMeasuredLine()));
  // One sample: it sits at the centre, and a single valid one is not found.
  YLineMeasure one;
  one.Set(YLine(YPoint(100, 100), 0.05f, 32));
  one.SetTolerance(10, 0);
  EXPECT_EQ(one.GetNumSamples(), 1u);
  one.Measure(&img);
  EXPECT_EQ(one.GetNumValidSamples(), 1u);
  EXPECT_FALSE(one.GetFound());
  EXPECT_FLOAT_EQ(one.GetMeasuredLine().GetAngle(), 32);
  EXPECT_TRUE(std::isfinite(YLineMeasure::GetSamples()[0].point.x));
}

TEST_F(Gauges, CircleGaugeMeasuresADisc) {
  YImageBW8 img(100, 100);
  const double cx = 50.3, cy = 48.8, r = 20;
  Render(img, 220, 30, [&](double x, double y) { return std::hypot(x - cx, y - cy) < r; });
  YCircleMeasure g;
  g.Set(YCircle(YPoint(51, 48), 38, 0, 1));
  g.SetTolerance(6, 0);
  g.SetSamplingStep(19 * 2 * M_PI / 360);
  g.Measure(&img);
  ASSERT_TRUE(g.GetFound());
  EXPECT_NEAR(g.GetMeasuredCircle().x, cx, 0.05);
  EXPECT_NEAR(g.GetMeasuredCircle().y, cy, 0.05);
  EXPECT_NEAR(g.GetMeasuredCircle().GetRadius(), r, 0.05);
  // Fewer than three valid samples, or collinear ones: not found, nominal.
  YCircleMeasure far;
  far.Set(YCircle(YPoint(500, 500), 10, 0, 1));
  far.Measure(&img);
  EXPECT_FALSE(far.GetFound());
  EXPECT_FLOAT_EQ(far.GetMeasuredCircle().GetRadius(), 5);
}

TEST_F(Gauges, CollinearCircleSamplesAreNotACircle) {
  YImageBW8 img(100, 100);
  Render(img, 30, 220, [](double x, double) { return x > 50.5; });
  YCircleMeasure g;
  g.Set(YCircle(YPoint(50, 50), 80, 0, 1));                   // crosses the straight edge only at two places
  g.YCircleShape::Set(YPoint(50, 50), 40.0f, -45.0f, 90.0f);  // an arc over the edge: samples on x = 50.5
  g.SetTolerance(30, 0);
  g.GetTransition().SetTransitionType(MSR_ANY_EDGE);
  g.Measure(&img);
  EXPECT_FALSE(g.GetFound());
  EXPECT_TRUE(std::isfinite(g.GetMeasuredCircle().GetRadius()));
}

TEST_F(Gauges, GaugesRoundTripThroughFilesAndCopiesAreIndependent) {
  YLineMeasure l;
  l.Set(YLine(YPoint(3, 4), 20, 15));
  l.SetTolerance(4, 0);
  l.SetSamplingStep(0.5f);
  l.GetTransition().SetTransitionType(MSR_LIGHT_TO_DARK);
  l.GetTransition().SetThickness(3);
  l.Save(path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  YLineMeasure m;
  m.Load(path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(m.GetSamplingStep(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetTolerance(), 4);
  EXPECT_EQ(m.GetTransition().GetTransitionType(), MSR_LIGHT_TO_DARK);
  EXPECT_EQ(m.GetTransition().GetThickness(), 3u);
  EXPECT_FLOAT_EQ(m.GetLine().GetLength(), 20);
  // A gauge file into a plain shape of the same header: 32767.
  YLineShape plain;
  plain.Load(path.c_str(), 1);
  EXPECT_EQ(YGetError(), 32767);

  YCircleMeasure c;
  c.Set(YCircle(YPoint(1, 2), 30, 0, 1));
  c.SetSamplingStep(2);
  auto* k = new YPointShape(1, 1);
  k->Attach(&c);
  k->SetAllocated(1, 0);
  c.Save(path.c_str(), 1);
  YCircleMeasure d;
  d.Load(path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(d.GetSamplingStep(), 2);
  ASSERT_EQ(d.GetNumDaughters(), 1u);
  // A copy owns its own transition and daughters.
  YShape* e = c.New();
  static_cast<YCircleMeasure*>(e)->SetSamplingStep(9);
  static_cast<YCircleMeasure*>(e)->GetTransition().SetThreshold(40);
  EXPECT_FLOAT_EQ(c.GetSamplingStep(), 2);
  EXPECT_EQ(c.GetTransition().GetThreshold(), 5);
  EXPECT_NE(e->GetDaughter(0u), c.GetDaughter(0u));
  delete e;
  d.DetachDaughters();
  // A truncated gauge file fails and leaves the gauge as it was.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  ASSERT_EQ(truncate(path.c_str(), size - 3), 0);
  d.Load(path.c_str(), 1);
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(d.GetNumDaughters(), 0u);
}

}  // namespace

namespace {

TEST_F(Gauges, RectangleGaugeMeasuresABrightRectangle) {
  YImageBW8 img(120, 80);
  // 60 x 30 centred at (60.25, 39.75) (edges on the renderer's grid).
  Render(img, 30, 220, [](double x, double y) { return std::fabs(x - 60.25) < 30 && std::fabs(y - 39.75) < 15; });
  YRectangleMeasure g;
  g.Set(YRectangle(YPoint(60, 40), 58, 28, 0));
  g.SetTolerance(5, 15);
  g.SetSamplingStep(2);
  EXPECT_EQ(g.GetNumSamplesx(), 14u);
  EXPECT_EQ(g.GetNumSamplesy(), 29u);
  for (MSR_TRANSITION_TYPE type : {MSR_ANY_EDGE, MSR_DARK_TO_LIGHT}) {
    for (int s = 0; s < 4; ++s) g.GetTransition(s).SetTransitionType(type);
    g.Measure(&img);
    ASSERT_TRUE(g.GetFound());
    const YRectangle& m = g.GetMeasuredRectangle();
    EXPECT_NEAR(m.GetAngle(), 0, 0.05);
    EXPECT_NEAR(m.GetSizeX(), 60, 0.05);
    EXPECT_NEAR(m.GetSizeY(), 30, 0.05);
    EXPECT_NEAR(m.x, 60.25, 0.05);
    EXPECT_NEAR(m.y, 39.75, 0.05);
  }
  EXPECT_EQ(g.CastToFrame(), static_cast<const YFrame*>(&g.GetMeasuredRectangle()));
  // One valid sample: not found, nominal.
  YRectangleMeasure one;
  one.Set(YRectangle(YPoint(60, 40), 28, 0.05f, 0));  // side x no longer than the step
  one.SetActiveEdges(MSR_EDGE_x);
  one.SetTolerance(40, MSR_EDGE_x);
  EXPECT_EQ(one.GetNumSamples(), 1u);
  one.Measure(&img);
  EXPECT_EQ(one.GetNumValidSamples(), 1u);
  EXPECT_FALSE(one.GetFound());
  EXPECT_FLOAT_EQ(one.GetMeasuredRectangle().GetSizeX(), 28);
  // Tolerances per side; a file round trip keeps them.
  g.SetTolerance(3, MSR_EDGE_x | MSR_EDGE_Y);
  EXPECT_FLOAT_EQ(g.GetTolerance(MSR_EDGE_x), 3);
  EXPECT_FLOAT_EQ(g.GetTolerance(MSR_EDGE_y), 5);
  EXPECT_EQ(g.GetTolerance(3), 0);
  EXPECT_EQ(YGetError(), 1012);
  g.Save(path.c_str(), 1);
  YRectangleMeasure h;
  h.Load(path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(h.GetTolerance(MSR_EDGE_Y), 3);
  EXPECT_FLOAT_EQ(h.GetSamplingStep(), 2);
  EXPECT_EQ(h.GetTransition(2).GetTransitionType(), MSR_DARK_TO_LIGHT);
}

TEST_F(Gauges, WedgeGaugeSamplesAlongEachElement) {
  YImageBW8 img(100, 100);
  const double cx = 50.25, cy = 49.75;
  // A bright quarter ring between radii 10 and 30, from 0 to 90 degrees.
  Render(img, 30, 220, [&](double x, double y) {
    const double r = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx);
    return r > 10 && r < 30 && a > 0 && a < M_PI / 2;
  });
  YWedgeMeasure g;
  g.YWedgeShape::Set(YPoint(50.25f, 49.75f), 58.0f, -18.0f, 0.0f, 90.0f);  // radii 11 and 29
  g.SetTolerance(5, 15);
  g.SetSamplingStep(2);
  // The counts follow the sampled element: sides by the breadth, arcs by
  // their own lengths.
  EXPECT_EQ(g.GetNumSamplesa(), 9u);
  EXPECT_EQ(g.GetNumSamplesA(), 9u);
  EXPECT_EQ(g.GetNumSamplesr(), static_cast<unsigned>(std::ceil(29 * M_PI / 2 / 2 - 1e-4)));
  EXPECT_EQ(g.GetNumSamplesR(), static_cast<unsigned>(std::ceil(11 * M_PI / 2 / 2 - 1e-4)));
  g.Measure(&img);
  const std::vector<YSampledPoint>& s = YWedgeMeasure::GetSamples();
  ASSERT_EQ(s.size(), g.GetNumSamples());
  unsigned k = 0, valid = 0;
  const double expect[4] = {0, 30, M_PI / 2, 10};  // edge a: angle 0; r: radius 30; A: angle 90; R: radius 10
  for (int e = 0; e < 4; ++e) {
    const unsigned n = e == 0   ? g.GetNumSamplesa()
                       : e == 1 ? g.GetNumSamplesr()
                       : e == 2 ? g.GetNumSamplesA()
                                : g.GetNumSamplesR();
    for (unsigned i = 0; i < n; ++i, ++k) {
      if (!s[k].valid) continue;
      ++valid;
      const double r = std::hypot(s[k].point.x - cx, s[k].point.y - cy),
                   a = std::atan2(s[k].point.y - cy, s[k].point.x - cx);
      const bool inner = i > 0 && i + 1 < n;  // the end samples of a side sit at the ring's corners
      if (e == 0 && inner) {
        EXPECT_NEAR(s[k].point.y, cy, 0.1);
      }
      if (e == 2 && inner) {
        EXPECT_NEAR(s[k].point.x, cx, 0.1);
      }
      if (e == 1 || e == 3) {
        EXPECT_NEAR(r, expect[e], 0.25);
      }
      (void)a;
    }
  }
  EXPECT_GE(valid, g.GetNumSamples() - 4);  // the arcs' end samples lie on the sides
  EXPECT_FALSE(g.GetFound());               // a wedge gauge fits nothing
  // Tolerances travel with the file.
  g.SetTolerance(3, MSR_EDGE_R);
  g.Save(path.c_str(), 1);
  YWedgeMeasure h;
  h.Load(path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(h.GetTolerance(MSR_EDGE_R), 3);
  EXPECT_FLOAT_EQ(h.GetTolerance(MSR_EDGE_a), 5);
  EXPECT_EQ(h.GetTolerance(5), 0);
  EXPECT_EQ(YGetError(), 1012);
}

}  // namespace
