// SSE2 body of the grey threshold mapping: sixteen pixels per step.
#include <emmintrin.h>

#include "threshold/ThresholdRows.h"

namespace lumarix::imaging::simd_sse2 {

int ThresholdRow(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low,
                 std::uint8_t high) {
  if (threshold > 255) {
    // Nothing reaches a threshold of 256: the low value everywhere.
    const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
    int i = 0;
    for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), lo);
    return i;
  }
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
  const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
  const bool plainMask = low == 0 && high == 255;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // v >= t (unsigned) exactly when max(v, t) == v.
    const __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(v, t), v);
    const __m128i out = plainMask ? ge : _mm_or_si128(_mm_and_si128(ge, hi), _mm_andnot_si128(ge, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
