// Row classification of grey-level run building: a bit per pixel, set where
// the pixel is above the threshold, and the runs read back from the bits.
#pragma once
#include <cstdint>

#include "core/Simd.h"

namespace lumarix::blobs {

// bits[i / 64] bit (i % 64) = row[i] > threshold for i < n; the bits of the
// last word past n are 0. `bits` holds (n + 63) / 64 words. `level` is the
// vector level (core::simd::Active() of the caller, asked once for all the
// rows of a region).
void AboveMaskRow(core::simd::Level level, const std::uint8_t* row, int n, std::uint8_t threshold, std::uint64_t* bits);

namespace simd_sse2 {
// Words of the mask from the row's start: the whole row when it has at least
// 16 pixels, else its whole 64-pixel words; returns the pixels done rounded
// up to a multiple of 64.
int AboveMask(const std::uint8_t* row, int n, std::uint8_t threshold, std::uint64_t* bits);
// The last, partial word from pixel i (a multiple of 64, below n) of a row
// of at least 16 pixels; returns i + 64 (i for a shorter row, left alone).
int AboveMaskTail(const std::uint8_t* row, int i, int n, std::uint8_t threshold, std::uint64_t* bits);
}  // namespace simd_sse2
namespace simd_avx2 {
int AboveMask(const std::uint8_t* row, int n, std::uint8_t threshold, std::uint64_t* bits);
}  // namespace simd_avx2

}  // namespace lumarix::blobs
