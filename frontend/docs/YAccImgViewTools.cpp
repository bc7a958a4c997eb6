/*
 * Paints the tool windows' overlays on an image view and turns mouse events on that view into
 * edits of those tools. Draw paints the overlays in a fixed order, while OnMouse offers an event
 * to one handler after another until one takes it. The tool windows come from the application's
 * links and their visibility from the document's display flags, both read afresh on each call
 * because either may change between events. A left press notes what was grabbed, in the document's
 * measure drag or in members here, moves apply it and the left release ends it. Events arrive in
 * client pixels, and the view's zoom with its scroll position or pan relates them to image pixels.
 */
#include "docs/YAccImgViewTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ClrConvert.h"
#include "ImgVectors.h"
#include "YBGA.h"
#include "YFind.h"
#include "YMatch.h"
#include "YMatrixCode.h"
#include "YOCR.h"
#include "YObject.h"
#include "docs/YAccCImgView.h"
#include "YMeasure.h"
#include "YShape.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

using Pen = YAccImgView::Pen;

// Circle leaves the switch to reach the last return, which also serves a value outside the three
// kinds, so each path returns a flag.
int MeasureDisplay(YAccImgDoc& doc, MeasureKind kind) {
  switch (kind) {
    case MeasureKind::Point: return doc.GetPointMeasureDisplay();
    case MeasureKind::Line: return doc.GetLineMeasureDisplay();
    case MeasureKind::Circle: break;
  }
  return doc.GetCircleMeasureDisplay();
}

// The cursor over a probe's handle.
int HoverCursor(MeasureKind kind, const YMeasure& probe, MEASURE_HANDLES h) {
  // Point and circle probes use one cursor for whatever handle is hit; only a line has handles
  // with a direction.
  if (kind != MeasureKind::Line) return 3;
  // The range test relies on the enumerators from ORG to END being consecutive, so their order in
  // the enum matters here.
  if (h >= MEASURE_HANDLE_ORG && h <= MEASURE_HANDLE_END) return 3;
  // The cursor follows the nominal slope: a line of slope 0.5 is nearer to horizontal and gives 5,
  // one of slope -2 is steeper and gives 4.
  if (h == MEASURE_HANDLE_TOL0 || h == MEASURE_HANDLE_TOL1)  // across the line
    return std::fabs(probe.GetNominalSlope()) <= 1.0f ? 5 : 4;
  // Other line handles keep cursor 0, though MeasureMove still takes the event for them.
  return 0;
}

}  // namespace

// The view owns this object through its m_Tools pointer, so the reference kept here stays valid
// for the object's life.
YAccImgViewTools::YAccImgViewTools(YAccImgView& view) : m_View(view) {}

namespace {

// Returns a reference so that MeasurePress can store the grabbed index through it. Each kind has
// its own slot in the drag record.
std::int16_t& DragIndex(YAccImgDoc::MeasureDrag& d, MeasureKind kind) {
  return kind == MeasureKind::Point ? d.point : kind == MeasureKind::Line ? d.line : d.circle;
}

// The probe of tool `index` of a kind, when the document has it attached.
YMeasure* AttachedProbe(YAccImgDoc& doc, const std::vector<MeasureToolWindow*>& wins, MeasureKind kind, int index) {
  // An index of -1, one past the end or an empty slot gives null before the document is asked. The
  // window's own probe may be null as well, so callers test the result and not the index.
  if (index < 0 || index >= static_cast<int>(wins.size()) || !wins[static_cast<std::size_t>(index)]) return nullptr;
  if (!doc.IsMeasureAttached(kind, index)) return nullptr;
  return wins[static_cast<std::size_t>(index)]->Probe();
}

}  // namespace

// The kind counts only while a drag is in progress; 0 means none. OnMouse resets the whole record
// on the left release.
int YAccImgViewTools::MeasureDragKind() const {
  const YAccImgDoc::MeasureDrag& d = m_View.GetDocument().GetMeasureDrag();
  return d.inProgress ? d.kind : 0;
}

// Gives the stored index without checking that a drag is running, so it means something only when
// MeasureDragKind reports this kind.
int YAccImgViewTools::DraggedProbe(MeasureKind kind) const {
  return DragIndex(m_View.GetDocument().GetMeasureDrag(), kind);
}

// May be null, which is why the drawing and mouse methods test it before reaching for a tool
// window.
ImageViewToolWindows* YAccImgViewTools::Windows() const { return m_View.GetDocument().App().links.viewTools; }

bool YAccImgViewTools::ImageEmpty() const {
  YAccImgDoc& d = m_View.GetDocument();
  return d.GetImageWidth() <= 0 || d.GetImageHeight() <= 0;
}

float YAccImgViewTools::PanX() const { return m_View.GetPanX(); }
float YAccImgViewTools::PanY() const { return m_View.GetPanY(); }

// Adds the scroll position to get a position in the zoomed image, then divides by the zoom. The
// half zoom turns the truncation into rounding: at zoom 2, half zoom 1, scroll 10 and client x 5,
// (5 + 10 + 1) / 2 gives 8. The result is not clipped, so it can lie outside the image.
POINT YAccImgViewTools::ToImage(POINT c) const {
  const POINT s = m_View.GetScrollPosition();
  const float z = m_View.GetZoom(), h = m_View.GetHalfZoom();
  return {static_cast<int>((static_cast<float>(c.x + s.x) + h) / z),
          static_cast<int>((static_cast<float>(c.y + s.y) + h) / z)};
}

// ---- drawing

void YAccImgViewTools::Draw(HDC dc) {
  // Later calls paint over earlier ones, so blob objects lie lowest and the OCR overlay on top.
  // Each method puts back the pen and brush it found, which lets the order change without one
  // overlay's colours leaking into the next.
  DrawObjects(dc);
  DrawMatchAndFind(dc);
  DrawContour(dc);
  DrawDontCare(dc);
  DrawProfile(dc);
  DrawMeasures(dc);
  DrawMatrix(dc);
  DrawBga(dc);
  DrawOcv(dc);
  DrawWarpTools(dc);
  DrawOcr(dc);
}

// Null when there are no tool windows or the document's index is outside the list. A list entry
// can itself be null, so callers check the result.
OcrToolFrame* YAccImgViewTools::OcrTool() const {
  ImageViewToolWindows* w = Windows();
  const int i = m_View.GetDocument().GetOcrToolIndex();
  if (!w || i < 0 || i >= static_cast<int>(w->ocr.size())) return nullptr;
  return w->ocr[static_cast<std::size_t>(i)];
}

// -1 stands for no threshold: the segmentation display is off, no tool is chosen or the tool has
// no OCR object.
int YAccImgViewTools::OcrSegmentationThreshold() const {
  OcrToolFrame* t = m_View.GetDocument().GetOcrSegmentationDisplay() ? OcrTool() : nullptr;
  return t && t->Ocr() ? static_cast<int>(t->Ocr()->GetThreshold()) : -1;
}

