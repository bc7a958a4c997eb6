/*
 * Renders a requested face into a table of 256 grey glyphs and blends them straight into a view's
 * raster. Load asks fontconfig for the nearest file, has FreeType rasterise one glyph per byte
 * value, then closes the face, so measuring and drawing need only the cached table. Advance, Width
 * and Draw all test that table first: while it is null they use the platform's fixed font. Load
 * can be repeated; it drops the old table before trying the new face.
 */
#include "shell/ScriptFont.h"

#include <algorithm>
#include <cmath>

#if LUMARIX_HAVE_FREETYPE
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace lumarix::frontend {
namespace {

#if LUMARIX_HAVE_FREETYPE
// The file of the installed face nearest to the request ("" when none).
std::string MatchFace(const FontRequest& request, int* index) {
  // One configuration for the program's life (the toolkit may share it, so
  // it is never finished here).
  static FcConfig* const config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's rules and then the defaults must fill the pattern before FcFontMatch
  // compares it with the installed fonts.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to the match, so it is copied into path before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
    // One file can hold several faces; the index tells FT_New_Face which of them matched.
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    FcPatternDestroy(match);
  }
  return path;
}

FT_Library FreeType() {
  // The lambda runs once, so a failed start is remembered as null and not tried again.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}
#endif

}  // namespace

ScriptFont::ScriptFont() { Load({}); }
ScriptFont::~ScriptFont() = default;

bool ScriptFont::Load(const FontRequest& request) {
  m_Glyphs.reset();
  m_Path.clear();
  m_LineHeight = platform::FontHeight() + 1;
  m_Ascent = platform::FontAscent();
#if LUMARIX_HAVE_FREETYPE
  if (request.face.empty() || request.points <= 0) return false;
  int index = 0;
  const std::string path = MatchFace(request, &index);
  FT_Library library = FreeType();
  FT_Face face = nullptr;
  if (path.empty() || !library || FT_New_Face(library, path.c_str(), index, &face) != 0) return false;
  // Points become pixels at 96 to the inch, rounded to nearest: 10 points give (960 + 36) / 72 =
  // 13. The clamp raises 3 points, which come to 4, up to 6.
  const int pixels = std::clamp((request.points * 96 + 36) / 72, 6, 96);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    FT_Done_Face(face);
    return false;
  }
  auto glyphs = std::make_unique<std::array<Glyph, 256>>();
  for (int c = 0; c < 256; ++c) {
    // Bytes stand for the first 256 code points; controls draw nothing.
    Glyph& g = (*glyphs)[static_cast<std::size_t>(c)];
    const FT_ULong code = c < 32 || (c >= 127 && c < 160) ? ' ' : static_cast<FT_ULong>(c);
    // A glyph that fails to load keeps its zeros: it draws nothing and takes no room.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    // FreeType gives advances and metrics in 64ths of a pixel, hence the shifts by 6.
    g.advance = static_cast<int>(slot->advance.x >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    // Draw reads one grey byte per pixel, so a bitmap in another format is kept as an empty glyph
    // that still advances.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) g.width = g.height = 0;
    g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
    for (int y = 0; y < g.height; ++y) {
      // Source rows are pitch bytes apart and may be padded; the copy packs them to exactly width
      // bytes.
      const unsigned char* row = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      std::copy(row, row + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
    }
  }
  const FT_Size_Metrics& m = face->size->metrics;
  m_Ascent = static_cast<int>(m.ascender >> 6);
  // The descender is negative, so subtracting it adds the depth below the baseline: ascent 12,
  // descent -3 and height 14 give a line of 15.
  m_LineHeight = std::max(static_cast<int>(m.height >> 6), m_Ascent - static_cast<int>(m.descender >> 6));
  FT_Done_Face(face);
  // The table is installed only after every step has succeeded, so each early return leaves the
  // built-in font in force.
  m_Glyphs = std::move(glyphs);
  m_Path = path;
  return true;
#else
  (void)request;
  return false;
#endif
}

int ScriptFont::Advance(unsigned char c) const { return m_Glyphs ? (*m_Glyphs)[c].advance : platform::FontCharWidth(); }

int ScriptFont::Width(std::string_view text) const {
  if (!m_Glyphs) return static_cast<int>(text.size()) * platform::FontCharWidth();
  int w = 0;
  for (unsigned char c : text) w += (*m_Glyphs)[c].advance;
  return w;
}

void ScriptFont::Draw(HDC dc, int x, int y, std::string_view text, COLORREF colour, const RECT& clip) const {
  if (!m_Glyphs) {
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
    return;
  }
  int width = 0, height = 0, stride = 0, bpp = 0;
  unsigned char* bits = platform::RasterBits(dc, &width, &height, &stride, &bpp);
  if (!bits || (bpp != 24 && bpp != 32)) return;
  const int step = bpp / 8;
  const int x0 = std::max<int>(0, clip.left), y0 = std::max<int>(0, clip.top);
  const int x1 = std::min<int>(width, clip.right), y1 = std::min<int>(height, clip.bottom);
  const int ink[3] = {static_cast<int>((colour >> 16) & 255), static_cast<int>((colour >> 8) & 255),
                      static_cast<int>(colour & 255)};  // blue, green, red as the raster holds them
  const int baseline = y + m_Ascent;
  for (unsigned char c : text) {
    const Glyph& g = (*m_Glyphs)[c];
    const int left = x + g.left, top = baseline - g.top;
    // Starting at the clip's edge skips hidden rows: with y0 = 10 and top = 7 the first row drawn
    // is 3.
    for (int gy = std::max(0, y0 - top); gy < g.height && top + gy < y1; ++gy) {
      unsigned char* row = bits + static_cast<std::ptrdiff_t>(top + gy) * stride;
      for (int gx = std::max(0, x0 - left); gx < g.width && left + gx < x1; ++gx) {
        const int a =
            g.coverage[static_cast<std::size_t>(gy) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(gx)];
        if (a == 0) continue;
        unsigned char* p = row + static_cast<std::ptrdiff_t>(left + gx) * step;
        // Mixes ink over the old pixel by coverage, with 127 added to round: black at 128 over 255
        // gives (255 * 127 + 127) / 255 = 127.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>((p[k] * (255 - a) + ink[k] * a + 127) / 255);
      }
    }
    x += g.advance;
    if (x >= x1) break;
  }
}

}  // namespace lumarix::frontend
