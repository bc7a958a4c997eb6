// AVX2 bodies of the precomputed unwarp: eight map elements at a time, the
// source pixels fetched by gathers. A lane whose 4-byte gather could reach
// past the last source pixel sends its group of eight to the plain worker.
#include <immintrin.h>

#include "world/UnwarpRows.h"

namespace lumarix::shapes::simd_avx2 {

namespace {

// Offsets and fraction words of elements map[0..7].
inline void Load8(const YSubPixel64* map, __m256i& offsets, __m256i& fractions) {
  // Each 64-bit element is an offset word followed by a fraction word. The permutation gathers the
  // four offsets in the low half and the four fraction words in the high half; 0x20 then joins the
  // two low halves and 0x31 the two high ones, in map order.
  const __m256i idx = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(map)), idx);
  const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + 4)), idx);
  offsets = _mm256_permute2x128_si256(a, b, 0x20);
  fractions = _mm256_permute2x128_si256(a, b, 0x31);
}

// AVX2 has no unsigned 32-bit "less or equal", so v <= limit is tested as min(v, limit) == v. A
// signed comparison would take the outside mark 0x80000000 for a negative number and let it
// through.
inline __m256i AtMost(__m256i v, __m256i limit) { return _mm256_cmpeq_epi32(_mm256_min_epu32(v, limit), v); }

// The low byte of each 32-bit lane, stored as 8 bytes.
inline void StoreLowBytes(std::uint8_t* dst, __m256i v) {
  // The byte shuffle works within each 128-bit half, so four result bytes land at the bottom of
  // each half and are joined afterwards.
  const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i s = _mm256_shuffle_epi8(v, pick);
  const std::uint32_t lo = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(s)));
  const std::uint32_t hi = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(s, 1)));
  const std::uint64_t both = std::uint64_t{lo} | (std::uint64_t{hi} << 32);
  __builtin_memcpy(dst, &both, 8);
}

}  // namespace

void NearestRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  int i = 0;
  // Below 3, maxNearest - 3 would wrap to a huge limit and every lane would count as safe; such
  // tiny sources go to the plain worker.
  if (s.nearestOk && s.maxNearest >= 3) {
    const __m256i maxIn = _mm256_set1_epi32(static_cast<int>(s.maxNearest));
    // A gather reads off to off + 3. With maxNearest = 99, offsets up to 96 are gathered, 97 to 99
    // need the plain worker, and larger ones give black.
    const __m256i maxSafe = _mm256_set1_epi32(static_cast<int>(s.maxNearest - 3));
    const __m256i low = _mm256_set1_epi32(0xFF);
    const int* base = reinterpret_cast<const int*>(s.base);
    for (; i + 8 <= n; i += 8) {
      __m256i off, fr;
      Load8(map + i, off, fr);
      const __m256i safe = AtMost(off, maxSafe);
      const __m256i inside = AtMost(off, maxIn);
      if (_mm256_movemask_epi8(_mm256_andnot_si256(safe, inside))) {
        NearestRowBW8Plain(s, map + i, dst + i, 8);
        continue;
      }
      // Lanes outside the mask are not read and keep the zero of the first operand, which is the
      // black the plain worker writes. Scale 1 makes the offsets count bytes.
      const __m256i v = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, off, safe, 1);
      StoreLowBytes(dst + i, _mm256_and_si256(v, low));
    }
  }
  // Handles the last n - i pixels, fewer than eight, or the whole row when the loop was not
  // entered.
  NearestRowBW8Plain(s, map + i, dst + i, n - i);
}

void BilinearRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  int i = 0;
  if (s.bilinearOk && s.maxBilinear >= 2) {
    const __m256i maxIn = _mm256_set1_epi32(static_cast<int>(s.maxBilinear));
    // The lower row is the tighter limit: its last readable byte is at maxBilinear + pitch + 1,
    // and the gather there ends at off + pitch + 3, hence the 2.
    const __m256i maxSafe = _mm256_set1_epi32(static_cast<int>(s.maxBilinear - 2));
    const __m256i pitch = _mm256_set1_epi32(static_cast<int>(s.pitch));
    const __m256i byte = _mm256_set1_epi32(0xFF), byte1 = _mm256_set1_epi32(0xFF00);
    const __m256i frac = _mm256_set1_epi32(0xFF), w256 = _mm256_set1_epi32(256);
    const int* base = reinterpret_cast<const int*>(s.base);
    for (; i + 8 <= n; i += 8) {
      __m256i off, fr;
      Load8(map + i, off, fr);
      const __m256i safe = AtMost(off, maxSafe);
      const __m256i inside = AtMost(off, maxIn);
      if (_mm256_movemask_epi8(_mm256_andnot_si256(safe, inside))) {
        BilinearRowBW8Plain(s, map + i, dst + i, 8);
        continue;
      }
      const __m256i t = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, off, safe, 1);
      const __m256i b =
          _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, _mm256_add_epi32(off, pitch), safe, 1);
      const __m256i fx = _mm256_and_si256(fr, frac);
      const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(fr, 16), frac);
      // (256 - fx, fx) as 16-bit pairs against (p0, p1) pairs.
      const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(w256, fx), _mm256_slli_epi32(fx, 16));
      // Bytes 0 and 1 of the gather are the left and right pixel. Moving byte 1 up to bit 16 gives
      // the 16-bit pair (p0, p1) that the multiply-add expects.
      const __m256i tp = _mm256_or_si256(_mm256_and_si256(t, byte), _mm256_slli_epi32(_mm256_and_si256(t, byte1), 8));
      const __m256i bp = _mm256_or_si256(_mm256_and_si256(b, byte), _mm256_slli_epi32(_mm256_and_si256(b, byte1), 8));
      // Each lane becomes p0 * (256 - fx) + p1 * fx, at most 65280, the same value as top in the
      // plain worker.
      const __m256i top = _mm256_madd_epi16(tp, wx);
      const __m256i bottom = _mm256_madd_epi16(bp, wx);
      // top (256 - fy) + bottom fy = 256 top + (bottom - top) fy
      const __m256i mix =
          _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy));
      // The difference bottom - top may be negative, but mix equals the plain worker's sum and is
      // never below zero, so the logical shift gives the same byte. With top = 65280, bottom = 0
      // and fy = 128, mix is 8355840 and the byte 127.
      StoreLowBytes(dst + i, _mm256_srli_epi32(mix, 16));
    }
  }
  BilinearRowBW8Plain(s, map + i, dst + i, n - i);
}

}  // namespace lumarix::shapes::simd_avx2
