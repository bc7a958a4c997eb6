// SSE2 body of the grey row reversal: sixteen pixels from each end per step.
#include <emmintrin.h>

#include "mirror/MirrorRows.h"

namespace lumarix::imaging {
namespace {

inline __m128i Reverse16(__m128i v) {
  // Bytes of each 16-bit word, then the words, then the two halves.
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

}  // namespace

namespace simd_sse2 {
int ReverseRowGrey(std::uint8_t* p, int n) {
  int done = 0;
  // Both blocks are read before either is written, so they may not overlap.
  for (; n - 2 * done >= 32; done += 16) {
    __m128i* l = reinterpret_cast<__m128i*>(p + done);
    __m128i* r = reinterpret_cast<__m128i*>(p + n - done - 16);
    const __m128i a = _mm_loadu_si128(l), b = _mm_loadu_si128(r);
    _mm_storeu_si128(l, Reverse16(b));
    _mm_storeu_si128(r, Reverse16(a));
  }
  return done;
}
}  // namespace simd_sse2

}  // namespace lumarix::imaging
