// AVX2 body of the grey gain/offset: thirty-two pixels per step, used only
// when the processor reports AVX2. Same lane arithmetic as the SSE2 body
// (unpack and pack stay within 128-bit lanes, so pixel order is kept).
#include <immintrin.h>

#include "gain/GainOffsetRows.h"

namespace lumarix::imaging::simd_avx2 {

int GainOffsetRow(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i gv = _mm256_set1_epi16(static_cast<short>(g));
  int i = 0;
  if (g >= -kMaxNarrowGain && g <= kMaxNarrowGain) {
    const int oc = o < -1100 ? -1100 : (o > 1300 ? 1300 : o);
    const __m256i ov = _mm256_set1_epi16(static_cast<short>(oc));
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      __m256i a = _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), gv), 5);
      __m256i b = _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), gv), 5);
      a = _mm256_add_epi16(a, ov);
      b = _mm256_add_epi16(b, ov);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(a, b));
    }
    return i;
  }
  if (g >= -kMaxMediumGain && g <= kMaxMediumGain) {
    const int oc = o < -(1 << 20) ? -(1 << 20) : (o > (1 << 20) ? (1 << 20) : o);
    const __m256i ov = _mm256_set1_epi32(oc);
    auto sixteen = [&](__m256i w16) {
      const __m256i lo = _mm256_mullo_epi16(w16, gv), hi = _mm256_mulhi_epi16(w16, gv);
      const __m256i a = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpacklo_epi16(lo, hi), 5), ov);
      const __m256i b = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpackhi_epi16(lo, hi), 5), ov);
      return _mm256_packs_epi32(a, b);
    };
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      const __m256i a = sixteen(_mm256_unpacklo_epi8(v, zero)), b = sixteen(_mm256_unpackhi_epi8(v, zero));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(a, b));
    }
  }
  return i;
}

}  // namespace lumarix::imaging::simd_avx2
