// The fit of the model to the placed landmarks: a linear least-squares stage
// (affine or projective) decomposed into the model's parameters, then, for
// tilted or distorted models, Levenberg-Marquardt over up to nine parameters.
#include <cmath>
#include <vector>

#include "YWorld.h"
#include "geometry/Solve.h"

using lumarix::shapes::SolveDense;

using lumarix::shapes::ToFloat;

namespace {

// Parameter order (bit of the frozen mask): P, R, k, S, angle, tilt x,
// tilt y, x0, y0.
enum { kP = 0, kR, kK, kS, kAngle, kTiltX, kTiltY, kX0, kY0, kParams };

// One placed landmark: x, y are its world coordinates and X, Y its sensor coordinates.
struct Observation {
  double x, y, X, Y;
};

// The sines and cosines of one parameter set.
struct Trig {
  // Computed once per parameter set, so that PointFit need not repeat the calls for each landmark
  // and axis.
  double c, s, cX, sX, cY, sY;
  explicit Trig(const double* a)
      : c(std::cos(a[kAngle])),
        s(std::sin(a[kAngle])),
        cX(std::cos(a[kTiltX])),
        sX(std::sin(a[kTiltX])),
        cY(std::cos(a[kTiltY])),
        sY(std::sin(a[kTiltY])) {}
};

// Sensor value on one axis (0: Y, 1: X) of world (x, y) and its derivatives
// with respect to the nine parameters.
double PointFit(const double* a, const Trig& t, double ox, double oy, int axis, double x, double y, double* d) {
  const double P = a[kP], R = a[kR], k = a[kK], S = a[kS];
  const double c = t.c, s = t.s, cX = t.cX, sX = t.sX, cY = t.cY, sY = t.sY;
  // m and n are the depth row of the rotation, bx and by its second row. The derivatives below
  // reuse them: turning by the angle takes m to n and n to -m.
  const double m = s * sX - c * cX * sY, n = c * sX + s * cX * sY;
  const double bx = s * cX + c * sX * sY, by = c * cX - s * sX * sY;
  // q is the perspective divisor. It is 1 at the world origin, and everywhere when P is 0.
  const double q = 1 + P * (x * m + y * n), w = 1 / q;
  const double A = x * c * cY - y * s * cY + a[kX0];
  const double B = x * bx + y * by + a[kY0];
  const double U = w * S * A, V = w * S * B;
  // Radial distortion multiplies both coordinates by D, which depends on the squared distance from
  // the optical centre before R is applied.
  const double rr = U * U + V * V, D = 1 + k * rr;
  // Derivatives of A, B and q per parameter (angle, tilts).
  double dA[kParams] = {}, dB[kParams] = {}, dq[kParams] = {};
  dq[kP] = x * m + y * n;
  dA[kAngle] = -x * s * cY - y * c * cY;
  dB[kAngle] = x * (c * cX - s * sX * sY) + y * (-s * cX - c * sX * sY);
  dq[kAngle] = P * (x * n - y * m);
  dB[kTiltX] = -(x * m + y * n);
  dq[kTiltX] = P * (x * bx + y * by);
  dA[kTiltY] = -sY * (x * c - y * s);
  dB[kTiltY] = sX * cY * (x * c - y * s);
  dq[kTiltY] = P * (x * (-c * cX * cY) + y * (s * cX * cY));
  dA[kX0] = 1;
  dB[kY0] = 1;
  // Partial derivatives of U * D and V * D. The mixed term is the same for both, which is why fUV
  // serves either axis.
  const double fUU = 1 + k * (3 * U * U + V * V), fUV = 2 * k * U * V, fVV = 1 + k * (U * U + 3 * V * V);
  for (int p = 0; p < kParams; ++p) {
    double dU, dV;
    if (p == kS) {
      dU = w * A, dV = w * B;
    } else {
      // Quotient rule on A / q and B / q. The slots for R and k come out as zero here and are
      // filled in after the loop.
      dU = S * (w * dA[p] - A * w * w * dq[p]);
      dV = S * (w * dB[p] - B * w * w * dq[p]);
    }
    d[p] = axis == 1 ? fUU * dU + fUV * dV : R * (fUV * dU + fVV * dV);
  }
  if (axis == 1) {
    d[kR] = 0;
    d[kK] = U * rr;
    return ox + U * D;
  }
  d[kR] = V * D;
  d[kK] = R * V * rr;
  return oy + R * V * D;
}

// Normal equations over the free parameters; returns chi-square.
double Normal(const double* a, double ox, double oy, const std::vector<Observation>& obs, const int* free, int nf,
              double* alpha, double* beta) {
  for (int i = 0; i < nf * nf; ++i) alpha[i] = 0;
  for (int i = 0; i < nf; ++i) beta[i] = 0;
  double chi2 = 0, d[kParams];
  const Trig trig(a);
  for (const Observation& o : obs) {
    for (int axis = 0; axis < 2; ++axis) {
      const double value = PointFit(a, trig, ox, oy, axis, o.x, o.y, d);
      const double r = (axis == 0 ? o.Y : o.X) - value;
      double df[kParams];
      for (int j = 0; j < nf; ++j) df[j] = d[free[j]];
      for (int j = 0; j < nf; ++j) {
        for (int l = 0; l <= j; ++l) alpha[j * nf + l] += df[j] * df[l];
        beta[j] += r * df[j];
      }
      chi2 += r * r;
    }
  }
  // Only the lower triangle was summed; the matrix is symmetric, so the rest is mirrored for the
  // solver.
  for (int j = 0; j < nf; ++j)
    for (int l = j + 1; l < nf; ++l) alpha[j * nf + l] = alpha[l * nf + j];
  return chi2;
}

}  // namespace

