// Lines and shapes in a raster DC: GDI's end-pixel rule, Bresenham steps,
// thick pens, rectangles, ellipses, arcs and polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "Gdi.h"
#include "GdiTestUtil.h"

using gdi_test::CountInk;
using gdi_test::Picture;
using gdi_test::WhiteDC;
using Pixels = std::set<std::pair<int, int>>;

namespace {

// Collects the (x, y) of each pixel that is not pure white. The DC must start out white, and
// anything drawn in white stays unseen.
Pixels Ink(HDC dc, int width, int height) {
  Pixels p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) p.insert({x, y});
  return p;
}

TEST(GdiLines, BresenhamStepsAndEndPixelLeftOut) {
  struct Case {
    const char* label;
    int x0, y0, x1, y1;
    Pixels expected;
  };
  // On a tie the line keeps its previous minor coordinate, so direction matters. From (0,0) to
  // (4,2) the exact y at x = 3 is 1.5 and pixel (3,1) is drawn; from (4,2) back it is (3,2). The
  // steep case steps along y instead: x is 0.4, 0.8, 1.2 and 1.6, rounded to 0, 1, 1 and 2.
  const Case cases[] = {
      {"horizontal", 1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"vertical", 1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}}},
      {"leftwards", 5, 2, 2, 2, {{5, 2}, {4, 2}, {3, 2}}},
      {"slope one half", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"slope one half reversed", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"rising diagonal", 0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}}},
      {"zero length", 3, 3, 3, 3, {}},
  };
  for (const Case& c : cases) {
    // A new DC per case keeps the ink of one line out of the next comparison.
    HDC dc = WhiteDC(8, 8);
    MoveToEx(dc, c.x0, c.y0, nullptr);
    LineTo(dc, c.x1, c.y1);
    EXPECT_EQ(Ink(dc, 8, 8), c.expected) << c.label;
    DeleteDC(dc);
  }
}

TEST(GdiLines, ClosedOutlineDrawsEveryCornerOnce) {
  HDC dc = WhiteDC(10, 8);
  // Each LineTo leaves out its end pixel, and the next one draws it as its start. The last line
  // ends at (2,2), which the first has already drawn, so the outline closes without a gap.
  MoveToEx(dc, 2, 2, nullptr);
  LineTo(dc, 6, 2);
  LineTo(dc, 6, 5);
  LineTo(dc, 2, 5);
  LineTo(dc, 2, 2);
  const std::vector<std::string> expected = {
      "..........", "..........", "..xxxxx...", "..x...x...", "..x...x...", "..xxxxx...", "..........", "..........",
  };
  EXPECT_EQ(Picture(dc, 10, 8), expected);
  POINT previous{};
  // The current position is the end of the last line even though that line did not draw the pixel
  // there.
  MoveToEx(dc, 1, 1, &previous);
  EXPECT_EQ(previous.x, 2);
  EXPECT_EQ(previous.y, 2);
  DeleteDC(dc);
}

TEST(GdiLines, LinesFarOutsideAreClippedQuickly) {
  HDC dc = WhiteDC(16, 16);
  // The line is 4,000,000,000 pixels long, more than a 32-bit int can hold, so the length needs
  // wider arithmetic and the part outside the raster must be skipped rather than walked.
  MoveToEx(dc, -2000000000, 8, nullptr);
  LineTo(dc, 2000000000, 8);
  EXPECT_EQ(CountInk(dc, 16, 16), 16);
  MoveToEx(dc, 3, -2000000000, nullptr);
  LineTo(dc, 3, 2000000000);
  // The column adds 16 pixels but shares (3,8) with the row: 16 + 16 - 1 = 31.
  EXPECT_EQ(CountInk(dc, 16, 16), 31);
  DeleteDC(dc);
}

