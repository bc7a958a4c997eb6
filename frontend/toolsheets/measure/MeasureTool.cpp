/*
 * Lets a user place a point, line or circle probe on a grey image, measures it as settings change,
 * and records the settings and the measuring call as C++ and Visual Basic script. A frame owns the
 * live YMeasure, and its tabbed pages edit that shared object. An accepted edit normally runs from
 * the field's handler through a probe setter to Remeasure, which calls the source page's Measure;
 * results then go to the pages, the image document and, for points, the plot. Execute compares the
 * live probe with a baseline copy, records the differences, measures, and renews the baseline on
 * success. The source page has to be created first because it declares the probe in the scripts.
 */
#include "toolsheets/measure/MeasureTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YImage.h"
#include "YMeasure.h"
#include "YUnits.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

using namespace msrctl;
using ui::Kind;
using namespace opchoice;

namespace {

// Page sizes are in dialog units, the unit in which the templates below place their controls.
constexpr int kPageWidth = 300, kPageHeight = 200;
// Pixels, unlike the page size above. CreateToolWindow converts it to dialog units: 150 * 8 / 13
// gives 92.
constexpr int kPlotHeight = 150;
constexpr const char* kKindTitles[] = {"Point Measurement", "Line Measurement", "Circle Measurement"};

// The format must consume exactly one double. snprintf cuts longer output to 63 characters plus
// the terminator, so an oversized number shortens the text and does not overrun the buffer.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
// Integer twin of Fmt. The two stay separate because passing a double for "%d", or an int for
// "%f", is undefined behaviour.
std::string FmtI(const char* format, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
// "%f" and "%d" reading as the pages do: false when nothing parses.
bool ParseF(const std::string& text, float& out) {
  // strtod reads the leading number and stops, so "12abc" gives 12. On failure `out` keeps its
  // value, and callers such as ApplyPixelSize rely on that to keep the current setting.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text such as "-" converts nothing and leaves `end` at the start. The finite test also refuses
  // "inf" and "nan", which strtod accepts as numbers.
  if (end == text.c_str() || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return true;
}
// Text without a number yields 0, so callers cannot tell it from a typed zero. The clamp matters
// where long is wider than int; without it the cast could wrap a huge entry to an unrelated value.
int ParseI(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, -2147483647L, 2147483647L));
}

// Ties one library unit object to the text that stands for it in each script language.
struct UnitRow {
  YMeasurementUnit* unit;
  const char* cpp;
  const char* vb;
};
// The first row doubles as the fallback of UnitOf, so the no-unit entry has to stay first. The
// combo lists the units in this order.
const UnitRow kUnits[] = {
    {&YUnitNone, "&YUnitNone", "yNoUnit"},       {&YUnit_um, "&YUnit_um", "yMicrons"},
    {&YUnit_mm, "&YUnit_mm", "yMillimeters"},    {&YUnit_cm, "&YUnit_cm", "yCentimeters"},
    {&YUnit_dm, "&YUnit_dm", "yDecimeters"},     {&YUnit_m, "&YUnit_m", "yMeters"},
    {&YUnit_dam, "&YUnit_dam", "yDecameters"},   {&YUnit_hm, "&YUnit_hm", "yHectometers"},
    {&YUnit_km, "&YUnit_km", "yKilometers"},     {&YUnit_mil, "&YUnit_mil", "yUSMiles"},
    {&YUnit_inch, "&YUnit_inch", "yInches"},     {&YUnit_foot, "&YUnit_foot", "yFeet"},
    {&YUnit_yard, "&YUnit_yard", "yYards"},      {&YUnit_mile, "&YUnit_mile", "yUKMiles"},
};
// Compares addresses, not names. A null pointer, or a unit object outside the table, falls back to
// the first row and so is recorded as no unit.
const UnitRow& UnitOf(const YMeasurementUnit* unit) {
  for (const UnitRow& r : kUnits) {
    if (r.unit == unit) return r;
  }
  return kUnits[0];
}

// The index is the transition type itself: the combo's selection goes straight to
// SetTransitionType. The order must match kTypeEnums.
const char* const kTypeNames[] = {"Black To White", "White To Black", "White To Black Or Black To White",
                                  "Black To White To Black", "White To Black To White"};
// The first four indexes are transition choice values. "All" at index 4 is offered for the point
// kind alone and is stored as transition number -1, not as a choice.
const char* const kChoiceNames[] = {"Best Sharpness", "Center", "Nth From Begin", "Nth From End", "All"};
// Display order, by growing width. It differs from the numeric order of the library values, so
// kSmoothValues translates between the two.
const char* const kSmoothNames[] = {"None", "Integration Across 3 pixels", "Integration Across 5 pixels",
                                    "Integration Across 7 pixels", "Integration Across 9 pixels"};
// Value for the name at the same index. "7 pixels" at index 3 carries 4 and "9 pixels" at index 4
// carries 3, in step with kSmoothEnums, which is indexed by value.
constexpr int kSmoothValues[] = {0, 1, 2, 4, 3};
// The index is the flag value, 0 for horizontal and 1 for vertical. The point's tolerance
// direction and the line's base direction share this list.
const char* const kDirectionNames[] = {"Horizontal", "Vertical"};

const Enumerator kTypeEnums[] = {{"MEASURE_BW", "yMsrBW"},
                                 {"MEASURE_WB", "yMsrWB"},
                                 {"MEASURE_WB_OR_BW", "yMsrWB_OR_BW"},
                                 {"MEASURE_BWB", "yMsrBWB"},
                                 {"MEASURE_WBW", "yMsrWBW"}};
// Indexed by the smoothing value, not by the list position: entry 3 is 9 pixels and entry 4 is 7
// pixels.
const Enumerator kSmoothEnums[] = {{"MEASURE_NO_SMOOTHING", "yMsrNoSmoothing"},
                                   {"MEASURE_INTEGRATION_ACROSS_3_PIXELS", "yMsrIntegrationAcross3Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_5_PIXELS", "yMsrIntegrationAcross5Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_9_PIXELS", "yMsrIntegrationAcross9Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_7_PIXELS", "yMsrIntegrationAcross7Pixels"}};
// Has no entry for "All"; RecordPointChanges writes that case as a transition number.
const Enumerator kChoiceEnums[] = {{"MEASURE_BEST_SHARPNESS", "yMsrBestSharpness"},
                                   {"MEASURE_CENTER", "yMsrCenter"},
                                   {"MEASURE_FROM_BEGIN", "yMsrFromBegin"},
                                   {"MEASURE_FROM_END", "yMsrFromEnd"}};
// A value outside the table is moved to its nearest end, so a bad setting records a neighbouring
// name and does not read past the array.
const Enumerator& Pick(const Enumerator* table, int count, int v) { return table[std::clamp(v, 0, count - 1)]; }

// Reads the angle unit at the moment of the call, so labels built from it go stale when the unit
// changes until UpdateAngleUnitLabels runs.
const char* AngleUnitSuffix() {
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS: return "(Rev)";
    case Y_ANGLE_UNIT_RADIANS: return "(Rad)";
    case Y_ANGLE_UNIT_DEGREES: return "(Deg)";
    default: return "(Grad)";
  }
}

// The largest odd projection thickness an image of this size takes: 9 or 10
// below half its smaller side, and never less than 1 (small images keep the
// largest odd value within the half side).
int ThicknessCap(int m) {
  // An m of 100 gives 91 and so does 101. Small sides take the second rule: 8 gives 7 and 9 gives
  // 9. With m at 0 the result is still 1. Both rules yield an odd number.
  int cap = (m % 2 == 0) ? m - 9 : m - 10;
  if (cap < 1) cap = (m % 2 == 0) ? m - 1 : m;
  return std::max(cap, 1);
}

// A control row: label at (x, y), control of `width` after it.
void Row(ui::DialogTemplate& t, const char* label, ui::CtrlId id, Kind kind, int x, int y, int width = 50,
         unsigned style = ui::kStyleBorder) {
  // The label gets id 0 and so cannot be looked up. Labels that are rewritten later, such as those
  // naming the angle unit, are pushed by hand with an id of their own.
  t.controls.push_back({0, Kind::Static, label, {x, y + 2, 70, 8}});
  t.controls.push_back({id, kind, "", {x + 72, y, width, 12}, style});
}
// The edit is 40 wide and starts at x + 72, so the spin at x + 113 sits just after it. The last
// field names the edit as the spin's buddy, which the spin then writes its position to.
void SpinRow(ui::DialogTemplate& t, const char* label, ui::CtrlId id, ui::CtrlId spin, int x, int y) {
  Row(t, label, id, Kind::Edit, x, y, 40);
  t.controls.push_back({spin, Kind::Spin, "", {x + 113, y, 10, 12}, ui::kStyleSetBuddyInt, id});
}
// Pages derived from YAccMeasurePage get the handler for this button from that base class.
void CloseButton(ui::DialogTemplate& t) {
  t.controls.push_back({opctl::kClose, Kind::Button, "Close", {kPageWidth - 60, kPageHeight - 18, 50, 14}});
}
// Clears first so that a list can be filled again without doubling its entries. The item data
// repeats the index.
void FillList(ui::Control& c, const char* const* names, int count) {
  c.ClearItems();
  for (int i = 0; i < count; ++i) c.AddItem(names[i], static_cast<std::uintptr_t>(i));
}

}  // namespace

// ---------------------------------------------------------------- shared operations

void CopyMeasureParameters(YMeasure& to, const YMeasure& from) {
  // Copies settings, not measured results. The source page keeps its recording baseline with this
  // function, so a setting that RecordChanges compares but this function omits would be recorded
  // again with each Execute once it differs.
  to.SetType(from.GetType());
  to.SetTransitionType(from.GetTransitionType());
  to.SetInverseTransition(from.GetInverseTransition());
  to.SetProjectionThickness(from.GetProjectionThickness());
  to.SetTransitionSmoothing(from.GetTransitionSmoothing());
  to.SetDerivativeThreshold(from.GetDerivativeThreshold());
  to.SetTransitionHysteresis(from.GetTransitionHysteresis());
  to.SetTransitionMinGrayStep(from.GetTransitionMinGrayStep());
  to.SetTransitionChoice(from.GetTransitionChoice());
  // All-transitions mode is expressed by the number -1, the same value the parameters page sets
  // when "All" is picked. Otherwise the number is copied and the choice is set once more after it.
  if (from.GetAllTransitions()) {
    to.SetTransitionNumber(-1);
  } else {
    to.SetTransitionNumber(from.GetTransitionNumber());
    to.SetTransitionChoice(from.GetTransitionChoice());
  }
  to.SetDetectOnly(from.GetDetectOnly());
  to.SetPointPositionX(from.GetPointPositionX());
  to.SetPointPositionY(from.GetPointPositionY());
  to.SetPointHVTolerance(from.GetPointHVTolerance());
  to.SetPointSlope(from.GetPointSlope());
  to.SetPointToleranceVertically(from.GetPointToleranceVertically());
  to.SetFixedSlope(from.GetFixedSlope());
  to.SetFilteringCount(from.GetFilteringCount());
  to.SetOutlineTolerance(from.GetOutlineTolerance());
  to.SetSamplingStep(from.GetSamplingStep());
  to.SetFilteringThreshold(from.GetFilteringThreshold());
  to.SetCircleMaxDisplacement(from.GetCircleMaxDisplacement());
  to.SetNominalX(from.GetNominalX());
  to.SetNominalY(from.GetNominalY());
  to.SetNominalRadius(from.GetNominalRadius());
  to.SetCircleCentering(from.GetCircleCentering());
  to.SetCircleIsotropic(from.GetCircleIsotropic());
  to.SetCircleIterationCount(from.GetCircleIterationCount());
  to.SetCircleNormalPoint(from.GetCircleNormalPoint());
  to.SetCircleAutomaticStop(from.GetCircleAutomaticStop());
  to.SetSectorAxe(from.GetSectorAxe());
  to.SetSectorExcursion(from.GetSectorExcursion());
  to.SetBaseSize(from.GetBaseSize());
  // The base angle last: it sets the nominal slope and the base direction.
  to.SetBaseAngle(from.GetBaseAngle());
  // These two follow the angle because it changes both. Copied earlier, the source's own slope and
  // direction would be overwritten by what the angle implies.
  to.SetNominalSlope(from.GetNominalSlope());
  to.SetBaseVertically(from.GetBaseVertically());
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  from.GetPixelDimensions(w, h, unit);
  to.SetPixelDimensions(w, h, unit);
}

// The item data holds the unit object's address, which ApplyPixelUnit casts back. The selection is
// matched by name, and a null or unlisted unit leaves nothing selected.
void FillUnitCombo(ui::Control& list, YMeasurementUnit* unit) {
  list.ClearItems();
  int selected = -1;
  for (const UnitRow& r : kUnits) {
    const int i = list.AddItem(r.unit->GetName(), reinterpret_cast<std::uintptr_t>(r.unit));
    if (unit != nullptr && std::strcmp(unit->GetName(), r.unit->GetName()) == 0) selected = i;
  }
  list.SetSel(selected);
}

const char* CppUnitName(const YMeasurementUnit* unit) { return UnitOf(unit).cpp; }
const char* VbUnitName(const YMeasurementUnit* unit) { return UnitOf(unit).vb; }

// ---------------------------------------------------------------- source page

namespace {
ui::DialogTemplate SourceTemplate(int kind) {
  // Indexed by kind, which the frame's constructor has clamped to 0 to 2. The same clamp protects
  // the other tables indexed by kind.
  constexpr int kIds[] = {197, 231, 269};
  ui::DialogTemplate t{kIds[kind], "Source Image", {0, 0, kPageWidth, kPageHeight}, {}};
  t.child = true;
  t.controls = StandardOperationControls(kWithSource | kWithExecute, 8, 6, 140, kPageHeight - 4);
  t.controls.push_back({0, Kind::Group, "Pixel dimensions", {160, 6, 130, 62}});
  Row(t, "Pixel width", kPixelWidth, Kind::Edit, 166, 18, 46);
  Row(t, "Pixel height", kPixelHeight, Kind::Edit, 166, 34, 46);
  Row(t, "Unit", kUnit, Kind::Combo, 166, 50, 46, 0);
  // The two counters and the plot box exist for points only. Code shared between the kinds
  // therefore checks the kind, or asks Has, before it touches them.
  if (kind == 0) {
    t.controls.push_back({0, Kind::Group, "Points", {160, 74, 130, 46}});
    Row(t, "Number", kNumber, Kind::Edit, 166, 86, 40, ui::kStyleBorder | ui::kStyleReadOnly);
    Row(t, "Valid", kValid, Kind::Edit, 166, 102, 40, ui::kStyleBorder | ui::kStyleReadOnly);
    t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {166, 126, 60, 14}});
  }
  return t;
}
}  // namespace

