/*
 * Gives operation dialogs and tool pages their shared controls, image choices and Execute steps.
 * User actions on the lists and buttons end in ChooseSource or ChooseDestination, which store the
 * choice, redraw thumbnails, refill the lists, call the change hook and recompute the preview.
 * Document pointers in a choice can outlive their document, so they are looked up among the open
 * documents before use. A derived Execute runs the checks first, then the size match, StartTiming,
 * the library call, StopTiming and LibraryFailed, and records and refreshes last.
 */
#include "dialogs/OperationDialog.h"

#include <algorithm>

#include "Orva.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace opchoice;

namespace {

using ui::ControlTemplate;
using ui::Kind;

// Picture numbers handed to SetImages for one button's three states. The destination rows repeat
// the source rows' pictures under other control ids.
struct ButtonImages {
  ui::CtrlId id;
  int up, down, disabled;
};
// Open, New, Next, Previous for the source and the destination.
constexpr ButtonImages kButtonImages[] = {
    {opctl::kSourceOpen, 160, 168, 172}, {opctl::kSourceNew, 161, 166, 170}, {opctl::kSourceNext, 164, 167, 171},
    {opctl::kSourcePrev, 163, 169, 173}, {opctl::kDestOpen, 160, 168, 172},  {opctl::kDestNew, 161, 166, 170},
    {opctl::kDestNext, 164, 167, 171},   {opctl::kDestPrev, 163, 169, 173},
};

}  // namespace

std::vector<ControlTemplate> StandardOperationControls(unsigned parts, int x, int y, int width, int bottom) {
  std::vector<ControlTemplate> c;
  // The thumbnail takes the right end of the column and the list what is left after a 6-unit gap.
  // With width 200 the list is 134 wide and the thumbnail starts at x + 140, ending at x + 200.
  const int thumbW = 60, thumbH = 45, listW = width - thumbW - 6;
  auto block = [&](int top, const char* label, ui::CtrlId thumb, ui::CtrlId list, ui::CtrlId open, ui::CtrlId make,
                   ui::CtrlId next, ui::CtrlId prev) {
    // Leaving the label out does not move the list up: it stays at top + 10, so blocks keep the
    // same height either way.
    if (!(parts & kWithoutLabels)) c.push_back({0, Kind::Static, label, {x, top, listW, 8}});
    c.push_back({thumb, Kind::Raster, "", {x + listW + 6, top, thumbW, thumbH}, ui::kStyleNotify | ui::kStyleBorder});
    c.push_back({list, Kind::Combo, "", {x, top + 10, listW, 60}, ui::kStyleDropDownList});
    // The four buttons show pictures (their captions where a picture is missing).
    const int by = top + 26;
    c.push_back({open, Kind::Button, "Open", {x, by, 20, 14}, ui::kStyleBitmap});
    c.push_back({make, Kind::Button, "New", {x + 21, by, 20, 14}, ui::kStyleBitmap});
    // Previous sits left of Next on screen, although the lambda takes next before prev. The row
    // covers offsets 0-20, 21-41, 42-60 and 61-79, one unit between neighbours.
    c.push_back({prev, Kind::Button, "<", {x + 42, by, 18, 14}, ui::kStyleBitmap});
    c.push_back({next, Kind::Button, ">", {x + 61, by, 18, 14}, ui::kStyleBitmap});
  };
  int top = y;
  if (parts & kWithSource) {
    block(top, "Source image ", opctl::kSourceThumb, opctl::kSourceList, opctl::kSourceOpen, opctl::kSourceNew,
          opctl::kSourceNext, opctl::kSourcePrev);
    // A block advances by 52 units, the 45 of the thumbnail plus a gap of 7. An absent block takes
    // no room, so a template with a destination alone starts it at y.
    top += 52;
  }
  if (parts & kWithDestination) {
    block(top, "Destination image ", opctl::kDestThumb, opctl::kDestList, opctl::kDestOpen, opctl::kDestNew,
          opctl::kDestNext, opctl::kDestPrev);
    top += 52;
  }
  // This box follows the blocks, while the script box and the buttons hang from the bottom edge.
  // With y = 7 and both blocks it lands at 111, so the caller must leave enough height between the
  // two groups.
  if (parts & kWithSameAsSource) {
    c.push_back({opctl::kSameAsSource, Kind::Check, "Same as source image", {x, top, width, 10}});
  }
  if (parts & kWithInsertIntoScript) {
    c.push_back({opctl::kInsertIntoScript, Kind::Check, "Insert operation into Script", {x, bottom - 30, width, 10}});
  }
  if (parts & kWithExecute) {
    c.push_back({opctl::kExecute, Kind::Button, "Execute", {x, bottom - 16, 50, 14}});
  }
  // Close is added whatever `parts` says. WireStandardControls gives it no handler: its id 1 is
  // the standard Windows OK id, and OnOK calls CloseDialog.
  c.push_back({opctl::kClose, Kind::Button, "Close", {x + width - 50, bottom - 16, 50, 14}, ui::kStyleDefault});
  return c;
}

