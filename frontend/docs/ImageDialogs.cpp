/*
 * Implements three forms on templates built in code: image facts, the management of an image's
 * regions, and the entry of a new image size. The region form mirrors the library's region tree in
 * a flat, indented list whose items carry object addresses; m_Current and m_CurrentItem name the
 * selected one. Edits go straight to the region, are read back for display, and are recorded later
 * through the placementEdited flag. The resize form keeps width, height and ratio consistent as
 * the user types. Both editing forms write to their own controls, so guard flags stop their change
 * handlers from answering themselves.
 */
#include "docs/ImageDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "YUnits.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// Text beyond 511 characters is cut off, which can happen to a label with a very long title.
std::string Printf(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Upper limit of the spins and of typed numbers alike, so an edit and its spin cover the same
// positive range.
constexpr int kSpinMax = 32767;

// Labels share id 0 because no code addresses them; the value fields start empty and are filled by
// Refresh.
ui::DialogTemplate InfoTemplate() {
  using ui::Kind;
  return ui::DialogTemplate{147,
                            "Image Information",
                            {0, 0, 240, 110},
                            {{0, Kind::Static, "Width", {8, 8, 60, 10}},
                             {YAccImageInfoDlg::kWidth, Kind::Static, "", {72, 8, 160, 10}},
                             {0, Kind::Static, "Height", {8, 22, 60, 10}},
                             {YAccImageInfoDlg::kHeight, Kind::Static, "", {72, 22, 160, 10}},
                             {0, Kind::Static, "Type", {8, 36, 60, 10}},
                             {YAccImageInfoDlg::kType, Kind::Static, "", {72, 36, 160, 10}},
                             {0, Kind::Static, "Bits per pixel", {8, 50, 60, 10}},
                             {YAccImageInfoDlg::kBits, Kind::Static, "", {72, 50, 160, 10}},
                             {0, Kind::Static, "Size", {8, 64, 60, 10}},
                             {YAccImageInfoDlg::kSize, Kind::Static, "", {72, 64, 160, 10}},
                             {ui::kIdOk, Kind::Button, "Close", {95, 88, 50, 14}, ui::kStyleDefault}}};
}

ui::DialogTemplate RoiTemplate() {
  using ui::Kind;
  using D = YAccRoiManagementDlg;
  // Each spin writes its position into the edit named last in its entry, so moving a spin raises
  // that edit's change notice. Without thousands separators the text reads back as a plain number.
  const unsigned spin = ui::kStyleSetBuddyInt | ui::kStyleNoThousands;
  return ui::DialogTemplate{202,
                            "Roi Management",
                            {0, 0, 348, 172},
                            {{D::kTree, Kind::List, "", {8, 8, 332, 80}, ui::kStyleBorder},
                             {0, Kind::Static, "OrgX", {8, 96, 28, 10}},
                             {D::kOrgX, Kind::Edit, "", {38, 94, 40, 12}},
                             {D::kSpinOrgX, Kind::Spin, "", {80, 94, 58, 12}, spin, D::kOrgX},
                             {0, Kind::Static, "OrgY", {146, 96, 28, 10}},
                             {D::kOrgY, Kind::Edit, "", {176, 94, 40, 12}},
                             {D::kSpinOrgY, Kind::Spin, "", {218, 94, 58, 12}, spin, D::kOrgY},
                             {0, Kind::Static, "Width", {8, 116, 28, 10}},
                             {D::kWidth, Kind::Edit, "", {38, 114, 40, 12}},
                             {D::kSpinWidth, Kind::Spin, "", {80, 114, 58, 12}, spin, D::kWidth},
                             {0, Kind::Static, "Height", {146, 116, 28, 10}},
                             {D::kHeight, Kind::Edit, "", {176, 114, 40, 12}},
                             {D::kSpinHeight, Kind::Spin, "", {218, 114, 58, 12}, spin, D::kHeight},
                             {D::kNew, Kind::Button, "New", {284, 93, 56, 14}},
                             {D::kRemove, Kind::Button, "Remove", {284, 113, 56, 14}},
                             {D::kDrawRois, Kind::Check, "Draw Rois", {8, 134, 100, 12}},
                             {ui::kIdOk, Kind::Button, "Close", {149, 152, 50, 14}, ui::kStyleDefault}}};
}

// AskRoiName reads and writes the edit by the same literal id 1000, so the two must change
// together.
ui::DialogTemplate NewRoiTemplate() {
  using ui::Kind;
  return ui::DialogTemplate{YAccRoiManagementDlg::kNewRoiTemplate,
                            "New Roi",
                            {0, 0, 200, 60},
                            {{0, Kind::Static, "Roi name", {8, 10, 50, 10}},
                             {1000, Kind::Edit, "", {60, 8, 132, 12}},
                             {ui::kIdOk, Kind::Button, "OK", {40, 38, 50, 14}, ui::kStyleDefault},
                             {ui::kIdCancel, Kind::Button, "Cancel", {110, 38, 50, 14}}}};
}

// The ratio edit stands between "of" and "/ 1" because it holds the width for a height of one:
// 1.33 reads as 1.33 / 1.
ui::DialogTemplate ResizeTemplate() {
  using ui::Kind;
  using D = YAccImageResizeDlg;
  const unsigned spin = ui::kStyleSetBuddyInt | ui::kStyleNoThousands;
  return ui::DialogTemplate{D::kTemplate,
                            "Image Resizing",
                            {0, 0, 300, 124},
                            {{0, Kind::Group, "Current Size", {6, 4, 96, 50}},
                             {0, Kind::Static, "Width", {12, 18, 30, 10}},
                             {D::kCurWidth, Kind::Edit, "", {44, 16, 50, 12}, ui::kStyleReadOnly},
                             {0, Kind::Static, "Height", {12, 36, 30, 10}},
                             {D::kCurHeight, Kind::Edit, "", {44, 34, 50, 12}, ui::kStyleReadOnly},
                             {0, Kind::Group, "New Size", {108, 4, 186, 50}},
                             {0, Kind::Static, "Width", {114, 18, 30, 10}},
                             {D::kNewWidth, Kind::Edit, "", {146, 16, 50, 12}},
                             {D::kSpinWidth, Kind::Spin, "", {200, 16, 58, 12}, spin, D::kNewWidth},
                             {0, Kind::Static, "Height", {114, 36, 30, 10}},
                             {D::kNewHeight, Kind::Edit, "", {146, 34, 50, 12}},
                             {D::kSpinHeight, Kind::Spin, "", {200, 34, 58, 12}, spin, D::kNewHeight},
                             {D::kKeepRatio, Kind::Check, "Maintain Aspect Ratio", {6, 66, 110, 12}},
                             {0, Kind::Static, "of", {122, 68, 12, 10}},
                             {D::kRatio, Kind::Edit, "", {136, 66, 50, 12}},
                             {0, Kind::Static, "/ 1", {190, 68, 20, 10}},
                             {ui::kIdOk, Kind::Button, "OK", {86, 100, 50, 14}, ui::kStyleDefault},
                             {ui::kIdCancel, Kind::Button, "Cancel", {154, 100, 50, 14}}}};
}

bool DigitsOnly(ui::Control&, char32_t c) { return c >= '0' && c <= '9'; }
// Admits a lone "-" or "." while typing, which does not parse as a number; OnRatio then keeps the
// previous ratio.
bool RatioChars(ui::Control&, char32_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

// ---------------------------------------------------------------- Image Information
YAccImageInfoDlg::YAccImageInfoDlg() : ui::Form(InfoTemplate()) {}

// Without an image the fields keep their text.
void YAccImageInfoDlg::Refresh() {
  if (!m_Image) return;
  float rx = 1, ry = 1;
  YMeasurementUnit* unit = nullptr;
  m_Image->GetResolution(rx, ry, unit);
  const int w = m_Image->GetWidth(), h = m_Image->GetHeight();
  // The resolution counts pixels per unit, so the length is a quotient: 640 pixels at 100 per mm
  // read "640 pixels = 6.400000 mm @ 100.000000 pixels/mm".
  auto side = [&](int pixels, float resolution) {
    // Without a usable unit just the pixel count is shown; the zero test also keeps the division
    // below from running.
    if (!unit || unit == &YUnitNone || resolution == 0) return Printf("%d pixels", pixels);
    const char* name = unit->GetName();
    return Printf("%d pixels = %f %s @ %f pixels/%s", pixels, static_cast<double>(pixels / resolution), name,
                  static_cast<double>(resolution), name);
  };
  Ctrl(kWidth).SetText(side(w, rx));
  Ctrl(kHeight).SetText(side(h, ry));
  Ctrl(kBits).SetText(Printf("%d", m_Image->GetBitsPerPixel()));
  const int planes = m_Image->GetPlanesPerPixel();
  if (planes == 1) Ctrl(kType).SetText("Gray Scale");
  if (planes == 3) Ctrl(kType).SetText("Color");
  // Counts whole rows including their padding: a pitch of 104 bytes and 50 rows give 5200 bytes,
  // even if the pixels fill 100 bytes of each row.
  Ctrl(kSize).SetText(Printf("%d bytes", m_Image->GetRowPitch() * h));
}

// ---------------------------------------------------------------- Roi Management
YAccRoiManagementDlg::YAccRoiManagementDlg(YAccImgView& view, YAccImgDoc& doc)
    : ui::Form(RoiTemplate()), m_View(view), m_Doc(doc) {
  On(kTree, ui::Notice::SelChanged, [this](ui::Event&) { OnSelect(); });
  // The id is captured by value, as the loop variable is gone when the notice arrives.
  for (ui::CtrlId id : {kOrgX, kOrgY, kWidth, kHeight})
    On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnEdit(id); });
  On(kNew, ui::Notice::Clicked, [this](ui::Event&) { OnNewRoi(false); });
  On(kRemove, ui::Notice::Clicked, [this](ui::Event&) { OnRemove(); });
  // Flips a flag instead of reading the box, so both must start equal; OnInitDialog sets both to
  // 1. The choice takes effect in OnOK.
  On(kDrawRois, ui::Notice::Clicked, [this](ui::Event&) { m_DrawRois = m_DrawRois ? 0 : 1; });
}

