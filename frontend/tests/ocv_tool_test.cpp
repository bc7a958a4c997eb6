// The character-verification tool: learning rendered text in four steps,
// inspection, template files, the closing question, the recorded lines, the
// selection dialogs' write-back, the results grids and the tolerance
// adjustment, driven by control id with scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Gdi.h"
#include "ImgThreshold.h"
#include "RenderText.h"
#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "MessageBox.h"
#include "dialogs/ThresholdControls.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/ImageFrame.h"
#include "shell/AppCommands.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend {
namespace {

using namespace ocvctl;
using testing::ShellTest;

constexpr int kW = 240, kH = 90;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class OcvToolTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterOcvTool(*app);
    ui::ClearModalScripts();
  }

  // Light text on dark, 40 pixels per em, in a grey document.
  YAccImgDoc& TextDoc(const std::string& text, const std::string& name = "Text") {
    YImageBW8 rendered;
    if (!ocrtest::Render(rendered, kW, kH, {{text, 20, 60}}, 40, ocrtest::kDejaVu)) {
      ADD_FAILURE() << "fonts-dejavu-core is needed";
    }
    YAccImgDoc& doc = NewImage(name, kW, kH, 1);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = *rendered.GetImagePtr(x, y);
    doc.FirstView()->Resize(kW, kH);
    return doc;
  }

  YAccOCVFrame& NewTool() {
    ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
    app->OnCommand(kCmdNewOcvTool);
    auto* t = dynamic_cast<YAccOCVFrame*>(app->tools.Get(ToolSlot::Ocv));
    if (!t) ADD_FAILURE() << "no tool was made";
    return *t;
  }

  // The four steps on the whole image: one text of every character.
  void LearnAll(YAccOCVFrame& t, YAccImgDoc& doc) {
    YAccOCVLearnPage& learn = *t.LearnPage();
    learn.ChooseSource(&doc);
    for (int i = 0; i < 4; ++i) learn.Ctrl(kNext).UserClick();
    EXPECT_EQ(t.learnStep, 6);
    EXPECT_EQ(learn.learnt, 1);
  }

  // The columns where the two words of the rendered text lie: [start, split)
  // and [split, end).
  static void WordColumns(YAccImgDoc& doc, int& start, int& split, int& end) {
    std::vector<bool> ink(kW);
    for (int x = 0; x < kW; ++x)
      for (int y = 0; y < kH; ++y)
        ink[static_cast<std::size_t>(x)] = ink[static_cast<std::size_t>(x)] || doc.GetImageBW8()->GetPixel(x, y) > 128;
    start = static_cast<int>(std::find(ink.begin(), ink.end(), true) - ink.begin());
    end = kW - static_cast<int>(std::find(ink.rbegin(), ink.rend(), true) - ink.rbegin());
    int best = 0, run = 0;
    for (int x = start; x < end; ++x) {
      run = ink[static_cast<std::size_t>(x)] ? 0 : run + 1;
      if (run > best) best = run, split = x;
    }
  }

  void Drag(YAccImgDoc& doc, POINT a, POINT b, unsigned keys = 0) {
    YAccImgView* v = doc.FirstView();
    v->OnMouse({ui::MouseEvent::LeftDown, a, ui::kMkLButton | keys});
    v->OnMouse({ui::MouseEvent::Move, b, ui::kMkLButton | keys});
    v->OnMouse({ui::MouseEvent::LeftUp, b, keys});
  }

  // Learning "LOT 4242" as two texts: the first word selected with the
  // view's rubber band in step three, the second formed in step four.
  void LearnTwoTexts(YAccOCVFrame& t, YAccImgDoc& doc) {
    YAccOCVLearnPage& learn = *t.LearnPage();
    learn.ChooseSource(&doc);
    learn.Ctrl(kNext).UserClick();
    learn.Ctrl(kNext).UserClick();
    ASSERT_EQ(t.learnStep, 4);
    int start = 0, split = 0, end = 0;
    WordColumns(doc, start, split, end);
    Drag(doc, {start - 2, 2}, {split, kH - 2});
    ui::QueueModalScript(kWarningTemplate, [](ui::Form& f) {
      EXPECT_EQ(f.Ctrl(kWarningText).Text(), "CAUTION: There are unselected Characters");
      f.UserPressEnter();
    });
    learn.Ctrl(kNext).UserClick();
    ASSERT_EQ(t.learnStep, 5);
    ASSERT_EQ(t.Tool().GetNumTexts(), 1u);
    Drag(doc, {split, 2}, {end + 2, kH - 2});
    learn.Ctrl(kFormSingle).UserClick();
    ASSERT_EQ(t.Tool().GetNumTexts(), 2u);
    learn.Ctrl(kNext).UserClick();
    ASSERT_EQ(t.learnStep, 6);
  }
};