YAccMeasureSourcePage::YAccMeasureSourcePage(YAccApp& app, YAccYMeasuFrame& frame)
    : YAccOperationDialog(app, SourceTemplate(frame.Kind()), kKindTitles[frame.Kind()], kGreyImages, kGreyImages),
      m_Frame(frame),
      m_Recorded(std::make_unique<YMeasure>()) {
  // The baseline starts equal to the live probe, so the first Execute records what has changed
  // since this page was made.
  CopyMeasureParameters(*m_Recorded, frame.Live());
  // C++ declares the library's probe; the Visual Basic declaration names the
  // control of the kind that embeds it (the automation module's YMeasure
  // class holds no probe and has no measuring member), so a host that makes
  // controls from these declarations makes one that runs the recorded fit.
  const Code name{frame.Name()};
  if (frame.Kind() == 0) {
    app.RecordDeclaration(CppInclude::Measure, RecordedText<"YMeasure %s;  // YMeasure class instance",
                                                            "'%s (YPointMeasure) YPointMeasure object instance">(name));
  } else if (frame.Kind() == 1) {
    app.RecordDeclaration(CppInclude::Measure, RecordedText<"YMeasure %s;  // YMeasure class instance",
                                                            "'%s (YLineMeasure) YLineMeasure object instance">(name));
  } else {
    app.RecordDeclaration(CppInclude::Measure, RecordedText<"YMeasure %s;  // YMeasure class instance",
                                                            "'%s (YCircleMeasure) YCircleMeasure object instance">(name));
  }
  frame.attachedDoc = nullptr;
  // ApplyPixelSize returns false while the page itself fills the fields, so filling them does not
  // start a measurement.
  On(kPixelWidth, ui::Notice::Changed, [this](ui::Event&) {
    if (ApplyPixelSize()) Measure();
  });
  On(kPixelHeight, ui::Notice::Changed, [this](ui::Event&) {
    if (ApplyPixelSize()) Measure();
  });
  On(kUnit, ui::Notice::SelChanged, [this](ui::Event&) {
    if (ApplyPixelUnit()) Measure();
  });
  if (frame.Kind() == 0) {
    On(kViewPlot, ui::Notice::Clicked, [this](ui::Event& e) {
      // Reacts to the user alone. ShowPlot sets this box from code to keep the pages in step, and
      // that must not count as another request.
      if (e.origin == ui::Origin::User) m_Frame.ShowPlot(Ctrl(kViewPlot).Check());
    });
  }
}

YAccMeasureSourcePage::~YAccMeasureSourcePage() = default;

// The base dialog is set up first, then the image lists and the pixel fields. Loading the fields
// does not touch the probe, because ShowPixelDimensions raises m_Filling.
void YAccMeasureSourcePage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  FillImageLists();
  ShowPixelDimensions();
  // Raised by the parameters page when the user picks a transition choice and cleared once
  // RecordPointChanges has written it.
  choiceChanged = 0;
  // Lines and circles have no such box, so its presence is tested first.
  if (Has(kViewPlot)) Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
}

void YAccMeasureSourcePage::AddToolTips() {
  AddToolTip(kPixelWidth, "Pixel Width");
  AddToolTip(kPixelHeight, m_Frame.Kind() == 0 ? "Pixel Dimensions" : "Pixel Height");
  AddToolTip(kUnit, "Current Unit");
}

// m_Filling silences the change handlers for the whole update. Without it, writing the width would
// run ApplyPixelSize while the height field still held its old text, and the probe would take a
// mixed pair.
void YAccMeasureSourcePage::ShowPixelDimensions() {
  m_Filling = true;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  Ctrl(kPixelWidth).SetText(Fmt("%5.3f", w));
  Ctrl(kPixelHeight).SetText(Fmt("%5.3f", h));
  FillUnitCombo(Ctrl(kUnit), unit);
  m_Filling = false;
}

// Changes the unit but keeps the size: the current width and height are read back and set again
// together with the unit taken from the item data. No selection means no change.
bool YAccMeasureSourcePage::ApplyPixelUnit() {
  if (m_Filling) return false;
  const int sel = Ctrl(kUnit).Sel();
  if (sel < 0) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  m_Frame.Live().SetPixelDimensions(w, h, reinterpret_cast<YMeasurementUnit*>(Ctrl(kUnit).ItemData(sel)));
  return true;
}

// An empty width field means the user is still typing, so nothing is applied. A true result tells
// the handler to measure again.
bool YAccMeasureSourcePage::ApplyPixelSize() {
  if (m_Filling || Ctrl(kPixelWidth).Text().empty()) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  // The sizes were loaded from the probe just above, so a field that does not parse leaves its
  // dimension as it was.
  ParseF(Ctrl(kPixelWidth).Text(), w);
  ParseF(Ctrl(kPixelHeight).Text(), h);
  m_Frame.Live().SetPixelDimensions(w, h, unit);
  YOk();  // a refused size leaves the probe's dimensions unchanged
  return true;
}

// Brings the page in line after the set of open images has changed. The selection is validated
// before its document is used, and the image pointer is then fetched afresh from the document.
void YAccMeasureSourcePage::UpdateImageLists() {
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_Source.doc != nullptr) m_Source.image = m_Source.doc->GetImage();
  // Moving the attached document first makes OnSourceChanged below detach from and re-attach to
  // the current selection, not the former one. That call also recentres the probe when an image is
  // attached.
  m_Frame.attachedDoc = m_Source.doc;
  if (m_Source.doc != nullptr) m_Source.doc->SetMeasureDisplay(1);
  FillImageLists();
  OnSourceChanged(m_Frame.attachedDoc);
}

// Acts when the source is the application's current image. New pixels change the result as well as
// the thumbnail, hence the measurement.
void YAccMeasureSourcePage::RedrawThumbnails() {
  if (m_Source.doc == nullptr || m_Source.doc != m_App.currentImageDoc) return;
  DrawThumbnail(false);
  Measure();
}

void YAccMeasureSourcePage::OnSourceChanged(YAccImgDoc* /*former*/) {
  // A region chosen in the list measures on its parent image.
  if (m_Source.doc != nullptr) m_Source.image = m_Source.doc->GetImage();
  const int kind = m_Frame.Kind();
  // attachedDoc still names the previous document here. It may have been closed meanwhile, so the
  // pointer is checked against the open documents before it is used.
  if (YAccImgDoc* old = m_Frame.attachedDoc; old != nullptr && IsImageDocOpen(m_App, old)) {
    if (kind == 0) old->DetachPointMeasure(m_Frame.Slot());
    else if (kind == 1) old->DetachLineMeasure(m_Frame.Slot());
    else old->DetachCircleMeasure(m_Frame.Slot());
    YAccImgDoc::MeasureDrag& drag = old->GetMeasureDrag();
    const std::int16_t dragged = kind == 0 ? drag.point : kind == 1 ? drag.line : drag.circle;
    // A drag of this very probe, same kind and same slot, is cancelled on the old image. Drags of
    // other probes go on.
    if (drag.inProgress && drag.kind == YAccImgViewTools::kDragKinds[kind] && dragged == m_Frame.Slot()) {
      drag = YAccImgDoc::MeasureDrag{};
    }
  }
  // Has to move before the pages update, because they ask Attached and read the image size through
  // it.
  m_Frame.attachedDoc = m_Source.doc;
  // Both pages are used without a null test, so they must exist by the time a source is chosen.
  // CreateToolWindow makes the pages before it finishes the sheet.
  m_Frame.Page(1)->UpdateForSource();
  m_Frame.Page(2)->UpdateForSource();
  // Without a source the pages have already gone to their read-only state, and there is nothing to
  // attach or measure.
  if (m_Source.doc == nullptr) return;
  m_Source.doc->SetMeasureDisplay(1);
  if (kind == 0) m_Source.doc->AttachPointMeasure(m_Frame.Slot());
  else if (kind == 1) m_Source.doc->AttachLineMeasure(m_Frame.Slot());
  else m_Source.doc->AttachCircleMeasure(m_Frame.Slot());
  if (kind != 2) ActivateDocFrame(*m_Source.doc);
  Measure();
}

// The quiet measurement behind edits and drags: it records nothing and opens no error box. It
// returns false without an open document holding an 8-bit grey image, or when the library reports
// an error.
bool YAccMeasureSourcePage::Measure() {
  YAccImgDoc* doc = m_Source.doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc) || doc->GetImageBW8() == nullptr) return false;
  YImageBW8* image = doc->GetImageBW8();
  short status = 0;
  switch (m_Frame.Kind()) {
    case 0: status = MsrFindPointAlongLine(image, &m_Frame.Live()); break;
    case 1: status = MsrFitLine(image, &m_Frame.Live()); break;
    default: status = MsrFitCircle(image, &m_Frame.Live()); break;
  }
  YOk();
  // On failure the previous results stay on show, since a half-typed setting can easily make one
  // attempt fail.
  if (status != 0) return false;
  ShowResults();
  return true;
}

// Needs a source document, which Measure has checked. Points update this page, the parameters
// page, the image view and the plot; lines and circles update the image view and the results page.
void YAccMeasureSourcePage::ShowResults() {
  YMeasure& p = m_Frame.Live();
  YAccImgDoc* doc = m_Source.doc;
  if (m_Frame.Kind() == 0) {
    auto show = [this](ui::CtrlId id, int v) {
      m_Shown.Show(*this, id, "%d", v, true, [](ui::Control& c, const std::string& text) { c.SetText(text); });
    };
    show(kNumber, p.GetPointCount());
    show(kValid, p.GetPointValidCount());
    m_Frame.Page(2)->ShowResults();
    doc->UpdatePointMeasure(m_Frame.Slot());
    m_Frame.InvalidatePlot();
    return;
  }
  if (m_Frame.Kind() == 1) doc->UpdateLineMeasure(m_Frame.Slot());
  else doc->UpdateCircleMeasure(m_Frame.Slot());
  // Index 4 is the results page in the order set by CreateToolWindow, and it exists for lines and
  // circles only.
  m_Frame.Page(4)->ShowResults();
}

// The measuring call: C++ names the image first, Visual Basic the probe.
void YAccMeasureSourcePage::RecordCall(const char* cpp, const char* vb, const std::string& image) {
  // The operands are swapped between the languages, so two lists are built. Image Img and probe
  // Line1 give "MsrFitLine(&Img,&Line1)" in C++ and "Line1.FitLine Img.Object" in Visual Basic.
  const std::string& name = m_Frame.Name();
  m_App.CppScript().AddOperation(FormatRecorded(cpp, {Code{image}, Code{name}}, ScriptLanguage::Cpp));
  m_App.VbScript().AddOperation(FormatRecorded(vb, {Code{name}, Code{image}}, ScriptLanguage::VisualBasic));
}

