// SSE2 body of the ring-unrolling maps: eight coordinates per step.
#include <emmintrin.h>

#include "warp/CircleMapRows.h"

namespace lumarix::imaging::simd_sse2 {
namespace {

// Four coordinates as sign-extended low 16 bits. The truncating conversion
// gives 0x80000000 for NaN and for values out of range (low bits 0, as
// NaN and the low end want); from 2^31 up the high end's 0x7FFFFFFF
// (low bits all ones) is set instead.
inline __m128i Coordinates(__m128 v) {
  const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
  const __m128i i = _mm_or_si128(_mm_cvttps_epi32(v), high);
  return _mm_srai_epi32(_mm_slli_epi32(i, 16), 16);
}

}  // namespace

int CircleMapRow(const float* p, const float* q, float t, float s, std::uint16_t* out, int n) {
  const __m128 tv = _mm_set1_ps(t), sv = _mm_set1_ps(s);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128 a = _mm_add_ps(_mm_mul_ps(tv, _mm_loadu_ps(p + k)), _mm_mul_ps(sv, _mm_loadu_ps(q + k)));
    const __m128 b = _mm_add_ps(_mm_mul_ps(tv, _mm_loadu_ps(p + k + 4)), _mm_mul_ps(sv, _mm_loadu_ps(q + k + 4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(Coordinates(a), Coordinates(b)));
  }
  return k;
}

}  // namespace lumarix::imaging::simd_sse2
