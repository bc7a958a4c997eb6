/*
 * Registers one image onto another by pivot points, as a live preview and, on Execute, for good.
 * Typed edits, drags in the image views and resets meet in two shared arrays, m_Src and m_Dst.
 * UpdatePreview passes them to the library with one of two images the dialog owns as the target,
 * and that image is lent to the destination document for display. Execute makes the same call into
 * the destination itself, then records it. Source and destination must both be grey or both be
 * colour.
 */
#include "dialogs/YAccRegisterDlg.h"

#include <cstdio>

#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/DocumentLinks.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace opchoice;
using RegDlg = YAccRegisterDlg;

namespace {

// Index i here is index i of m_Src: even entries are X, odd ones Y. The control ids run X0, X1,
// X2, Y0, Y1, Y2 instead, so a coordinate is found through this table, not by arithmetic on the
// id.
constexpr ui::CtrlId kSrcEdits[6] = {RegDlg::kSrcX0, RegDlg::kSrcY0, RegDlg::kSrcX1,
                                     RegDlg::kSrcY1, RegDlg::kSrcX2, RegDlg::kSrcY2};
constexpr ui::CtrlId kDstEdits[6] = {RegDlg::kDstX0, RegDlg::kDstY0, RegDlg::kDstX1,
                                     RegDlg::kDstY1, RegDlg::kDstX2, RegDlg::kDstY2};


// A pivot takes one column with X above Y: for i = 3, Y1, col and row are both 1, so with x = 6
// the label stands at 63, 112 and the edit at 74, 110.
void PivotEdits(std::vector<ui::ControlTemplate>& r, const char* label, int x, const ui::CtrlId (&ids)[6]) {
  using ui::Kind;
  r.push_back({0, Kind::Group, label, {x, 82, 160, 52}});
  const char* names[6] = {"X0", "Y0", "X1", "Y1", "X2", "Y2"};
  for (int i = 0; i < 6; ++i) {
    const int col = i / 2, row = i % 2;
    r.push_back({0, Kind::Static, names[i], {x + 5 + col * 52, 96 + row * 16, 10, 8}});
    r.push_back({ids[i], Kind::Edit, "", {x + 16 + col * 52, 94 + row * 16, 36, 12}, ui::kStyleRight});
  }
}

ui::DialogTemplate RegisterTemplate() {
  using ui::Kind;
  ui::DialogTemplate t{503, "Register", {0, 0, 340, 190}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  AddSlotBlock(r, "Source Image", 6, 4, 160, YAccSourceImageDlg::SourceSlotIds());
  AddSlotBlock(r, "Destination Image", 172, 4, 160, YAccSourceImageDlg::LowerDestinationSlotIds());
  PivotEdits(r, "Source Pivots", 6, kSrcEdits);
  PivotEdits(r, "Destination Pivots", 172, kDstEdits);
  r.push_back({RegDlg::kTwoPivots, Kind::Radio, "Two Pivots", {6, 140, 60, 10}, ui::kStyleGroup});
  r.push_back({RegDlg::kThreePivots, Kind::Radio, "Three Pivots", {6, 152, 60, 10}});
  r.push_back({RegDlg::kAllowScaling, Kind::Check, "Allow Scaling", {70, 140, 60, 10}});
  r.push_back({0, Kind::Static, "Interpolation bits", {140, 141, 60, 8}});
  r.push_back({RegDlg::kInterpolation, Kind::Combo, "", {200, 139, 30, 50}, ui::kStyleDropDownList});
  r.push_back({RegDlg::kResetPivots, Kind::Button, "Reset Pivots", {250, 138, 60, 14}});
  r.push_back({opctl::kExecute, Kind::Button, "Execute", {6, 170, 50, 14}});
  r.push_back({opctl::kClose, Kind::Button, "Close", {282, 170, 50, 14}});
  return t;
}

// Lets through backspace (8), digits, and a minus sign or point that the text does not hold yet:
// with 1.5 in the edit, a second point beeps and is dropped. A lone minus still gets in, so
// OnPivotEdit has to cope with texts that are not numbers yet.
void FloatOnly(ui::Control& edit) {
  edit.SetCharFilter([](ui::Control& c, char32_t ch) {
    if (ch == 8 || (ch >= '0' && ch <= '9')) return true;
    const std::string text = c.Text();
    if ((ch == '-' || ch == '.') && text.find(static_cast<char>(ch)) == std::string::npos) return true;
    ErrorBeep();
    return false;
  });
}

// The library call for the pivots: three pairs, or two with the scaling flag.
template <class Src, class Dst>
void RegisterByPivots(Src* src, Dst* dst, const float* s, const float* d, bool threePivots, int bits, int scaling) {
  // s and d are read as X, Y pairs, and the source points go before the destination points. The
  // three-pair call has no scaling flag; OnModeChanged disables the check box in that mode.
  if (threePivots) {
    ImgRegister(src, dst, s[0], s[1], s[2], s[3], s[4], s[5], d[0], d[1], d[2], d[3], d[4], d[5], bits);
  } else {
    ImgRegister(src, dst, s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3], bits, scaling);
  }
}

// Puts the first pivot at the centre, the second three quarters of the way to the right edge and
// the third as far towards the top. For 400 x 300 that gives 200, 150, then 350, 150, then 200,
// 37.5. The halves are integer divisions, so a width of 401 also gives 200.
void HalfPivots(float* p, int width, int height) {
  const int w = width / 2, h = height / 2;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  p[0] = fw, p[1] = fh;
  p[2] = fw + 0.75f * fw, p[3] = fh;
  p[4] = fw, p[5] = fh - 0.75f * fh;
}

}  // namespace