// The recorded counterpart of Measure. Changed settings are written before the measuring call, so
// a replayed script configures the probe before using it.
void YAccMeasureSourcePage::Execute() {
  if (!CheckSource()) return;
  if (m_Frame.Kind() == 0) {
    RecordPointChanges();
  } else {
    RecordChanges();
  }
  const std::string& name = m_Frame.Name();
  YImageBW8* image = m_Source.doc->GetImageBW8();
  YOk();
  StartTiming();
  short status = 0;
  constexpr const char* kCalls[] = {"MsrFindPointAlongLine", "MsrFitLine", "MsrFitCircle"};
  constexpr const char* kCaptions[] = {"Error while performing MeasuFindPointAlongLine !",
                                       "Error while performing MsrFitLine", "Error while performing MsrFitCircle"};
  const int kind = m_Frame.Kind();
  switch (kind) {
    case 0: status = MsrFindPointAlongLine(image, &m_Frame.Live()); break;
    case 1: status = MsrFitLine(image, &m_Frame.Live()); break;
    default: status = MsrFitCircle(image, &m_Frame.Live()); break;
  }
  // A failure is reported to the user and ends here: the settings are already in the scripts, but
  // no measuring call is.
  if (status != 0) {
    YOk();
    ErrorBox(kCaptions[kind], YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  StopTiming(kCalls[kind]);
  // Only a successful run moves the baseline. After a failed one it still holds the older values,
  // so the next Execute finds the same differences and records them again.
  CopyMeasureParameters(*m_Recorded, m_Frame.Live());
  YAccScriptDoc& cpp = m_App.CppScript();
  YAccScriptDocVB& vb = m_App.VbScript();
  const std::string imageName = SourceName();
  if (kind == 0) {
    RecordCall("MsrFindPointAlongLine(&%s,&%s)", "%s.FindPointAlongLine %s.Object", imageName);
    cpp.AddComment("f32MeasuredX = " + name + ".GetMeasuredX();");
    cpp.AddComment("f32MeasuredY = " + name + ".GetMeasuredY();");
    vb.AddComment("sngMeasuredX = " + name + ".MeasuredX");
    vb.AddComment("sngMeasuredY = " + name + ".MeasuredY");
    // The typed-field flags are dropped only after the call has been recorded, so a failed Execute
    // leaves them set.
    ClearPointEdits();
    return;
  }
  // The fit's result variables, declared once per script, and the read-outs
  // as comments ("#" stands for the probe's name).
  struct Fit {
    const char *cpp, *vb;
    std::vector<CppDecl> cppDecls;
    std::vector<VbDecl> vbDecls;
    std::vector<const char*> cppComments, vbComments;
  };
  const Fit fits[2] = {
      {"MsrFitLine(&%s,&%s)", "%s.FitLine %s.Object",
       {CppDecl::MeasuredX, CppDecl::MeasuredY, CppDecl::MeasuredSlope, CppDecl::MeasuredAngle,
        CppDecl::MeasuredDeviation},
       {VbDecl::MeasuredX, VbDecl::MeasuredY, VbDecl::MeasuredSlope, VbDecl::MeasuredAngle,
        VbDecl::MeasuredDeviation},
       {"f32MeasuredX= #.GetMeasuredX();", "f32MeasuredY= #.GetMeasuredY();",
        "f32MeasuredSlope = #.GetMeasuredSlope();", "f32MeasuredAngle = #.GetMeasuredAngle();",
        "f32MeasuredDeviation = #.GetMeasuredStdDeviation();"},
       {"sngMeasuredX= #.MeasuredX", "sngMeasuredY= #.MeasuredY", "sngMeasuredSlope = #.MeasuredSlope",
        "sngMeasuredAngle= #.MeasuredAngle", "sngMeasuredDeviation = #.MeasuredDeviation"}},
      {"MsrFitCircle(&%s,&%s)", "%s.FitCircle %s.Object",
       {CppDecl::MeasuredX, CppDecl::MeasuredY, CppDecl::MeasuredRadius, CppDecl::MeasuredDeviation},
       {VbDecl::MeasuredX, VbDecl::MeasuredY, VbDecl::MeasuredRadius, VbDecl::MeasuredDeviation},
       {"f32MeasuredX      = #.GetMeasuredX();", "f32MeasuredY      = #.GetMeasuredY();",
        "f32MeasuredRadius = #.GetMeasuredRadius();", "f32MeasuredDeviation = #.GetMeasuredStdDeviation();"},
       {"sngMeasuredX      = #.MeasuredX", "sngMeasuredY      = #.MeasuredY", "sngMeasuredRadius = #.MeasuredRadius",
        "sngMeasuredDeviation = #.MeasuredDeviation"}}};
  // The table holds the line at 0 and the circle at 1. Points have returned above, so kind - 1
  // stays in range.
  const Fit& fit = fits[kind - 1];
  auto named = [&name](const char* text) {
    std::string line = text;
    // Replaces the first "#" only, and each text in the table has exactly one. A text without it
    // would make find return npos and replace throw.
    line.replace(line.find('#'), 1, name);
    return line;
  };
  RecordCall(fit.cpp, fit.vb, imageName);
  for (CppDecl d : fit.cppDecls) cpp.Declare(d);
  for (VbDecl d : fit.vbDecls) vb.Declare(d);
  for (const char* c : fit.cppComments) cpp.AddComment(named(c));
  for (const char* c : fit.vbComments) vb.AddComment(named(c));
  // The fit has changed the probe's results, so the image views that draw them are repainted.
  m_Source.doc->RefreshViews();
}

namespace {
// One recorded setting in both scripts.
struct Recorder {
  // Holds references to the application and to the frame's name, so a Recorder is meant to live
  // within a single recording call.
  YAccApp& app;
  const std::string& name;
  // The caller's two formats take the same pair, probe name then value, so one argument list
  // serves both languages.
  void Float(const char* cpp, const char* vb, float v) const {
    app.RecordOperation(cpp, vb, {Code{name}, static_cast<double>(v)});
  }
  void Named(const char* cpp, const char* vb, const Enumerator& e) const {
    app.RecordOperation(cpp, vb, {Code{name}, e});
  }
  // Width, height and unit are written together as soon as one of them differs. C++ sets them in
  // one call and Visual Basic through three properties, so each script is written separately.
  void Pixels(const YMeasure& live, const YMeasure& rec) const {
    float w = 1, h = 1, rw = 1, rh = 1;
    YMeasurementUnit *u = nullptr, *ru = nullptr;
    live.GetPixelDimensions(w, h, u);
    rec.GetPixelDimensions(rw, rh, ru);
    if (w == rw && h == rh && u == ru) return;
    app.CppScript().AddOperation(FormatRecorded("%s.SetPixelDimensions(%f, %f, %s)",
                                                {Code{name}, static_cast<double>(w), static_cast<double>(h),
                                                 Code{CppUnitName(u)}},
                                                ScriptLanguage::Cpp));
    YAccScriptDocVB& vb = app.VbScript();
    vb.AddOperation(FormatRecorded("%s.PixelWidth = %f", {Code{name}, static_cast<double>(w)},
                                   ScriptLanguage::VisualBasic));
    vb.AddOperation(FormatRecorded("%s.PixelHeight = %f", {Code{name}, static_cast<double>(h)},
                                   ScriptLanguage::VisualBasic));
    vb.AddOperation(FormatRecorded("%s.PixelUnit = %s", {Code{name}, Code{VbUnitName(u)}},
                                   ScriptLanguage::VisualBasic));
  }
};
}  // namespace

// Writes one script operation for each line or circle setting that differs from the baseline.
// Settings that belong to one kind are guarded by `line`.
void YAccMeasureSourcePage::RecordChanges() {
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  const Recorder rec{m_App, m_Frame.Name()};
  const bool line = m_Frame.Kind() == 1;
  // Exact comparison of floats is intended: the baseline was filled from the same probe through
  // the same setters, so an untouched setting compares equal.
  auto f = [&](float a, float b, const char* cpp, const char* vb) {
    if (a != b) rec.Float(cpp, vb, a);
  };
  auto n = [&](int a, int b, const char* cpp, const char* vb) {
    if (a != b) m_App.RecordOperation(cpp, vb, {Code{m_Frame.Name()}, static_cast<long long>(a)});
  };
  rec.Pixels(p, r);
  f(p.GetNominalX(), r.GetNominalX(), "%s.SetNominalX(%3.2f)", "%s.NominalX = %3.2f");
  f(p.GetNominalY(), r.GetNominalY(), "%s.SetNominalY(%3.2f)", "%s.NominalY = %3.2f");
  if (line) {
    f(p.GetNominalSlope(), r.GetNominalSlope(), "%s.SetNominalSlope(%3.4f)", "%s.NominalSlope = %3.4f");
    if (p.GetFixedSlope() != r.GetFixedSlope()) {
      rec.Named("%s.SetFixedSlope(%s)", "%s.FixedSlope = %s",
                p.GetFixedSlope() ? Enumerator{"MEASURE_FIXED_SLOPE", "yMsrFixedSlope"}
                                  : Enumerator{"MEASURE_VARYING_SLOPE", "yMsrVaryingSlope"});
    }
  } else {
    f(p.GetNominalRadius(), r.GetNominalRadius(), "%s.SetNominalRadius(%3.2f)", "%s.NominalRadius = %3.2f");
    f(p.GetSectorAxe(), r.GetSectorAxe(), "%s.SetSectorAxe(%3.4f)", "%s.SectorAxe = %3.4f");
    f(p.GetSectorExcursion(), r.GetSectorExcursion(), "%s.SetSectorExcursion(%3.4f)", "%s.SectorExcursion = %3.4f");
  }
  f(p.GetOutlineTolerance(), r.GetOutlineTolerance(), "%s.SetOutlineTolerance(%3.2f)", "%s.OutlineTolerance = %3.2f");
  // The base size, angle and direction describe the segment of a line probe and mean nothing for a
  // circle.
  if (line) {
    f(p.GetBaseSize(), r.GetBaseSize(), "%s.SetBaseSize(%3.2f)", "%s.BaseSize = %3.2f");
    f(p.GetBaseAngle(), r.GetBaseAngle(), "%s.SetBaseAngle(%3.4f)", "%s.BaseAngle = %3.4f");
    if (p.GetBaseVertically() != r.GetBaseVertically()) {
      rec.Named("%s.SetBaseVertically(%s)", "%s.BaseVertically = %s",
                p.GetBaseVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrMoreVerticalLine"}
                                      : Enumerator{"MEASURE_HORIZONTAL", "yMsrMoreHorizontalLine"});
    }
  }
  if (p.GetTransitionType() != r.GetTransitionType()) {
    rec.Named("%s.SetTransitionType(%s)", "%s.TransitionType = %s", Pick(kTypeEnums, 5, p.GetTransitionType()));
  }
  n(p.GetProjectionThickness(), r.GetProjectionThickness(), "%s.SetProjectionThickness(%d)",
    "%s.ProjectionThickness = %d");
  if (p.GetTransitionSmoothing() != r.GetTransitionSmoothing()) {
    rec.Named("%s.SetTransitionSmoothing(%s)", "%s.TransitionSmoothing = %s",
              Pick(kSmoothEnums, 5, p.GetTransitionSmoothing()));
  }
  // Lines and circles have no "All" entry, so here the choice value alone tells what was picked.
  if (p.GetTransitionChoice() != r.GetTransitionChoice()) {
    rec.Named("%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s",
              Pick(kChoiceEnums, 4, p.GetTransitionChoice()));
  }
  n(p.GetTransitionNumber(), r.GetTransitionNumber(), "%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d");
  n(p.GetTransitionHysteresis(), r.GetTransitionHysteresis(), "%s.SetTransitionHysteresis(%d)",
    "%s.TransitionHysteresis = %d");
  // The Visual Basic member is spelled with "Grey" and the C++ one with "Gray".
  n(p.GetTransitionMinGrayStep(), r.GetTransitionMinGrayStep(), "%s.SetTransitionMinGrayStep(%d)",
    "%s.TransitionMinGreyStep = %d");
  n(p.GetDerivativeThreshold(), r.GetDerivativeThreshold(), "%s.SetDerivativeThreshold(%d)",
    "%s.DerivativeThreshold = %d");
  n(p.GetFilteringCount(), r.GetFilteringCount(), "%s.SetFilteringCount(%d)", "%s.FilteringCount = %d");
  f(p.GetSamplingStep(), r.GetSamplingStep(), "%s.SetSamplingStep(%3.2f)", "%s.SamplingStep = %3.2f");
  f(p.GetFilteringThreshold(), r.GetFilteringThreshold(), "%s.SetFilteringThreshold(%3.2f)",
    "%s.FilteringThreshold = %3.2f");
  if (!line) {
    // The automation module names this member IterationCount.
    n(p.GetCircleIterationCount(), r.GetCircleIterationCount(), "%s.SetCircleIterationCount(%d)",
      "%s.IterationCount = %d");
    f(p.GetCircleMaxDisplacement(), r.GetCircleMaxDisplacement(), "%s.SetCircleMaxDisplacement(%3.2f)",
      "%s.MaxDisplacement = %3.2f");
    if (p.GetCircleNormalPoint() != r.GetCircleNormalPoint()) {
      rec.Named("%s.SetCircleNormalPoint(%s)", "%s.CircleNormalPoint = %s",
                p.GetCircleNormalPoint() ? Enumerator{"TRUE", "TRUE"} : Enumerator{"FALSE", "FALSE"});
    }
    // 1 stands for iterating until the count and 0 for iterating until the displacement, the same
    // order as the entries of the fitting page's combo.
    if (p.GetCircleAutomaticStop() != r.GetCircleAutomaticStop()) {
      rec.Named("%s.SetCircleAutomaticStop(%s)", "%s.AutomaticStop = %s",
                p.GetCircleAutomaticStop() ? Enumerator{"MEASURE_ITERATE_UNTIL_COUNT", "yMsrIterateUntilCount"}
                                           : Enumerator{"MEASURE_ITERATE_UNTIL_DISPLACEMENT",
                                                        "yMsrIterateUntilThreshold"});
    }
  }
}

// ---------------------------------------------------------------- shown numbers

ShownNumbers::Entry& ShownNumbers::Find(ui::Form& form, ui::CtrlId id) {
  // One entry per control id, created on first use. It keeps the control's address, so the form's
  // controls must outlive this object, and the null format marks an entry that has shown nothing
  // yet.
  for (Entry& e : m_Entries) {
    if (e.id == id) return e;
  }
  return m_Entries.emplace_back(Entry{id, &form.Ctrl(id), nullptr, 0, 0});
}

std::string ShownNumbers::Format(const char* format, double value, bool integer) {
  // A double holds any 32-bit int exactly, so the cast back loses nothing. The integer path is
  // needed because "%d" must be given an int.
  return integer ? FmtI(format, static_cast<int>(value)) : Fmt(format, value);
}

// ---------------------------------------------------------------- page base

YAccMeasurePage::YAccMeasurePage(YAccYMeasuFrame& frame, ui::DialogTemplate t)
    : ui::Form(std::move(t)), m_Frame(frame) {
  // The frame, not the page, handles closing, because it has to detach the probe and leave the
  // window list.
  On(opctl::kClose, ui::Notice::Clicked, [this](ui::Event&) { m_Frame.OnClose(); });
  // The point tool's position and parameters pages carry "View Plot" too.
  On(kViewPlot, ui::Notice::Clicked, [this](ui::Event& e) {
    // ShowPlot sets the box on the other pages from code; the origin test keeps those changes from
    // being taken for clicks.
    if (e.origin == ui::Origin::User) m_Frame.ShowPlot(Ctrl(kViewPlot).Check());
  });
}

// Hands out the probe whether or not an image is attached. The frame's own Probe differs: it
// returns null while detached.
YMeasure& YAccMeasurePage::Probe() { return m_Frame.Live(); }

// Derived pages call this before their own set-up, because their update methods return early until
// m_Opened is true.
void YAccMeasurePage::OnInitDialog() {
  m_Opened = true;
  AddToolTips();
}

// Points into the page's map, or is null when the control has no tip.
const std::string* YAccMeasurePage::ToolTip(ui::CtrlId id) const {
  auto it = m_ToolTips.find(id);
  return it == m_ToolTips.end() ? nullptr : &it->second;
}

void YAccMeasurePage::AddToolTip(std::initializer_list<ui::CtrlId> ids, const std::string& text) {
  // The text is kept even when the control is absent, because a page's template may differ between
  // the kinds.
  for (ui::CtrlId id : ids) {
    m_ToolTips[id] = text;
    if (ui::Control* c = Find(id)) c->SetToolTip(text);
  }
}

// Names the field whose change handler OnText must skip while `fn` runs. The former value is
// restored afterwards, so one quiet write may take place inside another.
void YAccMeasurePage::Quietly(ui::CtrlId id, const std::function<void()>& fn) {
  const ui::CtrlId before = m_Writing;
  m_Writing = id;
  fn();
  m_Writing = before;
}
void YAccMeasurePage::Write(ui::CtrlId id, const std::string& text) { WriteQuietly(Ctrl(id), text); }
// WriteF and WriteI go through the cache in m_Shown, whereas Write sets the text directly.
// Whatever they put in a field passes through WriteQuietly, so it is not mistaken for typing. A
// plain SetText has no such guard and does reach the field's handler.
void YAccMeasurePage::WriteF(ui::CtrlId id, const char* format, double value) {
  m_Shown.Show(*this, id, format, value, false, [&](ui::Control& c, const std::string& text) { WriteQuietly(c, text); });
}
void YAccMeasurePage::WriteI(ui::CtrlId id, const char* format, int value) {
  m_Shown.Show(*this, id, format, value, true, [&](ui::Control& c, const std::string& text) { WriteQuietly(c, text); });
}
void YAccMeasurePage::WriteQuietly(ui::Control& field, const std::string& text) {
  const ui::CtrlId before = m_Writing;
  m_Writing = field.Id();
  field.SetText(text);
  m_Writing = before;
}
void YAccMeasurePage::SetCheckIfChanged(ui::CtrlId id, int state) {
  ui::Control& c = Ctrl(id);
  if (c.Check() != state) c.SetCheck(state);
}
void YAccMeasurePage::SetSelIfChanged(ui::CtrlId id, int index) {
  ui::Control& c = Ctrl(id);
  if (c.Sel() != index) c.SetSel(index);
}

// Wraps a field handler with two rules. Text the page is writing itself is ignored, which stops a
// handler that corrects its own field from calling itself. Empty text is ignored too, so clearing
// a field before typing keeps the last setting.
void YAccMeasurePage::OnText(ui::CtrlId id, std::function<void(const std::string&)> fn) {
  On(id, ui::Notice::Changed, [this, id, fn = std::move(fn)](ui::Event&) {
    if (m_Writing == id) return;
    const std::string text = Ctrl(id).Text();
    if (text.empty()) return;
    fn(text);
  });
}

bool YAccMeasurePage::Attached() const { return m_Frame.attachedDoc != nullptr; }
// Does nothing until the source page has been made, and Measure itself gives up when there is no
// image. Handlers can therefore call it freely.
void YAccMeasurePage::Remeasure() {
  if (YAccMeasureSourcePage* s = m_Frame.SourcePage()) s->Measure();
}
// 0 without a document or image, here and in ImageHeight, so callers that derive a limit from it
// must cope with 0 or -1.
int YAccMeasurePage::ImageWidth() const {
  return Attached() && m_Frame.attachedDoc->GetImage() ? m_Frame.attachedDoc->GetImage()->GetWidth() : 0;
}
int YAccMeasurePage::ImageHeight() const {
  return Attached() && m_Frame.attachedDoc->GetImage() ? m_Frame.attachedDoc->GetImage()->GetHeight() : 0;
}
void YAccMeasurePage::SetEditable(ui::CtrlId id, bool on) {
  // `on` means editable. Read-only equal to `on` says the field is in the opposite state, and only
  // then is it changed. A control missing from this kind's template is skipped.
  if (ui::Control* c = Find(id); c != nullptr && c->IsReadOnly() == on) c->SetReadOnly(!on);
}
void YAccMeasurePage::SetEnabled(ui::CtrlId id, bool on) {
  if (ui::Control* c = Find(id); c != nullptr && c->IsEnabled() != on) c->Enable(on);
}

namespace {

// ---------------------------------------------------------------- point position page

class PointPositionPage : public YAccMeasurePage {
 public:
  // Handles the placing of a point probe. Typed X, Y, angle, half-length and slope set the probe,
  // raise their flag in `edited` for RecordPointChanges, and measure again.
  explicit PointPositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    OnText(kPtX, [this](const std::string& t) { OnCoordinate(t, true); });
    OnText(kPtY, [this](const std::string& t) { OnCoordinate(t, false); });
    OnText(kHalfLength, [this](const std::string& t) {
      float v = 0;
      // A value equal to the probe's is dropped, so it neither raises the flag nor measures.
      if (!Attached() || !ParseF(t, v) || v == Probe().GetPointHVTolerance()) return;
      // Below 1 the probe takes 1 while the field keeps what was typed. DrawPlots needs at least
      // one sample on each side to have a scale.
      Probe().SetPointHVTolerance(std::max(v, 1.0f));
      ShowAlong();
      ShowAngle();
      edited[3] = true;
      Remeasure();
    });
    OnText(kSlope, [this](const std::string& t) {
      float v = 0;
      // Without an image, or with text such as a lone "-", the slope stays and the angle field
      // goes back to the probe's value.
      if (!Attached() || !ParseF(t, v)) return ShowAngle();
      // The slope is held to 45 degrees either way: a typed 2 becomes 1.000, both in the field and
      // in the probe.
      if (v < -1 || v > 1) {
        v = std::clamp(v, -1.0f, 1.0f);
        WriteF(kSlope, "%3.3f", v);
      }
      Probe().SetPointSlope(v);
      edited[4] = true;
      ShowAlong();
      Remeasure();
      ShowAngle();
    });
    OnText(kAngle, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      // Slope and angle describe the same direction, so a new angle also rewrites the slope field.
      // Retyping the current angle is not flagged as an edit.
      if (v != Probe().GetPointAngle()) {
        Probe().SetPointAngle(v);
        edited[2] = true;
        WriteF(kSlope, "%3.3f", Probe().GetPointSlope());
      }
      Remeasure();
    });
    On(kOblique, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) Oblique();
    });
    On(kHorzVert, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) HorzVert();
    });
    On(kDirection, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      // Index 1 is the vertical direction. Turning the direction returns the slope to 0, as this
      // list is enabled only in horizontal or vertical mode.
      Probe().SetPointToleranceVertically(Ctrl(kDirection).Sel() == 1 ? 1 : 0);
      Probe().SetPointSlope(0);
      // A plain SetText, so the slope field's own handler sees the change too and flags the slope
      // as edited.
      Ctrl(kSlope).SetText(Fmt("%3.3f", 0));
      ShowAngle();
      Remeasure();
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{198, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    t.controls.push_back({0, Kind::Group, "Point Position", {6, 4, 140, 48}});
    Row(t, "X", kPtX, Kind::Edit, 10, 16);
    Row(t, "Y", kPtY, Kind::Edit, 10, 32);
    t.controls.push_back({kOblique, Kind::Radio, "Oblique", {10, 58, 60, 10}});
    t.controls.push_back({kHorzVert, Kind::Radio, "Horz / Vert", {80, 58, 60, 10}});
    Row(t, "Length", kAlongLength, Kind::Edit, 10, 74, 50, ui::kStyleBorder | ui::kStyleReadOnly);
    Row(t, "Slope ", kSlope, Kind::Edit, 10, 90);
    t.controls.push_back({kAngleLabel, Kind::Static, "Angle", {160, 92, 60, 8}});
    t.controls.push_back({kAngle, Kind::Edit, "", {222, 90, 50, 12}, ui::kStyleBorder});
    Row(t, "Length", kHalfLength, Kind::Edit, 10, 106);
    Row(t, "Tolerance vertically", kDirection, Kind::Combo, 10, 122, 60, 0);
    t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {10, kPageHeight - 18, 60, 14}});
    t.controls.push_back({opctl::kExecute, Kind::Button, "Execute", {kPageWidth - 120, kPageHeight - 18, 50, 14}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kPtX}, "Point position X for Measurement");
    AddToolTip({kPtY}, "Point position Y for Measurement");
    AddToolTip({kAlongLength}, "Tolerance");
    AddToolTip({kSlope}, "Slope for Measurement");
    AddToolTip({kAngle}, "Point Angle");
    AddToolTip({kHalfLength}, "Horizontal/Vertival Tolerance for Measurement");
    AddToolTip({kDirection}, "Tolerance Type");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    FillList(Ctrl(kDirection), kDirectionNames, 2);
    UpdateAngleUnitLabel();
    // The page opens in oblique mode: slope and angle can be typed and the direction list is
    // locked. horzVertMode carries the same state to the parameters page, which bases the
    // thickness lock on it.
    Ctrl(kOblique).SetCheck(1);
    Ctrl(kHorzVert).SetCheck(0);
    SetEditable(kSlope, true);
    SetEditable(kAngle, true);
    SetEnabled(kDirection, false);
    m_Frame.horzVertMode = 0;
    Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
    if (Attached()) {
      UpdatePositionControls();
    } else {
      ShowDetached();
    }
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened) Ctrl(kAngleLabel).SetText(std::string("Angle ") + AngleUnitSuffix());
  }

  // Reloads the fields from the probe, for instance after a drag in the image. The writes are
  // quiet, so showing the values does not start a measurement for each field.
  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kPtX, "%5.3f", p.GetPointPositionX());
    WriteF(kPtY, "%5.3f", p.GetPointPositionY());
    WriteF(kHalfLength, "%5.3f", p.GetPointHVTolerance());
    SetSelIfChanged(kDirection, p.GetPointToleranceVertically());
    WriteF(kSlope, "%3.3f", p.GetPointSlope());
    ShowAngle();
    ShowAlong();
  }

  void UpdateForSource() override {
    YMeasure& p = Probe();
    if (!Attached()) {
      if (m_Opened) ShowDetached();
      return;
    }
    // Centres the probe and picks a half-length that fits. A 640 by 480 image gives (320, 240) and
    // min(639, 479, 32) = 32; one of 20 by 20 gives 19, and a single pixel gives 1.
    const int w = ImageWidth(), h = ImageHeight();
    const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
    // At least one pixel on each side, so that the plots have a scale.
    const float len = static_cast<float>(std::max(1, std::min({w - 1, h - 1, 32})));
    if (m_Opened) {
      Ctrl(kPtX).SetText(Fmt("%5.3f", cx));
      Ctrl(kPtY).SetText(Fmt("%5.3f", cy));
      Ctrl(kHalfLength).SetText(Fmt("%5.3f", len));
      Ctrl(kDirection).SetSel(0);
      for (ui::CtrlId id : {kPtX, kPtY, kHalfLength}) SetEditable(id, true);
      SetEnabled(kOblique, true);
      SetEnabled(kHorzVert, true);
      // The oblique or horizontal/vertical mode survives a change of image, so the locks are
      // worked out again from the radio button.
      const bool hv = Ctrl(kHorzVert).Check() != 0;
      SetEditable(kSlope, !hv);
      SetEditable(kAngle, !hv);
      SetEnabled(kDirection, hv);
      m_Frame.horzVertMode = hv ? 1 : 0;
    }
    // Set here as well as through the fields, because the page may not be open yet and the probe
    // must fit the new image all the same. The slope is carried over.
    p.SetPointPositionX(cx);
    p.SetPointPositionY(cy);
    p.SetPointHVTolerance(len);
    p.SetPointToleranceVertically(0);
    if (m_Opened) {
      WriteF(kSlope, "%3.3f", p.GetPointSlope());
      ShowAngle();
      ShowAlong();
    }
  }

  // X, Y, angle, half-length, slope typed since the last successful Execute.
  std::array<bool, 5> edited{};

 private:
  // Shows zero positions but leaves the probe alone: the fields are written quietly and the list
  // handler ignores changes that do not come from the user.
  void ShowDetached() {
    WriteF(kPtX, "%5.3f", 0);
    WriteF(kPtY, "%5.3f", 0);
    WriteF(kHalfLength, "%5.3f", Probe().GetPointHVTolerance());
    WriteF(kSlope, "%3.3f", Probe().GetPointSlope());
    ShowAngle();
    Ctrl(kDirection).SetSel(Probe().GetPointToleranceVertically());
    Write(kAlongLength, Fmt("%3.2f", 0));
    for (ui::CtrlId id : {kPtX, kPtY, kSlope, kAngle, kHalfLength}) SetEditable(id, false);
    for (ui::CtrlId id : {kDirection, kOblique, kHorzVert}) SetEnabled(id, false);
  }
  void ShowAngle() {
    if (m_Opened) WriteF(kAngle, "%3.3f", Probe().GetPointAngle());
  }
  void ShowAlong() {
    // The tolerance is measured along an axis, so the length along the sloped probe is longer by
    // sqrt(1 + s * s). A tolerance of 10 at slope 0.75 gives 10 * 1.25 = 12.5.
    const float s = Probe().GetPointSlope();
    along = Probe().GetPointHVTolerance() * std::sqrt(1 + s * s);
    if (m_Opened) WriteF(kAlongLength, "%3.2f", along);
  }
  void OnCoordinate(const std::string& text, bool isX) {
    float v = 0;
    if (!Attached() || !ParseF(text, v)) return;
    // The probe's centre stays on a pixel of the image.
    const int limit = (isX ? ImageWidth() : ImageHeight()) - 1;
    // In an image 640 wide the limit is 639, so a typed 700 becomes 639.00 with a beep. The inner
    // max keeps the clamp's bounds in order should the image size read as 0.
    if (v > static_cast<float>(limit) || v < 0) {
      v = std::clamp(v, 0.0f, static_cast<float>(std::max(limit, 0)));
      WriteF(isX ? kPtX : kPtY, "%.2f", v);
      ErrorBeep();
    }
    if (isX) {
      Probe().SetPointPositionX(v);
      edited[0] = true;
    } else {
      Probe().SetPointPositionY(v);
      edited[1] = true;
    }
    Remeasure();
  }
  // Leaves slope and angle as they are and merely unlocks them. Page 2 is told because the
  // thickness can be edited in the other mode only.
  void Oblique() {
    SetEditable(kSlope, true);
    SetEditable(kAngle, true);
    SetEnabled(kDirection, false);
    m_Frame.horzVertMode = 0;
    if (auto* params = m_Frame.Page(2)) params->UpdatePositionControls();
  }
  // Horizontal and vertical probes have no slope, so it goes to 0 before the fields are locked.
  // Without an image the probe is left alone and just the mode changes.
  void HorzVert() {
    if (Attached()) {
      Probe().SetPointSlope(0);
      Ctrl(kSlope).SetText(Fmt("%3.3f", 0));
      ShowAngle();
      Remeasure();
    }
    SetEditable(kSlope, false);
    SetEditable(kAngle, false);
    SetEnabled(kDirection, true);
    m_Frame.horzVertMode = 1;
    // The mode is stored first, because page 2 reads it to decide whether the thickness can be
    // edited.
    if (auto* params = m_Frame.Page(2)) params->UpdatePositionControls();
  }

  float along = 0;
};

