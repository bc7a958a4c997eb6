// Interactive editing of a region shown in a window: which handle of its
// frame a device point hits, and moving or resizing the region as the mouse
// drags that handle. Device coordinate = (image coordinate + pan) x zoom.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "YBaseImage.h"
#include "core/Numeric.h"

namespace {

// Device to image coordinate, truncated toward zero.
int ToImage(int device, float zoom, float pan) {
  return lumarix::core::TruncToInt(static_cast<double>(device) / zoom - pan);
}

// Image edge to device pixel: the product rounded to single precision, then
// half up (toward zero after adding one half).
int EdgeToDevice(double imageEdge, float zoom) {
  const float v = static_cast<float>(imageEdge * zoom);
  return lumarix::core::TruncToInt(static_cast<double>(v) + 0.5);
}

// Sums of coordinates are formed in 64 bits and saturated to the int range.
using lumarix::core::Saturate;

constexpr int kTolerance = 4;
bool Near(std::int64_t coordinate, std::int64_t value) { return std::llabs(coordinate - value) <= kTolerance; }

}  // namespace

template <class T>
Y_HANDLES YROI<T>::HitTest(int x, int y, float zoomX, float zoomY, float panX, float panY) {
  if (zoomY == 0.0f) zoomY = zoomX;
  anchorX = Saturate<int>(std::int64_t{ToImage(x, zoomX, panX)} - orgX);
  anchorY = Saturate<int>(std::int64_t{ToImage(y, zoomY, panY)} - orgY);

  const int ox = GetTotalOrgX(), oy = GetTotalOrgY();
  const float leftImage = static_cast<float>(static_cast<double>(ox) + panX);
  const float topImage = static_cast<float>(static_cast<double>(oy) + panY);
  const int L = EdgeToDevice(static_cast<double>(ox) + panX, zoomX);
  const int Tp = EdgeToDevice(static_cast<double>(oy) + panY, zoomY);
  const int R = EdgeToDevice(static_cast<double>(width) + leftImage, zoomX);
  const int B = EdgeToDevice(static_cast<double>(height) + topImage, zoomY);
  const int mx = static_cast<int>((std::int64_t{L} + R) / 2);
  const int my = static_cast<int>((std::int64_t{Tp} + B) / 2);

  // Side handles come before corners: on a narrow frame a corner click may
  // answer a side.
  if (Near(x, mx) && Near(y, Tp)) return Y_HANDLE_NORTH;
  if (Near(x, mx) && Near(y, B)) return Y_HANDLE_SOUTH;
  if (Near(x, L) && Near(y, my)) return Y_HANDLE_WEST;
  if (Near(x, R) && Near(y, my)) return Y_HANDLE_EAST;
  if (Near(x, L) && Near(y, Tp)) return Y_HANDLE_NORTH_WEST;
  if (Near(x, R) && Near(y, Tp)) return Y_HANDLE_NORTH_EAST;
  if (Near(x, L) && Near(y, B)) return Y_HANDLE_SOUTH_WEST;
  if (Near(x, R) && Near(y, B)) return Y_HANDLE_SOUTH_EAST;
  if (L <= x && x <= R && Tp <= y && y <= B) return Y_HANDLE_INSIDE;
  return Y_HANDLE_NONE;
}

template <class T>
void YROI<T>::Drag(Y_HANDLES handle, int x, int y, float zoomX, float zoomY, float panX, float panY) {
  // Every drag goes through the placement setters, an image's too: there the
  // origin setters refuse with their own traces and the size setters resize
  // the image.
  if (zoomY == 0.0f) zoomY = zoomX;
  // Coordinates and anchors come from the caller's view: sum them in 64 bits.
  using I64 = std::int64_t;
  const I64 X = ToImage(x, zoomX, panX);
  const I64 Y = ToImage(y, zoomY, panY);
  const I64 L = GetTotalOrgX(), Tp = GetTotalOrgY();
  const I64 R = L + width, B = Tp + height;
  // The parent's left and top edges in top-image coordinates (0 when detached).
  const I64 parentLeft = parent ? parent->GetTotalOrgX() : 0;
  const I64 parentTop = parent ? parent->GetTotalOrgY() : 0;

  switch (handle) {
    case Y_HANDLE_INSIDE: {
      const I64 nx = std::max<I64>(std::min<I64>(X, anchorX + R - 1), 0);
      const I64 ny = std::max<I64>(std::min<I64>(Y, anchorY + B - 1), 0);
      SetOrgX(Saturate<int>(nx - anchorX));
      SetOrgY(Saturate<int>(ny - anchorY));
      anchorX = Saturate<int>(nx - orgX);
      anchorY = Saturate<int>(ny - orgY);
      return;  // no vertical step for a move
    }
    case Y_HANDLE_EAST:
    case Y_HANDLE_NORTH_EAST:
    case Y_HANDLE_SOUTH_EAST: SetWidth(Saturate<int>(std::max(X, L + 1) - L)); break;
    case Y_HANDLE_WEST:
    case Y_HANDLE_NORTH_WEST:
    case Y_HANDLE_SOUTH_WEST: {
      const I64 nx = std::min(std::max(X, parentLeft), R - 1);
      SetOrgX(Saturate<int>(orgX + nx - L));
      SetWidth(Saturate<int>(R - nx));
      break;
    }
    default: break;
  }

  switch (handle) {
    case Y_HANDLE_NORTH:
    case Y_HANDLE_NORTH_WEST:
    case Y_HANDLE_NORTH_EAST: {
      const I64 ny = std::min(std::max(Y, parentTop), B - 1);
      SetOrgY(Saturate<int>(orgY + ny - Tp));
      SetHeight(Saturate<int>(B - ny));
      break;
    }
    case Y_HANDLE_SOUTH:
    case Y_HANDLE_SOUTH_WEST:
    case Y_HANDLE_SOUTH_EAST: SetHeight(Saturate<int>(std::max(Y, Tp + 1) - Tp)); break;
    default: break;
  }
}

#define Y_HANDLE_MEMBERS(T)                                                  \
  template Y_HANDLES YROI<T>::HitTest(int, int, float, float, float, float); \
  template void YROI<T>::Drag(Y_HANDLES, int, int, float, float, float, float);

Y_HANDLE_MEMBERS(int)
Y_HANDLE_MEMBERS(YBW8)
Y_HANDLE_MEMBERS(YBW16)
Y_HANDLE_MEMBERS(YBW32)
Y_HANDLE_MEMBERS(YC15)
Y_HANDLE_MEMBERS(YC16)
Y_HANDLE_MEMBERS(YC24)
Y_HANDLE_MEMBERS(YC24A)
Y_HANDLE_MEMBERS(YComplex64)
Y_HANDLE_MEMBERS(YSubPixel64)
