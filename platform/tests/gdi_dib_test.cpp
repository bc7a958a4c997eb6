// Device-independent bitmaps: exact and stretched blits for every bit count
// and both row orders, explicit strides, bands, clipping, palette devices,
// DIB sections and copying rows in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Gdi.h"
#include "GdiTestUtil.h"
#include "SimdLevels.h"

namespace lp = lumarix::platform;
using gdi_test::WhiteDC;

namespace {

// A header with room for a full colour table.
struct Info {
  // The header must come first with the colours straight behind it: get() views the whole as a
  // BITMAPINFO, whose own declaration has room for just one colour.
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// One pixel format: the raw code of each of its test colours, and the colour
// each code must show as.
struct Format {
  const char* label;
  int bpp;
  std::uint32_t compression;
  std::vector<std::uint32_t> codes;
  std::vector<COLORREF> shown;
  std::vector<RGBQUAD> table;  // colour table or masks
};

std::uint32_t Mask(std::uint32_t m) { return m; }
// Bit-field masks sit where the colour table would start, so a mask is stored as the four bytes of
// one entry. On a little-endian machine 0x7C00 becomes blue 0 and green 0x7C.
RGBQUAD MaskEntry(std::uint32_t m) {
  RGBQUAD q;
  std::memcpy(&q, &m, 4);
  return q;
}

// Short channels widen by repeating their high bits: 5-bit 16 becomes 128 + 4 = 132, and 6-bit 32
// becomes 128 + 2 = 130. Plain 16-bit pixels are read as 5-5-5, and the top byte of a 32-bit pixel
// is ignored. Tests pick entries 1 (8-bit) and 5 (24-bit) by position, so the order must stay.
std::vector<Format> Formats() {
  std::vector<RGBQUAD> table8(256, RGBQUAD{0, 0, 0, 0});
  // Entries are blue, green, red, so this one shows as RGB(1, 2, 3). Entries left out stay black,
  // and a wrong index shows up.
  table8[7] = {3, 2, 1, 0};
  table8[100] = {70, 60, 50, 0};
  table8[200] = {128, 0, 255, 0};
  table8[255] = {9, 9, 9, 0};
  return {
      {"1-bit", 1, BI_RGB, {0, 1}, {RGB(10, 20, 30), RGB(200, 210, 220)}, {{30, 20, 10, 0}, {220, 210, 200, 0}}},
      {"8-bit", 8, BI_RGB, {7, 100, 200, 255}, {RGB(1, 2, 3), RGB(50, 60, 70), RGB(255, 0, 128), RGB(9, 9, 9)}, table8},
      {"16-bit 555",
       16,
       BI_BITFIELDS,
       {0x7C00, 0x03E0, 0x001F, 0x4210},
       {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(132, 132, 132)},
       {MaskEntry(0x7C00), MaskEntry(0x03E0), MaskEntry(0x001F)}},
      {"16-bit 565",
       16,
       BI_BITFIELDS,
       {0xF800, 0x07E0, 0x001F, 0x8410},
       {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(132, 130, 132)},
       {MaskEntry(Mask(0xF800)), MaskEntry(0x07E0), MaskEntry(0x001F)}},
      {"16-bit plain",
       16,
       BI_RGB,
       {0x7FFF, 0x0000, 0x001F, 0x4210},
       {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 255), RGB(132, 132, 132)},
       {}},
      {"24-bit",
       24,
       BI_RGB,
       {0x010203, 0xFF0080, 0x00FF00, 0x123456},
       {RGB(1, 2, 3), RGB(255, 0, 128), RGB(0, 255, 0), RGB(0x12, 0x34, 0x56)},
       {}},
      {"32-bit",
       32,
       BI_RGB,
       {0xAA010203, 0x00FF0080, 0x0000FF00, 0x55123456},
       {RGB(1, 2, 3), RGB(255, 0, 128), RGB(0, 255, 0), RGB(0x12, 0x34, 0x56)},
       {}},
  };
}

// The test picture, top row first: indices into a format's codes (taken
// modulo their count).
constexpr int kW = 5, kH = 3;
// The three rows differ even modulo 2, so a flipped row order is noticed in the 1-bit format as
// well.
constexpr int kGrid[kH][kW] = {{0, 1, 2, 3, 0}, {1, 1, 0, 0, 2}, {3, 2, 1, 0, 3}};

int Code(const Format& f, int x, int y) { return kGrid[y][x] % static_cast<int>(f.codes.size()); }

// Writes code c at pixel x of a row.
void PutCode(std::uint8_t* row, int bpp, int x, std::uint32_t c) {
  switch (bpp) {
    // The leftmost pixel is the highest bit: x = 0 goes to bit 7 and x = 4 to bit 3. The bit is
    // only ever added, so the row has to start zeroed.
    case 1: row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (c & 1) << (7 - x % 8)); break;
    case 8: row[x] = static_cast<std::uint8_t>(c); break;
    case 16:
      // Low byte first, as 16-bit pixels are stored.
      row[2 * x] = static_cast<std::uint8_t>(c);
      row[2 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      break;
    case 24:  // code 0xRRGGBB stored B, G, R
      row[3 * x] = static_cast<std::uint8_t>(c);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
      break;
    // Copied as bytes because an odd stride can put the pixel at an address that is not a multiple
    // of 4.
    default: std::memcpy(row + 4 * x, &c, 4); break;
  }
}

struct Dib {
  Info info;
  std::vector<std::uint8_t> bits;
  int stride = 0;
};

// The picture in format f; rows DWORD-aligned unless a stride is given.
Dib MakeDib(const Format& f, bool topDown, int stride = 0) {
  Dib d;
  // A negative height marks top-down rows; a positive one means the bottom row is stored first.
  d.info.h = {40, kW, topDown ? -kH : kH, 1, static_cast<std::uint16_t>(f.bpp), f.compression, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < f.table.size(); ++i) d.info.colors[i] = f.table[i];
  // Rounds a row up to whole DWORDs. Five pixels take 4 bytes at 1 bit, 8 bytes at 8 bits and 16
  // bytes at 24 bits, where 15 would hold the pixels.
  d.stride = stride ? stride : ((kW * f.bpp + 31) / 32) * 4;
  d.bits.assign(static_cast<std::size_t>(d.stride * kH), 0);
  for (int y = 0; y < kH; ++y) {
    // In a bottom-up buffer picture row 0 lies last, at memory row 2, and row 2 lies first.
    std::uint8_t* row = d.bits.data() + (topDown ? y : kH - 1 - y) * d.stride;
    for (int x = 0; x < kW; ++x) PutCode(row, f.bpp, x, f.codes[static_cast<std::size_t>(Code(f, x, y))]);
  }
  return d;
}

COLORREF Shown(const Format& f, int x, int y) { return f.shown[static_cast<std::size_t>(Code(f, x, y))]; }

TEST(GdiDib, ExactBlitOfEveryFormatAndRowOrder) {
  for (const Format& f : Formats())
    for (bool topDown : {true, false}) {
      const Dib d = MakeDib(f, topDown);
      HDC dc = WhiteDC(8, 6);
      // The result is the number of scans taken from the buffer.
      EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS), kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          EXPECT_EQ(GetPixel(dc, x, y), Shown(f, x, y))
              << f.label << (topDown ? " top-down" : " bottom-up") << " at " << x << "," << y;
      // The first pixels to the right of the picture and below it must keep the paper colour.
      EXPECT_EQ(GetPixel(dc, kW, 0), RGB(255, 255, 255));
      EXPECT_EQ(GetPixel(dc, 0, kH), RGB(255, 255, 255));
      DeleteDC(dc);
    }
}

