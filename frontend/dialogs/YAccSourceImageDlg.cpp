/*
 * Gives a dialog several image slots, each tying a thumbnail, a list and some buttons to an
 * ImageChoice. A button or list choice runs through OnSlotButton or OnSlotList, which find the
 * document, store it with SetSlot and then report the former one through OnSlotChanged. The Load
 * File buttons instead replace the file inside the document already chosen. The source choice
 * belongs to the base dialog and is told apart from the slots by its address. Slots hold no copy
 * of a choice, so a change made through one is seen at once by the dialog that owns it.
 */
#include "dialogs/YAccSourceImageDlg.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace opchoice;

// The colliding controls are copied before the erase, because remove_if leaves the tail elements
// with unspecified contents. Both lists keep the template's order. A template that has kDestList
// is left untouched and the result is empty.
std::vector<ui::ControlTemplate> TakeCollidingControls(ui::DialogTemplate& t) {
  std::vector<ui::ControlTemplate> taken;
  auto has = [&](ui::CtrlId id) {
    return std::any_of(t.controls.begin(), t.controls.end(), [id](const ui::ControlTemplate& c) { return c.id == id; });
  };
  if (has(opctl::kDestList)) return taken;
  const ui::CtrlId ids[] = {opctl::kDestThumb, opctl::kDestOpen, opctl::kDestNew,
                            opctl::kDestNext,  opctl::kDestPrev, opctl::kSameAsSource};
  auto colliding = [&](const ui::ControlTemplate& c) {
    return std::find(std::begin(ids), std::end(ids), c.id) != std::end(ids);
  };
  for (const auto& c : t.controls)
    if (colliding(c)) taken.push_back(c);
  t.controls.erase(std::remove_if(t.controls.begin(), t.controls.end(), colliding), t.controls.end());
  return taken;
}

void AddSlotBlock(std::vector<ui::ControlTemplate>& rows, const char* label, int x, int y, int width,
                  const ImageSlot& ids) {
  using ui::Kind;
  // The 16 units are the two margins of 5 and a gap of 6. A width of 150 gives a list 74 wide,
  // from x + 5 to x + 79, and a thumbnail from x + 85 to x + 145.
  const int thumbW = 60, listW = width - thumbW - 16;
  rows.push_back({0, Kind::Group, label, {x, y, width, 74}});
  rows.push_back({ids.combo, Kind::Combo, "", {x + 5, y + 12, listW, 60}, ui::kStyleDropDownList});
  rows.push_back(
      {ids.thumb, Kind::Raster, "", {x + width - thumbW - 5, y + 12, thumbW, 56}, ui::kStyleNotify | ui::kStyleBorder});
  const int by = y + 30;
  const std::pair<ui::CtrlId, const char*> buttons[] = {
      {ids.open, "Open"}, {ids.make, "New"}, {ids.prev, "<"}, {ids.next, ">"}};
  int bx = x + 5;
  for (const auto& [id, text] : buttons) {
    if (id) rows.push_back({id, Kind::Button, text, {bx, by, 20, 14}, ui::kStyleBitmap});
    // The column advances even when the slot lacks the button, so the others keep their places:
    // without New, "<" still starts at x + 47.
    bx += 21;
  }
  if (ids.loadPrev) rows.push_back({ids.loadPrev, Kind::Button, "<<", {x + 5, by + 17, 20, 14}, ui::kStyleBitmap});
  if (ids.loadNext) rows.push_back({ids.loadNext, Kind::Button, ">>", {x + 26, by + 17, 20, 14}, ui::kStyleBitmap});
}

namespace {
// The template has to be split before the base constructor reads it, while the part set aside is
// needed only afterwards. Returning both in one value lets the delegating constructor carry them
// across.
YAccSourceImageDlg::SplitTemplate SplitSourceTemplate(ui::DialogTemplate t) {
  YAccSourceImageDlg::SplitTemplate s;
  s.later = TakeCollidingControls(t);
  s.t = std::move(t);
  return s;
}
}  // namespace

YAccSourceImageDlg::YAccSourceImageDlg(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                                       int destinationFilter)
    : YAccSourceImageDlg(app, SplitSourceTemplate(std::move(t)), std::move(windowName), sourceFilter,
                         destinationFilter) {}

