// Image-file reading and writing: round trips of every accepted (pixel type,
// file type) pair, the written layouts byte by byte, the writer settings and
// the refusals of both directions.
#include <cstring>

#include "TraceCapture.h"
#include "imagefile_helpers.h"

using namespace imagefile_test;

namespace {

// The writer goes by the type number, as the saves to /dev/full show, and looks at the extension
// for type 12.
const char* ExtensionOf(short type) { return type <= 4 ? ".tif" : type <= 8 ? ".bmp" : ".jpg"; }

// Saves a seeded image of type Img as `type`, reads it back into a fresh Img
// and compares; JPEG within its loss.
template <class Img>
void RoundTrip(short type, short expectedFileType, int width, int height) {
  // A failed ASSERT leaves this function, not the calling test, so later cases still run; the
  // trace tells which pixel type, file type and size a failure belongs to.
  SCOPED_TRACE(::testing::Message() << YPixelTraits<typename Img::PixelType>::kName << " type " << type << " " << width
                                    << "x" << height);
  Img src(width, height);
  const bool lossy = type >= 10;
  // Grey pixels saved as type 0 or 3 are cut to one bit by the threshold, so plain noise could not
  // come back equal. The low bit of the noise picks 0 or 255 instead, and both survive the trip.
  const bool bilevelFromGrey = src.GetBitsPerPixel() == 8 && (type == 0 || type == 3);
  if (lossy) {
    FillSmooth(src);
  } else {
    FillNoise(src, 7u + static_cast<unsigned>(type));
    if (bilevelFromGrey)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) RowBytes(src, y)[x] = RowBytes(src, y)[x] & 1 ? 255 : 0;
  }
  TempFile file(ExtensionOf(type));
  ASSERT_EQ(YSaveImage(&src, file.c_str(), type), 0) << YGetErrorText();
  Img dst;
  // Starting at -1, a value outside the case table, shows that the load really stored the type.
  // dst starts empty, so its size has to come from the file too.
  short fileType = -1;
  ASSERT_EQ(YLoadImage(&dst, file.c_str(), fileType), 0) << YGetErrorText();
  EXPECT_EQ(fileType, expectedFileType);
  ASSERT_EQ(dst.GetWidth(), width);
  ASSERT_EQ(dst.GetHeight(), height);
  if (lossy) EXPECT_LT(MeanAbsDiff(src, dst), 8.0);
  else EXPECT_EQ(Differences(src, dst), 0);
}

// The function pointer hides the template argument, so instantiations for different image classes
// fit in one table. type goes to the writer; fileType is what the reader must report.
struct RoundTripCase {
  void (*run)(short, short, int, int);
  short type;
  short fileType;
};

TEST(ImageFile, EveryAcceptedPairRoundTrips) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YSetJpegQuality(90);
  const RoundTripCase cases[] = {
      {RoundTrip<YImageBW1>, 0, 0},   {RoundTrip<YImageBW1>, 3, 3}, {RoundTrip<YImageBW1>, 6, 6},
      {RoundTrip<YImageBW8>, 0, 0},   {RoundTrip<YImageBW8>, 1, 1}, {RoundTrip<YImageBW8>, 3, 3},
      {RoundTrip<YImageBW8>, 4, 4},   {RoundTrip<YImageBW8>, 7, 7}, {RoundTrip<YImageBW8>, 10, 10},
      {RoundTrip<YImageBW16>, 1, 1},  {RoundTrip<YImageC24>, 2, 2}, {RoundTrip<YImageC24>, 8, 8},
      {RoundTrip<YImageC24>, 11, 11}, {RoundTrip<YImageC15>, 8, 8}, {RoundTrip<YImageC16>, 8, 8},
  };
  for (const auto& c : cases) {
    // 37 bilevel pixels fill four bytes and five bits of a fifth; a grey BMP row grows from 37 to
    // 40 bytes and a 24-bit one from 111 to 112.
    c.run(c.type, c.fileType, 37, 23);   // odd sizes: row padding and partial bytes
    // At eight bits a pixel this is 19200 bytes, more than two default TIFF strips of roughly 8100
    // bytes can hold.
    c.run(c.type, c.fileType, 64, 300);  // several strips
  }
}

