// Drawing through the recording device context: template boxes, located
// boxes turned by the transform found, defect diagonals, search windows, and
// the device position of points of a located box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YOCV.h"
#include "YUnits.h"

namespace {

using Calls = std::vector<std::string>;

// Owns one raster device context with recording on, so a drawing is checked as a list of call
// strings and not as pixels. Take returns the calls made since the last Take and clears them,
// which keeps each expectation to a single draw. The 4 x 4 surface can be far smaller than the
// coordinates drawn.
struct DrawRecorder {
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  DrawRecorder() { lumarix::platform::SetRecording(dc, true); }
  ~DrawRecorder() { DeleteDC(dc); }
  Calls Take() {
    Calls calls = lumarix::platform::RecordedCalls(dc);
    lumarix::platform::ClearRecordedCalls(dc);
    return calls;
  }
};

// One text (10,20)-(30,40) with one character (12,22)-(18,30).
struct Model {
  YOCV m;
  Model() {
    YOCVChar c;
    c.m_n32Left = 12;
    c.m_n32Top = 22;
    c.m_n32Right = 18;
    c.m_n32Bottom = 30;
    c.m_f32HalfWidth = 3;
    c.m_f32HalfHeight = 4;
    m.m_Chars.AddElementByRef(c);
    // This second box encloses the first and sets the bounds of the text. Both boxes become
    // characters of it, so character indexes 0 and 1 are valid and 2 is the first one out of
    // range.
    YOCVChar d;
    d.m_n32Left = 10;
    d.m_n32Top = 20;
    d.m_n32Right = 30;
    d.m_n32Bottom = 40;
    m.m_Chars.AddElementByRef(d);
    m.CreateTemplateTexts(Y_SELECTED_ANY);
  }
  YOCVText& T() { return m.m_Texts[0]; }
};

TEST(VerifierDraw, TemplateBoxes) {
  Model s;
  DrawRecorder r;
  s.m.DrawTemplateTexts(r.dc, Y_SELECTED_ANY);
  // A box is drawn one pixel right and down of its stored edges: 10 + 1 = 11 and 30 + 1 = 31. The
  // fifth call returns to the start and closes the outline.
  EXPECT_EQ(r.Take(), (Calls{"MoveToEx(11,21)", "LineTo(31,21)", "LineTo(31,41)", "LineTo(11,41)", "LineTo(11,21)"}));
  s.m.DrawTemplateTexts(r.dc, Y_SELECTED_ANY, 1.0f, 2.0f);
  EXPECT_EQ(r.Take(), (Calls{"MoveToEx(11,42)", "LineTo(31,42)", "LineTo(31,82)", "LineTo(11,82)", "LineTo(11,42)"}));
  // A vertical zoom of 0 takes the horizontal one, and the pan is added before zooming: (10 + 1 -
  // 1) * 2 = 20 across and (20 + 1) * 2 = 42 down.
  s.m.DrawTemplateTexts(r.dc, Y_SELECTED_ANY, 2.0f, 0.0f, -1.0f, 0.0f);
  EXPECT_EQ(r.Take(), (Calls{"MoveToEx(20,42)", "LineTo(60,42)", "LineTo(60,82)", "LineTo(20,82)", "LineTo(20,42)"}));
  // A template image placed in a larger one moves the boxes with it.
  YImageBW8 big(100, 100);
  YROIBW8 tmpl(&big, 5, 7, 50, 50);
  s.m.SetTemplateImage(&tmpl);
  s.m.DrawTemplateTextsChars(r.dc, Y_SELECTED_ANY, Y_SELECTED_ANY);
  const Calls calls = r.Take();
  // Two characters at five calls each. The first starts at 12 + 5 + 1 = 18 and 22 + 7 + 1 = 30,
  // the offset coming from the placement of the template region.
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0], "MoveToEx(18,30)");
  s.m.DrawTemplateTexts(r.dc, Y_SELECTED_FALSE);
  EXPECT_TRUE(r.Take().empty());
}

