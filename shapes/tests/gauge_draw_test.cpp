// Drawing of the gauges through the recording device context: the
// transition-type glyph, the derivative plot, tolerance rings, bands and
// handles, and the handles' hit-testing and dragging.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

struct GaugeDrawing : ::testing::Test {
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

std::vector<std::string> Record(const std::function<void(HDC)>& draw) {
  HDC dc = lumarix::platform::CreateRasterDC(128, 128);
  lumarix::platform::SetRecording(dc, true);
  draw(dc);
  std::vector<std::string> calls = lumarix::platform::RecordedCalls(dc);
  DeleteDC(dc);
  return calls;
}

// The calls recorded between the first `from` and the next `to`.
std::vector<std::string> Between(const std::vector<std::string>& calls, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& c : calls) {
    if (in && c == to) break;
    if (in) out.push_back(c);
    if (c == from) in = true;
  }
  return out;
}

// The centres of the handle circles (radius 4) among the recorded calls.
std::vector<std::pair<int, int>> HandleCentres(const std::vector<std::string>& calls) {
  std::vector<std::pair<int, int>> out;
  for (const std::string& c : calls) {
    int l, t, r, b;
    if (std::sscanf(c.c_str(), "Ellipse(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && r - l == 8 && b - t == 8)
      out.emplace_back(l + 4, t + 4);
  }
  return out;
}

std::string Line(int x0, int y0, int x1, int y1) {
  return "MoveToEx(" + std::to_string(x0) + "," + std::to_string(y0) + ")|LineTo(" + std::to_string(x1) + "," +
         std::to_string(y1) + ")";
}

// Recorded calls taken two by two (a move and its line).
std::vector<std::string> Joined(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < calls.size(); i += 2) out.push_back(calls[i] + "|" + calls[i + 1]);
  return out;
}

}  // namespace

TEST_F(GaugeDrawing, PointGaugeSegmentThenTypeGlyphBesideItsMiddle) {
  // Segment (30, 50)-(50, 50): the glyph's box spans 36 x 12 pixels centred
  // 16 pixels off the middle (40, 50), the arrow pointing along the segment.
  YPointMeasure p(40, 50);
  p.SetTolerance(10, 0);
  EXPECT_EQ(Record([&](HDC dc) { p.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"MoveToEx(30,50)", "LineTo(50,50)", "SelectObject(brush:0xffffff)",
                                      "Polygon(4:22,40;58,40;58,28;22,28)", "SelectObject(brush:0x000000)",
                                      "Polygon(4:22,40;40,40;40,34;22,34)", "Polygon(4:40,34;58,34;58,28;40,28)",
                                      "SelectObject(brush:null)", "Polygon(4:22,40;58,40;58,28;22,28)",
                                      "SelectObject(brush:0xffffff)", "Polygon(3:46,34;34,40;34,28)"}));
}

TEST_F(GaugeDrawing, GlyphFillsTheTypesPictogram) {
  YPointMeasure p;
  const struct {
    int type;
    std::vector<std::string> filled;
  } cases[] = {
      {MSR_DARK_TO_LIGHT, {"Polygon(4:22,40;40,40;40,28;22,28)"}},
      {MSR_LIGHT_TO_DARK, {"Polygon(4:40,40;58,40;58,28;40,28)"}},
      {MSR_ANY_EDGE, {"Polygon(4:22,40;40,40;40,34;22,34)", "Polygon(4:40,34;58,34;58,28;40,28)"}},
      {MSR_DARK_RUN, {"Polygon(4:22,40;34,40;34,28;22,28)", "Polygon(4:46,40;58,40;58,28;46,28)"}},
      {MSR_LIGHT_RUN, {"Polygon(4:34,40;46,40;46,28;34,28)"}},
      {7, {}},
  };
  for (const auto& c : cases) {
    p.GetTransition().SetTransitionType(static_cast<MSR_TRANSITION_TYPE>(c.type));
    const auto calls = Record([&](HDC dc) { p.DrawTypeGlyph(dc, 30, 50, 50, 50); });
    EXPECT_EQ(Between(calls, "SelectObject(brush:0x000000)", "SelectObject(brush:null)"), c.filled) << c.type;
  }
  // Along a segment pointing down the glyph stands to its right, arrow down.
  p.GetTransition().SetTransitionType(MSR_ANY_EDGE);
  const auto down = Record([&](HDC dc) { p.DrawTypeGlyph(dc, 40, 30, 40, 70); });
  ASSERT_FALSE(down.empty());
  EXPECT_EQ(down[1], "Polygon(4:50,32;50,68;62,68;62,32)");
  EXPECT_EQ(down.back(), "Polygon(3:56,56;50,44;62,44)");
  // A segment of one display pixel has no direction: no glyph.
  EXPECT_TRUE(Record([&](HDC dc) { p.DrawTypeGlyph(dc, 40, 30, 40, 30); }).empty());
}