TEST(GdiDib, SourceYCountsFromTheBottomForBothRowOrders) {
  // Rows 1..2 and columns 1..3 of the picture: ySrc = H - y - h = 0.
  for (const Format& f : Formats())
    for (bool topDown : {true, false}) {
      const Dib d = MakeDib(f, topDown);
      HDC dc = WhiteDC(8, 6);
      SetDIBitsToDevice(dc, 0, 0, 3, 2, 1, kH - 1 - 2, 0, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS);
      // Scan 0 is the bottom row of the picture whatever the memory order, so the two scans are
      // picture rows 2 and 1, and destination (0, 0) shows picture pixel (1, 1).
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
          EXPECT_EQ(GetPixel(dc, x, y), Shown(f, x + 1, y + 1)) << f.label << (topDown ? " top-down" : " bottom-up");
      EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255));
      EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 255, 255));
      // The top row alone: ySrc = H - 0 - 1.
      HDC top = WhiteDC(8, 6);
      SetDIBitsToDevice(top, 0, 0, kW, 1, 0, kH - 1, 0, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS);
      for (int x = 0; x < kW; ++x) EXPECT_EQ(GetPixel(top, x, 0), Shown(f, x, 0)) << f.label;
      DeleteDC(dc);
      DeleteDC(top);
    }
}

TEST(GdiDib, StretchIsNearestNeighbour) {
  for (const Format& f : Formats())
    for (bool topDown : {true, false}) {
      const Dib d = MakeDib(f, topDown);
      HDC dc = WhiteDC(12, 8);
      // Asks for picked pixels; HALFTONE would average them.
      SetStretchBltMode(dc, COLORONCOLOR);
      // The return value counts source scans, 3, and not the 6 rows drawn.
      EXPECT_EQ(
          StretchDIBits(dc, 0, 0, 2 * kW, 2 * kH, 0, 0, kW, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS, SRCCOPY),
          kH);
      for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
          ASSERT_EQ(GetPixel(dc, x, y), Shown(f, x / 2, y / 2)) << f.label << " at " << x << "," << y;
      EXPECT_EQ(GetPixel(dc, 2 * kW, 0), RGB(255, 255, 255));
      // Zoom 1.5 of columns 1..3, row 0..1: destination 4 x 3.
      HDC part = WhiteDC(12, 8);
      StretchDIBits(part, 0, 0, 4, 3, 1, kH - 0 - 2, 3, 2, d.bits.data(), d.info.get(), DIB_RGB_COLORS, SRCCOPY);
      // Column x takes x * 3 / 4 from the rectangle, 0, 0, 1, 2, and its left edge adds 1. Row y
      // takes y * 2 / 3, which is 0, 0, 1.
      const int columns[4] = {1, 1, 2, 3}, rows[3] = {0, 0, 1};
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(part, x, y), Shown(f, columns[x], rows[y])) << f.label;
      EXPECT_EQ(GetPixel(part, 4, 0), RGB(255, 255, 255));
      DeleteDC(dc);
      DeleteDC(part);
    }
}

TEST(GdiDib, ShrinkingPicksEveryOtherPixel) {
  const Format f = Formats()[5];  // 24-bit
  const Dib d = MakeDib(f, true);
  HDC dc = WhiteDC(8, 8);
  // Two scans from the bottom are picture rows 1 and 2. Halving keeps the first row and column of
  // each pair, so the result is columns 0 and 2 of row 1.
  StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 4, 2, d.bits.data(), d.info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), Shown(f, 0, 1));
  EXPECT_EQ(GetPixel(dc, 1, 0), Shown(f, 2, 1));
  DeleteDC(dc);
}

