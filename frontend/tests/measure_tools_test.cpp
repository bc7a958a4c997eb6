// The measurement tools driven by control id: creation limit, placement on
// a new source, clamps, recording by difference and the probe's drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "YImage.h"
#include "YMeasure.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/RecordedText.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {
namespace {

using namespace msrctl;
using testing::ShellTest;

class MeasureToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterMeasureTools(*app);
  }
  YAccImgDoc& NewGrey(const std::string& name, int w, int h) {
    YAccImgDoc& doc = NewImage(name, w, h, 1);
    // A dark left half and a light right half: one vertical edge at w / 2.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = x < w / 2 ? 20 : 220;
    }
    return doc;
  }
  YAccYMeasuFrame& NewTool(MeasureKind kind) {
    ui::QueueModalScript(kNewMeasureTemplate, [](ui::Form& f) { f.UserPressEnter(); });
    switch (kind) {
      case MeasureKind::Point: app->OnNewPointMeasure(); break;
      case MeasureKind::Line: app->OnNewLineMeasure(); break;
      case MeasureKind::Circle: app->OnNewCircleMeasure(); break;
    }
    for (int i = kMaxMeasureTools - 1; i >= 0; --i) {
      auto& slot = app->tools.measure[KindIndex(kind)][static_cast<std::size_t>(i)];
      if (auto* f = dynamic_cast<YAccYMeasuFrame*>(slot.get())) {
        return *f;
      }
    }
    throw std::runtime_error("no tool");
  }
  ui::Form& PageOf(YAccYMeasuFrame& f, int i) { return *f.Sheet().Ctrl(kSheetTabs).PageForm(i); }
};

TEST_F(MeasureToolsTest, TheHundredAndFirstToolIsRefused) {
  for (int i = 0; i < kMaxMeasureTools; ++i) NewTool(MeasureKind::Line);
  asked.clear();
  app->OnNewLineMeasure();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error !");
  EXPECT_EQ(asked[0].text, "Maximum number of measures reatched !!!");
  // The other kinds keep their own hundred.
  NewTool(MeasureKind::Circle);
  EXPECT_NE(app->tools.measure[2][0], nullptr);
}

TEST_F(MeasureToolsTest, LineToolCentresOnTheSourceAndClampsTheBase) {
  YAccImgDoc& doc = NewGrey("Wide", 640, 480);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Line);
  f.SourcePage()->ChooseSource(&doc);
  EXPECT_EQ(f.Live().GetNominalX(), 320.0f);
  EXPECT_EQ(f.Live().GetNominalY(), 240.0f);
  EXPECT_EQ(f.Live().GetBaseVertically(), 0);
  const int half = static_cast<int>(f.Live().GetBaseSize() * 0.5f);
  EXPECT_EQ(f.lineX1, 320 - half);
  EXPECT_EQ(f.lineX2, 320 + half);
  EXPECT_EQ(PageOf(f, 1).Ctrl(kLnX).Text(), "320.000");
  EXPECT_TRUE(doc.IsMeasureAttached(MeasureKind::Line, 0));

  YAccImgDoc& square = NewGrey("Square", 512, 512);
  f.SourcePage()->ChooseSource(&square);
  const int beeps = ui::BeepCount();
  PageOf(f, 1).Ctrl(kLnBaseSize).UserSetText("1000");
  EXPECT_EQ(ui::BeepCount(), beeps + 1);
  EXPECT_EQ(PageOf(f, 1).Ctrl(kLnBaseSize).Text(), "511.00");
  EXPECT_EQ(f.Live().GetBaseSize(), 511.0f);
  EXPECT_EQ(f.lineX1, 256 - 255);
  EXPECT_EQ(f.lineX2, 256 + 255);
  EXPECT_FALSE(doc.IsMeasureAttached(MeasureKind::Line, 0));

  // The thickness keeps odd values below half the smaller side.
  PageOf(f, 2).Ctrl(kThickness).UserSetText("300");
  EXPECT_EQ(PageOf(f, 2).Ctrl(kThickness).Text(), "247");
  EXPECT_EQ(f.Live().GetProjectionThickness(), 247);
}

