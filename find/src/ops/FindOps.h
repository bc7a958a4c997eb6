// The finder's own image operators: vector gradient, gradient magnitude,
// pyramid halving and the two local-maxima filters. A vector-gradient pixel
// holds gx then gy as signed 16-bit values.
#pragma once
#include <cstdint>

#include "YROI.h"

namespace lumarix::find {

void Gradient(YROIBW8* src, YROIBW32* dst);
void GradientMagnitude(YROIBW32* src, YROIBW8* dst);
// Halves src into dst, which must be ((w + 1) / 2) x ((h + 1) / 2).
void Halve(YROIBW8* src, YROIBW8* dst);
void KeepXYMaxima(YROIBW8* src, YROIBW8* dst);
void KeepMaxima(YROIBW8* src, YROIBW8* dst);

// One row of 2 x 2 block means: d[i] = (r0[2i] + r0[2i+1] + r1[2i] + r1[2i+1]) >> 2
// for i < n. The vector bodies return how many outputs they made.
void HalveRowPlain(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int from, int n);
namespace simd_sse2 {
int HalveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int n);
}
namespace simd_avx2 {
int HalveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int n);
}

}  // namespace lumarix::find
