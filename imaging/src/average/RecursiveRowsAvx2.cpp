// AVX2 body of the recursive average: sixty-four pixels per step in 16-bit
// lanes. The table entries are read with plain loads between the vector
// parts (on processors whose gathers are slow this is faster): the indices
// are stored, read four per 64-bit word, and the entries written four per
// word, so the wait for the entries' vector loads comes once per step.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "average/AverageRows.h"

namespace lumarix::imaging::simd_avx2 {

int RecursiveRow(const std::uint8_t* s, std::uint16_t* store, std::uint8_t* d, int n, const std::uint16_t* table) {
  constexpr int kBatch = 64;
  const __m256i zeroIndex = _mm256_set1_epi16(4095);
  const __m256i lastIndex = _mm256_set1_epi16(8190);
  const __m256i zero = _mm256_setzero_si256();
  alignas(32) std::uint16_t at[kBatch], entry[kBatch];
  int i = 0;
  for (; i + kBatch <= n; i += kBatch) {
    for (int b = 0; b < kBatch; b += 16) {
      const __m256i src = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + b)));
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(store + i + b));
      // 4095 + 16 s - c with saturation: a value beyond the 16-bit range
      // stays on its side of the table, so the clamp that follows is exact.
      const __m256i index = _mm256_subs_epi16(_mm256_adds_epi16(_mm256_slli_epi16(src, 4), zeroIndex), c);
      _mm256_store_si256(reinterpret_cast<__m256i*>(at + b),
                         _mm256_min_epi16(_mm256_max_epi16(index, zero), lastIndex));
    }
    for (int k = 0; k < kBatch; k += 4) {
      std::uint64_t q;
      std::memcpy(&q, at + k, sizeof q);
      const std::uint64_t e = std::uint64_t{table[q & 0xFFFF]} | std::uint64_t{table[(q >> 16) & 0xFFFF]} << 16 |
                              std::uint64_t{table[(q >> 32) & 0xFFFF]} << 32 | std::uint64_t{table[q >> 48]} << 48;
      std::memcpy(entry + k, &e, sizeof e);
    }
    for (int b = 0; b < kBatch; b += 16) {
      __m256i* sp = reinterpret_cast<__m256i*>(store + i + b);
      const __m256i next =
          _mm256_add_epi16(_mm256_loadu_si256(sp), _mm256_load_si256(reinterpret_cast<const __m256i*>(entry + b)));
      _mm256_storeu_si256(sp, next);
      const __m256i shifted = _mm256_srai_epi16(next, 4);
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(shifted, shifted), _MM_SHUFFLE(3, 1, 2, 0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + b), _mm256_castsi256_si128(bytes));
    }
  }
  return i;
}

}  // namespace lumarix::imaging::simd_avx2