TEST(ImageFile, RegionIsWrittenThroughItsParentRows) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(50, 40);
  FillNoise(image, 3);
  // The region is 21 pixels wide inside rows of 50, so the writer must step from row to row by the
  // parent's pitch, not by the region's width. A wrong step would shear the picture.
  YROIBW8 roi(&image, 7, 5, 21, 13);
  for (short type : {1, 4, 7}) {
    TempFile file(ExtensionOf(type));
    ASSERT_EQ(YSaveImage(&roi, file.c_str(), type), 0);
    YImageBW8 back;
    short ft = 0;
    ASSERT_EQ(YLoadImage(&back, file.c_str(), ft), 0);
    EXPECT_EQ(Differences(roi, back), 0) << "type " << type;
    // And back into a region of the right size.
    YImageBW8 big(60, 60);
    // The target must measure exactly 21 x 13, because a load cannot resize a region;
    // LoadChecksAndSizes covers the refusal.
    YROIBW8 target(&big, 30, 40, 21, 13);
    ASSERT_EQ(YLoadImage(&target, file.c_str(), ft), 0);
    EXPECT_EQ(Differences(roi, target), 0);
  }
}

TEST(ImageFile, TiffStripsFollowTheStripSize) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageBW8 image(100, 1000);
  FillNoise(image, 1);
  TempFile file(".tif");
  // With 100 bytes a row the default strip takes 81 rows, 8100 bytes. Twelve strips cover 972 rows
  // and the last 28 rows make a thirteenth of 2800 bytes.
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 1), 0);
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  ASSERT_EQ(dir.entries.size(), 12u);
  // TIFF wants directory entries in ascending tag order. The tests below lean on 273 (strip
  // offsets), 278 (rows per strip) and 279 (strip byte counts).
  const unsigned order[] = {256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(dir.entries[i].tag, order[i]);
  EXPECT_EQ(dir.Find(278)->value, 81u);
  // Type 3 is a 16-bit SHORT, enough for 81 rows. RowsPerStripAbove65535IsALong covers the switch
  // to the 32-bit type 4.
  EXPECT_EQ(dir.Find(278)->type, 3u);
  const Entry* offsets = dir.Find(273);
  const Entry* counts = dir.Find(279);
  ASSERT_EQ(offsets->count, 13u);
  ASSERT_EQ(counts->count, 13u);
  // Data area: strip offsets, byte counts, then the two rationals.
  EXPECT_EQ(offsets->value, TiffDataStart(12));
  // Thirteen 4-byte offsets take 52 bytes and the thirteen counts another 52, which puts the first
  // rational at 104. Two rationals of 8 bytes follow, then the pixels.
  EXPECT_EQ(counts->value, TiffDataStart(12) + 52);
  EXPECT_EQ(dir.Find(282)->value, TiffDataStart(12) + 104);
  const std::uint32_t firstStrip = TiffDataStart(12) + 104 + 16;
  for (unsigned i = 0; i < 13; ++i) {
    EXPECT_EQ(Get32(f, offsets->value + 4 * i), firstStrip + i * 8100);
    EXPECT_EQ(Get32(f, counts->value + 4 * i), i < 12 ? 8100u : 2800u);
  }
  // Twelve strips of 8100 bytes and one of 2800 make 100000, so the file ends with the last pixel
  // and has no gaps between strips.
  EXPECT_EQ(f.size(), firstStrip + 100000u);
  // A resolution of exactly 1 is 2^31 / 2^31, unit 1 (none).
  EXPECT_EQ(Get32(f, dir.Find(282)->value), 2147483648u);
  EXPECT_EQ(Get32(f, dir.Find(282)->value + 4), 2147483648u);
  EXPECT_EQ(dir.Find(296)->value, 1u);
}

TEST(ImageFile, StripSizeZeroWritesOneStripInline) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  // Size 0 puts all rows in one strip. A single offset and a single count fit in their directory
  // entries, so no arrays are written and the pixels start right after the 16 bytes of the two
  // rationals.
  YSetTiffStripSize(0);
  YImageBW8 image(100, 1000);
  FillNoise(image, 2);
  TempFile file(".tif");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 1), 0);
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  EXPECT_EQ(dir.Find(273)->count, 1u);
  EXPECT_EQ(dir.Find(273)->value, TiffDataStart(12) + 16);
  EXPECT_EQ(dir.Find(279)->value, 100000u);
  EXPECT_EQ(dir.Find(278)->value, 1000u);
}

