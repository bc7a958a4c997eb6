// AVX2 body of the moment row sums: blocks of 128 columns, thirty-two per step.
#include <immintrin.h>

#include "focus/MomentRows.h"

namespace lumarix::imaging::simd_avx2 {

int MomentRow(const std::uint8_t* w, int n, lumarix::imaging::RowMoments& m, bool binary, unsigned threshold) {
  const __m256i zero = _mm256_setzero_si256();
  // Binary weights: 1 where max(v, t) == v; none at all above 255.
  const bool none = binary && threshold > 255;
  const __m256i t = _mm256_set1_epi8(static_cast<char>(none ? 0 : threshold));
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i sixteen = _mm256_set1_epi16(16);
  int base = 0;
  for (; base + 128 <= n; base += 128) {
    // Lane j of the two halves holds columns k and k + 16 of each 32-column step.
    __m256i k = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m256i sw = zero, swk = zero, swk2 = zero;
    for (int i = 0; i < 128; i += 32) {
      __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + base + i));
      if (binary) g = none ? zero : _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(g, t), g), one);
      sw = _mm256_add_epi64(sw, _mm256_sad_epu8(g, zero));
      const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(g));
      const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(g, 1));
      const __m256i kHi = _mm256_add_epi16(k, sixteen);
      swk = _mm256_add_epi32(swk, _mm256_add_epi32(_mm256_madd_epi16(lo, k), _mm256_madd_epi16(hi, kHi)));
      swk2 = _mm256_add_epi32(swk2, _mm256_add_epi32(_mm256_madd_epi16(lo, _mm256_mullo_epi16(k, k)),
                                                     _mm256_madd_epi16(hi, _mm256_mullo_epi16(kHi, kHi))));
      k = _mm256_add_epi16(kHi, sixteen);
    }
    alignas(32) std::int32_t a[8], b[8];
    alignas(32) std::int64_t s[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), swk);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), swk2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sw);
    std::int64_t wk = 0, wk2 = 0;
    for (int j = 0; j < 8; ++j) {
      wk += a[j];
      wk2 += b[j];
    }
    lumarix::imaging::AddBlock(m, base, {s[0] + s[1] + s[2] + s[3], wk, wk2});
  }
  return base;
}

}  // namespace lumarix::imaging::simd_avx2
