// AVX2 bodies of the edge contrast walk: eight pixels of the Bresenham walk
// a step, each lane eight pixels ahead of the one before. Every lane steps
// on by the same eight moves of the plain walk at once: eight along the
// major axis and q (or q + 1, when its error runs out) along the minor one,
// where 8 * minor = q * major + r. On the level itself the four neighbours
// of a pixel come in three gathers of four bytes, each laid so that it
// reads only bytes of the rows around the pixel (the walk stays a pixel
// inside the image); on a gradient plane the pixel's pair comes in one.
// The last step gathers only the lanes still on the segment, the others
// adding nothing. The sums are of integers, so they are those of the plain
// walk.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "location/EdgeWalk.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// The walk's lanes: where each stands (offsets in pixels from the first)
// and its error, moved on eight pixels a step.
struct WalkLanes {
  __m256i off, error, moveAll, moveMinor, rest, wrap;
  __m256i total = _mm256_setzero_si256(), positive = _mm256_setzero_si256();

  WalkLanes(std::ptrdiff_t major, std::ptrdiff_t minor, std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor,
            std::ptrdiff_t err) {
    // After j moves the plain walk has made k = (j * minor + major - 1 -
    // err) / major minor moves (its error, err - j * minor + k * major,
    // stays in 0 .. major - 1); the quotients of these small integers are
    // exact in double precision, and truncated they are the integer ones.
    const __m256i j = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i jMinor = _mm256_mullo_epi32(j, _mm256_set1_epi32(static_cast<std::int32_t>(minor)));
    const __m256i num = _mm256_add_epi32(jMinor, _mm256_set1_epi32(static_cast<std::int32_t>(major - 1 - err)));
    const __m256d den = _mm256_set1_pd(static_cast<double>(major));
    const __m128i k0 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(num)), den));
    const __m128i k1 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(num, 1)), den));
    const __m256i k = _mm256_set_m128i(k1, k0);
    off = _mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(static_cast<std::int32_t>(stepMajor))),
                           _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<std::int32_t>(stepMinor))));
    error = _mm256_add_epi32(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(err)), jMinor),
                             _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<std::int32_t>(major))));
    const std::ptrdiff_t q = 8 * minor / major, r = 8 * minor % major;
    moveAll = _mm256_set1_epi32(static_cast<std::int32_t>(8 * stepMajor + q * stepMinor));
    moveMinor = _mm256_set1_epi32(static_cast<std::int32_t>(stepMinor));
    rest = _mm256_set1_epi32(static_cast<std::int32_t>(r));
    wrap = _mm256_set1_epi32(static_cast<std::int32_t>(major));
  }
  void Add(__m256i v) {
    total = _mm256_add_epi32(total, v);
    positive = _mm256_add_epi32(positive, _mm256_max_epi32(v, _mm256_setzero_si256()));
  }
  // Eight moves on: the error less r, and one more minor move (and the
  // error back up by major) where it ran out.
  void Next() {
    error = _mm256_sub_epi32(error, rest);
    const __m256i ranOut = _mm256_cmpgt_epi32(_mm256_setzero_si256(), error);
    off = _mm256_add_epi32(off, _mm256_add_epi32(moveAll, _mm256_and_si256(moveMinor, ranOut)));
    error = _mm256_add_epi32(error, _mm256_and_si256(wrap, ranOut));
  }
  // The lanes' sums, widened (a lane's sum fits in 32 bits, eight of them
  // may not), added to p and sum.
  void Total(long& p, long& sum) const {
    const auto wide = [](__m256i a) {
      return _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(a)),
                              _mm256_cvtepi32_epi64(_mm256_extracti128_si256(a, 1)));
    };
    const __m256i t = wide(total), s = wide(positive);
    const __m256i both = _mm256_add_epi64(_mm256_unpacklo_epi64(t, s), _mm256_unpackhi_epi64(t, s));
    const __m128i two = _mm_add_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
    sum += _mm_cvtsi128_si64(two);
    p += _mm_extract_epi64(two, 1);
  }
};

// All ones in the lanes 0 .. n - 1.
inline __m256i FirstLanes(std::ptrdiff_t n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

}  // namespace

