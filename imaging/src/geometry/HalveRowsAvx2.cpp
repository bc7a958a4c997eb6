// AVX2 body of the halving: thirty-two destination pixels per step.
#include <immintrin.h>

#include <cstdint>

#include "geometry/HalveRows.h"

namespace lumarix::imaging {
namespace {

__m256i PairSums(__m256i a, __m256i b) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i even = _mm256_add_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
  const __m256i odd = _mm256_add_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
  return _mm256_srli_epi16(_mm256_add_epi16(even, odd), 2);
}

template <bool kStream>
int HalveBody(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int i, int n) {
  for (; i + 32 <= n; i += 32) {
    const auto* pa = reinterpret_cast<const __m256i*>(a + 2 * i);
    const auto* pb = reinterpret_cast<const __m256i*>(b + 2 * i);
    const __m256i lo = PairSums(_mm256_loadu_si256(pa), _mm256_loadu_si256(pb));
    const __m256i hi = PairSums(_mm256_loadu_si256(pa + 1), _mm256_loadu_si256(pb + 1));
    // The pack works per 128-bit lane: put the quarters back in order.
    const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    if constexpr (kStream) _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i), out);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
  }
  return i;
}

}  // namespace

namespace simd_avx2 {
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n, bool stream) {
  if (!stream) return HalveBody<false>(a, b, d, 0, n);
  // Streaming stores need 32-byte aligned addresses: the pixels before the
  // first aligned destination byte are averaged one by one.
  const int head = static_cast<int>((32 - reinterpret_cast<std::uintptr_t>(d) % 32) % 32);
  if (n - head < 32) return HalveBody<false>(a, b, d, 0, n);
  for (int i = 0; i < head; ++i)
    d[i] = static_cast<std::uint8_t>((a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1]) >> 2);
  return HalveBody<true>(a, b, d, head, n);
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
