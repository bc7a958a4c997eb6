// Raster operations, hatched brushes and the viewport origin.
#include <gtest/gtest.h>

#include "Gdi.h"
#include "GdiTestUtil.h"

using gdi_test::Picture;
using gdi_test::WhiteDC;

namespace {

// XOR is its own inverse, so an identical second draw must bring back the saved picture. That
// holds only if one call combines each covered pixel once: a pixel combined twice would cancel out
// within that call.
TEST(GdiRop, XorTwiceRestoresEveryPixelOfTheShape) {
  HDC dc = WhiteDC(12, 10);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(10, 200, 30));
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  const auto before = Picture(dc, 12, 10);
  Rectangle(dc, 1, 1, 10, 8);  // thick corners overlap: each pixel combined once
  EXPECT_NE(Picture(dc, 12, 10), before);
  // On white, 255 ^ 10 = 245, 255 ^ 200 = 55 and 255 ^ 30 = 225.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255 ^ 10, 255 ^ 200, 255 ^ 30));
  Rectangle(dc, 1, 1, 10, 8);
  EXPECT_EQ(Picture(dc, 12, 10), before);
  MoveToEx(dc, 0, 9, nullptr);
  LineTo(dc, 11, 0);
  LineTo(dc, 0, 9);  // the reverse path leaves out the other end pixel
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  EXPECT_EQ(SetROP2(dc, 0), 0);  // refused
  // The return value is the previous mode, so this also proves that the refused 0 left XOR in
  // force.
  EXPECT_EQ(SetROP2(dc, R2_NOP), R2_XORPEN);
  Rectangle(dc, 0, 0, 12, 10);
  DeleteDC(dc);
  DeleteObject(pen);
}

TEST(GdiHatch, PatternInBrushColourAndGapsInBackground) {
  struct Case {
    int hatch;
    std::vector<std::string> rows;  // 'x' brush colour, '.' background (top-left 9 x 2)
  };
  // The pattern repeats every 8 pixels, so a width of 9 shows column 0 again at column 8. In row 1
  // the forward diagonal has moved right to column 1, the backward one left to column 7.
  const Case cases[] = {
      {HS_HORIZONTAL, {"xxxxxxxxx", "........."}},
      {HS_VERTICAL, {"x.......x", "x.......x"}},
      {HS_FDIAGONAL, {"x.......x", ".x......."}},
      {HS_BDIAGONAL, {"x.......x", ".......x."}},
  };
  for (const auto& c : cases) {
    HDC dc = WhiteDC(9, 2);
    HBRUSH b = CreateHatchBrush(c.hatch, RGB(0, 0, 0));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(b, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, static_cast<std::uintptr_t>(c.hatch));
    SelectObject(dc, b);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetBkColor(dc, RGB(0, 0, 255));
    Rectangle(dc, 0, 0, 9, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(GetPixel(dc, x, y), c.rows[y][x] == 'x' ? RGB(0, 0, 0) : RGB(0, 0, 255))
            << "hatch " << c.hatch << " at " << x << "," << y;
    // White first wipes out the blue gaps. Pixel (4,1) is a gap in all four patterns, so it stays
    // white unless the background is still painted.
    SetBkMode(dc, TRANSPARENT);  // gaps left alone
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 0, 0, 9, 2);
    SelectObject(dc, b);
    Rectangle(dc, 0, 0, 9, 2);
    EXPECT_EQ(GetPixel(dc, 4, 1), RGB(255, 255, 255));
    DeleteDC(dc);
    DeleteObject(b);
  }
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
}

TEST(GdiViewport, OriginMovesShapesTextPixelsAndBlits) {
  HDC dc = WhiteDC(16, 16);
  POINT old{};
  SetViewportOrgEx(dc, 3, 2, &old);
  EXPECT_EQ(old.x, 0);
  OffsetViewportOrgEx(dc, 1, 1, nullptr);
  POINT now{};
  GetViewportOrgEx(dc, &now);
  EXPECT_EQ(now.x, 4);
  EXPECT_EQ(now.y, 3);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));  // logical in, logical out
  MoveToEx(dc, 1, 0, nullptr);
  // The end point is excluded: logical x 1 and 2 become device 5 and 6, and 7 stays white.
  LineTo(dc, 3, 0);
  // One 24-bit pixel takes three bytes; the fourth pads the row to a 4-byte boundary.
  const std::uint8_t pixel[4] = {9, 9, 9, 0};
  BITMAPINFO info{};
  info.bmiHeader = {40, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // The single pixel is stretched to 2 x 2 at logical (0,2), covering device (4,5) to (5,6).
  StretchDIBits(dc, 0, 2, 2, 2, 0, 0, 1, 1, pixel, &info, DIB_RGB_COLORS, SRCCOPY);
  // With the origin back at zero, the checks below read device coordinates.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(dc, 4, 3), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 5, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 6, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(dc, 5, 6), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
  DeleteDC(dc);
}

}  // namespace
