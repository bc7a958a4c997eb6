/*
 * Derives a child window's client size from its frame and back by fixed border widths, so a client
 * of 300 x 200 needs a frame of 308 x 230, and helps views with fills, wheel steps and text
 * widths.
 */
#include "docs/ChildGeometry.h"

#include <algorithm>

namespace lumarix::frontend {

void ChildGeometry::SetFrame(ui::View& view, const RECT& frame) {
  m_Frame = frame;
  view.Resize(std::max(0, static_cast<int>(frame.right - frame.left) - kFrameBorderX),
              std::max(0, static_cast<int>(frame.bottom - frame.top) - kFrameBorderY));
}

void ChildGeometry::SetClientSize(ui::View& view, int width, int height) {
  SetFrame(view,
           {m_Frame.left, m_Frame.top, m_Frame.left + width + kFrameBorderX, m_Frame.top + height + kFrameBorderY});
}

RECT FreeClientArea(SIZE mainClient, int barsHeight) {
  return {0, 0, mainClient.cx, std::max(0, static_cast<int>(mainClient.cy) - barsHeight)};
}

// A null pen makes GDI's Rectangle stop one pixel short on the right and bottom, hence the + 1 on
// both. The old brush goes back before the delete because a selected brush must not be deleted.
void FillArea(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, left, top, right + 1, bottom + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// With a page of 200, a line is 20 and a notch of 120 gives -60; turning away from the user
// scrolls back. A small page still moves, as a line is at least 1.
int WheelScrollStep(const ui::ScrollInfo& bar, int wheel) {
  if (!bar.visible) return 0;
  const int line = std::max(1, bar.page / 10);
  const int page = std::max(bar.page, 1);
  return std::clamp(-wheel * 3 * line / 120, -page, page);
}

int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * platform::FontCharWidth(); }

RECT FitFrameInto(RECT frame, const RECT& free) {
  if (frame.right - frame.left > free.right - free.left) frame.left = free.left, frame.right = free.right;
  if (frame.bottom - frame.top > free.bottom - free.top) frame.top = free.top, frame.bottom = free.bottom;
  return frame;
}

}  // namespace lumarix::frontend