YAccSourceImageDlg::YAccSourceImageDlg(YAccApp& app, SplitTemplate split, std::string windowName, int sourceFilter,
                                       int destinationFilter)
    : YAccOperationDialog(app, std::move(split.t), std::move(windowName), sourceFilter, destinationFilter) {
  // These controls join once the base is built, so it cannot wire them as its own destination
  // block. They must be in place before a derived constructor calls AddSlot, which wires only the
  // controls it finds.
  for (const auto& c : split.later) Add(c);
  if (Has(kLoadNextFile)) On(kLoadNextFile, ui::Notice::Clicked, [this](ui::Event&) { OnLoadFile(m_Source, true); });
  if (Has(kLoadPrevFile)) On(kLoadPrevFile, ui::Notice::Clicked, [this](ui::Event&) { OnLoadFile(m_Source, false); });
}

YAccSourceImageDlg::~YAccSourceImageDlg() {
  // m_Slots owns the views and is destroyed before the base part of the dialog, so the controls
  // let go of them first.
  for (auto& s : m_Slots)
    if (ui::Control* c = Find(s->thumb)) c->SetView(nullptr);
}

void YAccSourceImageDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  struct Triple {
    int up, down, disabled;
  };
  auto images = [this](ui::CtrlId id, Triple t) {
    if (ui::Control* c = id ? Find(id) : nullptr) c->SetImages(t.up, t.down, t.disabled);
  };
  images(kLoadNextFile, {438, 445, 444});
  images(kLoadPrevFile, {442, 446, 443});
  AddToolTip(kLoadNextFile, "Load Next File");
  AddToolTip(kLoadPrevFile, "Load Previous File");
  for (auto& s : m_Slots) {
    images(s->make, {161, 166, 170});
    images(s->open, {160, 168, 172});
    images(s->prev, {163, 169, 173});
    images(s->next, {164, 167, 171});
    images(s->loadNext, {438, 445, 444});
    images(s->loadPrev, {442, 446, 443});
    const std::pair<ui::CtrlId, const char*> tips[] = {
        {s->thumb, "Preview of Image"},  {s->combo, "List of Opened Images"},    {s->make, "Create a new Image"},
        {s->open, "Open an Image"},      {s->prev, "Get Previous Opened Image"}, {s->next, "Get Next Opened Image"},
        {s->loadNext, "Load Next File"}, {s->loadPrev, "Load Previous File"}};
    for (const auto& [id, text] : tips)
      if (id) AddToolTip(id, text);
  }
  // The Load File buttons start disabled; UpdateLoadFileButtons enables them once a document has a
  // neighbouring file to load.
  for (ui::CtrlId id : {kLoadNextFile, kLoadPrevFile})
    if (ui::Control* c = Find(id)) c->Enable(false);
  for (auto& s : m_Slots)
    for (ui::CtrlId id : {s->loadNext, s->loadPrev})
      if (ui::Control* c = id ? Find(id) : nullptr) c->Enable(false);
}

ImageSlot& YAccSourceImageDlg::AddSlot(ImageChoice& choice, ImageSlot ids) {
  auto slot = std::make_unique<ImageSlot>(std::move(ids));
  // The choice is held by address, so it must live as long as the dialog. The handlers below
  // capture the slot's own pointer, which stays valid when m_Slots grows because only the
  // unique_ptr moves.
  slot->choice = &choice;
  ImageSlot* s = slot.get();
  if (ui::Control* c = Find(s->thumb)) {
    s->view = std::make_unique<YAccThumbnail>(m_App);
    const RECT r = ui::DialogToPixels(c->Rect());
    s->view->Resize(r.right - r.left, r.bottom - r.top);
    c->SetView(s->view.get());
    On(s->thumb, ui::Notice::Clicked, [this, s](ui::Event&) {
      // The document may have been closed since it was chosen, so it is looked up among the open
      // ones before it is dereferenced.
      if (s->choice->doc != nullptr && IsImageDocOpen(m_App, s->choice->doc)) ActivateDocFrame(*s->choice->doc);
    });
  }
  // The position is the code passed on as `which`: 0 Open, 1 New, 2 Next, 3 Previous. OnSlotButton
  // tests these numbers, so the order must not change.
  const ui::CtrlId buttons[4] = {s->open, s->make, s->next, s->prev};
  for (int which = 0; which < 4; ++which)
    if (buttons[which] && Has(buttons[which]))
      On(buttons[which], ui::Notice::Clicked, [this, s, which](ui::Event&) { OnSlotButton(*s, which); });
  if (s->combo && Has(s->combo)) {
    On(s->combo, ui::Notice::SelChanged, [this, s](ui::Event& e) {
      if (e.origin == ui::Origin::User) OnSlotList(*s);
    });
    On(s->combo, ui::Notice::DropDown, [this](ui::Event&) { FillSlotLists(); });
  }
  if (s->loadNext && Has(s->loadNext))
    On(s->loadNext, ui::Notice::Clicked, [this, s](ui::Event&) { OnLoadFile(*s->choice, true); });
  if (s->loadPrev && Has(s->loadPrev))
    On(s->loadPrev, ui::Notice::Clicked, [this, s](ui::Event&) { OnLoadFile(*s->choice, false); });
  m_Slots.push_back(std::move(slot));
  return *s;
}

