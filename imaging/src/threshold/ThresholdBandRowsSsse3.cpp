// SSSE3 body of the colour box threshold: sixteen 3-byte pixels (three
// registers) per step, split into their three component planes by byte
// shuffles, each plane tested against its bounds.
#include <tmmintrin.h>

#include <array>

#include "threshold/ThresholdBandRows.h"

namespace lumarix::imaging {
namespace {

// kPlane[c][r][k]: byte of input register r that holds byte c of pixel k
// (0x80: none).
using Masks = std::array<std::array<std::array<std::int8_t, 16>, 3>, 3>;
constexpr Masks MakeMasks() {
  Masks m{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 16; ++k) {
        const int from = 3 * k + c;
        m[c][r][k] = static_cast<std::int8_t>(from / 16 == r ? from % 16 : 0x80);
      }
  return m;
}
constexpr Masks kPlane = MakeMasks();

inline __m128i Plane(const __m128i in[3], int c) {
  __m128i v = _mm_setzero_si128();
  for (int r = 0; r < 3; ++r)
    v = _mm_or_si128(v,
                     _mm_shuffle_epi8(in[r], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPlane[c][r].data()))));
  return v;
}

}  // namespace

namespace simd_ssse3 {
int BoxRow(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box) {
  __m128i lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = _mm_set1_epi8(static_cast<char>(box.lo[c]));
    hi[c] = _mm_set1_epi8(static_cast<char>(box.hi[c]));
  }
  const __m128i accept = _mm_set1_epi8(static_cast<char>(box.accept));
  const __m128i reject = _mm_set1_epi8(static_cast<char>(box.reject));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const std::uint8_t* p = s + 3 * i;
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
    __m128i inside = _mm_set1_epi8(-1);
    for (int c = 0; c < 3; ++c) {
      const __m128i v = Plane(in, c);
      // lo <= v <= hi: max(v, lo) == v and min(v, hi) == v (a lo above hi fails one of them).
      inside = _mm_and_si128(
          inside, _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lo[c]), v), _mm_cmpeq_epi8(_mm_min_epu8(v, hi[c]), v)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(inside, accept), _mm_andnot_si128(inside, reject)));
  }
  return i;
}
}  // namespace simd_ssse3

}  // namespace lumarix::imaging
