// Hostile and unusual files: truncations at every boundary, sizes and
// counts larger than the file, offsets past its end, PackBits overruns,
// byte orders and the kinds of file each destination refuses. A failed
// read never writes outside the destination, and a file that declares more
// pixels than it holds is refused before the destination is resized.
#include <cstring>

#include "TraceCapture.h"
#include "files/YImageFile_internal.h"
#include "files/YStream_internal.h"
#include "imagefile_helpers.h"

using namespace imagefile_test;

namespace {

// Goes through a real file so that the public YLoadImage is tested, and returns its code, 0 on
// success. fileType is passed through by reference: a caller that presets it can see whether the
// load wrote to it.
template <class Img>
short LoadBytes(const std::vector<unsigned char>& bytes, Img& dst, short& fileType) {
  TempFile file(".bin");
  WriteAll(file.path, bytes);
  return YLoadImage(&dst, file.c_str(), fileType);
}
// For checks that need the code alone: the destination is a new, empty image and the file type is
// dropped. Img appears in no parameter, so callers must name it, as in
// LoadBytes<YImageBW8>(bytes).
template <class Img>
short LoadBytes(const std::vector<unsigned char>& bytes) {
  Img dst;
  short ft = -1;
  return LoadBytes(bytes, dst, ft);
}

// A grey TIFF of w x h with the given pixel bytes, one strip.
std::vector<unsigned char> GreyTiff(bool big, std::uint32_t w, std::uint32_t h, const std::vector<unsigned char>& px,
                                    unsigned bits = 8, unsigned compression = 1, std::vector<Entry> extra = {}) {
  // TIFF tags: 256 width, 257 height, 258 bits per sample, 259 compression, 262 photometric (1
  // means zero is black). Type 4 is a 32-bit value, type 3 a 16-bit one.
  std::vector<Entry> e = {{256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 1, bits}, {259, 3, 1, compression}, {262, 3, 1, 1}};
  e.insert(e.end(), extra.begin(), extra.end());
  // The pixel bytes follow the directory, so its final length must be known now: the two strip
  // entries still to be added are counted in. Without extras that is 7 entries and an offset of 14
  // + 84 = 98.
  const std::uint32_t data = TiffDataStart(e.size() + 2);
  e.push_back({273, 4, 1, data});
  // The byte count is what px really holds, whatever w and h claim. That gap is what the size
  // tests rely on.
  e.push_back({279, 4, 1, static_cast<std::uint32_t>(px.size())});
  return MakeTiff(big, e, px);
}

// A BMP file: headers, a zeroed colour table for 1 and 8 bits, then `after`
// (the 12 mask bytes first when compression is 3, then the pixel rows).
std::vector<unsigned char> Bmp(int width, int height, unsigned bitCount, unsigned compression,
                               const std::vector<unsigned char>& after, unsigned headerSize = 40,
                               std::int32_t ppm = 0) {
  Bytes b;
  // Colour table entries take 4 bytes: 256 of them for 8 bits, 2 for 1 bit, none for the other
  // depths.
  const std::uint32_t table = bitCount == 8 ? 1024 : bitCount == 1 ? 8 : 0;
  // Where the pixel rows start. For 8 bits and a 40-byte header that is 14 + 40 + 1024 = 1078.
  const std::uint32_t offset = 14 + headerSize + table + (compression == 3 ? 12 : 0);
  b.str("BM").u32(0).u16(0).u16(0).u32(offset);
  // The casts let negative sizes through as their two's complement bits; a negative height is how
  // a BMP says that its rows run top-down.
  b.u32(headerSize).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bitCount);
  b.u32(compression).u32(0).u32(static_cast<std::uint32_t>(ppm)).u32(static_cast<std::uint32_t>(ppm)).u32(0).u32(0);
  // Zero-fills headers longer than 40 bytes. The subtraction is unsigned, so headerSize must not
  // be below 40.
  b.fill(headerSize - 40, 0);
  if (compression != 3) b.fill(table, 0);
  b.b.insert(b.b.end(), after.begin(), after.end());
  return b.b;
}

TEST(ImageFileHostile, TruncationsAtEveryLength) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Its destructor puts the strip size changed on the next line back to 8192, also when an ASSERT
  // ends the test early, so later tests start from the defaults.
  WriterDefaults defaults;
  YSetTiffStripSize(64);
  YImageBW8 grey(19, 17);
  FillNoise(grey, 1);
  YImageC24 colour(19, 17);
  FillSmooth(colour);
  YImageBW1 bits(19, 17);
  FillNoise(bits, 2);
  struct Source {
    std::string ext;
    short type;
    YGenericROI* image;
  } sources[] = {{".tif", 1, &grey},   {".tif", 4, &grey},    {".tif", 3, &grey},
                 {".tif", 2, &colour}, {".bmp", 7, &grey},    {".bmp", 8, &colour},
                 {".bmp", 6, &bits},   {".jpg", 11, &colour}, {".jpg", 10, &grey}};
  for (const auto& s : sources) {
    TempFile file(s.ext);
    // The table holds base pointers, so the pointer is compared to find the concrete image again
    // and call YSaveImage with its own type.
    short r = s.image == &grey   ? YSaveImage(&grey, file.c_str(), s.type)
              : s.image == &bits ? YSaveImage(&bits, file.c_str(), s.type)
                                 : YSaveImage(&colour, file.c_str(), s.type);
    ASSERT_EQ(r, 0);
    const auto whole = ReadAll(file.path);
    // Runs over every proper prefix, from the empty file to one byte short. The complete file is
    // left out, so success is the exception here.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(n));
      short code;
      short ft = -1;
      // The destination has to suit the file's kind. Otherwise a load could fail because of the
      // kind and hide the code that the truncation gives.
      if (s.image == &colour) {
        YImageC24 dst;
        code = LoadBytes(cut, dst, ft);
        if (code == 0) {
          EXPECT_EQ(dst.GetWidth(), 19);
        }
      } else if (s.image == &bits) {
        YImageBW1 dst;
        code = LoadBytes(cut, dst, ft);
      } else {
        YImageBW8 dst;
        code = LoadBytes(cut, dst, ft);
      }
      // The padding of a BMP's last row is never read; every other cut
      // fails (a JPEG's inside its headers with the decoder's own 1215).
      const bool jpeg = s.ext == ".jpg";
      // Unpadded bytes in a BMP row of 19 pixels: 3 for 1 bit, 19 for 8 bits, 57 for 24 bits. The
      // result matters for BMP alone, as the next line tests the extension first.
      const std::size_t rowBytes = (19 * (s.type == 6 ? 1 : s.type == 7 ? 8 : 24) + 7) / 8;
      // Rows are padded to 4 bytes, so 3 and 19 leave 1 byte of padding and 57 leaves 3. A cut
      // that removes nothing but those last bytes may still load.
      const bool onlyPadding = s.ext == ".bmp" && n >= whole.size() - ((4 - rowBytes % 4) % 4);
      EXPECT_TRUE(code == 1103 || code == 1105 || (jpeg && code == 1215) || (onlyPadding && code == 0))
          << s.ext << " type " << s.type << " cut at " << n << " gave " << code;
    }
  }
}

