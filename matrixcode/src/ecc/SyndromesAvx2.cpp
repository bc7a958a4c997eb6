// AVX2 body of the Reed-Solomon syndromes (see Syndromes.h).
#include <immintrin.h>

#include <cstring>

#include "ecc/Syndromes.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

template <int V>
void Horner(const std::uint8_t (*steps)[kSyndromeLanes], const std::uint8_t* block, int n, std::uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  // x times alpha^(k + 1) in every lane k of vector v: the bits of x from
  // the highest, each moved to the sign bit that selects its product.
  const auto times = [&](__m256i x, int v) {
    __m256i y = zero;
    for (int i = 7; i >= 0; --i) {
      const __m256i p = _mm256_load_si256(reinterpret_cast<const __m256i*>(steps[i] + 32 * v));
      y = _mm256_xor_si256(y, _mm256_blendv_epi8(zero, p, x));
      x = _mm256_add_epi8(x, x);
    }
    return y;
  };
  __m256i s[V];
  for (int v = 0; v < V; ++v) s[v] = zero;
  for (int j = 0; j < n; ++j) {
    const __m256i b = _mm256_set1_epi8(static_cast<char>(block[j]));
    for (int v = 0; v < V; ++v) s[v] = _mm256_xor_si256(times(s[v], v), b);
  }
  for (int v = 0; v < V; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * v), times(s[v], v));
}

}  // namespace

void Syndromes(const std::uint8_t (*steps)[kSyndromeLanes], const std::uint8_t* block, int n, int count,
               std::uint8_t* syn) {
  alignas(32) std::uint8_t out[kSyndromeLanes];
  const int vectors = (count + 31) / 32;
  if (vectors == 1) Horner<1>(steps, block, n, out);
  else if (vectors == 2) Horner<2>(steps, block, n, out);
  else Horner<3>(steps, block, n, out);
  std::memcpy(syn, out, static_cast<std::size_t>(count));
}

}  // namespace lumarix::mxc::simd_avx2
