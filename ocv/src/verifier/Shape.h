// Point shapes of the verifier: besides the byte offsets kept in the model's
// shared shape vectors, the builders keep each point's (x, y) displacement,
// so that a shape can also be scored where part of it leaves the image.
#pragma once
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

inline float Frac(float v) {
  float f = v - static_cast<float>(static_cast<int>(v));
  if (f < 0.0f) f += 1.0f;
  return f;
}

}  // namespace lumarix::ocv
