// AVX2 body of the log mapping (see LogMap.h): the line of the pixel's high
// nibble in 16-bit lanes, even and odd bytes apart (the products by the
// low nibble as multiply-adds with a zero byte), and below 64 the
// telescoped sub-tables: with the index v - 16 k, a shuffle of sub-table k
// gives zero where the index is negative (k above the high nibble h), so
// the XORs of k = 0 .. 3 leave sub-table h of the table itself.
#include <immintrin.h>

#include "reading/LogMap.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

inline __m256i At(const std::uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

inline __m256i Map(const LogLines& t, __m256i v) {
  const __m256i nibble = _mm256_set1_epi8(15), evenBytes = _mm256_set1_epi16(0x00FF);
  const __m256i oddBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i h = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  const __m256i l = _mm256_and_si256(v, nibble);
  const __m256i slope = _mm256_shuffle_epi8(At(t.slope), h), frac = _mm256_shuffle_epi8(At(t.frac), h);
  const __m256i base = _mm256_shuffle_epi8(At(t.base), h);
  // frac + slope l, at most 127 + 15 * 127: no saturation, below 2^15.
  const __m256i even =
      _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_and_si256(l, evenBytes), slope), _mm256_and_si256(frac, evenBytes));
  const __m256i odd =
      _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_and_si256(l, oddBytes), slope), _mm256_srli_epi16(frac, 8));
  const __m256i steps =
      _mm256_or_si256(_mm256_srli_epi16(even, 7), _mm256_and_si256(_mm256_slli_epi16(odd, 1), oddBytes));
  const __m256i line = _mm256_add_epi8(base, steps);
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i x = v;
  __m256i low = _mm256_shuffle_epi8(At(t.low[0]), x);
  for (int k = 1; k < 4; ++k) {
    x = _mm256_sub_epi8(x, sixteen);
    low = _mm256_xor_si256(low, _mm256_shuffle_epi8(At(t.low[k]), x));
  }
  const __m256i below64 =
      _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0))), _mm256_setzero_si256());
  return _mm256_blendv_epi8(line, low, below64);
}

}  // namespace

void MapLogRow(const LogLines& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // Unaligned stores: the body is bound by its arithmetic, not its stores.
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Map(t, Load(s + i)));
  if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), Map(t, Load(s + n - 32)));
}

}  // namespace lumarix::mxc::simd_avx2