TEST(ImageFileHostile, TiffSizesBeyondTheFile) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Exactly the pixels of a 4 x 4 image at 8 bits, so cases that declare 4 x 4 fail, or load, for
  // the reason in their name and not for missing pixels.
  std::vector<unsigned char> px(16, 7);
  // The sizes are chosen against the 16 bytes of px. 30000 x 30000 needs 900 million. PackBits
  // turns two bytes into at most 128, so 16 bytes give at most 1024, far below 20000 x 20000. A
  // text that lies past the end is tolerated and the load returns 0, while such a resolution fails
  // with 1103.
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    short code;
  } cases[] = {
      {"huge width", GreyTiff(false, 0xFFFFFFFF, 4, px), 1202},
      {"huge height", GreyTiff(false, 4, 0x7FFFFFFF, px), 1202},
      {"more pixels than the file holds", GreyTiff(false, 30000, 30000, px), 1103},
      {"PackBits cannot expand that far", GreyTiff(false, 20000, 20000, px, 8, 32773), 1103},
      {"zero width", GreyTiff(false, 0, 4, px), 1105},
      {"directory past the end",
       [] {
         auto f = GreyTiff(false, 4, 4, std::vector<unsigned char>(16, 1));
         // Byte 4 is the low byte of the directory offset. It goes from 8 to 240, past the end of
         // this 114-byte file.
         f[4] = 0xF0;
         return f;
       }(),
       1103},
      {"entry count past the end",
       [] {
         auto f = GreyTiff(false, 4, 4, std::vector<unsigned char>(16, 1));
         // Bytes 8 and 9 are the entry count at the start of the directory. 65535 entries of 12
         // bytes would need 786420 bytes.
         f[8] = 0xFF;
         f[9] = 0xFF;
         return f;
       }(),
       1103},
      {"strip past the end",
       MakeTiff(false,
                {{256, 4, 1, 4}, {257, 4, 1, 4}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, 100000}, {279, 4, 1, 16}},
                px),
       1103},
      {"strip byte count past the end",
       MakeTiff(false,
                {{256, 4, 1, 4},
                 {257, 4, 1, 4},
                 {258, 3, 1, 8},
                 {262, 3, 1, 1},
                 {273, 4, 1, TiffDataStart(6)},
                 {279, 4, 1, 0x7FFFFFF0}},
                px),
       1103},
      {"strip arrays past the end",
       MakeTiff(false,
                {{256, 4, 1, 4},
                 {257, 4, 1, 4},
                 {258, 3, 1, 8},
                 {262, 3, 1, 1},
                 {273, 4, 0x40000000, 8},
                 {279, 4, 0x40000000, 8}},
                px),
       1103},
      {"fewer byte counts than strips",
       MakeTiff(false,
                {{256, 4, 1, 4},
                 {257, 4, 1, 4},
                 {258, 3, 1, 8},
                 {262, 3, 1, 1},
                 {273, 3, 2, (TiffDataStart(6)) | (TiffDataStart(6) + 8) << 16},
                 {279, 4, 1, 8}},
                px),
       1103},
      {"text past the end", GreyTiff(false, 4, 4, px, 8, 1, {{269, 2, 0x7FFFFFFF, 12}}), 0},
      {"resolution past the end", GreyTiff(false, 4, 4, px, 8, 1, {{282, 5, 1, 0xFFFFFF00}}), 1103},
      {"magic 43",
       [] {
         auto f = GreyTiff(false, 4, 4, std::vector<unsigned char>(16, 1));
         // Byte 2 holds the TIFF magic number 42.
         f[2] = 43;
         return f;
       }(),
       1105},
      {"LZW", GreyTiff(false, 4, 4, px, 8, 5), 1202},
      {"4 bits", GreyTiff(false, 4, 4, px, 4), 1202},
      {"reduced-resolution subfile", GreyTiff(false, 4, 4, px, 8, 1, {{254, 4, 1, 1}}), 1202},
      {"planar", GreyTiff(false, 4, 4, px, 8, 1, {{284, 3, 1, 2}}), 1202},
  };
  for (const auto& c : cases) {
    YImageBW8 dst(5, 5);
    short ft = -1;
    EXPECT_EQ(LoadBytes(c.file, dst, ft), c.code) << c.name;
    // The one case that loads takes the file's size, so the check for an unchanged width applies
    // to failures.
    if (c.code) {
      EXPECT_EQ(dst.GetWidth(), 5) << c.name << ": the destination keeps its size";
    }
  }
}

