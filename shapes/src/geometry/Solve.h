// Small dense solvers in double precision for the fits of this library.
// Each answers false (and changes nothing) when the system is singular.
#pragma once
#include <cmath>
#include <utility>

namespace lumarix::shapes {

// Solves a x = b in place for an n x n row-major matrix (n <= 16): b becomes
// x. Gaussian elimination with partial pivoting; a pivot below `eps` times
// the largest entry counts as singular.
inline bool SolveDense(const double* a, double* b, int n) {
  double m[16 * 17];
  double big = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      m[r * (n + 1) + c] = a[r * n + c];
      big = std::fmax(big, std::fabs(a[r * n + c]));
    }
    m[r * (n + 1) + n] = b[r];
  }
  if (!(big > 0) || !std::isfinite(big)) return false;
  const int w = n + 1;
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[r * w + c]) > std::fabs(m[p * w + c])) p = r;
    if (!(std::fabs(m[p * w + c]) > big * 1e-13)) return false;
    if (p != c)
      for (int k = 0; k < w; ++k) std::swap(m[p * w + k], m[c * w + k]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = m[r * w + c] / m[c * w + c];
      if (f == 0) continue;
      for (int k = c; k < w; ++k) m[r * w + k] -= f * m[c * w + k];
    }
  }
  double x[16];
  for (int r = 0; r < n; ++r) {
    x[r] = m[r * w + n] / m[r * w + r];
    if (!std::isfinite(x[r])) return false;
  }
  for (int r = 0; r < n; ++r) b[r] = x[r];
  return true;
}

}  // namespace lumarix::shapes

namespace lumarix::shapes {

// A double as float, finite values beyond the float range clamped to the
// largest float (infinities and not-a-number pass through).
inline float ToFloat(double v) {
  constexpr double kMax = 3.4028234663852886e38;
  if (v > kMax && v != HUGE_VAL) return 3.4028235e38f;
  if (v < -kMax && v != -HUGE_VAL) return -3.4028235e38f;
  return static_cast<float>(v);
}

}  // namespace lumarix::shapes
