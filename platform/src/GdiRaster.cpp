// Raster targets: pixel access, colour matching, raster DCs and saving a
// raster as a BMP file.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "GdiCore_internal.h"

using namespace lumarix::platform::gdi;

namespace lumarix::platform::gdi {

// Null stands for a DC with no pixels: a null handle, no selected bitmap, or an empty raster. The
// handle itself is not checked for being live, so callers test IsLiveDC first.
Raster* Target(HDC dc) {
  if (!dc || !dc->bitmap) return nullptr;
  Raster& r = dc->bitmap->raster;
  return r.Empty() ? nullptr : &r;
}

namespace {
// Nearest of `count` colours by squared RGB distance, the first of equals.
template <class Colour>
int Nearest(int count, COLORREF color, Colour colourOf) {
  const int r = static_cast<int>(GetRValue(color)), g = static_cast<int>(GetGValue(color)),
            b = static_cast<int>(GetBValue(color));
  int best = 0;
  // A negative distance marks that nothing has been compared yet. With `count` 0 the result is
  // still 0, so a caller with an empty table must not index it with the result.
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const COLORREF c = colourOf(i);
    const int dr = static_cast<int>(GetRValue(c)) - r, dg = static_cast<int>(GetGValue(c)) - g,
              db = static_cast<int>(GetBValue(c)) - b;
    const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    // The strict comparison keeps the earlier of two equally near colours. The cached palette
    // search below uses the same test, so both give the same index.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}
}  // namespace

int NearestIndex(const RGBQUAD* table, int count, COLORREF color) {
  return Nearest(count, color, [table](int i) { return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue); });
}

int NearestPaletteIndex(const std::vector<PALETTEENTRY>& entries, COLORREF color) {
  return Nearest(static_cast<int>(entries.size()), color,
                 [&entries](int i) { return RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue); });
}

// Gives the same answer as the full search but divides colour space into 32 x 32 x 32 cells, eight
// levels a side, and remembers for each cell which entries could win there. A filled list is never
// compared with the entries again, so it holds only while the palette's colours stay unchanged.
int NearestPaletteIndex(YGdiObject& palette, COLORREF color) {
  const auto& entries = palette.entries;
  const int n = static_cast<int>(entries.size());
  // Small palettes are searched directly. Very large ones are too, because the candidate lists
  // hold 16-bit indices.
  if (n <= 16 || n > 65535) return NearestPaletteIndex(entries, color);
  if (palette.nearCells.empty()) palette.nearCells.resize(32 * 32 * 32);
  const int r = static_cast<int>(GetRValue(color)), g = static_cast<int>(GetGValue(color)),
            b = static_cast<int>(GetBValue(color));
  // The top five bits of each channel select the cell: for (200, 100, 50) they are 25, 12 and 6,
  // giving 25 * 1024 + 12 * 32 + 6 = 25990.
  auto& candidates = palette.nearCells[static_cast<std::size_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))];
  // An empty list means the cell has not been worked out yet. A finished list has at least one
  // member, since the entry that set the bound lies within it.
  if (candidates.empty()) {
    // An entry can be nearest to some colour of the cell only if its least
    // distance to the cell is within the smallest greatest distance of any
    // entry; candidates keep palette order so ties resolve as a full search.
    const int lo[3] = {r & ~7, g & ~7, b & ~7};
    auto channels = [](const PALETTEENTRY& e) { return std::array<int, 3>{e.peRed, e.peGreen, e.peBlue}; };
    std::vector<long> least(static_cast<std::size_t>(n));
    long bound = -1;
    for (int i = 0; i < n; ++i) {
      const auto c = channels(entries[static_cast<std::size_t>(i)]);
      long nearD = 0, farD = 0;
      for (int k = 0; k < 3; ++k) {
        // Per channel, the distances to the nearest and farthest level of the cell. For levels 96
        // to 103, an entry at 110 is at least 7 and at most 14 away; an entry at 100 is at least 0
        // and at most 4 away.
        const int below = lo[k] - c[k], above = c[k] - (lo[k] + 7);
        const long d = below > 0 ? below : above > 0 ? above : 0;
        const long f = std::max(std::abs(c[k] - lo[k]), std::abs(c[k] - (lo[k] + 7)));
        nearD += d * d;
        farD += f * f;
      }
      least[static_cast<std::size_t>(i)] = nearD;
      if (bound < 0 || farD < bound) bound = farD;
    }
    // This needs a second pass because the bound is final only after every entry has been seen.
    for (int i = 0; i < n; ++i)
      if (least[static_cast<std::size_t>(i)] <= bound) candidates.push_back(static_cast<std::uint16_t>(i));
  }
  int best = 0;
  long bestDistance = -1;
  for (std::uint16_t i : candidates) {
    const PALETTEENTRY& e = entries[i];
    const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Fills in the channels and, for an 8-bit raster with a colour table, the index too; otherwise the
// index stays 0. The table search makes this the costly part, so drawing code encodes a colour
// once and reuses the value for many pixels.
PixelValue Encode(const Raster& raster, COLORREF color) {
  PixelValue v{static_cast<std::uint8_t>(GetBValue(color)), static_cast<std::uint8_t>(GetGValue(color)),
               static_cast<std::uint8_t>(GetRValue(color)), 0};
  if (raster.bpp == 8 && !raster.table.empty())
    v.index =
        static_cast<std::uint8_t>(NearestIndex(raster.table.data(), static_cast<int>(raster.table.size()), color));
  return v;
}

// Both ends are inclusive and are cut to the raster, so x0 = 2 and x1 = 5 write four pixels. A
// span wholly outside, or with x0 beyond x1, writes nothing.
void FillSpan(Raster& raster, int y, int x0, int x1, PixelValue v) {
  if (y < 0 || y >= raster.height) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= raster.width) x1 = raster.width - 1;
  if (x0 > x1) return;
  std::uint8_t* p = raster.Row(y);
  switch (raster.bpp) {
    case 8: std::memset(p + x0, v.index, static_cast<std::size_t>(x1 - x0 + 1)); break;
    case 24:
      for (std::uint8_t* q = p + 3 * x0; x0 <= x1; ++x0, q += 3) {
        q[0] = v.b;
        q[1] = v.g;
        q[2] = v.r;
      }
      break;
    default:
      for (std::uint8_t* q = p + 4 * x0; x0 <= x1; ++x0, q += 4) {
        q[0] = v.b;
        q[1] = v.g;
        q[2] = v.r;
        q[3] = 0;
      }
      break;
  }
}

