// AVX2 body of the byte lookup. The table is cut into sixteen sub-tables of
// sixteen entries, one byte shuffle each. A shuffle gives zero where the
// index has its top bit set, else sub-table[index & 15]. With the index
// v - 16 k, sub-table k answers for every v whose high nibble h is in
// k .. k + 7 (mod 16); stored as the XOR of neighbouring sub-tables
// (S_k = T_k ^ T_k-1), the answers of k = 0 .. h telescope to T_h for h < 8,
// and those of k = 8 .. h to T_h for h >= 8. The sign bit of v picks which
// of the two sums holds.
#include <immintrin.h>

#include "lookup/LutRows.h"

namespace lumarix::imaging {

namespace {

struct Tables {
  __m256i s[16];
  explicit Tables(const std::uint8_t* table) {
    for (int k = 0; k < 16; ++k) {
      __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k));
      if (k != 0 && k != 8)
        t = _mm_xor_si128(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * (k - 1))));
      s[k] = _mm256_broadcastsi128_si256(t);
    }
  }
};

// Maps two vectors at once (the shuffles of one wait on nothing of the other).
inline void MapPair(const Tables& t, __m256i v0, __m256i v1, __m256i& r0, __m256i& r1) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i x0 = v0, x1 = v1;
  __m256i a0 = _mm256_shuffle_epi8(t.s[0], x0), a1 = _mm256_shuffle_epi8(t.s[0], x1);
  for (int k = 1; k < 8; ++k) {
    x0 = _mm256_sub_epi8(x0, sixteen);
    x1 = _mm256_sub_epi8(x1, sixteen);
    a0 = _mm256_xor_si256(a0, _mm256_shuffle_epi8(t.s[k], x0));
    a1 = _mm256_xor_si256(a1, _mm256_shuffle_epi8(t.s[k], x1));
  }
  x0 = _mm256_sub_epi8(x0, sixteen);
  x1 = _mm256_sub_epi8(x1, sixteen);
  __m256i b0 = _mm256_shuffle_epi8(t.s[8], x0), b1 = _mm256_shuffle_epi8(t.s[8], x1);
  for (int k = 9; k < 16; ++k) {
    x0 = _mm256_sub_epi8(x0, sixteen);
    x1 = _mm256_sub_epi8(x1, sixteen);
    b0 = _mm256_xor_si256(b0, _mm256_shuffle_epi8(t.s[k], x0));
    b1 = _mm256_xor_si256(b1, _mm256_shuffle_epi8(t.s[k], x1));
  }
  r0 = _mm256_blendv_epi8(a0, b0, v0);
  r1 = _mm256_blendv_epi8(a1, b1, v1);
}

}  // namespace

namespace simd_avx2 {
std::size_t LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (n < 32) return 0;
  const Tables t(table);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
    __m256i r0, r1;
    MapPair(t, v0, v1, r0, r1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), r1);
  }
  if (i + 32 <= n) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i r, unused;
    MapPair(t, v, v, r, unused);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
    i += 32;
  }
  return i;
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
