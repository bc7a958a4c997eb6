// SSE2 body of the grey band threshold: sixteen pixels per step.
#include <emmintrin.h>

#include "threshold/ThresholdBandRows.h"

namespace lumarix::imaging::simd_sse2 {

int BandRow(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band) {
  // Thresholds beyond a byte: nothing is below a low of 0 and nothing above a
  // high of 255 or more; everything is below a low above 255.
  const bool allLow = band.low > 255, noLow = band.low == 0, noHigh = band.high >= 255;
  const __m128i lo = _mm_set1_epi8(static_cast<char>(allLow ? 0 : band.low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(noHigh ? 255 : band.high));
  const __m128i lowV = _mm_set1_epi8(static_cast<char>(band.lowValue));
  const __m128i midV = _mm_set1_epi8(static_cast<char>(band.midValue));
  const __m128i highV = _mm_set1_epi8(static_cast<char>(band.highValue));
  const __m128i ones = _mm_set1_epi8(-1);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // below: v < lo, i.e. max(v, lo) != v; above: v > hi, i.e. min(v, hi) != v.
    const __m128i below = allLow ? ones
                          : noLow ? _mm_setzero_si128()
                                  : _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lo), v), ones);
    const __m128i above = noHigh ? _mm_setzero_si128() : _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, hi), v), ones);
    __m128i out = _mm_or_si128(_mm_and_si128(above, highV), _mm_andnot_si128(above, midV));
    out = _mm_or_si128(_mm_and_si128(below, lowV), _mm_andnot_si128(below, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
