// Workers of the radix-2 transform. One table of twiddles serves every
// stage of one length: for half-size m = 1, 2, 4 ... n / 2 the entries
// m - 1 .. 2m - 2 hold exp(-i pi j / m), j = 0 .. m - 1, built by the
// recurrence of the transform. Every body does, per element, the same
// single-precision operations in the same order as the plain worker:
//   a = w X[k + m];  X[k + m] = X[k] - a;  X[k] = X[k] + a
// with a = (wr xr - wi xi, wr xi + wi xr), so all levels agree bit for bit.
#pragma once
#include <vector>

#include "YTypes.h"

namespace lumarix::imaging {

// The twiddle table of a power-of-two length n (n - 1 entries).
std::vector<YComplex64> TwiddleTable(int n);

// The butterflies of all stages over one sequence in bit-reversed order.
void PlainFft(YComplex64* x, int n, const YComplex64* twiddles);

// The same over `lanes` sequences held side by side: element k of sequence
// l is re[k * lanes + l], im[k * lanes + l]. Returns the lanes it handles
// per call (0 at the plain level); the caller then gives it that many
// sequences at a time.
int FftLanes();
void FftLanes(float* re, float* im, int n, const YComplex64* twiddles);

// The column stages: X[k + m][i] combined with X[k][i] for i < count, for
// one pair of rows (top = k, bottom = k + m) and one twiddle.
void RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count);
void PlainRowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count);

namespace simd_sse2 {
// Four sequences side by side.
void FftLanes4(float* re, float* im, int n, const YComplex64* twiddles);
// Returns how many elements it combined (whole steps of two).
int RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count);
}  // namespace simd_sse2
namespace simd_avx2 {
// Eight sequences side by side.
void FftLanes8(float* re, float* im, int n, const YComplex64* twiddles);
// Whole steps of four elements.
int RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