// Unknown ids give an empty string rather than null, because OnInitDialog reads the first
// character to decide whether there is a tip.
const char* StandardToolTip(ui::CtrlId id) {
  switch (id) {
    case opctl::kSourceThumb:
    case opctl::kDestThumb: return "Preview of Image";
    case opctl::kSourceList:
    case opctl::kDestList: return "List of Opened Images";
    case opctl::kSourceOpen:
    case opctl::kDestOpen: return "Open an Image";
    case opctl::kSourceNew:
    case opctl::kDestNew: return "Create a new Image";
    case opctl::kSourceNext:
    case opctl::kDestNext: return "Get Next Opened Image";
    case opctl::kSourcePrev:
    case opctl::kDestPrev: return "Get Previous Opened Image";
    case opctl::kSameAsSource: return "Destination Image Same as Source Image";
    case opctl::kInsertIntoScript: return "Insert Operation Source Code into Cpp Script";
    case opctl::kExecute: return "Execute Operation";
    case opctl::kClose: return "Close Window";
    default: return "";
  }
}

// Either image block may be missing from the template, so a thumbnail view is made only for a
// control that Find returns. Registration comes last, once views and handlers are in place, so
// that a notification meets a complete dialog.
YAccOperationDialog::YAccOperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                                         int destinationFilter)
    : ui::Form(std::move(t)), m_App(app), m_WindowName(std::move(windowName)) {
  m_Source.filter = sourceFilter;
  m_Destination.filter = destinationFilter;
  const ui::CtrlId thumbs[2] = {opctl::kSourceThumb, opctl::kDestThumb};
  for (int i = 0; i < 2; ++i) {
    if (ui::Control* c = Find(thumbs[i])) {
      m_Thumbnails[i] = std::make_unique<YAccThumbnail>(app);
      const RECT r = ui::DialogToPixels(c->Rect());
      m_Thumbnails[i]->Resize(r.right - r.left, r.bottom - r.top);
      c->SetView(m_Thumbnails[i].get());
    }
  }
  WireStandardControls();
  RegisterDialog(this);
}

// Unregistering first stops notifications from reaching a dialog being destroyed. The views are
// then detached because m_Thumbnails is destroyed before the ui::Form base, whose controls would
// otherwise be left pointing at deleted views.
YAccOperationDialog::~YAccOperationDialog() {
  UnregisterDialog(this);
  for (ui::CtrlId id : {opctl::kSourceThumb, opctl::kDestThumb}) {
    if (ui::Control* c = Find(id)) c->SetView(nullptr);
  }
}

