// AVX2 body of the grey run mask: thirty-two pixels per compare.
#include <immintrin.h>

#include "blobs/RunRows.h"

namespace lumarix::blobs::simd_avx2 {
// Sets a bit for each pixel above the threshold, one 64-bit word a turn, and leaves a shorter
// remainder to the SSE2 tail.
int AboveMask(const std::uint8_t* row, int n, std::uint8_t threshold, std::uint64_t* bits) {
  // The compare is signed; flipping the top bit keeps unsigned order, as 200 becomes 72 and 100
  // becomes -28.
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold ^ 0x80));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), flip);
    const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 32)), flip);
    // Unsigned, so bit 31 is not sign-extended.
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(a, t)));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(b, t)));
    bits[i >> 6] = static_cast<std::uint64_t>(lo) | (static_cast<std::uint64_t>(hi) << 32);
  }
  return i < n ? simd_sse2::AboveMaskTail(row, i, n, threshold, bits) : i;
}
}  // namespace lumarix::blobs::simd_avx2
