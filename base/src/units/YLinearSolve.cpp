/*
 * Solves small dense linear systems in place on column-ordered float matrices. The 2x2 and 3x3
 * solvers work with determinants in double precision and only read the matrix, while the general
 * ones overwrite both matrix and right-hand side. LU comes in two stages: DecomposeLU leaves the
 * factors and the row exchanges, and BackSubstituteLU needs both, so one decomposition can serve
 * several right-hand sides. Failures go through YSetError and are returned.
 */
#include "YLinearSolve.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace lumarix {
namespace {

constexpr Y_ERRORS kSingular = 1050;
constexpr Y_ERRORS kNoTemporaryMemory = 1301;

// Element (r, c) of a column-ordered matrix with leading dimension `stride`.
struct ColumnMatrix {
  float* p;
  std::ptrdiff_t stride;
  float& operator()(int r, int c) const { return p[r + c * stride]; }
};
struct ConstColumnMatrix {
  const float* p;
  std::ptrdiff_t stride;
  float operator()(int r, int c) const { return p[r + c * stride]; }
};

// A work array for one call: on the stack for the small orders every caller
// uses, on the heap beyond; `ok()` is false when the heap refused.
template <class T>
class WorkArray {
 public:
  explicit WorkArray(int n) {
    // Heap elements start uninitialised, unlike the inline ones, so callers must write an element
    // before reading it.
    if (n > kInline) heap_ = new (std::nothrow) T[static_cast<std::size_t>(n)];
    data_ = n > kInline ? heap_ : inline_;
  }
  ~WorkArray() { delete[] heap_; }
  // Copying is barred because data_ may point into the object's own inline_ array.
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  bool ok() const { return data_ != nullptr; }
  T& operator[](int i) { return data_[i]; }

 private:
  static constexpr int kInline = 16;
  T inline_[kInline]{};
  T* heap_ = nullptr;
  T* data_ = nullptr;
};

// Square root of a float computed in double precision.
float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float AbsF(float x) { return x >= 0.0f ? x : -x; }
// The first when it is greater, otherwise the second (ties and NaN: second).
float MaxF(float a, float b) { return a > b ? a : b; }

double Det3(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
            double a22) {
  return a00 * a11 * a22 + a01 * a12 * a20 + a02 * a10 * a21 - a20 * a11 * a02 - a21 * a12 * a00 - a22 * a10 * a01;
}

}  // namespace

Y_ERRORS SolveCramer2x2(const float* m, int stride, float* b) {
  ConstColumnMatrix a{m, stride};
  // Widening first keeps each product of two floats exact. With rows (2, 1) and (1, 3) and b = (3,
  // 5), d is 5 and the solution is (0.8, 1.4).
  const double d = static_cast<double>(a(0, 0)) * a(1, 1) - static_cast<double>(a(0, 1)) * a(1, 0);
  if (!(d < 0.0 || d > 0.0)) return YSetError(kSingular);  // zero or not a number
  const double b0 = b[0], b1 = b[1];
  const double x0 = (b0 * a(1, 1) - a(0, 1) * b1) / d;
  const double x1 = (a(0, 0) * b1 - a(1, 0) * b0) / d;
  b[0] = static_cast<float>(x0);
  b[1] = static_cast<float>(x1);
  return 0;
}

