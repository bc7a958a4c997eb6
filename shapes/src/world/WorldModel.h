// The calibration families and the radial distortion shared by the world's
// conversions, its fit and its unwarping.
#pragma once
#include <cmath>

namespace lumarix::shapes {

enum Family : int {
  kRaw = 0,
  kCenteredInverse,
  kCenteredDirect,
  kScaled,
  kAffine,
  kPerspective,
  kRadialScaled,
  kRadialAffine,
  kRadialPerspective,
  kUser,
};

// The undistorted point (u, v) whose distortion (u, v)(1 + k(u² + v²)) is
// (du, dv): Newton on the radius, exact to double precision wherever the
// distortion is monotonic; beyond its turning point the turning radius.
inline void Undistort(double k, double du, double dv, double& u, double& v) {
  const double rd = std::sqrt(du * du + dv * dv);
  if (k == 0 || rd == 0) {
    u = du, v = dv;
    return;
  }
  double r = rd;
  for (int i = 0; i < 50; ++i) {
    const double f = r + k * r * r * r - rd;
    const double d = 1 + 3 * k * r * r;
    if (!(d > 1e-12)) break;
    const double next = r - f / d;
    if (!(next > 0)) {
      r = r / 2;
      continue;
    }
    if (std::fabs(next - r) <= 1e-15 * (1 + r)) {
      r = next;
      break;
    }
    r = next;
  }
  const double s = r / rd;
  u = du * s, v = dv * s;
}

}  // namespace lumarix::shapes
