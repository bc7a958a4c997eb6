// Device-independent bitmaps: blits (exact and stretched), DIB sections and
// copying rows in and out of a bitmap.
//
// Scan lines are counted from the bottom of the picture whatever the row
// order in memory: scan 0 is the bottom row of a bottom-up DIB and also the
// bottom row of a top-down one (its last row in memory). A blit's ySrc is
// such a scan number for the bottom edge of the source rectangle, so a
// rectangle at rows y..y+h-1 counted from the top of an H-row picture is
// given as ySrc = H - y - h for either row order, the way the drawing code
// addresses top-down DIBs. A band (startScan, lines) means the buffer holds
// scans startScan .. startScan+lines-1 in the DIB's own memory order: the
// first row in memory is scan startScan for a bottom-up DIB and scan
// startScan+lines-1 for a top-down one.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "GdiCore_internal.h"
#include "GdiDib_internal.h"
#include "core/Simd.h"

using namespace lumarix::platform::gdi;

namespace {

// 5-, 6- or any narrower channel widened to 8 bits by repeating its bits
// (31 of 5 bits gives 255); wider channels keep their top 8 bits.
std::uint8_t Widen(std::uint32_t value, int width) {
  if (width <= 0) return 0;
  if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
  std::uint32_t out = 0;
  for (int pos = 8 - width;; pos -= width) {
    out |= pos >= 0 ? value << pos : value >> -pos;
    if (pos <= 0) break;
  }
  return static_cast<std::uint8_t>(out);
}

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  std::array<std::uint8_t, 256> lut{};  // for widths up to 8
  void Set(std::uint32_t m) {
    mask = m;
    shift = m ? std::countr_zero(m) : 0;
    width = m ? std::popcount(m >> shift) : 0;
    if (width <= 8)
      for (std::uint32_t v = 0; v < (1u << width) && v < 256; ++v) lut[v] = Widen(v, width);
  }
  std::uint8_t Get(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask) >> shift;
    return width <= 8 ? lut[v & 255] : static_cast<std::uint8_t>(v >> (width - 8));
  }
};

// A source DIB: its header, colour table or masks, and where its scans are.
struct Source {
  int width = 0;
  int height = 0;  // rows of the whole picture
  int bpp = 0;
  bool topDown = false;
  bool bitfields = false;
  std::int64_t stride = 0;
  std::int64_t startScan = 0;
  std::int64_t lines = 0;
  const std::uint8_t* bits = nullptr;
  std::vector<COLORREF> table;  // for 1, 4 and 8 bits
  Channel red, green, blue;

  // The row in memory of scan s, or null when the buffer does not hold it.
  const std::uint8_t* Scan(std::int64_t s) const {
    if (s < 0 || s >= height || s < startScan || s >= startScan + lines) return nullptr;
    const std::int64_t row = topDown ? startScan + lines - 1 - s : s - startScan;
    return bits + row * stride;
  }
};

std::int64_t MinRowBytes(int width, int bpp) { return (static_cast<std::int64_t>(width) * bpp + 7) / 8; }
std::int64_t DwordRowBytes(int width, int bpp) { return ((static_cast<std::int64_t>(width) * bpp + 31) / 32) * 4; }

