// The frame value: parameters, cached transform, body and point-pair fit.
#include <cmath>

#include "YGeometry.h"
#include "YUnits.h"
#include "geometry/Solve.h"
#include "io/Body.h"

using lumarix::shapes::Body;

// Shared by all frames. Reading a version 1 frame record replaces it for the whole process.
float YFrame::m_f32Ratio = 0;

using lumarix::shapes::ToFloat;

namespace {
// Normal equations of the point-pair fit (one fit at a time per process).
double g_N[6][6];
double g_b[6];
}  // namespace

// The default constructor runs first, so the members that Set does not touch get their defaults.
YFrame::YFrame(float cx, float cy, float angle, float scale) : YFrame() { Set(YPoint(cx, cy), angle, scale); }

// Changes the parameters only: the cached matrices keep their old values until Update runs.
void YFrame::Set(YPoint centre, float angle, float scale) {
  SetCenter(centre);
  SetAngle(angle);
  m_f32Scale = scale;
}
void YFrame::SetAngle(float angle) { m_f32Angle = YToRadians(angle); }
float YFrame::GetAngle() const { return YFromRadians(m_f32Angle); }

// Builds the local matrix from angle and scale, then multiplies it by the mother's cached one. The
// mother must therefore be updated before her daughters.
void YFrame::Update(YFrame* mother) {
  float a11, a12, a21, a22;
  if (m_f32Angle != 0) {
    const float c = std::cos(m_f32Angle), s = std::sin(m_f32Angle);
    // Rotation times scale: a quarter turn with scale 2 gives a12 = -2 and a21 = 2, so (1, 0) maps
    // to (0, 2).
    a11 = m_f32Scale * c, a12 = -m_f32Scale * s, a21 = m_f32Scale * s, a22 = m_f32Scale * c;
  } else {
    a11 = a22 = m_f32Scale, a12 = a21 = 0;
  }
  float tx = x, ty = y;
  if (mother) {
    const float m11 = mother->m_a11, m12 = mother->m_a12, m21 = mother->m_a21, m22 = mother->m_a22;
    const float n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a22;
    const float n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a22;
    tx = m11 * x + m12 * y + mother->m_tx;
    ty = m21 * x + m22 * y + mother->m_ty;
    a11 = n11, a12 = n12, a21 = n21, a22 = n22;
  }
  m_a11 = a11, m_a12 = a12, m_a21 = a21, m_a22 = a22, m_tx = tx, m_ty = ty;
  const float det = a11 * a22 - a12 * a21;
  // A zero scale here or in the mother ends up here. The direct matrix is already stored by now,
  // while the inverse keeps its previous values.
  if (det == 0) {
    YSetError(1051);
    return;
  }
  m_b11 = a22 / det, m_b12 = -a12 / det, m_b21 = -a21 / det, m_b22 = a11 / det;
}

YLine YFrame::LocalToGlobal(const YLine& l) const {
  YLine out = l;
  const float c = std::cos(l.GetRadians()), s = std::sin(l.GetRadians());
  out.SetCenter(LocalToGlobal(l.GetCenter()));
  // The direction is sent through the matrix instead of adding angles, so reflections and the
  // mother's rotation are included.
  out.SetRadians(std::atan2(m_a21 * c + m_a22 * s, m_a11 * c + m_a12 * s));
  // The root of the determinant is the mean length scale: a determinant of 4 doubles the length.
  out.SetLength(l.GetLength() * std::sqrt(std::fabs(m_a11 * m_a22 - m_a12 * m_a21)));
  return out;
}

YCircle YFrame::LocalToGlobal(const YCircle& k) const {
  YCircle out = k;
  const float c = std::cos(k.GetRadians()), s = std::sin(k.GetRadians());
  const float det = m_a11 * m_a22 - m_a12 * m_a21;
  out.SetCenter(LocalToGlobal(k.GetCenter()));
  out.SetRadians(std::atan2(m_a21 * c + m_a22 * s, m_a11 * c + m_a12 * s));
  out.SetRadius(k.GetRadius() * std::sqrt(std::fabs(det)));
  // A negative determinant mirrors the plane, so the arc must run the other way round.
  out.SetRadAmplitude(det < 0 ? -k.GetRadAmplitude() : k.GetRadAmplitude());
  return out;
}

YFrame YFrame::LocalToGlobal(YFrame f) const {
  // The centre goes through the cached matrix, but angle and scale come from this frame's own
  // parameters, without the mother's.
  f.Set(LocalToGlobal(f.GetCenter()), YFromRadians(m_f32Angle) + f.GetAngle(), f.GetScale() * m_f32Scale);
  return f;
}

YFrame YFrame::GlobalToLocal(YFrame f) const {
  // Reverses LocalToGlobal by subtracting the angle and dividing by the scale, which must not be
  // zero.
  f.Set(GlobalToLocal(f.GetCenter()), f.GetAngle() - YFromRadians(m_f32Angle), f.GetScale() / m_f32Scale);
  return f;
}

void YFrame::Serialize(void* file, int save, unsigned version) {
  YOk();
  Body b(file, save);
  const unsigned v = b.Version(2, 2);
  if (!b.ok()) return;
  YPoint centre = GetCenter();
  centre.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  float angle = m_f32Angle, scale = m_f32Scale, ratio = 0;
  b.F32(angle).F32(scale);
  // Only version 1 records carry the ratio. It has to be read here to keep the file position right
  // for what follows.
  if (!save && v == 1) b.F32(ratio);
  if (!b.ok() || save) return;
  SetCenter(centre);
  m_f32Angle = angle;
  m_f32Scale = scale;
  if (v == 1) m_f32Ratio = ratio;
}

void YFrame::ResetFit() {
  for (auto& row : g_N)
    for (double& v : row) v = 0;
  for (double& v : g_b) v = 0;
}

void YFrame::AccumulateFit(YPoint target, YPoint source) {
  // Each pair adds two equations, x' = p0 x + p1 y + p2 and y' = p3 x + p4 y + p5, to the shared
  // sums.
  const double rows[2][6] = {{source.x, source.y, 1, 0, 0, 0}, {0, 0, 0, source.x, source.y, 1}};
  const double rhs[2] = {target.x, target.y};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) g_N[i][j] += rows[k][i] * rows[k][j];
      g_b[i] += rows[k][i] * rhs[k];
    }
}

void YFrame::Fit(unsigned flags) {
  double p[6];
  for (int i = 0; i < 6; ++i) p[i] = g_b[i];
  const bool solved = lumarix::shapes::SolveDense(&g_N[0][0], p, 6);
  // The sums are cleared whether or not the solve worked, so the next fit starts empty.
  ResetFit();
  if (!solved) {
    // A singular system has no fit: the frame stays as it was.
    YSetError(1050);
    return;
  }
  // p2 and p5 are where the source origin lands, which is the frame's centre. It is set whatever
  // the flags say.
  SetCenter(YPoint(ToFloat(p[2]), ToFloat(p[5])));
  if (flags & FIT_SCALE) m_f32Scale = ToFloat(std::sqrt(p[0] * p[0] + p[1] * p[1]));
  // In the matrix p0 = s cos a and p1 = -s sin a, hence the minus sign: p0 = 0 and p1 = -2 give
  // scale 2 and a quarter turn. Update must run before the cached matrices follow the fit.
  if (flags & FIT_ANGLE) m_f32Angle = ToFloat(-std::atan2(p[1], p[0]));
}
