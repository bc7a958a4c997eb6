// AVX2 bodies of the radix-2 transform.
#include <immintrin.h>

#include "fourier/FftRows.h"

namespace lumarix::imaging {
namespace {

#include "fourier/FftRowsImpl.h"

// Supplies the eight-lane float operations with which the shared transform templates are
// instantiated for AVX2; the functions below only forward to them.
struct Avx2 {
  static constexpr int kLanes = 8;
  using V = __m256;
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V Set1(float f) { return _mm256_set1_ps(f); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  // Kept apart from Add and Sub, not fused, so that each product is rounded as in the plain
  // worker.
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  // Swaps neighbours: r0 i0 r1 i1 becomes i0 r0 i1 r1.
  static V SwapPairs(V v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
  // As an Xor mask this negates the even lanes only.
  static V SignPairs() { return _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f); }
};

}  // namespace

namespace simd_avx2 {
void FftLanes8(float* re, float* im, int n, const YComplex64* twiddles) { FftLanesBody<Avx2>(re, im, n, twiddles); }
int RowButterflies(YComplex64* top, YComplex64* bottom, YComplex64 w, int count) {
  return RowButterfliesBody<Avx2>(top, bottom, w, count);
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