// Lines whose ends lie at the far corners of the coordinate range (what a
// drawing at a huge zoom produces) still step exactly through the raster.
TEST(GdiLines, DiagonalsAcrossTheWholeCoordinateRange) {
  // The minimum is written as a subtraction because 2147483648 does not fit an int, so negating it
  // would not give an int constant.
  constexpr int kMin = -2147483647 - 1, kMax = 2147483647;
  Pixels falling, rising, shallow;
  for (int k = 0; k < 16; ++k) {
    falling.insert({k, k});
    rising.insert({k, 15 - k});
    // The exact midpoint between the ends is x = -0.5, so from x = 0 on the line is already in row
    // 1 and the whole raster sees only that row.
    shallow.insert({k, 1});  // the one minor step comes at the midpoint, x = 0
  }
  struct Case {
    const char* label;
    int x0, y0, x1, y1;
    Pixels expected;
  };
  // The rising line keeps x + y = 15 at both ends, which puts it on the raster's other diagonal;
  // the falling ones keep x = y.
  const Case cases[] = {
      {"falling", kMin, kMin, kMax, kMax, falling},
      {"falling reversed", kMax, kMax, kMin, kMin, falling},
      {"rising", 15 - kMax, kMax, kMax, 15 - kMax, rising},
      {"shallow", kMin, 0, kMax, 1, shallow},
  };
  for (const Case& c : cases) {
    HDC dc = WhiteDC(16, 16);
    MoveToEx(dc, c.x0, c.y0, nullptr);
    LineTo(dc, c.x1, c.y1);
    EXPECT_EQ(Ink(dc, 16, 16), c.expected) << c.label;
    DeleteDC(dc);
  }
}

TEST(GdiLines, ThickPenStampsASquareBrush) {
  // A pen of width w covers w/2 pixels before the path and (w-1)/2 after.
  struct Case {
    int width;
    int left, right, top, bottom;
  };
  // The path covers x 2 to 7 in row 5, with the end pixel 8 left out. For width 4 that means 2
  // pixels before and 1 after: x 0 to 8 and y 3 to 6. The ends are extended just like the sides.
  const Case cases[] = {{1, 2, 7, 5, 5}, {2, 1, 7, 4, 5}, {3, 1, 8, 4, 6}, {4, 0, 8, 3, 6}};
  for (const Case& c : cases) {
    HDC dc = WhiteDC(12, 12);
    HPEN pen = CreatePen(PS_SOLID, c.width, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 8, 5);
    Pixels expected;
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x) expected.insert({x, y});
    EXPECT_EQ(Ink(dc, 12, 12), expected) << "width " << c.width;
    // Ink only tells white from not white, so the pen's colour needs a check of its own.
    EXPECT_EQ(GetPixel(dc, 2, 5), RGB(255, 0, 0));
    // The old pen goes back first, so that DeleteObject frees the thick one at once.
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
  }
}

TEST(GdiLines, DashedPenLeavesGaps) {
  HDC dc = WhiteDC(40, 3);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, pen);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 40, 1);
  // Dots are two pixels on and two off, starting with ink at the first pixel, so half of the 40
  // are drawn.
  EXPECT_EQ(CountInk(dc, 40, 3), 20);
  EXPECT_EQ(Picture(dc, 8, 3)[1], "xx..xx..");
  DeleteDC(dc);
  DeleteObject(pen);
}