TEST_F(OcvToolTest, NewToolDeclaresAndReopeningVisibleOnlyBringsItForward) {
  YAccOCVFrame& t = NewTool();
  EXPECT_EQ(t.variableName, "YOCV1");
  EXPECT_EQ(t.Caption(), "YOCV (YOCV1)");
  EXPECT_EQ(Count(app->CppScript().SavedText(), "YOCV YOCV1;  // YOCV class instance"), 1u);
  EXPECT_NE(app->VbScript().Declarations().Text().find("'YOCV1 (YOCV) YOCV object instance"), std::string::npos);
  // Both first pages exist from the start; the sheet shows "Learn".
  EXPECT_NE(t.LearnPage(), nullptr);
  EXPECT_NE(t.InspectPage(), nullptr);
  EXPECT_EQ(t.ActivePage(), kLearnPage);
  EXPECT_EQ(t.LearnPage()->Ctrl(kStepTitle).Text(), "Step one : Source image and threshold selection");
  EXPECT_FALSE(t.LearnPage()->Ctrl(kNext).IsEnabled());
  // Visible: only brought forward, nothing asked or declared.
  app->OnCommand(kCmdNewOcvTool);
  EXPECT_EQ(app->tools.Get(ToolSlot::Ocv), &t);
  EXPECT_EQ(Count(app->CppScript().SavedText(), "YOCV YOCV1;"), 1u);
  // Closed (unmodified: nothing asked), then a new tool with the next name.
  t.Close();
  EXPECT_TRUE(asked.empty());
  YAccOCVFrame& second = NewTool();
  EXPECT_EQ(second.variableName, "YOCV2");
  EXPECT_EQ(Count(app->CppScript().SavedText(), "YOCV YOCV2;"), 1u);
}

TEST_F(OcvToolTest, LearnsRenderedTextInspectsCleanAndFlagsAnErasedStroke) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  YOCV& ocv = t.Tool();
  ASSERT_EQ(ocv.GetNumTexts(), 1u);
  EXPECT_EQ(ocv.GetNumTextChars(0), 5u);
  // "Finish" ran the inspection of the nominal image: nothing wrong.
  EXPECT_EQ(ocv.GetDiagnostics(), 0u);
  EXPECT_NE(CppOps().find("YOCV1.Inspect(&Text, IMG_MIN_RESIDUE_THRESHOLD)"), std::string::npos);
  EXPECT_NE(VbOps().find("YOCV1.Inspect Text.Object, yImgMinResidueThreshold"), std::string::npos);
  EXPECT_EQ(t.modified, 1);

  // A copy whose first stroke (the L's upright) is painted out.
  YAccImgDoc& damaged = TextDoc("LOT 42", "Damaged");
  int start = 0, split = 0, end = 0;
  WordColumns(damaged, start, split, end);
  for (int y = 0; y < kH; ++y)
    for (int x = start; x < start + 7; ++x) *damaged.GetImageBW8()->GetImagePtr(x, y) = 0;
  YAccOCVGlobalParametersPage& inspect = *t.InspectPage();
  inspect.ChooseSource(&damaged);
  inspect.Execute();
  const unsigned diag = ocv.GetDiagnostics();
  EXPECT_NE(diag & (OCV_DIAGNOSTIC_CHAR_UNDERPRINTING | OCV_DIAGNOSTIC_CHAR_NOT_FOUND), 0u) << diag;
  // The results page marks it.
  t.ShowPage(kResultsPage);
  const bool marked =
      t.ResultsPage()->Ctrl(kCharDiagBoxes[0]).Text() == "X" || t.ResultsPage()->Ctrl(kCharDiagBoxes[2]).Text() == "X";
  EXPECT_TRUE(marked);
}

TEST_F(OcvToolTest, SavedTemplateLoadsBackAndInspectsIdentically) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  YAccOCVGlobalParametersPage& inspect = *t.InspectPage();
  const std::string path = TempPath("lot.ocv");
  ui::QueueFileAnswer({true, {path}, 1});
  ASSERT_TRUE(inspect.SaveModelAs());
  EXPECT_EQ(t.modified, 0);
  EXPECT_NE(CppOps().find("YOCV1.Save(\"" + path + "\")"), std::string::npos);
  auto results = [](YOCV& ocv) {
    std::vector<float> r;
    r.push_back(static_cast<float>(ocv.GetDiagnostics()));
    for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
      YOCVText text;
      ocv.GetTextParameters(text, i);
      r.insert(r.end(), {text.m_f32ShiftX, text.m_f32ShiftY, text.m_f32SampleLocationScore, text.m_f32Correlation});
      for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
        YOCVChar c;
        ocv.GetTextCharParameters(c, i, j);
        r.insert(r.end(), {c.m_f32ShiftX, c.m_f32ShiftY, c.m_f32SampleLocationScore, c.m_f32Correlation});
      }
    }
    return r;
  };
  const std::vector<float> before = results(t.Tool());
  // A fresh tool: the file alone enables the inspection.
  t.Close();
  YAccOCVFrame& fresh = NewTool();
  YAccOCVGlobalParametersPage& page = *fresh.InspectPage();
  page.ChooseSource(&doc);
  ui::QueueFileAnswer({true, {path}, 1});
  page.LoadModel();
  EXPECT_EQ(fresh.LearnPage()->learnt, 1);
  EXPECT_EQ(page.Ctrl(kModelPath).Text(), path);
  page.Execute();
  const std::vector<float> after = results(fresh.Tool());
  EXPECT_EQ(before, after);
  // A file that is no template is reported; nothing is recorded for it.
  const std::string bad = TempPath("bad.ocv");
  std::FILE* f = std::fopen(bad.c_str(), "wb");
  std::fputs("not a template", f);
  std::fclose(f);
  const std::string ops = CppOps();
  ui::QueueFileAnswer({true, {bad}, 1});
  page.LoadModel();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Error while performing loading OCV Model !");
  EXPECT_EQ(CppOps(), ops);
  EXPECT_EQ(page.Ctrl(kModelPath).Text(), path);
}