// Unscaled grey rows onto 24- and 32-bit rasters: the vector body (16
// pixels a step) and the plain one give the same pixels, for rows of any
// width, grey tables of one step (which the vector body maps) and others.
TEST(GdiDib, GreyRowsAtEveryVectorLevel) {
  constexpr int kWidth = 53, kHeight = 3;  // 3 vector steps and a tail of 5; then 48, no tail
  // Same layout as a packed bitmap header: the table has to follow the header without a gap.
  struct Table {
    BITMAPINFOHEADER h;
    RGBQUAD q[256];
  };
  // Grey tables of one step (the vector body maps them) and others; each
  // entry gives the grey of a level, or -1 for the tinted one.
  const std::function<int(int)> greys[] = {[](int i) { return i; },                  // the plain ramp
                                           [](int i) { return i < 100 ? 0 : 255; },  // a threshold
                                           [](int i) { return i < 1 ? 255 : 0; },    // cut at the first level
                                           [](int i) { return i < 255 ? 0 : 255; },  // and at the last
                                           [](int i) { return i < 77 ? i : 255; },   // levels kept below
                                           [](int i) { return i < 180 ? 30 : i; },   // and above
                                           [](int) { return 128; },                  // one grey
                                           [](int i) { return 255 - i; },            // not a step
                                           [](int i) { return i < 50 ? 0 : (i < 90 ? 128 : 255); },  // two steps
                                           [](int) { return -1; }};
  std::vector<Table> tables;
  for (const auto& g : greys) {
    Table t{};
    // The header keeps width 53 for both runs. The 48-pixel run draws only part of each row, and
    // the stride stays 56.
    t.h = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(g(i));
      // A result of -1 stands for the tinted table: blue rises, green falls and red stays at 7, so
      // no entry can be treated as one grey level by accident of a shared value in all three
      // channels.
      t.q[i] = g(i) < 0 ? RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 0}
                        : RGBQUAD{v, v, v, 0};
    }
    tables.push_back(t);
  }
  // A row of 53 one-byte pixels is padded to 56.
  std::vector<std::uint8_t> bits(56 * kHeight);
  // The fixed seed gives the same picture in each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (auto& b : bits) b = static_cast<std::uint8_t>(rng());
  const std::uint8_t edges[] = {0, 1, 254, 255, 99, 100, 76, 77, 179, 180};  // both sides of every cut
  // Columns 20 to 29 lie inside the second vector step, 16 to 31, so the cut values are sure to
  // pass through the vector body.
  std::memcpy(bits.data() + 20, edges, sizeof edges);
  for (int width : {kWidth, 48}) {
    for (const Table& table : tables)
      for (int bpp : {24, 32})
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          // The raster ends where the picture does: nothing may be written past it.
          HDC dc = lumarix::platform::CreateRasterDC(width + 1, kHeight, bpp);
          const Table* t = &table;
          // Drawn from column 1 on, which leaves column 0 as a guard on the left while the
          // raster's end guards the right.
          SetDIBitsToDevice(dc, 1, 0, width, kHeight, 0, 0, 0, kHeight, bits.data(),
                            reinterpret_cast<const BITMAPINFO*>(t), DIB_RGB_COLORS);
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x) {
              const RGBQUAD q = t->q[bits[56 * y + x]];
              ASSERT_EQ(GetPixel(dc, x + 1, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << bpp << " " << x << "," << y;
            }
          // A new raster is black, and nothing may have been written before the first drawn pixel.
          EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
          DeleteDC(dc);
        });
  }
}

// HALFTONE: each destination pixel averages the source area it covers,
// each source pixel weighted by the part inside, rounded halves up.
TEST(GdiDib, HalftoneAveragesTheCoveredArea) {
  // A top-down 24-bit picture of 3 x 2 grey pixels, and the same as 8 bits
  // through a grey table.
  const std::uint8_t grey[2][3] = {{0, 30, 90}, {10, 40, 101}};
  // 24-bit pixels need no colour table, so the plain structure is large enough here.
  BITMAPINFO colour{};
  colour.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Three 24-bit pixels take 9 bytes, padded to 12 per row.
  std::vector<std::uint8_t> bits24(2 * 12, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) bits24[12 * y + 3 * x + c] = grey[y][x];
  struct Table {
    BITMAPINFOHEADER h;
    RGBQUAD q[256];
  } table{};
  table.h = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i)
    table.q[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
  std::vector<std::uint8_t> bits8(2 * 4, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bits8[4 * y + x] = grey[y][x];
  struct Case {
    const void* bits;
    const BITMAPINFO* info;
  } sources[] = {{bits24.data(), &colour}, {bits8.data(), reinterpret_cast<const BITMAPINFO*>(&table)}};
  for (const Case& c : sources) {
    HDC dc = WhiteDC(8, 8);
    SetStretchBltMode(dc, HALFTONE);
    // 3 x 2 onto 2 x 1: column 0 takes 1 and a half source columns.
    StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 3, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY);
    // Each destination pixel covers 1.5 columns by 2 rows. Counted in half columns, a whole column
    // weighs 2 and the shared middle one 1, so the weights add up to 6, and the 3 added is half of
    // that for rounding. Left gives 93 / 6 = 15 and right 455 / 6 = 75.
    const int left = (2 * (0 + 10) + (30 + 40) + 3) / 6;     // (2*10 + 70) / 6 = 15
    const int right = ((30 + 40) + 2 * (90 + 101) + 3) / 6;  // 452 / 6 = 75.33
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(left, left, left));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(right, right, right));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
    // Two rows onto one: 95.5 rounds up.
    StretchDIBits(dc, 0, 7, 3, 1, 0, 0, 3, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY);
    // Column 0 averages 0 and 10 to 5, which needs no rounding.
    EXPECT_EQ(GetPixel(dc, 0, 7), RGB(5, 5, 5));
    EXPECT_EQ(GetPixel(dc, 2, 7), RGB(96, 96, 96));
    // Enlarged, a pixel inside one source pixel keeps its value.
    StretchDIBits(dc, 0, 2, 6, 4, 0, 0, 3, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY);
    // The enlarged picture starts at y = 2, so this is its column 5 and row 3. Both halve to
    // source column 2 and row 1, which holds 101.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(101, 101, 101));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(30, 30, 30));
    // Without HALFTONE the stretch stays nearest neighbour.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 3, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(30, 30, 30));  // column 1 * 3 / 2 of the top row
    DeleteDC(dc);
  }
}

