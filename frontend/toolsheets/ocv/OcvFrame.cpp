// The verification tool's frame and its four pages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "Gdi.h"
#include "ImgArith.h"
#include "ImgThreshold.h"
#include "MessageBox.h"
#include "YError.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/CommandIds.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend {
using opchoice::IsImageDocOpen;
namespace {

using ui::Kind;
using namespace ocvctl;

// The page templates below and the frame's constructor share this one size. The bottom button row
// sits at kPageHeight - 20, so a new height moves those buttons, while the groups above keep their
// fixed positions.
constexpr int kOcvPageWidth = 312, kPageHeight = 230;
// Bar-separated pairs of a label and its pattern. Loading and saving a model both pass this
// filter, so the two file dialogs offer the same choices.
constexpr const char* kOcvFilter = "OrvaOCV Template Files (*.ocv)|*.ocv|All Files (*.*)|*.*";
// The learn page's source controls, which ShowStep shows and enables at step 0 and hides at the
// later steps, so the source can't be changed from this page in the middle of learning.
constexpr ui::CtrlId kSourceControls[] = {opctl::kSourceThumb, opctl::kSourceList, opctl::kSourceOpen,
                                          opctl::kSourceNew,   opctl::kSourceNext, opctl::kSourcePrev};

// ---- templates -------------------------------------------------------------------

ui::DialogTemplate OcvLearnTemplate() {
  ui::DialogTemplate t{kLearnTemplate, "Learn", {0, 0, kOcvPageWidth, kPageHeight}, {}};
  // The shared tool controls come first in the list. "Close" is among them, which is why the loop
  // at the end can find it and move it.
  t.controls = ToolPageControls(kWithSource, "", kPageHeight);
  // Left edge and width of the right-hand column: it runs from 156 to 306 and leaves 6 units
  // before the page's edge at 312.
  const int x = 156, w = 150;
  // The groups of the different steps lie on top of each other: 1888, 1879 and 1885 all start at
  // {x, 6}. ShowStep keeps them apart by id, so a control added here for one step must also be
  // added to that step's id array below, or it will stay visible during the other steps.
  t.controls.insert(t.controls.end(), {
                                          {kStepTitle, Kind::Static, "", {8, 62, 140, 18}},
                                          {kStepHelp, Kind::Static, "", {8, 82, 140, 120}},
                                          // Step one: the threshold.
                                          {1888, Kind::Group, "", {x, 6, w, 40}},
                                          {1883, Kind::Static, "Threshold", {x + 6, 20, 40, 8}},
                                          {kThreshold, Kind::Edit, "", {x + 50, 18, 34, 12}, ui::kStyleReadOnly},
                                          {kSelectThreshold, Kind::Button, "Select", {x + 92, 17, 50, 14}},
                                          // Step two: the edition mode and the area range.
                                          {1879, Kind::Group, "", {x, 6, w, 56}},
                                          {kEditionCaption, Kind::Static, "Edition Mode", {x + 6, 14, 80, 8}},
                                          {kCut, Kind::Radio, "Cut Objects", {x + 6, 26, 80, 10}, ui::kStyleGroup},
                                          {kRepair, Kind::Radio, "Repair Objects", {x + 6, 38, 80, 10}},
                                          {kUndo, Kind::Button, "Undo", {x + 96, 30, 46, 14}},
                                          {1880, Kind::Group, "", {x, 66, w, 46}},
                                          {1893, Kind::Static, "Area range", {x + 6, 74, 80, 8}},
                                          {1881, Kind::Static, "Minimum", {x + 6, 88, 40, 8}},
                                          {kMinArea, Kind::Edit, "20", {x + 50, 86, 50, 12}},
                                          {kMinAreaSpin, Kind::Spin, "", {x + 101, 86, 10, 12}, 0, kMinArea},
                                          {1882, Kind::Static, "Maximum", {x + 6, 100, 40, 8}},
                                          {kMaxArea, Kind::Edit, "20000", {x + 50, 98, 50, 12}},
                                          {kMaxAreaSpin, Kind::Spin, "", {x + 101, 98, 10, 12}, 0, kMaxArea},
                                          // Steps three and four: the characters and texts, and the legend.
                                          {1885, Kind::Group, "", {x, 6, w, 76}},
                                          {kUndoChars, Kind::Button, "Undo Char(s)", {x + 6, 16, 138, 14}},
                                          {kFormSingle, Kind::Button, "Form Single Char", {x + 6, 32, 138, 14}},
                                          {kFormMultiple, Kind::Button, "Form Multiple Chars", {x + 6, 48, 138, 14}},
                                          {kFormAuto, Kind::Button, "Form Auto Chars", {x + 6, 64, 138, 14}},
                                          {1934, Kind::Static, "/", {x + 6, 90, 14, 10}},
                                          {1936, Kind::Static, "Selected Object", {x + 24, 91, 120, 8}},
                                          {1935, Kind::Static, "/", {x + 6, 102, 14, 10}},
                                          {1937, Kind::Static, "Unselected Object", {x + 24, 103, 120, 8}},
                                          {1938, Kind::Static, "--", {x + 6, 114, 14, 10}},
                                          {1940, Kind::Static, "Selected Character", {x + 24, 115, 120, 8}},
                                          {1939, Kind::Static, "--", {x + 6, 126, 14, 10}},
                                          {1941, Kind::Static, "Unselected Character", {x + 24, 127, 120, 8}},
                                          {kBack, Kind::Button, "< Back", {x, kPageHeight - 20, 46, 14}},
                                          {kNext, Kind::Button, "Next >", {x + 50, kPageHeight - 20, 46, 14}},
                                      });
  // "Close" sits at the right of the buttons.
  for (auto& c : t.controls) {
    // With x = 156 and w = 150 this gives 256 to 306, level with the right edge of the groups.
    // "Next >" ends at 252, so a gap of 4 remains between the two.
    if (c.id == opctl::kClose) c.rect = {x + w - 50, kPageHeight - 20, 50, 14};
  }
  return t;
}

ui::DialogTemplate OcvInspectTemplate() {
  ui::DialogTemplate t{kInspectTemplate, "Inspect", {0, 0, kOcvPageWidth, kPageHeight}, {}};
  // Unlike the learn page, this one has an execute button and the box for inserting the operation
  // into the script, besides the source controls.
  t.controls = ToolPageControls(kWithSource | kWithInsertIntoScript | kWithExecute, "Execute", kPageHeight);
  const int x = 156, w = 150;
  t.controls.insert(t.controls.end(),
                    {
                        {kLoadPrevFile, Kind::Button, "<<", {8, 62, 30, 14}},
                        {kLoadNextFile, Kind::Button, ">>", {40, 62, 30, 14}},
                        {kSelectThreshold, Kind::Button, "Select", {98, 62, 50, 14}},
                        {0, Kind::Group, "Quality Indicators", {x, 6, w, 62}},
                        {kQualityLocation, Kind::Check, "Location", {x + 6, 18, 130, 10}},
                        {kQualityArea, Kind::Check, "Areas", {x + 6, 30, 130, 10}},
                        {kQualitySum, Kind::Check, "Gray-level Sums", {x + 6, 42, 130, 10}},
                        {kQualityCorrelation, Kind::Check, "Normalized Correlation", {x + 6, 54, 130, 10}},
                        {0, Kind::Group, "Model", {x, 72, w, 48}},
                        {kModelPath, Kind::Edit, "", {x + 6, 84, 138, 12}, ui::kStyleReadOnly},
                        {kLoad, Kind::Button, "Load", {x + 6, 100, 60, 14}},
                        {kSaveAs, Kind::Button, "Save As...", {x + 84, 100, 60, 14}},
                        {0, Kind::Group, "Statistics", {x, 124, w, 30}},
                        {kAddStatistics, Kind::Button, "Add to statistics", {x + 6, 136, 70, 14}},
                        {kClearStatistics, Kind::Button, "Clear Statistics", {x + 80, 136, 64, 14}},
                    });
  return t;
}

ui::DialogTemplate ResultsPageTemplate() {
  ui::DialogTemplate t{kResultsPageTemplate, "Parameters and results", {0, 0, kOcvPageWidth, kPageHeight}, {}};
  // No source controls are requested here: the page works on the source held by the inspect page
  // and reaches it through the frame.
  t.controls = ToolPageControls(0, "", kPageHeight);
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Selected texts parameters", {8, 6, 146, 44}},
          {kTextPosition, Kind::Check, "Position", {14, 18, 40, 12}},
          {kTextQuality, Kind::Check, "Quality", {58, 18, 40, 12}},
          {kTextOverview, Kind::Check, "Text Overview", {14, 32, 100, 12}},
          {0, Kind::Group, "Selected characters parameters", {158, 6, 146, 44}},
          {kCharPosition, Kind::Check, "Position", {164, 18, 40, 12}},
          {kCharQuality, Kind::Check, "Quality", {208, 18, 40, 12}},
          {kCharOverview, Kind::Check, "Characters Overview", {164, 32, 100, 12}},
          {0, Kind::Group, "Diagnostics", {8, 54, 146, 80}},
          {0, Kind::Static, "Text", {82, 64, 26, 8}},
          {0, Kind::Static, "Characters", {110, 64, 40, 8}},
          {0, Kind::Group, "Statistic Tolerance Adjustment", {158, 54, 146, 34}},
          {kAdjustShift, Kind::Button, "Shift (From ROI)", {164, 68, 56, 14}},
          {kAdjustPosition, Kind::Button, "Position", {222, 68, 38, 14}},
          {kAdjustQuality, Kind::Button, "Quality", {262, 68, 38, 14}},
          {0, Kind::Group, "Contrast:", {158, 92, 146, 86}},
          {0, Kind::Static, "Template", {164, 104, 60, 8}},
          {kTemplateContrast, Kind::Edit, "", {230, 102, 60, 12}, ui::kStyleReadOnly},
          {0, Kind::Static, "Sample", {164, 118, 60, 8}},
          {kSampleContrast, Kind::Edit, "", {230, 116, 60, 12}, ui::kStyleReadOnly},
          {0, Kind::Static, "Tolerance", {164, 132, 60, 8}},
          {kContrastTolerance, Kind::Edit, "", {230, 130, 60, 12}},
          {0, Kind::Static, "Average", {164, 146, 60, 8}},
          {kContrastAverage, Kind::Edit, "", {230, 144, 60, 12}, ui::kStyleReadOnly},
          {0, Kind::Static, "Deviation", {164, 160, 60, 8}},
          {kContrastDeviation, Kind::Edit, "", {230, 158, 60, 12}, ui::kStyleReadOnly},
          {kExecuteInspection, Kind::Button, "Execute Inspection", {8, kPageHeight - 20, 80, 14}, ui::kStyleDefault},
      });
  // The order of these rows is a contract with kTextDiagBoxes, kCharDiagBoxes and the two bit
  // tables in DrawDiagnostics, which all use the same index. Moving one row alone would put the
  // crosses beside the wrong label.
  const char* rows[] = {"Not Found", "Overprinted", "Underprinted", "Mismatching"};
  for (int i = 0; i < 4; ++i) {
    // The boxes show the cross as an "X".
    t.controls.push_back({0, Kind::Static, rows[i], {14, 80 + 14 * i, 60, 8}});
    // Boxes start 2 units above their label so that the text lines up. The rows are 14 apart, so
    // the boxes lie at 78, 92, 106 and 120 and the last ends at 132, just inside the group's lower
    // edge at 134.
    t.controls.push_back({kTextDiagBoxes[i], Kind::Edit, "", {84, 78 + 14 * i, 14, 12}, ui::kStyleReadOnly});
    t.controls.push_back({kCharDiagBoxes[i], Kind::Edit, "", {120, 78 + 14 * i, 14, 12}, ui::kStyleReadOnly});
  }
  return t;
}

ui::DialogTemplate OcvAdvancedTemplate() {
  ui::DialogTemplate t{kAdvancedTemplate, "Advanced", {0, 0, kOcvPageWidth, kPageHeight}, {}};
  // As on the results page there is no source of its own; "Execute Inspection" is passed on to the
  // inspect page.
  t.controls = ToolPageControls(0, "", kPageHeight);
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Reference Gray Levels", {8, 6, 146, 62}},
          {0, Kind::Static, "Template", {62, 16, 40, 8}},
          {0, Kind::Static, "Sample", {106, 16, 40, 8}},
          {0, Kind::Static, "Foreground", {14, 28, 44, 8}},
          {kTemplateForeground, Kind::Edit, "", {60, 26, 42, 12}, ui::kStyleReadOnly},
          {kSampleForeground, Kind::Edit, "", {104, 26, 42, 12}, ui::kStyleReadOnly},
          {0, Kind::Static, "Threshold", {14, 42, 44, 8}},
          {kTemplateThreshold, Kind::Edit, "", {60, 40, 42, 12}, ui::kStyleReadOnly},
          {kSampleThreshold, Kind::Edit, "", {104, 40, 42, 12}, ui::kStyleReadOnly},
          {0, Kind::Static, "Background", {14, 56, 44, 8}},
          {kTemplateBackground, Kind::Edit, "", {60, 54, 42, 12}, ui::kStyleReadOnly},
          {kSampleBackground, Kind::Edit, "", {104, 54, 42, 12}, ui::kStyleReadOnly},
          {0, Kind::Group, "Location Mode", {158, 6, 146, 62}},
          {kRaw, Kind::Radio, "Raw", {166, 18, 100, 10}, ui::kStyleGroup},
          {kBinarized, Kind::Radio, "Binarized", {166, 30, 100, 10}},
          {kGradient, Kind::Radio, "Gradient", {166, 42, 100, 10}},
          {kLaplacian, Kind::Radio, "Laplacian", {166, 54, 100, 10}},
          {0, Kind::Group, "Location Score", {8, 72, 146, 50}},
          {kNormalize, Kind::Check, "Normalize", {14, 84, 130, 10}, ui::kStyleGroup},
          {kReduce, Kind::Check, "Reduce", {14, 96, 130, 10}},
          {kAccurate, Kind::Check, "Accurate Text Score", {14, 108, 130, 10}},
          {0, Kind::Group, "Inspection Mode", {158, 72, 146, 26}},
          {kResample, Kind::Check, "Resample Characters", {166, 84, 130, 10}, ui::kStyleGroup},
          {kExecuteInspection, Kind::Button, "Execute Inspection", {8, kPageHeight - 20, 80, 14}, ui::kStyleDefault},
      });
  return t;
}