TEST_F(OcvToolTest, StepTwoLinesUndoOneLevelAndLeavingMidwayAsks) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  YAccOCVLearnPage& learn = *t.LearnPage();
  learn.ChooseSource(&doc);
  EXPECT_EQ(learn.Ctrl(kThreshold).Text(), std::to_string(learn.threshold));
  learn.Ctrl(kNext).UserClick();
  ASSERT_EQ(t.learnStep, 2);
  EXPECT_EQ(t.thresholdedView, 1);
  EXPECT_EQ(learn.Ctrl(kStepTitle).Text(), "Step two : Objects edition");
  EXPECT_FALSE(learn.Ctrl(kUndo).IsEnabled());
  const int objects = learn.Coded().GetNumObjects();
  // Two cutting lines, one undo: the state after the first line.
  learn.DrawEditLine({10, 45}, {230, 45});
  YImageBW8 afterFirst;
  afterFirst.SetSize(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) *afterFirst.GetImagePtr(x, y) = learn.WorkingImage().GetPixel(x, y);
  EXPECT_GT(learn.Coded().GetNumObjects(), objects);  // the line cut the characters in two
  learn.Ctrl(kRepair).UserClick();
  learn.DrawEditLine({10, 45}, {230, 45});  // repaired: white
  EXPECT_EQ(learn.WorkingImage().GetPixel(100, 45), 255);
  ASSERT_TRUE(learn.Ctrl(kUndo).IsEnabled());
  learn.Ctrl(kUndo).UserClick();
  EXPECT_TRUE(testing::SamePixels(afterFirst, learn.WorkingImage()));
  EXPECT_FALSE(learn.Ctrl(kUndo).IsEnabled());
  // Leaving the page mid-way asks; No stays, Yes drops the steps.
  learn.Ctrl(kNext).UserClick();
  ASSERT_EQ(t.learnStep, 4);
  EXPECT_GT(t.Tool().m_Chars.GetNumElements(), 0u);
  answers.push_back(platform::kIdNo);
  t.ShowPage(kInspectPage);
  EXPECT_EQ(t.ActivePage(), kLearnPage);
  EXPECT_EQ(asked.back().text, "Do you really want to interrupt the learn process and lose data ?");
  answers.push_back(platform::kIdYes);
  t.ShowPage(kInspectPage);
  EXPECT_EQ(t.ActivePage(), kInspectPage);
  EXPECT_EQ(t.learnStep, 7);
  EXPECT_EQ(t.Tool().m_Chars.GetNumElements(), 0u);
  t.ShowPage(kLearnPage);
  EXPECT_EQ(t.learnStep, 0);
}

TEST_F(OcvToolTest, ClosingAModifiedToolAsksAndCancelKeepsIt) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  t.ShowPage(kInspectPage);
  ASSERT_EQ(doc.GetOcvDisplay(), 1);
  answers.push_back(platform::kIdCancel);
  EXPECT_FALSE(t.Close());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Deleting OCV Tool");
  EXPECT_EQ(asked[0].text, "Save the OCV model ?");
  EXPECT_TRUE(t.IsVisible());
  EXPECT_EQ(doc.GetOcvDisplay(), 1);
  EXPECT_EQ(t.Tool().GetNumTexts(), 1u);
  // Yes with a save that fails: reported, and the tool stays open.
  answers.push_back(platform::kIdYes);
  ui::QueueFileAnswer({true, {TempPath("missing/dir/t.ocv")}, 1});
  EXPECT_FALSE(t.Close());
  EXPECT_TRUE(t.IsVisible());
  EXPECT_EQ(t.modified, 1);
  // No: closed without saving; the documents leave the tool's display.
  answers.push_back(platform::kIdNo);
  EXPECT_TRUE(t.Close());
  EXPECT_FALSE(t.IsVisible());
  EXPECT_EQ(doc.GetOcvDisplay(), 0);
  // Hidden: closing again asks nothing.
  const std::size_t n = asked.size();
  t.Close();
  EXPECT_EQ(asked.size(), n);
}