void YAccImgViewTools::DrawOcr(HDC dc) {
  YAccImgDoc& doc = m_View.GetDocument();
  OcrToolFrame* t = OcrTool();
  if (!t || !t->Ocr()) return;
  const float z = m_View.GetZoom(), px = PanX(), py = PanY();
  // The null brush keeps the rectangles below hollow; a filled one would hide the characters they
  // are meant to measure.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  // Learn mode shows the characters even with their own display off, since the user has to click
  // one of them to teach it.
  if (doc.GetOcrCharsDisplay() || doc.GetOcrLearnMode()) t->Ocr()->DrawChars(dc, z, z, px, py);
  if (doc.GetOcrSegmentationDisplay()) {
    // The size box: minimum and maximum character around the box position,
    // and the spacing beyond the larger one's edges.
    YOCR& o = *t->Ocr();
    const POINT c = t->CharBox();
    // Image to client: add the pan, then multiply by the zoom. At zoom 2 with pan -10, image x 30
    // lands on client x 40.
    auto X = [&](int x) { return static_cast<int>((static_cast<float>(x) + px) * z); };
    auto Y = [&](int y) { return static_cast<int>((static_cast<float>(y) + py) * z); };
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenGreen));
    // Halving down on one side and up on the other keeps odd sizes exact: width 5 around x 10 runs
    // from 8 to 13, which is 5 and not 4.
    Rectangle(dc, X(c.x - o.GetMinCharWidth() / 2), Y(c.y - o.GetMinCharHeight() / 2),
              X(c.x + (o.GetMinCharWidth() + 1) / 2), Y(c.y + (o.GetMinCharHeight() + 1) / 2));
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlue));
    const int l = c.x - o.GetMaxCharWidth() / 2, r = c.x + (o.GetMaxCharWidth() + 1) / 2;
    const int top = c.y - o.GetMaxCharHeight() / 2, bottom = c.y + (o.GetMaxCharHeight() + 1) / 2;
    Rectangle(dc, X(l), Y(top), X(r), Y(bottom));
    // One vertical line on each side of the larger box. A maximum width of 20 around x 50 spans 40
    // to 60, so a spacing of 3 puts the lines at 37 and 63.
    for (int x : {l - o.GetCharSpacing(), r + o.GetCharSpacing()}) {
      MoveToEx(dc, X(x), Y(top), nullptr);
      LineTo(dc, X(x), Y(bottom));
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Learn mode comes first and takes every press, so the size box cannot be grabbed while learning.
// Otherwise only a press on the box's centre starts a drag, which OcrMove continues.
bool YAccImgViewTools::OcrPress(POINT pt) {
  YAccImgDoc& doc = m_View.GetDocument();
  OcrToolFrame* t = OcrTool();
  if (!t) return false;
  if (doc.GetOcrLearnMode()) {
    t->LearnCharAt(pt.x, pt.y, m_View.GetZoom(), PanX(), PanY());
    return true;
  }
  if (doc.GetOcrSegmentationDisplay()) {
    const POINT c = t->CharBox();
    const float z = m_View.GetZoom();
    const int wx = static_cast<int>((static_cast<float>(c.x) + PanX()) * z);
    const int wy = static_cast<int>((static_cast<float>(c.y) + PanY()) * z);
    // The tolerance is in client pixels, so the grab area is 7 by 7 screen pixels at any zoom.
    if (std::abs(pt.x - wx) <= 3 && std::abs(pt.y - wy) <= 3) {
      m_OcrBoxDrag = true;
      return true;
    }
  }
  return false;
}

// The button is not tested here: the drag lasts until OnMouse clears the flag on the left release.
// If the OCR tool goes away meanwhile, the move is left to the other handlers.
bool YAccImgViewTools::OcrMove(POINT pt) {
  OcrToolFrame* t = m_OcrBoxDrag ? OcrTool() : nullptr;
  if (!t) return false;
  t->SetCharBox(ToImage(pt));
  return true;
}

// Draws the attached probes of each displayed kind in index order, so the highest index ends on
// top. MeasureMove and MeasurePress search from the highest index down to match what is seen.
void YAccImgViewTools::DrawMeasures(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w) return;
  YAccImgDoc& doc = m_View.GetDocument();
  const float z = m_View.GetZoom(), px = PanX(), py = PanY();
  // Created on each call and therefore owned here; it must be deselected before the DeleteObject
  // at the end.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  auto draw = [&](YMeasure& p, Pen pen, MEASURE_DRAWING_MODE mode, int handles) {
    SelectObject(dc, m_View.GetPen(pen));
    p.Draw(dc, mode, handles, z, z, px, py);
  };
  for (MeasureKind kind : kMeasureKinds) {
    if (!MeasureDisplay(doc, kind)) continue;
    const auto& wins = w->measure[KindIndex(kind)];
    for (int i = 0; i < static_cast<int>(wins.size()); ++i) {
      MeasureToolWindow* win = wins[static_cast<std::size_t>(i)];
      // A null window gives a null probe, so past the next test win can be used without a check of
      // its own.
      YMeasure* p = AttachedProbe(doc, wins, kind, i);
      if (!p) continue;
      // The sampled tolerances go first so that the handles and nominal shape are painted over
      // them.
      if (kind != MeasureKind::Point && win->ShowsSampledTolerances())
        draw(*p, YAccImgView::kPenCyan, MEASURE_DRAW_SAMPLED_TOLERANCES, 0);
      // The transition is drawn with the red brush and the parts after it with the white one. Red
      // has to be selected again for each probe because the previous one left white in the device
      // context.
      SelectObject(dc, red);
      draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_TRANSITION, 1);
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      draw(*p, YAccImgView::kPenBlue, MEASURE_DRAW_TOLERANCE, 1);
      draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_NOMINAL, 1);
      if (kind == MeasureKind::Point) {
        // With sample points, the rejected ones are red and the measurement green. Without any,
        // the validity of point 0 alone picks the colour of the measured mark.
        if (p->GetPointCount() > 0) {
          draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_INVALID_SAMPLE_POINTS, 0);
          draw(*p, YAccImgView::kPenGreen, MEASURE_DRAW_MEASURED, 0);
        } else {
          draw(*p, p->GetValidPoint(0) ? YAccImgView::kPenGreen : YAccImgView::kPenRed, MEASURE_DRAW_MEASURED, 0);
        }
        continue;
      }
      if (win->ShowsSamplePoints()) {
        draw(*p, YAccImgView::kPenGreen, MEASURE_DRAW_SAMPLE_POINTS, 0);
        draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_INVALID_SAMPLE_POINTS, 0);
      }
      // Skips only the measured result; the nominal shape and its handles above are drawn
      // regardless of this switch.
      if (!win->ShowsMeasured()) continue;
      if (kind == MeasureKind::Line) {
        // A measured line is green only when both coordinates at index 0 are above zero, and red
        // otherwise.
        const bool ok = p->GetMeasuredX(0) > 0 && p->GetMeasuredY(0) > 0;
        draw(*p, ok ? YAccImgView::kPenGreen : YAccImgView::kPenRed, MEASURE_DRAW_MEASURED, 1);
      } else if (p->GetPointCount() > 2) {
        // Three points are the fewest that fix a circle, so with two or fewer nothing is drawn as
        // measured.
        draw(*p, YAccImgView::kPenGreen, MEASURE_DRAW_MEASURED, 1);
      }
    }
  }
  // The old pen and brush go back first: GDI does not delete a brush that is still selected into a
  // device context, and it would leak on each repaint.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
}

void YAccImgViewTools::DrawMatrix(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->matrix || !m_View.GetDocument().GetMatrixCodeDisplay()) return;
  YMatrixCode* code = w->matrix->Code();
  if (!code) return;
  const float z = m_View.GetZoom();
  // The colour tells the outcome of the detection: green for a code that was found, red for one
  // that was not.
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(w->matrix->Found() ? YAccImgView::kPenGreen : YAccImgView::kPenRed));
  code->Draw(dc, z, z, PanX(), PanY());
  code->DrawCorners(dc, z, z, PanX(), PanY());
  SelectObject(dc, old);
}

