// The AVX2 body of the ECC 200 codeword reading (Ecc200Codewords in
// Placement.cpp) for a size whose codewords lie on eight modules each.
#pragma once
#include <cstdint>

namespace lumarix::mxc::simd_avx2 {

// out[cw] for cw < codewords: bit 7 - b set where grid[cells[8 cw + b]] is
// `ink`. Each module is read as the last byte of the four bytes ending at
// it: every cell index must be at least 3.
void ReadCodewords(const std::uint16_t* cells, int codewords, const unsigned char* grid, unsigned char ink,
                   unsigned char* out);
// Each module whose ink differs from its bit of buffer[cw] (cw < codewords)
// turned to its complement (marked as read in error); returns how many.
int MarkCodewords(const std::uint16_t* cells, int codewords, unsigned char* grid, unsigned char ink,
                  const unsigned char* buffer);

}  // namespace lumarix::mxc::simd_avx2