void YAccOperationDialog::WireStandardControls() {
  On(opctl::kExecute, ui::Notice::Clicked, [this](ui::Event&) { Execute(); });
  for (bool dst : {false, true}) {
    const ui::CtrlId list = dst ? opctl::kDestList : opctl::kSourceList;
    if (!Has(list)) continue;
    // ChooseSource and ChooseDestination refill these lists themselves. Reacting to selections
    // made by the program could therefore start a new choice from inside the current one.
    On(list, ui::Notice::SelChanged, [this, dst](ui::Event& e) {
      if (e.origin == ui::Origin::User) OnImageListChosen(dst);
    });
    // Refilling as the list drops down shows the documents open at that moment.
    On(list, ui::Notice::DropDown, [this](ui::Event&) { FillImageLists(); });
    // The array order is the `which` code of ChooseByButton: 0 Open, 1 New, 2 Next, 3 Previous.
    // Reordering it would make buttons do each other's work.
    const ui::CtrlId buttons[4] = {
        dst ? opctl::kDestOpen : opctl::kSourceOpen, dst ? opctl::kDestNew : opctl::kSourceNew,
        dst ? opctl::kDestNext : opctl::kSourceNext, dst ? opctl::kDestPrev : opctl::kSourcePrev};
    for (int which = 0; which < 4; ++which) {
      On(buttons[which], ui::Notice::Clicked, [this, dst, which](ui::Event&) { OnImageButton(dst, which); });
    }
    const ui::CtrlId thumb = dst ? opctl::kDestThumb : opctl::kSourceThumb;
    On(thumb, ui::Notice::Clicked, [this, dst](ui::Event&) {
      ImageChoice& c = dst ? m_Destination : m_Source;
      // The document may have closed since it was chosen, so the choice is validated before doc is
      // dereferenced.
      if (ValidateChoice(c)) ActivateDocFrame(*c.doc);
    });
  }
  if (Has(opctl::kSameAsSource)) {
    On(opctl::kSameAsSource, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) SetSameAsSource(Ctrl(opctl::kSameAsSource).Check() != 0);
    });
  }
}

void YAccOperationDialog::OnInitDialog() {
  for (const auto& b : kButtonImages) {
    if (ui::Control* c = Find(b.id)) c->SetImages(b.up, b.down, b.disabled);
  }
  if (Has(opctl::kInsertIntoScript)) Ctrl(opctl::kInsertIntoScript).SetCheck(1);
  // Standard tips go in before AddToolTips runs, so a derived dialog can replace one by adding its
  // own text for the same id.
  for (const auto& c : Controls()) {
    const char* tip = StandardToolTip(c->Id());
    if (*tip) AddToolTip(c->Id(), tip);
  }
  AddToolTips();
}

void YAccOperationDialog::AddToolTip(ui::CtrlId id, std::string text) {
  if (ui::Control* c = Find(id)) c->SetToolTip(text);
  // One entry is kept per id: a second text for an id overwrites the first.
  for (auto& t : m_ToolTips) {
    if (t.first == id) {
      t.second = std::move(text);
      return;
    }
  }
  m_ToolTips.emplace_back(id, std::move(text));
}

// The number from the first opening is kept for the dialog's life. Later openings must register
// again because CloseDialog removed the entry.
void YAccOperationDialog::Open() {
  if (!IsCreated()) {
    Create();
    m_WindowNumber = m_App.MainFrame().AddToWindowListNumbered(m_WindowName);
  } else {
    m_App.MainFrame().AddToWindowList(m_WindowName, m_WindowNumber);
  }
  ShowWindow(true);
}

// No window number is taken here, so m_WindowNumber stays -1 and CloseDialog falls back to
// windowKey. A second call on a created window succeeds without creating it again.
bool YAccOperationDialog::CreateToolWindow(const std::string& caption) {
  m_Caption = caption;
  notifiedByOwner = true;
  return IsCreated() || Create();
}