// ---------------------------------------------------------------- transition parameters

// The point tool's "Parameters" page and the line and circle tools'
// "Transition Parameters" pages.
class TransitionPage : public YAccMeasurePage {
 public:
  // Serves all three kinds; `point` selects what differs. Most edits need an image, which keeps
  // the probe unchanged while the page shows its detached values.
  explicit TransitionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool point = frame.Kind() == 0;
    OnText(kThreshold, [this](const std::string& t) {
      if (!Attached()) return;
      // 256 and above become 255, both in the field and in the probe, with a beep for lines and
      // circles. A negative entry reaches the probe as 0 while the field keeps its text.
      int v = ParseI(t);
      if (v >= 256) {
        v = 255;
        WriteI(kThreshold, "%d", v);
        if (m_Frame.Kind() != 0) ErrorBeep();
      }
      Probe().SetDerivativeThreshold(std::max(v, 0));
      Remeasure();
    });
    OnText(kHysteresis, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionHysteresis(Bounded(kHysteresis, ParseI(t), 0, 255));
      Remeasure();
    });
    OnText(kMinGreyStep, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionMinGrayStep(Bounded(kMinGreyStep, ParseI(t), 0, 255));
      Remeasure();
    });
    OnText(kTransNumber, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionNumber(Bounded(kTransNumber, ParseI(t), 0, 100));
      Remeasure();
    });
    OnText(kThickness, [this](const std::string& t) { OnThickness(ParseI(t)); });
    On(kThicknessSpin, ui::Notice::DeltaPos, [this](ui::Event& e) {
      // The last spin direction tells OnThickness which way to leave an even number.
      m_SpinUp = e.delta > 0;
      e.result = 1;
    });
    On(kType, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      Probe().SetTransitionType(Ctrl(kType).Sel());
      Remeasure();
    });
    On(kSmoothing, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int sel = Ctrl(kSmoothing).Sel();
      // The library value comes from the item data, because the list order differs from the value
      // order: the fourth entry carries 4, not 3.
      Probe().SetTransitionSmoothing(static_cast<int>(Ctrl(kSmoothing).ItemData(sel)));
      Remeasure();
    });
    On(kChoice, ui::Notice::SelChanged, [this, point](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int sel = Ctrl(kChoice).Sel();
      // "All" is not a choice value. It sets the number to -1 and raises a flag, and the probe's
      // choice stays what it was; any other entry lowers the flag again.
      if (point && sel == 4) {
        Probe().SetTransitionNumber(-1);
        allTransitions = 1;
      } else {
        allTransitions = 0;
        Probe().SetTransitionChoice(sel);
        if (sel == 2 || sel == 3) SpinTo(kTransNumberSpin, kTransNumber, Probe().GetTransitionNumber());
      }
      // Comes after the flag and the probe have been set, since it reads both to lock or free the
      // number and hysteresis fields.
      ChoiceRules();
      Remeasure();
      // Makes the next Execute record the choice even when it equals the baseline, as it would
      // after picking "All" and then returning to the former entry.
      if (point) m_Frame.SourcePage()->choiceChanged = 1;
    });
  }

  static ui::DialogTemplate Template(int kind) {
    constexpr int kIds[] = {200, 233, 268};
    ui::DialogTemplate t{kIds[kind], kind == 0 ? "Parameters" : "Transition Parameters",
                         {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    SpinRow(t, kind == 2 ? "Derivative Threshod" : "Derivative Threshold", kThreshold, kThresholdSpin, 6, 6);
    SpinRow(t, "Hysteresis", kHysteresis, kHysteresisSpin, 6, 22);
    Row(t, kind == 0 ? "Type" : "Trans. Type", kType, Kind::Combo, 6, 38, 140, 0);
    Row(t, kind == 0 ? "Choice" : "Trans. Choice", kChoice, Kind::Combo, 6, 54, 100, 0);
    SpinRow(t, kind == 0 ? "Number" : "Nth Trans.", kTransNumber, kTransNumberSpin, 6, 70);
    Row(t, "Smoothing Filter", kSmoothing, Kind::Combo, 6, 86, 140, 0);
    SpinRow(t, "Projection Thickness", kThickness, kThicknessSpin, 6, 102);
    SpinRow(t, kind == 0 ? "Minimum" : "Min Gray Step", kMinGreyStep, kMinGreyStepSpin, 6, 118);
    // The measured position and grey step are shown here for points, which have no results page.
    if (kind == 0) {
      Row(t, "X", kMeasuredX, Kind::Edit, 150, 134, 50, ui::kStyleBorder | ui::kStyleReadOnly);
      Row(t, "Y", kMeasuredY, Kind::Edit, 150, 150, 50, ui::kStyleBorder | ui::kStyleReadOnly);
      Row(t, "Measured", kGreyStep, Kind::Edit, 6, 134, 40, ui::kStyleBorder | ui::kStyleReadOnly);
      t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {10, kPageHeight - 18, 60, 14}});
      t.controls.push_back(
          {opctl::kExecute, Kind::Button, "Execute", {kPageWidth - 120, kPageHeight - 18, 50, 14}});
    }
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool point = m_Frame.Kind() == 0;
    AddToolTip({kThreshold, kThresholdSpin}, point ? "Derivative Threshold for Measurement" : "Derivative Threshold");
    if (!point) AddToolTip({kHysteresis, kHysteresisSpin}, "Hysteresis for Measurement");
    AddToolTip({kType}, "Transition Type for Measurement");
    AddToolTip({kChoice}, "Transition Choice for Measurement");
    AddToolTip({kTransNumber, kTransNumberSpin}, "Nth Transition to Choose");
    AddToolTip({kSmoothing}, "Smoothing Filter for Measurement");
    AddToolTip({kThickness, kThicknessSpin}, point ? "Image Segment Projection Thickness for Measurement (Must be odd)"
                                                   : "Image Segment Projection Thickness for Measurement");
    AddToolTip({kMinGreyStep, kMinGreyStepSpin}, point ? "Min Grey Step for Measurement" : "Min grey step for Measurement");
    if (point) {
      AddToolTip({kMeasuredX}, "Last Measured X");
      AddToolTip({kMeasuredY}, "Last Measured Y");
    }
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    const bool point = m_Frame.Kind() == 0;
    YMeasure& p = Probe();
    m_SpinUp = true;
    // Lines and circles start at transition number 0 each time the page opens; the point's number
    // is kept.
    if (!point) p.SetTransitionNumber(0);
    FillList(Ctrl(kType), kTypeNames, 5);
    FillList(Ctrl(kChoice), kChoiceNames, point ? 5 : 4);
    Ctrl(kSmoothing).ClearItems();
    // The item data holds the library value, so that reading and selecting an entry do not depend
    // on the display order.
    for (int i = 0; i < 5; ++i) Ctrl(kSmoothing).AddItem(kSmoothNames[i], static_cast<std::uintptr_t>(kSmoothValues[i]));
    if (point) {
      Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
      Refresh();
    } else {
      ShowOnOpening();
    }
  }

  void UpdateForSource() override {
    if (m_Opened) Refresh();
    // The plot depends on the image, not on this page, so it is refreshed even if the page has not
    // been opened.
    if (Attached() && m_Frame.Kind() == 0) m_Frame.InvalidatePlot();
  }

  // The point position page's direction mode changed.
  void UpdatePositionControls() override {
    // The thickness of a point probe can be edited only in horizontal or vertical mode. For lines
    // and circles this does nothing, as their rules depend on the slope or on the normal-point
    // box.
    if (m_Opened && m_Frame.Kind() == 0) EnableThickness(Attached() && m_Frame.horzVertMode != 0);
  }

  void ShowResults() override {
    // These three fields are part of the point template alone. ShowResults of the source page
    // calls this method for that kind only.
    if (!m_Opened || !Attached()) return;
    WriteF(kMeasuredX, " %4.2f", Probe().GetMeasuredX(0));
    WriteF(kMeasuredY, " %4.2f", Probe().GetMeasuredY(0));
    WriteI(kGreyStep, " %d", Probe().GetMeasuredGrayStep());
  }

  void EnableThickness(bool on) {
    if (!m_Opened) return;
    // The edit and its spin are locked together; otherwise the spin could still change a read-only
    // field.
    SetEditable(kThickness, on);
    SetEnabled(kThicknessSpin, on);
  }

  // Mirrors the "All" entry, which the probe expresses as number -1. RecordPointChanges reads it
  // to pick the form of the operation.
  int allTransitions = 0;

 private:
  void SpinTo(ui::CtrlId spin, ui::CtrlId buddy, int pos) {
    // Moving the spin can write to its buddy, so both steps run under Quietly. Showing a value
    // then does not set the probe again.
    Quietly(buddy, [&] {
      Ctrl(spin).SetPos(pos);
      Ctrl(buddy).SetText(FmtI("%d", pos));
    });
  }
  // With bounds 0 and 255, a typed 300 returns 255, rewrites the field and beeps. A value within
  // the bounds comes back unchanged and the field is left alone.
  int Bounded(ui::CtrlId id, int v, int lo, int hi) {
    if (v > hi || v < lo) {
      v = std::clamp(v, lo, hi);
      WriteI(id, "%d", v);
      ErrorBeep();
    }
    return v;
  }
  // Sets a thickness that is at least 1, odd, and within half the smaller image side. Oddness
  // comes before the limit, which is itself odd. For 640 by 480 the half side is 240, so a typed
  // 300 becomes 301 and then 231.
  void OnThickness(int v) {
    if (!Attached()) return;
    if (v <= 0) v = 1;
    bool rewrite = false;
    if (v % 2 == 0) {
      // 6 becomes 7 after an upward step, or before the spin is used, and 5 after a downward one.
      // The addition cannot overflow, since the largest value ParseI returns is odd and so skips
      // this branch.
      v += m_SpinUp ? 1 : -1;
      rewrite = true;
    }
    const int m = std::min(ImageWidth() / 2, ImageHeight() / 2);
    if (v > m) {
      v = ThicknessCap(m);
      rewrite = true;
    }
    if (rewrite) WriteI(kThickness, "%d", v);
    Probe().SetProjectionThickness(v);
    Remeasure();
  }
  // The number matters only when counting from the beginning or the end, choices 2 and 3. The
  // hysteresis is open for every choice but best sharpness, which matches the levels DrawPlots
  // draws.
  void ChoiceRules() {
    const int choice = Probe().GetTransitionChoice();
    const bool nth = allTransitions == 0 && (choice == 2 || choice == 3);
    SetEditable(kTransNumber, nth && Attached());
    SetEnabled(kTransNumberSpin, nth && Attached());
    const bool hyst = choice != 0 && Attached();
    SetEditable(kHysteresis, hyst);
    SetEnabled(kHysteresisSpin, hyst);
  }
  // The fields and lists that follow an attached image: editable and
  // enabled with one, read-only and disabled without.
  void EnableForImage(bool on) {
    // Thickness, number and hysteresis are missing here because further rules apply to them, in
    // EnableThickness and ChoiceRules.
    for (ui::CtrlId id : {kThreshold, kMinGreyStep}) SetEditable(id, on);
    for (ui::CtrlId id : {kType, kChoice, kSmoothing, kThresholdSpin, kMinGreyStepSpin}) SetEnabled(id, on);
  }
  // The probe's values in the four spin fields and the three lists.
  void ShowProbe() {
    YMeasure& p = Probe();
    SpinTo(kThresholdSpin, kThreshold, p.GetDerivativeThreshold());
    SpinTo(kHysteresisSpin, kHysteresis, p.GetTransitionHysteresis());
    SpinTo(kMinGreyStepSpin, kMinGreyStep, p.GetTransitionMinGrayStep());
    // In all-transitions mode the probe's number may be -1; the field shows 0 in that case.
    SpinTo(kTransNumberSpin, kTransNumber, std::max(p.GetTransitionNumber(), 0));
    Ctrl(kType).SetSel(p.GetTransitionType());
    Ctrl(kChoice).SetSel(allTransitions ? 4 : p.GetTransitionChoice());
    // Finds the entry by its value, not its index: smoothing value 3 selects index 4, "9 pixels".
    // If no entry matches, the selection stays as it is.
    for (int i = 0; i < 5; ++i) {
      if (static_cast<int>(Ctrl(kSmoothing).ItemData(i)) == p.GetTransitionSmoothing()) Ctrl(kSmoothing).SetSel(i);
    }
  }
  // The same bound OnThickness applies, so the spin's range and the typed limit agree.
  int HalfSide() const { return std::min(ImageWidth() / 2, ImageHeight() / 2); }
  // A line or circle page opening: the probe's values whether or not an
  // image is attached; the thickness bounded by the image (1 to half its
  // smaller side), or 0 of 0 to 255 without one. The circle's thickness
  // follows its normal-point mode here (after a source change it is free).
  void ShowOnOpening() {
    YMeasure& p = Probe();
    const bool on = Attached();
    Ctrl(kTransNumberSpin).SetRange(0, 100);
    Ctrl(kHysteresisSpin).SetRange(0, 32767);
    Ctrl(kThresholdSpin).SetRange(0, 255);
    Ctrl(kMinGreyStepSpin).SetRange(0, 32767);
    ShowProbe();
    EnableForImage(on);
    if (on) {
      Ctrl(kThicknessSpin).SetRange(1, HalfSide());
      SpinTo(kThicknessSpin, kThickness, p.GetProjectionThickness());
      // A line's thickness can be edited only at nominal slope 0, and a circle's only while its
      // normal-point mode is off.
      EnableThickness(m_Frame.Kind() == 1 ? p.GetNominalSlope() == 0 : p.GetCircleNormalPoint() == 0);
    } else {
      Ctrl(kThicknessSpin).SetRange(0, 255);
      SpinTo(kThicknessSpin, kThickness, 0);
      EnableThickness(false);
    }
    ChoiceRules();
  }
  // Used when the source changes, and when a point page opens. With an image the fields follow the
  // probe; without one they show fixed values.
  void Refresh() {
    YMeasure& p = Probe();
    const bool on = Attached();
    EnableForImage(on);
    if (on) {
      Ctrl(kThicknessSpin).SetRange(0, HalfSide());
      SpinTo(kThicknessSpin, kThickness, p.GetProjectionThickness());
      ShowProbe();
      if (m_Frame.Kind() == 0) {
        EnableThickness(m_Frame.horzVertMode != 0);
      } else if (m_Frame.Kind() == 1) {
        EnableThickness(p.GetNominalSlope() == 0);
      } else {
        EnableThickness(true);
      }
    } else {
      Ctrl(kThicknessSpin).SetRange(0, 511);
      // SpinTo writes quietly, so these values appear in the fields while the probe keeps its own
      // settings.
      SpinTo(kThicknessSpin, kThickness, 1);
      SpinTo(kTransNumberSpin, kTransNumber, 0);
      SpinTo(kHysteresisSpin, kHysteresis, 5);
      // The line and circle pages leave the derivative threshold as it is.
      if (m_Frame.Kind() == 0) SpinTo(kThresholdSpin, kThreshold, 5);
      SpinTo(kMinGreyStepSpin, kMinGreyStep, 20);
      for (ui::CtrlId id : {kType, kChoice, kSmoothing}) Ctrl(id).SetSel(0);
      EnableThickness(false);
    }
    ChoiceRules();
  }

  bool m_SpinUp = true;
};