void YAccRoiManagementDlg::OnInitDialog() {
  placementEdited = false;
  // Setting the spins writes into their edits, and OnEdit would take those zeros for a typed
  // placement.
  m_SpinGuard = true;
  for (ui::CtrlId spin : {kSpinOrgX, kSpinOrgY, kSpinWidth, kSpinHeight}) {
    Ctrl(spin).SetRange(0, kSpinMax);
    Ctrl(spin).SetPos(0);
  }
  m_SpinGuard = false;
  FillTree(nullptr);
  Ctrl(kDrawRois).SetCheck(1);
  m_DrawRois = 1;
  EnablePlacement();
  SetCaption("Roi Management of " + m_Doc.Title());
  ShowPlacement(m_Doc.GetImage());
}

// The image is labelled with the document's title and a region with its own, for example "Roi1
// (OrgX=10, OrgY=20, Width=64, Height=48)". A region without a title gets an empty one.
std::string YAccRoiManagementDlg::Label(YGenericROI* object) const {
  const bool image = object == m_Doc.GetImage();
  std::string title = image ? m_Doc.Title() : (object->GetTitle() ? object->GetTitle() : "");
  return Printf("%s (OrgX=%d, OrgY=%d, Width=%d, Height=%d)", title.c_str(), object->GetOrgX(), object->GetOrgY(),
                object->GetWidth(), object->GetHeight());
}