TEST(ImageFile, RowsPerStripAbove65535IsALong) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YSetTiffStripSize(0);
  // 70000 rows do not fit in 16 bits; a SHORT would keep 70000 - 65536 = 4464. A width of one
  // pixel keeps the file small, and the load afterwards shows that the reader takes the LONG form
  // as well.
  YImageBW8 image(1, 70000);
  FillNoise(image, 4);
  TempFile file(".tif");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 1), 0);
  TiffDir dir = ParseTiff(ReadAll(file.path));
  EXPECT_EQ(dir.Find(278)->type, 4u);
  EXPECT_EQ(dir.Find(278)->value, 70000u);
  YImageBW8 back;
  short ft;
  ASSERT_EQ(YLoadImage(&back, file.c_str(), ft), 0);
  EXPECT_EQ(Differences(image, back), 0);
}

// The strip bytes of a one-row image saved as PackBits.
std::vector<unsigned char> PackedRow(const std::vector<unsigned char>& row) {
  // One row means one strip, so entries 273 and 279 hold the strip's offset and length themselves
  // instead of pointing to arrays. A taller image could break that.
  YImageBW8 image(static_cast<int>(row.size()), 1);
  std::memcpy(RowBytes(image, 0), row.data(), row.size());
  TempFile file(".tif");
  // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
  EXPECT_EQ(YSaveImage(&image, file.c_str(), 4), 0);
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  const Entry* off = dir.Find(273);
  const Entry* cnt = dir.Find(279);
  return std::vector<unsigned char>(f.begin() + off->value, f.begin() + off->value + cnt->value);
}

TEST(ImageFile, PackBitsPieces) {
  TraceCapture trace(Y_TRACE_SILENT);
  // In PackBits a header n up to 127 announces n + 1 literal bytes, and a header h from 129
  // repeats the next byte 257 - h times: 0x81 gives 128, 0xFD gives 4, 0xFF gives 2. Equal bytes
  // break a literal from three on, but the two left over from a cut run still go out as a repeat.
  struct Case {
    std::vector<unsigned char> row, packed;
  } cases[] = {
      {std::vector<unsigned char>(130, 9), {0x81, 9, 0xFF, 9}},  // 128 + 2
      {{1, 5, 5, 2}, {3, 1, 5, 5, 2}},                           // no three equal: literal
      {{1, 2, 7, 7, 7, 7, 3}, {1, 1, 2, 0xFD, 7, 0, 3}},         // literal, repeat, tail
      {std::vector<unsigned char>(129, 4), {0x81, 4, 0, 4}},     // 128 + a one-byte piece
  };
  for (const auto& c : cases) EXPECT_EQ(PackedRow(c.row), c.packed);
  // A long literal is cut in pieces of 128.
  std::vector<unsigned char> ramp(200);
  // No two neighbours are equal, so the row is pure literal: header 127 with 128 bytes, then
  // header 71 with the other 72. That is 1 + 128 + 1 + 72 = 202 bytes, with the second header at
  // index 129.
  for (int i = 0; i < 200; ++i) ramp[i] = static_cast<unsigned char>(i);
  auto p = PackedRow(ramp);
  ASSERT_EQ(p.size(), 202u);
  EXPECT_EQ(p[0], 127);
  EXPECT_EQ(p[129], 71);
}

TEST(ImageFile, BilevelRowsAndThreshold) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageBW8 image(10, 1);
  const unsigned char px[10] = {0, 255, 127, 128, 0, 0, 0, 200, 99, 130};
  std::memcpy(RowBytes(image, 0), px, 10);
  // Bit depth is checked on each call, then the single strip is cut out of the file; ten pixels
  // are too few to need a second one.
  auto stripOf = [&](short type) {
    TempFile file(".tif");
    EXPECT_EQ(YSaveImage(&image, file.c_str(), type), 0);
    auto f = ReadAll(file.path);
    TiffDir dir = ParseTiff(f);
    EXPECT_EQ(dir.Find(258)->value, 1u);
    return std::vector<unsigned char>(f.begin() + dir.Find(273)->value,
                                      f.begin() + dir.Find(273)->value + dir.Find(279)->value);
  };
  // The first pixel goes to the highest bit. With the default threshold 127 stays black and 128
  // turns white, and the six unused bits of the second byte are zero.
  EXPECT_EQ(stripOf(0), (std::vector<unsigned char>{0x51, 0x40}));  // 0101 0001, 01 (pixels 8, 9)
  // 0x163 has the low byte 99. Pixel 99 itself turns white, so the comparison is "at or above";
  // 127 flips too, which changes 0x51 to 0x71 and 0x40 to 0xC0.
  YSetTiffThreshold(0x100 + 99);                                    // only the low byte counts
  EXPECT_EQ(stripOf(0), (std::vector<unsigned char>{0x71, 0xC0}));
  // Type 3 holds the same two bytes as a PackBits literal, whose header 1 means two bytes.
  EXPECT_EQ(stripOf(3), (std::vector<unsigned char>{1, 0x71, 0xC0}));
}