ImageSlot* YAccSourceImageDlg::SlotOf(const ImageChoice& choice) {
  for (auto& s : m_Slots)
    if (s->choice == &choice) return s.get();
  return nullptr;
}

void YAccSourceImageDlg::SetSlot(ImageSlot& slot, YAccImgDoc* doc, YGenericROI* image) {
  // A null document empties the slot (entry -1, no image), and a null image stands for the
  // document's whole image. The filter is kept. OnSlotChanged is not called from here, so the
  // caller reports the change.
  ImageChoice& c = *slot.choice;
  c.doc = doc;
  c.entry = doc ? ImageDocIndex(m_App, doc) : -1;
  c.image = doc ? (image ? image : doc->GetImage()) : nullptr;
  DrawSlot(slot);
}

void YAccSourceImageDlg::DrawSlot(ImageSlot& slot) {
  if (ui::Control* thumb = slot.thumb ? Find(slot.thumb) : nullptr) DrawImageThumbnail(*slot.choice, *thumb);
}

void YAccSourceImageDlg::FillSlotLists() {
  FillImageLists();
  for (auto& s : m_Slots)
    if (ui::Control* c = s->combo ? Find(s->combo) : nullptr) FillImageCombo(m_App, *c, *s->choice);
}

void YAccSourceImageDlg::ValidateSlots() {
  for (auto& s : m_Slots) ValidateImageSelection(m_App, *s->choice, s->thumb ? Find(s->thumb) : nullptr);
}

void YAccSourceImageDlg::OnSlotButton(ImageSlot& slot, int which) {
  ImageChoice& c = *slot.choice;
  if (which == 0 && slot.severalFiles) m_Ready = false;
  YAccImgDoc* doc = ChooseByButton(m_App, which, c, ExcludedFor(slot));
  if (which == 0) m_Ready = true;
  if (doc == nullptr) return;
  // Read before SetSlot overwrites it. When no document was chosen, the slot has already been left
  // as it was.
  YAccImgDoc* former = c.doc;
  SetSlot(slot, doc, nullptr);
  OnSlotChanged(slot, former, SlotChange::Button);
  FillSlotLists();
  UpdateAllLoadFileButtons();
  if (which >= 2 && slot.frontAfterStep) ActivateDocFrame(*doc);
}

void YAccSourceImageDlg::OnSlotList(ImageSlot& slot) {
  ui::Control& combo = Ctrl(slot.combo);
  if (combo.Sel() < 0) return;
  YGenericROI* image = ListImage(m_App, combo);
  // The chosen entry can be a region, so the document is looked up from the image and the slot
  // stores both.
  YAccImgDoc* doc = FindImageDocOfImage(m_App, image);
  if (doc == nullptr) return;
  if (!AcceptChoice(slot, doc)) {
    // The slot still holds its former choice, so redrawing and refilling bring the thumbnail and
    // the list back to it.
    DrawSlot(slot);
    FillSlotLists();
    return;
  }
  YAccImgDoc* former = slot.choice->doc;
  SetSlot(slot, doc, image);
  OnSlotChanged(slot, former, SlotChange::List);
  UpdateAllLoadFileButtons();
  if (slot.frontAfterChoice) ActivateDocFrame(*doc);
}

