// Shared steps of the colour library's image operations: the failure exit,
// the pixel-memory and size checks, and a typed row view of a region.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "YError.h"
#include "YROI.h"

namespace lumarix::clr {

// Sets `code`, raises the operation's trace and reports failure, so an entry
// point reads `if (...) return Fail(1400, kTrace);`.
inline bool Fail(Y_ERRORS code, const char* trace) {
  YSetError(code);
  YTraceError(trace);
  return false;
}

// A region reaches pixel memory when it exists and its pixel (0, 0) has an
// address.
inline bool HasMemory(YGenericROI* roi) { return roi != nullptr && roi->GetImagePtr(0, 0) != nullptr; }
inline bool SameSize(YGenericROI* a, YGenericROI* b) {
  return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// The common checks of an image operation, in order: every region reaches
// pixel memory (1400), then every region has the size of the first (1403).
// A failure sets its code and raises the operation's trace.
inline bool CheckRegions(const char* trace, std::initializer_list<YGenericROI*> regions) {
  for (YGenericROI* r : regions)
    if (!HasMemory(r)) return Fail(1400, trace);
  YGenericROI* first = *regions.begin();
  for (YGenericROI* r : regions)
    if (!SameSize(first, r)) return Fail(1403, trace);
  return true;
}

// Rows of a region: pixel (0, 0) once, then one row pitch per row.
template <class T>
struct RowView {
  unsigned char* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  T* Row(int y) const { return reinterpret_cast<T*>(base + static_cast<std::ptrdiff_t>(y) * pitch); }
};
template <class T>
RowView<T> ViewOf(YROI<T>* roi) {
  RowView<T> v;
  v.base = static_cast<unsigned char*>(roi->GetGenericImagePtr(0, 0));
  v.pitch = roi->GetRowPitch();
  v.width = roi->GetWidth();
  v.height = roi->GetHeight();
  return v;
}

// fn(source pixel, destination pixel) over two regions of equal size, row
// by row; each source pixel is read before the destination pixel is written,
// so the two may be one region.
template <class S, class D, class Fn>
void ForEachPixel(YROI<S>* src, YROI<D>* dst, Fn&& fn) {
  const RowView<S> s = ViewOf(src);
  const RowView<D> d = ViewOf(dst);
  for (int y = 0; y < s.height; ++y) {
    const S* sr = s.Row(y);
    D* dr = d.Row(y);
    for (int x = 0; x < s.width; ++x) fn(sr[x], dr[x]);
  }
}

}  // namespace lumarix::clr
