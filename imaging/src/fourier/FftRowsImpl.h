// The vector bodies of the transform, written once over a register
// description R of R::kLanes floats:
//   R::V, R::Load(p), R::Store(p, v), R::Set1(f), R::Add, R::Sub, R::Mul
//   R::SwapPairs(v)   (a, b, c, d ...) -> (b, a, d, c ...)
//   R::SignPairs()    (-0.0f, 0.0f ...) XOR mask that negates even lanes
//   R::Xor(a, b)
// Included only by the per-instruction-set files, inside an unnamed namespace.
#pragma once
#include "YTypes.h"

template <class R>
void FftLanesBody(float* re, float* im, int n, const YComplex64* tw) {
  constexpr int L = R::kLanes;
  for (int m = 1; m < n; m <<= 1) {
    const YComplex64* t = tw + (m - 1);
    for (int j = 0; j < m; ++j) {
      const typename R::V wr = R::Set1(t[j].re), wi = R::Set1(t[j].im);
      for (int k = j; k < n; k += 2 * m) {
        float *ar = re + k * L, *ai = im + k * L, *br = re + (k + m) * L, *bi = im + (k + m) * L;
        const typename R::V xr = R::Load(br), xi = R::Load(bi);
        const typename R::V tr = R::Sub(R::Mul(wr, xr), R::Mul(wi, xi));
        const typename R::V ti = R::Add(R::Mul(wr, xi), R::Mul(wi, xr));
        const typename R::V yr = R::Load(ar), yi = R::Load(ai);
        R::Store(br, R::Sub(yr, tr));
        R::Store(bi, R::Sub(yi, ti));
        R::Store(ar, R::Add(yr, tr));
        R::Store(ai, R::Add(yi, ti));
      }
    }
  }
}

// Interleaved complex rows: R::kLanes / 2 elements per register.
template <class R>
int RowButterfliesBody(YComplex64* top, YComplex64* bottom, YComplex64 w, int count) {
  constexpr int kStep = R::kLanes / 2;
  const typename R::V wr = R::Set1(w.re), wi = R::Set1(w.im), sign = R::SignPairs();
  int i = 0;
  for (; i + kStep <= count; i += kStep) {
    float* a = reinterpret_cast<float*>(top + i);
    float* b = reinterpret_cast<float*>(bottom + i);
    const typename R::V x = R::Load(b);
    // (wr xr - wi xi, wr xi + wi xr): wi times the swapped pair, the even
    // lane negated (a - b is a + (-b) exactly).
    const typename R::V t = R::Add(R::Mul(wr, x), R::Xor(R::Mul(wi, R::SwapPairs(x)), sign));
    const typename R::V y = R::Load(a);
    R::Store(b, R::Sub(y, t));
    R::Store(a, R::Add(y, t));
  }
  return i;
}
