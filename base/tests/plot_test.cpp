// Vectors with plots: ranges, axis layout and ticks against the recorded
// drawing calls, lookup tables, weighted moments, and file round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YError.h"
#include "YPlotVectors.h"

namespace lp = lumarix::platform;

namespace {

// Owns the DC it creates and has recording on from the start, so the drawing calls a test causes
// are kept as text in call order. Pens the test creates are not covered and stay the test's to
// delete.
struct RecordingDC {
  HDC dc;
  RecordingDC(int w = 820, int h = 240) : dc(lp::CreateRasterDC(w, h)) { lp::SetRecording(dc, true); }
  ~RecordingDC() { DeleteDC(dc); }
  std::vector<std::string> Calls() const { return lp::RecordedCalls(dc); }
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : lp::RecordedCalls(dc))
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

std::string TextCall(int x, int y, const std::string& text) {
  return "TextOutA(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + text + "\")";
}

const int kCw = lp::FontCharWidth();
const int kH = lp::FontHeight();

using testsupport::ReadAll;
using testsupport::TempFile;

}  // namespace

// 256 elements (XMax 255), labels "0"/"100", W 800: X1 - X0 = 722, 30 cells
// of four digits, so the step is 10; H 120 gives 7 text rows and a step of 20.
TEST(Plot, TicksAndLabelsFollowTheLayout) {
  ASSERT_EQ(kCw, 6);
  ASSERT_EQ(kH, 10);
  YBW8Vector v(256);
  v.SetNumElements(256);
  for (int i = 0; i < 256; ++i) v[i] = static_cast<unsigned char>(i * 100 / 255);
  RecordingDC rec;
  // The fraction of 800.9 is dropped: the expected positions on the right count back from 800.
  v.Draw(rec.dc, 800.9f, 120.f, 0.f, 0.f);
  const YPlot& p = v.plot;
  EXPECT_EQ(p.XMax, 255);
  EXPECT_EQ(p.YMin, 0);
  EXPECT_EQ(p.YMax, 100);
  // With a margin of 5 this gives X0 = 5 + 18 + 10 = 33, X1 = 800 - 5 - 30 - 10 = 755, Y0 = 95 and
  // Y1 = 25. Y1 is the smaller one since device y grows downwards.
  const int half = 5;
  EXPECT_EQ(p.X0, half + 3 * kCw + kH);        // "100" is the widest value label
  EXPECT_EQ(p.X1, 800 - half - 5 * kCw - kH);  // "Index"
  EXPECT_EQ(p.Y0, 120 - half - 2 * kH);
  EXPECT_EQ(p.Y1, half + 2 * kH);
  ASSERT_EQ((p.X1 - p.X0) / (4 * kCw), 30);

  const std::vector<std::string> texts = rec.Starting("TextOutA");
  std::vector<std::string> expected;
  const double sx = (p.X1 - p.X0) / 255.0;
  // Stops at 250 because the end of the axis gets its own label at the right margin, x = 795, not
  // at X1. Tick 10 falls on 33 + int(28.3) = 61, so its call is TextOutA(61,105,"10").
  for (int t = 10; t <= 250; t += 10)
    expected.push_back(TextCall(p.X0 + static_cast<int>(t * sx), p.Y0 + kH, std::to_string(t)));
  expected.push_back(TextCall(800 - half, p.Y0 + kH, "255"));
  // Negative, -70 / 100 = -0.7, as values grow upwards. The value 60 lies at 95 - 42 = 53, and its
  // label is drawn 3 lower, at y = 56.
  const double sy = (p.Y1 - p.Y0) / 100.0;
  for (int k = 5; k >= 1; --k) {
    const int y = p.Y0 + static_cast<int>(k * 20 * sy);
    expected.push_back(TextCall(p.X0 - kH, y + kH / 3, std::to_string(k * 20)));
  }
  expected.push_back(TextCall(800 - half, p.Y0 - kH, "Index"));
  expected.push_back(TextCall(p.X0 + kH, half, "Value"));
  EXPECT_EQ(texts, expected);

  // The closing line at XMax, and the two arrow heads.
  const std::vector<std::string> calls = rec.Calls();
  const std::string close = "MoveToEx(" + std::to_string(p.X1) + "," + std::to_string(p.Y1) + ")";
  EXPECT_NE(std::find(calls.begin(), calls.end(), close), calls.end());
  const std::vector<std::string> arrows = rec.Starting("Polygon");
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0], "Polygon(3:795," + std::to_string(p.Y0) + ";785," + std::to_string(p.Y0 - 2) + ";785," +
                           std::to_string(p.Y0 + 2) + ")");
  EXPECT_EQ(arrows[1], "Polygon(3:" + std::to_string(p.X0) + ",5;" + std::to_string(p.X0 - 2) + ",15;" +
                           std::to_string(p.X0 + 2) + ",15)");
}

