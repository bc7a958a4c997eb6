// Reading TIFF (uncompressed or PackBits), BMP and baseline JPEG files into
// an image or region. Every size, count and offset taken from a file is
// bounded by the file's length before it is used.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Rows.h"
#include "files/YImageFile_internal.h"
#include "files/YJpeg_internal.h"

namespace lumarix::files {

KindInfo InfoOf(PixelKind kind) {
  switch (kind) {
    case PixelKind::BW1: return {1, 1, 1};
    case PixelKind::BW8: return {1, 8, 8};
    case PixelKind::BW16: return {1, 16, 16};
    case PixelKind::C15: return {3, 5, 16};
    case PixelKind::C16: return {3, 5, 16};
    case PixelKind::C24: return {3, 8, 24};
  }
  return {1, 8, 8};
}

std::int64_t RowBytes(PixelKind kind, std::int64_t width) { return (width * InfoOf(kind).bitsPerPixel + 7) / 8; }

namespace {
std::int64_t g_readLimit = kMaxImageBytes;
}  // namespace

std::int64_t ReadLimitBytes() { return g_readLimit; }
void SetReadLimitBytes(std::int64_t bytes) { g_readLimit = bytes; }

namespace {

std::uint16_t Get16(const unsigned char* p, bool big) {
  return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
std::uint32_t Get32(const unsigned char* p, bool big) {
  return big ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
             : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
}

struct Resolution {
  float x = 0.0f;
  float y = 0.0f;
  UnitId unit = UnitId::None;
};

// Where the pixels go once the destination is sized.
using Walk = lumarix::core::RowView<unsigned char>;

// Sizes the destination for a file of width x height (an ROI must already
// have that size), sets the resolution and takes the pixel walk. `fits` is
// false when the file is too short for the pixels it declares.
bool Prepare(LoadTarget& target, int width, int height, const Resolution& res, bool fits, Walk& walk) {
  const bool roi = target.IsRoi();
  if (roi && (target.Width() != width || target.Height() != height)) return Fail(1403);
  if (!fits) return Fail(1103);
  if (!roi) {
    target.SetSize(width, height);
    if (YGetError() == 1414) YOk();
    if (YFailure()) return false;
  }
  walk.pitch = target.RowPitch();
  walk.base = target.Origin();
  walk.width = width;
  walk.height = height;
  if (res.x != 0.0f && res.y != 0.0f) target.SetResolution(res.x, res.y, res.unit);
  else target.SetResolution(1.0f, 1.0f, UnitId::None);
  if (YFailure()) return false;
  if (walk.base == nullptr) return Fail(1400);
  return true;
}

// ---------------------------------------------------------------------------
// Row conversions from a file row to a destination row.

using RowConvert = void (*)(const unsigned char* in, unsigned char* out, int width);

// Bilevel row, most significant bit first, to one byte per pixel (1 -> 255).
void BitsToBytes(const unsigned char* in, unsigned char* out, int width) {
  for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
}

void Swap16(const unsigned char* in, unsigned char* out, int width) {
  for (int x = 0; x < width; ++x) {
    unsigned char a = in[2 * x], b = in[2 * x + 1];
    out[2 * x] = b;
    out[2 * x + 1] = a;
  }
}

void SwapRedBlue(const unsigned char* in, unsigned char* out, int width) {
  for (int x = 0; x < width; ++x) {
    unsigned char a = in[3 * x], g = in[3 * x + 1], c = in[3 * x + 2];
    out[3 * x] = c;
    out[3 * x + 1] = g;
    out[3 * x + 2] = a;
  }
}

// Colour pixel layouts met in files and in memory.
enum class Layout { RGB24, BGR24, W555, W565 };

struct Rgb {
  unsigned r, g, b;
};

template <Layout L>
Rgb LoadPixel(const unsigned char* p) {
  if constexpr (L == Layout::RGB24) return {p[0], p[1], p[2]};
  if constexpr (L == Layout::BGR24) return {p[2], p[1], p[0]};
  unsigned w = static_cast<unsigned>(p[0] | p[1] << 8);
  auto widen5 = [](unsigned v) { return v << 3 | v >> 2; };
  if constexpr (L == Layout::W555) return {widen5(w >> 10 & 31), widen5(w >> 5 & 31), widen5(w & 31)};
  return {widen5(w >> 11 & 31), (w >> 5 & 63) << 2 | (w >> 9 & 3), widen5(w & 31)};
}

template <Layout L>
void StorePixel(unsigned char* p, Rgb c) {
  if constexpr (L == Layout::BGR24) {
    p[0] = static_cast<unsigned char>(c.b);
    p[1] = static_cast<unsigned char>(c.g);
    p[2] = static_cast<unsigned char>(c.r);
  } else {
    unsigned w = L == Layout::W555 ? ((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3)
                                   : ((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
  }
}

constexpr int SizeOf(Layout l) { return l == Layout::RGB24 || l == Layout::BGR24 ? 3 : 2; }

template <Layout In, Layout Out>
void ConvertColour(const unsigned char* in, unsigned char* out, int width) {
  for (int x = 0; x < width; ++x) StorePixel<Out>(out + SizeOf(Out) * x, LoadPixel<In>(in + SizeOf(In) * x));
}

Layout LayoutOf(PixelKind kind) {
  return kind == PixelKind::C15 ? Layout::W555 : kind == PixelKind::C16 ? Layout::W565 : Layout::BGR24;
}

template <Layout In>
RowConvert ColourTo(PixelKind kind) {
  switch (LayoutOf(kind)) {
    case Layout::W555: return ConvertColour<In, Layout::W555>;
    case Layout::W565: return ConvertColour<In, Layout::W565>;
    default: return ConvertColour<In, Layout::BGR24>;
  }
}

// Conversion from a colour file layout to a colour destination; null when
// the bytes already match.
RowConvert ColourConvert(Layout file, PixelKind kind) {
  if (file == LayoutOf(kind)) return nullptr;
  switch (file) {
    case Layout::RGB24: return kind == PixelKind::C24 ? SwapRedBlue : ColourTo<Layout::RGB24>(kind);
    case Layout::BGR24: return ColourTo<Layout::BGR24>(kind);
    case Layout::W555: return ColourTo<Layout::W555>(kind);
    case Layout::W565: return ColourTo<Layout::W565>(kind);
  }
  return nullptr;
}

// Collects the bytes of consecutive file rows and hands each complete row to
// the destination, converting it on the way. Bytes past the last row are
// dropped, so no file can write beyond the image.
class RowSink {
 public:
  RowSink(const Walk& walk, std::int64_t fileRowBytes, RowConvert convert, bool inPlace)
      : walk_(walk), fileRowBytes_(fileRowBytes), convert_(convert), inPlace_(inPlace || !convert) {
    if (!inPlace_) scratch_.resize(static_cast<std::size_t>(fileRowBytes));
  }
  bool Done() const { return row_ >= walk_.height; }
  int RowsLeft() const { return walk_.height - row_; }
  std::int64_t FileRowBytes() const { return fileRowBytes_; }
  // Where the bytes of the current file row are assembled.
  unsigned char* Assembly() { return inPlace_ ? walk_.Row(row_) : scratch_.data(); }
  // The current row is complete.
  void Commit() {
    if (convert_) convert_(Assembly(), walk_.Row(row_), walk_.width);
    ++row_;
    filled_ = 0;
  }
  void Put(const unsigned char* data, std::int64_t n) {
    while (n > 0 && !Done()) {
      std::int64_t take = std::min(n, fileRowBytes_ - filled_);
      std::memcpy(Assembly() + filled_, data, static_cast<std::size_t>(take));
      filled_ += take;
      data += take;
      n -= take;
      if (filled_ == fileRowBytes_) Commit();
    }
  }
  void PutRun(unsigned char value, std::int64_t n) {
    while (n > 0 && !Done()) {
      std::int64_t take = std::min(n, fileRowBytes_ - filled_);
      std::memset(Assembly() + filled_, value, static_cast<std::size_t>(take));
      filled_ += take;
      n -= take;
      if (filled_ == fileRowBytes_) Commit();
    }
  }

 private:
  Walk walk_;
  std::int64_t fileRowBytes_;
  RowConvert convert_;
  bool inPlace_;
  std::vector<unsigned char> scratch_;
  int row_ = 0;
  std::int64_t filled_ = 0;
};

// PackBits: a header n of 0..127 is followed by n + 1 literal bytes, -127..-1
// by one byte repeated 1 - n times; -128 is a no-op. A run cut short by the
// end of the strip gives what the strip holds.
void UnpackBits(const unsigned char* data, std::int64_t size, RowSink& sink) {
  std::int64_t i = 0;
  while (i < size && !sink.Done()) {
    int n = static_cast<signed char>(data[i++]);
    if (n >= 0) {
      std::int64_t count = std::min<std::int64_t>(n + 1, size - i);
      sink.Put(data + i, count);
      i += count;
    } else if (n != -128) {
      if (i >= size) break;
      sink.PutRun(data[i++], 1 - n);
    }
  }
}

// The number of bytes UnpackBits would produce from `data`, counting no
// further than `cap`.
std::int64_t UnpackedLength(const unsigned char* data, std::int64_t size, std::int64_t cap) {
  std::int64_t i = 0, out = 0;
  while (i < size && out < cap) {
    int n = static_cast<signed char>(data[i++]);
    if (n >= 0) {
      std::int64_t count = std::min<std::int64_t>(n + 1, size - i);
      out += count;
      i += count;
    } else if (n != -128) {
      if (i >= size) break;
      ++i;
      out += 1 - n;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// TIFF

struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;
  unsigned char raw[4] = {0, 0, 0, 0};
  bool present = false;
};

std::uint32_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 5:
    case 10:
    case 12: return 8;
    default: return 4;
  }
}

class TiffReader {
 public:
  TiffReader(Stream& s, LoadTarget& t, std::int64_t fileSize, bool big)
      : s_(s), t_(t), fileSize_(fileSize), big_(big) {}
  bool Run(short& fileType);

 private:
  // Fetches `count` values of an entry starting at `first`; values of four
  // bytes or less lie in the entry itself.
  bool Fetch(const TiffEntry& e, std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& out);
  bool FetchOne(const TiffEntry& e, std::uint32_t& v) {
    std::vector<std::uint32_t> one;
    if (!Fetch(e, 0, 1, one)) return false;
    v = one[0];
    return true;
  }
  bool ReadAt(std::int64_t offset, void* buffer, std::int64_t size) {
    if (offset < 0 || size < 0 || offset + size > fileSize_) return false;
    if (s_.Seek(offset, SEEK_SET) != 0) return false;
    return size == 0 || s_.Read(buffer, static_cast<std::size_t>(size), 1) == 1;
  }
  void ReadText(const TiffEntry& e, TextField field);
  bool ReadRational(const TiffEntry& e, float& v);
  bool Decode(const Walk& walk, int bits, int planes, const std::vector<std::uint32_t>& offsets,
              const std::vector<std::uint32_t>& counts);
  // Whether the strips hold every row the directory declares; false too
  // when a strip cannot be read.
  bool StripsHoldEveryRow(std::int64_t fileRow, int bits, const std::vector<std::uint32_t>& offsets,
                          const std::vector<std::uint32_t>& counts);

  Stream& s_;
  LoadTarget& t_;
  std::int64_t fileSize_;
  bool big_;
  std::uint32_t width_ = 0, height_ = 0, subfile_ = 0, samples_ = 1, bits_ = 1, compression_ = 1;
  std::int64_t photometric_ = -1, planar_ = 1, rowsPerStrip_ = -1;
  TiffEntry offsets_, counts_;
  Resolution res_;
};

bool TiffReader::Fetch(const TiffEntry& e, std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& out) {
  const std::uint32_t size = TypeSize(e.type);
  if (std::uint64_t{first} + count > e.count) return false;
  const std::uint64_t total = std::uint64_t{e.count} * size;
  std::vector<unsigned char> bytes;
  const unsigned char* p;
  if (total <= 4) {
    p = e.raw + std::uint64_t{first} * size;
  } else {
    std::int64_t want = static_cast<std::int64_t>(std::uint64_t{count} * size);
    if (want > fileSize_) return false;
    bytes.resize(static_cast<std::size_t>(want));
    if (!ReadAt(static_cast<std::int64_t>(e.value) + std::int64_t{first} * size, bytes.data(), want)) return false;
    p = bytes.data();
  }
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i, p += size)
    out[i] = size == 1 ? *p : size == 2 ? Get16(p, big_) : Get32(p, big_);
  return true;
}

void TiffReader::ReadText(const TiffEntry& e, TextField field) {
  // A text that cannot be read in full leaves the property unset.
  if (e.count == 0 || e.count > fileSize_) {
    t_.SetText(field, nullptr);
    return;
  }
  std::vector<char> text(e.count);
  bool ok;
  if (e.count <= 4) {
    std::memcpy(text.data(), e.raw, e.count);
    ok = true;
  } else {
    ok = ReadAt(e.value, text.data(), e.count);
  }
  if (!ok) {
    t_.SetText(field, nullptr);
    return;
  }
  text.back() = '\0';
  t_.SetText(field, text.data());
}

bool TiffReader::ReadRational(const TiffEntry& e, float& v) {
  unsigned char b[8];
  if (e.type != 5 && e.type != 10) {
    // Not a rational: take its first value as it stands.
    std::uint32_t plain = 0;
    v = FetchOne(e, plain) ? static_cast<float>(plain) : 0.0f;
    return true;
  }
  if (!ReadAt(e.value, b, 8)) return false;
  std::uint32_t num = Get32(b, big_), den = Get32(b + 4, big_);
  // A zero denominator makes the value absent rather than infinite.
  v = den == 0 ? 0.0f : static_cast<float>(static_cast<double>(num) / den);
  return true;
}

bool TiffReader::Run(short& fileType) {
  unsigned char b[12];
  if (!ReadAt(4, b, 4)) return Fail(1103);
  const std::int64_t ifd = Get32(b, big_);
  if (!ReadAt(ifd, b, 2)) return Fail(1103);
  const std::uint32_t entries = Get16(b, big_);
  if (ifd + 2 + std::int64_t{entries} * 12 > fileSize_) return Fail(1103);
  std::vector<unsigned char> dir(std::size_t{entries} * 12);
  if (!ReadAt(ifd + 2, dir.data(), static_cast<std::int64_t>(dir.size()))) return Fail(1103);

  // Each text is read once, after the directory, from the last entry of its
  // tag (every earlier one would be replaced by it): a directory repeating a
  // tag costs no more than the file's length.
  TiffEntry texts[4];
  for (std::uint32_t k = 0; k < entries; ++k) {
    const unsigned char* p = dir.data() + 12 * k;
    TiffEntry e;
    e.tag = Get16(p, big_);
    e.type = Get16(p + 2, big_);
    e.count = Get32(p + 4, big_);
    e.value = Get32(p + 8, big_);
    std::memcpy(e.raw, p + 8, 4);
    e.present = true;
    std::uint32_t v = 0;
    switch (e.tag) {
      case 254:
        if (FetchOne(e, v)) subfile_ = v;
        break;
      case 256:
        if (FetchOne(e, v)) width_ = v;
        break;
      case 257:
        if (FetchOne(e, v)) height_ = v;
        break;
      case 258:
        if (FetchOne(e, v)) bits_ = v;
        break;
      case 259:
        if (FetchOne(e, v)) compression_ = v;
        break;
      case 262:
        if (FetchOne(e, v)) photometric_ = v;
        break;
      case 269: texts[0] = e; break;
      case 270: texts[1] = e; break;
      case 273: offsets_ = e; break;
      case 277:
        if (FetchOne(e, v)) samples_ = v;
        break;
      case 278:
        if (FetchOne(e, v)) rowsPerStrip_ = v;
        break;
      case 279: counts_ = e; break;
      case 282:
        if (!ReadRational(e, res_.x)) return Fail(1103);
        break;
      case 283:
        if (!ReadRational(e, res_.y)) return Fail(1103);
        break;
      case 284:
        if (FetchOne(e, v)) planar_ = v;
        break;
      case 296:
        if (FetchOne(e, v)) res_.unit = v == 2 ? UnitId::Inch : v == 3 ? UnitId::Cm : UnitId::None;
        break;
      case 306: texts[2] = e; break;
      case 315: texts[3] = e; break;
      default: break;
    }
    YOk();
  }
  const TextField fields[4] = {TextField::Title, TextField::Comment, TextField::Date, TextField::Author};
  for (int i = 0; i < 4; ++i) {
    if (!texts[i].present) continue;
    ReadText(texts[i], fields[i]);
    // A text the destination could not take does not stop the read.
    YOk();
  }

  if (compression_ == 1 && offsets_.present && offsets_.count == 1 && !counts_.present) {
    std::uint64_t bytes = bits_ == 1 ? (std::uint64_t{width_} + 7) / 8 * height_
                                     : std::uint64_t{width_} * height_ * samples_ * (bits_ / 8);
    counts_.present = true;
    counts_.type = 4;
    counts_.count = 1;
    counts_.value = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i)
      counts_.raw[i] = static_cast<unsigned char>(big_ ? counts_.value >> (24 - 8 * i) : counts_.value >> (8 * i));
  }

  if (width_ == 0 || height_ == 0 || !offsets_.present || !counts_.present || offsets_.count == 0) return Fail(1105);
  if (subfile_ & 7) return Fail(1202);
  const bool grey = (compression_ == 1 || compression_ == 32773) && (bits_ == 1 || bits_ == 8 || bits_ == 16) &&
                    samples_ == 1 && photometric_ == 1;
  const bool colour = compression_ == 1 && bits_ == 8 && samples_ == 3 && photometric_ == 2;
  if (!grey && !colour) return Fail(1202);
  if (planar_ != 1) return Fail(1202);
  const int planes = static_cast<int>(samples_);
  const int bits = static_cast<int>(bits_);
  const std::int64_t fileRow = (std::int64_t{width_} * planes * bits + 7) / 8;
  const PixelKind kind = t_.Kind();
  if (width_ > kMaxSide || height_ > kMaxSide ||
      std::int64_t{width_} * height_ * std::max(1, InfoOf(kind).bitsPerPixel / 8) > ReadLimitBytes())
    return Fail(1202);

  const KindInfo info = InfoOf(kind);
  if (planes == 1 && info.planes != 1) return Fail(1210);
  if (planes == 3 && info.planes != 3) return Fail(info.componentBits == 8 ? 1209 : 1202);
  // One-sample files go only where their samples fit byte for byte: 1-bit
  // into BW1 (packed) or BW8 (one byte per pixel), 8-bit into BW8, 16-bit
  // into BW16.
  if (planes == 1) {
    if (bits == 8 && kind != PixelKind::BW8) return Fail(1209);
    if (bits == 1 && kind == PixelKind::BW16) return Fail(1208);
    if (bits == 16 && kind != PixelKind::BW16) return Fail(1202);
  }

  const bool packed = compression_ == 32773;
  if (bits == 1) fileType = packed ? 3 : 0;
  else if (bits == 8) fileType = planes == 1 ? (packed ? 4 : 1) : 2;
  else fileType = 1;

  // Every strip must lie inside the file.
  std::vector<std::uint32_t> offsets, counts;
  if (!Fetch(offsets_, 0, offsets_.count, offsets) || counts_.count < offsets_.count ||
      !Fetch(counts_, 0, offsets_.count, counts))
    return Fail(1103);
  for (std::size_t i = 0; i < offsets.size(); ++i)
    if (std::uint64_t{offsets[i]} + counts[i] > static_cast<std::uint64_t>(fileSize_)) return Fail(1103);

  const std::uint64_t needed = static_cast<std::uint64_t>(fileRow) * height_;
  const bool fits = packed ? needed <= static_cast<std::uint64_t>(fileSize_) * 64 + 128
                           : needed <= static_cast<std::uint64_t>(fileSize_);
  // Strips that end before the last row are refused before the destination
  // is touched, rather than leave it with rows the file never held.
  Walk walk;
  if (!Prepare(t_, static_cast<int>(width_), static_cast<int>(height_), res_,
               fits && StripsHoldEveryRow(fileRow, bits, offsets, counts), walk))
    return false;
  return Decode(walk, bits, planes, offsets, counts);
}

bool TiffReader::StripsHoldEveryRow(std::int64_t fileRow, int bits, const std::vector<std::uint32_t>& offsets,
                                    const std::vector<std::uint32_t>& counts) {
  const std::int64_t height = height_;
  const std::int64_t needed = fileRow * height;
  std::int64_t rows = 0, bytes = 0;
  std::vector<unsigned char> strip;
  for (std::size_t i = 0; i < offsets.size() && rows < height && bytes < needed; ++i) {
    if (compression_ == 32773) {
      // PackBits output flows from strip to strip, like bilevel rows.
      strip.resize(counts[i]);
      if (!ReadAt(offsets[i], strip.data(), counts[i])) return false;
      bytes += UnpackedLength(strip.data(), counts[i], needed - bytes);
    } else if (bits == 1) {
      bytes += counts[i];
    } else {
      rows += counts[i] / fileRow;  // whole rows only: a partial row is dropped
    }
  }
  return rows >= height || bytes >= needed;
}

bool TiffReader::Decode(const Walk& walk, int bits, int planes, const std::vector<std::uint32_t>& offsets,
                        const std::vector<std::uint32_t>& counts) {
  const PixelKind kind = t_.Kind();
  const std::int64_t fileRow = (std::int64_t{walk.width} * planes * bits + 7) / 8;
  RowConvert convert = nullptr;
  bool inPlace = true;
  if (bits == 1 && kind == PixelKind::BW8) {
    convert = BitsToBytes;
    inPlace = false;
  } else if (bits == 16 && big_) {
    convert = Swap16;
  } else if (planes == 3) {
    convert = ColourConvert(Layout::RGB24, kind);
    inPlace = kind == PixelKind::C24;
  }
  RowSink sink(walk, fileRow, convert, inPlace);
  const bool packed = compression_ == 32773;

  std::vector<unsigned char> strip;
  for (std::size_t i = 0; i < offsets.size() && !sink.Done(); ++i) {
    const std::int64_t offset = offsets[i], count = counts[i];
    if (offset > fileSize_ || s_.Seek(offset, SEEK_SET) != 0) return Fail(1103);
    if (!packed && bits != 1) {
      // Whole rows, read straight into the destination.
      std::int64_t rows = std::min<std::int64_t>(count / fileRow, sink.RowsLeft());
      if (offset + rows * fileRow > fileSize_) return Fail(1103);
      for (std::int64_t r = 0; r < rows; ++r) {
        if (s_.Read(sink.Assembly(), static_cast<std::size_t>(fileRow), 1) != 1) return Fail(1103);
        sink.Commit();
      }
      continue;
    }
    // Bilevel or PackBits strips flow on from row to row; read no more than
    // the rest of the image can use.
    std::int64_t take = count;
    if (!packed) take = std::min<std::int64_t>(take, sink.RowsLeft() * fileRow);
    if (offset + take > fileSize_) return Fail(1103);
    strip.resize(static_cast<std::size_t>(take));
    if (take > 0 && s_.Read(strip.data(), static_cast<std::size_t>(take), 1) != 1) return Fail(1103);
    if (packed) UnpackBits(strip.data(), take, sink);
    else sink.Put(strip.data(), take);
  }
  return true;
}

// ---------------------------------------------------------------------------
// BMP

bool ReadBmp(Stream& s, LoadTarget& t, std::int64_t fileSize, std::uint32_t dataOffset, short& fileType) {
  unsigned char h[40];
  if (s.Seek(14, SEEK_SET) != 0) return Fail(1103);
  std::size_t got = s.Read(h, 1, 40);
  if (got < 4) return Fail(1103);
  const std::uint32_t headerSize = Get32(h, false);
  std::int64_t width, height;
  int bitCount;
  std::uint32_t compression = 0;
  Resolution res;
  if (headerSize == 12) {
    if (got < 12) return Fail(1103);
    width = Get16(h + 4, false);
    height = Get16(h + 6, false);
    bitCount = Get16(h + 10, false);
    if (Get16(h + 8, false) != 1 || (bitCount != 1 && bitCount != 8 && bitCount != 16 && bitCount != 24))
      return Fail(1203);
    res = {1000.0f, 1000.0f, UnitId::Metre};
  } else if (headerSize == 40) {
    if (got < 40) return Fail(1103);
    bitCount = Get16(h + 14, false);
    compression = Get32(h + 16, false);
    if (Get16(h + 12, false) != 1 || (bitCount != 1 && bitCount != 8 && bitCount != 16 && bitCount != 24) ||
        (compression != 0 && compression != 3))
      return Fail(1203);
    width = static_cast<std::int32_t>(Get32(h + 4, false));
    height = static_cast<std::int32_t>(Get32(h + 8, false));
    res = {static_cast<float>(static_cast<std::int32_t>(Get32(h + 24, false))),
           static_cast<float>(static_cast<std::int32_t>(Get32(h + 28, false))), UnitId::Metre};
  } else {
    return Fail(1203);
  }

  // 16-bit pixels are 5-5-5 unless bit-field masks say 5-6-5; other masks
  // cannot be read as either.
  int depth = bitCount;
  if (bitCount == 16) {
    depth = 15;
    if (compression == 3) {
      unsigned char m[12];
      if (s.Seek(14 + 40, SEEK_SET) != 0 || s.Read(m, 12, 1) != 1) return Fail(1103);
      const std::uint32_t red = Get32(m, false), green = Get32(m + 4, false), blue = Get32(m + 8, false);
      if (green == 0x3E0 && red == 0x7C00 && blue == 0x1F) depth = 15;
      else if (green == 0x7E0 && red == 0xF800 && blue == 0x1F) depth = 16;
      else return Fail(1203);
    }
  }

  // Rows are stored bottom-up, or top-down when the height is negative.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width < 0 || width > kMaxSide || height > kMaxSide) return Fail(1203);

  const PixelKind kind = t.Kind();
  const KindInfo info = InfoOf(kind);
  if (depth == 1) {
    if (info.planes != 1) return Fail(1210);
    if (info.componentBits != 1) return Fail(1209);
  } else if (depth == 8) {
    if (info.planes != 1) return Fail(1210);
    if (info.componentBits != 8) return Fail(1208);
  } else if (info.planes != 3) {
    return Fail(info.componentBits == 1 ? 1208 : info.componentBits == 8 ? 1209 : 1210);
  }
  fileType = depth == 1 ? 6 : depth == 8 ? 7 : 8;

  const std::int64_t dataBytes = (width * bitCount + 7) / 8;
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  if (width * height * std::max(1, info.bitsPerPixel / 8) > ReadLimitBytes()) return Fail(1203);
  // The padding of the last row may be missing: it is skipped, never read.
  const bool fits = height == 0 || std::int64_t{dataOffset} + stride * (height - 1) + dataBytes <= fileSize;

  Walk walk;
  if (!Prepare(t, static_cast<int>(width), static_cast<int>(height), res, fits, walk)) return false;
  if (s.Seek(dataOffset, SEEK_SET) != 0) return Fail(1103);

  RowConvert convert = nullptr;
  if (depth >= 15) {
    const Layout file = depth == 15 ? Layout::W555 : depth == 16 ? Layout::W565 : Layout::BGR24;
    convert = ColourConvert(file, kind);
  }
  std::vector<unsigned char> scratch(convert ? static_cast<std::size_t>(dataBytes) : 0);
  const std::int64_t pad = stride - dataBytes;
  for (std::int64_t r = 0; r < height; ++r) {
    unsigned char* row = walk.Row(topDown ? r : height - 1 - r);
    unsigned char* in = convert ? scratch.data() : row;
    if (dataBytes > 0 && s.Read(in, static_cast<std::size_t>(dataBytes), 1) != 1) return Fail(1103);
    if (convert) convert(in, row, walk.width);
    if (pad > 0 && s.Seek(pad, SEEK_CUR) != 0) return Fail(1103);
  }
  return true;
}

// ---------------------------------------------------------------------------
// JPEG

// The fewest bytes of entropy-coded data a frame can have, from its header.
// With Huffman coding every 8x8 block of every component costs at least one
// bit for its DC difference and, in a sequential scan, one more for its
// end-of-block code (codes are 1 to 16 bits long), so no valid baseline or
// extended file is shorter: a uniform baseline file reaches at most 256
// pixels a byte (455 with 4x1/1x4/1x1 sampling), a progressive one 512
// (910). Arithmetic coding has no such floor (a uniform 8000 x 8000 frame
// takes about 130 bytes), so it is bounded only by the size limit.
std::int64_t MinimumScanBytes(const jpeg_decompress_struct& c) {
  if (c.arith_code) return 0;
  std::int64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks += std::int64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks;
  const std::int64_t bitsPerBlock = c.progressive_mode ? 1 : 2;
  return blocks * bitsPerBlock / 8;
}

bool ReadJpeg(Stream& s, LoadTarget& t, std::int64_t fileSize, short& fileType) {
  const PixelKind kind = t.Kind();
  if (kind == PixelKind::BW1) return Fail(1208);

  jpeg_decompress_struct cinfo;
  JpegErrorManager jerr;
  cinfo.err = UseJpegErrorManager(&jerr);
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(1215);
  }
  jpeg_create_decompress(&cinfo);
  if (s.Seek(0, SEEK_SET) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(1103);
  }
  UseStreamSource(&cinfo, &s);
  jpeg_read_header(&cinfo, TRUE);

  const KindInfo info = InfoOf(kind);
  const bool grey = cinfo.num_components == 1 && cinfo.out_color_space == JCS_GRAYSCALE;
  const bool colour = cinfo.num_components == 3 && cinfo.out_color_space == JCS_RGB;
  Y_ERRORS refusal = 0;
  if (!grey && !colour) refusal = 1207;
  else if (colour && info.planes == 1) refusal = 1209;
  else if (grey && info.planes == 3) refusal = 1210;
  else if (grey && kind == PixelKind::BW16) refusal = 1209;  // 8-bit samples do not fill 16-bit pixels
  const std::int64_t pixels = std::int64_t{cinfo.image_width} * cinfo.image_height;
  // Even a tiny stream may declare a large frame: the decoder completes
  // missing data. A frame is refused before anything is allocated when the
  // file is shorter than the least its coded data can take; frames up to a
  // million pixels are decoded whatever the file's length, so ordinary
  // truncated files still give all their rows.
  if (!refusal &&
      (pixels * 3 > ReadLimitBytes() || (pixels > (std::int64_t{1} << 20) && fileSize < MinimumScanBytes(cinfo))))
    refusal = 1207;
  if (refusal) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(refusal);
  }

  // An ROI destination of another size is refused before any decoding.
  if (t.IsRoi() && (t.Width() != static_cast<std::int64_t>(cinfo.image_width) ||
                    t.Height() != static_cast<std::int64_t>(cinfo.image_height))) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(1403);
  }

