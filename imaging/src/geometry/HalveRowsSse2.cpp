// SSE2 body of the halving: sixteen destination pixels per step.
#include <emmintrin.h>

#include "geometry/HalveRows.h"

namespace lumarix::imaging {
namespace {

// The four-pixel sums of eight destination pixels in 16-bit lanes.
__m128i PairSums(__m128i a, __m128i b) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i even = _mm_add_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
  const __m128i odd = _mm_add_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
  return _mm_srli_epi16(_mm_add_epi16(even, odd), 2);
}

}  // namespace

namespace simd_sse2 {
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const auto* pa = reinterpret_cast<const __m128i*>(a + 2 * i);
    const auto* pb = reinterpret_cast<const __m128i*>(b + 2 * i);
    const __m128i lo = PairSums(_mm_loadu_si128(pa), _mm_loadu_si128(pb));
    const __m128i hi = PairSums(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}
}  // namespace simd_sse2

}  // namespace lumarix::imaging
