// Row sums of the moments: for weights w[0..n) at columns 0..n-1,
// S0 = sum w, S1 = sum w x, S2 = sum w x^2, exact in 64 bits. The vector
// bodies take blocks of 128 columns, x = base + k with k < 128, from the
// block sums of w, w k and w k^2 (which fit 16-bit products and 32-bit
// lanes); the plain worker finishes the row.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

struct RowMoments {
  std::int64_t s0 = 0, s1 = 0, s2 = 0;
};

// Adds the columns from..n-1 of the row.
void MomentRowPlain(const std::uint8_t* w, int from, int n, RowMoments& m);
// The active level's blocks; returns the columns done. With `binary` the
// weights are 1 where the pixel is at least `threshold`, else 0 (a
// threshold above 255: none); otherwise the pixels themselves.
int MomentRowSimd(const std::uint8_t* w, int n, RowMoments& m, bool binary = false, unsigned threshold = 0);
// Weight 1 where the pixel is at least t, else 0 (t above 255: none).
void BinaryWeights(const std::uint8_t* s, int n, unsigned t, std::uint8_t* w);

// One block's sums with k = 0..127 (the caller adds the base column).
struct BlockSums {
  std::int64_t w, wk, wk2;
};
namespace simd_sse2 {
int MomentRow(const std::uint8_t* w, int n, lumarix::imaging::RowMoments& m, bool binary, unsigned threshold);
}  // namespace simd_sse2
namespace simd_avx2 {
int MomentRow(const std::uint8_t* w, int n, lumarix::imaging::RowMoments& m, bool binary, unsigned threshold);
}  // namespace simd_avx2

// Adds a block at column `base` to the row sums.
static inline void AddBlock(RowMoments& m, std::int64_t base, const BlockSums& b) {
  m.s0 += b.w;
  m.s1 += base * b.w + b.wk;
  m.s2 += base * base * b.w + 2 * base * b.wk + b.wk2;
}

}  // namespace lumarix::imaging
