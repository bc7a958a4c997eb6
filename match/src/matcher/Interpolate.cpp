// Sub-step peak interpolation: the separable quadratic through a 3^K block
// of scores, maximised one dimension at a time.
#include <cmath>

#include "YMatch.h"

namespace {

// Lagrange weights of the samples at -1, 0, +1 for the parabola at t.
inline void Weights(float t, float w[3]) {
  w[0] = 0.5f * t * (t - 1.0f);
  w[1] = -(t + 1.0f) * (t - 1.0f);
  w[2] = 0.5f * (t + 1.0f) * t;
}

}  // namespace

float YMatch::ParabolaVertex() {
  const float curvature = m_S[0] - 2.0f * m_S[1] + m_S[2];
  // Three samples on a line (or all equal) have no vertex: stay on the
  // centre sample, which the caller chose as the best.
  if (curvature == 0.0f) return 0.0f;
  const float t = (m_S[0] - m_S[2]) / (2.0f * curvature);
  return std::isfinite(t) ? t : 0.0f;
}

float YMatch::ParabolaValue(float t) {
  return m_S[0] * 0.5f * t * (t - 1.0f) - (t + 1.0f) * m_S[1] * (t - 1.0f) + m_S[2] * 0.5f * (t + 1.0f) * t;
}

// m_Block holds S(i1..iK), dimension d with stride 3^(K-d) (the last one
// contiguous); t receives the K offsets in steps.
float YMatch::InterpolateMaximum(int k, float* t) {
  int stride[5];
  for (int d = k - 1, s = 1; d >= 0; --d, s *= 3) stride[d] = s;
  int cells = 1;
  for (int d = 0; d < k; ++d) cells *= 3;
  const int centre = (cells - 1) / 2;
  for (int d = 0; d < k; ++d) {
    m_S[0] = m_Block[centre - stride[d]];
    m_S[1] = m_Block[centre];
    m_S[2] = m_Block[centre + stride[d]];
    t[d] = ParabolaVertex();
  }
  const int passes = k + 3;
  for (int pass = 0; pass < passes; ++pass) {
    for (int d = 0; d < k; ++d) {
      float w[5][3];
      for (int e = 0; e < k; ++e) Weights(t[e], w[e]);
      float s[3] = {0.0f, 0.0f, 0.0f};
      for (int cell = 0; cell < cells; ++cell) {
        float weight = 1.0f;
        int m = 0;
        for (int e = 0; e < k; ++e) {
          const int index = (cell / stride[e]) % 3;
          if (e == d) m = index;
          else weight *= w[e][index];
        }
        s[m] += weight * m_Block[cell];
      }
      m_S[0] = s[0], m_S[1] = s[1], m_S[2] = s[2];
      t[d] = ParabolaVertex();
    }
  }
  return ParabolaValue(t[k - 1]);
}

float YMatch::InterpolateMaximum2D(float* t1, float* t2) {
  float t[2];
  const float v = InterpolateMaximum(2, t);
  *t1 = t[0], *t2 = t[1];
  return v;
}
float YMatch::InterpolateMaximum3D(float* t1, float* t2, float* t3) {
  float t[3];
  const float v = InterpolateMaximum(3, t);
  *t1 = t[0], *t2 = t[1], *t3 = t[2];
  return v;
}
float YMatch::InterpolateMaximum4D(float* t1, float* t2, float* t3, float* t4) {
  float t[4];
  const float v = InterpolateMaximum(4, t);
  *t1 = t[0], *t2 = t[1], *t3 = t[2], *t4 = t[3];
  return v;
}
float YMatch::InterpolateMaximum5D(float* t1, float* t2, float* t3, float* t4, float* t5) {
  float t[5];
  const float v = InterpolateMaximum(5, t);
  *t1 = t[0], *t2 = t[1], *t3 = t[2], *t4 = t[3], *t5 = t[4];
  return v;
}
