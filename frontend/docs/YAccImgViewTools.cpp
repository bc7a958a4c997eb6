#include "docs/YAccImgViewTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "YMatrixCode.h"
#include "YMeasure.h"
#include "YShape.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

using Pen = YAccImgView::Pen;

int MeasureDisplay(YAccImgDoc& doc, int kind) {
  switch (kind) {
    case YAccImgViewTools::kPoint: return doc.GetPointMeasureDisplay();
    case YAccImgViewTools::kLine: return doc.GetLineMeasureDisplay();
    default: return doc.GetCircleMeasureDisplay();
  }
}

// The cursor over a probe's handle.
int HoverCursor(int kind, const YMeasure& probe, MEASURE_HANDLES h) {
  if (kind != YAccImgViewTools::kLine) return 3;
  if (h >= MEASURE_HANDLE_ORG && h <= MEASURE_HANDLE_END) return 3;
  if (h == MEASURE_HANDLE_TOL0 || h == MEASURE_HANDLE_TOL1)  // across the line
    return std::fabs(probe.GetNominalSlope()) <= 1.0f ? 5 : 4;
  return 0;
}

}  // namespace

YAccImgViewTools::YAccImgViewTools(YAccImgView& view) : m_View(view) {}

ImageViewToolWindows* YAccImgViewTools::Windows() const { return m_View.GetDocument().App().imageViewTools; }

bool YAccImgViewTools::ImageEmpty() const {
  YAccImgDoc& d = m_View.GetDocument();
  return d.GetImageWidth() <= 0 || d.GetImageHeight() <= 0;
}

float YAccImgViewTools::PanX() const { return m_View.GetPanX(); }
float YAccImgViewTools::PanY() const { return m_View.GetPanY(); }

POINT YAccImgViewTools::ToImage(POINT c) const {
  const POINT s = m_View.GetScrollPosition();
  const float z = m_View.GetZoom(), h = m_View.GetHalfZoom();
  return {static_cast<int>((static_cast<float>(c.x + s.x) + h) / z),
          static_cast<int>((static_cast<float>(c.y + s.y) + h) / z)};
}

// ---- drawing

void YAccImgViewTools::Draw(HDC dc) {
  DrawMeasures(dc);
  DrawMatrix(dc);
  DrawBga(dc);
}

void YAccImgViewTools::DrawMeasures(HDC dc) {
  ImageViewToolWindows* w = Windows();
  if (!w) return;
  YAccImgDoc& doc = m_View.GetDocument();
  const float z = m_View.GetZoom(), px = PanX(), py = PanY();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  auto draw = [&](YMeasure& p, Pen pen, MEASURE_DRAWING_MODE mode, int handles) {
    SelectObject(dc, m_View.GetPen(pen));
    p.Draw(dc, mode, handles, z, z, px, py);
  };
  for (int kind = 0; kind < 3; ++kind) {
    if (!MeasureDisplay(doc, kind)) continue;
    for (MeasureToolWindow* win : w->measure[static_cast<std::size_t>(kind)]) {
      YMeasure* p = win ? win->Probe() : nullptr;
      if (!p) continue;
      if (kind != kPoint && win->ShowsSampledTolerances())
        draw(*p, YAccImgView::kPenCyan, MEASURE_DRAW_SAMPLED_TOLERANCES, 0);
      SelectObject(dc, red);
      draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_TRANSITION, 1);
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      draw(*p, YAccImgView::kPenBlue, MEASURE_DRAW_TOLERANCE, 1);
      draw(*p, YAccImgView::kPenRed, MEASURE_DRAW_NOMINAL, 1);
      if (kind == kPoint) {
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
      if (!win->ShowsMeasured()) continue;
      if (kind == kLine) {
        const bool ok = p->GetMeasuredX(0) > 0 && p->GetMeasuredY(0) > 0;
        draw(*p, ok ? YAccImgView::kPenGreen : YAccImgView::kPenRed, MEASURE_DRAW_MEASURED, 1);
      } else if (p->GetPointCount() > 2) {
        draw(*p, YAccImgView::kPenGreen, MEASURE_DRAW_MEASURED, 1);
      }
    }
  }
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
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(w->matrix->Found() ? YAccImgView::kPenGreen : YAccImgView::kPenRed));
  code->Draw(dc, z, z, PanX(), PanY());
  code->DrawCorners(dc, z, z, PanX(), PanY());
  SelectObject(dc, old);
}

