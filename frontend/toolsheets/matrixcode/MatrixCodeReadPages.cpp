// The matrix-code tool's Read, Print Quality and Advanced pages: reading
// with the learnt model, the skew and scale search, reader files, grades
// and thresholds.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "MessageBox.h"
#include "YError.h"
#include "YUnits.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/matrixcode/MatrixCodePages.h"
#include "toolsheets/matrixcode/MatrixCodeTool.h"

namespace lumarix::frontend {
using opchoice::IsImageDocOpen;
using namespace mxcctl;
using namespace mxcpage;
using ui::Kind;

namespace {

// Pairs of description and pattern separated by bars, ended by a double bar. Load and Save As both
// use it, so the two dialogs offer the same file types.
constexpr const char* kMatrixFilter = "OrvaMatrixCode Template Files (*.MXC) |*.MXC| All Files (*.*) |*.*||";
// ApplyChangedSettings writes the same text out for its skew message, so a change of wording has
// to be made in both places.
constexpr const char* kReadCaption = "Error while performing YMatrixCode ReadSymbol !";

// The Read page's fields in the order of their change flags.
constexpr ui::CtrlId kFields[8] = {kSkewBias,  kSkewTolerance,  kSkewCount,  kSkewStep,
                                   kScaleBias, kScaleTolerance, kScaleCount, kScaleStep};
// Positions in kFields and m_Changed. The float table in TakeMembers follows the same order, so a
// new or moved entry has to be changed in all of these together.
enum Field { kBias, kTolerance, kCount, kStep, kSBias, kSTolerance, kSCount, kSStep };

// Starts from the common image page and fills the right column from top to bottom: skew, scale,
// model. The positions are fixed numbers, so a taller group means moving the ones below it by
// hand.
ui::DialogTemplate ReadTemplate() {
  ui::DialogTemplate t{296, "Read", {0, 0, kPageWidth, kPageHeight}, {}};
  t.controls = ImagePageControls(kWithInsertIntoScript | kWithExecute, "Execute");
  AddResultControls(t.controls, kReadText);
  // One label with a right-aligned edit 44 units further on; the label sits 2 units lower to line
  // up with the edit's text. For row(12, "Count", kSkewCount, kRight + 86) the label starts at 242
  // and the edit covers 286 to 320, just inside the group that ends at 322.
  auto row = [&](int y, const char* label, ui::CtrlId id, int x) {
    t.controls.push_back({0, Kind::Static, label, {x, y + 2, 44, 8}});
    t.controls.push_back({id, Kind::Edit, "", {x + 44, y, 34, 12}, ui::kStyleRight});
  };
  // This group has an id of its own because UpdateAngleUnitLabel rewrites its caption when the
  // angle unit differs from degrees. The scale group's caption is fixed and needs none.
  t.controls.push_back({kSkewGroup, Kind::Group, "Skew (Deg)", {kRight, 0, 166, 44}});
  row(12, "Bias", kSkewBias, kRight + 4);
  row(28, "Tolerance", kSkewTolerance, kRight + 4);
  row(12, "Count", kSkewCount, kRight + 86);
  row(28, "Step", kSkewStep, kRight + 86);
  t.controls.push_back({0, Kind::Group, "Scale", {kRight, 48, 166, 44}});
  row(60, "Bias (%)", kScaleBias, kRight + 4);
  row(76, "Tolerance (%)", kScaleTolerance, kRight + 4);
  row(60, "Count", kScaleCount, kRight + 86);
  row(76, "Step (%)", kScaleStep, kRight + 86);
  // The path is read-only: it is filled by LoadModel and SaveModelAs after the library has
  // accepted the file, so it names the last model really loaded or saved.
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Model", {kRight, 96, 166, 56}},
          {kModelPath, Kind::Edit, "", {kRight + 6, 108, 154, 22}, ui::kStyleMultiLine | ui::kStyleReadOnly},
          {kLoad, Kind::Button, "Load", {kRight + 6, 134, 50, 14}},
          {kSaveAs, Kind::Button, "Save As...", {kRight + 62, 134, 50, 14}},
      });
  return t;
}