// The texts of the learning steps: title, help.
struct StepTexts {
  // Both pointers refer to string literals, so nothing has to be freed. A line break in a help
  // text is part of its layout in the help area.
  const char* title;
  const char* help;
};
// Maps the internal step number to its texts. The entries are function statics, so the returned
// reference stays valid after the call.
const StepTexts& TextsOfStep(int step) {
  static const StepTexts kOne{
      "Step one : Source image and threshold selection",
      "Start defining the template model using a \"nominal\" image.\n\n\n - Choose a source image or region of "
      "interest.\n\n\n - Adjust the threshold, using any of the proposed methods (Select)."};
  static const StepTexts kTwo{
      "Step two : Objects edition",
      "If needed, improve the proposed segmentation into objects.\n\n - If two objects unduly touch each other, "
      "separate them by drawing a black line in between (Cut Objects tool).\n - If a character is badly damaged "
      "(missing parts or holes), improve it by drawing white lines (Repair Objects tool).\n - If a character is "
      "composed of several pieces (letter i, for instance), keep the objects separated.\n - Adjust the object area "
      "thresholds to get rid of noise or clutter objects."};
  static const StepTexts kThree{
      "Step three : Characters building",
      "If needed, improve the grouping of objects into characters.\n\n* Left click or drag to select.\n* Shift + "
      "left click or drag to extend the current selection.\n\nIf several objects are unduly grouped as a single "
      "character:\n - select the character\n - ungroup it into objects (Split...)\n - form one character for each "
      "blob\n - form a single character comprising all blobs\n - let's the automation works\nOnly the selected "
      "characters will be processed in the next step."};
  static const StepTexts kFour{
      "Step four : Text(s) building",
      "If needed, improve the grouping of characters into texts.\n\n* Left click or drag to select.\n* Shift + left "
      "click or drag to extend the current selection.\n\nIf several characters are unduly grouped as a single piece "
      "of text:\n - select the piece of text\n - ungroup it into characters (Split...)\n - select the character(s) "
      "defining a text\n - group it (them) into a new text (Merge...)\nOnly the selected texts will be processed in "
      "the next step."};
  static const StepTexts kDone{"Learning process complete",
                               "Proceed to the next tab (Inspection) to save the template model and/or start "
                               "inspection.\nRedo the learning steps (Restart) if the model is unsatisfactory."};
  // Internal numbers are not those the user reads: 0 is "Step one", 2 is "Step two", 4 is "Step
  // three", 5 is "Step four" and 6 is the finished state. Any other number, 0 and 7 included, gets
  // the texts of step one.
  switch (step) {
    case 2: return kTwo;
    case 4: return kThree;
    case 5: return kFour;
    case 6: return kDone;
    default: return kOne;
  }
}

// The plain numbers are the ids of frames and captions in the learn template and have to match it
// exactly, since ShowStep looks controls up by these ids.
constexpr ui::CtrlId kThresholdGroup[] = {1888, 1883, kThreshold, kSelectThreshold};
constexpr ui::CtrlId kStepTwoGroup[] = {1879, kEditionCaption, kCut,         kRepair, kUndo,    1880,        1893,
                                        1881, kMinArea,        kMinAreaSpin, 1882,    kMaxArea, kMaxAreaSpin};
// Shown for steps 4 and 5 alike. ShowStep afterwards hides kFormMultiple and kFormAuto again at
// step 5, where texts are formed and these two have no role.
constexpr ui::CtrlId kStepThreeGroup[] = {1885, kUndoChars, kFormSingle, kFormMultiple, kFormAuto};
// The legend is shown and hidden with steps 4 and 5. SetStepTexts rewrites its captions, because
// the same lines stand for objects and characters first and for characters and texts later.
constexpr ui::CtrlId kLegend[] = {1934, 1936, 1935, 1937, 1938, 1940, 1939, 1941};

// A binarised copy of `source` built as the tool's pages keep it: a region
// source gets a copy of its whole top image with the region binarised in it.
YROIBW8* Binarise(YROIBW8* source, YImageBW8& image, YROIBW8& roi, unsigned threshold) {
  // A region is handled through a copy of its whole top image, so the result has the size of the
  // document's image and can serve as its preview. The returned pointer is then `roi`, otherwise
  // `image`; WorkingTarget makes the same choice and must stay in agreement.
  if (source->IsAnROI()) {
    auto* parent = static_cast<YROIBW8*>(source->GetTopParent());
    image.SetSize(parent->GetWidth(), parent->GetHeight());
    ImgOper(IMG_COPY, parent, &image);
    roi.Attach(&image);
    // The total origin is measured from the top parent, so a region nested in another one also
    // lands on the same pixels in the copy.
    roi.SetPlacement(source->GetTotalOrgX(), source->GetTotalOrgY(), source->GetWidth(), source->GetHeight());
    // Reads the untouched source and writes into the copy through `roi`. Pixels outside the region
    // keep their grey levels from the copy made above.
    ImgThreshold(source, &roi, threshold, 0, 255, 0.5f);
    return &roi;
  }
  // For a whole image no copy is needed first, as thresholding writes every pixel of the
  // destination.
  image.SetSize(source->GetWidth(), source->GetHeight());
  ImgThreshold(source, &image, threshold, 0, 255, 0.5f);
  return &image;
}

// "Select" on either page: the page's picker over its source, from `value`
// and the inspection's threshold mode; OK hands `picked` the value (0 to
// 255) and the mode. The preview goes first: the picker shows its own
// thresholded display.
void OpenOcvPicker(YAccApp& app, YAccToolPage& page, std::unique_ptr<YAccGetThresholdDlg>& picker, unsigned value,
                   int mode, std::function<void(unsigned, int)> picked, std::function<void()> cancelled) {
  YAccImgDoc* doc = page.Source().doc;
  // Nothing opens without a source, and an active picker is left alone, so a second click on
  // "Select" does not start another one over it.
  if (!doc || !page.Source().image || (picker && picker->active)) return;
  doc->SetPreviewBW8(0, nullptr);
  const ToolPickerStart start{doc, page.Source().image, static_cast<int>(value), kPickerCaption, &page};
  // The setup function captures by reference and moves both callbacks into the new dialog, so they
  // outlive this call. It relies on being run before OpenToolPicker returns.
  OpenToolPicker(app, picker, start, [&](YAccGetThresholdDlg& made) {
    made.onPicked = [picked = std::move(picked)](int v, int m, int) {
      // The picker hands over a signed value; a result of -3 becomes 0 and 300 becomes 255, which
      // keeps the threshold within the grey levels before the cast to unsigned.
      picked(static_cast<unsigned>(std::clamp(v, 0, 255)), m);
    };
    made.onCancelled = std::move(cancelled);
  });
  // Comes after the opening because it needs the dialog that OpenToolPicker has just put into
  // `picker`.
  picker->SelectThresholdMode(mode);
}

// Writes through the application's recorder instead of the page's own Record, and marks the
// workspace as changed so that the new script lines count as unsaved work.
void RecordAlways(YAccApp& app, const RecordedLines& lines) {
  app.Record(lines);
  app.SetWorkspaceModified(1);
}

// The gathered flag is 1 when the items agree on being selected. Any other value, be it 0 or the
// mark of a mixed selection, counts as "not all", and callers then show their warning.
bool AllSelected(std::int32_t gathered) { return gathered == 1; }

}  // namespace

// ---- Learn page ----------------------------------------------------------------------

