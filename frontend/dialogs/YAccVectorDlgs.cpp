/*
 * Runs four image analyses, histogram, projection, line profile and contour, whose results go into
 * an open vector document. VectorOperationDialog keeps the chosen vector, lists the kinds the
 * derived dialog can write, and looks the pointer up among the open documents before using it,
 * since a document may close while the dialog is up. The Execute methods check source and vector,
 * time the library call, record it if it succeeded and update the vector's title. The profile and
 * contour dialogs also take points from an image view and keep them in the source's own
 * coordinates; the profile is sampled again whenever an end point changes.
 */
#include "dialogs/YAccVectorDlgs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ImgContour.h"
#include "ImgHistogramOps.h"
#include "ImgProfile.h"
#include "ImgStatistics.h"
#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccVectorDoc.h"
#include "docs/YAccVectorView.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

using ui::Kind;
constexpr const char* kInitCaption = "Error while initializing operation !";
constexpr const char* kNoVector = "You must select a destination vector !!!";

// Where a ROI lies in its top image ((0, 0) for an image).
POINT OriginOf(YGenericROI* image) {
  // A null image gives (0, 0) too, so callers can subtract the result without a test of their own.
  if (image == nullptr || !image->IsAnROI()) return {0, 0};
  return {image->GetTotalOrgX(), image->GetTotalOrgY()};
}

ui::DialogTemplate VectorTemplate(int id, const char* caption, int height, int extra) {
  // The extra width opens a second column to the right of the standard 164 units: the contour
  // dialog passes 150, is 314 wide and places its options from x = 166.
  ui::DialogTemplate t{id, caption, {0, 0, 164 + extra, height}, {}};
  t.fontFace = "MS Sans Serif";
  t.controls = StandardOperationControls(kWithSource | kWithInsertIntoScript | kWithExecute, 6, 6, 152, height - 6);
  return t;
}

}  // namespace

// ---- the destination vector ---------------------------------------------------------

VectorOperationDialog::VectorOperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName,
                                             int sourceFilter, std::initializer_list<int> kinds)
    : YAccOperationDialog(app, std::move(t), std::move(windowName), sourceFilter, sourceFilter), m_Kinds(kinds) {
  On(vecctl::kVectorList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    ui::Control& list = Ctrl(vecctl::kVectorList);
    auto* doc = reinterpret_cast<YAccVectorDoc*>(list.ItemData(list.Sel()));
    const auto& docs = m_App.openDocs.vectors;
    // The item may stand for a document closed since the list was filled, so the pointer is
    // compared with the open ones and not followed until it is found there.
    if (doc == nullptr || std::find(docs.begin(), docs.end(), doc) == docs.end()) return;
    ChooseVector(doc);
  });
  // Filled again on opening, so the list shows the vectors open at that moment under their present
  // names.
  On(vecctl::kVectorList, ui::Notice::DropDown, [this](ui::Event&) { FillVectorCombo(); });
  ops::OnUserClick(*this, vecctl::kNewVector, [this] { OnNewVector(); });
}

// Static because the templates are built before a dialog object exists. The list and the button
// share the width with a gap of 2: for x = 6 and width 152 the list covers 6 to 136 and the button
// 138 to 158.
void VectorOperationDialog::AddVectorRows(std::vector<ui::ControlTemplate>& rows, int x, int y, int width) {
  rows.push_back({0, Kind::Static, "Destination Vector ", {x, y, width, 8}});
  rows.push_back({vecctl::kVectorList, Kind::Combo, "", {x, y + 10, width - 22, 60}, ui::kStyleDropDownList});
  rows.push_back({vecctl::kNewVector, Kind::Button, "New", {x + width - 20, y + 9, 20, 14}});
}

bool VectorOperationDialog::Writes(int kind) const {
  return std::find(m_Kinds.begin(), m_Kinds.end(), kind) != m_Kinds.end();
}

// Compares addresses without following m_Vector, so it can be asked about a document that has
// already been closed. Other methods rely on this before they touch the vector.
bool VectorOperationDialog::VectorOpen() const {
  const auto& docs = m_App.openDocs.vectors;
  return m_Vector != nullptr && std::find(docs.begin(), docs.end(), m_Vector) != docs.end();
}

void VectorOperationDialog::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  FillVectorCombo();
}

void VectorOperationDialog::AddToolTips() {
  AddToolTip(vecctl::kVectorList, "Opened Vectors");
  AddToolTip(vecctl::kNewVector, "Create a New Vector");
}

void VectorOperationDialog::FillVectorCombo() {
  ui::Control& list = Ctrl(vecctl::kVectorList);
  list.SetSel(-1);
  list.ClearItems();
  for (YAccVectorDoc* doc : m_App.openDocs.vectors) {
    // The document's address is stored as item data, and the selection handler turns it back into
    // a pointer. Kinds this dialog cannot write are left out, which is why list rows and positions
    // in openDocs.vectors can differ.
    if (Writes(doc->TypeCode())) list.AddItem(doc->Name(), reinterpret_cast<std::uintptr_t>(doc));
  }
  // Name() is called only once VectorOpen has confirmed the document. Otherwise the list stays
  // without a selection.
  if (VectorOpen()) list.SetSel(list.FindStringExact(-1, m_Vector->Name()));
}

std::vector<std::string> VectorOperationDialog::VectorListTexts() {
  std::vector<std::string> out;
  ui::Control& list = Ctrl(vecctl::kVectorList);
  for (int i = 0; i < list.ItemCount(); ++i) out.push_back(list.ItemText(i));
  return out;
}

