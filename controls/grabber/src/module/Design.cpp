// The toolbox pictures the two controls show at design time, drawn once in
// memory: a camera body with its lens, and a board with its connector.
#include <array>
#include <vector>

#include "module/Module.h"

namespace lumarix::grabber {

namespace {
constexpr int kSide = 32;
constexpr int kScreenDpi = 96;

struct Picture {
  BITMAPINFO info{};
  std::vector<std::uint8_t> bits;  // rows of 96 bytes, top first
};

Picture Make(DesignBitmap which) {
  Picture p;
  p.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  p.info.bmiHeader.biWidth = kSide;
  p.info.bmiHeader.biHeight = -kSide;
  p.info.bmiHeader.biPlanes = 1;
  p.info.bmiHeader.biBitCount = 24;
  p.info.bmiHeader.biCompression = BI_RGB;
  p.bits.assign(static_cast<std::size_t>(kSide) * kSide * 3, 0xC0);  // light grey ground
  auto put = [&](int x, int y, COLORREF c) {
    std::uint8_t* px = &p.bits[(static_cast<std::size_t>(y) * kSide + x) * 3];
    px[0] = GetBValue(c);
    px[1] = GetGValue(c);
    px[2] = GetRValue(c);
  };
  auto box = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) put(x, y, c);
  };
  if (which == kCameraBitmap) {
    box(4, 10, 28, 26, RGB(40, 40, 40));  // body
    box(8, 7, 14, 10, RGB(40, 40, 40));   // viewfinder
    for (int y = 12; y < 24; ++y)         // lens
      for (int x = 10; x < 22; ++x) {
        const int dx = 2 * x - 31, dy = 2 * y - 35;
        if (dx * dx + dy * dy <= 121) put(x, y, dx * dx + dy * dy <= 36 ? RGB(0, 0, 160) : RGB(200, 200, 200));
      }
  } else {
    box(3, 8, 29, 24, RGB(0, 110, 40));   // board
    box(6, 11, 14, 19, RGB(20, 20, 20));  // chip
    box(17, 11, 25, 15, RGB(20, 20, 20));
    for (int x = 5; x < 27; x += 3) box(x, 24, x + 2, 27, RGB(210, 170, 0));  // connector
  }
  return p;
}

const Picture& PictureOf(DesignBitmap which) {
  static const std::array<Picture, 2> pictures{Make(kCameraBitmap), Make(kConfigBitmap)};
  return pictures[which == kCameraBitmap ? 0 : 1];
}
}  // namespace

void DrawDesignBitmap(DesignBitmap which, HDC dc, const RECT& bounds) {
  const Picture& p = PictureOf(which);
  SetDIBitsToDevice(dc, bounds.left, bounds.top, kSide, kSide, 0, 0, 0, kSide, p.bits.data(), &p.info, DIB_RGB_COLORS);
}

void DesignExtent(DesignBitmap, int* cx, int* cy) {
  // 2540 hundredths of a millimetre per inch, to the nearest.
  const int himetric = (kScreenDpi / 2 + kSide * 2540) / kScreenDpi;
  if (cx) *cx = himetric;
  if (cy) *cy = himetric;
}

}  // namespace lumarix::grabber
