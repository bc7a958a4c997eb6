// AVX2 row steps of the box mean: eight 32-bit sums per step.
#include <immintrin.h>

#include "smooth/BoxMeanRows.h"

namespace lumarix::imaging::simd_avx2 {

int MoveColumnSums(std::uint32_t* s, const std::uint8_t* leaving, const std::uint8_t* entering, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entering + x)));
    const __m256i out = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(leaving + x)));
    __m256i* p = reinterpret_cast<__m256i*>(s + x);
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), _mm256_sub_epi32(in, out)));
  }
  return x;
}

int PrefixSums(const std::uint32_t* s, std::uint32_t* p, int n) {
  // Starting from p[0] as it stands.
  __m256i carry = _mm256_set1_epi32(static_cast<int>(p[0]));
  const __m256i last = _mm256_set1_epi32(7);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // Prefix sums within each 128-bit half, then the low half's total added
    // to the high half.
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(_mm256_shuffle_epi32(v, 0xFF), v, 0x08));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 1), _mm256_add_epi32(v, carry));
    // The block's own total carried on: one addition between blocks.
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(v, last));
  }
  return i;
}

int ScaledWindows(const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out, int n) {
  const __m256i ff = _mm256_set1_epi32(static_cast<int>(f));
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m256i* a = reinterpret_cast<const __m256i*>(p + x);
    const __m256i* b = reinterpret_cast<const __m256i*>(p + x + span);
    const __m256i t0 = _mm256_sub_epi32(_mm256_loadu_si256(b), _mm256_loadu_si256(a));
    const __m256i t1 = _mm256_sub_epi32(_mm256_loadu_si256(b + 1), _mm256_loadu_si256(a + 1));
    const __m256i v0 = _mm256_srli_epi32(_mm256_mullo_epi32(t0, ff), 24);
    const __m256i v1 = _mm256_srli_epi32(_mm256_mullo_epi32(t1, ff), 24);
    // Packs work per 128-bit half: restore the order after them.
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(v0, v1), 0xD8);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  return x;
}

}  // namespace lumarix::imaging::simd_avx2