TEST(ImageFile, BilevelImageTiffPacksItsOwnBits) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YSetTiffThreshold(255);  // must not matter for a bilevel source
  // Thirteen pixels use five bits of the second byte. The writer must clear the other three, so
  // 0xFF becomes 0xF8, while 0x30 has none of them set and passes unchanged.
  YImageBW1 image(13, 2);
  RowBytes(image, 0)[0] = 0xA5;
  RowBytes(image, 0)[1] = 0xFF;  // the three bits past the width are not pixels
  RowBytes(image, 1)[0] = 0x0F;
  RowBytes(image, 1)[1] = 0x30;
  TempFile file(".tif");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 0), 0);
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  // Taking everything up to the end of the file also proves that nothing follows the pixels.
  std::vector<unsigned char> strip(f.begin() + dir.Find(273)->value, f.end());
  EXPECT_EQ(strip, (std::vector<unsigned char>{0xA5, 0xF8, 0x0F, 0x30}));
}

TEST(ImageFile, TextsAndResolution) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(8, 8);
  FillNoise(image, 5);
  image.SetTitle("A title");
  image.SetAuthor("Me");  // short enough to lie in its entry
  image.SetDate("2001:07:10 10:31:10");
  image.SetComment("Comment text");
  image.SetResolution(300.0f, 150.0f, &YUnit_inch);
  TempFile file(".tif");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 1), 0);
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  // Twelve entries as in a file without texts, plus one for each of the four texts.
  ASSERT_EQ(dir.entries.size(), 16u);
  EXPECT_EQ(dir.entries[12].tag, 269u);
  EXPECT_EQ(dir.entries[13].tag, 315u);
  EXPECT_EQ(dir.entries[14].tag, 306u);
  EXPECT_EQ(dir.entries[15].tag, 270u);
  // "Me" and its terminating zero need three bytes and fit in the entry's 4-byte value field. Read
  // as a little-endian number, 'M' is the low byte and 'e' the next.
  EXPECT_EQ(dir.Find(315)->value, 'M' | 'e' << 8);
  EXPECT_EQ(dir.Find(296)->value, 2u);
  YImageBW8 back;
  short ft;
  ASSERT_EQ(YLoadImage(&back, file.c_str(), ft), 0);
  EXPECT_STREQ(back.GetTitle(), "A title");
  EXPECT_STREQ(back.GetAuthor(), "Me");
  EXPECT_STREQ(back.GetDate(), "2001:07:10 10:31:10");
  EXPECT_STREQ(back.GetComment(), "Comment text");
  float x, y;
  YMeasurementUnit* unit;
  back.GetResolution(x, y, unit);
  EXPECT_EQ(unit, &YUnit_inch);
  EXPECT_NEAR(x, 300.0f, 1e-3);
  EXPECT_NEAR(y, 150.0f, 1e-3);
  // Other units go out as centimetres (TIFF) and metres (BMP).
  image.SetResolution(10.0f, 20.0f, &YUnit_mm);
  // 10 pixels a millimetre are 100 a centimetre. The image loaded into still has the inch values,
  // so the load must replace both the numbers and the unit.
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 1), 0);
  ASSERT_EQ(YLoadImage(&back, file.c_str(), ft), 0);
  back.GetResolution(x, y, unit);
  EXPECT_EQ(unit, &YUnit_cm);
  EXPECT_NEAR(x, 100.0f, 1e-2);
  TempFile bmp(".bmp");
  ASSERT_EQ(YSaveImage(&image, bmp.c_str(), 7), 0);
  auto b = ReadAll(bmp.path);
  // BMP stores whole pixels per metre: 10 and 20 a millimetre become 10000 and 20000.
  EXPECT_EQ(Get32(b, 38), 10000u);
  EXPECT_EQ(Get32(b, 42), 20000u);
  ASSERT_EQ(YLoadImage(&back, bmp.c_str(), ft), 0);
  back.GetResolution(x, y, unit);
  EXPECT_EQ(unit, &YUnit_m);
  EXPECT_NEAR(y, 20000.0f, 1e-1);
}

