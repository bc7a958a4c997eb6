// Region masks from rectangle and wedge shapes: the outline in sensor
// pixels scan-converted into the region's run list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "YShape.h"
#include "core/Frame.h"
#include "geometry/Solve.h"

namespace {

long long ClampFloor(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f > -1073741824.0)) return -1073741824;
  if (!(f < 1073741824.0)) return 1073741824;
  return static_cast<long long>(f);
}

// Appends the run of columns [start, end) of row y (region coordinates).
template <class T>
void AddRun(YROI<T>* roi, std::vector<YRun>& runs, long long start, long long end, long long y) {
  const long long pitch = roi->GetRowPitch();
  long long base = 0;
  if (!roi->GetMaskOffsets()) {
    const auto* top = static_cast<const unsigned char*>(roi->GetTopParent()->GetGenericImagePtr(0, 0));
    const auto* own = static_cast<const unsigned char*>(roi->GetGenericImagePtr(0, 0));
    base = own - top;
  }
  YRun r;
  r.start = static_cast<std::int32_t>(base + y * pitch + start * static_cast<long long>(sizeof(T)));
  r.end = static_cast<std::int32_t>(base + y * pitch + end * static_cast<long long>(sizeof(T)));
  r.x = static_cast<std::int16_t>(start);
  r.y = static_cast<std::int16_t>(y);
  runs.push_back(r);
}

template <class T>
void Install(YROI<T>* roi, const std::vector<YRun>& runs) {
  YVectorTemplate<YRun>& list = roi->GetMaskRuns();
  YVectorTemplate<YRun> fresh;
  for (const YRun& r : runs) {
    fresh.AddElement(r);
    if (YGetError() >= 1000) return;  // the old list stays
  }
  list = fresh;
}

// The four corners in outline order, in sensor pixels, scan-converted as
// two chains of edges from the top vertex; rows from the top vertex's row
// to the row before the bottom one, each run through its right crossing.
template <class T>
void RectangleMask(YShape* frame, const YRectangle& rect, YROI<T>* roi, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.NotVoid(roi)) return;
  const long long W = roi->GetWidth(), H = roi->GetHeight();
  YPoint k1, k2, k3, k4;
  rect.GetCorners(k1, k2, k3, k4);
  const YPoint corners[4] = {k1, k2, k4, k3};
  long long vx[4], vy[4];
  for (int i = 0; i < 4; ++i) {
    const YPoint s = frame->LocalToSensor(corners[i]);
    vx[i] = ClampFloor(s.x), vy[i] = ClampFloor(s.y);
  }
  int order[4] = {0, 1, 2, 3};
  std::sort(order, order + 4, [&](int a, int b) { return vy[a] != vy[b] ? vy[a] < vy[b] : vx[a] < vx[b]; });
  auto crossing = [&](int e, long long y) {
    const int f = (e + 1) & 3;
    const long long dx = vx[f] - vx[e], dy = vy[f] - vy[e];
    if (dy == 0) return vx[e];
    return vx[e] + (y - vy[e]) * dx / dy;
  };
  int A = order[0], B = (order[0] + 3) & 3;
  int n = 1;
  std::vector<YRun> runs;
  // Rows above the region only move the chains: start at row 0 at most.
  for (long long y = vy[order[0]]; n < 4 && y < H; ++y) {
    while (n < 4 && vy[order[n]] <= y) {
      const int v = order[n];
      if (v == ((A + 1) & 3)) A = v;
      else B = (v + 3) & 3;
      ++n;
    }
    if (n < 4 && y >= 0) {
      const long long xa = crossing(A, y), xb = crossing(B, y);
      const long long start = std::max<long long>(0, std::min(xa, xb));
      const long long end = std::min<long long>(W, std::max(xa, xb) + 1);
      if (start < end) AddRun(roi, runs, start, end, y);
    }
    if (y < 0 && n < 4) y = std::min<long long>(-1, vy[order[n]] - 1);  // skip to the next vertex row
  }
  Install(roi, runs);
  op.Passed();
}

// Roots of a z^2 + 2 b z + c = 0 (false: none).
bool Roots(double a, double b, double c, double& lo, double& hi) {
  if (a == 0) return false;
  const double e = b / a, d = c / a, f = e * e - d;
  if (!(f > 0)) return false;
  const double g = std::sqrt(f);
  const double h = e > 0 ? -e - g : g - e;
  if (h == 0) return false;
  const double l = d / h;
  lo = std::min(h, l), hi = std::max(h, l);
  return std::isfinite(lo) && std::isfinite(hi);
}

// The map from sensor pixels to the mother's coordinates about a centre c,
// (A p + e) / (q.p + w0): the homography through the sensor images of four
// points of the circle of radius rho about c. Exact for every calibration
// without radial distortion (a projective map), whatever the frames; a
// first-order stand-in under distortion. False when the points do not fix
// one (a frame of scale 0, points not finite).
struct Projective {
  double a11, a12, a21, a22, e1, e2, q1, q2, w0;
};