TEST_F(OcvToolTest, QualityBoxesAndAdvancedOptionsRecordWhateverTheInsertBox) {
  YAccOCVFrame& t = NewTool();
  YAccOCVGlobalParametersPage& inspect = *t.InspectPage();
  t.ShowPage(kInspectPage);
  // Setting the boxes from the model records nothing.
  EXPECT_EQ(Count(CppOps(), "m_un32UsedQualityIndicators"), 0u);
  inspect.Ctrl(opctl::kInsertIntoScript).UserClick();
  ASSERT_EQ(inspect.Ctrl(opctl::kInsertIntoScript).Check(), 0);
  inspect.Ctrl(kQualitySum).UserClick();
  EXPECT_EQ(t.Tool().GetUsedQualityIndicators(), 15u & ~4u);
  EXPECT_NE(CppOps().find("YOCV1.m_un32UsedQualityIndicators&=~OCV_QUALITY_SUM;"), std::string::npos);
  EXPECT_NE(VbOps().find("YOCV1.QualitySum=FALSE"), std::string::npos);
  inspect.Ctrl(kQualitySum).UserClick();
  EXPECT_NE(CppOps().find("YOCV1.m_un32UsedQualityIndicators|=OCV_QUALITY_SUM;"), std::string::npos);
  EXPECT_EQ(t.modified, 1);
  // The advanced page: location mode and resampling recorded (the C++ line
  // ends as a statement), the score options not.
  t.ShowPage(kAdvancedPage);
  YAccOCVAdvancedParametersPage& adv = *t.AdvancedPage();
  EXPECT_EQ(adv.Ctrl(kGradient).Check(), 1);
  EXPECT_EQ(Count(CppOps(), "m_eLocationMode"), 0u);
  adv.Ctrl(kRaw).UserClick();
  EXPECT_EQ(t.Tool().m_eLocationMode, OCV_LOCATION_RAW);
  EXPECT_NE(CppOps().find("YOCV1.m_eLocationMode=OCV_LOCATION_RAW;"), std::string::npos);
  EXPECT_NE(VbOps().find("YOCV1.LocationMode=yOcvLocationRaw"), std::string::npos);
  adv.Ctrl(kResample).UserClick();
  EXPECT_EQ(t.Tool().GetResampleChars(), 0);
  EXPECT_NE(CppOps().find("YOCV1.SetResampleChars(FALSE);"), std::string::npos);
  const std::string ops = CppOps();
  adv.Ctrl(kReduce).UserClick();
  EXPECT_EQ(t.Tool().GetReduceLocationScore(), 0);
  EXPECT_EQ(CppOps(), ops);
}

TEST_F(OcvToolTest, TypedShiftBiasGoesToEverySelectedTextAndIsRecordedByTheNextExecute) {
  YAccImgDoc& doc = TextDoc("LOT 4242");
  YAccOCVFrame& t = NewTool();
  LearnTwoTexts(t, doc);
  YOCV& ocv = t.Tool();
  t.ShowPage(kResultsPage);
  t.ResultsPage()->Ctrl(kTextPosition).UserClick();
  YAccOCVTextPositionDlg& dlg = t.textPosition;
  ASSERT_TRUE(dlg.IsShown());
  // Both texts selected; give them different biases: the field is empty.
  for (unsigned i = 0; i < 2; ++i) {
    YOCVText r;
    ocv.GetTextParameters(r, i);
    r.m_f32ShiftXBias = static_cast<float>(i);
    r.m_bSelected = 1;
    ocv.SetTextParameters(r, i);
  }
  dlg.UpdateFromSelection();
  EXPECT_EQ(dlg.Ctrl(1018).Text(), "");
  dlg.Ctrl(1018).UserSetText("1.5");
  dlg.Ctrl(1024).UserFocus();
  for (unsigned i = 0; i < 2; ++i) {
    YOCVText r;
    ocv.GetTextParameters(r, i);
    EXPECT_EQ(r.m_f32ShiftXBias, 1.5f);
  }
  EXPECT_EQ(dlg.Ctrl(1018).Text(), "1.5");
  EXPECT_EQ(dlg.ChangedFlags()[10], 1);
  t.ResultsPage()->Ctrl(kExecuteInspection).UserClick();
  EXPECT_EQ(Count(CppOps(), "OCVText.m_f32ShiftXBias = 1.50;"), 1u);
  EXPECT_EQ(Count(CppOps(), "YOCV1.ScatterTextsParameters(OCVText, Y_SELECTED_TRUE);"), 1u);
  EXPECT_EQ(Count(VbOps(), "YOCVText1.ShiftXBias = 1.50"), 1u);
  EXPECT_EQ(Count(VbOps(), "YOCV1.ScatterTextsParameters YOCVText1.Object, ySelectedTrue"), 1u);
  EXPECT_EQ(Count(app->CppScript().Declarations().Text(), "YOCVText OCVText;"), 1u);
  // Only text lines: no character scatter; a second inspection records no group.
  EXPECT_EQ(Count(CppOps(), "ScatterTextsCharsParameters"), 0u);
  EXPECT_EQ(dlg.ChangedFlags()[10], 0);
  t.ResultsPage()->Ctrl(kExecuteInspection).UserClick();
  EXPECT_EQ(Count(CppOps(), "ScatterTextsParameters"), 1u);
  EXPECT_EQ(Count(CppOps(), "YOCV1.Inspect(&Text"), 3u);
}