// The result fields are read-only and are filled by UpdateControls. What the user can change here
// is the check box and three of the cell dimensions, and both wait for Apply.
ui::DialogTemplate QualityTemplate() {
  ui::DialogTemplate t{501, "Print Quality", {0, 0, kPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(0, "", kPageHeight);
  t.controls.push_back({kEnableCheck, Kind::Check, "Enable Check", {8, 6, 100, 10}});
  t.controls.push_back({0, Kind::Group, "Quality", {4, 20, 200, 104}});
  t.controls.push_back({0, Kind::Static, "Value", {110, 30, 40, 8}, ui::kStyleCenter});
  t.controls.push_back({0, Kind::Static, "Grade", {156, 30, 40, 8}, ui::kStyleCenter});
  const struct {
    const char* label;
    ui::CtrlId value, grade;
  } rows[] = {{"Symbol Contrast", kContrastValue, kContrastGrade},
              {"Print Growth", kGrowthValue, kGrowthGrade},
              {"Axial Non-uniformity", kAxialValue, kAxialGrade},
              {"Unused Error Correction", kUecValue, kUecGrade}};
  int y = 42;
  // Four rows 16 units apart, at 42, 58, 74 and 90. The loop leaves y at 106, from which the
  // overall grade is placed, its edit ending at 120 inside the group that ends at 124.
  for (const auto& r : rows) {
    t.controls.push_back({0, Kind::Static, r.label, {10, y + 2, 96, 8}});
    t.controls.push_back({r.value, Kind::Edit, "", {110, y, 40, 12}, ui::kStyleReadOnly | ui::kStyleRight});
    t.controls.push_back({r.grade, Kind::Edit, "", {156, y, 40, 12}, ui::kStyleReadOnly | ui::kStyleCenter});
    y += 16;
  }
  // The overall result has a grade but no value, which is why UpdateControls passes 0 as its value
  // control.
  t.controls.push_back({0, Kind::Static, "Overall", {10, y + 4, 96, 8}});
  t.controls.push_back({kOverallGrade, Kind::Edit, "", {156, y + 2, 40, 12}, ui::kStyleReadOnly | ui::kStyleCenter});
  t.controls.push_back({0, Kind::Group, "Cell Dimension", {210, 20, 116, 104}});
  // The measured dimension is a result and cannot be typed; the other three are the limits that
  // OnApply hands to SetPrintGrowthRange.
  const struct {
    const char* label;
    ui::CtrlId id;
    unsigned style;
  } cells[] = {{"Measured", kGrowthMeasured, ui::kStyleReadOnly},
               {"Minimum", kGrowthMinimum, 0},
               {"Nominal", kGrowthNominal, 0},
               {"Maximum", kGrowthMaximum, 0}};
  y = 34;
  for (const auto& c : cells) {
    t.controls.push_back({0, Kind::Static, c.label, {216, y + 2, 50, 8}});
    t.controls.push_back({c.id, Kind::Edit, "", {270, y, 50, 12}, c.style | ui::kStyleRight});
    y += 20;
  }
  t.controls.push_back({kApply, Kind::Button, "Apply", {8, kPageHeight - 20, 50, 14}});
  return t;
}

// The group style on the first radio button of each set and again on the edit after it separates
// the two sets, so a location mode and a reading mode can be selected at the same time.
ui::DialogTemplate MxcReadAdvancedTemplate() {
  ui::DialogTemplate t{500, "Advanced", {0, 0, kPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithExecute, "Execute", kPageHeight);
  t.controls.insert(t.controls.end(),
                    {
                        {0, Kind::Group, "Location Threshold", {4, 4, 158, 72}},
                        {kLocAbsolute, Kind::Radio, "Absolute", {10, 16, 70, 10}, ui::kStyleGroup},
                        {kLocMinResidue, Kind::Radio, "Minimum Residue", {10, 30, 80, 10}},
                        {kLocReadTime, Kind::Radio, "Read Time", {10, 44, 70, 10}},
                        {kLocThreshold, Kind::Edit, "", {100, 14, 40, 12}, ui::kStyleRight | ui::kStyleGroup},
                        {0, Kind::Group, "Reading Threshold", {166, 4, 158, 72}},
                        {kReadAbsolute, Kind::Radio, "Absolute", {172, 16, 70, 10}, ui::kStyleGroup},
                        {kReadMinResidue, Kind::Radio, "Minimum Residue", {172, 30, 80, 10}},
                        {kReadReadTime, Kind::Radio, "Read Time", {172, 44, 70, 10}},
                        {kReadThreshold, Kind::Edit, "", {262, 14, 40, 12}, ui::kStyleRight | ui::kStyleGroup},
                        {kImproveConnexity, Kind::Check, "Improve Connexity", {10, 86, 100, 10}},
                        {0, Kind::Static, "Cell Filling (%)", {10, 104, 70, 8}},
                        {kCellFilling, Kind::Edit, "", {84, 102, 40, 12}, ui::kStyleRight},
                    });
  return t;
}

// A skew angle's upper bound in the current unit, and how the message names it.
void SkewLimit(float& limit, const char*& text) {
  // Each bound lies slightly above the number in the message, so that a tolerance typed exactly at
  // the limit still passes after rounding to float: 180 is compared with 180.1, Pi with 3.1416.
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS:
      limit = 0.501f;
      text = "0.5";
      break;
    case Y_ANGLE_UNIT_RADIANS:
      limit = 3.1416f;
      text = "Pi";
      break;
    case Y_ANGLE_UNIT_GRADES:
      limit = 200.1f;
      text = "200";
      break;
    // Degrees, and whatever unit has no case above.
    default:
      limit = 180.1f;
      text = "180";
      break;
  }
}

// Goes through a 64-bit integer so that the whole unsigned range can be checked before the cast:
// 4294967295 is taken, 4294967296 and -1 are refused. On failure `out` keeps its old value.
bool ReadUnsignedField(const ui::Control& c, unsigned& out) {
  bool ok = false;
  const long long v = c.GetInt(&ok);
  if (!ok || v < 0 || v > 0xFFFFFFFFLL) return false;
  out = static_cast<unsigned>(v);
  return true;
}

}  // namespace

// ---- Read --------------------------------------------------------------------------

YAccMatrixReadPage::YAccMatrixReadPage(YAccApp& app, YAccMatrixFrame& frame)
    : YAccMatrixImagePage(app, frame, ReadTemplate()) {}

// The base page is set up first. ResetChangeFlags then loads the members from the tool, which
// ShowMembers needs further down to fill the fields.
void YAccMatrixReadPage::InitPage() {
  YAccMatrixImagePage::InitPage();
  ResetChangeFlags();
  // The skew values can be fractions and the bias negative, so they take the float filter. Counts
  // and the scale percentages are typed as whole numbers.
  for (ui::CtrlId id : {kSkewBias, kSkewTolerance, kSkewStep}) FloatFieldFilter(Ctrl(id));
  for (ui::CtrlId id : {kSkewCount, kScaleBias, kScaleTolerance, kScaleCount, kScaleStep}) SetUIntFilter(Ctrl(id));
  const std::pair<ui::CtrlId, const char*> tips[] = {
      {kSkewBias, "Central value of the skew range"},
      {kSkewTolerance, "Half of the allowed rotation amplitude (centered around the bias value)."},
      {kSkewCount, "Number of skew values tried in the skew range."},
      {kSkewStep, "Skew increment used while sweeping the skew range."},
      {kScaleBias, "Scaling Bias."},
      {kScaleTolerance, "Scaling Tolerance"},
      {kScaleCount, "Scaling Count"},
      {kScaleStep, "Scaling Step"},
      {kModelPath, "Model Path and Filename"},
      {kLoad, "Load Model"},
      {kSaveAs, "Save Current Model"},
      {kReadText, "Decoded symbol data"},
      {kErrorsCorrected, "Number of errors that were detected and corrected while decoding th symbol."},
  };
  for (const auto& [id, tip] : tips) AddToolTip(id, tip);
  // The id is captured by value because one handler serves all eight fields and OnField finds the
  // setting from it.
  for (ui::CtrlId id : kFields) {
    On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnField(id); });
  }
  On(kLoad, ui::Notice::Clicked, [this](ui::Event&) { LoadModel(); });
  On(kSaveAs, ui::Notice::Clicked, [this](ui::Event&) { SaveModelAs(); });
  // Set before the label is updated, because UpdateAngleUnitLabel does nothing on a page that is
  // not initialised.
  m_Initialised = true;
  // The reader's search settings from the start.
  ShowMembers();
  UpdateAngleUnitLabel();
}

// Changes the caption only. The numbers in the skew fields are read again from the tool by
// UpdateControls, not here.
void YAccMatrixReadPage::UpdateAngleUnitLabel() {
  if (!Initialised()) return;
  const char* label = "Skew (Deg)";
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS: label = "Skew (Rev)"; break;
    case Y_ANGLE_UNIT_RADIANS: label = "Skew (Rad)"; break;
    case Y_ANGLE_UNIT_GRADES: label = "Skew (Grad)"; break;
    default: break;
  }
  Ctrl(kSkewGroup).SetText(label);
}

