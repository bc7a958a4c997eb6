// The 256-entry byte lookup of one row: d[i] = table[s[i]]. Every family
// that maps bytes through a table (lookup, the constant operator forms,
// thresholds and gains for their row tails) uses this one worker.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::imaging {

namespace simd_avx2 {
// A table cut for the AVX2 body: sixteen sub-tables, each in both lanes.
struct LutTables {
  alignas(32) std::uint8_t s[16][32];
};
void PrepareLut(const std::uint8_t* table, LutTables& t);
// Whole steps of 32 pixels from the row's start; returns how many it mapped
// (0 for rows shorter than one step).
std::size_t LutRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
// The whole row of n >= 32 pixels, s and d apart (no byte shared): its
// first and last steps overlap the others where n is no multiple of 32.
void LutSeparateRow(const LutTables& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
}  // namespace simd_avx2

// A table made ready once for the rows of an image.
class RowLut {
 public:
  explicit RowLut(const std::uint8_t* table);
  // d[i] = table[s[i]] for n bytes; s and d may be the same row. At the
  // AVX2 level the vector body maps the row, the plain code what it leaves,
  // with identical results for every table and input.
  void Map(const std::uint8_t* s, std::uint8_t* d, std::size_t n) const;

 private:
  const std::uint8_t* table_;
  bool vector_;
  simd_avx2::LutTables tables_;
};

// One row through a table (RowLut::Map, the table made ready for it).
void LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
// The plain reference.
void PlainLutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n);

}  // namespace lumarix::imaging
