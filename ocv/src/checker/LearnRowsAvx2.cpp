// AVX2 bodies of the checker's learning rows: sixteen pixels a step for the
// sums and deviations, eight for the limits (four doubles a register).
#include <immintrin.h>

#include "checker/LearnRows.h"

namespace lumarix::ocv::simd_avx2 {
namespace {

__m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Q[0..15] = or += the sixteen 16-bit lanes of v widened.
void AddWide(unsigned int* Q, __m256i v, bool assign) {
  const __m256i a = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v));
  const __m256i b = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1));
  Store(Q, assign ? a : _mm256_add_epi32(Load(Q), a));
  Store(Q + 8, assign ? b : _mm256_add_epi32(Load(Q + 8), b));
}

// Doubles of four unsigned 32-bit lanes, exactly.
__m256d ToDouble(__m128i v) {
  const __m128i biased = _mm_xor_si128(v, _mm_set1_epi32(static_cast<int>(0x80000000u)));
  return _mm256_add_pd(_mm256_cvtepi32_pd(biased), _mm256_set1_pd(2147483648.0));
}

// S (+)= p and, with squares, Q (+)= p * p: assigned for the first sample.
template <bool kFirst>
int Sum(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i v = _mm256_cvtepu8_epi16(Load128(p + x));
    Store(S + x, kFirst ? v : _mm256_add_epi16(Load(S + x), v));
    if (squares) AddWide(Q + x, _mm256_mullo_epi16(v, v), kFirst);
  }
  _mm256_zeroupper();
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
  // p * N <= 255 * 257 fits an unsigned 16-bit lane, and so does S.
  const __m256i n = _mm256_set1_epi16(static_cast<short>(N));
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i a = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(Load128(p + x)), n);
    const __m256i s = Load(S + x);
    AddWide(Q + x, _mm256_or_si256(_mm256_subs_epu16(a, s), _mm256_subs_epu16(s, a)), first);
  }
  _mm256_zeroupper();
  return x;
}

int Limits(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int w, unsigned N,
           bool rms, float k) {
  const __m256 n = _mm256_set1_ps(static_cast<float>(N));
  const __m256d dn = _mm256_set1_pd(N), dk = _mm256_set1_pd(k), cap = _mm256_set1_pd(512.0), none = _mm256_setzero_pd();
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i s = _mm256_cvtepu16_epi32(Load128(S + x));
    const __m256i mean = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(s), n));
    const __m256i q = Load(Q + x);
    __m128i d[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i sh = half == 0 ? _mm256_castsi256_si128(s) : _mm256_extracti128_si256(s, 1);
      const __m128i qh = half == 0 ? _mm256_castsi256_si128(q) : _mm256_extracti128_si256(q, 1);
      __m256d v;
      if (rms) {
        // As the plain worker: Q taken as signed (exact below 2^31).
        const __m256d sd = _mm256_cvtepi32_pd(sh);
        v = _mm256_sub_pd(_mm256_mul_pd(dn, _mm256_cvtepi32_pd(qh)), _mm256_mul_pd(sd, sd));
        v = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_max_pd(v, none)), dk);
      } else {
        v = _mm256_mul_pd(ToDouble(qh), dk);
      }
      // min_pd answers its second operand for NaN, as the plain "v < 512 ? v : 512".
      d[half] = _mm256_cvttpd_epi32(_mm256_min_pd(v, cap));
    }
    const __m256i dd = _mm256_inserti128_si256(_mm256_castsi128_si256(d[0]), d[1], 1);
    const __m256i l = _mm256_sub_epi32(mean, dd), h = _mm256_add_epi32(mean, dd);
    const __m128i lw = _mm_packs_epi32(_mm256_castsi256_si128(l), _mm256_extracti128_si256(l, 1));
    const __m128i hw = _mm_packs_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(lo + x)), _mm_packus_epi16(lw, lw));
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(hi + x)), _mm_packus_epi16(hw, hw));
  }
  _mm256_zeroupper();
  return x;
}

}  // namespace lumarix::ocv::simd_avx2
