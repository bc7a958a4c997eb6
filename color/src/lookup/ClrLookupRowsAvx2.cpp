// AVX2 bodies of the node-table rows: eight pixels a step, the node offsets
// computed in vector lanes. Each returns how many pixels it did; the plain rows do the
// rest.
#include <immintrin.h>

#include <cstdint>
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
  const __m256i m01 = _mm256_set1_epi32(3 | (3 * n) << 16), m2 = _mm256_set1_epi32(3 * n * n);
  // Byte offsets of the lower corner of each pair along byte 0; the upper
  // corner is the next node, 3 bytes on, so one 8-byte read holds both (the
  // spare node keeps the read of the last pair inside the block).
  const int pairOffset[4] = {0, 3 * n, 3 * n * n, 3 * n * n + 3 * n};
  // A pair's eight 8-byte reads, two registers of four, give the candidates
  // of pixels 0, 1, 4, 5, 2, 3, 6, 7 in that lane order (see below): the
  // weights are computed in that order and the result put back.
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  // Per 128-bit half (two pixels' reads): bytes j and j + 3 of each read as
  // the 16-bit halves of a lane, channels 0 and 1, then channel 2.
  const __m256i pick01 = _mm256_setr_epi8(0, -1, 3, -1, 8, -1, 11, -1, 1, -1, 4, -1, 9, -1, 12, -1, 0, -1, 3, -1, 8, -1,
                                          11, -1, 1, -1, 4, -1, 9, -1, 12, -1);
  const __m256i pick2 = _mm256_setr_epi8(2, -1, 5, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, -1, 5, -1, 10,
                                         -1, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(g.nodes);
  int i = 0;
  for (; i + kStep + kSlack <= count; i += kStep) {
    const __m256i v = LoadPixels(in + 3 * i);
    const __m256i c0 = _mm256_and_si256(v, byteMask);
    const __m256i c1 = _mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask);
    const __m256i c2 = _mm256_srli_epi32(v, 16);
    // The lower node's offset 3 (q2 n^2 + q1 n + q0) by 16-bit multiply-adds.
    const __m256i q01 = _mm256_srl_epi16(_mm256_or_si256(c0, _mm256_slli_epi32(c1, 16)), shift);
    const __m256i offset =
        _mm256_add_epi32(_mm256_madd_epi16(q01, m01), _mm256_madd_epi16(_mm256_srl_epi32(c2, shift), m2));
    alignas(32) int at[kStep];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    // Fractions and weights in the candidates' lane order. Every weight is
    // at most 4096, so 16-bit products are exact.
    const __m256i f0 = _mm256_permutevar8x32_epi32(_mm256_and_si256(c0, fracMask), order);
    const __m256i f1 = _mm256_permutevar8x32_epi32(_mm256_and_si256(c1, fracMask), order);
    const __m256i f2 = _mm256_permutevar8x32_epi32(_mm256_and_si256(c2, fracMask), order);
    const __m256i g0 = _mm256_sub_epi32(side, f0), g1 = _mm256_sub_epi32(side, f1), g2 = _mm256_sub_epi32(side, f2);
    const __m256i w21[4] = {_mm256_mullo_epi16(g2, g1), _mm256_mullo_epi16(g2, f1), _mm256_mullo_epi16(f2, g1),
                            _mm256_mullo_epi16(f2, f1)};
    // The pair's two weights share one 32-bit lane as 16-bit halves, so one
    // multiply-add of 16-bit pairs gives w_lower x byte + w_upper x byte.
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0;
    for (int pair = 0; pair < 4; ++pair) {
      const __m256i weights =
          _mm256_or_si256(_mm256_mullo_epi16(w21[pair], g0), _mm256_slli_epi32(_mm256_mullo_epi16(w21[pair], f0), 16));
      alignas(32) std::uint64_t read[kStep];
      for (int j = 0; j < kStep; ++j) std::memcpy(&read[j], bytes + at[j] + pairOffset[pair], sizeof read[j]);
      const __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(read));      // pixels 0-3
      const __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(read + 4));  // pixels 4-7
      const __m256i lo01 = _mm256_shuffle_epi8(lo, pick01), hi01 = _mm256_shuffle_epi8(hi, pick01);
      const __m256i b0 = _mm256_unpacklo_epi64(lo01, hi01), b1 = _mm256_unpackhi_epi64(lo01, hi01);
      const __m256i b2 = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(lo, pick2), _mm256_shuffle_epi8(hi, pick2));
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(b0, weights));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(b1, weights));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(b2, weights));
    }
    const __m256i result = _mm256_or_si256(
        _mm256_or_si256(_mm256_srl_epi32(acc0, total), _mm256_slli_epi32(_mm256_srl_epi32(acc1, total), 8)),
        _mm256_slli_epi32(_mm256_srl_epi32(acc2, total), 16));
    // The lane order above swaps lanes 2, 3 with 4, 5: the same swap undoes it.
    StorePixels(out + 3 * i, _mm256_permutevar8x32_epi32(result, order));
  }
  return i;
}

}  // namespace lumarix::clr::simd_avx2
