// Eight packed 3-byte pixels in and out of the eight 32-bit lanes of an AVX2
// register, for the colour kernels that compute per pixel in 32 bits.
// Pixels are read 8 at a time (28 bytes) and written 24 bytes at a time, so a
// row may be converted in place; a step needs kSlack more pixels after it.
//
// Included only by AVX2 body files (compiled with AVX2 enabled); everything
// here has internal linkage so that no other object can pick up these
// functions.
#pragma once
#include <immintrin.h>

namespace lumarix::clr {
namespace {

constexpr int kStep = 8;
constexpr int kSlack = 2;

// Eight packed 3-byte pixels as eight 32-bit lanes (byte j of the pixel in
// byte j of the lane, the top byte 0). Reads 28 bytes from p.
inline __m256i LoadPixels(const unsigned char* p) {
  const __m256i raw =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  const __m256i expand = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(raw, expand);
}

// Writes the low three bytes of the eight lanes as 24 packed bytes.
inline void StorePixels(unsigned char* q, __m256i v) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pack), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(packed, 1));
}

}  // namespace
}  // namespace lumarix::clr
