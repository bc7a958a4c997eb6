/*
 * Unrolls a ring, or a wedge of one, from the source image into a straight destination image. The
 * shape lives in m_Ring and is kept in step with six edits: ApplyRingEdits carries the edits into
 * the ring, UpdateRingEdits the ring into the edits. Execute turns the six values into two maps
 * and warps the source through them. m_RingChanged decides what goes into the scripts: the maps
 * and the warp when it is set, the warp alone otherwise. The ring is attached to a world shared
 * through the application, from construction or Show until the dialog closes.
 */
#include "dialogs/YAccRingWarpDlg.h"

#include <cmath>
#include <cstdio>

#include "YImage.h"
#include "YUnits.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/DocumentLinks.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

using namespace opchoice;
using RingDlg = YAccRingWarpDlg;

namespace {

// The order is shared: kSpins, the ranges and values in OnInitDialog, the values in
// UpdateRingEdits and the index the handlers capture all follow it, so an entry cannot be moved
// here alone.
constexpr ui::CtrlId kRingWarpEdits[6] = {RingDlg::kCenterX,   RingDlg::kCenterY,  RingDlg::kMinRadius,
                                          RingDlg::kMaxRadius, RingDlg::kMinAngle, RingDlg::kMaxAngle};
constexpr ui::CtrlId kSpins[6] = {RingDlg::kSpinCenterX,   RingDlg::kSpinCenterY,  RingDlg::kSpinMinRadius,
                                  RingDlg::kSpinMaxRadius, RingDlg::kSpinMinAngle, RingDlg::kSpinMaxAngle};
constexpr float kRingWarpPi = 3.14159265358979f;

ImageSlot DestIds() {
  ImageSlot s;
  s.thumb = opctl::kDestThumb, s.combo = opctl::kDestList, s.make = opctl::kDestNew, s.open = opctl::kDestOpen;
  s.prev = opctl::kDestPrev, s.next = opctl::kDestNext;
  return s;
}

ui::DialogTemplate RingWarpTemplate() {
  using ui::Kind;
  ui::DialogTemplate t{513, "Ring Warp", {0, 0, 340, 196}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  AddSlotBlock(r, "Source Image", 6, 4, 160, YAccSourceImageDlg::SourceSlotIds());
  AddSlotBlock(r, "Destination Image", 172, 4, 160, DestIds());
  r.push_back(
      {RingDlg::kResize, Kind::Button, "Resize", {177, 51, 40, 14}});  // under the buttons, clear of the thumbnail
  r.push_back({0, Kind::Group, "Wedge Position", {6, 82, 230, 90}});
  const char* labels[6] = {"Center X", "Center Y", "Min Radius", "Max Radius", "Min Angle", "Max Angle"};
  for (int i = 0; i < 6; ++i) {
    const int x = 12 + (i % 2) * 112, y = 96 + (i / 2) * 18;
    r.push_back({0, Kind::Static, labels[i], {x, y + 2, 40, 8}});
    r.push_back({kRingWarpEdits[i], Kind::Edit, "", {x + 42, y, 44, 12}, ui::kStyleRight});
    ui::ControlTemplate spin{kSpins[i], Kind::Spin, "", {x + 86, y, 10, 12}};
    spin.buddy = kRingWarpEdits[i];
    r.push_back(spin);
  }
  r.push_back({RingDlg::kReset, Kind::Button, "Reset", {12, 152, 40, 14}});
  r.push_back({RingDlg::kFullCircle, Kind::Check, "Full Circle", {60, 154, 60, 10}});
  r.push_back({0, Kind::Group, "Dragging Mode", {242, 82, 90, 44}});
  r.push_back({RingDlg::kStandard, Kind::Radio, "Standard", {248, 96, 60, 10}, ui::kStyleGroup});
  r.push_back({RingDlg::kEdges, Kind::Radio, "Edges", {248, 110, 60, 10}});
  r.push_back({opctl::kExecute, Kind::Button, "Execute", {6, 176, 50, 14}});
  r.push_back({opctl::kClose, Kind::Button, "Close", {282, 176, 50, 14}});
  return t;
}

}  // namespace

YAccRingWarpDlg::YAccRingWarpDlg(YAccApp& app)
    : YAccSourceImageDlg(app, RingWarpTemplate(), "Ring Warp", kAnyImage, kAnyImage), m_Ring(0, 0, 1.0f, 0, 0, 1) {
  m_Ring.SetDragable(1, 0);
  m_Ring.SetResizable(1, 0);
  m_Ring.SetRotatable(1, 0);
  // Has to agree with OnInitDialog, which checks Edges and clears Standard; the radio handler
  // below also maps Edges to Y_DRAG_BY_POINTS.
  m_Ring.SetDraggingMode(Y_DRAG_BY_POINTS);
  m_Ring.Attach(RingWorld());
  m_Attached = true;
  for (int i = 0; i < 6; ++i) {
    On(kRingWarpEdits[i], ui::Notice::Changed, [this, i](ui::Event&) { OnEdit(i); });
    On(kSpins[i], ui::Notice::DeltaPos,
       [this, i](ui::Event& e) { m_Spins[static_cast<std::size_t>(i)].OnDeltaPos(e.delta); });
  }
  On(kFullCircle, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    const bool full = Ctrl(kFullCircle).Check() != 0;
    Ctrl(kMinAngle).Enable(!full);
    Ctrl(kMaxAngle).Enable(!full);
    // The edits go into the ring first, then the ring back into the edits, so the angle edits show
    // what the ring made of the change. With Full Circle on, ApplyRingEdits does not read them.
    ApplyRingEdits();
    UpdateRingEdits();
  });
  On(kReset, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    ResetRing();
    UpdateRingEdits();
    RefreshDocument(m_Source.doc);
  });
  for (ui::CtrlId id : {ui::CtrlId(kStandard), ui::CtrlId(kEdges)})
    On(id, ui::Notice::Clicked, [this, id](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      m_Ring.SetDraggingMode(id == kStandard ? Y_DRAG_CENTERED : Y_DRAG_BY_POINTS);
      RefreshDocument(m_Source.doc);
    });
  On(kResize, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    OnResize();
  });
  // After the base's New: the new destination takes the unrolled size.
  On(opctl::kDestNew, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    if (m_Destination.doc == nullptr || m_Destination.doc == m_DestBeforeNew) return;
    int w = 0, h = 0;
    UnrolledSize(w, h);
    if (w > 0 && h > 0 && m_Destination.image != nullptr &&
        (m_Destination.image->GetWidth() != w || m_Destination.image->GetHeight() != h)) {
      RecordImageSetSize(m_App, m_Destination.image, w, h);
      m_Destination.doc->ImageSizeChanged();
      DrawThumbnail(true);
    }
  });
  RefreshImageViewTools(app);
  app.links.ownedViewTools->ringWarp = this;
  m_ViewTools = app.links.ownedViewTools;
}