// Rebuilds the list with the image as item 0 and returns the index of the wanted region, or -1
// when it is null or not in the tree. Items hold bare addresses, so the list must be rebuilt
// whenever a region is removed.
int YAccRoiManagementDlg::FillTree(YGenericROI* select) {
  ui::Control& tree = Ctrl(kTree);
  tree.ClearItems();
  YGenericROI* image = m_Doc.GetImage();
  tree.AddItem(Label(image), reinterpret_cast<std::uintptr_t>(image));
  int found = -1;
  // Depth first, each region under its parent, indented by its depth.
  auto add = [&](auto& self, YGenericROI* parent, int depth) -> void {
    for (YGenericROI* r = parent->GetFirstSubROI(); r; r = r->GetNextSiblingROI()) {
      // Four spaces for each level: a region of the image has 4, a region inside that one 8.
      // RelabelCurrent carries this indent over.
      const int index = tree.AddItem(std::string(static_cast<std::size_t>(depth) * 4, ' ') + Label(r),
                                     reinterpret_cast<std::uintptr_t>(r));
      if (r == select) found = index;
      // A lambda cannot name itself, so it receives itself as a parameter for the recursion.
      self(self, r, depth + 1);
    }
  };
  add(add, image, 1);
  // Leaves the image selected; a caller that wants the found region selects it by the returned
  // index.
  tree.SetSel(0);
  return found;
}

