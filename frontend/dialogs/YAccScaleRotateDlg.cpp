/*
 * Scales and turns a source image about a pair of pivots into a destination image of the same
 * pixel type. Seven values in m_V (two pivots, two scales, an angle) drive it: typing, dragging,
 * mode changes and resets alter them and rerun the transform into a preview image that the
 * destination document displays. Execute runs the same transform into the destination itself and
 * records the call. The drag mode decides which values a drag or the edits may change, and a drag
 * works from the values last kept by SaveDragOrigin.
 */
#include "dialogs/YAccScaleRotateDlg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ImgGeometry.h"
#include "YImage.h"
#include "YUnits.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

using ui::Kind;
using ScaleRotateDlg = YAccScaleRotateDlg;

// The position of an edit here is also its index in m_V and its bit in kWritable, so the three
// orders have to change together.
constexpr ui::CtrlId kScaleRotateEdits[7] = {
    ScaleRotateDlg::kIdSrcX,   ScaleRotateDlg::kIdSrcY,   ScaleRotateDlg::kIdDstX, ScaleRotateDlg::kIdDstY,
    ScaleRotateDlg::kIdScaleX, ScaleRotateDlg::kIdScaleY, ScaleRotateDlg::kIdAngle};
// The position is the mode number that SetDragMode stores and that kWritable and the switch in
// DragTo rely on.
constexpr ui::CtrlId kModeRadios[6] = {ScaleRotateDlg::kIdMoveSource,  ScaleRotateDlg::kIdMoveDestination,
                                       ScaleRotateDlg::kIdScaleRotate, ScaleRotateDlg::kIdRotate,
                                       ScaleRotateDlg::kIdScale,       ScaleRotateDlg::kIdScaleAnisotropic};
// The edits each drag mode leaves writable.
constexpr unsigned kWritable[6] = {
    1u << ScaleRotateDlg::kSrcX | 1u << ScaleRotateDlg::kSrcY,
    1u << ScaleRotateDlg::kDstX | 1u << ScaleRotateDlg::kDstY,
    1u << ScaleRotateDlg::kScaleX | 1u << ScaleRotateDlg::kScaleY | 1u << ScaleRotateDlg::kAngle,
    1u << ScaleRotateDlg::kAngle,
    1u << ScaleRotateDlg::kScaleX,
    1u << ScaleRotateDlg::kScaleX | 1u << ScaleRotateDlg::kScaleY};
// Below this length the grabbed point sits on the source pivot: a drag there
// defines no scale or turn.
constexpr float kMinGrab = 1e-3f;

std::string Format(const char* format, float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
  return buffer;
}