TEST(ImageFile, BmpLayoutAndZeroPadding) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(3, 2);
  RowBytes(image, 0)[0] = 1, RowBytes(image, 0)[1] = 2, RowBytes(image, 0)[2] = 3;
  RowBytes(image, 1)[0] = 4, RowBytes(image, 1)[1] = 5, RowBytes(image, 1)[2] = 6;
  // Index 3 lies past the three pixels, so this write relies on a row pitch of at least 4.
  RowBytes(image, 0)[3] = RowBytes(image, 1)[3] = 0xEE;  // the buffer's own padding
  TempFile file(".bmp");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 7), 0);
  auto f = ReadAll(file.path);
  // Headers of 14 and 40 bytes, a palette of 256 entries of 4 bytes, and two rows of 3 pixels
  // padded to 4 bytes.
  ASSERT_EQ(f.size(), 54u + 1024 + 8);
  EXPECT_EQ(Get32(f, 2), 54u + 1024 + 8);
  EXPECT_EQ(Get32(f, 10), 54u + 1024);
  EXPECT_EQ(Get32(f, 14), 40u);
  EXPECT_EQ(Get32(f, 34), 8u);
  // Palette entry 200 is the grey level 200 (0xC8) in all three colours, with a zero fourth byte.
  EXPECT_EQ(Get32(f, 54 + 4 * 200), 0x00C8C8C8u);
  // Bottom-up rows, zero padding.
  const std::vector<unsigned char> pixels(f.end() - 8, f.end());
  EXPECT_EQ(pixels, (std::vector<unsigned char>{4, 5, 6, 0, 1, 2, 3, 0}));
  YImageC16 c16(1, 1);
  TempFile file16(".bmp");
  ASSERT_EQ(YSaveImage(&c16, file16.c_str(), 8), 0);
  auto g = ReadAll(file16.path);
  // Compression 3 means that colour masks follow the 40-byte header. Without the masks for 5-6-5 a
  // reader would take 16-bit pixels as 5-5-5.
  EXPECT_EQ(Get32(g, 30), 3u);
  EXPECT_EQ(Get32(g, 54), 0xF800u);
  EXPECT_EQ(Get32(g, 58), 0x7E0u);
  EXPECT_EQ(Get32(g, 62), 0x1Fu);
}

TEST(ImageFile, ColourTiffLeavesTheSourceUntouched) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageC24 image(9, 4);
  FillNoise(image, 8);
  YImageC24 copy(9, 4);
  // 27 bytes are the nine pixels of a row without its padding. The writer has to swap red and blue
  // for TIFF, and the copy shows that it does not do so in the caller's buffer.
  for (int y = 0; y < 4; ++y) std::memcpy(RowBytes(copy, y), RowBytes(image, y), 27);
  TempFile file(".tif");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 2), 0);
  EXPECT_EQ(Differences(image, copy), 0);
  // File order is red, green, blue.
  auto f = ReadAll(file.path);
  TiffDir dir = ParseTiff(f);
  const std::uint32_t strip = dir.Find(273)->value;
  EXPECT_EQ(f[strip], RowBytes(image, 0)[2]);
  EXPECT_EQ(f[strip + 2], RowBytes(image, 0)[0]);
}

TEST(ImageFile, JpegQualityAndColourOrder) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageC24 image(64, 64);
  FillSmooth(image);
  TempFile lo(".jpg"), hi(".jpg");
  YSetJpegQuality(10);
  ASSERT_EQ(YSaveImage(&image, lo.c_str(), 11), 0);
  YSetJpegQuality(95);
  ASSERT_EQ(YSaveImage(&image, hi.c_str(), 11), 0);
  EXPECT_LT(ReadAll(lo.path).size(), ReadAll(hi.path).size());
  // A red image stays red.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.SetPixel(YC24(255, 0, 0), x, y);
  // Type 12 leaves the choice to the extension and the image: ".jpg" with a 24-bit image gives
  // type 11, which the load reports.
  ASSERT_EQ(YSaveImage(&image, hi.c_str(), 12 /* by extension */), 0);
  YImageC24 back;
  short ft;
  ASSERT_EQ(YLoadImage(&back, hi.c_str(), ft), 0);
  EXPECT_EQ(ft, 11);
  YC24 p = back.GetPixel(10, 10);
  EXPECT_GT(p.C0(), 240);
  EXPECT_LT(p.C1(), 15);
  EXPECT_LT(p.C2(), 15);
}