TEST_F(OcvToolTest, WriteBackLeavesUnchangedFieldsIsotropyAndNonNumericCountsAlone) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  YOCV& ocv = t.Tool();
  YOCVText r;
  ocv.GetTextParameters(r, 0);
  r.m_f32ShiftYBias = 1.234f;
  r.m_bIsotropicScaling = 0;
  ocv.SetTextParameters(r, 0);
  t.ShowDialog(kTextPosition, true);
  YAccOCVTextPositionDlg& dlg = t.textPosition;
  EXPECT_EQ(dlg.Ctrl(1019).Text(), "1.23");
  // Left without a change: the shown (rounded) value is not written back.
  dlg.Ctrl(1019).UserFocus();
  dlg.Ctrl(1025).UserFocus();
  ocv.GetTextParameters(r, 0);
  EXPECT_EQ(r.m_f32ShiftYBias, 1.234f);
  // Another edit does not make the text isotropic.
  dlg.Ctrl(1025).UserSetText("7");
  dlg.Ctrl(1019).UserFocus();
  ocv.GetTextParameters(r, 0);
  EXPECT_EQ(r.m_f32ShiftYTolerance, 7.0f);
  EXPECT_EQ(r.m_bIsotropicScaling, 0);
  // A stride that is no number writes nothing.
  const std::uint32_t stride = r.m_un32ShiftXStride;
  dlg.Ctrl(1026).UserSetText("x9");
  dlg.Ctrl(1019).UserFocus();
  ocv.GetTextParameters(r, 0);
  EXPECT_EQ(r.m_un32ShiftXStride, stride);
  EXPECT_EQ(dlg.Ctrl(1026).Text(), std::to_string(stride));
  // Nothing selected: empty fields; a typed value empties again and flags.
  ocv.SelectSampleTexts(0, 0, 10000, 10000, Y_SELECTED_TRUE);
  dlg.UpdateFromSelection();
  EXPECT_EQ(dlg.Ctrl(1018).Text(), "");
  dlg.Ctrl(1018).UserSetText("3");
  dlg.Ctrl(1019).UserFocus();
  EXPECT_EQ(dlg.Ctrl(1018).Text(), "");
  EXPECT_EQ(dlg.ChangedFlags()[10], 1);
  // The skew caption follows the angle unit.
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  app->UpdateAngleUnitLabels();
  EXPECT_EQ(dlg.Ctrl(kSkewCaption).Text(), "Skew (Rad)");
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  // "More >>" shows the scale block, the Y row since the text is not isotropic.
  dlg.Ctrl(kMore).UserClick();
  EXPECT_TRUE(dlg.Expanded());
  EXPECT_TRUE(dlg.Ctrl(1008).IsVisible());
  EXPECT_FALSE(dlg.Ctrl(kMore).IsVisible());
}

TEST_F(OcvToolTest, CharacterGridHasARowPerCharacterAndARowClickSelectsIt) {
  YAccImgDoc& doc = TextDoc("LOT 4242");
  YAccOCVFrame& t = NewTool();
  LearnTwoTexts(t, doc);
  YOCV& ocv = t.Tool();
  ASSERT_EQ(ocv.GetNumTextChars(0), 3u);
  ASSERT_EQ(ocv.GetNumTextChars(1), 4u);
  t.ShowPage(kResultsPage);
  t.ResultsPage()->Ctrl(kCharOverview).UserClick();
  YAccOCVResultsDlg& chars = t.charResults;
  ASSERT_TRUE(chars.IsShown());
  EXPECT_EQ(chars.Caption(), "Chars results");
  const ui::GridModel& g = chars.Ctrl(kResultsGrid).Grid();
  EXPECT_EQ(g.RowCount(), 7);
  EXPECT_EQ(g.rowData[4], 1u);
  // No "Skew" column in the characters' grid; the texts' grid has it.
  std::vector<std::string> titles;
  for (const auto& c : g.columns) titles.push_back(c.title);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Skew"), 0);
  EXPECT_EQ(titles[0], "Not Found");
  t.ShowDialog(kTextOverview, true);
  EXPECT_EQ(t.textResults.Ctrl(kResultsGrid).Grid().columns[6].title, "Skew");
  chars.Ctrl(kResultsGrid).UserGridClick(4, 0, false);
  for (unsigned i = 0; i < 2; ++i) {
    for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
      YOCVChar c;
      ocv.GetTextCharParameters(c, i, j);
      EXPECT_EQ(c.m_bSelected, i == 1 && j == 1 ? 1 : 0) << i << "," << j;
    }
  }
  // The template view option adds the template columns before the samples.
  chars.Ctrl(kViewOptions[0]).UserClick();
  titles.clear();
  for (const auto& c : chars.Ctrl(kResultsGrid).Grid().columns) titles.push_back(c.title);
  const auto tmpl = std::find(titles.begin(), titles.end(), "Template Back Area");
  const auto sample = std::find(titles.begin(), titles.end(), "Sample Back Area");
  ASSERT_NE(tmpl, titles.end());
  EXPECT_EQ(tmpl + 1, sample);
  // No quality indicator used: no score, area, sum or correlation column.
  ocv.SetUsedQualityIndicators(0);
  chars.Refresh();
  EXPECT_EQ(chars.Ctrl(kResultsGrid).Grid().columns.size(), 6u);
}

TEST_F(OcvToolTest, SampleScoreIsRedOnlyBeyondTheTolerance) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  YOCV& ocv = t.Tool();
  YAccOCVTextQualityDlg& q = t.textQuality;
  t.ShowDialog(kTextQuality, true);
  struct Case {
    float below, tolerance;
    COLORREF colour;
  } cases[] = {{10, 5, RGB(255, 0, 0)}, {10, 10, RGB(0, 0, 0)}, {-30, 5, RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    YOCVText r;
    ocv.GetTextParameters(r, 0);
    r.m_f32TemplateLocationScore = r.m_f32SampleLocationScore + c.below;
    r.m_f32LocationScoreTolerance = c.tolerance;
    ocv.SetTextParameters(r, 0);
    q.UpdateFromSelection();
    EXPECT_EQ(q.Ctrl(1085).TextColour(), c.colour) << c.below << " " << c.tolerance;
  }
  // Nothing selected: empty fields and no colour from the undefined markers.
  ocv.SelectSampleTexts(0, 0, 10000, 10000, Y_SELECTED_TRUE);
  q.UpdateFromSelection();
  EXPECT_EQ(q.Ctrl(1085).Text(), "");
  EXPECT_EQ(q.Ctrl(1085).TextColour(), RGB(0, 0, 0));
  EXPECT_EQ(q.Ctrl(kTextDiagBoxes[0]).Text(), "");
}

