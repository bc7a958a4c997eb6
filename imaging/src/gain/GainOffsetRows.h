// Rows of the grey gain/offset: d = clamp(floor(g * s / 32) + o, 0, 255)
// with g and o the integer gain and offset. The plain reference is the
// 256-entry table through LutRow; the vector bodies map a prefix of the row
// and the table finishes it, with identical results for every g and o they
// accept.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

// Gain ranges of the vector bodies: |g| whose product with 255 fits 16-bit
// signed lanes, |g| that fits a 16-bit lane itself, |g| whose product with
// 255 fits 32-bit signed lanes.
constexpr int kMaxNarrowGain = 128;
constexpr int kMaxMediumGain = 32767;
constexpr int kMaxWideGain = 8421504;

// The vector bodies of the active level over a prefix of the row; returns
// its length (0 at the plain level or for gains outside their ranges).
int GainOffsetRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o);

namespace simd_sse2 {
// Sixteen pixels per step, |g| <= kMaxWideGain (else 0).
int GainOffsetRow(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o);
}  // namespace simd_sse2
namespace simd_avx2 {
// Thirty-two pixels per step, |g| <= kMaxMediumGain (else 0).
int GainOffsetRow(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