// ---------------------------------------------------------------- line position page

class LinePositionPage : public YAccMeasurePage {
 public:
  // Handles the placing of a line probe. The frame keeps the segment's end points as whole pixels
  // next to the probe's centre, slope and base size, so edits that move or turn the segment have
  // to update both.
  explicit LinePositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    OnText(kLnX, [this](const std::string& t) { OnNominal(t, true); });
    OnText(kLnY, [this](const std::string& t) { OnNominal(t, false); });
    OnText(kLnOutline, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetOutlineTolerance(v);
      Remeasure();
    });
    On(kLnFixedSlope, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      Probe().SetFixedSlope(Ctrl(kLnFixedSlope).Check());
      Remeasure();
    });
    On(kLnBaseVert, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int v = Ctrl(kLnBaseVert).Sel();
      if (v == Probe().GetBaseVertically()) return;
      YAccYMeasuFrame& f = m_Frame;
      const int X = static_cast<int>(Probe().GetNominalX()), Y = static_cast<int>(Probe().GetNominalY());
      if (v == 1) {
        // The half-length comes from the old first end point and is laid along the new axis. With
        // the centre at (100, 50) and the first end at x = 80, h is 20 and the segment runs from
        // (100, 30) to (100, 70).
        const int h = X - f.lineX1;
        f.lineX1 = X, f.lineY1 = Y - h, f.lineX2 = X, f.lineY2 = Y + h;
      } else {
        const int h = Y - f.lineY1;
        f.lineX1 = X - h, f.lineY1 = Y, f.lineX2 = X + h, f.lineY2 = Y;
      }
      Probe().SetBaseVertically(v);
      Remeasure();
      // Read back from the probe, so the field shows the slope that holds for the new direction.
      WriteF(kLnSlope, "%3.2f", Probe().GetNominalSlope());
    });
    OnText(kLnBaseSize, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      OnBaseSize(v);
    });
    OnText(kLnBaseAngle, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetBaseAngle(v);
      // A plain SetText on purpose: it sets off the base size handler, and OnBaseSize then moves
      // the end points and measures. With WriteF the new angle would reach neither.
      Ctrl(kLnBaseSize).SetText(Fmt("%3.2f", Probe().GetBaseSize()));
    });
    OnText(kLnSlope, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      OnSlope(v);
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{232, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Nominal X", kLnX, Kind::Edit, 6, 6);
    Row(t, "Nominal Y", kLnY, Kind::Edit, 6, 22);
    Row(t, "Nominal Slope ", kLnSlope, Kind::Edit, 6, 38);
    t.controls.push_back({kLnFixedSlope, Kind::Check, "Fixed Slope", {150, 38, 60, 10}});
    Row(t, "Base Size", kLnBaseSize, Kind::Edit, 6, 54);
    Row(t, "Outline Tolerance", kLnOutline, Kind::Edit, 6, 70);
    t.controls.push_back({kLnBaseAngleLabel, Kind::Static, "Skew", {6, 88, 70, 8}});
    t.controls.push_back({kLnBaseAngle, Kind::Edit, "", {78, 86, 50, 12}, ui::kStyleBorder});
    Row(t, "Base vertically", kLnBaseVert, Kind::Combo, 6, 102, 60, 0);
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kLnX}, "Nominal X");
    AddToolTip({kLnY}, "Nominal Y");
    AddToolTip({kLnSlope}, "Nominal Slope");
    AddToolTip({kLnFixedSlope}, "Fixed Slope");
    AddToolTip({kLnBaseSize}, "Base Size");
    AddToolTip({kLnOutline}, "Outline Tolerance");
    AddToolTip({kLnBaseAngle}, "Base Angle");
    AddToolTip({kLnBaseVert}, "Base Vertically / Horizontally");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    FillList(Ctrl(kLnBaseVert), kDirectionNames, 2);
    UpdateAngleUnitLabel();
    UpdatePositionControls();
    // Comes after the fields have been filled, so a detached page still shows the probe's values,
    // read-only.
    if (!Attached()) Detached();
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened) Ctrl(kLnBaseAngleLabel).SetText(std::string("Skew ") + AngleUnitSuffix());
  }

  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kLnOutline, "%5.3f", p.GetOutlineTolerance());
    WriteF(kLnBaseSize, "%3.2f", p.GetBaseSize());
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
    WriteF(kLnSlope, "%3.2f", p.GetNominalSlope());
    SetCheckIfChanged(kLnFixedSlope, p.GetFixedSlope());
    SetSelIfChanged(kLnBaseVert, p.GetBaseVertically());
    WriteF(kLnX, "%5.3f", p.GetNominalX());
    WriteF(kLnY, "%5.3f", p.GetNominalY());
  }

  void UpdateForSource() override {
    YMeasure& p = Probe();
    if (!Attached()) {
      // Without an image the nominal centre is parked at (256, 256).
      p.SetNominalX(256);
      p.SetNominalY(256);
      if (m_Opened) {
        UpdatePositionControls();
        Detached();
      }
      return;
    }
    p.SetNominalX(static_cast<float>(ImageWidth() / 2));
    p.SetNominalY(static_cast<float>(ImageHeight() / 2));
    const float X = p.GetNominalX(), Y = p.GetNominalY(), s = p.GetBaseSize();
    YAccYMeasuFrame& f = m_Frame;
    // Lays a horizontal segment of the base size about the centre. A centre of 320 and a size of
    // 100 run from 270 to 370.
    f.lineX1 = static_cast<int>(X - s * 0.5f), f.lineY1 = static_cast<int>(Y);
    f.lineX2 = static_cast<int>(X + s * 0.5f), f.lineY2 = static_cast<int>(Y);
    // The direction must be horizontal before the slope is worked out, because SlopeFromEndPoints
    // uses it to choose the divisor. The level segment then gives slope 0.
    p.SetBaseVertically(0);
    SlopeFromEndPoints();
    if (m_Opened) {
      UpdatePositionControls();
      for (ui::CtrlId id : {kLnX, kLnY, kLnSlope, kLnBaseSize, kLnOutline, kLnBaseAngle}) SetEditable(id, true);
      SetEnabled(kLnBaseVert, true);
      SetEnabled(kLnFixedSlope, true);
    }
  }

 private:
  void Detached() {
    for (ui::CtrlId id : {kLnX, kLnY, kLnSlope, kLnBaseSize, kLnOutline, kLnBaseAngle}) SetEditable(id, false);
    SetEnabled(kLnBaseVert, false);
    SetEnabled(kLnFixedSlope, false);
  }
  // The slope of the drawn segment; coinciding end points keep the slope.
  void SlopeFromEndPoints() {
    YMeasure& p = Probe();
    // Measured from the first end point to the centre. The slope is relative to the base
    // direction: dx = 50 and dy = 10 give 0.2 on a horizontal base, and dx = 10 with dy = 50 gives
    // 0.2 on a vertical one.
    const int dx = static_cast<int>(p.GetNominalX()) - m_Frame.lineX1;
    const int dy = static_cast<int>(p.GetNominalY()) - m_Frame.lineY1;
    const int den = p.GetBaseVertically() ? dy : dx;
    if (den == 0) return;
    p.SetNominalSlope(static_cast<float>(p.GetBaseVertically() ? dx : dy) / static_cast<float>(den));
    if (m_Opened) WriteF(kLnSlope, "%3.2f", p.GetNominalSlope());
  }
  void EndPoints(int hx, int hy) {
    // Spreads both ends evenly about the nominal centre. The half extents carry a sign, so a
    // negative hx puts the first end on the right. Coordinates are cut to whole pixels.
    const float X = Probe().GetNominalX(), Y = Probe().GetNominalY();
    m_Frame.lineX1 = static_cast<int>(X - hx), m_Frame.lineY1 = static_cast<int>(Y - hy);
    m_Frame.lineX2 = static_cast<int>(X + hx), m_Frame.lineY2 = static_cast<int>(Y + hy);
  }
  void OnNominal(const std::string& t, bool isX) {
    float v = 0;
    if (!Attached() || !ParseF(t, v)) return;
    const int limit = isX ? ImageWidth() : ImageHeight();
    if (v > static_cast<float>(limit)) {
      v = static_cast<float>(limit);
      WriteF(isX ? kLnX : kLnY, "%.2f", v);
      ErrorBeep();
    }
    YMeasure& p = Probe();
    // The half extents are taken before the centre moves, so the segment shifts without changing
    // its length or slope. With the centre at 320 and the first end at 270, moving to 400 gives
    // 350 to 450.
    const int hx = static_cast<int>(p.GetNominalX() - static_cast<float>(m_Frame.lineX1));
    const int hy = static_cast<int>(p.GetNominalY() - static_cast<float>(m_Frame.lineY1));
    if (isX) {
      p.SetNominalX(v);
    } else {
      p.SetNominalY(v);
    }
    EndPoints(hx, hy);
    Remeasure();
  }
  // Resizes the segment along its base axis and keeps its slope. The limit is the image extent in
  // that direction less one, so 639 for a horizontal base in an image 640 wide.
  void OnBaseSize(float s) {
    YMeasure& p = Probe();
    const bool vertical = p.GetBaseVertically() != 0;
    const int limit = (vertical ? ImageHeight() : ImageWidth()) - 1;
    if (s > static_cast<float>(limit)) {
      s = static_cast<float>(limit);
      WriteF(kLnBaseSize, "%3.2f", s);
      ErrorBeep();
    } else if (s < 1) {
      // A base of at least one pixel keeps the segment's slope defined.
      s = 1;
      WriteF(kLnBaseSize, "%3.2f", s);
    }
    const float m = p.GetNominalSlope();
    const int X = static_cast<int>(p.GetNominalX()), Y = static_cast<int>(p.GetNominalY());
    if (!vertical) {
      // Keeps the first end on the side where it already lies. A size of 100 at slope 0.2 gives hx
      // = 50 and hy = 10, or both negated when the ends are reversed.
      const int sign = (X - m_Frame.lineX1) > 0 ? 1 : -1;
      const int hx = static_cast<int>(sign * s * 0.5f);
      EndPoints(hx, static_cast<int>(m * static_cast<float>(hx)));
    } else {
      const int sign = (Y - m_Frame.lineY1) > 0 ? 1 : -1;
      const int hy = static_cast<int>(sign * s * 0.5f);
      EndPoints(static_cast<int>(m * static_cast<float>(hy)), hy);
    }
    p.SetBaseSize(s);
    Remeasure();
    // The probe's base angle is shown again, because changing the size can change it.
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
  }
  void OnSlope(float v) {
    YMeasure& p = Probe();
    const float mOld = p.GetNominalSlope();
    // Half the drawn length at the old slope. It has to be computed before the slope is replaced,
    // as the new end points are made to keep this length.
    const float e = p.GetBaseSize() * 0.5f * std::sqrt(mOld * mOld + 1);
    // A slope is relative to the base direction, so values from -1 to 1 cover lines up to 45
    // degrees from it. Steeper ones need the other base direction.
    if (v >= 1 || v < -1) {
      v = std::clamp(v, -1.0f, 1.0f);
      WriteF(kLnSlope, "%3.2f", v);
    }
    p.SetNominalSlope(v);
    const float k = std::sqrt(v * v + 1);
    const float X = p.GetNominalX(), Y = p.GetNominalY();
    if (p.GetBaseVertically()) {
      const int sign = static_cast<int>(Y - static_cast<float>(m_Frame.lineY1)) > 0 ? 1 : -1;
      // Dividing by k turns the length back into an extent along the base. A size of 100 at slope
      // 0 gives e = 50; a new slope of 0.75 gives k = 1.25 and extents of 40 and 30, which again
      // measure 50.
      const int hy = static_cast<int>(sign * e / k);
      EndPoints(static_cast<int>(static_cast<float>(hy) * v), hy);
    } else {
      const int sign = static_cast<int>(X - static_cast<float>(m_Frame.lineX1)) > 0 ? 1 : -1;
      const int hx = static_cast<int>(sign * e / k);
      EndPoints(hx, static_cast<int>(static_cast<float>(hx) * v));
    }
    Remeasure();
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
  }
};