void YAccImgViewTools::DrawBga(HDC dc) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->bga || !doc.GetBgaInspectDisplay()) return;
  YShape* model = w->bga->PackageModel();
  if (!model) return;
  const POINT org = w->bga->SourceOrigin();
  const float z = m_View.GetZoom();
  YShape::SetZoom(z, z);
  YShape::SetPan(PanX() + static_cast<float>(org.x), PanY() + static_cast<float>(org.y));
  HGDIOBJ old = SelectObject(dc, m_View.GetPen(YAccImgView::kPenRed));
  auto drawWith = [&](Pen pen) {
    SelectObject(dc, m_View.GetPen(pen));
    model->Draw(dc, INS_DRAW_NOMINAL, 1);
  };
  if (w->bga->Inspected()) {
    if (doc.GetBgaInspectOption1()) {
      // Passed balls in blue, the others in red, through the shapes' filter.
      YShape::EnableFilter(INS_PASSED, 1);
      drawWith(YAccImgView::kPenBlue);
      YShape::EnableFilter(INS_PASSED, 0);
      drawWith(YAccImgView::kPenRed);
      YShape::DisableFilter(INS_PASSED);
    }
    if (doc.GetBgaInspectOption2()) {
      YShape::EnableFilter(INS_SELECTED, 1);
      drawWith(YAccImgView::kPenGreen);
      YShape::DisableFilter(INS_SELECTED);
    }
  } else {
    drawWith(YAccImgView::kPenRed);
  }
  SelectObject(dc, old);
}

// ---- mouse

bool YAccImgViewTools::OnMouse(const ui::MouseEvent& e) {
  const POINT pt = e.pt;
  switch (e.type) {
    case ui::MouseEvent::Move: {
      m_View.SetCursorMode(0);
      for (int kind = 0; kind < 3; ++kind)
        if (MeasureMove(kind, pt)) return true;
      if (!ImageEmpty()) {
        if (!PixelReadout(pt)) return false;
        if (OcvMove(pt) || MatrixMove(e)) return true;
      }
      YAccImgDoc& doc = m_View.GetDocument();
      if (m_View.GetZoomIndex() == 0 && (doc.GetColorThresholdDisplay() || doc.GetThresholdDisplay()))
        m_View.SetCursorMode(8);
      return false;
    }
    case ui::MouseEvent::LeftDown:
      for (int kind = 0; kind < 3; ++kind)
        if (MeasurePress(kind, pt)) return true;
      if (!ImageEmpty() && (OcvPress(e) || MatrixPress(pt))) return true;
      if (m_View.GetZoomIndex() == 0) PixelPick(pt);
      return false;
    case ui::MouseEvent::LeftUp: {
      m_DragKind = 0;
      m_Dragged = {-1, -1, -1};
      m_CornerDrag = 0;
      m_BandAdds = m_BandAdds || (e.keys & ui::kMkShift);
      return OcvRelease(pt);
    }
    default: return false;
  }
}

bool YAccImgViewTools::MeasureMove(int kind, POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !MeasureDisplay(doc, kind)) return false;
  const auto& wins = w->measure[static_cast<std::size_t>(kind)];
  const float z = m_View.GetZoom();
  if (m_DragKind == kDragKinds[kind]) {
    const int i = m_Dragged[static_cast<std::size_t>(kind)];
    MeasureToolWindow* win = i >= 0 && i < static_cast<int>(wins.size()) ? wins[static_cast<std::size_t>(i)] : nullptr;
    if (YMeasure* p = win ? win->Probe() : nullptr) {
      p->Drag(static_cast<MEASURE_HANDLES>(m_Handle[static_cast<std::size_t>(kind)]), pt.x, pt.y, z, z, PanX(), PanY());
      win->ProbeDragged();
      m_View.SetCursorMode(3);
      m_View.Invalidate();
      return true;
    }
    return false;
  }
  if (m_DragKind != 0) return false;
  for (int i = static_cast<int>(wins.size()) - 1; i >= 0; --i) {
    YMeasure* p = wins[static_cast<std::size_t>(i)] ? wins[static_cast<std::size_t>(i)]->Probe() : nullptr;
    if (!p) continue;
    const MEASURE_HANDLES h = p->HitTest(pt.x, pt.y, z, z, PanX(), PanY());
    if (h != MEASURE_HANDLE_NONE) {
      m_View.SetCursorMode(HoverCursor(kind, *p, h));
      return true;
    }
  }
  return false;
}

bool YAccImgViewTools::MeasurePress(int kind, POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !MeasureDisplay(doc, kind) || m_DragKind != 0 || !doc.GetMeasureInteraction(kind)) return false;
  const auto& wins = w->measure[static_cast<std::size_t>(kind)];
  const float z = m_View.GetZoom();
  // The highest tool index is on top.
  for (int i = static_cast<int>(wins.size()) - 1; i >= 0; --i) {
    YMeasure* p = wins[static_cast<std::size_t>(i)] ? wins[static_cast<std::size_t>(i)]->Probe() : nullptr;
    if (!p) continue;
    const MEASURE_HANDLES h = p->HitTest(pt.x, pt.y, z, z, PanX(), PanY());
    if (h != MEASURE_HANDLE_NONE) {
      m_DragKind = kDragKinds[kind];
      m_Dragged[static_cast<std::size_t>(kind)] = static_cast<short>(i);
      m_Handle[static_cast<std::size_t>(kind)] = h;
      return true;
    }
  }
  return false;
}