// OnCloseDialog runs first, while the choices and the active flag are still as the user left them.
// Nothing touches the dialog after the close handler, which takes over the rest of the closing.
void YAccOperationDialog::CloseDialog() {
  OnCloseDialog();
  m_Active = 0;
  if (m_CloseHandler) {
    m_CloseHandler();
    return;
  }
  m_App.MainFrame().RemoveFromWindowList(m_WindowNumber >= 0 ? m_WindowNumber : windowKey);
  ShowWindow(false);
}

// Deactivation just clears the flag and leaves the preview as it is. On activation the flag is set
// before the hook and the preview run, so both see the dialog as active.
void YAccOperationDialog::Activate(bool on) {
  m_Active = on ? 1 : 0;
  if (!on) return;
  OnActivated();
  RecomputePreview();
}

// A template without the check box counts as unticked.
bool YAccOperationDialog::InsertIntoScript() const {
  const ui::Control* box = Find(opctl::kInsertIntoScript);
  return box != nullptr && box->Check() != 0;
}

// Open-document lookup comes before any dereference. A closed document empties the choice, and a
// missing or vanished region falls back to the document's own image. Unlike
// ValidateImageSelection, this does not move on to another document, so an Execute check cannot
// silently switch images.
bool YAccOperationDialog::ValidateChoice(ImageChoice& choice) {
  if (choice.doc == nullptr) return false;
  if (!IsImageDocOpen(m_App, choice.doc)) {
    // The filter belongs to the dialog rather than to the document, so it survives the reset.
    choice = ImageChoice{nullptr, -1, nullptr, choice.filter};
    return false;
  }
  if (choice.image == nullptr || !DocHoldsImage(*choice.doc, choice.image)) choice.image = choice.doc->GetImage();
  return choice.image != nullptr;
}

// A null image stands for the document's own image. A null document clears the choice and sets the
// entry to -1, whatever image was passed.
void YAccOperationDialog::SetChoice(ImageChoice& choice, YAccImgDoc* doc, YGenericROI* image) {
  choice.doc = doc;
  choice.entry = doc ? ImageDocIndex(m_App, doc) : -1;
  choice.image = doc ? (image ? image : doc->GetImage()) : nullptr;
}

// The filter is left out on purpose of the copy: the destination keeps its own for when it is
// chosen separately again.
void YAccOperationDialog::DestinationFollowsSource() {
  m_Destination.doc = m_Source.doc;
  m_Destination.entry = m_Source.entry;
  m_Destination.image = m_Source.image;
}

// A document that fails the filter leaves the choice, lists and preview untouched, while null is
// accepted and clears the choice. The former document is read before SetChoice overwrites it. The
// hook runs before the preview, so settings it adjusts are taken into account. A destination that
// follows along is redrawn without a call to OnDestinationChanged.
void YAccOperationDialog::ChooseSource(YAccImgDoc* doc, YGenericROI* image) {
  YAccImgDoc* former = m_Source.doc;
  if (doc != nullptr && !PassesFilter(*doc, m_Source.filter)) return;
  SetChoice(m_Source, doc, image);
  if (m_SameAsSource) {
    DestinationFollowsSource();
    DrawThumbnail(true);
  }
  DrawThumbnail(false);
  FillImageLists();
  OnSourceChanged(former);
  RecomputePreview();
}

void YAccOperationDialog::ChooseDestination(YAccImgDoc* doc, YGenericROI* image) {
  YAccImgDoc* former = m_Destination.doc;
  if (doc != nullptr && !PassesFilter(*doc, m_Destination.filter)) return;
  SetChoice(m_Destination, doc, image);
  DrawThumbnail(true);
  FillImageLists();
  OnDestinationChanged(former);
  RecomputePreview();
}

