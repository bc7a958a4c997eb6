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
// The active level's body (shift form); returns the pixels done.
int AverageRowSimd(const AverageRow& r, int n, unsigned shift);

namespace simd_sse2 {
int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift);
}  // namespace simd_sse2
namespace simd_avx2 {
int AverageRow(const lumarix::imaging::AverageRow& r, int n, unsigned shift);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