Y_ERRORS SolveCramer3x3(const float* m, int stride, float* b) {
  ConstColumnMatrix a{m, stride};
  const double a00 = a(0, 0), a01 = a(0, 1), a02 = a(0, 2);
  const double a10 = a(1, 0), a11 = a(1, 1), a12 = a(1, 2);
  const double a20 = a(2, 0), a21 = a(2, 1), a22 = a(2, 2);
  const double d = Det3(a00, a01, a02, a10, a11, a12, a20, a21, a22);
  if (!(d < 0.0 || d > 0.0)) return YSetError(kSingular);  // zero or not a number
  const double b0 = b[0], b1 = b[1], b2 = b[2];
  // Each numerator is the determinant with one column replaced by the right-hand side.
  const double n0 = Det3(b0, a01, a02, b1, a11, a12, b2, a21, a22);
  const double n1 = Det3(a00, b0, a02, a10, b1, a12, a20, b2, a22);
  const double n2 = Det3(a00, a01, b0, a10, a11, b1, a20, a21, b2);
  b[0] = static_cast<float>(n0 / d);
  b[1] = static_cast<float>(n1 / d);
  b[2] = static_cast<float>(n2 / d);
  return 0;
}

// Gauss-Jordan elimination with full pivoting: on success b holds the solution and m its own
// inverse. A singular matrix is noticed only when no pivot is left, by which time m and b may
// already be altered.
Y_ERRORS SolveGaussJordan(float* m, int stride, float* b, int n) {
  if (n <= 0) return 0;
  WorkArray<int> pivotRow(n), pivotCol(n), used(n);
  if (!pivotRow.ok() || !pivotCol.ok() || !used.ok()) return YSetError(kNoTemporaryMemory);
  ColumnMatrix a{m, stride};
  for (int j = 0; j < n; ++j) used[j] = 0;
  for (int step = 0; step < n; ++step) {
    float best = 0.0f;
    int row = -1, col = -1;
    for (int j = 0; j < n; ++j) {
      // One flag serves for row and column alike, because the exchange below puts every pivot on
      // the diagonal.
      if (used[j] == 1) continue;
      for (int k = 0; k < n; ++k) {
        if (used[k] != 0) continue;
        const float v = AbsF(a(j, k));
        if (v > best) {
          best = v;
          row = j;
          col = k;
        }
      }
    }
    // No entry beat 0, so the remaining ones are all zero or NaN.
    if (row < 0) return YSetError(kSingular);
    ++used[col];
    pivotRow[step] = row;
    pivotCol[step] = col;
    if (row != col) {
      for (int c = 0; c < n; ++c) std::swap(a(row, c), a(col, c));
      std::swap(b[row], b[col]);
    }
    const int p = col;
    const float q = 1.0f / a(p, p);
    // Storing 1 before scaling lets this column build up the inverse in place of the eliminated
    // entries.
    a(p, p) = 1.0f;
    for (int c = 0; c < n; ++c) a(p, c) *= q;
    b[p] *= q;
    for (int l = 0; l < n; ++l) {
      if (l == p) continue;
      const float f = a(l, p);
      a(l, p) = 0.0f;
      for (int c = 0; c < n; ++c) a(l, c) -= a(p, c) * f;
      b[l] -= b[p] * f;
    }
  }
  // Row exchanges during elimination appear as column exchanges in the inverse, undone here in
  // reverse order. The solution in b needs no such step.
  for (int step = n - 1; step >= 0; --step) {
    if (pivotRow[step] == pivotCol[step]) continue;
    for (int r = 0; r < n; ++r) std::swap(a(r, pivotRow[step]), a(r, pivotCol[step]));
  }
  return 0;
}