YAccRegisterDlg::YAccRegisterDlg(YAccApp& app)
    : YAccSourceImageDlg(app, RegisterTemplate(), "Register", kAnyImage, kAnyImage),
      m_PreviewBW8(std::make_unique<YImageBW8>(512, 512)),
      m_PreviewC24(std::make_unique<YImageC24>(512, 512)) {
  m_DestSlot = &AddSlot(m_Destination, YAccSourceImageDlg::LowerDestinationSlotIds());
  for (ui::CtrlId id : kSrcEdits) On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnPivotEdit(id); });
  for (ui::CtrlId id : kDstEdits) On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnPivotEdit(id); });
  for (ui::CtrlId id : {ui::CtrlId(kTwoPivots), ui::CtrlId(kThreePivots)})
    On(id, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      OnModeChanged();
    });
  On(kAllowScaling, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    UpdatePreview();
  });
  On(kInterpolation, ui::Notice::SelChanged, [this](ui::Event&) {
    const int sel = Ctrl(kInterpolation).Sel();
    // List positions stand for the items OnInitDialog adds: 0, 4 and 8, in that order. No
    // selection also gives 0. A change to the items must be made here as well.
    m_Bits = sel == 1 ? 4 : sel == 2 ? 8 : 0;
    UpdatePreview();
  });
  On(kResetPivots, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    ResetPivots();
  });
  RefreshImageViewTools(app);
  app.links.ownedViewTools->registerDialog = this;
  m_ViewTools = app.links.ownedViewTools;
}

YAccRegisterDlg::~YAccRegisterDlg() {
  // The application may be going: its tool list is reached only while it lives.
  if (auto tools = m_ViewTools.lock(); tools && tools->registerDialog == this) tools->registerDialog = nullptr;
}

// m_Mode is not reset here: the radios and the enabled edits are set from it. m_Bits is set along
// with the list so that both say 0. m_Ready comes last, as UpdateImageLists and RedrawThumbnails
// do nothing until then.
void YAccRegisterDlg::OnInitDialog() {
  YAccSourceImageDlg::OnInitDialog();
  SetDefaultId(opctl::kExecute);
  m_Writing = false;
  ui::Control& bits = Ctrl(kInterpolation);
  bits.ClearItems();
  for (const char* item : {"0", "4", "8"}) bits.AddItem(item);
  bits.SetSel(0);
  m_Bits = 0;
  for (ui::CtrlId id : kSrcEdits) FloatOnly(Ctrl(id));
  for (ui::CtrlId id : kDstEdits) FloatOnly(Ctrl(id));
  Ctrl(kTwoPivots).SetCheck(m_Mode == 0);
  Ctrl(kThreePivots).SetCheck(m_Mode == 1);
  for (ui::CtrlId id : {kSrcX2, kSrcY2, kDstX2, kDstY2}) Ctrl(id).Enable(m_Mode == 1);
  Ctrl(kAllowScaling).Enable(m_Mode == 0);
  m_Ready = true;
}

