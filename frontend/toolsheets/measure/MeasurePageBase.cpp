// The measurement tool's shared parts: the probe's recorded copy, the unit
// list, the page base and the helpers of the pages' layout and numbers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YImage.h"
#include "YMeasure.h"
#include "YUnits.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "toolsheets/measure/MeasurePages.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

using namespace msrctl;
using ui::Kind;

namespace {

// Carries what the measurement pages have in common: the unit table, number formatting and
// reading, layout helpers, the probe copy and the page base class. The page base stands between
// controls and probe: OnText passes typed text on, while the Write methods mark the field being
// written in m_Writing so that its own change is ignored. Numbers go through m_Shown, which keeps
// an entry for each field. After an edit, Remeasure passes control to the frame's source page. A
// derived page must run the base OnInitDialog, since that marks the page as opened.
struct UnitRow {
  YMeasurementUnit* unit;
  const char* cpp;
  const char* vb;
};
// The first row must stay the "no unit" one, as UnitOf falls back to it. The order here is also
// the order in the unit list.
const UnitRow kUnits[] = {
    {&YUnitNone, "&YUnitNone", "yNoUnit"},     {&YUnit_um, "&YUnit_um", "yMicrons"},
    {&YUnit_mm, "&YUnit_mm", "yMillimeters"},  {&YUnit_cm, "&YUnit_cm", "yCentimeters"},
    {&YUnit_dm, "&YUnit_dm", "yDecimeters"},   {&YUnit_m, "&YUnit_m", "yMeters"},
    {&YUnit_dam, "&YUnit_dam", "yDecameters"}, {&YUnit_hm, "&YUnit_hm", "yHectometers"},
    {&YUnit_km, "&YUnit_km", "yKilometers"},   {&YUnit_mil, "&YUnit_mil", "yUSMiles"},
    {&YUnit_inch, "&YUnit_inch", "yInches"},   {&YUnit_foot, "&YUnit_foot", "yFeet"},
    {&YUnit_yard, "&YUnit_yard", "yYards"},    {&YUnit_mile, "&YUnit_mile", "yUKMiles"},
};
// Compares addresses, not names. Null and any unit object outside the table give the first row.
const UnitRow& UnitOf(const YMeasurementUnit* unit) {
  for (const UnitRow& r : kUnits) {
    if (r.unit == unit) return r;
  }
  return kUnits[0];
}

}  // namespace

namespace msrpage {

// The format must hold one conversion for a double, and FmtI's one for an int. Text over 63
// characters is cut off, not overrun.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
std::string FmtI(const char* format, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
// Reads the leading number and ignores what follows: "12.5mm" gives 12.5. Empty text, "abc", "inf"
// and "nan" give false and leave out unchanged.
bool ParseF(const std::string& text, float& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return true;
}
// Has no failure result: "abc" gives 0. The clamp matters where long is wider than int, so that
// "3000000000" becomes 2147483647 instead of wrapping.
int ParseI(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, -2147483647L, 2147483647L));
}

const char* AngleUnitSuffix() {
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS: return "(Rev)";
    case Y_ANGLE_UNIT_RADIANS: return "(Rad)";
    case Y_ANGLE_UNIT_DEGREES: return "(Deg)";
    // Any unit other than the three above is labelled as grads.
    default: return "(Grad)";
  }
}

