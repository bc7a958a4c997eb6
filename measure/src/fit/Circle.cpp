// The circle fit: pre-centring from opposite samples, then a Newton-like
// search for the centre that makes the sample distances most alike; and
// the circle through three points.
#include <cmath>
#include <numbers>

#include "YMeasure.h"
#include "probe/MeasureState.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

void YMeasureAccess::FitCircle(YMeasure& m) {
  YMeasureSample* s = Samples(m);
  const int n = m.m_PointCount;
  const bool full = m.m_SectorExcursion >= kTwoPi;

  // Pre-centring: the mean of sample pairs mirrored about the vertical axis
  // (near angles 0 and pi) gives x, about the horizontal one y.
  if (m.m_CircleCentering && full) {
    const int k = n / 8;
    auto mean = [&](auto pairOf, bool takeX, float& out) {
      double sum = 0;
      int pairs = 0;
      for (int j = 0; j < k; ++j)
        for (int which = 0; which < 2; ++which) {
          const auto [a, b] = pairOf(j, which);
          if (a < 0 || b < 0 || a >= n || b >= n || !s[a].valid || !s[b].valid) continue;
          sum += takeX ? double(s[a].x) + s[b].x : double(s[a].y) + s[b].y;
          ++pairs;
        }
      if (pairs) out = static_cast<float>(sum / (2.0 * pairs));
    };
    mean([&](int j, int w) { return w == 0 ? std::pair(j, n / 2 - 1 - j) : std::pair(n - 1 - j, n / 2 + j); }, true,
         m.m_MeasuredX);
    mean(
        [&](int j, int w) {
          return w == 0 ? std::pair(n / 4 - 1 - j, n - n / 4 + j) : std::pair(n / 4 + j, n - n / 4 - 1 - j);
        },
        false, m.m_MeasuredY);
  }

  // Distance of every valid sample from the current centre (at least half
  // the radius), and the radius as their mean.
  auto distances = [&] {
    const double half = m.m_MeasuredRadius / 2.0;
    double sum = 0;
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (s[i].valid) {
        double d = std::hypot(double(s[i].x) - m.m_MeasuredX, double(s[i].y) - m.m_MeasuredY);
        if (d < half) d = half;
        s[i].value = static_cast<float>(d);
        sum += d;
        ++k;
      }
    m.m_PointValidCount = k;
    if (k) m.m_MeasuredRadius = static_cast<float>(sum / k);
  };

  auto centreStep = [&] {
    const double r = m.m_MeasuredRadius, cx = m.m_MeasuredX, cy = m.m_MeasuredY;
    double mx = 0, my = 0, ux = 0, uy = 0, inv = 0, exx = 0, eyy = 0, exy = 0;
    int k = 0;
    for (int i = 0; i < n; ++i) {
      if (!s[i].valid) continue;
      const double dx = s[i].x - cx, dy = s[i].y - cy, d = s[i].value;
      ++k;
      mx += dx;
      my += dy;
      if (d == 0.0) continue;  // a sample on the centre pulls nowhere
      const double ex = dx / d, ey = dy / d;
      ux += ex;
      uy += ey;
      inv += 1.0 / d;
      exx += ex * ex / d;
      eyy += ey * ey / d;
      exy += ex * ey / d;
    }
    if (k == 0) return;
    mx /= k, my /= k, ux /= k, uy /= k, inv /= k, exx /= k, eyy /= k, exy /= k;
    const double gx = mx - r * ux, gy = my - r * uy;
    double sx, sy;
    if (m.m_CircleIsotropic) {
      sx = 2.0 * gx;
      sy = 2.0 * gy;
    } else {
      const double q = r * inv;
      const double a11 = 1.0 - q - ux * ux + r * exx;
      const double a22 = 1.0 - q - uy * uy + r * eyy;
      const double a12 = r * exy - ux * uy;
      const double det = a11 * a22 - a12 * a12;
      if (det == 0.0) {
        sx = sy = 0.0;
      } else {
        sx = (gx * a22 - a12 * gy) / det;
        sy = (a11 * gy - a12 * gx) / det;
      }
      if (gx * sx + gy * sy < 0.0) sx = -sx, sy = -sy;
    }
    // No step goes further than half the radius on either axis.
    const double limit = r / 2.0, larger = std::max(std::fabs(sx), std::fabs(sy));
    if (larger > std::fabs(limit) && larger > 0.0) {
      const double scale = std::fabs(limit) / larger;
      sx *= scale;
      sy *= scale;
    }
    m.m_MeasuredX = static_cast<float>(cx + sx);
    m.m_MeasuredY = static_cast<float>(cy + sy);
  };

  if (m.m_CircleIterationCount > 0) {
    for (int it = 0; it < m.m_CircleIterationCount; ++it) {
      const float px = m.m_MeasuredX, py = m.m_MeasuredY;
      distances();
      centreStep();
      const float moved = std::fabs(m.m_MeasuredX - px) + std::fabs(m.m_MeasuredY - py);
      if (moved <= m.m_CircleMaxDisplacement) break;
    }
  }
  distances();
  for (int i = 0; i < n; ++i)
    if (s[i].valid) s[i].value -= m.m_MeasuredRadius;
  if (m.m_CircleNormalPoint == 3) {
    for (int i = 0; i < n; ++i)
      if (s[i].valid) {
        s[i].x = m.m_MeasuredRadius + s[i].value;
        s[i].y = static_cast<float>(((2.0 * i + 1.0) / (2.0 * n) - 0.5) * m.m_SectorExcursion + m.m_SectorAxe);
      }
  }
}

void MsrArcThroughThreePoints(float x1, float y1, float x2, float y2, float x3, float y3, float& xc, float& yc,
                              float& radius, float& start, float& arc) {
  const double a11 = double(x2) - x1, a12 = double(y2) - y1, a21 = double(x3) - x2, a22 = double(y3) - y2;
  const double b1 = a11 * (double(x1) + x2) / 2.0 + a12 * (double(y1) + y2) / 2.0;
  const double b2 = a21 * (double(x2) + x3) / 2.0 + a22 * (double(y2) + y3) / 2.0;
  const double det = a11 * a22 - a12 * a21;
  // Collinear (or coincident) points have no circle. The determinant says
  // so, so a circle centred exactly on the origin is still found.
  if (det == 0.0) {
    xc = yc = 0.0f;
    radius = 0.0f;
    return;
  }
  xc = static_cast<float>((b1 * a22 - a12 * b2) / det);
  yc = static_cast<float>((a11 * b2 - b1 * a21) / det);
  radius = static_cast<float>(std::hypot(double(x2) - xc, double(y2) - yc));
  const double s = std::atan2(double(y1) - yc, double(x1) - xc);
  const double mid = std::atan2(double(y2) - yc, double(x2) - xc);
  const double e = std::atan2(double(y3) - yc, double(x3) - xc);
  double a = e - s;
  if (a > 0 && !(mid >= s && mid <= e)) a -= kTwoPi;
  else if (a <= 0 && !(mid >= e && mid <= s)) a += kTwoPi;
  start = static_cast<float>(s);
  arc = static_cast<float>(a);
}