TEST_F(MeasureToolsTest, ExecuteRecordsOnlyWhatChanged) {
  YAccImgDoc& doc = NewGrey("Img", 512, 512);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Line);
  const std::string n = f.Name();
  f.SourcePage()->ChooseSource(&doc);
  f.SourcePage()->RunExecute();
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  f.SourcePage()->RunExecute();
  const std::string cpp = CppOps().substr(cpp0), vb = VbOps().substr(vb0);
  EXPECT_EQ(cpp.find("MsrFitLine(&Img,&" + n + ");"), 0u) << cpp;
  EXPECT_EQ(cpp.find("Set"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("f32MeasuredDeviation = " + n + ".GetMeasuredStdDeviation();"), std::string::npos);
  EXPECT_EQ(vb.find(n + ".FitLine Img.Object"), 0u) << vb;
  // The result variables are declared once.
  const std::string decls = app->CppScript().Declarations().Text();
  EXPECT_EQ(decls.find("f32MeasuredX;"), decls.rfind("f32MeasuredX;"));

  // Only the unit changed: one C++ line, three Visual Basic lines.
  ui::Control& unit = f.SourcePage()->Ctrl(kUnit);
  unit.UserSelect(1);
  const std::size_t cpp1 = CppOps().size(), vb1 = VbOps().size();
  f.SourcePage()->RunExecute();
  EXPECT_EQ(CppOps().substr(cpp1).find(n + ".SetPixelDimensions(1.000000, 1.000000, &YUnit_um);"), 0u)
      << CppOps().substr(cpp1);
  const std::string vbUnit = VbOps().substr(vb1);
  EXPECT_EQ(
      vbUnit.find(n + ".PixelWidth = 1.000000\n" + n + ".PixelHeight = 1.000000\n" + n + ".PixelUnit = yMicrons\n"), 0u)
      << vbUnit;
}

// The tools' recorded calls are registered with the control of their kind,
// so that the type-library check reads each Visual Basic line against the
// members of that control (a line-only member is not one of the circle's).
TEST(MeasureToolsRecording, CallsAreRegisteredWithTheControlOfTheirKind) {
  const struct {
    const char* vb;
    const char* control;
    bool registered;
  } cases[] = {
      {"%s.FindPointAlongLine %s.Object", "YPointMeasure", true},
      {"%s.PositionX = %3.3f", "YPointMeasure", true},
      {"%s.TransitionNumber = LongUndefined", "YPointMeasure", true},
      {"%s.FitLine %s.Object", "YLineMeasure", true},
      {"%s.BaseVertically = %s", "YLineMeasure", true},
      {"%s.PixelWidth = %f", "YLineMeasure", true},
      {"%s.FitCircle %s.Object", "YCircleMeasure", true},
      {"%s.IterationCount = %d", "YCircleMeasure", true},
      {"%s.TransitionType = %s", "YCircleMeasure", true},
      {"%s.NormalPoint = %s", "YCircleMeasure", true},
      {"%s.BaseVertically = %s", "YCircleMeasure", false},
      {"%s.NominalRadius = %3.2f", "YLineMeasure", false},
  };
  const auto& calls = RecordedCallRegistry();
  for (const auto& c : cases) {
    const bool found = std::any_of(calls.begin(), calls.end(),
                                   [&](const RegisteredCall& r) { return r.vb == c.vb && r.vbObject == c.control; });
    EXPECT_EQ(found, c.registered) << c.vb << " on " << c.control;
  }
}

// C++ declares the library's probe; Visual Basic the control of the tool's
// kind, the one whose members the recorded lines call (the module's YMeasure
// class has none).
TEST_F(MeasureToolsTest, DeclaresTheProbeAndTheControlOfItsKind) {
  const struct {
    MeasureKind kind;
    const char* vbClass;
  } cases[] = {{MeasureKind::Point, "YPointMeasure"},
               {MeasureKind::Line, "YLineMeasure"},
               {MeasureKind::Circle, "YCircleMeasure"}};
  for (const auto& c : cases) {
    const std::string n = NewTool(c.kind).Name();
    EXPECT_NE(app->CppScript().Declarations().Text().find("YMeasure " + n + ";  // YMeasure class instance\n"),
              std::string::npos)
        << c.vbClass;
    const std::string cls = c.vbClass;
    EXPECT_NE(app->VbScript().Declarations().Text().find("'" + n + " (" + cls + ") " + cls + " object instance\n"),
              std::string::npos)
        << app->VbScript().Declarations().Text();
  }
}