TEST(VerifierDraw, LocatedTextsTurnAndShowDefects) {
  Model s;
  s.m.m_f32OriginX = 50;
  s.m.m_f32OriginY = 40;
  YOCVText& t = s.T();
  t.m_f32SampleCenterX = 0;
  t.m_f32SampleCenterY = 0;
  DrawRecorder r;
  s.m.DrawText(r.dc, t);
  // Centre (50, 40) + 1, half sizes 10 x 10, rounded by the added 0.5.
  EXPECT_EQ(r.Take(), (Calls{"MoveToEx(41,31)", "LineTo(41,51)", "LineTo(61,51)", "LineTo(61,31)", "LineTo(41,31)"}));
  t.m_un32Diagnostics = 0xFFFFFFFFu;
  s.m.DrawText(r.dc, t);
  Calls calls = r.Take();
  ASSERT_EQ(calls.size(), 6u);
  // The outline ended at its first corner (41,31), so one more LineTo to the opposite corner is
  // enough for the diagonal.
  EXPECT_EQ(calls[5], "LineTo(61,51)") << "the defect diagonal";
  // A quarter turn swaps width and height.
  t.m_un32Diagnostics = 0;
  t.m_f32HalfWidth = 10;
  t.m_f32HalfHeight = 4;
  const Y_ANGLE_UNITS old = YGetAngleUnit();
  // Skew is read in the global angle unit at drawing time. The unit must therefore be set before
  // DrawText and put back afterwards for the other tests.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  t.m_f32Skew = 90;
  s.m.DrawText(r.dc, t);
  YSetAngleUnit(old);
  calls = r.Take();
  ASSERT_EQ(calls.size(), 5u);
  // The corner (-10,-4) turns to (4,-10), and around the centre (51,41) that gives (55,31). The
  // opposite corner (10,4) turns to (-4,10) and gives (47,51).
  EXPECT_EQ(calls[0], "MoveToEx(55,31)");
  EXPECT_EQ(calls[2], "LineTo(47,51)");
}

TEST(VerifierDraw, PointQueriesMatchTheDrawing) {
  Model s;
  s.m.m_f32OriginX = 50;
  s.m.m_f32OriginY = 40;
  s.T().m_f32SampleCenterX = 3;
  YOCVChar& c = s.T().m_Chars[0];
  c.m_f32SampleCenterX = -2;
  c.m_f32SampleCenterY = 1;
  DrawRecorder r;
  s.m.DrawText(r.dc, s.T(), 2.0f);
  const std::string first = r.Take()[0];
  // A pending error would make the point queries return without writing, so it is cleared first.
  // The start value -7 would show an output that was left alone.
  YOk();
  int x = -7, y = -7;
  s.m.GetTextPoint(0, x, y, -1, -1, 2.0f);
  EXPECT_EQ(first, "MoveToEx(" + std::to_string(x) + "," + std::to_string(y) + ")");
  s.m.GetTextPoint(0, x, y, 0, 0, 2.0f);
  EXPECT_EQ(x, static_cast<int>((53 + 1) * 2.0f + 0.5f));
  s.m.DrawTextChars(r.dc, s.T(), Y_SELECTED_ANY);
  const std::string charFirst = r.Take()[0];
  s.m.GetTextCharPoint(0, 0, x, y, -1, -1);
  EXPECT_EQ(charFirst, "MoveToEx(" + std::to_string(x) + "," + std::to_string(y) + ")");
  // A character's centre is relative to its text's centre: 3 - 2 + 50 + 1 = 52, less the half
  // width 3, gives 49 after rounding.
  EXPECT_EQ(x, static_cast<int>(-3 + (3 - 2 + 50 + 1) + 0.5f));

  int px = 5, py = 6;
  s.m.GetTextPoint(1, px, py, 0, 0);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(px, 5);
  EXPECT_EQ(py, 6);
  s.m.GetTextPoint(0, px, py, 0, 0);
  EXPECT_EQ(px, 5) << "a pending error ends the query";
  YOk();
  s.m.GetTextCharPoint(0, 2, px, py, 0, 0);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(px, 5);
}

TEST(VerifierDraw, SearchWindowsAreFramedOutside) {
  Model s;
  s.T().m_Roi.SetPlacement(10, 20, 30, 40);
  DrawRecorder r;
  s.m.DrawTextsRois(r.dc, Y_SELECTED_ANY);
  const Calls ours = r.Take();
  YROIBW8 same;
  same.SetPlacement(10, 20, 30, 40);
  // The search window is expected to be panned by its own origin, hence 10 and 20 as the last
  // arguments of the reference frame.
  same.DrawFrame(r.dc, Y_FRAME_OUTSIDE, 0, 1.0f, 0.0f, 10.0f, 20.0f);
  EXPECT_EQ(ours, r.Take());
  EXPECT_FALSE(ours.empty());
  s.m.DrawTextsCharsRois(r.dc, Y_SELECTED_ANY, Y_SELECTED_ANY);
  EXPECT_EQ(r.Take().size() > 0, true);
}

}  // namespace
