// The verification tool's modeless dialogs (the position and quality
// parameters of the selected texts and characters, the results grids) and
// its two small modal dialogs (Security Factor, Warning).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "Gdi.h"
#include "YError.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend {
namespace {

using ui::Kind;
using namespace ocvctl;

// Both colours are set on every update of a quality dialog, so a sample field that was red turns
// black again once its value is back within tolerance.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kOcvBlack = RGB(0, 0, 0);

// A value as the dialogs show it: "%.Nf" or the unsigned number, empty when
// undefined.
std::string FieldText(float v, int decimals) { return OcvUndefined(v) ? std::string() : FixedText(v, decimals); }
std::string FieldText(std::uint32_t v) { return OcvUndefined(v) ? std::string() : std::to_string(v); }

// Builds an edit field of the standard 44 by 12 size, so a caller gives just the position. AddRow
// passes readOnly for the result columns.
ui::ControlTemplate Edit(ui::CtrlId id, int x, int y, bool readOnly = false) {
  return {id, Kind::Edit, "", {x, y, 44, 12}, readOnly ? ui::kStyleReadOnly : 0u};
}

}  // namespace

// ---- Security Factor and Warning ---------------------------------------------

YAccSecurityFactorDlg::YAccSecurityFactorDlg()
    : ui::Form(ui::DialogTemplate{kSecurityFactorTemplate,
                                  "Security Factor",
                                  {0, 0, 138, 45},
                                  {{kFactorEdit, Kind::Edit, "", {8, 8, 122, 12}},
                                   {ui::kIdOk, Kind::Button, "OK", {14, 26, 50, 14}, ui::kStyleDefault},
                                   {ui::kIdCancel, Kind::Button, "Cancel", {74, 26, 50, 14}}}}) {}

// The factor is handled as plain text in both directions. The caller fills it in before Run, it is
// shown unchanged here, and nothing in this dialog checks that it is a number.
void YAccSecurityFactorDlg::OnInitDialog() { Ctrl(kFactorEdit).SetText(factor); }

// This is the one place in the class that replaces factor, so leaving with Cancel keeps the text
// the dialog was opened with. The text is read before EndDialog, while the dialog is still open.
void YAccSecurityFactorDlg::OnOK() {
  factor = Ctrl(kFactorEdit).Text();
  EndDialog(ui::kIdOk);
}

// The caller sets factor first, then compares the result with kIdOk before it uses the new text.
int YAccSecurityFactorDlg::Run() { return DoModal(); }

// The button captioned "Ignore" carries kIdOk, so for the caller kIdOk means going on despite the
// warning and kIdCancel means stopping. The message sits in a read-only multi-line edit, which
// leaves room for several lines.
YAccWarningDlg::YAccWarningDlg()
    : ui::Form(
          ui::DialogTemplate{kWarningTemplate,
                             "Warning !",
                             {0, 0, 149, 63},
                             {{kWarningText, Kind::Edit, "", {8, 8, 133, 28}, ui::kStyleReadOnly | ui::kStyleMultiLine},
                              {ui::kIdOk, Kind::Button, "Ignore", {20, 42, 50, 14}, ui::kStyleDefault},
                              {ui::kIdCancel, Kind::Button, "Cancel", {80, 42, 50, 14}}}}) {}

// The message is copied into the control when the dialog opens, so it has to be set before Run.
void YAccWarningDlg::OnInitDialog() { Ctrl(kWarningText).SetText(message); }

int YAccWarningDlg::Run() { return DoModal(); }

// ---- selection dialogs ------------------------------------------------------------

template <class R>
YAccOCVSelectionDlg<R>::YAccOCVSelectionDlg(YAccOCVFrame& frame, ui::DialogTemplate t, std::vector<OcvField<R>> fields,
                                            ui::CtrlId toggle)
    : ui::Form(std::move(t)), m_Frame(frame), m_Fields(std::move(fields)), m_Toggle(toggle) {
  // A field with a name can be edited, and one without a name is display only. m_Editable keeps
  // the named fields in table order, and its index is the one the focus handlers and WriteBack
  // use.
  for (const OcvField<R>& f : m_Fields) {
    if (f.name) m_Editable.push_back(f);
  }
  // m_Changed and m_FocusText run parallel to m_Editable. The handlers capture the index, so the
  // three must keep the same size and order for the life of the dialog.
  m_Changed.assign(m_Editable.size(), 0);
  m_FocusText.assign(m_Editable.size(), {});
}

// Wires the edit cycle of the fields: gaining the focus stores the text as shown, and losing it
// passes the field to WriteBack, which compares against that stored text. Fields without a name
// get no handlers and are made read-only.
template <class R>
void YAccOCVSelectionDlg<R>::OnInitDialog() {
  for (std::size_t i = 0; i < m_Editable.size(); ++i) {
    const ui::CtrlId id = m_Editable[i].id;
    // A field with a u member holds an unsigned count, so its input gets the unsigned filter.
    // WriteBack still checks the first character itself.
    if (m_Editable[i].u) SetUIntFilter(Ctrl(id));
    On(id, ui::Notice::SetFocus, [this, i, id](ui::Event&) { m_FocusText[i] = Ctrl(id).Text(); });
    On(id, ui::Notice::KillFocus, [this, i](ui::Event&) { WriteBack(i); });
  }
  for (const OcvField<R>& f : m_Fields) {
    if (!f.name) Ctrl(f.id).SetReadOnly(true);
  }
  // Filling comes last, when the filters and read-only states are in place. It does nothing if the
  // dialog is not yet shown.
  UpdateFromSelection();
}

// Reads the common values of the selection into the record, choosing the tool call by the record
// type at compile time. For characters the state of the text does not matter (Y_SELECTED_ANY),
// just that of the character. Callers reset the record first, so a value the items do not share
// stays undefined and shows as an empty field.
template <class R>
void YAccOCVSelectionDlg<R>::Gather(R& record) {
  if constexpr (std::is_same_v<R, YOCVText>) {
    m_Frame.Tool().GatherTextsParameters(record, Y_SELECTED_TRUE);
  } else {
    m_Frame.Tool().GatherTextsCharsParameters(record, Y_SELECTED_ANY, Y_SELECTED_TRUE);
  }
}

// The counterpart of Gather, with the same filters, so a value is written to the same items it was
// read from. Callers pass a record that was reset and then given just the values to change.
template <class R>
void YAccOCVSelectionDlg<R>::Scatter(R& record) {
  if constexpr (std::is_same_v<R, YOCVText>) {
    m_Frame.Tool().ScatterTextsParameters(record, Y_SELECTED_TRUE);
  } else {
    m_Frame.Tool().ScatterTextsCharsParameters(record, Y_SELECTED_ANY, Y_SELECTED_TRUE);
  }
}

template <class R>
void YAccOCVSelectionDlg<R>::WriteField(const OcvField<R>& f, const R& record) {
  Ctrl(f.id).SetText(f.f ? FieldText(record.*(f.f), f.decimals) : FieldText(record.*(f.u)));
}

template <class R>
void YAccOCVSelectionDlg<R>::UpdateFromSelection() {
  // A hidden dialog is filled when it is shown.
  if (!IsCreated() || !IsShown()) return;
  // While this flag is set WriteBack returns at once, so a focus change during the filling cannot
  // send half-updated fields back to the items.
  m_Updating = true;
  R record;
  record.ResetParameters();
  Gather(record);
  for (const OcvField<R>& f : m_Fields) WriteField(f, record);
  m_Updating = false;
}

