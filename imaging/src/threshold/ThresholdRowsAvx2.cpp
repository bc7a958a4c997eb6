// AVX2 body of the grey threshold mapping: thirty-two pixels per step, used
// only when the processor reports AVX2.
#include <immintrin.h>

#include <cstdint>

#include "threshold/ThresholdRows.h"

namespace lumarix::imaging {
namespace {

template <bool kStream>
int ThresholdBody(const std::uint8_t* s, std::uint8_t* d, int i, int n, unsigned threshold, std::uint8_t low,
                  std::uint8_t high) {
  const auto store = [](std::uint8_t* p, __m256i v) {
    if constexpr (kStream) _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  };
  const __m256i lo = _mm256_set1_epi8(static_cast<char>(low));
  if (threshold > 255) {
    for (; i + 32 <= n; i += 32) store(d + i, lo);
    return i;
  }
  const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
  const __m256i hi = _mm256_set1_epi8(static_cast<char>(high));
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i ge = _mm256_cmpeq_epi8(_mm256_max_epu8(v, t), v);
    store(d + i, _mm256_blendv_epi8(lo, hi, ge));
  }
  return i;
}

}  // namespace

namespace simd_avx2 {
int ThresholdRow(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low, std::uint8_t high,
                 bool stream) {
  if (!stream) return ThresholdBody<false>(s, d, 0, n, threshold, low, high);
  // Streaming stores need 32-byte aligned addresses: the pixels before the
  // first aligned destination byte are mapped one by one.
  const int head = static_cast<int>((32 - reinterpret_cast<std::uintptr_t>(d) % 32) % 32);
  if (n - head < 32) return ThresholdBody<false>(s, d, 0, n, threshold, low, high);
  for (int i = 0; i < head; ++i) d[i] = s[i] >= threshold ? high : low;
  return ThresholdBody<true>(s, d, head, n, threshold, low, high);
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
