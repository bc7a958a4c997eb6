// SSE2 body of the grey threshold mapping: sixteen pixels per step (after
// the AVX2 body where the processor has it).
#include <emmintrin.h>

#include "Cpu.h"
#include "common/PointOps_internal.h"

namespace lumarix::img {

namespace {
int avx2Allowed = 1;
}  // namespace

bool HasAvx2() {
  return platform::CpuHasAvx2() && avx2Allowed;
}

void AllowAvx2(int allowed) { avx2Allowed = allowed != 0; }

static int ThresholdRowSimd16(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                              unsigned char high);

int ThresholdRowSimd(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                     unsigned char high, bool stream) {
  if (HasAvx2()) {
    const int done = ThresholdRowAvx2(s, d, n, threshold, low, high, stream);
    s += done;
    d += done;
    n -= done;
    return done + ThresholdRowSimd16(s, d, n, threshold, low, high);
  }
  return ThresholdRowSimd16(s, d, n, threshold, low, high);
}

static int ThresholdRowSimd16(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                              unsigned char high) {
  if (threshold > 255) {
    // Nothing reaches a threshold of 256: the low value everywhere.
    const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
    int i = 0;
    for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), lo);
    return i;
  }
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
  const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
  const bool plainMask = low == 0 && high == 255;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // v >= t (unsigned) exactly when max(v, t) == v.
    const __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(v, t), v);
    const __m128i out = plainMask ? ge : _mm_or_si128(_mm_and_si128(ge, hi), _mm_andnot_si128(ge, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  return i;
}

}  // namespace lumarix::img