ui::DialogTemplate ScaleRotateTemplate() {
  ui::DialogTemplate t{282, "Scale and Rotate", {0, 0, 330, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  r = StandardOperationControls(kStandardSet, 6, 6, 150, 194);
  const int x = 166;
  r.push_back({ScaleRotateDlg::kIdMoveSource, Kind::Radio, "Move source pivot", {x, 6, 80, 10}, ui::kStyleGroup});
  r.push_back({ScaleRotateDlg::kIdMoveDestination, Kind::Radio, "Move destination pivot", {x, 18, 90, 10}});
  r.push_back({ScaleRotateDlg::kIdSamePivot,
               Kind::Check,
               "Same as source pivot",
               {x + 80, 6, 80, 10},
               ui::kStyleHidden | ui::kStyleDisabled});
  r.push_back({ScaleRotateDlg::kIdScaleRotate, Kind::Radio, "Scale and rotate", {x, 30, 80, 10}});
  r.push_back({ScaleRotateDlg::kIdRotate, Kind::Radio, "Rotate", {x, 42, 80, 10}});
  r.push_back({ScaleRotateDlg::kIdScale, Kind::Radio, "Scale", {x + 84, 30, 70, 10}});
  r.push_back({ScaleRotateDlg::kIdScaleAnisotropic, Kind::Radio, "Scale anisotropic", {x + 84, 42, 76, 10}});
  r.push_back({0, Kind::Static, "Interpolation bits", {x, 58, 70, 10}});
  r.push_back({ScaleRotateDlg::kIdBits, Kind::Combo, "", {x + 74, 56, 30, 60}, ui::kStyleDropDownList});
  auto row = [&](int y, const char* label, ui::CtrlId ex, ui::CtrlId ey) {
    r.push_back({0, Kind::Static, label, {x, y + 2, 60, 10}});
    r.push_back({0, Kind::Static, "X", {x + 62, y + 2, 8, 10}});
    r.push_back({ex, Kind::Edit, "", {x + 72, y, 32, 12}});
    if (ey) {
      r.push_back({0, Kind::Static, "Y", {x + 110, y + 2, 8, 10}});
      r.push_back({ey, Kind::Edit, "", {x + 120, y, 32, 12}});
    }
  };
  row(74, "Source pivot", ScaleRotateDlg::kIdSrcX, ScaleRotateDlg::kIdSrcY);
  row(90, "Destination pivot", ScaleRotateDlg::kIdDstX, ScaleRotateDlg::kIdDstY);
  row(106, "Scale", ScaleRotateDlg::kIdScaleX, ScaleRotateDlg::kIdScaleY);
  r.push_back({ScaleRotateDlg::kIdAngleLabel, Kind::Static, "Angle (Rad)", {x, 124, 60, 10}});
  r.push_back({ScaleRotateDlg::kIdAngle, Kind::Edit, "", {x + 72, 122, 32, 12}});
  r.push_back({ScaleRotateDlg::kIdReset, Kind::Button, "Reset values", {x, 142, 60, 14}});
  return t;
}

}  // namespace

YAccScaleRotateDlg::YAccScaleRotateDlg(YAccApp& app)
    : YAccOperationDialog(app, ScaleRotateTemplate(), "Scale and Rotate", kAnyImage, kAnyImage),
      m_PreviewBW8(std::make_unique<YImageBW8>(512, 512)),
      m_PreviewC24(std::make_unique<YImageC24>(512, 512)) {
  for (int mode = 0; mode < 6; ++mode) ops::OnUserClick(*this, kModeRadios[mode], [this, mode] { SetDragMode(mode); });
  for (ui::CtrlId e : kScaleRotateEdits) On(e, ui::Notice::Changed, [this, e](ui::Event&) { OnTyped(e); });
  On(kIdBits, ui::Notice::SelChanged, [this](ui::Event&) {
    const int sel = Ctrl(kIdBits).Sel();
    m_Bits = sel == 1 ? 4 : sel == 2 ? 8 : 0;
    UpdatePreview();
  });
  ops::OnUserClick(*this, kIdReset, [this] {
    ResetValues();
    ShowValues();
    UpdatePreview();
    // UpdatePreview refreshes the source view only in mode 0, but a reset moves the source pivot
    // whatever the mode.
    RefreshDocument(m_Source.doc);
  });
}

YAccScaleRotateDlg::~YAccScaleRotateDlg() {
  // The destination must not keep showing the preview image about to go.
  if (m_Destination.doc != nullptr && opchoice::IsImageDocOpen(m_App, m_Destination.doc))
    m_Destination.doc->SetScaleRotatePreview(0, nullptr);
}

void YAccScaleRotateDlg::OnInitDialog() {
  ui::Control& bits = Ctrl(kIdBits);
  bits.ClearItems();
  for (const char* item : {"0", "4", "8"}) bits.AddItem(item);
  YAccOperationDialog::OnInitDialog();
  m_Echo = 0;
  ResetValues();
  Ctrl(kIdScaleRotate).SetCheck(1);
  m_Bits = 0;
  bits.SetSel(0);
  // Mode 2 also evens out the scales, shows the values and runs the preview, so it comes after
  // ResetValues and the choice of bits.
  SetDragMode(2);
  UpdateAngleUnitLabel();
}

void YAccScaleRotateDlg::AddToolTips() {
  AddToolTip(kIdMoveSource, "Move the source image pivot");
  AddToolTip(kIdMoveDestination, "Move the destination image pivot");
  AddToolTip(kIdSamePivot, "The destination image pivot is the same as the source");
  AddToolTip(kIdScaleRotate, "Scale and rotate the image");
  AddToolTip(kIdRotate, "Rotate the image");
  AddToolTip(kIdScale, "Scale the image");
  AddToolTip(kIdScaleAnisotropic, "Scale the image (Anisotropic)");
  AddToolTip(kIdBits, "Number of bits of accuracy for interpolation");
  AddToolTip(kIdSrcX, "Pivot point abscissa in the source image");
  AddToolTip(kIdSrcY, "Pivot point ordinate in the soure image");
  AddToolTip(kIdDstX, "Pivot point abscissa in the destination image");
  AddToolTip(kIdDstY, "Pivot ordinate in the destination image");
  AddToolTip(kIdScaleX, "Scale factor for the abscissas");
  AddToolTip(kIdScaleY, "Scale factor for the ordinates");
  AddToolTip(kIdAngle, "Rotation angle");
  AddToolTip(kIdReset, "Restore initial values");
}

void YAccScaleRotateDlg::UpdateAngleUnitLabel() {
  static constexpr const char* kLabels[] = {"Angle (Rev)", "Angle (Rad)", "Angle (Deg)", "Angle (Grad)"};
  const int unit = static_cast<int>(YGetAngleUnit());
  Ctrl(kIdAngleLabel).SetText(unit >= 0 && unit < 4 ? kLabels[unit] : "Angle (Rad)");
}

// A colour image on either side is enough to pick the colour preview, so the choice also works
// with one image chosen. The dialog keeps ownership of the image returned.
YGenericROI* YAccScaleRotateDlg::Preview() const {
  if (dynamic_cast<YROIC24*>(m_Source.image) != nullptr || dynamic_cast<YROIC24*>(m_Destination.image) != nullptr)
    return m_PreviewC24.get();
  return m_PreviewBW8.get();
}

// Source and target need the same pixel type: for a mixed pair, or a null on either side, the
// casts fail and nothing is run or reported.
void YAccScaleRotateDlg::RunTransform(YGenericROI* destination) {
  if (auto* s = dynamic_cast<YROIBW8*>(m_Source.image)) {
    if (auto* d = dynamic_cast<YROIBW8*>(destination))
      ImgScaleRotate(s, m_V[kSrcX], m_V[kSrcY], m_V[kDstX], m_V[kDstY], m_V[kScaleX], m_V[kScaleY], m_V[kAngle], d,
                     m_Bits);
  } else if (auto* c = dynamic_cast<YROIC24*>(m_Source.image)) {
    if (auto* d = dynamic_cast<YROIC24*>(destination))
      ImgScaleRotate(c, m_V[kSrcX], m_V[kSrcY], m_V[kDstX], m_V[kDstY], m_V[kScaleX], m_V[kScaleY], m_V[kAngle], d,
                     m_Bits);
  }
}

// Sets unit scales, no turn and both pivots at the image centres; the pivot of a side without an
// image stays at 0, 0. The result also becomes the origin of the next drag.
void YAccScaleRotateDlg::ResetValues() {
  if (m_Destination.Chosen()) {
    const int w = m_Destination.image->GetWidth(), h = m_Destination.image->GetHeight();
    // Only the preview of the destination's type is resized. It is the one Preview returns as long
    // as both images have the same type, which the two change handlers see to.
    if (dynamic_cast<YROIC24*>(m_Destination.image) != nullptr) {
      m_PreviewC24->SetSize(w, h);
    } else {
      m_PreviewBW8->SetSize(w, h);
    }
  }
  m_V = {0, 0, 0, 0, 1, 1, 0};
  if (m_Source.Chosen()) {
    // This is a whole-number division: a width of 641 puts the pivot at 320, not 320.5.
    m_V[kSrcX] = static_cast<float>(m_Source.image->GetWidth() / 2);
    m_V[kSrcY] = static_cast<float>(m_Source.image->GetHeight() / 2);
  }
  if (m_Destination.Chosen()) {
    m_V[kDstX] = static_cast<float>(m_Destination.image->GetWidth() / 2);
    m_V[kDstY] = static_cast<float>(m_Destination.image->GetHeight() / 2);
  }
  if (m_Source.Chosen() && m_Destination.Chosen()) {
    const Y_ERRORS kept = YGetError();
    RunTransform(Preview());
    YSetError(kept);
    RefreshDocument(m_Destination.doc);
  }
  SaveDragOrigin();
}

// m_Echo makes OnTyped ignore Changed notices that arrive while the texts are written. Reading the
// rounded text back would cost digits: a scale of 0.33333 would become 0.333.
void YAccScaleRotateDlg::ShowValues() {
  m_Echo = 1;
  for (int i = 0; i < 7; ++i)
    Ctrl(kScaleRotateEdits[i]).SetText(Format(i < kScaleX ? "%3.1f" : "%3.3f", m_V[static_cast<std::size_t>(i)]));
  m_Echo = 0;
}

void YAccScaleRotateDlg::UpdatePreview() {
  if (m_Source.Chosen() && m_Destination.Chosen()) {
    // The preview leaves the library's error code as it was.
    const Y_ERRORS kept = YGetError();
    RunTransform(Preview());
    YSetError(kept);
    RefreshDocument(m_Destination.doc);
  }
  if (m_Source.Chosen() && m_Mode == 0) RefreshDocument(m_Source.doc);
}

// Modes 2 and 4 drag with one factor for both axes, so entering them copies X over Y: scales 2 and
// 3 become 2 and 2, and the former Y is lost. The range check keeps the index into kWritable
// valid.
void YAccScaleRotateDlg::SetDragMode(int mode) {
  if (mode < 0 || mode > 5) return;
  m_Mode = mode;
  if (mode == 2 || mode == 4) m_V[kScaleY] = m_V[kScaleX];
  for (int i = 0; i < 7; ++i) Ctrl(kScaleRotateEdits[i]).SetReadOnly((kWritable[mode] & (1u << i)) == 0);
  ShowValues();
  UpdatePreview();
}

// Has to run when a drag begins: DragTo goes back to m_Origin on each call, so values typed since
// the last save would be undone.
void YAccScaleRotateDlg::SaveDragOrigin() { m_Origin = m_V; }

// x0, y0 is the point grabbed and x1, y1 where it is now. Each call starts again from the origin,
// so the steps of one drag do not add up: offsets of 10 and then 12 pixels move a pivot by 12, not
// 22.
void YAccScaleRotateDlg::DragTo(int x0, int y0, int x1, int y1) {
  m_V = m_Origin;
  float theta = YToRadians(m_V[kAngle]);
  const float c = std::cos(theta), s = std::sin(theta);
  const float px = m_V[kDstX], py = m_V[kDstY];
  const float dx = static_cast<float>(x0) - px, dy = static_cast<float>(y0) - py;
  // u, v is the source point that the origin values place under the grab: the offset from the
  // destination pivot is turned by theta and divided by the scales. With source pivot (50, 50),
  // destination pivot (100, 100), unit scales and no angle, a grab at (110, 100) gives (60, 50).
  const float u = m_V[kSrcX] + (c * dx - s * dy) / m_V[kScaleX];
  const float v = m_V[kSrcY] + (s * dx + c * dy) / m_V[kScaleY];
  const float ddx = static_cast<float>(x1) - px, ddy = static_cast<float>(y1) - py;
  switch (m_Mode) {
    case 0:
      m_V[kSrcX] += static_cast<float>(x1 - x0);
      m_V[kSrcY] += static_cast<float>(y1 - y0);
      break;
    case 1:
      m_V[kDstX] += static_cast<float>(x1 - x0);
      m_V[kDstY] += static_cast<float>(y1 - y0);
      break;
    case 2:
    case 3:
    case 4: {
      const float bx = u - m_V[kSrcX], by = v - m_V[kSrcY];
      const float b2 = bx * bx + by * by;
      // A grab on the source pivot itself defines nothing: the drag is ignored.
      if (!(b2 >= kMinGrab * kMinGrab) || !std::isfinite(b2)) return;
      // p and q are the dot and cross products of the new offset with the source offset, over the
      // latter's squared length, so the root below is the ratio of the two lengths. In the
      // example, a drag to (100, 120) has source offset (10, 0) and new offset (0, 20): p = 0, q =
      // -2 and the scale becomes 2.
      const float p = (ddx * bx + ddy * by) / b2, q = (ddx * by - ddy * bx) / b2;
      if (m_Mode != 3) m_V[kScaleX] = m_V[kScaleY] = std::sqrt(p * p + q * q);
      // The turn is the direction of the grab minus that of the pointer, both seen from the
      // destination pivot. In the example it is 0 minus pi/2, so dragging from +x towards +y
      // lowers the angle. Mode 3 gets here with both scales untouched, even unequal ones.
      if (m_Mode != 4)
        theta += std::atan2(static_cast<float>(y0) - py, static_cast<float>(x0) - px) - std::atan2(ddy, ddx);
      break;
    }
    case 5:
      // Each axis is solved on its own: with no angle, a source offset of (10, 5) dragged to (20,
      // 5) gives scales 2 and 1. If the grab shares either coordinate with the source pivot, one
      // division would be by zero, so both scales are kept. Crossing the pivot makes a scale
      // negative, which modes 2 and 4 cannot do.
      if (u != m_V[kSrcX] && v != m_V[kSrcY]) {
        m_V[kScaleX] = (c * ddx - s * ddy) / (u - m_V[kSrcX]);
        m_V[kScaleY] = (s * ddx + c * ddy) / (v - m_V[kSrcY]);
      }
      break;
    default: return;
  }
  m_V[kAngle] = YFromRadians(theta);
  ShowValues();
  UpdatePreview();
}

// Empty or unreadable text, such as a lone minus sign, leaves the old value in place, while text
// that merely begins with a number counts: "1.5x" is taken as 1.5. The typed edit itself is not
// rewritten.
void YAccScaleRotateDlg::OnTyped(ui::CtrlId edit) {
  if (m_Echo) return;
  const std::string text = Ctrl(edit).Text();
  if (text.empty()) return;
  // In mode 4 the Y scale only mirrors X, so it takes no input of its own.
  if (m_Mode == 4 && edit == kIdScaleY) return;
  // The search has no end check, so the id must be one of kScaleRotateEdits; the constructor
  // registers this handler for those alone.
  std::size_t i = 0;
  while (kScaleRotateEdits[i] != edit) ++i;
  float value = 0;
  if (std::sscanf(text.c_str(), "%f", &value) == 1 && std::isfinite(value)) m_V[i] = value;
  if (m_Mode == 4 && edit == kIdScaleX) {
    m_V[kScaleY] = m_V[kScaleX];
    m_Echo = 1;
    Ctrl(kIdScaleY).SetText(Format("%3.3f", m_V[kScaleY]));
    m_Echo = 0;
  }
  UpdatePreview();
}

void YAccScaleRotateDlg::ShowPreviewOn(YAccImgDoc* doc, int on) {
  if (doc == nullptr || !opchoice::IsImageDocOpen(m_App, doc)) return;
  doc->SetScaleRotatePreview(on, on ? Preview() : nullptr);
}

void YAccScaleRotateDlg::OnSourceChanged(YAccImgDoc* former) {
  // A destination of another pixel type is dropped.
  if (m_Destination.Chosen() && m_Source.Chosen() &&
      (dynamic_cast<YROIC24*>(m_Source.image) != nullptr) != (dynamic_cast<YROIC24*>(m_Destination.image) != nullptr)) {
    // Has to come before the assignment below, which forgets the document.
    ShowPreviewOn(m_Destination.doc, 0);
    m_Destination = ImageChoice{nullptr, -1, nullptr, m_Destination.filter};
    DrawThumbnail(true);
    FillImageLists();
  }
  if (former != m_Source.doc) {
    if (former != nullptr && opchoice::IsImageDocOpen(m_App, former)) {
      former->SetDstCenterDisplay(0);
    }
    ResetValues();
    if (m_Source.Chosen()) {
      m_Source.doc->SetDstCenterDisplay(1);
    }
  }
  ShowValues();
  UpdatePreview();
}

void YAccScaleRotateDlg::OnDestinationChanged(YAccImgDoc* former) {
  const bool typesDiffer =
      m_Source.Chosen() && m_Destination.Chosen() &&
      (dynamic_cast<YROIC24*>(m_Source.image) != nullptr) != (dynamic_cast<YROIC24*>(m_Destination.image) != nullptr);
  if (typesDiffer || (m_Destination.doc != nullptr && m_Destination.doc == m_Source.doc)) {
    // Refused: the previous destination comes back.
    YAccImgDoc* keep = former != nullptr && opchoice::IsImageDocOpen(m_App, former) ? former : nullptr;
    // If the former document has closed, this falls back to no destination, with index -1. The
    // return skips ResetValues, so a refused choice leaves the values alone, and the former
    // document's preview has not been switched off by then.
    m_Destination = ImageChoice{keep, keep ? opchoice::ImageDocIndex(m_App, keep) : -1,
                                keep ? opchoice::DocumentImage(keep) : nullptr, m_Destination.filter};
    DrawThumbnail(true);
    FillImageLists();
    return;
  }
  if (former != m_Destination.doc && former != nullptr && opchoice::IsImageDocOpen(m_App, former)) {
    former->SetScaleRotatePreview(0, nullptr);
  }
  ResetValues();
  // Comes after ResetValues, which gives the preview image the destination's size.
  ShowPreviewOn(m_Destination.doc, 1);
  ShowValues();
  UpdatePreview();
}

void YAccScaleRotateDlg::UpdateImageLists() {
  if (m_App.Closing()) return;
  // The base call may replace either choice. The old pointers are only compared, never followed,
  // since their documents may be gone.
  YAccImgDoc* src = m_Source.doc;
  YAccImgDoc* dst = m_Destination.doc;
  YAccOperationDialog::UpdateImageLists();
  if (src != m_Source.doc || dst != m_Destination.doc) {
    ResetValues();
    if (m_Source.Chosen()) m_Source.doc->SetDstCenterDisplay(1);
    ShowPreviewOn(m_Destination.doc, 1);
    // No UpdatePreview is needed here: ResetValues has already run the transform if both images
    // are chosen.
    ShowValues();
  }
}

void YAccScaleRotateDlg::OnCloseDialog() {
  if (m_Source.doc != nullptr && opchoice::IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetDstCenterDisplay(0);
  ShowPreviewOn(m_Destination.doc, 0);
}

void YAccScaleRotateDlg::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  const bool srcColour = dynamic_cast<YROIC24*>(m_Source.image) != nullptr;
  const bool dstColour = dynamic_cast<YROIC24*>(m_Destination.image) != nullptr;
  if (srcColour != dstColour) {
    ErrorBox("Error while initializing operation !", "Source and destination image must be of same type !");
    return;
  }
  StartTiming();
  // Unlike the preview runs, this one does not put the library's earlier error code back. A
  // failure returns before Record, so only successful runs are recorded.
  RunTransform(m_Destination.image);
  StopTiming("ImgScaleRotate");
  if (LibraryFailed("Error while performing ScaleRotate !")) return;
  // The values in the recorded formats' decimals, with more where those
  // would not give the values the front-end used.
  auto real = [](float v, int decimals) { return Code{RecordedReal(v, decimals)}; };
  // Both formats take the same arguments in the same order. One decimal for pivots and three for
  // scales and angle match what ShowValues displays.
  Record(RecordedCall<"ImgScaleRotate(&%s, %s, %s, %s, %s, %s, %s, %s, &%s, %d)",
                      "OrvaMain1.ScaleRotate %s.Object, %s, %s, %s, %s, %s, %s, %s, %s.Object, %d">(
      Code{SourceName()}, real(m_V[kSrcX], 1), real(m_V[kSrcY], 1), real(m_V[kDstX], 1), real(m_V[kDstY], 1),
      real(m_V[kScaleX], 3), real(m_V[kScaleY], 3), real(m_V[kAngle], 3), Code{DestinationName()}, m_Bits));
  RefreshDocument(m_Source.doc);
  DrawThumbnail(false);
  DrawThumbnail(true);
  RefreshDestination();
}

}  // namespace lumarix::frontend