YAccRingWarpDlg::~YAccRingWarpDlg() {
  // The application may be going: its tool list is reached only while it lives.
  if (auto tools = m_ViewTools.lock(); tools && tools->ringWarp == this) tools->ringWarp = nullptr;
  if (m_Attached) m_Ring.Detach();
}

void YAccRingWarpDlg::Show() {
  if (!m_Attached) {  // shown again after Close
    m_Ring.Attach(RingWorld());
    m_Attached = true;
  }
  YAccSourceImageDlg::Show();
}

// The world is made on first use and kept by the application, with m_World as the dialog's own
// share. That share keeps the ring's parent alive until the destructor has detached the ring, even
// if the application lets go first.
YShape* YAccRingWarpDlg::RingWorld() {
  if (!m_App.ringWorld) m_App.ringWorld = std::make_shared<YWorldShape>();
  m_World = m_App.ringWorld;
  return m_World.get();
}

void YAccRingWarpDlg::OnInitDialog() {
  YAccSourceImageDlg::OnInitDialog();
  SetDefaultId(opctl::kExecute);
  const float ranges[6][2] = {{0, 32767},      {0, 32767},      {-32767, 32767},
                              {-32767, 32767}, {-32767, 32767}, {-32767, 32767}};
  const YWedge& w = m_Ring.GetWedge();
  const float values[6] = {w.GetCenterX(),           w.GetCenterY(),  w.GetInnerDiameter() / 2,
                           w.GetOuterDiameter() / 2, w.GetOrgAngle(), w.GetOrgAngle() + w.GetAmplitude()};
  for (int i = 0; i < 6; ++i) {
    ui::Control& edit = Ctrl(kRingWarpEdits[i]);
    // Takes backspace (8), digits and a first minus or point, so 12.5 accepts no second point.
    // OnEdit deals with texts that are not numbers yet.
    edit.SetCharFilter([](ui::Control& c, char32_t ch) {
      if (ch == 8 || (ch >= '0' && ch <= '9')) return true;
      if ((ch == '-' || ch == '.') && c.Text().find(static_cast<char>(ch)) == std::string::npos) return true;
      ErrorBeep();
      return false;
    });
    SpinBuddy buddy{[&edit] { return edit.Text(); }, [&edit](const std::string& t) { edit.SetText(t); }};
    m_Spins[static_cast<std::size_t>(i)].Init(buddy, ranges[i][0], ranges[i][1], 2, -1, values[i]);
  }
  Ctrl(kStandard).SetCheck(0);
  Ctrl(kEdges).SetCheck(1);
  // Set only after the loop: until then OnEdit does not apply texts written while the spins are
  // set up, when some of the six values are still missing.
  m_Ready = true;
  UpdateEnabling();
}