// Takes over the tool's current settings and overwrites the members. The scale values are
// fractions in the tool and percentages on the page, so a tolerance of 0.05 becomes 5; every way
// back to the tool divides by 100 again.
void YAccMatrixReadPage::LoadMembers() {
  YMatrixCode& code = m_Frame.Tool();
  m_SkewBias = code.GetSkewBias();
  m_SkewTolerance = code.GetSkewTolerance();
  m_SkewStep = code.GetSkewStep();
  m_SkewCount = code.GetSkewCount();
  m_ScaleBias = code.GetScaleBias() * 100;
  m_ScaleTolerance = code.GetScaleTolerance() * 100;
  m_ScaleStep = code.GetScaleStep() * 100;
  m_ScaleCount = code.GetScaleCount();
}

namespace {
// The settings' floats are shown in the default float format (six
// significant digits): the default skew tolerance of 0.04 revolutions reads
// "7.2" degrees, not the float's every digit.
std::string DefaultFloatText(float value) {
  // The longest text of a float in this format, such as -1.17549e-38, has 12 characters, so the
  // buffer holds it with room to spare.
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}
}  // namespace

// m_Updating makes OnField ignore the change notices raised by filling the fields. Without it the
// rounded texts would be written back into the tool and every setting would be flagged as changed.
void YAccMatrixReadPage::ShowMembers() {
  m_Updating = true;
  Ctrl(kSkewBias).SetText(DefaultFloatText(m_SkewBias));
  Ctrl(kSkewTolerance).SetText(DefaultFloatText(m_SkewTolerance));
  Ctrl(kSkewStep).SetText(DefaultFloatText(m_SkewStep));
  Ctrl(kSkewCount).SetInt(m_SkewCount);
  Ctrl(kScaleBias).SetText(DefaultFloatText(m_ScaleBias));
  Ctrl(kScaleTolerance).SetText(DefaultFloatText(m_ScaleTolerance));
  Ctrl(kScaleStep).SetText(DefaultFloatText(m_ScaleStep));
  Ctrl(kScaleCount).SetInt(m_ScaleCount);
  // A step has no use while its count is 0, so its field is locked then. OnField keeps the same
  // rule while the count is being typed.
  Ctrl(kSkewStep).SetReadOnly(m_SkewCount == 0);
  Ctrl(kScaleStep).SetReadOnly(m_ScaleCount == 0);
  m_Updating = false;
}

// Brings this page, then the Advanced and Print Quality pages, in line with the tool; each of them
// returns by itself if it is not initialised yet. The Learn page is not part of this, so LoadModel
// updates it separately.
void YAccMatrixReadPage::UpdateControls() {
  if (!Initialised()) return;
  LoadMembers();
  ShowMembers();
  if (YAccMatrixAdvancedPage* p = m_Frame.AdvancedPage()) p->UpdateControls();
  if (YAccMatrixQualityPage* p = m_Frame.QualityPage()) p->UpdateControls();
}

// Makes the tool's present state the one that later changes are counted from. The members are
// loaded but the fields are not redrawn; callers that need this call UpdateControls or ShowMembers
// too.
void YAccMatrixReadPage::ResetChangeFlags() {
  LoadMembers();
  for (bool& f : m_Changed) f = false;
  if (YAccMatrixAdvancedPage* p = m_Frame.AdvancedPage()) p->ResetChangeFlags();
}

// Each keystroke goes straight to the tool, so typing "12" sets 1 and then 12. An emptied field is
// skipped, which leaves the last value in the tool until something else is typed. The range of the
// skew tolerance is checked only at Execute, in ApplyChangedSettings.
void YAccMatrixReadPage::OnField(ui::CtrlId id) {
  if (m_Updating) return;
  ui::Control& c = Ctrl(id);
  const std::string text = c.Text();
  if (text.empty()) return;
  YMatrixCode& code = m_Frame.Tool();
  // Converted as far as the text goes, as it is typed.
  const float f = std::strtof(text.c_str(), nullptr);
  // Both conversions are made whatever the field is, and the switch uses the one that fits. Text
  // with no number yet, such as a lone "-", gives 0.
  const auto n = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
  // The search has no end test, so this method must be called only with an id from kFields.
  // InitPage registers it for exactly those.
  int index = 0;
  while (kFields[index] != id) ++index;
  switch (index) {
    case kBias: code.SetSkewBias(f); break;
    case kTolerance: code.SetSkewTolerance(f); break;
    // The count is read back so that the member holds what the tool kept. The float members are
    // not refreshed while typing; they wait for TakeMembers or LoadMembers.
    case kCount:
      code.SetSkewCount(n);
      m_SkewCount = code.GetSkewCount();
      Ctrl(kSkewStep).SetReadOnly(n == 0);
      break;
    case kStep: code.SetSkewStep(f); break;
    // The page shows percentages and the tool takes fractions: 105 is set as 1.05.
    case kSBias: code.SetScaleBias(f / 100); break;
    case kSTolerance: code.SetScaleTolerance(f / 100); break;
    case kSCount:
      code.SetScaleCount(n);
      m_ScaleCount = code.GetScaleCount();
      Ctrl(kScaleStep).SetReadOnly(n == 0);
      break;
    // The one index left here is kSStep.
    default: code.SetScaleStep(f / 100); break;
  }
  // The flag means "typed since the last reset", not "different": typing the old value again sets
  // it as well, and the setting is then applied and recorded at the next Execute.
  m_Frame.SetModified();
  m_Changed[index] = true;
}

// Reads all eight fields into the members before an Execute and stops with a message at the first
// one that is no number. Fields before that one have then already been taken over, but the tool
// has not been touched.
bool YAccMatrixReadPage::TakeMembers() {
  // A null entry marks a count, which is read as an unsigned integer instead: index 2 goes to
  // m_SkewCount and index 6 to m_ScaleCount.
  float* floats[8] = {&m_SkewBias,  &m_SkewTolerance,  nullptr, &m_SkewStep,
                      &m_ScaleBias, &m_ScaleTolerance, nullptr, &m_ScaleStep};
  for (int i = 0; i < 8; ++i) {
    const bool ok = floats[i] ? ReadFloatField(Ctrl(kFields[i]), *floats[i])
                              : ReadUnsignedField(Ctrl(kFields[i]), i == kCount ? m_SkewCount : m_ScaleCount);
    if (!ok) {
      // What the framework's data exchange says of a field that is no number.
      m_App.GetPrompts().Ask("OrvaAccess", floats[i] ? "Please enter a number." : "Please enter an integer.",
                             platform::kMbOk | platform::kMbIconExclamation);
      return false;
    }
  }
  return true;
}

