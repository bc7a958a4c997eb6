// Writing images as TIFF (uncompressed or PackBits), BMP and JPEG files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Numeric.h"
#include "files/YImageFile_internal.h"
#include "files/YJpeg_internal.h"

namespace lumarix::files {
namespace {

// The writer settings, process-wide like the rest of the library's state.
unsigned g_jpegQuality = 50;
// Grey level at which PackBilevelRow starts to set a bit: with 128, a pixel of 127 gives 0 and one
// of 128 gives 1. Bilevel sources ignore it.
unsigned char g_tiffThreshold = 128;
// Target size of one TIFF strip in bytes, measured before compression. 0 puts the whole image into
// a single strip.
unsigned g_tiffStripSize = 8192;

// Low byte first, to match the "II" mark in the TIFF header and the byte order of BMP. The vector
// must already reach past the last byte written; nothing here grows it.
void Put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Converting a double outside the target range to an integer is undefined, so both ends are caught
// first. Writing the test as !(v > 0.0) sends NaN to 0 together with zero and negative values.
std::uint32_t ClampToU32(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}
std::uint16_t ClampToU16(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 0xFFFF;
  return static_cast<std::uint16_t>(v);
}

// A float as a TIFF rational: double numerator and denominator together
// until either reaches 2^31 - 1, so 1.0 becomes 2^31 / 2^31.
void ToRational(float value, std::uint32_t& numerator, std::uint32_t& denominator) {
  double x = value;
  std::uint64_t d = 1;
  // For 72.0 the loop stops after 25 doublings with 2415919104 / 33554432. The numerator is below
  // 2^31 - 1 before the last doubling, so it still fits 32 bits afterwards. Zero never grows, and
  // the limit on d ends the loop for it at 0 / 2^31.
  while (std::trunc(x) < 2147483647.0 && d < 2147483647u) {
    x *= 2;
    d *= 2;
  }
  numerator = ClampToU32(std::trunc(x));
  denominator = static_cast<std::uint32_t>(d);
}

// The 64-bit y keeps the offset from being calculated in int, which a large image could overflow.
const unsigned char* SourceRow(const SaveSource& s, std::int64_t y) { return s.origin + y * s.rowPitch; }

// One row as packed bilevel bytes, most significant bit first, the unused
// low bits of the last byte 0. Grey pixels at or above the threshold are 1;
// a bilevel source gives its own bits.
void PackBilevelRow(const SaveSource& s, const unsigned char* row, unsigned char* out) {
  const int w = s.width;
  // Rounded up to whole bytes: 10 pixels take 2 bytes.
  const std::int64_t bytes = (std::int64_t{w} + 7) / 8;
  if (s.kind == PixelKind::BW1) {
    std::memcpy(out, row, static_cast<std::size_t>(bytes));
  } else {
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    const unsigned char t = g_tiffThreshold;
    for (int x = 0; x < w; ++x)
      if (row[x] >= t) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  }
  // For a width of 10, 0xFF00 >> 2 is 0x3FC0, whose low byte 0xC0 keeps the two used bits. A
  // bilevel source needs this because the memcpy also brings along whatever lies in its padding
  // bits.
  if (w & 7) out[bytes - 1] &= static_cast<unsigned char>(0xFF00 >> (w & 7));
}

// PackBits as the writer has always produced it: runs of three or more
// equal bytes become repeat pieces, the rest literal pieces, at most 128
// bytes each; runs never cross rows.
void PackBitsRow(const unsigned char* row, std::int64_t n, std::vector<unsigned char>& out) {
  // A literal piece is a header of length - 1 (0 to 127) followed by the bytes themselves. An
  // empty range adds nothing, so callers need not test for one.
  auto literal = [&](std::int64_t from, std::int64_t to) {
    while (from < to) {
      std::int64_t len = std::min<std::int64_t>(128, to - from);
      out.push_back(static_cast<unsigned char>(len - 1));
      out.insert(out.end(), row + from, row + from + len);
      from += len;
    }
  };
  // The header is 1 - length as a signed byte: 3 equal bytes give 0xFE, 128 give 0x81. A run of
  // 129 leaves a last piece of 1, whose header 0 reads as a one-byte literal and so still decodes
  // correctly.
  auto repeat = [&](unsigned char value, std::int64_t len) {
    while (len > 0) {
      std::int64_t piece = std::min<std::int64_t>(128, len);
      out.push_back(static_cast<unsigned char>(static_cast<signed char>(1 - piece)));
      out.push_back(value);
      len -= piece;
    }
  };
  // j is the length of the run ending at the previous byte a, and start is the first byte not yet
  // written. The row 5 7 7 7 9 becomes 00 05, FE 07, 00 09: a literal, a repeat and a literal.
  std::int64_t j = 0, start = 0;
  unsigned char a = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const unsigned char b = row[i];
    if (j < 3) {
      if (j > 0 && b == a) {
        if (++j == 3) {
          // Only the third equal byte proves a run worth repeating. The literal bytes before it
          // are written now, and start moves to the first byte of the run at i - 2.
          literal(start, i - 2);
          start = i - 2;
        }
      } else {
        j = 1;
      }
    } else if (b == a) {
      ++j;
    } else {
      repeat(a, j);
      // The byte that broke the run may open a literal or a new run, so it counts as a run of one
      // and stays pending.
      start = i;
      j = 1;
    }
    a = b;
  }
  // Whatever is still pending at the end of the row is written here. A run shorter than three goes
  // out with the literal bytes before it.
  if (j < 3) literal(start, n);
  else repeat(a, j);
}

// ---------------------------------------------------------------------------
// TIFF

struct TiffField {
  // One directory entry. The type codes used are 2 for text, 3 for SHORT, 4 for LONG and 5 for
  // RATIONAL. An empty data vector is what marks the value as inline.
  std::uint16_t tag, type;
  std::uint32_t count;
  std::uint32_t inlineValue;        // used when the value fits the entry
  std::vector<unsigned char> data;  // placed in the data area otherwise
};

// Writes the directory first with zeros for the strip positions, then the strips, then seeks back
// to fill those in, because PackBits sizes are known only after encoding. The stream must
// therefore be seekable and start at offset 0. Types 0 and 3 are bilevel, 1 is raw rows, 2 is
// colour, and 4 is 8-bit PackBits; 3 and 4 are the compressed ones.
bool WriteTiff(Stream& out, const SaveSource& s, int type) {
  const unsigned spp = type == 2 ? 3 : 1;
  const unsigned bps = (type == 0 || type == 3) ? 1 : type == 1 ? InfoOf(s.kind).bitsPerPixel : 8;
  const unsigned compression = (type == 3 || type == 4) ? 32773 : 1;
  const unsigned photometric = type == 2 ? 2 : 1;
  // Bytes of one unpacked row without padding: 10 bilevel pixels need 2 bytes, 10 colour pixels
  // 30.
  const std::int64_t fileRow = (std::int64_t{spp} * bps * s.width + 7) / 8;
  const std::int64_t height = s.height;

  std::int64_t rowsPerStrip = height;
  // With 8192 and rows of 300 bytes a strip holds 27 rows, so 100 rows need 4 strips, the last
  // with 19. A row longer than the strip size still gets a strip of its own.
  if (g_tiffStripSize != 0 && fileRow > 0) rowsPerStrip = std::max<std::int64_t>(1, g_tiffStripSize / fileRow);
  rowsPerStrip = std::max<std::int64_t>(1, rowsPerStrip);
  const std::int64_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;

  std::uint32_t xn, xd, yn, yd;
  double rx = s.resolutionX, ry = s.resolutionY;
  // TIFF resolution units: 1 is none, 2 is inch, 3 is centimetre. Any other source unit is
  // converted to centimetres, since TIFF has no code for it.
  unsigned unit = 1;
  if (s.unit == SourceUnit::Inch) {
    unit = 2;
  } else if (s.unit == SourceUnit::Other) {
    unit = 3;
    rx = s.resolutionX / static_cast<float>(s.unitToCentimetre);
    ry = s.resolutionY / static_cast<float>(s.unitToCentimetre);
  }
  ToRational(static_cast<float>(rx), xn, xd);
  ToRational(static_cast<float>(ry), yn, yd);

  auto shortsOf = [](std::initializer_list<unsigned> v) {
    std::vector<unsigned char> b;
    for (unsigned x : v) {
      b.push_back(static_cast<unsigned char>(x));
      b.push_back(static_cast<unsigned char>(x >> 8));
    }
    return b;
  };
  auto rational = [](std::uint32_t n, std::uint32_t d) {
    std::vector<unsigned char> b(8);
    Put32(b, 0, n);
    Put32(b, 4, d);
    return b;
  };
  std::vector<TiffField> f;
  f.push_back({256, 4, 1, static_cast<std::uint32_t>(s.width), {}});
  f.push_back({257, 4, 1, static_cast<std::uint32_t>(s.height), {}});
  if (spp == 1) f.push_back({258, 3, 1, bps, {}});
  else f.push_back({258, 3, 3, 0, shortsOf({bps, bps, bps})});
  f.push_back({259, 3, 1, compression, {}});
  f.push_back({262, 3, 1, photometric, {}});
  // The index is kept because this entry is patched after the strips are written; the same holds
  // for countsField.
  const std::size_t offsetsField = f.size();
  // One strip needs a single LONG, which fits the entry, so the array stays empty. With more
  // strips it reserves 4 zero bytes for each, so the directory already has its final size when the
  // strips follow it.
  const std::vector<unsigned char> stripArray(strips > 1 ? static_cast<std::size_t>(strips) * 4 : 0);
  f.push_back({273, 4, static_cast<std::uint32_t>(strips), 0, stripArray});
  f.push_back({277, 3, 1, spp, {}});
  // RowsPerStrip is a SHORT while it fits, a LONG above 65535.
  f.push_back(
      {278, static_cast<std::uint16_t>(rowsPerStrip > 65535 ? 4 : 3), 1, static_cast<std::uint32_t>(rowsPerStrip), {}});
  const std::size_t countsField = f.size();
  f.push_back({279, 4, static_cast<std::uint32_t>(strips), 0, stripArray});
  f.push_back({282, 5, 1, 0, rational(xn, xd)});
  f.push_back({283, 5, 1, 0, rational(yn, yd)});
  f.push_back({296, 3, 1, unit, {}});
  const std::pair<std::uint16_t, const char*> texts[] = {
      {269, s.title}, {315, s.author}, {306, s.date}, {270, s.comment}};
  for (const auto& [tag, text] : texts) {
    if (!text) continue;
    // The terminating zero is copied as well, because TIFF counts it as part of the text.
    std::vector<unsigned char> b(text, text + std::strlen(text) + 1);
    const auto count = static_cast<std::uint32_t>(b.size());
    if (b.size() <= 4) {
      // Short texts lie in the entry itself, where TIFF readers look.
      std::uint32_t v = 0;
      // The first character goes into the lowest byte, so Put32 writes the characters in reading
      // order. "abc" with its zero is exactly 4 bytes and still fits; "abcd" goes to the data
      // area.
      for (std::size_t i = 0; i < b.size(); ++i) v |= std::uint32_t{b[i]} << (8 * i);
      f.push_back({tag, 2, count, v, {}});
    } else {
      f.push_back({tag, 2, count, 0, std::move(b)});
    }
  }

  // Header, directory, next-directory offset, data area.
  const std::size_t n = f.size();
  // 14 is the 8-byte header, the 2-byte entry count and the 4-byte offset of the next directory.
  // That offset stays 0, which marks this directory as the last.
  const std::size_t dataStart = 14 + 12 * n;
  std::size_t dataSize = 0;
  for (const auto& e : f) dataSize += e.data.size();
  std::vector<unsigned char> head(dataStart + dataSize, 0);
  head[0] = 'I';
  head[1] = 'I';
  Put16(head, 2, 42);
  Put32(head, 4, 8);
  Put16(head, 8, static_cast<unsigned>(n));
  std::size_t next = dataStart;
  // File position of each value, either inside its entry or in the data area, so that patch need
  // not care which of the two it is.
  std::vector<std::size_t> valuePos(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = 10 + 12 * k;
    const TiffField& e = f[k];
    Put16(head, at, e.tag);
    Put16(head, at + 2, e.type);
    Put32(head, at + 4, e.count);
    if (e.data.empty()) {
      if (e.type == 3) Put16(head, at + 8, e.inlineValue);
      else Put32(head, at + 8, e.inlineValue);
      valuePos[k] = at + 8;
    } else {
      Put32(head, at + 8, static_cast<std::uint32_t>(next));
      std::memcpy(head.data() + next, e.data.data(), e.data.size());
      valuePos[k] = next;
      next += e.data.size();
    }
  }
  if (out.Write(head.data(), head.size(), 1) != 1) return Fail(1104);

  // Strips, one after the other after the data area.
  std::vector<std::uint32_t> stripOffsets, stripCounts;
  // Counted by hand from the end of the head, so it must grow by exactly the bytes written for
  // each strip.
  std::int64_t position = static_cast<std::int64_t>(head.size());
  std::vector<unsigned char> buffer, row(static_cast<std::size_t>(std::max<std::int64_t>(fileRow, 1)));
  for (std::int64_t k = 0; k < strips; ++k) {
    const std::int64_t first = k * rowsPerStrip;
    // The last strip takes only the rows that remain.
    const std::int64_t rows = std::min(rowsPerStrip, height - first);
    std::int64_t bytes = 0;
    if (type == 1) {
      // Rows as they lie in memory.
      for (std::int64_t y = first; y < first + rows; ++y)
        if (out.Write(SourceRow(s, y), static_cast<std::size_t>(fileRow), 1) != 1) return Fail(1104);
      bytes = fileRow * rows;
    } else {
      // Gathers one whole strip, so that its size is known and it goes out in a single write.
      buffer.clear();
      for (std::int64_t y = first; y < first + rows; ++y) {
        const unsigned char* src = SourceRow(s, y);
        if (type == 0 || type == 3) {
          PackBilevelRow(s, src, row.data());
          src = row.data();
        } else if (type == 2) {
          // Memory blue-green-red to file red-green-blue, in a copy.
          for (int x = 0; x < s.width; ++x) {
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
          }
          src = row.data();
        }
        if (type == 3 || type == 4) PackBitsRow(src, fileRow, buffer);
        else buffer.insert(buffer.end(), src, src + fileRow);
      }
      if (!buffer.empty() && out.Write(buffer.data(), buffer.size(), 1) != 1) return Fail(1104);
      bytes = static_cast<std::int64_t>(buffer.size());
    }
    stripOffsets.push_back(static_cast<std::uint32_t>(position));
    stripCounts.push_back(static_cast<std::uint32_t>(bytes));
    position += bytes;
  }

  // Fill in the strip offsets and byte counts.
  auto patch = [&](std::size_t field, const std::vector<std::uint32_t>& values) {
    // An image of height 0 has no strips and nothing to patch.
    if (values.empty()) return true;
    std::vector<unsigned char> b(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) Put32(b, 4 * i, values[i]);
    return out.Seek(static_cast<std::int64_t>(valuePos[field]), SEEK_SET) == 0 && out.Write(b.data(), b.size(), 1) == 1;
  };
  if (!patch(offsetsField, stripOffsets) || !patch(countsField, stripCounts)) return Fail(1104);
  // Patching left the position inside the directory; this puts it back behind the last strip.
  if (out.Seek(0, SEEK_END) != 0) return Fail(1104);
  return true;
}

// ---------------------------------------------------------------------------
// BMP

bool WriteBmp(Stream& out, const SaveSource& s) {
  // The layout follows from the pixel kind alone, which is why the save type is not passed in.
  const int bitCount = s.kind == PixelKind::BW1 ? 1 : s.kind == PixelKind::BW8 ? 8 : s.kind == PixelKind::C24 ? 24 : 16;
  const std::int64_t dataBytes = (std::int64_t{s.width} * bitCount + 7) / 8;
  // BMP rows are padded to multiples of 4 bytes: 10 pixels of 24 bits are 30 bytes and take 32.
  const std::int64_t stride = (dataBytes + 3) / 4 * 4;
  // Bytes between the headers and the pixels: 2 or 256 palette entries of 4 bytes, or three 4-byte
  // colour masks for 16 bits.
  const std::uint32_t extra = bitCount == 1 ? 8 : bitCount == 8 ? 1024 : bitCount == 16 ? 12 : 0;
  const std::uint32_t dataOffset = 54 + extra;
  const std::int64_t imageSize = stride * s.height;

  std::vector<unsigned char> h(dataOffset, 0);
  h[0] = 'B';
  h[1] = 'M';
  Put32(h, 2, static_cast<std::uint32_t>(imageSize + dataOffset));
  Put32(h, 10, dataOffset);
  Put32(h, 14, 40);
  Put32(h, 18, static_cast<std::uint32_t>(s.width));
  // A positive height tells readers that the rows are stored bottom-up, which the loop below must
  // match.
  Put32(h, 22, static_cast<std::uint32_t>(s.height));
  Put16(h, 26, 1);
  Put16(h, 28, static_cast<unsigned>(bitCount));
  // 3 is BI_BITFIELDS, which makes readers take the channel layout from the masks after the
  // header.
  Put32(h, 30, bitCount == 16 ? 3 : 0);
  Put32(h, 34, static_cast<std::uint32_t>(imageSize));
  Put32(h, 38, static_cast<std::uint32_t>(core::TruncToInt(s.resolutionX / static_cast<float>(s.unitToMetre))));
  Put32(h, 42, static_cast<std::uint32_t>(core::TruncToInt(s.resolutionY / static_cast<float>(s.unitToMetre))));
  if (bitCount == 1) {
    // Entry 0 is left at zero for black; this is entry 1, white, so set bits show as white.
    Put32(h, 58, 0x00FFFFFF);
  } else if (bitCount == 8) {
    for (unsigned i = 0; i < 256; ++i) Put32(h, 54 + 4 * i, i | i << 8 | i << 16);
  } else if (bitCount == 16) {
    const bool c15 = s.kind == PixelKind::C15;
    // Red and green masks for 5-5-5 or 5-6-5 pixels; blue is the low five bits in both.
    Put32(h, 54, c15 ? 0x7C00 : 0xF800);
    Put32(h, 58, c15 ? 0x3E0 : 0x7E0);
    Put32(h, 62, 0x1F);
  }
  if (out.Write(h.data(), h.size(), 1) != 1) return Fail(1104);

  // Rows bottom-up, padded with zero bytes to a multiple of 4.
  std::vector<unsigned char> row(static_cast<std::size_t>(std::max<std::int64_t>(stride, 1)), 0);
  // Source rows can go out untouched only if they need neither padding nor masking. A bilevel
  // width of 30 fills its 4 bytes but has two unused bits, so it still takes the copy.
  const bool direct = stride == dataBytes && (bitCount != 1 || (s.width & 7) == 0);
  for (std::int64_t y = s.height - 1; y >= 0; --y) {
    const unsigned char* src = SourceRow(s, y);
    if (!direct) {
      // Copies only dataBytes, so the padding bytes keep the zeros they were created with.
      std::memcpy(row.data(), src, static_cast<std::size_t>(dataBytes));
      if (bitCount == 1 && (s.width & 7)) row[dataBytes - 1] &= static_cast<unsigned char>(0xFF00 >> (s.width & 7));
      src = row.data();
    }
    if (stride > 0 && out.Write(src, static_cast<std::size_t>(stride), 1) != 1) return Fail(1104);
  }
  return true;
}

// ---------------------------------------------------------------------------
// JPEG

bool WriteJpeg(Stream& out, const SaveSource& s) {
  const bool colour = s.kind == PixelKind::C24;
  jpeg_compress_struct cinfo;
  JpegErrorManager jerr;
  cinfo.err = UseJpegErrorManager(&jerr);
  // A jump through jerr.jump from the library calls below lands here. It skips destructors, so
  // keep objects that own memory out of the rest of this function.
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    return Fail(1216);
  }
  jpeg_create_compress(&cinfo);
  UseStreamDestination(&cinfo, &out);
  cinfo.image_width = static_cast<JDIMENSION>(s.width);
  cinfo.image_height = static_cast<JDIMENSION>(s.height);
  cinfo.input_components = colour ? 3 : 1;
  // Memory holds colour as blue, green, red; the file gets standard YCbCr.
  cinfo.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that must be set before. They also reset quality and
  // density, so both must be set after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, static_cast<int>(std::min(g_jpegQuality, 100u)), TRUE);
  double dx = s.resolutionX, dy = s.resolutionY;
  if (s.unit == SourceUnit::None) {
    // Without a unit the two densities give readers only the pixel aspect ratio.
    cinfo.density_unit = 0;
  } else if (s.unit == SourceUnit::Inch) {
    cinfo.density_unit = 1;
  } else {
    cinfo.density_unit = 2;
    dx = s.resolutionX / static_cast<float>(s.unitToCentimetre);
    dy = s.resolutionY / static_cast<float>(s.unitToCentimetre);
  }
  // JFIF stores densities as 16-bit whole numbers, so 300.7 becomes 300.
  cinfo.X_density = ClampToU16(std::trunc(dx));
  cinfo.Y_density = ClampToU16(std::trunc(dy));
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < s.height; ++y) {
    // libjpeg declares its row pointers non-const but only reads from them when compressing.
    JSAMPROW row = const_cast<JSAMPROW>(SourceRow(s, y));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

unsigned JpegQuality() { return g_jpegQuality; }
unsigned char TiffThreshold() { return g_tiffThreshold; }
unsigned TiffStripSize() { return g_tiffStripSize; }

// Turns the requested type into one that WriteImage can write for this pixel kind, or sets an
// error and returns -1. Type 12 means choose by file extension. It needs no stream, so it can run
// before a file is created.
int ResolveSaveType(PixelKind kind, const char* path, int type) {
  if (type == 12) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const std::string ext = dot ? dot + 1 : "";
    const bool colour = InfoOf(kind).planes == 3;
    // The choice still has to pass the checks below: a BW1 image saved as "jpg" gets 9 and is
    // refused with 1207. The comparison is exact, so only lower-case extensions match.
    if (ext == "bmp") type = kind == PixelKind::BW1 ? 6 : colour ? 8 : 7;
    else if (ext == "tif") type = kind == PixelKind::BW1 ? 0 : kind == PixelKind::C24 ? 2 : 1;
    else if (ext == "jpg") type = kind == PixelKind::BW1 ? 9 : kind == PixelKind::C24 ? 11 : 10;
    else return YSetError(1109), -1;
  }
  // Types no encoder writes, and values outside the enumeration, are
  // refused rather than leaving an empty file behind.
  if (type < 0 || type > 12) return YSetError(1009), -1;
  if (type == 5) return YSetError(1202), -1;
  if (type == 9) return YSetError(1207), -1;
  Y_ERRORS refusal = 0;
  switch (kind) {
    case PixelKind::BW1:
      if (type != 0 && type != 3 && type != 6) refusal = 1212;
      break;
    // This leaves 0, 1, 3, 4, 7 and 10; types 0 and 3 reduce the grey values to bits by the
    // threshold.
    case PixelKind::BW8:
      if (type == 2 || type == 6 || type == 8 || type == 11) refusal = 1213;
      break;
    // Only type 1, uncompressed rows as they lie in memory, gets through for this kind.
    case PixelKind::BW16:
      if (type == 0 || type == 2 || type == 3 || type == 4) refusal = 1213;
      else if (type >= 6 && type <= 8) refusal = 1203;
      else if (type == 10 || type == 11) refusal = 1207;
      break;
    case PixelKind::C24:
      if (type != 2 && type != 8 && type != 11) refusal = 1214;
      break;
    case PixelKind::C15:
    // Only type 8 is left for the two 16-bit colour kinds.
    case PixelKind::C16:
      if (type <= 4) refusal = 1202;
      else if (type == 6 || type == 7) refusal = 1214;
      else if (type == 10 || type == 11) refusal = 1207;
      break;
  }
  if (refusal) return YSetError(refusal), -1;
  return type;
}

// Expects a type returned by ResolveSaveType, since the writers do not check it against the pixel
// kind again. For BMP and JPEG the type only selects the writer, and source.kind decides the rest.
void WriteImage(Stream& stream, const SaveSource& source, int type) {
  if (type >= 0 && type <= 4) WriteTiff(stream, source, type);
  else if (type >= 6 && type <= 8) WriteBmp(stream, source);
  else if (type == 10 || type == 11) WriteJpeg(stream, source);
  else YSetError(1009);
}

}  // namespace lumarix::files

// Stored as given; WriteJpeg caps it at 100 when it encodes, so JpegQuality returns the uncapped
// number.
void YSetJpegQuality(unsigned int quality) { lumarix::files::g_jpegQuality = quality; }
void YSetTiffThreshold(unsigned int threshold) {
  lumarix::files::g_tiffThreshold = static_cast<unsigned char>(threshold);
}
void YSetTiffStripSize(unsigned int size) { lumarix::files::g_tiffStripSize = size; }
