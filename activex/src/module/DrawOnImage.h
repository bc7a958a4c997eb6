// Drawing of a tool control's results over the display of an image
// argument: a grey or colour image control, or the image control at the
// top of a ROI control's chain. Anything else has no display: nothing is
// drawn and nothing raised.
#pragma once
#include "module/DrawAttributes.h"
#include "roi/RoiControl.h"

namespace lumarix::activex {

// Calls draw(dc, zoomX, zoomY, panX, panY) with the attributes' pen and
// raster mode selected into the view's window context; without `setMode`
// the context keeps its own raster mode.
template <class View, class Draw>
void DrawOnView(View* view, DrawAttributes& attrs, Draw& draw, bool setMode) {
  HDC dc = view ? view->WindowDC() : nullptr;
  if (!dc) return;
  const int mode = GetROP2(dc);
  HGDIOBJ oldPen = attrs.SelectPen(dc);
  if (!setMode) SetROP2(dc, mode);
  draw(dc, view->ZoomX(), view->ZoomY(), view->PanX(), view->PanY());
  SelectObject(dc, oldPen);
  view->ReleaseWindowDC(dc);
}

// Over a grey or colour display.
template <class Draw>
void DrawOnImage(com::IDispatch* image, DrawAttributes& attrs, Draw draw, bool setMode = true) {
  if (auto* grey = ViewOf<BW8Traits>(image)) DrawOnView(grey, attrs, draw, setMode);
  else DrawOnView(ViewOf<C24Traits>(image), attrs, draw, setMode);
}

// Over a grey display only.
template <class Draw>
void DrawOnGreyImage(com::IDispatch* image, DrawAttributes& attrs, Draw draw, bool setMode = true) {
  DrawOnView(ViewOf<BW8Traits>(image), attrs, draw, setMode);
}

}  // namespace lumarix::activex