TEST_F(OcvToolTest, PositionAdjustmentAsksTheFactorAndRecordsFourLines) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  LearnAll(t, doc);
  // Saved first: the adjusted ranges make the model modified again.
  ui::QueueFileAnswer({true, {TempPath("lot.ocv")}, 1});
  ASSERT_TRUE(t.InspectPage()->SaveModelAs());
  ASSERT_EQ(t.modified, 0);
  t.ShowPage(kResultsPage);
  YAccOCVResultsPage& page = *t.ResultsPage();
  std::string proposed;
  ui::QueueModalScript(kSecurityFactorTemplate, [&proposed](ui::Form& f) {
    proposed = f.Ctrl(kFactorEdit).Text();
    f.Ctrl(kFactorEdit).UserSetText("2");
    f.UserPressEnter();
  });
  page.Ctrl(kAdjustPosition).UserClick();
  EXPECT_EQ(proposed, "1.2");
  EXPECT_EQ(t.modified, 1);
  EXPECT_NE(CppOps().find("YOCV1.AdjustTextsLocationRanges(2.000000, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE);"),
            std::string::npos);
  EXPECT_NE(CppOps().find("YOCV1.AdjustCharsLocationRanges(2.000000, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE, "
                          "(enum Y_SELECTION_MODE) Y_SELECTED_TRUE);"),
            std::string::npos);
  EXPECT_NE(VbOps().find("YOCV1.AdjustTextsLocationRanges 2.000000, ySelectedTrue"), std::string::npos);
  EXPECT_NE(VbOps().find("YOCV1.AdjustCharsLocationRanges 2.000000, ySelectedTrue, ySelectedTrue"), std::string::npos);
  // The next time the same factor is proposed; text that is no number keeps it.
  ui::QueueModalScript(kSecurityFactorTemplate, [&proposed](ui::Form& f) {
    proposed = f.Ctrl(kFactorEdit).Text();
    f.Ctrl(kFactorEdit).UserSetText("abc");
    f.UserPressEnter();
  });
  page.Ctrl(kAdjustPosition).UserClick();
  EXPECT_EQ(proposed, "2.0");
  EXPECT_EQ(Count(CppOps(), "AdjustTextsLocationRanges(2.000000"), 2u);
  // Not every item selected: the warning; Cancel changes nothing.
  t.Tool().SelectSampleTexts(0, 0, 10000, 10000, Y_SELECTED_TRUE);
  ui::QueueModalScript(kWarningTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  const std::string ops = CppOps();
  page.Ctrl(kAdjustQuality).UserClick();
  EXPECT_EQ(CppOps(), ops);
}

TEST_F(OcvToolTest, ViewBandInTheInspectionSelectsSampleTextsThroughTheRealFrame) {
  YAccImgDoc& doc = TextDoc("LOT 4242");
  YAccOCVFrame& t = NewTool();
  LearnTwoTexts(t, doc);
  t.ShowDialog(kTextOverview, true);
  t.ShowPage(kInspectPage);
  ASSERT_EQ(t.SelectionState(), 7);
  ASSERT_NE(app->links.viewTools, nullptr);
  EXPECT_EQ(app->links.viewTools->ocv, static_cast<OcvToolFrame*>(&t));
  int start = 0, split = 0, end = 0;
  WordColumns(doc, start, split, end);
  Drag(doc, {split + 2, 2}, {end + 2, kH - 2});
  YOCV& ocv = t.Tool();
  YOCVText a, b;
  ocv.GetTextParameters(a, 0);
  ocv.GetTextParameters(b, 1);
  EXPECT_EQ(a.m_bSelected, 0);
  EXPECT_EQ(b.m_bSelected, 1);
  // The texts' grid follows the selection.
  EXPECT_EQ(t.textResults.selectedRows, (std::vector<bool>{false, true}));
  // The view draws the inspected texts: the unselected one in red, the
  // selected one in green; without the tool's display nothing of either.
  auto count = [&](COLORREF colour) {
    HDC dc = doc.FirstView()->Render(true);
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += GetPixel(dc, x, y) == colour;
    return n;
  };
  EXPECT_GT(count(RGB(255, 0, 0)), 0);
  EXPECT_GT(count(RGB(0, 255, 0)), 0);
  doc.SetOcvDisplay(0);
  EXPECT_EQ(count(RGB(255, 0, 0)), 0);
}

// The source binarised at `level` the way the pages do it.
bool BinarisedAt(YAccImgDoc& doc, YImageBW8& image, unsigned level) {
  YImageBW8 expected;
  expected.SetSize(doc.GetImageBW8()->GetWidth(), doc.GetImageBW8()->GetHeight());
  ImgThreshold(doc.GetImageBW8(), &expected, level, 0, 255, 0.5f);
  return testing::SamePixels(expected, image);
}

