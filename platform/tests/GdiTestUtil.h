// Small helpers for the device-context tests: raster DCs and pictures of
// their pixels as text.
#pragma once
#include <string>
#include <vector>

#include "Gdi.h"

namespace gdi_test {

// One string per row: 'x' where the pixel differs from `paper`, '.' elsewhere.
inline std::vector<std::string> Picture(HDC dc, int width, int height, COLORREF paper = RGB(255, 255, 255)) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += GetPixel(dc, x, y) == paper ? '.' : 'x';
    rows.push_back(row);
  }
  return rows;
}

// A white raster DC of the given size.
inline HDC WhiteDC(int width, int height, int bpp = 24) {
  HDC dc = lumarix::platform::CreateRasterDC(width, height, bpp);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, width, height);  // white brush, no outline
  SelectObject(dc, oldPen);
  return dc;
}

inline int CountInk(HDC dc, int width, int height, COLORREF paper = RGB(255, 255, 255)) {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += GetPixel(dc, x, y) != paper;
  return n;
}

}  // namespace gdi_test