void YAccImgViewTools::DrawBga(HDC dc) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->bga) return;
  const float z = m_View.GetZoom();
  // The pen found here is kept through all the selections below and put back at both exits, the
  // early return and the end.
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  // The calibration overlays: the world's grid in green, the calibration
  // dots in blue (kept) and red (dropped).
  if (doc.GetBgaWorldDisplay()) {
    // Zoom and pan are static in YShape and shared by all shapes, so they must be set before each
    // use; another overlay may have left its own values there.
    YShape::SetZoom(z, z);
    YShape::SetPan(PanX(), PanY());
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenGreen));
    OrvaWorld.DrawGrid(dc);
  }
  YCodedImage* blobs = w->bga->Blobs();
  // The same blobs serve twice: here as calibration dots split by their selected flag, and further
  // down as the balls' blobs over the inspected model.
  if (blobs && doc.GetBgaCalibDotsDisplay()) {
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlue));
    blobs->DrawObjects(dc, Y_SELECTED_TRUE, z, z, PanX(), PanY());
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
    blobs->DrawObjects(dc, Y_SELECTED_FALSE, z, z, PanX(), PanY());
  }
  YShape* model = w->bga->PackageModel();
  if (!model || !doc.GetBgaInspectDisplay()) {
    SelectObject(dc, old);
    return;
  }
  // The model's coordinates count from the origin of the inspected source, so that origin is added
  // to the pan. A ball at x 10 in a source starting at 100 appears at image x 110.
  const POINT org = w->bga->SourceOrigin();
  YShape::SetZoom(z, z);
  YShape::SetPan(PanX() + static_cast<float>(org.x), PanY() + static_cast<float>(org.y));
  auto drawWith = [&](Pen pen, INS_DRAWING_MODES mode) {
    SelectObject(dc, m_View.GetPen(pen));
    model->Draw(dc, mode, 1);
  };
  // Null for any other shape tree, which then skips the ball counts, packages, clutter and extra
  // balls. For a BGA with a limit of 10 missing balls, 9 missing still counts as measured, while
  // 10 falls back to the nominal drawing.
  auto* bga = dynamic_cast<YBGA*>(model);
  // Balls are graded only while few enough are missing.
  const bool measured = w->bga->Inspected() &&
                        (!bga || (bga->GetNumBalls() > 0 && bga->GetNumMissingBalls() < bga->GetMaxMissingBalls()));
  // A BGA model is drawn as measured; any other shape tree as it stands.
  const INS_DRAWING_MODES drawn = bga ? INS_DRAW_MEASURED : INS_DRAW_NOMINAL;
  if (measured) {
    if (doc.GetBgaInspectOption1()) {
      // Passed balls in blue, the others in red, through the shapes' filter.
      YShape::EnableFilter(INS_PASSED, 1);
      drawWith(YAccImgView::kPenBlue, drawn);
      YShape::EnableFilter(INS_PASSED, 0);
      drawWith(YAccImgView::kPenRed, drawn);
      YShape::DisableFilter(INS_PASSED);
    }
    // Comes after the passed and failed colours, so a selected ball shows green over its blue or
    // red.
    if (doc.GetBgaInspectOption2()) {
      YShape::EnableFilter(INS_SELECTED, 1);
      drawWith(YAccImgView::kPenGreen, drawn);
      YShape::DisableFilter(INS_SELECTED);
    }
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlue));
    if (bga) bga->DrawPackages(dc);
  } else {
    // Without a usable measurement the model is shown where it is expected, in red and without a
    // filter, so no ball looks graded.
    drawWith(YAccImgView::kPenRed, INS_DRAW_NOMINAL);
    if (bga) bga->DrawPackages(dc);
  }
  if (bga) {
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
    bga->DrawClutter(dc);
    bga->DrawExtraBalls(dc);
    if (blobs && doc.GetBgaShowBlobs()) {
      SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlue));
      // DrawObjects takes its pan as arguments and not from YShape, so the source origin has to be
      // added here once more.
      blobs->DrawObjects(dc, Y_SELECTED_TRUE, z, z, PanX() + static_cast<float>(org.x),
                         PanY() + static_cast<float>(org.y));
    }
  }
  SelectObject(dc, old);
}

// ---- mouse

bool YAccImgViewTools::OnMouse(const ui::MouseEvent& e, const std::function<bool(const ui::MouseEvent&)>& regionEdit) {
  const POINT pt = e.pt;
  // Calling an empty std::function throws, so the test lets a caller pass none. The region edit
  // then simply takes nothing.
  auto region = [&] { return regionEdit && regionEdit(e); };
  switch (e.type) {
    case ui::MouseEvent::Move: {
      // Comes before the handlers because they set the cursor for what lies under the mouse; a
      // later reset would wipe out their choice.
      m_View.SetCursorMode(0);
      // Pivots, ring and measures are asked before the image bounds are checked, so their drags go
      // on when the mouse leaves the image.
      if (PivotMove(e) || RingMove(e)) return true;
      for (MeasureKind kind : kMeasureKinds)
        if (MeasureMove(kind, pt)) return true;
      if (!ImageEmpty()) {
        // Off the image the move ends here, so the handlers below see only moves over an image
        // pixel.
        if (!PixelReadout(pt)) return false;
        // The order is the priority, since the first handler to return true stops the chain.
        // ProfileMove and ContourMove may also set the cursor and return false, which leaves the
        // move to those after them.
        if (OcrMove(pt) || ProfileMove(pt) || region() || OcvMove(pt) || MatrixMove(e) || DontCareMove(e) ||
            ContourMove())
          return true;
      }
      YAccImgDoc& doc = m_View.GetDocument();
      // Applies only at zoom index 0, the same condition under which a left press picks a pixel
      // value.
      if (m_View.GetZoomIndex() == 0 && (doc.GetColorThresholdDisplay() || doc.GetThresholdDisplay()))
        m_View.SetCursorMode(8);
      return false;
    }
    case ui::MouseEvent::LeftDown:
      // The order largely follows the one for moves, so the tool whose cursor shows is the one
      // grabbed. Contour and don't-care swap places: a press goes to the contour first.
      if (PivotPress(pt) || RingPress(pt)) return true;
      for (MeasureKind kind : kMeasureKinds)
        if (MeasurePress(kind, pt)) return true;
      if (!ImageEmpty() && (OcrPress(pt) || ProfilePress(pt) || region() || OcvPress(e) || MatrixPress(pt) ||
                            ContourPress(pt) || DontCarePress(e)))
        return true;
      // Picks a value only when no tool took the press, and still returns false so that the caller
      // can handle it as well.
      if (m_View.GetZoomIndex() == 0) PixelPick(pt);
      return false;
    case ui::MouseEvent::LeftUp: {
      // The release ends every drag wherever it happens, so nothing stays grabbed. The region edit
      // is told too, but its answer is not used.
      YAccImgDoc::MeasureDrag& drag = m_View.GetDocument().GetMeasureDrag();
      drag = YAccImgDoc::MeasureDrag{};
      region();
      m_CornerDrag = 0;
      m_ProfileDrag = 0;
      m_GrabbedPivots = 0;
      m_RingDrag = false;
      m_OcrBoxDrag = false;
      // Shift counts when it was down at the press or at the release. It has to be settled before
      // OcvRelease, which reads it to decide whether the old selection stays.
      m_BandAdds = m_BandAdds || (e.keys & ui::kMkShift);
      // Stored first so that both releases run; joined directly with ||, a true result from one
      // would skip the other and leave its band tracking.
      const bool band = OcvRelease(pt);
      return DontCareRelease(pt) || band;
    }
    case ui::MouseEvent::RightDown: return DontCareRightPress();
    case ui::MouseEvent::RightUp: return OcvContextMenu(pt);
    default: return false;
  }
}