// The label sits 2 units lower than the control to line up with its text, and the control starts
// at x + 72, past the 70-wide label. The label's id is 0, so a label that changes later needs its
// own entry instead of this helper.
void Row(ui::DialogTemplate& t, const char* label, ui::CtrlId id, Kind kind, int x, int y, int width, unsigned style) {
  t.controls.push_back({0, Kind::Static, label, {x, y + 2, 70, 8}});
  t.controls.push_back({id, kind, "", {x + 72, y, width, 12}, style});
}
void SpinRow(ui::DialogTemplate& t, const char* label, ui::CtrlId id, ui::CtrlId spin, int x, int y) {
  Row(t, label, id, Kind::Edit, x, y, 40);
  // The edit field is 40 wide and ends at x + 112, so the spin button starts one unit beyond it.
  // The last value ties the button to that field as its buddy.
  t.controls.push_back({spin, Kind::Spin, "", {x + 113, y, 10, 12}, ui::kStyleSetBuddyInt, id});
}
void CloseButton(ui::DialogTemplate& t) {
  // Placed from the page's lower right corner: on a 300 by 200 page it covers (240, 182) to (290,
  // 196).
  t.controls.push_back({opctl::kClose, Kind::Button, "Close", {kPageWidth - 60, kPageHeight - 18, 50, 14}});
}
// names must hold at least count entries. Old items are cleared first, so that filling again adds
// no duplicates.
void FillList(ui::Control& c, const char* const* names, int count) {
  c.ClearItems();
  for (int i = 0; i < count; ++i) c.AddItem(names[i], static_cast<std::uintptr_t>(i));
}

}  // namespace msrpage

using namespace msrpage;

// ---------------------------------------------------------------- shared operations

void CopyMeasureParameters(YMeasure& to, const YMeasure& from) {
  // Copies through the setters, one parameter at a time, so a parameter added to the probe must be
  // added here too. Some setters affect other values, which makes the order below part of the
  // result.
  to.SetType(from.GetType());
  to.SetTransitionType(from.GetTransitionType());
  to.SetInverseTransition(from.GetInverseTransition());
  to.SetProjectionThickness(from.GetProjectionThickness());
  to.SetTransitionSmoothing(from.GetTransitionSmoothing());
  to.SetDerivativeThreshold(from.GetDerivativeThreshold());
  to.SetTransitionHysteresis(from.GetTransitionHysteresis());
  to.SetTransitionMinGrayStep(from.GetTransitionMinGrayStep());
  to.SetTransitionChoice(from.GetTransitionChoice());
  // The number -1 stands for all transitions. Otherwise the choice is written again after the
  // number, so that the source's choice holds whatever setting the number did to it.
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
  // Slope and direction follow the angle because it sets both; written earlier, the source's own
  // values would be replaced by derived ones.
  to.SetNominalSlope(from.GetNominalSlope());
  to.SetBaseVertically(from.GetBaseVertically());
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  from.GetPixelDimensions(w, h, unit);
  to.SetPixelDimensions(w, h, unit);
}

// The item data is the unit's address, so a reader of the list can cast it straight back. The
// current unit is matched by name, and with null or an unlisted name the selection is -1, meaning
// none.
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

// ---------------------------------------------------------------- shown numbers

ShownNumbers::Entry& ShownNumbers::Find(ui::Form& form, ui::CtrlId id) {
  // An entry is made at a field's first use and keeps the control's address, so later writes need
  // no lookup in the form. As the id alone is the key, one ShownNumbers object must serve a single
  // form.
  for (Entry& e : m_Entries) {
    if (e.id == id) return e;
  }
  return m_Entries.emplace_back(Entry{id, &form.Ctrl(id), nullptr, 0, 0});
}

std::string ShownNumbers::Format(const char* format, double value, bool integer) {
  // Whole numbers travel as double too; a 32-bit int fits one exactly, so the cast back loses
  // nothing.
  return integer ? FmtI(format, static_cast<int>(value)) : Fmt(format, value);
}

// ---------------------------------------------------------------- page base

YAccMeasurePage::YAccMeasurePage(YAccYMeasuFrame& frame, ui::DialogTemplate t)
    : ui::Form(std::move(t)), m_Frame(frame) {
  // Runs inside a handler of a page that the frame owns, so OnClose must not delete the frame
  // before this returns.
  On(opctl::kClose, ui::Notice::Clicked, [this](ui::Event&) { m_Frame.OnClose(); });
  // The point tool's position and parameters pages carry "View Plot" too.
  On(kViewPlot, ui::Notice::Clicked, [this](ui::Event& e) {
    // A check set by the program is ignored, so pages can show the current state without switching
    // the plot.
    if (e.origin == ui::Origin::User) m_Frame.ShowPlot(Ctrl(kViewPlot).Check());
  });
}