// The image itself can be neither moved nor removed, so the controls open up for regions alone.
void YAccRoiManagementDlg::EnablePlacement() {
  const bool roi = m_Current && m_Current->IsAnROI();
  for (ui::CtrlId spin : {kSpinOrgX, kSpinOrgY, kSpinWidth, kSpinHeight}) Ctrl(spin).Enable(roi);
  for (ui::CtrlId edit : {kOrgX, kOrgY, kWidth, kHeight}) Ctrl(edit).SetReadOnly(!roi);
  Ctrl(kRemove).Enable(roi);
}

void YAccRoiManagementDlg::ShowPlacement(YGenericROI* object) {
  if (!object) return;
  m_SpinGuard = true;
  const int values[] = {object->GetOrgX(), object->GetOrgY(), object->GetWidth(), object->GetHeight()};
  const ui::CtrlId spins[] = {kSpinOrgX, kSpinOrgY, kSpinWidth, kSpinHeight};
  const ui::CtrlId edits[] = {kOrgX, kOrgY, kWidth, kHeight};
  for (int i = 0; i < 4; ++i) {
    Ctrl(spins[i]).SetPos(values[i]);
    // Written after the spin, so the edit ends with the object's real number even where it lies
    // outside the spin's range, such as a negative origin.
    Ctrl(edits[i]).SetInt(values[i]);
  }
  m_SpinGuard = false;
}

// Gathers a run of edits into one record: typing and dragging just set the flag, and the placement
// is recorded when the selection changes or the form is closed.
void YAccRoiManagementDlg::RecordPlacementIfEdited(YGenericROI* object) {
  if (!object || !object->IsAnROI() || !placementEdited) return;
  RecordPlacement(m_Doc.App(), *object);
  placementEdited = false;
}

void YAccRoiManagementDlg::OnSelect() {
  if (m_Relabelling) return;
  // Must come before m_Current changes, since the pending edit belongs to the region being left.
  RecordPlacementIfEdited(m_Current);
  m_CurrentItem = Ctrl(kTree).Sel();
  m_Current = reinterpret_cast<YGenericROI*>(Ctrl(kTree).ItemData(m_CurrentItem));
  EnablePlacement();
  ShowPlacement(m_Current);
  m_Doc.SetRoiEditMode(m_Current && m_Current->IsAnROI() ? 1 : 0);
}

