// AVX2 bodies of the projections: thirty-two bytes per step.
#include <immintrin.h>

#include "histogram/ProjectionRows.h"

namespace lumarix::imaging {
namespace {

#include "histogram/ProjectionRowsImpl.h"

struct Avx2 {
  static constexpr int kStep = 32;
  using V = __m256i;
  static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static V Zero() { return _mm256_setzero_si256(); }
  // The 256-bit unpacks work per 128-bit lane: widen each half instead, so
  // the lanes stay in memory order.
  static void Widen(V v, V& lo, V& hi) {
    lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
    hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
  }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sad(V v) { return _mm256_sad_epu8(v, _mm256_setzero_si256()); }
  static V Add64(V a, V b) { return _mm256_add_epi64(a, b); }
  static std::uint64_t Horizontal64(V v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  }
};

}  // namespace

namespace simd_avx2 {
int AddRowTo16(const std::uint8_t* s, std::uint16_t* acc, int n) { return AddRowTo16Body<Avx2>(s, acc, n); }
int SumRow(const std::uint8_t* s, int n, std::uint64_t* sum) { return SumRowBody<Avx2>(s, n, sum); }
}  // namespace simd_avx2

}  // namespace lumarix::imaging
