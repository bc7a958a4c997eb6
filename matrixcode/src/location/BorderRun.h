// The AVX2 body of the border sampling of the size search (SampleBorder in
// location/Candidates.cpp), apart so that its object sees no inline
// function of the library's headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc::simd_avx2 {

// The first points of a blended border side, a multiple of eight (none
// when it has fewer): point u at ((n - u) * s0 + u * s1) / n per
// coordinate (truncated as integer division does), shifted right by k,
// clamped to [loX, hiX] x [loY, hiY] and read at base + y * pitch + x.
// Adds the values and squares of even and of odd u to sums (even values,
// even squares, odd values, odd squares); returns how many points it read.
// Every coordinate below 2^26 in magnitude, n below 2^18, the image at
// least three rows high (a 4-byte read at a clamped point stays in the
// image) and every offset in 31 bits.
int BlendedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                  std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n, std::int64_t* sums);

}  // namespace lumarix::mxc::simd_avx2