TEST(Plot, CurveFollowsTheElementsInTheCurrentPen) {
  YBW16Vector v(4);
  const unsigned short values[4] = {0, 300, 150, 600};
  for (unsigned short x : values) v.AddElement(x);
  RecordingDC rec;
  v.Draw(rec.dc, 300.f, 200.f, 10.f, 20.f);
  const std::vector<std::string> calls = rec.Calls();
  // The curve comes after the annotations restored the DC state.
  std::vector<std::string> curve(calls.end() - 4, calls.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) {
    const std::string xy = std::to_string(v.plot.XView(i)) + "," + std::to_string(v.plot.YView(values[i]));
    expected.push_back((i == 0 ? "MoveToEx(" : "LineTo(") + xy + ")");
  }
  EXPECT_EQ(curve, expected);
  EXPECT_EQ(v.plot.YView(600), v.plot.Y1);
  EXPECT_EQ(v.plot.XView(3), v.plot.X1);
}

TEST(Plot, Ranges) {
  // The rule behind the numbers: the value range includes 0, a range of 0..0 is widened to 0..1,
  // and XMax is the last index but at least 1.
  struct Case {
    const char* label;
    std::vector<unsigned char> data;
    int unsignedValues;
    double yMin, yMax, xMax;
  };
  // Read as signed bytes, 200 is 200 - 256 = -56 and 250 is -6, so the single value gives -56..0
  // and the mixed data -6..10.
  const Case cases[] = {
      {"empty", {}, 1, 0, 1, 1},
      {"single 200 unsigned", {200}, 1, 0, 200, 1},
      {"single 200 signed", {200}, 0, -56, 0, 1},
      {"all zero", {0, 0, 0}, 1, 0, 1, 2},
      {"mixed signed", {10, 250, 3}, 0, -6, 10, 2},
  };
  for (const Case& c : cases) {
    YBW8Vector v(0, c.unsignedValues);
    for (unsigned char x : c.data) v.AddElement(x);
    RecordingDC rec;
    v.Draw(rec.dc, 400.f, 200.f, 0.f, 0.f);
    EXPECT_EQ(v.plot.YMin, c.yMin) << c.label;
    EXPECT_EQ(v.plot.YMax, c.yMax) << c.label;
    EXPECT_EQ(v.plot.XMax, c.xMax) << c.label;
    // With no elements the last call is one of the annotations' closing state calls, so no
    // MoveToEx or LineTo came after the axes were finished.
    if (c.data.empty()) {
      EXPECT_TRUE(rec.Calls().back().rfind("SetTextAlign", 0) == 0) << "no curve";
    }
  }
}

TEST(Plot, FixedRangeStaysAndBadRangeIsRefused) {
  TraceCapture trace;
  YBW8Vector v;
  v.AddElement(20);
  // Setting a range switches autoRange off; otherwise drawing the single value 20 would bring YMax
  // down to 20.
  v.SetYRange(0, 255);
  RecordingDC rec;
  v.Draw(rec.dc, 400.f, 200.f, 0.f, 0.f);
  EXPECT_EQ(v.plot.YMax, 255);
  EXPECT_EQ(v.plot.autoRange, 0);
  // Equal bounds leave no span to scale by. The call is refused as a whole, and the range 0..255
  // set before stays in force.
  v.SetYRange(10, 10);
  EXPECT_EQ(YGetError(), 1007);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], "Function: YPlot::SetYRange\nParameters out of range - See Reference Manual");
  EXPECT_EQ(v.plot.YMin, 0);
  EXPECT_EQ(v.plot.YMax, 255);
}

// Ranges no tick step of a 32-bit count could cover, and plots too small for
// one cell, still finish drawing.
TEST(Plot, HugeRangesAndTinyPlotsTerminate) {
  YBW32Vector big;
  big.AddElement(0xFFFFFFFFu);
  big.AddElement(7);
  // The second argument 0 asks for signed values, so the two elements are -2147483648 and
  // 2147483647, a span of 4294967295 that does not fit a signed 32-bit int.
  YBW32Vector negative(0, 0);
  negative.AddElement(0x80000000u);
  negative.AddElement(0x7FFFFFFFu);
  struct Case {
    YBW32Vector* v;
    float w, h;
    const char* top;
  };
  // At 3 x 2 the margins alone exceed the plot: by the layout of the first test X1 is 3 - 5 - 30 -
  // 10 = -42, left of X0. The top label is still expected.
  const Case cases[] = {{&big, 400, 200, "4294967295"}, {&big, 3, 2, "4294967295"}, {&negative, 60, 40, "2147483647"}};
  for (const Case& c : cases) {
    RecordingDC rec;
    c.v->Draw(rec.dc, c.w, c.h, 0, 0);
    bool found = false;
    for (const std::string& s : rec.Starting("TextOutA"))
      found |= s.find(std::string("\"") + c.top + "\"") != std::string::npos;
    EXPECT_TRUE(found) << c.top;
  }
}