bool YAccImgViewTools::MeasureMove(MeasureKind kind, POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !MeasureDisplay(doc, kind)) return false;
  const auto& wins = w->measure[KindIndex(kind)];
  const float z = m_View.GetZoom();
  YAccImgDoc::MeasureDrag& drag = doc.GetMeasureDrag();
  // The kind must match because OnMouse asks every kind in turn. The handle to drag is the one
  // MeasurePress stored for this kind.
  if (drag.inProgress && drag.kind == kDragKinds[KindIndex(kind)]) {
    const int i = DragIndex(drag, kind);
    if (YMeasure* p = AttachedProbe(doc, wins, kind, i)) {
      p->Drag(static_cast<MEASURE_HANDLES>(m_Handle[KindIndex(kind)]), pt.x, pt.y, z, z, PanX(), PanY());
      wins[static_cast<std::size_t>(i)]->ProbeDragged();
      m_View.SetCursorMode(3);
      m_View.Invalidate();
      return true;
    }
    // The probe was detached or its window closed during the drag, so there is nothing left to
    // move.
    return false;
  }
  // A drag of another kind is running, so this kind must not change the cursor or take the move.
  if (drag.inProgress) return false;
  // Searches from the highest index, as MeasurePress does, so the cursor belongs to the probe that
  // a press would grab.
  for (int i = static_cast<int>(wins.size()) - 1; i >= 0; --i) {
    YMeasure* p = AttachedProbe(doc, wins, kind, i);
    if (!p) continue;
    const MEASURE_HANDLES h = p->HitTest(pt.x, pt.y, z, z, PanX(), PanY());
    if (h != MEASURE_HANDLE_NONE) {
      m_View.SetCursorMode(HoverCursor(kind, *p, h));
      return true;
    }
  }
  return false;
}

bool YAccImgViewTools::MeasurePress(MeasureKind kind, POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  YAccImgDoc::MeasureDrag& drag = doc.GetMeasureDrag();
  // Being displayed is not enough: the document must also allow interaction for this kind, and a
  // drag already running is not replaced.
  if (!w || !MeasureDisplay(doc, kind) || drag.inProgress || !doc.GetMeasureInteraction(kind)) return false;
  const auto& wins = w->measure[KindIndex(kind)];
  const float z = m_View.GetZoom();
  // The highest tool index is on top.
  for (int i = static_cast<int>(wins.size()) - 1; i >= 0; --i) {
    YMeasure* p = AttachedProbe(doc, wins, kind, i);
    if (!p) continue;
    const MEASURE_HANDLES h = p->HitTest(pt.x, pt.y, z, z, PanX(), PanY());
    if (h != MEASURE_HANDLE_NONE) {
      // These fields and the handle are what MeasureMove reads on later moves. They belong
      // together: an index without its kind, or a stale handle, would drag the wrong part.
      drag.inProgress = 1;
      drag.kind = kDragKinds[KindIndex(kind)];
      DragIndex(drag, kind) = static_cast<std::int16_t>(i);
      m_Handle[KindIndex(kind)] = h;
      return true;
    }
  }
  return false;
}

// Shows the pixel under the mouse in the colour bar. The result also tells OnMouse whether the
// mouse is on the image at all.
bool YAccImgViewTools::PixelReadout(POINT pt) {
  YAccImgDoc& doc = m_View.GetDocument();
  const POINT p = m_View.ClientToImage(pt.x, pt.y);
  // The upper bounds are exclusive: for a width of 100 the valid columns are 0 to 99. GetPixel is
  // reached only past this test.
  if (p.x < 0 || p.y < 0 || p.x >= doc.GetImageWidth() || p.y >= doc.GetImageHeight()) return false;
  YAccColorBar& bar = doc.App().MainFrame().ColorBar();
  bar.SetPosition(p.x, p.y);
  if (doc.IsGrey()) {
    bar.SetGrayText(std::to_string(doc.GetImageBW8()->GetPixel(p.x, p.y)));
  } else {
    const YC24 c = doc.GetImageC24()->GetPixel(p.x, p.y);
    char text[48];
    std::snprintf(text, sizeof text, "%d, %d, %d", c.C0(), c.C1(), c.C2());
    bar.SetRgbText(text);
    // The same colour in the system chosen in the bar's list.
    using Conversion = void (*)(YC24, YC24&);
    // The index is the colour bar's system number, so the order of this table has to match the
    // order of the bar's list.
    static constexpr Conversion kConversions[10] = {ClrRGBToXYZ, ClrRGBToYUV, ClrRGBToYIQ, ClrRGBToLSH, ClrRGBToVSH,
                                                    ClrRGBToISH, ClrRGBToYSH, ClrRGBToLAB, ClrRGBToLCH, ClrRGBToLUV};
    const int system = bar.GetColorSystem();
    // Guards the table of ten; with any other number the value text stays as it was.
    if (system >= 0 && system <= 9) {
      YC24 converted(0, 0, 0);
      kConversions[system](c, converted);
      std::snprintf(text, sizeof text, " %d, %d, %d", converted.C0(), converted.C1(), converted.C2());
      bar.SetValueText(text);
    }
  }
  return true;
}

// Hands the pixel under the mouse to whichever threshold tool is open. The colour branch wants a
// colour image and the grey branch a grey one, so at most one of them acts.
void YAccImgViewTools::PixelPick(POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->pick || ImageEmpty()) return;
  const POINT p = m_View.ClientToImage(pt.x, pt.y);
  if (p.x < 0 || p.y < 0 || p.x >= doc.GetImageWidth() || p.y >= doc.GetImageHeight()) return;
  YAccApp& app = doc.App();
  if (doc.GetColorThresholdDisplay() && !doc.IsGrey()) {
    const YC24 c = doc.GetImageC24()->GetPixel(p.x, p.y);
    // An open colour picker comes before the threshold dialog, so a click feeds just one of them.
    // The grey branch below ranks its two tools in the same way.
    if (w->pick->ColourPickerOpen()) w->pick->PickColourToPicker(c);
    else if (app.colorThresholdDisplay) w->pick->PickColourToDialog(c);
  }
  if (doc.GetThresholdDisplay() && doc.IsGrey()) {
    const int v = doc.GetImageBW8()->GetPixel(p.x, p.y);
    if (w->pick->GreyToolFrameOpen()) w->pick->PickGreyToToolFrame(v);
    else if (app.grayThresholdDisplay) w->pick->PickGreyToPicker(v);
  }
}

void YAccImgViewTools::DrawOcv(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->ocv || !m_View.GetDocument().GetOcvDisplay()) return;
  const OcvPens pens{m_View.GetPen(YAccImgView::kPenGreen), m_View.GetPen(YAccImgView::kPenRed),
                     m_View.GetPen(YAccImgView::kPenGreenDotted), m_View.GetPen(YAccImgView::kPenRedDotted)};
  // A null brush, so that closed shapes of the model do not cover the image beneath.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, pens.selected);
  w->ocv->DrawModel(dc, m_View.GetZoom(), PanX(), PanY(), pens);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

bool YAccImgViewTools::OcvPress(const ui::MouseEvent& e) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->ocv || !m_View.GetDocument().GetOcvDisplay()) return false;
  // The tool's selection state decides what a press starts: 2 a straight edit line, 3 to 7 a
  // selection band. In other states the press goes on to the next handler.
  const int state = w->ocv->SelectionState();
  if (state == 2) {
    m_OcvLine = true;
    // Kept in image coordinates, so a scroll between press and release does not shift the start of
    // the line.
    m_OcvLineStart = ToImage(e.pt);
    return true;
  }
  if (state < 3 || state > 7) return false;
  m_BandAdds = (e.keys & ui::kMkShift) != 0;
  m_Band.Begin(e.pt);
  return true;
}

bool YAccImgViewTools::OcvMove(POINT pt) {
  // The move is only claimed here; the line itself is made by OcvRelease from the stored start and
  // the release point.
  if (m_OcvLine) return true;
  if (!m_Band.Tracking()) return false;
  m_Band.Move(pt);
  return true;
}