void YAccOperationDialog::OnImageListChosen(bool destination) {
  // The entry's image is looked up among the live documents' images.
  YGenericROI* image = ListImage(m_App, Ctrl(destination ? opctl::kDestList : opctl::kSourceList));
  YAccImgDoc* doc = FindImageDocOfImage(m_App, image);
  // An entry whose image no longer belongs to an open document leaves the current choice alone.
  if (doc == nullptr) return;
  if (destination) {
    ChooseDestination(doc, image);
  } else {
    ChooseSource(doc, image);
  }
  ActivateDocFrame(*doc);
}

void YAccOperationDialog::OnImageButton(bool destination, int which) {
  ImageChoice& c = destination ? m_Destination : m_Source;
  const YAccImgDoc* excluded = ExcludedDocument(destination);
  YAccImgDoc* doc = ChooseByButton(m_App, which, c, excluded);
  if (doc == nullptr) return;
  if (destination) {
    ChooseDestination(doc, nullptr);
  } else {
    constexpr ui::CtrlId kSourceButtons[4] = {opctl::kSourceOpen, opctl::kSourceNew, opctl::kSourceNext,
                                              opctl::kSourcePrev};
    // The id is set just for the duration of ChooseSource, so OnSourceChanged can tell which
    // button was used: `which` 2 reports kSourceNext. It returns to 0 so that later list or direct
    // choices are not taken for a button. The mask keeps the index within the four entries.
    m_ChoosingSourceButton = kSourceButtons[which & 3];
    ChooseSource(doc, nullptr);
    m_ChoosingSourceButton = 0;
  }
  if (which >= 2) ActivateDocFrame(*doc);
}

// SetSameAsSource serves the check box and direct calls alike, so it brings the box into line when
// the two differ. The destination thumbnail is not disabled and can still be clicked. Turning the
// option off enables the controls again but keeps the image last copied from the source.
void YAccOperationDialog::SetSameAsSource(bool on) {
  m_SameAsSource = on ? 1 : 0;
  if (ui::Control* box = Find(opctl::kSameAsSource); box != nullptr && box->Check() != m_SameAsSource) {
    box->SetCheck(m_SameAsSource);
  }
  for (ui::CtrlId id : {opctl::kDestList, opctl::kDestOpen, opctl::kDestNew, opctl::kDestNext, opctl::kDestPrev}) {
    if (ui::Control* c = Find(id)) c->Enable(!on);
  }
  if (!on) return;
  DestinationFollowsSource();
  DrawThumbnail(true);
  FillImageLists();
  if (m_Source.doc != nullptr) ActivateDocFrame(*m_Source.doc);
}

void YAccOperationDialog::FillImageLists() {
  if (ui::Control* c = Find(opctl::kSourceList)) FillImageCombo(m_App, *c, m_Source);
  if (ui::Control* c = Find(opctl::kDestList)) FillImageCombo(m_App, *c, m_Destination);
}

void YAccOperationDialog::DrawThumbnail(bool destination) {
  const ImageChoice& c = destination ? m_Destination : m_Source;
  if (ui::Control* thumb = Find(destination ? opctl::kDestThumb : opctl::kSourceThumb)) {
    DrawImageThumbnail(c, *thumb);
  }
}

// The source is validated first because a following destination copies it. An inactive dialog gets
// fresh lists and thumbnails but no preview, which is recomputed when it is next activated.
void YAccOperationDialog::UpdateImageLists() {
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_SameAsSource) {
    DestinationFollowsSource();
  } else {
    ValidateImageSelection(m_App, m_Destination, Find(opctl::kDestThumb));
  }
  DrawThumbnail(false);
  DrawThumbnail(true);
  FillImageLists();
  if (m_Active) RecomputePreview();
}

// `modified` is compared and not dereferenced, and the null tests keep an empty choice from
// matching a null argument. The preview is recomputed even when neither choice matches.
void YAccOperationDialog::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc != nullptr && m_Source.doc == modified) DrawThumbnail(false);
  if (m_Destination.doc != nullptr && m_Destination.doc == modified) DrawThumbnail(true);
  RecomputePreview();
}

