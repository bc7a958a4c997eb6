// AVX2 body of the blended border sampling: eight points a step, lane j at
// point u + j. Each lane keeps the quotient and remainder of its numerator
// by n, as the plain walk does, and steps them on by eight points at once
// (8 (s1 - s0) = Q n + R, 0 <= R < n): the same integers, so the same
// pixels and the same sums.
#include <immintrin.h>

#include "location/BorderRun.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// The lanes of one coordinate: numerator q * n + r (0 <= r < n) of each.
struct QuotientLanes {
  __m256i q, r, stepQ, stepR, n;
  QuotientLanes(std::int64_t s0, std::int64_t s1, int count) {
    const std::int64_t d = s1 - s0;
    alignas(32) std::int32_t qs[8], rs[8];
    for (int j = 0; j < 8; ++j) {
      const std::int64_t t = d * j;
      std::int64_t a = t / count, b = t % count;
      if (b < 0) b += count, --a;
      qs[j] = static_cast<std::int32_t>(s0 + a), rs[j] = static_cast<std::int32_t>(b);
    }
    std::int64_t Q = 8 * d / count, R = 8 * d % count;
    if (R < 0) R += count, --Q;
    q = _mm256_load_si256(reinterpret_cast<const __m256i*>(qs));
    r = _mm256_load_si256(reinterpret_cast<const __m256i*>(rs));
    stepQ = _mm256_set1_epi32(static_cast<std::int32_t>(Q));
    stepR = _mm256_set1_epi32(static_cast<std::int32_t>(R));
    n = _mm256_set1_epi32(count);
  }
  // The truncated quotient: one more than the floor when negative and
  // not a multiple of n.
  __m256i Value() const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i negative = _mm256_cmpgt_epi32(zero, q);
    const __m256i inexact = _mm256_xor_si256(_mm256_cmpeq_epi32(r, zero), _mm256_set1_epi32(-1));
    return _mm256_sub_epi32(q, _mm256_and_si256(negative, inexact));
  }
  void Next() {
    r = _mm256_add_epi32(r, stepR);
    // Past n: one more in the quotient, n less in the remainder.
    const __m256i over = _mm256_cmpgt_epi32(r, _mm256_sub_epi32(n, _mm256_set1_epi32(1)));
    r = _mm256_sub_epi32(r, _mm256_and_si256(over, n));
    q = _mm256_sub_epi32(_mm256_add_epi32(q, stepQ), over);
  }
};

std::int64_t LaneTotal(__m256i a, __m256i keep) {
  alignas(32) std::int32_t lane[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), _mm256_and_si256(a, keep));
  std::int64_t t = 0;
  for (const std::int32_t x : lane) t += x;
  return t;
}

}  // namespace

int BlendedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                  std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n, std::int64_t* sums) {
  const int blocks = n / 8;
  if (blocks == 0 || n >= (1 << 18)) return 0;
  QuotientLanes x(x0, x1, n), y(y0, y1, n);
  const __m128i shift = _mm_cvtsi32_si128(k);
  const __m256i lx = _mm256_set1_epi32(loX), hx = _mm256_set1_epi32(hiX);
  const __m256i ly = _mm256_set1_epi32(loY), hy = _mm256_set1_epi32(hiY);
  const __m256i rows = _mm256_set1_epi32(static_cast<std::int32_t>(pitch)), low = _mm256_set1_epi32(0xFF);
  __m256i values = _mm256_setzero_si256(), squares = _mm256_setzero_si256();
  for (int b = 0; b < blocks; ++b) {
    const __m256i px = _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(x.Value(), shift), lx), hx);
    const __m256i py = _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(y.Value(), shift), ly), hy);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, rows), px);
    const __m256i v = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1), low);
    values = _mm256_add_epi32(values, v);
    squares = _mm256_add_epi32(squares, _mm256_mullo_epi32(v, v));
    x.Next(), y.Next();
  }
  const __m256i even = _mm256_set_epi32(0, -1, 0, -1, 0, -1, 0, -1), odd = _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
  sums[0] += LaneTotal(values, even), sums[1] += LaneTotal(squares, even);
  sums[2] += LaneTotal(values, odd), sums[3] += LaneTotal(squares, odd);
  return 8 * blocks;
}

}  // namespace lumarix::mxc::simd_avx2
