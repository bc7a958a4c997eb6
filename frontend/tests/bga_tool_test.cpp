// The BGA tool driven by control id with scripted answers: the model pages
// and the lines they record, the model view's rubber band, placements and
// the undo question, the save questions on close, the dot-grid calibration,
// inspection results and statistics, model files, and the image views'
// BGA overlays drawn from the real tool window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Discs.h"
#include "YBGA.h"
#include "YImage.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "docs/YAccYBgaModelDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "support/ShellFixture.h"
#include "toolsheets/bga/BgaTool.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;
using namespace bgactl;

constexpr float U = FLOAT32_UNDEFINED;

class BgaToolTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    YShape::ResetClassState();
    RegisterBgaTool(*app);
    OrvaWorld.EmptyLandmarks();
    Calibrate(20);
  }
  void TearDown() override {
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    app.reset();
    OrvaWorld.EmptyLandmarks();
    OrvaWorld.SetSensor(640, 480, 640, 480, U, U, 0, 0, 0, 0, 0, 0, U, U, 0);
    YShape::ResetClassState();
    ShellTest::TearDown();
  }
  // The default world at `s` pixels per millimetre on a 256 x 256 sensor.
  static void Calibrate(float s) { OrvaWorld.SetSensor(256, 256, 256 / s, 256 / s, U, U, 0, 0, 0, 0, 0, 0, U, U, 0); }

  YAccYBgaFrame& NewBga() {
    ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEnter(); });
    app->OnNewBgaTool();
    auto* frame = dynamic_cast<YAccYBgaFrame*>(app->tools.Get(ToolSlot::Bga));
    EXPECT_NE(frame, nullptr);
    return *frame;
  }
  YAccImgDoc& NewGrey(const std::string& name, int w, int h) { return NewImage(name, w, h, 1); }
  std::string Ops() { return app->CppScript().Operations().Text(); }
  std::string Decl() { return app->CppScript().Declarations().Text(); }
  // The operation lines added since `before` (the text then).
  std::vector<std::string> Added(const std::string& before) {
    std::string text = Ops().substr(before.size());
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      at = end + 1;
    }
    return lines;
  }
  // Sensor centres of every ball of the model (hanging under OrvaWorld).
  static std::vector<std::pair<unsigned, YPoint>> BallCentres(YBGA& m) {
    std::vector<std::pair<unsigned, YPoint>> out;
    YShape* comp = m.GetDaughter(0);
    for (unsigned a = 0; comp && a < comp->GetMaxIndex(); ++a) {
      YShape* arr = comp->GetDaughter(a);
      for (unsigned b = 0; arr && b < arr->GetMaxIndex(); ++b)
        if (YShape* ball = arr->GetDaughter(b))
          out.emplace_back(b, OrvaWorld.WorldToSensor(ball->LocalToWorld(YPoint(0, 0))));
    }
    return out;
  }
  // A 6 x 6 array of 0.6 mm balls at pitch 1 mm, rendered into a new 256 x
  // 256 image with the ball of cell `skip` (-1: none) left out.
  YAccImgDoc& RenderedPackage(YAccYBgaFrame& f, int skip, const std::string& name = "Bga") {
    YBGA& m = f.Model();
    m.SetBallDiameter(0.6f);
    m.AddArray(5, 5, 6, 6, 0, 0, 0);
    f.ShowPage(3);  // the model back under the default world
    YAccImgDoc& doc = NewGrey(name, 256, 256);
    YImageBW8& img = *doc.GetImageBW8();
    testsupport::FillLevel(img, 40);
    for (const auto& [cell, p] : BallCentres(m))
      if (static_cast<int>(cell) != skip) testsupport::PaintDisc(img, p.x, p.y, 0.3 * 20, 200);
    testsupport::AddTexture(img, 7, 6);
    return doc;
  }
  static int CountColour(YAccImgView& view, COLORREF c, RECT r) {
    HDC dc = view.Render(true);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
};

// ---- frame, declaration, model document ----

TEST_F(BgaToolTest, NewToolDeclaresOnceOpensItsModelViewAndMakesPagesWhenShown) {
  YAccYBgaFrame& f = NewBga();
  EXPECT_EQ(f.Caption(), "YBGA (YBGA1)");
  EXPECT_EQ(Occurrences(Decl(), "#include \"YBGA.h\""), 1);
  EXPECT_EQ(Occurrences(Decl(), "YBGA YBGA1;"), 1);
  ASSERT_NE(f.ModelDoc(), nullptr);
  EXPECT_EQ(f.ModelDoc()->Title(), "BGA Model");
  EXPECT_TRUE(f.ModelDoc()->FrameShown());
  // Only the Package page exists; the model has no array yet.
  EXPECT_NE(f.PackagePage(), nullptr);
  EXPECT_EQ(f.ArraysPage(), nullptr);
  EXPECT_EQ(f.Model().GetNumArrays(), 0u);
  EXPECT_EQ(f.Model().GetMother(), &f.ModelDoc()->World());
  const std::string decl = Decl();
  app->OnNewBgaTool();  // visible: only brought to the front
  EXPECT_EQ(app->tools.Get(ToolSlot::Bga), &f);
  EXPECT_EQ(Decl(), decl);
  // A run page hides the model view and gives the model back to OrvaWorld.
  f.ShowPage(3);
  EXPECT_FALSE(f.ModelDoc()->FrameShown());
  EXPECT_EQ(f.Model().GetMother(), &static_cast<YShape&>(OrvaWorld));
}