// A uniform frame is the most compact a JPEG can be: large black files, at
// low and high quality, grey and colour, load whole.
TEST(ImageFile, UniformLargeJpegLoads) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  TempFile file(".jpg");
  const int side = 8000;
  // YLoadImage is called with the concrete image class, so the type number decides the cast. It
  // must match the object passed in: 10 for YImageBW8, 11 for YImageC24.
  auto check = [&](YGenericROI& back, short type) {
    short ft = -1;
    if (type == 10) {
      ASSERT_EQ(YLoadImage(static_cast<YImageBW8*>(&back), file.c_str(), ft), 0);
    } else {
      ASSERT_EQ(YLoadImage(static_cast<YImageC24*>(&back), file.c_str(), ft), 0);
    }
    EXPECT_EQ(ft, type);
    EXPECT_EQ(back.GetWidth(), side);
    EXPECT_EQ(back.GetHeight(), side);
    const int bytes = RowByteCount(back);
    for (int y : {0, side / 2, side - 1})
      for (int i : {0, bytes / 2, bytes - 1}) EXPECT_LE(RowBytes(back, y)[i], 1) << y << " " << i;
  };
  for (unsigned quality : {50u, 90u}) {
    YSetJpegQuality(quality);
    {
      // The block frees the grey images before the colour pair is made; each colour image takes
      // 192 million bytes for its pixels.
      YImageBW8 black(side, side);
      for (int y = 0; y < side; ++y) std::memset(RowBytes(black, y), 0, side);
      ASSERT_EQ(YSaveImage(&black, file.c_str(), 10), 0);
      YImageBW8 back;
      check(back, 10);
    }
    {
      YImageC24 black(side, side);
      for (int y = 0; y < side; ++y) std::memset(RowBytes(black, y), 0, 3 * side);
      ASSERT_EQ(YSaveImage(&black, file.c_str(), 11), 0);
      YImageC24 back;
      check(back, 11);
    }
  }
}

TEST(ImageFile, SaveTypeChecks) {
  TraceCapture trace;
  YImageBW1 bw1(8, 8);
  YImageBW8 bw8(8, 8);
  YImageBW16 bw16(8, 8);
  YImageC24 c24(8, 8);
  YImageC15 c15(8, 8);
  // Codes 1212, 1213 and 1214 refuse a type of another kind for bilevel, grey and colour images.
  // If the kind fits but the format has no encoder for that depth, the code is 1202 for TIFF, 1203
  // for BMP and 1207 for JPEG.
  struct Case {
    YGenericROI* image;
    short type;
    const char* ext;
    short code;
  } cases[] = {
      {&bw1, 1, ".tif", 1212},
      {&bw1, 10, ".jpg", 1212},
      {&bw1, 12, ".jpg", 1207},
      {&bw8, 2, ".tif", 1213},
      {&bw8, 6, ".bmp", 1213},
      {&bw8, 11, ".jpg", 1213},
      {&bw16, 0, ".tif", 1213},
      {&bw16, 7, ".bmp", 1203},
      {&bw16, 10, ".jpg", 1207},
      {&bw16, 12, ".bmp", 1203},
      {&c24, 1, ".tif", 1214},
      {&c24, 7, ".bmp", 1214},
      {&c15, 2, ".tif", 1202},
      {&c15, 7, ".bmp", 1214},
      {&c15, 11, ".jpg", 1207},
      {&c15, 12, ".tif", 1202},
      // Types no encoder writes, and values outside the enumeration.
      {&bw8, 5, ".tif", 1202},
      {&bw8, 9, ".jpg", 1207},
      {&c24, 13, ".tif", 1009},
      {&c24, -1, ".tif", 1009},
      // Extensions are compared exactly.
      {&bw8, 12, ".TIF", 1109},
      {&bw8, 12, ".tiff", 1109},
      {&bw8, 12, "", 1109},
  };
  for (const auto& c : cases) {
    TempFile file(c.ext);
    // Emptied for each case, so that the count below proves one message box per refusal.
    trace.boxes.clear();
    short r;
    // The generic pointer does not tell YSaveImage the pixel type, so the switch goes back to the
    // typed object.
    switch (c.image->GetType()) {
      case Y_IMAGE_BW1: r = YSaveImage(&bw1, file.c_str(), c.type); break;
      case Y_IMAGE_BW8: r = YSaveImage(&bw8, file.c_str(), c.type); break;
      case Y_IMAGE_BW16: r = YSaveImage(&bw16, file.c_str(), c.type); break;
      case Y_IMAGE_C24: r = YSaveImage(&c24, file.c_str(), c.type); break;
      default: r = YSaveImage(&c15, file.c_str(), c.type); break;
    }
    EXPECT_EQ(r, c.code) << "type " << c.type << " ext " << c.ext << " image " << c.image->GetType();
    // This holds only if the checks run before the file is opened for writing.
    EXPECT_FALSE(Exists(file.path)) << "no file may be created";
    ASSERT_EQ(trace.boxes.size(), 1u);
  }
  // The last table row uses a YImageBW8, hence this function name. A new last row of another image
  // class needs another text here.
  EXPECT_NE(trace.boxes[0].find("Function: YROIBW8::Save"), std::string::npos);
}