// Strips that end before the last declared row: refused with 1103 before
// the destination is touched (size and pixels as they were).
TEST(ImageFileHostile, TiffStripsShorterThanTheImageAreRefused) {
  TraceCapture trace(Y_TRACE_SILENT);
  const std::vector<unsigned char> eight(8, 7);
  // What the rows need against what the strip gives: 16 bytes against 8, 8 against 6, 6 against 2
  // (9 bilevel pixels take 2 bytes a row) and, for 16 bits, 8 against 4. In the PackBits case 0xF9
  // is -7, a repeat of 8, where 12 pixels are declared.
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
  } cases[] = {
      {"8-bit, two of four rows", GreyTiff(false, 4, 4, eight)},
      {"8-bit, a row and a half", GreyTiff(false, 4, 2, std::vector<unsigned char>(6, 7))},
      {"bilevel, one of three rows", GreyTiff(false, 9, 3, {0xFF, 0x80}, 1)},
      {"PackBits, eight of twelve bytes", GreyTiff(false, 4, 3, {0xF9, 7}, 8, 32773)},
      {"16-bit, one of two rows", GreyTiff(false, 2, 2, {1, 2, 3, 4}, 16)},
  };
  for (const auto& c : cases) {
    YImageBW8 dst(5, 5);
    // A known pattern, so that a row written before the refusal would be noticed below.
    testsupport::Fill(dst, [](int x, int y) { return 3 * x + y; });
    YImageBW16 deep(5, 5);
    short ft = -1;
    // A 16-bit file is refused by a BW8 image for its kind, so it needs the BW16 destination. The
    // choice hangs on the case name starting with "16-bit"; keep that prefix when renaming.
    const bool sixteen = std::string(c.name).rfind("16-bit", 0) == 0;
    EXPECT_EQ(sixteen ? LoadBytes(c.file, deep, ft) : LoadBytes(c.file, dst, ft), 1103) << c.name;
    EXPECT_EQ(sixteen ? deep.GetWidth() : dst.GetWidth(), 5) << c.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(dst.GetPixel(x, y), 3 * x + y) << c.name;
  }
  // Strips that together hold every row still load.
  auto two = MakeTiff(false,
                      {{256, 4, 1, 2},
                       {257, 4, 1, 2},
                       {258, 3, 1, 8},
                       {262, 3, 1, 1},
                       {273, 3, 2, TiffDataStart(6) | (TiffDataStart(6) + 2) << 16},
                       {279, 3, 2, 2 | 2 << 16}},
                      {1, 2, 3, 4});
  // Both strip arrays fit in their entries as two 16-bit values, the first in the low half:
  // offsets 86 and 88, 2 bytes each. Pixel (1, 1) is therefore the last byte of the second strip.
  YImageBW8 dst;
  short ft;
  ASSERT_EQ(LoadBytes(two, dst, ft), 0);
  EXPECT_EQ(dst.GetPixel(1, 1), 4);
}

// A stream that counts the bytes the reader asks for.
class CountingStream final : public lumarix::files::Stream {
 public:
  explicit CountingStream(const std::vector<unsigned char>& bytes) : inner_(bytes.data(), bytes.size()) {}
  std::size_t Read(void* buffer, std::size_t size, std::size_t count) override {
    // Counts what was requested, not what was delivered, so a request that runs past the end
    // counts in full.
    read += size * count;
    return inner_.Read(buffer, size, count);
  }
  std::size_t Write(const void* b, std::size_t size, std::size_t count) override {
    return inner_.Write(b, size, count);
  }
  // Seeks are passed on without counting; jumping about in the file costs nothing in this measure.
  int Seek(std::int64_t offset, int origin) override { return inner_.Seek(offset, origin); }
  std::int64_t Tell() override { return inner_.Tell(); }
  int PutByte(int byte) override { return inner_.PutByte(byte); }
  int Flush() override { return inner_.Flush(); }
  int Error() override { return inner_.Error(); }
  std::size_t read = 0;

 private:
  lumarix::files::MemoryStream inner_;
};

// Many entries sharing one long text: each text is read once, so the reading
// stays in proportion to the file, and the last entry of a tag decides.
TEST(ImageFileHostile, RepeatedTiffTextsAreReadOnce) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Read once per entry, the shared text would cost 2000 * 4000 = 8 million bytes, while the file
  // itself is about 28000 bytes long.
  constexpr std::uint32_t kEntries = 2000, kText = 4000;
  std::vector<Entry> e = {{256, 4, 1, 2}, {257, 4, 1, 1}, {258, 3, 1, 8}, {262, 3, 1, 1}};
  // Six entries besides the texts: the four already in the list and the two strip entries added
  // next.
  const std::uint32_t data = TiffDataStart(kEntries + 6);
  e.push_back({273, 4, 1, data});
  e.push_back({279, 4, 1, 2});
  const std::uint32_t text = data + 2;
  // Stops one short of kEntries, so 1999 entries point to the shared text. The one added after the
  // loop points to a different text just behind it.
  for (std::uint32_t i = 0; i + 1 < kEntries; ++i) e.push_back({269, 2, kText, text});
  e.push_back({269, 2, 6, text + kText});
  std::vector<unsigned char> tail = {9, 8};
  // After the two pixel bytes come 4000 letters without a terminating zero, which the entry's
  // count alone delimits.
  tail.resize(2 + kText, 'a');
  for (unsigned char ch : {'l', 'a', 's', 't', '\0', '\0'}) tail.push_back(ch);
  const auto file = MakeTiff(false, e, tail);

  CountingStream stream(file);
  YImageBW8 dst;
  short ft = -1;
  // Enters below the public loader, because the test has to supply its own stream to count the
  // reads.
  EXPECT_EQ(lumarix::files::LoadFromStream(stream, &dst, lumarix::files::PixelKind::BW8, ft, "test"), 0);
  EXPECT_STREQ(dst.GetTitle(), "last");
  EXPECT_EQ(dst.GetPixel(1, 0), 8);
  // Leaves room for reading parts of the file more than once, but at about 84000 bytes it is far
  // below the cost of repeated texts.
  EXPECT_LE(stream.read, 3 * file.size());
}

