// The ring of module centres around a candidate symbol (its outermost
// modules and the quiet ring around them), sampled for the corner
// refinement's border score: every trial position of a corner samples the
// whole ring again. The points are kept as structure-of-arrays so that the
// vector bodies map several at once; every body computes each position with
// the same operations in the same order as the plain worker, so all read
// the same pixels (and the sums, of integers, are the same whatever their
// order).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarix::mxc {

struct RingPoints {
  // Bilinear weights of the four corners, and the same point on the unit
  // square of the corners (for the projective map).
  std::vector<float> w0, w1, w2, w3;
  std::vector<double> u, v;
  std::vector<std::int32_t> dark;  // all ones where the finder pattern has ink
  int count = 0, darkCount = 0;
  int width = 0, height = 0;  // the symbol size the ring was made for
};

// The ring of a W x H symbol; `timingOnly`, only the modules of its two
// alternating sides (the clock tracks, without the corners they share with
// the solid sides).
void MakeRing(int W, int H, RingPoints& ring, bool timingOnly = false);

// The ring of a W x H symbol (or its clock tracks), made once on this
// thread for each of the sizes asked for (readings refine candidates of
// many sizes in turn, and the next reading the same sizes again; all of
// them hold well under a megabyte). Valid until this thread asks for 64
// other sizes of the same kind.
const RingPoints& RingOf(int W, int H, bool timingOnly = false);

// An image of w x h bytes, rows `pitch` apart.
struct RingImage {
  const std::uint8_t* base;
  std::ptrdiff_t pitch;
  int w, h;
};

// Sums over the ring's pixels: of the values, of their squares, and of the
// values where the finder pattern has ink.
struct RingSums {
  std::int64_t values = 0, squares = 0, ink = 0;
};

// The ring's points between the corners c (blended) or through the
// projective map k (a b c d e f g h, see Projective::Coefficients), each
// clamped to the image, and their sums.
RingSums SampleRing(const RingPoints& ring, const float (*c)[2], const double* k, const RingImage& image);

namespace simd_avx2 {
// The first points, a multiple of the vector width, added to `sums`;
// returns how many it did.
int SampleRing(const RingPoints& ring, const float (*c)[2], const double* k, const RingImage& image, RingSums& sums);
}  // namespace simd_avx2

}  // namespace lumarix::mxc
