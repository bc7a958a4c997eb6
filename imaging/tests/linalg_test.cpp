#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "YImage.h"

namespace {

// Column-ordered element (r, c) with leading dimension n.
float& At(std::vector<float>& a, int n, int r, int c) { return a[r + c * n]; }

std::vector<float> RandomMatrix(int order, int n, unsigned seed, bool dominant) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(static_cast<size_t>(n) * n, 777.0f);  // sentinel outside the corner
  for (int r = 0; r < order; ++r)
    for (int c = 0; c < order; ++c) At(a, n, r, c) = u(rng) + (dominant && r == c ? order : 0.0f);
  return a;
}

std::vector<float> MatVec(std::vector<float>& a, int n, int order, const std::vector<float>& x) {
  std::vector<float> b(order, 0.0f);
  for (int r = 0; r < order; ++r) {
    double s = 0;
    for (int c = 0; c < order; ++c) s += static_cast<double>(At(a, n, r, c)) * x[c];
    b[r] = static_cast<float>(s);
  }
  return b;
}

// A general solver under test: (matrix, leading dimension, vector, order).
using Solver = void (*)(float*, int, float*, unsigned);
void Cramer3(float* a, int n, float* b, unsigned) { Cramer3x3(a, n, b); }
void Cramer2(float* a, int n, float* b, unsigned) { Cramer2x2(a, n, b); }

struct SolverCase {
  const char* name;
  Solver solve;
  int order;
  int n;
  bool symmetric;
};

