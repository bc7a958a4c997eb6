// AVX2 body of the codeword reading: a codeword's eight modules gathered
// at once, most significant first after a reversal of the lanes.
#include <immintrin.h>

#include "ecc/Codewords.h"

namespace lumarix::mxc::simd_avx2 {

void ReadCodewords(const std::uint16_t* cells, int codewords, const unsigned char* grid, unsigned char ink,
                   unsigned char* out) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i three = _mm256_set1_epi32(3), top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i inkTop = _mm256_set1_epi32(static_cast<int>(static_cast<unsigned>(ink) << 24));
  for (int cw = 0; cw < codewords; ++cw) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 8 * cw));
    const __m256i at = _mm256_permutevar8x32_epi32(_mm256_sub_epi32(_mm256_cvtepu16_epi32(c), three), reverse);
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(grid), at, 1);
    const __m256i isInk = _mm256_cmpeq_epi32(_mm256_and_si256(v, top), inkTop);
    out[cw] = static_cast<unsigned char>(_mm256_movemask_ps(_mm256_castsi256_ps(isInk)));
  }
}

}  // namespace lumarix::mxc::simd_avx2