// Crout's method: U ends up on and above the diagonal, L below it with an implied unit diagonal.
// index[j] is the row exchanged with row j at step j, and sign turns with each real exchange, as a
// determinant needs.
Y_ERRORS DecomposeLU(float* m, int stride, int n, int* index, int* sign) {
  if (n <= 0) {
    if (sign) *sign = 1;
    return 0;
  }
  WorkArray<float> scale(n);
  if (!scale.ok()) return YSetError(kNoTemporaryMemory);
  ColumnMatrix a{m, stride};
  // The sign starts at +1 even when the decomposition then fails.
  int parity = 1;
  if (sign) *sign = parity;
  // Row scales first: a zero row is refused before the matrix is touched.
  for (int i = 0; i < n; ++i) {
    float big = 0.0f;
    for (int c = 0; c < n; ++c) big = MaxF(AbsF(a(i, c)), big);
    if (!(big != 0.0f)) return YSetError(kSingular);
    scale[i] = 1.0f / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float s = a(i, j);
      for (int k = 0; k < i; ++k) s -= a(i, k) * a(k, j);
      a(i, j) = s;
    }
    float best = 0.0f;
    int pivot = -1;
    for (int i = j; i < n; ++i) {
      float s = a(i, j);
      for (int k = 0; k < j; ++k) s -= a(i, k) * a(k, j);
      a(i, j) = s;
      // Pivots are compared relative to their row's largest entry: of rows (10, 1000) and (1, 1)
      // the second wins, 1 against 0.01.
      const float merit = scale[i] * AbsF(s);
      if (merit > best) {
        best = merit;
        pivot = i;
      }
    }
    if (pivot < 0) return YSetError(kSingular);
    if (pivot != j) {
      for (int c = 0; c < n; ++c) std::swap(a(pivot, c), a(j, c));
      // The scales must follow their rows, since later columns look them up by current position.
      std::swap(scale[pivot], scale[j]);
      parity = -parity;
    }
    index[j] = pivot;
    if (j < n - 1) {
      const float q = 1.0f / a(j, j);
      for (int i = j + 1; i < n; ++i) a(i, j) *= q;
    }
  }
  if (sign) *sign = parity;
  return 0;
}

// Replays the exchanges while substituting forward through L, then solves U from the last row up.
// Leading zeros of the right-hand side are skipped until `first` is set.
void BackSubstituteLU(const float* m, int stride, float* b, int n, const int* index) {
  ConstColumnMatrix a{m, stride};
  int first = n;  // first non-zero entry of the permuted right-hand side
  for (int i = 0; i < n; ++i) {
    const int p = index[i];
    float s = b[p];
    b[p] = b[i];
    if (first < n) {
      for (int k = first; k < i; ++k) s -= a(i, k) * b[k];
    } else if (s != 0.0f) {
      first = i;
    }
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    float s = b[i];
    for (int k = i + 1; k < n; ++k) s -= a(i, k) * b[k];
    b[i] = s / a(i, i);
  }
}

Y_ERRORS SolveLU(float* a, int stride, float* v, int n) {
  if (n <= 0) return 0;
  WorkArray<int> index(n);
  if (!index.ok()) return YSetError(kNoTemporaryMemory);
  int sign = 1;
  const Y_ERRORS rc = DecomposeLU(a, stride, n, &index[0], &sign);
  if (rc != 0) return rc;
  BackSubstituteLU(a, stride, v, n, &index[0]);
  return 0;
}

// Needs a symmetric positive definite matrix. Only the diagonal and upper triangle are read as
// input; L goes below the diagonal and its diagonal into diag, so the input part survives.
Y_ERRORS SolveCholesky(float* m, int stride, float* b, int n) {
  if (n <= 0) return 0;
  WorkArray<float> diag(n);
  if (!diag.ok()) return YSetError(kNoTemporaryMemory);
  ColumnMatrix a{m, stride};
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      float s = a(i, j);
      for (int k = i - 1; k >= 0; --k) s -= a(i, k) * a(j, k);
      if (j == i) {
        // A pivot that is not positive, or is NaN, ends the call before b is touched.
        if (!(s > 0.0f)) return YSetError(kSingular);
        diag[i] = SqrtF(s);
      } else {
        a(j, i) = s / diag[i];
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    float s = b[i];
    for (int k = i - 1; k >= 0; --k) s -= a(i, k) * b[k];
    b[i] = s / diag[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    float s = b[i];
    // Reads L down its column, which is the transposed factor.
    for (int k = i + 1; k < n; ++k) s -= a(k, i) * b[k];
    b[i] = s / diag[i];
  }
  return 0;
}

}  // namespace lumarix