// The error code is taken first and kept, so that the message box and the status cannot influence
// the text shown at the end. A code without a status of its own opens the internal error box and
// leaves the overlay status as it was.
void YAccMatrixReadPage::ShowFailure(const char* caption, bool executed) {
  const Y_ERRORS error = YGetError();
  const int status = FailureStatus(error, false);
  if (status == 0) {
    InternalError(m_App, caption, true);
  } else {
    MatrixCodeStatus() = status;
  }
  (void)executed;
  SetResultColour(kReadText, RGB(255, 0, 0));
  Ctrl(kReadText).SetText(YGetErrorText(error));
}

// The order of the three tests matters: ApplyChangedSettings works on the members that TakeMembers
// has just filled. Each step reports its own problem, so a failure simply ends the Execute.
void YAccMatrixReadPage::OnExecute() {
  if (!CheckSource() || !TakeMembers() || !ApplyChangedSettings()) return;
  YMatrixCode& code = m_Frame.Tool();
  // The buffer starts as zeros and the call is given one byte less than its size, so a text that
  // fills all 1023 characters is still followed by a zero.
  char text[1024] = {};
  StartTiming();
  code.ReadSymbol(Image(), text, 1023);
  StopTiming("YMatrixCode ReadSymbol");
  // Codes from 1000 upwards count as a failed reading here and in ReadSymbol; lower ones are
  // treated as success. After a failure the change flags stay set, so the settings are still
  // recorded with the next reading that succeeds.
  if (YGetError() >= 1000) {
    ShowFailure("YAccMatrixReadPage::OnExecute()", true);
    Ctrl(kErrorsCorrected).SetInt(code.GetNumErrors());
    m_Source.doc->RefreshViews();
    UpdateControls();
    return;
  }
  MatrixCodeStatus() = 8;
  SetResultColour(kReadText, RGB(0, 0, 0));
  // Has to come before ResetChangeFlags below, which clears the flags and replaces the remembered
  // thresholds that RecordRead compares with. It also precedes UpdateControls, which reloads the
  // members used in the scale lines.
  if (InsertIntoScript()) RecordRead();
  Ctrl(kReadText).SetText(text);
  Ctrl(kErrorsCorrected).SetInt(code.GetNumErrors());
  UpdateControls();
  m_Source.doc->RefreshViews();
  // The flags are cleared whether or not script lines were inserted, so the next recording covers
  // only what is changed after this reading.
  ResetChangeFlags();
}

// The changed settings applied again, with their checks; a refused one
// ends the Execute and keeps every flag.
bool YAccMatrixReadPage::ApplyChangedSettings() {
  // Settings that come before a refused one have already been set in the tool when the method
  // returns false; nothing is rolled back.
  YMatrixCode& code = m_Frame.Tool();
  if (m_Changed[kBias]) code.SetSkewBias(m_SkewBias);
  if (m_Changed[kTolerance]) {
    // The bound depends on the library's angle unit. In radians a tolerance of 3.2 exceeds 3.1416
    // and is refused with "[0...Pi]", while in degrees the same number passes.
    float limit = 180.1f;
    const char* text = "180";
    SkewLimit(limit, text);
    if (m_SkewTolerance < 0 || m_SkewTolerance > limit) {
      ErrorBox("Error while performing YMatrixCode ReadSymbol !",
               std::string("The skew tolerance must be a value in range [0...") + text + "].");
      return false;
    }
    code.SetSkewTolerance(m_SkewTolerance);
  }
  if (m_Changed[kCount]) code.SetSkewCount(m_SkewCount);
  if (m_Changed[kStep]) code.SetSkewStep(m_SkewStep);
  if (m_Changed[kSBias]) code.SetScaleBias(m_ScaleBias / 100);
  if (m_Changed[kSTolerance]) code.SetScaleTolerance(m_ScaleTolerance / 100);
  if (m_Changed[kSCount]) code.SetScaleCount(m_ScaleCount);
  if (m_Changed[kSStep]) code.SetScaleStep(m_ScaleStep / 100);
  // Without an Advanced page there is nothing more to check, and that counts as success.
  YAccMatrixAdvancedPage* adv = m_Frame.AdvancedPage();
  return adv == nullptr || ApplyAdvancedSettings(*adv);
}

// The Advanced page's cell filling and absolute thresholds, as typed there.
bool YAccMatrixReadPage::ApplyAdvancedSettings(YAccMatrixAdvancedPage& adv) {
  // The checks run in the order cell filling, reading threshold, location threshold. A refusal
  // leaves the earlier ones set and ends the Execute before the reading.
  YMatrixCode& code = m_Frame.Tool();
  if (adv.cellFillingChanged) {
    // Kept in percent on the page and set as a fraction: 75 becomes 0.75.
    if (adv.cellFilling < 10 || adv.cellFilling > 100) {
      ErrorBox(kReadCaption, "The cell filling must be a value in range [10%...100%].");
      return false;
    }
    code.SetCellFilling(adv.cellFilling / 100);
  }
  long long v = 0;
  // The mode is looked up now, not when the number was typed: a threshold typed before switching
  // to an automatic mode is ignored. TypedThreshold refuses negative numbers and text that is no
  // number, and the test here adds the upper end, so the cast below cannot change the value.
  if (adv.readingThresholdChanged && code.GetReadingThresholdMode() == MXC_ABSOLUTE) {
    if (!adv.TypedThreshold(false, v) || v > 255) {
      ErrorBox(kReadCaption, "The reading threshold must be a value in range [0...255].");
      return false;
    }
    code.SetReadingThreshold(static_cast<unsigned>(v));
  }
  if (adv.locationThresholdChanged && code.GetLocationThresholdMode() == MXC_ABSOLUTE) {
    if (!adv.TypedThreshold(true, v) || v > 255) {
      ErrorBox(kReadCaption, "The location threshold must be a value in range [0...255].");
      return false;
    }
    code.SetLocationThreshold(static_cast<unsigned>(v));
  }
  return true;
}