YAccOCVLearnPage::YAccOCVLearnPage(YAccApp& app, YAccOCVFrame& frame)
    : YAccToolPage(app, OcvLearnTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Sets up ranges, tips and handlers first and ends with GoToStepOne, which shows the controls of
// step 0 and decides from the source whether "Next" and "Select" are enabled.
void YAccOCVLearnPage::InitPage() {
  Ctrl(kNext).Enable(false);
  Ctrl(kBack).Enable(false);
  Ctrl(kBack).Show(false);
  // The upper limit is the largest int, the same at which the area handler below cuts off typed
  // values.
  for (ui::CtrlId spin : {kMinAreaSpin, kMaxAreaSpin}) Ctrl(spin).SetRange(0, 2147483647);
  // Both positions are set before the Changed handlers are connected further down, so filling them
  // in does not run the area filter.
  Ctrl(kMinAreaSpin).SetPos(static_cast<int>(minArea));
  Ctrl(kMaxAreaSpin).SetPos(static_cast<int>(maxArea));
  SetUIntFilter(Ctrl(kMinArea));
  SetUIntFilter(Ctrl(kMaxArea));
  Ctrl(kSelectThreshold).Enable(false);
  const std::pair<ui::CtrlId, const char*> tips[] = {
      {opctl::kClose, "Close Window"},
      {kNext, "Next Step"},
      {kBack, "Previous Step"},
      {kCut, "Cut Objects"},
      {kRepair, "Repair Objects"},
      {kMinArea, "Minimum Area for Objects Building"},
      {kMaxArea, "Maximum Area for Objects Building"},
      {kUndo, "Undo Last Operation"},
      {kUndoChars, "Undo Chars"},
      {kFormSingle, "Merge Objects"},
      {kFormMultiple, "Convert Objects to Characters"},
      {kSelectThreshold, "Select Threshold Level"},
      {kThreshold, "Threshold Level"},
      {kFormAuto, "Form Single Characters Out Of Blobs Whose Bounding Box Overlap"}};
  for (const auto& t : tips) AddToolTip(t.first, t.second);
  On(kNext, ui::Notice::Clicked, [this](ui::Event&) { Next(); });
  On(kBack, ui::Notice::Clicked, [this](ui::Event&) { Back(); });
  // Only the user's clicks change the mode (the step's own ticks do not).
  On(kCut, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User && m_Frame.learnStep == 2) editionMode = 0;
  });
  On(kRepair, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User && m_Frame.learnStep == 2) editionMode = 1;
  });
  On(kUndo, ui::Notice::Clicked, [this](ui::Event&) {
    // There is a single level of undo. The flag is cleared at once, and the button stays disabled
    // until SaveUndoImage runs for another edit.
    if (m_Frame.learnStep != 2 || !undoAvailable) return;
    undoAvailable = 0;
    Ctrl(kUndo).Enable(false);
    YROIBW8* target = WorkingTarget();
    // The copy is made only between images of equal size, since a new source may have changed the
    // size of the working image after the undo image was taken.
    if (m_Frame.undoImage.GetWidth() == m_Working.GetWidth() && m_Frame.undoImage.GetHeight() == m_Working.GetHeight())
      ImgOper(IMG_COPY, &m_Frame.undoImage, &m_Working);
    (void)target;
    // The coded objects are derived from the working image and do not follow it by themselves, so
    // they are rebuilt from the restored pixels before the views are drawn again.
    BuildObjects();
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  // Shared by both area boxes, with `value` bound to the matching member. Empty text, something
  // that is no number, or a negative number leaves the former limit in force, which matters
  // because this runs while the user is still typing.
  auto area = [this](ui::CtrlId id, unsigned& value) {
    const std::string text = Ctrl(id).Text();
    if (!m_Source.doc || text.empty()) return;
    bool ok = false;
    const long long v = Ctrl(id).GetInt(&ok);
    if (!ok || v < 0) return;
    // ApplyAreaFilter casts the limits to int, so larger values are cut off here: 3000000000 is
    // stored as 2147483647 instead of turning negative there.
    value = static_cast<unsigned>(std::min<long long>(v, 2147483647));
    // Just the selection is renewed. The image has not changed, so the objects and their areas
    // from the last BuildObjects are still good.
    ApplyAreaFilter();
    m_Source.doc->RefreshViews();
  };
  On(kMinArea, ui::Notice::Changed, [this, area](ui::Event&) { area(kMinArea, minArea); });
  On(kMaxArea, ui::Notice::Changed, [this, area](ui::Event&) { area(kMaxArea, maxArea); });
  On(kUndoChars, ui::Notice::Clicked, [this](ui::Event&) {
    YOCV& ocv = m_Frame.Tool();
    // The button removes what the current step builds: selected characters at step 4, selected
    // texts at step 5. The level below, objects or characters, is left in place so that it can be
    // grouped anew.
    if (m_Frame.learnStep == 4) {
      ocv.DeleteTemplateChars(Y_SELECTED_TRUE);
    } else if (m_Frame.learnStep == 5) {
      ocv.DeleteTemplateTexts(Y_SELECTED_TRUE);
      m_Frame.SetModified();
    } else {
      return;
    }
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  On(kFormSingle, ui::Notice::Clicked, [this](ui::Event&) {
    YOCV& ocv = m_Frame.Tool();
    // At step 4 the selected objects are grouped into one character; at step 5 the same button
    // groups the selected characters into a text.
    if (m_Frame.learnStep == 4) {
      ocv.CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_GROUP);
    } else if (m_Frame.learnStep == 5) {
      ocv.CreateTemplateTexts(Y_SELECTED_TRUE);
      // Selecting works by toggling. With Y_SELECTED_FALSE just the unselected texts are toggled,
      // so after this call the texts within the 10000 by 10000 area are all selected, and ones
      // already selected are not switched off.
      ocv.SelectTemplateTexts(0, 0, 10000, 10000, Y_SELECTED_FALSE);
    } else {
      return;
    }
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  On(kFormMultiple, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Frame.learnStep != 4) return;
    // Makes one character from each selected object, where the single-character button puts them
    // together in one.
    m_Frame.Tool().CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_SEPARATE);
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  On(kFormAuto, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Frame.learnStep != 4) return;
    // Objects whose bounding boxes overlap are joined into one character, which suits letters made
    // of several pieces.
    m_Frame.Tool().CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_OVERLAP);
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  On(kSelectThreshold, ui::Notice::Clicked, [this](ui::Event&) { OnSelectThreshold(); });
  // Last, because it drives the controls prepared above.
  GoToStepOne();
}

// Gives the part of the working image that the objects are built from. It repeats the test made in
// Binarise: for a region source this is the region inside the full copy, otherwise the full image.
YROIBW8* YAccOCVLearnPage::WorkingTarget() {
  return m_Source.image && m_Source.image->IsAnROI() ? &m_WorkingRoi : static_cast<YROIBW8*>(&m_Working);
}

// The preview is given the whole m_Working, even for a region source, since it covers the whole
// document. When the view is off it is cleared with a null image.
void YAccOCVLearnPage::ShowPreview() {
  if (!m_Source.doc) return;
  if (m_Frame.thresholdedView) {
    m_Source.doc->SetPreviewBW8(1, &m_Working);
  } else {
    m_Source.doc->SetPreviewBW8(0, nullptr);
  }
}

// Brings the working image in line with the source. Edits drawn at step two are lost here, because
// the image is binarised afresh from the source.
void YAccOCVLearnPage::PrepareWorkingImage(bool recomputeThreshold) {
  if (!m_Source.doc || !m_Source.image) return;
  auto* source = static_cast<YROIBW8*>(m_Source.image);
  if (recomputeThreshold) {
    threshold = ImgAutoThreshold(source, IMG_MIN_RESIDUE_THRESHOLD);
    // The threshold mode is kept on the inspect page and used by both pages. A newly computed
    // threshold sets it back to the method that produced it; the page may not exist yet, hence the
    // test.
    if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->thresholdMode = IMG_MIN_RESIDUE_THRESHOLD;
  }
  YROIBW8* target = Binarise(source, m_Working, m_WorkingRoi, threshold);
  // The tool gets the grey source together with its binarised form, so this has to follow
  // Binarise, which fills `target`.
  if (recomputeThreshold) m_Frame.Tool().SetTemplateImage(source, target);
  if (m_Frame.thresholdedView) ShowPreview();
  // A source may arrive before the page has its controls; the number is then written later by
  // GoToStepOne.
  if (Initialised() || IsCreated()) Ctrl(kThreshold).SetInt(threshold);
}

// Defined here because the full type of the picker is known in this place, and the unique_ptr
// holding it needs that in order to delete it.
YAccOCVLearnPage::~YAccOCVLearnPage() = default;

void YAccOCVLearnPage::OnSelectThreshold() {
  YAccOCVGlobalParametersPage* inspect = m_Frame.InspectPage();
  // The picker starts from the current threshold and the mode held by the inspect page. OK stores
  // value and mode and then reports 1; cancelling reports 2 and stores neither.
  OpenOcvPicker(
      m_App, *this, m_Picker, threshold, inspect ? inspect->thresholdMode : IMG_MIN_RESIDUE_THRESHOLD,
      [this](unsigned value, int mode) {
        threshold = value;
        if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->thresholdMode = mode;
        OnThresholdPicked(1);
      },
      [this] { OnThresholdPicked(2); });
}

void YAccOCVLearnPage::CancelPicker() { CancelToolPicker(m_Picker); }

// Ends a picker session. 1 means a value was accepted and the working image has to be binarised
// again; any other result just restores the display. The inspect page's picker also calls this
// with 1, to renew this page's image with this page's own threshold.
void YAccOCVLearnPage::OnThresholdPicked(int result) {
  if (result == 1 && m_Source.doc && m_Source.image) {
    Binarise(static_cast<YROIBW8*>(m_Source.image), m_Working, m_WorkingRoi, threshold);
  }
  // The picker's display replaced the tool's; the tool's comes back.
  if (m_Source.doc && IsImageDocOpen(m_App, m_Source.doc) && m_Frame.learnStep != 7) m_Source.doc->SetOcvDisplay(1);
  // Shows m_Working again in place of the picker's preview, which is needed after cancelling as
  // well as after OK.
  if (m_Frame.thresholdedView && m_Source.doc) ShowPreview();
  if (Initialised() || IsCreated()) Ctrl(kThreshold).SetInt(threshold);
}

// First everything is taken out of the selection, then the objects within the range are put back.
// Without the first pass, narrowing the range would leave formerly accepted objects selected. With
// 20 and 20000 an object of area 10 drops out and one of 500 stays. Next turns just the selected
// objects into template objects.
void YAccOCVLearnPage::ApplyAreaFilter() {
  ObjSelectObjectsUsingFeature(&m_Coded, OBJ_AREA, static_cast<int>(minArea), static_cast<int>(maxArea),
                               OBJ_REMOVE_ALL);
  ObjSelectObjectsUsingFeature(&m_Coded, OBJ_AREA, static_cast<int>(minArea), static_cast<int>(maxArea),
                               OBJ_INSERT_RANGE);
}

// Codes the black and white working image into objects. The high threshold is one below the page's
// threshold: 128 gives 127, which still lies between black at 0 and white at 255. Call it whenever
// pixels of the working image have changed.
void YAccOCVLearnPage::BuildObjects() {
  if (!m_Source.doc) return;
  // A threshold of 0 would wrap to 4294967295: any level from 1 splits the
  // black and white working image alike.
  m_Coded.SetHighThreshold(threshold > 0 ? std::min(threshold, 256u) - 1 : 0);
  // With 4-connexity, pixels that touch only at a corner do not belong together. A cut drawn as a
  // slanting line one pixel wide is itself joined only by corners at its steps, and it still
  // separates the two sides.
  m_Coded.SetConnexity(OBJ_CONNEXITY_4);
  // For a region source just the region is coded, so the grey pixels around it in the copy do not
  // turn into objects.
  m_Coded.BuildObjects(WorkingTarget());
  // The areas have to be computed before the filter, which selects by them.
  m_Coded.AnalyseObjects(OBJ_AREA);
  ApplyAreaFilter();
}

// Keeps a full copy of the working image as it is now. It must run before the pixels are changed,
// and each call replaces the former copy, so one edit can be taken back.
void YAccOCVLearnPage::SaveUndoImage() {
  m_Frame.undoImage.SetSize(m_Working.GetWidth(), m_Working.GetHeight());
  ImgOper(IMG_COPY, &m_Working, &m_Frame.undoImage);
  undoAvailable = 1;
  Ctrl(kUndo).Enable(true);
}

// Draws a line one pixel wide into the working image, in black to cut or in white to repair, and
// rebuilds the objects from the result. The points are in coordinates of the whole image, also
// when the source is a region.
void YAccOCVLearnPage::DrawEditLine(POINT a, POINT b) {
  if (m_Frame.learnStep != 2 || !m_Source.doc) return;
  SaveUndoImage();
  const YBW8 value = editionMode == 0 ? 0 : 255;
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  // One step per pixel along the longer axis, so the line has no gaps at any slope. For a plain
  // click n is 0 and the loop paints one pixel.
  const int n = std::max(dx, dy);
  for (int i = 0; i <= n; ++i) {
    // The half of n added in the direction of travel makes the integer division round to the
    // nearest pixel. From (0, 0) to (4, 2), n is 4 and y becomes 0, 1, 1, 2, 2. The test for n ==
    // 0 prevents a division by zero.
    const int x = n == 0 ? a.x : a.x + ((b.x - a.x) * i + (b.x > a.x ? n / 2 : -n / 2)) / n;
    const int y = n == 0 ? a.y : a.y + ((b.y - a.y) * i + (b.y > a.y ? n / 2 : -n / 2)) / n;
    // Points outside the image are skipped one by one, so a line dragged beyond the border still
    // draws its inner part.
    if (x >= 0 && y >= 0 && x < m_Working.GetWidth() && y < m_Working.GetHeight()) *m_Working.GetImagePtr(x, y) = value;
  }
  BuildObjects();
  m_Source.doc->RefreshViews();
}

void YAccOCVLearnPage::SetStepTexts(int step) {
  const StepTexts& t = TextsOfStep(step);
  Ctrl(kStepTitle).SetText(t.title);
  Ctrl(kStepHelp).SetText(t.help);
  // Steps three and four share their buttons and legend, captioned per step.
  if (step == 4 || step == 5) {
    // Step number 5 is the one called "Step four" on screen, hence the name.
    const bool four = step == 5;
    const std::pair<ui::CtrlId, const char*> captions[] = {{kUndoChars, four ? "Undo Text(s)" : "Undo Char(s)"},
                                                           {kFormSingle, four ? "Form Text(s)" : "Form Single Char"},
                                                           {kNext, four ? "Finish" : "Next >"},
                                                           {1936, four ? "Selected Character" : "Selected Object"},
                                                           {1937, four ? "Unselected Character" : "Unselected Object"},
                                                           {1940, four ? "Selected Text" : "Selected Character"},
                                                           {1941, four ? "Unselected Text" : "Unselected Character"},
                                                           // The legend's glyphs: objects a stroke, characters a dotted
                                                           // line, texts a double line.
                                                           {1934, four ? "--" : "/"},
                                                           {1935, four ? "--" : "/"},
                                                           {1938, four ? "==" : "--"},
                                                           {1939, four ? "==" : "--"}};
    // The whole set is written at step 4 as well as at step 5, so going back from texts to
    // characters restores the former wording.
    for (const auto& c : captions) Ctrl(c.first).SetText(c.second);
  } else if (step != 6) {
    // Step four leaves this button reading "Finish", so the caption is put back. At step 6 the
    // button is hidden and needs no caption.
    Ctrl(kNext).SetText("Next >");
  }
  // After learning has finished, the same button starts over from step one, and Back treats step 6
  // accordingly.
  if (step == 6) {
    Ctrl(kBack).SetText("Restart");
  } else {
    Ctrl(kBack).SetText("< Back");
  }
}

// Puts the learn page into the given step: controls, texts and finally the step number. It neither
// builds nor deletes template data; Next, Back and ResetLearning do that around the call.
void YAccOCVLearnPage::ShowStep(int step) {
  auto show = [this](std::initializer_list<ui::CtrlId> ids, bool on) {
    for (ui::CtrlId id : ids) {
      Ctrl(id).Show(on);
      Ctrl(id).Enable(on);
    }
  };
  // Hidden controls are also disabled.
  for (ui::CtrlId id : kSourceControls) Ctrl(id).Show(step == 0), Ctrl(id).Enable(step == 0);
  for (ui::CtrlId id : kThresholdGroup) Ctrl(id).Show(step == 0), Ctrl(id).Enable(step == 0);
  for (ui::CtrlId id : kStepTwoGroup) Ctrl(id).Show(step == 2), Ctrl(id).Enable(step == 2);
  for (ui::CtrlId id : kStepThreeGroup) Ctrl(id).Show(step == 4 || step == 5), Ctrl(id).Enable(step == 4 || step == 5);
  for (ui::CtrlId id : kLegend) Ctrl(id).Show(step == 4 || step == 5);
  // Has to follow the loop over kStepThreeGroup, which has just shown both buttons at step 5 too.
  show({kFormMultiple, kFormAuto}, step == 4);
  // The loop above enabled the whole threshold group; picking a threshold also needs a source, so
  // this narrows it down again. The next line does the same for "Undo" and a stored edit.
  if (step == 0) Ctrl(kSelectThreshold).Enable(m_Source.doc != nullptr);
  if (step == 2) Ctrl(kUndo).Enable(undoAvailable != 0);
  Ctrl(kBack).Show(step != 0);
  Ctrl(kBack).Enable(step != 0);
  Ctrl(kNext).Show(step <= 5);
  // At step 0 going on requires a source. From step 2 on it was already needed to get there.
  Ctrl(kNext).Enable(step <= 5 && (step != 0 || m_Source.doc != nullptr));
  SetStepTexts(step);
  // The frame reads this number to choose what is drawn, what a selection acts on and which view
  // commands are enabled.
  m_Frame.learnStep = step;
}

// Starting over means looking at the grey source again, so a thresholded view is switched off
// before the controls change.
void YAccOCVLearnPage::GoToStepOne() {
  if (m_Frame.thresholdedView) {
    m_Frame.thresholdedView = 0;
    ShowPreview();
  }
  ShowStep(0);
  // 500 lies above any grey level, so it is not a usable threshold and is not shown as one.
  if (threshold != 500) Ctrl(kThreshold).SetInt(threshold);
}

// Carries out the work that leads from the current step to the following one: threshold to
// objects, objects to characters, characters to texts, texts to the learnt model.
void YAccOCVLearnPage::Next() {
  YOCV& ocv = m_Frame.Tool();
  switch (m_Frame.learnStep) {
    case 0:
      if (!m_Source.doc) return;
      // Leftovers of an earlier run are removed from the top down, texts before characters before
      // objects, the reverse of the order in which they are built.
      ocv.DeleteTemplateTexts(Y_SELECTED_ANY);
      ocv.DeleteTemplateChars(Y_SELECTED_ANY);
      ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
      ShowStep(2);
      Ctrl(kCut).SetCheck(editionMode == 0);
      Ctrl(kRepair).SetCheck(editionMode == 1);
      // The undo image starts out equal in size and content to the working image, but undo stays
      // off until a line is drawn.
      m_Frame.undoImage.SetSize(m_Working.GetWidth(), m_Working.GetHeight());
      ImgOper(IMG_COPY, &m_Working, &m_Frame.undoImage);
      undoAvailable = 0;
      Ctrl(kUndo).Enable(false);
      BuildObjects();
      // Cutting and repairing happen on the black and white image, so this step switches that view
      // on. If it was on already, a refresh is enough to show the new objects.
      if (!m_Frame.thresholdedView) {
        m_Frame.thresholdedView = 1;
        ShowPreview();
      } else {
        m_Source.doc->RefreshViews();
      }
      return;
    case 2:
      ShowStep(4);
      // Takes the objects selected in m_Coded, which are the ones within the area range; noise
      // outside it does not enter the template.
      ocv.CreateTemplateObjects(&m_Coded, Y_SELECTED_TRUE);
      // Starts with one character per object. The user then merges those that belong together,
      // such as the dot and stem of an "i".
      ocv.CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_SEPARATE);
      if (m_Source.doc) m_Source.doc->RefreshViews();
      return;
    case 4: {
      // Characters not yet in a text and not selected are left out.
      bool unselected = false;
      // One pass over the characters, where any flag other than 1 counts as unselected.
      for (unsigned i = 0; i < ocv.m_Chars.GetNumElements(); ++i)
        unselected |= ocv.m_Chars.GetDataPtr()[i].m_bSelected != 1;
      if (unselected) {
        YAccWarningDlg warning;
        warning.message = "CAUTION: There are unselected Characters";
        // Unless the user confirms, the page stays at the character step with everything as it
        // was.
        if (warning.Run() != ui::kIdOk) return;
      }
      ShowStep(5);
      // Starts with one grouping of the selected characters into text, which step four lets the
      // user refine.
      ocv.CreateTemplateTexts(Y_SELECTED_TRUE);
      if (m_Source.doc) m_Source.doc->RefreshViews();
      return;
    }
    case 5: Finish(); return;
    default: return;
  }
}

// Checks the selection, learns the model and, on success, moves to step 6 and inspects the source
// at once. The order matters: `learnt` has to be set before Execute, which returns early without
// it.
void YAccOCVLearnPage::Finish() {
  YOCV& ocv = m_Frame.Tool();
  YOCVText all;
  // The record is reset before gathering, so the flag read below comes from the texts and not from
  // unset memory.
  all.ResetParameters();
  ocv.GatherTextsParameters(all, Y_SELECTED_ANY);
  if (!AllSelected(all.m_bSelected)) {
    YAccWarningDlg warning;
    warning.message = "CAUTION: There are unselected Texts";
    if (warning.Run() != ui::kIdOk) return;
  }
  // The result is not used; the call is made for its effect on the library's error state ahead of
  // Learn, whose outcome LibraryFailed then checks.
  YOk();
  // Learns from the grey source, not from the binarised copy, and takes selected texts with their
  // selected characters.
  ocv.Learn(static_cast<YROIBW8*>(m_Source.image), Y_SELECTED_TRUE, Y_SELECTED_TRUE);
  // A failed learning is reported and leaves the page in step four.
  if (LibraryFailed("Error while performing OCV Learn !")) return;
  ShowStep(6);
  // Marks the tool as modified, since the model exists in memory and has not been saved.
  m_Frame.SetModified();
  learnt = 1;
  // The result is shown over the grey image. Switching the view off already changes the display,
  // so the explicit refresh is needed only when it was off before.
  if (m_Frame.thresholdedView) {
    m_Frame.thresholdedView = 0;
    ShowPreview();
  } else if (m_Source.doc) {
    m_Source.doc->RefreshViews();
  }
  // Gives the user results for the template image itself right after learning, provided the
  // inspect page exists.
  if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->Execute();
}

// Undoes one step by deleting what the step being left had built and keeping what lies below it.
void YAccOCVLearnPage::Back() {
  YOCV& ocv = m_Frame.Tool();
  switch (m_Frame.learnStep) {
    case 2:
      GoToStepOne();
      if (m_Source.doc) m_Source.doc->RefreshViews();
      return;
    case 4:
      ocv.DeleteTemplateChars(Y_SELECTED_ANY);
      ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
      ShowStep(2);
      // The current working image becomes the new undo image, edits included. The flag is cleared
      // straight after, because nothing has been drawn since. The coded objects were not touched
      // by the later steps, so they need no rebuild.
      SaveUndoImage();
      undoAvailable = 0;
      Ctrl(kUndo).Enable(false);
      if (m_Source.doc) m_Source.doc->RefreshViews();
      return;
    case 5:
      // Characters are kept, so their grouping from step three is still there.
      ocv.DeleteTemplateTexts(Y_SELECTED_ANY);
      ShowStep(4);
      if (m_Source.doc) m_Source.doc->RefreshViews();
      return;
    case 6:
    case 7:
      // Without this flag Execute does nothing, so there is no inspection with an emptied template
      // until a model is learnt or loaded again.
      learnt = 0;
      ocv.DeleteTemplateTexts(Y_SELECTED_ANY);
      ocv.DeleteTemplateChars(Y_SELECTED_ANY);
      ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
      GoToStepOne();
      if (m_Source.doc) {
        // GoToStepOne clears the preview just when the thresholded view was on; here it is cleared
        // in either case.
        m_Source.doc->SetPreviewBW8(0, nullptr);
        m_Source.doc->RefreshViews();
      }
      return;
    default: return;
  }
}

// Returns to step one without asking, for when the source has changed or was given up. Unfinished
// work of steps 4 and 5 is deleted.
void YAccOCVLearnPage::ResetLearning() {
  YOCV& ocv = m_Frame.Tool();
  switch (m_Frame.learnStep) {
    // At step 2 the template is still empty, so there is nothing to delete.
    case 2: break;
    case 4:
      ocv.DeleteTemplateChars(Y_SELECTED_ANY);
      ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
      break;
    case 5:
      ocv.DeleteTemplateTexts(Y_SELECTED_ANY);
      ocv.DeleteTemplateChars(Y_SELECTED_ANY);
      ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
      break;
    // A finished model is kept: the page goes back to step one, but the template and `learnt`
    // stay, and inspecting with it remains possible.
    case 6: break;
    // At step 0 there is nothing to reset, and at 7 the inspect page is in charge, so the learn
    // page's controls are left alone.
    default: return;
  }
  GoToStepOne();
}

// Takes over the source chosen on the inspect page. It does not pass the source on, otherwise the
// two pages would call each other without end.
void YAccOCVLearnPage::SetSource(YAccImgDoc* doc, YGenericROI* image) {
  if (!doc || !image) return;
  YAccImgDoc* former = m_Source.doc;
  m_Source.doc = doc;
  m_Source.image = image;
  // The former document may have been closed in the meantime, so its pointer is checked against
  // the open documents before it is used.
  if (former && former != doc && IsImageDocOpen(m_App, former)) {
    former->SetPreviewBW8(0, nullptr);
    former->SetOcvDisplay(0);
  }
  FillImageLists();
  DrawThumbnail(false);
  PrepareWorkingImage(true);
  if (m_Frame.learnStep == 0) {
    Ctrl(kNext).Enable(true);
    Ctrl(kSelectThreshold).Enable(true);
  }
}

// Runs when the user picks another source on this page. It cleans up the former document's
// display, prepares the new source and hands it to the inspect page through SetSource, which keeps
// the two pages on the same image.
void YAccOCVLearnPage::OnSourceChanged(YAccImgDoc* former) {
  if (former && former != m_Source.doc && IsImageDocOpen(m_App, former)) {
    former->SetPreviewBW8(0, nullptr);
    former->SetOcvDisplay(0);
  }
  if (!m_Source.doc) return;
  m_Source.doc->SetOcvDisplay(1);
  if (m_Frame.learnStep == 0) {
    Ctrl(kNext).Enable(true);
    Ctrl(kSelectThreshold).Enable(true);
  }
  PrepareWorkingImage(true);
  if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->SetSource(m_Source.doc, m_Source.image);
}

void YAccOCVLearnPage::ToggleThresholdedView() {
  if (!m_Source.doc) return;
  m_Frame.thresholdedView = m_Frame.thresholdedView ? 0 : 1;
  ShowPreview();
}

// The base class may replace or drop the source when the set of open images changes. The pointer
// from before is only compared, never followed, as its document may be gone.
void YAccOCVLearnPage::UpdateImageLists() {
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  // Steps already taken belong to the former image, so they are given up when the source changed
  // or vanished.
  if (!m_Source.doc || m_Source.doc != before) ResetLearning();
  if (!m_Source.doc) {
    // An open picker would go on working on a source that no longer exists.
    CancelPicker();
    Ctrl(kSelectThreshold).Enable(false);
    Ctrl(kNext).Enable(false);
  }
}

void YAccOCVLearnPage::RedrawThumbnails(const YAccImgDoc* modified) { OnImageModified(modified); }

// New pixels make both the threshold and the learning steps out of date, so both start again. The
// frame also calls this when a region is moved. Changes to other documents are ignored.
void YAccOCVLearnPage::OnImageModified(const YAccImgDoc* modified) {
  if (!m_Source.doc || m_Source.doc != modified) return;
  ResetLearning();
  PrepareWorkingImage(true);
  DrawThumbnail(false);
}

void YAccOCVLearnPage::OnSetActive() {
  // The inspect page sets the shared step to 7 while it is active. The step stored on leaving this
  // page is put back, so that drawing and selection follow the learn page again.
  m_Frame.learnStep = savedStep;
  DrawThumbnail(false);
  if (m_Source.doc) {
    Ctrl(kSelectThreshold).Enable(m_Frame.learnStep == 0);
    m_Source.doc->SetOcvDisplay(1);
    if (m_Frame.learnStep == 0) Ctrl(kNext).Enable(true);
  }
}

// Returning false keeps this page active. The question is asked at steps 2 to 5, where work would
// be lost; at step 0 and after learning the page can be left freely.
bool YAccOCVLearnPage::OnKillActive() {
  const int step = m_Frame.learnStep;
  if (step >= 2 && step <= 5) {
    const int answer =
        m_App.GetPrompts().Ask("Warning !", "Do you really want to interrupt the learn process and lose data ?",
                               platform::kMbYesNo | platform::kMbIconWarning);
    if (answer != platform::kIdYes) return false;
    ResetLearning();
  }
  // Stored after the reset, so it describes where the page really stands: leaving from step 5
  // stores 0, leaving from step 6 stores 6.
  savedStep = m_Frame.learnStep;
  // The page being left takes its display away; the next page puts up its own in OnSetActive.
  if (m_Source.doc && IsImageDocOpen(m_App, m_Source.doc)) {
    m_Source.doc->SetPreviewBW8(0, nullptr);
    m_Source.doc->SetOcvDisplay(0);
  }
  return true;
}

// ---- Inspect page -------------------------------------------------------------------

YAccOCVGlobalParametersPage::YAccOCVGlobalParametersPage(YAccApp& app, YAccOCVFrame& frame)
    : YAccToolPage(app, OcvInspectTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Fills the boxes from the tool before their handlers are connected. Files, models, statistics and
// the threshold each get their own method, which the handlers call.
void YAccOCVGlobalParametersPage::InitPage() {
  SetQualityBoxes();
  thresholdMode = IMG_MIN_RESIDUE_THRESHOLD;
  Ctrl(opctl::kInsertIntoScript).SetCheck(1);
  // There is nothing to add before an inspection has run; RefreshAfterInspection enables the
  // button.
  Ctrl(kAddStatistics).Enable(false);
  Ctrl(kSelectThreshold).Enable(m_Source.doc != nullptr);
  Ctrl(kModelPath).SetReadOnly(true);
  UpdateFileButtons();
  const std::pair<ui::CtrlId, const char*> tips[] = {
      {kSelectThreshold, "Select Threshold Level"},
      {kQualityLocation, "Use Location Quality Indicator"},
      {kQualityArea, "Use areas quality indicator (foreground and background pixel counts)."},
      {kQualitySum,
       "Use normalized gray-level sums indicator (sum of the normalized foreground and background gray level "
       "values)."},
      {kQualityCorrelation, "Use Normalized Correlation Indicator"},
      {kModelPath, "Model Path and Filename"},
      {kLoad,
       "Loads the OCV context from a file (before inspection). Only the members related to the template are "
       "retrieved."},
      {kSaveAs,
       "Saves the OCV context to a file for later use. Only the members related to the template are "
       "stored."},
      {kAddStatistics, "Adds the parameters of the last inspection to the statistics."},
      {opctl::kExecute, "Execute Operation"},
      {opctl::kInsertIntoScript, "Insert Operation Source Code into Cpp Script"}};
  for (const auto& t : tips) AddToolTip(t.first, t.second);
  On(kQualityLocation, ui::Notice::Clicked, [this](ui::Event& e) {
    // The boxes are also ticked by SetQualityBoxes. Checking the origin keeps such ticks from
    // changing the tool or writing script lines.
    if (e.origin == ui::Origin::User)
      QualityBox(kQualityLocation, OCV_QUALITY_LOCATION, "QualityLocation", "OCV_QUALITY_LOCATION");
  });
  On(kQualityArea, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) QualityBox(kQualityArea, OCV_QUALITY_AREA, "QualityArea", "OCV_QUALITY_AREA");
  });
  On(kQualitySum, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) QualityBox(kQualitySum, OCV_QUALITY_SUM, "QualitySum", "OCV_QUALITY_SUM");
  });
  On(kQualityCorrelation, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User)
      QualityBox(kQualityCorrelation, OCV_QUALITY_CORRELATION, "QualityCorrelation", "OCV_QUALITY_CORRELATION");
  });
  On(kLoad, ui::Notice::Clicked, [this](ui::Event&) { LoadModel(); });
  On(kSaveAs, ui::Notice::Clicked, [this](ui::Event&) { SaveModelAs(); });
  On(kAddStatistics, ui::Notice::Clicked, [this](ui::Event&) { AddStatistics(); });
  On(kClearStatistics, ui::Notice::Clicked, [this](ui::Event&) { ClearStatistics(); });
  On(kLoadNextFile, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Source.doc) m_Source.doc->LoadNextFile();
  });
  On(kLoadPrevFile, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Source.doc) m_Source.doc->LoadPreviousFile();
  });
  On(kSelectThreshold, ui::Notice::Clicked, [this](ui::Event&) { OnSelectThreshold(); });
}