TEST_F(GaugeDrawing, PlotDrawsTheDerivativeItsLevelsAndTransitions) {
  // A step from 50 to 200 between columns 19 and 20, profiled 3 rows thick.
  YImageBW8 img(40, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) *img.GetImagePtr(x, y) = x < 20 ? 50 : 200;
  YPointMeasure p(20, 5);
  p.SetTolerance(10, 0);
  p.GetTransition().SetThickness(3);
  p.Measure(&img);
  ASSERT_EQ(p.GetNumMeasuredPoints(), 1u);
  const unsigned n = static_cast<unsigned>(p.GetTransition().GetDerivative().size());
  ASSERT_GT(n, 1u);
  EXPECT_FALSE(Record([&](HDC dc) { p.Plot(dc, MSR_PLOT_DERIVATIVE, 200, 100, 10, 10); }).empty());
  const YPlot& plot = p.GetTransition().GetDerivativePlot();
  EXPECT_EQ(plot.XMax, n - 1.0);
  // Levels scale with the gain (3): threshold 5 -> 15, plus the minimum amplitude 10 -> 45.
  const int xa = plot.XView(0), xb = plot.XView(n - 1);
  auto level = [&](double v) { return Line(xa, plot.YView(v), xb, plot.YView(v)); };
  const int xc = plot.XView(p.GetTransition().GetMeasuredPeak(0).Center);
  const auto items = static_cast<MSR_PLOT_ITEMS>(MSR_PLOT_THRESHOLDS | MSR_PLOT_TRANSITIONS);
  EXPECT_EQ(Joined(Record([&](HDC dc) { p.Plot(dc, items, 200, 100, 10, 10); })),
            (std::vector<std::string>{level(15), level(-15), level(45), level(-45), Line(xc, plot.Y0, xc, plot.Y1)}));
  // Levels follow the type; runs are detected on the profile and get none.
  const struct {
    MSR_TRANSITION_TYPE type;
    unsigned minAmplitude;
    std::vector<std::string> lines;
  } cases[] = {
      {MSR_DARK_TO_LIGHT, 10, {level(15), level(45)}},
      {MSR_LIGHT_TO_DARK, 10, {level(-15), level(-45)}},
      {MSR_ANY_EDGE, 0, {level(15), level(-15)}},
      {MSR_DARK_RUN, 10, {}},
  };
  for (const auto& c : cases) {
    p.GetTransition().SetTransitionType(c.type);
    p.GetTransition().SetMinAmplitude(c.minAmplitude);
    EXPECT_EQ(Joined(Record([&](HDC dc) { p.Plot(dc, MSR_PLOT_THRESHOLDS, 200, 100, 10, 10); })), c.lines) << c.type;
  }
}

TEST_F(GaugeDrawing, CircleGaugeRingsFollowTheArc) {
  // A quarter arc of radius 10 about (60, 60), tolerance 2: radial lines
  // across both ends, then the outer (radius 12) and inner (8) ring edges
  // over the same span as the nominal arc, then the arc itself.
  YCircleMeasure c;
  c.YCircleShape::Set(YPoint(60, 60), 20.0f, 0.0f, 90.0f);
  c.SetTolerance(2, 0);
  EXPECT_EQ(Record([&](HDC dc) { c.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"MoveToEx(72,60)", "LineTo(68,60)", "MoveToEx(60,72)", "LineTo(60,68)",
                                      "SelectObject(brush:null)", "Arc(48,48,73,73,60,72,72,60)",
                                      "Arc(52,52,69,69,60,68,68,60)", "SelectObject(brush:0xffffff)",
                                      "Arc(50,50,71,71,60,70,70,60)"}));
  // A full circle: two ellipses, no end lines.
  c.Set(YCircle(YPoint(60, 60), 20.0f, 0.0f, 1));
  const auto full = Record([&](HDC dc) { c.Draw(dc, INS_DRAW_NOMINAL, 0); });
  ASSERT_GE(full.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(full.begin(), full.begin() + 4),
            (std::vector<std::string>{"SelectObject(brush:null)", "Ellipse(48,48,73,73)", "Ellipse(52,52,69,69)",
                                      "SelectObject(brush:0xffffff)"}));
}