void YAccRoiManagementDlg::OnEdit(ui::CtrlId id) {
  // An emptied edit is a number about to be retyped, so the region keeps its placement meanwhile.
  if (m_SpinGuard || Ctrl(id).Text().empty()) return;
  if (!m_Current || !m_Current->IsAnROI()) return;
  bool ok = false;
  const long long typed = Ctrl(id).GetInt(&ok);
  if (!ok) return;
  // Negative values pass, as an origin may be typed below zero; 40000 becomes 32767. Clamping in
  // 64 bits comes before the narrowing to int.
  const int value = static_cast<int>(std::clamp<long long>(typed, -kSpinMax, kSpinMax));
  // SetPlacement takes all four numbers, so the three that were not edited are read from the
  // region.
  int x = m_Current->GetOrgX(), y = m_Current->GetOrgY(), w = m_Current->GetWidth(), h = m_Current->GetHeight();
  if (id == kOrgX) x = value;
  if (id == kOrgY) y = value;
  if (id == kWidth) w = value;
  if (id == kHeight) h = value;
  // The placement is set through the concrete grey or colour region class; an object of neither
  // class stays as it is.
  if (auto* grey = dynamic_cast<YROIBW8*>(m_Current)) grey->SetPlacement(x, y, w, h);
  else if (auto* colour = dynamic_cast<YROIC24*>(m_Current)) colour->SetPlacement(x, y, w, h);
  // Resets the library's error state, so that an error from this placement is not taken for that
  // of a later call.
  YSetError(0);
  // Show what the region really took (the library clips into the parent).
  m_SpinGuard = true;
  const int values[] = {m_Current->GetOrgX(), m_Current->GetOrgY(), m_Current->GetWidth(), m_Current->GetHeight()};
  const ui::CtrlId spins[] = {kSpinOrgX, kSpinOrgY, kSpinWidth, kSpinHeight};
  const ui::CtrlId edits[] = {kOrgX, kOrgY, kWidth, kHeight};
  for (int i = 0; i < 4; ++i) {
    Ctrl(spins[i]).SetPos(values[i]);
    // The edit being typed in is rewritten when the region took another value: a typed width of
    // 500 that was cut to 340 is replaced by 340.
    if (edits[i] != id || values[i] != value) Ctrl(edits[i]).SetInt(values[i]);
  }
  m_SpinGuard = false;
  m_Doc.RefreshViews();
  RelabelCurrent();
  placementEdited = true;
}

void YAccRoiManagementDlg::RelabelCurrent() {
  // Item 0 is the image, whose label does not change here.
  if (m_CurrentItem <= 0 || !m_Current) return;
  ui::Control& tree = Ctrl(kTree);
  const std::string old = tree.ItemText(m_CurrentItem);
  // For a text of nothing but spaces the search gives npos; the minimum turns that into the full
  // length.
  const std::size_t indent = std::min(old.find_first_not_of(' '), old.size());
  // The same item again: no selection change to handle.
  m_Relabelling = true;
  tree.DeleteItem(m_CurrentItem);
  tree.InsertItem(m_CurrentItem, old.substr(0, indent) + Label(m_Current), reinterpret_cast<std::uintptr_t>(m_Current));
  // Deleting the item can move the selection, so it is put back before the flag drops and OnSelect
  // listens again.
  if (tree.Sel() != m_CurrentItem) tree.SetSel(m_CurrentItem);
  m_Relabelling = false;
}

// Takes the region's placement as the drag left it and refreshes the displays; recording waits for
// RecordPlacementIfEdited.
void YAccRoiManagementDlg::OnRoiDragged() {
  if (!m_Current) return;
  RelabelCurrent();
  ShowPlacement(m_Current);
  placementEdited = true;
  m_Doc.RefreshViews();
}

// Returns an empty string when cancelled. An accepted name is already entered as used, so the
// caller must release it if the region cannot be made.
std::string YAccRoiManagementDlg::AskRoiName(const std::string& proposal) {
  ui::Form prompt(NewRoiTemplate());
  YAccApp& app = m_Doc.App();
  std::string chosen;
  prompt.OnInit([&](ui::Form& f) { f.Ctrl(1000).SetText(proposal); });
  prompt.On(ui::kIdOk, ui::Notice::Clicked, [&](ui::Event& e) {
    const std::string name = e.form->Ctrl(1000).Text();
    const NameCheck check = CheckVariableName(name, app.names.used);
    if (check != NameCheck::Ok) {
      app.GetPrompts().Ask("Error", check == NameCheck::InUse ? "This name is already used !" : "Invalid name !",
                           platform::kMbOk | platform::kMbIconWarning);
      // A refused name puts the proposal back and leaves the prompt open.
      e.form->Ctrl(1000).SetText(proposal);
      return;
    }
    chosen = name;
    e.form->EndDialog(ui::kIdOk);
  });
  if (prompt.DoModal() != ui::kIdOk || chosen.empty()) return {};
  app.names.used.push_back(chosen);
  return chosen;
}

