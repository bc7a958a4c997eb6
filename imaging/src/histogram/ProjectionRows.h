// Row workers of the projections: the running column sums of a block of
// rows (16-bit partial sums, at most 257 rows of bytes at a time) and the
// sum of one row. The vector bodies take a prefix of the row and return its
// length; the plain code finishes the row, with identical sums.
#pragma once
#include <cstdint>

#include "core/Rows.h"

namespace lumarix::imaging {

// proj[x] = sum over the rows of v(x, y), modulo 2^32.
void ProjectOnARowBW8(const core::RowView<std::uint8_t>& v, std::uint32_t* proj);
// proj[y] = sum over the columns of v(x, y), modulo 2^32.
void ProjectOnAColumnBW8(const core::RowView<std::uint8_t>& v, std::uint32_t* proj);

namespace simd_sse2 {
// acc[i] += s[i] for a prefix of whole steps of 16; returns its length.
int AddRowTo16(const std::uint8_t* s, std::uint16_t* acc, int n);
// The sum of a prefix of whole steps of 16 bytes into *sum; returns its length.
int SumRow(const std::uint8_t* s, int n, std::uint64_t* sum);
}  // namespace simd_sse2
namespace simd_avx2 {
int AddRowTo16(const std::uint8_t* s, std::uint16_t* acc, int n);
int SumRow(const std::uint8_t* s, int n, std::uint64_t* sum);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
