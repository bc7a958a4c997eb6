// The geometry of an MDI child window as its view sees it: the frame's
// rectangle in the main window's client coordinates, the client area inside
// it, and the fit of a frame into the free part of the main window.
#pragma once
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

// Non-client metrics the documents' views use (the system's values on the
// platform the layouts were made for).
constexpr int kFrameBorderX = 8;   // left + right frame borders
constexpr int kFrameBorderY = 30;  // caption + top + bottom borders
constexpr int kVScrollWidth = 16;  // vertical scroll bar
constexpr COLORREF kButtonFace = RGB(240, 240, 240);

class ChildGeometry {
 public:
  // Moves the frame; the view's client area follows.
  void SetFrame(ui::View& view, const RECT& frame);
  // Keeps the top-left corner; the client area becomes width x height.
  void SetClientSize(ui::View& view, int width, int height);
  // Moves the frame of a view that is not a raster view (a form or a list).
  void SetFrame(const RECT& frame) { m_Frame = frame; }
  const RECT& Frame() const { return m_Frame; }

 private:
  RECT m_Frame{0, 0, 0, 0};
};

// The free area of the main window: its client area less the bars.
RECT FreeClientArea(SIZE mainClient, int barsHeight);
// Fills (left, top)-(right, bottom) of a view's raster with a colour;
// nothing for an empty area.
void FillArea(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
// The scroll a wheel turn asks of a scroll bar, as a scroll view's: three
// lines (a tenth of the page each) per notch, at most a page; 0 while the
// bar is hidden.
int WheelScrollStep(const ui::ScrollInfo& bar, int wheel);
// Width in pixels of a text in the interface font.
int TextWidth(const std::string& text);
// A frame wider (taller) than the free area takes the area's left and right
// (top and bottom) edges.
RECT FitFrameInto(RECT frame, const RECT& free);

}  // namespace lumarix::frontend
