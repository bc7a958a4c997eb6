// Text in the built-in font: metrics, alignment, background modes, DrawTextA.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Gdi.h"
#include "GdiTestUtil.h"

using gdi_test::WhiteDC;
namespace lp = lumarix::platform;

namespace {

// Smallest box around the pixels that differ from the paper, with right and bottom exclusive as in
// a RECT. The start values are inside out, so a blank raster gives left = width and right = -1,
// which matches no real box.
RECT InkBox(HDC dc, int width, int height, COLORREF paper = RGB(255, 255, 255)) {
  RECT r{width, height, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, x, y) != paper) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

// RECT is a plain structure without a comparison of its own, so the four sides are compared one by
// one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GdiText, MetricsAreExact) {
  EXPECT_EQ(lp::FontCharWidth(), 6);
  EXPECT_EQ(lp::FontHeight(), 10);
  EXPECT_EQ(lp::FontAscent(), 8);
  HDC dc = WhiteDC(4, 4);
  const struct {
    const char* text;
    int length;
    int cx;
  } cases[] = {{"255", 3, 18}, {"", 0, 0}, {"Gain x 1.5", 10, 60}, {"abc", 2, 12}};
  for (const auto& c : cases) {
    // Preset to -1 so that a call that writes nothing is noticed, even for the empty string, whose
    // expected width is 0.
    SIZE size{-1, -1};
    EXPECT_EQ(GetTextExtentPoint32A(dc, c.text, c.length, &size), 1);
    EXPECT_EQ(size.cx, c.cx) << c.text;
    EXPECT_EQ(size.cy, 10) << c.text;
  }
  SIZE size{};
  // A negative length is refused here, whereas DrawTextA takes -1 to mean text up to its
  // terminator.
  EXPECT_EQ(GetTextExtentPoint32A(dc, "x", -1, &size), 0);
  DeleteDC(dc);
}

TEST(GdiText, AlignmentPlacesTheCellBox) {
  // Opaque background in red shows the whole cell box of "AB" (12 x 10).
  struct Case {
    const char* label;
    unsigned align;
    RECT box;
  };
  // The anchor is (20,20). Centred, the 12-pixel width starts at 20 - 6 = 14; bottom-aligned, the
  // cell starts at 20 - 10 = 10; on the baseline it starts one ascent higher, at 20 - 8 = 12, and
  // ends at 22.
  const Case cases[] = {
      {"left top", TA_LEFT | TA_TOP, {20, 20, 32, 30}},
      {"right top", TA_RIGHT | TA_TOP, {8, 20, 20, 30}},
      {"centre top", TA_CENTER | TA_TOP, {14, 20, 26, 30}},
      {"left bottom", TA_LEFT | TA_BOTTOM, {20, 10, 32, 20}},
      {"right baseline", TA_RIGHT | TA_BASELINE, {8, 12, 20, 22}},
      {"centre baseline", TA_CENTER | TA_BASELINE, {14, 12, 26, 22}},
  };
  for (const Case& c : cases) {
    HDC dc = WhiteDC(48, 48);
    SetBkColor(dc, RGB(255, 0, 0));
    // The setter returns the previous alignment, which on a new DC is left and top.
    EXPECT_EQ(SetTextAlign(dc, c.align), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(dc), c.align);
    TextOutA(dc, 20, 20, "AB", 2);
    EXPECT_TRUE(Same(InkBox(dc, 48, 48), c.box)) << c.label;
    DeleteDC(dc);
  }
}

TEST(GdiText, CapitalsSitOnTheBaselineAndDescendersBelow) {
  HDC dc = WhiteDC(40, 40);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  TextOutA(dc, 5, 20, "H", 1);
  const RECT h = InkBox(dc, 40, 40);
  // Capitals are 7 rows tall, 13 to 19. The cell itself begins at row 12, whose pixels stay empty.
  EXPECT_EQ(h.top, 13);
  EXPECT_EQ(h.bottom, 20);  // last ink row 19, just above the baseline
  EXPECT_EQ(h.left, 5);
  // The ink takes columns 5 to 9; the sixth column of the cell is the gap to the next character.
  EXPECT_EQ(h.right, 10);
  TextOutA(dc, 5, 20, "g", 1);
  // The "g" is drawn over the "H", so the box can only grow: the descender adds rows 20 and 21.
  EXPECT_EQ(InkBox(dc, 40, 40).bottom, 22);
  DeleteDC(dc);
}