template <class R>
void YAccOCVSelectionDlg<R>::WriteBack(std::size_t i) {
  if (m_Updating) return;
  const OcvField<R>& f = m_Editable[i];
  ui::Control& field = Ctrl(f.id);
  const std::string text = field.Text();
  // An emptied field changes nothing, and neither does one left as it was
  // shown: its text may be a rounded copy of the items' values.
  if (text.empty() || text == m_FocusText[i]) return;
  // The record starts out reset and receives this one field, so that the other parameters of the
  // selected items are not overwritten with values from the dialog.
  R record;
  record.ResetParameters();
  // The value -1 is neither on nor off. It is set by hand after the reset so that editing a number
  // does not switch isotropic scaling on the selected texts.
  if constexpr (std::is_same_v<R, YOCVText>) record.m_bIsotropicScaling = -1;  // only the Isotropic box sets it
  if (f.f) {
    float v = 0;
    if (std::sscanf(text.c_str(), "%f", &v) == 1) record.*(f.f) = v;
  } else {
    // Text that does not start with a digit is no count: nothing is written.
    if (text[0] < '0' || text[0] > '9') {
      // Puts the items' current value back in place of the rejected text. It is gathered afresh
      // rather than taken from m_FocusText, and written under m_Updating so that the change is not
      // taken for an edit.
      R shown;
      shown.ResetParameters();
      Gather(shown);
      m_Updating = true;
      WriteField(f, shown);
      m_Updating = false;
      return;
    }
    // The first character is known to be a digit, which matters because strtoul would accept a
    // minus sign and wrap the result to a huge number. Parsing stops at the first other character,
    // so "12abc" gives 12.
    record.*(f.u) = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  }
  Scatter(record);
  m_Frame.SetModified();
  // The same record is reset and read again because the items may not all hold one value after the
  // write. If they do not, the field comes back undefined and is emptied below.
  record.ResetParameters();
  Gather(record);
  const bool undefined = f.f ? OcvUndefined(record.*(f.f)) : OcvUndefined(record.*(f.u));
  if (undefined) {
    m_Updating = true;
    field.SetText("");
    m_Updating = false;
    // An undefined template value ends here, without being marked as changed and without
    // refreshing the results grid. An undefined tolerance or position parameter is emptied too,
    // but still counts as changed.
    if (f.templateValue) return;
  }
  m_Changed[i] = 1;
  // Template values also appear as columns of the results grid, so the quality dialogs override
  // this hook to refresh it.
  if (f.templateValue && !m_Updating) TemplateValueEdited();
}

// Hides the dialog instead of destroying it, so its state survives until it is shown again. The
// results page may be absent or may lack this toggle, and both are checked before the box is
// cleared.
template <class R>
void YAccOCVSelectionDlg<R>::CloseSelectionDialog() {
  if (YAccOCVResultsPage* p = m_Frame.ResultsPage()) {
    if (p->Has(m_Toggle)) p->Ctrl(m_Toggle).SetCheck(0);
  }
  ShowWindow(false);
}

// The member templates are defined in this source file, so they are instantiated here for the two
// record types in use. A new member has to be defined above these lines to be included.
template class YAccOCVSelectionDlg<YOCVText>;
template class YAccOCVSelectionDlg<YOCVChar>;

// ---- text position -------------------------------------------------------------

namespace {
using T = YOCVText;
using C = YOCVChar;

// Controls that "More >>" shows (besides the scale "Y" row).
constexpr ui::CtrlId kMoreControls[] = {1008, 1009, 1022, 1006, 1007,       1021, 1101, 2003, 2004, 2005, 2006,
                                        2007, 2012, 2013, 2014, kIsotropic, 1016, 1048, 1052, 1015, 1055, 1057};
// These are kept apart from kMoreControls because they depend on two conditions: the dialog is
// expanded and the scaling is not isotropic. The list also holds 2009, the "X" caption, so with
// isotropic scaling the one remaining row reads just "Scale".
constexpr ui::CtrlId kScaleYControls[] = {1010, 1011, 1023, 1017, 1049, 1053, 2009, 2008};

// Each entry gives the control id, the float or the unsigned member, the parameter name, the
// decimals, the template value flag and a label. The ids must match those in TextPositionTemplate,
// since filling the dialog looks up a control for every entry. A null name makes a field
// read-only.
std::vector<OcvField<T>> TextPositionFields() {
  return {
      {1008, &T::m_f32ScaleXBias, nullptr, "ScaleXBias", 2, false, "Scale X Bias"},
      {1101, nullptr, &T::m_un32NumContourPoints, "NumContourPoints", 0, false, "Number of Contour Points"},
      {1022, nullptr, &T::m_un32ScaleXCount, "ScaleXCount", 0, false, "Scale X Count"},
      {1009, &T::m_f32ScaleXTolerance, nullptr, "ScaleXTolerance", 2, false, "Scale X Tolerance"},
      {1010, &T::m_f32ScaleYBias, nullptr, "ScaleYBias", 2, false, "Scale Y Bias"},
      {1023, nullptr, &T::m_un32ScaleYCount, "ScaleYCount", 0, false, "Scale Y Count"},
      {1011, &T::m_f32ScaleYTolerance, nullptr, "ScaleYTolerance", 2, false, "Scale Y Tolerance"},
      {1006, &T::m_f32ShearBias, nullptr, "ShearBias", 2, false, "Shear Bias"},
      {1021, nullptr, &T::m_un32ShearCount, "ShearCount", 0, false, "Shear Count"},
      {1007, &T::m_f32ShearTolerance, nullptr, "ShearTolerance", 2, false, "Shear Tolerance"},
      {1018, &T::m_f32ShiftXBias, nullptr, "ShiftXBias", 2, false, "Shift X bias"},
      {1026, nullptr, &T::m_un32ShiftXStride, "ShiftXStride", 0, false, "Shift X Stride"},
      {1024, &T::m_f32ShiftXTolerance, nullptr, "ShiftXTolerance", 2, false, "Shift X Tolerance"},
      {1019, &T::m_f32ShiftYBias, nullptr, "ShiftYBias", 2, false, "Shift Y Bias"},
      {1027, nullptr, &T::m_un32ShiftYStride, "ShiftYStride", 0, false, "Shift Y Stride"},
      {1025, &T::m_f32ShiftYTolerance, nullptr, "ShiftYTolerance", 2, false, "Shift Y Tolerance"},
      {1004, &T::m_f32SkewBias, nullptr, "SkewBias", 2, false, "Skew Bias"},
      {1020, nullptr, &T::m_un32SkewCount, "SkewCount", 0, false, "Skew Count"},
      {1005, &T::m_f32SkewTolerance, nullptr, "SkewTolerance", 2, false, "Skew Tolerance"},
      {1012, &T::m_f32ShiftX, nullptr, nullptr, 2, false, "Shift X"},
      {1046, &T::m_f32ShiftXMin, nullptr, nullptr, 2, false, "Shift X Minimum"},
      {1050, &T::m_f32ShiftXMax, nullptr, nullptr, 2, false, "Shift X Maximum"},
      {1013, &T::m_f32ShiftY, nullptr, nullptr, 2, false, "Shift Y"},
      {1047, &T::m_f32ShiftYMin, nullptr, nullptr, 2, false, "Shift Y Minimum"},
      {1051, &T::m_f32ShiftYMax, nullptr, nullptr, 2, false, "Shift Y Maximum"},
      {1014, &T::m_f32Skew, nullptr, nullptr, 2, false, "Skew"},
      {1054, &T::m_f32SkewMin, nullptr, nullptr, 2, false, nullptr},
      {1056, &T::m_f32SkewMax, nullptr, nullptr, 2, false, nullptr},
      {1016, &T::m_f32ScaleX, nullptr, nullptr, 2, false, "Scale X"},
      {1048, &T::m_f32ScaleXMin, nullptr, nullptr, 2, false, nullptr},
      {1052, &T::m_f32ScaleXMax, nullptr, nullptr, 2, false, nullptr},
      {1017, &T::m_f32ScaleY, nullptr, nullptr, 2, false, "Scale Y"},
      {1049, &T::m_f32ScaleYMin, nullptr, nullptr, 2, false, nullptr},
      {1053, &T::m_f32ScaleYMax, nullptr, nullptr, 2, false, nullptr},
      {1015, &T::m_f32Shear, nullptr, nullptr, 2, false, "Shear"},
      {1055, &T::m_f32ShearMin, nullptr, nullptr, 2, false, nullptr},
      {1057, &T::m_f32ShearMax, nullptr, nullptr, 2, false, nullptr},
  };
}

// Column x of "Bias", "Tolerance", "Stride/Count", "Measured", "Minimum", "Maximum".
constexpr int kCol[6] = {62, 108, 154, 200, 246, 292};

// The titles take their x from kCol, as the fields in AddRow do, so the two stay aligned as long
// as both get the same dx. "Tolerance", for example, starts at 108. Their id is 0 because no code
// looks them up later.
void AddHeaders(std::vector<ui::ControlTemplate>& c, int dx = 0) {
  const char* titles[] = {"Bias", "Tolerance", "Stride/Count", "Measured", "Minimum", "Maximum"};
  for (int i = 0; i < 6; ++i) c.push_back({0, Kind::Static, titles[i], {kCol[i] + dx, 6, 44, 8}});
}

// One row: caption, then the fields of the row's columns (0: none).
void AddRow(std::vector<ui::ControlTemplate>& c, const char* caption, ui::CtrlId captionId, int y,
            std::initializer_list<ui::CtrlId> ids, int dx = 0) {
  // The caption sits 2 units lower than the fields to line up with their text: a row at y 18 has
  // its caption at 20.
  c.push_back({captionId, Kind::Static, caption, {8 + dx, y + 2, 50, 8}});
  int i = 0;
  for (ui::CtrlId id : ids) {
    // Columns 0 to 2 (bias, tolerance, stride or count) are for input, and from column 3 on the
    // fields show results and are read-only. A 0 id skips its column but still advances i. A row
    // can have at most six ids, the size of kCol.
    if (id) c.push_back(Edit(id, kCol[i] + dx, y, i >= 3));
    ++i;
  }
}

// Lays out the expanded form of the dialog with all its controls. Expand later hides or shows the
// lower part and moves the Close button, so a control added there also belongs in kMoreControls or
// kScaleYControls.
ui::DialogTemplate TextPositionTemplate() {
  ui::DialogTemplate t{kTextPositionTemplate, "Selected text(s) position parameters", {0, 0, 344, 151}, {}};
  auto& c = t.controls;
  c.push_back({2002, Kind::Group, "", {4, 2, 336, 60}});
  AddHeaders(c);
  AddRow(c, "Shift X", 0, 18, {1018, 1024, 1026, 1012, 1046, 1050});
  AddRow(c, "Shift Y", 0, 32, {1019, 1025, 1027, 1013, 1047, 1051});
  AddRow(c, "Skew (Deg)", kSkewCaption, 46, {1004, 1005, 1020, 1014, 1054, 1056});
  c.push_back({2003, Kind::Group, "", {4, 62, 336, 44}});
  c.push_back({2012, Kind::Static, "Scale", {8, 74, 22, 8}});
  AddRow(c, "X", 2009, 70, {1008, 1009, 1022, 1016, 1048, 1052});
  AddRow(c, "Y", 2008, 84, {1010, 1011, 1023, 1017, 1049, 1053});
  // AddRow places captions at x 8, where the word "Scale" already stands (8 to 30). The "X" and
  // "Y" captions are therefore moved to 36, between that word and the first column at 62.
  for (auto& ct : c) {
    if (ct.id == 2009 || ct.id == 2008) ct.rect.x = 36;
  }
  c.push_back({2014, Kind::Static, "Isotropic", {8, 96, 40, 8}});
  c.push_back({kIsotropic, Kind::Check, "", {50, 95, 14, 10}});
  c.push_back({2004, Kind::Group, "", {4, 106, 336, 16}});
  AddRow(c, "Shear", 2013, 108, {1006, 1007, 1021, 1015, 1055, 1057});
  c.push_back({2005, Kind::Group, "", {4, 122, 336, 16}});
  c.push_back({2006, Kind::Static, "Location", {8, 126, 40, 8}});
  c.push_back({1101, Kind::Edit, "", {kCol[2], 124, 44, 12}});
  c.push_back({2007, Kind::Static, "Contour Points", {kCol[3], 126, 60, 8}});
  // "More >>" shares its area with the scale rows and "<< Less" sits below the last group. This
  // works because Expand shows just one of the two, and the scale rows are hidden whenever "More
  // >>" is visible.
  c.push_back({kMore, Kind::Button, "More >>", {200, 66, 60, 14}});
  c.push_back({kLess, Kind::Button, "<< Less", {200, 140, 60, 14}});
  c.push_back({ui::kIdOk, Kind::Button, "Close", {276, 66, 60, 14}, ui::kStyleDefault});
  return t;
}

}  // namespace

