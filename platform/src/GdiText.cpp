// Text in the built-in font: TextOutA under the DC's alignment, extents,
// DrawTextA in a rectangle.
#include <algorithm>
#include <cstring>

#include "GdiCore_internal.h"

using namespace lumarix::platform::gdi;
using lumarix::platform::FontAscent;
using lumarix::platform::FontCharWidth;
using lumarix::platform::FontHeight;

namespace {

struct Clip {
  std::int64_t x0, y0, x1, y1;  // inclusive
};

// Draws one line of text with its cell box's top-left corner at (left, top).
void DrawLine(HDC dc, Raster& r, std::int64_t left, std::int64_t top, const char* text, int length, Clip clip) {
  // Cutting the clip to the raster first means that whatever survives fits in an int and is a
  // valid pixel position, as the casts and Put below need.
  clip.x0 = std::max<std::int64_t>(clip.x0, 0);
  clip.y0 = std::max<std::int64_t>(clip.y0, 0);
  clip.x1 = std::min<std::int64_t>(clip.x1, r.width - 1);
  clip.y1 = std::min<std::int64_t>(clip.y1, r.height - 1);
  const int cw = FontCharWidth(), ch = FontHeight();
  // The far edges are inclusive, hence the - 1. The sums are 64-bit because positions and lengths
  // near the int limits would overflow.
  const std::int64_t right = left + static_cast<std::int64_t>(length) * cw - 1, bottom = top + ch - 1;
  const std::int64_t ya = std::max(top, clip.y0), yb = std::min(bottom, clip.y1);
  const std::int64_t xa = std::max(left, clip.x0), xb = std::min(right, clip.x1);
  if (ya > yb || xa > xb) return;
  // The background of the whole visible strip goes down before the ink; in any other mode the
  // pixels between the strokes keep their colour.
  if (dc->bkMode == OPAQUE) {
    const PixelValue bk = Encode(r, dc->bkColor);
    for (std::int64_t y = ya; y <= yb; ++y)
      FillSpan(r, static_cast<int>(y), static_cast<int>(xa), static_cast<int>(xb), bk);
  }
  const PixelValue ink = Encode(r, dc->textColor);
  // Skips characters wholly outside the clip. With cells 8 wide, left = -20 and xa = 0, drawing
  // starts at character 2, whose cell covers -4 to 3.
  const std::int64_t firstChar = (xa - left) / cw, lastChar = (xb - left) / cw;
  for (std::int64_t y = ya; y <= yb; ++y) {
    const int row = static_cast<int>(y - top);
    for (std::int64_t i = firstChar; i <= lastChar; ++i) {
      const std::uint8_t bits = GlyphRow(static_cast<unsigned char>(text[i]), row);
      if (!bits) continue;
      const std::int64_t x0 = left + i * cw;
      for (int c = 0; c < cw; ++c) {
        const std::int64_t x = x0 + c;
        // Bit 0 is the leftmost pixel of the glyph row. The x test is still needed because the
        // first and last characters may be cut through.
        if ((bits >> c & 1u) && x >= xa && x <= xb) Put(r, static_cast<int>(x), static_cast<int>(y), ink);
      }
    }
  }
}

// Lifts the rectangle's limits only; DrawLine still cuts to the raster.
constexpr Clip kNoClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

}  // namespace

int GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "GetTextExtentPoint32A(" + Quote(text, length) + ")");
  if (!size || length < 0 || (!text && length > 0)) return 0;
  size->cx =
      static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length) * FontCharWidth(), INT32_MAX));
  size->cy = FontHeight();
  return 1;
}