// Hands out a raw pointer to an image the dialog still owns. A document given it through
// SetRegisterPreview has to be told to drop it before the dialog goes, which OnCloseDialog does.
YGenericROI* YAccRegisterDlg::PreviewImage(bool grey) {
  if (grey) return m_PreviewBW8.get();
  return m_PreviewC24.get();
}

// Brings the preview image to the destination's size first, because UpdatePreview writes into it.
// The six coordinates of an image that is not chosen become zero. The edits are filled last, from
// the finished arrays.
void YAccRegisterDlg::ResetPivots() {
  if (m_Destination.image != nullptr && m_Destination.doc != nullptr)
    PreviewImage(m_Destination.doc->IsGrey())
        ->SetSize(m_Destination.image->GetWidth(), m_Destination.image->GetHeight());
  if (m_Source.image != nullptr) {
    HalfPivots(m_Src, m_Source.image->GetWidth(), m_Source.image->GetHeight());
  } else {
    for (float& v : m_Src) v = 0;
  }
  if (m_Destination.image != nullptr) {
    HalfPivots(m_Dst, m_Destination.image->GetWidth(), m_Destination.image->GetHeight());
  } else {
    for (float& v : m_Dst) v = 0;
  }
  UpdatePreview();
  UpdatePivotEdits();
}

void YAccRegisterDlg::UpdatePivotEdits() {
  // Filling an edit raises Changed, and m_Writing makes OnPivotEdit ignore it. Otherwise the
  // rounded text would be read back: 120.26 is shown as 120.3, and the array would then hold 120.3
  // too.
  m_Writing = true;
  for (int i = 0; i < 6; ++i) {
    SetWindowTextFloat(Ctrl(kSrcEdits[i]), "%.1f", m_Src[i]);
    SetWindowTextFloat(Ctrl(kDstEdits[i]), "%.1f", m_Dst[i]);
  }
  m_Writing = false;
}

void YAccRegisterDlg::OnPivotEdit(ui::CtrlId id) {
  if (m_Writing) return;
  const std::string text = Ctrl(id).Text();
  if (text.empty()) return;
  float* target = nullptr;
  for (int i = 0; i < 6; ++i) {
    if (kSrcEdits[i] == id) target = &m_Src[i];
    if (kDstEdits[i] == id) target = &m_Dst[i];
  }
  float value = 0;
  // A text with no number in it yet, such as a lone minus, leaves the coordinate as it was. The
  // edits are not rewritten here, which would change the text while the user types.
  if (target != nullptr && std::sscanf(text.c_str(), "%f", &value) == 1) *target = value;
  UpdatePreview();
}

// Reads one radio and takes the other as its opposite. The third pair stays in the arrays in
// two-pivot mode, so going back to three finds it again unless a reset came between.
void YAccRegisterDlg::OnModeChanged() {
  m_Mode = Ctrl(kThreePivots).Check() ? 1 : 0;
  for (ui::CtrlId id : {kSrcX2, kSrcY2, kDstX2, kDstY2}) Ctrl(id).Enable(m_Mode == 1);
  Ctrl(kAllowScaling).Enable(m_Mode == 0);
  UpdatePreview();
}

void YAccRegisterDlg::UpdatePreview() {
  if (m_Source.doc == nullptr || m_Destination.doc == nullptr || m_Source.image == nullptr) return;
  // The preview leaves the library's error code as the last operation left it.
  const Y_ERRORS kept = YGetError();
  const float* s = m_Src;
  const float* d = m_Dst;
  const int scaling = Ctrl(kAllowScaling).Check() ? 1 : 0;
  auto run = [&](auto* src, auto* dst) { RegisterByPivots(src, dst, s, d, m_Mode == 1, m_Bits, scaling); };
  // The source's type picks the preview image here, while DisplaysOn picks it by the
  // destination's; the two agree as long as both images are of one kind.
  if (auto* src = dynamic_cast<YROIBW8*>(m_Source.image)) {
    run(src, m_PreviewBW8.get());
  } else if (auto* srcC = dynamic_cast<YROIC24*>(m_Source.image)) {
    run(srcC, m_PreviewC24.get());
  }
  YSetError(kept);
  RefreshDocument(m_Destination.doc);
  RefreshDocument(m_Source.doc);
}