void YAccSourceImageDlg::OnLoadFile(const ImageChoice& choice, bool next) {
  if (choice.doc == nullptr || !IsImageDocOpen(m_App, choice.doc)) return;
  if (next) {
    choice.doc->LoadNextFile();
  } else {
    choice.doc->LoadPreviousFile();
  }
  // Compared by address, since a slot may hold the same document as the source. The document stays
  // and only its file changes, so OnSlotChanged receives the current document as the former one.
  if (&choice == &m_Source) {
    OnSourceFileLoaded();
  } else if (ImageSlot* s = SlotOf(choice)) {
    OnSlotChanged(*s, choice.doc, SlotChange::LoadFile);
  }
  UpdateAllLoadFileButtons();
}

ImageSlot YAccSourceImageDlg::SourceSlotIds() {
  ImageSlot s;
  s.thumb = opctl::kSourceThumb, s.combo = opctl::kSourceList, s.make = opctl::kSourceNew;
  s.open = opctl::kSourceOpen, s.prev = opctl::kSourcePrev, s.next = opctl::kSourceNext;
  s.loadPrev = kLoadPrevFile, s.loadNext = kLoadNextFile;
  return s;
}

ImageSlot YAccSourceImageDlg::LowerDestinationSlotIds() {
  ImageSlot s;
  s.thumb = 1301, s.combo = 2167, s.make = 1297, s.open = 1298, s.prev = 1299, s.next = 1300;
  s.frontAfterStep = s.frontAfterChoice = true;
  return s;
}

void YAccSourceImageDlg::OnNotice(ui::Event& e) {
  if (e.origin != ui::Origin::User) return;
  // Another user notice clears the flag, so it stands only for the latest action. The copy is of
  // use only if taken while m_Source still holds the former choice.
  m_ListChoice = e.id == opctl::kSourceList && e.notice == ui::Notice::SelChanged;
  if (m_ListChoice) m_Kept = m_Source;
}

YAccSourceImageDlg::SourceClash YAccSourceImageDlg::CheckSourceClash(YAccImgDoc* former) {
  const bool list = m_ListChoice;
  // The flag serves one check, so a later change by button is not taken for a list choice.
  m_ListChoice = false;
  YAccImgDoc* doc = m_Source.doc;
  YAccImgDoc* dst = m_Destination.doc;
  // With a grey destination, a colour source chosen in the list is refused, while the same source
  // reached by a button returns EmptyDestination. The destination's own document is refused either
  // way.
  if (doc == nullptr || dst == nullptr || (doc->IsGrey() == dst->IsGrey() && doc != dst)) return SourceClash::None;
  if (!list && doc != dst) return SourceClash::EmptyDestination;
  // The kept copy also restores a chosen region, but it counts only if it belongs to the former
  // document. Otherwise the choice is rebuilt with that document's whole image.
  m_Source = m_Kept.doc == former
                 ? m_Kept
                 : ImageChoice{former, ImageDocIndex(m_App, former), former ? former->GetImage() : nullptr, kAnyImage};
  m_Source.filter = kAnyImage;
  DrawThumbnail(false);
  FillSlotLists();
  return SourceClash::Refused;
}

void YAccSourceImageDlg::UpdateLoadFileButtons(const ImageChoice& choice, ui::CtrlId prevId, ui::CtrlId nextId) {
  // A closed or missing document yields two empty names, which disable both buttons and leave the
  // tool-tips without a file name.
  const bool open = choice.doc != nullptr && IsImageDocOpen(m_App, choice.doc);
  const std::string nextName = open ? choice.doc->GetNextFileName() : std::string();
  const std::string prevName = open ? choice.doc->GetPreviousFileName() : std::string();
  if (ui::Control* c = nextId ? Find(nextId) : nullptr) {
    AddToolTip(nextId, nextName.empty() ? "Load Next File" : "Load Next File (" + nextName + ")");
    c->Enable(!nextName.empty());
  }
  if (ui::Control* c = prevId ? Find(prevId) : nullptr) {
    AddToolTip(prevId, prevName.empty() ? "Load Previous File" : "Load Previous File (" + prevName + ")");
    c->Enable(!prevName.empty());
  }
}

void YAccSourceImageDlg::UpdateAllLoadFileButtons() {
  UpdateLoadFileButtons(m_Source, kLoadPrevFile, kLoadNextFile);
  for (auto& s : m_Slots)
    if (s->loadNext || s->loadPrev) UpdateLoadFileButtons(*s->choice, s->loadPrev, s->loadNext);
}

}  // namespace lumarix::frontend