// Reads the header; strideBytes 0 means the DWORD-aligned rows the header
// implies. False for anything this layer cannot draw.
bool ParseSource(HDC dc, const BITMAPINFO* info, unsigned usage, const void* bits, std::int64_t strideBytes,
                 std::int64_t startScan, std::int64_t lines, Source& src) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  src.width = h.biWidth;
  src.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  src.topDown = h.biHeight < 0;
  src.bpp = h.biBitCount;
  if (src.bpp != 1 && src.bpp != 4 && src.bpp != 8 && src.bpp != 16 && src.bpp != 24 && src.bpp != 32) return false;
  if (h.biCompression == BI_BITFIELDS) {
    if (src.bpp != 16 && src.bpp != 32) return false;
    src.bitfields = true;
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  const std::int64_t minimum = MinRowBytes(src.width, src.bpp);
  src.stride = strideBytes ? strideBytes : DwordRowBytes(src.width, src.bpp);
  if (src.stride < minimum) return false;
  src.startScan = startScan;
  src.lines = std::clamp<std::int64_t>(lines, 0, std::max<std::int64_t>(0, src.height - startScan));
  src.bits = static_cast<const std::uint8_t*>(bits);
  // The colour table (or the masks) follow the header.
  const auto* after = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  if (src.bpp <= 8) {
    std::size_t count = std::size_t(1) << src.bpp;
    if (h.biClrUsed != 0 && h.biClrUsed < count) count = h.biClrUsed;
    src.table.resize(count);
    if (usage == DIB_RGB_COLORS) {
      for (std::size_t i = 0; i < count; ++i) {
        RGBQUAD q;
        std::memcpy(&q, after + 4 * i, sizeof q);
        src.table[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    } else if (usage == DIB_PAL_COLORS && dc && dc->palette && !dc->palette->entries.empty()) {
      // 16-bit indices into the DC's selected palette.
      const auto& entries = dc->palette->entries;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t k;
        std::memcpy(&k, after + 2 * i, sizeof k);
        const PALETTEENTRY& e = entries[k < entries.size() ? k : 0];
        src.table[i] = RGB(e.peRed, e.peGreen, e.peBlue);
      }
    } else {
      return false;
    }
  } else if (src.bitfields) {
    std::uint32_t masks[3];
    // A 40-byte header is followed by the three masks; larger headers hold them.
    const auto* at = h.biSize >= 52 ? reinterpret_cast<const std::uint8_t*>(info) + 40 : after;
    std::memcpy(masks, at, sizeof masks);
    src.red.Set(masks[0]);
    src.green.Set(masks[1]);
    src.blue.Set(masks[2]);
  } else if (src.bpp == 16) {
    src.red.Set(0x7C00);
    src.green.Set(0x03E0);
    src.blue.Set(0x001F);
  } else {
    src.red.Set(0xFF0000);
    src.green.Set(0x00FF00);
    src.blue.Set(0x0000FF);
  }
  return true;
}

// Turns source colours into pixel values of the target raster: through the
// DC's palette on a palette device, then to the target's own table when it
// is 8 bits. Indexed sources are mapped once per table entry; direct colours
// through a small cache when any mapping is needed.
class ColorMap {
 public:
  ColorMap(const Raster& target, YGdiObject* palette) : target_(target), palette_(palette) {
    direct_ = !palette_ && target_.bpp != 8;
  }
  bool Direct() const { return direct_; }
  PixelValue Map(COLORREF c) {
    if (direct_)
      return {static_cast<std::uint8_t>(GetBValue(c)), static_cast<std::uint8_t>(GetGValue(c)),
              static_cast<std::uint8_t>(GetRValue(c)), 0};
    const std::uint32_t key = c & 0xFFFFFFu;
    if (cache_.empty()) cache_.resize(kSlots);
    Slot& slot = cache_[(key ^ (key >> 9) ^ (key >> 17)) & (kSlots - 1)];
    if (slot.used && slot.key == key) return slot.value;
    COLORREF shown = key;
    if (palette_) {
      const PALETTEENTRY& e = palette_->entries[static_cast<std::size_t>(NearestPaletteIndex(*palette_, key))];
      shown = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    slot = {key, Encode(target_, shown), true};
    return slot.value;
  }

 private:
  struct Slot {
    std::uint32_t key = 0;
    PixelValue value{};
    bool used = false;
  };
  static constexpr std::size_t kSlots = 65536;
  const Raster& target_;
  YGdiObject* palette_;
  bool direct_ = true;
  std::vector<Slot> cache_;  // made on the first colour that needs mapping
};

// Decodes the source pixels at columns xs[0..n) of one source row into
// target pixel values.
template <int Bpp>
void DecodeRow(const Source& src, const std::uint8_t* row, const std::int32_t* xs, int n, const PixelValue* lut,
               ColorMap& map, PixelValue* out) {
  for (int i = 0; i < n; ++i) {
    const std::int32_t x = xs[i];
    if constexpr (Bpp <= 8) {
      unsigned index;
      if constexpr (Bpp == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
      else if constexpr (Bpp == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
      else index = row[x];
      out[i] = lut[index];
    } else if constexpr (Bpp == 24) {
      const std::uint8_t* p = row + 3 * static_cast<std::int64_t>(x);
      out[i] = map.Direct() ? PixelValue{p[0], p[1], p[2], 0} : map.Map(RGB(p[2], p[1], p[0]));
    } else {
      std::uint32_t v;
      if constexpr (Bpp == 16) {
        const std::uint8_t* p = row + 2 * static_cast<std::int64_t>(x);
        v = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
      } else {
        const std::uint8_t* p = row + 4 * static_cast<std::int64_t>(x);
        v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      }
      const std::uint8_t r = src.red.Get(v), g = src.green.Get(v), b = src.blue.Get(v);
      out[i] = map.Direct() ? PixelValue{b, g, r, 0} : map.Map(RGB(r, g, b));
    }
  }
}

void Decode(const Source& src, const std::uint8_t* row, const std::int32_t* xs, int n, const PixelValue* lut,
            ColorMap& map, PixelValue* out) {
  switch (src.bpp) {
    case 1: DecodeRow<1>(src, row, xs, n, lut, map, out); break;
    case 4: DecodeRow<4>(src, row, xs, n, lut, map, out); break;
    case 8: DecodeRow<8>(src, row, xs, n, lut, map, out); break;
    case 16: DecodeRow<16>(src, row, xs, n, lut, map, out); break;
    case 24: DecodeRow<24>(src, row, xs, n, lut, map, out); break;
    default: DecodeRow<32>(src, row, xs, n, lut, map, out); break;
  }
}

void WriteRow(Raster& r, int y, int x0, const PixelValue* values, int n) {
  std::uint8_t* p = r.Row(y);
  switch (r.bpp) {
    case 8:
      for (int i = 0; i < n; ++i) p[x0 + i] = values[i].index;
      break;
    case 24:
      p += 3 * static_cast<std::int64_t>(x0);
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = values[i].b;
        p[1] = values[i].g;
        p[2] = values[i].r;
      }
      break;
    default:
      p += 4 * static_cast<std::int64_t>(x0);
      for (int i = 0; i < n; ++i, p += 4) {
        p[0] = values[i].b;
        p[1] = values[i].g;
        p[2] = values[i].r;
        p[3] = 0;
      }
      break;
  }
}

// Indexed sources: every table entry mapped once.
void TableLut(const Source& src, ColorMap& map, std::array<PixelValue, 256>& lut) {
  lut.fill(map.Map(0));  // indices past the table show black
  for (std::size_t i = 0; i < src.table.size() && i < lut.size(); ++i) lut[i] = map.Map(src.table[i]);
}

// Unscaled rows of 8-bit or 24-bit pixels onto a direct-colour target of 24
// or 32 bits: copied (24 onto 24) or expanded through the table, without the
// per-pixel index of the general path. False when the case is not one of
// these (the general path then draws it, with the same result).
}  // namespace

namespace lumarix::platform::detail {

bool FindGreyStep(const std::array<std::uint8_t, 256>& grey, GreyStep& step) {
  // For every cut: the levels below it all constant or all themselves (from
  // the front), those from it on likewise (from the back).
  std::array<bool, 257> lowConst{}, lowSame{}, highConst{}, highSame{};
  lowConst[0] = lowSame[0] = true;
  for (int c = 1; c <= 256; ++c) {
    lowConst[c] = lowConst[c - 1] && grey[c - 1] == grey[0];
    lowSame[c] = lowSame[c - 1] && grey[c - 1] == c - 1;
  }
  highConst[256] = highSame[256] = true;
  for (int c = 255; c >= 0; --c) {
    highConst[c] = highConst[c + 1] && grey[c] == grey[255];
    highSame[c] = highSame[c + 1] && grey[c] == c;
  }
  for (int c = 0; c < 256; ++c) {
    if (!(lowConst[c] || lowSame[c]) || !(highConst[c] || highSame[c])) continue;
    step.cut = c;
    step.low = c == 0 || lowSame[c] ? -1 : grey[0];
    step.high = highSame[c] ? -1 : grey[255];
    return true;
  }
  return false;
}

}  // namespace lumarix::platform::detail

namespace {

bool CopyRows(Raster& target, const Source& src, const std::array<PixelValue, 256>& lut, const ColorMap& map,
              const std::vector<std::int32_t>& xs, std::int64_t firstX, std::int64_t dy0, std::int64_t dy1,
              std::int64_t yDest, std::int64_t topScan) {
  if (!map.Direct() || (target.bpp != 24 && target.bpp != 32) || src.bitfields || (src.bpp != 8 && src.bpp != 24))
    return false;
  const std::size_t n = xs.size();
  const int outBytes = target.bpp / 8;
  // The table packed as the bytes a pixel takes (the fourth byte 0), so a
  // pixel is one 4-byte store; on a 24-bit row the next pixel overwrites
  // the fourth byte, and the row's last pixel is stored byte by byte.
  std::uint32_t packed[256];
  bool greyTable = true;
  std::array<std::uint8_t, 256> grey{};
  for (int i = 0; i < 256; ++i) {
    packed[i] = static_cast<std::uint32_t>(lut[i].b) | static_cast<std::uint32_t>(lut[i].g) << 8 |
                static_cast<std::uint32_t>(lut[i].r) << 16;
    grey[static_cast<std::size_t>(i)] = lut[i].b;
    greyTable = greyTable && packed[i] == static_cast<std::uint32_t>(lut[i].b) * 0x010101u;
  }
  // The vector body, behind the MMX flag, for a grey table of at most one
  // step (the plain grey ramp, a threshold's black and white, levels kept
  // on one side only).
  lumarix::platform::detail::GreyStep step;
  const bool shuffle = src.bpp == 8 && greyTable &&
                       lumarix::core::simd::Active() != lumarix::core::simd::Level::kPlain &&
                       lumarix::core::simd::HasSsse3() && lumarix::platform::detail::FindGreyStep(grey, step);
  for (std::int64_t y = dy0; y < dy1; ++y) {
    const std::uint8_t* row = src.Scan(topScan - (y - yDest));
    if (!row) continue;
    std::uint8_t* out = target.Row(static_cast<int>(y)) + outBytes * firstX;
    if (src.bpp == 24) {
      const std::uint8_t* in = row + 3 * static_cast<std::int64_t>(xs[0]);
      if (outBytes == 3) {
        std::memcpy(out, in, 3 * n);
      } else {
        for (std::size_t i = 0; i < n; ++i, in += 3, out += 4) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
          out[3] = 0;
        }
      }
    } else {
      const std::uint8_t* in = row + xs[0];
      const std::size_t done = shuffle ? lumarix::platform::detail::GreyToColourSsse3(in, out, n, outBytes, step) : 0;
      in += done;
      out += done * outBytes;
      const std::size_t left = n - done;
      if (outBytes == 4) {
        for (std::size_t i = 0; i < left; ++i, out += 4) std::memcpy(out, &packed[in[i]], 4);
      } else if (left > 0) {
        std::size_t i = 0;
        for (; i + 1 < left; ++i, out += 3) std::memcpy(out, &packed[in[i]], 4);
        const PixelValue& v = lut[in[i]];
        out[0] = v.b;
        out[1] = v.g;
        out[2] = v.r;
      }
    }
  }
  return true;
}

// out[3c .. 3c + 2] = pairs[6c .. 6c + 2] for c below cols (3-byte pixels):
// four bytes a step, the fourth rewritten by the next pixel.
void KeepEveryOtherPixel(std::uint8_t* out, const std::uint8_t* pairs, std::int64_t cols) {
  for (std::int64_t c = 0; c + 1 < cols; ++c) std::memcpy(out + 3 * c, pairs + 6 * c, 4);
  std::memcpy(out + 3 * (cols - 1), pairs + 6 * (cols - 1), 3);
}

// HALFTONE stretching: every destination pixel is the average of the
// source area it covers, each source pixel weighted by the part of it that
// lies inside (exact integer weights: destination column i covers
// [i * srcWidth, (i + 1) * srcWidth) in units of 1/destWidth source pixels),
// rounded to the nearest, halves up. For 8-bit and 24-bit sources onto a
// direct-colour target when the source rectangle lies inside the picture;
// false otherwise (the caller then stretches by nearest neighbour).
// Sums of `Acc` (32 bits while 255 x the source area fits, else 64).
template <class Acc>
void AreaRows(Raster& target, const Source& src, const std::array<PixelValue, 256>& lut, std::int64_t xDest,
              std::int64_t yDest, std::int64_t destWidth, std::int64_t destHeight, std::int64_t xSrc,
              std::int64_t srcWidth, std::int64_t srcHeight, std::int64_t topScan, std::int64_t dx0, std::int64_t dx1,
              std::int64_t dy0, std::int64_t dy1) {
  // Horizontal weights of the visible columns: (first source column, count)
  // into one list of overlaps. At a whole-number ratio every weight is
  // destWidth, and the sums are taken unweighted.
  const std::int64_t cols = dx1 - dx0;
  const bool whole = srcWidth % destWidth == 0, wholeY = srcHeight % destHeight == 0;
  std::vector<std::int64_t> first(cols), count(cols);
  std::vector<Acc> weight;
  for (std::int64_t c = 0; c < cols; ++c) {
    const std::int64_t i = dx0 - xDest + c, lo = i * srcWidth, hi = lo + srcWidth;
    first[c] = lo / destWidth;
    count[c] = (hi + destWidth - 1) / destWidth - first[c];
    for (std::int64_t k = first[c]; k < first[c] + count[c]; ++k)
      weight.push_back(static_cast<Acc>(std::min(hi, (k + 1) * destWidth) - std::max(lo, k * destWidth)));
  }
  // An 8-bit source whose table gives every index a grey (blue, green and
  // red equal) is summed in one channel: the three sums would be equal.
  bool grey = src.bpp == 8;
  for (const PixelValue& v : lut) grey = grey && v.b == v.g && v.g == v.r;
  const std::size_t channels = grey ? 1 : 3;
  std::array<std::uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[static_cast<std::size_t>(v)] = lut[static_cast<std::size_t>(v)].b;
  // Rows first: the weighted sum of the source rows a destination row
  // covers, byte by byte (the channels of every source column), then the
  // columns.
  const std::size_t rowBytes = channels * static_cast<std::size_t>(srcWidth);
  std::vector<std::uint8_t> expanded(src.bpp == 8 ? rowBytes : 0);
  std::vector<Acc> rows(rowBytes);
  std::vector<std::uint8_t> pairs(whole && srcWidth == 2 * destWidth ? static_cast<std::size_t>(6 * cols) : 0);
  auto rowPixels = [&](std::int64_t r) {
    const std::uint8_t* row = src.Scan(topScan - r);
    if (src.bpp != 8) return row + 3 * xSrc;
    row += xSrc;
    std::uint8_t* e = expanded.data();
    if (grey)
      for (std::int64_t x = 0; x < srcWidth; ++x) e[x] = level[row[x]];
    else
      for (std::int64_t x = 0; x < srcWidth; ++x) {
        const PixelValue& v = lut[row[x]];
        e[3 * x] = v.b;
        e[3 * x + 1] = v.g;
        e[3 * x + 2] = v.r;
      }
    return static_cast<const std::uint8_t*>(e);
  };
  // Division by the area, exact. With 32-bit sums (area below 2^24, every
  // sum below 256 x area): n * ceil(2^56 / area) >> 56, exact because
  // n x (the rounding error of the multiplier) stays below 2^56, and the
  // product below 2^64. Wider sums: an estimate through the reciprocal,
  // then corrected by one either way.
  const Acc scale = (whole ? static_cast<Acc>(destWidth) : 1) * (wholeY ? static_cast<Acc>(destHeight) : 1);
  const Acc area = static_cast<Acc>(srcWidth * srcHeight) / scale, half = area / 2;
  const double reciprocal = 1.0 / static_cast<double>(area);
  const std::uint64_t magic = ((std::uint64_t{1} << 56) + area - 1) / area;
  int shift = -1;  // a power of two divides by shifting
  for (int b = 0; b < static_cast<int>(8 * sizeof(Acc)) && shift < 0; ++b)
    if ((Acc{1} << b) == area) shift = b;
  auto divide = [area, reciprocal, magic, shift](Acc n) {
    (void)magic;  // used by the 32-bit sums only
    if (shift >= 0) return static_cast<std::uint8_t>(n >> shift);
    if constexpr (sizeof(Acc) == 4) return static_cast<std::uint8_t>((std::uint64_t{n} * magic) >> 56);
    Acc q = static_cast<Acc>(static_cast<double>(n) * reciprocal);
    if (q * area > n) --q;
    else if ((q + 1) * area <= n) ++q;
    return static_cast<std::uint8_t>(q);
  };
  const int outBytes = target.bpp / 8;
  // Halving a 24-bit picture onto a 24-bit raster: each destination pixel
  // from its two source rows at once, in 16 bits.
  const bool halving = src.bpp == 24 && outBytes == 3 && srcWidth == 2 * destWidth && srcHeight == 2 * destHeight;
  for (std::int64_t y = dy0; y < dy1; ++y) {
    const std::int64_t j = y - yDest, lo = j * srcHeight, hi = lo + srcHeight;
    if (halving) {
      const std::uint8_t* r0 = rowPixels(2 * j) + 3 * first[0];
      const std::uint8_t* r1 = rowPixels(2 * j + 1) + 3 * first[0];
      std::uint8_t* out = target.Row(static_cast<int>(y)) + 3 * dx0;
      const std::size_t n = static_cast<std::size_t>(6 * cols - 3);
      for (std::size_t k = 0; k < n; ++k)
        pairs[k] = static_cast<std::uint8_t>((2u + r0[k] + r0[k + 3] + r1[k] + r1[k + 3]) >> 2);
      KeepEveryOtherPixel(out, pairs.data(), cols);
      continue;
    }
    Acc* a = rows.data();
    for (std::int64_t r = lo / destHeight; r * destHeight < hi; ++r) {
      const Acc wy = wholeY ? 1 : static_cast<Acc>(std::min(hi, (r + 1) * destHeight) - std::max(lo, r * destHeight));
      const std::uint8_t* px = rowPixels(r);
      const bool firstRow = r == lo / destHeight;
      if (firstRow && wy == 1)
        for (std::size_t k = 0; k < rowBytes; ++k) a[k] = px[k];
      else if (firstRow)
        for (std::size_t k = 0; k < rowBytes; ++k) a[k] = wy * px[k];
      else if (wy == 1)
        for (std::size_t k = 0; k < rowBytes; ++k) a[k] += px[k];
      else
        for (std::size_t k = 0; k < rowBytes; ++k) a[k] += wy * px[k];
    }
    std::uint8_t* out = target.Row(static_cast<int>(y)) + outBytes * dx0;
    if (whole && shift >= 0 && outBytes == 3 && channels == 3) {
      // Whole-number ratio, a power-of-two area: blocks of fx columns,
      // byte by byte, shifted.
      const std::int64_t fx = srcWidth / destWidth;
      const Acc* p = rows.data() + 3 * first[0];
      if (fx == 2) {
        // Every byte with its neighbour one pixel on (a loop the compiler
        // vectorises), then every other pixel of those kept.
        const std::size_t n = static_cast<std::size_t>(6 * cols - 3);
        for (std::size_t k = 0; k < n; ++k) pairs[k] = static_cast<std::uint8_t>((half + p[k] + p[k + 3]) >> shift);
        KeepEveryOtherPixel(out, pairs.data(), cols);
        continue;
      }
      for (std::int64_t c = 0; c < cols; ++c, out += 3) {
        Acc b = half, g = half, rr = half;
        for (std::int64_t f = 0; f < fx; ++f, p += 3) {
          b += p[0];
          g += p[1];
          rr += p[2];
        }
        out[0] = static_cast<std::uint8_t>(b >> shift);
        out[1] = static_cast<std::uint8_t>(g >> shift);
        out[2] = static_cast<std::uint8_t>(rr >> shift);
      }
      continue;
    }
    const Acc* w = weight.data();
    if (channels == 1) {
      for (std::int64_t c = 0; c < cols; ++c, out += outBytes) {
        Acc v = half;
        const Acc* p = rows.data() + first[c];
        if (whole)
          for (std::int64_t k = 0; k < count[c]; ++k) v += p[k];
        else
          for (std::int64_t k = 0; k < count[c]; ++k) v += w[k] * p[k];
        w += count[c];
        out[0] = out[1] = out[2] = divide(v);
        if (outBytes == 4) out[3] = 0;
      }
      continue;
    }
    for (std::int64_t c = 0; c < cols; ++c, out += outBytes) {
      Acc b = half, g = half, rr = half;
      const Acc* p = rows.data() + 3 * first[c];
      if (whole) {
        for (std::int64_t k = 0; k < count[c]; ++k, p += 3) {
          b += p[0];
          g += p[1];
          rr += p[2];
        }
        w += count[c];
      } else {
        for (std::int64_t k = 0; k < count[c]; ++k, p += 3, ++w) {
          b += *w * p[0];
          g += *w * p[1];
          rr += *w * p[2];
        }
      }
      out[0] = divide(b);
      out[1] = divide(g);
      out[2] = divide(rr);
      if (outBytes == 4) out[3] = 0;
    }
  }
}

bool AreaStretch(Raster& target, const Source& src, const std::array<PixelValue, 256>& lut, const ColorMap& map,
                 std::int64_t xDest, std::int64_t yDest, std::int64_t destWidth, std::int64_t destHeight,
                 std::int64_t xSrc, std::int64_t ySrc, std::int64_t srcWidth, std::int64_t srcHeight) {
  if (!map.Direct() || (target.bpp != 24 && target.bpp != 32) || src.bitfields || (src.bpp != 8 && src.bpp != 24))
    return false;
  if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > src.width || ySrc + srcHeight > src.height) return false;
  const std::int64_t topScan = ySrc + srcHeight - 1;
  for (std::int64_t r = 0; r < srcHeight; ++r)
    if (!src.Scan(topScan - r)) return false;
  const std::int64_t dx0 = std::max<std::int64_t>(xDest, 0),
                     dx1 = std::min<std::int64_t>(xDest + destWidth, target.width);
  const std::int64_t dy0 = std::max<std::int64_t>(yDest, 0),
                     dy1 = std::min<std::int64_t>(yDest + destHeight, target.height);
  if (dx0 >= dx1 || dy0 >= dy1) return true;
  // Sums reach 255 x srcWidth x srcHeight (plus half the area).
  const long double largest = 256.0L * static_cast<long double>(srcWidth) * static_cast<long double>(srcHeight);
  if (largest < 4294967296.0L)
    AreaRows<std::uint32_t>(target, src, lut, xDest, yDest, destWidth, destHeight, xSrc, srcWidth, srcHeight, topScan,
                            dx0, dx1, dy0, dy1);
  else if (largest < 1.8e19L)
    AreaRows<std::uint64_t>(target, src, lut, xDest, yDest, destWidth, destHeight, xSrc, srcWidth, srcHeight, topScan,
                            dx0, dx1, dy0, dy1);
  else return false;
  return true;
}

// Copies the source rectangle (xSrc, ySrc, srcWidth, srcHeight) onto the
// destination rectangle by nearest neighbour: destination column i reads
// source column xSrc + floor(i * srcWidth / destWidth), destination row j
// (from the top) reads the row floor(j * srcHeight / destHeight) below the
// rectangle's top scan. Destination pixels whose source lies outside the
// picture or the band are left alone, as are those outside the target.
void Blit(HDC dc, Raster& target, const Source& src, std::int64_t xDest, std::int64_t yDest, std::int64_t destWidth,
          std::int64_t destHeight, std::int64_t xSrc, std::int64_t ySrc, std::int64_t srcWidth,
          std::int64_t srcHeight) {
  const std::int64_t dx0 = std::max<std::int64_t>(xDest, 0),
                     dx1 = std::min<std::int64_t>(xDest + destWidth, target.width);
  const std::int64_t dy0 = std::max<std::int64_t>(yDest, 0),
                     dy1 = std::min<std::int64_t>(yDest + destHeight, target.height);
  if (dx0 >= dx1 || dy0 >= dy1) return;
  // Visible destination columns whose source column is inside the picture.
  std::vector<std::int32_t> xs;
  xs.reserve(static_cast<std::size_t>(dx1 - dx0));
  std::int64_t firstX = -1;
  for (std::int64_t x = dx0; x < dx1; ++x) {
    const std::int64_t sx = xSrc + (x - xDest) * srcWidth / destWidth;
    if (sx < 0 || sx >= src.width) {
      if (!xs.empty()) break;  // columns run monotonically: the rest is outside too
      continue;
    }
    if (xs.empty()) firstX = x;
    xs.push_back(static_cast<std::int32_t>(sx));
  }
  if (xs.empty()) return;
  const int n = static_cast<int>(xs.size());
  YGdiObject* palette = dc->paletteDevice && dc->palette && !dc->palette->entries.empty() ? dc->palette : nullptr;
  ColorMap map(target, palette);
  std::array<PixelValue, 256> lut{};
  if (src.bpp <= 8) TableLut(src, map, lut);
  const std::int64_t topScan = ySrc + srcHeight - 1;
  if (srcWidth == destWidth && srcHeight == destHeight &&
      CopyRows(target, src, lut, map, xs, firstX, dy0, dy1, yDest, topScan))
    return;
  std::vector<PixelValue> values(static_cast<std::size_t>(n));
  std::int64_t decodedScan = -1;
  for (std::int64_t y = dy0; y < dy1; ++y) {
    const std::int64_t scan = topScan - (y - yDest) * srcHeight / destHeight;
    const std::uint8_t* row = src.Scan(scan);
    if (!row) continue;
    if (scan != decodedScan) {
      Decode(src, row, xs.data(), n, lut.data(), map, values.data());
      decodedScan = scan;
    }
    WriteRow(target, static_cast<int>(y), static_cast<int>(firstX), values.data(), n);
  }
}

std::string Describe(const BITMAPINFO* info) {
  if (!info) return "null";
  return std::to_string(info->bmiHeader.biWidth) + "x" + std::to_string(info->bmiHeader.biHeight) + "x" +
         std::to_string(info->bmiHeader.biBitCount);
}

std::string Args(std::initializer_list<std::int64_t> values) {
  std::string s;
  for (std::int64_t v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string(v);
  }
  return s;
}

// A logical coordinate moved by the viewport origin, saturated.
int ShiftBy(int v, int by) {
  const std::int64_t s = static_cast<std::int64_t>(v) + by;
  return static_cast<int>(s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : s);
}

int SetBitsToDevice(const char* name, HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                    unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info, unsigned usage,
                    std::int64_t strideBytes) {
  if (!IsLiveDC(dc)) return 0;
  std::string line = std::string(name) + "(" + Args({xDest, yDest, width, height, xSrc, ySrc, startScan, lines}) + ";" +
                     Describe(info);
  if (strideBytes) line += ";stride=" + std::to_string(strideBytes);
  Record(dc, line + ")");
  if (ShouldFail(name)) return 0;
  Source src;
  if (!ParseSource(dc, info, usage, bits, strideBytes, startScan, lines, src)) return 0;
  const std::int64_t band =
      std::max<std::int64_t>(0, std::min<std::int64_t>(lines, src.height - std::int64_t(startScan)));
  if (band == 0) return 0;
  Raster* target = Target(dc);
  if (target && width > 0 && height > 0)
    Blit(dc, *target, src, ShiftBy(xDest, dc->viewport.x), ShiftBy(yDest, dc->viewport.y), width, height, xSrc, ySrc,
         width, height);
  return static_cast<int>(band);
}

int StretchBits(const char* name, HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage,
                std::uint32_t rop, std::int64_t strideBytes) {
  if (!IsLiveDC(dc)) return 0;
  std::string line = std::string(name) + "(" +
                     Args({xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight}) + ";" +
                     Describe(info);
  if (strideBytes) line += ";stride=" + std::to_string(strideBytes);
  Record(dc, line + ")");
  if (ShouldFail(name)) return 0;
  if (rop != SRCCOPY) return 0;
  // Mirroring through negative sizes is not supported.
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  Source src;
  if (!ParseSource(dc, info, usage, bits, strideBytes, 0, 0, src)) return 0;
  src.lines = src.height;  // a stretch reads the whole picture
  Raster* target = Target(dc);
  if (target) {
    const int x = ShiftBy(xDest, dc->viewport.x), y = ShiftBy(yDest, dc->viewport.y);
    bool done = false;
    if (dc->stretchMode == HALFTONE && (destWidth != srcWidth || destHeight != srcHeight)) {
      YGdiObject* palette = dc->paletteDevice && dc->palette && !dc->palette->entries.empty() ? dc->palette : nullptr;
      ColorMap map(*target, palette);
      std::array<PixelValue, 256> lut{};
      if (src.bpp <= 8) TableLut(src, map, lut);
      done = AreaStretch(*target, src, lut, map, x, y, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight);
    }
    if (!done) Blit(dc, *target, src, x, y, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight);
  }
  return srcHeight;
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                      unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info, unsigned usage) {
  return SetBitsToDevice("SetDIBitsToDevice", dc, xDest, yDest, width, height, xSrc, ySrc, startScan, lines, bits, info,
                         usage, 0);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage, std::uint32_t rop) {
  return StretchBits("StretchDIBits", dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits,
                     info, usage, rop, 0);
}

namespace lumarix::platform {

int SetDIBitsToDeviceStride(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                            unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
                            unsigned usage, int strideBytes) {
  if (strideBytes <= 0) {
    Record(IsLiveDC(dc) ? dc : nullptr, "SetDIBitsToDeviceStride(bad stride)");
    return 0;
  }
  return SetBitsToDevice("SetDIBitsToDeviceStride", dc, xDest, yDest, width, height, xSrc, ySrc, startScan, lines, bits,
                         info, usage, strideBytes);
}

int StretchDIBitsStride(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage, std::uint32_t rop,
                        int strideBytes) {
  if (strideBytes <= 0) {
    Record(IsLiveDC(dc) ? dc : nullptr, "StretchDIBitsStride(bad stride)");
    return 0;
  }
  return StretchBits("StretchDIBitsStride", dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                     bits, info, usage, rop, strideBytes);
}

}  // namespace lumarix::platform

// ---------------------------------------------------------------- DIB sections

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, unsigned usage, void** bits, void* section,
                         std::uint32_t offset) {
  if (bits) *bits = nullptr;
  if (dc && !IsLiveDC(dc)) return nullptr;
  if (ShouldFail("CreateDIBSection")) return nullptr;
  if (!info || section) return nullptr;  // file-mapping sections are not supported
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biHeight == INT32_MIN) return nullptr;
  const int bpp = h.biBitCount;
  if (bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  auto* object = new YGdiObject;
  object->kind = OBJ_BITMAP;
  Raster& r = object->raster;
  if (!MakeRaster(r, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp, h.biHeight > 0)) {
    delete object;
    return nullptr;
  }
  if (bpp == 8) {
    std::size_t count = 256;
    if (h.biClrUsed != 0 && h.biClrUsed < count) count = h.biClrUsed;
    const auto* table = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
    r.table.resize(count);
    if (usage == DIB_PAL_COLORS && dc && dc->palette && !dc->palette->entries.empty()) {
      const auto& entries = dc->palette->entries;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t k;
        std::memcpy(&k, table + 2 * i, sizeof k);
        const PALETTEENTRY& e = entries[k < entries.size() ? k : 0];
        r.table[i] = {e.peBlue, e.peGreen, e.peRed, 0};
      }
    } else if (usage == DIB_RGB_COLORS) {
      std::memcpy(r.table.data(), table, count * sizeof(RGBQUAD));
    } else {
      delete object;
      return nullptr;
    }
  }
  RegisterObject(object);
  if (bits) *bits = r.storage.data();
  return object;
}

int SetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
              unsigned usage) {
  const bool live = IsLiveDC(dc);
  if (live) Record(dc, "SetDIBits(" + Args({startScan, lines}) + ";" + Describe(info) + ")");
  if (dc && !live) return 0;
  if (ShouldFail("SetDIBits")) return 0;
  if (!IsLiveObject(bitmap) || bitmap->kind != OBJ_BITMAP || bitmap->raster.Empty()) return 0;
  Source src;
  if (!ParseSource(dc, info, usage, bits, 0, startScan, lines, src)) return 0;
  Raster& r = bitmap->raster;
  // Scan s of the DIB lands on scan s of the bitmap (both from the bottom).
  const std::int64_t first = startScan;
  const std::int64_t last = std::min<std::int64_t>({std::int64_t(startScan) + lines, src.height, r.height}) - 1;
  if (last < first) return 0;
  const int n = std::min(src.width, r.width);
  std::vector<std::int32_t> xs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = i;
  ColorMap map(r, nullptr);
  std::array<PixelValue, 256> lut{};
  if (src.bpp <= 8) TableLut(src, map, lut);
  std::vector<PixelValue> values(static_cast<std::size_t>(n));
  for (std::int64_t s = first; s <= last; ++s) {
    Decode(src, src.Scan(s), xs.data(), n, lut.data(), map, values.data());
    WriteRow(r, static_cast<int>(r.height - 1 - s), 0, values.data(), n);
  }
  return static_cast<int>(last - first + 1);
}

int GetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, void* bits, BITMAPINFO* info,
              unsigned usage) {
  const bool live = IsLiveDC(dc);
  if (live) Record(dc, "GetDIBits(" + Args({startScan, lines}) + ";" + Describe(info) + ")");
  if (dc && !live) return 0;
  if (ShouldFail("GetDIBits")) return 0;
  if (!info || !IsLiveObject(bitmap) || bitmap->kind != OBJ_BITMAP || bitmap->raster.Empty()) return 0;
  if (usage != DIB_RGB_COLORS) return 0;
  const Raster& r = bitmap->raster;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (!bits) {
    // Describe the bitmap when no buffer is given (a bit count of 0 asks
    // for the bitmap's own; otherwise the caller's format is kept).
    h.biWidth = r.width;
    h.biHeight = r.height;
    h.biPlanes = 1;
    if (h.biBitCount == 0) h.biBitCount = static_cast<std::uint16_t>(r.bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<std::uint32_t>(DwordRowBytes(r.width, h.biBitCount) * r.height);
    return r.height;
  }
  const int bpp = h.biBitCount;
  if ((bpp != 8 && bpp != 24 && bpp != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN)
    return 0;
  const std::int64_t outHeight = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const bool topDown = h.biHeight < 0;
  const std::int64_t stride = DwordRowBytes(h.biWidth, bpp);
  const std::int64_t first = startScan;
  const std::int64_t band = std::min<std::int64_t>(lines, outHeight - first);  // scans the buffer holds
  const std::int64_t last = std::min<std::int64_t>(first + band, r.height) - 1;
  if (band <= 0 || last < first) return 0;
  // Packed fields are read by value: the header may sit at any address.
  const int width = h.biWidth;
  const int n = std::min(width, r.width);
  auto* out = static_cast<std::uint8_t*>(bits);
  // 8-bit output carries a colour table: the bitmap's own for an 8-bit
  // bitmap (indices copied), otherwise a grey ramp with each pixel's
  // nearest grey, the rounded mean of its components.
  const bool copyIndices = bpp == 8 && r.bpp == 8;
  if (bpp == 8) {
    for (int i = 0; i < 256; ++i) {
      RGBQUAD q{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
      if (copyIndices)
        q = i < static_cast<int>(r.table.size()) ? r.table[static_cast<std::size_t>(i)] : RGBQUAD{0, 0, 0, 0};
      std::memcpy(reinterpret_cast<std::uint8_t*>(info) + h.biSize + 4 * i, &q, sizeof q);
    }
    h.biClrUsed = 0;
  }
  for (std::int64_t s = first; s <= last; ++s) {
    const std::int64_t memRow = topDown ? first + band - 1 - s : s - first;
    std::uint8_t* dst = out + memRow * stride;
    const int y = static_cast<int>(r.height - 1 - s);
    const std::uint8_t* srcRow = r.Row(y);
    if (copyIndices) {
      std::memcpy(dst, srcRow, static_cast<std::size_t>(n));
      continue;
    }
    for (int x = 0; x < n; ++x) {
      const COLORREF c = Fetch(r, x, y);
      if (bpp == 8) {
        dst[x] = static_cast<std::uint8_t>((GetRValue(c) + GetGValue(c) + GetBValue(c) + 1) / 3);
      } else {
        std::uint8_t* p = dst + static_cast<std::int64_t>(bpp / 8) * x;
        p[0] = static_cast<std::uint8_t>(GetBValue(c));
        p[1] = static_cast<std::uint8_t>(GetGValue(c));
        p[2] = static_cast<std::uint8_t>(GetRValue(c));
        if (bpp == 32) p[3] = 0;
      }
    }
  }
  return static_cast<int>(last - first + 1);
}