// ---------------------------------------------------------------- circle position page

class CirclePositionPage : public YAccMeasurePage {
 public:
  // Handles the placing of a circle probe or a sector of one. While the full-circle box is ticked,
  // the excursion is held at one turn and its field is locked.
  explicit CirclePositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    frame.circleSector = 0;
    // The position and size fields share Set, which gets the setter as a member pointer along with
    // the bounds. The image size is read at each edit, so the bounds follow the attached image.
    OnText(kCiX, [this](const std::string& t) { Set(t, ImageWidth(), kCiX, &YMeasure::SetNominalX, 0); });
    OnText(kCiY, [this](const std::string& t) { Set(t, ImageHeight(), kCiY, &YMeasure::SetNominalY, 0); });
    OnText(kCiRadius, [this](const std::string& t) { Set(t, 32767, kCiRadius, &YMeasure::SetNominalRadius, 1); });
    OnText(kCiOutline,
           [this](const std::string& t) { Set(t, 32767, kCiOutline, &YMeasure::SetOutlineTolerance, 0); });
    OnText(kCiAxe, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetSectorAxe(v);
      Remeasure();
    });
    OnText(kCiExcursion, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || fullCircle || t == "-" || !ParseF(t, v)) return;
      // A full turn expressed in the current angle unit, 360 for degrees. Larger excursions in
      // either sense are cut back to it.
      const float limit = YFromRadians(6.2831853f);
      if (std::fabs(v) > limit) {
        v = std::clamp(v, -limit, limit);
        WriteF(kCiExcursion, "%3.2f", v);
      }
      Probe().SetSectorExcursion(v);
      Remeasure();
    });
    On(kCiFullCircle, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      fullCircle = Ctrl(kCiFullCircle).Check() != 0;
      if (fullCircle) {
        // The sector is remembered in radians, so it comes back right even if the angle unit
        // changes while the full circle is shown.
        m_Saved = YToRadians(Probe().GetSectorExcursion());
        Probe().SetSectorExcursion(YFromRadians(6.2831853f));
      } else {
        Probe().SetSectorExcursion(YFromRadians(m_Saved));
      }
      // Tells the frame whether a sector (1) or a full circle (0) is in use.
      m_Frame.circleSector = fullCircle ? 0 : 1;
      UpdatePositionControls();
      Remeasure();
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{271, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Nominal X", kCiX, Kind::Edit, 6, 6);
    Row(t, "Nominal Y", kCiY, Kind::Edit, 6, 22);
    Row(t, "Nominal Radius", kCiRadius, Kind::Edit, 6, 38);
    Row(t, "Sector Axe", kCiAxe, Kind::Edit, 6, 54);
    t.controls.push_back({kCiExcursionLabel, Kind::Static, "Sector Excursion", {6, 72, 70, 8}});
    t.controls.push_back({kCiExcursion, Kind::Edit, "", {78, 70, 50, 12}, ui::kStyleBorder});
    Row(t, "Outline Tolerance", kCiOutline, Kind::Edit, 6, 86);
    t.controls.push_back({kCiFullCircle, Kind::Check, "Full Circle", {150, 70, 60, 10}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kCiX}, "Nominal X");
    AddToolTip({kCiY}, "Nominal Y");
    AddToolTip({kCiRadius}, "Nominal Radius");
    AddToolTip({kCiAxe}, "Sector Axe");
    AddToolTip({kCiExcursion}, "Sector Excursion");
    AddToolTip({kCiOutline}, "Outline Tolerance");
    AddToolTip({kCiFullCircle}, "Full Circle");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    Ctrl(kCiFullCircle).SetCheck(fullCircle ? 1 : 0);
    UpdateAngleUnitLabel();
    if (!Attached()) {
      Probe().SetNominalX(256);
      Probe().SetNominalY(256);
    }
    UpdatePositionControls();
    SetReadOnlyState(!Attached());
  }

  void UpdateAngleUnitLabel() override {
    if (!m_Opened) return;
    Ctrl(kCiExcursionLabel).SetText(std::string("Sector Excursion ") + AngleUnitSuffix());
    // The excursion and axis values depend on the angle unit just as the label does, so the fields
    // are rewritten with it.
    UpdatePositionControls();
  }

  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    // Sets the full turn again in the current unit, so a change of unit cannot leave the probe
    // with a number meant for the old one.
    if (fullCircle) p.SetSectorExcursion(YFromRadians(6.2831853f));
    WriteF(kCiRadius, "%3.2f", p.GetNominalRadius());
    WriteF(kCiX, "%5.3f", p.GetNominalX());
    WriteF(kCiY, "%5.3f", p.GetNominalY());
    WriteF(kCiOutline, "%5.3f", p.GetOutlineTolerance());
    WriteF(kCiExcursion, "%3.2f", p.GetSectorExcursion());
    SetEditable(kCiExcursion, !fullCircle && Attached());
    WriteF(kCiAxe, "%3.2f", p.GetSectorAxe());
  }

  // Only the centre follows the new image; radius, sector and tolerance are kept.
  void UpdateForSource() override {
    m_Frame.circleSector = fullCircle ? 0 : 1;
    YMeasure& p = Probe();
    p.SetNominalX(Attached() ? static_cast<float>(ImageWidth() / 2) : 256.0f);
    p.SetNominalY(Attached() ? static_cast<float>(ImageHeight() / 2) : 256.0f);
    if (m_Opened) {
      UpdatePositionControls();
      SetReadOnlyState(!Attached());
    }
  }

  bool fullCircle = true;

 private:
  void SetReadOnlyState(bool on) {
    for (ui::CtrlId id : {kCiX, kCiY, kCiRadius, kCiAxe, kCiOutline}) SetEditable(id, !on);
    // Two conditions lock the excursion: a missing image and the full-circle box.
    SetEditable(kCiExcursion, !on && !fullCircle);
    SetEnabled(kCiFullCircle, !on);
  }
  // A value above `limit` becomes the limit; the radius stays positive.
  void Set(const std::string& t, int limit, ui::CtrlId id, void (YMeasure::*setter)(float), int minimum) {
    float v = 0;
    if (!Attached() || !ParseF(t, v)) return;
    // Both bounds apply and the field is corrected quietly, without a beep; a typed radius of 0
    // becomes 1.00. `limit` must not lie below `minimum`, or the clamp has no valid range.
    if (v > static_cast<float>(limit) || v < static_cast<float>(minimum)) {
      v = std::clamp(v, static_cast<float>(minimum), static_cast<float>(limit));
      WriteF(id, "%.2f", v);
    }
    (Probe().*setter)(v);
    Remeasure();
  }
  float m_Saved = 4.18879f;  // 240 degrees
};

// ---------------------------------------------------------------- fitting pages

class FittingPage : public YAccMeasurePage {
 public:
  // Handles the fitting settings of lines and circles. These edits do not ask for an attached
  // image: the probe takes them at once and Remeasure finds nothing to do until a source exists.
  explicit FittingPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool circle = frame.Kind() == 2;
    // The kinds use different control ids for the same settings. Choosing them once lets the
    // handlers below serve both.
    m_Step = circle ? kCiStep : kLnStep;
    m_Passes = circle ? kCiPasses : kLnPasses;
    m_Thr = circle ? kCiFilterThr : kLnFilterThr;
    OnText(m_Step, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      // A zero or negative step would not advance along the model, so it is replaced with 0.1,
      // shown as 0.10.
      if (v <= 0) {
        v = 0.1f;
        WriteF(m_Step, "%3.2f", v);
        ErrorBeep();
      }
      Probe().SetSamplingStep(v);
      Remeasure();
    });
    OnText(m_Passes, [this, circle](const std::string& t) {
      int v = std::max(ParseI(t), 0);
      if (circle && v > 32767) {
        v = 32767;
        WriteI(m_Passes, "%d", v);
        ErrorBeep();
      }
      Probe().SetFilteringCount(v);
      // The filtering threshold has no use with zero passes, so its field is locked then.
      SetEditable(m_Thr, v != 0);
      Remeasure();
    });
    OnText(m_Thr, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      Probe().SetFilteringThreshold(v);
      Remeasure();
    });
    if (!circle) return;
    OnText(kCiIterations, [this](const std::string& t) {
      Probe().SetCircleIterationCount(std::max(ParseI(t), 0));
      Remeasure();
    });
    OnText(kCiMaxDisp, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      if (v < 0) {
        v = 0;
        WriteF(kCiMaxDisp, "%3.2f", v);
        ErrorBeep();
      }
      Probe().SetCircleMaxDisplacement(v);
      Remeasure();
    });
    On(kCiNormalPoint, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      const int on = Ctrl(kCiNormalPoint).Check();
      Probe().SetCircleNormalPoint(on);
      // The thickness lock sits on another page, so it is updated from here. The cast gives null
      // if that page has not been made.
      if (auto* t = dynamic_cast<TransitionPage*>(m_Frame.Page(2))) t->EnableThickness(on == 0);
      Remeasure();
    });
    On(kCiAutoStop, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      // The combo's index is the flag itself: 0 iterates until the threshold, 1 until the count.
      // OnInitDialog adds the entries in that order.
      Probe().SetCircleAutomaticStop(Ctrl(kCiAutoStop).Sel());
      Remeasure();
    });
  }

  static ui::DialogTemplate Template(int kind) {
    const bool circle = kind == 2;
    ui::DialogTemplate t{circle ? 272 : 235, "Fitting Parameters", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Sampling Step", circle ? kCiStep : kLnStep, Kind::Edit, 6, 6);
    SpinRow(t, circle ? "Filtering Passes" : "Passes", circle ? kCiPasses : kLnPasses,
            circle ? kCiPassesSpin : kLnPassesSpin, 6, 22);
    Row(t, "Threshold (Sigma)", circle ? kCiFilterThr : kLnFilterThr, Kind::Edit, 6, 38);
    if (circle) {
      SpinRow(t, "Iteration Count", kCiIterations, kCiIterationsSpin, 6, 54);
      Row(t, "Max Displacement", kCiMaxDisp, Kind::Edit, 6, 70);
      t.controls.push_back({kCiNormalPoint, Kind::Check, "Normal Point", {6, 88, 70, 10}});
      Row(t, "Automatic Stop", kCiAutoStop, Kind::Combo, 6, 102, 100, 0);
    }
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool line = m_Frame.Kind() == 1;
    AddToolTip({line ? kLnStep : kCiStep}, "Sampling Step");
    AddToolTip({line ? kLnPasses : kCiPasses, line ? kLnPassesSpin : kCiPassesSpin}, "Filtering Count");
    AddToolTip({line ? kLnFilterThr : kCiFilterThr}, "Filtering Threshold");
    if (!line) {
      AddToolTip({kCiIterations, kCiIterationsSpin}, "Iteration Count");
      AddToolTip({kCiMaxDisp}, "Max Displacement");
      AddToolTip({kCiNormalPoint}, "Normal Point");
      AddToolTip({kCiAutoStop}, "Automatic Stop");
    }
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    YMeasure& p = Probe();
    const bool circle = m_Frame.Kind() == 2;
    // Preparing the spin can write to the edit, so it runs under Quietly; opening the page then
    // does not set the probe or measure.
    Quietly(m_Passes, [&] {
      InitSpinControl(Ctrl(circle ? kCiPassesSpin : kLnPassesSpin), Ctrl(m_Passes), 0, circle ? 32767 : 9999,
                      p.GetFilteringCount());
      Ctrl(m_Passes).SetText(FmtI("%d", p.GetFilteringCount()));
    });
    WriteF(m_Step, "%3.2f", p.GetSamplingStep());
    WriteF(m_Thr, "%3.2f", p.GetFilteringThreshold());
    SetEditable(m_Thr, p.GetFilteringCount() != 0);
    if (!circle) return;
    Quietly(kCiIterations, [&] {
      InitSpinControl(Ctrl(kCiIterationsSpin), Ctrl(kCiIterations), 0, 32767, p.GetCircleIterationCount());
      Ctrl(kCiIterations).SetText(FmtI("%d", p.GetCircleIterationCount()));
    });
    WriteF(kCiMaxDisp, "%3.2f", p.GetCircleMaxDisplacement());
    Ctrl(kCiNormalPoint).SetCheck(p.GetCircleNormalPoint());
    Ctrl(kCiAutoStop).ClearItems();
    // The order is fixed by the flag's values, as the selected index is handed to the probe
    // unchanged.
    Ctrl(kCiAutoStop).AddItem("Iterate until threshold");
    Ctrl(kCiAutoStop).AddItem("Iterate until count");
    Ctrl(kCiAutoStop).SetSel(p.GetCircleAutomaticStop());
  }

 private:
  ui::CtrlId m_Step = 0, m_Passes = 0, m_Thr = 0;
};

