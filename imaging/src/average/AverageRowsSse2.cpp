// SSE2 body of the moving average (shift form): sixteen pixels per step,
// the sums in 16-bit lanes. The low 8 bits of t >> shift are the same
// whether t carries past 16 bits or not, since the shift is at most 8.
#include <emmintrin.h>

#include "average/AverageRows.h"

namespace lumarix::imaging::simd_sse2 {

int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low8 = _mm_set1_epi16(0xFF);
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.v + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.leaving + i));
    __m128i* sp = reinterpret_cast<__m128i*>(r.sum + i);
    const __m128i t0 = _mm_add_epi16(_mm_loadu_si128(sp), _mm_unpacklo_epi8(v, zero));
    const __m128i t1 = _mm_add_epi16(_mm_loadu_si128(sp + 1), _mm_unpackhi_epi8(v, zero));
    const __m128i d0 = _mm_and_si128(_mm_srl_epi16(t0, count), low8);
    const __m128i d1 = _mm_and_si128(_mm_srl_epi16(t1, count), low8);
    _mm_storeu_si128(sp, _mm_sub_epi16(t0, _mm_unpacklo_epi8(b, zero)));
    _mm_storeu_si128(sp + 1, _mm_sub_epi16(t1, _mm_unpackhi_epi8(b, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.dst + i), _mm_packus_epi16(d0, d1));
    if (r.keep) _mm_storeu_si128(reinterpret_cast<__m128i*>(r.keep + i), v);
  }
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