TEST_F(GaugeDrawing, RectangleAndWedgeToleranceBands) {
  // Rectangle corners (30, 30)-(70, 50), side tolerances x 2, y 3, X 4,
  // Y 5: the band runs outside, then inside, each side by its own tolerance.
  YRectangleMeasure r;
  r.Set(YRectangle(YPoint(50, 40), 40, 20, 0));
  r.SetTolerance(2, MSR_EDGE_x), r.SetTolerance(3, MSR_EDGE_y), r.SetTolerance(4, MSR_EDGE_X),
      r.SetTolerance(5, MSR_EDGE_Y);
  const auto rect = Record([&](HDC dc) { r.Draw(dc, INS_DRAW_NOMINAL, 0); });
  ASSERT_GE(rect.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(rect.begin(), rect.begin() + 10),
            (std::vector<std::string>{"MoveToEx(28,27)", "LineTo(74,27)", "LineTo(74,55)", "LineTo(28,55)",
                                      "LineTo(28,27)", "MoveToEx(32,33)", "LineTo(66,33)", "LineTo(66,45)",
                                      "LineTo(32,45)", "LineTo(32,33)"}));
  EXPECT_EQ(rect[10], "MoveToEx(30,30)");    // then the nominal outline
  EXPECT_TRUE(HandleCentres(rect).empty());  // not dragable
  // Wedge of radii 10 and 20 about (50, 50) from 0 to 90 degrees,
  // tolerances a 1, r 2, A 3, R 4, each along its edge's sampling direction
  // (the sides across, the arcs along the radius).
  YWedgeMeasure w;
  w.YWedgeShape::Set(YPoint(50, 50), 40.0f, -10.0f, 0.0f, 90.0f);
  w.SetTolerance(1, MSR_EDGE_a), w.SetTolerance(2, MSR_EDGE_r), w.SetTolerance(3, MSR_EDGE_A),
      w.SetTolerance(4, MSR_EDGE_R);
  const auto wedge = Record([&](HDC dc) { w.Draw(dc, INS_DRAW_NOMINAL, 0); });
  ASSERT_GE(wedge.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(wedge.begin(), wedge.begin() + 10),
            (std::vector<std::string>{"MoveToEx(56,49)", "LineTo(47,56)", "LineTo(47,72)", "LineTo(72,49)",
                                      "LineTo(56,49)", "MoveToEx(64,51)", "LineTo(53,64)", "LineTo(53,68)",
                                      "LineTo(68,51)", "LineTo(64,51)"}));
}