YAccOCVTextPositionDlg::YAccOCVTextPositionDlg(YAccOCVFrame& frame)
    : YAccOCVSelectionDlg<YOCVText>(frame, TextPositionTemplate(), TextPositionFields(), kTextPosition) {}

// The base class fills and wires the fields first, then the dialog is brought to its collapsed
// form, so that the lower controls start hidden whatever the template says.
void YAccOCVTextPositionDlg::OnInitDialog() {
  UpdateAngleUnitLabel();
  YAccOCVSelectionDlg<YOCVText>::OnInitDialog();
  Expand(false);
  On(kMore, ui::Notice::Clicked, [this](ui::Event&) { Expand(true); });
  On(kLess, ui::Notice::Clicked, [this](ui::Event&) { Expand(false); });
  On(kIsotropic, ui::Notice::Clicked, [this](ui::Event& e) {
    // Just a click by the user may change the texts. UpdateFromSelection and Expand also set this
    // box, and that must not scatter a value to the selection.
    if (e.origin != ui::Origin::User) return;
    const int on = Ctrl(kIsotropic).Check() ? 1 : 0;
    ShowScaleY(!on);
    YOCVText record;
    // As in WriteBack, the record is reset so that the scaling flag is the one value given to the
    // selected texts.
    record.ResetParameters();
    record.m_bIsotropicScaling = on;
    m_Frame.Tool().ScatterTextsParameters(record, Y_SELECTED_TRUE);
    m_Frame.SetModified();
    isotropic = on;
  });
  On(ui::kIdOk, ui::Notice::Clicked, [this](ui::Event&) { isotropic = Ctrl(kIsotropic).Check() ? 1 : 0; });
}

// The angle unit is used as an index into the captions: 0 for revolutions, 1 for radians, 2 for
// degrees, 3 for grads. A value outside this range leaves the label as it was, which is degrees in
// the template.
void YAccOCVTextPositionDlg::UpdateAngleUnitLabel() {
  const char* captions[] = {"Skew (Rev)", "Skew (Rad)", "Skew (Deg)", "Skew (Grad)"};
  const int unit = static_cast<int>(YGetAngleUnit());
  if (unit >= 0 && unit <= 3) Ctrl(kSkewCaption).SetText(captions[unit]);
}

void YAccOCVTextPositionDlg::ShowScaleY(bool show) {
  for (ui::CtrlId id : kScaleYControls) Ctrl(id).Show(show);
}

// The base class keeps its record to itself, so the selection is gathered a second time to read
// the scaling flag. Anything other than 1, such as the state of a selection that has no common
// value, counts as not isotropic, so the box is cleared and the "Y" row appears if the dialog is
// expanded.
void YAccOCVTextPositionDlg::UpdateFromSelection() {
  if (!IsCreated() || !IsShown()) return;
  YAccOCVSelectionDlg<YOCVText>::UpdateFromSelection();
  YOCVText record;
  record.ResetParameters();
  Gather(record);
  isotropic = record.m_bIsotropicScaling == 1 ? 1 : 0;
  Ctrl(kIsotropic).SetCheck(isotropic);
  ShowScaleY(m_Expanded && !isotropic);
}