bool YAccImgViewTools::OcvRelease(POINT pt) {
  ImageViewToolWindows* w = Windows();
  if (m_OcvLine) {
    // Cleared before the window is checked, so a tool that closed during the drag does not leave
    // the line mode on.
    m_OcvLine = false;
    if (w && w->ocv) w->ocv->DrawEditLine(m_OcvLineStart, ToImage(pt));
    return true;
  }
  if (!m_Band.Tracking()) return false;
  m_Band.End(pt);  // a click without a drag keeps its one-point rectangle
  if (!w || !w->ocv) return true;
  // The band is tracked in client pixels, while SelectInside takes image coordinates.
  const POINT a = ToImage({m_Band.rect.left, m_Band.rect.top});
  const POINT b = ToImage({m_Band.rect.right, m_Band.rect.bottom});
  // Sorting the corners makes the direction of the drag irrelevant: corners (50, 40) and (10, 20)
  // give the rectangle 10, 20, 50, 40.
  const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  // Without Shift the selection within 0 to 10000 is dropped first, so the band replaces it; with
  // Shift the band adds to it.
  if (!m_BandAdds) w->ocv->Deselect({0, 0, 10000, 10000});
  w->ocv->SelectInside(w->ocv->SelectionState(), r);
  m_View.Invalidate();
  w->ocv->RefreshResults();
  return true;
}

bool YAccImgViewTools::OcvContextMenu(POINT pt) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->ocv || !m_View.GetDocument().GetOcvDisplay()) return false;
  static constexpr std::pair<int, const char*> kEntries[] = {{kCmdOcvThresholdedView, "View thresholded image"},
                                                             {kCmdOcvShowObjects, "Show objects"},
                                                             {kCmdOcvShowChars, "Show chars"},
                                                             {kCmdOcvShowTexts, "Show texts"}};
  // The menu object is reused, so without this the entries would pile up with each right click.
  m_Context.Clear();
  for (const auto& [id, text] : kEntries) {
    m_Context.Append(id, text);
    ui::CmdUI u;
    u.id = id;
    // The tool window fills in the state of each command, so the menu agrees with it when built. A
    // negative checked value means the command has no check mark to set.
    w->ocv->UpdateViewCommand(u);
    m_Context.Enable(id, u.enabled);
    if (u.checked >= 0) m_Context.Check(id, u.checked != 0);
  }
  m_ContextAt = pt;
  return true;
}

bool YAccImgViewTools::MatrixMove(const ui::MouseEvent& e) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->matrix || !m_View.GetDocument().GetMatrixCodeDisplay() || !w->matrix->LearningCorners()) return false;
  YMatrixCode* code = w->matrix->Code();
  if (!code) return false;
  const float z = m_View.GetZoom();
  // Needs both the flag from MatrixPress and the left button still down. Detection runs again on
  // each move, so the result follows the corner.
  if (m_CornerDrag && (e.keys & ui::kMkLButton)) {
    code->Drag(static_cast<MXC_HANDLES>(m_CornerHandle), e.pt.x, e.pt.y, z, z, PanX(), PanY());
    w->matrix->DetectAgain();
    m_View.Invalidate();
    return true;
  }
  m_CornerHandle = code->HitTest(e.pt.x, e.pt.y, z, z, PanX(), PanY());
  // Indexed by the number of corners already there, it gives the cursor for the one to place next:
  // with 2 placed the mode is 19. With four there is none left to place and the cursor is 0.
  static constexpr int kPlaced[4] = {16, 17, 19, 18};
  const unsigned corners = code->GetNumCorners();
  m_View.SetCursorMode(m_CornerHandle ? 9 : corners < 4 ? kPlaced[corners] : 0);
  // While corners are being learned the move is taken even off a handle, so the don't-care and
  // contour handlers do not see it.
  return true;
}

bool YAccImgViewTools::MatrixPress(POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->matrix || !doc.GetMatrixCodeDisplay() || !w->matrix->LearningCorners()) return false;
  YMatrixCode* code = w->matrix->Code();
  if (!code) return false;
  const float z = m_View.GetZoom();
  const auto handle = code->HitTest(pt.x, pt.y, z, z, PanX(), PanY());
  m_CornerHandle = handle;
  code->Drag(handle, pt.x, pt.y, z, z, PanX(), PanY());
  if (w->matrix->RecordsScripts()) {
    const POINT p = m_View.ClientToImage(pt.x, pt.y);
    YAccApp& app = doc.App();
    const Code name{w->matrix->CodeName()}, image{w->matrix->ImageName()};
    // Both scripts add the corner at the image position with zoom 1 and no
    // pan (the Visual Basic member reads them from its image control).
    app.Record(RecordedCall<"%s.Drag(MXC_ADD_CORNER, %d, %d, 1)", "%1$s.Drag %4$s.Object,yMxcAddCorner, %2$d, %3$d",
                            "YMatrixCode">(name, p.x, p.y, image));
  }
  int& count = w->matrix->CornerCount();
  // A press on an existing handle only moves that corner, so only a press on an empty spot raises
  // the count kept by the tool window.
  if (handle == MXC_NO_HANDLE && count <= 4) ++count;
  m_CornerDrag = 1;
  w->matrix->DetectAgain();
  m_View.Invalidate();
  return true;
}

// ---- profile

void YAccImgViewTools::DrawProfile(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->profile || !m_View.GetDocument().GetProfileDisplay()) return;
  const float z = m_View.GetZoom(), h = m_View.GetHalfZoom();
  const POINT s = m_View.GetScrollPosition();
  // The half zoom moves the point to the middle of its magnified pixel. At zoom 4, half zoom 2 and
  // scroll 30, image x 10 lands on 40 + 2 - 30 = 12.
  auto shown = [&](POINT p) {
    return POINT{static_cast<int>(static_cast<float>(p.x) * z + h) - s.x,
                 static_cast<int>(static_cast<float>(p.y) * z + h) - s.y};
  };
  const POINT a = shown(w->profile->StartPoint()), b = shown(w->profile->EndPoint());
  HGDIOBJ oldPen = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Rectangle leaves out its right and bottom edge, so -3 to +4 covers 7 pixels centred on the end
  // point. That matches the reach of 3 pixels in ProfileEndAt.
  for (POINT p : {a, b}) Rectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Which end of the profile is within 3 pixels of the point, where it is
// drawn: 5 the end point (it wins), 3 the start point, 0 neither.
static int ProfileEndAt(ProfileToolDialog& d, POINT pt, float z, float h, POINT s) {
  // Repeats the mapping used in DrawProfile; the two must change together or the handles would be
  // grabbed beside where they are seen.
  auto near = [&](POINT p) {
    return std::abs(static_cast<int>(static_cast<float>(p.x) * z + h) - s.x - pt.x) <= 3 &&
           std::abs(static_cast<int>(static_cast<float>(p.y) * z + h) - s.y - pt.y) <= 3;
  };
  return near(d.EndPoint()) ? 5 : near(d.StartPoint()) ? 3 : 0;
}

bool YAccImgViewTools::ProfilePress(POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->profile || !doc.GetProfileDisplay() || !doc.GetProfileEditDisplay()) return false;
  // With the edit display on, every press is taken, even away from both ends. m_ProfileEnd is then
  // 0 and the moves that follow change neither point.
  m_ProfileEnd = ProfileEndAt(*w->profile, pt, m_View.GetZoom(), m_View.GetHalfZoom(), m_View.GetScrollPosition());
  m_ProfileDrag = 1;
  return true;
}

bool YAccImgViewTools::ProfileMove(POINT pt) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->profile || !m_View.GetDocument().GetProfileDisplay()) return false;
  // Without a drag only the cursor changes, and false lets the tools behind the profile still
  // react to the move.
  if (!m_ProfileDrag) {
    if (ProfileEndAt(*w->profile, pt, m_View.GetZoom(), m_View.GetHalfZoom(), m_View.GetScrollPosition()))
      m_View.SetCursorMode(3);
    return false;
  }
  const POINT p = ToImage(pt);
  if (m_ProfileEnd == 3) w->profile->SetStartPoint(p);
  if (m_ProfileEnd == 5) w->profile->SetEndPoint(p);
  m_View.SetCursorMode(3);
  m_View.Invalidate();
  return true;
}

// ---- don't-care areas

