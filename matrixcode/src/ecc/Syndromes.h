// The AVX2 body of the Reed-Solomon syndromes (ReedSolomon.cpp): every
// syndrome of a block at once, one byte lane per syndrome, by Horner's rule
// over the codewords. Lane k multiplies by alpha^(k + 1) as the XOR of the
// products alpha^(k + 1 + i) its bits i select (steps[i][k]), so the
// syndromes are those of the plain sums exactly (the field's arithmetic).
#pragma once
#include <cstdint>

namespace lumarix::mxc {

// Syndromes per vector body: up to three vectors of 32.
constexpr int kSyndromeLanes = 96;

namespace simd_avx2 {
// syn[k] = sum over j of block[j] alpha^((n - j)(k + 1)) for k < count
// (1 <= count <= kSyndromeLanes).
void Syndromes(const std::uint8_t (*steps)[kSyndromeLanes], const std::uint8_t* block, int n, int count,
               std::uint8_t* syn);
}  // namespace simd_avx2

}  // namespace lumarix::mxc
