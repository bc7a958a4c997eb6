// Rows of the mirrors: a row reversed in place, pixel by pixel (1 or 3
// bytes), and two rows exchanged. The vector bodies reverse the outer parts
// of a row and return how many pixels they took from each end; the plain
// worker finishes the middle, so every split gives the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::imaging {

// Reverses the order of the n pixels of `bytesPerPixel` bytes in row p.
void ReverseRowPlain(std::uint8_t* p, int n, int bytesPerPixel);
// The active level's reversal of a whole row.
void ReverseRow(std::uint8_t* p, int n, int bytesPerPixel);
// Exchanges `bytes` bytes of two rows that do not overlap.
void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes);

namespace simd_sse2 {
// Grey: sixteen pixels from each end per step; returns the pixels done at each end.
int ReverseRowGrey(std::uint8_t* p, int n);
}  // namespace simd_sse2
namespace simd_ssse3 {
// Colour: sixteen pixels (48 bytes) from each end per step.
int ReverseRowColour(std::uint8_t* p, int n);
}  // namespace simd_ssse3
namespace simd_avx2 {
// Grey: thirty-two pixels from each end per step.
int ReverseRowGrey(std::uint8_t* p, int n);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
