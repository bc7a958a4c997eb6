/*
 * Checks what the finder draws by recording the device-context calls instead of looking at pixels.
 * A fixture learns a synthetic pattern and finds it in the same image; the tests then compare call
 * names, coordinates and counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindFixtures.h"
#include "YError.h"
#include "YFind.h"

namespace {

struct Recorder {
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  Recorder() { lumarix::platform::SetRecording(dc, true); }
  ~Recorder() { DeleteDC(dc); }
  // Empties the log as it reads it, so each check sees only the calls since the previous one.
  std::vector<std::string> Calls() {
    auto calls = lumarix::platform::RecordedCalls(dc);
    lumarix::platform::ClearRecordedCalls(dc);
    return calls;
  }
};

struct Found {
  YImageBW8 img{100, 100};
  YFind f;
  Found() {
    YShape::ResetClassState();
    findtest::FillBackground(img, 70, 8);
    findtest::DrawPattern(img, 50, 50, 0, 1, 18);
    YROIBW8 pattern(&img, 30, 30, 41, 41);
    f.Learn(&pattern);
    f.Find(&img);
  }
};

}  // namespace

TEST(FinderDraw, OutlineAndCrossOfAnUprightInstance) {
  Found s;
  ASSERT_EQ(s.f.GetNumInstances(), 1u);
  const YFindPosition p = s.f.GetPositions()[0];
  const YFindLevel& L = s.f.GetLevel(0);
  Recorder r;
  s.f.DrawInstance(r.dc, 0);
  const int x0 = static_cast<int>(p.X) + L.BoxX0, y0 = static_cast<int>(p.Y) + L.BoxY0;
  // The inclusive box needs the + 1 to reach the far edge of its last pixel.
  const int x1 = static_cast<int>(p.X) + L.BoxX1 + 1, y1 = static_cast<int>(p.Y) + L.BoxY1 + 1;
  const auto calls = r.Calls();
  // Five calls draw the closed outline, the other four the cross.
  ASSERT_EQ(calls.size(), 9u);
  auto at = [](const char* fn, int x, int y) {
    return std::string(fn) + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  };
  EXPECT_EQ(calls[0], at("MoveToEx", x0, y0));
  EXPECT_EQ(calls[1], at("LineTo", x1, y0));
  EXPECT_EQ(calls[2], at("LineTo", x1, y1));
  EXPECT_EQ(calls[3], at("LineTo", x0, y1));
  EXPECT_EQ(calls[4], at("LineTo", x0, y0));
  EXPECT_EQ(calls[5], at("MoveToEx", 46, 50));  // centre (50, 50) in the display
  s.f.DrawInstance(r.dc, 1);
  EXPECT_EQ(r.Calls().size(), 9u + 2 * L.FeaturePoints.GetNumElements());
}

TEST(FinderDraw, AtMostFiftyAndNothingOnPendingError) {
  Found s;
  // 59 copies plus the found one make 60 instances, above the limit of 50.
  for (int i = 1; i < 60; ++i) s.f.GetPositions().AddElement(s.f.GetPositions()[0]);
  Recorder r;
  s.f.DrawInstances(r.dc, 0);
  EXPECT_EQ(r.Calls().size(), 50u * 9);
  YSetError(1400);
  s.f.DrawInstances(r.dc, 0);
  s.f.DrawInstance(r.dc, 0);
  EXPECT_TRUE(r.Calls().empty());
  YOk();
  YFind none;
  // Having no instance to draw is silent, not an error.
  none.DrawInstance(r.dc, 0);
  EXPECT_TRUE(r.Calls().empty());
  EXPECT_EQ(YGetError(), 0);
}
