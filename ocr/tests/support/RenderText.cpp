/*
 * Draws text into a grey image glyph by glyph with FreeType. The library and the font are opened
 * before the image is touched, so a failed load returns false and leaves it unchanged.
 */
#include "RenderText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace ocrtest {

bool Render(YImageBW8& image, int width, int height, const std::vector<Line>& lines, int pixels, const char* font,
            bool dark) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return false;
  FT_Face face;
  if (FT_New_Face(lib, font, 0, &face)) {
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  image.SetSize(width, height);
  const unsigned char paper = dark ? 255 : 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *image.GetImagePtr(x, y) = paper;
  for (const Line& line : lines) {
    int pen = line.x;
    for (unsigned char ch : line.text) {
      // A character that fails to load is skipped without moving the pen.
      if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int left = pen + face->glyph->bitmap_left, top = line.baseline - face->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
          const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const unsigned char v = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c];
          // Min and max keep the stronger ink where glyph boxes overlap; plain assignment would
          // erase a neighbour's edge with paper.
          unsigned char* p = image.GetImagePtr(x, y);
          *p = dark ? std::min<unsigned char>(*p, static_cast<unsigned char>(255 - v)) : std::max(*p, v);
        }
      // The advance is in 1/64 pixel; the shift keeps whole pixels.
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

}  // namespace ocrtest