// Switches between the short and the full layout. The "Y" row is handled after the other controls
// because it also depends on isotropic; showing it along with them would bring it back for texts
// that scale isotropically.
void YAccOCVTextPositionDlg::Expand(bool more) {
  m_Expanded = more;
  for (ui::CtrlId id : kMoreControls) Ctrl(id).Show(more);
  Ctrl(kIsotropic).SetCheck(isotropic);
  ShowScaleY(more && !isotropic);
  Ctrl(kLess).Show(more);
  Ctrl(kMore).Show(!more);
  // The buttons follow the bottom edge of the layout.
  const int y = more ? 140 : 66;
  Ctrl(ui::kIdOk).SetRect({276, y, 60, 14});
  // The outer frame grows with the dialog. At 136 high it ends at 138, the bottom edge of the
  // lowest group (122 + 16).
  Ctrl(2002).SetRect({4, 2, 336, more ? 136 : 60});
  // The top left corner is kept, so the window stays where the user put it and just its size
  // changes.
  const RECT r = WindowRect();
  SetWindowRect({r.left, r.top, r.left + 520, r.top + (more ? 270 : 140)});
}

// ---- character position ----------------------------------------------------------

namespace {
// Several ids also occur in the text position dialog with another meaning: 1008 is the Y stride
// here and the X scale bias there. The ids are looked up per dialog, so the tables must not be
// mixed.
std::vector<OcvField<C>> CharPositionFields() {
  return {
      {1102, nullptr, &C::m_un32NumContourPoints, "NumContourPoints", 0, false, "Number of Contour Points"},
      {1003, &C::m_f32ShiftXBias, nullptr, "ShiftXBias", 2, false, "Shift X bias"},
      {1007, nullptr, &C::m_un32ShiftXStride, "ShiftXStride", 0, false, "Shift X Stride"},
      {1005, &C::m_f32ShiftXTolerance, nullptr, "ShiftXTolerance", 2, false, "Shift X Tolerance"},
      {1004, &C::m_f32ShiftYBias, nullptr, "ShiftYBias", 2, false, "Shift Y Bias"},
      {1008, nullptr, &C::m_un32ShiftYStride, "ShiftYStride", 0, false, "Shift Y Stride"},
      {1006, &C::m_f32ShiftYTolerance, nullptr, "ShiftYTolerance", 2, false, "Shift Y Tolerance"},
      {1001, &C::m_f32ShiftX, nullptr, nullptr, 2, false, "Shift X"},
      {1002, &C::m_f32ShiftY, nullptr, nullptr, 2, false, "Shift Y"},
      {1009, &C::m_f32ShiftXMin, nullptr, nullptr, 2, false, "Shift X Minimum"},
      {1010, &C::m_f32ShiftYMin, nullptr, nullptr, 2, false, "Shift Y Minimum"},
      {1011, &C::m_f32ShiftXMax, nullptr, nullptr, 2, false, "Shift X Maximum"},
      {1012, &C::m_f32ShiftYMax, nullptr, nullptr, 2, false, "Shift Y Maximum"},
  };
}

// The location group stands to the left of the buttons, in the same strip. Showing it needs no
// extra height, which is why this dialog keeps its size where the text one is resized.
ui::DialogTemplate CharPositionTemplate() {
  ui::DialogTemplate t{kCharPositionTemplate, "Selected character(s) position parameters", {0, 0, 344, 71}, {}};
  auto& c = t.controls;
  AddHeaders(c);
  AddRow(c, "Shift X", 0, 18, {1003, 1005, 1007, 1001, 1009, 1011});
  AddRow(c, "Shift Y", 0, 32, {1004, 1006, 1008, 1002, 1010, 1012});
  c.push_back({2017, Kind::Group, "", {4, 46, 150, 20}});
  c.push_back({2018, Kind::Static, "Location", {8, 53, 40, 8}});
  c.push_back({1102, Kind::Edit, "", {kCol[2] - 100, 51, 44, 12}});
  c.push_back({2019, Kind::Static, "Contour Points", {kCol[2] - 52, 53, 56, 8}});
  c.push_back({kCharMore, Kind::Button, "More >>", {200, 52, 60, 14}});
  c.push_back({ui::kIdOk, Kind::Button, "Close", {276, 52, 60, 14}, ui::kStyleDefault});
  return t;
}
}  // namespace

YAccOCVCharPositionDlg::YAccOCVCharPositionDlg(YAccOCVFrame& frame)
    : YAccOCVSelectionDlg<YOCVChar>(frame, CharPositionTemplate(), CharPositionFields(), kCharPosition) {}

void YAccOCVCharPositionDlg::OnInitDialog() {
  YAccOCVSelectionDlg<YOCVChar>::OnInitDialog();
  // The contour point controls start hidden. Field 1102 is still in the field table, so it is
  // filled while hidden and is up to date when "More >>" brings it out.
  for (ui::CtrlId id : {2017, 2018, 2019, 1102}) Ctrl(id).Show(false);
  // One button does both jobs here: each click flips m_Location, and the caption names what the
  // next click will do.
  On(kCharMore, ui::Notice::Clicked, [this](ui::Event&) {
    m_Location = !m_Location;
    for (ui::CtrlId id : {2017, 2018, 2019, 1102}) Ctrl(id).Show(m_Location);
    Ctrl(kCharMore).SetText(m_Location ? "<< Less" : "More >>");
  });
}

// ---- quality dialogs -----------------------------------------------------------------

template <class R>
YAccOCVQualityDlg<R>::YAccOCVQualityDlg(YAccOCVFrame& frame, ui::DialogTemplate t, std::vector<OcvField<R>> fields,
                                        ui::CtrlId toggle, const ui::CtrlId (&diagBoxes)[4],
                                        const std::uint32_t (&diagBits)[4])
    : YAccOCVSelectionDlg<R>(frame, std::move(t), std::move(fields), toggle) {
  // A box and its bit are paired by position. The parameters are references to arrays of exactly
  // four, so a list of another length does not compile.
  std::copy(std::begin(diagBoxes), std::end(diagBoxes), m_DiagBoxes.begin());
  std::copy(std::begin(diagBits), std::end(diagBits), m_DiagBits.begin());
}

