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

// Maps N vectors at once (the shuffles of one wait on nothing of another).
template <int N>
inline void MapN(const LutTables& t, const __m256i (&v)[N], __m256i (&r)[N]) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i x[N], a[N], b[N];
  for (int j = 0; j < N; ++j) x[j] = v[j], a[j] = _mm256_shuffle_epi8(Sub(t, 0), x[j]);
  for (int k = 1; k < 16; ++k) {
    const __m256i sk = Sub(t, k);
    for (int j = 0; j < N; ++j) {
      x[j] = Next(x[j], sixteen);
      if (k == 8) b[j] = _mm256_shuffle_epi8(sk, x[j]);
      else if (k < 8) a[j] = _mm256_xor_si256(a[j], _mm256_shuffle_epi8(sk, x[j]));
      else b[j] = _mm256_xor_si256(b[j], _mm256_shuffle_epi8(sk, x[j]));
    }
  }
  for (int j = 0; j < N; ++j) r[j] = _mm256_blendv_epi8(a[j], b[j], v[j]);
}

inline void MapPair(const LutTables& t, __m256i v0, __m256i v1, __m256i& r0, __m256i& r1) {
  const __m256i v[2] = {v0, v1};
  __m256i r[2];
  MapN<2>(t, v, r);
  r0 = r[0], r1 = r[1];
}

inline __m256i Map(const LutTables& t, __m256i v) {
  const __m256i in[1] = {v};
  __m256i r[1];
  MapN<1>(t, in, r);
  return r[0];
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

namespace {
// Whole steps from i while they fit the row, stored aligned or not; returns
// where they end.
template <bool kAligned>
std::size_t Steps(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t i, std::size_t n) {
  const auto store = [d](std::size_t at, __m256i v) {
    if constexpr (kAligned) _mm256_store_si256(reinterpret_cast<__m256i*>(d + at), v);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), v);
  };
  for (; i + 64 <= n; i += 64) {
    __m256i r0, r1;
    MapPair(t, Load(s + i), Load(s + i + 32), r0, r1);
    store(i, r0);
    store(i + 32, r1);
  }
  if (i + 32 <= n) {
    store(i, Map(t, Load(s + i)));
    i += 32;
  }
  return i;
}
}  // namespace

std::size_t LutRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  return n < 32 ? 0 : Steps<false>(t, s, d, 0, n);
}

void LutSeparateRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // The first step unaligned; the others store aligned from the first
  // 32-byte boundary past the row's start; the last ends at the row's end.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), Map(t, Load(s)));
  const std::size_t i = Steps<true>(t, s, d, 32 - reinterpret_cast<std::uintptr_t>(d) % 32, n);
  if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), Map(t, Load(s + n - 32)));
}

}  // namespace lumarix::imaging::simd_avx2