// Defined here for the same reason as the learn page's: deleting the picker needs its full type.
YAccOCVGlobalParametersPage::~YAccOCVGlobalParametersPage() = default;

// Picks a threshold for inspecting. The value is this page's own, apart from the one used for
// learning, while the mode is common to both pages.
void YAccOCVGlobalParametersPage::OnSelectThreshold() {
  OpenOcvPicker(
      m_App, *this, m_Picker, thresholdValue, thresholdMode,
      [this](unsigned value, int mode) {
        thresholdValue = value;
        thresholdMode = mode;
        // The learn page binarises again with its own threshold.
        if (YAccOCVLearnPage* p = m_Frame.LearnPage()) p->OnThresholdPicked(1);
        // Renews the preview image for the accepted value. Inspect itself is given the grey
        // source.
        if (m_Source.doc && m_Source.image)
          Binarise(static_cast<YROIBW8*>(m_Source.image), m_Thresholded, m_ThresholdedRoi, thresholdValue);
        // Comes last because the learn page may just have put its own working image into the
        // preview; this replaces it with m_Thresholded.
        RestoreDisplay();
      },
      [this] { RestoreDisplay(); });
}

void YAccOCVGlobalParametersPage::CancelPicker() { CancelToolPicker(m_Picker); }

void YAccOCVGlobalParametersPage::RestoreDisplay() {
  // Does nothing unless the document is still open and the shared step is 7. In any other step the
  // display belongs to the learn page.
  if (!m_Source.doc || !IsImageDocOpen(m_App, m_Source.doc) || m_Frame.learnStep != 7) return;
  m_Source.doc->SetOcvDisplay(1);
  if (m_Frame.thresholdedView) m_Source.doc->SetPreviewBW8(1, &m_Thresholded);
}

