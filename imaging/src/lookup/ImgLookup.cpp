#include "ImgLookup.h"

#include <cstdint>
#include <cstring>

#include "ImgStatistics.h"
#include "lookup/LutRows_internal.h"
#include "common/PointOps_internal.h"

namespace lumarix::img {

namespace {

void PlainLutRow(const unsigned char* s, unsigned char* d, int n, const unsigned char* table) {
  int i = 0;
  // Eight independent lookups per step; all loads of a group precede its
  // stores, so the row may be mapped in place.
  for (; i + 8 <= n; i += 8) {
    const unsigned char v0 = table[s[i]], v1 = table[s[i + 1]], v2 = table[s[i + 2]], v3 = table[s[i + 3]];
    const unsigned char v4 = table[s[i + 4]], v5 = table[s[i + 5]], v6 = table[s[i + 6]], v7 = table[s[i + 7]];
    d[i] = v0;
    d[i + 1] = v1;
    d[i + 2] = v2;
    d[i + 3] = v3;
    d[i + 4] = v4;
    d[i + 5] = v5;
    d[i + 6] = v6;
    d[i + 7] = v7;
  }
  for (; i < n; ++i) d[i] = table[s[i]];
}

}  // namespace

void LutRow(const unsigned char* s, unsigned char* d, int n, const unsigned char* table) {
  int i = 0;
  // No 128-bit body: sixteen shuffles per sixteen pixels lose to the plain
  // lookup.
  if (YGetMMX() && HasAvx2()) {
    // The vector bodies start where the destination is 64-byte aligned:
    // stores that straddle cache lines cost about twice as much.
    const int head = static_cast<int>((64 - reinterpret_cast<std::uintptr_t>(d) % 64) % 64);
    if (n - head >= 32) {
      PlainLutRow(s, d, head, table);
      i = head;
      // The AVX2 body maps whole steps of 32 pixels; the plain code finishes the row.
      i += LutRowAvx2(s + i, d + i, n - i, table);
    }
  }
  PlainLutRow(s + i, d + i, n - i, table);
}

}  // namespace lumarix::img

namespace {

using lumarix::img::DiffersInSize;
using lumarix::img::Fail;
using lumarix::img::IsVoid;

// The byte-array lookup's checks and mapping; the code is left set on failure.
bool ApplyTable(YROIBW8* src, YROIBW8* dst, const unsigned char* table) {
  YOk();
  if (table == nullptr) return YSetError(1003), false;
  if (IsVoid(src)) return false;
  if (DiffersInSize(dst, src)) return false;
  if (IsVoid(dst)) return false;
  bool failed = false;
  const auto copy = lumarix::img::CopyIfOverlapping(src, dst, &failed);
  if (failed) return false;
  if (copy) src = copy.get();
  lumarix::img::ForEachRowPair(
      src, dst, [table](const unsigned char* s, unsigned char* d, int n) { lumarix::img::LutRow(s, d, n, table); });
  return true;
}

unsigned char ClampToByte(float x) {
  if (!(x >= 0.0f)) return 0;  // negative or not a number
  if (x > 255.0f) return 255;
  return static_cast<unsigned char>(x);
}

}  // namespace

void ImgLut(YROIBW8* src, YROIBW8* dst, unsigned char* table) { ApplyTable(src, dst, table); }

void ImgLut(YROIBW8* src, YROIBW8* dst, YBW8Vector* lut) {
  static const char* const kTrace = "ImgLut";
  YOk();
  if (DiffersInSize(src, dst)) return (void)YTraceError(kTrace);
  if (lut == nullptr || lut->GetNumElements() != 256 || lut->GetDataPtr() == nullptr) return (void)Fail(1613, kTrace);
  if (!ApplyTable(src, dst, lut->GetDataPtr())) YTraceError(kTrace);
}

short ImgNormalize(YROIBW8* src, YROIBW8* dst, float mean, float stdDev) {
  static const char* const kTrace = "ImgNormalize";
  YOk();
  if (DiffersInSize(src, dst)) return YShortCode(YTraceError(kTrace));
  float s = 0, m = 0;
  ImgPixelStdDev(src, s, m);
  if (YGetError() >= 1000) return YShortCode(YTraceError(kTrace));
  unsigned char table[256];
  if (s > 0.0f) {
    const float gain = stdDev / s;
    for (int v = 0; v < 256; ++v) table[v] = ClampToByte(static_cast<float>(v) * gain + mean - gain * m);
  } else {
    // A constant source has no spread to stretch: every level maps to the
    // requested mean.
    std::memset(table, ClampToByte(mean), sizeof table);
  }
  ApplyTable(src, dst, table);
  return YShortCode(YTraceError(kTrace));
}

void ImgTransform(YROIBW8* src, YROIBW8* dst, unsigned char (*fn)(unsigned char), int tabulate) {
  static const char* const kTrace = "ImgTransform";
  YOk();
  if (fn == nullptr) return (void)Fail(1003, kTrace);
  if (IsVoid(src) || IsVoid(dst) || DiffersInSize(dst, src)) return (void)YTraceError(kTrace);
  bool failed = false;
  const auto copy = lumarix::img::CopyIfOverlapping(src, dst, &failed);
  if (failed) return (void)YTraceError(kTrace);
  if (copy) src = copy.get();
  if (tabulate) {
    unsigned char table[256];
    for (int v = 0; v < 256; ++v) table[v] = fn(static_cast<unsigned char>(v));
    lumarix::img::ForEachRowPair(
        src, dst, [&table](const unsigned char* s, unsigned char* d, int n) { lumarix::img::LutRow(s, d, n, table); });
    return;
  }
  lumarix::img::ForEachRowPair(src, dst, [fn](const unsigned char* s, unsigned char* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = fn(s[i]);
  });
}
