// Plain workers of the radix-2 transform and the choice of vector bodies.
#include "fourier/FftRows.h"

#include <cmath>

#include "core/Simd.h"

namespace lumarix::imaging {

// Builds the twiddle table and runs the radix-2 butterflies in place, along one sequence or across
// a pair of rows, with vector bodies chosen by the active level. PlainFft needs bit-reversed input
// and the table built for the same n. The FftLanes without arguments tells how many sequences to
// interleave for the other one; both read the active level, so it must not change in between.
std::vector<YComplex64> TwiddleTable(int n) {
  std::vector<YComplex64> table(n > 1 ? static_cast<std::size_t>(n - 1) : 0);
  const float pi = 3.14159265358979f;
  for (int m = 1; m < n; m <<= 1) {
    // (cos, sin) of (j + 1) theta from those of j theta.
    const float theta = -pi / static_cast<float>(m);
    const float half = std::sin(0.5f * theta);
    // wpr is cos(theta) - 1, written this way to keep its digits when theta is small.
    const float wpr = -2.0f * half * half, wpi = std::sin(theta);
    float c = 1.0f, s = 0.0f;
    for (int j = 0; j < m; ++j) {
      // The earlier stages fill m - 1 entries, so m = 4 takes 3..6.
      table[static_cast<std::size_t>(m - 1 + j)] = {c, s};
      // Held apart because the sine update still needs the old c.
      const float next = c + c * wpr - s * wpi;
      s = s + s * wpr + c * wpi;
      c = next;
    }
  }
  return table;
}

void PlainFft(YComplex64* x, int n, const YComplex64* twiddles) {
  for (int m = 1; m < n; m <<= 1) {
    const YComplex64* t = twiddles + (m - 1);
    for (int j = 0; j < m; ++j) {
      const float wr = t[j].re, wi = t[j].im;
      // With n = 8, m = 2 and j = 1, k takes 1 and 5, pairing 1 with 3 and 5 with 7.
      for (int k = j; k < n; k += 2 * m) {
        const YComplex64 b = x[k + m];
        const float ar = wr * b.re - wi * b.im, ai = wr * b.im + wi * b.re;
        // Written before x[k], whose old value it needs.
        x[k + m] = {x[k].re - ar, x[k].im - ai};
        x[k] = {x[k].re + ar, x[k].im + ai};
      }
    }
  }
}

int FftLanes() {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: return 8;
    case core::simd::Level::kSse2: return 4;
    default: return 0;
  }
}

void FftLanes(float* re, float* im, int n, const YComplex64* twiddles) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: simd_avx2::FftLanes8(re, im, n, twiddles); break;
    case core::simd::Level::kSse2: simd_sse2::FftLanes4(re, im, n, twiddles); break;
    default: break;
  }
}

void PlainRowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count) {
  for (int i = 0; i < count; ++i) {
    const YComplex64 b = bottom[i];
    const float ar = w.re * b.re - w.im * b.im, ai = w.re * b.im + w.im * b.re;
    bottom[i] = {top[i].re - ar, top[i].im - ai};
    top[i] = {top[i].re + ar, top[i].im + ai};
  }
}

void RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count) {
  int done = 0;
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2:
      done = simd_avx2::RowButterflies(top, bottom, w, count);
      // SSE2 takes a pair the AVX2 steps left: a count of 7 splits into 4, 2 and 1 plain.
      done += simd_sse2::RowButterflies(top + done, bottom + done, w, count - done);
      break;
    case core::simd::Level::kSse2: done = simd_sse2::RowButterflies(top, bottom, w, count); break;
    default: break;
  }
  PlainRowButterflies(top + done, bottom + done, w, count - done);
}

}  // namespace lumarix::imaging