TEST_F(MeasureToolsTest, PointToolCentresWithAHalfLengthWithinTheImage) {
  struct Case {
    int w, h;
    float x, y, len;
  };
  for (const Case& c : {Case{640, 480, 320, 240, 32}, Case{20, 10, 10, 5, 9}}) {
    YAccImgDoc& doc = NewGrey("P" + std::to_string(c.w), c.w, c.h);
    YAccYMeasuFrame& f = NewTool(MeasureKind::Point);
    f.SourcePage()->ChooseSource(&doc);
    EXPECT_EQ(f.Live().GetPointPositionX(), c.x);
    EXPECT_EQ(f.Live().GetPointPositionY(), c.y);
    EXPECT_EQ(f.Live().GetPointHVTolerance(), c.len);
  }
}

TEST_F(MeasureToolsTest, PointExecuteRecordsAllAndRetypedValues) {
  YAccImgDoc& doc = NewGrey("Img", 128, 64);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Point);
  const std::string n = f.Name();
  f.SourcePage()->ChooseSource(&doc);
  f.SourcePage()->RunExecute();
  ASSERT_GT(f.Live().GetPointCount(), 0);
  EXPECT_EQ(f.SourcePage()->Ctrl(kNumber).Text(), std::to_string(f.Live().GetPointCount()));

  PageOf(f, 2).Ctrl(kChoice).UserSelect(4);                             // "All"
  PageOf(f, 1).Ctrl(kPtX).UserSetText(PageOf(f, 1).Ctrl(kPtX).Text());  // the same X again
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  f.SourcePage()->RunExecute();
  const std::string cpp = CppOps().substr(cpp0), vb = VbOps().substr(vb0);
  EXPECT_NE(cpp.find(n + ".SetTransitionNumber();"), std::string::npos) << cpp;
  EXPECT_EQ(cpp.find("SetTransitionNumber(-1)"), std::string::npos) << cpp;
  EXPECT_NE(vb.find(n + ".TransitionNumber = LongUndefined"), std::string::npos) << vb;
  EXPECT_NE(cpp.find(n + ".SetPointPositionX(64.000);"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("MsrFindPointAlongLine(&Img,&" + n + ");"), std::string::npos);

  // Nothing changed since: only the call and its read-outs.
  const std::size_t cpp1 = CppOps().size();
  f.SourcePage()->RunExecute();
  EXPECT_EQ(CppOps().substr(cpp1).find("Set"), std::string::npos) << CppOps().substr(cpp1);
}

TEST_F(MeasureToolsTest, PlotsFollowTheTransitionTypeAndChoice) {
  YAccImgDoc& doc = NewGrey("Img", 128, 64);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Point);
  f.SourcePage()->ChooseSource(&doc);
  auto count = [&](COLORREF colour) {
    f.DrawPlots();
    int w = 0, h = 0, stride = 0, bpp = 0;
    unsigned char* bits = platform::RasterBits(f.PlotPanel(), &w, &h, &stride, &bpp);
    int n = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = bits + y * stride + x * 3;
        if (p[2] == GetRValue(colour) && p[1] == GetGValue(colour) && p[0] == GetBValue(colour)) ++n;
      }
    }
    return n;
  };
  const COLORREF blue = 0xAF0703, red = 0x0101BF;
  const int blueBest = count(blue);
  EXPECT_GT(blueBest, 0);
  EXPECT_GT(count(red), 0);
  // Off best sharpness the hysteresis lines join the threshold lines.
  f.Live().SetTransitionChoice(MEASURE_CENTER);
  f.Live().SetTransitionHysteresis(20);
  f.SourcePage()->Measure();
  EXPECT_GT(count(blue), blueBest);
  // A band transition plots the profile only.
  f.Live().SetTransitionType(MEASURE_BWB);
  f.SourcePage()->Measure();
  EXPECT_EQ(count(blue), 0);
  EXPECT_GT(count(red), 0);
  // A zero half-length draws nothing rather than dividing by zero.
  f.Live().SetPointHVTolerance(0);
  EXPECT_EQ(count(red), 0);
}

TEST_F(MeasureToolsTest, DraggingTheProbeMeasuresAgainLikeADirectCall) {
  YAccImgDoc& doc = NewGrey("Img", 128, 64);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Point);
  f.SourcePage()->ChooseSource(&doc);
  ASSERT_NE(app->links.viewTools, nullptr);
  MeasureToolWindow* w = app->links.viewTools->measure[0][0];
  ASSERT_EQ(w, static_cast<MeasureToolWindow*>(&f));
  w->Probe()->SetPointPositionX(40);
  w->ProbeDragged();
  YMeasure direct;
  CopyMeasureParameters(direct, f.Live());
  ASSERT_EQ(MsrFindPointAlongLine(doc.GetImageBW8(), &direct), 0);
  EXPECT_EQ(f.Live().GetMeasuredX(0), direct.GetMeasuredX(0));
  EXPECT_EQ(PageOf(f, 1).Ctrl(kPtX).Text(), "40.000");
  // Closing from the page's button detaches the probe.
  PageOf(f, 1).Ctrl(opctl::kClose).UserClick();
  EXPECT_FALSE(doc.IsMeasureAttached(MeasureKind::Point, 0));
  EXPECT_EQ(app->tools.measure[0][0], nullptr);
}