DontCareToolFrame* YAccImgViewTools::ActiveDontCare() const {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w) return nullptr;
  // When both displays are on, the matching tool's areas win, and drawing and mouse then work on
  // that tool alone.
  if (doc.GetMatchDontCareDisplay() && w->matchDontCare) return w->matchDontCare;
  if (doc.GetFindDontCareDisplay() && w->findDontCare) return w->findDontCare;
  return nullptr;
}

namespace {

// Even-odd rule: counts the edges crossed by a ray to the right of the point, an odd count meaning
// inside. In a square from 0 to 10, the point (5, 5) crosses only the edge at x 10.
bool InsidePolygon(const std::vector<POINT>& poly, float x, float y) {
  bool in = false;
  // Starting j at the last point includes the closing edge. For an empty polygon the subtraction
  // wraps round, but the loop body does not run.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const float xi = static_cast<float>(poly[i].x), yi = static_cast<float>(poly[i].y);
    const float xj = static_cast<float>(poly[j].x), yj = static_cast<float>(poly[j].y);
    // The first test passes only edges whose ends lie on different sides of y, so a horizontal
    // edge is skipped and yj - yi is not zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Whether the image point is painted black by the area.
bool Covers(const DontCareArea& a, float x, float y) {
  const RECT& r = a.rect;
  bool inside = false;
  // The kind picks the shape: 1, 2, 5 and 6 are rectangles, 3, 4, 7 and 8 ellipses, and the rest
  // polygons.
  switch (a.kind) {
    case 1:
    case 2:
    case 5:
    case 6:
      inside = x >= static_cast<float>(r.left) && x <= static_cast<float>(r.right) && y >= static_cast<float>(r.top) &&
               y <= static_cast<float>(r.bottom);
      break;
    case 3:
    case 4:
    case 7:
    case 8: {
      const float rx = static_cast<float>(r.right - r.left) / 2, ry = static_cast<float>(r.bottom - r.top) / 2;
      // A flat ellipse has no inside and would divide by zero below.
      if (rx <= 0 || ry <= 0) break;
      // Scales the ellipse to a unit circle. In a rectangle 20 wide and 10 high at the origin, the
      // point (16, 5) gives dx 0.6 and dy 0, and 0.36 is inside.
      const float dx = (x - static_cast<float>(r.left) - rx) / rx, dy = (y - static_cast<float>(r.top) - ry) / ry;
      inside = dx * dx + dy * dy <= 1;
      break;
    }
    // Fewer than three points enclose no surface, so nothing counts as inside.
    default: inside = a.points.size() > 2 && InsidePolygon(a.points, x, y); break;
  }
  const bool outside = a.kind == 5 || a.kind == 6 || a.kind == 7 || a.kind == 8 || a.kind == 10 || a.kind == 12;
  // For the kinds listed above the covered part is everything except the shape, so the comparison
  // inverts the result for them and leaves it alone for the others.
  return inside != outside;
}

}  // namespace

bool DontCareCovers(const DontCareArea& a, float x, float y) { return Covers(a, x, y); }

void YAccImgViewTools::DrawDontCare(HDC dc) {
  DontCareToolFrame* f = ActiveDontCare();
  if (!f) return;
  YAccImgDoc& doc = m_View.GetDocument();
  const float z = m_View.GetZoom();
  // Stops at the image's edge or the view's, whichever is nearer. An image 100 wide with pan -20
  // at zoom 2 ends at client x 160. Each area is tested at every pixel in this range, so the
  // limits also bound the cost.
  const int w = std::min(m_View.Width(), static_cast<int>((static_cast<float>(doc.GetImageWidth()) + PanX()) * z));
  const int h = std::min(m_View.Height(), static_cast<int>((static_cast<float>(doc.GetImageHeight()) + PanY()) * z));
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlack));
  // Row by row, the runs of client pixels an area covers.
  for (const DontCareArea& a : f->Areas())
    for (int y = 0; y < h; ++y) {
      // Tests the middle of the client pixel: row 7 at zoom 2 without pan is image y 3.75.
      const float iy = (static_cast<float>(y) + 0.5f) / z - PanY();
      int run = -1;
      // Runs one step past the last column, where black is false, so a run that reaches the edge
      // is closed and drawn.
      for (int x = 0; x <= w; ++x) {
        const bool black = x < w && Covers(a, (static_cast<float>(x) + 0.5f) / z - PanX(), iy);
        if (black && run < 0) run = x;
        if (!black && run >= 0) {
          MoveToEx(dc, run, y, nullptr);
          // LineTo leaves out its end point, so the line covers run to x - 1, exactly the pixels
          // that tested black.
          LineTo(dc, x, y);
          run = -1;
        }
      }
    }
  // The polygon being drawn, and its rubber line.
  if (!m_Polygon.empty()) {
    auto client = [&](POINT p) {
      return POINT{static_cast<int>((static_cast<float>(p.x) + PanX()) * z),
                   static_cast<int>((static_cast<float>(p.y) + PanY()) * z)};
    };
    SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
    POINT c = client(m_Polygon.front());
    MoveToEx(dc, c.x, c.y, nullptr);
    for (POINT p : m_Polygon) {
      c = client(p);
      LineTo(dc, c.x, c.y);
    }
    // Only a clicked polygon has a rubber line to the mouse; a freehand one gets a new point with
    // each move anyway.
    if (!m_Freehand) LineTo(dc, m_Cursor.x, m_Cursor.y);
  }
  SelectObject(dc, old);
}

bool YAccImgViewTools::DontCarePress(const ui::MouseEvent& e) {
  DontCareToolFrame* f = ActiveDontCare();
  if (!f) return false;
  const int state = f->DrawingState();
  const float z = m_View.GetZoom();
  // States 9 and 10 draw freehand while the button is held, 11 and 12 add a corner with each
  // click, and the others pull out a rectangle. The same number later becomes the kind of the
  // area.
  if (state == 9 || state == 10) {
    m_Polygon.clear();
    m_Freehand = true;
  } else if (state == 11 || state == 12) {
    // Points are kept in image coordinates, so the unfinished polygon stays on the image when the
    // view scrolls or zooms between clicks.
    m_Polygon.push_back({static_cast<int>(static_cast<float>(e.pt.x) / z - PanX()),
                         static_cast<int>(static_cast<float>(e.pt.y) / z - PanY())});
    m_Cursor = e.pt;
    m_View.Invalidate();
  } else {
    m_AreaBand.Begin(e.pt);
  }
  return true;
}

bool YAccImgViewTools::DontCareMove(const ui::MouseEvent& e) {
  DontCareToolFrame* f = ActiveDontCare();
  if (!f) return false;
  const float z = m_View.GetZoom();
  // The mask demands the left button alone; with a second button held, no point is added.
  if (m_Freehand && (e.keys & (ui::kMkLButton | ui::kMkRButton | ui::kMkMButton)) == ui::kMkLButton) {
    m_Polygon.push_back({static_cast<int>(static_cast<float>(e.pt.x) / z - PanX()),
                         static_cast<int>(static_cast<float>(e.pt.y) / z - PanY())});
    m_View.Invalidate();
    return true;
  }
  if (m_AreaBand.Tracking()) {
    m_AreaBand.Move(e.pt);
    return true;
  }
  // Between clicks the view is redrawn on each move so that the rubber line follows the mouse.
  if (!m_Polygon.empty() && !m_Freehand) {
    m_Cursor = e.pt;
    m_View.Invalidate();
    return true;
  }
  return false;
}

