// Shared steps of the point operations, statistics and thresholds: argument
// checks in the documented order, failure with a trace, and row walking.
#pragma once
#include <cstddef>
#include <cstdint>

#include "YBaseImage.h"
#include "YError.h"
#include "YROI.h"

namespace lumarix::img {

// Sets `code`, traces `trace` and returns the code.
inline Y_ERRORS Fail(Y_ERRORS code, const char* trace) {
  YSetError(code);
  return YTraceError(trace);
}

// Missing region or missing pixel memory: sets 1400 and answers true. A
// region with memory leaves the error code as it was.
inline bool IsVoid(YGenericROI* r) {
  if (r == nullptr) {
    YSetError(1400);
    return true;
  }
  r->NotVoid();
  return YGetError() >= 1000;
}

// Different sizes (or a missing region): sets 1403 and answers true.
inline bool DiffersInSize(YGenericROI* a, YGenericROI* b) {
  if (a == nullptr || b == nullptr || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) {
    YSetError(1403);
    return true;
  }
  return false;
}

// Row access over a region's rectangle: row y starts rowPitch bytes after row y-1.
template <class T>
struct Rows {
  unsigned char* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  explicit Rows(YROI<T>* r)
      : base(reinterpret_cast<unsigned char*>(r->GetImagePtr(0, 0))),
        pitch(r->GetRowPitch()),
        width(r->GetWidth()),
        height(r->GetHeight()) {}
  T* operator[](int y) const { return reinterpret_cast<T*>(base + y * pitch); }
};

// Visits the pixel set of a grey region: every pixel of the rectangle when
// its mask is empty, else the pixels of its runs in list order. `row` gets
// (pointer to the first pixel, count, x of the first pixel, y).
// Runs are data (a mask may come from a file): a run that does not lie in
// the region's rectangle, or whose pixels are not inside the top image's
// buffer, is skipped.
template <class T, class RowFn>
void ForEachMaskedRow(YROI<T>* r, RowFn&& row) {
  YVectorTemplate<YRun>& runs = r->GetMaskRuns();
  const unsigned n = runs.GetNumElements();
  if (n > 0) {
    YGenericROI* top = r->GetTopParent();
    const unsigned char* lo = top ? static_cast<const unsigned char*>(top->GetGenericImagePtr(0, 0)) : nullptr;
    if (lo == nullptr) return;
    const unsigned char* hi = lo + static_cast<std::ptrdiff_t>(top->GetRowPitch()) * top->GetHeight();
    const int w = r->GetWidth(), h = r->GetHeight();
    const YRun* run = runs.GetDataPtr();
    for (unsigned i = 0; i < n; ++i) {
      const std::int64_t bytes = static_cast<std::int64_t>(run[i].end) - run[i].start;
      const int x = run[i].x, y = run[i].y;
      if (bytes <= 0 || y < 0 || y >= h || x < 0) continue;
      const std::int64_t count = bytes / static_cast<std::int64_t>(sizeof(T));
      if (count > w - x) continue;
      T* p = r->GetRunPtr(run[i]);
      const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
      if (p == nullptr || b < lo || b + count * static_cast<std::int64_t>(sizeof(T)) > hi) continue;
      row(p, static_cast<int>(count), x, y);
    }
    return;
  }
  Rows<T> rows(r);
  for (int y = 0; y < rows.height; ++y) row(rows[y], rows.width, 0, y);
}

}  // namespace lumarix::img

namespace lumarix::img {

// Maps n bytes through a 256-entry table (s and d may be the same row).
void LutRow(const unsigned char* s, unsigned char* d, int n, const unsigned char* table);

// Applies a per-row worker to every row of two equally sized grey regions.
template <class RowFn>
void ForEachRowPair(YROIBW8* src, YROIBW8* dst, RowFn&& fn) {
  Rows<YBW8> s(src), d(dst);
  for (int y = 0; y < d.height; ++y) fn(s[y], d[y], s.width);
}

}  // namespace lumarix::img

namespace lumarix::img {

// SIMD row bodies: each processes a prefix of the row and returns how many
// pixels it did; the caller finishes the row with the plain code. Results
// equal the plain table for every input.
// dst = src >= threshold ? high : low, for a threshold from 0 to 256.
// `stream` (AVX2 only) writes past the caches, for images far larger than
// them; the caller then ends the operation with a store fence.
int ThresholdRowSimd(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                     unsigned char high, bool stream = false);
// dst = clamp(floor(g * src / 32) + o, 0, 255) with g and o as the grey
// gain/offset; returns 0 when the parameters are outside the SIMD ranges.
int GainOffsetRowSimd(const unsigned char* s, unsigned char* d, int n, int g, int o);
// The AVX2 forms (32 pixels per step); call only when HasAvx2(). The gain
// form handles |g| <= 32767 and returns 0 otherwise.
int ThresholdRowAvx2(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                     unsigned char high, bool stream = false);
int GainOffsetRowAvx2(const unsigned char* s, unsigned char* d, int n, int g, int o);
bool HasAvx2();
// Test hook: 0 keeps the AVX2 bodies out (so the SSE2 bodies run on every
// width); non-zero lets them in again where the processor has AVX2.
void AllowAvx2(int allowed);

}  // namespace lumarix::img

#include <memory>
#include <new>

namespace lumarix::img {

// True when two regions are different windows onto intersecting pixels of
// one image: mapping one into the other row by row would then read pixels it
// has already written.
inline bool OverlapsElsewhere(YGenericROI* a, YGenericROI* b) {
  if (a == b || a == nullptr || b == nullptr || a->GetTopParent() != b->GetTopParent()) return false;
  const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
  if (ax == bx && ay == by) return false;  // same placement: each pixel maps onto itself
  return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
}

// A private copy of `src` when it overlaps `dst` elsewhere, so that the
// result equals the one from distinct images; null when no copy is needed.
// Sets 1301 when the copy cannot be made (*failed = true).
template <class T>
std::unique_ptr<YImage<T>> CopyIfOverlapping(YROI<T>* src, YGenericROI* dst, bool* failed) {
  *failed = false;
  if (!OverlapsElsewhere(src, dst)) return nullptr;
  std::unique_ptr<YImage<T>> copy(new (std::nothrow) YImage<T>());
  if (copy) copy->SetSize(src->GetWidth(), src->GetHeight());
  if (!copy || copy->GetImagePtr(0, 0) == nullptr) {
    YSetError(1301);
    *failed = true;
    return nullptr;
  }
  Rows<T> s(src), d(copy.get());
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) d[y][x] = s[y][x];
  return copy;
}

}  // namespace lumarix::img