TEST_F(MeasureToolsTest, ADragStepRewritesOnlyChangedFieldsAndLeavesThePlotsToThePaint) {
  YAccImgDoc& doc = NewGrey("Img", 128, 64);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Point);
  f.SourcePage()->ChooseSource(&doc);
  MeasureToolWindow* w = app->links.viewTools->measure[0][0];
  ui::Form& pos = PageOf(f, 1);
  ui::Form& params = PageOf(f, 2);
  // The plot panel is a view on the sheet under the pages.
  ui::Control& panel = f.Sheet().Ctrl(kPlotPanel);
  ASSERT_NE(panel.GetView(), nullptr);
  EXPECT_TRUE(panel.IsVisible());
  ASSERT_NE(f.PlotPanel(), nullptr);
  EXPECT_EQ(f.PlotPanel(), panel.GetView()->Raster());
  EXPECT_EQ(panel.GetView()->Height(), 150);  // under the pages, 6 pixels in from each side
  EXPECT_EQ(ui::DialogToPixels(panel.Rect()).left, 6);
  const int drawn = f.PlotDrawn();

  w->ProbeDragged();  // a first step writes every field once
  f.PlotPanel();
  const std::uint64_t halfLength = pos.Ctrl(kHalfLength).Version(), slope = pos.Ctrl(kSlope).Version(),
                      along = pos.Ctrl(kAlongLength).Version(), count = f.SourcePage()->Ctrl(kNumber).Version();
  w->Probe()->SetPointPositionX(40);
  w->ProbeDragged();
  EXPECT_EQ(pos.Ctrl(kPtX).Text(), "40.000");
  char measured[32];
  std::snprintf(measured, sizeof measured, " %4.2f", static_cast<double>(f.Live().GetMeasuredX(0)));
  EXPECT_EQ(params.Ctrl(kMeasuredX).Text(), measured);
  EXPECT_EQ(pos.Ctrl(kHalfLength).Version(), halfLength);
  EXPECT_EQ(pos.Ctrl(kSlope).Version(), slope);
  EXPECT_EQ(pos.Ctrl(kAlongLength).Version(), along);
  EXPECT_EQ(f.SourcePage()->Ctrl(kNumber).Version(), count);
  // The step marked the plots; they are drawn once, when the panel is read.
  EXPECT_EQ(f.PlotDrawn(), drawn + 1);
  EXPECT_NE(f.PlotPanel(), nullptr);
  EXPECT_EQ(f.PlotDrawn(), drawn + 2);
  f.PlotPanel();
  EXPECT_EQ(f.PlotDrawn(), drawn + 2);

  // A field the user typed into shows the program's text again after a step.
  pos.Ctrl(kPtY).UserSetText("20");
  EXPECT_EQ(f.Live().GetPointPositionY(), 20.0f);
  w->ProbeDragged();
  EXPECT_EQ(pos.Ctrl(kPtY).Text(), "20.000");

  // "View Plot" off hides the panel, on shows it again, from any page that
  // has the box; every page's box follows.
  pos.Ctrl(kViewPlot).UserClick();
  EXPECT_FALSE(panel.IsVisible());
  EXPECT_EQ(f.SourcePage()->Ctrl(kViewPlot).Check(), 0);
  EXPECT_EQ(params.Ctrl(kViewPlot).Check(), 0);
  params.Ctrl(kViewPlot).UserClick();
  EXPECT_TRUE(panel.IsVisible());
  EXPECT_EQ(pos.Ctrl(kViewPlot).Check(), 1);
  f.SourcePage()->Ctrl(kViewPlot).UserClick();
  EXPECT_FALSE(panel.IsVisible());
  f.ShowPlot(1);
  EXPECT_TRUE(panel.IsVisible());
  EXPECT_EQ(f.SourcePage()->Ctrl(kViewPlot).Check(), 1);
  // The line and circle tools have no panel.
  YAccYMeasuFrame& line = NewTool(MeasureKind::Line);
  EXPECT_FALSE(line.Sheet().Has(kPlotPanel));
  EXPECT_EQ(line.PlotPanel(), nullptr);
}