void EdgeWalk(const unsigned char* c, std::ptrdiff_t pitch, int dx, int dy, std::ptrdiff_t major, std::ptrdiff_t minor,
              std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor, std::ptrdiff_t err, long& p, long& sum) {
  const std::ptrdiff_t count = major + 1, blocks = count / 8, last = count % 8;
  WalkLanes lanes(major, minor, stepMajor, stepMinor, err);
  const __m256i gdx = _mm256_set1_epi32(dx), gdy = _mm256_set1_epi32(dy);
  const __m256i low = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
  // c[-1] c[0] c[1] c[2]; c[-pitch] .. c[-pitch + 3]; c[pitch - 3] .. c[pitch].
  const int* across = reinterpret_cast<const int*>(c - 1);
  const int* above = reinterpret_cast<const int*>(c - pitch);
  const int* below = reinterpret_cast<const int*>(c + pitch - 3);
  // v = dy * gx - dx * gy of the gathered neighbours.
  const auto across8 = [&](__m256i row, __m256i up, __m256i down) {
    const __m256i gx = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(row, 16), low), _mm256_and_si256(row, low));
    const __m256i gy = _mm256_sub_epi32(_mm256_srli_epi32(down, 24), _mm256_and_si256(up, low));
    return _mm256_sub_epi32(_mm256_mullo_epi32(gdy, gx), _mm256_mullo_epi32(gdx, gy));
  };
  for (std::ptrdiff_t b = 0; b < blocks; ++b, lanes.Next())
    lanes.Add(across8(_mm256_i32gather_epi32(across, lanes.off, 1), _mm256_i32gather_epi32(above, lanes.off, 1),
                      _mm256_i32gather_epi32(below, lanes.off, 1)));
  if (last > 0) {
    const __m256i on = FirstLanes(last);
    lanes.Add(across8(_mm256_mask_i32gather_epi32(zero, across, lanes.off, on, 1),
                      _mm256_mask_i32gather_epi32(zero, above, lanes.off, on, 1),
                      _mm256_mask_i32gather_epi32(zero, below, lanes.off, on, 1)));
  }
  lanes.Total(p, sum);
}

void PlaneWalk(const std::int32_t* c, int dx, int dy, std::ptrdiff_t major, std::ptrdiff_t minor,
               std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor, std::ptrdiff_t err, long& p, long& sum) {
  const std::ptrdiff_t count = major + 1, blocks = count / 8, last = count % 8;
  WalkLanes lanes(major, minor, stepMajor, stepMinor, err);
  const __m256i gdx = _mm256_set1_epi32(dx), gdy = _mm256_set1_epi32(dy), zero = _mm256_setzero_si256();
  const int* base = reinterpret_cast<const int*>(c);
  // v = dy * gx - dx * gy of the gathered pairs (gx low, gy high).
  const auto across8 = [&](__m256i g) {
    const __m256i gx = _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 16), gy = _mm256_srai_epi32(g, 16);
    return _mm256_sub_epi32(_mm256_mullo_epi32(gdy, gx), _mm256_mullo_epi32(gdx, gy));
  };
  for (std::ptrdiff_t b = 0; b < blocks; ++b, lanes.Next())
    lanes.Add(across8(_mm256_i32gather_epi32(base, lanes.off, 4)));
  if (last > 0) lanes.Add(across8(_mm256_mask_i32gather_epi32(zero, base, lanes.off, FirstLanes(last), 4)));
  lanes.Total(p, sum);
}

namespace {

// Eight segments walked side by side, a pixel of each a step: every lane
// keeps its own Bresenham error and moves, and stops adding once its
// count of pixels is walked. Read(off, on) gives dy * gx - dx * gy's
// gradient pair at the lanes' offsets (only where on is set).
struct LaneGroup {
  __m256i dx, dy, major, minor, err, off, stepMajor, stepMinor, count;

  LaneGroup(const LaneSegments& s, int i, std::ptrdiff_t pitch) {
    const auto load = [i](const std::int32_t* a) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    };
    const __m256i x1 = load(s.x1), y1 = load(s.y1), zero = _mm256_setzero_si256();
    dx = _mm256_sub_epi32(load(s.x2), x1), dy = _mm256_sub_epi32(load(s.y2), y1);
    const __m256i adx = _mm256_abs_epi32(dx), ady = _mm256_abs_epi32(dy);
    const __m256i yMajor = _mm256_cmpgt_epi32(ady, adx);
    major = _mm256_max_epi32(adx, ady), minor = _mm256_min_epi32(adx, ady);
    err = _mm256_srli_epi32(major, 1);
    const __m256i one = _mm256_set1_epi32(1), row = _mm256_set1_epi32(static_cast<std::int32_t>(pitch));
    // One pixel along x and one row along y, backwards where the segment
    // runs backwards.
    const __m256i sx = _mm256_blendv_epi8(_mm256_sub_epi32(zero, one), one, _mm256_cmpgt_epi32(dx, zero));
    const __m256i sy = _mm256_blendv_epi8(_mm256_sub_epi32(zero, row), row, _mm256_cmpgt_epi32(dy, zero));
    stepMajor = _mm256_blendv_epi8(sx, sy, yMajor), stepMinor = _mm256_blendv_epi8(sy, sx, yMajor);
    off = _mm256_add_epi32(_mm256_mullo_epi32(y1, row), x1);
    // Lanes past the last segment walk nothing.
    const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    count = _mm256_and_si256(_mm256_add_epi32(major, one), used);
  }