void PutClipped(Raster& raster, int x, int y, PixelValue v) {
  if (x >= 0 && y >= 0 && x < raster.width && y < raster.height) Put(raster, x, y, v);
}

// Does no bounds check: callers must pass a position inside the raster. An 8-bit pixel whose index
// lies past the colour table reads as black.
COLORREF Fetch(const Raster& raster, int x, int y) {
  const std::uint8_t* p = raster.Row(y);
  if (raster.bpp == 8) {
    const unsigned i = p[x];
    if (i >= raster.table.size()) return 0;
    const RGBQUAD& q = raster.table[i];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  p += static_cast<std::size_t>(raster.bpp / 8) * static_cast<std::size_t>(x);
  return RGB(p[2], p[1], p[0]);
}

}  // namespace lumarix::platform::gdi

// Returns the colour actually stored, which on an 8-bit raster is the nearest table colour rather
// than the one asked for. A live DC without a raster echoes the low 24 bits of the request.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  Record(dc, "SetPixel(" + std::to_string(x) + "," + std::to_string(y) + "," + FormatColor(color) + ")");
  // The viewport is added after recording, so the record shows the caller's own coordinates.
  x += dc->viewport.x;
  y += dc->viewport.y;
  Raster* r = Target(dc);
  if (!r) return color & 0xFFFFFFu;
  if (x < 0 || y < 0 || x >= r->width || y >= r->height) return CLR_INVALID;
  Put(*r, x, y, Encode(*r, color));
  return Fetch(*r, x, y);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  Record(dc, "GetPixel(" + std::to_string(x) + "," + std::to_string(y) + ")");
  x += dc->viewport.x;
  y += dc->viewport.y;
  Raster* r = Target(dc);
  // Unlike SetPixel, a DC without a raster has no colour to report and gives CLR_INVALID.
  if (!r || x < 0 || y < 0 || x >= r->width || y >= r->height) return CLR_INVALID;
  return Fetch(*r, x, y);
}