TEST_F(MeasureToolsTest, CircleIterationCountIsRecordedUnderTheAutomationMember) {
  YAccImgDoc& doc = NewGrey("Img", 256, 256);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Circle);
  const std::string n = f.Name();
  f.SourcePage()->ChooseSource(&doc);
  PageOf(f, 3).Ctrl(kCiIterations).UserSetText("4");
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  f.SourcePage()->RunExecute();
  EXPECT_NE(CppOps().substr(cpp0).find(n + ".SetCircleIterationCount(4);"), std::string::npos) << CppOps().substr(cpp0);
  const std::string vb = VbOps().substr(vb0);
  EXPECT_NE(vb.find(n + ".IterationCount = 4\n"), std::string::npos) << vb;
  EXPECT_EQ(vb.find("CircleIterationCount"), std::string::npos) << vb;
}

// The normal-point mode: C++ calls the library's setter, Visual Basic sets
// the circle control's NormalPoint (it has no CircleNormalPoint) to True or
// False.
TEST_F(MeasureToolsTest, CircleNormalPointIsRecordedUnderTheAutomationMember) {
  YAccImgDoc& doc = NewGrey("Img", 256, 256);
  YAccYMeasuFrame& f = NewTool(MeasureKind::Circle);
  const std::string n = f.Name();
  f.SourcePage()->ChooseSource(&doc);
  for (const char* value : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(PageOf(f, 3).Ctrl(kCiNormalPoint).UserClick());
    const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
    f.SourcePage()->RunExecute();
    EXPECT_NE(CppOps().substr(cpp0).find(n + ".SetCircleNormalPoint(" + value + ");"), std::string::npos)
        << CppOps().substr(cpp0);
    const std::string vb = VbOps().substr(vb0);
    EXPECT_NE(vb.find(n + ".NormalPoint = " + (value[0] == 'T' ? "True" : "False") + "\n"), std::string::npos) << vb;
    EXPECT_EQ(vb.find("CircleNormalPoint"), std::string::npos) << vb;
  }
}