// Halving both ways: blocks of 2 x 2, each channel on its own.
TEST(GdiDib, HalftoneHalvesByBlocks) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Stored blue, green, red, with 12 bytes to a row and no padding. In the right block red sums to
  // 509 and blue to 511; with 2 added, a quarter is 127 and 128, so swapped channels or missing
  // rounding would show.
  const std::uint8_t bits[2][12] = {{10, 20, 30, 11, 21, 31, 0, 0, 0, 255, 255, 255},
                                    {12, 22, 32, 13, 23, 33, 1, 1, 1, 255, 254, 253}};
  for (int bpp : {24, 32}) {
    HDC dc = lumarix::platform::CreateRasterDC(2, 1, bpp);
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 4, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(32, 22, 12)) << bpp;     // (sum + 2) / 4 of blue 10..13 = 12
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(127, 128, 128)) << bpp;  // red 511 / 4 rounds to 127
    DeleteDC(dc);
  }
}

// HALFTONE against the definition on random pictures, for every shape of
// the work: halving (the fused rows), whole ratios one way, odd ratios,
// enlarging; 24-bit sources and 8-bit ones through a grey table (summed in
// one channel) or a tinted one; 24- and 32-bit rasters; a source rectangle
// inside the picture and a destination cut by the raster's left edge.
TEST(GdiDib, HalftoneFollowsTheDefinitionOnEveryPath) {
  constexpr int kPicW = 23, kPicH = 17;
  std::mt19937 rng(11);
  // Rows of 23 pixels take 69 bytes, padded to 72, at 24 bits and 23, padded to 24, at 8 bits.
  std::vector<std::uint8_t> bits24(static_cast<std::size_t>(72 * kPicH)), bits8(static_cast<std::size_t>(24 * kPicH));
  for (auto& b : bits24) b = static_cast<std::uint8_t>(rng());
  for (auto& b : bits8) b = static_cast<std::uint8_t>(rng());
  struct Table {
    BITMAPINFOHEADER h;
    RGBQUAD q[256];
  } colour{}, grey{}, tinted{};
  colour.h = {sizeof(BITMAPINFOHEADER), kPicW, -kPicH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  grey.h = {sizeof(BITMAPINFOHEADER), kPicW, -kPicH, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  tinted.h = grey.h;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    grey.q[i] = RGBQUAD{v, v, v, 0};
    // Red is i * 7 cut to a byte, so it jumps back at 256. The three channels follow different
    // curves and have to be averaged apart.
    tinted.q[i] = RGBQUAD{v, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7), 0};
  }
  // Blue, green, red of picture pixel (x, y) (rows top-down).
  auto channel = [&](const Table* t, int x, int y, int c) -> std::int64_t {
    // The colour table object is used as a tag: its address says that the pixel comes from the
    // 24-bit buffer and not through a table.
    if (t == &colour) return bits24[static_cast<std::size_t>(72 * y + 3 * x + c)];
    const RGBQUAD q = t->q[bits8[static_cast<std::size_t>(24 * y + x)]];
    return c == 0 ? q.rgbBlue : (c == 1 ? q.rgbGreen : q.rgbRed);
  };
  auto overlap = [](std::int64_t i, std::int64_t k, std::int64_t src, std::int64_t dst) {
    // Both pixels are put on a scale of src * dst units: destination pixel i covers i * src to (i
    // + 1) * src, and source pixel k covers k * dst to (k + 1) * dst. For 3 onto 2, destination 0
    // covers 0 to 3, so sources 0, 1 and 2 weigh 2, 1 and 0. The maximum turns pixels that do not
    // meet into 0.
    return std::max<std::int64_t>(0, std::min((i + 1) * src, (k + 1) * dst) - std::max(i * src, k * dst));
  };
  struct Shape {
    int xSrc, ySrc, srcW, srcH, destW, destH;
  } shapes[] = {{2, 1, 20, 14, 10, 7}, {1, 3, 18, 12, 9, 12}, {0, 0, 23, 17, 9, 5},
                {3, 2, 16, 10, 4, 5},  {1, 1, 7, 5, 16, 11},  {0, 0, 20, 16, 5, 4}};
  for (const Shape& sh : shapes)
    for (const Table* t : {&colour, &grey, &tinted})
      for (int bpp : {24, 32})
        for (int xDest : {0, -1}) {
          SCOPED_TRACE(testing::Message() << sh.srcW << "x" << sh.srcH << " -> " << sh.destW << "x" << sh.destH
                                          << " bpp " << t->h.biBitCount << " onto " << bpp << " at " << xDest);
          // With xDest at -1 the raster is one column narrower, so the first destination column is
          // cut off on the left and the last still ends at the raster's edge.
          HDC dc = lumarix::platform::CreateRasterDC(sh.destW + xDest, sh.destH, bpp);
          SetStretchBltMode(dc, HALFTONE);
          StretchDIBits(dc, xDest, 0, sh.destW, sh.destH, sh.xSrc, sh.ySrc, sh.srcW, sh.srcH,
                        t == &colour ? bits24.data() : bits8.data(), reinterpret_cast<const BITMAPINFO*>(t),
                        DIB_RGB_COLORS, SRCCOPY);
          // The overlaps of one destination pixel add up to srcW across and srcH down, so their
          // product is the divisor for the weighted sum.
          const std::int64_t area = std::int64_t{sh.srcW} * sh.srcH;
          int wrong = 0;
          for (int j = 0; j < sh.destH; ++j)
            for (int i = -xDest; i < sh.destW; ++i) {
              // Starting at half the divisor makes the final division round halves up.
              std::int64_t sum[3] = {area / 2, area / 2, area / 2};
              for (int y = 0; y < sh.srcH; ++y)
                for (int x = 0; x < sh.srcW; ++x) {
                  const std::int64_t w = overlap(i, x, sh.srcW, sh.destW) * overlap(j, y, sh.srcH, sh.destH);
                  // ySrc counts scans from the bottom: the rectangle's top row is this one from the top.
                  const int top = kPicH - sh.ySrc - sh.srcH;
                  // For the first shape the top row is 17 - 1 - 14 = 2.
                  for (int c = 0; c < 3; ++c) sum[c] += w * channel(t, sh.xSrc + x, top + y, c);
                }
              // Channels were summed in memory order, blue first, so red is sum[2].
              const COLORREF want = RGB(sum[2] / area, sum[1] / area, sum[0] / area);
              // Every mismatch is counted, but only the first three of a combination are printed.
              if (GetPixel(dc, i + xDest, j) != want && ++wrong <= 3)
                ADD_FAILURE() << i << "," << j << ": " << std::hex << GetPixel(dc, i + xDest, j) << " want " << want;
            }
          EXPECT_EQ(wrong, 0);
          DeleteDC(dc);
        }
}

