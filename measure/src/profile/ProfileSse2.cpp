// SSE2 worker of the measuring engine: the scans pass over quiet samples
// eight at a time, comparing 16-bit samples with the band in one step.
#include <emmintrin.h>

#include "profile/ProfileEngine.h"

namespace lumarix::measure::simd_sse2 {
namespace {

// Two mask bits for each of s[0..8) below `low` or above `high`.
unsigned Outside(const std::int16_t* s, __m128i low, __m128i high) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(v, low), _mm_cmpgt_epi16(v, high))));
}

// From i in steps of `step`, by whole blocks of eight: the first sample
// outside [low, high], or where fewer than eight samples are left. The
// bounds are 64-bit so that thresholds near the ends of int stay exact.
[[gnu::always_inline]] inline int Pass(const std::int16_t* s, int i, int n, int step, long long low, long long high) {
  // Some 16-bit sample must be inside the band for a block to be passed.
  if (low > high || low > 32767 || high < -32768 || i < 0 || i >= n) return i;
  const __m128i lo = _mm_set1_epi16(static_cast<std::int16_t>(std::max(low, -32768LL)));
  const __m128i hi = _mm_set1_epi16(static_cast<std::int16_t>(std::min(high, 32767LL)));
  if (step > 0) {
    for (; i + 8 <= n; i += 8)
      if (const unsigned bits = Outside(s + i, lo, hi)) return i + __builtin_ctz(bits) / 2;
  } else {
    for (; i >= 7; i -= 8)
      if (const unsigned bits = Outside(s + i - 7, lo, hi)) return i - 7 + (31 - __builtin_clz(bits)) / 2;
  }
  return i;
}

// Below t: s <= t - 1; above -t: s >= 1 - t.
struct VectorSkip {
  static int Below(const std::int16_t* s, int i, int n, int step, int t) {
    return Pass(s, i, n, step, -32768, static_cast<long long>(t) - 1);
  }
  static int Above(const std::int16_t* s, int i, int n, int step, int t) {
    return Pass(s, i, n, step, 1 - static_cast<long long>(t), 32767);
  }
  static int Inside(const std::int16_t* s, int i, int n, int step, int t) {
    return Pass(s, i, n, step, 1 - static_cast<long long>(t), static_cast<long long>(t) - 1);
  }
};

}  // namespace

// Flattened: the scans and their passes inline in one body, as in the plain
// worker.
[[gnu::flatten]] short MeasureProfile(YMeasure& m, int start, int n, bool half, int& grayStep, float& x, float& y) {
  return YMeasureAccess::MeasureProfileWith<VectorSkip>(m, start, n, half, grayStep, x, y);
}

}  // namespace lumarix::measure::simd_sse2