// Takes null to mean no vector. m_Vector must be set before FillVectorCombo, which selects it, and
// OnVectorChanged comes last so that overrides find the new choice in place.
void VectorOperationDialog::ChooseVector(YAccVectorDoc* doc) {
  m_Vector = doc;
  const auto& docs = m_App.openDocs.vectors;
  const auto at = std::find(docs.begin(), docs.end(), doc);
  // The entry is the position among all open vectors, not the list row. With a histogram, a grey
  // and a colour vector open, the profile dialog shows the colour one in row 1 but stores entry 2;
  // a null or unknown document gives -1.
  m_VectorEntry = doc == nullptr || at == docs.end() ? -1 : static_cast<int>(at - docs.begin());
  FillVectorCombo();
  OnVectorChanged();
}

void VectorOperationDialog::UpdateVectorList() {
  if (m_Vector != nullptr && !VectorOpen()) {
    // Only a vector of a kind this dialog writes can take its place.
    YAccVectorDoc* fallback = nullptr;
    // There is no break, so the last fitting vector in the open list wins. If none fits,
    // ChooseVector gets null and the derived dialog is told that it has no destination.
    for (YAccVectorDoc* doc : m_App.openDocs.vectors) {
      if (Writes(doc->TypeCode())) fallback = doc;
    }
    m_Vector = nullptr;
    ChooseVector(fallback);
    return;
  }
  // The choice still stands, so only the list is brought up to date with vectors opened, closed or
  // renamed.
  FillVectorCombo();
}

void VectorOperationDialog::OnNewVector() {
  // NewVectorKind is asked at the time of the click, so a dialog can let the current source decide
  // the kind.
  YAccDocument* made = m_App.OnNewVector(NewVectorKind());
  // If nothing was made, the former choice is kept. The kind test is what makes the static_cast
  // below valid.
  if (made == nullptr || made->GetKind() != YAccDocument::Kind::Vector) return;
  ChooseVector(static_cast<YAccVectorDoc*>(made));
}

bool VectorOperationDialog::CheckVector() {
  if (VectorOpen()) return true;
  ErrorBox(kInitCaption, kNoVector);
  return false;
}

// ---- histogram ----------------------------------------------------------------------

namespace {
ui::DialogTemplate HistogramTemplate() {
  ui::DialogTemplate t = VectorTemplate(187, "Image Histogram", 130, 0);
  VectorOperationDialog::AddVectorRows(t.controls, 6, 60, 152);
  return t;
}
}  // namespace

YAccHistogramDlg::YAccHistogramDlg(YAccApp& app)
    : VectorOperationDialog(app, HistogramTemplate(), "Image Histogram", kGreyImages, {kVectorHistogram}) {}

