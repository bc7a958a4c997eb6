// Peak interpolation over 3^K blocks of scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "YMatch.h"

// Reaches the matcher's private interpolation members.
class YMatchTestAccess {
 public:
  // The block must hold 3^k scores, and t needs room for k offsets. Any k other than 2, 3 or 4
  // runs the five-dimensional form.
  static float Interpolate(YMatch& m, const std::vector<float>& block, int k, float* t) {
    std::copy(block.begin(), block.end(), m.m_Block);
    switch (k) {
      case 2: return m.InterpolateMaximum2D(t, t + 1);
      case 3: return m.InterpolateMaximum3D(t, t + 1, t + 2);
      case 4: return m.InterpolateMaximum4D(t, t + 1, t + 2, t + 3);
      default: return m.InterpolateMaximum5D(t, t + 1, t + 2, t + 3, t + 4);
    }
  }
  static float Vertex(YMatch& m, float a, float b, float c) {
    // The three scores stand at -1, 0 and +1, and the result is the vertex's offset from the
    // middle one.
    m.m_S[0] = a, m.m_S[1] = b, m.m_S[2] = c;
    return m.ParabolaVertex();
  }
};

namespace {

// S(i1..iK) = sum over d of (peak_d - curv_d * (i_d - vertex_d)^2): one
// parabola per dimension, dimension 1 slowest in memory.
std::vector<float> SeparableBlock(int k, const float* vertex, const float* peak, const float* curv) {
  int cells = 1;
  for (int d = 0; d < k; ++d) cells *= 3;
  std::vector<float> b(cells);
  for (int cell = 0; cell < cells; ++cell) {
    float s = 0;
    // Takes the base-3 digits of the cell index from the last dimension to the first. With k = 2,
    // cell 5 gives digit 2 and then 1, so i is +1 in the second dimension and 0 in the first.
    for (int d = k - 1, r = cell; d >= 0; --d, r /= 3) {
      const float i = static_cast<float>(r % 3 - 1);
      s += peak[d] - curv[d] * (i - vertex[d]) * (i - vertex[d]);
    }
    b[cell] = s;
  }
  return b;
}

TEST(PeakInterpolation, SeparableParabolasGiveTheirVerticesInEveryDimensionCount) {
  const float vertex[5] = {0.3f, -0.2f, 0.45f, -0.4f, 0.1f};
  const float peak[5] = {0.2f, 0.15f, 0.25f, 0.1f, 0.2f};
  const float curv[5] = {0.05f, 0.08f, 0.02f, 0.04f, 0.03f};
  for (int k = 2; k <= 5; ++k) {
    SCOPED_TRACE(k);
    YMatch m;
    float t[5];
    const float score = YMatchTestAccess::Interpolate(m, SeparableBlock(k, vertex, peak, curv), k, t);
    float expected = 0;
    for (int d = 0; d < k; ++d) {
      EXPECT_NEAR(t[d], vertex[d], 1e-4f) << d;
      // At its vertex each parabola equals its peak, so the best score is the sum of the peaks:
      // 0.2 + 0.15 = 0.35 for k = 2.
      expected += peak[d];
    }
    EXPECT_NEAR(score, expected, 1e-5f);
  }
}

TEST(PeakInterpolation, SymmetricNeighboursGiveZeroAndOffsetsAreNotClamped) {
  const float vertex[3] = {0.0f, 1.7f, -0.5f};
  const float peak[3] = {0.3f, 0.3f, 0.3f};
  const float curv[3] = {0.1f, 0.1f, 0.1f};
  YMatch m;
  float t[3];
  YMatchTestAccess::Interpolate(m, SeparableBlock(3, vertex, peak, curv), 3, t);
  EXPECT_NEAR(t[0], 0.0f, 1e-5f);
  EXPECT_NEAR(t[1], 1.7f, 1e-4f);  // beyond the block: returned as it is
  EXPECT_NEAR(t[2], -0.5f, 1e-5f);
}

TEST(PeakInterpolation, VertexOfSpecialTriples) {
  YMatch m;
  // Two equal scores put the vertex halfway between them, at -0.5.
  EXPECT_FLOAT_EQ(YMatchTestAccess::Vertex(m, 0.9f, 0.9f, 0.5f), -0.5f);
  // Flat or straight triples have no vertex: the centre stays.
  EXPECT_EQ(YMatchTestAccess::Vertex(m, 0.5f, 0.5f, 0.5f), 0.0f);
  // The curvature 0.4 - 2 * 0.5 + 0.6 is zero, so the offset stays 0 although the right neighbour
  // scores higher.
  EXPECT_EQ(YMatchTestAccess::Vertex(m, 0.4f, 0.5f, 0.6f), 0.0f);
  std::vector<float> flat(9, 0.7f);
  float t[2];
  const float s = YMatchTestAccess::Interpolate(m, flat, 2, t);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 0.0f);
  // With no offset in either dimension, the score is that of the centre.
  EXPECT_FLOAT_EQ(s, 0.7f);
}

}  // namespace
