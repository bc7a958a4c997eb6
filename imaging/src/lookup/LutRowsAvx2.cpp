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

namespace lumarix::imaging::simd_avx2 {

namespace {

inline __m256i Sub(const LutTables& t, int k) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.s[k])); }

// The index of the next sub-table, v - 16 (k + 1), from that of sub-table
// k. Kept a chain on purpose: the compiler otherwise makes each index from
// v and a constant of its own, and the sixteen constants and sixteen
// tables no longer fit the registers (the spills cost more than the chain).
inline __m256i Next(__m256i x, __m256i sixteen) {
  x = _mm256_sub_epi8(x, sixteen);
  __asm__("" : "+x"(x));
  return x;
}

// Maps two vectors at once (the shuffles of one wait on nothing of the other).
inline void MapPair(const LutTables& t, __m256i v0, __m256i v1, __m256i& r0, __m256i& r1) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i x0 = v0, x1 = v1;
  __m256i a0 = _mm256_shuffle_epi8(Sub(t, 0), x0), a1 = _mm256_shuffle_epi8(Sub(t, 0), x1);
  for (int k = 1; k < 8; ++k) {
    x0 = Next(x0, sixteen);
    x1 = Next(x1, sixteen);
    const __m256i sk = Sub(t, k);
    a0 = _mm256_xor_si256(a0, _mm256_shuffle_epi8(sk, x0));
    a1 = _mm256_xor_si256(a1, _mm256_shuffle_epi8(sk, x1));
  }
  x0 = Next(x0, sixteen);
  x1 = Next(x1, sixteen);
  __m256i b0 = _mm256_shuffle_epi8(Sub(t, 8), x0), b1 = _mm256_shuffle_epi8(Sub(t, 8), x1);
  for (int k = 9; k < 16; ++k) {
    x0 = Next(x0, sixteen);
    x1 = Next(x1, sixteen);
    const __m256i sk = Sub(t, k);
    b0 = _mm256_xor_si256(b0, _mm256_shuffle_epi8(sk, x0));
    b1 = _mm256_xor_si256(b1, _mm256_shuffle_epi8(sk, x1));
  }
  r0 = _mm256_blendv_epi8(a0, b0, v0);
  r1 = _mm256_blendv_epi8(a1, b1, v1);
}

inline __m256i Map(const LutTables& t, __m256i v) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i x = v;
  __m256i a = _mm256_shuffle_epi8(Sub(t, 0), x);
  for (int k = 1; k < 8; ++k) {
    x = Next(x, sixteen);
    a = _mm256_xor_si256(a, _mm256_shuffle_epi8(Sub(t, k), x));
  }
  x = Next(x, sixteen);
  __m256i b = _mm256_shuffle_epi8(Sub(t, 8), x);
  for (int k = 9; k < 16; ++k) {
    x = Next(x, sixteen);
    b = _mm256_xor_si256(b, _mm256_shuffle_epi8(Sub(t, k), x));
  }
  return _mm256_blendv_epi8(a, b, v);
}

inline __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

}  // namespace

void PrepareLut(const std::uint8_t* table, LutTables& t) {
  for (int k = 0; k < 16; ++k) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k));
    if (k != 0 && k != 8) s = _mm_xor_si128(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * (k - 1))));
    _mm256_store_si256(reinterpret_cast<__m256i*>(t.s[k]), _mm256_broadcastsi128_si256(s));
  }
}

std::size_t LutRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (n < 32) return 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256i r0, r1;
    MapPair(t, Load(s + i), Load(s + i + 32), r0, r1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), r1);
  }
  if (i + 32 <= n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Map(t, Load(s + i)));
    i += 32;
  }
  return i;
}

void LutSeparateRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // The first step unaligned; the others store aligned from the first
  // 32-byte boundary past the row's start; the last ends at the row's end.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), Map(t, Load(s)));
  std::size_t i = 32 - reinterpret_cast<std::uintptr_t>(d) % 32;
  for (; i + 64 <= n; i += 64) {
    __m256i r0, r1;
    MapPair(t, Load(s + i), Load(s + i + 32), r0, r1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), r0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), r1);
  }
  if (i + 32 <= n) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), Map(t, Load(s + i)));
    i += 32;
  }
  if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), Map(t, Load(s + n - 32)));
}

}  // namespace lumarix::imaging::simd_avx2
