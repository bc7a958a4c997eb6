// The full level of the reading's pyramid is the image through the log
// table (LogTable). Under AVX2 a row is mapped arithmetically instead of
// through the table's sixteen sub-tables: above 63, each sixteen levels of
// a high nibble lie on a line, base + (frac + slope * low nibble) / 128
// rounded down, that gives the table's every value there; below 64, the
// four sub-tables of the table itself. The lines are fitted to the table
// once and checked against all of its 256 values; without a fit that holds
// for every value the rows go through the table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc {

struct LogLines {
  // Per high nibble, in both 128-bit lanes (index & 15 = the nibble).
  alignas(32) std::uint8_t slope[32];
  alignas(32) std::uint8_t frac[32];
  alignas(32) std::uint8_t base[32];
  // The table's first four sub-tables, each XORed with the one before
  // (see the AVX2 body), in both lanes.
  alignas(32) std::uint8_t low[4][32];
  bool exact = false;  // the lines give the table's every value
};

// The lines of LogTable, fitted once.
const LogLines& LogTableLines();

// True when MapLogRow maps a row of n pixels from s to d by the vector
// body: under AVX2, with exact lines, n >= 32 and the rows apart.
bool MapsLogRow(const std::uint8_t* s, const std::uint8_t* d, std::size_t n);
// d[i] = LogTable()[s[i]] for n pixels, s and d apart; the plain lookup
// where MapsLogRow is false.
void MapLogRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n);

namespace simd_avx2 {
// The whole row of n >= 32 pixels, s and d apart (the last step overlaps
// the one before where n is no multiple of 32).
void MapLogRow(const LogLines& lines, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
}  // namespace simd_avx2

}  // namespace lumarix::mxc