// Width is the length of the arc halfway between the two radii, height the distance between them.
// Radii of 37.5 and 75 over half a turn give 3.14159 * 112.5 / 2 = 176.7, cut to 176, and 37.5,
// cut to 37. The absolute values allow for a negative amplitude or swapped radii. A ring less than
// one pixel broad gives a height of 0.
void YAccRingWarpDlg::UnrolledSize(int& width, int& height) const {
  const YWedge& w = m_Ring.GetWedge();
  const float rin = w.GetInnerRadius(), rout = w.GetOuterRadius();
  const float a = YToRadians(w.GetAmplitude());
  width = std::abs(static_cast<int>(a * (rin + rout) / 2));
  height = std::abs(static_cast<int>(rout - rin));
}

// Centres a ring whose inner diameter is a quarter of the image's shorter side and whose breadth
// is an eighth. At 400 x 300 the centre is 200, 150, the inner radius 37.5 and the outer one 75.
// Without a source the ring stays as it is. The edits are not touched, so callers follow up with
// UpdateRingEdits.
void YAccRingWarpDlg::ResetRing() {
  if (m_Source.image == nullptr) return;
  const int w = m_Source.image->GetWidth(), h = m_Source.image->GetHeight();
  const float m = static_cast<float>(std::min(w, h));
  const YPoint c(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f);
  if (Ctrl(kFullCircle).Check()) {
    m_Ring.Set(c, m * 0.25f, m * 0.125f, 0.0f, 1);
  } else {
    m_Ring.Set(c, m * 0.25f, m * 0.125f, 0.0f, YFromRadians(kRingWarpPi));
  }
}

void YAccRingWarpDlg::UpdateRingEdits() {
  const YWedge& w = m_Ring.GetWedge();
  const float values[6] = {w.GetCenterX(),           w.GetCenterY(),  w.GetInnerDiameter() / 2,
                           w.GetOuterDiameter() / 2, w.GetOrgAngle(), w.GetOrgAngle() + w.GetAmplitude()};
  // Setting a spin can change its edit and so call OnEdit, which would apply a mix of old and new
  // values to the ring; m_Writing stops it before that.
  m_Writing = true;
  for (int i = 0; i < 6; ++i) m_Spins[static_cast<std::size_t>(i)].SetValue(values[i], 1);
  m_Writing = false;
  RefreshDocument(m_Source.doc);
}

// The ring is set by inner diameter and breadth, while the edits hold radii: 50 and 100 become 100
// and 50. Likewise the angles 30 and 120 become a start of 30 and an amplitude of 90. Full Circle
// starts at 0 and passes the integer 1 in place of an amplitude.
void YAccRingWarpDlg::ApplyRingEdits() {
  const float cx = Value(kCx), cy = Value(kCy), minR = Value(kMinR), maxR = Value(kMaxR);
  const YPoint c(cx, cy);
  if (Ctrl(kFullCircle).Check()) {
    m_Ring.Set(c, 2 * minR, maxR - minR, 0.0f, 1);
  } else {
    m_Ring.Set(c, 2 * minR, maxR - minR, Value(kMinA), Value(kMaxA) - Value(kMinA));
  }
  RefreshDocument(m_Source.doc);
}

void YAccRingWarpDlg::OnEdit(int value) {
  // Comes before the early return, so texts the dialog writes itself, after a reset for instance,
  // also make the next Execute record the maps again.
  m_RingChanged = true;
  if (!m_Ready || m_Writing) return;
  float v = 0;
  // An empty or unfinished number leaves the ring alone. The spin takes the new number before
  // ApplyRingEdits reads the six values.
  if (std::sscanf(Ctrl(kRingWarpEdits[value]).Text().c_str(), "%f", &v) != 1) return;
  m_Spins[static_cast<std::size_t>(value)].SetValue(v, 0);
  ApplyRingEdits();
}

