// AVX2 body of the grey row reversal: thirty-two pixels from each end per step.
#include <immintrin.h>

#include "mirror/MirrorRows.h"

namespace lumarix::imaging {
namespace {

inline __m256i Reverse32(__m256i v) {
  const __m256i inLane = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
                                          9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, inLane), _MM_SHUFFLE(1, 0, 3, 2));
}

}  // namespace

namespace simd_avx2 {
int ReverseRowGrey(std::uint8_t* p, int n) {
  int done = 0;
  for (; n - 2 * done >= 64; done += 32) {
    __m256i* l = reinterpret_cast<__m256i*>(p + done);
    __m256i* r = reinterpret_cast<__m256i*>(p + n - done - 32);
    const __m256i a = _mm256_loadu_si256(l), b = _mm256_loadu_si256(r);
    _mm256_storeu_si256(l, Reverse32(b));
    _mm256_storeu_si256(r, Reverse32(a));
  }
  return done;
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