TEST(GdiText, TransparentModeDrawsOnlyTheInkInTheTextColour) {
  HDC dc = WhiteDC(20, 12);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(0, 0, 255)), RGB(0, 0, 0));
  TextOutA(dc, 0, 0, "I", 1);
  // 'I' has a full-width top bar at row 1 and a stem in column 2.
  EXPECT_EQ(GetPixel(dc, 2, 4), RGB(0, 0, 255));
  // This pixel is inside the cell but beside the stem, so it would have changed if the background
  // were painted.
  EXPECT_EQ(GetPixel(dc, 0, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  int ink = 0, other = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      ink += p == RGB(0, 0, 255);
      other += p != RGB(0, 0, 255) && p != RGB(255, 255, 255);
    }
  EXPECT_GT(ink, 5);
  // Glyphs have hard edges: a pixel is either the exact text colour or untouched, with no blended
  // shades.
  EXPECT_EQ(other, 0);
  DeleteDC(dc);
}

TEST(GdiText, GlyphsAreDistinctAndStayInTheirCell) {
  HDC dc = WhiteDC(6, 10);
  SetBkMode(dc, TRANSPARENT);
  std::set<std::vector<std::string>> seen;
  for (int c = 32; c <= 126; ++c) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Wipes the previous glyph with the default white brush. The null pen lets the fill reach the
    // border pixels and keeps a black outline out of the picture; without the wipe the glyphs
    // would pile up.
    Rectangle(dc, 0, 0, 6, 10);
    const char ch = static_cast<char>(c);
    // A single char has no terminator, so the length of 1 is what ends the text.
    TextOutA(dc, 0, 0, &ch, 1);
    const auto picture = gdi_test::Picture(dc, 6, 10);
    // The set refuses a picture it already holds, so two characters with the same glyph are
    // caught. The blank space counts as one of the pictures.
    EXPECT_TRUE(seen.insert(picture).second) << "glyph of '" << ch << "' repeats another";
    for (int y = 0; y < 10; ++y) EXPECT_EQ(picture[y][5], '.') << ch;  // gap column
    EXPECT_EQ(picture[0], "......") << ch;                             // empty top row
    if (c != ' ') {
      EXPECT_GT(gdi_test::CountInk(dc, 6, 10), 0) << ch;
    }
  }
  DeleteDC(dc);
}

TEST(GdiText, DrawTextPlacesLinesInTheRectangle) {
  struct Case {
    const char* label;
    unsigned format;
    int left, top;  // expected cell box corner of "abc" (18 x 10)
  };
  // The rectangle is 60 x 30 and the text 18 x 10. Centring gives 10 + (60 - 18) / 2 = 31 across
  // and 10 + (30 - 10) / 2 = 20 down; the right edge gives 70 - 18 = 52 and the bottom 40 - 10 =
  // 30.
  const Case cases[] = {
      {"left top", DT_LEFT, 10, 10},
      {"centre", DT_CENTER, 31, 10},
      {"right", DT_RIGHT, 52, 10},
      {"vertical centre", DT_SINGLELINE | DT_VCENTER | DT_CENTER, 31, 20},
      {"bottom right", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 52, 30},
  };
  for (const Case& c : cases) {
    HDC dc = WhiteDC(80, 50);
    SetBkColor(dc, RGB(0, 255, 0));
    RECT r{10, 10, 70, 40};
    DrawTextA(dc, "abc", -1, &r, c.format);
    EXPECT_TRUE(Same(InkBox(dc, 80, 50), RECT{c.left, c.top, c.left + 18, c.top + 10})) << c.label;
    DeleteDC(dc);
  }
}

TEST(GdiText, DrawTextMeasuresAndClips) {
  HDC dc = WhiteDC(60, 40);
  RECT r{5, 5, 5, 5};
  // The CR LF pair counts as one line break, so there are two lines of 10. The rectangle keeps its
  // left and top and grows to the longer line, "cdef", at 4 * 6 = 24.
  EXPECT_EQ(DrawTextA(dc, "ab\r\ncdef", -1, &r, DT_CALCRECT), 20);
  EXPECT_EQ(r.right, 5 + 24);
  EXPECT_EQ(r.bottom, 5 + 20);
  EXPECT_EQ(gdi_test::CountInk(dc, 60, 40), 0);  // measuring draws nothing
  SetBkColor(dc, RGB(0, 255, 0));
  RECT clip{0, 0, 9, 7};
  DrawTextA(dc, "wide text", -1, &clip, DT_LEFT);
  // The text would need 54 x 10 pixels. The opaque background makes the cut visible: it fills the
  // rectangle and stops exactly at its edges.
  EXPECT_TRUE(Same(InkBox(dc, 60, 40), RECT{0, 0, 9, 7}));
  DeleteDC(dc);
}

}  // namespace
