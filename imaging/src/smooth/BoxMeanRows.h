// Row steps of the running-sum box mean, plain and vector: moving the column
// sums down one row, prefix sums along a row, and the scaled window sums.
// All arithmetic is modulo 2^32, like the 32-bit sums it stands for.
#pragma once
#include <cstdint>

#include "core/Simd.h"

namespace lumarix::imaging {

// s[x] += entering[x] - leaving[x] for x in [0, n).
void MoveColumnSums(core::simd::Level level, std::uint32_t* s, const std::uint8_t* leaving,
                    const std::uint8_t* entering, int n);
// p[0] = 0, p[i + 1] = p[i] + s[i] for i in [0, n).
void PrefixSums(core::simd::Level level, const std::uint32_t* s, std::uint32_t* p, int n);
// out[x] = ((p[x + span] - p[x]) * f) >> 24 (low 32 bits of the product).
void ScaledWindows(core::simd::Level level, const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out,
                   int n);

namespace simd_sse2 {
// Each does a prefix [0, end) of its row and returns end; the prefix sums
// go on from p[0] as they find it.
int MoveColumnSums(std::uint32_t* s, const std::uint8_t* leaving, const std::uint8_t* entering, int n);
int PrefixSums(const std::uint32_t* s, std::uint32_t* p, int n);
int ScaledWindows(const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out, int n);
}  // namespace simd_sse2
namespace simd_avx2 {
int MoveColumnSums(std::uint32_t* s, const std::uint8_t* leaving, const std::uint8_t* entering, int n);
int PrefixSums(const std::uint32_t* s, std::uint32_t* p, int n);
int ScaledWindows(const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out, int n);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