  Resolution res;
  res.unit = cinfo.density_unit == 1 ? UnitId::Inch : cinfo.density_unit == 2 ? UnitId::Cm : UnitId::None;
  res.x = cinfo.X_density;
  res.y = cinfo.Y_density;
  if (colour) cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  // The whole frame is decoded aside first: a stream that ends before its
  // end-of-image marker is refused (1103) with the destination as it was,
  // rather than handing over rows the decoder made up. A grey whole image
  // is decoded into a fresh image, swapped in on success; otherwise into
  // the decoder's own rows, copied over.
  const JDIMENSION rowBytes = cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components);
  const JDIMENSION height = cinfo.output_height;
  std::int64_t freshPitch = 0;
  unsigned char* fresh = grey && !t.IsRoi()
                             ? t.FreshImage(static_cast<int>(cinfo.output_width), static_cast<int>(height), freshPitch)
                             : nullptr;
  // (The permanent pool: finishing the decompression frees the image pool.)
  JSAMPARRAY rows;
  if (fresh) {
    rows = static_cast<JSAMPARRAY>((*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT,
                                                             sizeof(JSAMPROW) * std::max<JDIMENSION>(height, 1)));
    for (JDIMENSION y = 0; y < height; ++y) rows[y] = fresh + static_cast<std::int64_t>(y) * freshPitch;
  } else {
    rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, rowBytes, height);
  }
  for (JDIMENSION y = 0; y < height;) {
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows + y, height - y);
    if (got == 0) {
      jpeg_destroy_decompress(&cinfo);
      return Fail(1103);
    }
    y += got;
  }
  // The decoder reads ahead, so a stream that ends anywhere before its
  // end-of-image marker counts as cut.
  if (!StreamSourceRanOut(&cinfo)) jpeg_finish_decompress(&cinfo);
  if (StreamSourceRanOut(&cinfo)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(1103);
  }

  Walk walk;
  if (!Prepare(t, static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), res, true, walk)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const RowConvert convert = colour ? ColourConvert(Layout::BGR24, kind) : nullptr;
  const bool swapped = fresh && t.SwapInFresh();
  for (int y = 0; y < walk.height && !swapped; ++y) {
    if (convert) convert(rows[y], walk.Row(y), walk.width);
    else std::memcpy(walk.Row(y), rows[y], rowBytes);
  }
  jpeg_destroy_decompress(&cinfo);
  // Refined only once every row has been decoded.
  fileType = colour ? 11 : 10;
  return true;
}

}  // namespace

void ReadImage(Stream& stream, LoadTarget& target, short& fileType) {
  const std::int64_t fileSize = stream.Size();
  unsigned char head[16];
  if (fileSize < 0 || stream.Seek(0, SEEK_SET) != 0 || stream.Read(head, 16, 1) != 1) {
    YSetError(1103);
    return;
  }
  if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) {
    fileType = 1;
    const bool big = head[0] == 'M';
    if (Get16(head + 2, big) != 42) {
      YSetError(1105);
      return;
    }
    TiffReader(stream, target, fileSize, big).Run(fileType);
  } else if (Get16(head, false) == 0x4D42) {
    fileType = 7;
    ReadBmp(stream, target, fileSize, Get32(head + 10, false), fileType);
  } else if (std::memcmp(head + 6, "JFIF", 4) == 0 || std::memcmp(head + 6, "Exif", 4) == 0) {
    fileType = 10;
    ReadJpeg(stream, target, fileSize, fileType);
  } else {
    YSetError(1105);
  }
}

}  // namespace lumarix::files
