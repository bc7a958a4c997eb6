// SSE2 bodies of the checker's learning rows: sixteen pixels a step for the
// sums, eight for the deviations and the limits (two doubles a register).
#include <emmintrin.h>

#include "checker/LearnRows.h"

namespace lumarix::ocv::simd_sse2 {
namespace {

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Q[0..7] = or += the eight 16-bit lanes of v widened.
void AddWide(unsigned int* Q, __m128i v, bool assign) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi16(v, zero), b = _mm_unpackhi_epi16(v, zero);
  Store(Q, assign ? a : _mm_add_epi32(Load(Q), a));
  Store(Q + 4, assign ? b : _mm_add_epi32(Load(Q + 4), b));
}

// Doubles of the unsigned 32-bit lanes 0-1 and 2-3 of v, exactly.
void ToDouble(__m128i v, __m128d& lo, __m128d& hi) {
  const __m128i biased = _mm_xor_si128(v, _mm_set1_epi32(static_cast<int>(0x80000000u)));
  const __m128d half = _mm_set1_pd(2147483648.0);
  lo = _mm_add_pd(_mm_cvtepi32_pd(biased), half);
  hi = _mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(biased, 8)), half);
}

// S (+)= p and, with squares, Q (+)= p * p: assigned for the first sample.
template <bool kFirst>
int Sum(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i v = Load(p + x);
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    Store(S + x, kFirst ? lo : _mm_add_epi16(Load(S + x), lo));
    Store(S + x + 8, kFirst ? hi : _mm_add_epi16(Load(S + x + 8), hi));
    if (squares) {
      AddWide(Q + x, _mm_mullo_epi16(lo, lo), kFirst);
      AddWide(Q + x + 8, _mm_mullo_epi16(hi, hi), kFirst);
    }
  }
  return x;
}

}  // namespace

int FirstSample(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  return Sum<true>(p, S, Q, w, squares);
}

int AddSample(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  return Sum<false>(p, S, Q, w, squares);
}

int AddDeviation(const unsigned char* p, const unsigned short* S, unsigned int* Q, int w, unsigned N, bool first) {
  const __m128i zero = _mm_setzero_si128();
  // p * N <= 255 * 257 fits an unsigned 16-bit lane, and so does S.
  const __m128i n = _mm_set1_epi16(static_cast<short>(N));
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m128i a = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(p + x))), zero), n);
    const __m128i s = Load(S + x);
    AddWide(Q + x, _mm_or_si128(_mm_subs_epu16(a, s), _mm_subs_epu16(s, a)), first);
  }
  return x;
}

int Limits(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int w, unsigned N,
           bool rms, float k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 n = _mm_set1_ps(static_cast<float>(N));
  const __m128d dn = _mm_set1_pd(N), dk = _mm_set1_pd(k), cap = _mm_set1_pd(512.0), none = _mm_setzero_pd();
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m128i s16 = Load(S + x);
    __m128i l[2], h[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i s = half == 0 ? _mm_unpacklo_epi16(s16, zero) : _mm_unpackhi_epi16(s16, zero);
      const __m128i mean = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s), n));
      const __m128i q = Load(Q + x + 4 * half);
      __m128d v0, v1;
      if (rms) {
        // As the plain worker: Q taken as signed (exact below 2^31).
        const __m128d s0 = _mm_cvtepi32_pd(s), s1 = _mm_cvtepi32_pd(_mm_srli_si128(s, 8));
        v0 = _mm_sub_pd(_mm_mul_pd(dn, _mm_cvtepi32_pd(q)), _mm_mul_pd(s0, s0));
        v1 = _mm_sub_pd(_mm_mul_pd(dn, _mm_cvtepi32_pd(_mm_srli_si128(q, 8))), _mm_mul_pd(s1, s1));
        v0 = _mm_mul_pd(_mm_sqrt_pd(_mm_max_pd(v0, none)), dk);
        v1 = _mm_mul_pd(_mm_sqrt_pd(_mm_max_pd(v1, none)), dk);
      } else {
        ToDouble(q, v0, v1);
        v0 = _mm_mul_pd(v0, dk);
        v1 = _mm_mul_pd(v1, dk);
      }
      // min_pd answers its second operand for NaN, as the plain "v < 512 ? v : 512".
      const __m128i d =
          _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(v0, cap)), _mm_cvttpd_epi32(_mm_min_pd(v1, cap)));
      l[half] = _mm_sub_epi32(mean, d);
      h[half] = _mm_add_epi32(mean, d);
    }
    const __m128i lw = _mm_packs_epi32(l[0], l[1]), hw = _mm_packs_epi32(h[0], h[1]);
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(lo + x)), _mm_packus_epi16(lw, lw));
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(hi + x)), _mm_packus_epi16(hw, hw));
  }
  return x;
}

}  // namespace lumarix::ocv::simd_sse2