TEST(GdiLines, PolylineLeavesOutItsLastPoint) {
  HDC dc = WhiteDC(8, 8);
  const POINT points[] = {{1, 1}, {4, 1}, {4, 4}};
  EXPECT_EQ(Polyline(dc, points, 3), 1);
  // The corner (4,1) is drawn as the start of the second segment, while the final point (4,4) has
  // no segment after it and stays blank.
  EXPECT_EQ(Ink(dc, 8, 8), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
  // A single point makes no line, and the call reports failure.
  EXPECT_EQ(Polyline(dc, points, 1), 0);
  DeleteDC(dc);
}

TEST(GdiShapes, RectangleOutlinesAndFillsWithoutRightAndBottomEdges) {
  struct Case {
    const char* label;
    int pen;                            // stock pen
    int brush;                          // stock brush
    std::vector<std::string> expected;  // 'o' pen, 'g' brush, '.' untouched
  };
  // Rectangle(1,1,6,5) covers x 1 to 5 and y 1 to 4. With the null pen the brush also fills the
  // cells the outline would have taken, so the full 5x4 block is grey.
  const Case cases[] = {
      {"pen and brush",
       BLACK_PEN,
       GRAY_BRUSH,
       {"........", ".ooooo..", ".ogggo..", ".ogggo..", ".ooooo..", "........"}},
      {"null brush", BLACK_PEN, NULL_BRUSH, {"........", ".ooooo..", ".o...o..", ".o...o..", ".ooooo..", "........"}},
      {"null pen", NULL_PEN, GRAY_BRUSH, {"........", ".ggggg..", ".ggggg..", ".ggggg..", ".ggggg..", "........"}},
      {"nothing", NULL_PEN, NULL_BRUSH, {"........", "........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    HDC dc = WhiteDC(8, 6);
    SelectObject(dc, GetStockObject(c.pen));
    SelectObject(dc, GetStockObject(c.brush));
    EXPECT_EQ(Rectangle(dc, 1, 1, 6, 5), 1);
    std::vector<std::string> got;
    for (int y = 0; y < 6; ++y) {
      std::string row;
      for (int x = 0; x < 8; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        // An unexpected colour turns into '?', which matches no expected picture and so shows up
        // in the failure text.
        row += p == RGB(0, 0, 0) ? 'o' : p == RGB(128, 128, 128) ? 'g' : p == RGB(255, 255, 255) ? '.' : '?';
      }
      got.push_back(row);
    }
    EXPECT_EQ(got, c.expected) << c.label;
    DeleteDC(dc);
  }
}

TEST(GdiShapes, RectangleCornersMayComeInAnyOrder) {
  HDC a = WhiteDC(10, 10), b = WhiteDC(10, 10);
  // The corners must be sorted before the right and bottom edges are dropped. Both calls then
  // cover x 2 to 6 and y 3 to 7; dropping first would shift the second box.
  Rectangle(a, 2, 3, 7, 8);
  Rectangle(b, 7, 8, 2, 3);
  EXPECT_EQ(Picture(a, 10, 10), Picture(b, 10, 10));
  DeleteDC(a);
  DeleteDC(b);
}

TEST(GdiShapes, HandleSquaresWithThickPen) {
  // Width 3 around the 8x8 handle box: the outline grows by one each side.
  HDC dc = WhiteDC(16, 16);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The outline path runs along 4 and 11, and width 3 adds one pixel on both sides: it covers 3 to
  // 5 and 10 to 12. Hence 3, 5 and 12 are blue, 2 and 13 are outside, and 6 is the unfilled
  // interior.
  Rectangle(dc, 4, 4, 12, 12);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 12, 12), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 13, 13), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));
  DeleteDC(dc);
  DeleteObject(pen);
}

TEST(GdiShapes, EllipseIsSymmetricAndTouchesEveryEdgeOfItsBox) {
  // Odd and even sizes, flat and tall boxes, and a box of a single pixel, where rounding of the
  // centre is most likely to go wrong.
  const RECT boxes[] = {{0, 0, 9, 7}, {1, 2, 11, 12}, {2, 2, 3, 3}, {0, 0, 16, 5}, {3, 1, 6, 13}, {0, 0, 2, 2}};
  for (const RECT& b : boxes) {
    HDC dc = WhiteDC(20, 20);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    const Pixels ink = Ink(dc, 20, 20);
    ASSERT_FALSE(ink.empty());
    // Start values beyond the 20x20 raster, so the first ink pixel replaces them all.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : ink) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      // The right edge is exclusive, hence the -1: in the box from 1 to 11, x = 1 mirrors to 1 +
      // 11 - 1 - 1 = 10.
      EXPECT_TRUE(ink.count({b.left + b.right - 1 - x, y})) << "mirror in x";
      EXPECT_TRUE(ink.count({x, b.top + b.bottom - 1 - y})) << "mirror in y";
    }
    EXPECT_EQ(minX, b.left);
    EXPECT_EQ(maxX, b.right - 1);
    EXPECT_EQ(minY, b.top);
    EXPECT_EQ(maxY, b.bottom - 1);
    DeleteDC(dc);
  }
}