// Splits the tool's bit mask into the four boxes. It runs at the start and after loading a model,
// which may bring other indicators with it.
void YAccOCVGlobalParametersPage::SetQualityBoxes() {
  const unsigned used = m_Frame.Tool().GetUsedQualityIndicators();
  Ctrl(kQualityLocation).SetCheck((used & OCV_QUALITY_LOCATION) != 0);
  Ctrl(kQualityArea).SetCheck((used & OCV_QUALITY_AREA) != 0);
  Ctrl(kQualitySum).SetCheck((used & OCV_QUALITY_SUM) != 0);
  Ctrl(kQualityCorrelation).SetCheck((used & OCV_QUALITY_CORRELATION) != 0);
}

void YAccOCVGlobalParametersPage::QualityBox(ui::CtrlId id, std::uint32_t bit, const char* vbName,
                                             const char* cppName) {
  YOCV& ocv = m_Frame.Tool();
  const bool on = Ctrl(id).Check() != 0;
  const unsigned used = ocv.GetUsedQualityIndicators();
  // One bit is changed and the others are kept. If the mask were 5 and the bit 2, ticking the box
  // would give 7 and clearing it would give 5 again.
  ocv.SetUsedQualityIndicators(on ? used | bit : used & ~bit);
  // Recorded whatever "Insert operation into Script" says.
  const Code name{m_Frame.variableName};
  // The two scripts name the indicator differently: C++ gets the flag and Visual Basic a property.
  // For a tool called Ocv1 and the area box, ticking records
  // "Ocv1.m_un32UsedQualityIndicators|=OCV_QUALITY_AREA" and "Ocv1.QualityArea=TRUE".
  const Enumerator flag{cppName, vbName};
  if (on) {
    m_App.Record(RecordedText<"%s.m_un32UsedQualityIndicators|=%s", "%s.%s=TRUE">(name, flag));
  } else {
    m_App.Record(RecordedText<"%s.m_un32UsedQualityIndicators&=~%s", "%s.%s=FALSE">(name, flag));
  }
  m_Frame.SetModified();
}

void YAccOCVGlobalParametersPage::UpdateFileButtons() {
  if (!m_Source.doc) {
    Ctrl(kLoadNextFile).Enable(false);
    Ctrl(kLoadPrevFile).Enable(false);
    return;
  }
  // An empty name means there is no neighbouring file in that direction, so the button is disabled
  // and its tip names no file. Call this again whenever the document has moved to another file.
  const std::string next = m_Source.doc->GetNextFileName(), prev = m_Source.doc->GetPreviousFileName();
  Ctrl(kLoadNextFile).Enable(!next.empty());
  Ctrl(kLoadPrevFile).Enable(!prev.empty());
  AddToolTip(kLoadNextFile, next.empty() ? "Load Next File" : "Load Next File (" + next + ")");
  AddToolTip(kLoadPrevFile, prev.empty() ? "Load Previous File" : "Load Previous File (" + prev + ")");
}

// Computes a threshold for the current source and binarises it for the preview. It leaves
// thresholdMode alone, so a method chosen in the picker stays in force for the next inspection.
void YAccOCVGlobalParametersPage::PrepareThresholded() {
  if (!m_Source.doc || !m_Source.image) return;
  auto* source = static_cast<YROIBW8*>(m_Source.image);
  thresholdValue = ImgAutoThreshold(source, IMG_MIN_RESIDUE_THRESHOLD);
  Binarise(source, m_Thresholded, m_ThresholdedRoi, thresholdValue);
  // The preview belongs to this page only while the shared step is 7; otherwise the image is just
  // kept ready.
  if (m_Frame.thresholdedView && m_Frame.learnStep == 7) m_Source.doc->SetPreviewBW8(1, &m_Thresholded);
}

// The counterpart of the learn page's SetSource: it takes the source over and does not send it
// back.
void YAccOCVGlobalParametersPage::SetSource(YAccImgDoc* doc, YGenericROI* image) {
  if (!doc || !image) return;
  m_Source.doc = doc;
  m_Source.image = image;
  FillImageLists();
  DrawThumbnail(false);
  UpdateFileButtons();
  PrepareThresholded();
  // The source may be handed over before this page has its controls. InitPage then enables the
  // button from the stored source.
  if (Initialised()) Ctrl(kSelectThreshold).Enable(true);
}

void YAccOCVGlobalParametersPage::OnSourceChanged(YAccImgDoc* former) {
  if (former && former != m_Source.doc && IsImageDocOpen(m_App, former)) {
    former->SetPreviewBW8(0, nullptr);
    former->SetOcvDisplay(0);
  }
  if (!m_Source.doc) return;
  m_Source.doc->SetOcvDisplay(1);
  UpdateFileButtons();
  PrepareThresholded();
  Ctrl(kSelectThreshold).Enable(true);
  // Passes the choice on to the learn page, which computes its own threshold and working image for
  // it.
  if (YAccOCVLearnPage* p = m_Frame.LearnPage()) p->SetSource(m_Source.doc, m_Source.image);
}

void YAccOCVGlobalParametersPage::ToggleThresholdedView() {
  if (!Initialised() || !m_Source.doc) return;
  m_Frame.thresholdedView = m_Frame.thresholdedView ? 0 : 1;
  // The document gets either the thresholded image or null, according to the state just toggled.
  // The state lives in the frame, so it carries over to the other pages.
  m_Source.doc->SetPreviewBW8(m_Frame.thresholdedView, m_Frame.thresholdedView ? &m_Thresholded : nullptr);
}

// Runs the inspection, records it and renews the results. Besides this page's button it is reached
// from the results and advanced pages, from the end of learning and after the image or its region
// has changed.
void YAccOCVGlobalParametersPage::Execute() {
  if (!m_Source.doc) {
    CheckSource();
    return;
  }
  YAccOCVLearnPage* learn = m_Frame.LearnPage();
  // Without a learnt or loaded model it returns silently, which lets the automatic calls go
  // through here without a check of their own.
  if (!learn || !learn->learnt) return;
  // Edits made in the parameter dialogs are written first, so the script sets them before it
  // inspects, as happened here.
  RecordSelectionParameters();
  // The threshold argument carries either a method or a level. Modes up to
  // IMG_MIN_RESIDUE_THRESHOLD are passed as they are and the library finds the level; beyond that,
  // the picked level itself is passed.
  const bool byMode = thresholdMode <= IMG_MIN_RESIDUE_THRESHOLD;
  const unsigned threshold = byMode ? static_cast<unsigned>(thresholdMode) : thresholdValue;
  // The timing encloses the library call alone, without recording or drawing.
  StartTiming();
  m_Frame.Tool().Inspect(static_cast<YROIBW8*>(m_Source.image), threshold);
  StopTiming("OCV Inspect");
  // After a failure nothing is recorded and the former results stay on display.
  if (LibraryFailed("Error while performing OCV Inspect !")) return;
  const Code name{m_Frame.variableName}, image{SourceName()};
  // The script gets the name of the method where there is one, so a replay computes the level for
  // its own image. A picked level is written as a number, for instance "Ocv1.Inspect(&Image1,
  // 120)".
  switch (thresholdMode) {
    case IMG_ISODATA_THRESHOLD:
      Record(RecordedCall<"%s.Inspect(&%s, IMG_ISODATA_THRESHOLD)", "%s.Inspect %s.Object, yImgIsodataThreshold">(
          name, image));
      break;
    case IMG_MAX_ENTROPY_THRESHOLD:
      Record(
          RecordedCall<"%s.Inspect(&%s, IMG_MAX_ENTROPY_THRESHOLD)", "%s.Inspect %s.Object, yImgMaxEntropyThreshold">(
              name, image));
      break;
    case IMG_MIN_RESIDUE_THRESHOLD:
      Record(
          RecordedCall<"%s.Inspect(&%s, IMG_MIN_RESIDUE_THRESHOLD)", "%s.Inspect %s.Object, yImgMinResidueThreshold">(
              name, image));
      break;
    default:
      Record(RecordedCall<"%s.Inspect(&%s, %ld)", "%s.Inspect %s.Object, %ld">(name, image, thresholdValue));
      break;
  }
  // New results also move the overlays, so here the image views are redrawn too.
  RefreshAfterInspection(true);
}

// Passes new results to everything that shows them. `views` is false after changes to the
// statistics, which do not alter the overlays.
void YAccOCVGlobalParametersPage::RefreshAfterInspection(bool views) {
  // The overlays change, the image does not: its thumbnail stays as drawn.
  if (views && m_Source.doc) m_Source.doc->RefreshViews();
  Ctrl(kAddStatistics).Enable(true);
  if (YAccOCVResultsPage* p = m_Frame.ResultsPage()) p->Refresh();
  m_Frame.textResults.Refresh();
  m_Frame.charResults.Refresh();
  m_Frame.RefreshSelectionDialogs(true, true);
}

