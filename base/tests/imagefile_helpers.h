// Shared fixtures of the image-file tests: images filled in code, image
// comparisons and little builders for file bytes (temporary files, noise and
// row access come from the shared test support).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "YImageFile.h"
#include "YUnits.h"

namespace imagefile_test {

using testsupport::FillNoise;
using testsupport::ReadAll;
using testsupport::RowByteCount;
using testsupport::RowBytes;
using testsupport::TempFile;
using testsupport::TempPath;
using testsupport::WriteAll;
inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A smooth colour or grey pattern that survives lossy compression well.
inline void FillSmooth(YGenericROI& r) {
  const int n = RowByteCount(r), bpp = r.GetBitsPerPixel() / 8;
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int i = 0; i < n; ++i) {
      int x = i / bpp, c = i % bpp;
      RowBytes(r, y)[i] = static_cast<unsigned char>((x * 2 + y * 3 + c * 60) & 0xFF);
    }
}

// Number of differing pixel bits (bilevel) or bytes between two regions.
inline long Differences(YGenericROI& a, YGenericROI& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
  long d = 0;
  const int bits = a.GetBitsPerPixel();
  for (int y = 0; y < a.GetHeight(); ++y) {
    if (bits == 1) {
      for (int x = 0; x < a.GetWidth(); ++x)
        d += ((RowBytes(a, y)[x >> 3] ^ RowBytes(b, y)[x >> 3]) >> (7 - (x & 7))) & 1;
    } else {
      for (int i = 0; i < RowByteCount(a); ++i) d += RowBytes(a, y)[i] != RowBytes(b, y)[i];
    }
  }
  return d;
}

inline double MeanAbsDiff(YGenericROI& a, YGenericROI& b) {
  double s = 0;
  long n = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int i = 0; i < RowByteCount(a); ++i, ++n) s += std::abs(int(RowBytes(a, y)[i]) - int(RowBytes(b, y)[i]));
  return n ? s / n : 0;
}

// Little- or big-endian byte builder for hand-made files.
struct Bytes {
  std::vector<unsigned char> b;
  bool big = false;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Bytes& u16(unsigned v) {
    if (big) {
      u8(v >> 8);
      u8(v);
    } else {
      u8(v);
      u8(v >> 8);
    }
    return *this;
  }
  Bytes& u32(std::uint32_t v) {
    if (big) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
    return *this;
  }
  Bytes& str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& fill(std::size_t n, unsigned v) {
    b.insert(b.end(), n, static_cast<unsigned char>(v));
    return *this;
  }
  std::size_t size() const { return b.size(); }
};

// A TIFF directory entry, for hand-made files.
struct Entry {
  unsigned tag, type;
  std::uint32_t count, value;
};

// A TIFF file: header, one directory at offset 8 (entries in the given
// order), then `tail` bytes starting at 10 + 12 * n + 4.
inline std::vector<unsigned char> MakeTiff(bool big, const std::vector<Entry>& entries,
                                           const std::vector<unsigned char>& tail) {
  Bytes t;
  t.big = big;
  t.str(big ? "MM" : "II").u16(42).u32(8).u16(static_cast<unsigned>(entries.size()));
  for (const auto& e : entries) {
    t.u16(e.tag).u16(e.type).u32(e.count);
    if (e.type == 3 && e.count == 1) t.u16(e.value).u16(0);
    else t.u32(e.value);
  }
  t.u32(0);
  t.b.insert(t.b.end(), tail.begin(), tail.end());
  return t.b;
}
inline std::uint32_t TiffDataStart(std::size_t entries) { return static_cast<std::uint32_t>(14 + 12 * entries); }

// Reads a little-endian TIFF directory written by our writer.
struct TiffDir {
  std::vector<Entry> entries;
  const Entry* Find(unsigned tag) const {
    for (const auto& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
};
inline unsigned Get16(const std::vector<unsigned char>& f, std::size_t at) { return f[at] | f[at + 1] << 8; }
inline std::uint32_t Get32(const std::vector<unsigned char>& f, std::size_t at) {
  return Get16(f, at) | std::uint32_t(Get16(f, at + 2)) << 16;
}
inline TiffDir ParseTiff(const std::vector<unsigned char>& f) {
  TiffDir d;
  std::uint32_t ifd = Get32(f, 4);
  unsigned n = Get16(f, ifd);
  for (unsigned k = 0; k < n; ++k) {
    std::size_t at = ifd + 2 + 12 * k;
    Entry e{Get16(f, at), Get16(f, at + 2), Get32(f, at + 4), Get32(f, at + 8)};
    if (e.type == 3 && e.count == 1) e.value &= 0xFFFF;
    d.entries.push_back(e);
  }
  return d;
}

// Restores the writer settings to their load-time values.
struct WriterDefaults {
  WriterDefaults() { Reset(); }
  ~WriterDefaults() { Reset(); }
  static void Reset() {
    YSetJpegQuality(50);
    YSetTiffThreshold(128);
    YSetTiffStripSize(8192);
  }
};

}  // namespace imagefile_test
