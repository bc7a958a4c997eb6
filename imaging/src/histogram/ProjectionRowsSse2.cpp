// SSE2 bodies of the projections: sixteen bytes per step.
#include <emmintrin.h>

#include "histogram/ProjectionRows.h"

namespace lumarix::imaging {
namespace {

#include "histogram/ProjectionRowsImpl.h"

// Adapts SSE2 intrinsics to the operation names used by the shared templates AddRowTo16Body and
// SumRowBody, which are instantiated here with this stateless type. The two functions in simd_sse2
// pass their arguments through and hand back the template's result unchanged.
struct Sse2 {
  static constexpr int kStep = 16;
  using V = __m128i;
  static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static V Zero() { return _mm_setzero_si128(); }
  // Interleaving with zero makes 16-bit values: lo gets bytes 0-7, hi bytes 8-15.
  static void Widen(V v, V& lo, V& hi) {
    lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
  }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  // Against zero, each half becomes the sum of its eight bytes, at most 2040.
  static V Sad(V v) { return _mm_sad_epu8(v, _mm_setzero_si128()); }
  static V Add64(V a, V b) { return _mm_add_epi64(a, b); }
  static std::uint64_t Horizontal64(V v) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  }
};

}  // namespace

namespace simd_sse2 {
int AddRowTo16(const std::uint8_t* s, std::uint16_t* acc, int n) { return AddRowTo16Body<Sse2>(s, acc, n); }
int SumRow(const std::uint8_t* s, int n, std::uint64_t* sum) { return SumRowBody<Sse2>(s, n, sum); }
}  // namespace simd_sse2

}  // namespace lumarix::imaging