void YAccOCVGlobalParametersPage::LoadModel() {
  std::string path;
  // Covers cancelling as well: the tool, the settings and the script are then unchanged.
  if (!ChooseModelFile(m_App, false, kOcvFilter, "ocv", "LastOCVOpenPath", path)) return;
  YOk();
  m_Frame.Tool().Load(path.c_str());
  if (LibraryFailed("Error while performing loading OCV Model !")) return;
  // The folder is remembered only after the file has loaded, and saving uses the same setting.
  m_App.SetSetting("LastOCVOpenPath", FolderOfPath(path));
  // A loaded model is as good as a learnt one for inspecting, so it opens the way for Execute.
  if (YAccOCVLearnPage* p = m_Frame.LearnPage()) p->learnt = 1;
  Ctrl(kModelPath).SetText(path);
  Record(RecordedCall<"%s.Load(\"%s\")", "%s.Load \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  // The boxes still show the state before loading and have to be read from the tool again.
  SetQualityBoxes();
}

// Returns true only when a file was written. The frame passes this on through SaveModelOk, so
// cancelling and failing both count as not saved.
bool YAccOCVGlobalParametersPage::SaveModelAs() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kOcvFilter, "ocv", "LastOCVOpenPath", path)) return false;
  YOk();
  m_Frame.Tool().Save(path.c_str());
  // A failed save is reported; the model stays marked as modified.
  if (LibraryFailed("Error while performing saving OCV Model !")) return false;
  m_App.SetSetting("LastOCVOpenPath", FolderOfPath(path));
  Record(RecordedCall<"%s.Save(\"%s\")", "%s.Save \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  // Cleared after the save has succeeded, which is why it stands below the two early returns.
  m_Frame.modified = 0;
  Ctrl(kModelPath).SetText(path);
  return true;
}

void YAccOCVGlobalParametersPage::AddStatistics() {
  m_Frame.Tool().UpdateStatistics();
  m_Frame.SetModified();
  Record(RecordedCall<"%s.UpdateStatistics()", "%s.UpdateStatistics">(Code{m_Frame.variableName}));
  // This call enables the button again, so the line that disables it has to come afterwards. In
  // this order the same inspection can't be added twice in a row.
  RefreshAfterInspection(false);
  Ctrl(kAddStatistics).Enable(false);
}

void YAccOCVGlobalParametersPage::ClearStatistics() {
  m_Frame.Tool().ClearStatistics();
  m_Frame.SetModified();
  Record(RecordedCall<"%s.ClearStatistics()", "%s.ClearStatistics">(Code{m_Frame.variableName}));
  // The averages and deviations on display have changed, but the overlays have not, so the views
  // are left alone.
  RefreshAfterInspection(false);
}

// Turns edits made in the position and quality dialogs into script lines. It works from the
// current selection, so it has to run before the selection changes and before an inspection.
void YAccOCVGlobalParametersPage::RecordSelectionParameters() {
  auto flagged = [](auto& dlg) {
    const auto& f = dlg.ChangedFlags();
    return std::find(f.begin(), f.end(), 1) != f.end();
  };
  // Leaves at once when no dialog has a changed field, which spares the gathering on ordinary
  // inspections.
  if (!flagged(m_Frame.textPosition) && !flagged(m_Frame.textQuality) && !flagged(m_Frame.charPosition) &&
      !flagged(m_Frame.charQuality))
    return;
  YOCV& ocv = m_Frame.Tool();
  YOCVText text;
  YOCVChar ch;
  // Both records are reset before gathering, so values the selection does not supply are not stray
  // memory.
  text.ResetParameters();
  ch.ResetParameters();
  // Texts are gathered from the selected ones; characters from the selected ones in any text,
  // whether that text is selected or not.
  ocv.GatherTextsParameters(text, Y_SELECTED_TRUE);
  ocv.GatherTextsCharsParameters(ch, Y_SELECTED_ANY, Y_SELECTED_TRUE);
  const Code name{m_Frame.variableName};
  // One group of lines per record kind: the record declared (and reset
  // once per group), one line per changed parameter, then the scatter.
  auto group = [&](auto& record, auto& dialogs, bool isText) {
    bool any = false;
    for (auto* dlg : dialogs) {
      const auto& fields = dlg->Editable();
      // `flags` runs parallel to `fields`: the entry at i tells whether the user changed the field
      // at i.
      auto& flags = dlg->ChangedFlags();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!flags[i]) continue;
        const auto& f = fields[i];
        // A field describes either a float or an unsigned member of the record. `f.f` is null for
        // the unsigned ones, and then `f.u` is used.
        const bool undefined = f.f ? OcvUndefined(record.*(f.f)) : OcvUndefined(record.*(f.u));
        if (undefined) continue;  // nothing the selection shares
        if (isText) {
          // Declared inside the loop, so the script gets no record declaration when none of the
          // changed fields has a common value.
          m_App.Declare(CppDecl::OcvText, VbDecl::OcvText);
        } else {
          m_App.Declare(CppDecl::OcvChar, VbDecl::OcvChar);
        }
        // C++ names the record structures, Visual Basic the record controls.
        const Enumerator rec = isText ? Enumerator{"OCVText", "YOCVText1"} : Enumerator{"OCVChar", "YOCVChar1"};
        if (f.f) {
          // A float field named Shift with the value 1.5 would come out as "OCVText.m_f32Shift =
          // 1.50" in C++ and "YOCVText1.Shift = 1.50" in Visual Basic.
          m_App.Record(RecordedText<"%s.m_f32%s = %.2f", "%s.%s = %.2f">(rec, Code{f.name}, record.*(f.f)));
        } else {
          m_App.Record(RecordedText<"%s.m_un32%s = %d", "%s.%s = %d">(rec, Code{f.name}, record.*(f.u)));
        }
        // Tells the caller that at least one line was written. Without one, the scatter call that
        // would apply the record is left out.
        any = true;
      }
    }
    return any;
  };
  std::array<YAccOCVSelectionDlg<YOCVText>*, 2> textDialogs{&m_Frame.textPosition, &m_Frame.textQuality};
  std::array<YAccOCVSelectionDlg<YOCVChar>*, 2> charDialogs{&m_Frame.charPosition, &m_Frame.charQuality};
  if (group(text, textDialogs, true)) {
    // The module's member takes the record control's object, as every
    // other object argument of the Visual Basic script.
    RecordAlways(m_App, RecordedCall<"%s.ScatterTextsParameters(OCVText, Y_SELECTED_TRUE)",
                                     "%s.ScatterTextsParameters YOCVText1.Object, ySelectedTrue", "YOCV">(name));
    // Forgetting that the reset was written makes the next group write it again. Otherwise values
    // set in this group would still sit in the script's record and be scattered once more.
    m_App.ForgetDeclared(CppDecl::OcvTextReset, VbDecl::OcvTextReset);
  }
  if (group(ch, charDialogs, false)) {
    RecordAlways(
        m_App,
        RecordedCall<"%s.ScatterTextsCharsParameters(OCVChar, Y_SELECTED_ANY, Y_SELECTED_TRUE)",
                     "%s.ScatterTextsCharsParameters YOCVChar1.Object, ySelectedAny, ySelectedTrue", "YOCV">(name));
    m_App.ForgetDeclared(CppDecl::OcvCharReset, VbDecl::OcvCharReset);
  }
  // Cleared after both groups, including fields skipped as undefined, so an edit is recorded once.
  for (auto* d : textDialogs) d->ClearChangedFlags();
  for (auto* d : charDialogs) d->ClearChangedFlags();
}

void YAccOCVGlobalParametersPage::UpdateImageLists() {
  // The lists can change before the page has its controls; there is nothing to fill then.
  if (!Initialised()) return;
  YAccOperationDialog::UpdateImageLists();
  UpdateFileButtons();
  if (!m_Source.doc) {
    CancelPicker();
    Ctrl(kSelectThreshold).Enable(false);
  }
}

// Inspects again as soon as the source image has changed, for example after "<<" or ">>" loaded
// another file. The file buttons and the thresholded image are renewed first, as both depend on
// the new content.
void YAccOCVGlobalParametersPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!Initialised() || !m_Source.doc || m_Source.doc != modified) return;
  UpdateFileButtons();
  PrepareThresholded();
  DrawThumbnail(false);
  Execute();
}

// The same as for a changed image, except that the neighbouring files stay the same when a region
// is moved.
void YAccOCVGlobalParametersPage::OnRoiPlacementChanged(const YAccImgDoc* moved) {
  if (!Initialised() || !m_Source.doc || m_Source.doc != moved) return;
  PrepareThresholded();
  DrawThumbnail(false);
  Execute();
}

void YAccOCVGlobalParametersPage::OnSetActive() {
  // 7 stands for inspecting. The learn page has stored its own step on being left and restores it
  // later.
  m_Frame.learnStep = 7;
  DrawThumbnail(false);
  if (!m_Source.doc) return;
  Ctrl(kSelectThreshold).Enable(true);
  m_Source.doc->SetOcvDisplay(1);
  m_Source.doc->SetPreviewBW8(m_Frame.thresholdedView, m_Frame.thresholdedView ? &m_Thresholded : nullptr);
}

// ---- Parameters and results page ---------------------------------------------------------

