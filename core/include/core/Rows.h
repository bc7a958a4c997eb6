// Row access for every operation: a view of a region's rows, walkers over
// plain and masked rows, and a neighbourhood window with the border rules
// of the filters.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "YROI.h"
#include "YVectorTemplate.h"

namespace lumarix::core {

// A window onto a region's pixels: pixel (0, 0), the distance in bytes
// between rows (row length plus skip; negative for bottom-up buffers), the
// size in pixels.
template <class T>
struct RowView {
  std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;

  T* Row(int y) const { return reinterpret_cast<T*>(base + static_cast<std::ptrdiff_t>(y) * pitch); }
  T* operator[](int y) const { return Row(y); }
  // Bytes of one row's pixels, and of the whole rectangle (what one pass
  // reads or writes).
  std::size_t RowBytes() const { return static_cast<std::size_t>(width) * sizeof(T); }
  std::size_t Bytes() const { return RowBytes() * static_cast<std::size_t>(height); }
  bool Empty() const { return base == nullptr || width <= 0 || height <= 0; }
  // The same rows as raw bytes (width in bytes).
  RowView<std::uint8_t> AsBytes() const { return {base, pitch, static_cast<int>(RowBytes()), height}; }
};

template <class T>
RowView<T> RowsOf(YROI<T>* r) {
  RowView<T> v;
  v.base = static_cast<std::uint8_t*>(r->GetGenericImagePtr(0, 0));
  v.pitch = r->GetRowPitch();
  v.width = r->GetWidth();
  v.height = r->GetHeight();
  return v;
}
template <class T>
RowView<T> RowsOf(YROI<T>& r) {
  return RowsOf(&r);
}

// fn(row, y) for every row.
template <class T, class Fn>
void ForEachRow(const RowView<T>& v, Fn&& fn) {
  for (int y = 0; y < v.height; ++y) fn(v.Row(y), y);
}

// fn(source row, destination row, width) over two views of one size.
template <class S, class D, class Fn>
void ForEachRowPair(const RowView<S>& s, const RowView<D>& d, Fn&& fn) {
  for (int y = 0; y < d.height; ++y) fn(s.Row(y), d.Row(y), d.width);
}

// fn(source pixel, destination pixel) over two regions of one size, row by
// row; each source pixel is read before its destination pixel is written,
// so the two may be one region.
template <class S, class D, class Fn>
void ForEachPixel(YROI<S>* src, YROI<D>* dst, Fn&& fn) {
  const RowView<S> s = RowsOf(src);
  const RowView<D> d = RowsOf(dst);
  for (int y = 0; y < s.height; ++y) {
    const S* sr = s.Row(y);
    D* dr = d.Row(y);
    for (int x = 0; x < s.width; ++x) fn(sr[x], dr[x]);
  }
}

// Visits the pixel set of a region: every pixel of the rectangle when its
// mask is empty, else the pixels of its runs in list order. `row` gets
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
    const std::uint8_t* lo = top ? static_cast<const std::uint8_t*>(top->GetGenericImagePtr(0, 0)) : nullptr;
    if (lo == nullptr) return;
    const std::uint8_t* hi = lo + static_cast<std::ptrdiff_t>(top->GetRowPitch()) * top->GetHeight();
    const int w = r->GetWidth(), h = r->GetHeight();
    const YRun* run = runs.GetDataPtr();
    for (unsigned i = 0; i < n; ++i) {
      const std::int64_t bytes = static_cast<std::int64_t>(run[i].end) - run[i].start;
      const int x = run[i].x, y = run[i].y;
      if (bytes <= 0 || y < 0 || y >= h || x < 0) continue;
      const std::int64_t count = bytes / static_cast<std::int64_t>(sizeof(T));
      if (count > w - x) continue;
      T* p = r->GetRunPtr(run[i]);
      const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(p);
      if (p == nullptr || b < lo || b + count * static_cast<std::int64_t>(sizeof(T)) > hi) continue;
      row(p, static_cast<int>(count), x, y);
    }
    return;
  }
  const RowView<T> v = RowsOf(r);
  for (int y = 0; y < v.height; ++y) row(v.Row(y), v.width, 0, y);
}

// ---- Neighbourhood window ---------------------------------------------------
// How a filter sees the pixels beyond the region's rectangle.
enum class Border {
  kReplicate,  // the nearest pixel of the rectangle
  kConstant,   // a given value
};

// A filter's view of 2*halfY+1 rows around row y, each padded by halfX
// pixels on both sides according to the border rule, so a kernel reads
// Row(dy)[x + dx] for |dx| <= halfX and |dy| <= halfY without bounds tests.
// Rows are copied into a ring of line buffers as the window moves down, so
// the filter may write its result into the source region (in place equals
// out of place) once the window has moved past a row.
template <class T>
class Window {
 public:
  Window(const RowView<T>& src, int halfX, int halfY, Border border, T outside = T{})
      : src_(src),
        hx_(halfX),
        hy_(halfY),
        border_(border),
        outside_(outside),
        stride_(static_cast<std::size_t>(src.width) + 2 * static_cast<std::size_t>(halfX)),
        lines_(static_cast<std::size_t>(2 * halfY + 2) * stride_),
        rowOf_(2 * halfY + 2, kNoRow) {}

  int HalfX() const { return hx_; }
  int HalfY() const { return hy_; }
  // Moves the window's centre to row y (rows are loaded as needed; moving
  // down one row at a time loads one line).
  void MoveTo(int y) {
    centre_ = y;
    for (int dy = -hy_; dy <= hy_; ++dy) Load(y + dy);
  }
  // Row y + dy of the window, indexable from -HalfX() to width - 1 + HalfX().
  const T* Row(int dy) const { return Line(centre_ + dy) + hx_; }

 private:
  static constexpr int kNoRow = -0x7fffffff;
  const T* Line(int y) const {
    const int slot = Slot(y);
    return lines_.data() + static_cast<std::size_t>(slot) * stride_;
  }
  int Slot(int y) const {
    const int n = static_cast<int>(rowOf_.size());
    return ((y % n) + n) % n;
  }
  void Load(int y) {
    const int slot = Slot(y);
    if (rowOf_[slot] == y) return;
    rowOf_[slot] = y;
    T* line = lines_.data() + static_cast<std::size_t>(slot) * stride_;
    const int w = src_.width;
    if (border_ == Border::kConstant && (y < 0 || y >= src_.height)) {
      std::fill(line, line + stride_, outside_);
      return;
    }
    const T* s = src_.Row(std::clamp(y, 0, src_.height - 1));
    std::copy(s, s + w, line + hx_);
    const T left = border_ == Border::kConstant ? outside_ : s[0];
    const T right = border_ == Border::kConstant ? outside_ : s[w - 1];
    std::fill(line, line + hx_, left);
    std::fill(line + hx_ + w, line + stride_, right);
  }

  RowView<T> src_;
  int hx_, hy_;
  Border border_;
  T outside_;
  std::size_t stride_;
  std::vector<T> lines_;
  std::vector<int> rowOf_;
  int centre_ = 0;
};

}  // namespace lumarix::core