namespace {
// The sample fields of the six rows, in the order location score,
// background area, foreground area, background sum, foreground sum,
// correlation (the template field ids of each dialog's table).
template <class R>
std::array<bool, 6> RedSamples(const R& r) {
  // All six start as false, and a row whose values are not all defined stays that way. The
  // location score is compared in one direction: template 0.9, sample 0.7 and tolerance 0.1 give
  // 0.2 and red, while a sample of 1.2 gives a negative difference and no colour.
  std::array<bool, 6> red{};
  const auto fl = [](float a) { return OcvUndefined(a); };
  const auto un = [](std::uint32_t a) { return OcvUndefined(a); };
  // Undefined operands (nothing shared) give no colour.
  if (!fl(r.m_f32TemplateLocationScore) && !fl(r.m_f32SampleLocationScore) && !fl(r.m_f32LocationScoreTolerance))
    red[0] = r.m_f32TemplateLocationScore - r.m_f32SampleLocationScore > r.m_f32LocationScoreTolerance;
  // The areas are unsigned, so they are subtracted in 64 bits. A template of 100 and a sample of
  // 120 then give -20, where 32-bit unsigned arithmetic would wrap to 4294967276 and exceed nearly
  // any tolerance.
  if (!un(r.m_un32TemplateBackgroundArea) && !un(r.m_un32SampleBackgroundArea) && !un(r.m_un32BackgroundAreaTolerance))
    red[1] = static_cast<std::int64_t>(r.m_un32TemplateBackgroundArea) - r.m_un32SampleBackgroundArea >
             static_cast<std::int64_t>(r.m_un32BackgroundAreaTolerance);
  if (!un(r.m_un32TemplateForegroundArea) && !un(r.m_un32SampleForegroundArea) && !un(r.m_un32ForegroundAreaTolerance))
    red[2] = static_cast<std::int64_t>(r.m_un32TemplateForegroundArea) - r.m_un32SampleForegroundArea >
             static_cast<std::int64_t>(r.m_un32ForegroundAreaTolerance);
  // The gray-level sums use the absolute difference, so a deviation in either direction can turn
  // the sample red.
  if (!fl(r.m_f32TemplateBackgroundSum) && !fl(r.m_f32SampleBackgroundSum) && !fl(r.m_f32BackgroundSumTolerance))
    red[3] = std::fabs(r.m_f32TemplateBackgroundSum - r.m_f32SampleBackgroundSum) > r.m_f32BackgroundSumTolerance;
  if (!fl(r.m_f32TemplateForegroundSum) && !fl(r.m_f32SampleForegroundSum) && !fl(r.m_f32ForegroundSumTolerance))
    red[4] =
        std::fabs(r.m_f32TemplateForegroundSum - r.m_f32SampleForegroundSum) > std::fabs(r.m_f32ForegroundSumTolerance);
  // Correlation has no template value and is measured against 1, a perfect match. With a tolerance
  // of 0.1, a correlation of 0.95 stays black (0.05) and one of 0.85 turns red (0.15).
  if (!fl(r.m_f32Correlation) && !fl(r.m_f32CorrelationTolerance))
    red[5] = 1.0f - r.m_f32Correlation > std::fabs(r.m_f32CorrelationTolerance);
  return red;
}

// The order must follow the rows of RedSamples, as the colours are assigned by index. The ids are
// the "Sample" column of the quality grids below, so a change there has to be made here as well.
constexpr ui::CtrlId kTextSamples[6] = {1085, 1029, 1030, 1031, 1032, 1052};
constexpr ui::CtrlId kCharSamples[6] = {1078, 1057, 1058, 1059, 1060, 1061};
}  // namespace

// Extends the filling of the fields with the diagnostic marks and the sample colours, both derived
// from a second gathered record.
template <class R>
void YAccOCVQualityDlg<R>::UpdateFromSelection() {
  if (!this->IsCreated() || !this->IsShown()) return;
  YAccOCVSelectionDlg<R>::UpdateFromSelection();
  // The base class has already cleared the flag at the end of its own update, so it is raised
  // again for the diagnostic boxes.
  this->m_Updating = true;
  R record;
  record.ResetParameters();
  this->Gather(record);
  // Undefined diagnostics count as no bits at all. Testing the undefined marker itself could put a
  // cross in boxes that have nothing to report.
  const std::uint32_t diag = OcvUndefined(record.m_un32Diagnostics) ? 0u : record.m_un32Diagnostics;
  for (std::size_t i = 0; i < 4; ++i) {
    m_Marks[i] = (diag & m_DiagBits[i]) != 0;
    // The mark is the cross drawn in the box.
    this->Ctrl(m_DiagBoxes[i]).SetText(m_Marks[i] ? "X" : "");
  }
  const std::array<bool, 6> red = RedSamples(record);
  const ui::CtrlId* samples = std::is_same_v<R, YOCVText> ? kTextSamples : kCharSamples;
  for (std::size_t i = 0; i < 6; ++i) this->Ctrl(samples[i]).SetTextColour(red[i] ? kRed : kOcvBlack);
  this->m_Updating = false;
}

// Reached from WriteBack after a template value was written. Just the grid for the same kind of
// item is refreshed, and Refresh ignores the call while that grid is hidden.
template <class R>
void YAccOCVQualityDlg<R>::TemplateValueEdited() {
  if constexpr (std::is_same_v<R, YOCVText>) {
    this->m_Frame.textResults.Refresh();
  } else {
    this->m_Frame.charResults.Refresh();
  }
}

template class YAccOCVQualityDlg<YOCVText>;
template class YAccOCVQualityDlg<YOCVChar>;

