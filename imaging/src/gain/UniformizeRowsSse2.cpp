// SSE2 bodies of the uneven-lighting correction: sixteen pixels per step,
// divided in single precision (exact: see UniformizeRows.h).
#include <emmintrin.h>

#include "gain/UniformizeRows.h"

namespace lumarix::imaging::simd_sse2 {
namespace {

// Signed 16-bit lanes widened to 32 bits and converted, low and high halves.
inline __m128 LowToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)); }
inline __m128 HighToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)); }

// 32-bit products of signed 16-bit lanes, low and high halves.
inline __m128i MulLow32(__m128i a, __m128i b) {
  return _mm_unpacklo_epi16(_mm_mullo_epi16(a, b), _mm_mulhi_epi16(a, b));
}
inline __m128i MulHigh32(__m128i a, __m128i b) {
  return _mm_unpackhi_epi16(_mm_mullo_epi16(a, b), _mm_mulhi_epi16(a, b));
}

// Eight light-form quotients, min(255, n / r) truncated, as 16-bit lanes:
// n holds products below 2^16 (unsigned), r divisors 1..255.
inline __m128i LightQuotients(__m128i n, __m128i r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 top = _mm_set1_ps(255.0f);
  const __m128 lo = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(n, zero)), LowToFloat(r));
  const __m128 hi = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(n, zero)), HighToFloat(r));
  return _mm_packs_epi32(_mm_cvttps_epi32(_mm_min_ps(lo, top)), _mm_cvttps_epi32(_mm_min_ps(hi, top)));
}

// Eight two-ref results, dark + p / q truncated toward zero, as saturated
// 16-bit lanes: p = spread * t with t and q signed 16-bit lanes, q nonzero.
inline __m128i TwoQuotients(__m128i spread, __m128i t, __m128i q, __m128i dark) {
  const __m128i lo = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(MulLow32(spread, t)), LowToFloat(q)));
  const __m128i hi = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(MulHigh32(spread, t)), HighToFloat(q)));
  return _mm_packs_epi32(_mm_add_epi32(lo, dark), _mm_add_epi32(hi, dark));
}

}  // namespace

int UniformizeLightRow(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
    // A zero reference divides by 1 and is set to 255 afterwards.
    const __m128i none = _mm_cmpeq_epi8(rv, zero);
    const __m128i rlo = _mm_max_epi16(_mm_unpacklo_epi8(rv, zero), one);
    const __m128i rhi = _mm_max_epi16(_mm_unpackhi_epi8(rv, zero), one);
    const __m128i nlo = _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), lv);
    const __m128i nhi = _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), lv);
    const __m128i out = _mm_packus_epi16(LightQuotients(nlo, rlo), LightQuotients(nhi, rhi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(out, none));
  }
  return i;
}

int UniformizeTwoRow(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                     int lightLevel, int darkLevel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i spread = _mm_set1_epi16(static_cast<short>(lightLevel - darkLevel));
  const __m128i dark = _mm_set1_epi32(darkLevel);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i));
    const __m128i kv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
    // Equal references divide by 1 and are set to 255 afterwards.
    const __m128i same = _mm_cmpeq_epi8(lv, kv);
    const __m128i klo = _mm_unpacklo_epi8(kv, zero), khi = _mm_unpackhi_epi8(kv, zero);
    const __m128i tlo = _mm_sub_epi16(_mm_unpacklo_epi8(sv, zero), klo);
    const __m128i thi = _mm_sub_epi16(_mm_unpackhi_epi8(sv, zero), khi);
    __m128i qlo = _mm_sub_epi16(_mm_unpacklo_epi8(lv, zero), klo);
    __m128i qhi = _mm_sub_epi16(_mm_unpackhi_epi8(lv, zero), khi);
    qlo = _mm_or_si128(qlo, _mm_and_si128(_mm_cmpeq_epi16(qlo, zero), one));
    qhi = _mm_or_si128(qhi, _mm_and_si128(_mm_cmpeq_epi16(qhi, zero), one));
    const __m128i out = _mm_packus_epi16(TwoQuotients(spread, tlo, qlo, dark), TwoQuotients(spread, thi, qhi, dark));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(out, same));
  }
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
