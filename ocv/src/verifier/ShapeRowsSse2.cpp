// SSE2 body of the shape-row scores: sixteen positions a step. Points are
// summed in 16-bit lanes, 257 at most before the lanes are widened (257 x
// 255 fits), then in 32-bit lanes.
#include <emmintrin.h>

#include "verifier/ShapeRows.h"

namespace lumarix::ocv::simd_sse2 {
namespace {

struct Sum4 {
  __m128i q[4];
};

// Sum over the points of 16 consecutive positions starting at p.
Sum4 SumPoints(const std::uint8_t* p, const std::int32_t* offsets, unsigned n) {
  const __m128i zero = _mm_setzero_si128();
  Sum4 s{{zero, zero, zero, zero}};
  for (unsigned start = 0; start < n; start += 257) {
    const unsigned end = n - start > 257 ? start + 257 : n;
    __m128i lo = zero, hi = zero;
    for (unsigned i = start; i < end; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offsets[i]));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    s.q[0] = _mm_add_epi32(s.q[0], _mm_unpacklo_epi16(lo, zero));
    s.q[1] = _mm_add_epi32(s.q[1], _mm_unpackhi_epi16(lo, zero));
    s.q[2] = _mm_add_epi32(s.q[2], _mm_unpacklo_epi16(hi, zero));
    s.q[3] = _mm_add_epi32(s.q[3], _mm_unpackhi_epi16(hi, zero));
  }
  return s;
}

}  // namespace

int ShapeRow(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out) {
  const __m128i dark = _mm_set1_epi32(static_cast<int>(255u * s.nb));
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    const Sum4 w = SumPoints(p + k, s.white, s.nw);
    const Sum4 b = SumPoints(p + k, s.black, s.nb);
    for (int q = 0; q < 4; ++q)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4 * q), _mm_sub_epi32(_mm_add_epi32(w.q[q], dark), b.q[q]));
  }
  return k;
}

}  // namespace lumarix::ocv::simd_sse2