YAccOCVResultsPage::YAccOCVResultsPage(YAccApp& app, YAccOCVFrame& frame)
    : YAccToolPage(app, ResultsPageTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

void YAccOCVResultsPage::InitPage() {
  const std::pair<ui::CtrlId, const char*> tips[] = {{kTextPosition, "View Texts Position Parameters"},
                                                     {kTextQuality, "View Texts Quality Parameters"},
                                                     {kTextOverview, "View Texts Results"},
                                                     {kCharPosition, "View Chars Position Parameters"},
                                                     {kCharQuality, "View Chars Quality Parameters"},
                                                     {kCharOverview, "View Chars Results"},
                                                     {opctl::kClose, "Close Window"}};
  for (const auto& t : tips) AddToolTip(t.first, t.second);
  for (ui::CtrlId id : {kTextPosition, kTextQuality, kTextOverview, kCharPosition, kCharQuality, kCharOverview}) {
    // `id` is captured by value because the loop variable is gone by the time the handler runs.
    // The handler only passes the box's state on; the frame knows which dialog belongs to it.
    On(id, ui::Notice::Clicked, [this, id](ui::Event&) { m_Frame.ShowDialog(id, Ctrl(id).Check() != 0); });
  }
  On(kAdjustShift, ui::Notice::Clicked, [this](ui::Event&) { AdjustShift(); });
  On(kAdjustPosition, ui::Notice::Clicked, [this](ui::Event&) { Adjust(true); });
  On(kAdjustQuality, ui::Notice::Clicked, [this](ui::Event&) { Adjust(false); });
  On(kContrastTolerance, ui::Notice::Changed, [this](ui::Event& e) {
    // FillContrast writes into this same box. Without the check, such a write would mark the model
    // as modified.
    if (e.origin != ui::Origin::User) return;
    float v = 0;
    const std::string text = Ctrl(kContrastTolerance).Text();
    // Text without a leading number is ignored and the former tolerance stays. A partly typed
    // value such as "2." is read as 2.
    if (text.empty() || std::sscanf(text.c_str(), "%f", &v) != 1) return;
    m_Frame.Tool().SetContrastTolerance(v);
    // The tolerance belongs to the model: closing asks to save it.
    m_Frame.SetModified();
    // Another tolerance can change the colour of the sample contrast, so the fields are filled
    // again.
    FillContrast();
  });
  On(kExecuteInspection, ui::Notice::Clicked, [this](ui::Event&) {
    if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->Execute();
  });
  FillContrast();
}

// Reads the contrast values from the tool into the page. It is called at the start, after an edit
// of the tolerance and through Refresh after an inspection.
void YAccOCVResultsPage::FillContrast() {
  YOCV& ocv = m_Frame.Tool();
  const float t = ocv.GetTemplateContrast(), s = ocv.GetSampleContrast(), tol = ocv.GetContrastTolerance();
  Ctrl(kTemplateContrast).SetText(FixedText(t, 2));
  Ctrl(kSampleContrast).SetText(FixedText(s, 2));
  // Red marks a sample that has lost more contrast than allowed. With a template of 100 and a
  // tolerance of 10, a sample of 85 turns red because 15 exceeds 10; a sample of 120 gives -20 and
  // stays black.
  Ctrl(kSampleContrast).SetTextColour(t - s > tol ? RGB(255, 0, 0) : RGB(0, 0, 0));
  // While the user is typing in the box its text is left alone, or the caret and half-typed digits
  // would be disturbed.
  if (Focus() != kContrastTolerance) Ctrl(kContrastTolerance).SetText(FixedText(tol, 2));
  const float avg = ocv.GetContrastAverage(), dev = ocv.GetContrastDeviation();
  // Undefined statistics are shown as an empty box instead of a meaningless number.
  Ctrl(kContrastAverage).SetText(OcvUndefined(avg) ? std::string() : FixedText(avg, 2));
  Ctrl(kContrastDeviation).SetText(OcvUndefined(dev) ? std::string() : FixedText(dev, 2));
}

void YAccOCVResultsPage::DrawDiagnostics() {
  const unsigned diag = m_Frame.Tool().GetDiagnostics();
  // Each entry belongs to the row of the same index in ResultsPageTemplate. A value of 0x21 puts a
  // cross at "Overprinted" for texts and at "Not Found" for characters.
  const std::uint32_t textBits[4] = {0x02, 0x20, 0x40, 0x80}, charBits[4] = {0x01, 0x04, 0x08, 0x10};
  for (int i = 0; i < 4; ++i) {
    Ctrl(kTextDiagBoxes[i]).SetText(diag & textBits[i] ? "X" : "");
    Ctrl(kCharDiagBoxes[i]).SetText(diag & charBits[i] ? "X" : "");
  }
}

void YAccOCVResultsPage::Refresh() {
  // Inspections can run before this page was ever opened. InitPage and OnSetActive fill it later.
  if (!Initialised()) return;
  FillContrast();
  DrawDiagnostics();
}

// Puts the inspect page's source and thresholded image on display, as this page has none of its
// own, and then catches up with results that came in while it was hidden.
void YAccOCVResultsPage::OnSetActive() {
  YAccOCVGlobalParametersPage* p = m_Frame.InspectPage();
  if (p && p->Source().doc) {
    p->Source().doc->SetOcvDisplay(1);
    p->Source().doc->SetPreviewBW8(m_Frame.thresholdedView, m_Frame.thresholdedView ? &p->ThresholdedImage() : nullptr);
  }
  Refresh();
}

void YAccOCVResultsPage::AdjustShift() {
  YAccOCVGlobalParametersPage* p = m_Frame.InspectPage();
  if (!p || !p->Source().doc) {
    m_App.GetPrompts().Ask("OrvaAccess", "CAUTION: No Image Selected", platform::kMbOk);
    return;
  }
  // Uses the source as chosen, so for a region the tolerances come from that region, as the
  // button's caption says.
  m_Frame.Tool().AdjustShiftTolerances(static_cast<YROIBW8*>(p->Source().image));
  // The tolerances changed inside the tool, and the position dialogs have to read them again. The
  // quality dialogs are not concerned.
  m_Frame.textPosition.UpdateFromSelection();
  m_Frame.charPosition.UpdateFromSelection();
  m_Frame.SetModified();
  const std::string title = p->Source().image->GetTitle();
  RecordAlways(m_App, RecordedCall<"%s.AdjustShiftTolerances(%s)", "%s.AdjustShiftTolerance %s.Object">(
                          Code{m_Frame.variableName}, Code{title}));
}

// Widens or narrows the accepted ranges by a factor the user types, for positions or for
// qualities. The path is the same for both: warn about the selection, ask for the factor, apply it
// to texts and characters, refresh the dialogs, record.
void YAccOCVResultsPage::Adjust(bool position) {
  YOCV& ocv = m_Frame.Tool();
  YOCVChar all;
  all.ResetParameters();
  // Gathers over all texts and characters to learn whether all are selected, because the
  // adjustment below reaches just the selected ones.
  ocv.GatherTextsCharsParameters(all, Y_SELECTED_ANY, Y_SELECTED_ANY);
  YOCVText texts;
  texts.ResetParameters();
  ocv.GatherTextsParameters(texts, Y_SELECTED_ANY);
  if (!AllSelected(all.m_bSelected) || !AllSelected(texts.m_bSelected)) {
    YAccWarningDlg warning;
    warning.message = "CAUTION: There are unselected Texts or Characters";
    if (warning.Run() != ui::kIdOk) return;
  }
  // A reference, so a newly typed factor is stored in the options and offered as the default next
  // time. Positions and qualities keep separate factors.
  float& factor = position ? m_App.options.ocvPositionFactor : m_App.options.ocvQualityFactor;
  YAccSecurityFactorDlg dlg;
  dlg.factor = FixedText(factor, 1);
  if (dlg.Run() != ui::kIdOk) return;
  float typed = 0;
  // If the text holds no number, the former factor stays in force and the adjustment goes ahead
  // with it.
  if (std::sscanf(dlg.factor.c_str(), "%f", &typed) == 1) factor = typed;
  const Code name{m_Frame.variableName};
  if (position) {
    ocv.AdjustTextsLocationRanges(factor, Y_SELECTED_TRUE);
    ocv.AdjustCharsLocationRanges(factor, Y_SELECTED_TRUE, Y_SELECTED_TRUE);
    m_Frame.textPosition.UpdateFromSelection();
    m_Frame.charPosition.UpdateFromSelection();
  } else {
    ocv.AdjustTextsQualityRanges(factor, Y_SELECTED_TRUE);
    ocv.AdjustCharsQualityRanges(factor, Y_SELECTED_TRUE, Y_SELECTED_TRUE);
    m_Frame.textQuality.UpdateFromSelection();
    m_Frame.charQuality.UpdateFromSelection();
  }
  // The adjusted ranges belong to the model: closing asks to save them.
  m_Frame.SetModified();
  // Recorded after the ranges have been applied, texts before characters, in the order used on the
  // tool itself.
  if (position) {
    RecordAlways(m_App, RecordedCall<"%s.AdjustTextsLocationRanges(%f, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE)",
                                     "%s.AdjustTextsLocationRanges %f, ySelectedTrue">(name, factor));
    RecordAlways(m_App, RecordedCall<"%s.AdjustCharsLocationRanges(%f, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE, "
                                     "(enum Y_SELECTION_MODE) Y_SELECTED_TRUE)",
                                     "%s.AdjustCharsLocationRanges %f, ySelectedTrue, ySelectedTrue">(name, factor));
  } else {
    RecordAlways(m_App, RecordedCall<"%s.AdjustTextsQualityRanges(%f, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE)",
                                     "%s.AdjustTextsQualityRanges %f, ySelectedTrue">(name, factor));
    RecordAlways(m_App, RecordedCall<"%s.AdjustCharsQualityRanges(%f, (enum Y_SELECTION_MODE) Y_SELECTED_TRUE, "
                                     "(enum Y_SELECTION_MODE) Y_SELECTED_TRUE)",
                                     "%s.AdjustCharsQualityRanges %f, ySelectedTrue, ySelectedTrue">(name, factor));
  }
}

// ---- Advanced page -----------------------------------------------------------------------

YAccOCVAdvancedParametersPage::YAccOCVAdvancedParametersPage(YAccApp& app, YAccOCVFrame& frame)
    : YAccToolPage(app, OcvAdvancedTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Connects the boxes to the tool and ends by filling them from it. The handlers react to clicks by
// the user only, so filling does not write back or mark the model as modified.
void YAccOCVAdvancedParametersPage::InitPage() {
  const std::pair<ui::CtrlId, const char*> tips[] = {
      {kTemplateForeground, "Template Foreground"},
      {kSampleForeground, "Sample Foreground"},
      {kTemplateThreshold, "Template Threshold"},
      {kSampleThreshold, "Sample Threshold"},
      {kTemplateBackground, "Template Background"},
      {kSampleBackground, "Sample Background"},
      {kRaw, "The raw gray-level image is used to locate the characters."},
      {kBinarized, "The gray-level image is thresholded before location."},
      {kGradient, "The gradient  (edge-detection) of the image is operated."},
      {kLaplacian, "The laplacian of the image is operated on."},
      {kResample,
       "Character resampling mode.  Check it if the characters pixels are to be resampled in case of "
       "rotation, shearing and scaling."},
      {opctl::kClose, "Close Window"}};
  for (const auto& t : tips) AddToolTip(t.first, t.second);
  // The position in this array is the location mode. FillFromTool holds the same list, and
  // SetLocationMode uses the position for the enumeration and its script names, so the orders must
  // agree.
  const ui::CtrlId radios[] = {kRaw, kBinarized, kGradient, kLaplacian};
  for (int mode = 0; mode < 4; ++mode) {
    // `mode` is captured by value, so each radio button keeps its own number.
    On(radios[mode], ui::Notice::Clicked, [this, mode](ui::Event& e) {
      if (e.origin == ui::Origin::User) SetLocationMode(mode);
    });
  }
  On(kResample, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    const bool on = Ctrl(kResample).Check() != 0;
    m_Frame.Tool().SetResampleChars(on ? 1 : 0);
    const Code name{m_Frame.variableName};
    if (on) {
      // RecordStatement takes the C++ text as a complete statement, semicolon included, whereas
      // the lines passed to Record carry none.
      m_App.RecordStatement(RecordedText<"%s.SetResampleChars(TRUE);", "%s.ResampleChars=TRUE">(name));
    } else {
      m_App.RecordStatement(RecordedText<"%s.SetResampleChars(FALSE);", "%s.ResampleChars=FALSE">(name));
    }
    m_Frame.SetModified();
  });
  On(kNormalize, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    m_Frame.Tool().SetNormalizeLocationScore(Ctrl(kNormalize).Check() ? 1 : 0);
    m_Frame.SetModified();
  });
  On(kReduce, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    m_Frame.Tool().SetReduceLocationScore(Ctrl(kReduce).Check() ? 1 : 0);
    m_Frame.SetModified();
  });
  On(kAccurate, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    m_Frame.Tool().SetAccurateTextsLocationScores(Ctrl(kAccurate).Check() ? 1 : 0);
    m_Frame.SetModified();
  });
  On(kExecuteInspection, ui::Notice::Clicked, [this](ui::Event&) {
    if (YAccOCVGlobalParametersPage* p = m_Frame.InspectPage()) p->Execute();
  });
  FillFromTool();
}

void YAccOCVAdvancedParametersPage::SetLocationMode(int mode) {
  static const Enumerator kModes[] = {{"OCV_LOCATION_RAW", "yOcvLocationRaw"},
                                      {"OCV_LOCATION_BINARIZED", "yOcvLocationBinarized"},
                                      {"OCV_LOCATION_GRADIENT", "yOcvLocationGradient"},
                                      {"OCV_LOCATION_LAPLACIAN", "yOcvLocationLaplacian"}};
  // `mode` is the index of the radio button, 0 to 3, and is cast without a check. Mode 2 sets the
  // gradient and records "Ocv1.m_eLocationMode=OCV_LOCATION_GRADIENT;" for a tool called Ocv1.
  m_Frame.Tool().m_eLocationMode = static_cast<OCV_LOCATION_MODE>(mode);
  const Code name{m_Frame.variableName};
  m_App.RecordStatement(RecordedCall<"%s.m_eLocationMode=%s;", "%s.LocationMode=%s">(name, kModes[mode]));
  m_Frame.SetModified();
}

// Copies the tool's state into the controls and changes nothing in the tool. The grey levels are
// read-only results; the boxes and radio buttons are settings.
void YAccOCVAdvancedParametersPage::FillFromTool() {
  YOCV& ocv = m_Frame.Tool();
  Ctrl(kResample).SetCheck(ocv.GetResampleChars() ? 1 : 0);
  Ctrl(kReduce).SetCheck(ocv.GetReduceLocationScore() ? 1 : 0);
  Ctrl(kNormalize).SetCheck(ocv.GetNormalizeLocationScore() ? 1 : 0);
  Ctrl(kAccurate).SetCheck(ocv.GetAccurateTextsLocationScores() ? 1 : 0);
  const ui::CtrlId radios[] = {kRaw, kBinarized, kGradient, kLaplacian};
  // Each button is compared with the tool's mode, so the former choice is cleared in the same
  // pass.
  for (int i = 0; i < 4; ++i) Ctrl(radios[i]).SetCheck(static_cast<int>(ocv.m_eLocationMode) == i ? 1 : 0);
  Ctrl(kTemplateForeground).SetText(FixedText(ocv.m_f32TemplateForeground, 2));
  Ctrl(kSampleForeground).SetText(FixedText(ocv.m_f32SampleForeground, 2));
  Ctrl(kTemplateThreshold).SetInt(ocv.m_un8TemplateThreshold);
  Ctrl(kSampleThreshold).SetInt(ocv.m_un8SampleThreshold);
  Ctrl(kTemplateBackground).SetText(FixedText(ocv.m_f32TemplateBackground, 2));
  Ctrl(kSampleBackground).SetText(FixedText(ocv.m_f32SampleBackground, 2));
}

// Learning, loading and inspecting happen on other pages and change these values, so they are read
// again each time the page comes up.
void YAccOCVAdvancedParametersPage::OnSetActive() { FillFromTool(); }

// ---- frame ----------------------------------------------------------------------------

YAccOCVFrame::YAccOCVFrame(YAccApp& app, const std::string& name)
    : YAccToolFrame(app, kSheetTemplate, kOcvPageWidth, kPageHeight),
      textResults(*this),
      charResults(*this),
      textPosition(*this),
      textQuality(*this),
      charPosition(*this),
      charQuality(*this) {
  // The recorded script lines address the tool by this name.
  variableName = name;
}

// The dialogs are members of the frame and refer back to it, so their windows are taken down
// before the members are destroyed. A frame whose window was never created has none to destroy,
// hence the check.
YAccOCVFrame::~YAccOCVFrame() {
  for (ui::Form* f : std::initializer_list<ui::Form*>{&textResults, &charResults, &textPosition, &textQuality,
                                                      &charPosition, &charQuality}) {
    if (f->IsCreated()) f->Destroy();
  }
}