// A drag writes straight into the arrays that Pivots returns, so only the preview and the texts
// have to follow.
void YAccRegisterDlg::PivotsDragged() {
  UpdatePreview();
  UpdatePivotEdits();
}

void YAccRegisterDlg::DisplaysOn() {
  if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc) && !m_Source.doc->GetRegisterDisplay())
    m_Source.doc->SetRegisterDisplay(1);
  if (m_Destination.doc != nullptr && IsImageDocOpen(m_App, m_Destination.doc)) {
    YGenericROI* preview = PreviewImage(m_Destination.doc->IsGrey());
    if (!m_Destination.doc->GetRegisterPreview()) m_Destination.doc->SetRegisterPreview(1, preview);
  }
}

void YAccRegisterDlg::RecomputePreview() {
  if (IsActive()) DisplaysOn();
  UpdatePreview();
}


void YAccRegisterDlg::OnSourceChanged(YAccImgDoc* former) {
  // A refused source returns before anything here is touched. When the clash empties the
  // destination, its preview is switched off first, because SetSlot then drops the document.
  switch (CheckSourceClash(former)) {
    case SourceClash::Refused: return;
    case SourceClash::EmptyDestination:
      if (m_Destination.doc->GetRegisterPreview()) m_Destination.doc->SetRegisterPreview(0, nullptr);
      SetSlot(*m_DestSlot, nullptr, nullptr);
      break;
    case SourceClash::None: break;
  }
  YAccImgDoc* doc = m_Source.doc;
  if (doc != nullptr) m_Destination.filter = doc->IsGrey() ? kGreyImages : kColourImages;
  if (doc != former) {
    if (former != nullptr && IsImageDocOpen(m_App, former)) former->SetRegisterDisplay(0);
    ResetPivots();
    if (doc != nullptr) doc->SetRegisterDisplay(1);
  }
  UpdatePivotEdits();
  FillSlotLists();
  UpdateAllLoadFileButtons();
}

// Restricts the destination slot alone, and only once there is a source: the document must be
// another one and of the same kind. doc is dereferenced in that case, so it must not be null;
// ChooseDest tests for that first.
bool YAccRegisterDlg::AcceptChoice(ImageSlot& slot, YAccImgDoc* doc) {
  if (&slot != m_DestSlot || m_Source.doc == nullptr) return true;
  return doc != m_Source.doc && doc->IsGrey() == m_Source.doc->IsGrey();
}

void YAccRegisterDlg::ChooseDest(YAccImgDoc* doc) {
  YAccImgDoc* former = m_Destination.doc;
  if (doc != nullptr && !AcceptChoice(*m_DestSlot, doc)) return;
  SetSlot(*m_DestSlot, doc, nullptr);
  OnSlotChanged(*m_DestSlot, former, SlotChange::List);
}

void YAccRegisterDlg::OnSlotChanged(ImageSlot& slot, YAccImgDoc* former, SlotChange how) {
  (void)how;
  if (&slot != m_DestSlot) return;
  YAccImgDoc* doc = m_Destination.doc;
  if (doc != former) {
    if (former != nullptr && IsImageDocOpen(m_App, former)) former->SetRegisterPreview(0, nullptr);
    // ResetPivots sizes the preview image before the document receives it. The preview run inside
    // it came before the display was on, so UpdatePreview is called once more.
    ResetPivots();
    if (doc != nullptr) doc->SetRegisterPreview(1, PreviewImage(doc->IsGrey()));
    UpdatePreview();
  }
  FillSlotLists();
}

void YAccRegisterDlg::UpdateImageLists() {
  if (m_App.Closing() || !m_Ready) return;
  // The validation below can change both choices. The old pointers serve for comparison only and
  // are not dereferenced, since those documents may be gone.
  YAccImgDoc* src = m_Source.doc;
  YAccImgDoc* dst = m_Destination.doc;
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_Source.doc == nullptr) m_Destination.filter = kAnyImage;
  ValidateSlots();
  if (m_Source.doc != src && m_Source.doc != nullptr) {
    ResetPivots();
    m_Source.doc->SetRegisterDisplay(1);
  }
  if (m_Destination.doc != dst && m_Destination.doc != nullptr) {
    ResetPivots();
    m_Destination.doc->SetRegisterPreview(1, PreviewImage(m_Destination.doc->IsGrey()));
  }
  FillSlotLists();
  UpdateAllLoadFileButtons();
}