TEST_F(GaugeDrawing, ToleranceHandlesAreDrawnWhereTheyAreHit) {
  // Tolerances wide enough that no two handles share a 4-pixel box (the
  // first handle in test order would win).
  YCircleMeasure c;
  c.YCircleShape::Set(YPoint(60, 60), 20.0f, 0.0f, 90.0f);
  c.SetTolerance(5, 0);
  YRectangleMeasure r;
  r.Set(YRectangle(YPoint(50, 40), 40, 20, 0));
  r.SetTolerance(5, MSR_EDGE_x), r.SetTolerance(6, MSR_EDGE_y), r.SetTolerance(7, MSR_EDGE_X),
      r.SetTolerance(8, MSR_EDGE_Y);
  YWedgeMeasure w;
  w.YWedgeShape::Set(YPoint(60, 60), 80.0f, -20.0f, 0.0f, 90.0f);  // radii 20 and 40
  w.SetTolerance(5, MSR_EDGE_a), w.SetTolerance(6, MSR_EDGE_r), w.SetTolerance(7, MSR_EDGE_A),
      w.SetTolerance(6, MSR_EDGE_R);
  const struct {
    const char* label;
    YShape* gauge;
    std::vector<std::pair<int, int>> centres;  // in handle order
    int firstHandle;
  } cases[] = {
      // Middle handle at 45 degrees, moved out and in along the radius.
      {"circle", &c, {{71, 71}, {64, 64}}, INS_HANDLE_TOLERANCE_0},
      // Mid-edges of x, y, X, Y moved in (+) and out (-) across the side.
      {"rectangle", &r, {{35, 40}, {25, 40}, {50, 36}, {50, 24}, {63, 40}, {77, 40}, {50, 42}, {50, 58}}, 18},
      // Middle of the origin side, outer apex, middle of the end side, inner apex.
      {"wedge", &w, {{90, 65}, {90, 55}, {84, 84}, {93, 93}, {67, 90}, {53, 90}, {78, 78}, {70, 70}}, 18},
  };
  for (const auto& k : cases) {
    k.gauge->SetDragable(1, 0);
    auto drawn = HandleCentres(Record([&](HDC dc) { k.gauge->Draw(dc, INS_DRAW_NOMINAL, 0); }));
    ASSERT_GE(drawn.size(), k.centres.size()) << k.label;
    drawn.resize(k.centres.size());
    EXPECT_EQ(drawn, k.centres) << k.label;
    for (std::size_t i = 0; i < k.centres.size(); ++i) {
      YShape::SetCursor(k.centres[i].first, k.centres[i].second);
      k.gauge->HitTest(0);
      EXPECT_EQ(YShape::GetHitHandle(), k.firstHandle + static_cast<int>(i)) << k.label << " handle " << i;
    }
  }
}

TEST_F(GaugeDrawing, DraggingAWedgeToleranceHandle) {
  YWedgeMeasure w;
  w.YWedgeShape::Set(YPoint(50, 50), 40.0f, -10.0f, 0.0f, 90.0f);  // radii 10 and 20
  w.SetTolerance(1, MSR_EDGE_a | MSR_EDGE_r | MSR_EDGE_A | MSR_EDGE_R);
  w.SetDragable(1, 0);
  // Outer-arc handle (r) dragged to 3 units outside the outer circle: every
  // active edge follows.
  YShape::SetCursor(63, 63);
  w.HitTest(0);
  ASSERT_EQ(YShape::GetHitHandle(), 20);
  w.Drag(73, 50);
  for (unsigned e : {MSR_EDGE_a, MSR_EDGE_r, MSR_EDGE_A, MSR_EDGE_R}) EXPECT_FLOAT_EQ(w.GetTolerance(e), 3.0f) << e;
  // With r inactive only r changes.
  w.SetActiveEdges(MSR_EDGE_a | MSR_EDGE_A | MSR_EDGE_R);
  w.Drag(75, 50);
  EXPECT_FLOAT_EQ(w.GetTolerance(MSR_EDGE_r), 5.0f);
  EXPECT_FLOAT_EQ(w.GetTolerance(MSR_EDGE_a), 3.0f);
  // A side's handle measures from the side's line.
  YShape::SetCursor(65, 53);  // origin-side handle: middle (65, 50), 3 inwards
  w.HitTest(0);
  ASSERT_EQ(YShape::GetHitHandle(), 18);
  w.Drag(65, 57);
  for (unsigned e : {MSR_EDGE_a, MSR_EDGE_A, MSR_EDGE_R}) EXPECT_FLOAT_EQ(w.GetTolerance(e), 7.0f) << e;
  EXPECT_FLOAT_EQ(w.GetTolerance(MSR_EDGE_r), 5.0f);
}

