// SSE2 body of the moment row sums: blocks of 128 columns, sixteen per step.
#include <emmintrin.h>

#include "focus/MomentRows.h"

namespace lumarix::imaging::simd_sse2 {

// Adds the moment sums of as many whole 128-column blocks as fit in the row and returns the first
// column left over. Within a block k restarts at 0, and AddBlock moves the sums to the real
// columns through base. A row shorter than 128 leaves m untouched and returns 0.
int MomentRow(const std::uint8_t* w, int n, lumarix::imaging::RowMoments& m, bool binary, unsigned threshold) {
  const __m128i zero = _mm_setzero_si128();
  // Binary weights: 1 where max(v, t) == v; none at all above 255.
  const bool none = binary && threshold > 255;
  // The cast keeps only the low byte, so 300 would act as 44; none zeroes the weights instead.
  const __m128i t = _mm_set1_epi8(static_cast<char>(none ? 0 : threshold));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i eight = _mm_set1_epi16(8);
  int base = 0;
  for (; base + 128 <= n; base += 128) {
    __m128i k = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i sw = zero, swk = zero, swk2 = zero;
    for (int i = 0; i < 128; i += 16) {
      __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + base + i));
      if (binary) g = none ? zero : _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(g, t), g), one);
      // Against zero this adds up each half's eight bytes into a 64-bit lane.
      sw = _mm_add_epi64(sw, _mm_sad_epu8(g, zero));
      const __m128i lo = _mm_unpacklo_epi8(g, zero), hi = _mm_unpackhi_epi8(g, zero);
      const __m128i kHi = _mm_add_epi16(k, eight);
      // g k <= 255 x 127 and k^2 <= 16129 fit signed 16 bits; the pair sums fit 32.
      swk = _mm_add_epi32(swk, _mm_add_epi32(_mm_madd_epi16(lo, k), _mm_madd_epi16(hi, kHi)));
      // Each 32-bit lane gathers 32 products of at most 255 x 16129 per block, below 132 million.
      swk2 = _mm_add_epi32(swk2, _mm_add_epi32(_mm_madd_epi16(lo, _mm_mullo_epi16(k, k)),
                                               _mm_madd_epi16(hi, _mm_mullo_epi16(kHi, kHi))));
      k = _mm_add_epi16(kHi, eight);
    }
    alignas(16) std::int32_t a[4], b[4];
    alignas(16) std::int64_t s[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), swk);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), swk2);
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sw);
    const lumarix::imaging::BlockSums block{s[0] + s[1], std::int64_t{a[0]} + a[1] + a[2] + a[3],
                                            std::int64_t{b[0]} + b[1] + b[2] + b[3]};
    lumarix::imaging::AddBlock(m, base, block);
  }
  return base;
}

}  // namespace lumarix::imaging::simd_sse2
