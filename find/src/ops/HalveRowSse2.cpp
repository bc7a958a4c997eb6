// SSE2 body of the 2 x 2 block mean: eight outputs per step.
#include <emmintrin.h>

#include "ops/FindOps.h"

namespace lumarix::find::simd_sse2 {

// Masking and shifting split each 16-bit pair into its two bytes, so four pixels add up without
// overflow. Fewer than eight outputs may remain; the returned count tells the caller where to go
// on.
int HalveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int n) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * i));
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)),
                                      _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8)));
    const __m128i out = _mm_packus_epi16(_mm_srli_epi16(sum, 2), _mm_setzero_si128());
    // Stores only the low eight bytes; the packed upper half is zero.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), out);
  }
  return i;
}

}  // namespace lumarix::find::simd_sse2