TEST_F(BgaToolTest, FirstArraysDisplayMakesAnElevenByElevenArrayAndRecordsIt) {
  YAccYBgaFrame& f = NewBga();
  const std::string before = Ops();
  f.ShowPage(1);
  YBGA& m = f.Model();
  ASSERT_EQ(m.GetNumArrays(), 1u);
  EXPECT_EQ(m.GetArrayNumCols(), 11u);
  EXPECT_EQ(m.GetArrayNumRows(), 11u);
  EXPECT_EQ(m.GetNumBalls(), 121u);
  YAccYBgaArraysPage& a = *f.ArraysPage();
  EXPECT_EQ(a.Ctrl(kNumCols).Text(), "11");
  EXPECT_EQ(a.Ctrl(kBallCount).Text(), "121");
  EXPECT_EQ(a.Ctrl(kArrayIndex).Text(), "0");
  EXPECT_TRUE(a.Ctrl(kSym8).Check());
  EXPECT_FALSE(a.Ctrl(kApply).IsEnabled());
  // The array a replayed script needs is recorded with its exact pitch.
  const auto lines = Added(before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "YBGA1.AddArray(14, 14, 11, 11, 0, 0, FALSE);");
  EXPECT_EQ(lines[1], "YBGA1.SetArrayPitches(1.2727273, 1.2727273);");
  // Showing the page again adds nothing.
  f.ShowPage(0);
  f.ShowPage(1);
  EXPECT_EQ(m.GetNumArrays(), 1u);
}

TEST_F(BgaToolTest, ArraysBoxesFollowEachOtherAndApplyRecordsChangedGroupsOnly) {
  YAccYBgaFrame& f = NewBga();
  f.ShowPage(1);
  YAccYBgaArraysPage& a = *f.ArraysPage();
  a.Ctrl(kNumCols).UserSetText("15");
  EXPECT_EQ(a.Ctrl(kNumRows).Text(), "15");
  a.Ctrl(kNumCols).UserSetText("0");
  EXPECT_EQ(a.Ctrl(kNumRows).Text(), "1");
  a.Ctrl(kNumCols).UserSetText("11");
  a.Ctrl(kPitchX).UserSelect(3);  // "1.27 (50mil)"
  EXPECT_EQ(a.Ctrl(kPitchY).Text(), "1.27");
  f.RefillModelPages();
  std::string before = Ops();
  a.Ctrl(kCenterX).UserSetText("1.5");
  a.Ctrl(kApply).UserClick();
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "YBGA1.SetArrayCenter(1.50, 0.00);");
  EXPECT_FLOAT_EQ(f.Model().GetArrayCenterX(), 1.5f);
  EXPECT_EQ(f.modelModified, 1);
  before = Ops();
  a.Ctrl(kStaggered).UserClick();
  a.Ctrl(kApply).UserClick();
  lines = Added(before);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "YBGA1.SetArrayLogicalSize(11, 11, TRUE);");
}