TEST(GdiDib, DestinationIsClipped) {
  const Format f = Formats()[1];
  const Dib d = MakeDib(f, true);
  HDC dc = WhiteDC(4, 2);
  // The offset cuts two columns and one row, so raster pixel (0, 0) shows picture pixel (2, 1).
  // Three columns are left, and column 3 stays paper.
  SetDIBitsToDevice(dc, -2, -1, kW, kH, 0, 0, 0, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dc, x, y), Shown(f, x + 2, y + 1));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255));
  // Most of the 1000 x 1000 target lies outside the raster. Pixel (3, 1) is its second column,
  // which at 200 columns per source pixel still belongs to source pixel (0, 0).
  StretchDIBits(dc, 2, 1, 1000, 1000, 0, 0, kW, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 3, 1), Shown(f, 0, 0));
  // A source rectangle partly outside the picture draws only what exists.
  HDC wide = WhiteDC(10, 4);
  // Asks for 8 columns of a picture that has 5; the missing three must leave the raster as it was.
  SetDIBitsToDevice(wide, 0, 0, 8, 3, 0, 0, 0, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS);
  EXPECT_EQ(GetPixel(wide, 4, 0), Shown(f, 4, 0));
  EXPECT_EQ(GetPixel(wide, 5, 0), RGB(255, 255, 255));
  DeleteDC(dc);
  DeleteDC(wide);
}

// Copies the buffer into an allocation of exactly `bytes` so that any read
// past it is caught by the address sanitizer.
std::unique_ptr<std::uint8_t[]> Exact(const std::vector<std::uint8_t>& bits, std::size_t bytes) {
  // The allocation has no slack at its end, unlike a vector that might hold spare capacity.
  std::unique_ptr<std::uint8_t[]> p(new std::uint8_t[bytes]);
  std::memcpy(p.get(), bits.data(), bytes);
  return p;
}

TEST(GdiDib, ReadsOnlyThePixelsItDraws) {
  for (const Format& f : Formats()) {
    // Top-down rows with an odd stride; the last row ends at its last pixel.
    const int rowBytes = (kW * f.bpp + 7) / 8;
    // Three bytes beyond the pixels give strides that are not whole DWORDs for several formats,
    // such as 18 at 24 bits.
    const int stride = rowBytes + 3;
    const Dib d = MakeDib(f, true, stride);
    // The last row is left without its padding: at 24 bits the block is 2 * 18 + 15 = 51 bytes.
    // Reading a full stride for that row would leave the allocation.
    const auto exact = Exact(d.bits, static_cast<std::size_t>((kH - 1) * stride + rowBytes));
    HDC dc = WhiteDC(12, 8);
    EXPECT_EQ(
        lp::SetDIBitsToDeviceStride(dc, 0, 0, kW, kH, 0, 0, 0, kH, exact.get(), d.info.get(), DIB_RGB_COLORS, stride),
        kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) EXPECT_EQ(GetPixel(dc, x, y), Shown(f, x, y)) << f.label;
    HDC big = WhiteDC(12, 8);
    EXPECT_EQ(lp::StretchDIBitsStride(big, 0, 0, 2 * kW, 2 * kH, 0, 0, kW, kH, exact.get(), d.info.get(),
                                      DIB_RGB_COLORS, SRCCOPY, stride),
              kH);
    // The last destination pixel takes the last source pixel, whose final byte is the end of the
    // allocation.
    EXPECT_EQ(GetPixel(big, 2 * kW - 1, 2 * kH - 1), Shown(f, kW - 1, kH - 1)) << f.label;
    // The plain blit with DWORD rows and an unpadded last row.
    const Dib plain = MakeDib(f, false);
    // This buffer is bottom-up, so the row stored last and cut short is the picture's top row.
    // That is why the check below looks at the end of row 0.
    const auto tight = Exact(plain.bits, static_cast<std::size_t>((kH - 1) * plain.stride + rowBytes));
    HDC third = WhiteDC(12, 8);
    SetDIBitsToDevice(third, 0, 0, kW, kH, 0, 0, 0, kH, tight.get(), plain.info.get(), DIB_RGB_COLORS);
    EXPECT_EQ(GetPixel(third, kW - 1, 0), Shown(f, kW - 1, 0)) << f.label;
    // A stride narrower than one row of pixels is refused.
    EXPECT_EQ(lp::SetDIBitsToDeviceStride(dc, 0, 0, kW, kH, 0, 0, 0, kH, exact.get(), d.info.get(), DIB_RGB_COLORS,
                                          rowBytes - 1),
              0);
    DeleteDC(dc);
    DeleteDC(big);
    DeleteDC(third);
  }
}