TEST_F(OcvToolTest, LearnSelectOpensThePickerAndBinarisesAgainOnOk) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  YAccOCVLearnPage& learn = *t.LearnPage();
  learn.ChooseSource(&doc);
  const unsigned automatic = learn.threshold;
  EXPECT_EQ(learn.Picker(), nullptr);
  learn.Ctrl(kSelectThreshold).UserClick();
  YAccGetThresholdDlg* picker = learn.Picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsShown());
  EXPECT_EQ(picker->Caption(), "OCV learning threshold detection");
  EXPECT_EQ(picker->Threshold(), static_cast<int>(automatic));
  EXPECT_EQ(picker->Mode(), IMG_MIN_RESIDUE_THRESHOLD);  // the inspect page's mode
  EXPECT_EQ(picker->active, 1);
  EXPECT_EQ(doc.GetOcvDisplay(), 0);         // the picker previews the threshold itself
  learn.Ctrl(kSelectThreshold).UserClick();  // in use: nothing
  EXPECT_EQ(learn.Picker(), picker);

  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsolute).UserClick());
  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsoluteEdit).UserSetText("77"));
  ASSERT_TRUE(picker->Ctrl(ui::kIdOk).UserClick());
  EXPECT_EQ(picker->active, 0);
  EXPECT_EQ(learn.threshold, 77u);
  EXPECT_EQ(t.InspectPage()->thresholdMode, IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(learn.Ctrl(kThreshold).Text(), "77");
  EXPECT_TRUE(BinarisedAt(doc, learn.WorkingImage(), 77));
  EXPECT_EQ(doc.GetOcvDisplay(), 1);

  // Cancel keeps the threshold and gives the tool's display back, with the
  // thresholded view when it is on.
  t.thresholdedView = 1;
  learn.Ctrl(kSelectThreshold).UserClick();
  EXPECT_EQ(learn.Picker(), picker);
  EXPECT_EQ(picker->Threshold(), 77);
  ASSERT_TRUE(picker->UserPressEscape());
  EXPECT_EQ(learn.threshold, 77u);
  EXPECT_EQ(doc.GetOcvDisplay(), 1);
  EXPECT_EQ(doc.GetPreviewBW8(), 1);

  // An open picker is cancelled when the source document goes away.
  learn.Ctrl(kSelectThreshold).UserClick();
  EXPECT_EQ(picker->active, 1);
  app->CloseDocument(doc);
  EXPECT_EQ(picker->active, 0);
  learn.Ctrl(kSelectThreshold).UserClick();
  EXPECT_EQ(picker->active, 0);
}

TEST_F(OcvToolTest, InspectSelectStoresValueAndModeAndBinarisesBothPages) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  YAccOCVLearnPage& learn = *t.LearnPage();
  learn.ChooseSource(&doc);
  const unsigned learnThreshold = learn.threshold;
  t.ShowPage(kInspectPage);
  YAccOCVGlobalParametersPage& page = *t.InspectPage();
  ASSERT_EQ(t.learnStep, 7);
  page.Ctrl(kSelectThreshold).UserClick();
  YAccGetThresholdDlg* picker = page.Picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->Caption(), "OCV learning threshold detection");
  EXPECT_EQ(picker->Threshold(), static_cast<int>(page.thresholdValue));
  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsolute).UserClick());
  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsoluteEdit).UserSetText("90"));
  t.thresholdedView = 1;
  ASSERT_TRUE(picker->Ctrl(ui::kIdOk).UserClick());
  EXPECT_EQ(page.thresholdValue, 90u);
  EXPECT_EQ(page.thresholdMode, IMG_ABSOLUTE_THRESHOLD);
  EXPECT_TRUE(BinarisedAt(doc, page.ThresholdedImage(), 90));
  // The learn page keeps its own threshold.
  EXPECT_EQ(learn.threshold, learnThreshold);
  EXPECT_TRUE(BinarisedAt(doc, learn.WorkingImage(), learnThreshold));
  EXPECT_EQ(doc.GetOcvDisplay(), 1);
  EXPECT_EQ(doc.GetPreviewBW8(), 1);
  EXPECT_EQ(learn.Picker(), nullptr);
  // Closing the tool cancels an open picker and its display.
  page.Ctrl(kSelectThreshold).UserClick();
  ASSERT_EQ(picker->active, 1);
  EXPECT_EQ(doc.GetThresholdDisplay(), 1);
  answers.push_back(platform::kIdNo);
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(picker->active, 0);
  EXPECT_EQ(app->activePicker, nullptr);
  EXPECT_EQ(doc.GetThresholdDisplay(), 0);
  EXPECT_EQ(doc.GetOcvDisplay(), 0);
}