TEST_F(BgaToolTest, PackageApplyRecordsOnlyChangesWithNoneOffsetsUndefined) {
  YAccYBgaFrame& f = NewBga();
  YAccYBgaPackagePage& p = *f.PackagePage();
  EXPECT_EQ(p.Ctrl(kWidth).Text(), "14.00");
  EXPECT_EQ(p.Ctrl(kCount).Text(), "0");
  EXPECT_FALSE(p.Ctrl(kApply).IsEnabled());
  p.Ctrl(kWidth).UserSetText("12");
  EXPECT_EQ(p.Ctrl(kHeight).Text(), "12.00");
  p.Ctrl(kDiameter).UserSetText("0.80");
  EXPECT_EQ(p.Ctrl(kDiameterTol).Text(), "0.08");
  p.Ctrl(kPosTolX).UserSelect(0);  // "None"
  p.Ctrl(kPitchTolX).UserSelect(0);
  EXPECT_EQ(p.Ctrl(kPitchTolY).Text(), "None");
  p.Ctrl(kCircularity).UserSetText("12.5");
  EXPECT_TRUE(p.Ctrl(kApply).IsEnabled());
  std::string before = Ops();
  p.Ctrl(kApply).UserClick();
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "YBGA1.SetBallDiameter(0.80);");
  EXPECT_EQ(lines[1], "YBGA1.SetBallDiameterTolerance(0.08);");
  EXPECT_EQ(lines[2],
            "YBGA1.SetBallPitchTolerance(340282346638528859811704183484516925440.00, "
            "340282346638528859811704183484516925440.00);");
  EXPECT_EQ(lines[3], "YBGA1.SetBallOffsetTolerance(FLOAT32_UNDEFINED, 0.15);");
  EXPECT_EQ(lines[4], "YBGA1.SetPackageSize(12.00, 12.00);");
  EXPECT_EQ(lines[5], "YBGA1.SetBallCircularityTolerance(0.125f);");
  EXPECT_EQ(f.Model().GetBallOffsetXTolerance(), U);
  EXPECT_FALSE(p.Ctrl(kApply).IsEnabled());
  EXPECT_EQ(p.Ctrl(kPosTolX).Text(), "None");
  EXPECT_EQ(f.modelModified, 1);
  // No change: nothing recorded.
  before = Ops();
  p.Ctrl(kApply).UserClick();
  EXPECT_TRUE(Added(before).empty());
  // A width the library refuses is neither applied nor recorded.
  p.Ctrl(kWidth).UserSetText("0");
  p.Ctrl(kApply).UserClick();
  EXPECT_TRUE(Added(before).empty());
  EXPECT_FLOAT_EQ(f.Model().GetPackageWidth(), 12.0f);
  EXPECT_EQ(p.Ctrl(kWidth).Text(), "12.00");
  // Picking a diameter from the list leaves the tolerance box.
  p.Ctrl(kDiameter).UserSelect(13);  // 0.93
  EXPECT_EQ(p.Ctrl(kDiameterTol).Text(), "0.08");
}

// ---- the model view ----

TEST_F(BgaToolTest, ModelViewDragRecordsSymmetryWhenChangedThenToggleBalls) {
  YAccYBgaFrame& f = NewBga();
  f.ShowPage(1);
  YBGA& m = f.Model();
  YAccYBgaModelDoc& doc = *f.ModelDoc();
  YAccYBgaModelView& view = doc.View();
  // Where ball (0, 0) is drawn.
  doc.FitView();
  YShape::SetZoom(1, 1);
  YShape::SetPan(0, 0);
  int x = 0, y = 0;
  m.GetBall(0, 0)->LocalToDisplay(YPoint(0, 0), x, y);
  EXPECT_LT(x, 128);
  f.ArraysPage()->Ctrl(kSym4).UserClick();
  std::string before = Ops();
  view.OnMouse({ui::MouseEvent::LeftDown, {x - 4, y - 4}});
  view.OnMouse({ui::MouseEvent::Move, {x + 2, y + 2}});
  view.OnMouse({ui::MouseEvent::LeftUp, {x + 4, y + 4}});
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "YBGA1.SetSymmetry(BGA_SYMMETRY_4);");
  EXPECT_EQ(lines[1], "YBGA1.ToggleBalls(" + std::to_string(x - 4) + ", " + std::to_string(y - 4) + ", " +
                          std::to_string(x + 4) + ", " + std::to_string(y + 4) + ");");
  EXPECT_EQ(m.GetNumBalls(), 117u);  // the four corners
  EXPECT_EQ(f.ArraysPage()->Ctrl(kBallCount).Text(), "117");
  EXPECT_EQ(f.PackagePage()->Ctrl(kCount).Text(), "117");
  EXPECT_TRUE(doc.IsModified());
  // The same symmetry again: only the toggle.
  before = Ops();
  view.OnMouse({ui::MouseEvent::LeftDown, {x + 4, y + 4}});
  view.OnMouse({ui::MouseEvent::LeftUp, {x - 4, y - 4}});
  lines = Added(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("YBGA1.ToggleBalls(", 0), 0u);
  EXPECT_EQ(m.GetNumBalls(), 121u);
  // The current array is drawn red, nothing else; the background white.
  HDC dc = view.Render(true);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  int red = 0, blue = 0;
  for (int yy = 0; yy < 512; ++yy)
    for (int xx = 0; xx < 512; ++xx)
      red += GetPixel(dc, xx, yy) == RGB(255, 0, 0), blue += GetPixel(dc, xx, yy) == RGB(0, 0, 255);
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 50);  // the package outline
}