TEST(ImageFile, SaveWithoutPixelsOrPathFails) {
  TraceCapture trace;
  YImageBW8 empty;
  TempFile file(".tif");
  EXPECT_EQ(YSaveImage(&empty, file.c_str(), 1), 1400);
  EXPECT_FALSE(Exists(file.path));
  YImageBW8 image(4, 4);
  EXPECT_EQ(YSaveImage(&image, "/nonexistent-dir/x.tif", 1), 1102);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[1], "Function: YROIBW8::Save\n" + std::string(YGetErrorText(1102)));
}

TEST(ImageFile, FullDiskIsAFailure) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TraceCapture trace(Y_TRACE_SILENT);
  YImageC24 image(300, 300);
  FillNoise(image, 9);
  // Opening /dev/full succeeds and writing to it fails, so the error must come from a write or
  // flush and not from the open, which would give 1102. JPEG reports its own code, 1216.
  EXPECT_EQ(YSaveImage(&image, "/dev/full", 2), 1104);
  EXPECT_EQ(YSaveImage(&image, "/dev/full", 8), 1104);
  EXPECT_EQ(YSaveImage(&image, "/dev/full", 11), 1216);
}

TEST(ImageFile, LoadChecksAndSizes) {
  TraceCapture trace;
  YImageBW8 image(64, 48);
  FillNoise(image, 10);
  TempFile file(".bmp");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 7), 0);
  // A region of another size is refused and left untouched.
  YImageBW8 parent(40, 40);
  FillNoise(parent, 11);
  YImageBW8 before(40, 40);
  for (int y = 0; y < 40; ++y) std::memcpy(RowBytes(before, y), RowBytes(parent, y), 40);
  YROIBW8 roi(&parent, 2, 2, 32, 24);
  short ft = 99;
  // The file is 64 x 48 and the region 32 x 24. The type is known from the file before the size is
  // compared, so ft changes from 99 to 7 although the load fails.
  EXPECT_EQ(YLoadImage(&roi, file.c_str(), ft), 1403);
  EXPECT_EQ(Differences(parent, before), 0);
  EXPECT_EQ(ft, 7);
  // An image is resized to the file.
  YImageBW8 small(3, 3);
  EXPECT_EQ(YLoadImage(&small, file.c_str(), ft), 0);
  EXPECT_EQ(small.GetWidth(), 64);
  // A failed open leaves the file type alone.
  ft = 42;
  EXPECT_EQ(YLoadImage(&small, "/nonexistent-dir/x.bmp", ft), 1102);
  EXPECT_EQ(ft, 42);
  // Kind mismatches.
  YImageC24 colour;
  EXPECT_EQ(YLoadImage(&colour, file.c_str(), ft), 1210);
  YImageBW1 bilevel;
  EXPECT_EQ(YLoadImage(&bilevel, file.c_str(), ft), 1208);
  ASSERT_GE(trace.boxes.size(), 4u);
  EXPECT_EQ(trace.boxes.back(), "Function: YROIBW1::Load\n" + std::string(YGetErrorText(1208)));
}

TEST(ImageFile, MembersForwardToTheReaderAndWriter) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(16, 16);
  FillNoise(image, 12);
  TempFile file(".tif");
  image.Save(file.c_str(), Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);
  EXPECT_EQ(YGetError(), 0);
  YImageBW8 back;
  EXPECT_EQ(back.Load(file.c_str()), Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);
  EXPECT_EQ(Differences(image, back), 0);
  YImageC15 c15(4, 4);
  // The member refuses this image with 1418, while YSaveImage writes a YImageC15 as type 8 in the
  // round trips.
  c15.Save(file.c_str(), Y_FILE_FORMAT_COLOR_BMP);
  EXPECT_EQ(YGetError(), 1418);
}

