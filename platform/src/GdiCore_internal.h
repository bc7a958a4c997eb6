// Internals of the device-context layer shared by its Gdi*.cpp files: the
// object and device-context records, bitmap storage, pixel access, colour
// matching, recording and failure injection.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Gdi.h"

namespace lumarix::platform::gdi {

// A bitmap's pixels: 8 (indexed through its colour table), 24 (B, G, R) or
// 32 (B, G, R, x) bits a pixel; rows DWORD-aligned, stored top-down or
// bottom-up as the bitmap was created.
struct Raster {
  int width = 0;
  int height = 0;
  int bpp = 0;
  int stride = 0;  // bytes between rows in memory, always positive
  bool bottomUp = false;
  std::vector<std::uint8_t> storage;
  std::vector<RGBQUAD> table;  // 8-bit bitmaps only

  bool Empty() const { return width <= 0 || height <= 0 || storage.empty(); }
  // Row y counted from the top of the picture.
  std::uint8_t* Row(int y) {
    return storage.data() + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * static_cast<std::size_t>(stride);
  }
  const std::uint8_t* Row(int y) const {
    return storage.data() + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * static_cast<std::size_t>(stride);
  }
};

}  // namespace lumarix::platform::gdi

struct YGdiObject {
  int kind = 0;  // OBJ_PEN, OBJ_BRUSH, OBJ_PAL, OBJ_FONT, OBJ_BITMAP
  bool stock = false;
  int selectCount = 0;         // how many device contexts hold it
  bool deletePending = false;  // DeleteObject while selected: freed when released
  // Pens and brushes.
  int style = 0;  // pen style, or 1 for the null brush
  int width = 0;  // pen width as given
  int hatch = 0;  // hatched brushes (BS_HATCHED): HS_HORIZONTAL .. HS_DIAGCROSS
  COLORREF color = 0;
  // Palettes, and for each 8 x 8 x 8 cell of colours the entries that can be
  // nearest to a colour in it (filled in as blits meet the cells).
  std::vector<PALETTEENTRY> entries;
  std::vector<std::vector<std::uint16_t>> nearCells;
  // Bitmaps.
  lumarix::platform::gdi::Raster raster;
  HDC selectedInto = nullptr;
};

struct YDeviceContext {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ palette = nullptr;
  HGDIOBJ font = nullptr;
  POINT position{0, 0};  // logical
  POINT viewport{0, 0};  // added to every logical coordinate
  int rop2 = 13;         // R2_COPYPEN
  unsigned textAlign = 0;
  int bkMode = 2;  // OPAQUE
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int stretchMode = 1;  // BLACKONWHITE
  bool paletteDevice = false;
  bool recording = false;
  std::vector<std::string> calls;
  HGDIOBJ owned = nullptr;  // the bitmap a raster DC made; deleted with the DC
};

namespace lumarix::platform::gdi {

// Object registry: every live object and device context, so that stale or
// foreign handles are refused instead of dereferenced.
bool IsLiveDC(HDC dc);
bool IsLiveObject(HGDIOBJ object);
HGDIOBJ StockBitmap();
void RegisterObject(const void* object);
// Allocates a zeroed raster; false when the size is unusable or too large.
bool MakeRaster(Raster& raster, int width, int height, int bpp, bool bottomUp);

// True when an injected failure is pending for this function (and uses it up).
bool ShouldFail(const char* function);

// Appends one line to the DC's log when recording is on.
void Record(HDC dc, const std::string& line);
inline bool Recording(HDC dc) { return dc && dc->recording; }
std::string FormatColor(COLORREF c);
std::string Quote(const char* text, int length);

// The raster of the DC's selected bitmap, or null when it has none with pixels.
Raster* Target(HDC dc);

// Nearest entry of a colour table (squared RGB distance, first of equals).
int NearestIndex(const RGBQUAD* table, int count, COLORREF color);
int NearestPaletteIndex(const std::vector<PALETTEENTRY>& entries, COLORREF color);
// The same answer through the palette's cell index: quick for whole pictures.
int NearestPaletteIndex(YGdiObject& palette, COLORREF color);

// Pixel access on a raster; coordinates must be inside.
struct PixelValue {
  std::uint8_t b, g, r, index;  // index only for 8-bit rasters
};
PixelValue Encode(const Raster& raster, COLORREF color);
inline void Put(Raster& raster, int x, int y, PixelValue v) {
  std::uint8_t* p = raster.Row(y);
  switch (raster.bpp) {
    case 8: p[x] = v.index; break;
    case 24:
      p += 3 * x;
      p[0] = v.b;
      p[1] = v.g;
      p[2] = v.r;
      break;
    default:
      p += 4 * x;
      p[0] = v.b;
      p[1] = v.g;
      p[2] = v.r;
      p[3] = 0;
      break;
  }
}
// Fills pixels x0..x1 (inclusive) of row y, clipped to the raster.
void FillSpan(Raster& raster, int y, int x0, int x1, PixelValue v);
void PutClipped(Raster& raster, int x, int y, PixelValue v);
COLORREF Fetch(const Raster& raster, int x, int y);

// Glyphs of the built-in font: row r (0 at the top of the cell) of a
// character, one bit a column, bit 0 the leftmost.
std::uint8_t GlyphRow(unsigned char c, int row);

}  // namespace lumarix::platform::gdi
