// The BGA model document and view.
#include "docs/YAccYBgaModelDoc.h"

#include <algorithm>
#include <cmath>

#include "YBGA.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

// Joins the BGA tool's model to a window that draws it and lets the user drag a rectangle over it.
// Each paint clears the client area, has the document fit its world to the view's current size,
// then draws the model in two filtered passes. A drag runs from press to release, and the release
// fits the world again before the rectangle goes to the tool's callback. The fit works on the
// document's own world, so it governs the model only between AttachModel and DetachModel.
YAccYBgaModelDoc::YAccYBgaModelDoc(YAccApp& app, YBGA& model)
    : YAccDocument(app, Kind::BgaModel), m_Model(model), m_View(std::make_unique<YAccYBgaModelView>(*this)) {
  SetTitle("BGA Model");
  m_View->Resize(512, 512);
  // Kept so that the destructor can tell whether this frame is still the application's; a null
  // frame leaves the view without a window.
  m_Host = app.documentFrame;
  if (!m_Host) return;
  m_Window = &m_Host->AddChild(Title(), this);
  m_Window->SetPanes(1, 1, {m_View.get()});
  const SIZE client = m_Host->ClientSize();
  m_Window->SetRect(RECT{0, 0, std::min<int>(512, client.cx), std::min<int>(512, client.cy)});
  m_Window->onClose = [this](ui::ChildFrame&) { return OnCloseFrame(); };
}

YAccYBgaModelDoc::~YAccYBgaModelDoc() {
  // The window goes first (its pane is the view); not when the frame
  // holding it has gone already.
  if (m_Window && App().documentFrame == m_Host) {
    // The pane is a raw pointer to the view that m_View owns, so it is taken out before the child
    // frame is removed.
    m_Window->SetPanes(1, 1, {});
    m_Host->RemoveChild(m_Window);
  }
  // The model is the tool's and may outlive the document, so it must not stay hung under m_World,
  // which dies with this object.
  DetachModel();
  if (onDestroyed) onDestroyed();
}

void YAccYBgaModelDoc::AttachModel() { m_Model.Attach(&m_World); }

void YAccYBgaModelDoc::DetachModel() {
  if (m_Model.GetMother() == &m_World) m_Model.Detach();
}

void YAccYBgaModelDoc::FitView() {
  const int cx = m_View->Width(), cy = m_View->Height();
  m_Model.CastToFrame()->Set(YPoint(0, 0), 0, 1);
  m_Model.InvalidateWorld();
  // A minimised or empty view has no scale: the world stays as it was.
  if (cx <= 0 || cy <= 0) return;
  float mx = 0, my = 0;
  const unsigned current = m_Model.GetCurrentComponent();
  for (unsigned i = 0; i < m_Model.GetNumComponents(); ++i) {
    // GetComponent answers for the current component, so the loop has to move it; the caller's
    // choice is put back afterwards.
    m_Model.SetCurrentComponent(i);
    if (YBGAComponent* c = m_Model.GetComponent()) {
      mx = std::max(mx, std::fabs(c->GetRectangle().x));
      my = std::max(my, std::fabs(c->GetRectangle().y));
    }
  }
  m_Model.SetCurrentComponent(current);
  const float w = (m_Model.GetPackageWidth() + 2 * mx) * 1.3f;
  const float h = (m_Model.GetPackageHeight() + 2 * my) * 1.3f;
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
  // Starts from the full width and switches to the full height when that is the tighter side. For
  // w = h = 100 in a 400 x 200 view, fh would be 50, too low; 0.5 > 0.25 then gives fw = 200, fh =
  // 100.
  float fw = w, fh = w * fcy / fcx;
  if (h / fcy > w / fcx) fw = h * fcx / fcy, fh = h;
  m_World.SetSensor(cx, cy, fw, fh, FLOAT32_UNDEFINED, FLOAT32_UNDEFINED, 0, 0, 0, 0, 0, 0, FLOAT32_UNDEFINED,
                    FLOAT32_UNDEFINED, 0);
}

void YAccYBgaModelDoc::UpdateAllViews() { m_View->Invalidate(); }

void YAccYBgaModelDoc::ShowFrame(bool on) {
  // Activating only on a change from hidden to shown keeps repeated calls from pulling the window
  // to the front again.
  const bool was = m_FrameShown;
  m_FrameShown = on;
  if (!m_Window) return;
  m_Window->Show(on);
  // Shown again by a model page: it comes to the front.
  if (on && !was) m_Host->Activate(m_Window);
}

void YAccYBgaModelView::OnDraw(HDC dc) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(dc, white), oldPen = SelectObject(dc, whitePen);
  Rectangle(dc, 0, 0, Width() + 1, Height() + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(white);
  DeleteObject(whitePen);
  m_Doc.FitView();
  YBGA& model = m_Doc.Model();
  // Zoom, pan and the selection filter are static state of YShape, shared beyond this view: set
  // before drawing, and the filter is switched off afterwards.
  YShape::SetZoom(1, 1);
  YShape::SetPan(0, 0);
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255)), red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, blue);
  YShape::EnableFilter(INS_SELECTED, 0);
  model.Draw(dc, INS_DRAW_NOMINAL, 1);
  YShape::EnableFilter(INS_SELECTED, 1);
  SelectObject(dc, red);
  model.Draw(dc, INS_DRAW_NOMINAL, 1);
  YShape::DisableFilter(INS_SELECTED);
  SelectObject(dc, old);
  if (model.GetNumArrays() > 0 && model.GetNumComponents() == 1) model.DrawArrayLabels(dc);
  DeleteObject(blue);
  DeleteObject(red);
  if (m_Tracking) {
    // The rubber band being drawn.
    HPEN band = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    old = SelectObject(dc, band);
    const POINT p[5] = {m_Start, {m_End.x, m_Start.y}, m_End, {m_Start.x, m_End.y}, m_Start};
    Polyline(dc, p, 5);
    SelectObject(dc, old);
    DeleteObject(band);
  }
}

void YAccYBgaModelView::OnMouse(const ui::MouseEvent& e) {
  YBGA& model = m_Doc.Model();
  switch (e.type) {
    case ui::MouseEvent::LeftDown:
      // Only a model of one component with an array takes the band.
      if (model.GetNumArrays() == 0 || model.GetNumComponents() != 1) return;
      m_Tracking = true;
      m_Start = m_End = e.pt;
      SetCapture(true);
      return;
    case ui::MouseEvent::Move:
      if (!m_Tracking) return;
      m_End = e.pt;
      Invalidate();
      return;
    case ui::MouseEvent::LeftUp: {
      if (!m_Tracking) return;
      m_Tracking = false;
      SetCapture(false);
      m_End = e.pt;
      // The display transform the balls are hit in is the one drawn last.
      m_Doc.FitView();
      YShape::SetZoom(1, 1);
      YShape::SetPan(0, 0);
      // The corners go out unsorted: a drag from (50, 40) to (10, 5) gives left 50 and right 10,
      // so the handler must accept either order.
      if (m_Doc.onToggle) m_Doc.onToggle(RECT{m_Start.x, m_Start.y, m_End.x, m_End.y});
      Invalidate();
      return;
    }
    default: return;
  }
}

}  // namespace lumarix::frontend