TEST(ImageFileHostile, PackBitsStaysInsideTheImage) {
  TraceCapture trace(Y_TRACE_SILENT);
  // A repeat of 128 into a 4 x 2 image, then a literal cut short by the
  // strip's end, then a no-op.
  const std::vector<unsigned char> runs = {0x81, 7};
  // 0x81 is -127 as a signed byte and means 1 + 127 = 128 copies of 7. The image takes 8 of them
  // and the rest must be dropped.
  YImageBW8 dst;
  short ft;
  ASSERT_EQ(LoadBytes(GreyTiff(false, 4, 2, runs, 8, 32773), dst, ft), 0);
  EXPECT_EQ(ft, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, y), 7);
  // Runs flow on from row to row; a literal longer than the strip gives
  // what the strip holds.
  const std::vector<unsigned char> flow = {0xFD, 1, 0x80, 9, 2, 3, 4};
  // 0xFD is -3, so four 1s fill row 0 and the first pixel of row 1. 0x80 does nothing. 9 announces
  // ten literal bytes but three are left: 2 and 3 complete the image and 4 is surplus.
  ASSERT_EQ(LoadBytes(GreyTiff(false, 3, 2, flow, 8, 32773), dst, ft), 0);
  EXPECT_EQ(dst.GetPixel(0, 0), 1);
  EXPECT_EQ(dst.GetPixel(2, 0), 1);
  EXPECT_EQ(dst.GetPixel(0, 1), 1);
  EXPECT_EQ(dst.GetPixel(1, 1), 2);
  EXPECT_EQ(dst.GetPixel(2, 1), 3);
  // Bilevel PackBits: pixels of a row stop at the width.
  const std::vector<unsigned char> bilevel = {0xFF, 0xA0};  // two bytes 1010 0000
  // 0xFF is -1, two copies of 0xA0, one byte for each row. The top three bits 1, 0, 1 become 255,
  // 0, 255 in a BW8 image, and the other five bits are not pixels.
  ASSERT_EQ(LoadBytes(GreyTiff(false, 3, 2, bilevel, 1, 32773), dst, ft), 0);
  EXPECT_EQ(ft, 3);
  EXPECT_EQ(dst.GetPixel(0, 0), 255);
  EXPECT_EQ(dst.GetPixel(1, 0), 0);
  EXPECT_EQ(dst.GetPixel(2, 0), 255);
  EXPECT_EQ(dst.GetPixel(0, 1), 255);
}

TEST(ImageFileHostile, TiffByteOrderAndInlineValues) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Big-endian 16-bit samples come out as numbers, not swapped bytes.
  const std::vector<unsigned char> be = {0x12, 0x34, 0xAB, 0xCD};
  YImageBW16 deep;
  short ft;
  // In the file the high byte comes first: 12 34 has to read as 0x1234 whatever the machine's own
  // byte order is.
  ASSERT_EQ(LoadBytes(GreyTiff(true, 2, 1, be, 16), deep, ft), 0);
  EXPECT_EQ(ft, 1);
  EXPECT_EQ(deep.GetPixel(0, 0), 0x1234);
  EXPECT_EQ(deep.GetPixel(1, 0), 0xABCD);
  // 16-bit PackBits decodes the same way.
  const std::vector<unsigned char> packed = {3, 0x12, 0x34, 0xAB, 0xCD};
  // The leading 3 announces four literal bytes, which are both samples. Packing works on bytes, so
  // the samples are put in order after unpacking.
  ASSERT_EQ(LoadBytes(GreyTiff(true, 2, 1, packed, 16, 32773), deep, ft), 0);
  EXPECT_EQ(ft, 1);
  EXPECT_EQ(deep.GetPixel(1, 0), 0xABCD);
  // Texts of up to four bytes lie in the entry; a zero denominator makes a
  // resolution absent.
  const std::uint32_t data = TiffDataStart(9);
  Bytes tail;
  // Four pixel bytes, then two fractions: 300/0 at data + 4 for the horizontal resolution and
  // 300/1 at data + 12 for the vertical one.
  tail.u8(5).u8(6).u8(7).u8(8).u32(300).u32(0).u32(300).u32(1);
  std::vector<unsigned char> f = MakeTiff(false,
                                          {{256, 4, 1, 2},
                                           {257, 4, 1, 2},
                                           {258, 3, 1, 8},
                                           {262, 3, 1, 1},
                                           {269, 2, 3, 'a' | 'b' << 8},
                                           {273, 4, 1, data},
                                           {279, 4, 1, 4},
                                           {282, 5, 1, data + 4},
                                           {283, 5, 1, data + 12}},
                                          tail.b);
  YImageBW8 grey;
  ASSERT_EQ(LoadBytes(f, grey, ft), 0);
  // The entry says three bytes, 'a', 'b' and a zero, and they sit in the value field itself, low
  // byte first.
  EXPECT_STREQ(grey.GetTitle(), "ab");
  EXPECT_EQ(grey.GetPixel(1, 1), 8);
  float x, y;
  YMeasurementUnit* unit;
  grey.GetResolution(x, y, unit);
  // One unusable axis is enough to drop the unit, although the vertical value 300/1 is valid.
  EXPECT_EQ(unit, &YUnitNone);
  EXPECT_FLOAT_EQ(x, 1.0f);
  // Without StripByteCounts an uncompressed single strip covers the image.
  ASSERT_EQ(
      LoadBytes(
          MakeTiff(false,
                   {{256, 4, 1, 2}, {257, 4, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, TiffDataStart(5)}},
                   {1, 2, 3, 4}),
          grey, ft),
      0);
  // The strip has no declared length here, so the reader must derive 2 x 2 = 4 bytes from the
  // size. Pixel (0, 1) is the third of them.
  EXPECT_EQ(grey.GetPixel(0, 1), 3);
}

