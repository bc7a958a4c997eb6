// Pixel positions of the ring of module centres around a candidate symbol
// (its outermost modules and the quiet ring around them), for the corner
// refinement's border score: every trial position of a corner samples the
// whole ring again. The points are kept as structure-of-arrays so that the
// vector bodies map several at once; every body computes each position with
// the same operations in the same order as the plain worker, so all give
// the same pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace lumarix::mxc {

struct RingPoints {
  // Bilinear weights of the four corners, and the same point on the unit
  // square of the corners (for the projective map).
  std::vector<float> w0, w1, w2, w3;
  std::vector<double> u, v;
  std::vector<std::uint8_t> dark;  // the finder pattern has ink there
  int count = 0, darkCount = 0;
  int width = 0, height = 0;  // the symbol size the ring was made for
};

// The ring of a W x H symbol.
void MakeRing(int W, int H, RingPoints& ring);

// Where the ring's points fall between the corners c (blended) or through
// the projective map k (a b c d e f g h, see Projective::Coefficients),
// clamped to an image of w x h pixels: x and y get count entries each.
void RingPositions(const RingPoints& ring, const float (*c)[2], const double* k, int w, int h, std::int32_t* x,
                   std::int32_t* y);

namespace simd_avx2 {
// The first points' positions, a multiple of the vector width; returns how
// many it did.
int RingPositions(const RingPoints& ring, const float (*c)[2], const double* k, int w, int h, std::int32_t* x,
                  std::int32_t* y);
}  // namespace simd_avx2

}  // namespace lumarix::mxc
