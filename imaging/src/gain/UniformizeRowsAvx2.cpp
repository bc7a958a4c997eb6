// AVX2 bodies of the uneven-lighting correction: thirty-two pixels per step,
// divided in single precision (exact: see UniformizeRows.h).
#include <immintrin.h>

#include "gain/UniformizeRows.h"

namespace lumarix::imaging::simd_avx2 {
namespace {

// Eight bytes widened to 32-bit lanes.
inline __m256i Widen(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Four groups of eight 32-bit results, saturated to bytes and stored in order.
inline void StoreBytes(std::uint8_t* d, __m256i a, __m256i b, __m256i c, __m256i e, __m256i mask) {
  const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, e));
  const __m256i ordered = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(ordered, mask));
}

}  // namespace

int UniformizeLightRow(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lv = _mm256_set1_epi32(level);
  const __m256 top = _mm256_set1_ps(255.0f);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i q[4];
    for (int g = 0; g < 4; ++g) {
      // A zero reference divides by 1 and is set to 255 afterwards.
      const __m256 num = _mm256_cvtepi32_ps(_mm256_mullo_epi32(Widen(s + i + 8 * g), lv));
      const __m256 den = _mm256_cvtepi32_ps(_mm256_max_epi32(Widen(r + i + 8 * g), one));
      q[g] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_div_ps(num, den), top));
    }
    const __m256i none = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i)), zero);
    StoreBytes(d + i, q[0], q[1], q[2], q[3], none);
  }
  return i;
}

int UniformizeTwoRow(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                     int lightLevel, int darkLevel) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i spread = _mm256_set1_epi32(lightLevel - darkLevel);
  const __m256i dark = _mm256_set1_epi32(darkLevel);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i q[4];
    for (int g = 0; g < 4; ++g) {
      const __m256i kv = Widen(k + i + 8 * g);
      const __m256i num = _mm256_mullo_epi32(_mm256_sub_epi32(Widen(s + i + 8 * g), kv), spread);
      __m256i den = _mm256_sub_epi32(Widen(l + i + 8 * g), kv);
      // Equal references divide by 1 and are set to 255 afterwards.
      den = _mm256_or_si256(den, _mm256_and_si256(_mm256_cmpeq_epi32(den, zero), one));
      const __m256 quot = _mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(den));
      q[g] = _mm256_add_epi32(_mm256_cvttps_epi32(quot), dark);
    }
    const __m256i same = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + i)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i)));
    StoreBytes(d + i, q[0], q[1], q[2], q[3], same);
  }
  return i;
}

}  // namespace lumarix::imaging::simd_avx2
