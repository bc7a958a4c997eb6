/*
 * Builds and drives a dialog that runs ImgUniformize on grey images picked in four slots: source,
 * light reference, optional dark reference and destination. The constructor registers slots and
 * handlers, and OnInitDialog sets the starting values and then m_Ready, before which list and
 * thumbnail updates return at once. The choice of two references is read from its check box when
 * needed, whereas m_Follow records that the destination copies the source. Execute checks the
 * choices, calls the library, records the call and refreshes the destination document.
 */
#include "dialogs/YAccUniformizeDlg.h"

#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace opchoice;
using UniformizeDlg = YAccUniformizeDlg;

namespace {

// The template and the constructor both take the ids from here, so the controls that are drawn and
// the ones that are handled stay the same set.
ImageSlot LightIds() {
  ImageSlot s;
  s.thumb = UniformizeDlg::kLightThumb, s.combo = UniformizeDlg::kLightList, s.make = UniformizeDlg::kLightNew,
  s.open = UniformizeDlg::kLightOpen;
  s.prev = UniformizeDlg::kLightPrev, s.next = UniformizeDlg::kLightNext, s.loadPrev = UniformizeDlg::kLightLoadPrev,
  s.loadNext = UniformizeDlg::kLightLoadNext;
  s.severalFiles = true;
  return s;
}
ImageSlot DarkIds() {
  ImageSlot s;
  s.thumb = UniformizeDlg::kDarkThumb, s.combo = UniformizeDlg::kDarkList, s.make = UniformizeDlg::kDarkNew,
  s.open = UniformizeDlg::kDarkOpen;
  s.prev = UniformizeDlg::kDarkPrev, s.next = UniformizeDlg::kDarkNext, s.loadPrev = UniformizeDlg::kDarkLoadPrev,
  s.loadNext = UniformizeDlg::kDarkLoadNext;
  s.severalFiles = true;
  return s;
}

ui::DialogTemplate UniformizeTemplate() {
  using ui::Kind;
  ui::DialogTemplate t{464, "Uniformize", {0, 0, 340, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  AddSlotBlock(r, "Source Image", 6, 4, 160, YAccSourceImageDlg::SourceSlotIds());
  AddSlotBlock(r, "Light Reference Image", 172, 4, 160, LightIds());
  // The levels sit between the file buttons and the thumbnail.
  r.push_back({0, Kind::Static, "Light", {222, 64, 20, 8}});
  r.push_back({UniformizeDlg::kLightLevel, Kind::Edit, "", {243, 62, 22, 12}, ui::kStyleRight});
  AddSlotBlock(r, "Dark Reference Image", 172, 82, 160, DarkIds());
  r.push_back({0, Kind::Static, "Dark", {222, 142, 20, 8}});
  r.push_back({UniformizeDlg::kDarkLevel, Kind::Edit, "", {243, 140, 22, 12}, ui::kStyleRight});
  r.push_back({UniformizeDlg::kTwoReferences, Kind::Check, "Two Reference Images", {172, 160, 100, 10}});
  AddSlotBlock(r, "Destination Image", 6, 82, 160, YAccSourceImageDlg::LowerDestinationSlotIds());
  r.push_back({UniformizeDlg::kSameAsSource, Kind::Check, "Same as source image", {10, 142, 86, 10}});
  r.push_back({opctl::kExecute, Kind::Button, "Execute", {6, 180, 50, 14}});
  r.push_back({opctl::kClose, Kind::Button, "Close", {282, 180, 50, 14}, ui::kStyleDefault});
  return t;
}

// Digits only.
void DigitsOnly(ui::Control& edit) {
  // The filter returns true to let a character through. Code 8 is backspace, without which typed
  // digits could not be erased. The filter checks characters, not the value: the range is held by
  // ClampEditUInt.
  edit.SetCharFilter([](ui::Control&, char32_t c) {
    if (c == 8 || (c >= '0' && c <= '9')) return true;
    ErrorBeep();
    return false;
  });
}

// Enabled and disabled as a group with the second reference. The dark level edit is not among
// them, so it can be filled in beforehand.
constexpr ui::CtrlId kDarkControls[] = {
    UniformizeDlg::kDarkLoadNext, UniformizeDlg::kDarkLoadPrev, UniformizeDlg::kDarkPrev, UniformizeDlg::kDarkNext,
    UniformizeDlg::kDarkNew,      UniformizeDlg::kDarkOpen,     UniformizeDlg::kDarkList};
constexpr ui::CtrlId kDestControls[] = {UniformizeDlg::kDestPrev, UniformizeDlg::kDestNext, UniformizeDlg::kDestNew,
                                        UniformizeDlg::kDestOpen, UniformizeDlg::kDestList};

}  // namespace

YAccUniformizeDlg::YAccUniformizeDlg(YAccApp& app)
    : YAccSourceImageDlg(app, UniformizeTemplate(), "Uniformize", kGreyImages, kGreyImages) {
  m_Light.filter = m_Dark.filter = kGreyImages;
  // The slots' addresses are kept, so the objects AddSlot returns must stay in place as long as
  // the dialog lives.
  m_LightSlot = &AddSlot(m_Light, LightIds());
  m_DarkSlot = &AddSlot(m_Dark, DarkIds());
  m_DestSlot = &AddSlot(m_Destination, YAccSourceImageDlg::LowerDestinationSlotIds());
  // After the base's own handlers: a destination that follows the source
  // takes the new source, then every list is refilled.
  for (ui::CtrlId id : {opctl::kSourceNew, opctl::kSourceOpen, opctl::kSourcePrev, opctl::kSourceNext})
    On(id, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      if (m_Follow) FollowSource();
      FillSlotLists();
      UpdateAllLoadFileButtons();
    });
  On(kSameAsSource, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSameAsSource();
  });
  On(kTwoReferences, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    OnTwoReferences();
  });
  // Both levels are held to 0..255 as they change. The id is captured by value because the handler
  // outlives the loop.
  for (ui::CtrlId id : {ui::CtrlId(kLightLevel), ui::CtrlId(kDarkLevel)})
    On(id, ui::Notice::Changed, [this, id](ui::Event&) { ClampEditUInt(Ctrl(id), 0, 255); });
}