// The line and circle transition pages on opening: without an image the
// thickness shows 0 of 0..255 and the other fields the probe's values, all
// read-only; opened with one, the thickness runs from 1 to half the smaller
// side. A source change bounds it from 0; losing the source leaves the
// derivative threshold as typed.
TEST_F(MeasureToolsTest, TransitionPagesBoundTheThicknessByTheImageTheyOpenOn) {
  for (MeasureKind kind : {MeasureKind::Line, MeasureKind::Circle}) {
    SCOPED_TRACE(kind == MeasureKind::Line ? "line" : "circle");
    YAccYMeasuFrame& f = NewTool(kind);
    ui::Form& page = PageOf(f, 2);
    ui::Control& spin = page.Ctrl(kThicknessSpin);
    EXPECT_EQ(spin.RangeMin(), 0);
    EXPECT_EQ(spin.RangeMax(), 255);
    EXPECT_EQ(page.Ctrl(kThickness).Text(), "0");
    EXPECT_TRUE(page.Ctrl(kThickness).IsReadOnly());
    EXPECT_FALSE(spin.IsEnabled());
    EXPECT_TRUE(page.Ctrl(kThreshold).IsReadOnly());
    EXPECT_FALSE(page.Ctrl(kType).IsEnabled());
    EXPECT_EQ(page.Ctrl(kThreshold).Text(), std::to_string(f.Live().GetDerivativeThreshold()));
    EXPECT_EQ(page.Ctrl(kThresholdSpin).RangeMax(), 255);
    EXPECT_EQ(page.Ctrl(kTransNumberSpin).RangeMax(), 100);

    YAccImgDoc& doc = NewGrey(kind == MeasureKind::Line ? "LineSource" : "CircleSource", 300, 200);
    f.SourcePage()->ChooseSource(&doc);
    EXPECT_EQ(spin.RangeMin(), 0);
    EXPECT_EQ(spin.RangeMax(), 100);
    EXPECT_FALSE(page.Ctrl(kThickness).IsReadOnly());
    ASSERT_TRUE(page.Ctrl(kThreshold).UserSetText("9"));
    EXPECT_EQ(f.Live().GetDerivativeThreshold(), 9);

    // The page opened (its window made) while the image is attached.
    page.Destroy();
    ASSERT_TRUE(page.Create(&f.Sheet()));
    EXPECT_EQ(spin.RangeMin(), 1);
    EXPECT_EQ(spin.RangeMax(), 100);
    EXPECT_EQ(page.Ctrl(kThickness).Text(), std::to_string(f.Live().GetProjectionThickness()));
    EXPECT_FALSE(page.Ctrl(kThickness).IsReadOnly());
    EXPECT_TRUE(spin.IsEnabled());
    EXPECT_EQ(page.Ctrl(kThreshold).Text(), "9");

    ASSERT_TRUE(app->CloseDocument(doc, false));
    EXPECT_EQ(f.attachedDoc, nullptr);
    EXPECT_EQ(spin.RangeMax(), 511);
    EXPECT_EQ(page.Ctrl(kThickness).Text(), "1");
    EXPECT_EQ(page.Ctrl(kThreshold).Text(), "9");
    EXPECT_TRUE(page.Ctrl(kThreshold).IsReadOnly());
  }
  // The circle's thickness on opening follows the normal-point mode; after
  // a source change it is free whatever the mode.
  YAccImgDoc& doc = NewGrey("NormalPoint", 200, 200);
  YAccYMeasuFrame& c = NewTool(MeasureKind::Circle);
  c.SourcePage()->ChooseSource(&doc);
  ui::Form& page = PageOf(c, 2);
  ASSERT_TRUE(PageOf(c, 3).Ctrl(kCiNormalPoint).UserClick());
  EXPECT_EQ(c.Live().GetCircleNormalPoint(), 1);
  EXPECT_TRUE(page.Ctrl(kThickness).IsReadOnly());
  page.Destroy();
  ASSERT_TRUE(page.Create(&c.Sheet()));
  EXPECT_TRUE(page.Ctrl(kThickness).IsReadOnly());
  EXPECT_FALSE(page.Ctrl(kThicknessSpin).IsEnabled());
  c.SourcePage()->ChooseSource(&NewGrey("Other", 200, 200));
  EXPECT_FALSE(page.Ctrl(kThickness).IsReadOnly());
  ASSERT_TRUE(PageOf(c, 3).Ctrl(kCiNormalPoint).UserClick());
  page.Destroy();
  ASSERT_TRUE(page.Create(&c.Sheet()));
  EXPECT_FALSE(page.Ctrl(kThickness).IsReadOnly());
  EXPECT_TRUE(page.Ctrl(kThicknessSpin).IsEnabled());
}

TEST_F(MeasureToolsTest, EditPagesShowTheirTipsByControl) {
  struct Case {
    int kind, page;
    ui::CtrlId id;
    const char* tip;  // null: no tip
  };
  const Case cases[] = {
      {0, 1, kPtX, "Point position X for Measurement"},
      {0, 1, kHalfLength, "Horizontal/Vertival Tolerance for Measurement"},
      {0, 1, kOblique, nullptr},
      {0, 2, kThicknessSpin, "Image Segment Projection Thickness for Measurement (Must be odd)"},
      {0, 2, kHysteresis, nullptr},
      {0, 2, kMeasuredY, "Last Measured Y"},
      {1, 1, kLnBaseVert, "Base Vertically / Horizontally"},
      {1, 2, kThickness, "Image Segment Projection Thickness for Measurement"},
      {1, 2, kHysteresisSpin, "Hysteresis for Measurement"},
      {1, 2, kThreshold, "Derivative Threshold"},
      {1, 3, kLnPassesSpin, "Filtering Count"},
      {1, 4, kResAngle, "Measured Angle"},
      {1, 4, kLnDrawFitted, "Draw Fitted Line"},
      {2, 1, kCiFullCircle, "Full Circle"},
      {2, 1, opctl::kClose, "Close Window"},
      {2, 3, kCiIterationsSpin, "Iteration Count"},
      {2, 4, kResRadius, "Measured Radius"},
      {2, 4, kCiDrawFitted, "Draw Fitted Circle"},
  };
  YAccYMeasuFrame* tools[3] = {&NewTool(MeasureKind::Point), &NewTool(MeasureKind::Line),
                               &NewTool(MeasureKind::Circle)};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " page " << c.page << " control " << c.id);
    YAccMeasurePage* page = tools[c.kind]->Page(c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Has(c.id));
    const std::string* tip = page->ToolTip(c.id);
    if (c.tip == nullptr) {
      EXPECT_EQ(tip, nullptr);
    } else {
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(*tip, c.tip);
    }
  }
}

}  // namespace
}  // namespace lumarix::frontend
