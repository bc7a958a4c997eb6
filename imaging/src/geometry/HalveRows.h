// Rows of the 2 x 2 halving: d[i] = (a[2i] + a[2i+1] + b[2i] + b[2i+1]) >> 2
// for n destination pixels from two source rows a and b. The vector bodies
// take a prefix of the row and return its length; the plain worker finishes
// it with identical results.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

// `stream` lets the AVX2 body store past the caches; the operation then
// fences once after its last row.
void HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n, bool stream = false);
void PlainHalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n);

namespace simd_sse2 {
// Sixteen destination pixels per step.
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n);
}  // namespace simd_sse2
namespace simd_avx2 {
// Thirty-two destination pixels per step.
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n, bool stream);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
