/*
 * Implements the image control for three pixel types: it shows an image through zoom and pan,
 * handles mouse, keys, menu and clipboard, and draws shapes and text on the image or over it.
 * Input handlers change zoomIndex_, the zooms or the pans, then the scroll bars are brought into
 * line and the window is invalidated, and Draw later paints from that state. Pans are kept in
 * image pixels and are zero or negative after clamping, while scroll positions are in window
 * pixels. Code that replaces the pixel buffer must call BufferChanging before and BufferChanged
 * after, since handles, borrowing controls and the image drawing context all refer to the old
 * pixels.
 */
#include "image/ImageControl.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <algorithm>

#include "Clipboard.h"
#include "MessageBox.h"
#include "YDraw.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {

// A product of an image size and a zoom as a window extent, kept in int range.
int Extent(int size, float zoom) {
  // Rounds down: 101 pixels at zoom 0.5 give 50. The negated test below also turns NaN into 0, and
  // the cap at half of INT_MAX leaves callers room to subtract a client size without overflow.
  const double v = std::floor(static_cast<double>(size) * static_cast<double>(zoom));
  if (!(v > 0)) return 0;
  return v >= INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(v);
}

// Display arithmetic in single precision, as the window shows it.
int FloorToInt(float v) {
  // Rounds towards minus infinity, so -2.5 gives -3. The limits are half the int range, which lets
  // CeilToInt negate any result without overflow.
  const double f = std::floor(static_cast<double>(v));
  return f <= INT_MIN / 2 ? INT_MIN / 2 : f >= INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(f);
}
// Ceiling by double negation: 2.1 becomes -2.1, floors to -3 and returns 3.
int CeilToInt(float v) { return -FloorToInt(-v); }
// Rounds towards zero, unlike FloorToInt: -2.7 gives -2. NaN is caught first because converting it
// to int is undefined.
int TruncToInt(double v) {
  if (!(v == v)) return 0;
  return v <= INT_MIN / 2 ? INT_MIN / 2 : v >= INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(v);
}