namespace lumarix::platform {

namespace gdi {
// Largest bitmap the layer makes: 1 GiB of pixels.
constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t(1) << 30;

bool MakeRaster(Raster& r, int width, int height, int bpp, bool bottomUp) {
  if (width <= 0 || height <= 0 || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
  // Rows are rounded up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which take four
  // units, or 16 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32) * 4;
  // The stride has to fit the raster's int field. Checking it first also keeps the 64-bit product
  // with the height from overflowing.
  if (stride > 0x7FFFFFFF || stride * static_cast<std::uint64_t>(height) > kMaxBitmapBytes) return false;
  r.width = width;
  r.height = height;
  r.bpp = bpp;
  r.stride = static_cast<int>(stride);
  r.bottomUp = bottomUp;
  try {
    r.storage.assign(static_cast<std::size_t>(stride * static_cast<std::uint64_t>(height)), 0);
  } catch (const std::bad_alloc&) {
    // Clears the dimensions set above, so that they never describe storage that was not obtained.
    r = Raster{};
    return false;
  }
  return true;
}
}  // namespace gdi

HDC CreateRasterDC(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  auto bitmap = std::make_unique<YGdiObject>();
  bitmap->kind = OBJ_BITMAP;
  // Until release() below, the unique_ptr frees the bitmap on either early return.
  if (!gdi::MakeRaster(bitmap->raster, width, height, bitsPerPixel, false)) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  // The bitmap belongs to the DC: deleting the DC frees it.
  YGdiObject* b = bitmap.release();
  gdi::RegisterObject(b);
  // The selection is recorded on both sides: the bitmap counts it and names its DC, and the DC
  // points back at the bitmap.
  b->selectCount = 1;
  b->selectedInto = dc;
  dc->bitmap = b;
  dc->owned = b;
  return dc;
}

// Returns the top row and a signed stride: bottom-up rasters get a negative one, so adding it
// always moves one row down the picture. Each out pointer may be null; without a raster the values
// are 0 and the result is null. The pointer refers to the raster's own storage and must not be
// used after that is freed.
unsigned char* RasterBits(HDC dc, int* width, int* height, int* strideBytes, int* bitsPerPixel) {
  Raster* r = IsLiveDC(dc) ? Target(dc) : nullptr;
  if (width) *width = r ? r->width : 0;
  if (height) *height = r ? r->height : 0;
  if (strideBytes) *strideBytes = r ? (r->bottomUp ? -r->stride : r->stride) : 0;
  if (bitsPerPixel) *bitsPerPixel = r ? r->bpp : 0;
  return r ? r->Row(0) : nullptr;
}

namespace {
// Writes the low byte first, as BMP requires on any host: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

bool SaveRasterAsBmp(HDC dc, const char* path) {
  if (!path || !IsLiveDC(dc)) return false;
  const Raster* r = Target(dc);
  if (!r) return false;
  // BMP rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(r->width) * 3 + 3) & ~3u;
  const std::uint64_t imageBytes = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(r->height);
  // The file size field is 32 bits wide and includes the 54 header bytes.
  if (imageBytes + 54 > 0xFFFFFFFFull) return false;
  std::vector<std::uint8_t> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  Put32(header, static_cast<std::uint32_t>(54 + imageBytes));  // file size
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, 54);  // offset of the pixels
  Put32(header, 40);  // info header size
  Put32(header, static_cast<std::uint32_t>(r->width));
  Put32(header, static_cast<std::uint32_t>(r->height));  // positive: bottom-up rows
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);  // no compression
  Put32(header, static_cast<std::uint32_t>(imageBytes));
  Put32(header, 2835);  // 72 dots an inch
  Put32(header, 2835);
  Put32(header, 0);
  Put32(header, 0);
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  // The buffer starts zeroed and the loop writes only the pixel bytes, so the padding stays 0 in
  // each row.
  std::vector<std::uint8_t> row(rowBytes, 0);
  // Row 0 is the top of the picture, so counting down gives the bottom-up order that the positive
  // height promises. Fetch turns any depth into the file's 24-bit colours.
  for (int y = r->height - 1; ok && y >= 0; --y) {
    for (int x = 0; x < r->width; ++x) {
      const COLORREF c = Fetch(*r, x, y);
      row[3 * x] = static_cast<std::uint8_t>(GetBValue(c));
      row[3 * x + 1] = static_cast<std::uint8_t>(GetGValue(c));
      row[3 * x + 2] = static_cast<std::uint8_t>(GetRValue(c));
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed save.
  // An incomplete file is then removed.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path);
  return ok;
}

}  // namespace lumarix::platform
