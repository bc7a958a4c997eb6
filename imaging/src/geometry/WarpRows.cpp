// Nearest and fixed-point bilinear sampling along the rows of an affine map.
#include "geometry/WarpRows.h"

#include <algorithm>
#include <cstring>

namespace lumarix::imaging {
namespace {

// Fills each destination row by stepping a source position in 16.16 fixed point. Warp asks
// InsideSpan for the columns whose x and whose y fall inside the source, samples only where both
// do, and writes zeros on either side. The samplers read without bounds checks and rely on that
// span being exact, which is why the divisions here round to a known side for negative values too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The byte lanes of a pixel type: one for grey, three for colour.
template <class T>
constexpr int kLanes = sizeof(T);

template <class T>
void ZeroPixels(T* d, int from, int to) {
  if (to > from) std::memset(static_cast<void*>(d + from), 0, sizeof(T) * static_cast<std::size_t>(to - from));
}

template <class T>
void NearestRow(const core::RowView<T>& s, T* d, int lo, int hi, std::int64_t x, std::int64_t y, std::int64_t dx,
                std::int64_t dy) {
  if (dy == 0) {
    const T* row = s.Row(static_cast<int>(y >> 16));
    // A step of exactly one pixel keeps the fraction constant, so the pixels read are consecutive.
    // The copy needs rows that do not overlap.
    if (dx == 65536) {
      std::memcpy(static_cast<void*>(d + lo), row + (x >> 16), sizeof(T) * static_cast<std::size_t>(hi - lo));
      return;
    }
    for (int X = lo; X < hi; ++X, x += dx) d[X] = row[x >> 16];
    return;
  }
  for (int X = lo; X < hi; ++X, x += dx, y += dy) d[X] = s.Row(static_cast<int>(y >> 16))[x >> 16];
}

// Bilinear value of a 2 x 2 block with weights of `kBits` bits: the
// weighted sums (one - f) P0 + f P1 per row, then per column, shifted down
// by twice the weight bits.
template <int kBits, class T>
void BilinearRow(const core::RowView<T>& s, T* d, int lo, int hi, std::int64_t x, std::int64_t y, std::int64_t dx,
                 std::int64_t dy) {
  constexpr unsigned kOne = 1u << kBits, kMask = kOne - 1;
  constexpr int kDrop = 16 - kBits;
  for (int X = lo; X < hi; ++X, x += dx, y += dy) {
    const auto* p0 = reinterpret_cast<const std::uint8_t*>(s.Row(static_cast<int>(y >> 16)) + (x >> 16));
    const auto* p1 = p0 + s.pitch;
    // Takes the top kBits of the fraction. At 4 bits a position of 2.5 (0x28000) gives pixel 2 and
    // fx = 8; between 100 and 200 with fy = 0 and equal rows, top is 2400 and the result 16 * 2400
    // >> 8 = 150.
    const unsigned fx = static_cast<unsigned>(x >> kDrop) & kMask, fy = static_cast<unsigned>(y >> kDrop) & kMask;
    auto* out = reinterpret_cast<std::uint8_t*>(d + X);
    for (int c = 0; c < kLanes<T>; ++c) {
      const unsigned top = (kOne - fx) * p0[c] + fx * p0[c + kLanes<T>];
      const unsigned bottom = (kOne - fx) * p1[c] + fx * p1[c + kLanes<T>];
      out[c] = static_cast<std::uint8_t>(((kOne - fy) * top + fy * bottom) >> (2 * kBits));
    }
  }
}

template <class T>
void Warp(const core::RowView<T>& s, const core::RowView<T>& d, const WarpMap& m, int bits) {
  // Bilinear samples need the pixel to the right and the one below.
  const std::int64_t limitX = bits == 0 ? s.width : s.width - 1, limitY = bits == 0 ? s.height : s.height - 1;
  for (int Y = 0; Y < d.height; ++Y) {
    T* out = d.Row(Y);
    const std::int64_t x = m.x0 + std::int64_t{Y} * m.dxY, y = m.y0 + std::int64_t{Y} * m.dyY;
    const Span sx = InsideSpan(x, m.dxX, limitX, d.width), sy = InsideSpan(y, m.dyX, limitY, d.width);
    // Raising hi to lo turns an empty overlap into lo == hi, so the two ZeroPixels calls clear the
    // whole row between them.
    const int lo = std::max(sx.lo, sy.lo), hi = std::max(lo, std::min(sx.hi, sy.hi));
    ZeroPixels(out, 0, lo);
    if (hi > lo) {
      const std::int64_t xs = x + std::int64_t{lo} * m.dxX, ys = y + std::int64_t{lo} * m.dyX;
      if (bits == 0) NearestRow(s, out, lo, hi, xs, ys, m.dxX, m.dyX);
      else if (bits == 4) BilinearRow<4>(s, out, lo, hi, xs, ys, m.dxX, m.dyX);
      else BilinearRow<8>(s, out, lo, hi, xs, ys, m.dxX, m.dyX);
    }
    ZeroPixels(out, hi, d.width);
  }
}

}  // namespace

// Solves 0 <= p0 + X * dp <= top for X and returns columns lo up to but not including hi, {0, 0}
// if there are none. For p0 = -98304 (-1.5), dp = 65536, limit 4 and width 10, lo is 2 and the
// last column 5, giving {2, 6}.
Span InsideSpan(std::int64_t p0, std::int64_t dp, std::int64_t limit, int width) {
  if (limit <= 0) return {0, 0};
  const std::int64_t top = (limit << 16) - 1;  // the last position inside
  std::int64_t lo, hi;                         // columns lo..hi inclusive
  if (dp == 0) {
    if (p0 < 0 || p0 > top) return {0, 0};
    lo = 0;
    hi = width - 1;
  } else if (dp > 0) {
    lo = CeilDiv(-p0, dp);
    hi = FloorDiv(top - p0, dp);
  } else {
    // A negative step reverses the inequalities: the row enters at top and leaves below 0.
    lo = CeilDiv(top - p0, dp);
    hi = FloorDiv(-p0, dp);
  }
  // Clamped while still in 64 bits, since a tiny step can put the bounds far outside int.
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, width - 1);
  if (hi < lo) return {0, 0};
  return {static_cast<int>(lo), static_cast<int>(hi + 1)};
}

void WarpRows(const core::RowView<YBW8>& src, const core::RowView<YBW8>& dst, const WarpMap& map, int bits) {
  Warp(src, dst, map, bits);
}
void WarpRows(const core::RowView<YC24>& src, const core::RowView<YC24>& dst, const WarpMap& map, int bits) {
  Warp(src, dst, map, bits);
}

}  // namespace lumarix::imaging