void YAccRoiManagementDlg::OnNewRoi(bool underImage) {
  ++m_RoiCounter;
  m_Creating = true;
  // For a document named Image1 and a counter of 2 the proposal is Image1Roi2.
  const std::string name = AskRoiName(Printf("%sRoi%d", m_Doc.GetName().c_str(), m_RoiCounter));
  if (name.empty()) {
    m_Creating = false;
    m_Doc.SetRoiEditMode(0);
    m_Doc.RefreshViews();
    return;
  }
  // With a region selected the new one is nested inside it, unless the caller asks for the image
  // as the parent.
  YGenericROI* parent = underImage || !m_Current ? m_Doc.GetImage() : m_Current;
  const std::string parentName =
      parent == m_Doc.GetImage() ? m_Doc.GetName() : (parent->GetTitle() ? parent->GetTitle() : "");
  const int w = parent->GetWidth(), h = parent->GetHeight();
  YGenericROI* made = nullptr;
  // Starts a quarter in and takes half of each side: a 640 by 480 parent gives origin 160, 120 and
  // size 320 by 240.
  const int answer = m_Doc.AddRoi(parentName, parent, w / 4, h / 4, w / 2, h / 2, name, &made);
  if (answer != 0) {
    // Nothing was made: the counter and the name are free again.
    --m_RoiCounter;
    auto& names = m_Doc.App().names.used;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
  }
  // Runs after a failure too; made is then null, the result is -1 and the image becomes current
  // below.
  const int item = FillTree(made);
  if (made && item >= 0) {
    m_Creating = false;
    Ctrl(kTree).SetSel(item);
    // Set directly, so the state is right whether or not SetSel raises a selection notice.
    m_CurrentItem = item;
    m_Current = made;
    EnablePlacement();
    ShowPlacement(made);
    m_Doc.SetRoiEditMode(1);
  } else {
    m_Current = m_Doc.GetImage();
    m_CurrentItem = 0;
    EnablePlacement();
  }
  m_Doc.RefreshViews();
  // This route starts outside the form, which may be hidden at that moment.
  if (underImage) ShowWindow(true);
}

void YAccRoiManagementDlg::AddRoiToImage() { OnNewRoi(true); }

void YAccRoiManagementDlg::OnRemove() {
  if (!m_Current || m_Current == m_Doc.GetImage()) return;
  YGenericROI* gone = m_Current;
  // Cleared together with the flag before the removal, because refilling the list can call
  // OnSelect, which would otherwise record the removed region.
  m_Current = nullptr;
  placementEdited = false;
  if (gone->GetTitle()) {
    auto& names = m_Doc.App().names.used;
    // The title is read while the region still exists; releasing it lets a new object take the
    // name.
    const std::string title = gone->GetTitle();
    names.erase(std::remove(names.begin(), names.end(), title), names.end());
  }
  m_Doc.RemoveRoi(gone);
  FillTree(nullptr);
  m_Current = m_Doc.GetImage();
  m_CurrentItem = 0;
  EnablePlacement();
  m_Doc.App().MarkImageListChanged();
  m_Doc.RefreshViews();
}

// Regions are displayed while the form is active, whatever the box says; OnOK applies the box.
void YAccRoiManagementDlg::OnActivate() {
  m_Doc.SetRoiDisplay(1);
  m_Doc.SetRoiEditMode(m_Current && m_Current->IsAnROI() ? 1 : 0);
  EnablePlacement();
}

// Hides the form instead of ending it, so it can be shown again with its state. The last pending
// edit is recorded first, as no selection change will follow to do it.
void YAccRoiManagementDlg::OnOK() {
  m_Current = reinterpret_cast<YGenericROI*>(Ctrl(kTree).ItemData(m_CurrentItem));
  RecordPlacementIfEdited(m_Current);
  m_Doc.SetRoiDisplay(m_DrawRois);
  m_Doc.SetRoiEditMode(0);
  ShowWindow(false);
}