TEST(GdiDib, BandHoldsOnlySomeScans) {
  // The buffer holds scans 1 and 2 (picture rows 1 and 0) in the DIB's
  // own memory order; row 2 (scan 0) is not drawn.
  const Format f = Formats()[1];
  for (bool topDown : {true, false}) {
    Dib d = MakeDib(f, topDown);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(2 * d.stride));
    for (int m = 0; m < 2; ++m) {
      // Bottom-up memory starts with the lower scan: m = 0 is picture row 1 and m = 1 is row 0,
      // copied from memory rows 1 and 2. Top-down memory holds rows 0 and 1 in that order.
      const int pictureRow = topDown ? m : 1 - m;
      const int memRow = topDown ? pictureRow : kH - 1 - pictureRow;
      std::memcpy(band.data() + m * d.stride, d.bits.data() + memRow * d.stride, static_cast<std::size_t>(d.stride));
    }
    HDC dc = WhiteDC(8, 4);
    // Start scan 1 and count 2 describe what the buffer holds, while the height in the header
    // stays that of the whole picture. Scans count from the bottom, so picture row 2 is the one
    // left out.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 1, 2, band.data(), d.info.get(), DIB_RGB_COLORS), 2);
    for (int x = 0; x < kW; ++x) {
      EXPECT_EQ(GetPixel(dc, x, 0), Shown(f, x, 0));
      EXPECT_EQ(GetPixel(dc, x, 1), Shown(f, x, 1));
      EXPECT_EQ(GetPixel(dc, x, 2), RGB(255, 255, 255));
    }
    DeleteDC(dc);
  }
}

TEST(GdiDib, RefusesWhatItCannotDraw) {
  const Format f = Formats()[5];
  Dib d = MakeDib(f, true);
  HDC dc = WhiteDC(8, 8);
  struct Case {
    const char* label;
    // Each case changes one field of a header that is otherwise good, so a refusal has a single
    // possible cause.
    void (*spoil)(BITMAPINFOHEADER&);
  };
  const Case cases[] = {
      {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
      {"odd bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 12; }},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
      {"bit fields at 24 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
      {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    Info bad = d.info;
    c.spoil(bad.h);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, d.bits.data(), bad.get(), DIB_RGB_COLORS), 0) << c.label;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, kW, kH, 0, 0, kW, kH, d.bits.data(), bad.get(), DIB_RGB_COLORS, SRCCOPY), 0)
        << c.label;
  }
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, nullptr, d.info.get(), DIB_RGB_COLORS), 0);
  // The picture is good here and only the raster operation differs from SRCCOPY.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, kW, kH, 0, 0, kW, kH, d.bits.data(), d.info.get(), DIB_RGB_COLORS, 0x00EE0086), 0);
  // A refused call must not have painted anything either; the raster is still all white.
  EXPECT_EQ(gdi_test::CountInk(dc, 8, 8), 0);
  DeleteDC(dc);
}

TEST(GdiDib, PaletteDeviceShowsTheSelectedPalettesColours) {
  Info info;
  info.h = {40, 4, -1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i) info.colors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  const std::uint8_t bits[4] = {0, 100, 200, 250};
  // LOGPALETTE declares a single entry, so three more are placed behind it to hold four.
  struct {
    LOGPALETTE lp;
    PALETTEENTRY more[3];
  } logical{};
  logical.lp.palVersion = 0x300;
  logical.lp.palNumEntries = 4;
  PALETTEENTRY* e = logical.lp.palPalEntry;
  // Gives the greys 0, 85, 170 and 255.
  for (int i = 0; i < 4; ++i) e[i] = {std::uint8_t(85 * i), std::uint8_t(85 * i), std::uint8_t(85 * i), 0};
  HPALETTE palette = CreatePalette(&logical.lp);
  ASSERT_TRUE(palette);

  HDC dc = WhiteDC(4, 1);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  lp::SetPaletteDevice(dc, true);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  // The previous palette is kept so that it can be selected again before this one is deleted.
  HPALETTE previous = SelectPalette(dc, palette, 0);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 4u);
  // Each table colour goes to the nearest palette entry: 100 is 15 away from 85 and 70 from 170,
  // 200 goes to 170, and 250 goes to 255.
  SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, info.get(), DIB_RGB_COLORS);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(85, 85, 85));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(170, 170, 170));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255));
  // A one-to-one stretch has to map through the palette just as the plain blit does.
  StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, bits, info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(85, 85, 85));
  EXPECT_EQ(SelectPalette(dc, previous, 0), palette);
  EXPECT_EQ(DeleteObject(palette), 1);

  // A true-colour device shows the table's colours unchanged.
  lp::SetPaletteDevice(dc, false);
  SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, info.get(), DIB_RGB_COLORS);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(100, 100, 100));
  DeleteDC(dc);

  // The logical palette is the one accepted above; only the version has changed.
  logical.lp.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&logical.lp), nullptr);
}

TEST(GdiDib, PaletteDeviceMapsColourBlitsToTheColourCube) {
  // LOGPALETTE already includes one entry, so this is one entry more than the 216 need.
  std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + 216 * sizeof(PALETTEENTRY));
  auto* cube = reinterpret_cast<LOGPALETTE*>(storage.data());
  cube->palVersion = 0x300;
  cube->palNumEntries = 216;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        cube->palPalEntry[(r * 6 + g) * 6 + b] = {std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b), 0};
  HPALETTE palette = CreatePalette(cube);
  Info info;
  info.h = {40, 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // The first pixel is red 100, green 10, blue 240. The nearest multiples of 51 are 102, 0 and
  // 255. The second, 30, 200, 20, goes to 51, 204, 0. Two bytes of padding end the row.
  const std::uint8_t bits[8] = {240, 10, 100, 20, 200, 30};  // B, G, R
  HDC dc = WhiteDC(2, 1);
  lp::SetPaletteDevice(dc, true);
  HPALETTE previous = SelectPalette(dc, palette, 0);
  RealizePalette(dc);
  StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, bits, info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(102, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(51, 204, 0));
  SelectPalette(dc, previous, 0);
  DeleteObject(palette);
  DeleteDC(dc);
}