  template <typename Read>
  void Walk(Read&& read, float* pos, float* neg) {
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) std::int32_t counts[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(counts), count);
    int least = counts[0], most = counts[0];
    for (int k = 1; k < 8; ++k) least = std::min(least, counts[k]), most = std::max(most, counts[k]);
    __m256i total = zero, positive = zero;
    const auto step = [&](__m256i on) {
      const __m256i v = read(off, on, dx, dy);
      total = _mm256_add_epi32(total, v);
      positive = _mm256_add_epi32(positive, _mm256_max_epi32(v, zero));
      err = _mm256_sub_epi32(err, minor);
      const __m256i ranOut = _mm256_cmpgt_epi32(zero, err);
      off = _mm256_add_epi32(off, _mm256_add_epi32(stepMajor, _mm256_and_si256(stepMinor, ranOut)));
      err = _mm256_add_epi32(err, _mm256_and_si256(major, ranOut));
    };
    // Every lane on while the shortest segment lasts, then those whose
    // pixels are left.
    int k = 0;
    for (const __m256i all = _mm256_set1_epi32(-1); k < least; ++k) step(all);
    for (; k < most; ++k) step(_mm256_cmpgt_epi32(count, _mm256_set1_epi32(k)));
    // Over the length, as the single walk divides: the sums fit in 32 bits.
    const __m256 len =
        _mm256_sqrt_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy))));
    _mm256_storeu_ps(pos, _mm256_div_ps(_mm256_cvtepi32_ps(positive), len));
    _mm256_storeu_ps(neg, _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(positive, total)), len));
  }
};

}  // namespace

void LaneWalks(const std::int32_t* plane, const unsigned char* base, std::ptrdiff_t pitch, const LaneSegments& s,
               float* pos, float* neg) {
  const __m256i zero = _mm256_setzero_si256();
  const auto across = [](__m256i gdx, __m256i gdy, __m256i gx, __m256i gy) {
    return _mm256_sub_epi32(_mm256_mullo_epi32(gdy, gx), _mm256_mullo_epi32(gdx, gy));
  };
  for (int i = 0; i < s.n; i += 8) {
    LaneGroup lanes(s, i, pitch);
    if (plane != nullptr) {
      const int* pairs = reinterpret_cast<const int*>(plane);
      lanes.Walk(
          [&](__m256i off, __m256i on, __m256i dx, __m256i dy) {
            const __m256i g = _mm256_mask_i32gather_epi32(zero, pairs, off, on, 4);
            return across(dx, dy, _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 16), _mm256_srai_epi32(g, 16));
          },
          pos + i, neg + i);
    } else {
      // As EdgeWalk gathers: c[-1] .. c[2], c[-pitch] .. c[-pitch + 3],
      // c[pitch - 3] .. c[pitch], from pointers inside the image (the
      // lanes' offsets counted from row 1, the first a walk reaches).
      const int* above = reinterpret_cast<const int*>(base);
      const int* row = reinterpret_cast<const int*>(base + pitch - 1);
      const int* below = reinterpret_cast<const int*>(base + 2 * pitch - 3);
      const __m256i low = _mm256_set1_epi32(0xFF), up = _mm256_set1_epi32(static_cast<std::int32_t>(pitch));
      lanes.off = _mm256_sub_epi32(lanes.off, up);
      lanes.Walk(
          [&](__m256i off, __m256i on, __m256i dx, __m256i dy) {
            const __m256i r = _mm256_mask_i32gather_epi32(zero, row, off, on, 1);
            const __m256i a = _mm256_mask_i32gather_epi32(zero, above, off, on, 1);
            const __m256i b = _mm256_mask_i32gather_epi32(zero, below, off, on, 1);
            const __m256i gx =
                _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(r, 16), low), _mm256_and_si256(r, low));
            const __m256i gy = _mm256_sub_epi32(_mm256_srli_epi32(b, 24), _mm256_and_si256(a, low));
            return across(dx, dy, gx, gy);
          },
          pos + i, neg + i);
    }
  }
}

int GradientRow(const unsigned char* row, std::ptrdiff_t pitch, int w, std::int32_t* out) {
  const auto wide = [](const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  };
  int x = 1;
  // Pixels x .. x + 15 and their neighbours x - 1 .. x + 16 within the row.
  for (; x + 16 <= w - 1; x += 16) {
    const __m256i gx = _mm256_sub_epi16(wide(row + x + 1), wide(row + x - 1));
    const __m256i gy = _mm256_sub_epi16(wide(row + pitch + x), wide(row - pitch + x));
    // Pairs of gx (low half) and gy (high half), in pixel order.
    const __m256i low = _mm256_unpacklo_epi16(gx, gy), high = _mm256_unpackhi_epi16(gx, gy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return x;
}

}  // namespace lumarix::mxc::simd_avx2
