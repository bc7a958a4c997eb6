// AVX2 bodies of the border sampling. The blended side: eight points a
// step, lane j at point u + j, the last step masked to the points left.
// Each lane keeps the quotient and remainder of its numerator by n, as the plain walk does, and steps them on by eight
// points at once (8 (s1 - s0) = Q n + R, 0 <= R < n): the same integers, so the same pixels and the same sums.
#include <immintrin.h>

#include "location/BorderRun.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// The lanes of one coordinate: numerator q * n + r (0 <= r < n) of each.
struct QuotientLanes {
  __m256i q, r, stepQ, stepR, n;
  QuotientLanes(std::int64_t s0, std::int64_t s1, int count) {
    // One division: d = dq n + dr (0 <= dr < n); lane j's j d is j dq n
    // plus j dr, of which the multiples of n (at most seven) pass into the
    // quotient.
    const std::int64_t d = s1 - s0;
    std::int64_t dq = d / count, dr = d % count;
    if (dr < 0) dr += count, --dq;
    const __m256i j = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    n = _mm256_set1_epi32(count);
    const __m256i drV = _mm256_set1_epi32(static_cast<std::int32_t>(dr));
    __m256i rem = _mm256_mullo_epi32(j, drV), carried = _mm256_setzero_si256();
    const __m256i below = _mm256_sub_epi32(n, _mm256_set1_epi32(1));
    for (int t = 0; t < 7; ++t) {
      const __m256i over = _mm256_cmpgt_epi32(rem, below);  // all ones where rem >= n
      rem = _mm256_sub_epi32(rem, _mm256_and_si256(over, n));
      carried = _mm256_sub_epi32(carried, over);
    }
    r = rem;
    q = _mm256_add_epi32(
        _mm256_set1_epi32(static_cast<std::int32_t>(s0)),
        _mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(static_cast<std::int32_t>(dq))), carried));
    std::int64_t Q = 8 * dq, R = 8 * dr;
    while (R >= count) R -= count, ++Q;
    stepQ = _mm256_set1_epi32(static_cast<std::int32_t>(Q));
    stepR = _mm256_set1_epi32(static_cast<std::int32_t>(R));
  }
  // The truncated quotient: one more than the floor when negative and
  // not a multiple of n.
  __m256i Value() const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i negative = _mm256_cmpgt_epi32(zero, q);
    const __m256i inexact = _mm256_xor_si256(_mm256_cmpeq_epi32(r, zero), _mm256_set1_epi32(-1));
    return _mm256_sub_epi32(q, _mm256_and_si256(negative, inexact));
  }
  void Next() {
    r = _mm256_add_epi32(r, stepR);
    // Past n: one more in the quotient, n less in the remainder.
    const __m256i over = _mm256_cmpgt_epi32(r, _mm256_sub_epi32(n, _mm256_set1_epi32(1)));
    r = _mm256_sub_epi32(r, _mm256_and_si256(over, n));
    q = _mm256_sub_epi32(_mm256_add_epi32(q, stepQ), over);
  }
};

// The pixels of eight border points a step, shifted to the level, clamped
// and read, and their values and squares summed lane by lane (lane j holds
// the points of j's parity).
class PointSums {
 public:
  PointSums(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY)
      : from_(reinterpret_cast<const int*>(base)),
        shift_(_mm_cvtsi32_si128(k)),
        lx_(_mm256_set1_epi32(loX)),
        hx_(_mm256_set1_epi32(hiX)),
        ly_(_mm256_set1_epi32(loY)),
        hy_(_mm256_set1_epi32(hiY)),
        rows_(_mm256_set1_epi32(static_cast<std::int32_t>(pitch))) {}
  // The points (x, y) of the lanes before `left` (all when eight or more):
  // a lane past them gathers nothing and adds nothing.
  void Add(__m256i x, __m256i y, int left) {
    const __m256i px = _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(x, shift_), lx_), hx_);
    const __m256i py = _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(y, shift_), ly_), hy_);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, rows_), px);
    const __m256i word = left >= 8 ? _mm256_i32gather_epi32(from_, at, 1)
                                   : _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), from_, at, Lanes(left), 1);
    const __m256i v = _mm256_and_si256(word, _mm256_set1_epi32(0xFF));
    values_ = _mm256_add_epi32(values_, v);
    squares_ = _mm256_add_epi32(squares_, _mm256_mullo_epi32(v, v));
  }
  // Adds the even values, even squares, odd values and odd squares.
  void Total(std::int64_t* sums) const {
    // Lanes j and j + 4 have the same parity: in 64 bits, the halves'
    // sums, then lanes 0 and 2 (even) and 1 and 3 (odd) of each.
    const auto pairs = [](__m256i a) {
      const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(a)),
                                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(a, 1)));
      return _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    };
    const __m128i v = pairs(values_), s = pairs(squares_);  // even, odd each
    __m256i total = _mm256_setr_m128i(_mm_unpacklo_epi64(v, s), _mm_unpackhi_epi64(v, s));
    total = _mm256_add_epi64(total, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), total);
  }
  // All ones in the lanes before `left`.
  static __m256i Lanes(int left) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }

 private:
  const int* from_;
  __m128i shift_;
  __m256i lx_, hx_, ly_, hy_, rows_;
  __m256i values_ = _mm256_setzero_si256(), squares_ = _mm256_setzero_si256();
};

}  // namespace

int BlendedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                  std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n, std::int64_t* sums) {
  const int blocks = n / 8, last = n % 8;
  if (n <= 0 || n >= (1 << 18)) return 0;
  QuotientLanes x(x0, x1, n), y(y0, y1, n);
  PointSums points(base, pitch, k, loX, hiX, loY, hiY);
  for (int b = 0; b < blocks; ++b, x.Next(), y.Next()) points.Add(x.Value(), y.Value(), 8);
  if (last > 0) points.Add(x.Value(), y.Value(), last);
  points.Total(sums);
  return n;
}

namespace {

// Four coordinates' floors as 32-bit integers, each below 2^31 in
// magnitude: the floor is exact and so is its conversion.
__m128i Floors(__m256d v) { return _mm256_cvttpd_epi32(_mm256_floor_pd(v)); }

// All ones where v is a number below 2^31 in magnitude.
__m256d Within(__m256d v) {
  return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), _mm256_set1_pd(2147483648.0), _CMP_LT_OQ);
}

}  // namespace

int MappedBorder(const unsigned char* base, std::ptrdiff_t pitch, int k, int loX, int hiX, int loY, int hiY,
                 const double* fx, const double* fy, int m, std::int64_t* sums) {
  PointSums points(base, pitch, k, loX, hiX, loY, hiY);
  // Eight points from t on (only the first `left` when fewer are left:
  // the others load as 0, gather nothing and add nothing); false, reading
  // nothing, when a coordinate is out of reach.
  const auto step = [&](int t, int left) {
    __m256d x0, x1, y0, y1;
    if (left >= 8) {
      x0 = _mm256_loadu_pd(fx + t), x1 = _mm256_loadu_pd(fx + t + 4);
      y0 = _mm256_loadu_pd(fy + t), y1 = _mm256_loadu_pd(fy + t + 4);
    } else {
      const __m256i on = PointSums::Lanes(left);
      const __m256i on0 = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(on));
      const __m256i on1 = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(on, 1));
      x0 = _mm256_maskload_pd(fx + t, on0), x1 = _mm256_maskload_pd(fx + t + 4, on1);
      y0 = _mm256_maskload_pd(fy + t, on0), y1 = _mm256_maskload_pd(fy + t + 4, on1);
    }
    const __m256d within = _mm256_and_pd(_mm256_and_pd(Within(x0), Within(x1)), _mm256_and_pd(Within(y0), Within(y1)));
    if (_mm256_movemask_pd(within) != 0xF) return false;
    points.Add(_mm256_set_m128i(Floors(x1), Floors(x0)), _mm256_set_m128i(Floors(y1), Floors(y0)), left);
    return true;
  };
  int t = 0;
  while (t < m && step(t, m - t)) t += 8;
  t = t < m ? t : m;
  points.Total(sums);
  return t;
}

void MapSide(const double* vx, const double* vy, const double* vw, int at, int dir, double px, double py, double pw,
             double c, double f, int m, double* fx, double* fy) {
  const __m256d fixedX = _mm256_set1_pd(px), fixedY = _mm256_set1_pd(py), fixedW = _mm256_set1_pd(pw);
  const __m256d offX = _mm256_set1_pd(c), offY = _mm256_set1_pd(f), one = _mm256_set1_pd(1.0);
  // Four entries from i on, in the order of the points.
  const auto load = [dir](const double* v, int i) {
    return dir > 0 ? _mm256_loadu_pd(v + i) : _mm256_permute4x64_pd(_mm256_loadu_pd(v + i - 3), 0x1B);
  };
  int t = 0;
  for (; t + 4 <= m; t += 4) {
    const int i = at + dir * t;
    const __m256d w = _mm256_add_pd(_mm256_add_pd(fixedW, load(vw, i)), one);
    _mm256_storeu_pd(fx + t, _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(fixedX, load(vx, i)), offX), w));
    _mm256_storeu_pd(fy + t, _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(fixedY, load(vy, i)), offY), w));
  }
  for (; t < m; ++t) {
    const int i = at + dir * t;
    const double w = pw + vw[i] + 1;
    fx[t] = (px + vx[i] + c) / w;
    fy[t] = (py + vy[i] + f) / w;
  }
}

}  // namespace lumarix::mxc::simd_avx2