TEST(GdiDib, PaletteMatchingAgreesWithAFullSearch) {
  std::mt19937 rng(7);
  constexpr int entries = 200, w = 64, h = 64;
  std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = entries;
  for (int i = 0; i < entries; ++i)
    logical->palPalEntry[i] = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng() & 0xF0), 0};
  logical->palPalEntry[5] = logical->palPalEntry[9];  // a tie, won by the first
  HPALETTE palette = CreatePalette(logical);
  Info info;
  info.h = {40, w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // A row of 64 pixels takes 192 bytes, already whole DWORDs, so pixels can be addressed without
  // padding.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(w * h * 3));
  for (auto& b : bits) b = static_cast<std::uint8_t>(rng());
  HDC dc = WhiteDC(w, h);
  lp::SetPaletteDevice(dc, true);
  HPALETTE previous = SelectPalette(dc, palette, 0);
  // RealizePalette is not called here; selecting the palette is enough for the blit to map to it.
  SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits.data(), info.get(), DIB_RGB_COLORS);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &bits[static_cast<std::size_t>((y * w + x) * 3)];
      long best = -1;
      COLORREF expected = 0;
      for (int i = 0; i < entries; ++i) {
        const PALETTEENTRY& e = logical->palPalEntry[i];
        // Squared distance over the three channels; the pixel is stored blue first, so red is
        // p[2].
        const long d = (e.peRed - p[2]) * (e.peRed - p[2]) + (e.peGreen - p[1]) * (e.peGreen - p[1]) +
                       (e.peBlue - p[0]) * (e.peBlue - p[0]);
        // The strict comparison keeps the lowest index among equally near entries, and the blit
        // has to settle ties the same way. A negative best means that no entry has been looked at
        // yet.
        if (best < 0 || d < best) {
          best = d;
          expected = RGB(e.peRed, e.peGreen, e.peBlue);
        }
      }
      ASSERT_EQ(GetPixel(dc, x, y), expected) << x << "," << y;
    }
  SelectPalette(dc, previous, 0);
  DeleteObject(palette);
  DeleteDC(dc);
}

// Height is passed on with its sign, so a negative one gives top-down rows. The table makes each
// index show as its own grey and matters only at 8 bits.
Info GreyInfo(int width, int height, int bpp) {
  Info info;
  info.h = {40, width, height, 1, static_cast<std::uint16_t>(bpp), BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i) info.colors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return info;
}

TEST(GdiDib, ImageDeviceContextRoundTrip) {
  // The sequence an image lent to drawing code goes through.
  constexpr int w = 7, h = 4, stride = 8;
  for (int bpp : {8, 24}) {
    // Seven pixels take 8 bytes at 8 bits; at 24 bits they take 21, padded to 24.
    const int rowBytes = bpp == 8 ? stride : 24;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(rowBytes * h));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    Info info = GreyInfo(w, -h, bpp);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    void* bits = nullptr;
    // bits receives the address of the bitmap's own pixels, so what is drawn or copied into the
    // bitmap can be read there directly.
    HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(bits);
    // A new memory context already has a bitmap selected, and SelectObject must hand that one
    // back.
    const HGDIOBJ empty = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_TRUE(empty);
    EXPECT_EQ(SelectObject(dc, bitmap), empty);
    EXPECT_EQ(SetDIBits(dc, bitmap, 0, h, image.data(), info.get(), DIB_RGB_COLORS), h);
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(std::memcmp(static_cast<std::uint8_t*>(bits) + y * rowBytes, image.data() + y * rowBytes,
                            static_cast<std::size_t>(w * bpp / 8)),
                0);
    // Draw a white line along row 1, then copy everything back.
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 0, 1, nullptr);
    // LineTo leaves out its end point, so a line to column 7 covers columns 0 to 6, the whole row.
    LineTo(dc, w, 1);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
    std::vector<std::uint8_t> back(image.size(), 0xAB);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, h, back.data(), info.get(), DIB_RGB_COLORS), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * bpp / 8; ++x)
        EXPECT_EQ(back[static_cast<std::size_t>(y * rowBytes + x)],
                  y == 1 ? 255 : image[static_cast<std::size_t>(y * rowBytes + x)])
            << bpp << " bits at " << x << "," << y;
    // The context goes first because the bitmap is still selected into it.
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1);
  }
}

