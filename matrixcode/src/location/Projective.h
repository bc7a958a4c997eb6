// The projective map of the unit square onto a quadrilateral: a symbol on
// a tilted plane keeps straight rows and columns, but their spacing
// shrinks towards the far side, which the bilinear blend of the corners
// does not follow. For a parallelogram the map is the affine one.
#pragma once
#include <cmath>

namespace lumarix::mxc {

class Projective {
 public:
  // Corners q[0..3] are the images of (0, 0), (1, 0), (1, 1), (0, 1).
  template <typename T>
  explicit Projective(const T (*q)[2]) {
    const double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1];
    const double x2 = q[2][0], y2 = q[2][1], x3 = q[3][0], y3 = q[3][1];
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dx2 * dy1;
    parallelogram_ = sx == 0 && sy == 0;
    if (det == 0) return;
    g_ = (sx * dy2 - dx2 * sy) / det;
    h_ = (dx1 * sy - sx * dy1) / det;
    a_ = x1 - x0 + g_ * x1, b_ = x3 - x0 + h_ * x3, c_ = x0;
    d_ = y1 - y0 + g_ * y1, e_ = y3 - y0 + h_ * y3, f_ = y0;
    // The quadrilateral must be the image of the whole square: the
    // denominator keeps its sign over the square (no vanishing line
    // crosses it).
    valid_ = 1 + g_ > kLeast && 1 + h_ > kLeast && 1 + g_ + h_ > kLeast;
  }
  // A parallelogram, for which the blend of the corners is exact.
  bool Parallelogram() const { return parallelogram_; }
  // A map exists: the corners are in general position.
  bool Valid() const { return valid_; }
  // The map's coefficients: x = (a u + b v + c) / w, y = (d u + e v + f) / w
  // with w = g u + h v + 1, in the order a b c d e f g h.
  void Coefficients(double (&k)[8]) const {
    k[0] = a_, k[1] = b_, k[2] = c_, k[3] = d_, k[4] = e_, k[5] = f_, k[6] = g_, k[7] = h_;
  }
  // The terms of the map in u alone or in v alone: over a grid each is
  // computed once for its column or row, and the map sums them as Map does.
  struct Terms {
    double x, y, w;
  };
  Terms TermsOfU(double u) const { return {a_ * u, d_ * u, g_ * u}; }
  Terms TermsOfV(double v) const { return {b_ * v, e_ * v, h_ * v}; }
  void Map(const Terms& u, const Terms& v, double& x, double& y) const {
    const double w = u.w + v.w + 1;
    x = (u.x + v.x + c_) / w;
    y = (u.y + v.y + f_) / w;
  }
  void Map(double u, double v, double& x, double& y) const { Map(TermsOfU(u), TermsOfV(v), x, y); }

 private:
  static constexpr double kLeast = 1e-3;
  double a_ = 0, b_ = 0, c_ = 0, d_ = 0, e_ = 0, f_ = 0, g_ = 0, h_ = 0;
  bool parallelogram_ = false, valid_ = false;
};

}  // namespace lumarix::mxc