// The reading's lines: the changed settings, then the call and, with the
// print quality on, its grade.
void YAccMatrixReadPage::RecordRead() {
  // Works from the flags and remembered values, so it must run after a successful reading and
  // before ResetChangeFlags. Every line is produced in a C++ and a Visual Basic form from the same
  // arguments.
  YMatrixCode& code = m_Frame.Tool();
  YAccMatrixAdvancedPage* adv = m_Frame.AdvancedPage();
  const Code name{m_Frame.variableName};
  auto rec = [this](const RecordedLines& lines) { m_App.Record(lines); };
  if (adv) RecordThresholds(*adv);
  // Skew values are written with two decimals as the tool holds them: 7.2 degrees gives
  // SetSkewBias(7.20f) in C++ and SkewBias = 7.20 in Visual Basic.
  if (m_Changed[kBias]) rec(RecordedCall<"%s.SetSkewBias(%3.2ff)", "%s.SkewBias = %3.2f">(name, code.GetSkewBias()));
  if (m_Changed[kTolerance]) {
    rec(RecordedCall<"%s.SetSkewTolerance(%3.2ff)", "%s.SkewTolerance = %3.2f">(name, code.GetSkewTolerance()));
  }
  // With a count of 0 the step is locked on the page and has no effect worth recording, so its
  // line is left out. The scale step follows the same rule.
  if (m_Changed[kStep] && m_SkewCount != 0) {
    rec(RecordedCall<"%s.SetSkewStep(%3.2ff)", "%s.SkewStep = %3.2f">(name, code.GetSkewStep()));
  }
  if (m_Changed[kCount]) rec(RecordedCall<"%s.SetSkewCount(%ld)", "%s.SkewCount = %ld">(name, code.GetSkewCount()));
  // The scale lines use the percentage members and leave the division to the script: 105 is
  // recorded as SetScaleBias(105.f / 100.f).
  if (m_Changed[kSBias]) {
    rec(RecordedCall<"%s.SetScaleBias(%.0f.f / 100.f)", "%s.ScaleBias = %.0f / 100">(name, m_ScaleBias));
  }
  if (m_Changed[kSTolerance]) {
    rec(RecordedCall<"%s.SetScaleTolerance(%.0f.f / 100.f)", "%s.ScaleTolerance = %.0f / 100">(name, m_ScaleTolerance));
  }
  if (m_Changed[kSStep] && m_ScaleCount != 0) {
    rec(RecordedCall<"%s.SetScaleStep(%.0f.f / 100.f)", "%s.ScaleStep = %.0f / 100">(name, m_ScaleStep));
  }
  if (m_Changed[kSCount]) {
    rec(RecordedCall<"%s.SetScaleCount(%ld)", "%s.ScaleCount = %ld">(name, code.GetScaleCount()));
  }
  if (adv && adv->cellFillingChanged) {
    rec(RecordedCall<"%s.SetCellFilling(%.0f.f / 100.f)", "%s.CellFilling = %.0f / 100">(name, adv->cellFilling));
  }
  // The check box writes to the tool as soon as it is clicked, so the tool has the current state
  // and the page only needs to say that it was clicked.
  if (adv && adv->connexityChanged) {
    const int on = code.GetImproveConnexity() ? 1 : 0;
    rec(RecordedCall<"%s.SetImproveConnexity(%s)", "%s.ImproveConnexity = %s">(
        name, Enumerator{BoolToCppText(on), BoolToVbText(on)}));
  }
  // The text variable has to be declared before the ReadSymbol line that uses it.
  m_App.Declare(ScriptVariable::MatrixCodeText);
  // sizeof counts bytes, and the room kept free is for the terminating zero: two bytes with wide
  // characters, one otherwise. The Visual Basic line is the same in both cases.
  if (m_App.options.unicodeScript) {
    rec(RecordedCall<"%s.ReadSymbol(&%s, szMatrixCodeText, sizeof(szMatrixCodeText)- 2)",
                     "%s.ReadSymbol %s.Object, szMatrixCodeText(1023)">(name, Code{SourceName()}));
  } else {
    rec(RecordedCall<"%s.ReadSymbol(&%s, szMatrixCodeText, sizeof(szMatrixCodeText)- 1)",
                     "%s.ReadSymbol %s.Object, szMatrixCodeText(1023)">(name, Code{SourceName()}));
  }
  // Initialised() is asked before the check box is touched, because a page that was never set up
  // has no state to read. The grade is added as a comment line, not as a recorded call.
  if (YAccMatrixQualityPage* q = m_Frame.QualityPage(); q && q->Initialised() && q->Ctrl(kEnableCheck).Check()) {
    m_App.Comment(
        RecordedText<"un32PrintQualityGrade= %s.GetOverallGrade()", "lngPrintQualityGrade= %s.GetOverallGrade()">(
            name));
  }
}

// The threshold modes and values, against what the Advanced page last kept.
void YAccMatrixReadPage::RecordThresholds(const YAccMatrixAdvancedPage& adv) {
  // The remembered values date from the last ResetChangeFlags, so only the net difference since
  // then is recorded; a mode switched there and back leaves no line.
  YMatrixCode& code = m_Frame.Tool();
  const Code name{m_Frame.variableName};
  auto rec = [this](const RecordedLines& lines) { m_App.Record(lines); };
  // The line formats are template arguments and cannot be passed as ordinary parameters, so each
  // threshold hands in two small functions that build its lines.
  auto thresholdLines = [&](MXC_THRESHOLD_MODES mode, MXC_THRESHOLD_MODES remembered, unsigned value,
                            unsigned rememberedValue, auto modeLine, auto valueLine) {
    // Indexed by the mode's number, so the order must match the enumeration. The range test below
    // keeps any other mode from reading past the table.
    const Enumerator names[3] = {
        {"MXC_ABSOLUTE", "yMxcAbsolute"}, {"MXC_MIN_RESIDUE", "yMxcMinResidue"}, {"MXC_READ_TIME", "yMxcReadTime"}};
    if (mode != remembered && mode >= 0 && mode <= 2) rec(modeLine(names[mode]));
    // A value matters only in absolute mode. Going from absolute 100 to 120 records the value
    // alone; going from an automatic mode to absolute records the mode and then the value, even if
    // the number is the same; going to an automatic mode records the mode alone.
    if (mode == MXC_ABSOLUTE && (remembered != MXC_ABSOLUTE || value != rememberedValue)) rec(valueLine(value));
  };
  thresholdLines(
      code.GetLocationThresholdMode(), adv.rememberedLocationMode, code.GetLocationThreshold(),
      adv.rememberedLocationThreshold,
      [&](const Enumerator& m) {
        return RecordedCall<"%s.SetLocationThresholdMode(%s)", "%s.LocationThresholdMode = %s">(name, m);
      },
      [&](unsigned v) { return RecordedCall<"%s.SetLocationThreshold(%ld)", "%s.LocationThreshold = %ld">(name, v); });
  thresholdLines(
      code.GetReadingThresholdMode(), adv.rememberedReadingMode, code.GetReadingThreshold(),
      adv.rememberedReadingThreshold,
      [&](const Enumerator& m) {
        return RecordedCall<"%s.SetReadingThresholdMode(%s)", "%s.ReadingThresholdMode = %s">(name, m);
      },
      [&](unsigned v) { return RecordedCall<"%s.SetReadingThreshold(%ld)", "%s.ReadingThreshold = %ld">(name, v); });
}

