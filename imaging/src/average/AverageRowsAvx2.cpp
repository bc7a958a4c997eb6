// AVX2 body of the moving average (shift form): thirty-two pixels per step.
#include <immintrin.h>

#include "average/AverageRows.h"

namespace lumarix::imaging::simd_avx2 {

// Works on whole blocks of 32 and returns the count done, leaving up to 31 pixels to the caller.
// The shift must be at most 8, so that the eight output bits lie inside the 16-bit lane.
int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift) {
  // Masking must come before the pack, which saturates: 0x0101 would pack to 255, while the plain
  // row keeps its low byte, 1.
  const __m256i low8 = _mm256_set1_epi16(0xFF);
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m128i* vp = reinterpret_cast<const __m128i*>(r.v + i);
    const __m128i* bp = reinterpret_cast<const __m128i*>(r.leaving + i);
    const __m128i v0 = _mm_loadu_si128(vp), v1 = _mm_loadu_si128(vp + 1);
    __m256i* sp = reinterpret_cast<__m256i*>(r.sum + i);
    const __m256i t0 = _mm256_add_epi16(_mm256_loadu_si256(sp), _mm256_cvtepu8_epi16(v0));
    const __m256i t1 = _mm256_add_epi16(_mm256_loadu_si256(sp + 1), _mm256_cvtepu8_epi16(v1));
    // The leaving pixels are loaded before anything is written to keep, so a frame can leave the
    // sum and be replaced by the current one in the same step.
    _mm256_storeu_si256(sp, _mm256_sub_epi16(t0, _mm256_cvtepu8_epi16(_mm_loadu_si128(bp))));
    _mm256_storeu_si256(sp + 1, _mm256_sub_epi16(t1, _mm256_cvtepu8_epi16(_mm_loadu_si128(bp + 1))));
    const __m256i d0 = _mm256_and_si256(_mm256_srl_epi16(t0, count), low8);
    const __m256i d1 = _mm256_and_si256(_mm256_srl_epi16(t1, count), low8);
    // packus works per lane: restore the pixel order across the lanes.
    const __m256i d = _mm256_permute4x64_epi64(_mm256_packus_epi16(d0, d1), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.dst + i), d);
    if (r.keep) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.keep + i), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.keep + i + 16), v1);
    }
  }
  return i;
}

// Used for periods that have no shift. Sums are updated as in AverageRow; only the way the output
// is derived differs.
int AverageRowDivide(const lumarix::imaging::AverageRow& r, int n, unsigned period) {
  const __m256 reciprocal = _mm256_set1_ps(1.0f / static_cast<float>(period));
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i low8 = _mm256_set1_epi16(0xFF);
  // t / N in two halves of eight 32-bit lanes.
  const auto divide = [&](__m256i t16) {
    const auto quotient = [&](__m128i part) {
      // Every 16-bit t, and t + 0.5 as well, is exact in single precision, so only the reciprocal
      // and the product round.
      const __m256 t = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(part));
      // The half keeps exact multiples from falling just below their quotient: for t = 300 and N =
      // 3, 300.5 / 3 is about 100.17 and truncates to 100, even if the reciprocal is slightly low.
      return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(t, half), reciprocal));
    };
    // Widening 16 sums to 32 bits needs two registers, so the low and high 128-bit halves are
    // divided separately.
    const __m256i q0 = quotient(_mm256_castsi256_si128(t16)), q1 = quotient(_mm256_extracti128_si256(t16, 1));
    // Quotients below 2^16: packing to 16 bits keeps them; then the low byte.
    return _mm256_and_si256(_mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), _MM_SHUFFLE(3, 1, 2, 0)), low8);
  };
  int i = 0;
  // Fewer than 32 remaining pixels are left to the plain worker, whose integer division gives the
  // same values.
  for (; i + 32 <= n; i += 32) {
    const __m128i* vp = reinterpret_cast<const __m128i*>(r.v + i);
    const __m128i* bp = reinterpret_cast<const __m128i*>(r.leaving + i);
    const __m128i v0 = _mm_loadu_si128(vp), v1 = _mm_loadu_si128(vp + 1);
    __m256i* sp = reinterpret_cast<__m256i*>(r.sum + i);
    const __m256i t0 = _mm256_add_epi16(_mm256_loadu_si256(sp), _mm256_cvtepu8_epi16(v0));
    const __m256i t1 = _mm256_add_epi16(_mm256_loadu_si256(sp + 1), _mm256_cvtepu8_epi16(v1));
    _mm256_storeu_si256(sp, _mm256_sub_epi16(t0, _mm256_cvtepu8_epi16(_mm_loadu_si128(bp))));
    _mm256_storeu_si256(sp + 1, _mm256_sub_epi16(t1, _mm256_cvtepu8_epi16(_mm_loadu_si128(bp + 1))));
    // A second reordering is needed: the one inside divide puts 16 words in order, this one the 32
    // bytes packed from two such results.
    const __m256i d = _mm256_permute4x64_epi64(_mm256_packus_epi16(divide(t0), divide(t1)), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.dst + i), d);
    if (r.keep) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.keep + i), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.keep + i + 16), v1);
    }
  }
  return i;
}

}  // namespace lumarix::imaging::simd_avx2