TEST_F(BgaToolTest, ClicksOnAModelWithoutArraysOrWithTwoComponentsDoNothing) {
  YAccYBgaFrame& f = NewBga();
  YAccYBgaModelView& view = f.ModelDoc()->View();
  const std::string before = Ops();
  view.OnMouse({ui::MouseEvent::LeftDown, {250, 250}});
  view.OnMouse({ui::MouseEvent::LeftUp, {262, 262}});
  EXPECT_FALSE(view.Tracking());
  EXPECT_EQ(Ops(), before);
  // A zero-sized view keeps its world (no division by the client size).
  view.Resize(0, 0);
  f.ModelDoc()->FitView();
  view.Resize(512, 512);
}

TEST_F(BgaToolTest, ModelViewShowsInAWindowThatRunPagesHideAndTheUserCannotCloseWithTheCurrentArrayRed) {
  ui::MainFrame host;
  app->documentFrame = &host;
  YAccYBgaFrame& f = NewBga();
  ui::ChildFrame* w = f.ModelDoc()->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Title(), "BGA Model");
  EXPECT_EQ(w->Panes(), std::vector<ui::View*>{&f.ModelDoc()->View()});
  EXPECT_FALSE(host.CloseChild(w));
  EXPECT_EQ(host.Children().size(), 1u);
  // The Arrays page's array is drawn red as it comes up, and again after a
  // run page (their activations leave the current array selected).
  auto red = [&] {
    HDC dc = f.ModelDoc()->View().Render(true);
    int n = 0;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) n += GetPixel(dc, x, y) == RGB(255, 0, 0);
    return n;
  };
  f.ShowPage(1);
  EXPECT_GT(red(), 500);
  f.ShowPage(4);  // Calibrate: a run page
  EXPECT_FALSE(w->IsVisible());
  host.AddChild("other");
  f.ShowPage(0);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_EQ(host.Active(), w);  // brought to the front
  EXPECT_GT(red(), 500);
  // The tool's close takes the window with the document.
  f.OnClose();
  EXPECT_EQ(f.ModelDoc(), nullptr);
  ASSERT_EQ(host.Children().size(), 1u);
  EXPECT_EQ(host.Children()[0]->Title(), "other");
  app->documentFrame = nullptr;
}

// ---- placements ----

TEST_F(BgaToolTest, ThreeByTwoPlacementRecordsThreeLinesAndArraysThenAsksUndoPlacement) {
  YAccYBgaFrame& f = NewBga();
  f.ShowPage(1);
  f.ShowPage(2);
  YAccYBgaComponentsPage& c = *f.ComponentsPage();
  EXPECT_TRUE(c.Ctrl(kRegular).IsEnabled());
  EXPECT_TRUE(c.Ctrl(kCompCols).IsEnabled());
  EXPECT_FALSE(c.Ctrl(kCompCenterX).IsEnabled());
  c.Ctrl(kCompCols).UserSetText("3");
  c.Ctrl(kCompRows).UserSetText("2");
  c.Ctrl(kCompPitchX).UserSetText("12.5");
  EXPECT_EQ(c.Ctrl(kCompPitchY).Text(), "12.5");
  std::string before = Ops();
  c.Ctrl(kApply).UserClick();
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "YBGA1.SetNumComponents(3, 2);");
  EXPECT_EQ(lines[1], "YBGA1.SetComponentPitches(12.50, 12.50);");
  EXPECT_EQ(lines[2], "YBGA1.ArrangeDaughters();");
  EXPECT_EQ(f.Model().GetNumComponents(), 6u);

  // Arrays: "Undo placement ?" before any change; No changes nothing.
  f.ShowPage(1);
  YAccYBgaArraysPage& a = *f.ArraysPage();
  EXPECT_FALSE(a.Ctrl(kNextArray).IsEnabled());
  EXPECT_FALSE(a.Ctrl(kArrayIndex).IsEnabled());
  before = Ops();
  answers = {platform::kIdNo};
  a.Ctrl(kAdd).UserClick();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().text, "Undo placement ?");
  EXPECT_EQ(asked.back().caption, "");
  EXPECT_EQ(f.Model().GetNumComponents(), 6u);
  EXPECT_EQ(f.Model().GetNumArrays(), 1u);
  EXPECT_EQ(Ops(), before);
  // Yes: back to one component, the array added, the undo recorded.
  answers = {platform::kIdYes};
  a.Ctrl(kAdd).UserClick();
  EXPECT_EQ(f.Model().GetNumComponents(), 1u);
  EXPECT_EQ(f.Model().GetNumArrays(), 2u);
  lines = Added(before);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "YBGA1.SetNumComponents(1);");
  EXPECT_EQ(lines[1], "YBGA1.SetComponentCenter(0, 0);");
}

