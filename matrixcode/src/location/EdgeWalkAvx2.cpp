// AVX2 body of the edge contrast walk: eight pixels of the Bresenham walk
// a step, each lane eight pixels ahead of the one before. Every lane steps
// on by the same eight moves of the plain walk at once: eight along the
// major axis and q (or q + 1, when its error runs out) along the minor one,
// where 8 * minor = q * major + r. The four neighbours of a pixel come in
// three gathers of four bytes, each laid so that it reads only bytes of
// the rows around the pixel (the walk stays a pixel inside the image);
// the sums are of integers, so they are those of the plain walk.
#include <immintrin.h>

#include <cstdint>

#include "location/EdgeWalk.h"

namespace lumarix::mxc::simd_avx2 {

std::ptrdiff_t EdgeWalk(const unsigned char* c, std::ptrdiff_t pitch, int dx, int dy, std::ptrdiff_t major,
                        std::ptrdiff_t minor, std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor,
                        std::ptrdiff_t& offset, std::ptrdiff_t& err, long& p, long& sum) {
  const std::ptrdiff_t blocks = (major + 1) / 8;
  if (blocks == 0) return 0;
  // The first eight pixels as the plain walk reaches them.
  alignas(32) std::int32_t at[8], left[8];
  std::ptrdiff_t o = offset, e = err;
  for (int j = 0; j < 8; ++j) {
    at[j] = static_cast<std::int32_t>(o), left[j] = static_cast<std::int32_t>(e);
    e -= minor;
    const std::ptrdiff_t ranOut = e < 0 ? -1 : 0;
    o += stepMajor + (stepMinor & ranOut);
    e += major & ranOut;
  }
  const std::ptrdiff_t q = 8 * minor / major, r = 8 * minor % major;
  const __m256i moveAll = _mm256_set1_epi32(static_cast<std::int32_t>(8 * stepMajor + q * stepMinor));
  const __m256i moveMinor = _mm256_set1_epi32(static_cast<std::int32_t>(stepMinor));
  const __m256i rest = _mm256_set1_epi32(static_cast<std::int32_t>(r));
  const __m256i wrap = _mm256_set1_epi32(static_cast<std::int32_t>(major));
  const __m256i gdx = _mm256_set1_epi32(dx), gdy = _mm256_set1_epi32(dy);
  const __m256i low = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
  __m256i off = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
  __m256i error = _mm256_load_si256(reinterpret_cast<const __m256i*>(left));
  __m256i total = zero, positive = zero;
  // c[-1] c[0] c[1] c[2]; c[-pitch] .. c[-pitch + 3]; c[pitch - 3] .. c[pitch].
  const int* across = reinterpret_cast<const int*>(c - 1);
  const int* above = reinterpret_cast<const int*>(c - pitch);
  const int* below = reinterpret_cast<const int*>(c + pitch - 3);
  for (std::ptrdiff_t b = 0; b < blocks; ++b) {
    const __m256i row = _mm256_i32gather_epi32(across, off, 1);
    const __m256i up = _mm256_i32gather_epi32(above, off, 1);
    const __m256i down = _mm256_i32gather_epi32(below, off, 1);
    const __m256i gx = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(row, 16), low), _mm256_and_si256(row, low));
    const __m256i gy = _mm256_sub_epi32(_mm256_srli_epi32(down, 24), _mm256_and_si256(up, low));
    const __m256i v = _mm256_sub_epi32(_mm256_mullo_epi32(gdy, gx), _mm256_mullo_epi32(gdx, gy));
    total = _mm256_add_epi32(total, v);
    positive = _mm256_add_epi32(positive, _mm256_max_epi32(v, zero));
    // Eight moves on: the error less r, and one more minor move (and the
    // error back up by major) where it ran out.
    error = _mm256_sub_epi32(error, rest);
    const __m256i ranOut = _mm256_cmpgt_epi32(zero, error);
    off = _mm256_add_epi32(off, _mm256_add_epi32(moveAll, _mm256_and_si256(moveMinor, ranOut)));
    error = _mm256_add_epi32(error, _mm256_and_si256(wrap, ranOut));
  }
  alignas(32) std::int32_t lane[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), total);
  for (const std::int32_t x : lane) sum += x;
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), positive);
  for (const std::int32_t x : lane) p += x;
  // Lane 0 stands where the plain walk goes on.
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), off);
  _mm256_store_si256(reinterpret_cast<__m256i*>(left), error);
  offset = at[0], err = left[0];
  return 8 * blocks;
}

}  // namespace lumarix::mxc::simd_avx2