void YAccUniformizeDlg::OnInitDialog() {
  YAccSourceImageDlg::OnInitDialog();
  SetDefaultId(opctl::kClose);
  DigitsOnly(Ctrl(kLightLevel));
  DigitsOnly(Ctrl(kDarkLevel));
  Ctrl(kDarkLevel).SetText("0");
  Ctrl(kLightLevel).SetText("255");
  Ctrl(kTwoReferences).SetCheck(0);
  // The check box starts clear, so the dark controls start disabled to agree with it;
  // OnTwoReferences keeps the two in step afterwards.
  for (ui::CtrlId id : kDarkControls) Ctrl(id).Enable(false);
  // Set last, so that an update arriving during the set-up does not work on controls that have no
  // values yet.
  m_Ready = true;
}

// Copies document, entry and image together, because other methods read them separately. With no
// source chosen the destination becomes empty as well. While following, Execute passes the same
// image as source and destination.
void YAccUniformizeDlg::FollowSource() {
  m_Destination.doc = m_Source.doc;
  m_Destination.entry = m_Source.entry;
  m_Destination.image = m_Source.image;
  DrawSlot(*m_DestSlot);
}

void YAccUniformizeDlg::OnSameAsSource() {
  // The member is toggled and then written to the box, so m_Follow decides and the tick merely
  // shows it.
  m_Follow = !m_Follow;
  Ctrl(kSameAsSource).SetCheck(m_Follow ? 1 : 0);
  for (ui::CtrlId id : kDestControls) Ctrl(id).Enable(!m_Follow);
  // Switching off leaves the destination on the source's document until the user picks another
  // one.
  if (!m_Follow) return;
  FollowSource();
  FillSlotLists();
  if (m_Source.doc != nullptr) {
    ui::Control& list = Ctrl(kDestList);
    list.SetSel(list.FindStringExact(-1, ImageListText(*m_Source.doc)));
    ActivateDocFrame(*m_Source.doc);
  }
}