TEST_F(BgaToolTest, ComponentCountsOutsideOneToAHundredAreRefused) {
  YAccYBgaFrame& f = NewBga();
  f.ShowPage(1);
  f.ShowPage(2);
  YAccYBgaComponentsPage& c = *f.ComponentsPage();
  c.Ctrl(kIrregular).UserClick();
  EXPECT_TRUE(c.Ctrl(kNumComponents).IsEnabled());
  EXPECT_EQ(c.Ctrl(kNumComponents).Text(), "1");
  const std::string before = Ops();
  for (const char* n : {"0", "-3", "100000"}) {
    c.Ctrl(kNumComponents).UserSetText(n);
    c.Ctrl(kApply).UserClick();
  }
  EXPECT_EQ(Ops(), before);
  EXPECT_EQ(f.Model().GetNumComponents(), 1u);
  c.Ctrl(kNumComponents).UserSetText("3");
  c.Ctrl(kApply).UserClick();
  EXPECT_EQ(f.Model().GetNumComponents(), 3u);
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "YBGA1.SetNumComponents(3);");
  c.Ctrl(kNextComp).UserClick();
  lines = Added(before);
  EXPECT_EQ(lines.back(), "YBGA1.SetCurrentComponent(1);");
}

// ---- closing ----

TEST_F(BgaToolTest, CancelOnEitherSaveQuestionKeepsEverythingOpen) {
  YAccYBgaFrame& f = NewBga();
  f.SetBgaModelModified(1);
  answers = {platform::kIdCancel};
  EXPECT_EQ(f.OnClose(), platform::kIdCancel);
  EXPECT_EQ(asked.back().text, "Save the YBga model ?");
  EXPECT_EQ(asked.back().caption, "Deleting YBga Tool");
  EXPECT_TRUE(f.IsVisible());
  EXPECT_NE(f.ModelDoc(), nullptr);
  // The calibration question cancels too; the exit stops.
  f.calibrationModified = 1;
  answers = {platform::kIdNo, platform::kIdCancel};
  EXPECT_EQ(f.OnClose(), platform::kIdCancel);
  EXPECT_EQ(asked.back().text, "Save the YBga calibration ?");
  EXPECT_TRUE(f.IsVisible());
  answers = {platform::kIdNo, platform::kIdCancel};
  app->SetWorkspaceModified(0);
  EXPECT_FALSE(app->MainFrame().OnClose());
  EXPECT_EQ(app->Closing(), 0);
  EXPECT_TRUE(f.IsVisible());
  // No to both: closed, the model view gone, the frame hidden.
  answers = {platform::kIdNo, platform::kIdNo};
  EXPECT_EQ(f.OnClose(), platform::kIdNo);
  EXPECT_FALSE(f.IsVisible());
  EXPECT_EQ(f.ModelDoc(), nullptr);
  // A new tool after the close: a new name and a new model.
  YAccYBgaFrame& g = NewBga();
  EXPECT_EQ(g.variableName, "YBGA2");
  EXPECT_EQ(g.Model().GetNumArrays(), 0u);
}

TEST_F(BgaToolTest, ClosingAnUnmodifiedToolAsksNothing) {
  YAccYBgaFrame& f = NewBga();
  f.SetBgaModelModified(0);
  const std::size_t n = asked.size();
  EXPECT_NE(f.OnClose(), platform::kIdCancel);
  EXPECT_EQ(asked.size(), n);
  EXPECT_EQ(f.ModelDoc(), nullptr);
}

// ---- model files ----

TEST_F(BgaToolTest, ModelFilesRoundTripAndAFileThatIsNoModelChangesNothing) {
  YAccYBgaFrame& f = NewBga();
  f.ShowPage(1);
  f.PackagePage()->Ctrl(kWidth).UserSetText("16");
  f.PackagePage()->Ctrl(kApply).UserClick();
  const std::string path = TempPath("model.bga");
  ui::QueueFileAnswer({true, {path}, 1});
  f.PackagePage()->Ctrl(kSaveAs).UserClick();
  EXPECT_EQ(f.modelModified, 0);
  EXPECT_EQ(f.ModelDoc()->Title(), path);
  EXPECT_EQ(Occurrences(Ops(), "YBGA1.Save(\"" + path + "\");"), 1);

  // A hostile file: reported; the model, title, path and script unchanged.
  const std::string bad = TempPath("bad.bga");
  std::ofstream(bad, std::ios::binary) << std::string("\x10\x00\x00\x00garbage", 11);
  f.SetBgaModelModified(1);
  const std::string ops = Ops();
  ui::QueueFileAnswer({true, {bad}, 1});
  f.ArraysPage()->Ctrl(kLoad).UserClick();
  EXPECT_EQ(asked.back().caption, "Error while loading the YBGA model !");
  EXPECT_EQ(Ops(), ops);
  EXPECT_EQ(f.ModelDoc()->Title(), path);
  EXPECT_EQ(f.modelModified, 1);
  EXPECT_EQ(f.Model().GetNumBalls(), 121u);

  // A second tool loads the model: every page shows it.
  answers = {platform::kIdNo};
  f.OnClose();
  YAccYBgaFrame& g = NewBga();
  ui::QueueFileAnswer({true, {path}, 1});
  g.PackagePage()->Ctrl(kLoad).UserClick();
  EXPECT_EQ(g.PackagePage()->Ctrl(kWidth).Text(), "16.00");
  EXPECT_EQ(g.PackagePage()->Ctrl(kCount).Text(), "121");
  EXPECT_EQ(g.PackagePage()->Ctrl(kPackagePath).Text(), path);
  EXPECT_EQ(Occurrences(Ops(), "YBGA2.Load(\"" + path + "\");"), 1);
  // The loaded model has an array: the Arrays page adds none.
  g.ShowPage(1);
  EXPECT_EQ(g.Model().GetNumArrays(), 1u);
  EXPECT_EQ(g.ArraysPage()->Ctrl(kArraysPath).Text(), path);
}

