// Drawing of a tool control's results over the display of an image
// argument: a grey or colour image control, or the image control at the
// top of a ROI control's chain. Anything else has no display: nothing is
// drawn and nothing raised.
#pragma once
#include "module/DrawAttributes.h"
#include "roi/RoiControl.h"

namespace lumarix::activex {

// Calls draw(dc, zoomX, zoomY, panX, panY) with the attributes' pen and
// raster mode selected into the display's window context; without
// `setMode` the context keeps its own raster mode.
template <class Draw>
void DrawOnImage(com::IDispatch* image, DrawAttributes& attrs, Draw draw, bool setMode = true) {
  auto on = [&](auto* view) {
    HDC dc = view->WindowDC();
    if (!dc) return;
    const int mode = GetROP2(dc);
    HGDIOBJ oldPen = attrs.SelectPen(dc);
    if (!setMode) SetROP2(dc, mode);
    draw(dc, view->ZoomX(), view->ZoomY(), view->PanX(), view->PanY());
    SelectObject(dc, oldPen);
    view->ReleaseWindowDC(dc);
  };
  if (auto* grey = ViewOf<BW8Traits>(image))
    on(grey);
  else if (auto* colour = ViewOf<C24Traits>(image))
    on(colour);
}

}  // namespace lumarix::activex
