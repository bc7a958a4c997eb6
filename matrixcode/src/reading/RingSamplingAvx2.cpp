// AVX2 body of the ring positions: four points a step through the
// projective map (in double precision, then rounded to single as the plain
// worker does), eight through the blend of the corners. No fused
// multiply-adds: each product is rounded before its sum, as in the plain
// worker.
#include <immintrin.h>

#include "reading/RingSampling.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// x >= 0 ? (x < w - 1 ? (int)x : w - 1) : 0, NaN giving 0.
inline __m128i Clamp4(__m128 x, __m128 top, __m128i topI) {
  const __m128i t = _mm_cvttps_epi32(x);
  const __m128 below = _mm_cmp_ps(x, top, _CMP_LT_OQ);
  const __m128 nonNegative = _mm_cmp_ps(x, _mm_setzero_ps(), _CMP_GE_OQ);
  const __m128i inside = _mm_blendv_epi8(topI, t, _mm_castps_si128(below));
  return _mm_and_si128(inside, _mm_castps_si128(nonNegative));
}

inline __m256i Clamp8(__m256 x, __m256 top, __m256i topI) {
  const __m256i t = _mm256_cvttps_epi32(x);
  const __m256 below = _mm256_cmp_ps(x, top, _CMP_LT_OQ);
  const __m256 nonNegative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ);
  const __m256i inside = _mm256_blendv_epi8(topI, t, _mm256_castps_si256(below));
  return _mm256_and_si256(inside, _mm256_castps_si256(nonNegative));
}

}  // namespace

int RingPositions(const RingPoints& ring, const float (*c)[2], const double* k, int w, int h, std::int32_t* x,
                  std::int32_t* y) {
  const int n = ring.count;
  int i = 0;
  if (k != nullptr) {
    const __m256d a = _mm256_set1_pd(k[0]), b = _mm256_set1_pd(k[1]), cc = _mm256_set1_pd(k[2]);
    const __m256d d = _mm256_set1_pd(k[3]), e = _mm256_set1_pd(k[4]), f = _mm256_set1_pd(k[5]);
    const __m256d g = _mm256_set1_pd(k[6]), hh = _mm256_set1_pd(k[7]), one = _mm256_set1_pd(1.0);
    const __m128 topX = _mm_set1_ps(static_cast<float>(w - 1)), topY = _mm_set1_ps(static_cast<float>(h - 1));
    const __m128i topXi = _mm_set1_epi32(w - 1), topYi = _mm_set1_epi32(h - 1);
    for (; i + 4 <= n; i += 4) {
      const __m256d u = _mm256_loadu_pd(&ring.u[i]), v = _mm256_loadu_pd(&ring.v[i]);
      const __m256d den = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, u), _mm256_mul_pd(hh, v)), one);
      const __m256d px = _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, u), _mm256_mul_pd(b, v)), cc), den);
      const __m256d py = _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d, u), _mm256_mul_pd(e, v)), f), den);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), Clamp4(_mm256_cvtpd_ps(px), topX, topXi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), Clamp4(_mm256_cvtpd_ps(py), topY, topYi));
    }
    return i;
  }
  const __m256 c0x = _mm256_set1_ps(c[0][0]), c1x = _mm256_set1_ps(c[1][0]), c2x = _mm256_set1_ps(c[2][0]),
               c3x = _mm256_set1_ps(c[3][0]);
  const __m256 c0y = _mm256_set1_ps(c[0][1]), c1y = _mm256_set1_ps(c[1][1]), c2y = _mm256_set1_ps(c[2][1]),
               c3y = _mm256_set1_ps(c[3][1]);
  const __m256 topX = _mm256_set1_ps(static_cast<float>(w - 1)), topY = _mm256_set1_ps(static_cast<float>(h - 1));
  const __m256i topXi = _mm256_set1_epi32(w - 1), topYi = _mm256_set1_epi32(h - 1);
  for (; i + 8 <= n; i += 8) {
    const __m256 w0 = _mm256_loadu_ps(&ring.w0[i]), w1 = _mm256_loadu_ps(&ring.w1[i]);
    const __m256 w2 = _mm256_loadu_ps(&ring.w2[i]), w3 = _mm256_loadu_ps(&ring.w3[i]);
    const __m256 fx = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, c0x), _mm256_mul_ps(w1, c1x)), _mm256_mul_ps(w2, c2x)),
        _mm256_mul_ps(w3, c3x));
    const __m256 fy = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, c0y), _mm256_mul_ps(w1, c1y)), _mm256_mul_ps(w2, c2y)),
        _mm256_mul_ps(w3, c3y));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i), Clamp8(fx, topX, topXi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), Clamp8(fy, topY, topYi));
  }
  return i;
}

}  // namespace lumarix::mxc::simd_avx2