TEST_F(GaugeDrawing, SampledSegmentsOfRectangleAndWedge) {
  YRectangleMeasure r;
  r.Set(YRectangle(YPoint(50, 40), 40, 20, 0));
  r.SetTolerance(2, MSR_EDGE_x | MSR_EDGE_y | MSR_EDGE_X | MSR_EDGE_Y);
  r.SetSamplingStep(20);  // one sample on x and X, two on y and Y
  r.GetTransition(1).SetThickness(3);
  // Side x: one segment at its middle, from outside in; side y: two bands
  // 3 pixels wide; X: one segment; Y: two segments.
  EXPECT_EQ(
      Record([&](HDC dc) { r.Draw(dc, INS_DRAW_SAMPLED_TOLERANCES, 0); }),
      (std::vector<std::string>{"MoveToEx(28,40)", "LineTo(32,40)", "MoveToEx(29,28)", "LineTo(29,32)", "LineTo(31,32)",
                                "LineTo(31,28)", "LineTo(29,28)", "MoveToEx(69,28)", "LineTo(69,32)", "LineTo(71,32)",
                                "LineTo(71,28)", "LineTo(69,28)", "MoveToEx(72,40)", "LineTo(68,40)", "MoveToEx(30,52)",
                                "LineTo(30,48)", "MoveToEx(70,52)", "LineTo(70,48)"}));
  YWedgeMeasure w;
  w.YWedgeShape::Set(YPoint(50, 50), 40.0f, -10.0f, 0.0f, 90.0f);
  w.SetSamplingStep(5);
  EXPECT_EQ(Record([&](HDC dc) { w.Draw(dc, INS_DRAW_SAMPLED_TOLERANCES, 0); }).size(), 2u * w.GetNumSamples());
}

// A band's corners are the segment's display ends shifted by the whole
// display pixels of half the thickness, trunc(h x zoom), saturated.
TEST_F(GaugeDrawing, SampledBandCornersShiftByWholeDisplayPixels) {
  YRectangleMeasure r;
  r.Set(YRectangle(YPoint(50, 40), 40, 20, 0));
  r.SetTolerance(2, MSR_EDGE_x | MSR_EDGE_y | MSR_EDGE_X | MSR_EDGE_Y);
  r.SetSamplingStep(20);  // side x: one horizontal segment (28, 40) to (32, 40)
  const struct {
    unsigned thickness;
    float zoom;
    std::vector<std::string> band;
  } cases[] = {
      {5, 1.0f, {"MoveToEx(28,38)", "LineTo(32,38)", "LineTo(32,42)", "LineTo(28,42)", "LineTo(28,38)"}},
      {5, 1.25f, {"MoveToEx(35,48)", "LineTo(40,48)", "LineTo(40,52)", "LineTo(35,52)", "LineTo(35,48)"}},
      {4, 1.5f, {"MoveToEx(42,57)", "LineTo(48,57)", "LineTo(48,63)", "LineTo(42,63)", "LineTo(42,57)"}},
      {3, 0.75f, {"MoveToEx(21,30)", "LineTo(24,30)", "LineTo(24,30)", "LineTo(21,30)", "LineTo(21,30)"}},
      {0xFFFFFFFFu,
       1.0f,
       {"MoveToEx(28,-2147483607)", "LineTo(32,-2147483607)", "LineTo(32,2147483647)", "LineTo(28,2147483647)",
        "LineTo(28,-2147483607)"}},
  };
  for (const auto& c : cases) {
    r.GetTransition(0).SetThickness(c.thickness);
    YShape::SetZoom(c.zoom, c.zoom);
    const auto calls = Record([&](HDC dc) { r.Draw(dc, INS_DRAW_SAMPLED_TOLERANCES, 0); });
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), c.band) << c.thickness << " " << c.zoom;
  }
}

TEST_F(GaugeDrawing, DegenerateGaugesDrawWithoutFailing) {
  // Never measured (empty derivative), unit-sized defaults: a full disc
  // wedge with inner radius 0, a 1 x 1 rectangle, a point gauge whose
  // segment covers one display pixel.
  YPointMeasure p;
  YCircleMeasure c;
  YRectangleMeasure r;
  YWedgeMeasure w;
  for (YShape* g : std::initializer_list<YShape*>{&p, &c, &r, &w}) {
    g->SetDragable(1, 0);
    for (int mode = INS_DRAW_NOMINAL; mode <= INS_DRAW_SAMPLED_POINTS; ++mode)
      Record([&](HDC dc) { g->Draw(dc, static_cast<INS_DRAWING_MODES>(mode), 0); });
    EXPECT_EQ(YGetError(), 0) << g->GetType();
  }
  const auto all = static_cast<MSR_PLOT_ITEMS>(MSR_PLOT_DERIVATIVE | MSR_PLOT_THRESHOLDS | MSR_PLOT_TRANSITIONS);
  EXPECT_FALSE(Record([&](HDC dc) { p.Plot(dc, all, 100, 50, 0, 0); }).empty());  // the axes at least
  EXPECT_EQ(YGetError(), 0);
}
