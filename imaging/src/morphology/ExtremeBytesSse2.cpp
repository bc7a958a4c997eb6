// SSE2 body of the element-wise byte maximum and minimum.
#include <emmintrin.h>

#include "morphology/ExtremeFilter.h"

namespace lumarix::imaging::simd_sse2 {

// Returns the largest multiple of 16 not above n. After the AVX2 body fewer than 32 bytes are
// left, so the loop runs at most once; at the SSE2 level it takes the whole row, 96 of 100 bytes,
// and the plain loop finishes 4.
int ExtremeBytesBody(bool max, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  if (max) {
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                       _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i))));
  } else {
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                       _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i))));
  }
  return i;
}

// Matches the plain loop of SubtractBytes byte for byte, since the unsigned subtraction stops at
// 0. With n below 16 it returns 0 and touches nothing.
int SubtractBytesBody(const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i))));
  return i;
}

}  // namespace lumarix::imaging::simd_sse2