void YAccRingWarpDlg::OnResize() {
  if (m_Destination.doc == nullptr || m_Destination.image == nullptr) return;
  int w = 0, h = 0;
  UnrolledSize(w, h);
  RecordImageSetSize(m_App, m_Destination.image, w, h);
  m_Destination.doc->ImageSizeChanged();
  m_Destination.doc->ClearImage();
  m_RingChanged = true;
  DrawThumbnail(true);
}

void YAccRingWarpDlg::UpdateEnabling() {
  if (!m_Ready || m_App.Closing()) return;
  Ctrl(kResize).Enable(m_Destination.doc != nullptr);
  Ctrl(kReset).Enable(m_Source.doc != nullptr);
  Ctrl(opctl::kDestNew).Enable(m_Source.doc != nullptr);
}

void YAccRingWarpDlg::RingDisplay(YAccImgDoc* doc, int on) {
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  doc->SetRingWarpDisplay(on);
  doc->RefreshViews();
}

void YAccRingWarpDlg::OnNotice(ui::Event& e) {
  YAccSourceImageDlg::OnNotice(e);
  if (e.origin == ui::Origin::User && e.id == opctl::kDestNew && e.notice == ui::Notice::Clicked)
    m_DestBeforeNew = m_Destination.doc;
}

void YAccRingWarpDlg::OnSourceChanged(YAccImgDoc* former) {
  // An emptied destination gets the filter for all kinds back, and the lines below narrow it to
  // the new source's kind. On refusal nothing here changes.
  switch (CheckSourceClash(former)) {
    case SourceClash::Refused: return;
    case SourceClash::EmptyDestination:
      m_Destination = ImageChoice{nullptr, -1, nullptr, kAnyImage};
      DrawThumbnail(true);
      break;
    case SourceClash::None: break;
  }
  YAccImgDoc* doc = m_Source.doc;
  if (doc != nullptr) m_Destination.filter = doc->IsGrey() ? kGreyImages : kColourImages;
  if (doc != former) {
    RingDisplay(former, 0);
    if (doc != nullptr) {
      // A region chosen in the list: the ring works on the whole image.
      m_Source.image = doc->GetImage();
      ResetRing();
      UpdateRingEdits();
      RingDisplay(doc, 1);
    }
  }
  FillSlotLists();
  UpdateAllLoadFileButtons();
  UpdateEnabling();
}

void YAccRingWarpDlg::OnDestinationChanged(YAccImgDoc* former) {
  // Source and destination may not be one document. The former destination is put back with its
  // whole image, or with none if there was no former one; the filter is kept and m_RingChanged
  // stays as it was.
  if (m_Destination.doc != nullptr && m_Destination.doc == m_Source.doc) {
    m_Destination =
        ImageChoice{former, ImageDocIndex(m_App, former), former ? former->GetImage() : nullptr, m_Destination.filter};
    DrawThumbnail(true);
    FillSlotLists();
    return;
  }
  // A new destination needs its maps computed again in the scripts.
  if (m_Destination.doc != former) m_RingChanged = true;
  UpdateEnabling();
}

void YAccRingWarpDlg::OnSourceFileLoaded() {
  ResetRing();
  UpdateRingEdits();
  RingDisplay(m_Source.doc, 1);
}

void YAccRingWarpDlg::RecomputePreview() {
  if (IsActive() && m_Source.doc != nullptr) RingDisplay(m_Source.doc, 1);
}

void YAccRingWarpDlg::UpdateImageLists() {
  if (!m_Ready) return;
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_Source.doc == nullptr) m_Destination.filter = kAnyImage;
  ValidateImageSelection(m_App, m_Destination, Find(opctl::kDestThumb));
  FillSlotLists();
  if (m_Destination.doc != nullptr && m_Destination.doc == m_App.openDocs.currentImage) DrawThumbnail(true);
  UpdateAllLoadFileButtons();
  UpdateEnabling();
}

void YAccRingWarpDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Ready) return;
  if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetRingWarpDisplay(1);
  if (m_Source.doc != nullptr && m_Source.doc == modified) DrawThumbnail(false);
  if (m_Destination.doc != nullptr && m_Destination.doc == modified) DrawThumbnail(true);
}