// Goes through Live(), so pages can read and set the probe while no document is attached.
YMeasure& YAccMeasurePage::Probe() { return m_Frame.Live(); }

void YAccMeasurePage::OnInitDialog() {
  // Lets the update methods touch controls from now on; derived pages call this before their own
  // updates for that reason.
  m_Opened = true;
  AddToolTips();
}

const std::string* YAccMeasurePage::ToolTip(ui::CtrlId id) const {
  auto it = m_ToolTips.find(id);
  return it == m_ToolTips.end() ? nullptr : &it->second;
}

// The text is recorded even when the page has no such control, so ToolTip() can return it all the
// same.
void YAccMeasurePage::AddToolTip(std::initializer_list<ui::CtrlId> ids, const std::string& text) {
  for (ui::CtrlId id : ids) {
    m_ToolTips[id] = text;
    if (ui::Control* c = Find(id)) c->SetToolTip(text);
  }
}

void YAccMeasurePage::Quietly(ui::CtrlId id, const std::function<void()>& fn) {
  // The former mark is put back instead of cleared, so writes can nest: while X is written inside
  // a write of the slope, X is muted, and afterwards the slope is again.
  const ui::CtrlId before = m_Writing;
  m_Writing = id;
  fn();
  m_Writing = before;
}
void YAccMeasurePage::Write(ui::CtrlId id, const std::string& text) { WriteQuietly(Ctrl(id), text); }
// m_Shown decides about the write and calls back with the finished text, whereas Write sets its
// text directly without touching the entry.
void YAccMeasurePage::WriteF(ui::CtrlId id, const char* format, double value) {
  m_Shown.Show(*this, id, format, value, false,
               [&](ui::Control& c, const std::string& text) { WriteQuietly(c, text); });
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
  // An unchanged state is not set again, which spares a needless notice and redraw.
  if (c.Check() != state) c.SetCheck(state);
}
void YAccMeasurePage::SetSelIfChanged(ui::CtrlId id, int index) {
  ui::Control& c = Ctrl(id);
  if (c.Sel() != index) c.SetSel(index);
}

void YAccMeasurePage::OnText(ui::CtrlId id, std::function<void(const std::string&)> fn) {
  On(id, ui::Notice::Changed, [this, id, fn = std::move(fn)](ui::Event&) {
    // Two filters stand before the handler: a change made by the page's own quiet write, and an
    // empty field, which occurs when the user clears it before typing a new value. The probe keeps
    // its old value in both cases.
    if (m_Writing == id) return;
    const std::string text = Ctrl(id).Text();
    if (text.empty()) return;
    fn(text);
  });
}

bool YAccMeasurePage::Attached() const { return m_Frame.attachedDoc != nullptr; }
void YAccMeasurePage::Remeasure() {
  // Does nothing while the source page is not made, so handlers can call it without a check of
  // their own.
  if (YAccMeasureSourcePage* s = m_Frame.SourcePage()) s->Measure();
}
int YAccMeasurePage::ImageWidth() const {
  // Gives 0 both without an attached document and for a document without an image.
  return Attached() && m_Frame.attachedDoc->GetImage() ? m_Frame.attachedDoc->GetImage()->GetWidth() : 0;
}
int YAccMeasurePage::ImageHeight() const {
  return Attached() && m_Frame.attachedDoc->GetImage() ? m_Frame.attachedDoc->GetImage()->GetHeight() : 0;
}
void YAccMeasurePage::SetEditable(ui::CtrlId id, bool on) {
  // Read-only is the opposite of editable, so equality here means that the state is wrong and must
  // change. A control the page lacks is passed over.
  if (ui::Control* c = Find(id); c != nullptr && c->IsReadOnly() == on) c->SetReadOnly(!on);
}
void YAccMeasurePage::SetEnabled(ui::CtrlId id, bool on) {
  if (ui::Control* c = Find(id); c != nullptr && c->IsEnabled() != on) c->Enable(on);
}

}  // namespace lumarix::frontend