namespace {
// Pairs control ids with record members by position in ids. The table order is independent of the
// id order: ids[10], the location score tolerance, comes sixth among the editable fields.
// Correlation values get four decimals, and area averages are floats although the areas themselves
// are counts.
template <class R>
std::vector<OcvField<R>> QualityFields(const ui::CtrlId (&ids)[22], bool chars) {
  // ids: the eleven editable fields (tolerances, template values), then the
  // read-only ones (sample, average, deviation of each row). The editable
  // fields are listed in the order the recorder writes them.
  std::vector<OcvField<R>> f = {
      {ids[0], nullptr, &R::m_un32BackgroundAreaTolerance, "BackgroundAreaTolerance", 0, false,
       "Background Area Tolerance"},
      {ids[1], &R::m_f32BackgroundSumTolerance, nullptr, "BackgroundSumTolerance", 2, false,
       "Background Sum Tolerance"},
      {ids[2], &R::m_f32CorrelationTolerance, nullptr, "CorrelationTolerance", 4, false, "Correlation Tolerance"},
      {ids[3], nullptr, &R::m_un32ForegroundAreaTolerance, "ForegroundAreaTolerance", 0, false,
       "Foreground Area Tolerance"},
      {ids[4], &R::m_f32ForegroundSumTolerance, nullptr, "ForegroundSumTolerance", 2, false,
       "Foreground Sum Tolerance"},
      {ids[10], &R::m_f32LocationScoreTolerance, nullptr, "LocationScoreTolerance", 2, false,
       "Location Score Tolerance"},
      {ids[5], nullptr, &R::m_un32TemplateBackgroundArea, "TemplateBackgroundArea", 0, true,
       "Template Background Area"},
      {ids[6], &R::m_f32TemplateBackgroundSum, nullptr, "TemplateBackgroundSum", 2, true, "Template Background Sum"},
      {ids[7], nullptr, &R::m_un32TemplateForegroundArea, "TemplateForegroundArea", 0, true,
       "Template Foreground Area"},
      {ids[8], &R::m_f32TemplateForegroundSum, nullptr, "TemplateForegroundSum", 2, true, "Template Foreground Sum"},
      {ids[9], &R::m_f32TemplateLocationScore, nullptr, "TemplateLocationScore", 2, true, "Template Location Score"},
      {ids[11], &R::m_f32SampleLocationScore, nullptr, nullptr, 2, false, "Sample Location Score"},
      {ids[12], &R::m_f32LocationScoreAverage, nullptr, nullptr, 2, false, nullptr},
      {ids[13], &R::m_f32LocationScoreDeviation, nullptr, nullptr, 2, false, nullptr},
      {ids[14], nullptr, &R::m_un32SampleBackgroundArea, nullptr, 0, false, "Sample Background Area"},
      {ids[15], &R::m_f32BackgroundAreaAverage, nullptr, nullptr, 2, false, nullptr},
      {ids[16], &R::m_f32BackgroundAreaDeviation, nullptr, nullptr, 2, false, nullptr},
      {ids[17], nullptr, &R::m_un32SampleForegroundArea, nullptr, 0, false, "Sample Foreground Area"},
      {ids[18], &R::m_f32ForegroundAreaAverage, nullptr, nullptr, 2, false, nullptr},
      {ids[19], &R::m_f32ForegroundAreaDeviation, nullptr, nullptr, 2, false, nullptr},
      {ids[20], &R::m_f32SampleBackgroundSum, nullptr, nullptr, 2, false, "Sample Background Sum"},
      {ids[21], &R::m_f32BackgroundSumAverage, nullptr, nullptr, 2, false, nullptr},
  };
  (void)chars;
  return f;
}

// The rest of a quality dialog's read-only fields.
template <class R>
void AddQualityTail(std::vector<OcvField<R>>& f, const ui::CtrlId (&ids)[8]) {
  // Continues where QualityFields stops, in the middle of the background sum row. These entries
  // have no name, so they are read-only and leave the order of the editable fields untouched.
  f.push_back({ids[0], &R::m_f32BackgroundSumDeviation, nullptr, nullptr, 2, false, nullptr});
  f.push_back({ids[1], &R::m_f32SampleForegroundSum, nullptr, nullptr, 2, false, "Sample Foreground Sum"});
  f.push_back({ids[2], &R::m_f32ForegroundSumAverage, nullptr, nullptr, 2, false, nullptr});
  f.push_back({ids[3], &R::m_f32ForegroundSumDeviation, nullptr, nullptr, 2, false, nullptr});
  f.push_back({ids[4], &R::m_f32Correlation, nullptr, nullptr, 4, false, "Correlation"});
  f.push_back({ids[5], &R::m_f32CorrelationAverage, nullptr, nullptr, 4, false, nullptr});
  f.push_back({ids[6], &R::m_f32CorrelationDeviation, nullptr, nullptr, 4, false, nullptr});
  (void)ids[7];
}

// Layout of a quality dialog: rows by row, columns template, sample,
// tolerance, average, deviation (0: none).
ui::DialogTemplate QualityTemplate(int id, const char* caption, const ui::CtrlId (&grid)[6][5],
                                   const ui::CtrlId (&diag)[4], const char* diagTitle, bool margin) {
  ui::DialogTemplate t{id, caption, {0, 0, 364, 150}, {}};
  auto& c = t.controls;
  const char* cols[] = {"Template", "Sample", "Tolerance", "Average", "Deviation"};
  const int x0 = 112;
  // Columns are 50 units apart from x 112, so they start at 112, 162, 212, 262 and 312. The fields
  // below use the same formula.
  for (int i = 0; i < 5; ++i) c.push_back({0, Kind::Static, cols[i], {x0 + 50 * i, 6, 46, 8}});
  const char* rows[] = {"Location Score", "Background", "Foreground",
                        "Background",     "Foreground", "Normalized Correlation"};
  const int ys[] = {18, 38, 52, 76, 90, 106};
  c.push_back({0, Kind::Static, "Area", {8, 40, 30, 8}});
  c.push_back({0, Kind::Static, "Normalized Gray-level Sum", {8, 66, 100, 8}});
  // The first and last rows have their captions at x 8. The four between are indented to 50
  // because the words "Area" and "Normalized Gray-level Sum" label them in pairs.
  for (int r = 0; r < 6; ++r) {
    c.push_back({0, Kind::Static, rows[r], {r == 0 || r == 5 ? 8 : 50, ys[r] + 2, r == 5 ? 100 : 60, 8}});
    for (int k = 0; k < 5; ++k) {
      // All fields are created as plain edits; the selection dialog makes those without a name
      // read-only when it opens. The correlation row has 0 in the template column and so gets no
      // field there.
      if (grid[r][k]) c.push_back({grid[r][k], Kind::Edit, "", {x0 + 50 * k, ys[r], 46, 12}});
    }
  }
  c.push_back({0, Kind::Group, diagTitle, {4, 120, 244, 25}});
  const char* names[] = {"Not Found", "Overprinted", "Underprinted", "Mismatching"};
  for (int i = 0; i < 4; ++i) {
    // The diagnostic boxes are small read-only edits rather than check boxes, because the quality
    // dialog marks them by writing an "X" as their text.
    c.push_back({diag[i], Kind::Edit, "", {8 + 60 * i, 130, 14, 12}, ui::kStyleReadOnly});
    c.push_back({0, Kind::Static, names[i], {24 + 60 * i, 132, 44, 8}});
  }
  if (margin) {
    // The margin width exists for characters alone. CharQualityFields adds the matching entry for
    // control 1107, so this flag and that entry belong together.
    c.push_back({0, Kind::Group, "Margin Width", {252, 120, 50, 25}});
    c.push_back({1107, Kind::Edit, "", {256, 130, 40, 12}});
  }
  c.push_back({ui::kIdOk, Kind::Button, "Close", {308, 129, 52, 14}, ui::kStyleDefault});
  return t;
}

// Indexed by row and then by column (template, sample, tolerance, average, deviation). The same
// grid feeds both the layout and the field table, so each id lands in the place its member belongs
// to.
constexpr ui::CtrlId kTextQualityGrid[6][5] = {{1084, 1085, 1086, 1087, 1088}, {1015, 1029, 1037, 1042, 1047},
                                               {1021, 1030, 1038, 1043, 1048}, {1026, 1031, 1039, 1044, 1049},
                                               {1027, 1032, 1040, 1045, 1050}, {0, 1052, 1041, 1046, 1051}};
constexpr ui::CtrlId kCharQualityGrid[6][5] = {{1081, 1078, 1077, 1079, 1080}, {1053, 1057, 1062, 1067, 1072},
                                               {1054, 1058, 1063, 1068, 1073}, {1055, 1059, 1064, 1069, 1074},
                                               {1056, 1060, 1065, 1070, 1075}, {0, 1061, 1066, 1071, 1076}};
// The bits follow the order of the captions: not found, overprinted, underprinted, mismatching.
// ResultColumns uses the same values, so the grid and the dialogs must be changed together.
constexpr std::uint32_t kTextDiagBits[4] = {0x02, 0x20, 0x40, 0x80};
constexpr std::uint32_t kCharDiagBits[4] = {0x01, 0x04, 0x08, 0x10};

template <class R>
std::vector<OcvField<R>> QualityFieldsOf(const ui::CtrlId (&g)[6][5]) {
  // Translates the grid into the order QualityFields expects. The first entry, g[1][2], is the
  // tolerance of the background area row, which is control 1037 in the text dialog. Columns 2 and
  // 0 supply the editable fields, and the other columns the results.
  const ui::CtrlId ids[22] = {g[1][2], g[3][2], g[5][2], g[2][2], g[4][2], g[1][0], g[3][0], g[2][0],
                              g[4][0], g[0][0], g[0][2], g[0][1], g[0][3], g[0][4], g[1][1], g[1][3],
                              g[1][4], g[2][1], g[2][3], g[2][4], g[3][1], g[3][3]};
  std::vector<OcvField<R>> f = QualityFields<R>(ids, false);
  const ui::CtrlId tail[8] = {g[3][4], g[4][1], g[4][3], g[4][4], g[5][1], g[5][3], g[5][4], 0};
  AddQualityTail(f, tail);
  return f;
}
}  // namespace

YAccOCVTextQualityDlg::YAccOCVTextQualityDlg(YAccOCVFrame& frame)
    : YAccOCVQualityDlg<YOCVText>(frame,
                                  QualityTemplate(kTextQualityTemplate, "Selected text(s) quality indicators",
                                                  kTextQualityGrid, kTextDiagBoxes, "Text Diagnostics", false),
                                  QualityFieldsOf<YOCVText>(kTextQualityGrid), kTextQuality, kTextDiagBoxes,
                                  kTextDiagBits) {}

namespace {
std::vector<OcvField<YOCVChar>> CharQualityFields() {
  // The entry goes in at position 11, right behind the eleven named fields and ahead of the
  // read-only ones, so it also becomes the last element of m_Editable.
  std::vector<OcvField<YOCVChar>> f = QualityFieldsOf<YOCVChar>(kCharQualityGrid);
  // The margin width is the twelfth edited parameter.
  f.insert(f.begin() + 11, OcvField<YOCVChar>{1107, nullptr, &YOCVChar::m_un32MarginWidth, "MarginWidth", 0, false,
                                              "Charracter(s) Margin Width"});
  return f;
}
}  // namespace

YAccOCVCharQualityDlg::YAccOCVCharQualityDlg(YAccOCVFrame& frame)
    : YAccOCVQualityDlg<YOCVChar>(frame,
                                  QualityTemplate(kCharQualityTemplate, "Selected character(s) quality indicators",
                                                  kCharQualityGrid, kCharDiagBoxes, "Chars Diagnostics", true),
                                  CharQualityFields(), kCharQuality, kCharDiagBoxes, kCharDiagBits) {}

// ---- results dialog ----------------------------------------------------------------