// A modified source puts the pivots back to their default places, computed from its present size;
// a modified destination only gets its thumbnail drawn again.
void YAccRegisterDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Ready) return;
  if (m_Source.doc != nullptr && m_Source.doc == modified) {
    DrawThumbnail(false);
    ResetPivots();
  }
  if (m_Destination.doc != nullptr && m_Destination.doc == modified) DrawSlot(*m_DestSlot);
}

void YAccRegisterDlg::OnCloseDialog() {
  if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetRegisterDisplay(0);
  if (m_Destination.doc != nullptr && IsImageDocOpen(m_App, m_Destination.doc))
    m_Destination.doc->SetRegisterPreview(0, nullptr);
}

void YAccRegisterDlg::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  if (m_Source.doc->IsGrey() != m_Destination.doc->IsGrey()) {
    ErrorBox("Error while initializing operation !", "Source and destination image must be of same type !");
    return;
  }
  const float* s = m_Src;
  const float* d = m_Dst;
  const int scaling = Ctrl(kAllowScaling).Check() ? 1 : 0;
  auto run = [&](auto* src, auto* dst) { RegisterByPivots(src, dst, s, d, m_Mode == 1, m_Bits, scaling); };
  StartTiming();
  if (m_Source.doc->IsGrey()) {
    auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
    auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
    if (!src || !dst) return;
    run(src, dst);
  } else {
    auto* src = dynamic_cast<YROIC24*>(m_Source.image);
    auto* dst = dynamic_cast<YROIC24*>(m_Destination.image);
    if (!src || !dst) return;
    run(src, dst);
  }
  StopTiming("ImgRegister");
  const Y_ERRORS code = YGetError();
  // Codes from 1000 up end the operation here, so such a failure leaves no script line and does
  // not mark the destination as modified.
  if (static_cast<int>(code) >= 1000) {
    ErrorBox("Error while performing ScaleRotate !", YGetErrorText(code));
    return;
  }
  const Code a{SourceName()}, b{DestinationName()};
  auto f = [](float v) { return static_cast<double>(v); };
  const long long bits = m_Bits;
  if (m_Mode == 1) {
    // The control's Register method takes two pivot pairs only: the Visual
    // Basic script gets the call as a comment.
    m_App.Record(RecordedCall<
                 "ImgRegister(&%s, &%s, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %d)",
                 "' Three pivot pairs, no Visual Basic method: Register %s.Object, %s.Object, %.1f, %.1f, %.1f, %.1f, "
                 "%.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %d">(a, b, f(s[0]), f(s[1]), f(s[2]), f(s[3]),
                                                                       f(s[4]), f(s[5]), f(d[0]), f(d[1]), f(d[2]),
                                                                       f(d[3]), f(d[4]), f(d[5]), bits));
  } else if (scaling) {
    m_App.Record(
        RecordedCall<"ImgRegister(&%s, &%s, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %d, TRUE)",
                     "OrvaMain1.Register %s.Object, %s.Object, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, "
                     "%d, True">(a, b, f(s[0]), f(s[1]), f(s[2]), f(s[3]), f(d[0]), f(d[1]), f(d[2]), f(d[3]), bits));
  } else {
    // The library's two-pair form always takes the scaling flag.
    m_App.Record(
        RecordedCall<"ImgRegister(&%s, &%s, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %d, FALSE)",
                     "OrvaMain1.Register %s.Object, %s.Object, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, "
                     "%d, False">(a, b, f(s[0]), f(s[1]), f(s[2]), f(s[3]), f(d[0]), f(d[1]), f(d[2]), f(d[3]), bits));
  }
  m_App.SetWorkspaceModified(1);
  RefreshDocument(m_Source.doc);
  DrawThumbnail(false);
  YAccImgDoc* doc = m_Destination.doc;
  doc->RefreshViews();
  NotifyImageModified(m_App, doc);
  doc->SetModified();
  DrawSlot(*m_DestSlot);
}

}  // namespace lumarix::frontend