// The reading made without Execute, after loading a model, choosing another image or changing a
// threshold mode. It uses the settings already in the tool: the fields are not checked, nothing is
// timed or recorded, and the change flags stay as they are. Without an image it returns silently
// and leaves the old result on the page.
void YAccMatrixReadPage::ReadSymbol() {
  if (!Initialised()) return;
  YROIBW8* image = Image();
  if (image == nullptr) return;
  YMatrixCode& code = m_Frame.Tool();
  char text[1024] = {};
  YOk();
  code.ReadSymbol(image, text, 1024);
  if (YGetError() >= 1000) {
    ShowFailure("YAccMatrixReadPage::ReadSymbol()", false);
  } else {
    SetResultColour(kReadText, RGB(0, 0, 0));
    Ctrl(kReadText).SetText(text);
    MatrixCodeStatus() = 8;
  }
  // Done after success and failure alike. UpdateControls also passes the new print quality results
  // on to the Print Quality page.
  Ctrl(kErrorsCorrected).SetInt(code.GetNumErrors());
  UpdateControls();
  m_Source.doc->RefreshViews();
}

// Cancelling the file dialog ends the method without touching the tool.
void YAccMatrixReadPage::LoadModel() {
  std::string path;
  if (!ChooseModelFile(m_App, false, kMatrixFilter, "MXC", "LastMatrixOpenPath", path)) return;
  YOk();
  m_Frame.Tool().Load(path.c_str());
  // The folder is remembered before the result is checked, so the next dialog opens there even if
  // the file turns out not to be a model.
  m_App.SetSetting("LastMatrixOpenPath", FolderOfPath(path));
  // A file that is not a reader is reported and leaves the tool as it was.
  if (LibraryFailed("Error while performing YMatrixCode Load !")) return;
  Ctrl(kModelPath).SetText(path);
  Record(RecordedCall<"%s.Load(\"%s\")", "%s.Load \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  // The loaded model brings its own settings. The flags are reset so that changes made to the
  // previous model are not applied or recorded on top of it, then the pages are refreshed and the
  // current image is read with the new model.
  ResetChangeFlags();
  UpdateControls();
  ReadSymbol();
  if (YAccMatrixLearnPage* p = m_Frame.LearnPage()) p->UpdateControls();
}

// Returns true only when the file has been written. Cancelling and a library error both return
// false and leave the frame marked as modified, so a caller can tell that the changes are not
// saved yet.
bool YAccMatrixReadPage::SaveModelAs() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kMatrixFilter, "MXC", "LastMatrixOpenPath", path)) return false;
  YOk();
  m_Frame.Tool().Save(path.c_str());
  if (LibraryFailed("Error while performing YMatrixCode Save !")) return false;
  Record(RecordedCall<"%s.Save(\"%s\")", "%s.Save \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  m_Frame.modified = 0;
  Ctrl(kModelPath).SetText(path);
  return true;
}


// The status is set to 1 before the reading so that the reading can replace it with its own
// outcome. If nothing is read, the 1 stays. The other pages receive the selection last.
void YAccMatrixReadPage::SelectionChanged(ui::CtrlId trigger, bool changed) {
  if (trigger != opctl::kSourceList) MatrixCodeStatus() = 1;
  if (changed) ReadSymbol();
  HandTo(m_Frame.LearnPage());
  HandTo(m_Frame.AutoReadPage());
}

// The new source must be stored before ReadSymbol, which fetches the image through the page's
// source.
void YAccMatrixReadPage::SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) {
  Take(doc, entry, image);
  if (Usable(doc)) ActivateDocFrame(*doc);
  ReadSymbol();
}

// The base class may put another document in place of one that has gone. The old pointer is kept
// only for comparison and is never followed, so it does no harm if that document no longer exists.
void YAccMatrixReadPage::UpdateImageLists() {
  if (!Initialised()) return;
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  UpdateFileButtons();
  if (m_Source.doc != nullptr && m_Source.doc != before) {
    MatrixCodeStatus() = 1;
    m_Source.doc->SetMatrixCodeDisplay(1);
    // A new document is read at once only while this page is in front; otherwise just its display
    // and status are prepared.
    if (IsActivePage()) ReadSymbol();
  }
  HandTo(m_Frame.LearnPage());
}


// Moving the region does not start a reading; it only sets the status back from the last outcome.
void YAccMatrixReadPage::RegionMoved() { MatrixCodeStatus() = 1; }

// ---- Print Quality -----------------------------------------------------------------

