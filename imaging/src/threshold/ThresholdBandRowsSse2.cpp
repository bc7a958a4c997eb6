// SSE2 body of the grey band threshold: sixteen pixels per step.
#include <emmintrin.h>

#include "threshold/ThresholdBandRows.h"

namespace lumarix::imaging::simd_sse2 {

int BandRow(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band) {
  // As the AVX2 body: only a low threshold above 255 needs its own loop.
  const __m128i lowV = _mm_set1_epi8(static_cast<char>(band.lowValue));
  int i = 0;
  if (band.low > 255) {
    for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), lowV);
    return i;
  }
  const __m128i lo = _mm_set1_epi8(static_cast<char>(band.low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(band.high >= 255 ? 255 : band.high));
  const __m128i midV = _mm_set1_epi8(static_cast<char>(band.midValue));
  const __m128i highV = _mm_set1_epi8(static_cast<char>(band.highValue));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(v, lo), v);
    const __m128i notAbove = _mm_cmpeq_epi8(_mm_min_epu8(v, hi), v);
    const __m128i inner = _mm_or_si128(_mm_and_si128(notAbove, midV), _mm_andnot_si128(notAbove, highV));
    const __m128i out = _mm_or_si128(_mm_and_si128(notBelow, inner), _mm_andnot_si128(notBelow, lowV));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
