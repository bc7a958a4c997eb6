// AVX2 body of the element-wise byte maximum and minimum.
#include <immintrin.h>

#include "morphology/ExtremeFilter.h"

namespace lumarix::imaging::simd_avx2 {

// Returns the largest multiple of 32 not above n; ExtremeBytes goes on from there with the SSE2
// body, then byte by byte. For n = 100 this body does 96, the SSE2 body none of the 4 left, and
// the plain loop those 4.
int ExtremeBytesBody(bool max, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  if (max) {
    // Both loads of a step come before its store, so d may be p with q only one byte further on,
    // as in the window doubling of RowSource::Fill.
    for (; i + 32 <= n; i += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                          _mm256_max_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i))));
  } else {
    for (; i + 32 <= n; i += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                          _mm256_min_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i))));
  }
  return i;
}

// Bytes where q exceeds p become 0 instead of wrapping: 10 - 30 gives 0.
int SubtractBytesBody(const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  for (; i + 32 <= n; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i))));
  return i;
}

}  // namespace lumarix::imaging::simd_avx2
