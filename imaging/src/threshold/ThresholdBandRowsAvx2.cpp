// AVX2 bodies of the band and box thresholds: thirty-two pixels per step.
// The box loads its two 16-pixel halves into the two lanes, so the in-lane
// byte shuffles split the component planes as the 128-bit body does.
#include <immintrin.h>

#include <array>

#include "threshold/ThresholdBandRows.h"

namespace lumarix::imaging {
namespace {

using Masks = std::array<std::array<std::array<std::int8_t, 32>, 3>, 3>;
constexpr Masks MakeMasks() {
  Masks m{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 32; ++k) {
        const int from = 3 * (k % 16) + c;
        m[c][r][k] = static_cast<std::int8_t>(from / 16 == r ? from % 16 : 0x80);
      }
  return m;
}
constexpr Masks kPlane = MakeMasks();

inline __m256i Load2(const std::uint8_t* lowLane, const std::uint8_t* highLane) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lowLane))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(highLane)), 1);
}

}  // namespace

namespace simd_avx2 {
int BandRow(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band, bool stream) {
  // A low threshold of 0 makes no pixel below it (max(v, 0) == v), a high one
  // of 255 or more none above it (min(v, 255) == v); a low threshold above
  // 255 makes every pixel below it.
  const bool allLow = band.low > 255;
  const __m256i lo = _mm256_set1_epi8(static_cast<char>(allLow ? 0 : band.low));
  const __m256i hi = _mm256_set1_epi8(static_cast<char>(band.high >= 255 ? 255 : band.high));
  const __m256i lowV = _mm256_set1_epi8(static_cast<char>(band.lowValue));
  const __m256i midV = _mm256_set1_epi8(static_cast<char>(band.midValue));
  const __m256i highV = _mm256_set1_epi8(static_cast<char>(band.highValue));
  int i = 0;
  // Streaming stores need 32-byte aligned addresses: the pixels before the
  // first aligned destination byte are mapped one by one.
  if (stream) {
    const int head = static_cast<int>((32 - reinterpret_cast<std::uintptr_t>(d) % 32) % 32);
    if (n - head < 32) {
      stream = false;
    } else {
      for (; i < head; ++i)
        d[i] = s[i] < band.low ? band.lowValue : (s[i] > band.high ? band.highValue : band.midValue);
    }
  }
  const auto store = [stream](std::uint8_t* p, __m256i v) {
    if (stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  };
  if (allLow) {
    for (; i + 32 <= n; i += 32) store(d + i, lowV);
    return i;
  }
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i notBelow = _mm256_cmpeq_epi8(_mm256_max_epu8(v, lo), v);
    const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_min_epu8(v, hi), v);
    store(d + i, _mm256_blendv_epi8(lowV, _mm256_blendv_epi8(highV, midV, notAbove), notBelow));
  }
  return i;
}

int BoxRow(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box) {
  __m256i lo[3], hi[3], mask[3][3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = _mm256_set1_epi8(static_cast<char>(box.lo[c]));
    hi[c] = _mm256_set1_epi8(static_cast<char>(box.hi[c]));
    for (int r = 0; r < 3; ++r) mask[c][r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPlane[c][r].data()));
  }
  const __m256i accept = _mm256_set1_epi8(static_cast<char>(box.accept));
  const __m256i reject = _mm256_set1_epi8(static_cast<char>(box.reject));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const std::uint8_t* p = s + 3 * i;
    const __m256i in[3] = {Load2(p, p + 48), Load2(p + 16, p + 64), Load2(p + 32, p + 80)};
    __m256i inside = _mm256_set1_epi8(-1);
    for (int c = 0; c < 3; ++c) {
      const __m256i v = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(in[0], mask[c][0]), _mm256_shuffle_epi8(in[1], mask[c][1])),
          _mm256_shuffle_epi8(in[2], mask[c][2]));
      inside = _mm256_and_si256(inside, _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, lo[c]), v),
                                                         _mm256_cmpeq_epi8(_mm256_min_epu8(v, hi[c]), v)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(reject, accept, inside));
  }
  return i;
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
