/*
 * Gives the linear solvers global entry points that take the order as unsigned and pass the work
 * to the lumarix functions, which take int. The general-order entries test the range before the
 * cast, so an order above INT_MAX never reaches a solver as a negative number. Two small float
 * helpers, a swap and a maximum, stand on their own.
 */
#include "ImgLinearAlgebra.h"

#include <climits>

namespace {
// Orders beyond int range could never get their work arrays.
bool OrderFits(unsigned int N) {
  if (N <= static_cast<unsigned int>(INT_MAX)) return true;
  YSetError(1301);
  return false;
}
}  // namespace

void Cramer2x2(float* matrix, int n, float* vector) { lumarix::SolveCramer2x2(matrix, n, vector); }

void Cramer3x3(float* matrix, int n, float* vector) { lumarix::SolveCramer3x3(matrix, n, vector); }

void GaussJordanSolve(float* matrix, int n, float* vector, unsigned int N) {
  if (OrderFits(N)) lumarix::SolveGaussJordan(matrix, n, vector, static_cast<int>(N));
}

void LUSolve(float* matrix, int n, float* vector, unsigned int N) {
  if (OrderFits(N)) lumarix::SolveLU(matrix, n, vector, static_cast<int>(N));
}

// When the order is refused, index and sign are left as the caller set them.
void LUDecompose(float* matrix, int n, unsigned int N, int* index, int& sign) {
  if (OrderFits(N)) lumarix::DecomposeLU(matrix, n, static_cast<int>(N), index, &sign);
}

void LUBackSubstitute(float* matrix, int n, float* vector, unsigned int N, int* index) {
  if (N <= static_cast<unsigned int>(INT_MAX)) lumarix::BackSubstituteLU(matrix, n, vector, static_cast<int>(N), index);
}

void CholeskySolve(float* matrix, int n, float* vector, unsigned int N) {
  if (OrderFits(N)) lumarix::SolveCholesky(matrix, n, vector, static_cast<int>(N));
}

void SwapFloats(float* a, float* b) {
  const float t = *a;
  *a = *b;
  *b = t;
}

float Max(float a, float b) { return a > b ? a : b; }