namespace {
// The position of a check box is its option number, which is also its index in m_View. The titles
// must therefore stay in the order that ResultColumns reads.
ui::DialogTemplate ResultsTemplate() {
  ui::DialogTemplate t{kResultsDlgTemplate, "OCV results", {0, 0, 282, 145}, {}};
  const char* views[] = {"Template parameters", "Quality statistics", "Position statistics",
                         "Advanced position statistics"};
  // The "View" menu's four options, as check boxes along the top.
  for (int i = 0; i < 4; ++i) t.controls.push_back({kViewOptions[i], Kind::Check, views[i], {4 + 70 * i, 3, 68, 10}});
  t.controls.push_back({kResultsGrid, Kind::Grid, "", {4, 16, 274, 125}, ui::kStyleBorder});
  return t;
}

// The overloads let a column reader pick the right format from the member type. Floats use two
// decimals throughout the grid, and undefined values give an empty cell.
std::string Cell(float v, int decimals = 2) { return FieldText(v, decimals); }
std::string Cell(std::uint32_t v) { return FieldText(v); }

struct Column {
  std::string title;
  std::function<std::string(const void*)> text;
};
}  // namespace

YAccOCVResultsDlg::YAccOCVResultsDlg(YAccOCVFrame& frame) : ui::Form(ResultsTemplate()), m_Frame(frame) {}

void YAccOCVResultsDlg::OnInitDialog() {
  // Set before the Refresh at the end of this method, which would otherwise return without filling
  // the grid.
  m_Created = true;
  // A mode of 0 lists characters and 1 lists texts. The rest of the class relies on the same two
  // values.
  SetCaption(m_Mode == 0 ? "Chars results" : "Texts results");
  for (int i = 0; i < 4; ++i) {
    On(kViewOptions[i], ui::Notice::Clicked, [this, i](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      m_View[static_cast<std::size_t>(i)] = Ctrl(kViewOptions[i]).Check() != 0;
      // The advanced position columns exist for texts only, so in character mode this option is
      // stored but needs no rebuild.
      if (!(i == 3 && m_Mode == 0)) Refresh();
    });
  }
  auto chosen = [this](ui::Event& e) {
    // A negative row means that nothing is selected, and it must not be passed on as a choice. A
    // valid one is handed over as a list with a single row.
    if (e.row < 0) return;
    RowsChosen({e.row});
  };
  On(kResultsGrid, ui::Notice::SelChanged, chosen);
  Refresh();
}

// Clears the overview box that belongs to this grid's mode and hides the window. The dialog and
// its view options remain for the next time it is shown.
void YAccOCVResultsDlg::OnCancel() {
  if (YAccOCVResultsPage* p = m_Frame.ResultsPage()) p->Ctrl(m_Mode == 1 ? kTextOverview : kCharOverview).SetCheck(0);
  ShowWindow(false);
}

// Lets other code flip an option. It repeats the work of the click handler because that handler
// ignores clicks that do not come from the user.
void YAccOCVResultsDlg::ToggleView(int option) {
  ui::Control& box = Ctrl(kViewOptions[option]);
  box.SetCheck(box.Check() ? 0 : 1);
  m_View[static_cast<std::size_t>(option)] = box.Check() != 0;
  if (!(option == 3 && m_Mode == 0)) Refresh();
}

namespace {
// The grid's columns for the view options and quality indicators; each
// column reads its cell from a text or a character record.
template <class R>
std::vector<std::pair<std::string, std::function<std::string(const R&)>>> ResultColumns(const std::array<bool, 4>& view,
                                                                                        std::uint32_t used,
                                                                                        bool texts) {
  // BuildColumns takes the titles from this list and FillRows the cell readers. Both have to call
  // it with the same view and indicators, or the headers would no longer match the cells.
  std::vector<std::pair<std::string, std::function<std::string(const R&)>>> c;
  const bool tmpl = view[0], quality = view[1], position = view[2], advanced = view[3] && texts;
  const std::uint32_t notFound = texts ? 0x02 : 0x01, over = texts ? 0x20 : 0x04, under = texts ? 0x40 : 0x08,
                      mismatch = texts ? 0x80 : 0x10;
  // The bit is copied into the returned reader, since the columns are used after this function has
  // returned. Undefined diagnostics leave the cell empty.
  auto diag = [](std::uint32_t bit) {
    return [bit](const R& r) { return !OcvUndefined(r.m_un32Diagnostics) && (r.m_un32Diagnostics & bit) ? "X" : ""; };
  };
  c.push_back({"Not Found", diag(notFound)});
  c.push_back({"Overprinted", diag(over)});
  c.push_back({"Underprinted", diag(under)});
  c.push_back({"Mismatching", diag(mismatch)});
  // These two turn a member pointer into a cell reader, one for floats and one for counts.
  auto f = [](float R::*m) { return [m](const R& r) { return Cell(r.*m); }; };
  auto u = [](std::uint32_t R::*m) { return [m](const R& r) { return Cell(r.*m); }; };
  c.push_back({"Shift X", f(&R::m_f32ShiftX)});
  if (position) {
    c.push_back({"Shift X Avg", f(&R::m_f32ShiftXAverage)});
    c.push_back({"Shift X Dev", f(&R::m_f32ShiftXDeviation)});
  }
  c.push_back({"Shift Y", f(&R::m_f32ShiftY)});
  if (position) {
    c.push_back({"Shift Y Avg", f(&R::m_f32ShiftYAverage)});
    c.push_back({"Shift Y dev", f(&R::m_f32ShiftYDeviation)});
  }
  // Resolved at compile time, so the skew members are needed in the text record only.
  if constexpr (std::is_same_v<R, YOCVText>) {
    c.push_back({"Skew", f(&R::m_f32Skew)});
    if (position) {
      c.push_back({"Skew Avg", f(&R::m_f32SkewAverage)});
      c.push_back({"Skew Dev", f(&R::m_f32SkewDeviation)});
    }
  }
  // Adds the columns of one quality row if its indicator is in use. The sample is then always
  // listed, while the template and the statistics depend on the view options. With just
  // OCV_QUALITY_AREA in use and both options on, the background and foreground areas give four
  // columns each, eight in all.
  auto group = [&](bool on, const char* t, std::function<std::string(const R&)> tv, const char* s,
                   std::function<std::string(const R&)> sv, const char* a, float R::*am, const char* d, float R::*dm) {
    if (!on) return;
    if (tmpl && t) c.push_back({t, tv});
    c.push_back({s, sv});
    if (quality) {
      c.push_back({a, f(am)});
      c.push_back({d, f(dm)});
    }
  };
  group(used & OCV_QUALITY_LOCATION, "Template Score", f(&R::m_f32TemplateLocationScore), "Sample Score",
        f(&R::m_f32SampleLocationScore), "Score Avg", &R::m_f32LocationScoreAverage, "Score Dev",
        &R::m_f32LocationScoreDeviation);
  group(used & OCV_QUALITY_AREA, "Template Back Area", u(&R::m_un32TemplateBackgroundArea), "Sample Back Area",
        u(&R::m_un32SampleBackgroundArea), "Back Area Avg", &R::m_f32BackgroundAreaAverage, "Back Area Dev",
        &R::m_f32BackgroundAreaDeviation);
  group(used & OCV_QUALITY_AREA, "Template Fore Area", u(&R::m_un32TemplateForegroundArea), "Sample Fore Area",
        u(&R::m_un32SampleForegroundArea), "Fore Area Avg", &R::m_f32ForegroundAreaAverage, "Fore Area Dev",
        &R::m_f32ForegroundAreaDeviation);
  group(used & OCV_QUALITY_SUM, "Template Back Sum", f(&R::m_f32TemplateBackgroundSum), "Sample Back Sum",
        f(&R::m_f32SampleBackgroundSum), "Back Sum Avg", &R::m_f32BackgroundSumAverage, "Back Sum Dev",
        &R::m_f32BackgroundSumDeviation);
  group(used & OCV_QUALITY_SUM, "Template Fore Sum", f(&R::m_f32TemplateForegroundSum), "Sample Fore Sum",
        f(&R::m_f32SampleForegroundSum), "Fore Sum Avg", &R::m_f32ForegroundSumAverage, "Fore Sum Dev",
        &R::m_f32ForegroundSumDeviation);
  // The null title suppresses the template column even when template parameters are shown, and so
  // the empty reader beside it is never called.
  group(used & OCV_QUALITY_CORRELATION, nullptr, {}, "Correlation", f(&R::m_f32Correlation), "Correlation Avg",
        &R::m_f32CorrelationAverage, "Correlation Dev", &R::m_f32CorrelationDeviation);
  if constexpr (std::is_same_v<R, YOCVText>) {
    if (advanced) {
      c.push_back({"Scale X", f(&R::m_f32ScaleX)});
      c.push_back({"Scale X Avg", f(&R::m_f32ScaleXAverage)});
      c.push_back({"Scale X Dev", f(&R::m_f32ScaleXDeviation)});
      c.push_back({"Scale Y", f(&R::m_f32ScaleY)});
      c.push_back({"Scale Y Avg", f(&R::m_f32ScaleYAverage)});
      c.push_back({"Scale Y Dev", f(&R::m_f32ScaleYDeviation)});
      c.push_back({"Shear", f(&R::m_f32Shear)});
      c.push_back({"Shear Avg", f(&R::m_f32ShearAverage)});
      c.push_back({"Shear Dev", f(&R::m_f32ShearDeviation)});
    }
  }
  return c;
}
}  // namespace

