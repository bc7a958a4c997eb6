// Point shapes of the verifier: besides the byte offsets kept in the model's
// shared shape vectors, the builders keep each point's (x, y) displacement,
// so that a shape can also be scored where part of it leaves the image.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "YOCV.h"

namespace lumarix::ocv {

struct ShapePoint {
  int x, y;
};

// The points of the shape built last (white, then black), in the order of
// the offsets in YOCV::m_WhiteShape and YOCV::m_BlackShape.
const std::vector<ShapePoint>& WhitePoints();
const std::vector<ShapePoint>& BlackPoints();

// Shape score with the reference pixel at (x, y) of the image: pixels of
// the points that fall outside the image are left out of the sum.
std::uint64_t ClippedShapeScore(YROIBW8& image, int x, int y);

// The number of points TextToShape builds for the text (the same for every
// transform).
unsigned TextShapeSize(const YOCVText& text);

// The part of v after its whole part, in [0, 1); 0 for a value without one
// (infinite or not a number, as a damaged file may give).
inline float Frac(float v) {
  if (!std::isfinite(v)) return 0.0f;
  float f = v - std::trunc(v);
  if (f < 0.0f) f += 1.0f;
  return f;
}

}  // namespace lumarix::ocv
