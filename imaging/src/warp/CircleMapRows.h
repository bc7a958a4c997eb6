// Rows of the ring-unrolling maps: out[k] = the 16-bit coordinate of
// t * p[k] + s * q[k] (single precision, multiplied then added; truncated
// toward zero to 32 bits, NaN 0, beyond the int range held at its ends, the
// low 16 bits kept). The vector body maps a prefix of the row and returns
// its length (0 at the plain level); the plain row finishes it with the same
// results.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

int CircleMapRowSimd(const float* p, const float* q, float t, float s, std::uint16_t* out, int n);

namespace simd_sse2 {
// Eight coordinates per step.
int CircleMapRow(const float* p, const float* q, float t, float s, std::uint16_t* out, int n);
}  // namespace simd_sse2

}  // namespace lumarix::imaging
