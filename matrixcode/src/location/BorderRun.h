// The AVX2 body of the border sampling of the size search (SampleBorder in
// location/Candidates.cpp), apart so that its object sees no inline
// function of the library's headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc::simd_avx2 {

// The n points of a blended border side, eight a step: point u at
// ((n - u) * s0 + u * s1) / n per
// coordinate (truncated as integer division does), shifted right by k,
// clamped to [loX, hiX] x [loY, hiY] and read at base + y * pitch + x.
// Adds the values and squares of even and of odd u to sums (even values,
// even squares, odd values, odd squares); returns how many points it read.
// Every coordinate below 2^26 in magnitude, n below 2^18, the image at
// least three rows high (a 4-byte read at a clamped point stays in the
// image) and every offset in 31 bits.
int BlendedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                  std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n, std::int64_t* sums);

// The first of m points of a mapped border side, eight a step (the last
// step masked to the points left), while every coordinate of a step is a
// number below 2^31 in magnitude (the rest are left to the plain body):
// point t at the floors of fx[t] and fy[t], shifted right by k, clamped and
// read, and summed, as BlendedBorder does. Returns how many points it read
// (m, or a multiple of eight below it). No fx or fy past m is read. The
// image and its offsets as for BlendedBorder.
int MappedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                 const double* fx, const double* fy, int m, std::int64_t* sums);

// The m points of a mapped border side as the projective map gives them
// (Projective::Map, the same additions and divisions in the same order):
// point t from the fixed terms (px, py, pw) of the side's column or row and
// the terms of entry at + dir * t (dir 1 or -1) of the varying ones (vx,
// vy, vw), with the map's offsets c and f.
void MapSide(const double* vx, const double* vy, const double* vw, int at, int dir, double px, double py, double pw,
             double c, double f, int m, double* fx, double* fy);

}  // namespace lumarix::mxc::simd_avx2