bool SensorToDisc(YShape* frame, YPoint c, double rho, Projective& P) {
  const YPoint s0 = frame->LocalToSensor(c);
  double m[8 * 8] = {}, b[8];
  for (int k = 0; k < 4; ++k) {
    const double dx = k == 0 ? rho : k == 2 ? -rho : 0, dy = k == 1 ? rho : k == 3 ? -rho : 0;
    const YPoint s = frame->LocalToSensor(YPoint(static_cast<float>(c.x + dx), static_cast<float>(c.y + dy)));
    const double sx = double{s.x} - s0.x, sy = double{s.y} - s0.y;
    double* rx = m + (2 * k) * 8;
    double* ry = rx + 8;
    rx[0] = sx, rx[1] = sy, rx[2] = 1, rx[6] = -sx * dx, rx[7] = -sy * dx;
    ry[3] = sx, ry[4] = sy, ry[5] = 1, ry[6] = -sx * dy, ry[7] = -sy * dy;
    b[2 * k] = dx, b[2 * k + 1] = dy;
  }
  if (!lumarix::shapes::SolveDense(m, b, 8)) return false;
  // Back from pixels about s0 to pixels.
  P.a11 = b[0], P.a12 = b[1], P.a21 = b[3], P.a22 = b[4], P.q1 = b[6], P.q2 = b[7];
  P.e1 = b[2] - P.a11 * s0.x - P.a12 * s0.y;
  P.e2 = b[5] - P.a21 * s0.x - P.a22 * s0.y;
  P.w0 = 1 - P.q1 * s0.x - P.q2 * s0.y;
  return std::isfinite(P.e1) && std::isfinite(P.e2) && std::isfinite(P.w0);
}

}  // namespace

void YRectangleShape::SetupMask(YROI<unsigned char>* roi) {
  RectangleMask(Frame(), m_Rectangle, roi, "YRectangleShape::SetupMask (BW8)");
}

void YRectangleShape::SetupMask(YROI<YC24>* roi) {
  RectangleMask(Frame(), m_Rectangle, roi, "YRectangleShape::SetupMask (C24)");
}

// The disc of the outer radius, mapped into sensor pixels: the mother's
// coordinates are an affine function of the sensor's (exact for untilted
// calibrations; the local linearisation at the wedge centre otherwise),
// so the disc is the inside of a quadric in x and y.
void YWedgeShape::SetupMask(YROI<unsigned char>* roi) {
  lumarix::core::OpFrame op("YWedgeShape::SetupMask (BW8)");
  if (!op.NotVoid(roi)) return;
  const double W = roi->GetWidth(), H = roi->GetHeight();
  const YPoint c = m_Wedge.GetCenter();
  const double R = m_Wedge.GetOuterRadius();
  // Sensor pixel p lies in the disc when |A p + e| <= R |q.p + w0|, the
  // mother's point about the centre being (A p + e) / (q.p + w0): a
  // quadric L x^2 + 2 K x y + J y^2 + 2 I x + 2 F y + C <= 0.
  double L = 0, K = 0, J = 0, I = 0, F = 0, C = 0;
  Projective P;
  if (SensorToDisc(Frame(), c, R > 0 ? R : 1, P)) {
    const double R2 = R * R;
    L = P.a11 * P.a11 + P.a21 * P.a21 - R2 * P.q1 * P.q1;
    K = P.a11 * P.a12 + P.a21 * P.a22 - R2 * P.q1 * P.q2;
    J = P.a12 * P.a12 + P.a22 * P.a22 - R2 * P.q2 * P.q2;
    I = P.a11 * P.e1 + P.a21 * P.e2 - R2 * P.q1 * P.w0;
    F = P.a12 * P.e1 + P.a22 * P.e2 - R2 * P.q2 * P.w0;
    C = P.e1 * P.e1 + P.e2 * P.e2 - R2 * P.w0 * P.w0;
  }
  std::vector<YRun> runs;
  double ylo, yhi;
  if (Roots(K * K - L * J, K * I - L * F, I * I - L * C, ylo, yhi)) {
    const double first = std::max(0.0, std::ceil(ylo)), last = std::min(H - 1, std::floor(yhi));
    for (double y = first; y <= last; ++y) {
      double xlo, xhi;
      if (!Roots(L, I + K * y, C + J * y * y + 2 * F * y, xlo, xhi)) continue;
      const double start = std::max(0.0, std::ceil(xlo)), end = std::min(W, std::floor(xhi) + 1);
      if (start < end)
        AddRun(roi, runs, static_cast<long long>(start), static_cast<long long>(end), static_cast<long long>(y));
    }
  }
  Install(roi, runs);
  op.Passed();
}
