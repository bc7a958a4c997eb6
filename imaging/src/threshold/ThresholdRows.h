// Rows of the grey threshold: d[i] = s[i] >= threshold ? high : low, for a
// threshold from 0 to 256 (256: nothing reaches it, low everywhere). The
// plain reference is the 256-entry table through LutRow; the vector bodies
// map a prefix of the row and the table finishes it, with identical results.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

// The vector bodies of the active level over a prefix of the row; returns
// its length (0 at the plain level). `stream` lets the AVX2 body store past
// the caches; the operation then fences once after its last row.
int ThresholdRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low,
                     std::uint8_t high, bool stream = false);

namespace simd_sse2 {
// Sixteen pixels per step.
int ThresholdRow(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low,
                 std::uint8_t high);
}  // namespace simd_sse2
namespace simd_avx2 {
// Thirty-two pixels per step.
int ThresholdRow(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low, std::uint8_t high,
                 bool stream);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