void YAccOCVResultsDlg::BuildColumns() {
  std::vector<std::string> titles;
  // The columns depend on the indicators in use as well as on the view options, so the tool is
  // asked again at each rebuild.
  const std::uint32_t used = m_Frame.Tool().GetUsedQualityIndicators();
  if (m_Mode == 1) {
    for (auto& col : ResultColumns<YOCVText>(m_View, used, true)) titles.push_back(col.first);
  } else {
    for (auto& col : ResultColumns<YOCVChar>(m_View, used, false)) titles.push_back(col.first);
  }
  SetResultColumns(Ctrl(kResultsGrid), titles);
}

// Rebuilds all cells from the tool. In text mode there is one row per text; in character mode the
// characters of all texts follow one another, text by text. UpdateResults and RowsChosen count
// rows in the same order, so the three loops must stay in step.
void YAccOCVResultsDlg::FillRows() {
  if (!m_Created) return;
  YOCV& ocv = m_Frame.Tool();
  const std::uint32_t used = ocv.GetUsedQualityIndicators();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uintptr_t> data;
  selectedRows.clear();
  if (m_Mode == 1) {
    const auto cols = ResultColumns<YOCVText>(m_View, used, true);
    for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
      YOCVText r;
      ocv.GetTextParameters(r, i);
      std::vector<std::string> row;
      for (auto& col : cols) row.push_back(col.second(r));
      rows.push_back(std::move(row));
      data.push_back(i);
      selectedRows.push_back(r.m_bSelected == 1);
    }
  } else {
    const auto cols = ResultColumns<YOCVChar>(m_View, used, false);
    for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
      for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
        YOCVChar r;
        ocv.GetTextCharParameters(r, i, j);
        std::vector<std::string> row;
        for (auto& col : cols) row.push_back(col.second(r));
        rows.push_back(std::move(row));
        // The row data is the index of the text, so all characters of one text carry the same
        // number. The character index is not stored.
        data.push_back(i);
        selectedRows.push_back(r.m_bSelected == 1);
      }
    }
  }
  ui::Control& grid = Ctrl(kResultsGrid);
  FillResultRows(grid, std::move(rows));
  // The row data is written straight into the grid after the rows are in, and GridChanged follows
  // once both are complete.
  grid.Grid().rowData = std::move(data);
  grid.GridChanged();
  // The grid highlights the first selected item, or nothing (-1) if there is none. With the states
  // false, true, true it is row 1. The full set of states remains in selectedRows.
  const auto first = std::find(selectedRows.begin(), selectedRows.end(), true);
  grid.SetSel(first == selectedRows.end() ? -1 : static_cast<int>(first - selectedRows.begin()));
}

void YAccOCVResultsDlg::Refresh() {
  // A hidden grid is filled when it is shown.
  if (!m_Created || !IsShown()) return;
  // The columns come first so that the cells written next have their headers in place.
  BuildColumns();
  FillRows();
}

// Brings just the selection up to date and leaves columns and cells alone, which suffices when no
// measured value has changed. The states are read from the tool again in the row order of
// FillRows.
void YAccOCVResultsDlg::UpdateResults() {
  if (!m_Created || !IsShown()) return;
  YOCV& ocv = m_Frame.Tool();
  selectedRows.clear();
  for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
    if (m_Mode == 1) {
      YOCVText r;
      ocv.GetTextParameters(r, i);
      selectedRows.push_back(r.m_bSelected == 1);
      continue;
    }
    for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
      YOCVChar r;
      ocv.GetTextCharParameters(r, i, j);
      selectedRows.push_back(r.m_bSelected == 1);
    }
  }
  const auto first = std::find(selectedRows.begin(), selectedRows.end(), true);
  Ctrl(kResultsGrid).SetSel(first == selectedRows.end() ? -1 : static_cast<int>(first - selectedRows.begin()));
}

// Makes the chosen rows the selection in the tool, then updates the image views, the parameter
// dialogs and this grid from it.
void YAccOCVResultsDlg::RowsChosen(const std::vector<int>& rows) {
  YAccOCVGlobalParametersPage* inspect = m_Frame.InspectPage();
  // Without an inspection page or a document the selection is left as it is.
  if (!inspect || !inspect->Source().doc) return;
  YOCV& ocv = m_Frame.Tool();
  // This call comes before the loop and addresses the items that are selected now. The loop only
  // ever sets m_bSelected to 1, so dropping the earlier selection cannot be left to it.
  if (m_Mode == 0) {
    ocv.SelectSampleTextsChars(0, 0, 10000, 10000, Y_SELECTED_ANY, Y_SELECTED_TRUE);
  } else {
    ocv.SelectSampleTexts(0, 0, 10000, 10000, Y_SELECTED_TRUE);
  }
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  for (int row : sorted) {
    if (row < 0) continue;
    if (m_Mode == 1) {
      // A row beyond the last text is skipped, for instance when the grid still lists more texts
      // than the tool has now.
      if (static_cast<unsigned>(row) >= ocv.GetNumTexts()) continue;
      YOCVText r;
      // The whole record is read, changed in one member and written back, so the other parameters
      // of the text keep their values.
      ocv.GetTextParameters(r, static_cast<unsigned>(row));
      r.m_bSelected = 1;
      ocv.SetTextParameters(r, static_cast<unsigned>(row));
      continue;
    }
    // Finds the text and character behind a running row number. With texts of 3 and 4 characters,
    // row 5 is not below 3, so index becomes 3; it is below 7, which gives text 1, character 2. A
    // row past the last character matches no text and changes nothing.
    int index = 0;
    for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
      const unsigned n = ocv.GetNumTextChars(i);
      if (row < index + static_cast<int>(n)) {
        const unsigned j = static_cast<unsigned>(row - index);
        YOCVChar r;
        ocv.GetTextCharParameters(r, i, j);
        r.m_bSelected = 1;
        ocv.SetTextCharParameters(r, i, j);
        break;
      }
      index += static_cast<int>(n);
    }
  }
  // These follow after all rows are marked, so the views and dialogs see the complete selection.
  // Only the dialogs for this grid's kind of item are refreshed, and the grid itself comes last.
  inspect->Source().doc->RefreshViews();
  m_Frame.RefreshSelectionDialogs(m_Mode == 1, m_Mode == 0);
  UpdateResults();
}

}  // namespace lumarix::frontend