// ---- calibration ----

TEST_F(BgaToolTest, DotGridCalibratesTheWorldWithoutBorderDotsAndRecordsTheBlock) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = NewGrey("DotGrid", 200, 160);
  YImageBW8& img = *doc.GetImageBW8();
  testsupport::FillLevel(img, 220);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 10; ++i) testsupport::PaintDisc(img, 10 + 20 * i, 10 + 20 * j, 4, 30);
  // Two dots cut by the border.
  testsupport::PaintDisc(img, 0.5, 50, 4, 30);
  testsupport::PaintDisc(img, 100, 0.5, 4, 30);
  f.ShowPage(4);
  YAccYBgaCalibratePage& c = *f.CalibratePage();
  EXPECT_FALSE(c.Ctrl(opctl::kExecute).IsEnabled());
  c.ChooseSource(&doc);
  EXPECT_TRUE(c.Ctrl(opctl::kExecute).IsEnabled());
  const std::string before = Ops();
  c.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(OrvaWorld.GetNumLandmarks(), 80u);
  EXPECT_NEAR(OrvaWorld.GetFieldWidth(), 50.0, 0.05);
  EXPECT_NEAR(OrvaWorld.GetFieldHeight(), 40.0, 0.05);
  EXPECT_EQ(c.Ctrl(kFieldWidth).Text(), "50.00");
  EXPECT_EQ(c.Ctrl(kSensorWidth).Text(), "200");
  EXPECT_EQ(f.calibrationModified, 1);
  const std::string ops = Ops().substr(before.size());
  EXPECT_EQ(Occurrences(ops, "OrvaWorld.AddPoint(YPoint("), 80);
  const auto lines = Added(before);
  EXPECT_EQ(lines[0], "// Reset the list of grid dots");
  EXPECT_EQ(lines[1], "OrvaWorld.EmptyLandmarks();");
  EXPECT_EQ(lines[2], "// Loop on the grid dots");
  EXPECT_NE(ops.find("OrvaWorld.RebuildGrid(5, 5, 0xFFFFFFFF, YPoint(0, 0), TRUE);"), std::string::npos);
  EXPECT_NE(ops.find("OrvaWorld.SetSensorSize(200, 160);"), std::string::npos);
  EXPECT_EQ(lines.back(), "OrvaWorld.Calibrate(INS_SCALED | INS_SKEWED);");
  // The overlays: kept dots blue, the border dots red, the grid green.
  EXPECT_EQ(doc.GetBgaWorldDisplay(), 1);
  EXPECT_EQ(doc.GetBgaCalibDotsDisplay(), 1);
  YAccImgView& view = *doc.FirstView();
  view.Resize(200, 160);
  EXPECT_GT(CountColour(view, RGB(0, 0, 255), {4, 24, 16, 36}), 5);
  EXPECT_GT(CountColour(view, RGB(255, 0, 0), {0, 45, 5, 55}), 2);
  EXPECT_GT(CountColour(view, RGB(0, 255, 0), {0, 0, 200, 160}), 100);

  // An image without dark dots: nothing recorded, the world kept.
  YAccImgDoc& blank = NewGrey("Blank", 64, 64);
  testsupport::FillLevel(*blank.GetImageBW8(), 220);
  c.ChooseSource(&blank);
  const std::string ops2 = Ops();
  c.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(Ops(), ops2);
  EXPECT_EQ(OrvaWorld.GetNumLandmarks(), 80u);
}