// Adds the polygon drawn so far to the frame's areas.
static void AddPolygon(DontCareToolFrame& f, std::vector<POINT>& polygon) {
  if (polygon.empty()) return;
  DontCareArea a;
  a.kind = f.DrawingState();
  // The bounding box starts at the first point and grows to take in the others; starting at zero
  // would always include the image's origin.
  a.rect = {polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
  for (POINT p : polygon) {
    a.rect.left = std::min(a.rect.left, p.x), a.rect.top = std::min(a.rect.top, p.y);
    a.rect.right = std::max(a.rect.right, p.x), a.rect.bottom = std::max(a.rect.bottom, p.y);
  }
  a.points = polygon;
  f.Areas().push_back(std::move(a));
  polygon.clear();
}

bool YAccImgViewTools::DontCareRelease(POINT pt) {
  DontCareToolFrame* f = ActiveDontCare();
  if (m_Freehand) {
    m_Freehand = false;
    // If the tool's display was switched off during the stroke there is no frame to receive the
    // area, and the clear below drops the points.
    if (f) AddPolygon(*f, m_Polygon);
    m_Polygon.clear();
    m_View.Invalidate();
    return true;
  }
  if (!m_AreaBand.Tracking()) return false;
  // End tells whether a rectangle was really pulled out; a mere click adds no area, but the
  // release still counts as handled.
  const bool drawn = m_AreaBand.End(pt);
  if (f && drawn) {
    const POINT a = ToImage({m_AreaBand.rect.left, m_AreaBand.rect.top});
    const POINT b = ToImage({m_AreaBand.rect.right, m_AreaBand.rect.bottom});
    DontCareArea area;
    area.kind = f->DrawingState();
    area.rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    f->Areas().push_back(area);
    m_View.Invalidate();
  }
  return true;
}

// Finishes a polygon made by clicks, which the left release leaves open because each click has
// one. Without such a polygon the right press is not taken.
bool YAccImgViewTools::DontCareRightPress() {
  DontCareToolFrame* f = ActiveDontCare();
  if (!f || m_Freehand || m_Polygon.empty()) return false;
  const int state = f->DrawingState();
  if (state != 11 && state != 12) return false;
  AddPolygon(*f, m_Polygon);
  m_View.Invalidate();
  return true;
}

// ---- blob objects

void YAccImgViewTools::DrawObjects(HDC dc) {
  YAccImgDoc& doc = m_View.GetDocument();
  // The document hands over untyped pointers here, so the cast holds only while it stores a
  // YCodedImage.
  auto* coded = static_cast<YCodedImage*>(doc.GetCodedImage());
  if (!doc.GetObjectsDisplay() || !coded) return;
  // The coded-image list's selected row, when it names an object.
  auto* list = static_cast<YAccCImgView*>(doc.GetCodedImageDoc());
  // -1 means that no single object is chosen, and all selected objects are drawn.
  int chosen = -1;
  if (list && list->List().Sel() >= 0) {
    const auto& cells = list->List().Grid().cells;
    const auto row = static_cast<std::size_t>(list->List().Sel());
    // Only a cell made of digits names an object; any other text would make stoi throw or give a
    // wrong number.
    if (row < cells.size() && !cells[row].empty() && !cells[row][0].empty() &&
        cells[row][0].find_first_not_of("0123456789") == std::string::npos)
      chosen = std::stoi(cells[row][0]);
  }
  // Ties each feature to its document option and pen, so another feature needs a row here and no
  // further code.
  static constexpr struct {
    OBJECT_FEATURES code;
    YAccImgDoc::BlobOption option;
    Pen pen;
  } kFeatures[] = {
      {OBJ_GRAVITY_CENTER, YAccImgDoc::kDrawGravityCenter, YAccImgView::kPenMagenta},
      {OBJ_CENTROID, YAccImgDoc::kDrawCentroid, YAccImgView::kPenCyan},
      {OBJ_LIMIT, YAccImgDoc::kDrawLimitRect, YAccImgView::kPenRedDotted},
      {OBJ_LIMIT45, YAccImgDoc::kDrawLimit45Rect, YAccImgView::kPenBlueDotted},
      {OBJ_LIMIT22, YAccImgDoc::kDrawLimit22Rect, YAccImgView::kPenOliveDotted},
      {OBJ_LIMIT68, YAccImgDoc::kDrawLimit68Rect, YAccImgView::kPenPurpleDotted},
      {OBJ_FERET_CENTER_X, YAccImgDoc::kDrawFeretBox, YAccImgView::kPenRedDashed},
      {OBJ_ELLIPSE, YAccImgDoc::kDrawEllipse, YAccImgView::kPenGreenDotted},
  };
  const float z = m_View.GetZoom();
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenCyan));
  int i = 0;
  // The index counts skipped objects too, so an object keeps its cycle colour when others are
  // deselected.
  for (YListItem* item = coded->GetFirstObjPtr(); item; item = coded->GetNextObjPtr(item), ++i) {
    const YObjectData* o = coded->GetObjDataPtr(item);
    if (!o) continue;
    // A chosen row shows that object alone, even if it is not selected; otherwise the selected
    // flag decides.
    if (chosen < 0 ? !o->m_un8Selected : o->m_n32ObjNum != chosen) continue;
    if (doc.GetBlobOption(YAccImgDoc::kDrawObjects)) {
      SelectObject(dc, chosen < 0 ? m_View.GetCyclePen(i) : m_View.GetPen(YAccImgView::kPenCyan));
      coded->DrawObject(dc, item, z, z, PanX(), PanY());
    }
    for (const auto& f : kFeatures)
      if (doc.GetBlobOption(f.option)) {
        SelectObject(dc, m_View.GetPen(f.pen));
        coded->DrawObjectFeature(dc, f.code, item, z, z, PanX(), PanY());
      }
  }
  SelectObject(dc, old);
}

// ---- contour

void YAccImgViewTools::DrawContour(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->contour || !m_View.GetDocument().GetContourDisplay()) return;
  YBW8PathVector* path = w->contour->DestinationPath();
  if (!path) return;
  const POINT org = w->contour->SourceOrigin();
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenYellow));
  const float z = m_View.GetZoom();
  // The path counts from the origin of the contour's source, so that origin is added to the pan to
  // place it on the whole image.
  path->Draw(dc, z, z, PanX() + static_cast<float>(org.x), PanY() + static_cast<float>(org.y));
  SelectObject(dc, old);
  m_View.SetCursorMode(0);
}

bool YAccImgViewTools::ContourPress(POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->contour || !doc.GetContourMode()) return false;
  const float z = m_View.GetZoom(), h = m_View.GetHalfZoom();
  // Client to image through the pan: at zoom 2, half zoom 1 and pan -10, a click at 21 gives 22 /
  // 2 + 10 = 21. The start point is stored before the destination is checked, so it stays set even
  // when the message appears.
  w->contour->SetStartPoint({static_cast<int>((static_cast<float>(pt.x) + h) / z - PanX()),
                             static_cast<int>((static_cast<float>(pt.y) + h) / z - PanY())});
  if (!w->contour->HasDestination()) {
    doc.App().GetPrompts().Ask("Error while initializing operation !", "You must select a destination vector !!!",
                               platform::kMbOk | platform::kMbIconHand);
    // The press counts as handled after the message too, so it does not also start a don't-care
    // area.
    return true;
  }
  w->contour->ExtractContour();
  m_View.Invalidate();
  return true;
}

// Only sets the cursor and never takes the move, so OnMouse goes on to its last step.
bool YAccImgViewTools::ContourMove() {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->contour || !m_View.GetDocument().GetContourMode()) return false;
  m_View.SetCursorMode(15);
  return false;
}

// ---- matching and finding results

