// AVX2 bodies of the node-table rows: eight pixels a step, the node offsets
// computed in vector lanes. Each returns how many pixels it did; the plain rows do the
// rest.
#include <immintrin.h>

#include <cstring>

#include "common/ClrPixels8_internal.h"
#include "lookup/ClrLookupRows_internal.h"

namespace lumarix::clr::simd_avx2 {

int LookupNearestRow(const NodeGrid& g, const YC24* src, YC24* dst, int count) {
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  auto* out = reinterpret_cast<unsigned char*>(dst);
  const int k = 8 - static_cast<int>(g.bits);
  const int n = (1 << g.bits) + 1;
  // Node offset 3 (q2 n^2 + q1 n + q0), qj = byte j >> k, by two 16-bit
  // multiply-adds: (q0, q1) as the two words of a lane against (3, 3n), and
  // q2 alone against 3 n^2 (at most 12675 for 6 index bits).
  const __m128i shift = _mm_cvtsi32_si128(k);
  const __m128i shift2 = _mm_cvtsi32_si128(16 + k);
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1,
                                          5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
  const __m256i w01 = _mm256_set1_epi32(3 | (3 * n) << 16), w2 = _mm256_set1_epi32(3 * n * n);
  const auto* bytes = reinterpret_cast<const unsigned char*>(g.nodes);
  int i = 0;
  for (; i + kStep + kSlack <= count; i += kStep) {
    const __m256i v = LoadPixels(in + 3 * i);
    const __m256i q01 = _mm256_srl_epi16(_mm256_shuffle_epi8(v, spread), shift);
    const __m256i q2 = _mm256_srl_epi32(v, shift2);
    const __m256i offset = _mm256_add_epi32(_mm256_madd_epi16(q01, w01), _mm256_madd_epi16(q2, w2));
    // Eight plain loads beat one gather here: the gather's lanes are
    // fetched one by one anyway, at a higher price per lane.
    alignas(32) int at[kStep];
    alignas(32) int node[kStep];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    for (int j = 0; j < kStep; ++j) std::memcpy(&node[j], bytes + at[j], sizeof node[j]);
    StorePixels(out + 3 * i, _mm256_load_si256(reinterpret_cast<const __m256i*>(node)));
  }
  return i;
}

int LookupTrilinearRow(const NodeGrid& g, const YC24* src, YC24* dst, int count) {
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  auto* out = reinterpret_cast<unsigned char*>(dst);
  const int k = 8 - static_cast<int>(g.bits);
  const int n = (1 << g.bits) + 1;
  const __m128i shift = _mm_cvtsi32_si128(k);
  const __m128i total = _mm_cvtsi32_si128(3 * k);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i fracMask = _mm256_set1_epi32((1 << k) - 1);
  const __m256i side = _mm256_set1_epi32(1 << k);
  const __m256i m2 = _mm256_set1_epi32(3 * n * n), m1 = _mm256_set1_epi32(3 * n), m0 = _mm256_set1_epi32(3);
  // Byte offsets of the eight corners from the lower node.
  const int cornerOffset[8] = {
      0, 3, 3 * n, 3 * n + 3, 3 * n * n, 3 * n * n + 3, 3 * n * n + 3 * n, 3 * n * n + 3 * n + 3};
  const int* base = reinterpret_cast<const int*>(g.nodes);
  int i = 0;
  for (; i + kStep + kSlack <= count; i += kStep) {
    const __m256i v = LoadPixels(in + 3 * i);
    const __m256i c0 = _mm256_and_si256(v, byteMask);
    const __m256i c1 = _mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask);
    const __m256i c2 = _mm256_srli_epi32(v, 16);
    const __m256i offset = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srl_epi32(c2, shift), m2),
                                                             _mm256_mullo_epi32(_mm256_srl_epi32(c1, shift), m1)),
                                            _mm256_mullo_epi32(_mm256_srl_epi32(c0, shift), m0));
    const __m256i f0 = _mm256_and_si256(c0, fracMask), f1 = _mm256_and_si256(c1, fracMask),
                  f2 = _mm256_and_si256(c2, fracMask);
    const __m256i g0 = _mm256_sub_epi32(side, f0), g1 = _mm256_sub_epi32(side, f1), g2 = _mm256_sub_epi32(side, f2);
    const __m256i w21[4] = {_mm256_mullo_epi32(g2, g1), _mm256_mullo_epi32(g2, f1), _mm256_mullo_epi32(f2, g1),
                            _mm256_mullo_epi32(f2, f1)};
    // Corners go in pairs along byte 0 (lower and upper node): the pair's two
    // weights share one 32-bit lane as 16-bit halves (each at most 4096), so
    // one multiply-add of 16-bit pairs gives w_lower x byte + w_upper x byte.
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0;
    for (int pair = 0; pair < 4; ++pair) {
      const __m256i weights =
          _mm256_or_si256(_mm256_mullo_epi32(w21[pair], g0), _mm256_slli_epi32(_mm256_mullo_epi32(w21[pair], f0), 16));
      const __m256i lower =
          _mm256_i32gather_epi32(base, _mm256_add_epi32(offset, _mm256_set1_epi32(cornerOffset[2 * pair])), 1);
      const __m256i upper =
          _mm256_i32gather_epi32(base, _mm256_add_epi32(offset, _mm256_set1_epi32(cornerOffset[2 * pair + 1])), 1);
      // Byte j of the lower node in the low half, of the upper node in the high half.
      const __m256i b0 =
          _mm256_or_si256(_mm256_and_si256(lower, byteMask), _mm256_slli_epi32(_mm256_and_si256(upper, byteMask), 16));
      const __m256i b1 =
          _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(lower, 8), byteMask),
                          _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(upper, 8), byteMask), 16));
      const __m256i b2 =
          _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(lower, 16), byteMask),
                          _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(upper, 16), byteMask), 16));
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(b0, weights));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(b1, weights));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(b2, weights));
    }
    const __m256i result = _mm256_or_si256(
        _mm256_or_si256(_mm256_srl_epi32(acc0, total), _mm256_slli_epi32(_mm256_srl_epi32(acc1, total), 8)),
        _mm256_slli_epi32(_mm256_srl_epi32(acc2, total), 16));
    StorePixels(out + 3 * i, result);
  }
  return i;
}

}  // namespace lumarix::clr::simd_avx2