// ---------------------------------------------------------------- Image Resizing
YAccImageResizeDlg::YAccImageResizeDlg(YAccApp& app, int width, int height)
    : ui::Form(ResizeTemplate()), m_App(app), m_NewWidth(width), m_NewHeight(height) {
  On(kNewWidth, ui::Notice::Changed, [this](ui::Event&) { OnWidth(); });
  On(kNewHeight, ui::Notice::Changed, [this](ui::Event&) { OnHeight(); });
  On(kRatio, ui::Notice::Changed, [this](ui::Event&) { OnRatio(); });
  On(kKeepRatio, ui::Notice::Clicked, [this](ui::Event&) { OnKeepRatio(); });
}

void YAccImageResizeDlg::OnInitDialog() {
  m_Guard = true;
  // Width over height, so 640 by 480 gives 1.3333334. The edit shows 1.33 while the member keeps
  // the full value; a height of zero falls back to 1.
  m_Ratio = m_NewHeight > 0 ? static_cast<float>(m_NewWidth) / static_cast<float>(m_NewHeight) : 1.0f;
  Ctrl(kRatio).SetText(Printf("%.2f", static_cast<double>(m_Ratio)));
  Ctrl(kKeepRatio).SetCheck(m_App.options.keepAspectRatio ? 1 : 0);
  Ctrl(kSpinWidth).SetRange(0, kSpinMax);
  Ctrl(kSpinWidth).SetPos(m_NewWidth);
  Ctrl(kSpinHeight).SetRange(0, kSpinMax);
  Ctrl(kSpinHeight).SetPos(m_NewHeight);
  Ctrl(kNewWidth).SetCharFilter(DigitsOnly);
  Ctrl(kNewHeight).SetCharFilter(DigitsOnly);
  Ctrl(kRatio).SetCharFilter(RatioChars);
  // The new size still equals the size passed to the constructor here, so it also fills the
  // read-only fields.
  Ctrl(kCurWidth).SetText(Printf("%d", m_NewWidth));
  Ctrl(kCurHeight).SetText(Printf("%d", m_NewHeight));
  Ctrl(kNewWidth).SetText(Printf("%d", m_NewWidth));
  Ctrl(kNewHeight).SetText(Printf("%d", m_NewHeight));
  m_Guard = false;
}

// Writes the side that follows from the other one. Unguarded, its change handler would recompute
// the side the user is typing in.
void YAccImageResizeDlg::SetGuarded(ui::CtrlId spin, int value) {
  m_Guard = true;
  Ctrl(spin).SetPos(value);
  Ctrl(spin == kSpinWidth ? kNewWidth : kNewHeight).SetText(Printf("%d", value));
  m_Guard = false;
}

namespace {
// The value of a size edit clamped to 0..32767; an out-of-range text is
// replaced by the limit.
int ClampedSize(ui::Control& edit) {
  const long long v = std::atoll(edit.Text().c_str());
  const long long c = std::clamp<long long>(v, 0, kSpinMax);
  // Besides a clamped number, a text of more than six characters is normalised: "0000640" becomes
  // "640".
  if (c != v || edit.Text().size() > 6) edit.SetText(Printf("%lld", c));
  return static_cast<int>(c);
}
// The ratio is a 32-bit float; the quotient is taken in double precision
// (320 / 1.3333334f is 239.99999..., 239 once truncated toward zero). A zero
// or non-finite ratio gives 0 instead of a division fault.
int Divide(int value, float ratio) {
  if (!(ratio > 0.0f || ratio < 0.0f)) return 0;
  const double q = static_cast<double>(value) / static_cast<double>(ratio);
  // Converting a double outside the range of int is undefined in C++, so such a quotient gives 0.
  if (!(q < 2147483647.0 && q > -2147483647.0)) return 0;
  return static_cast<int>(q);
}
// The fraction is dropped: 333 times 1.5 is 499.5 and gives 499. A ratio that is not a number
// fails the range test and gives 0.
int Multiply(int value, float ratio) {
  const double q = static_cast<double>(value) * static_cast<double>(ratio);
  if (!(q < 2147483647.0 && q > -2147483647.0)) return 0;
  return static_cast<int>(q);
}
}  // namespace

