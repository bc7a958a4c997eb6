// SSE2 body of the grey run mask: sixteen pixels per compare.
#include <emmintrin.h>

#include "blobs/RunRows.h"

namespace lumarix::blobs::simd_sse2 {
int AboveMask(const std::uint8_t* row, int n, std::uint8_t threshold, std::uint64_t* bits) {
  // Unsigned p > t as a signed compare of both with the top bit flipped.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    std::uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 16 * k)), flip);
      const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, t)));
      word |= static_cast<std::uint64_t>(m) << (16 * k);
    }
    bits[i >> 6] = word;
  }
  return i < n ? AboveMaskTail(row, i, n, threshold, bits) : i;
}

int AboveMaskTail(const std::uint8_t* row, int i, int n, std::uint8_t threshold, std::uint64_t* bits) {
  if (n < 16) return i;
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
  // The last, partial word sixteen pixels a step, its last step ending at
  // the row's end (the pixels it shares with the one before shifted out).
  const auto mask = [&](int at) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), flip);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, t)));
  };
  std::uint64_t word = 0;
  int j = i;
  for (; j + 16 <= n; j += 16) word |= static_cast<std::uint64_t>(mask(j)) << (j - i);
  if (j < n) word |= static_cast<std::uint64_t>(mask(n - 16) >> (16 - (n - j))) << (j - i);
  bits[i >> 6] = word;
  return i + 64;
}
}  // namespace lumarix::blobs::simd_sse2