TEST_F(BgaToolTest, CalibrateEditsApplyTheSensorAndCalibrationFilesRoundTrip) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = NewGrey("Img", 64, 48);
  f.ShowPage(4);
  YAccYBgaCalibratePage& c = *f.CalibratePage();
  c.ChooseSource(&doc);
  c.Ctrl(kDotPitchX).UserSetText("4");
  c.Ctrl(kMinArea).UserSetText("3");
  EXPECT_FALSE(c.Ctrl(kApply).IsEnabled());
  c.Ctrl(kFieldWidth).UserSetText("30");
  c.Ctrl(kFieldHeight).UserSetText("20");
  EXPECT_TRUE(c.Ctrl(kApply).IsEnabled());
  const std::string before = Ops();
  // Save As takes the typed values first.
  const std::string path = TempPath("world.cal");
  ui::QueueFileAnswer({true, {path}, 1});
  c.Ctrl(kSaveAs).UserClick();
  EXPECT_NEAR(OrvaWorld.GetFieldWidth(), 30.0, 1e-3);
  EXPECT_EQ(f.calibrationModified, 0);
  Calibrate(20);
  ui::QueueFileAnswer({true, {path}, 1});
  c.Ctrl(kLoad).UserClick();
  EXPECT_NEAR(OrvaWorld.GetFieldWidth(), 30.0, 1e-3);
  EXPECT_EQ(c.Ctrl(kCalibrationPath).Text(), path);
  const auto lines = Added(before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "OrvaWorld.Save(\"" + path + "\", FALSE);");
  EXPECT_EQ(lines[1], "OrvaWorld.Load(\"" + path + "\", FALSE);");
  // Apply records nothing and marks the calibration modified.
  c.Ctrl(kFieldWidth).UserSetText("25");
  c.Ctrl(kApply).UserClick();
  EXPECT_NEAR(OrvaWorld.GetFieldWidth(), 25.0, 1e-3);
  EXPECT_EQ(f.calibrationModified, 1);
  EXPECT_EQ(Added(before).size(), 2u);
}

TEST_F(BgaToolTest, UsingComponentRecordsOnlyWhatTheToolDid) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = RenderedPackage(f, -1);
  f.ShowPage(4);
  YAccYBgaCalibratePage& c = *f.CalibratePage();
  c.ChooseSource(&doc);
  c.Ctrl(kAutoBalls).UserClick();
  EXPECT_TRUE(c.Ctrl(kUsingComponent).Check());
  EXPECT_FALSE(c.Ctrl(kUsingDotGrid).Check());
  const std::string before = Ops();
  c.Ctrl(opctl::kExecute).UserClick();
  // The unticked "Field Of View" leaves its flag and records no line.
  const auto lines = Added(before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "YBGA1.SetAutoCalibrateBalls(TRUE);");
  EXPECT_EQ(lines[1], "YBGA1.Inspect(&Bga);");
  EXPECT_EQ(f.Model().GetAutoCalibrateWorld(), 0);
  EXPECT_EQ(doc.GetBgaCalibDotsDisplay(), 1);
  EXPECT_EQ(doc.GetBgaWorldDisplay(), 0);
  EXPECT_EQ(f.calibrationModified, 1);
  // Choosing the dot grid clears the boxes.
  c.Ctrl(kUsingDotGrid).UserClick();
  EXPECT_FALSE(c.Ctrl(kAutoBalls).Check());
  EXPECT_FALSE(c.Ctrl(kUsingComponent).Check());
}

// ---- inspection ----

TEST_F(BgaToolTest, OneRemovedBallShowsMissingBallsRedOneAndQualityLineOnlyWhenBoxesDiffer) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = RenderedPackage(f, 14);
  YAccYBgaInspectPage& p = *f.InspectPage();
  const std::string before = Ops();
  p.ChooseSource(&doc);
  ASSERT_TRUE(p.Inspected());
  EXPECT_EQ(p.Ctrl(kMissing).Text(), "1");
  EXPECT_EQ(p.Ctrl(kMissing).TextColour(), RGB(255, 0, 0));
  EXPECT_EQ(p.Ctrl(kClutter).Text(), "0");
  EXPECT_EQ(p.Ctrl(kClutter).TextColour(), RGB(0, 0, 0));
  EXPECT_EQ(p.Ctrl(kExtra).Text(), "0");
  // The first inspection with all boxes ticked records only the inspection.
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "YBGA1.Inspect(&Bga);");
  // Ball (0, 0) was found: its measures; an unticked box blanks its row.
  EXPECT_NEAR(std::stof(p.Ctrl(kResDiameter).Text()), 0.6, 0.05);
  p.Ctrl(kQualDiameter).UserClick();
  EXPECT_EQ(p.Ctrl(kResDiameter).Text(), "");
  std::string mid = Ops();
  p.Ctrl(opctl::kExecute).UserClick();
  lines = Added(mid);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "YBGA1.SetEnabledQualityDiagnostics(BGA_CIRCULARITY_QUALITY | BGA_DOUGHNUTNESS_QUALITY | "
            "BGA_PITCH_QUALITY | BGA_OFFSET_QUALITY);");
  EXPECT_EQ(lines[1], "YBGA1.Inspect(&Bga);");
  EXPECT_EQ(f.Model().GetEnabledQualityDiagnostics(), 30u);
  // The missing ball (column 2, row 2): its edits disabled.
  p.StepBall(2, 2);
  EXPECT_FALSE(p.Ctrl(kResCircularity).IsEnabled());
  // The navigator: one component, one array.
  EXPECT_EQ(p.Ctrl(kArrCurrent).Text(), "0");
  EXPECT_FALSE(p.Ctrl(kArrRight).IsEnabled());
  EXPECT_TRUE(p.Ctrl(kBallRight).IsEnabled());
}