// ---------------------------------------------------------------- results pages

class ResultsPage : public YAccMeasurePage {
 public:
  explicit ResultsPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool circle = frame.Kind() == 2;
    // The position in this array is also the index into the frame's draw flags: 0 for sample
    // points, 1 for tolerances, 2 for the fitted shape. The frame's Shows methods read them by the
    // same indexes.
    const ui::CtrlId boxes[3] = {circle ? kCiDrawPoints : kLnDrawPoints, kLnDrawTolerances,
                                 circle ? kCiDrawFitted : kLnDrawFitted};
    for (int i = 0; i < 3; ++i) {
      On(boxes[i], ui::Notice::Clicked, [this, i, circle](ui::Event& e) {
        if (e.origin != ui::Origin::User) return;
        int& flag = circle ? m_Frame.circleDraw[static_cast<std::size_t>(i)]
                           : m_Frame.lineDraw[static_cast<std::size_t>(i)];
        // The flag is toggled and not read from the box, so the two must start out equal. Only the
        // drawing depends on it, so a repaint is enough and nothing is measured.
        flag = !flag;
        if (m_Frame.attachedDoc != nullptr) m_Frame.attachedDoc->RefreshViews();
      });
    }
  }

  static ui::DialogTemplate Template(int kind) {
    const bool circle = kind == 2;
    ui::DialogTemplate t{circle ? 270 : 234, "Results", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    const unsigned ro = ui::kStyleBorder | ui::kStyleReadOnly;
    Row(t, "X", kResX, Kind::Edit, 6, 6, 60, ro);
    Row(t, " Y", kResY, Kind::Edit, 6, 22, 60, ro);
    if (circle) {
      Row(t, "Radius", kResRadius, Kind::Edit, 6, 38, 60, ro);
    } else {
      Row(t, "Slope", kResSlope, Kind::Edit, 6, 38, 60, ro);
      t.controls.push_back({kResAngleLabel, Kind::Static, "Skew", {140, 56, 50, 8}});
      Row(t, "Angle", kResAngle, Kind::Edit, 6, 54, 60, ro);
    }
    Row(t, "Standard Deviation", kResDeviation, Kind::Edit, 6, 70, 60, ro);
    Row(t, "Point Count", kResCount, Kind::Edit, 6, 86, 60, ro);
    Row(t, circle ? "Point Valid Count" : "Valid Point Count", kResValid, Kind::Edit, 6, 102, 60, ro);
    t.controls.push_back({0, Kind::Group, "Draw", {200, 6, 90, 60}});
    t.controls.push_back({circle ? kCiDrawPoints : kLnDrawPoints, Kind::Check, "Points", {206, 18, 70, 10}});
    t.controls.push_back({kLnDrawTolerances, Kind::Check, "Tolerances", {206, 32, 70, 10}});
    t.controls.push_back({circle ? kCiDrawFitted : kLnDrawFitted, Kind::Check,
                          circle ? "Fitted Circle" : "Fitted Line", {206, 46, 70, 10}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool line = m_Frame.Kind() == 1;
    AddToolTip({kResX}, "Measured X");
    AddToolTip({kResY}, "Measured Y");
    if (line) {
      AddToolTip({kResSlope}, "Measured Slope");
      AddToolTip({kResAngle}, "Measured Angle");
    } else {
      AddToolTip({kResRadius}, "Measured Radius");
    }
    AddToolTip({kResDeviation}, "Measured Standard Deviation");
    AddToolTip({kResCount}, "Point Count");
    AddToolTip({kResValid}, "Point Valid Count");
    AddToolTip({line ? kLnDrawPoints : kCiDrawPoints}, "Draw measured points along the model");
    AddToolTip({line ? kLnDrawTolerances : kCiDrawTolerances}, "Draw sampled segments along the model");
    AddToolTip({line ? kLnDrawFitted : kCiDrawFitted}, line ? "Draw Fitted Line" : "Draw Fitted Circle");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    UpdateAngleUnitLabel();
    // Measurements may have run before this page was opened, and ShowResults ignored them then, so
    // the current results are loaded here.
    ShowResults();
    Ctrl(m_Frame.Kind() == 2 ? kCiDrawFitted : kLnDrawFitted).SetCheck(1);
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened && m_Frame.Kind() == 1) Ctrl(kResAngleLabel).SetText(std::string("Skew ") + AngleUnitSuffix());
  }

  void ShowResults() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kResX, "%3.2f", p.GetMeasuredX(0));
    WriteF(kResY, "%3.2f", p.GetMeasuredY(0));
    // The radius field exists on the circle page only, and slope and angle on the line page only,
    // so the kind decides which are written.
    if (m_Frame.Kind() == 2) {
      WriteF(kResRadius, "%3.2f", p.GetMeasuredRadius());
    } else {
      WriteF(kResSlope, "%3.4f", p.GetMeasuredSlope());
      WriteF(kResAngle, " %3.4f", p.GetMeasuredAngle());
    }
    WriteF(kResDeviation, " %3.2f", p.GetMeasuredStdDeviation());
    WriteI(kResCount, "%d", p.GetPointCount());
    WriteI(kResValid, "%d", p.GetPointValidCount());
  }
};

}  // namespace

// ---------------------------------------------------------------- point recording

void YAccMeasureSourcePage::RecordPointChanges() {
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  const Recorder rec{m_App, m_Frame.Name()};
  // Pages 1 and 2 hold recording state that the probe lacks: which fields were typed in, and
  // whether "All" is chosen. A page that has not been made counts as no edits and no "All".
  auto* pos = dynamic_cast<PointPositionPage*>(m_Frame.Page(1));
  auto* params = dynamic_cast<TransitionPage*>(m_Frame.Page(2));
  const bool all = params != nullptr && params->allTransitions != 0;
  auto n = [&](int a, int b, const char* cpp, const char* vb) {
    if (a != b) m_App.RecordOperation(cpp, vb, {Code{m_Frame.Name()}, static_cast<long long>(a)});
  };
  auto f = [&](float a, float b, bool edited, const char* cpp, const char* vb) {
    // A value typed by the user is recorded even when it equals the baseline.
    if (a != b || edited) rec.Float(cpp, vb, a);
  };
  const std::array<bool, 5> edited = pos != nullptr ? pos->edited : std::array<bool, 5>{};
  rec.Pixels(p, r);
  if (p.GetTransitionType() != r.GetTransitionType()) {
    rec.Named("%s.SetTransitionType(%s)", "%s.TransitionType = %s", Pick(kTypeEnums, 5, p.GetTransitionType()));
  }
  n(p.GetProjectionThickness(), r.GetProjectionThickness(), "%s.SetProjectionThickness(%d)",
    "%s.ProjectionThickness = %d");
  if (p.GetTransitionSmoothing() != r.GetTransitionSmoothing()) {
    rec.Named("%s.SetTransitionSmoothing(%s)", "%s.TransitionSmoothing = %s",
              Pick(kSmoothEnums, 5, p.GetTransitionSmoothing()));
  }
  n(p.GetDerivativeThreshold(), r.GetDerivativeThreshold(), "%s.SetDerivativeThreshold(%d)",
    "%s.DerivativeThreshold = %d");
  // The choice is recorded when the user has picked one, not when it differs from the baseline.
  // "All" becomes a transition number left open: an empty argument in C++ and LongUndefined in
  // Visual Basic.
  if (choiceChanged) {
    if (all) {
      m_App.RecordOperation("%s.SetTransitionNumber()", "%s.TransitionNumber = LongUndefined", {Code{m_Frame.Name()}});
    } else {
      rec.Named("%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s",
                Pick(kChoiceEnums, 4, p.GetTransitionChoice()));
    }
    choiceChanged = 0;
  }
  // With "All" in force a number would contradict the operation written above.
  if (!all) {
    n(p.GetTransitionNumber(), r.GetTransitionNumber(), "%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d");
  }
  n(p.GetTransitionHysteresis(), r.GetTransitionHysteresis(), "%s.SetTransitionHysteresis(%d)",
    "%s.TransitionHysteresis = %d");
  n(p.GetTransitionMinGrayStep(), r.GetTransitionMinGrayStep(), "%s.SetTransitionMinGrayStep(%d)",
    "%s.TransitionMinGreyStep = %d");
  f(p.GetPointPositionX(), r.GetPointPositionX(), edited[0], "%s.SetPointPositionX(%3.3f)", "%s.PositionX = %3.3f");
  f(p.GetPointPositionY(), r.GetPointPositionY(), edited[1], "%s.SetPointPositionY(%3.3f)", "%s.PositionY = %3.3f");
  f(p.GetPointAngle(), r.GetPointAngle(), edited[2], "%s.SetPointAngle(%3.4f)", "%s.Angle = %3.4f");
  f(p.GetPointHVTolerance(), r.GetPointHVTolerance(), edited[3], "%s.SetPointHVTolerance(%3.3f)",
    "%s.HVTolerance = %3.3f");
  if (p.GetPointToleranceVertically() != r.GetPointToleranceVertically()) {
    rec.Named("%s.SetPointToleranceVertically(%s)", "%s.ToleranceVertically = %s",
              p.GetPointToleranceVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrVertical"}
                                              : Enumerator{"MEASURE_HORIZONTAL", "yMsrHorizontal"});
  }
  // Written after the angle, which describes the same direction, so a replayed script that
  // contains both ends with the slope.
  f(p.GetPointSlope(), r.GetPointSlope(), edited[4], "%s.SetPointSlope(%.4f)", "%s.Slope = %.4f");
}

void YAccMeasureSourcePage::ClearPointEdits() {
  // Called after a successful Execute, so the next one starts with no field marked as typed.
  if (auto* pos = dynamic_cast<PointPositionPage*>(m_Frame.Page(1))) pos->edited = {};
}

// ---------------------------------------------------------------- frame

YAccYMeasuFrame::YAccYMeasuFrame(YAccApp& app, int kind, short slot, std::string name)
    : m_App(app), m_Kind(std::clamp(kind, 0, 2)), m_Slot(slot), m_Probe(std::make_unique<YMeasure>()) {
  variableName = std::move(name);
}

// The plot panel: white, with the plots drawn over it whenever it is painted
// after a change.
class YAccYMeasuFrame::PlotView : public ui::View {
 public:
  explicit PlotView(YAccYMeasuFrame& frame) : m_Frame(frame) {}
  void OnDraw(HDC dc) override {
    // The sizes start at 0, so if no raster is obtained, DrawPlots receives an empty area and
    // returns at once.
    int w = 0, h = 0, stride = 0, bpp = 0;
    unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
    // Setting each byte to 0xFF paints white. The stride is used and not the width, so any padding
    // at the row ends is covered too.
    if (bits != nullptr) std::memset(bits, 0xFF, static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    m_Frame.DrawPlots(dc, w, h);
    ++m_Frame.m_PlotDrawn;
  }

 private:
  YAccYMeasuFrame& m_Frame;
};

// The panel holds a plain pointer to the plot view, so it is told to let go before either is
// destroyed.
YAccYMeasuFrame::~YAccYMeasuFrame() {
  if (m_Sheet) {
    if (ui::Control* panel = m_Sheet->Find(kPlotPanel)) panel->SetView(nullptr);
  }
  // Destroys the pages while the frame's members still exist; the pages refer to the probe and
  // other state through the frame.
  m_Sheet.reset();
}

bool YAccYMeasuFrame::CreateToolWindow(const std::string& caption) {
  // The point kind's plot panel lies under the pages, 6 pixels in from each
  // side and 150 pixels high.
  constexpr int kPlotUnitsHigh = kPlotHeight * 8 / 13, kPlotGapUnits = 4;
  // Points need 200 + 20 + 92 + 4 = 316 units; lines and circles need 220.
  const int sheetHigh = kPageHeight + 20 + (m_Kind == 0 ? kPlotUnitsHigh + kPlotGapUnits : 0);
  ui::DialogTemplate t{117, caption, {0, 0, kPageWidth + 8, sheetHigh}, {}};
  t.controls.push_back({kSheetTabs, Kind::Tab, "", {0, 0, kPageWidth + 8, kPageHeight + 20}});
  if (m_Kind == 0) {
    t.controls.push_back(
        {kPlotPanel, Kind::Raster, "", {4, kPageHeight + 20, kPageWidth, kPlotUnitsHigh}, ui::kStyleBorder});
  }
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(kSheetTabs);
  // The order of these calls fixes the page numbers used elsewhere: 0 source, 1 position, 2
  // parameters, 3 fitting, 4 results. Points have the first three. The functions run when a page
  // is made, not here.
  tabs.AddPage("Source Image", [this]() -> std::unique_ptr<ui::Form> {
    auto page = std::make_unique<YAccMeasureSourcePage>(m_App, *this);
    // The source page does not derive from YAccMeasurePage, so its Close action has to be
    // connected separately.
    page->SetCloseHandler([this] { OnClose(); });
    page->notifiedByOwner = true;
    return page;
  });
  if (m_Kind == 0) {
    tabs.AddPage("Position", [this] { return std::make_unique<PointPositionPage>(*this); });
    tabs.AddPage("Parameters", [this] { return std::make_unique<TransitionPage>(*this); });
  } else {
    tabs.AddPage("Position", [this]() -> std::unique_ptr<ui::Form> {
      if (m_Kind == 1) return std::make_unique<LinePositionPage>(*this);
      return std::make_unique<CirclePositionPage>(*this);
    });
    tabs.AddPage("Transition Parameters", [this] { return std::make_unique<TransitionPage>(*this); });
    tabs.AddPage("Fitting Parameters", [this] { return std::make_unique<FittingPage>(*this); });
    tabs.AddPage("Results", [this] { return std::make_unique<ResultsPage>(*this); });
  }
  // The source page first: it declares the probe; then every page is made
  // from the last to the first, so that the source page is shown.
  tabs.PageForm(0);
  for (int i = tabs.PageCount() - 1; i >= 0; --i) tabs.SetActivePage(i);
  if (!FinishSheet()) return false;
  if (m_Kind == 0) {
    ui::Control& panel = m_Sheet->Ctrl(kPlotPanel);
    // The template is in dialog units while the view draws in pixels, so the panel's rectangle is
    // converted to size it.
    const RECT r = ui::DialogToPixels(panel.Rect());
    m_PlotView = std::make_unique<PlotView>(*this);
    m_PlotView->Resize(r.right - r.left, r.bottom - r.top);
    panel.SetView(m_PlotView.get());
    panel.Show(viewPlot != 0);
    // Adds 150 + 7 pixels for the plot. ShowPlot adds or removes the same amount, so the two must
    // stay equal.
    m_Rect.bottom += kPlotHeight + 7;
  }
  return true;
}

// A sheet's pages live as long as the sheet: once found, a page is kept.
YAccMeasureSourcePage* YAccYMeasuFrame::SourcePage() {
  if (!m_Sheet) return nullptr;
  // PageIfMade does not create the page. A null result is not treated as final: the next call asks
  // again.
  if (m_SourcePage == nullptr) {
    m_SourcePage = dynamic_cast<YAccMeasureSourcePage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(0));
  }
  return m_SourcePage;
}

