// SSE2 bodies of the radix-2 transform.
#include <emmintrin.h>

#include "fourier/FftRows.h"

namespace lumarix::imaging {
namespace {

#include "fourier/FftRowsImpl.h"

// Supplies the four-float register operations that the shared transform bodies are instantiated
// with. The two exported functions forward to those instantiations, and loads and stores accept
// unaligned addresses.
struct Sse2 {
  static constexpr int kLanes = 4;
  using V = __m128;
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V Set1(float f) { return _mm_set1_ps(f); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  static V SwapPairs(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  // After SwapPairs, wi * (xi, xr) becomes (-wi xi, wi xr), ready to add to wr * x.
  static V SignPairs() { return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f); }
};

}  // namespace

namespace simd_sse2 {
void FftLanes4(float* re, float* im, int n, const YComplex64* twiddles) { FftLanesBody<Sse2>(re, im, n, twiddles); }
// Two elements per step: count 5 returns 4, leaving the last one.
int RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count) {
  return RowButterfliesBody<Sse2>(top, bottom, w, count);
}
}  // namespace simd_sse2

}  // namespace lumarix::imaging