// Leaves m_Attached false, which tells Show to attach the ring again and the destructor not to
// detach it a second time.
void YAccRingWarpDlg::OnCloseDialog() {
  RingDisplay(m_Source.doc, 0);
  if (m_Attached) {
    m_Ring.Detach();
    m_Attached = false;
  }
}

void YAccRingWarpDlg::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  if (m_Source.doc->IsGrey() != m_Destination.doc->IsGrey()) {
    ErrorBox("Error while initializing operation !", "Source and destination image must be of same type !");
    return;
  }
  const int W = m_Destination.image->GetWidth(), H = m_Destination.image->GetHeight();
  // Maps of another size than those the scripts computed last are computed again.
  if (W != m_MapWidth || H != m_MapHeight) m_RingChanged = true;
  // The maps have the destination's size. A width or height of 0 is raised to 1, so no map is
  // created with an empty side.
  YImageBW16 warpX(W > 0 ? W : 1, H > 0 ? H : 1), warpY(W > 0 ? W : 1, H > 0 ? H : 1);
  const float cx = Value(kCx), cy = Value(kCy), minR = Value(kMinR), maxR = Value(kMaxR);
  const float minA = Value(kMinA), maxA = Value(kMaxA);
  auto warp = [&] {
    if (auto* s = dynamic_cast<YROIBW8*>(m_Source.image)) {
      ImgWarp(s, dynamic_cast<YROIBW8*>(m_Destination.image), &warpX, &warpY, 0, 0);
    } else if (auto* c = dynamic_cast<YROIC24*>(m_Source.image)) {
      ImgWarp(c, dynamic_cast<YROIC24*>(m_Destination.image), &warpX, &warpY, 0, 0);
    }
  };
  const bool full = m_RingChanged;
  if (full) {
    StartTiming();
    // H goes with the radii and W with the angles, as in UnrolledSize, where the height is the
    // ring's breadth and the width its arc length.
    ImgSetCircleWarp(cx, cy, H, minR, maxR, W, minA, maxA, &warpX, &warpY);
    if (YGetError() == 0) warp();
    StopTiming("ImgSetCircleWarp + ImgWarp");
    // A failure returns with m_RingChanged still set, so the next Execute computes the maps under
    // timing again and records them once it succeeds.
    if (LibraryFailed("Error while performing ImgSetCircleWarp !")) return;
  } else {
    // warpX and warpY are local and gone after each Execute, so they are filled here too, outside
    // the timing. The scripts have their own WarpX and WarpY from an earlier run, so only the warp
    // is recorded.
    ImgSetCircleWarp(cx, cy, H, minR, maxR, W, minA, maxA, &warpX, &warpY);
    StartTiming();
    warp();
    StopTiming("ImgWarp");
    if (LibraryFailed("Error while performing ImgWarp !")) return;
  }
  const Code src{SourceName()}, dst{DestinationName()};
  if (full) {
    m_App.Declare(CppDecl::WarpImages, VbDecl::WarpImages);
    // Both scripts size the maps as the destination, by its width and
    // height (the module's images have no SetSize from another image, and
    // SameSize only compares).
    for (const char* map : {"WarpX", "WarpY"})
      m_App.Record(RecordedCall<"%s.SetSize(%d, %d)", "%s.SetSize %d, %d">(Code{map}, W, H));
    auto d = [](float v) { return static_cast<double>(v); };
    m_App.Record(
        RecordedCall<"ImgSetCircleWarp(%.2ff, %.2ff, %d, %.2ff, %.2ff, %d, %.2ff, %.2ff, &WarpX, &WarpY)",
                     "OrvaMain1.SetCircleWarp %.2f, %.2f, %d, %.2f, %.2f, %d, %.2f, %.2f, WarpX.Object, WarpY.Object">(
            d(cx), d(cy), H, d(minR), d(maxR), W, d(minA), d(maxA)));
    m_MapWidth = W;
    m_MapHeight = H;
  }
  // The library's warp takes the two shifts.
  m_App.Record(RecordedCall<"ImgWarp(&%s, &%s, &WarpX, &WarpY, 0, 0)",
                            "OrvaMain1.Warp %s.Object, %s.Object, WarpX.Object, WarpY.Object, 0, 0">(src, dst));
  m_App.SetWorkspaceModified(1);
  // Marked modified and announced like every other operation's destination.
  RefreshDestination();
  // Cleared only at the end; from now on a run records the warp alone until the ring, the
  // destination or its size changes.
  m_RingChanged = false;
}

}  // namespace lumarix::frontend