void YAccUniformizeDlg::OnTwoReferences() {
  const bool two = TwoReferences();
  for (ui::CtrlId id : kDarkControls) Ctrl(id).Enable(two);
  if (two) {
    // The loop has just enabled the dark file buttons along with the rest; this call has to come
    // after it to settle those two from the dark choice.
    UpdateLoadFileButtons(m_Dark, kDarkLoadPrev, kDarkLoadNext);
  }
}

void YAccUniformizeDlg::UpdateImageLists() {
  if (!m_Ready) return;
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  ValidateSlots();
  FillSlotLists();
  UpdateAllLoadFileButtons();
  // Comes after UpdateAllLoadFileButtons, so that its result cannot leave the dark file buttons
  // enabled while one reference is in use.
  if (!TwoReferences())
    for (ui::CtrlId id : {kDarkLoadPrev, kDarkLoadNext}) Ctrl(id).Enable(false);
}

void YAccUniformizeDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Ready) return;
  if (m_Source.doc != nullptr && m_Source.doc == modified) DrawThumbnail(false);
  if (m_Follow) FollowSource();
  // The null test keeps an empty slot from matching when modified is null too.
  for (ImageSlot* s : {m_LightSlot, m_DarkSlot, m_DestSlot})
    if (s->choice->doc != nullptr && s->choice->doc == modified) DrawSlot(*s);
}

void YAccUniformizeDlg::Execute() {
  const bool two = TwoReferences();
  if (!CheckSource() || !CheckChoice(m_Light, "You must select a source 2 image !!!")) return;
  if (two && !CheckChoice(m_Dark, "You must select a source 3 image !!!")) return;
  if (!CheckDestination()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  auto* light = dynamic_cast<YROIBW8*>(m_Light.image);
  auto* dark = dynamic_cast<YROIBW8*>(m_Dark.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  // A failed cast ends the call without a message. A null dark image is accepted as long as one
  // reference is used.
  if (!src || !light || !dst || (two && !dark)) return;
  MatchDestinationSize();
  // Clamped once more just before reading, so the casts to YBW8 below start from values in 0..255.
  ClampEditUInt(Ctrl(kLightLevel), 0, 255);
  ClampEditUInt(Ctrl(kDarkLevel), 0, 255);
  const int lightLevel = GetEditInt(Ctrl(kLightLevel).Text());
  const int darkLevel = GetEditInt(Ctrl(kDarkLevel).Text());
  const std::string s = opchoice::TitleOf(src), l = opchoice::TitleOf(light), d = opchoice::TitleOf(dst);
  StartTiming();
  if (!two) {
    ImgUniformize(src, static_cast<YBW8>(lightLevel), light, dst);
    StopTiming("ImgUniformize");
    // Leaving here keeps a failed call out of the script and leaves the workspace and destination
    // unmarked.
    if (LibraryFailed("Error while performing ImgUniformize !")) return;
    m_App.Record(
        RecordedCall<"ImgUniformize(&%s, %d, &%s, &%s)", "OrvaMain1.Uniformize1 %s.Object, %d, %s.Object, %s.Object">(
            Code{s}, lightLevel, Code{l}, Code{d}));
  } else {
    // Levels and references go in pairs, light before dark, and the recorded texts keep that
    // order.
    ImgUniformize(src, static_cast<YBW8>(lightLevel), light, static_cast<YBW8>(darkLevel), dark, dst);
    StopTiming("ImgUniformize");
    if (LibraryFailed("Error while performing ImgUniformize !")) return;
    m_App.Record(RecordedCall<"ImgUniformize(&%s, %d, &%s, %d, &%s, &%s)",
                              "OrvaMain1.Uniformize2 %s.Object, %d, %s.Object, %d, %s.Object, %s.Object">(
        Code{s}, lightLevel, Code{l}, darkLevel, Code{opchoice::TitleOf(dark)}, Code{d}));
  }
  m_App.SetWorkspaceModified(1);
  YAccImgDoc* doc = m_Destination.doc;
  doc->RefreshViews();
  NotifyImageModified(m_App, doc);
  doc->SetModified();
  DrawSlot(*m_DestSlot);
}

}  // namespace lumarix::frontend