// Validation may empty the choice or replace its image, so Execute should read the choice's
// pointers after this check.
bool YAccOperationDialog::CheckChoice(ImageChoice& choice, const char* missing) {
  ValidateChoice(choice);
  if (choice.Chosen()) return true;
  ErrorBox("Error while initializing operation !", missing);
  return false;
}

bool YAccOperationDialog::CheckSource(bool numbered) {
  return CheckChoice(m_Source,
                     numbered ? "You must select a source 1 image !!!" : "You must select a source image !!!");
}

bool YAccOperationDialog::CheckDestination() {
  return CheckChoice(m_Destination, "You must select a destination image !!!");
}

void YAccOperationDialog::ErrorBox(const std::string& caption, const std::string& text) const {
  m_App.GetPrompts().Ask(caption, text, platform::kMbOk | platform::kMbIconError);
}

// Call this after both checks, since it dereferences the chosen images without validating them. A
// 640 x 480 source with a 512 x 512 destination resizes the destination to 640 x 480; equal sizes
// record nothing.
void YAccOperationDialog::MatchDestinationSize() {
  YGenericROI* src = m_Source.image;
  YGenericROI* dst = m_Destination.image;
  if (src == nullptr || dst == nullptr) return;
  if (src->GetWidth() == dst->GetWidth() && src->GetHeight() == dst->GetHeight()) return;
  RecordImageSetSize(m_App, dst, src->GetWidth(), src->GetHeight());
  if (m_Destination.doc != nullptr) m_Destination.doc->ImageSizeChanged();
}

// An error left by earlier library work would otherwise be reported by LibraryFailed as this
// operation's own.
void YAccOperationDialog::StartTiming() {
  YOk();
  YStartTiming();
}

void YAccOperationDialog::StopTiming(const char* operation) {
  lastTimeUs = YStopTiming(1000000);
  m_App.MainFrame().ShowExecutionTime(operation, lastTimeUs);
}

// Code 0 means no error. Calling this before Record and the refresh steps keeps a failed operation
// out of the script and the views.
bool YAccOperationDialog::LibraryFailed(const std::string& caption) {
  const Y_ERRORS code = YGetError();
  if (code == 0) return false;
  ErrorBox(caption, YGetErrorText(code));
  return true;
}

// The lines are passed on even when the box is unticked; the tick travels as an argument and the
// application acts on it.
void YAccOperationDialog::Record(const RecordedLines& lines) { m_App.Record(lines, InsertIntoScript()); }

void YAccOperationDialog::Record(std::initializer_list<ScriptVariable> variables, const RecordedLines& lines) {
  m_App.Record(variables, lines, InsertIntoScript());
}

void YAccOperationDialog::RefreshDocument(YAccImgDoc* doc) {
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  doc->RefreshViews();
}

// A destination closed in the meantime is skipped entirely. The last call redraws this dialog's
// own thumbnail directly, without relying on the notification to reach it.
void YAccOperationDialog::RefreshDestination() {
  YAccImgDoc* doc = m_Destination.doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  doc->RefreshViews();
  NotifyImageModified(m_App, doc);
  doc->SetModified();
  DrawThumbnail(true);
}

// The contour and object displays are switched off before RefreshDestination so that the repaint
// already leaves them out.
void YAccOperationDialog::RefreshAfterThreshold() {
  RefreshDocument(m_Source.doc);
  DrawThumbnail(false);
  if (m_Destination.doc != nullptr && IsImageDocOpen(m_App, m_Destination.doc)) {
    m_Destination.doc->SetContourDisplay(0);
    m_Destination.doc->SetObjectsDisplay(0);
  }
  RefreshDestination();
}

// These names come from the choices as they stand, with no validation here, so take them after the
// checks.
std::string YAccOperationDialog::SourceName() const { return ImageName(m_Source); }
std::string YAccOperationDialog::DestinationName() const { return ImageName(m_Destination); }

}  // namespace lumarix::frontend