TEST(Plot, ColourCurvesUseTheirPensAndRestoreThePen) {
  YC24Vector v;
  v.AddElement(YC24(10, 20, 30));
  v.AddElement(YC24(40, 50, 60));
  RecordingDC rec;
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  v.Draw(rec.dc, 300.f, 200.f, 0.f, 0.f, red, nullptr, blue);
  EXPECT_EQ(v.plot.YMax, 60);
  const std::vector<std::string> calls = rec.Calls();
  auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s); };
  const auto firstCurve =
      at("MoveToEx(" + std::to_string(v.plot.XView(0)) + "," + std::to_string(v.plot.YView(10)) + ")");
  const auto secondCurve =
      at("MoveToEx(" + std::to_string(v.plot.XView(0)) + "," + std::to_string(v.plot.YView(20)) + ")");
  const auto thirdCurve =
      at("MoveToEx(" + std::to_string(v.plot.XView(0)) + "," + std::to_string(v.plot.YView(30)) + ")");
  ASSERT_NE(firstCurve, calls.end());
  ASSERT_LT(firstCurve, secondCurve);
  ASSERT_LT(secondCurve, thirdCurve);
  // How the recording names the blue pen and the DC's own black pen.
  RecordingDC names;
  SelectObject(names.dc, blue);
  SelectObject(names.dc, GetStockObject(BLACK_PEN));
  const std::vector<std::string> penNames = names.Starting("SelectObject");
  ASSERT_EQ(penNames.size(), 2u);
  // The pen has to be selected directly before the curve it belongs to, and the black pen must be
  // back as the very last call.
  EXPECT_EQ(*(thirdCurve - 1), penNames[0]);
  EXPECT_EQ(calls.back(), penNames[1]);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Plot, LookupTables) {
  YBW8Vector t;
  t.SetupThreshold(128, 0, 255);
  ASSERT_EQ(t.GetNumElements(), 256u);
  EXPECT_EQ(t[127], 0);
  EXPECT_EQ(t[128], 255);
  t.SetupThreshold(0, 7, 9);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 9);

  struct Case {
    float gain, offset, gamma;
    int index, value;
  };
  // With gain 2 and offset -10, 50 becomes 90 and 200 becomes 390, held at 255. Gamma 0.5 turns 64
  // into 255 * sqrt(64 / 255) = 127.7, cut to 127. The offset is added after gamma: index 0 gives
  // 0 + 10 = 10, not a root of 10 / 255.
  const Case cases[] = {
      {1, 0, 1, 0, 0},     {1, 0, 1, 77, 77},     {1, 0, 1, 255, 255},  {2, -10, 1, 5, 0},  {2, -10, 1, 200, 255},
      {2, -10, 1, 50, 90}, {1, 0, 0.5f, 64, 127}, {1, 10, 0.5f, 0, 10}, {1, 0, 2, 128, 64}, {1, -200, 2, 100, 0},
  };
  for (const Case& c : cases) {
    YBW8Vector v;
    v.SetupGainOffset(c.gain, c.offset, c.gamma);
    EXPECT_EQ(v[c.index], c.value) << c.gain << " " << c.offset << " " << c.gamma << " @" << c.index;
  }
}

