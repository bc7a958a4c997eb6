// Small dense linear-system solvers on single-precision matrices, shared by
// the colour, image-processing and analysis libraries.
//
// Storage: a square matrix of order n is held in column order with a
// leading dimension `stride` (stride >= n): the element of row r and column
// c lies at a[r + c * stride], so an n x n system may sit in the top-left
// corner of a larger array. A right-hand side is an array of n floats that
// a successful solve overwrites with the solution x of A x = b.
//
// Failures go through the process-wide error code only: 1050 (singular
// matrix) or 1301 (a work array could not be allocated; nothing is changed
// then). The solvers never clear the code and never trace; each returns the
// code it set, or 0 when it set none. An order of 0 (or below) does nothing.
#pragma once
#include "YError.h"

namespace lumarix {

// Cramer's rule on the 2x2 / 3x3 matrix, determinant and numerators in
// double precision. The matrix is never changed, so one fill serves several
// right-hand sides; on a zero (or not-a-number) determinant the vector is
// left unchanged.
Y_ERRORS SolveCramer2x2(const float* a, int stride, float* b);
Y_ERRORS SolveCramer3x3(const float* a, int stride, float* b);
inline Y_ERRORS SolveCramer3x3(const float* m, float* v) { return SolveCramer3x3(m, 3, v); }

// Gauss-Jordan elimination with full pivoting: b := solution, a := inverse.
// After a singular matrix both hold intermediate values.
Y_ERRORS SolveGaussJordan(float* a, int stride, float* b, int n);

// Crout LU decomposition with implicit (row-scaled) partial pivoting, in
// place: the unit lower factor below the diagonal, the upper factor on and
// above it. index[j] receives the row exchanged with row j at step j; *sign
// (may be null) +1 or -1 by the parity of the exchanges.
Y_ERRORS DecomposeLU(float* a, int stride, int n, int* index, int* sign);
// Forward and back substitution with the factors and exchanges above.
void BackSubstituteLU(const float* a, int stride, float* b, int n, const int* index);
// Both steps: b := solution, a := its LU factors. When the decomposition
// fails the vector keeps its values and the matrix holds partial factors.
Y_ERRORS SolveLU(float* a, int stride, float* v, int n);

// Cholesky solve of a symmetric positive-definite system: reads only the
// upper triangle with the diagonal and leaves it unchanged; writes the
// factor's strict lower part below the diagonal. 1050 when a diagonal sum
// is not greater than zero; the vector then keeps its values.
Y_ERRORS SolveCholesky(float* a, int stride, float* b, int n);

}  // namespace lumarix
