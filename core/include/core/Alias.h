// Aliasing between regions: an operation whose source and destination are
// different windows onto overlapping pixels of one image works from a
// private copy of the source, so its result equals the one from distinct
// images.
#pragma once
#include <memory>
#include <new>

#include "YBaseImage.h"
#include "YROI.h"
#include "core/Rows.h"

namespace lumarix::core {

// True when two regions are different windows onto intersecting pixels of
// one image: mapping one into the other row by row would then read pixels it
// has already written.
inline bool OverlapsElsewhere(YGenericROI* a, YGenericROI* b) {
  if (a == b || a == nullptr || b == nullptr || a->GetTopParent() != b->GetTopParent()) return false;
  const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
  if (ax == bx && ay == by) return false;  // same placement: each pixel maps onto itself
  return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
}

// A private copy of `src` when it overlaps `dst` elsewhere; null when no
// copy is needed. Sets 1301 when the copy cannot be made (*failed = true).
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
  const RowView<T> s = RowsOf(src), d = RowsOf(copy.get());
  for (int y = 0; y < s.height; ++y) std::copy(s.Row(y), s.Row(y) + s.width, d.Row(y));
  return copy;
}

}  // namespace lumarix::core
