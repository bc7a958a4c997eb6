// Rows of the moving average. One step per pixel, with v the current frame,
// s the running sum of the preceding frames, b the frame leaving the sum:
//   t = s + v;  d = (t >> shift) or t / period, low 8 bits;  s = t - b;
// and, where a store row is given, the current pixel is kept there. The
// vector bodies (shift form only) take a prefix of the row and return its
// length; the plain worker finishes it with identical results.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

struct AverageRow {
  const std::uint8_t* v;
  const std::uint8_t* leaving;
  std::uint16_t* sum;
  std::uint8_t* dst;
  std::uint8_t* keep;  // null: the current frame is already stored
};

void AverageRowPlain(const AverageRow& r, int from, int n, unsigned period, unsigned shift);
// The active level's body; returns the pixels done. A shift of 0 divides
// by `period` (2 to 257): floor(t / N) is taken as the truncation of
// (t + 1/2) x (1 / N) in single precision, exact for every 16-bit t, since
// (t + 1/2) / N stays at least 1 / (2N) away from any integer while the
// two roundings move it by less than 2^-7 / N.
int AverageRowSimd(const AverageRow& r, int n, unsigned period, unsigned shift);

namespace simd_sse2 {
int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift);
}  // namespace simd_sse2
namespace simd_avx2 {
int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift);
int AverageRowDivide(const lumarix::imaging::AverageRow& r, int n, unsigned period);
}  // namespace simd_avx2

// Rows of the recursive average: c = store; c += table[4095 + 16 s - c]
// (index clamped to the table, 16-bit wrap); store = c; d = c >> 4
// saturated to a byte. The vector body returns the pixels done.
void RecursiveRowPlain(const std::uint8_t* s, std::uint16_t* store, std::uint8_t* d, int from, int n,
                       const std::uint16_t* table);
namespace simd_avx2 {
int RecursiveRow(const std::uint8_t* s, std::uint16_t* store, std::uint8_t* d, int n, const std::uint16_t* table);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
