// Aliasing between regions. Two rules:
//
// - A point operation (each destination pixel from the source pixel at the
//   same place) may run with the source and destination over the same
//   pixels; only a destination that is another window onto overlapping
//   pixels at a different place needs a private copy of the source
//   (OverlapsElsewhere, CopyIfOverlapping).
// - An operation that reads neighbours (filters, kernels, medians,
//   morphology, warps, reductions) needs a private copy whenever the
//   destination reaches any pixel of the source, whatever the objects are:
//   two windows at the same place, one window passed twice, or two images
//   over one buffer (SharePixels, CopyIfSharing).
//
// Either way the result equals the one into a separate image.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "YBaseImage.h"
#include "YROI.h"
#include "core/Rows.h"

namespace lumarix::core {

// True when two regions are different windows onto intersecting pixels of
// one image at different places: mapping one into the other row by row
// would then read pixels it has already written.
inline bool OverlapsElsewhere(YGenericROI* a, YGenericROI* b) {
  if (a == b || a == nullptr || b == nullptr || a->GetTopParent() != b->GetTopParent()) return false;
  const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
  if (ax == bx && ay == by) return false;  // same placement: each pixel maps onto itself
  return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
}

// True when the na bytes from a and the nb bytes from b have none in
// common (a row mapped into another, read and written in any order).
inline bool BytesApart(const void* a, std::size_t na, const void* b, std::size_t nb) {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x + na <= y || y + nb <= x;
}

namespace detail {
// The bytes from a region's first pixel to the end of its last one, as
// [lo, hi); empty when the region reaches no pixel.
inline void ByteSpan(YGenericROI* r, std::uintptr_t& lo, std::uintptr_t& hi) {
  lo = hi = 0;
  const int w = r->GetWidth(), h = r->GetHeight();
  auto* first = static_cast<const std::uint8_t*>(w > 0 && h > 0 ? r->GetGenericImagePtr(0, 0) : nullptr);
  if (first == nullptr) return;
  const std::intptr_t rows = static_cast<std::intptr_t>(h - 1) * r->GetRowPitch();
  const std::intptr_t rowBytes = (static_cast<std::intptr_t>(w) * r->GetBitsPerPixel() + 7) / 8;
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(first);
  const std::uintptr_t other = base + static_cast<std::uintptr_t>(rows);
  lo = std::min(base, other);
  hi = std::max(base, other) + static_cast<std::uintptr_t>(rowBytes);
}
}  // namespace detail

// True when the two regions reach at least one common pixel: one region
// passed twice, windows of one image whose rectangles intersect (at the
// same place or not), or regions of different images whose pixel memory
// interleaves (images over one buffer).
inline bool SharePixels(YGenericROI* a, YGenericROI* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->GetWidth() <= 0 || a->GetHeight() <= 0 || b->GetWidth() <= 0 || b->GetHeight() <= 0) return false;
  if (a == b) return true;
  if (a->GetTopParent() == b->GetTopParent()) {
    const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
    return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
  }
  std::uintptr_t alo, ahi, blo, bhi;
  detail::ByteSpan(a, alo, ahi);
  detail::ByteSpan(b, blo, bhi);
  return alo < ahi && blo < bhi && alo < bhi && blo < ahi;
}

// A private copy of `src`, or null (1301 set, *failed = true) when it
// cannot be made.
template <class T>
std::unique_ptr<YImage<T>> CopyAside(YROI<T>* src, bool* failed) {
  *failed = false;
  std::unique_ptr<YImage<T>> copy(new (std::nothrow) YImage<T>());
  if (copy) copy->SetSize(src->GetWidth(), src->GetHeight());
  if (!copy || copy->GetImagePtr(0, 0) == nullptr) {
    YSetError(1301);
    *failed = true;
    return nullptr;
  }
  const RowView<T> s = RowsOf(src), d = RowsOf(copy.get());
  for (int y = 0; y < s.height; ++y) std::copy(s.Row(y), s.Row(y) + s.width, d.Row(y));
  return copy;
}

// Point operations: a private copy of `src` when it overlaps `dst`
// elsewhere; null when no copy is needed. Sets 1301 when the copy cannot be
// made (*failed = true).
template <class T>
std::unique_ptr<YImage<T>> CopyIfOverlapping(YROI<T>* src, YGenericROI* dst, bool* failed) {
  *failed = false;
  if (!OverlapsElsewhere(src, dst)) return nullptr;
  return CopyAside(src, failed);
}

// Neighbourhood operations: a private copy of `src` when `dst` reaches any
// of its pixels (the same region passed twice included); null when no copy
// is needed. Sets 1301 when the copy cannot be made (*failed = true).
template <class T>
std::unique_ptr<YImage<T>> CopyIfSharing(YROI<T>* src, YGenericROI* dst, bool* failed) {
  *failed = false;
  if (!SharePixels(src, dst)) return nullptr;
  return CopyAside(src, failed);
}

}  // namespace lumarix::core
