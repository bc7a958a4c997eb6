// Tests on candidate quadrilaterals of the automatic reading.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "YMatrixCode.h"

namespace lumarix::mxc {

// Every corner turns the same way by an angle whose sine is at least 0.985,
// less what whole-pixel corners can turn a side of that length (a pixel
// across its length): a small quadrilateral of a coarse level is not
// turned away for the rounding of its corners.
inline bool CornersSquare(const YMatrixCodeCandidate& q) {
  for (int i = 0; i < 4; ++i) {
    const int p = (i + 3) % 4, n = (i + 1) % 4;
    const std::int64_t ax = q.x[i] - q.x[p], ay = q.y[i] - q.y[p], bx = q.x[n] - q.x[i], by = q.y[n] - q.y[i];
    const float la = std::sqrt(static_cast<float>(ax * ax + ay * ay)), lb = std::sqrt(static_cast<float>(bx * bx + by * by));
    if (la <= 0 || lb <= 0) return false;
    const float least = 0.985f - 1.0f / la - 1.0f / lb;
    if (lb * (la * least) > static_cast<float>(ax * by - ay * bx)) return false;
  }
  return true;
}

// The same quadrilateral up to a cyclic renumbering, corners within 2 pixels.
inline bool SameQuad(const YMatrixCodeCandidate& a, const YMatrixCodeCandidate& b) {
  for (int r = 0; r < 4; ++r) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) {
      const int k = (i + r) % 4;
      same = std::abs(a.x[i] - b.x[k]) <= 2 && std::abs(a.y[i] - b.y[k]) <= 2;
    }
    if (same) return true;
  }
  return false;
}

// Fits each side of q on its own as a straight edge of the image (BW8,
// full resolution): the line across the middle of the side is shifted and
// turned within `reach` pixels to where the gradient across it, of the
// sign the quadrilateral's outline has, is strongest; the corners become
// the crossings of consecutive lines. The corner search moves all four
// sides together and can stop on the outer edge of a bar of clutter a
// module outside the symbol, or cut the light corner between the clock
// tracks; a side fitted alone leaves the bar for the longer edge of the
// symbol. False when the lines give no quadrilateral.
bool SettleSides(YROIBW8& image, YMatrixCodeCandidate& q, int reach);

}  // namespace lumarix::mxc
