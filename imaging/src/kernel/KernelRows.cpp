// Plain row bodies of the fixed-point kernel convolution and the 3x3 median,
// and the choice of body by vector level.
#include "kernel/KernelRows.h"

#include <algorithm>

namespace lumarix::imaging {
namespace {

// Runs row operations for convolution, median and separable sums with the fastest body the level
// allows. Each public function tries AVX2 at that level, then SSE2 if nothing was done, and lets a
// plain loop finish from the returned pixel count. Plain and vector bodies must therefore agree,
// or the result would change along a row. WeightedColumns fills the sums that WeightedRow
// combines, and SlideColumns updates such sums in place.
void FixedRowPlain(const FixedTaps& k, const std::uint8_t* const* rows, std::uint8_t* out, int from, int n) {
  for (int x = from; x < n; ++x) {
    // Unsigned arithmetic makes overflow wrap modulo 2^32, where signed overflow would be
    // undefined.
    std::uint32_t t = static_cast<std::uint32_t>(k.bias);
    const std::int32_t* w = k.w;
    for (int j = 0; j < k.nh; ++j) {
      const std::uint8_t* r = rows[j] + x;
      for (int i = 0; i < k.nw; ++i, ++w) t += static_cast<std::uint32_t>(r[i]) * static_cast<std::uint32_t>(*w);
    }
    // The sign returns before the shift, which rounds down: a sum of -1 shifted by 8 stays -1, so
    // kAbs gives 1 and kClip gives 0.
    int v = static_cast<std::int32_t>(t) >> k.shift;
    if (k.post == FixedPost::kAbs && v < 0) v = -v;
    out[x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
}

inline void Sort3(int a, int b, int c, int& lo, int& mid, int& hi) {
  lo = std::min({a, b, c});
  hi = std::max({a, b, c});
  // What is left of the total is the middle value: 3, 9, 5 gives 17 - 3 - 9 = 5.
  mid = a + b + c - lo - hi;
}
inline int Median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The window as three sorted columns: each column is sorted once as it
// enters; the median of nine is the median of (largest minimum, median of
// the middles, smallest maximum).
void MedianRowPlain(const std::uint8_t* const* rows, std::uint8_t* out, int from, int n) {
  int lo[3], mid[3], hi[3];
  // Two columns are loaded ahead, so that each step of the loop adds just the third.
  for (int i = 0; i < 2; ++i) Sort3(rows[0][from + i], rows[1][from + i], rows[2][from + i], lo[i], mid[i], hi[i]);
  for (int x = from; x < n; ++x) {
    const int k = x + 2;
    // The slots form a ring: s runs 2, 0, 1 and replaces the oldest column. Column order does not
    // matter to the median.
    const int s = (x - from + 2) % 3;
    Sort3(rows[0][k], rows[1][k], rows[2][k], lo[s], mid[s], hi[s]);
    const int a = std::max({lo[0], lo[1], lo[2]});
    const int c = std::min({hi[0], hi[1], hi[2]});
    out[x] = static_cast<std::uint8_t>(Median3(a, Median3(mid[0], mid[1], mid[2]), c));
  }
}

}  // namespace

void FixedRow(core::simd::Level level, const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out,
              int n) {
  int done = 0;
  if (level == core::simd::Level::kAvx2) done = simd_avx2::FixedRow(taps, rows, out, n);
  // A count of 0 means the AVX2 body declined the row, for example as too short; SSE2 may still
  // take it.
  if (done == 0 && level != core::simd::Level::kPlain) done = simd_sse2::FixedRow(taps, rows, out, n);
  FixedRowPlain(taps, rows, out, done, n);
}

void MedianRow(core::simd::Level level, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  int done = 0;
  if (level == core::simd::Level::kAvx2) done = simd_avx2::MedianRow(rows, out, n);
  if (done == 0 && level != core::simd::Level::kPlain) done = simd_sse2::MedianRow(rows, out, n);
  if (done < n) MedianRowPlain(rows, out, done, n);
}

void WeightedColumns(core::simd::Level level, const std::uint8_t* const* rows, const std::uint16_t* wv, int taps,
                     std::uint16_t* col, int n) {
  int done = 0;
  if (level == core::simd::Level::kAvx2) done = simd_avx2::WeightedColumns(rows, wv, taps, col, n);
  if (done == 0 && level != core::simd::Level::kPlain) done = simd_sse2::WeightedColumns(rows, wv, taps, col, n);
  for (int x = done; x < n; ++x) {
    unsigned s = 0;
    for (int j = 0; j < taps; ++j) s += static_cast<unsigned>(wv[j]) * rows[j][x];
    col[x] = static_cast<std::uint16_t>(s);
  }
}

void SlideColumns(core::simd::Level level, std::uint16_t* col, const std::uint8_t* entering,
                  const std::uint8_t* leaving, int n) {
  int done = 0;
  if (level == core::simd::Level::kAvx2) done = simd_avx2::SlideColumns(col, entering, leaving, n);
  if (done == 0 && level != core::simd::Level::kPlain) done = simd_sse2::SlideColumns(col, entering, leaving, n);
  for (int x = done; x < n; ++x) col[x] = static_cast<std::uint16_t>(col[x] + entering[x] - leaving[x]);
}

void WeightedRow(core::simd::Level level, const std::uint16_t* col, const std::uint32_t* wh, int taps,
                 std::uint32_t mul, int shift, std::uint8_t* out, int n) {
  int done = 0;
  if (level == core::simd::Level::kAvx2) done = simd_avx2::WeightedRow(col, wh, taps, mul, shift, out, n);
  if (done == 0 && level != core::simd::Level::kPlain) done = simd_sse2::WeightedRow(col, wh, taps, mul, shift, out, n);
  for (int x = done; x < n; ++x) {
    std::uint32_t s = 0;
    // Reads col up to index n + taps - 2, so the column sums must extend taps - 1 entries beyond
    // the output.
    for (int i = 0; i < taps; ++i) s += wh[i] * col[x + i];
    // With weights 1 2 1 both ways, mul 1 and shift 4, a flat area of 100 gives column sums of
    // 400, s = 1600 and the output 100.
    out[x] = static_cast<std::uint8_t>((s * mul) >> shift);
  }
}

}  // namespace lumarix::imaging