void YAccImgViewTools::DrawMatchAndFind(HDC dc) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w) return;
  const float z = m_View.GetZoom();
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRedDotted));
  if (doc.GetMatchDisplay() && w->match && w->match->Matcher()) {
    YMatch& m = *w->match->Matcher();
    const int chosen = w->match->SelectedPosition();
    for (unsigned i = 0; i < m.GetNumPositions(); ++i) {
      // The pen changes for each position, so the one picked in the tool's list stands out in blue
      // among the red.
      SelectObject(
          dc, m_View.GetPen(static_cast<int>(i) == chosen ? YAccImgView::kPenBlueDotted : YAccImgView::kPenRedDotted));
      m.DrawPosition(dc, i, 1, z, z, PanX(), PanY());
    }
  }
  if (doc.GetFindDisplay() && w->find && w->find->Finder() && w->find->Finder()->GetNumInstances() > 0) {
    YFind& f = *w->find->Finder();
    YShape::SetZoom(z, z);
    YShape::SetPan(PanX(), PanY());
    f.DrawInstances(dc, w->find->DrawBox());
    const int chosen = w->find->SelectedInstance();
    // The sign is tested before the cast, since -1 as unsigned would be a huge number. The upper
    // bound covers a list selection left from a search with more results.
    if (chosen >= 0 && static_cast<unsigned>(chosen) < f.GetNumInstances()) {
      SelectObject(dc, m_View.GetPen(YAccImgView::kPenBlueDotted));
      // DrawInstance takes no index and draws the selected instance, so this must come first. It
      // redraws the chosen one in blue over the red from DrawInstances, and the finder keeps the
      // selection afterwards.
      f.SelectInstance(static_cast<unsigned>(chosen));
      f.DrawInstance(dc, w->find->DrawBox());
    }
  }
  SelectObject(dc, old);
}

// ---- register pivots and ring warp

namespace {
// Where the view draws pivot i of the six values (client pixels).
POINT PivotAt(const float* p, int i, float zoom, float panX, float panY) {
  // The values are stored as x, y pairs, so pivot 2 is at indexes 4 and 5.
  return {static_cast<int>((p[2 * i] - panX) * zoom), static_cast<int>((p[2 * i + 1] - panY) * zoom)};
}
}  // namespace

void YAccImgViewTools::DrawWarpTools(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w) return;
  YAccImgDoc& doc = m_View.GetDocument();
  const float z = m_View.GetZoom();
  if (RegisterToolDialog* r = w->registerDialog) {
    const bool src = &doc == r->PivotSource() && doc.GetRegisterDisplay();
    const bool dst = &doc == r->PivotDestination() && doc.GetRegisterPreview();
    if (src || dst) {
      // The argument asks for the destination's pivots. If this document is both source and
      // destination with both displays on, the source's are shown, as in ShownPivots.
      const float* p = r->Pivots(!src);
      HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed2));
      for (int i = 0; i < r->PivotCount(); ++i) {
        const POINT c = PivotAt(p, i, z, PanX(), PanY());
        // LineTo leaves out its end point, so this stroke runs from -4 to +4 around the pivot, the
        // same reach as the test in PivotsNear.
        MoveToEx(dc, c.x - 4, c.y - 4, nullptr);
        LineTo(dc, c.x + 5, c.y + 5);
        MoveToEx(dc, c.x + 5, c.y - 4, nullptr);
        LineTo(dc, c.x - 4, c.y + 5);
      }
      SelectObject(dc, old);
    }
  }
  if (RingWarpToolDialog* r = w->ringWarp; r && doc.GetRingWarpDisplay() && r->RingWorld()) {
    // Sets the static YShape values again, because the overlays drawn before may have left another
    // pan, such as one with a source origin added.
    YShape::SetZoom(z, z);
    YShape::SetPan(PanX(), PanY());
    HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
    r->RingWorld()->Draw(dc, INS_DRAW_NOMINAL, 1);
    SelectObject(dc, old);
  }
}

// The register tool's pivots shown on this document: the source's when its
// display is on here, the destination's when its preview is; null otherwise.
float* YAccImgViewTools::ShownPivots(RegisterToolDialog*& r) {
  // Sets r even when it returns null. The pointer leads to the dialog's own values, so PivotMove
  // edits the pivots by writing through it.
  ImageViewToolWindows* w = Windows();
  r = w ? w->registerDialog : nullptr;
  if (!r) return nullptr;
  YAccImgDoc& doc = m_View.GetDocument();
  const bool src = &doc == r->PivotSource() && doc.GetRegisterDisplay();
  const bool dst = &doc == r->PivotDestination() && doc.GetRegisterPreview();
  if (!src && !dst) return nullptr;
  return r->Pivots(!src);
}

// The pivots within 4 pixels of a window point, one bit each.
unsigned YAccImgViewTools::PivotsNear(RegisterToolDialog& r, const float* p, POINT pt) const {
  unsigned near = 0;
  for (int i = 0; i < r.PivotCount(); ++i) {
    const POINT c = PivotAt(p, i, m_View.GetZoom(), PanX(), PanY());
    // The bits allow several hits at once: pivots 0 and 2 near the point give 1 + 4 = 5.
    if (std::abs(c.x - pt.x) <= 4 && std::abs(c.y - pt.y) <= 4) near |= 1u << i;
  }
  return near;
}

bool YAccImgViewTools::PivotPress(POINT pt) {
  RegisterToolDialog* r = nullptr;
  const float* p = ShownPivots(r);
  if (!p) return false;
  // Pivots that lie on top of each other are all grabbed and then move together.
  m_GrabbedPivots = PivotsNear(*r, p, pt);
  return m_GrabbedPivots != 0;
}

bool YAccImgViewTools::PivotMove(const ui::MouseEvent& e) {
  RegisterToolDialog* r = nullptr;
  float* p = ShownPivots(r);
  if (!p) return false;
  if (m_GrabbedPivots != 0 && (e.keys & ui::kMkLButton)) {
    const POINT at = ToImage(e.pt);
    // The three pivots of the six values. Every grabbed one is set to the same whole image pixel,
    // so pivots taken together coincide from then on.
    for (int i = 0; i < 3; ++i) {
      if (!(m_GrabbedPivots & (1u << i))) continue;
      p[2 * i] = static_cast<float>(at.x);
      p[2 * i + 1] = static_cast<float>(at.y);
    }
    // Called after the new values are stored, so the dialog sees the final positions.
    r->PivotsDragged();
    m_View.SetCursorMode(3);
    m_View.Invalidate();
    return true;
  }
  if (PivotsNear(*r, p, e.pt) == 0) return false;
  m_View.SetCursorMode(3);
  return true;
}

bool YAccImgViewTools::RingPress(POINT pt) {
  (void)pt;
  ImageViewToolWindows* w = Windows();
  RingWarpToolDialog* r = w ? w->ringWarp : nullptr;
  // Relies on the hit found by the last RingMove and not on the press position, so the mouse must
  // have moved over the ring first.
  if (!r || !r->Ring() || !m_View.GetDocument().GetRingWarpDisplay() || !m_RingHit) return false;
  m_RingDrag = true;
  return true;
}

bool YAccImgViewTools::RingMove(const ui::MouseEvent& e) {
  ImageViewToolWindows* w = Windows();
  RingWarpToolDialog* r = w ? w->ringWarp : nullptr;
  if (!r || !r->Ring() || !m_View.GetDocument().GetRingWarpDisplay()) return false;
  const float z = m_View.GetZoom();
  // Drag and HitTest receive no zoom or pan, so the static ones must be this view's before either
  // is called.
  YShape::SetZoom(z, z);
  YShape::SetPan(PanX(), PanY());
  if (m_RingDrag && (e.keys & ui::kMkLButton)) {
    r->Ring()->Drag(e.pt.x, e.pt.y);
    r->RingDragged();
    m_View.SetCursorMode(3);
    m_View.Invalidate();
    return true;
  }
  // A move without the left button ends the drag as well, in case the release did not reach this
  // view.
  m_RingDrag = false;
  // The order matters: the cursor position is set, HitTest uses it, and the hit shape is then read
  // from the shared YShape state. The result is kept for RingPress.
  YShape::SetCursor(e.pt.x, e.pt.y);
  r->Ring()->HitTest(0);
  m_RingHit = YShape::GetHitShape() != nullptr;
  if (m_RingHit) m_View.SetCursorMode(3);
  return m_RingHit;
}

}  // namespace lumarix::frontend