TEST_F(BgaToolTest, ImageViewOverlaysComeFromTheRealToolWindow) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = RenderedPackage(f, 14);
  YAccImgView& view = *doc.FirstView();
  view.Resize(256, 256);
  f.InspectPage()->ChooseSource(&doc);
  ASSERT_EQ(app->links.viewTools->bga, static_cast<BgaToolWindow*>(&f));
  EXPECT_EQ(doc.GetBgaInspectDisplay(), 1);
  EXPECT_EQ(doc.GetBgaInspectOption1(), 1);
  // The chosen ball alone is shown: ball (0, 0) passed (blue); the
  // left-out ball of cell 14 (column 2, row 2) failed (red).
  const auto centres = BallCentres(f.Model());
  const YPoint good = centres[0].second, missing = centres[14].second;
  auto around = [](YPoint p) {
    return RECT{static_cast<int>(p.x) - 8, static_cast<int>(p.y) - 8, static_cast<int>(p.x) + 9,
                static_cast<int>(p.y) + 9};
  };
  EXPECT_GT(CountColour(view, RGB(0, 0, 255), around(good)), 10);
  EXPECT_EQ(CountColour(view, RGB(255, 0, 0), around(good)), 0);
  f.InspectPage()->StepBall(2, 2);
  EXPECT_GT(CountColour(view, RGB(255, 0, 0), around(missing)), 10);
  // Back on a model page, the model view shows every ball again.
  f.ShowPage(1);
  EXPECT_EQ(f.Model().GetBall(3, 3)->GetVisible(), 1);
  // Closing the tool switches the overlays off.
  answers = {platform::kIdNo};
  f.OnClose();
  EXPECT_EQ(doc.GetBgaInspectDisplay(), 0);
  EXPECT_EQ(doc.GetBgaInspectOption1(), 0);
}

TEST_F(BgaToolTest, UntickingAStatisticsColumnBlanksItSilently) {
  YAccYBgaFrame& f = NewBga();
  YAccImgDoc& doc = RenderedPackage(f, -1);
  f.InspectPage()->ChooseSource(&doc);
  f.ShowPage(5);
  YAccYBgaStatisticsPage& s = *f.StatisticsPage();
  EXPECT_NEAR(std::stof(s.Ctrl(kStatCells[0][1]).Text()), 0.6, 0.05);
  EXPECT_NEAR(std::stof(s.Ctrl(kStatCells[2][1]).Text()), 1.0, 0.05);
  const std::string before = Ops();
  s.Ctrl(kStatDiameter).UserClick();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(s.Ctrl(kStatCells[0][r]).Text(), "");
  EXPECT_NE(s.Ctrl(kStatCells[2][1]).Text(), "");
  EXPECT_EQ(f.Model().GetEnabledQualityStatistics(), 30u);
  EXPECT_EQ(Ops(), before);
  // Execute then records no statistics line, only the inspection.
  s.Ctrl(opctl::kExecute).UserClick();
  auto lines = Added(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "YBGA1.Inspect(&Bga);");
  // Fine circularity records at once; rings are clamped and applied.
  s.Ctrl(kFineCircularity).UserClick();
  EXPECT_EQ(Added(before).back(), "YBGA1.SetFineCircularity(FALSE);");
  s.Ctrl(kOuterRoi).UserSetText("40000");
  EXPECT_EQ(s.Ctrl(kOuterRoi).Text(), "32767.000");
  EXPECT_TRUE(s.Ctrl(kApply).IsEnabled());
  s.Ctrl(kOuterRoi).UserSetText("2.5");
  s.Ctrl(kApply).UserClick();
  EXPECT_FLOAT_EQ(f.Model().GetOuterRoiDiameter(), 2.5f);
  // Per component: the current component's statistics and its navigator.
  s.Ctrl(kPerComponent).UserClick();
  EXPECT_EQ(s.Ctrl(kCompCol).Text(), "");
  EXPECT_NE(s.Ctrl(kStatCells[2][1]).Text(), "");
}

}  // namespace
}  // namespace lumarix::frontend