void YAccHistogramDlg::Execute() {
  if (!CheckSource()) return;
  if (!CheckVector()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  if (src == nullptr) return;
  StartTiming();
  // The result replaces the vector's histogram member directly. The list offers histogram vectors
  // alone here, so the kind needs no second test.
  ImgHistogram(src, &m_Vector->histogram);
  StopTiming("ImgHistogram");
  // A failure returns before the recording and the title update, so the script holds successful
  // calls only.
  if (LibraryFailed("Error while performing ImgHistogram")) return;
  Record(RecordedCall<"ImgHistogram(&%s,&%s)", "OrvaMain1.Histogram %s.Object, %s.Object">(Code{SourceName()},
                                                                                           Code{m_Vector->Name()}));
  m_Vector->UpdateTitle();
}

// ---- projection -----------------------------------------------------------------------

namespace {
ui::DialogTemplate ProjectionTemplate() {
  using D = YAccProjectionDlg;
  ui::DialogTemplate t = VectorTemplate(238, "Image Projection", 150, 0);
  VectorOperationDialog::AddVectorRows(t.controls, 6, 60, 152);
  t.controls.push_back({0, Kind::Static, "Project on a", {6, 88, 50, 10}});
  // The group style starts a new set of radio buttons, so row and column exclude each other
  // without affecting other controls.
  t.controls.push_back({D::kIdRow, Kind::Radio, "row", {60, 88, 40, 10}, ui::kStyleGroup});
  t.controls.push_back({D::kIdColumn, Kind::Radio, "column", {104, 88, 50, 10}});
  return t;
}
}  // namespace

YAccProjectionDlg::YAccProjectionDlg(YAccApp& app)
    : VectorOperationDialog(app, ProjectionTemplate(), "Image Projection", kGreyImages, {kVectorBW32}) {}

void YAccProjectionDlg::OnInitDialog() {
  VectorOperationDialog::OnInitDialog();
  // Row is the starting choice. Execute tests this button alone and takes column whenever it is
  // not set.
  Ctrl(kIdRow).SetCheck(1);
  Ctrl(kIdColumn).SetCheck(0);
}

void YAccProjectionDlg::AddToolTips() {
  VectorOperationDialog::AddToolTips();
  AddToolTip(kIdRow, "Project on a row");
  AddToolTip(kIdColumn, "Project on a column");
}

// Shared by the handlers that switch the drawing off. The open test matters because the former
// source may have been closed before the change was reported.
void YAccProjectionDlg::ProjectionDisplay(YAccImgDoc* doc, int on) {
  if (doc == nullptr || !opchoice::IsImageDocOpen(m_App, doc)) return;
  doc->SetProjectionDisplay(on);
  doc->RefreshViews();
}

void YAccProjectionDlg::OnSourceChanged(YAccImgDoc* former) {
  // Picking the same document again leaves its display as it is.
  if (former != m_Source.doc) ProjectionDisplay(former, 0);
}

// The newly chosen vector need not hold this source's projection, so the display goes off until
// Execute has filled it.
void YAccProjectionDlg::OnVectorChanged() { ProjectionDisplay(m_Source.doc, 0); }

void YAccProjectionDlg::OnCloseDialog() { ProjectionDisplay(m_Source.doc, 0); }

void YAccProjectionDlg::UpdateImageLists() { YAccOperationDialog::UpdateImageLists(); }

void YAccProjectionDlg::Execute() {
  if (!CheckSource()) return;
  if (!CheckVector()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  if (src == nullptr) return;
  // Both names are taken once, so the two branches below differ just in the library call and its
  // recorded text.
  const Code source{SourceName()}, vector{m_Vector->Name()};
  if (Ctrl(kIdRow).Check()) {
    StartTiming();
    ImgProjectOnARow(src, &m_Vector->bw32);
    StopTiming("ImgProjectOnARow");
    if (LibraryFailed("Error while performing ImgProjectOnARow")) return;
    Record(RecordedCall<"ImgProjectOnARow(&%s,&%s)", "OrvaMain1.ProjectOnARow %s.Object, %s.Object">(source, vector));
  } else {
    StartTiming();
    ImgProjectOnAColumn(src, &m_Vector->bw32);
    StopTiming("ImgProjectOnAColumn");
    if (LibraryFailed("Error while performing ImgProjectOnAColumn")) return;
    Record(RecordedCall<"ImgProjectOnAColumn(&%s,&%s)", "OrvaMain1.ProjectOnAColumn %s.Object, %s.Object">(source,
                                                                                                           vector));
  }
  // Reached from both branches, but only after success. The display is switched on before the
  // views are refreshed, so the refresh already shows the new projection.
  m_Source.doc->SetProjectionDisplay(1);
  m_Vector->UpdateTitle();
  m_Source.doc->RefreshViews();
}

// ---- profile --------------------------------------------------------------------------

namespace {
ui::DialogTemplate ProfileTemplate() {
  using D = YAccProfileDlg;
  ui::DialogTemplate t = VectorTemplate(221, "Image Profile", 170, 0);
  auto& r = t.controls;
  VectorOperationDialog::AddVectorRows(r, 6, 60, 152);
  // The spins write whole numbers into their edits without thousands separators. This matters
  // because OnTyped reads the text with strtoll, which would stop at the comma and turn "1,000"
  // into 1.
  const unsigned spin = ui::kStyleSetBuddyInt | ui::kStyleNoThousands;
  r.push_back({0, Kind::Static, "Start ", {6, 90, 24, 10}});
  r.push_back({0, Kind::Static, "X", {32, 90, 8, 10}});
  r.push_back({D::kIdStartX, Kind::Edit, "", {42, 88, 30, 12}});
  r.push_back({D::kIdStartXSpin, Kind::Spin, "", {72, 88, 10, 12}, spin, D::kIdStartX});
  r.push_back({0, Kind::Static, "Y", {88, 90, 8, 10}});
  r.push_back({D::kIdStartY, Kind::Edit, "", {98, 88, 30, 12}});
  r.push_back({D::kIdStartYSpin, Kind::Spin, "", {128, 88, 10, 12}, spin, D::kIdStartY});
  r.push_back({0, Kind::Static, "End", {6, 106, 24, 10}});
  r.push_back({0, Kind::Static, "X", {32, 106, 8, 10}});
  r.push_back({D::kIdEndX, Kind::Edit, "", {42, 104, 30, 12}});
  r.push_back({D::kIdEndXSpin, Kind::Spin, "", {72, 104, 10, 12}, spin, D::kIdEndX});
  r.push_back({0, Kind::Static, "Y", {88, 106, 8, 10}});
  r.push_back({D::kIdEndY, Kind::Edit, "", {98, 104, 30, 12}});
  r.push_back({D::kIdEndYSpin, Kind::Spin, "", {128, 104, 10, 12}, spin, D::kIdEndY});
  return t;
}
}  // namespace

YAccProfileDlg::YAccProfileDlg(YAccApp& app)
    : VectorOperationDialog(app, ProfileTemplate(), "Image Profile", kAnyImage, {kVectorBW8, kVectorC24}) {
  for (ui::CtrlId e : {kIdStartX, kIdStartY, kIdEndX, kIdEndY}) {
    ops::DigitsOnly(Ctrl(e));
    // The handler needs to know which edit changed, and the id is captured by value since the loop
    // variable is gone by then.
    On(e, ui::Notice::Changed, [this, e](ui::Event&) { OnTyped(e); });
  }
}

YAccProfileDlg::~YAccProfileDlg() {
  // The link is shared, so it is cleared only while it points at this dialog; a link already taken
  // over by another one stays intact.
  if (m_App.links.viewTools && m_App.links.viewTools->profile == this) m_App.links.viewTools->profile = nullptr;
}

void YAccProfileDlg::OnInitDialog() {
  VectorOperationDialog::OnInitDialog();
  // The spins run to a fixed 32767 whatever the image; the source's real limits are applied in
  // OnTyped.
  InitSpinControl(Ctrl(kIdStartXSpin), Ctrl(kIdStartX), 0, 32767, 0);
  InitSpinControl(Ctrl(kIdStartYSpin), Ctrl(kIdStartY), 0, 32767, 0);
  InitSpinControl(Ctrl(kIdEndXSpin), Ctrl(kIdEndX), 0, 32767, 0);
  InitSpinControl(Ctrl(kIdEndYSpin), Ctrl(kIdEndY), 0, 32767, 0);
}

void YAccProfileDlg::AddToolTips() {
  VectorOperationDialog::AddToolTips();
  AddToolTip(kIdStartX, "Start Point X of Image Profile");
  AddToolTip(kIdStartXSpin, "Start Point X of Image Profile");
  AddToolTip(kIdStartY, "Start Point Y of Image Profile");
  AddToolTip(kIdStartYSpin, "Start Point Y of Image Profile");
  AddToolTip(kIdEndX, "End Point X of Image Profile");
  AddToolTip(kIdEndXSpin, "End Point X of Image Profile");
  AddToolTip(kIdEndY, "End Point Y of Image Profile");
  AddToolTip(kIdEndYSpin, "End Point Y of Image Profile");
}

// Gives the kind that Sample can fill from the current source. The cast of a null image yields
// null, so a grey vector is made when no source is chosen.
int YAccProfileDlg::NewVectorKind() const {
  return dynamic_cast<YROIC24*>(m_Source.image) != nullptr ? kVectorC24 : kVectorBW8;
}

// For a ROI at (100, 50) the image pixel (130, 70) becomes (30, 20). The result may be negative or
// too large, and MovePoint clamps it.
POINT YAccProfileDlg::InSource(POINT image) const {
  const POINT org = OriginOf(m_Source.image);
  return {image.x - org.x, image.y - org.y};
}

// Sets the spin's position as well as the edit, so the next click on the arrows goes on from the
// new value. With echo set, OnTyped ignores the notices this raises. An id other than the first
// three is taken as the end point's Y.
void YAccProfileDlg::WritePoint(ui::CtrlId edit, int value, bool echo) {
  const ui::CtrlId spin = edit == kIdStartX   ? kIdStartXSpin
                          : edit == kIdStartY ? kIdStartYSpin
                          : edit == kIdEndX   ? kIdEndXSpin
                                              : kIdEndYSpin;
  m_EditEcho = echo ? 1 : 0;
  Ctrl(spin).SetPos(value);
  Ctrl(edit).SetInt(value);
  m_EditEcho = 0;
}

void YAccProfileDlg::ResetSegment() {
  if (m_Source.Chosen()) {
    const int w = m_Source.image->GetWidth(), h = m_Source.image->GetHeight();
    // The default segment is horizontal, at half height, over the middle half of the width: a 640
    // by 480 source gives (160, 240) to (480, 240). Both points are stored before the first edit
    // is written, so a sample set off by one of the writes already uses the whole new segment.
    m_Start = {w / 4, h / 2};
    m_End = {(w / 4) * 3, h / 2};
    // Written without the echo guard: the edits read the same values back.
    WritePoint(kIdStartX, m_Start.x, false);
    WritePoint(kIdStartY, m_Start.y, false);
    WritePoint(kIdEndX, m_End.x, false);
    WritePoint(kIdEndY, m_End.y, false);
    m_Source.doc->SetProfileDisplay(1);
    UpdateProfile();
  }
}

void YAccProfileDlg::OnSourceChanged(YAccImgDoc* former) {
  if (former != nullptr && former != m_Source.doc && opchoice::IsImageDocOpen(m_App, former))
    former->SetProfileDisplay(0);
  // Runs even if the document is the same, since another image inside it may have been chosen.
  // Without a source it does nothing.
  ResetSegment();
}

void YAccProfileDlg::UpdateImageLists() {
  // Kept before the base method runs, as that may replace a source that was closed. The old
  // pointer is then checked against the open documents, and null is passed on if it is gone.
  YAccImgDoc* former = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  if (former != m_Source.doc) OnSourceChanged(opchoice::IsImageDocOpen(m_App, former) ? former : nullptr);
}

void YAccProfileDlg::OnCloseDialog() {
  if (m_Source.doc != nullptr && opchoice::IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetProfileDisplay(0);
}

// Fills the vector member that fits the source: grey into bw8, colour into c24. Any other pairing
// returns false and leaves the vector untouched. The caller must have made sure that the vector is
// open.
bool YAccProfileDlg::Sample() {
  const POINT a = m_Start, b = m_End;
  if (auto* grey = dynamic_cast<YROIBW8*>(m_Source.image); grey && m_Vector->TypeCode() == kVectorBW8) {
    ImgImageToLineSegment(grey, &m_Vector->bw8, a.x, a.y, b.x, b.y);
    return true;
  }
  if (auto* colour = dynamic_cast<YROIC24*>(m_Source.image); colour && m_Vector->TypeCode() == kVectorC24) {
    ImgImageToLineSegment(colour, &m_Vector->c24, a.x, a.y, b.x, b.y);
    return true;
  }
  return false;
}

void YAccProfileDlg::UpdateProfile() {
  // Called for each typed or dragged change, so a lacking source or vector ends it quietly; the
  // messages belong to Execute.
  if (!m_Source.Chosen() || !VectorOpen()) return;
  // The live profile leaves the library's error code as it was.
  const Y_ERRORS kept = YGetError();
  const bool sampled = Sample();
  YSetError(kept);
  if (!sampled) return;
  m_Vector->UpdateTitle();
  m_Source.doc->RefreshViews();
}

void YAccProfileDlg::MovePoint(POINT& point, ui::CtrlId xEdit, ui::CtrlId yEdit, POINT image) {
  if (!m_Source.Chosen()) return;
  // The view gives whole-image pixels; the segment is kept in the source's
  // own coordinates (those of a ROI source), clamped to the source.
  POINT p = InSource(image);
  // For a width of 640, x = 700 becomes 639 and x = -5 becomes 0. The inner max keeps the upper
  // bound from falling to -1 for an empty image, as std::clamp is undefined when its bounds are
  // reversed.
  p.x = std::clamp<int>(p.x, 0, std::max(0, m_Source.image->GetWidth() - 1));
  p.y = std::clamp<int>(p.y, 0, std::max(0, m_Source.image->GetHeight() - 1));
  // Moving on within one pixel, or further outside the same edge, costs no new sample.
  if (p.x == point.x && p.y == point.y) return;
  point = p;
  // Both edits are written under the echo guard, so the profile is sampled once for the finished
  // point and not for a new X with an old Y.
  WritePoint(xEdit, p.x, true);
  WritePoint(yEdit, p.y, true);
  UpdateProfile();
}

void YAccProfileDlg::OnTyped(ui::CtrlId edit) {
  if (m_EditEcho || !m_Source.Chosen()) return;
  const std::string text = Ctrl(edit).Text();
  // An edit emptied while a number is being retyped keeps the former coordinate.
  if (text.empty()) return;
  // strtoll stops at the largest long long for an overlong row of digits, so such input still
  // exceeds the limit below instead of wrapping round.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  const bool isX = edit == kIdStartX || edit == kIdEndX;
  // The last valid index, so for a width of 640 the limit is 639, and a typed 700 is replaced by
  // 639.
  const int limit = (isX ? m_Source.image->GetWidth() : m_Source.image->GetHeight()) - 1;
  if (value > limit) {
    Ctrl(edit).SetInt(limit);  // notifies again and is then taken as typed
    return;
  }
  POINT& point = edit == kIdStartX || edit == kIdStartY ? m_Start : m_End;
  (isX ? point.x : point.y) = static_cast<int>(value);
  UpdateProfile();
}

void YAccProfileDlg::Execute() {
  if (!CheckSource()) return;
  if (!CheckVector()) return;
  const bool grey = dynamic_cast<YROIBW8*>(m_Source.image) != nullptr;
  // Tested before the timing starts, so a mismatch gets its own message and no library call is
  // made.
  if ((grey && m_Vector->TypeCode() != kVectorBW8) || (!grey && m_Vector->TypeCode() != kVectorC24)) {
    ErrorBox(kInitCaption, "Image and vector must be of same pixel type!!!");
    return;
  }
  StartTiming();
  Sample();
  StopTiming("ImgImageToLineSegment");
  if (LibraryFailed("Error while performing ImgImageToLineSegment !")) return;
  Record(RecordedCall<"ImgImageToLineSegment(&%s,&%s, %ld, %ld, %ld, %ld)",
                      "OrvaMain1.ImageToLineSegment %s.Object, %s.Object, %ld, %ld, %ld, %ld">(
      Code{SourceName()}, Code{m_Vector->Name()}, m_Start.x, m_Start.y, m_End.x, m_End.y));
  m_Vector->UpdateTitle();
  m_Source.doc->RefreshViews();
}

// ---- contour --------------------------------------------------------------------------

namespace {

// One contour following mode: the direction and list entry that select it, the number handed to
// the library, and its names in the two recorded languages.
struct ModeRow {
  int clockwise, entry, mode;
  const char *cpp, *vb;
};
// The mode cannot be worked out from the list entry: clockwise entries 0, 1, 2 stand for modes 0,
// 2, 1, whereas anticlockwise ones stand for 3, 4, 5. The entries follow the order in which
// OnInitDialog adds the items.
constexpr ModeRow kModes[] = {
    {1, 0, 0, "IMG_CONTOUR_CLOCKWISE", "yImgClockwise"},
    {1, 1, 2, "IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER", "yImgClockwiseContinueIfBorder"},
    {1, 2, 1, "IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED", "yImgClockwiseAlwaysClosed"},
    {0, 0, 3, "IMG_CONTOUR_ANTICLOCKWISE", "yImgAntiClockwise"},
    {0, 1, 4, "IMG_CONTOUR_ANTICLOCKWISE_CONTINUE_IF_BORDER", "yImgAntiClockwiseContinueIfBorder"},
    {0, 2, 5, "IMG_CONTOUR_ANTICLOCKWISE_ALWAYS_CLOSED", "yImgAntiClockwiseAlwaysClosed"},
};
const ModeRow& ModeOf(int mode) {
  for (const ModeRow& r : kModes)
    if (r.mode == mode) return r;
  // An unknown mode falls back to clockwise with continuation at the border, which is also the
  // choice OnInitDialog starts with.
  return kModes[1];
}

ui::DialogTemplate ContourTemplate() {
  using D = YAccContourDlg;
  ui::DialogTemplate t = VectorTemplate(183, "Contour Extraction", 190, 150);
  auto& r = t.controls;
  VectorOperationDialog::AddVectorRows(r, 6, 60, 152);
  const unsigned spin = ui::kStyleSetBuddyInt | ui::kStyleNoThousands;
  const int x = 166;
  r.push_back({D::kIdFreeman, Kind::Check, "Freeman Codes", {6, 90, 80, 10}});
  r.push_back({0, Kind::Group, "Starting Point", {x, 4, 140, 32}});
  r.push_back({0, Kind::Static, "X", {x + 4, 18, 8, 10}});
  r.push_back({D::kIdStartX, Kind::Edit, "", {x + 14, 16, 36, 12}});
  r.push_back({D::kIdStartXSpin, Kind::Spin, "", {x + 50, 16, 10, 12}, spin, D::kIdStartX});
  r.push_back({0, Kind::Static, "Y", {x + 70, 18, 8, 10}});
  r.push_back({D::kIdStartY, Kind::Edit, "", {x + 80, 16, 36, 12}});
  r.push_back({D::kIdStartYSpin, Kind::Spin, "", {x + 116, 16, 10, 12}, spin, D::kIdStartY});
  r.push_back({D::kIdClockwise, Kind::Radio, "Clockwise", {x, 42, 66, 10}, ui::kStyleGroup});
  r.push_back({D::kIdAnticlockwise, Kind::Radio, "Anticlockwise", {x + 70, 42, 70, 10}});
  r.push_back({0, Kind::Static, "Contour following mode", {x, 56, 140, 8}});
  r.push_back({D::kIdMode, Kind::Combo, "", {x, 66, 140, 60}, ui::kStyleDropDownList});
  r.push_back({0, Kind::Static, "Connexity", {x, 86, 40, 10}});
  r.push_back({D::kIdConnexity4, Kind::Radio, "4", {x + 44, 86, 24, 10}, ui::kStyleGroup});
  r.push_back({D::kIdConnexity8, Kind::Radio, "8", {x + 72, 86, 24, 10}});
  r.push_back({0, Kind::Static, "Threshold", {x, 102, 40, 10}});
  // Read-only, with its spin disabled, because the threshold is the grey value found at the
  // starting point.
  r.push_back({D::kIdThreshold, Kind::Edit, "", {x + 44, 100, 30, 12}, ui::kStyleReadOnly});
  r.push_back({D::kIdThresholdSpin, Kind::Spin, "", {x + 74, 100, 10, 12}, spin | ui::kStyleDisabled, D::kIdThreshold});
  r.push_back({0, Kind::Static, "Object color", {x, 118, 50, 10}});
  r.push_back({D::kIdAbove, Kind::Radio, "Above Thr", {x, 130, 60, 10}, ui::kStyleGroup});
  r.push_back({D::kIdBelow, Kind::Radio, "Below Thr", {x + 70, 130, 60, 10}});
  return t;
}

}  // namespace

YAccContourDlg::YAccContourDlg(YAccApp& app)
    : VectorOperationDialog(app, ContourTemplate(), "Contour Extraction", kGreyImages, {kVectorBW8Path}) {
  // The handlers store the choices in members, and Trace and Execute read those instead of the
  // buttons. OnInitDialog therefore has to set button and member together.
  ops::OnUserClick(*this, kIdClockwise, [this] {
    m_Clockwise = 1;
    UpdateContourMode();
  });
  ops::OnUserClick(*this, kIdAnticlockwise, [this] {
    m_Clockwise = 0;
    UpdateContourMode();
  });
  On(kIdMode, ui::Notice::SelChanged, [this](ui::Event&) { UpdateContourMode(); });
  ops::OnUserClick(*this, kIdAbove, [this] { m_ThresholdMode = 0; });
  ops::OnUserClick(*this, kIdBelow, [this] { m_ThresholdMode = 1; });
  ops::OnUserClick(*this, kIdConnexity4, [this] { m_Connexity = 0; });
  ops::OnUserClick(*this, kIdConnexity8, [this] { m_Connexity = 1; });
  ops::OnUserClick(*this, kIdFreeman, [this] { m_Freeman = Ctrl(kIdFreeman).Check() ? 1 : 0; });
  for (ui::CtrlId e : {kIdStartX, kIdStartY}) {
    ops::DigitsOnly(Ctrl(e));
    On(e, ui::Notice::Changed, [this](ui::Event&) { OnTypedStart(); });
  }
}

YAccContourDlg::~YAccContourDlg() {
  if (m_App.links.viewTools && m_App.links.viewTools->contour == this) m_App.links.viewTools->contour = nullptr;
}

void YAccContourDlg::OnInitDialog() {
  m_Clockwise = 1;
  ui::Control& modes = Ctrl(kIdMode);
  modes.ClearItems();
  for (const char* item : {"Standard", "Continue if border detected", "Always closed"}) modes.AddItem(item);
  VectorOperationDialog::OnInitDialog();
  Ctrl(kIdClockwise).SetCheck(1);
  modes.SetSel(1);
  // Called directly so that the mode does not depend on SetSel raising a notice. Clockwise with
  // entry 1 gives mode 2.
  UpdateContourMode();
  Ctrl(kIdConnexity4).SetCheck(1);
  m_Connexity = 0;
  Ctrl(kIdFreeman).SetCheck(0);
  m_Freeman = 0;
  Ctrl(kIdAbove).SetCheck(1);
  m_ThresholdMode = 0;
  InitSpinControl(Ctrl(kIdThresholdSpin), Ctrl(kIdThreshold), 0, 255, 0);
  Ctrl(kIdThreshold).SetText("0");
  Ctrl(kIdThreshold).SetReadOnly(true);
  Ctrl(kIdThresholdSpin).Enable(false);
  // Keeps OnTypedStart from taking what the spin set-up writes for typing. The flag stays up until
  // WriteStart clears it below.
  m_Suppress = 1;
  InitSpinControl(Ctrl(kIdStartXSpin), Ctrl(kIdStartX), 0, 32767, 0);
  m_Suppress = 1;
  InitSpinControl(Ctrl(kIdStartYSpin), Ctrl(kIdStartY), 0, 32767, 0);
  WriteStart(kIdStartX, "0");
  WriteStart(kIdStartY, "0");
}

void YAccContourDlg::AddToolTips() {
  VectorOperationDialog::AddToolTips();
  for (ui::CtrlId id : {kIdStartX, kIdStartXSpin}) AddToolTip(id, "X Coordinate of Starting Point");
  for (ui::CtrlId id : {kIdStartY, kIdStartYSpin}) AddToolTip(id, "Y Coordinate of Starting Point");
  AddToolTip(kIdClockwise, "Contour Flollowing Mode is Clockwise");
  AddToolTip(kIdAnticlockwise, "Contour Flollowing Mode is Anticlockwise");
  AddToolTip(kIdConnexity4, "Perform Contour Detection using a Connexity 4");
  AddToolTip(kIdConnexity8, "Perform Contour Detection using a Connexity 8");
  for (ui::CtrlId id : {kIdThreshold, kIdThresholdSpin}) AddToolTip(id, "Threshold Value of Contour");
  AddToolTip(kIdAbove, "Object's Color is Above Threshold");
  AddToolTip(kIdBelow, "Object's Color is Below Threshold");
}

void YAccContourDlg::UpdateContourMode() {
  const int entry = Ctrl(kIdMode).Sel();
  // Without a selection the former mode stays in force.
  if (entry < 0) return;
  for (const ModeRow& r : kModes) {
    if (r.clockwise == m_Clockwise && r.entry == entry) m_ContourMode = r.mode;
  }
}

// Writes one start edit without waking OnTypedStart, which reads both edits and would otherwise
// sample a pixel from a half-written pair. The flag ends at 0 whatever it was before.
void YAccContourDlg::WriteStart(ui::CtrlId edit, const std::string& text) {
  m_Suppress = 1;
  Ctrl(edit).SetText(text);
  m_Suppress = 0;
}

// Puts both texts back even if a single one was wrong. The start coordinates and the threshold are
// left as they are.
void YAccContourDlg::RestoreLastValid() {
  WriteStart(kIdStartX, m_LastValidX);
  WriteStart(kIdStartY, m_LastValidY);
}

// Reads a block of one by one pixels, so the library's own check of the position decides whether
// the point exists. The value is written on success only.
bool YAccContourDlg::ReadPixel(int x, int y, int& value) {
  std::uint8_t pixel = 0;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  // Left of or above the source is refused like any other point outside it.
  if (src == nullptr || x < 0 || y < 0 || GetRoiPixelsBW8(src, x, y, 1, 1, &pixel) != 0) return false;
  value = pixel;
  return true;
}

void YAccContourDlg::SetStartPoint(POINT image) {
  if (!m_Source.Chosen()) return;
  const POINT org = SourceOrigin();
  // Image pixels become source coordinates: with a ROI at (100, 50), a click at (130, 70) gives
  // (30, 20).
  const int c = image.x - org.x, d = image.y - org.y;
  // Points past the right or lower edge just bring the last valid texts back. Negative ones pass
  // this test, are refused by ReadPixel and lead to the message below.
  if (c > m_Source.image->GetWidth() - 1 || d > m_Source.image->GetHeight() - 1) {
    RestoreLastValid();
    return;
  }
  int value = 0;
  if (!ReadPixel(c, d, value)) {
    ErrorBox("GetAPieceOfCake ERROR when performing StartXYSelected function !!", YGetErrorText(1405));
    return;
  }
  WriteStart(kIdStartX, std::to_string(c));
  WriteStart(kIdStartY, std::to_string(d));
  // Text and number of the threshold are set together: the text is shown and recorded, while
  // m_StartValue is what Trace passes to the library.
  m_ThresholdText = std::to_string(value);
  Ctrl(kIdThreshold).SetText(m_ThresholdText);
  m_LastValidX = Ctrl(kIdStartX).Text();
  m_LastValidY = Ctrl(kIdStartY).Text();
  // Stored after the pixel has been read, so a refused point leaves the former start usable.
  m_StartX = c;
  m_StartY = d;
  m_StartValue = value;
}

void YAccContourDlg::OnTypedStart() {
  if (m_Suppress) return;
  if (!m_Source.Chosen()) return;
  const std::string tx = Ctrl(kIdStartX).Text(), ty = Ctrl(kIdStartY).Text();
  // Nothing happens while either edit is empty. Each digit counts at once: typing 30 for X samples
  // x = 3 and then x = 30.
  if (tx.empty() || ty.empty()) return;
  const long long x = std::strtoll(tx.c_str(), nullptr, 10), y = std::strtoll(ty.c_str(), nullptr, 10);
  if (x > m_Source.image->GetWidth() - 1 || y > m_Source.image->GetHeight() - 1) {
    RestoreLastValid();
    return;
  }
  int value = 0;
  if (!ReadPixel(static_cast<int>(x), static_cast<int>(y), value)) {
    ErrorBox("GetAPieceOfCake ERROR when performing OnChangeEditStartPointXY function !!", YGetErrorText(1405));
    return;
  }
  m_ThresholdText = std::to_string(value);
  Ctrl(kIdThreshold).SetText(m_ThresholdText);
  // The texts are kept as typed, ready for RestoreLastValid should the next entry lie outside the
  // source.
  m_LastValidX = tx;
  m_LastValidY = ty;
  m_StartX = static_cast<int>(x);
  m_StartY = static_cast<int>(y);
  m_StartValue = value;
}

POINT YAccContourDlg::SourceOrigin() { return OriginOf(m_Source.image); }

// The path belongs to the vector document, so the pointer holds no longer than that document is
// open. Null means there is no open destination.
YBW8PathVector* YAccContourDlg::DestinationPath() { return VectorOpen() ? &m_Vector->bw8Path : nullptr; }

// Traces from the stored start point without reading the edits, timing the call or recording it;
// those parts belong to Execute.
void YAccContourDlg::ExtractContour() {
  if (!m_Source.Chosen()) {
    ErrorBox(kInitCaption, "You must select a source image !!!");
    return;
  }
  if (!VectorOpen()) {
    ErrorBox(kInitCaption, kNoVector);
    return;
  }
  m_App.SetWaitCursor();
  Trace();
  // Saved before YOk, so the test below does not depend on the state YOk leaves.
  const Y_ERRORS code = YGetError();
  YOk();
  // Reaching the image limits counts as success here.
  if (code == 0 || code == 106) {
    m_Vector->SetFreemanCodes(m_Freeman);
    m_Vector->UpdateTitle();
  }
  m_Source.doc->ShowContour();
  m_App.SetArrowCursor();
}

// Both ExtractContour and Execute come through here and so use the same settings. The caller must
// have an open vector and deals with the error code afterwards.
void YAccContourDlg::Trace() {
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  if (src == nullptr) return;
  ImgContour(src, static_cast<CONTOUR_MODE>(m_ContourMode), m_StartX, m_StartY,
             static_cast<CONTOUR_THRESHOLD>(m_ThresholdMode), static_cast<unsigned>(m_StartValue),
             static_cast<CONNEXITY>(m_Connexity), &m_Vector->bw8Path, m_Freeman);
}

void YAccContourDlg::OnSourceChanged(YAccImgDoc* former) {
  if (former != nullptr && former != m_Source.doc && opchoice::IsImageDocOpen(m_App, former)) former->SetContourMode(0);
  if (m_Source.Chosen()) {
    m_Source.doc->SetContourMode(1);
    // The mode goes on but the drawing goes off, so the new source does not show a contour before
    // one is extracted from it.
    m_Source.doc->SetContourDisplay(0);
  }
  // X is written quietly first, so that a notice from Y, where it is let through below, finds both
  // edits at 0.
  WriteStart(kIdStartX, "0");
  // After Next the start point (0, 0) is taken as if typed: its grey value
  // becomes the threshold. The other choices keep start and threshold.
  if (ChoosingSourceButton() == opctl::kSourceNext) {
    Ctrl(kIdStartY).SetText("0");
  } else {
    WriteStart(kIdStartY, "0");
  }
}

void YAccContourDlg::OnActivated() {
  if (m_Source.Chosen()) m_Source.doc->SetContourMode(1);
}

void YAccContourDlg::UpdateImageLists() {
  YAccOperationDialog::UpdateImageLists();
  if (m_Source.Chosen()) {
    m_Source.doc->SetContourMode(1);
    m_Source.doc->SetContourDisplay(0);
  }
}

void YAccContourDlg::OnVectorChanged() {
  // The null case arises when the chosen vector was closed and no other path vector is open: the
  // contour has lost its data, so its display is switched off.
  if (m_Vector == nullptr && m_Source.Chosen()) {
    m_Source.doc->SetContourDisplay(0);
    m_Source.doc->RefreshViews();
  }
  // Hands the Freeman setting to the new vector, which may have been filled under a different one.
  if (m_Vector != nullptr) m_Vector->SetFreemanCodes(m_Freeman);
}

void YAccContourDlg::OnCloseDialog() {
  if (m_Source.doc != nullptr && opchoice::IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetContourMode(0);
}

void YAccContourDlg::Execute() {
  if (!CheckSource()) return;
  // Early exits use this to turn the source's contour mode on again and bring back the arrow
  // cursor, the state the end of the method also leaves.
  auto reassert = [this] {
    m_Source.doc->SetContourMode(1);
    if (VectorOpen()) m_Vector->UpdateTitle();
    m_App.SetArrowCursor();
  };
  if (!VectorOpen()) {
    ErrorBox(kInitCaption, kNoVector);
    m_Source.doc->SetContourMode(1);
    m_App.SetArrowCursor();
    return;
  }
  const std::string tx = Ctrl(kIdStartX).Text(), ty = Ctrl(kIdStartY).Text();
  if (tx.empty() || ty.empty()) {
    ErrorBox(kInitCaption, "You must Enter a Start X and a Start Y !!!");
    reassert();
    return;
  }
  // The edits are read again because OnTypedStart skips empty or refused text, so the stored start
  // may differ from what is shown.
  const long long x = std::strtoll(tx.c_str(), nullptr, 10);
  if (x > m_Source.image->GetWidth() - 1) {
    RestoreLastValid();
    ErrorBox(kInitCaption, "You must Enter a valid Start X !!!");
    reassert();
    return;
  }
  m_StartX = static_cast<int>(x);
  const long long y = std::strtoll(ty.c_str(), nullptr, 10);
  if (y > m_Source.image->GetHeight() - 1) {
    RestoreLastValid();
    ErrorBox(kInitCaption, "You must Enter a valid Start Y !!!");
    return;
  }
  m_StartY = static_cast<int>(y);
  m_App.SetWaitCursor();
  StartTiming();
  Trace();
  StopTiming("ImgContour");
  // Stricter than ExtractContour: any code other than 0 counts as a failure, 106 included, and the
  // call is then not recorded. The message is built before YOk is called, while the code can still
  // be read.
  if (YGetError() != 0) {
    m_App.SetArrowCursor();
    ErrorBox("Error while performing ImgContour", YGetErrorText(YGetError()));
    YOk();
  } else {
    // The stored numbers are turned back into names, so the script shows the enumerators. These
    // tests must give 0 and 1 the same meaning as the radio button handlers do.
    const ModeRow& mode = ModeOf(m_ContourMode);
    const Enumerator thr = m_ThresholdMode ? Enumerator{"IMG_CONTOUR_BELOW_THRESHOLD", "yImgBelowThreshold"}
                                           : Enumerator{"IMG_CONTOUR_ABOVE_THRESHOLD", "yImgAboveThreshold"};
    const Enumerator con = m_Connexity ? Enumerator{"IMG_CONTOUR_CONNEXITY_8", "yImgConnexity8"}
                                       : Enumerator{"IMG_CONTOUR_CONNEXITY_4", "yImgConnexity4"};
    const Enumerator freeman{BoolToCppText(m_Freeman), BoolToVbText(m_Freeman)};
    // The module's member has no Freeman flag (its last argument).
    Record(RecordedCall<"ImgContour(&%s, %s, %ld, %ld, %s, %s, %s,&%s, %s)",
                        "OrvaMain1.ContourBW8 %s.Object, %s, %ld, %ld, %s, %s, %s, %s.Object">(
        Code{SourceName()}, Enumerator{mode.cpp, mode.vb}, m_StartX, m_StartY, thr, Code{m_ThresholdText}, con,
        Code{m_Vector->Name()}, freeman));
  }
  // Runs after success and failure alike, so the image stays ready for another starting point.
  m_Source.doc->SetContourMode(1);
  m_Vector->UpdateTitle();
  m_App.SetArrowCursor();
}

}  // namespace lumarix::frontend