TEST(ImageFileHostile, TiffTextsAreSetBeforeTheChecks) {
  TraceCapture trace(Y_TRACE_SILENT);
  // Eight entries put the text at 14 + 96 = 110. The strip offset names the same place, which does
  // not matter because the compression is refused before pixels are needed.
  const std::uint32_t data = TiffDataStart(8);
  Bytes tail;
  tail.str("Refused file").u8(0);
  auto f = MakeTiff(false,
                    {{256, 4, 1, 2},
                     {257, 4, 1, 2},
                     {258, 3, 1, 8},
                     {259, 3, 1, 5},
                     {262, 3, 1, 1},
                     {270, 2, 13, data},
                     {273, 4, 1, data},
                     {279, 4, 1, 4}},
                    tail.b);
  YImageBW8 dst(3, 3);
  short ft;
  // The load fails because of compression 5, yet the comment has been replaced by then while the
  // size has not. A failed load can therefore still change an image's texts.
  EXPECT_EQ(LoadBytes(f, dst, ft), 1202);
  EXPECT_STREQ(dst.GetComment(), "Refused file");
  EXPECT_EQ(dst.GetWidth(), 3);
}

TEST(ImageFileHostile, TiffKindsPerDestination) {
  TraceCapture trace(Y_TRACE_SILENT);
  const auto grey8 = GreyTiff(false, 2, 2, {1, 2, 3, 4});
  const auto grey16 = GreyTiff(false, 2, 1, {1, 2, 3, 4}, 16);
  const auto bilevel = GreyTiff(false, 2, 2, {0x80, 0x40}, 1);
  const std::uint32_t data = TiffDataStart(7);
  // Colour takes two more facts than grey: photometric 2 and, in tag 277, three samples per pixel.
  // The tail is one pixel.
  const auto rgb = MakeTiff(false,
                            {{256, 4, 1, 1},
                             {257, 4, 1, 1},
                             {258, 3, 1, 8},
                             {262, 3, 1, 2},
                             {273, 4, 1, data},
                             {277, 3, 1, 3},
                             {279, 4, 1, 3}},
                            {10, 20, 30});
  // The code depends on the file's kind and the destination together: the RGB file gives 1209 for
  // BW8 but 1202 for BW16 and BW1. Changing the order of the reader's checks could change these
  // codes.
  EXPECT_EQ(LoadBytes<YImageBW16>(grey8), 1209);
  EXPECT_EQ(LoadBytes<YImageBW1>(grey8), 1209);
  EXPECT_EQ(LoadBytes<YImageC24>(grey8), 1210);
  EXPECT_EQ(LoadBytes<YImageBW8>(grey16), 1202);
  EXPECT_EQ(LoadBytes<YImageBW16>(bilevel), 1208);
  EXPECT_EQ(LoadBytes<YImageBW8>(rgb), 1209);
  EXPECT_EQ(LoadBytes<YImageBW16>(rgb), 1202);
  EXPECT_EQ(LoadBytes<YImageBW1>(rgb), 1202);
  // A bilevel file into a bilevel image keeps its bits packed.
  YImageBW1 packed;
  short ft;
  ASSERT_EQ(LoadBytes(bilevel, packed, ft), 0);
  // Row 0 is 0x80, bits 1 and 0; row 1 is 0x40, bits 0 and 1. A set bit reads as 1 here, where a
  // BW8 destination would give 255.
  EXPECT_EQ(packed.GetPixel(0, 0), 1);
  EXPECT_EQ(packed.GetPixel(1, 0), 0);
  EXPECT_EQ(packed.GetPixel(1, 1), 1);
  YImageC24 colour;
  ASSERT_EQ(LoadBytes(rgb, colour, ft), 0);
  EXPECT_EQ(colour.GetPixel(0, 0), YC24(10, 20, 30));
}