TEST(GdiDib, GetDIBitsConvertsBetweenGreyAndColour) {
  constexpr int w = 3, h = 2;
  // An 8-bit grey bitmap read out at 24 bits gives grey triples.
  Info grey = GreyInfo(w, -h, 8);
  void* bits = nullptr;
  HBITMAP g = CreateDIBSection(nullptr, grey.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  // Each row is three levels and a padding byte.
  const std::uint8_t levels[8] = {0, 10, 20, 0, 30, 40, 50, 0};
  std::memcpy(bits, levels, sizeof levels);
  Info out24 = GreyInfo(w, -h, 24);
  std::vector<std::uint8_t> colour(24, 0);
  EXPECT_EQ(GetDIBits(nullptr, g, 0, h, colour.data(), out24.get(), DIB_RGB_COLORS), h);
  // At 24 bits a row takes 12 bytes. Byte 3 starts column 1, whose level 10 must appear in all
  // three channels.
  EXPECT_EQ(colour[3], 10);
  EXPECT_EQ(colour[4], 10);
  EXPECT_EQ(colour[5], 10);
  EXPECT_EQ(colour[12 + 6], 50);
  // A 24-bit bitmap read out at 8 bits: nearest grey of a grey ramp.
  Info c24 = GreyInfo(w, h, 24);  // bottom-up this time
  HBITMAP c = CreateDIBSection(nullptr, c24.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, c);
  // The mean of 10, 20 and 31 rounds to grey 20, which is checked after the 8-bit read below.
  SetPixel(dc, 0, 0, RGB(10, 20, 31));  // mean 20.33
  SetPixel(dc, 2, 1, RGB(255, 255, 254));
  int stride = 0;
  // The raster is described from its top row. In this bottom-up bitmap that row is stored second,
  // so the pointer starts 12 bytes in and the stride is negative.
  EXPECT_EQ(lp::RasterBits(dc, nullptr, nullptr, &stride, nullptr), static_cast<std::uint8_t*>(bits) + 12);
  EXPECT_EQ(stride, -12);
  Info out8 = GreyInfo(w, -h, 8);
  // Cleared so that the entry checked at the end can only have been filled in by GetDIBits.
  std::memset(out8.colors, 0, sizeof out8.colors);
  std::vector<std::uint8_t> grey8(8, 0xEE);
  EXPECT_EQ(GetDIBits(dc, c, 0, h, grey8.data(), out8.get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(grey8[0], 20);
  // Row 1 starts at byte 4. The mean of 255, 255 and 254 is 254.67 and goes to 255.
  EXPECT_EQ(grey8[4 + 2], 255);
  EXPECT_EQ(out8.colors[77].rgbGreen, 77);
  // With no buffer it describes the bitmap.
  Info ask{};
  // Only the size is filled in; with a null buffer the call writes the rest of the header.
  ask.h.biSize = 40;
  EXPECT_EQ(GetDIBits(dc, c, 0, h, nullptr, ask.get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(ask.h.biWidth, w);
  EXPECT_EQ(ask.h.biBitCount, 24);
  DeleteDC(dc);
  DeleteObject(c);
  DeleteObject(g);
}

TEST(GdiDib, HeaderAtAnOddAddress) {
  // A packed header is legal at any address; reading and describing a
  // bitmap through one must not touch its fields as aligned integers.
  constexpr int w = 5, h = 3;
  Info grey = GreyInfo(w, -h, 8);
  void* bits = nullptr;
  HBITMAP g = CreateDIBSection(nullptr, grey.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 8 * h; ++i) static_cast<std::uint8_t*>(bits)[i] = static_cast<std::uint8_t>(i);
  for (int bpp : {8, 24}) {
    // One spare byte in front puts the header at an odd address.
    std::vector<std::uint8_t> storage(1 + sizeof(Info));
    Info wanted = GreyInfo(w, -h, bpp);
    std::memcpy(storage.data() + 1, &wanted, sizeof wanted);
    auto* odd = reinterpret_cast<BITMAPINFO*>(storage.data() + 1);
    // Sized for the larger case, 16 bytes per row at 24 bits; the 8-bit rows need 8.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(16 * h), 0);
    EXPECT_EQ(GetDIBits(nullptr, g, 0, h, out.data(), odd, DIB_RGB_COLORS), h) << bpp;
    const int stride = bpp == 8 ? 8 : 16;
    // The bitmap's bytes count up from 0 with 8 to a row, so row 1, column 2 holds 10. In the
    // output that is byte 10 at 8 bits and byte 22 at 24 bits.
    EXPECT_EQ(out[static_cast<std::size_t>(stride + (bpp / 8) * 2)], 10) << bpp;  // row 1, column 2
    // Wipes the header except its first field, the size, which the call needs in order to describe
    // the bitmap.
    std::memset(storage.data() + 1 + 4, 0, sizeof(BITMAPINFOHEADER) - 4);
    EXPECT_EQ(GetDIBits(nullptr, g, 0, h, nullptr, odd, DIB_RGB_COLORS), h) << bpp;
    std::int32_t width = 0;
    // The width follows the 4-byte size field. It is copied out as bytes because its address is
    // not aligned.
    std::memcpy(&width, storage.data() + 1 + 4, sizeof width);
    EXPECT_EQ(width, w) << bpp;
  }
  DeleteObject(g);
}

TEST(GdiDib, DibSectionRefusesUnsupportedRequests) {
  Info info = GreyInfo(4, 4, 16);
  // Starts as a non-null value, so the check shows that a refused call clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  // This picture would need 30,000,000,000 bytes, more than a 32-bit size can hold.
  info = GreyInfo(100000, 100000, 24);
  EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info = GreyInfo(0, 4, 24);
  EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(lp::CreateRasterDC(0, 5), nullptr);
  EXPECT_EQ(lp::CreateRasterDC(5, 5, 16), nullptr);
}

TEST(GdiDib, LargePictureBlits) {
  constexpr int n = 2048;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(n) * n);
  // Rows of 2048 bytes need no padding. The value keeps the low 8 bits of x ^ y.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) picture[static_cast<std::size_t>(y) * n + x] = static_cast<std::uint8_t>(x ^ y);
  Info info = GreyInfo(n, -n, 8);
  HDC dc = lp::CreateRasterDC(n, n, 32);
  SetDIBitsToDevice(dc, 0, 0, n, n, 0, 0, 0, n, picture.data(), info.get(), DIB_RGB_COLORS);
  // 1000 ^ 7 is 1007, and its low byte is 239.
  EXPECT_EQ(GetPixel(dc, 1000, 7), RGB((1000 ^ 7) & 255, (1000 ^ 7) & 255, (1000 ^ 7) & 255));
  StretchDIBits(dc, 0, 0, n / 2, n / 2, 0, 0, n, n, picture.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
  // Halving takes source pixel (6, 10), whose value is 12. The average of its 2 x 2 block would
  // round to 13, so this also shows that a new context does not average by default.
  EXPECT_EQ(GetPixel(dc, 3, 5), RGB(6 ^ 10, 6 ^ 10, 6 ^ 10));
  DeleteDC(dc);
}

}  // namespace