// The control picture shown while the image is empty: a small framed
// diagonal of its own grey level.
void DrawPicture(HDC dc, int cx, int cy, int grey) {
  constexpr int kSize = 16;
  // A row is 16 * 3 = 48 bytes, already a multiple of four, so the rows need no padding to form a
  // valid bitmap.
  std::vector<std::uint8_t> bits(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool line = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1 || x == y;
      const std::uint8_t v = static_cast<std::uint8_t>(line ? 64 : grey);
      std::memset(&bits[(y * kSize + x) * 3], v, 3);
    }
  BITMAPINFO info{};
  // The negative height marks the rows as top-down, matching the order in which the loop fills
  // them.
  info.bmiHeader = {40, kSize, -kSize, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 0, 0, cx, cy, 0, 0, kSize, kSize, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The Shift argument of the stock mouse and key events.
std::int16_t ShiftState(unsigned flags) {
  // Bit 0 is Shift and bit 1 is Ctrl, so both together give 3.
  return static_cast<std::int16_t>(((flags & MK_SHIFT) ? 1 : 0) | ((flags & MK_CONTROL) ? 2 : 0));
}
std::int16_t ButtonState(unsigned flags) {
  return static_cast<std::int16_t>(((flags & MK_LBUTTON) ? 1 : 0) | ((flags & MK_RBUTTON) ? 2 : 0));
}

}  // namespace

// Turns an OLE colour into a COLORREF. With the top bit set the low byte is a system colour index,
// so 0x80000005 gives white. Otherwise the low 24 bits are the colour itself, and 0x000000FF stays
// pure red.
COLORREF TranslateColor(std::uint32_t ole) {
  if (ole & 0x80000000u) {
    // System colours of the headless desktop: window white, text black, the
    // rest a neutral grey.
    switch (ole & 0xFFu) {
      case 5: return RGB(255, 255, 255);
      case 8:
      case 18: return RGB(0, 0, 0);
      default: return RGB(192, 192, 192);
    }
  }
  return ole & 0x00FFFFFFu;
}

// ---------------------------------------------------------------- pixel sharing
namespace {
std::set<const void*>& LiveImages() {
  // Allocated once and never freed, so a control destroyed during program exit can still remove
  // itself from the set.
  static auto* s = new std::set<const void*>;
  return *s;
}
}  // namespace

// Only compares addresses and never dereferences owner, so it can be asked about a control that is
// already gone.
bool ImageControlBase::IsLive(const void* owner) { return LiveImages().count(owner) != 0; }
void ImageControlBase::Born() { LiveImages().insert(static_cast<const void*>(this)); }
void ImageControlBase::Died() {
  // Links are undone while this control still counts as live: borrowers drop the pixels they share
  // with it, and its own lender forgets it.
  ReleaseSharing(true);
  LiveImages().erase(static_cast<const void*>(this));
}

// Cuts the links to all controls borrowing this one's pixels and, if fromLender is set, the link
// to the control it borrows from. Passing false keeps its own borrowing intact.
void ImageControlBase::ReleaseSharing(bool fromLender) {
  // The list is moved out first, so the loop runs over a private copy that nothing called from it
  // can change.
  auto list = std::move(borrowers);
  borrowers.clear();
  for (ImageControlBase* b : list) {
    // Cleared before the drop, because DropBorrowedBuffer leads back into ReleaseSharing(true) on
    // the borrower. With lender null that nested call does not search this control's list.
    b->lender = nullptr;
    b->DropBorrowedBuffer();
  }
  if (fromLender && lender) {
    auto& siblings = lender->borrowers;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    lender = nullptr;
  }
}

// ---------------------------------------------------------------- construction
template <class Tr>
ImageControl<Tr>::ImageControl() : ImageControlBase(Tr::kClass), font_(new FontObject) {
  draw_.drawColor = 0;
  draw_.fillColor = 0;
  draw_.fillStyle = 1;
  Born();
  // Changes made through the font object itself reach the control only by this callback, which
  // marks it modified and repaints it.
  font_->changed = [this] {
    Mod();
    Invalidate();
  };
  BuildMap();
}

template <class Tr>
ImageControl<Tr>::~ImageControl() {
  // Goes first, so other controls let go of the pixels before the drawing context and the image
  // are torn down. image_ is a member and is still alive while YCloseImageDC uses it.
  Died();
  if constexpr (Tr::kClass != 3) {
    if (imageDc_) YCloseImageDC(&image_, imageDc_);
  }
  for (auto h : pixelHandles_) ReleaseHandle(h, HandleTag::Buffer);
}

template <class Tr>
void ImageControl<Tr>::BuildMap() {
  Binder b(map_, Stem());
  BindLibraryMembers(b);
  if constexpr (Tr::kDrawing) BindDrawingMembers(b);
  BindDisplayMembers(b);
  BindTextMembers(b);
  BindPixelMembers(b);
  BindFileMembers(b);
}

// ---------------------------------------------------------------- buffers and handles
template <class Tr>
std::int32_t ImageControl<Tr>::LendPixels(void* p) {
  // Succeeds only if p lies inside this image's buffer; a foreign pointer or an empty image gives
  // 0. The registered size runs from p to the end of the buffer: with a pitch of 64 and 10 rows, a
  // pointer at offset 100 gets 640 - 100 = 540 bytes.
  auto* base = static_cast<std::uint8_t*>(image_.GetGenericImagePtr(0, 0));
  const std::size_t total =
      static_cast<std::size_t>(image_.GetRowPitch()) * static_cast<std::size_t>(image_.GetHeight());
  auto* at = static_cast<std::uint8_t*>(p);
  if (!base || at < base || at >= base + total) return 0;
  // The owner is cast to ImageControlBase before it becomes void*, so that it is the same address
  // Born puts into the live set.
  const std::uint32_t h =
      RegisterHandle(HandleTag::Buffer, {at, total - static_cast<std::size_t>(at - base),
                                         static_cast<const void*>(static_cast<ImageControlBase*>(this))});
  // Remembered so that BufferChanging or the destructor can release the handle when the pixels go
  // away.
  if (h) pixelHandles_.push_back(h);
  return static_cast<std::int32_t>(h);
}

template <class Tr>
std::int32_t ImageControl<Tr>::PixelHandle(int x, int y) {
  YOk();
  // An empty image returns 0 without setting an error, whereas a bad coordinate sets 1011 for x or
  // 1012 for y.
  if (image_.Void()) return 0;
  if (x < 0 || x >= image_.GetWidth()) {
    YSetError(1011);
    return 0;
  }
  if (y < 0 || y >= image_.GetHeight()) {
    YSetError(1012);
    return 0;
  }
  auto* p = static_cast<std::uint8_t*>(image_.GetGenericImagePtr(x, y));
  auto* base = static_cast<std::uint8_t*>(image_.GetGenericImagePtr(0, 0));
  const std::size_t total =
      static_cast<std::size_t>(image_.GetRowPitch()) * static_cast<std::size_t>(image_.GetHeight());
  // Bytes from the pixel to the end of the buffer, not of the row. With one byte per pixel, a
  // pitch of 64 and 10 rows, pixel (5, 2) is at offset 133 and leaves 507.
  const std::size_t size = total - static_cast<std::size_t>(p - base);
  const std::uint32_t h =
      RegisterHandle(HandleTag::Buffer, {p, size, static_cast<const void*>(static_cast<ImageControlBase*>(this))});
  if (h) pixelHandles_.push_back(h);
  return static_cast<std::int32_t>(h);
}

template <class Tr>
void ImageControl<Tr>::DropBorrowedBuffer() {
  // Must precede SetImagePtr: the drawing context has to close while the image still has its
  // pixels. Afterwards the image is empty, with size 0 by 0 and no buffer.
  BufferChanging();
  image_.SetImagePtr(0, 0, nullptr, 0);
}

template <class Tr>
void ImageControl<Tr>::BufferChanging() {
  // Handles to the old pixels go stale, images using them let them go, and
  // the image drawing context writes back.
  for (auto h : pixelHandles_) ReleaseHandle(h, HandleTag::Buffer);
  pixelHandles_.clear();
  ReleaseSharing(true);
  if constexpr (Tr::kClass != 3) {
    if (imageDc_) {
      // The status is saved and restored around the close, so the caller's next check still sees
      // the result of its own operation.
      const Y_ERRORS code = YGetError();
      YCloseImageDC(&image_, imageDc_);
      imageDc_ = nullptr;
      YSetError(code);
    }
  }
}

template <class Tr>
void ImageControl<Tr>::BufferChanged() {
  // A drawing context on the image exists only in overlay mode 0; an empty image gets none. The
  // status is preserved as in BufferChanging.
  if (Tr::kDrawing && overlayMode_ == 0 && !image_.Void()) {
    const Y_ERRORS code = YGetError();
    if constexpr (Tr::kClass != 3) imageDc_ = YOpenImageDC(&image_);
    YSetError(code);
  }
}

template <class Tr>
void ImageControl<Tr>::SetOverlay(int mode) {
  overlayMode_ = static_cast<std::int16_t>(mode);
  if constexpr (Tr::kClass != 3) {
    // Mode 0 draws into the image and needs its drawing context. Other modes close it, and an
    // already open one is kept rather than opened twice.
    if (mode == 0) {
      if (!imageDc_) imageDc_ = YOpenImageDC(&image_);
    } else if (imageDc_) {
      YCloseImageDC(&image_, imageDc_);
      imageDc_ = nullptr;
    }
  }
}

// ---------------------------------------------------------------- painting
template <class Tr>
void ImageControl<Tr>::ClientSize(int* cx, int* cy) const {
  *cx = *cy = 0;
  // Without a site the size stays 0 by 0, as set above.
  if (site_) site_->GetClientSize(cx, cy);
}

template <class Tr>
void ImageControl<Tr>::Draw(HDC dc, const RECT& bounds) {
  const int cx = bounds.right - bounds.left, cy = bounds.bottom - bounds.top;
  if (!image_.Void()) {
    // The zoomed image size in window pixels. Where it is smaller than the client area, the two
    // rectangles below fill the strips to the right and beneath with grey; the null pen keeps them
    // free of an outline.
    const int w = Extent(image_.GetWidth(), zoomX_), h = Extent(image_.GetHeight(), zoomY_);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    if (w < cx) Rectangle(dc, w, 0, cx, cy);
    if (h < cy) Rectangle(dc, 0, h, cx, cy);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // The visible part in whole image pixels. With panX_ -2.5, zoom 4 and a client width of 100,
    // x0 is 2 and x1 is ceil(25 + 2.5) = 28, so the view is 27 pixels wide, including the partly
    // visible ones at both edges.
    const int x0 = FloorToInt(-panX_), y0 = FloorToInt(-panY_);
    const int x1 = CeilToInt(static_cast<float>(cx) / zoomX_ - panX_);
    const int y1 = CeilToInt(static_cast<float>(cy) / zoomY_ - panY_);
    YROI<Pixel> view;
    view.Attach(&image_);
    view.SetPlacement(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    // The part of the first pixel that is scrolled off, in window pixels: (2.5 - 2) * 4 = 2 in the
    // same example. The viewport origin moves left by that much for the drawing and back
    // afterwards, giving scrolling finer than one image pixel.
    const int dx = FloorToInt((-panX_ - static_cast<float>(x0)) * zoomX_);
    const int dy = FloorToInt((-panY_ - static_cast<float>(y0)) * zoomY_);
    OffsetViewportOrgEx(dc, -dx, -dy, nullptr);
    view.Draw(dc, zoomX_, zoomY_);
    OffsetViewportOrgEx(dc, dx, dy, nullptr);
    // Taken before Detach and put back after it, so the status of the drawing is what remains.
    const Y_ERRORS code = YGetError();
    view.Detach();
    YSetError(code);
  } else {
    DrawPicture(dc, cx, cy, Tr::kClass == 2 ? 208 : Tr::kClass == 3 ? 212 : 209);
  }
  Refreshed();
}

template <class Tr>
void ImageControl<Tr>::Refresh() {
  // Invalidate alone would only schedule a repaint; UpdateNow has it done within this call.
  if (!site_) return;
  site_->Invalidate();
  site_->UpdateNow();
}

// ---------------------------------------------------------------- zoom, pan, scroll bars
template <class Tr>
float ImageControl<Tr>::FactorOf(int n) {
  // Maps the signed step index to a zoom: 0 is 1:1, 3 gives 4 and -3 gives 1/4. The index is thus
  // one less than the ratio shown in the menu.
  return n > 0 ? static_cast<float>(n + 1) : n == 0 ? 1.0f : 1.0f / static_cast<float>(1 - n);
}

template <class Tr>
void ImageControl<Tr>::SetZoomIndex(int index) {
  // Beyond 1:256 and 256:1 a step zoom has nothing left to show.
  zoomIndex_ = index < -255 ? -255 : index > 255 ? 255 : index;
}

template <class Tr>
void ImageControl<Tr>::SetZoom(int bar, float value) {
  // Written as a negated comparison so that NaN fails too, along with zero and negatives. ClampPan
  // and Draw divide by the zoom, so it must stay positive and finite.
  if (!(value > 0) || !std::isfinite(value)) {
    // A zoom must be a positive number: the old one stays.
    YSetError(1011);
    CheckLibraryError();
    return;
  }
  (bar == SB_HORZ ? zoomX_ : zoomY_) = value;
  UpdateScrollBar(bar);
  Invalidate();
  Mod();
}

// Brings the pan of one axis back into range, derives the scroll position from it and reports both
// to the site. Call it after any change of zoom, pan, image size or client size.
template <class Tr>
void ImageControl<Tr>::ClampPan(int bar) {
  int cx, cy;
  ClientSize(&cx, &cy);
  const bool horz = bar == SB_HORZ;
  const float zoom = horz ? zoomX_ : zoomY_;
  float& pan = horz ? panX_ : panY_;
  const int w = Extent(horz ? image_.GetWidth() : image_.GetHeight(), zoom);
  const int c = horz ? cx : cy;
  // An image that fits is pinned to the top left. Otherwise the pan lies between (c - w) / zoom
  // and 0: 100 pixels at zoom 4 in a 300-pixel window give w = 400 and a lowest pan of -25, where
  // the image's far edge meets the window's.
  if (w <= c) pan = 0;
  else if (pan > 0) pan = 0;
  else if (pan * zoom < static_cast<float>(c - w)) pan = static_cast<float>(c - w) / zoom;
  ScrollBarState& s = bars_[horz ? 0 : 1];
  // The position is the pan in window pixels with its sign turned: a pan of -25 at zoom 4 gives
  // 100.
  s.pos = FloorToInt(-pan * zoom);
  if (site_) site_->ScrollBarChanged(bar, s, enableScrollBars_);
}

template <class Tr>
void ImageControl<Tr>::UpdateScrollBar(int bar) {
  int cx, cy;
  ClientSize(&cx, &cy);
  const bool horz = bar == SB_HORZ;
  const int w = Extent(horz ? image_.GetWidth() : image_.GetHeight(), horz ? zoomX_ : zoomY_);
  const int c = horz ? cx : cy;
  ScrollBarState& s = bars_[horz ? 0 : 1];
  // With w = 400 and c = 300 the range is 0 to 399 with a page of 300, so the thumb's last
  // position is 399 - 300 + 1 = 100, the same limit ClampPan sets.
  if (w > c && enableScrollBars_) {
    s.min = 0;
    s.max = w - 1;
    s.page = c;
    s.visible = true;
  } else {
    s.visible = false;
  }
  // Runs for a hidden bar as well, because the pan must still be clamped and the site told that
  // the bar is gone.
  ClampPan(bar);
}

// Sets both zooms to factor while keeping the image point under (x, y) in place; (-1, -1) stands
// for the window's centre. UpdateBoth may then move the image to keep the pan in range.
template <class Tr>
void ImageControl<Tr>::ZoomAt(float factor, int x, int y) {
  if (x == -1 && y == -1) {
    int cx, cy;
    ClientSize(&cx, &cy);
    x = cx / 2;
    y = cy / 2;
  }
  // ax is the negated image column under x. With x = 100, zoom 2 and pan -10 it is -60; at factor
  // 4 the new pan is 25 - 60 = -35, and column 100 / 4 + 35 = 60 is still under the pointer. This
  // has to be computed before the zooms are overwritten.
  const float ax = panX_ - static_cast<float>(x) / zoomX_;
  const float ay = panY_ - static_cast<float>(y) / zoomY_;
  zoomX_ = zoomY_ = factor;
  panX_ = static_cast<float>(x) / factor + ax;
  panY_ = static_cast<float>(y) / factor + ay;
  UpdateBoth();
  Invalidate();
}

template <class Tr>
void ImageControl<Tr>::OnSize(int, int) {
  UpdateBoth();
  Invalidate();
}

template <class Tr>
void ImageControl<Tr>::OnScroll(int bar, int code, int thumbPos) {
  ScrollBarState& s = bars_[bar == SB_VERT ? 1 : 0];
  int pos = s.pos;
  switch (code) {
    case SB_LINEUP:
      if (pos - 1 >= s.min) pos -= 1;
      break;
    case SB_PAGEUP:
      if (pos - s.page >= s.min) pos -= s.page;
      break;
    case SB_LINEDOWN:
      if (pos + 1 <= s.max) pos += 1;
      break;
    case SB_PAGEDOWN:
      if (pos + s.page <= s.max) pos += s.page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumbPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = s.max; break;
    default: break;
  }
  // The position is in window pixels and the pan in image pixels with opposite sign: position 120
  // at zoom 4 gives -30. This is the inverse of the step in ClampPan.
  if (bar == SB_VERT) panY_ = -static_cast<float>(pos) / zoomY_;
  else panX_ = -static_cast<float>(pos) / zoomX_;
  s.pos = pos;
  if (site_) site_->ScrollBarChanged(bar, s, true);
  Invalidate();
}

// ---------------------------------------------------------------- mouse and keys
template <class Tr>
void ImageControl<Tr>::FireMouse(DISPID id, unsigned flags, int x, int y) {
  if (Tr::kClass == 3) return;  // no mouse events in the 16-bit control
  std::int16_t button = ButtonState(flags);
  // The button is forced to left for down and up, since on release the flags no longer contain it.
  if (id == -605 || id == -607) button = 1;
  events_.Fire(id, {Variant::I2(button), Variant::I2(ShiftState(flags)), Variant::I4(x), Variant::I4(y)});
}

template <class Tr>
void ImageControl<Tr>::OnLButtonDown(unsigned flags, int x, int y) {
  // Cursor modes are 0 hand, 1 magnifier, 2 reducer and 3 standard. A click with Ctrl, Shift or
  // both only selects a mode; a plain click acts in the current one, and in mode 3 it just fires
  // the event.
  const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT;
  if (ctrl && shift) {
    cursorMode_ = 0;
    if (site_) site_->SetCursor(kCursorHand);
  } else if (ctrl) {
    cursorMode_ = 1;
  } else if (shift) {
    cursorMode_ = 2;
  } else {
    switch (cursorMode_) {
      case 0:
        if (site_) site_->SetCursor(kCursorGrab);
        // The anchor is the pan minus the click point in image pixels. OnMouseMove adds the
        // current point to it, so the image point grabbed here follows the pointer.
        anchorX_ = panX_ - static_cast<float>(x) / zoomX_;
        anchorY_ = panY_ - static_cast<float>(y) / zoomY_;
        dragging_ = true;
        // Starting a drag leaves without firing the mouse-down event.
        return;
      case 1:
        SetZoomIndex(zoomIndex_ + 1);
        ZoomAt(FactorOf(zoomIndex_), x, y);
        break;
      case 2:
        SetZoomIndex(zoomIndex_ - 1);
        ZoomAt(FactorOf(zoomIndex_), x, y);
        break;
      default: break;
    }
  }
  FireMouse(-605, flags | MK_LBUTTON, x, y);
}

template <class Tr>
void ImageControl<Tr>::OnLButtonUp(unsigned flags, int x, int y) {
  dragging_ = false;
  FireMouse(-607, flags, x, y);
}

template <class Tr>
void ImageControl<Tr>::OnMouseMove(unsigned flags, int x, int y) {
  // Depends on the anchors OnLButtonDown stored. The pan is worked out from the start of the drag
  // rather than step by step, so rounding does not build up.
  if (cursorMode_ == 0 && (flags & MK_LBUTTON)) {
    if (site_) site_->SetCursor(kCursorGrab);
    panX_ = static_cast<float>(x) / zoomX_ + anchorX_;
    panY_ = static_cast<float>(y) / zoomY_ + anchorY_;
    UpdateBoth();
    Invalidate();
  }
  FireMouse(-606, flags, x, y);
}

template <class Tr>
void ImageControl<Tr>::OnMouseWheel(unsigned, int delta, int x, int y) {
  // In the standard mode the wheel does nothing.
  if (cursorMode_ == 3) return;
  if (delta < 0) {
    SetZoomIndex(zoomIndex_ - 1);
    if (site_) site_->SetCursor(kCursorReducer);
  } else {
    SetZoomIndex(zoomIndex_ + 1);
    if (site_) site_->SetCursor(kCursorMagnifier);
  }
  ZoomAt(FactorOf(zoomIndex_), x, y);
}

template <class Tr>
void ImageControl<Tr>::OnSetCursor(bool inClient) {
  if (!site_) return;
  // This test also guards the array below, which has entries for modes 0 to 2 only.
  if (!inClient || cursorMode_ < 0 || cursorMode_ > 2) {
    site_->SetCursor(kCursorArrow);
    return;
  }
  static constexpr int kCursors[3] = {kCursorHand, kCursorMagnifier, kCursorReducer};
  site_->SetCursor(kCursors[cursorMode_]);
}

template <class Tr>
void ImageControl<Tr>::OnChar(unsigned ch, bool) {
  std::int16_t key = static_cast<std::int16_t>(ch);
  events_.Fire(-603, {Variant::RefTo(VT_I2, &key)});
  // Tests ch and not key, so a handler writing to the referenced key cannot stop Esc from
  // selecting the standard mode.
  if (ch == 27) cursorMode_ = 3;
}

template <class Tr>
void ImageControl<Tr>::OnKeyDown(unsigned key, bool ctrl, bool shift) {
  if constexpr (Tr::kClass != 3) {
    std::int16_t code = static_cast<std::int16_t>(key);
    events_.Fire(
        -602, {Variant::RefTo(VT_I2, &code), Variant::I2(static_cast<std::int16_t>((shift ? 1 : 0) | (ctrl ? 2 : 0)))});
    // The keys are C and V. They act only with Ctrl down and Shift up, and after the key event has
    // been fired.
    if (ctrl && !shift && key == 67) Copy();
    if (ctrl && !shift && key == 86) Paste();
  }
}

// ---------------------------------------------------------------- context menu
namespace {
constexpr int kCmdStandard = 0x8026, kCmdHand = 0x8027, kCmdMagnifier = 0x8003, kCmdReducer = 0x8028;
constexpr int kCmdTrueScale = 0x802A, kCmdScrollBars = 0x8002, kCmdCopy = 0x802C, kCmdPaste = 0x802D;
// Command ids run downwards here: 2:1 is 0x8013 and 16:1 is 0x8005. OnCommand finds k by trying
// these same functions, so menu and handler cannot drift apart, but the ids must stay distinct
// from the constants above.
int ZoomInCommand(int k) { return 0x8013 - (k - 2); }
// The ids are not contiguous: 1:10 is 0x801D, 1:11 is 0x8025 and 1:12 is 0x801F.
int ZoomOutCommand(int k) { return k <= 10 ? 0x8015 + (k - 2) : k == 11 ? 0x8025 : 0x801F + (k - 12); }
MenuItem Item(std::string text, int id = 0, bool checked = false, bool enabled = true) {
  MenuItem m;
  m.text = std::move(text);
  m.id = id;
  m.checked = checked;
  m.enabled = enabled;
  return m;
}
}  // namespace

template <class Tr>
MenuItem ImageControl<Tr>::ContextMenu() const {
  MenuItem root;
  MenuItem cursor = Item("Cursor");
  cursor.items = {Item("Standard\tEsc", kCmdStandard, cursorMode_ == 3),
                  Item("Hand\tShift + Ctrl + Left Click", kCmdHand, cursorMode_ == 0),
                  Item("Magnifier\tCtrl + Left Click", kCmdMagnifier, cursorMode_ == 1),
                  Item("Reducer\tShift + Left Click", kCmdReducer, cursorMode_ == 2)};
  MenuItem in = Item("Zoom In"), out = Item("Zoom Out");
  for (int k = 2; k <= 16; ++k) {
    // The tick compares the step index, which is ratio minus one: 4:1 is ticked at index 3 and 1:4
    // at -3.
    in.items.push_back(Item(std::to_string(k) + ":1", ZoomInCommand(k), zoomIndex_ == k - 1));
    out.items.push_back(Item("1:" + std::to_string(k), ZoomOutCommand(k), zoomIndex_ == -(k - 1)));
  }
  const bool hasPixels = !const_cast<Image&>(image_).Void();
  const bool canPaste = clipboard::IsClipboardFormatAvailable(clipboard::CF_DIB) ||
                        clipboard::IsClipboardFormatAvailable(clipboard::CF_BITMAP);
  root.items = {cursor,
                Item(""),
                in,
                Item("True Scale\tCtrl+T", kCmdTrueScale),
                out,
                Item(""),
                Item("ScrollBars", kCmdScrollBars, enableScrollBars_),
                Item(""),
                Item("Copy\tCtrl+C", kCmdCopy, false, hasPixels),
                Item("Paste\tCtrl+V", kCmdPaste, false, canPaste)};
  return root;
}

template <class Tr>
void ImageControl<Tr>::OnContextMenu(int x, int y) {
  if (!enableMenu_ || !site_) return;
  // (-1, -1) is what Windows passes when the menu is opened from the keyboard, so a fixed spot
  // near the corner is used.
  if (x == -1 && y == -1) x = y = 5;
  const int cmd = site_->TrackPopupMenu(ContextMenu(), x, y);
  // A result of 0 means that nothing was chosen.
  if (cmd) OnCommand(cmd);
}

template <class Tr>
void ImageControl<Tr>::OnCommand(int cmd) {
  switch (cmd) {
    case kCmdStandard: cursorMode_ = 3; return;
    case kCmdHand:
      cursorMode_ = 0;
      if (site_) site_->SetCursor(kCursorHand);
      return;
    case kCmdMagnifier: cursorMode_ = 1; return;
    case kCmdReducer: cursorMode_ = 2; return;
    case kCmdTrueScale:
      // The index is reset with the zoom, so the next wheel step starts from 1:1.
      zoomIndex_ = 0;
      ZoomAt(1.0f, -1, -1);
      return;
    case kCmdScrollBars:
      enableScrollBars_ = !enableScrollBars_;
      UpdateBoth();
      return;
    case kCmdCopy:
      if (Tr::kClass != 3) Copy();
      return;
    case kCmdPaste:
      if (Tr::kClass != 3) Paste();
      return;
    default: break;
  }
  // The remaining commands are zoom ratios. (-1, -1) makes ZoomAt keep the window's centre fixed,
  // as a menu choice has no point in the image.
  for (int k = 2; k <= 16; ++k) {
    if (cmd == ZoomInCommand(k)) {
      zoomIndex_ = k - 1;
      ZoomAt(static_cast<float>(k), -1, -1);
      return;
    }
    if (cmd == ZoomOutCommand(k)) {
      zoomIndex_ = -(k - 1);
      ZoomAt(1.0f / static_cast<float>(k), -1, -1);
      return;
    }
  }
}

// ---------------------------------------------------------------- clipboard
template <class Tr>
void ImageControl<Tr>::Copy() {
  if constexpr (Tr::kClass == 3) {
    return;
  } else {
    if (image_.Void()) return;
    const int w = image_.GetWidth(), h = image_.GetHeight();
    // Bitmap rows are padded to four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8 bytes,
    // and 5 of 24 bits give 16.
    const std::size_t pitch = static_cast<std::size_t>((w * Tr::kBits + 31) / 32 * 4);
    const std::size_t palette = Tr::kClass == 2 ? 1024 : 0;
    std::vector<std::uint8_t> block(40 + palette + pitch * static_cast<std::size_t>(h), 0);
    BITMAPINFOHEADER hdr{40, w, h, 1, static_cast<std::uint16_t>(Tr::kBits), BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(block.data(), &hdr, 40);
    // A grey ramp of 256 entries for the 8-bit format: blue, green and red equal the index, and
    // the fourth byte keeps the 0 from the block's initialisation.
    for (std::size_t i = 0; i < palette / 4; ++i) {
      block[40 + 4 * i] = block[41 + 4 * i] = block[42 + 4 * i] = static_cast<std::uint8_t>(i);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * (Tr::kBits / 8);
    for (int y = 0; y < h; ++y) {
      const auto* src = static_cast<const std::uint8_t*>(image_.GetGenericImagePtr(0, y));
      // The positive height in the header means bottom-up rows, so image row 0 goes to the end of
      // the block. Only rowBytes are copied; the padding stays zero.
      std::memcpy(block.data() + 40 + palette + pitch * static_cast<std::size_t>(h - 1 - y), src, rowBytes);
    }
    // The block is complete before the clipboard is opened, so it is held only briefly, and a
    // refused open leaves its contents as they were.
    if (!clipboard::OpenClipboard(this)) return;
    clipboard::EmptyClipboard();
    clipboard::SetClipboardData(clipboard::CF_DIB, std::move(block));
    clipboard::CloseClipboard();
  }
}

template <class Tr>
void ImageControl<Tr>::Paste() {
  if constexpr (Tr::kClass == 3) {
    return;
  } else {
    if (!clipboard::OpenClipboard(this)) return;
    std::optional<std::vector<std::uint8_t>> block;
    if (clipboard::IsClipboardFormatAvailable(clipboard::CF_DIB) ||
        clipboard::IsClipboardFormatAvailable(clipboard::CF_BITMAP))
      block = clipboard::GetClipboardData(clipboard::CF_DIB);
    // The data has been copied out by now, so the clipboard is released before parsing and before
    // any message box can hold things up.
    clipboard::CloseClipboard();
    DibView dib;
    if (!block || !ParseDib(*block, &dib)) return;
    const bool bw8 = Tr::kClass == 2;
    // Checked before BufferChanging, so a bitmap of another depth leaves the image, its handles
    // and its borrowers untouched. There is no conversion between depths.
    if (dib.bitCount != Tr::kBits) {
      if (bw8 && dib.bitCount == 24)
        platform::ShowMessage("Copy failure !", "Type mismatch: The clipboard format is YC24, and this image is BW8!",
                              platform::kMbIconExclamation);
      else if (!bw8)
        platform::ShowMessage("Paste Error !!!", "Type mismatch: The clipboard format is BW8, and this image is C24!",
                              platform::kMbIconExclamation);
      return;
    }
    BufferChanging();
    image_.SetSize(dib.width, dib.height);
    // Rows are copied only if the image really took the new size; otherwise they would run past
    // its buffer.
    if (!image_.Void() && image_.GetWidth() == dib.width && image_.GetHeight() == dib.height) {
      const std::size_t rowBytes = static_cast<std::size_t>(dib.width) * (Tr::kBits / 8);
      for (int y = 0; y < dib.height; ++y) std::memcpy(image_.GetGenericImagePtr(0, y), dib.Row(y), rowBytes);
    }
    BufferChanged();
    if (bw8) {
      UpdateBoth();
      Refresh();
    }
  }
}

// ---------------------------------------------------------------- drawing members
template <class Tr>
typename ImageControl<Tr>::Target ImageControl<Tr>::AcquireTarget(bool textOnly) {
  Target t;
  if (Tr::kClass == 3) {
    if ((overlayMode_ == 1 || overlayMode_ == 2) && site_) {
      t.dc = site_->GetDC();
      t.window = true;
    }
    return t;
  }
  if (overlayMode_ == 0) {
    t.dc = imageDc_;
  } else if ((overlayMode_ == 1 || overlayMode_ == 2) && site_) {
    t.dc = site_->GetDC();
    t.window = true;
  }
  return t;
}

template <class Tr>
void ImageControl<Tr>::ReleaseTarget(const Target& t) {
  // The image's own context stays open between drawings, so only a window context is released.
  if (t.window && t.dc && site_) site_->ReleaseDC(t.dc);
}

template <class Tr>
int ImageControl<Tr>::Place(float v, bool horizontal) const {
  // In overlay mode 1 coordinates are image pixels and are mapped to the middle of the zoomed
  // pixel: 10 with pan -2 and zoom 4 gives 8 * 4 + 2 = 34. In other modes the value is only
  // truncated.
  if (overlayMode_ == 1) {
    const float pan = horizontal ? panX_ : panY_, zoom = horizontal ? zoomX_ : zoomY_;
    return TruncToInt(static_cast<double>((v + pan) * zoom + zoom / 2));
  }
  return TruncToInt(v);
}

template <class Tr>
HGDIOBJ ImageControl<Tr>::PreparePen(HDC dc) {
  return draw_.SelectPen(dc);
}

template <class Tr>
HGDIOBJ ImageControl<Tr>::PrepareBrush(HDC dc) {
  // Image controls hatch in the drawing colour.
  return draw_.SelectBrush(dc, draw_.drawColor);
}

// Draws kind 0 as a line and 1 as a rectangle, each from two points in v. Kind 2 is a circle from
// centre and radius, and anything else is an arc with start and end angles in radians in v[3] and
// v[4]. Corners are computed before Place maps them, so zoom scales radii as well.
template <class Tr>
void ImageControl<Tr>::DrawShape(int kind, const float* v) {
  const Target t = AcquireTarget(false);
  if (!t.dc) return;
  HGDIOBJ oldPen = PreparePen(t.dc);
  // Lines and arcs have no interior, so no brush is selected and none is restored for them.
  HGDIOBJ oldBrush = kind == 1 || kind == 2 ? PrepareBrush(t.dc) : nullptr;
  switch (kind) {
    case 0:
      MoveToEx(t.dc, Place(v[0], true), Place(v[1], false), nullptr);
      LineTo(t.dc, Place(v[2], true), Place(v[3], false));
      break;
    case 1: Rectangle(t.dc, Place(v[0], true), Place(v[1], false), Place(v[2], true), Place(v[3], false)); break;
    case 2:
      Ellipse(t.dc, Place(v[0] - v[2], true), Place(v[1] - v[2], false), Place(v[0] + v[2], true),
              Place(v[1] + v[2], false));
      break;
    default: {
      const float r = v[2];
      // The sine is subtracted because y grows downwards: for centre (10, 10) and radius 5, a
      // quarter turn gives the point (10, 5), above the centre.
      const float xs = v[0] + r * std::cos(v[3]), ys = v[1] - r * std::sin(v[3]);
      const float xe = v[0] + r * std::cos(v[4]), ye = v[1] - r * std::sin(v[4]);
      Arc(t.dc, Place(v[0] - r, true), Place(v[1] - r, false), Place(v[0] + r, true), Place(v[1] + r, false),
          Place(xs, true), Place(ys, false), Place(xe, true), Place(ye, false));
      break;
    }
  }
  SelectObject(t.dc, oldPen);
  if (oldBrush) SelectObject(t.dc, oldBrush);
  ReleaseTarget(t);
}

template <class Tr>
void ImageControl<Tr>::DrawTextAt(std::int32_t x, std::int32_t y, const std::string& text) {
  const Target t = AcquireTarget(true);
  if (!t.dc) return;
  HGDIOBJ oldFont = SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(t.dc, textColor_);
  SetBkColor(t.dc, textBackColor_);
  SetBkMode(t.dc, textTransparent_ ? TRANSPARENT : OPAQUE);
  int px = Place(static_cast<float>(x), true), py = Place(static_cast<float>(y), false);
  unsigned align = textAlignH_ == 1 ? TA_CENTER : textAlignH_ == 2 ? TA_RIGHT : TA_LEFT;
  const unsigned vertical = GetTextAlign(t.dc) & (TA_BASELINE | TA_BOTTOM);
  if (textAlignV_ == 1) {
    align |= TA_BASELINE;
  } else if (textAlignV_ == 3) {
    align |= TA_BOTTOM;
  } else {
    if (textAlignV_ == 2) {
      SIZE extent{};
      GetTextExtentPoint32A(t.dc, text.c_str(), static_cast<int>(text.size()), &extent);
      // Middle alignment has no GDI flag, so the text is raised by half its height, 8 for a height
      // of 16. It is measured after the font is selected, as the extent depends on it.
      py -= extent.cy / 2;
    }
    align |= vertical;
  }
  SetTextAlign(t.dc, align);
  TextOutA(t.dc, px, py, text.c_str(), static_cast<int>(text.size()));
  SelectObject(t.dc, oldFont);
  ReleaseTarget(t);
}

// Gives the window context of an 8-bit grey image control, or null if control is not one. A
// context obtained here must go back through ReleaseImageControlDC with the same control.
HDC GetImageControlDC(IDispatch* control) {
  auto* image = ControlOf<BW8ImageControl>(control);
  return image ? image->WindowDC() : nullptr;
}

void ReleaseImageControlDC(IDispatch* control, HDC dc) {
  if (auto* image = ControlOf<BW8ImageControl>(control)) image->ReleaseWindowDC(dc);
}

// The member bodies are templates in a .cpp file, so these lines generate them for use elsewhere.
// Another pixel type needs its own line here, or its users will not link.
template class ImageControl<BW8Traits>;
template class ImageControl<BW16Traits>;
template class ImageControl<C24Traits>;

// The position in this table is the unit's numeric code, for example 2 for millimetres, so
// reordering entries changes what existing codes mean.
YMeasurementUnit* const kUnits[14] = {&YUnitNone,  &YUnit_um,   &YUnit_mm,   &YUnit_cm,  &YUnit_dm,
                                      &YUnit_m,    &YUnit_dam,  &YUnit_hm,   &YUnit_km,  &YUnit_mil,
                                      &YUnit_inch, &YUnit_foot, &YUnit_yard, &YUnit_mile};

std::int16_t UnitCode(YMeasurementUnit* unit) {
  // Units are matched by address, so only the library's own unit objects are recognised. The
  // search starts at 1 because entry 0 and any unknown pointer, null included, both give 0.
  for (int i = 1; i < 14; ++i)
    if (kUnits[i] == unit) return static_cast<std::int16_t>(i);
  return 0;
}

}  // namespace lumarix::activex