TEST(LinearSolvers, SolveWellConditionedSystemsInACorner) {
  const SolverCase cases[] = {
      {"Cramer2x2", Cramer2, 2, 2, false},
      {"Cramer3x3", Cramer3, 3, 3, false},
      {"Cramer3x3 n=5", Cramer3, 3, 5, false},
      {"GaussJordan 5", GaussJordanSolve, 5, 5, false},
      {"GaussJordan 6 in 9", GaussJordanSolve, 6, 9, false},
      {"LU 4", LUSolve, 4, 4, false},
      {"LU 7 in 8", LUSolve, 7, 8, false},
      {"LU 20", LUSolve, 20, 20, false},
      {"Cholesky 6 in 8", CholeskySolve, 6, 8, true},
      {"Cholesky 8", CholeskySolve, 8, 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a = RandomMatrix(c.order, c.n, 11u + c.order, true);
    if (c.symmetric)
      for (int r = 0; r < c.order; ++r)
        for (int k = 0; k < r; ++k) At(a, c.n, r, k) = At(a, c.n, k, r);
    std::vector<float> x(c.order);
    for (int i = 0; i < c.order; ++i) x[i] = 0.5f * i - 1.0f;
    std::vector<float> b = MatVec(a, c.n, c.order, x);
    std::vector<float> copy = a;
    YOk();
    c.solve(a.data(), c.n, b.data(), static_cast<unsigned>(c.order));
    EXPECT_EQ(YGetError(), 0);
    for (int i = 0; i < c.order; ++i) EXPECT_NEAR(b[i], x[i], 1e-4f) << i;
    // Nothing outside the top-left corner is touched.
    for (int r = 0; r < c.n; ++r)
      for (int k = 0; k < c.n; ++k)
        if (r >= c.order || k >= c.order) {
          EXPECT_EQ(At(a, c.n, r, k), At(copy, c.n, r, k));
        }
  }
}

TEST(LinearSolvers, CramerKeepsTheMatrixSoOneFillServesTwoRightHandSides) {
  // Rows (x, y, 1) of three pivot points; right-hand sides x' and y'.
  std::vector<float> a = {0, 10, 0, 0, 0, 10, 1, 1, 1};  // column order
  const std::vector<float> copy = a;
  float bx[3] = {5, 25, 5}, by[3] = {7, 7, 27};
  YOk();
  Cramer3x3(a.data(), 3, bx);
  Cramer3x3(a.data(), 3, by);
  EXPECT_EQ(a, copy);
  EXPECT_FLOAT_EQ(bx[0], 2.0f);
  EXPECT_FLOAT_EQ(bx[1], 0.0f);
  EXPECT_FLOAT_EQ(bx[2], 5.0f);
  EXPECT_FLOAT_EQ(by[0], 0.0f);
  EXPECT_FLOAT_EQ(by[1], 2.0f);
  EXPECT_FLOAT_EQ(by[2], 7.0f);
  // The base library's form answers the same.
  float v[3] = {5, 25, 5};
  EXPECT_EQ(lumarix::SolveCramer3x3(a.data(), v), 0);
  EXPECT_FLOAT_EQ(v[0], 2.0f);
}

TEST(LinearSolvers, SingularSystemsRaise1050AndKeepTheVectorWhereDocumented) {
  struct Case {
    const char* name;
    Solver solve;
    int order;
    bool vectorKept;
  };
  const Case cases[] = {
      {"Cramer2x2", Cramer2, 2, true},      {"Cramer3x3 collinear", Cramer3, 3, true},   {"LU", LUSolve, 3, true},
      {"Cholesky", CholeskySolve, 3, true}, {"GaussJordan", GaussJordanSolve, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows (x, y, 1) of three collinear points (0,0), (1,1), (2,2) for the
    // 3x3 cases; two equal rows for the 2x2 case. Symmetric for Cholesky.
    std::vector<float> a =
        c.order == 2 ? std::vector<float>{1, 2, 2, 4} : std::vector<float>{0, 1, 2, 1, 2, 3, 2, 3, 4};
    float b[3] = {1.5f, -2.5f, 3.5f};
    YOk();
    c.solve(a.data(), c.order, b, static_cast<unsigned>(c.order));
    EXPECT_EQ(YGetError(), 1050);
    if (c.vectorKept) {
      EXPECT_EQ(b[0], 1.5f);
      EXPECT_EQ(b[1], -2.5f);
    }
  }
  // A not-a-number determinant counts as zero.
  std::vector<float> nan = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
  float b[3] = {1, 2, 3};
  YOk();
  Cramer3x3(nan.data(), 3, b);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(b[0], 1.0f);
}

TEST(LinearSolvers, BaseFormsReturnTheirCodeAndServeRefilledSystems) {
  // Three right-hand sides on a 4x4 system, the matrix filled again before
  // each solve because the LU solve overwrites it.
  const std::vector<float> model = RandomMatrix(4, 4, 99, true);
  for (int k = 0; k < 3; ++k) {
    std::vector<float> a = model;
    std::vector<float> x = {1.0f * k, 2.0f, -1.0f, 0.5f};
    std::vector<float> b = MatVec(a, 4, 4, x);
    YOk();
    EXPECT_EQ(lumarix::SolveLU(a.data(), 4, b.data(), 4), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-5f);
  }
  std::vector<float> zero(16, 0.0f);
  float v[4] = {1, 2, 3, 4};
  YOk();
  EXPECT_EQ(lumarix::SolveLU(zero.data(), 4, v, 4), 1050);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(v[3], 4.0f);
}

TEST(LinearSolvers, SolversNeverClearAnEarlierCode) {
  std::vector<float> a = {2, 0, 0, 2};
  float b[2] = {2, 4};
  YSetError(1403);
  Cramer2x2(a.data(), 2, b);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_FLOAT_EQ(b[1], 2.0f);
}

TEST(LinearSolvers, LUDecomposeRefusesAZeroRowBeforeChangingTheMatrix) {
  std::vector<float> a = {1, 0, 3, 2, 0, 1, 5, 0, 7};  // row 1 is zero
  const std::vector<float> copy = a;
  int index[3] = {-1, -1, -1};
  int sign = 0;
  YOk();
  LUDecompose(a.data(), 3, 3, index, sign);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(a, copy);
  EXPECT_EQ(sign, 1);  // set to +1 before the rows are examined
}

TEST(LinearSolvers, LUDecomposeRecordsExchangesAndSign) {
  // Row 1 has the larger scaled first column: one exchange.
  std::vector<float> a = {1, 4, 2, 3};  // rows (1, 2) and (4, 3)
  int index[2];
  int sign = 0;
  YOk();
  LUDecompose(a.data(), 2, 2, index, sign);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(sign, -1);
  float b[2] = {5, 10};  // x = (1, 2)
  LUBackSubstitute(a.data(), 2, b, 2, index);
  EXPECT_NEAR(b[0], 1.0f, 1e-6f);
  EXPECT_NEAR(b[1], 2.0f, 1e-6f);
}

TEST(LinearSolvers, GaussJordanLeavesTheInverse) {
  const int n = 5;
  std::vector<float> a = RandomMatrix(n, n, 3, true);
  const std::vector<float> original = a;
  std::vector<float> b(n, 1.0f);
  YOk();
  GaussJordanSolve(a.data(), n, b.data(), n);
  ASSERT_EQ(YGetError(), 0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += static_cast<double>(a[r + k * n]) * original[k + c * n];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
    }
  // The identity gives back the identity and b unchanged.
  std::vector<float> id = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float v[3] = {4, 5, 6};
  GaussJordanSolve(id.data(), 3, v, 3);
  EXPECT_EQ(id, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(v[2], 6.0f);
}

TEST(LinearSolvers, GaussJordanTakesTheFirstOfEqualPivots) {
  // Every magnitude equal: the first candidate (row 0, column 0) is taken,
  // so no exchange happens and the result is the plain inverse.
  std::vector<float> a = {1, 1, -1, 1};  // rows (1, -1) and (1, 1)
  float b[2] = {0, 2};
  YOk();
  GaussJordanSolve(a.data(), 2, b, 2);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(b[0], 1.0f);
  EXPECT_FLOAT_EQ(b[1], 1.0f);
  EXPECT_FLOAT_EQ(a[0], 0.5f);
  EXPECT_FLOAT_EQ(a[2], 0.5f);
}

TEST(LinearSolvers, CholeskyReadsOnlyTheUpperTriangle) {
  std::vector<float> a = {4, 999, 999, 2, 5, 999, 0, 1, 3};  // poisoned lower triangle
  const float upper[] = {a[0], a[3], a[4], a[6], a[7], a[8]};
  // x = (1, 1, 1): b = A x with A symmetric from the upper triangle.
  float b[3] = {6, 8, 4};
  YOk();
  CholeskySolve(a.data(), 3, b, 3);
  EXPECT_EQ(YGetError(), 0);
  for (float v : b) EXPECT_NEAR(v, 1.0f, 1e-6f);
  const float after[] = {a[0], a[3], a[4], a[6], a[7], a[8]};
  EXPECT_EQ(std::memcmp(upper, after, sizeof upper), 0);
  // A zero or negative diagonal sum is refused; the upper part is never written.
  std::vector<float> bad = {1, 0, 2, 1};  // rows (1, 2) and (2, 1): not positive definite
  float v[2] = {3, 4};
  YOk();
  CholeskySolve(bad.data(), 2, v, 2);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(bad[2], 2.0f);
  EXPECT_EQ(v[0], 3.0f);
}

TEST(LinearSolvers, OrderZeroDoesNothing) {
  float a[1] = {0};
  float b[1] = {9};
  YOk();
  GaussJordanSolve(a, 1, b, 0);
  LUSolve(a, 1, b, 0);
  CholeskySolve(a, 1, b, 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(b[0], 9.0f);
}

TEST(LinearSolvers, SmallHelpers) {
  float x = 1, y = 2;
  SwapFloats(&x, &y);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(Max(3.0f, 2.0f), 3.0f);
  EXPECT_EQ(Max(2.0f, 3.0f), 3.0f);
  EXPECT_EQ(Max(NAN, 4.0f), 4.0f);
  EXPECT_TRUE(std::isnan(Max(4.0f, NAN)));
}

}  // namespace