TEST(ImageFileHostile, BmpHeadersAndSizes) {
  TraceCapture trace(Y_TRACE_SILENT);
  const std::vector<unsigned char> row = {1, 2, 3, 0, 4, 5, 6, 0};  // 3 x 2, 8-bit, padded
  const std::vector<unsigned char> grey = row;
  // INT32_MIN is singled out because its positive counterpart does not fit in 32 bits. 100000 rows
  // of 4 bytes are an acceptable size with too little data, hence 1103 and not 1203. The odd masks
  // 0xF000, 0x0F00 and 0x000F give each colour four bits, which is neither 5-5-5 nor 5-6-5.
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    short code;
  } cases[] = {
      {"header 108", Bmp(3, 2, 8, 0, grey, 108), 1203},
      {"header 124", Bmp(3, 2, 8, 0, grey, 124), 1203},
      {"32 bits", Bmp(3, 2, 32, 0, grey), 1203},
      {"4 bits", Bmp(3, 2, 4, 0, grey), 1203},
      {"run-length", Bmp(3, 2, 8, 1, grey), 1203},
      {"negative width", Bmp(-3, 2, 8, 0, grey), 1203},
      {"most negative height", Bmp(3, INT32_MIN, 8, 0, grey), 1203},
      {"more rows than the file", Bmp(3, 100000, 8, 0, grey), 1103},
      {"huge", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 8, 0, grey), 1203},
      {"odd 16-bit masks", Bmp(1, 1, 16, 3, {0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0}), 1203},
      {"pixels past the end",
       [&] {
         auto f = Bmp(3, 2, 8, 0, grey);
         // Bytes 10 and 11 are the low half of the pixel offset. It becomes 0xFFF0 = 65520 in a
         // file of 1086 bytes.
         f[10] = 0xF0;
         f[11] = 0xFF;
         return f;
       }(),
       1103},
  };
  for (const auto& c : cases) {
    YImageBW8 dst(5, 5);
    short ft = -1;
    EXPECT_EQ(LoadBytes(c.file, dst, ft), c.code) << c.name;
    EXPECT_EQ(dst.GetWidth(), 5) << c.name;
  }
  // Bottom-up, and top-down with a negative height.
  YImageBW8 dst;
  short ft;
  ASSERT_EQ(LoadBytes(Bmp(3, 2, 8, 0, grey), dst, ft), 0);
  // The first stored row, 1 2 3, is the bottom one, so it ends up at y = 1 and the second row at y
  // = 0.
  EXPECT_EQ(dst.GetPixel(0, 0), 4);
  EXPECT_EQ(dst.GetPixel(2, 1), 3);
  ASSERT_EQ(LoadBytes(Bmp(3, -2, 8, 0, grey), dst, ft), 0);
  // The sign gives the row order alone; the image gets the height 2.
  EXPECT_EQ(dst.GetHeight(), 2);
  EXPECT_EQ(dst.GetPixel(0, 0), 1);
  EXPECT_EQ(dst.GetPixel(2, 1), 6);
  // No pixels-per-metre: resolution 1 by 1 without a unit.
  float x, y;
  YMeasurementUnit* unit;
  dst.GetResolution(x, y, unit);
  EXPECT_EQ(unit, &YUnitNone);
  EXPECT_FLOAT_EQ(x, 1.0f);
  // A core header in a file shorter than an info header.
  Bytes core;
  // The 12-byte core header holds width and height as 16-bit values. The whole file is 14 + 12 + 4
  // = 30 bytes, so a reader that insisted on 14 + 40 bytes would wrongly call it truncated. Pixels
  // are stored blue, green, red, which is why 10 20 30 comes out as (30, 20, 10).
  core.str("BM").u32(30).u32(0).u32(26).u32(12).u16(1).u16(1).u16(1).u16(24).u8(10).u8(20).u8(30).u8(0);
  YImageC24 c;
  ASSERT_EQ(LoadBytes(core.b, c, ft), 0);
  EXPECT_EQ(c.GetPixel(0, 0), YC24(30, 20, 10));
}

TEST(ImageFileHostile, BmpKindsPerDestination) {
  TraceCapture trace(Y_TRACE_SILENT);
  // In each of these files the single row is padded to 4 bytes, so the codes below come from the
  // kind of file and not from missing data.
  const auto b1 = Bmp(1, 1, 1, 0, std::vector<unsigned char>(4, 0x80));
  const auto b8 = Bmp(1, 1, 8, 0, std::vector<unsigned char>(4, 9));
  const auto b24 = Bmp(1, 1, 24, 0, {1, 2, 3, 0});
  // 16 bits without masks are 5-5-5.
  const auto b16 = Bmp(1, 1, 16, 0, {0xE0, 0x7F, 0, 0});  // 0x7FE0: red 31, green 31, blue 0
  EXPECT_EQ(LoadBytes<YImageBW8>(b1), 1209);
  EXPECT_EQ(LoadBytes<YImageBW16>(b1), 1209);
  EXPECT_EQ(LoadBytes<YImageC24>(b1), 1210);
  EXPECT_EQ(LoadBytes<YImageBW1>(b8), 1208);
  EXPECT_EQ(LoadBytes<YImageBW16>(b8), 1208);
  EXPECT_EQ(LoadBytes<YImageBW1>(b24), 1208);
  EXPECT_EQ(LoadBytes<YImageBW8>(b24), 1209);
  EXPECT_EQ(LoadBytes<YImageBW16>(b24), 1210);
  short ft;
  YImageC15 c15;
  ASSERT_EQ(LoadBytes(b16, c15, ft), 0);
  EXPECT_EQ(c15.GetPixel(0, 0).value, 0x7FE0);
  EXPECT_EQ(ft, 8);
  YImageC16 c16;
  ASSERT_EQ(LoadBytes(b16, c16, ft), 0);
  // Green grows from 5 bits to 6, and full green must stay full: 31 becomes 63, not 62. With red
  // 31 that gives 0xF800 + 0x07E0 = 0xFFE0.
  EXPECT_EQ(c16.GetPixel(0, 0).value, 0xFFE0);
  YImageBW8 g;
  ASSERT_EQ(LoadBytes(b8, g, ft), 0);
  EXPECT_EQ(g.GetPixel(0, 0), 9);
  EXPECT_EQ(ft, 7);
}