YAccMeasurePage* YAccYMeasuFrame::Page(int index) {
  // Page 0 is refused because it has another type; SourcePage returns that one. Null also means
  // the page has not been made, so callers test for it unless they know it exists.
  if (!m_Sheet || index < 1 || index >= static_cast<int>(m_Pages.size())) return nullptr;
  YAccMeasurePage*& page = m_Pages[static_cast<std::size_t>(index)];
  if (page == nullptr) page = dynamic_cast<YAccMeasurePage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(index));
  return page;
}

void YAccYMeasuFrame::Activate() {
  Show();
  // The attached document may have been closed since, so it is looked up among the open ones
  // before it is used.
  if (attachedDoc != nullptr && IsImageDocOpen(m_App, attachedDoc)) attachedDoc->SetMeasureDisplay(1);
}

void YAccYMeasuFrame::UpdateImageLists() {
  if (auto* s = SourcePage()) s->UpdateImageLists();
}
void YAccYMeasuFrame::RedrawThumbnails() {
  if (auto* s = SourcePage()) s->RedrawThumbnails();
}
void YAccYMeasuFrame::UpdateAngleUnitLabels() {
  // The position page shows an angle label for each kind. Only the line has a second one, on its
  // results page.
  if (auto* p = Page(1)) p->UpdateAngleUnitLabel();
  if (m_Kind == 1) {
    if (auto* p = Page(4)) p->UpdateAngleUnitLabel();
  }
}

// Null while no document is attached, so callers find no probe to work with. Pages use Live, which
// has no such condition.
YMeasure* YAccYMeasuFrame::Probe() { return attachedDoc != nullptr ? m_Probe.get() : nullptr; }

void YAccYMeasuFrame::ProbeDragged() {
  // Measures first, so the image and results follow the drag; the position fields are then
  // reloaded quietly from the probe.
  if (auto* s = SourcePage()) s->Measure();
  if (auto* p = Page(1)) p->UpdatePositionControls();
}

bool YAccYMeasuFrame::ShowsSampledTolerances() {
  // Flag 1 of the kind's draw flags. Points have no such box and answer no here and for sample
  // points, but yes for the measured result.
  return (m_Kind == 1 ? lineDraw[1] : m_Kind == 2 ? circleDraw[1] : 0) != 0;
}
bool YAccYMeasuFrame::ShowsSamplePoints() { return (m_Kind == 1 ? lineDraw[0] : m_Kind == 2 ? circleDraw[0] : 0) != 0; }
bool YAccYMeasuFrame::ShowsMeasured() { return (m_Kind == 1 ? lineDraw[2] : m_Kind == 2 ? circleDraw[2] : 1) != 0; }

void YAccYMeasuFrame::ShowPlot(int on) {
  // Ignoring an unchanged state also ends the round trip: setting the other boxes below cannot
  // bring about a second change of size.
  if (m_Kind != 0 || on == viewPlot) return;
  viewPlot = on;
  m_Rect.bottom += on ? kPlotHeight + 7 : -(kPlotHeight + 7);
  if (m_Sheet) {
    if (ui::Control* panel = m_Sheet->Find(kPlotPanel)) panel->Show(on != 0);
  }
  // Every page's box shows the state, whichever page changed it.
  auto follow = [on](ui::Form* page) {
    if (page == nullptr) return;
    if (ui::Control* box = page->Find(kViewPlot); box && box->Check() != on) box->SetCheck(on);
  };
  // Works on the pages already looked up. One opened later reads viewPlot in its OnInitDialog and
  // so starts with the right state.
  follow(m_SourcePage);
  for (YAccMeasurePage* page : m_Pages) follow(page);
}

void YAccYMeasuFrame::DrawPlots() {
  if (m_PlotView) m_PlotView->Render(true);
}

void YAccYMeasuFrame::InvalidatePlot() {
  if (m_PlotView) m_PlotView->Invalidate();
}

// Null for lines and circles, which have no plot view.
HDC YAccYMeasuFrame::PlotPanel() { return m_PlotView ? m_PlotView->Render() : nullptr; }

namespace {
// The plots' shared pens, font and text settings, restored on every path.
struct PlotContext {
  // Remembers the pen that was selected on entry and selects it again when the scope ends, so the
  // caller's device context does not keep a pen made here. It cannot be copied, which would
  // restore twice.
  HDC dc;
  HGDIOBJ oldPen;
  explicit PlotContext(HDC d) : dc(d), oldPen(GetCurrentObject(d, OBJ_PEN)) { SetBkMode(dc, TRANSPARENT); }
  ~PlotContext() { SelectObject(dc, oldPen); }
  PlotContext(const PlotContext&) = delete;
  PlotContext& operator=(const PlotContext&) = delete;
};
}  // namespace

void YAccYMeasuFrame::DrawPlots(HDC dc, int width, int height) {
  YMeasure& p = *m_Probe;
  // The half-length is cut to whole samples. The plot spans 2 * T sample steps across the panel,
  // so a width of 300 with T = 32 gives about 4.69 pixels per step.
  const int T = static_cast<int>(p.GetPointHVTolerance());
  // A half-length under one sample has no scale to draw with.
  if (T < 1 || width <= 0 || height <= 10) return;
  // Ten pixels are held back, and the curves are shifted down by 5, which leaves a margin at the
  // top and bottom.
  const int H = height - 10, W = width;
  const float sx = static_cast<float>(W) / static_cast<float>(2 * T);
  PlotContext ctx(dc);
  // Colours are COLORREF values, ordered blue, green, red from the high byte, so 0x0101BF is a
  // red.
  HPEN red = CreatePen(PS_SOLID, 1, 0x0101BF), black = CreatePen(PS_SOLID, 1, 0x000000),
       green = CreatePen(PS_SOLID, 1, 0x01CD01), blue = CreatePen(PS_SOLID, 1, 0xAF0703);
  YVector* deriv = p.GetDerivativeVector();
  YVector* profile = p.GetProfileVector();
  auto value = [](YVector* v, int i) { return static_cast<int>(static_cast<const std::int16_t*>(v->GetDataPtr())[i]); };
  const int type = p.GetTransitionType();
  // The vector holds 16-bit values and reports its size in bytes, hence the division by 2. A
  // missing vector counts as empty.
  const int dn = deriv != nullptr ? deriv->GetAllocatedSize() / 2 : 0;
  // 2 * T steps have 2 * T + 1 ends, but no more values are read than the vector holds.
  const int samples = std::min(2 * T + 1, dn);
  // The derivative is plotted for the single-edge types only; for the two that go there and back
  // just the grey profile is drawn.
  if ((type == MEASURE_BW || type == MEASURE_WB || type == MEASURE_WB_OR_BW) && samples > 0) {
    int mx = -255, mn = 256;
    for (int i = 0; i < std::min(2 * T, dn); ++i) {
      mx = std::max(mx, value(deriv, i));
      mn = std::min(mn, value(deriv, i));
    }
    const bool best = p.GetTransitionChoice() == MEASURE_BEST_SHARPNESS;
    const int thr = p.GetDerivativeThreshold(), hyst = p.GetTransitionHysteresis();
    // The farthest level that will be drawn. The hysteresis adds to the threshold for every choice
    // but best sharpness.
    const int L = best ? thr : thr + hyst;
    // The scale is symmetrical about zero and wide enough for the curve and its levels. Extremes
    // of 80 and -30 with a threshold of 20 and hysteresis of 5 give max(80, 30, 25) = 80.
    const int B = std::max({std::abs(mx), std::abs(mn), L});
    SelectObject(dc, blue);
    // A flat zero curve without a threshold would make the scale divide by zero, so a line across
    // the middle is drawn in its place.
    if (B == 0) {
      MoveToEx(dc, 0, H / 2 + 5, nullptr);
      LineTo(dc, static_cast<int>(2 * T * sx), H / 2 + 5);
    } else {
      const float sy = static_cast<float>(H) / static_cast<float>(2 * B);
      // Maps B to the top margin and -B to the bottom. With H = 140 and B = 80, sy is 0.875: 80
      // lands at y = 5, 0 at 75 and -80 at 145.
      auto y = [&](int v) { return static_cast<int>(static_cast<float>(H) - static_cast<float>(v + B) * sy + 5); };
      MoveToEx(dc, 1, y(value(deriv, 0)), nullptr);
      for (int i = 1; i < samples; ++i) LineTo(dc, static_cast<int>(static_cast<float>(i) * sx), y(value(deriv, i)));
      auto dashed = [&](int level) {
        // Dashes of 5 pixels with gaps of 5. Stopping 5 short of the end keeps the last dash
        // inside the plot.
        for (int x = 1; x <= static_cast<int>(2 * T * sx - 5); x += 10) {
          MoveToEx(dc, x, y(level), nullptr);
          LineTo(dc, x + 5, y(level));
        }
      };
      // Black-to-white shows the positive levels, white-to-black the negative ones, and the
      // either-way type both.
      if (type != MEASURE_WB) dashed(thr);
      if (type != MEASURE_BW) dashed(-thr);
      if (!best) {
        if (type != MEASURE_WB) dashed(thr + hyst);
        if (type != MEASURE_BW) dashed(-(thr + hyst));
      }
      SelectObject(dc, black);
      MoveToEx(dc, 1, y(0), nullptr);
      LineTo(dc, W, y(0));
    }
    SetTextColor(dc, 0xAF0703);
    SetTextAlign(dc, TA_RIGHT);
    const std::string top = FmtI("Derivative %d", B), bottom = FmtI("%d", -B);
    TextOutA(dc, W - 5, 2, top.c_str(), static_cast<int>(top.size()));
    TextOutA(dc, W - 5, H - 5, bottom.c_str(), static_cast<int>(bottom.size()));
  }
  const int pn = profile != nullptr ? profile->GetAllocatedSize() / 2 : 0;
  if (pn > 0) {
    // The grey profile has its own fixed scale from 0 to 255, independent of the derivative's.
    // White lies at the top margin and 0 at H + 5.
    const float sy = static_cast<float>(H) / 255.0f;
    SelectObject(dc, red);
    MoveToEx(dc, 1, static_cast<int>(static_cast<float>(H) - static_cast<float>(value(profile, 0)) * sy) + 5, nullptr);
    for (int i = 1; i < std::min(2 * T + 1, pn); ++i) {
      LineTo(dc, static_cast<int>(static_cast<float>(i) * sx),
             static_cast<int>(static_cast<float>(H) - static_cast<float>(value(profile, i)) * sy + 5));
    }
    for (int i = 0; i < p.GetPointCount(); ++i) {
      // Valid points are marked in green and the others in red.
      SelectObject(dc, p.GetValidPoint(static_cast<unsigned>(i)) ? green : red);
      const float pos = p.GetRelativePosition(static_cast<unsigned>(i));
      // Points at position 0 get no mark.
      if (pos == 0) continue;
      MoveToEx(dc, static_cast<int>(pos * sx), 2, nullptr);
      // 253 lies below a panel about 150 pixels high, so the mark crosses the whole plot and is
      // clipped at the edge.
      LineTo(dc, static_cast<int>(pos * sx), 253);
    }
    SetTextColor(dc, 0x0101BF);
    SetTextAlign(dc, TA_LEFT);
    TextOutA(dc, 5, 2, "255 Gray Values", 15);
    TextOutA(dc, 5, H - 5, "0", 1);
  }
  // GDI does not delete a pen that is still selected into a device context. The context object's
  // destructor would run too late for the deletions in the next line, so the old pen goes back
  // here.
  SelectObject(dc, ctx.oldPen);
  for (HPEN pen : {red, black, green, blue}) DeleteObject(pen);
}

void YAccYMeasuFrame::OnClose() {
  // Closing can be asked for more than once; a second pass would detach and retire the frame
  // again.
  if (m_Closed) return;
  m_Closed = true;
  // The document can be gone before the tool, so it is used only while it is still among the open
  // ones.
  if (attachedDoc != nullptr && IsImageDocOpen(m_App, attachedDoc)) {
    if (m_Kind == 0) attachedDoc->DetachPointMeasure(m_Slot);
    else if (m_Kind == 1) attachedDoc->DetachLineMeasure(m_Slot);
    else attachedDoc->DetachCircleMeasure(m_Slot);
  }
  m_App.MainFrame().RemoveFromWindowList(windowKey);
  Hide();
  // The frame is deleted once control has left its handlers (at the next
  // tool's creation): the close may come from one of its own buttons.
  auto& held = m_App.tools.measure[static_cast<std::size_t>(m_Kind)][static_cast<std::size_t>(m_Slot)];
  // Moves ownership from the slot to the retired list, provided that the slot still holds this
  // frame. The next statement reads members of this object, so the frame has to survive the move.
  if (held.get() == this) m_App.RetireTool(std::move(held));
  m_App.DestroyMeasureFrame(m_Kind, m_Slot);
}

void RegisterMeasureTools(YAccApp& app) {
  // Installs the factory through which the application creates these tools without knowing the
  // frame class. The frame it returns has no window yet; CreateToolWindow builds that in a
  // separate step.
  app.toolFactories.measure = [](YAccApp& a, int kind, int index,
                                 const std::string& name) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYMeasuFrame>(a, kind, static_cast<short>(index), name);
  };
}

}  // namespace lumarix::frontend
