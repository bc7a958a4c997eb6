// AVX2 body of the shape-row scores: thirty-two positions a step, each half
// of sixteen widened to 16-bit lanes on load; 257 points at most per 16-bit
// sum, then 32-bit lanes.
#include <immintrin.h>

#include "verifier/ShapeRows.h"

namespace lumarix::ocv::simd_avx2 {
namespace {

struct Sum4 {
  __m256i q[4];  // positions 0-7, 8-15, 16-23, 24-31
};

Sum4 SumPoints(const std::uint8_t* p, const std::int32_t* offsets, unsigned n) {
  const __m256i zero = _mm256_setzero_si256();
  Sum4 s{{zero, zero, zero, zero}};
  // Two hundred and fifty-seven points of 255 sum to 65535, the largest value a 16-bit lane holds,
  // so a shape of 600 points is summed in runs of 257, 257 and 86.
  for (unsigned start = 0; start < n; start += 257) {
    // Comparing the remainder, rather than start + 257 with n, keeps the test free of unsigned
    // overflow.
    const unsigned end = n - start > 257 ? start + 257 : n;
    __m256i lo = zero, hi = zero;
    for (unsigned i = start; i < end; ++i) {
      const std::uint8_t* q = p + offsets[i];
      lo = _mm256_add_epi16(lo, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))));
      hi = _mm256_add_epi16(hi, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16))));
    }
    // The lanes are widened as unsigned, since a sum may exceed 32767.
    s.q[0] = _mm256_add_epi32(s.q[0], _mm256_cvtepu16_epi32(_mm256_castsi256_si128(lo)));
    s.q[1] = _mm256_add_epi32(s.q[1], _mm256_cvtepu16_epi32(_mm256_extracti128_si256(lo, 1)));
    s.q[2] = _mm256_add_epi32(s.q[2], _mm256_cvtepu16_epi32(_mm256_castsi256_si128(hi)));
    s.q[3] = _mm256_add_epi32(s.q[3], _mm256_cvtepu16_epi32(_mm256_extracti128_si256(hi, 1)));
  }
  return s;
}

}  // namespace

int ShapeRow(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out) {
  // Each black point adds 255 minus its pixel, so the constant part, 255 times nb, is added once
  // and the plain black sum subtracted.
  const __m256i dark = _mm256_set1_epi32(static_cast<int>(255u * s.nb));
  int k = 0;
  for (; k + 32 <= count; k += 32) {
    const Sum4 w = SumPoints(p + k, s.white, s.nw);
    const Sum4 b = SumPoints(p + k, s.black, s.nb);
    for (int q = 0; q < 4; ++q)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * q),
                          _mm256_sub_epi32(_mm256_add_epi32(w.q[q], dark), b.q[q]));
  }
  // ShapeRowSimd runs the SSE2 body right after this one, and clearing the upper halves avoids the
  // transition penalty.
  _mm256_zeroupper();
  return k;
}

}  // namespace lumarix::ocv::simd_avx2