TEST(ImageFileHostile, JpegStreams) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageC24 image(128, 48);
  FillNoise(image, 3);  // mostly entropy-coded data, little header
  TempFile file(".jpg");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 11), 0);
  const auto whole = ReadAll(file.path);
  // Garbage after the JFIF block.
  std::vector<unsigned char> garbage(whole.begin(), whole.begin() + 20);
  // The 20 bytes kept are the start marker (2) and the JFIF block (18). Filler follows where the
  // next marker should be, so the format is recognised before decoding fails.
  garbage.resize(400, 0x5A);
  EXPECT_EQ(LoadBytes<YImageC24>(garbage), 1215);
  // A stream that stops inside its scan has lost rows: refused, with the
  // destination as it was, and the type left at the recognised format.
  std::vector<unsigned char> half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  YImageC24 dst(3, 2);
  testsupport::Fill(dst,
                    [](int x, int y) { return YC24(static_cast<unsigned char>(x), 1, static_cast<unsigned char>(y)); });
  short ft;
  EXPECT_EQ(LoadBytes(half, dst, ft), 1103);
  EXPECT_EQ(dst.GetWidth(), 3);
  EXPECT_EQ(dst.GetPixel(2, 1), YC24(2, 1, 1));
  // The file is colour, type 11, but that is set after the last row is decoded; until then a JPEG
  // counts as 10.
  EXPECT_EQ(ft, 10);
  // Even with only the end-of-image marker missing (the decoder reads
  // ahead, so it cannot tell how much was lost).
  std::vector<unsigned char> noEnd(whole.begin(), whole.end() - 2);
  // The two bytes removed are the end marker FF D9. The reader treats this like the stream cut in
  // half.
  EXPECT_EQ(LoadBytes(noEnd, dst, ft), 1103);
  EXPECT_EQ(dst.GetWidth(), 3);
  ASSERT_EQ(LoadBytes(whole, dst, ft), 0);
  EXPECT_EQ(dst.GetHeight(), 48);
  EXPECT_EQ(ft, 11);
  // A frame far larger than any stream of this size could fill.
  auto huge = whole;
  // Looks for the baseline frame header FF C0, starting behind the 2-byte start marker. Two length
  // bytes and one precision byte follow the marker, so the height is at i + 5 and the width at i +
  // 7, high byte first. The bound keeps i + 8 inside the file.
  for (std::size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xFD, huge[i + 6] = 0xE8, huge[i + 7] = 0xFD, huge[i + 8] = 0xE8;  // 65000 x 65000
      break;
    }
  YImageC24 small(4, 4);
  EXPECT_EQ(LoadBytes(huge, small, ft), 1207);
  EXPECT_EQ(small.GetWidth(), 4);
  // A frame within the size limit whose blocks need more bytes than the
  // whole file has (4000 x 4000 at 4:2:0 needs 93750 bytes at the least).
  auto large = whole;
  for (std::size_t i = 2; i + 8 < large.size(); ++i)
    if (large[i] == 0xFF && large[i + 1] == 0xC0) {
      // 0x0FA0 is 4000, for height and width.
      large[i + 5] = 0x0F, large[i + 6] = 0xA0, large[i + 7] = 0x0F, large[i + 8] = 0xA0;
      break;
    }
  // Makes sure the premise holds: 4000 x 4000 at 4:2:0 has 250 * 250 units of 16 x 16 pixels with
  // six blocks each, and 375000 blocks at two bits or more need 93750 bytes.
  ASSERT_LT(large.size(), 93750u);
  EXPECT_EQ(LoadBytes(large, small, ft), 1207);
  EXPECT_EQ(small.GetWidth(), 4);
  // Kinds.
  EXPECT_EQ(LoadBytes<YImageBW1>(whole), 1208);
  EXPECT_EQ(LoadBytes<YImageBW16>(whole), 1209);
  YImageBW8 grey(8, 8);
  FillSmooth(grey);
  ASSERT_EQ(YSaveImage(&grey, file.c_str(), 10), 0);
  // A grey JPEG is refused by a BW16 image with the same code as the colour one above.
  EXPECT_EQ(LoadBytes<YImageBW16>(ReadAll(file.path)), 1209);
  YImageC15 c15;
  ASSERT_EQ(LoadBytes(whole, c15, ft), 0);
  EXPECT_EQ(c15.GetWidth(), 128);
}