TEST(GdiShapes, EllipseOutlineAroundBrushInterior) {
  HDC dc = WhiteDC(12, 12);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Ellipse(dc, 1, 1, 11, 11);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 1, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 1), RGB(0, 0, 0));
  // The corner of the box lies outside the curve and must stay untouched by pen and brush.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  // The outline is closed: every row between top and bottom has ink at both ends.
  for (int y = 1; y <= 10; ++y) {
    int first = -1, last = -1;
    // Only black counts here, so the grey interior cannot pass for outline.
    for (int x = 0; x < 12; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_GE(first, 1) << y;
    // The ink spans x 1 to 10, so the two ends of a symmetric row add up to 11.
    EXPECT_EQ(first + last, 11) << y;
  }
  DeleteDC(dc);
}

TEST(GdiShapes, ArcRunsCounterClockwiseFromStartToEnd) {
  // Box 0..20: centre pixel (10, 10). Quadrant ink counts: upper right,
  // upper left, lower left, lower right (on the screen).
  auto quadrants = [](HDC dc) {
    std::array<int, 4> q{};
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) {
        // The centre row and column belong to no quadrant. Arcs that begin or end on an axis put
        // ink there, which would otherwise be counted for a neighbour.
        if (GetPixel(dc, x, y) == RGB(255, 255, 255) || x == 10 || y == 10) continue;
        q[x > 10 ? (y < 10 ? 0 : 3) : (y < 10 ? 1 : 2)]++;
      }
    return q;
  };
  struct Case {
    const char* label;
    int xs, ys, xe, ye;
    std::array<bool, 4> drawn;
  };
  // The start and end points only give directions from the centre and need not lie on the ellipse:
  // (20,10) and (30,10) share one radial, and equal radials mean the full curve. From top to right
  // the arc passes left and bottom, so only the upper right stays empty.
  const Case cases[] = {
      {"right to top", 20, 10, 10, 0, {true, false, false, false}},
      {"top to right", 10, 0, 20, 10, {false, true, true, true}},
      {"left to right", 0, 10, 20, 10, {false, false, true, true}},
      {"same radial: whole ellipse", 20, 10, 30, 10, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    HDC dc = WhiteDC(21, 21);
    Arc(dc, 0, 0, 21, 21, c.xs, c.ys, c.xe, c.ye);
    const auto q = quadrants(dc);
    // Only whether a quadrant has ink is compared; the exact number of pixels is left open.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i] > 0, c.drawn[i]) << c.label << " quadrant " << i;
    DeleteDC(dc);
  }
}

