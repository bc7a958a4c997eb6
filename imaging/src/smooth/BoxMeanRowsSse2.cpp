// SSE2 row steps of the box mean: four 32-bit sums per step.
#include <emmintrin.h>

#include "smooth/BoxMeanRows.h"

namespace lumarix::imaging::simd_sse2 {
namespace {
// Low 32 bits of the 32 x 32 products, from the even and the odd lanes.
inline __m128i MulLow32(__m128i t, __m128i f) {
  const __m128i even = _mm_mul_epu32(t, f);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(t, 32), f);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}
}  // namespace

int MoveColumnSums(std::uint32_t* s, const std::uint8_t* leaving, const std::uint8_t* entering, int n) {
  const __m128i z = _mm_setzero_si128();
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m128i in = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entering + x)), z);
    const __m128i out = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(leaving + x)), z);
    const __m128i d = _mm_sub_epi16(in, out);  // -255..255
    // Sign-extend the 16-bit differences to 32 bits.
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16);
    __m128i* p = reinterpret_cast<__m128i*>(s + x);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), lo));
    _mm_storeu_si128(p + 1, _mm_add_epi32(_mm_loadu_si128(p + 1), hi));
  }
  return x;
}

int PrefixSums(const std::uint32_t* s, std::uint32_t* p, int n) {
  // Starting from p[0] as it stands.
  __m128i carry = _mm_set1_epi32(static_cast<int>(p[0]));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 1), _mm_add_epi32(v, carry));
    // The block's own total carried on: one addition between blocks.
    carry = _mm_add_epi32(carry, _mm_shuffle_epi32(v, 0xFF));
  }
  return i;
}

int ScaledWindows(const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out, int n) {
  const __m128i ff = _mm_set1_epi32(static_cast<int>(f));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m128i* a = reinterpret_cast<const __m128i*>(p + x);
    const __m128i* b = reinterpret_cast<const __m128i*>(p + x + span);
    const __m128i t0 = _mm_sub_epi32(_mm_loadu_si128(b), _mm_loadu_si128(a));
    const __m128i t1 = _mm_sub_epi32(_mm_loadu_si128(b + 1), _mm_loadu_si128(a + 1));
    const __m128i v0 = _mm_srli_epi32(MulLow32(t0, ff), 24), v1 = _mm_srli_epi32(MulLow32(t1, ff), 24);
    const __m128i w = _mm_packs_epi32(v0, v1);  // 0..255: no saturation
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(w, w));
  }
  return x;
}

}  // namespace lumarix::imaging::simd_sse2
