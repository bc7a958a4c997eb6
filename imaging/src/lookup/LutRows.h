// The 256-entry byte lookup of one row: d[i] = table[s[i]]. Every family
// that maps bytes through a table (lookup, the constant operator forms,
// thresholds and gains for their row tails) uses this one worker.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::imaging {

// d[i] = table[s[i]] for n bytes; s and d may be the same row. At the AVX2
// level the vector body maps the row's body, the plain code the rest, with
// identical results for every table and input.
void LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
// The plain reference.
void PlainLutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n);

namespace simd_avx2 {
// Whole steps of 32 pixels from the row's start; returns how many it mapped
// (0 for rows shorter than one step).
std::size_t LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