bool YAccImgViewTools::PixelReadout(POINT pt) {
  YAccImgDoc& doc = m_View.GetDocument();
  const POINT p = m_View.ClientToImage(pt.x, pt.y);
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
  }
  return true;
}

void YAccImgViewTools::PixelPick(POINT pt) {
  ImageViewToolWindows* w = Windows();
  YAccImgDoc& doc = m_View.GetDocument();
  if (!w || !w->pick || ImageEmpty()) return;
  const POINT p = m_View.ClientToImage(pt.x, pt.y);
  if (p.x < 0 || p.y < 0 || p.x >= doc.GetImageWidth() || p.y >= doc.GetImageHeight()) return;
  YAccApp& app = doc.App();
  if (doc.GetColorThresholdDisplay() && !doc.IsGrey()) {
    const YC24 c = doc.GetImageC24()->GetPixel(p.x, p.y);
    if (w->pick->ColourPickerOpen())
      w->pick->PickColourToPicker(c);
    else if (app.colorThresholdDisplay)
      w->pick->PickColourToDialog(c);
  }
  if (doc.GetThresholdDisplay() && doc.IsGrey()) {
    const int v = doc.GetImageBW8()->GetPixel(p.x, p.y);
    if (w->pick->GreyToolFrameOpen())
      w->pick->PickGreyToToolFrame(v);
    else if (app.grayThresholdDisplay)
      w->pick->PickGreyToPicker(v);
  }
}

bool YAccImgViewTools::OcvPress(const ui::MouseEvent& e) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->ocv || !m_View.GetDocument().GetOcvDisplay()) return false;
  const int state = w->ocv->SelectionState();
  if (state < 3 || state > 7) return false;
  m_BandAdds = (e.keys & ui::kMkShift) != 0;
  m_Band.Begin(e.pt);
  return true;
}

bool YAccImgViewTools::OcvMove(POINT pt) {
  if (!m_Band.Tracking()) return false;
  m_Band.Move(pt);
  return true;
}

bool YAccImgViewTools::OcvRelease(POINT pt) {
  ImageViewToolWindows* w = Windows();
  if (!m_Band.Tracking()) return false;
  m_Band.End(pt);  // a click without a drag keeps its one-point rectangle
  if (!w || !w->ocv) return true;
  const POINT a = ToImage({m_Band.rect.left, m_Band.rect.top});
  const POINT b = ToImage({m_Band.rect.right, m_Band.rect.bottom});
  const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!m_BandAdds) w->ocv->Deselect({0, 0, 10000, 10000});
  w->ocv->SelectInside(w->ocv->SelectionState(), r);
  m_View.Invalidate();
  w->ocv->RefreshResults();
  return true;
}

bool YAccImgViewTools::MatrixMove(const ui::MouseEvent& e) {
  ImageViewToolWindows* w = Windows();
  if (!w || !w->matrix || !m_View.GetDocument().GetMatrixCodeDisplay() || !w->matrix->LearningCorners()) return false;
  YMatrixCode* code = w->matrix->Code();
  if (!code) return false;
  const float z = m_View.GetZoom();
  if (m_CornerDrag && (e.keys & ui::kMkLButton)) {
    code->Drag(static_cast<MXC_HANDLES>(m_CornerHandle), e.pt.x, e.pt.y, z, z, PanX(), PanY());
    w->matrix->DetectAgain();
    m_View.Invalidate();
    return true;
  }
  m_CornerHandle = code->HitTest(e.pt.x, e.pt.y, z, z, PanX(), PanY());
  static constexpr int kPlaced[4] = {16, 17, 19, 18};
  const unsigned corners = code->GetNumCorners();
  m_View.SetCursorMode(m_CornerHandle ? 9 : corners < 4 ? kPlaced[corners] : 0);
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
    const long long x = p.x, y = p.y;
    app.CppScript().AddOperation(FormatRecorded("%s.Drag(MXC_ADD_CORNER, %d, %d)", {name, x, y}, ScriptLanguage::Cpp));
    app.VbScript().AddOperation(
        FormatRecorded("%s.Drag %s.Object,yMxcAddCorner, %d, %d", {name, image, x, y}, ScriptLanguage::VisualBasic));
  }
  int& count = w->matrix->CornerCount();
  if (handle == MXC_NO_HANDLE && count <= 4) ++count;
  m_CornerDrag = 1;
  w->matrix->DetectAgain();
  m_View.Invalidate();
  return true;
}

}  // namespace lumarix::frontend