TEST(Plot, WeighedMoment) {
  TraceCapture trace;
  YBW8Vector v;
  for (unsigned char x : {0, 0, 4, 4}) v.AddElement(x);
  struct Case {
    unsigned start, end;
    float result;
    Y_ERRORS code;
  };
  // The moment is sum(i * v[i]) / sum(v[i]): (2 * 4 + 3 * 4) / 8 = 2.5. Both ends are included,
  // 0xFFFFFFFF stands for the last element, and a zero sum gives 0 without an error. For 4..4 the
  // start is reported (1011), not the end (1012).
  const Case cases[] = {
      {0, 0xFFFFFFFFu, 2.5f, 0}, {2, 2, 2.0f, 0}, {0, 1, 0.0f, 0}, {3, 2, 0, 1007}, {0, 4, 0, 1012}, {4, 4, 0, 1011},
  };
  for (const Case& c : cases) {
    YOk();
    EXPECT_EQ(v.WeighedMoment(c.start, c.end), c.result) << c.start << ".." << c.end;
    EXPECT_EQ(YGetError(), c.code) << c.start << ".." << c.end;
  }
  YBW16Vector empty;
  EXPECT_EQ(empty.WeighedMoment(0, 0xFFFFFFFFu), 0.0f);
  EXPECT_EQ(YGetError(), 1613);
  EXPECT_TRUE(trace.boxes.empty());

  // Sums beyond 32 bits do not wrap.
  YBW32Vector big;
  big.AddElement(0xFFFFFFFFu);
  big.AddElement(0xFFFFFFFFu);
  YOk();
  // The weights sum to 8589934590. Kept in 32 bits that would be 4294967294, and the result about
  // 1 instead of 0.5.
  EXPECT_FLOAT_EQ(big.WeighedMoment(0, 0xFFFFFFFFu), 0.5f);
  EXPECT_EQ(YGetError(), 0);
}

TEST(Plot, VectorsRoundTripThroughFilesAndDraw) {
  const TempFile path(".vec");
  YBW16Vector v;
  for (unsigned short x : {1, 500, 65535}) v.AddElement(x);
  v.Save(path.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(std::filesystem::file_size(path.path), 14u);
  YBW16Vector back;
  back.Load(path.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 3u);
  EXPECT_EQ(back[2], 65535);
  RecordingDC rec;
  back.Draw(rec.dc, 300, 200, 0, 0);
  EXPECT_EQ(back.plot.YMax, 65535);

  const TempFile cpath(".vec");
  YC24Vector c;
  c.AddElement(YC24(1, 2, 3));
  c.Save(cpath.c_str());
  YC24Vector cback;
  cback.Load(cpath.c_str());
  ASSERT_EQ(cback.GetNumElements(), 1u);
  EXPECT_EQ(cback[0], YC24(1, 2, 3));
}

// A plot rendered by the raster back end, kept for a person to look at:
// base/tests/golden/plot_bw8.bmp. Regenerate with LUMARIX_UPDATE_GOLDEN=1
// after reviewing a change to the layout.
TEST(Plot, GoldenRaster) {
  YBW8Vector v(0, 0);  // signed values: the horizontal axis sits inside the plot
  // The results run from -40 to 56. The cast stores -40 as 216, which a signed vector reads back
  // as -40.
  for (int i = 0; i < 64; ++i) v.AddElement(static_cast<unsigned char>((i * i) % 97 - 40));
  HDC dc = lp::CreateRasterDC(240, 160);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // With the null pen GDI leaves out the right and bottom edges, so 241 x 161 is needed to whiten
  // the whole 240 x 160 raster.
  Rectangle(dc, 0, 0, 241, 161);
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  SelectObject(dc, blue);
  v.Draw(dc, 240, 160, 0, 0);
  const auto golden = std::filesystem::path(LUMARIX_TESTS_DIR) / "golden" / "plot_bw8.bmp";
  const TempFile made(".bmp");
  ASSERT_TRUE(lp::SaveRasterAsBmp(dc, made.c_str()));
  // The blue pen is still selected, so the DC has to go before the pen can be deleted.
  DeleteDC(dc);
  DeleteObject(blue);
  if (std::getenv("LUMARIX_UPDATE_GOLDEN"))
    std::filesystem::copy_file(made.path, golden, std::filesystem::copy_options::overwrite_existing);
  const auto madeBytes = ReadAll(made.path), goldenBytes = ReadAll(golden.string());
  ASSERT_FALSE(goldenBytes.empty()) << "missing " << golden;
  EXPECT_TRUE(madeBytes == goldenBytes) << "the plot no longer matches " << golden;
}

// Annotations for ranges set by hand, however odd, still finish.
TEST(Plot, AnnotationsWithOddRanges) {
  // Each row is XMin, XMax, YMin, YMax: huge spans, empty spans and a reversed one. They go
  // straight into the fields because SetYRange refuses equal bounds.
  const double ranges[][4] = {{0, 1e300, 0, 1}, {0, 1, -1e300, 1e300}, {5, 5, 0, 1}, {0, 1, 3, 3}, {0, -7, 0, 1}};
  for (const auto& r : ranges) {
    YPlot p;
    p.XMin = r[0];
    p.XMax = r[1];
    p.YMin = r[2];
    p.YMax = r[3];
    RecordingDC rec(100, 80);
    p.DrawAnnotations(rec.dc, 100, 80, 0, 0, "x", nullptr);
    EXPECT_FALSE(rec.Calls().empty());
  }
}