TEST_F(OcvToolTest, ContextMenuEntriesToggleTheFramesSwitchesByStep) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccImgDoc& other = TextDoc("LOT 42", "Other");
  YAccOCVFrame& t = NewTool();
  YAccOCVLearnPage& learn = *t.LearnPage();
  learn.ChooseSource(&doc);
  ui::CommandTable table, otherTable;
  BindImageCommands(table, doc);
  BindImageCommands(otherTable, other);
  auto state = [](ui::CommandTable& tb, int id) {
    ui::CmdUI u;
    u.id = id;
    tb.Update(u);
    return u;
  };
  // A document outside the tool's display has them disabled.
  EXPECT_FALSE(state(otherTable, kCmdOcvThresholdedView).enabled);
  // Step one: the thresholded view only.
  EXPECT_TRUE(state(table, kCmdOcvThresholdedView).enabled);
  EXPECT_EQ(state(table, kCmdOcvThresholdedView).checked, 0);
  EXPECT_FALSE(state(table, kCmdOcvShowObjects).enabled);
  ASSERT_TRUE(table.Execute(kCmdOcvThresholdedView));
  EXPECT_EQ(t.thresholdedView, 1);
  EXPECT_EQ(doc.GetPreviewBW8(), 1);
  EXPECT_EQ(state(table, kCmdOcvThresholdedView).checked, 1);
  table.Execute(kCmdOcvThresholdedView);
  EXPECT_EQ(t.thresholdedView, 0);
  EXPECT_EQ(doc.GetPreviewBW8(), 0);
  // Step two: objects; step three: objects and characters; step four:
  // characters and texts.
  learn.Ctrl(kNext).UserClick();
  ASSERT_EQ(t.learnStep, 2);
  // A right click in the view opens the four entries as the step shows them.
  YAccImgViewTools& tools = doc.FirstView()->Tools();
  doc.FirstView()->OnMouse({ui::MouseEvent::RightUp, {30, 20}, 0});
  ASSERT_TRUE(tools.ContextMenuAt().has_value());
  ui::Menu& menu = tools.ContextMenu();
  ASSERT_EQ(menu.Count(), 4u);
  const char* texts[] = {"View thresholded image", "Show objects", "Show chars", "Show texts"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(menu.At(i).text, texts[i]);
  EXPECT_TRUE(menu.IsChecked(kCmdOcvThresholdedView));  // leaving step one turned it on
  EXPECT_TRUE(menu.IsEnabled(kCmdOcvShowObjects));
  EXPECT_FALSE(menu.IsEnabled(kCmdOcvShowChars));
  EXPECT_FALSE(menu.IsEnabled(kCmdOcvShowTexts));
  other.FirstView()->OnMouse({ui::MouseEvent::RightUp, {30, 20}, 0});
  EXPECT_FALSE(other.FirstView()->Tools().ContextMenuAt().has_value());
  // By step (two, three, four): which switches are offered; each toggles
  // its own and is shown checked as it stands.
  const struct {
    int step;
    bool objects, chars, texts;
    int id;
    int YAccOCVFrame::*flag;
  } steps[] = {{2, true, false, false, kCmdOcvShowObjects, &YAccOCVFrame::showObjects},
               {4, true, true, false, kCmdOcvShowChars, &YAccOCVFrame::showChars},
               {5, false, true, true, kCmdOcvShowTexts, &YAccOCVFrame::showTexts}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.step);
    if (t.learnStep != c.step) learn.Ctrl(kNext).UserClick();
    ASSERT_EQ(t.learnStep, c.step);
    EXPECT_EQ(state(table, kCmdOcvShowObjects).enabled, c.objects);
    EXPECT_EQ(state(table, kCmdOcvShowChars).enabled, c.chars);
    EXPECT_EQ(state(table, kCmdOcvShowTexts).enabled, c.texts);
    table.Execute(c.id);
    EXPECT_EQ(t.*c.flag, 0);
    EXPECT_EQ(state(table, c.id).checked, 0);
    table.Execute(c.id);
    EXPECT_EQ(t.*c.flag, 1);
  }
  // After learning, the inspection's view is toggled on the inspect page.
  learn.Ctrl(kNext).UserClick();
  t.ShowPage(kInspectPage);
  ASSERT_EQ(t.learnStep, 7);
  table.Execute(kCmdOcvThresholdedView);
  EXPECT_EQ(t.thresholdedView, 1);
  EXPECT_EQ(doc.GetPreviewBW8(), 1);
}

TEST_F(OcvToolTest, StepTwoLineIsDrawnWithTheViewsMouse) {
  YAccImgDoc& doc = TextDoc("LOT 42");
  YAccOCVFrame& t = NewTool();
  YAccOCVLearnPage& learn = *t.LearnPage();
  learn.ChooseSource(&doc);
  YImageBW8 before;
  before.SetSize(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) *before.GetImagePtr(x, y) = learn.WorkingImage().GetPixel(x, y);
  // Step one: a drag draws nothing.
  Drag(doc, {10, 45}, {230, 45});
  EXPECT_TRUE(testing::SamePixels(before, learn.WorkingImage()));
  learn.Ctrl(kNext).UserClick();
  ASSERT_EQ(t.learnStep, 2);
  const int objects = learn.Coded().GetNumObjects();
  Drag(doc, {10, 45}, {230, 45});
  for (int x : {10, 100, 230}) EXPECT_EQ(learn.WorkingImage().GetPixel(x, 45), 0) << x;
  EXPECT_GT(learn.Coded().GetNumObjects(), objects);  // cut in two
  EXPECT_TRUE(learn.Ctrl(kUndo).IsEnabled());
  // Repairing draws white, at twice the zoom in view pixels.
  learn.Ctrl(kRepair).UserClick();
  doc.FirstView()->Resize(2 * kW, 2 * kH);
  doc.FirstView()->SetZoomIndex(1);
  ASSERT_EQ(doc.FirstView()->GetScrollPosition().x, 0);
  Drag(doc, {20, 90}, {460, 90});
  EXPECT_EQ(learn.WorkingImage().GetPixel(100, 45), 255);
  learn.Ctrl(kUndo).UserClick();
  EXPECT_EQ(learn.WorkingImage().GetPixel(100, 45), 0);
}

}  // namespace
}  // namespace lumarix::frontend