YAccMatrixQualityPage::YAccMatrixQualityPage(YAccApp& app, YAccMatrixFrame& frame)
    : YAccToolPage(app, QualityTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// The page counts as initialised from the start, since UpdateControls at the end would otherwise
// return without filling anything. Apply stays disabled until the user changes something.
void YAccMatrixQualityPage::InitPage() {
  m_Initialised = true;
  Ctrl(kApply).Enable(false);
  for (ui::CtrlId id : {kGrowthMinimum, kGrowthNominal, kGrowthMaximum}) {
    FloatFieldFilter(Ctrl(id));
    // Unlike the Read page, typing here does not reach the tool. It only notes that the range
    // changed and enables Apply; OnApply then sets all three dimensions together.
    On(id, ui::Notice::Changed, [this, id](ui::Event&) {
      if (m_Updating) return;
      float v = 0;
      if (!ReadFloatField(Ctrl(id), v)) return;
      YMatrixCode& code = m_Frame.Tool();
      // Both sides are compared as text. If the tool holds 0.333 the field shows 0.33, and typing
      // 0.33 again is no change, while 0.34 enables Apply.
      const float held = id == kGrowthMinimum   ? code.GetMinimumPrintGrowth()
                         : id == kGrowthNominal ? code.GetNominalPrintGrowth()
                                                : code.GetMaximumPrintGrowth();
      // The edits show two decimals: the shown value counts as unchanged.
      if (FixedText(v, 2) == FixedText(held, 2)) return;
      m_RangeChanged = true;
      Ctrl(kApply).Enable(true);
    });
  }
  On(kEnableCheck, ui::Notice::Clicked, [this](ui::Event& e) {
    // UpdateControls also sets this box; only a click by the user may count as a change.
    if (e.origin != ui::Origin::User) return;
    m_CheckChanged = true;
    Ctrl(kApply).Enable(true);
  });
  On(kApply, ui::Notice::Clicked, [this](ui::Event&) { OnApply(); });
  UpdateControls();
}

// Takes everything from the tool, the three typed dimensions included. m_Updating keeps their
// handlers from treating the new texts as input.
void YAccMatrixQualityPage::UpdateControls() {
  if (!Initialised()) return;
  m_Updating = true;
  YMatrixCode& code = m_Frame.Tool();
  const bool on = code.GetCheckPrintQuality() != 0;
  Ctrl(kEnableCheck).SetCheck(on ? 1 : 0);
  const ui::CtrlId results[] = {kContrastValue, kContrastGrade, kGrowthValue, kGrowthGrade,  kAxialValue,
                                kAxialGrade,    kUecValue,      kUecGrade,    kOverallGrade, kGrowthMeasured};
  // With the check off, the results are blanked and greyed so that grades of an earlier reading do
  // not look current.
  for (ui::CtrlId id : results) {
    if (!on) Ctrl(id).SetText("");
    Ctrl(id).Enable(on);
  }
  Ctrl(kGrowthMinimum).SetText(FixedText(code.GetMinimumPrintGrowth(), 2));
  Ctrl(kGrowthNominal).SetText(FixedText(code.GetNominalPrintGrowth(), 2));
  Ctrl(kGrowthMaximum).SetText(FixedText(code.GetMaximumPrintGrowth(), 2));
  YAccMatrixReadPage* read = m_Frame.ReadPage();
  // The grades belong to a reading, so they are shown only when the check is on and the Read page
  // has a source document.
  if (on && read && read->Source().doc) {
    Ctrl(kGrowthMeasured).SetText(FixedText(code.GetMeasuredPrintGrowth(), 2));
    // Shows one result and turns both its fields red for grade F. A value id of 0 means that there
    // is a grade only, as for the overall result.
    auto show = [this](ui::CtrlId value, ui::CtrlId grade, float v, unsigned g) {
      const std::string letter = ConvertGrade2AlphaNumeric(m_App, g);
      const COLORREF colour = letter == "F" ? RGB(255, 0, 0) : RGB(0, 0, 0);
      Ctrl(grade).SetText(letter);
      Ctrl(grade).SetTextColour(colour);
      if (value != 0) {
        Ctrl(value).SetText(FixedText(v, 2));
        Ctrl(value).SetTextColour(colour);
      }
    };
    show(kContrastValue, kContrastGrade, code.GetSymbolContrast(), code.GetSymbolContrastGrade());
    show(kGrowthValue, kGrowthGrade, code.GetPrintGrowth(), code.GetPrintGrowthGrade());
    show(kAxialValue, kAxialGrade, code.GetAxialNonuniformity(), code.GetAxialNonuniformityGrade());
    show(kUecValue, kUecGrade, code.GetUnusedErrorCorrection(), code.GetUnusedErrorCorrectionGrade());
    show(0, kOverallGrade, 0, code.GetOverallGrade());
  }
  m_Updating = false;
}

// The check is set in the tool before anything is read, because the reading below has to run with
// the print quality already switched on to produce grades.
void YAccMatrixQualityPage::OnApply() {
  YMatrixCode& code = m_Frame.Tool();
  const int on = Ctrl(kEnableCheck).Check() ? 1 : 0;
  code.SetCheckPrintQuality(on);
  const Code name{m_Frame.variableName};
  if (m_CheckChanged) {
    YAccMatrixReadPage* read = m_Frame.ReadPage();
    // Switching on needs a new reading, which refreshes this page through the Read page's
    // UpdateControls. Switching off only has to clear the results.
    if (on && read) {
      read->ReadSymbol();
    } else {
      UpdateControls();
    }
    m_App.Record(RecordedCall<"%s.SetCheckPrintQuality(%s)", "%s.CheckPrintQuality= %s">(
        name, Enumerator{BoolToCppText(on), BoolToVbText(on)}));
    m_CheckChanged = false;
  }
  if (m_RangeChanged) {
    float lo = code.GetMinimumPrintGrowth(), mid = code.GetNominalPrintGrowth(), hi = code.GetMaximumPrintGrowth();
    ReadFloatField(Ctrl(kGrowthMinimum), lo);
    ReadFloatField(Ctrl(kGrowthNominal), mid);
    ReadFloatField(Ctrl(kGrowthMaximum), hi);
    YOk();
    code.SetPrintGrowthRange(lo, mid, hi);
    // The range is recorded only if the library accepted it. Either way the change is finished:
    // the flag is cleared and UpdateControls shows the range the tool really holds, which after a
    // refusal is the old one.
    if (!LibraryFailed("Error while performing SetPrintGrowthRange !")) {
      m_App.Record(RecordedCall<"%s.SetPrintGrowthRange(%.2f, %.2f, %.2f)", "%s.SetPrintGrowthRange %.2f, %.2f, %.2f">(
          name, double{lo}, double{mid}, double{hi}));
    }
    m_RangeChanged = false;
    UpdateControls();
  }
  m_Frame.SetModified();
  Ctrl(kApply).Enable(false);
}

// The fields are filled after ReadOnModelPage, so they show the tool as that call leaves it.
void YAccMatrixQualityPage::OnSetActive() {
  m_Frame.ReadOnModelPage();
  UpdateControls();
}

// ---- Advanced ----------------------------------------------------------------------

YAccMatrixAdvancedPage::YAccMatrixAdvancedPage(YAccApp& app, YAccMatrixFrame& frame)
    : YAccToolPage(app, MxcReadAdvancedTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// The two arrays list the buttons in the order of the mode numbers 0 to 2, because the loop index
// is cast to the mode. UpdateControls and the name table in RecordThresholds rely on the same
// order.
void YAccMatrixAdvancedPage::InitPage() {
  const char* const modeTips[3] = {"User specified threshold value.",
                                   "Automatic threshold determined (Minimum residue method).",
                                   "Automatic threshold determined (Symbol contrast)."};
  const ui::CtrlId loc[3] = {kLocAbsolute, kLocMinResidue, kLocReadTime};
  const ui::CtrlId rd[3] = {kReadAbsolute, kReadMinResidue, kReadReadTime};
  for (int i = 0; i < 3; ++i) {
    AddToolTip(loc[i], modeTips[i]);
    AddToolTip(rd[i], modeTips[i]);
    const auto mode = static_cast<MXC_THRESHOLD_MODES>(i);
    On(loc[i], ui::Notice::Clicked, [this, mode](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      SetMode(true, mode);
    });
    On(rd[i], ui::Notice::Clicked, [this, mode](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      SetMode(false, mode);
    });
  }
  AddToolTip(kLocThreshold, "Absolute threshold value.");
  AddToolTip(kReadThreshold, "Absolute threshold value.");
  AddToolTip(kImproveConnexity, "Improve Connexity");
  AddToolTip(kCellFilling, "Cell filling factor;");
  AddToolTip(opctl::kExecute, "Execute Operation");
  for (ui::CtrlId id : {kLocThreshold, kReadThreshold, kCellFilling}) SetUIntFilter(Ctrl(id));
  // Only marks the threshold as typed; the number is read from the field and checked when the Read
  // page executes. Outside absolute mode the field shows the tool's value, so a change there is
  // not input.
  On(kLocThreshold, ui::Notice::Changed, [this](ui::Event&) {
    if (m_Updating || m_Frame.Tool().GetLocationThresholdMode() != MXC_ABSOLUTE) return;
    locationThresholdChanged = true;
    m_Frame.SetModified();
  });
  On(kReadThreshold, ui::Notice::Changed, [this](ui::Event&) {
    if (m_Updating || m_Frame.Tool().GetReadingThresholdMode() != MXC_ABSOLUTE) return;
    readingThresholdChanged = true;
    m_Frame.SetModified();
  });
  // This setting goes to the tool at once, and the flag serves only to have it recorded with the
  // next Execute.
  On(kImproveConnexity, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    m_Frame.Tool().SetImproveConnexity(Ctrl(kImproveConnexity).Check() ? 1 : 0);
    connexityChanged = true;
    m_Frame.SetModified();
  });
  // Sent to the tool with each keystroke and read back, so cellFilling holds what the tool kept.
  // Typing "75" passes through 7, which is why the range of 10 to 100 is checked at Execute and
  // not here.
  On(kCellFilling, ui::Notice::Changed, [this](ui::Event&) {
    if (m_Updating) return;
    const std::string text = Ctrl(kCellFilling).Text();
    if (text.empty()) return;
    float v = 0;
    if (std::sscanf(text.c_str(), "%f", &v) != 1) return;
    m_Frame.Tool().SetCellFilling(v / 100);
    cellFilling = m_Frame.Tool().GetCellFilling() * 100;
    cellFillingChanged = true;
    m_Frame.SetModified();
  });
  m_Initialised = true;
}

// The mode is set before the image is read again, so the result shown belongs to the new mode.
void YAccMatrixAdvancedPage::SetMode(bool location, MXC_THRESHOLD_MODES mode) {
  YMatrixCode& code = m_Frame.Tool();
  if (location) {
    code.SetLocationThresholdMode(mode);
  } else {
    code.SetReadingThresholdMode(mode);
  }
  // Done here as well as in UpdateControls, because ReadSymbol returns before any update when
  // there is no image, and the field has to follow the mode even then.
  Ctrl(location ? kLocThreshold : kReadThreshold).SetReadOnly(mode != MXC_ABSOLUTE);
  if (YAccMatrixReadPage* p = m_Frame.ReadPage()) p->ReadSymbol();
  // Every mode change, "Absolute" included, is a change of the model.
  m_Frame.SetModified();
}

// False for a field that is missing, holds no number or is negative. `value` is written in each
// case, so callers must look at the result first; the upper limit is theirs to check.
bool YAccMatrixAdvancedPage::TypedThreshold(bool location, long long& value) const {
  const ui::Control* c = Find(location ? kLocThreshold : kReadThreshold);
  bool ok = false;
  value = c ? c->GetInt(&ok) : 0;
  return ok && value >= 0;
}

// m_Updating stops the edit handlers from marking thresholds and cell filling as changed while the
// tool's values are put into the fields.
void YAccMatrixAdvancedPage::UpdateControls() {
  if (!Initialised()) return;
  m_Updating = true;
  YMatrixCode& code = m_Frame.Tool();
  const MXC_THRESHOLD_MODES lm = code.GetLocationThresholdMode(), rm = code.GetReadingThresholdMode();
  const ui::CtrlId loc[3] = {kLocAbsolute, kLocMinResidue, kLocReadTime};
  const ui::CtrlId rd[3] = {kReadAbsolute, kReadMinResidue, kReadReadTime};
  for (int i = 0; i < 3; ++i) {
    // Compares the mode's number with the position in the array; a mode outside 0 to 2 leaves all
    // three buttons unchecked.
    Ctrl(loc[i]).SetCheck(lm == i);
    Ctrl(rd[i]).SetCheck(rm == i);
  }
  Ctrl(kLocThreshold).SetInt(code.GetLocationThreshold());
  Ctrl(kReadThreshold).SetInt(code.GetReadingThreshold());
  cellFilling = code.GetCellFilling() * 100;
  // The field shows whole percentages while cellFilling keeps the full value: a filling of 0.333
  // is shown as 33.
  Ctrl(kCellFilling).SetText(FixedText(cellFilling, 0));
  Ctrl(kImproveConnexity).SetCheck(code.GetImproveConnexity() ? 1 : 0);
  Ctrl(kLocThreshold).SetReadOnly(lm != MXC_ABSOLUTE);
  Ctrl(kReadThreshold).SetReadOnly(rm != MXC_ABSOLUTE);
  m_Updating = false;
}

// Touches no controls, so the Read page may call it before this page has been initialised. The
// remembered modes and thresholds are what RecordThresholds later compares with.
void YAccMatrixAdvancedPage::ResetChangeFlags() {
  YMatrixCode& code = m_Frame.Tool();
  rememberedLocationMode = code.GetLocationThresholdMode();
  rememberedReadingMode = code.GetReadingThresholdMode();
  rememberedLocationThreshold = code.GetLocationThreshold();
  rememberedReadingThreshold = code.GetReadingThreshold();
  cellFilling = code.GetCellFilling() * 100;
  cellFillingChanged = readingThresholdChanged = locationThresholdChanged = connexityChanged = false;
}

void YAccMatrixAdvancedPage::OnSetActive() {
  m_Frame.ReadOnModelPage();
  UpdateControls();
}

// Execute on this page is the Read page's Execute, so the Read page's fields are checked too and
// the result appears there.
void YAccMatrixAdvancedPage::Execute() {
  if (YAccMatrixReadPage* p = m_Frame.ReadPage()) p->OnExecute();
}

}  // namespace lumarix::frontend