// Fits the model to the landmarks marked as placed. The linear stage gives the answer for plain
// models and the starting point for tilted or distorted ones. Any failure goes through refuse,
// which puts the saved state back, so no partly written parameters remain.
void YWorld::Calibrate(unsigned modes) {
  YOk();
  const YWorld saved(*this);
  auto refuse = [&] {
    *this = saved;
    YSetError(1050);
  };
  // All bits set means keep the stored modes. Scaling is part of every fit.
  m_un32Modes = (modes == 0xFFFFFFFFu ? m_un32Modes : modes) | INS_SCALED;
  const std::uint32_t M = m_un32Modes;
  const bool tilted = (M & INS_TILTED) != 0, distorted = (M & INS_DISTORTED) != 0;

  std::vector<Observation> obs;
  for (unsigned i = 0; i < m_Landmarks.GetNumElements(); ++i) {
    const YLandmark& l = m_Landmarks.GetDataPtr()[i];
    if (l.placed) obs.push_back({l.world.x, l.world.y, l.sensor.x, l.sensor.y});
  }

  // Linear stage, on coordinates centred and scaled for conditioning.
  const int n = tilted ? 8 : 6;
  double cwx = 0, cwy = 0, csx = 0, csy = 0, rw = 0, rs = 0;
  for (const Observation& o : obs) cwx += o.x, cwy += o.y, csx += o.X, csy += o.Y;
  // A count of 1 for an empty set avoids dividing by zero; the size check further down then
  // refuses it.
  const double count = obs.empty() ? 1.0 : static_cast<double>(obs.size());
  cwx /= count, cwy /= count, csx /= count, csy /= count;
  for (const Observation& o : obs) {
    rw += (o.x - cwx) * (o.x - cwx) + (o.y - cwy) * (o.y - cwy);
    rs += (o.X - csx) * (o.X - csx) + (o.Y - csy) * (o.Y - csy);
  }
  // Scales the mean squared distance from the centroid to 2. Four points at distance 5 give rw =
  // 100 and sw = sqrt(8 / 100), about 0.283. Coincident points keep a scale of 1.
  const double sw = rw > 0 ? std::sqrt(2 * count / rw) : 1, ss = rs > 0 ? std::sqrt(2 * count / rs) : 1;
  double N[64] = {}, h[8] = {};
  for (const Observation& o : obs) {
    const double x = sw * (o.x - cwx), y = sw * (o.y - cwy), X = ss * (o.X - csx), Y = ss * (o.Y - csy);
    // The projective equation multiplied by its denominator, which makes it linear in h. The
    // affine case uses only the first six columns.
    const double rows[2][8] = {{x, y, 1, 0, 0, 0, -x * X, -y * X}, {0, 0, 0, x, y, 1, -x * Y, -y * Y}};
    const double rhs[2] = {X, Y};
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) N[i * n + j] += rows[k][i] * rows[k][j];
        h[i] += rows[k][i] * rhs[k];
      }
  }
  // Each landmark gives two equations, so 8 unknowns need 4 landmarks and 6 need 3. The solution
  // replaces h.
  if (obs.size() < static_cast<std::size_t>((n + 1) / 2) || !SolveDense(N, h, n)) return refuse();
  // Back to the true coordinates: H = Ts^-1 H' Tw.
  const double Hn[9] = {h[0], h[1], h[2], h[3], h[4], h[5], tilted ? h[6] : 0, tilted ? h[7] : 0, 1};
  const double Tw[9] = {sw, 0, -sw * cwx, 0, sw, -sw * cwy, 0, 0, 1};
  const double Ts[9] = {1 / ss, 0, csx, 0, 1 / ss, csy, 0, 0, 1};
  double T1[9], H[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      T1[r * 3 + c] = 0;
      for (int k = 0; k < 3; ++k) T1[r * 3 + c] += Hn[r * 3 + k] * Tw[k * 3 + c];
    }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      H[r * 3 + c] = 0;
      for (int k = 0; k < 3; ++k) H[r * 3 + c] += Ts[r * 3 + k] * T1[k * 3 + c];
    }
  // Written as a negated comparison so that NaN is refused along with zero.
  if (!(std::fabs(H[8]) > 0)) return refuse();
  // H[8] comes last in the array, so it still holds the old divisor while the other eight are
  // divided.
  for (double& v : H) v /= H[8];
  const double a11 = H[0], a12 = H[1], tx = H[2], a21 = H[3], a22 = H[4], ty = H[5], p1 = H[6], p2 = H[7];

  x = ToFloat(tx), y = ToFloat(ty);
  const double ox = m_f32OpticalX, oy = m_f32OpticalY;
  double Sx, Sy, r11 = a11, r12 = a12, P = 0, tiltX = 0, tiltY = 0;
  if (tilted) {
    const double b11 = a11 - p1 * ox, b12 = a12 - p2 * ox, b21 = a21 - p1 * oy, b22 = a22 - p2 * oy;
    // The columns of a rotation have unit length and are orthogonal. These three conditions are
    // linear in 1/Sx², 1/Sy² and 1/P², the unknowns in c: c[0] = 0.25 means Sx = 2.
    double A3[9] = {b11 * b11, b21 * b21, p1 * p1, b12 * b12, b22 * b22, p2 * p2, b11 * b12, b21 * b22, p1 * p2};
    double c[3] = {1, 1, 0};
    if (!SolveDense(A3, c, 3)) return refuse();
    Sx = c[0] > 0 ? 1 / std::sqrt(c[0]) : 0;
    Sy = c[1] > 0 ? 1 / std::sqrt(c[1]) : 0;
    // A non-positive value here is accepted as no perspective, whereas the two scales must be
    // positive.
    P = c[2] > 0 ? 1 / std::sqrt(c[2]) : 0;
    if (Sx == 0 || Sy == 0) return refuse();
    r11 = b11 / Sx, r12 = b12 / Sx;
    const double r21 = b21 / Sy, r22 = b22 / Sy;
    const double r31 = P > 0 ? p1 / P : 0, r32 = P > 0 ? p2 / P : 0;
    // The cross product of the first two rotation columns gives the third, from which the tilts
    // are read.
    const double t1 = r21 * r32 - r31 * r22, t2 = r31 * r12 - r11 * r32, t3 = r11 * r22 - r21 * r12;
    tiltY = -std::atan2(t1, std::sqrt(r11 * r11 + r12 * r12));
    tiltX = std::atan2(-t2, -t3);
  } else {
    Sx = std::sqrt(a11 * a11 + a12 * a12);
    Sy = std::sqrt(a21 * a21 + a22 * a22);
    if (Sx == 0) return refuse();
  }
  m_f32Perspective = ToFloat(P);
  m_f32TiltX = ToFloat(tiltX), m_f32TiltY = ToFloat(tiltY);
  m_f32Scale = ToFloat(Sx);
  // Sx = 4 and Sy = 6 give 1.5 for an anisotropic model, stored as -1.5 unless INS_INVERSE is set.
  double R = (M & INS_ANISOTROPIC) ? Sy / Sx : 1.0;
  if (!(M & INS_INVERSE)) R = -R;
  m_f32RatioYX = ToFloat(R);
  m_f32Angle = (M & INS_SKEWED) ? ToFloat(-std::atan2(r12, r11)) : 0.0f;
  if (!distorted) m_f32Distortion = 0;

  if (tilted || distorted) {
    double a[kParams];
    a[kP] = tilted ? P : 0;
    a[kR] = (M & INS_ANISOTROPIC) ? R : ((M & INS_INVERSE) ? 1.0 : -1.0);
    a[kK] = 0;
    a[kS] = Sx;
    a[kAngle] = (M & INS_SKEWED) ? m_f32Angle : 0;
    a[kTiltX] = tilted ? tiltX : 0;
    a[kTiltY] = tilted ? tiltY : 0;
    // Inverts the model at the world origin, where the divisor is 1 and distortion still 0: tx =
    // 420, ox = 320 and Sx = 4 give 25.
    a[kX0] = (tx - ox) / Sx;
    a[kY0] = (ty - oy) / (a[kR] * Sx);
    std::uint32_t frozen = 0;
    // Bits 0, 5 and 6: P and the two tilts.
    if (!tilted) frozen |= 0x61;
    if (!(M & INS_SKEWED)) frozen |= 1u << kAngle;
    if (!distorted) frozen |= 1u << kK;
    if (!(M & INS_ANISOTROPIC)) frozen |= 1u << kR;
    m_un32Frozen = frozen;
    int free[kParams], nf = 0;
    for (int p = 0; p < kParams; ++p)
      if (!(frozen & (1u << p))) free[nf++] = p;
    double alpha[kParams * kParams], beta[kParams], talpha[kParams * kParams], tbeta[kParams];
    double chi2 = Normal(a, ox, oy, obs, free, nf, alpha, beta);
    double lambda = 0.001;
    // Ten trials are made with no test for convergence. Raising the diagonal by lambda shortens
    // the step; a better trial divides lambda by ten, and any other multiplies it by ten and
    // retries from the same a, alpha and beta.
    for (int step = 0; step < 10; ++step) {
      double m[kParams * kParams], delta[kParams];
      for (int i = 0; i < nf * nf; ++i) m[i] = alpha[i];
      for (int j = 0; j < nf; ++j) m[j * nf + j] *= 1 + lambda, delta[j] = beta[j];
      if (!SolveDense(m, delta, nf)) return refuse();
      double trial[kParams];
      for (int p = 0; p < kParams; ++p) trial[p] = a[p];
      for (int j = 0; j < nf; ++j) trial[free[j]] += delta[j];
      const double tchi2 = Normal(trial, ox, oy, obs, free, nf, talpha, tbeta);
      // A NaN chi-square fails this test too, so such a trial is dropped.
      if (tchi2 < chi2) {
        lambda *= 0.1;
        chi2 = tchi2;
        for (int p = 0; p < kParams; ++p) a[p] = trial[p];
        for (int i = 0; i < nf * nf; ++i) alpha[i] = talpha[i];
        for (int j = 0; j < nf; ++j) beta[j] = tbeta[j];
      } else {
        lambda *= 10;
      }
    }
    const double S = a[kS], k = a[kK];
    m_f32Perspective = ToFloat(a[kP]);
    m_f32RatioYX = ToFloat(a[kR]);
    m_f32Distortion = ToFloat(k);
    m_f32Scale = ToFloat(S);
    m_f32Angle = ToFloat(a[kAngle]);
    m_f32TiltX = ToFloat(a[kTiltX]), m_f32TiltY = ToFloat(a[kTiltY]);
    // Evaluates PointFit at the world origin, so x and y include the distortion there. S = 2, x0 =
    // 3, y0 = 4 and k = 0.001 give G = 1.1 and x = ox + 6.6.
    const double G = 1 + k * S * S * (a[kX0] * a[kX0] + a[kY0] * a[kY0]);
    x = ToFloat(a[kX0] * S * G + ox);
    y = ToFloat(a[kR] * a[kY0] * S * G + oy);
  }
  // Reached only by a successful fit, once all parameters are in place.
  Update();
}
