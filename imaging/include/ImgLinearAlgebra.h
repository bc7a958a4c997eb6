// Small dense linear-system solvers on single-precision matrices.
//
// A matrix of order N is held in column order with leading dimension n
// (n >= N): the element of row r and column c lies at index r + c * n, so a
// system may occupy the top-left corner of a larger array. Every solver
// overwrites the right-hand side with the solution. Failures only set the
// process-wide error code (1050 "Singular matrix", 1301 when a work array
// cannot be allocated); the solvers never clear it and never trace, so a
// caller clears it before the call and reads it after. N = 0 does nothing.
#pragma once
#include "YLinearSolve.h"

// Cramer's rule on the top-left 2x2 / 3x3 block; the matrix is not changed.
// On a singular matrix the vector is left unchanged.
void Cramer2x2(float* matrix, int n, float* vector);
void Cramer3x3(float* matrix, int n, float* vector);
// Gauss-Jordan with full pivoting: vector := solution, matrix := inverse.
void GaussJordanSolve(float* matrix, int n, float* vector, unsigned int N);
// vector := solution; matrix := its row-exchanged LU factors. After a
// singular matrix the vector keeps its values.
void LUSolve(float* matrix, int n, float* vector, unsigned int N);
// LU factors in place; index[j] = the row exchanged with row j at step j;
// sign = +1, negated at every exchange.
void LUDecompose(float* matrix, int n, unsigned int N, int* index, int& sign);
void LUBackSubstitute(float* matrix, int n, float* vector, unsigned int N, int* index);
// Symmetric positive-definite solve; reads the upper triangle and diagonal
// only, writes the factor below the diagonal.
void CholeskySolve(float* matrix, int n, float* vector, unsigned int N);
void SwapFloats(float* a, float* b);
// a when a > b, otherwise b (so b on ties and when either is not a number).
float Max(float a, float b);