TEST(GdiShapes, HugeShapesAreClippedToTheRaster) {
  HDC dc = WhiteDC(16, 16);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, -2000000000, -2000000000, 2000000000, 2000000000);
  // The raster lies deep inside the ellipse, so the brush reaches all 16 * 16 pixels.
  EXPECT_EQ(CountInk(dc, 16, 16), 256);
  HDC ring = WhiteDC(16, 16);
  SelectObject(ring, GetStockObject(NULL_BRUSH));
  Ellipse(ring, -2000000000, 8, 2000000000, 9);  // one row tall: all outline
  // Start and end are the same point, so this arc is a full ellipse, one row tall.
  Arc(ring, -2000000000, 3, 2000000000, 4, 0, 0, 0, 0);
  // The four edges lie far outside the raster and there is no brush, so this adds no ink; the
  // total below would show any.
  Rectangle(ring, -2000000000, -2000000000, 2000000000, 2000000000);
  // The top edge gives row 12. The two edges through (0,13) change rows only about a billion
  // pixels away from it, so within the raster both lie in row 13.
  const POINT far[] = {{-2000000000, 12}, {2000000000, 12}, {0, 13}};
  Polygon(ring, far, 3);
  EXPECT_EQ(CountInk(ring, 16, 16), 64);  // rows 3, 8, 12 and 13 (the flat edges back)
  DeleteDC(dc);
  DeleteDC(ring);
}

TEST(GdiShapes, PolygonFillsPixelCentresInside) {
  HDC dc = WhiteDC(16, 16);
  // Without a pen the ink is the fill alone, so the inside test can be checked pixel by pixel.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const POINT triangle[] = {{2, 2}, {12, 2}, {2, 12}};
  EXPECT_EQ(Polygon(dc, triangle, 3), 1);
  Pixels expected;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (x >= 2 && y >= 2 && (x + 0.5) + (y + 0.5) < 14) expected.insert({x, y});
  EXPECT_EQ(Ink(dc, 16, 16), expected);
  DeleteDC(dc);
}

TEST(GdiShapes, PolygonUsesTheAlternateRule) {
  HDC dc = WhiteDC(40, 40);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // A five-pointed star drawn in one stroke: its centre is crossed twice.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  Polygon(dc, star, 5);
  // The star winds twice around its middle. An even number of crossings counts as outside under
  // the alternate rule, so the middle stays white while the tip at (20,6) is filled.
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 20, 6), RGB(0, 0, 0));
  DeleteDC(dc);
}

TEST(GdiShapes, PolygonOutlineMatchesRectangle) {
  HDC a = WhiteDC(12, 12), b = WhiteDC(12, 12);
  for (HDC dc : {a, b}) SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Polygon draws the vertices themselves, while Rectangle leaves out its right and bottom edges.
  // Corner (8,6) therefore corresponds to the arguments 9 and 7.
  const POINT box[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  Polygon(a, box, 4);
  Rectangle(b, 2, 2, 9, 7);
  EXPECT_EQ(Picture(a, 12, 12), Picture(b, 12, 12));
  DeleteDC(a);
  DeleteDC(b);
}

TEST(GdiShapes, SetPixelAndGetPixel) {
  HDC dc = lumarix::platform::CreateRasterDC(4, 3, 32);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));  // a new raster is zeroed
  EXPECT_EQ(SetPixel(dc, 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(10, 20, 30));
  // Valid coordinates are x 0 to 3 and y 0 to 2. Outside them, reading and writing both give
  // CLR_INVALID.
  EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(dc, 0, 3, RGB(1, 2, 3)), CLR_INVALID);
  DeleteDC(dc);
}

TEST(GdiShapes, EightBitTargetTakesTheNearestTableColour) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h = {40, 4, -4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // A grey ramp in which the index equals the grey level, so a stored byte can be read directly as
  // the colour that was chosen.
  for (int i = 0; i < 256; ++i) info.colors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  SetPixel(dc, 1, 0, RGB(100, 100, 100));
  // No table entry matches this colour. Entry 100 is nearest with a squared distance of 100 + 0 +
  // 100 = 200; its neighbours 99 and 101 both come to 203.
  SetPixel(dc, 2, 0, RGB(90, 100, 110));
  // The rows run from the top down, so pixel x of row 0 is simply byte x.
  EXPECT_EQ(static_cast<unsigned char*>(bits)[1], 100);
  EXPECT_EQ(static_cast<unsigned char*>(bits)[2], 100);
  // Reading back gives the table's colour, not the one passed to SetPixel.
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(100, 100, 100));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