bool YAccOCVFrame::CreateToolWindow(const std::string& caption) {
  // Set before the base class goes on, since the page constructors ask the frame for its caption.
  m_Caption = caption;
  // The two result dialogs are of the same class; 1 makes this one list texts and 0 makes the
  // other list characters.
  textResults.SetMode(1);
  charResults.SetMode(0);
  for (ui::Form* f : std::initializer_list<ui::Form*>{&textResults, &charResults, &textPosition, &textQuality,
                                                      &charPosition, &charQuality}) {
    // The six dialogs are created once and kept hidden. The boxes on the results page then just
    // show and hide them.
    f->Create(nullptr);
    f->ShowWindow(false);
  }
  return YAccToolFrame::CreateToolWindow(caption);
}

// Gives the titles and order of the tabs with a function that makes each page. Since a page may
// not have been made yet, code that asks the frame for a page tests the pointer first.
std::vector<YAccToolFrame::PageSpec> YAccOCVFrame::MakePages() {
  return {
      {"Learn", [this] { return std::make_unique<YAccOCVLearnPage>(m_App, *this); }},
      {"Inspect", [this] { return std::make_unique<YAccOCVGlobalParametersPage>(m_App, *this); }},
      {"Parameters and results", [this] { return std::make_unique<YAccOCVResultsPage>(m_App, *this); }},
      {"Advanced", [this] { return std::make_unique<YAccOCVAdvancedParametersPage>(m_App, *this); }},
  };
}

void YAccOCVFrame::Hide() {
  for (ui::Form* f : std::initializer_list<ui::Form*>{&textResults, &charResults, &textPosition, &textQuality,
                                                      &charPosition, &charQuality}) {
    // The dialogs are windows of their own and would stay on screen if only the frame were hidden.
    f->ShowWindow(false);
  }
  YAccToolFrame::Hide();
}

void YAccOCVFrame::RecordDeclaration() {
  m_App.Declare(CppInclude::Ocv, RecordedText<"YOCV %s;  // YOCV class instance", "'%s (YOCV) YOCV object instance">(
                                     Code{variableName}));
}

// A moved region changes the pixels under both pages. The learn page starts over, then the inspect
// page prepares its image again and repeats the inspection.
void YAccOCVFrame::OnRoiPlacementChanged(const YAccImgDoc* moved) {
  if (YAccOCVLearnPage* p = LearnPage()) p->OnImageModified(moved);
  if (YAccOCVGlobalParametersPage* p = InspectPage()) p->OnRoiPlacementChanged(moved);
}

void YAccOCVFrame::UpdateAngleUnitLabels() { textPosition.UpdateAngleUnitLabel(); }

// Without an inspect page nothing can be saved, and the answer is false, the same as for a
// cancelled or failed save.
bool YAccOCVFrame::SaveModelOk() {
  YAccOCVGlobalParametersPage* p = InspectPage();
  return p && p->SaveModelAs();
}

void YAccOCVFrame::OnClosed() {
  // An open picker goes with the tool.
  if (YAccOCVLearnPage* p = LearnPage()) p->CancelPicker();
  if (YAccOCVGlobalParametersPage* p = InspectPage()) p->CancelPicker();
  // Either page may be absent, and either document may already have been closed, so both are
  // tested before the preview and the overlays are removed.
  for (YAccToolPage* p : {static_cast<YAccToolPage*>(LearnPage()), static_cast<YAccToolPage*>(InspectPage())}) {
    YAccImgDoc* doc = p ? p->Source().doc : nullptr;
    if (doc && IsImageDocOpen(m_App, doc)) {
      doc->SetPreviewBW8(0, nullptr);
      doc->SetOcvDisplay(0);
    }
  }
}

// Another tool may have used the document's display in the meantime, so it is set again. The
// shared step decides whose image appears: the inspect page's thresholded one at 7, the learn
// page's working image otherwise.
void YAccOCVFrame::OnActivated() {
  if (learnStep == 7) {
    YAccOCVGlobalParametersPage* p = InspectPage();
    if (p && p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) {
      p->Source().doc->SetOcvDisplay(1);
      if (thresholdedView) p->Source().doc->SetPreviewBW8(1, &p->ThresholdedImage());
    }
    return;
  }
  YAccOCVLearnPage* p = LearnPage();
  if (p && p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) {
    p->Source().doc->SetOcvDisplay(1);
    if (thresholdedView) p->Source().doc->SetPreviewBW8(1, &p->WorkingImage());
  }
}

void YAccOCVFrame::DrawEditLine(POINT a, POINT b) {
  if (YAccOCVLearnPage* p = LearnPage()) p->DrawEditLine(a, b);
}

// The thresholded view is a matter for the page in charge, because each has its own binarised
// image. The three overlay switches are plain flags in the frame, which DrawModel and the menu
// marks read.
void YAccOCVFrame::ViewCommand(int id) {
  switch (id) {
    case kCmdOcvThresholdedView:
      if (learnStep == 7) {
        if (YAccOCVGlobalParametersPage* p = InspectPage()) p->ToggleThresholdedView();
      } else if (YAccOCVLearnPage* p = LearnPage()) {
        p->ToggleThresholdedView();
      }
      break;
    case kCmdOcvShowObjects: showObjects = showObjects ? 0 : 1; break;
    case kCmdOcvShowChars: showChars = showChars ? 0 : 1; break;
    case kCmdOcvShowTexts: showTexts = showTexts ? 0 : 1; break;
    default: break;
  }
}

// Enables a command only where its items can exist: objects at steps 2 to 4, characters from 4 on
// and texts from 5 on. The number 7 is above all these limits, so characters and texts stay
// available while inspecting.
void YAccOCVFrame::UpdateViewCommand(ui::CmdUI& u) {
  switch (u.id) {
    case kCmdOcvThresholdedView: u.SetCheck(thresholdedView); break;
    case kCmdOcvShowObjects:
      u.Enable(learnStep >= 2 && learnStep <= 4);
      u.SetCheck(showObjects);
      break;
    case kCmdOcvShowChars:
      u.Enable(learnStep >= 4);
      u.SetCheck(showChars);
      break;
    case kCmdOcvShowTexts:
      u.Enable(learnStep >= 5);
      u.SetCheck(showTexts);
      break;
    default: u.Enable(false); break;
  }
}

// Ties the boxes of the results page to the dialogs. An unknown id gives null, which ShowDialog
// ignores.
ui::Form* YAccOCVFrame::DialogOfToggle(ui::CtrlId toggle) {
  switch (toggle) {
    case kTextPosition: return &textPosition;
    case kTextQuality: return &textQuality;
    case kTextOverview: return &textResults;
    case kCharPosition: return &charPosition;
    case kCharQuality: return &charQuality;
    case kCharOverview: return &charResults;
    default: return nullptr;
  }
}

void YAccOCVFrame::ShowDialog(ui::CtrlId toggle, bool show) {
  ui::Form* dlg = DialogOfToggle(toggle);
  if (!dlg) return;
  dlg->ShowWindow(show);
  // A dialog being hidden needs no new content, so the filling below is skipped.
  if (!show) return;
  // Hidden dialogs are not kept up to date: they are filled as they appear.
  if (auto* results = dynamic_cast<YAccOCVResultsDlg*>(dlg)) {
    results->Refresh();
  } else if (auto* t = dynamic_cast<YAccOCVSelectionDlg<YOCVText>*>(dlg)) {
    t->UpdateFromSelection();
  } else if (auto* c = dynamic_cast<YAccOCVSelectionDlg<YOCVChar>*>(dlg)) {
    c->UpdateFromSelection();
  }
}

// Called after an inspection and when results are refreshed; the flags let a caller leave out the
// kind that has not changed.
void YAccOCVFrame::RefreshSelectionDialogs(bool texts, bool chars) {
  if (texts) {
    textPosition.UpdateFromSelection();
    textQuality.UpdateFromSelection();
  }
  if (chars) {
    charPosition.UpdateFromSelection();
    charQuality.UpdateFromSelection();
  }
}

// Uses the current step, while SelectInside leaves the step to its caller.
void YAccOCVFrame::Deselect(const RECT& r) { Select(learnStep, r, true); }

void YAccOCVFrame::SelectInside(int state, const RECT& r) { Select(state, r, false); }

// Applies a rectangle to the items that matter at the given step. Steps 4 and 5 work on the
// template being built, 6 and 7 on the texts and characters found in the sample.
void YAccOCVFrame::Select(int state, const RECT& r, bool deselect) {
  // Deselecting toggles the selected items; selecting toggles any item.
  const Y_SELECTION_MODE mode = deselect ? Y_SELECTED_TRUE : Y_SELECTED_ANY;
  // A click without dragging has equal edges and would give an empty rectangle. With left and
  // right both at 40 the width becomes 1, so the item under the pointer is still hit.
  const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
  switch (state) {
    case 4:
      // Objects and characters are both toggled here, since this step groups the one into the
      // other. Step 5 does the same with characters and texts.
      m_Ocv.SelectTemplateObjects(r.left, r.top, w, h, mode);
      m_Ocv.SelectTemplateChars(r.left, r.top, w, h, mode);
      break;
    case 5:
      m_Ocv.SelectTemplateChars(r.left, r.top, w, h, mode);
      m_Ocv.SelectTemplateTexts(r.left, r.top, w, h, mode);
      break;
    case 6:
    case 7:
      // The edits made for the old selection are recorded before it changes.
      if (YAccOCVGlobalParametersPage* p = InspectPage()) p->RecordSelectionParameters();
      m_Ocv.SelectSampleTexts(r.left, r.top, w, h, mode);
      // Characters are matched in any text, so they can be picked on their own without their text
      // being selected.
      m_Ocv.SelectSampleTextsChars(r.left, r.top, w, h, Y_SELECTED_ANY, mode);
      break;
    default: break;
  }
}

// Renews the result lists and the parameter dialogs together, so that they describe the same
// selection.
void YAccOCVFrame::RefreshResults() {
  textResults.UpdateResults();
  charResults.UpdateResults();
  RefreshSelectionDialogs(true, true);
}

void YAccOCVFrame::DrawModel(HDC dc, float zoom, float panX, float panY, const OcvPens& pens) {
  // Selected items green, the others red: objects and texts solid,
  // characters dotted.
  auto with = [&](HPEN pen, auto draw) {
    SelectObject(dc, pen);
    draw();
  };
  const float z = zoom;
  // Draws what the step is about, the template at 4 and 5 and the inspected sample at 6 and 7. At
  // the other steps nothing is drawn over the image.
  switch (learnStep) {
    case 4:
      if (showObjects) {
        with(pens.selected, [&] { m_Ocv.DrawTemplateObjects(dc, Y_SELECTED_TRUE, z, z, panX, panY); });
        with(pens.unselected, [&] { m_Ocv.DrawTemplateObjects(dc, Y_SELECTED_FALSE, z, z, panX, panY); });
      }
      with(pens.selectedDotted, [&] { m_Ocv.DrawTemplateChars(dc, Y_SELECTED_TRUE, z, z, panX, panY); });
      with(pens.unselectedDotted, [&] { m_Ocv.DrawTemplateChars(dc, Y_SELECTED_FALSE, z, z, panX, panY); });
      break;
    case 5:
      // Characters are drawn before the texts, so the solid lines of a text lie on top where the
      // two coincide.
      with(pens.selectedDotted, [&] { m_Ocv.DrawTemplateChars(dc, Y_SELECTED_TRUE, z, z, panX, panY); });
      with(pens.unselectedDotted, [&] { m_Ocv.DrawTemplateChars(dc, Y_SELECTED_FALSE, z, z, panX, panY); });
      with(pens.selected, [&] { m_Ocv.DrawTemplateTexts(dc, Y_SELECTED_TRUE, z, z, panX, panY); });
      with(pens.unselected, [&] { m_Ocv.DrawTemplateTexts(dc, Y_SELECTED_FALSE, z, z, panX, panY); });
      break;
    case 6:
    case 7:
      // From here on both kinds of frame follow the user's view commands, so either can be hidden
      // to see the image beneath.
      if (showChars) {
        with(pens.selectedDotted, [&] { m_Ocv.DrawTextsChars(dc, Y_SELECTED_ANY, Y_SELECTED_TRUE, z, z, panX, panY); });
        with(pens.unselectedDotted,
             [&] { m_Ocv.DrawTextsChars(dc, Y_SELECTED_ANY, Y_SELECTED_FALSE, z, z, panX, panY); });
      }
      if (showTexts) {
        with(pens.selected, [&] { m_Ocv.DrawTexts(dc, Y_SELECTED_TRUE, z, z, panX, panY); });
        with(pens.unselected, [&] { m_Ocv.DrawTexts(dc, Y_SELECTED_FALSE, z, z, panX, panY); });
      }
      break;
    default: break;
  }
}

// Stores a factory in the slot for this tool; no frame is made until it is called. The name given
// then becomes the variable name in the recorded scripts.
void RegisterOcvTool(YAccApp& app) {
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::Ocv)] =
      [](YAccApp& a, const std::string& name) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccOCVFrame>(a, name);
  };
}

}  // namespace lumarix::frontend
