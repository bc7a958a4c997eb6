// AVX2 body of the 2 x 2 block mean: sixteen outputs per step.
#include <immintrin.h>

#include "ops/FindOps.h"

namespace lumarix::find::simd_avx2 {

// Adds the even and odd bytes of both rows as 16-bit sums of at most 1020, and the shift by 2
// rounds down: 1, 2, 2, 2 gives 1. Returns the outputs written; the caller must finish the other n
// - i.
int HalveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int n) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 2 * i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 2 * i));
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(a, low), _mm256_srli_epi16(a, 8)),
                                         _mm256_add_epi16(_mm256_and_si256(b, low), _mm256_srli_epi16(b, 8)));
    const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(sum, 2), _mm256_setzero_si256());
    // Packing works per 128-bit half, leaving the results in quarters 0 and 2; 0xD8 brings them
    // together.
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm256_castsi256_si128(ordered));
  }
  return i;
}

}  // namespace lumarix::find::simd_avx2