// fileType is set when the format is recognised and refined once the
// header is read (for JPEG, once every row is decoded); a failure leaves
// what was written so far.
TEST(ImageFileHostile, FileTypeLeftByFailures) {
  TraceCapture trace(Y_TRACE_SILENT);
  const std::vector<unsigned char> px(6, 5), row = {1, 2, 3, 0, 4, 5, 6, 0};
  auto badMagic = GreyTiff(false, 3, 2, px);
  badMagic[2] = 43;
  YImageC24 colour(3, 2);
  FillSmooth(colour);
  TempFile jpg(".jpg");
  ASSERT_EQ(YSaveImage(&colour, jpg.c_str(), 11), 0);
  const auto jpeg = ReadAll(jpg.path);
  std::vector<unsigned char> garbage(jpeg.begin(), jpeg.begin() + 20);
  garbage.resize(400, 0x5A);
  // The regions tested below lie in these images. At 5 x 5 they match none of the files, which are
  // 3 x 2 or 1 x 1, so those loads end in 1403.
  YImageBW8 parent(10, 10);
  YImageC24 colourParent(10, 10);
  // The expected type shows how far each load came. The PackBits file reaches 4 because its header
  // was read before the region's size was refused; 0x85 repeats 124 times, enough for the six
  // pixels, so missing data is not the cause. The JPEG cases stay at 10, even for colour.
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    bool colourDst, roi;
    short code, fileType;
  } cases[] = {
      {"TIFF magic", badMagic, false, false, 1105, 1},
      {"TIFF grey into colour", GreyTiff(false, 3, 2, px), true, false, 1210, 1},
      {"TIFF PackBits into a region of another size", GreyTiff(false, 3, 2, {0x85, 5}, 8, 32773), false, true, 1403, 4},
      {"BMP header 108", Bmp(3, 2, 8, 0, row, 108), false, false, 1203, 7},
      {"BMP grey into colour", Bmp(3, 2, 8, 0, row), true, false, 1210, 7},
      {"BMP colour into a region of another size", Bmp(1, 1, 24, 0, {1, 2, 3, 0}), true, true, 1403, 8},
      {"JPEG colour into grey", jpeg, false, false, 1209, 10},
      {"JPEG colour into a region of another size", jpeg, true, true, 1403, 10},
      {"JPEG fatal error", garbage, true, false, 1215, 10},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no case expects, so a load that leaves the type unset is caught.
    short ft = -1, code;
    if (c.roi && c.colourDst) {
      YROIC24 region(&colourParent, 0, 0, 5, 5);
      code = LoadBytes(c.file, region, ft);
    } else if (c.roi) {
      YROIBW8 region(&parent, 0, 0, 5, 5);
      code = LoadBytes(c.file, region, ft);
    } else if (c.colourDst) {
      YImageC24 dst;
      code = LoadBytes(c.file, dst, ft);
    } else {
      YImageBW8 dst;
      code = LoadBytes(c.file, dst, ft);
    }
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(ft, c.fileType) << c.name;
  }
}

TEST(ImageFileHostile, UnrecognisedAndTinyFiles) {
  TraceCapture trace;
  YImageBW8 dst;
  // An arbitrary value that must survive: when no format is recognised, the type is not written.
  short ft = 33;
  EXPECT_EQ(LoadBytes(std::vector<unsigned char>(100, 'x'), dst, ft), 1105);
  EXPECT_EQ(ft, 33);
  // Enough bytes to be recognised as a TIFF but none for the directory offset, so this counts as
  // truncated (1103) and not as unknown (1105).
  EXPECT_EQ(LoadBytes(std::vector<unsigned char>{'I', 'I', 42, 0}, dst, ft), 1103);
  EXPECT_EQ(LoadBytes(std::vector<unsigned char>{}, dst, ft), 1103);
  // One box for each of the three failures, so a single failed load is not reported twice on its
  // way out.
  ASSERT_EQ(trace.boxes.size(), 3u);
  EXPECT_EQ(trace.boxes[0], "Function: YROIBW8::Load\n" + std::string(YGetErrorText(1105)));
}

}  // namespace

// A grey whole image is decoded into a fresh image and swapped in: a cut
// stream leaves the destination's size, pixels and buffer as they were; a
// good one gives the decoded pixels, also into a caller's borrowed buffer.
TEST(ImageFileHostile, GreyJpegSwapsInOnlyOnSuccess) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(96, 40);
  FillNoise(image, 5);
  TempFile file(".jpg");
  ASSERT_EQ(YSaveImage(&image, file.c_str(), 10), 0);
  const auto whole = ReadAll(file.path);
  const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  // Decoded from the same bytes rather than taken from the source image, because JPEG is lossy and
  // the pixels would not match the noise exactly.
  YImageBW8 reference;
  short ft;
  ASSERT_EQ(LoadBytes(whole, reference, ft), 0);
  ASSERT_EQ(reference.GetWidth(), 96);
  // Both a destination that already has the file's size and one that has not. With the matching
  // size no resize is needed, so decoding straight into it would go unnoticed by the size checks;
  // the pixel check catches that.
  for (const auto& [w, h] : {std::pair{96, 40}, std::pair{5, 3}}) {
    YImageBW8 dst(w, h);
    testsupport::Fill(dst, [](int x, int y) { return static_cast<YBW8>(x * 7 + y); });
    const void* buffer = dst.GetImagePtr(0, 0);
    EXPECT_EQ(LoadBytes(cut, dst, ft), 1103);
    EXPECT_EQ(dst.GetWidth(), w);
    EXPECT_EQ(dst.GetHeight(), h);
    EXPECT_EQ(dst.GetImagePtr(0, 0), buffer);
    // The pattern wraps at 8 bits, so the expected value gets the same cast: for 96 x 40 it is 95
    // * 7 + 39 = 704, stored as 192. The last pixel is tested because it lies in the part that the
    // cut stream lost.
    EXPECT_EQ(dst.GetPixel(w - 1, h - 1), static_cast<YBW8>((w - 1) * 7 + h - 1));
    ASSERT_EQ(LoadBytes(whole, dst, ft), 0);
    EXPECT_EQ(Differences(dst, reference), 0) << w;
  }
  std::vector<YBW8> own(96 * 40, 1);
  YImageBW8 borrowed;
  // The pitch is in bits: 96 pixels of 8 bits, rows without padding.
  borrowed.SetImagePtr(96, 40, own.data(), 96 * 8);
  ASSERT_EQ(LoadBytes(whole, borrowed, ft), 0);
  // A borrowed buffer must not be swapped away. The image still points to the caller's memory, and
  // the decoded pixels have to arrive there, down to the last one at index 95 + 39 * 96 = 3839.
  EXPECT_EQ(borrowed.GetImagePtr(0, 0), own.data());
  EXPECT_EQ(own[95 + 39 * 96], reference.GetPixel(95, 39));
}
