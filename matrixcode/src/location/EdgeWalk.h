// The AVX2 bodies of the edge contrast walk (see EdgeContrast in
// location/Quads.h), apart so that their object sees no inline function of
// the library's headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc::simd_avx2 {
// The whole walk of EdgeContrast from c (major + 1 pixels, the error
// starting at err): its sums added to p and sum. Every offset and lane sum
// must fit in 32 bits.
void EdgeWalk(const unsigned char* c, std::ptrdiff_t pitch, int dx, int dy, std::ptrdiff_t major, std::ptrdiff_t minor,
              std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor, std::ptrdiff_t err, long& p, long& sum);

// The same walk over a gradient plane: one 32-bit pair per pixel, gx in
// the low half and gy in the high one, both signed; steps in pixels.
void PlaneWalk(const std::int32_t* c, int dx, int dy, std::ptrdiff_t major, std::ptrdiff_t minor,
               std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor, std::ptrdiff_t err, long& p, long& sum);

// Segments walked side by side, one a lane: segment i of the n from
// (x1[i], y1[i]) to (x2[i], y2[i]), each end inside the image's border, no
// segment a point and each at most kLaneMajor pixels along its major axis;
// its sums over its length into pos[i] and neg[i], as EdgeContrast gives
// them. Over a gradient plane (plane non-null, rows pitch pairs apart) or
// the image (rows pitch > 0 bytes apart from base, at least three rows);
// every offset of the walk must fit in 32 bits. The arrays hold n rounded up to
// eight (the lanes past n are read and their results written, unused).
constexpr int kLaneMajor = 2047;
struct LaneSegments {
  const std::int32_t *x1, *y1, *x2, *y2;
  int n;
};
void LaneWalks(const std::int32_t* plane, const unsigned char* base, std::ptrdiff_t pitch, const LaneSegments& s,
               float* pos, float* neg);

// Pairs 1 .. of a gradient plane's row (see MakeGradientPlane) from the
// row at `row` (its neighbours `pitch` bytes above and below), sixteen a
// step while the step's pixels and their neighbours lie in the row's w
// pixels; returns the first pair it left.
int GradientRow(const unsigned char* row, std::ptrdiff_t pitch, int w, std::int32_t* out);

}  // namespace lumarix::mxc::simd_avx2
