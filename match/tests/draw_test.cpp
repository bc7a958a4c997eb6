// Drawing of found positions through the recording device context.
#include <gtest/gtest.h>

#include "Gdi.h"
#include "ImageBuilders.h"
#include "MatchFixtures.h"
#include "TraceCapture.h"
#include "YMatch.h"

// Places one result as a search would.
class YMatchTestAccess {
 public:
  // Empties the list first, so the placed result is the only one and has index 0. The origin is
  // what drawing adds to a centre, and it stays 0 unless a test passes one.
  static void SetResult(YMatch& m, YMatchPosition p, int orgX = 0, int orgY = 0) {
    m.m_Positions.Empty();
    m.m_Positions.AddElement(p);
    m.m_ImageOrgX = orgX;
    m.m_ImageOrgY = orgY;
  }
};

namespace {

// Owns a recording device context for one test. The destructor deletes the handle, so a copy of
// this object would delete it twice.
struct Recorder {
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  Recorder() { lumarix::platform::SetRecording(dc, true); }
  ~Recorder() { DeleteDC(dc); }
  // Reads and then clears the record, so each call returns only what was drawn since the one
  // before.
  std::vector<std::string> Calls() {
    auto calls = lumarix::platform::RecordedCalls(dc);
    lumarix::platform::ClearRecordedCalls(dc);
    return calls;
  }
};

class DrawPositions : public testing::Test {
 protected:
  YMatch m;
  YImageBW8 pattern{20, 10};
  void SetUp() override {
    testsupport::Fill(pattern, [](int x, int y) { return x * 11 + y * 3; });
    // The 20 x 10 pattern has 200 pixels and its half size 10 x 5 has 50, which just meets this
    // area.
    m.SetMinReducedArea(50);
    m.LearnPattern(&pattern);
    YMatchTestAccess::SetResult(m, {50.0f, 40.0f, 0.0f, 1.0f, 1.0f, 0.9f, 0});
  }
};

TEST_F(DrawPositions, OutlineAtZoomOneAndTwo) {
  Recorder r;
  // Centre (50, 40) less half of 20 x 10 gives the corner (40, 35). The far corner is one pixel
  // short of the full size: 40 + 20 - 1 = 59 and 35 + 10 - 1 = 44.
  m.DrawPositions(r.dc, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(40,35)", "LineTo(59,35)", "LineTo(59,44)", "LineTo(40,44)",
                                                 "LineTo(40,35)"}));
  // The one-pixel correction comes after the zoom: 2 * 60 - 1 = 119, not 2 * 59 = 118.
  m.DrawPositions(r.dc, 0, 2.0f, 2.0f, 0.0f, 0.0f);
  const std::vector<std::string> zoom2{"MoveToEx(80,70)", "LineTo(119,70)", "LineTo(119,89)", "LineTo(80,89)",
                                       "LineTo(80,70)"};
  EXPECT_EQ(r.Calls(), zoom2);
  m.DrawPositions(r.dc, 0, 2.0f, 0.0f, 0.0f, 0.0f);  // zoomY 0: zoomX on both axes
  EXPECT_EQ(r.Calls(), zoom2);
}

TEST_F(DrawPositions, OrientationMarkAndImageOrigin) {
  Recorder r;
  m.DrawPosition(r.dc, 0, 1, 1.0f, 1.0f, 0.0f, 0.0f);
  auto calls = r.Calls();
  // Five calls for the closed outline come first, then two for the mark.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[5], "MoveToEx(50,35)");
  EXPECT_EQ(calls[6], "LineTo(40,45)");
  // The same result with origin (100, 50) moves the corner from (40, 35) to (140, 85).
  YMatchTestAccess::SetResult(m, {50.0f, 40.0f, 0.0f, 1.0f, 1.0f, 0.9f, 0}, 100, 50);
  m.DrawPositions(r.dc, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  calls = r.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "MoveToEx(140,85)");
  EXPECT_EQ(calls[2], "LineTo(159,94)");
}

TEST_F(DrawPositions, ResultsOfARegionAreDrawnOverItsImage) {
  YImageBW8 scene;
  matchtest::ToImage(matchtest::SmoothField(120, 90, 3), 120, 90, scene);
  YImageBW8 cut(20, 10);
  testsupport::Fill(cut, [&](int x, int y) { return scene.GetPixel(70 + x, 45 + y); });
  // The cut at (70, 45) lies inside this region, which starts at (30, 20), so the search can find
  // it whole.
  YROIBW8 region(&scene, 30, 20, 80, 60);
  YMatch found;
  found.SetMinReducedArea(50);
  found.LearnPattern(&cut);
  found.Match(&region);
  ASSERT_EQ(found.GetNumPositions(), 1u);
  EXPECT_EQ(found.GetPosition(0)->m_f32CenterX, 70 - 30 + 10.0f);  // relative to the region
  Recorder r;
  found.DrawPositions(r.dc, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  const auto calls = r.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "MoveToEx(70,45)");  // over the image
  EXPECT_EQ(calls[2], "LineTo(89,54)");
}

TEST_F(DrawPositions, QuarterTurnSwapsTheEdges) {
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  YMatchTestAccess::SetResult(m, {50.0f, 40.0f, 90.0f, 1.0f, 1.0f, 0.9f, 0});
  Recorder r;
  m.DrawPositions(r.dc, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  // The unit is global, and the stored 90 is read in the unit current while drawing, so it is
  // restored only after the draw.
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  // Corner (-10, -5) goes to (50 + 5, 40 - 10); the corrections follow the
  // pattern's edges: u = +10 pulls x in, v = +5 pulls y in.
  EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(55,30)", "LineTo(54,50)", "LineTo(44,49)", "LineTo(45,29)",
                                                 "LineTo(55,30)"}));
}

TEST_F(DrawPositions, NothingWithoutPatternAndBadIndex) {
  TraceCapture trace(Y_TRACE_SILENT);
  Recorder r;
  YMatch empty;
  empty.DrawPositions(r.dc, 1);
  empty.DrawPosition(r.dc, 0, 1);
  // Checked before the next call, because a matcher without a pattern draws nothing silently while
  // a bad index sets an error.
  EXPECT_EQ(YGetError(), 0);
  m.DrawPosition(r.dc, 1, 0);
  EXPECT_EQ(YGetError(), 1012);
  EXPECT_TRUE(r.Calls().empty());
}

}  // namespace
