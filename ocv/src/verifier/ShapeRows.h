// Shape scores of consecutive positions along a row: out[k] is the score of
// the shape with its reference pixel at p + k (white points add the grey
// level, black points add 255 minus it). Every point of every position must
// lie in the image. The vector bodies take 16 or 32 positions a step, each
// shape point one contiguous load; the sums are the plain ones exactly.
#pragma once
#include <cstdint>

namespace lumarix::ocv {

struct ShapeOffsets {
  const std::int32_t* white;
  unsigned nw;
  const std::int32_t* black;
  unsigned nb;
};

// The score of one position, plainly.
inline std::uint32_t ShapeScore(const std::uint8_t* p, const ShapeOffsets& s) {
  std::uint32_t w = 0, b = 0;
  for (unsigned i = 0; i < s.nw; ++i) w += p[s.white[i]];
  for (unsigned i = 0; i < s.nb; ++i) b += p[s.black[i]];
  return w + 255u * s.nb - b;
}

// Scores of positions 0 .. count-1 at the active vector level; returns how
// many it wrote (a prefix; 0 at the plain level).
int ShapeRowSimd(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out);

namespace simd_sse2 {
int ShapeRow(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out);
}  // namespace simd_sse2
namespace simd_avx2 {
int ShapeRow(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out);
}  // namespace simd_avx2

}  // namespace lumarix::ocv