// Colour files read into the 16-bit colour types are converted.
TEST(ImageFile, ColourFilesIntoSixteenBitColour) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageC24 image(5, 2);
  image.SetPixel(YC24(255, 0, 0), 0, 0);
  image.SetPixel(YC24(0, 255, 0), 1, 0);
  image.SetPixel(YC24(0, 0, 255), 2, 0);
  image.SetPixel(YC24(255, 255, 255), 3, 0);
  image.SetPixel(YC24(8, 16, 24), 4, 0);
  for (int x = 0; x < 5; ++x) image.SetPixel(YC24(0, 0, 0), x, 1);
  // TIFF and BMP store the colours in opposite order, so both must lead to the same 16-bit values.
  for (short type : {2, 8}) {
    TempFile file(ExtensionOf(type));
    ASSERT_EQ(YSaveImage(&image, file.c_str(), type), 0);
    YImageC15 c15;
    YImageC16 c16;
    short ft;
    ASSERT_EQ(YLoadImage(&c15, file.c_str(), ft), 0);
    ASSERT_EQ(YLoadImage(&c16, file.c_str(), ft), 0);
    EXPECT_EQ(c15.GetPixel(0, 0).value, 0x7C00);
    EXPECT_EQ(c15.GetPixel(1, 0).value, 0x03E0);
    EXPECT_EQ(c15.GetPixel(2, 0).value, 0x001F);
    EXPECT_EQ(c16.GetPixel(3, 0).value, 0xFFFF);
    // Low bits are dropped: 8 >> 3 = 1, 16 >> 2 = 4 because green has six bits, and 24 >> 3 = 3.
    EXPECT_EQ(c16.GetPixel(4, 0).value, (1 << 11) | (4 << 5) | 3);
  }
  // And 16-bit BMP files widen into C24.
  YImageC16 c16(1, 1);
  c16.SetPixel(YC16{0xF800}, 0, 0);
  TempFile file(".bmp");
  ASSERT_EQ(YSaveImage(&c16, file.c_str(), 8), 0);
  YImageC24 back;
  short ft;
  ASSERT_EQ(YLoadImage(&back, file.c_str(), ft), 0);
  // Full 5-bit red, 31, must widen to 255; a plain shift by three would give 248.
  EXPECT_EQ(back.GetPixel(0, 0), YC24(255, 0, 0));
}

}  // namespace

#include "files/YImageFile_internal.h"

namespace {

using namespace lumarix::files;

// Describes the pixels by address and pitch without copying them, so the image must outlive the
// result.
SaveSource SourceOf(YImageC24& image) {
  SaveSource s;
  s.kind = PixelKind::C24;
  s.width = image.GetWidth();
  s.height = image.GetHeight();
  s.rowPitch = image.GetRowPitch();
  s.origin = RowBytes(image, 0);
  return s;
}

TEST(ImageFileSeam, WritesAndReadsThroughMemoryStreams) {
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageC24 image(300, 200);
  FillNoise(image, 13);
  // A full disk while the encoder empties its buffer, and at the end.
  for (std::size_t limit : {std::size_t{5000}, std::size_t{0}}) {
    MemoryStream full(limit);
    // The outcome is read through YGetError, so an error left by the previous round has to be
    // cleared first.
    YOk();
    WriteImage(full, SourceOf(image), 11);
    EXPECT_EQ(YGetError(), 1216) << limit;
  }
  MemoryStream small(100);
  YOk();
  WriteImage(small, SourceOf(image), 2);
  EXPECT_EQ(YGetError(), 1104);
  // The same bytes through the seam as through a file.
  for (short type : {2, 8, 11}) {
    MemoryStream out;
    YOk();
    WriteImage(out, SourceOf(image), type);
    ASSERT_EQ(YGetError(), 0);
    TempFile file(type == 2 ? ".tif" : type == 8 ? ".bmp" : ".jpg");
    ASSERT_EQ(YSaveImage(&image, file.c_str(), type), 0);
    // Equal bytes mean that the output depends on the pixels and writer settings, not on the kind
    // of stream.
    EXPECT_EQ(out.Bytes(), ReadAll(file.path)) << type;
    MemoryStream in(out.Bytes().data(), out.Bytes().size());
    YImageC24 back;
    short ft = -1;
    ASSERT_EQ(LoadFromStream(in, &back, PixelKind::C24, ft, "test"), 0);
    EXPECT_EQ(ft, type);
    if (type != 11) {
      EXPECT_EQ(Differences(image, back), 0);
    }
  }
}

}  // namespace