int TextOutA(HDC dc, int x, int y, const char* text, int length) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "TextOutA(" + std::to_string(x) + "," + std::to_string(y) + "," + Quote(text, length) + ")");
  // ShouldFail is asked only once the arguments have passed, and after recording, so a call made
  // to fail still appears in the record.
  if (length < 0 || (!text && length > 0) || ShouldFail("TextOutA")) return 0;
  Raster* r = Target(dc);
  // Having nothing to draw on, or nothing to draw, counts as success.
  if (!r || length == 0) return 1;
  const std::int64_t width = static_cast<std::int64_t>(length) * FontCharWidth();
  std::int64_t left = static_cast<std::int64_t>(x) + dc->viewport.x,
               top = static_cast<std::int64_t>(y) + dc->viewport.y;
  // TA_CENTER contains the TA_RIGHT bit, so it serves as the mask for the horizontal field and the
  // cases compare whole values. TA_BASELINE does the same for the vertical field.
  switch (dc->textAlign & TA_CENTER) {
    case TA_RIGHT: left -= width; break;
    case TA_CENTER: left -= width / 2; break;
    default: break;
  }
  switch (dc->textAlign & TA_BASELINE) {
    case TA_BOTTOM: top -= FontHeight(); break;
    case TA_BASELINE: top -= FontAscent(); break;
    default: break;
  }
  DrawLine(dc, *r, left, top, text, length, kNoClip);
  return 1;
}

int DrawTextA(HDC dc, const char* text, int length, RECT* rect, unsigned format) {
  if (!IsLiveDC(dc)) return 0;
  // A negative length means the text ends at its null character. Null text is treated as empty,
  // whatever the length says.
  if (text && length < 0) length = static_cast<int>(std::strlen(text));
  if (!text) length = 0;
  if (rect) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ",%d,%d,%d,%d,0x%x)", rect->left, rect->top, rect->right, rect->bottom, format);
    Record(dc, "DrawTextA(" + Quote(text, length) + buf);
  } else {
    Record(dc, "DrawTextA(" + Quote(text, length) + ",null)");
  }
  if (!rect || ShouldFail("DrawTextA")) return 0;
  // Lines: the whole text, or its runs between line feeds (a carriage
  // return before a line feed belongs to the break).
  struct TextLine {
    int start, length;
  };
  std::vector<TextLine> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back({0, length});
  } else {
    int start = 0;
    // Running to i == length closes the last line, so empty text still gives one empty line.
    // "a\r\nb" gives {0, 1} and {3, 1}.
    for (int i = 0; i <= length; ++i) {
      if (i == length || text[i] == '\n') {
        int end = i;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back({start, end - start});
        start = i + 1;
      }
    }
  }
  const int cw = FontCharWidth(), ch = FontHeight();
  int widest = 0;
  for (const TextLine& p : lines) widest = std::max(widest, p.length * cw);
  const int height = static_cast<int>(lines.size()) * ch;
  // Measures only: the right and bottom edges are moved to fit the text, and nothing is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  std::int64_t top = rect->top;
  // Vertical placement applies to single lines only, and DT_BOTTOM wins over DT_VCENTER. In a
  // rectangle from 0 to 40 with a 16-pixel line, centring gives top = 12.
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM) top = static_cast<std::int64_t>(rect->bottom) - ch;
    else if (format & DT_VCENTER) top = rect->top + (static_cast<std::int64_t>(rect->bottom) - rect->top - ch) / 2;
  }
  Raster* r = Target(dc);
  if (r) {
    const std::int64_t vx = dc->viewport.x, vy = dc->viewport.y;
    // A RECT excludes its right and bottom edges while Clip includes them, hence the - 1; the LL
    // suffix makes that subtraction 64-bit.
    const Clip clip = (format & DT_NOCLIP)
                          ? kNoClip
                          : Clip{rect->left + vx, rect->top + vy, rect->right - 1LL + vx, rect->bottom - 1LL + vy};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int64_t w = static_cast<std::int64_t>(lines[i].length) * cw;
      std::int64_t left = rect->left;
      // Text wider than the rectangle gets a start left of it and overhangs on both sides, where
      // the clip cuts it.
      if (format & DT_CENTER) left = rect->left + (static_cast<std::int64_t>(rect->right) - rect->left - w) / 2;
      else if (format & DT_RIGHT) left = rect->right - w;
      DrawLine(dc, *r, left + vx, top + vy + static_cast<std::int64_t>(i) * ch, text + lines[i].start, lines[i].length,
               clip);
    }
  }
  // For a line moved down, the result runs from the rectangle's top to the text's bottom: 12 + 16
  // = 28 in the example above.
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
    return static_cast<int>(top + height - rect->top);
  return height;
}