void YAccImageResizeDlg::HeightFromWidth() {
  // A negative ratio is accepted as input and gives a negative quotient, which the clamp turns
  // into 0.
  m_NewHeight = std::clamp(Divide(m_NewWidth, m_Ratio), 0, kSpinMax);
  SetGuarded(kSpinHeight, m_NewHeight);
}

void YAccImageResizeDlg::OnWidth() {
  if (m_Guard || Ctrl(kNewWidth).Text().empty()) return;
  // ClampedSize may rewrite this very edit, which would enter the handler again.
  m_Guard = true;
  m_NewWidth = ClampedSize(Ctrl(kNewWidth));
  m_Guard = false;
  if (m_App.options.keepAspectRatio) HeightFromWidth();
}

void YAccImageResizeDlg::OnHeight() {
  if (m_Guard || Ctrl(kNewHeight).Text().empty()) return;
  m_Guard = true;
  m_NewHeight = ClampedSize(Ctrl(kNewHeight));
  m_Guard = false;
  if (m_App.options.keepAspectRatio) {
    // Multiplies because the ratio is width per height: at 1.3333334 a height of 240 gives a width
    // of 320.
    m_NewWidth = std::clamp(Multiply(m_NewHeight, m_Ratio), 0, kSpinMax);
    SetGuarded(kSpinWidth, m_NewWidth);
  }
}

// The width stays and the height follows: 600 at a ratio of 1.5 gives 400. Text that does not
// parse leaves the ratio as it was.
void YAccImageResizeDlg::OnRatio() {
  if (m_Guard || Ctrl(kRatio).Text().empty()) return;
  float r = 0;
  if (std::sscanf(Ctrl(kRatio).Text().c_str(), "%f", &r) == 1) m_Ratio = r;
  HeightFromWidth();
}

void YAccImageResizeDlg::OnKeepRatio() {
  if (m_Guard) return;
  // Changes the application's option at once, so the choice outlasts the form even if it is
  // cancelled.
  m_App.options.keepAspectRatio = m_App.options.keepAspectRatio ? 0 : 1;
  float r = 1.0f;
  // The ratio is taken from the displayed text, so 1.33 with a width of 640 gives a height of 481.
  // An empty edit counts as 1, an unreadable one keeps the current ratio.
  if (!Ctrl(kRatio).Text().empty() && std::sscanf(Ctrl(kRatio).Text().c_str(), "%f", &r) != 1) r = m_Ratio;
  m_Ratio = r;
  HeightFromWidth();
}

void YAccImageResizeDlg::OnOK() {
  const struct {
    ui::CtrlId edit;
    int* value;
    const char* message;
  } sides[] = {{kNewWidth, &m_NewWidth, "You must enter an image width before closing !"},
               {kNewHeight, &m_NewHeight, "You must enter an image height before closing !"}};
  // Reads both edits once more, so the members hold clamped numbers when the form ends with OK.
  // The first empty side stops the loop and keeps the form open.
  for (const auto& s : sides) {
    if (Ctrl(s.edit).Text().empty()) {
      m_App.GetPrompts().Ask("Error", s.message, platform::kMbOk | platform::kMbIconWarning);
      // Putting the last value back must not make the other side follow.
      m_Guard = true;
      Ctrl(s.edit).SetText(Printf("%ld", static_cast<long>(*s.value)));
      m_Guard = false;
      return;
    }
    *s.value = static_cast<int>(std::clamp<long long>(std::atoll(Ctrl(s.edit).Text().c_str()), 0, kSpinMax));
  }
  EndDialog(ui::kIdOk);
}

}  // namespace lumarix::frontend
