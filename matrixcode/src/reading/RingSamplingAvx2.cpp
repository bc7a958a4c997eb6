// AVX2 body of the ring sampling: eight points a step, through the
// projective map (in double precision, four at a time, then rounded to
// single as the plain worker does) or through the blend of the corners. No
// fused multiply-adds: each product is rounded before its sum, as in the
// plain worker. The pixels are gathered four bytes at a time and masked; a step
// whose last pixel lies within three bytes of the image's end reads them
// one by one.
#include <immintrin.h>

#include <climits>

#include "reading/RingSampling.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// x >= 0 ? (x < w - 1 ? (int)x : w - 1) : 0, NaN giving 0.
inline __m128i Clamp4(__m128 x, __m128 top, __m128i topI) {
  const __m128i t = _mm_cvttps_epi32(x);
  const __m128 below = _mm_cmp_ps(x, top, _CMP_LT_OQ);
  const __m128 nonNegative = _mm_cmp_ps(x, _mm_setzero_ps(), _CMP_GE_OQ);
  const __m128i inside = _mm_blendv_epi8(topI, t, _mm_castps_si128(below));
  return _mm_and_si128(inside, _mm_castps_si128(nonNegative));
}

inline __m256i Clamp8(__m256 x, __m256 top, __m256i topI) {
  const __m256i t = _mm256_cvttps_epi32(x);
  const __m256 below = _mm256_cmp_ps(x, top, _CMP_LT_OQ);
  const __m256 nonNegative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ);
  const __m256i inside = _mm256_blendv_epi8(topI, t, _mm256_castps_si256(below));
  return _mm256_and_si256(inside, _mm256_castps_si256(nonNegative));
}

// Per-lane sums of the values, their squares and the inked values.
struct Lanes {
  __m256i values = _mm256_setzero_si256(), squares = _mm256_setzero_si256(), ink = _mm256_setzero_si256();
  void Add(__m256i v, __m256i dark) {
    values = _mm256_add_epi32(values, v);
    squares = _mm256_add_epi32(squares, _mm256_mullo_epi32(v, v));
    ink = _mm256_add_epi32(ink, _mm256_and_si256(v, dark));
  }
  static std::int64_t Total(__m256i a) {
    alignas(32) std::int32_t lane[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), a);
    std::int64_t t = 0;
    for (const std::int32_t x : lane) t += x;
    return t;
  }
};

// The bytes at the given offsets, one per 32-bit lane.
inline __m256i Bytes8(const std::uint8_t* base, __m256i at, std::int32_t lastSafe) {
  const __m256i beyond = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(lastSafe));
  if (_mm256_testz_si256(beyond, beyond)) {
    const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1);
    return _mm256_and_si256(word, _mm256_set1_epi32(0xFF));
  }
  alignas(32) std::int32_t offset[8], value[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offset), at);
  for (int i = 0; i < 8; ++i) value[i] = base[offset[i]];
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(value));
}

// The same for four offsets, the upper four lanes zero.
inline __m256i Bytes4(const std::uint8_t* base, __m128i at, std::int32_t lastSafe) {
  const __m128i beyond = _mm_cmpgt_epi32(at, _mm_set1_epi32(lastSafe));
  if (_mm_testz_si128(beyond, beyond)) {
    const __m128i word = _mm_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1);
    return _mm256_zextsi128_si256(_mm_and_si128(word, _mm_set1_epi32(0xFF)));
  }
  alignas(16) std::int32_t offset[4], value[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(offset), at);
  for (int i = 0; i < 4; ++i) value[i] = base[offset[i]];
  return _mm256_zextsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(value)));
}

}  // namespace

int SampleRing(const RingPoints& ring, const float (*c)[2], const double* k, const RingImage& image, RingSums& sums) {
  const int n = ring.count, w = image.w, h = image.h;
  // Offsets in 32 bits, and at least four bytes in a row for a gather.
  if (w < 4 || h < 1 || static_cast<std::int64_t>(h) * image.pitch >= INT_MAX) return 0;
  const std::int32_t pitch = static_cast<std::int32_t>(image.pitch);
  // Offsets past this one would gather bytes beyond the image's last pixel.
  const std::int32_t lastSafe = (h - 1) * pitch + (w - 4);
  Lanes lanes;
  int i = 0;
  if (k != nullptr) {
    const __m256d a = _mm256_set1_pd(k[0]), b = _mm256_set1_pd(k[1]), cc = _mm256_set1_pd(k[2]);
    const __m256d d = _mm256_set1_pd(k[3]), e = _mm256_set1_pd(k[4]), f = _mm256_set1_pd(k[5]);
    const __m256d g = _mm256_set1_pd(k[6]), hh = _mm256_set1_pd(k[7]), one = _mm256_set1_pd(1.0);
    // Points i..i+3 mapped and rounded to single precision.
    const auto map = [&](int at, __m128& x, __m128& y) {
      const __m256d u = _mm256_loadu_pd(&ring.u[at]), v = _mm256_loadu_pd(&ring.v[at]);
      const __m256d den = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, u), _mm256_mul_pd(hh, v)), one);
      x = _mm256_cvtpd_ps(
          _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, u), _mm256_mul_pd(b, v)), cc), den));
      y = _mm256_cvtpd_ps(
          _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d, u), _mm256_mul_pd(e, v)), f), den));
    };
    // Eight points a step (one gather of eight costs less than two of
    // four), then four, from xs and ys when given, else mapped here.
    const __m256 topX = _mm256_set1_ps(static_cast<float>(w - 1)), topY = _mm256_set1_ps(static_cast<float>(h - 1));
    const __m256i topXi = _mm256_set1_epi32(w - 1), topYi = _mm256_set1_epi32(h - 1), pitchV = _mm256_set1_epi32(pitch);
    const auto sample = [&](const float* xs, const float* ys) {
      for (; i + 8 <= n; i += 8) {
        __m256 x, y;
        if (xs != nullptr) {
          x = _mm256_loadu_ps(xs + i), y = _mm256_loadu_ps(ys + i);
        } else {
          __m128 x0, y0, x1, y1;
          map(i, x0, y0), map(i + 4, x1, y1);
          x = _mm256_set_m128(x1, x0), y = _mm256_set_m128(y1, y0);
        }
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(Clamp8(y, topY, topYi), pitchV), Clamp8(x, topX, topXi));
        const __m256i dark = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&ring.dark[i]));
        lanes.Add(Bytes8(image.base, at, lastSafe), dark);
      }
      for (; i + 4 <= n; i += 4) {
        __m128 x, y;
        if (xs != nullptr) x = _mm_loadu_ps(xs + i), y = _mm_loadu_ps(ys + i);
        else map(i, x, y);
        const __m128i xi = Clamp4(x, _mm256_castps256_ps128(topX), _mm256_castsi256_si128(topXi));
        const __m128i yi = Clamp4(y, _mm256_castps256_ps128(topY), _mm256_castsi256_si128(topYi));
        const __m128i at = _mm_add_epi32(_mm_mullo_epi32(yi, _mm256_castsi256_si128(pitchV)), xi);
        const __m256i bytes = Bytes4(image.base, at, lastSafe);
        const __m256i dark = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&ring.dark[i])));
        lanes.Add(bytes, dark);
      }
    };
    // The ring as MakeRing lays it out: rows -1 and 0 of W + 2 points
    // (columns -1 to W), rows 1 to H - 2 of the four columns -1, 0, W - 1
    // and W, rows H - 1 and H as the first two. A point's products with the
    // map's coefficients are those of its column or of its row: the
    // columns' are made once, each row's once, and each point adds them
    // (the same products and sums as above). Its coordinates first, four
    // at a time in the order of the points; a row's last step writes up to
    // three past its end, which the next row writes again.
    constexpr int kMostColumns = 160, kMostPoints = 4 * 320;
    const int W = ring.width, H = ring.height, cols = W + 2, stepped = (cols + 3) / 4 * 4;
    if (W < 2 || H < 2 || n != 4 * (W + H) || stepped > kMostColumns || n > kMostPoints) {
      sample(nullptr, nullptr);
    } else {
      alignas(32) double colX[kMostColumns], colY[kMostColumns], colW[kMostColumns];
      // Row -1 holds every column's u (up to three past it, of row 0, are
      // read but unused).
      for (int t = 0; t < stepped; t += 4) {
        const __m256d u = _mm256_loadu_pd(&ring.u[t]);
        _mm256_store_pd(colX + t, _mm256_mul_pd(a, u));
        _mm256_store_pd(colY + t, _mm256_mul_pd(d, u));
        _mm256_store_pd(colW + t, _mm256_mul_pd(g, u));
      }
      alignas(32) float xs[kMostPoints + 4], ys[kMostPoints + 4];
      // Four points from columns (x, y, w) and the row terms at `to`.
      // A row's terms (its v times b, e and h), and four points from
      // their columns' terms and the row's, at `to`.
      struct RowTerms {
        __m256d x, y, w;
      };
      const auto rowTerms = [&](double v) {
        const __m256d vv = _mm256_set1_pd(v);
        return RowTerms{_mm256_mul_pd(b, vv), _mm256_mul_pd(e, vv), _mm256_mul_pd(hh, vv)};
      };
      const auto put = [&](__m256d x, __m256d y, __m256d wt, const RowTerms& row, int to) {
        const __m256d den = _mm256_add_pd(_mm256_add_pd(wt, row.w), one);
        _mm_storeu_ps(xs + to, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_add_pd(_mm256_add_pd(x, row.x), cc), den)));
        _mm_storeu_ps(ys + to, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_add_pd(_mm256_add_pd(y, row.y), f), den)));
      };
      const auto fullRow = [&](int from) {
        const RowTerms row = rowTerms(ring.v[from]);
        for (int t = 0; t < stepped; t += 4)
          put(_mm256_load_pd(colX + t), _mm256_load_pd(colY + t), _mm256_load_pd(colW + t), row, from + t);
      };
      fullRow(0), fullRow(cols);
      const __m256d sideX = _mm256_setr_pd(colX[0], colX[1], colX[W], colX[W + 1]);
      const __m256d sideY = _mm256_setr_pd(colY[0], colY[1], colY[W], colY[W + 1]);
      const __m256d sideW = _mm256_setr_pd(colW[0], colW[1], colW[W], colW[W + 1]);
      int at = 2 * cols;
      for (int r = 1; r + 1 < H; ++r, at += 4) put(sideX, sideY, sideW, rowTerms(ring.v[at]), at);
      fullRow(at), fullRow(at + cols);
      sample(xs, ys);
    }
  } else {
    const __m256 c0x = _mm256_set1_ps(c[0][0]), c1x = _mm256_set1_ps(c[1][0]), c2x = _mm256_set1_ps(c[2][0]),
                 c3x = _mm256_set1_ps(c[3][0]);
    const __m256 c0y = _mm256_set1_ps(c[0][1]), c1y = _mm256_set1_ps(c[1][1]), c2y = _mm256_set1_ps(c[2][1]),
                 c3y = _mm256_set1_ps(c[3][1]);
    const __m256 topX = _mm256_set1_ps(static_cast<float>(w - 1)), topY = _mm256_set1_ps(static_cast<float>(h - 1));
    const __m256i topXi = _mm256_set1_epi32(w - 1), topYi = _mm256_set1_epi32(h - 1), pitchV = _mm256_set1_epi32(pitch);
    for (; i + 8 <= n; i += 8) {
      const __m256 w0 = _mm256_loadu_ps(&ring.w0[i]), w1 = _mm256_loadu_ps(&ring.w1[i]);
      const __m256 w2 = _mm256_loadu_ps(&ring.w2[i]), w3 = _mm256_loadu_ps(&ring.w3[i]);
      const __m256 fx = _mm256_add_ps(
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, c0x), _mm256_mul_ps(w1, c1x)), _mm256_mul_ps(w2, c2x)),
          _mm256_mul_ps(w3, c3x));
      const __m256 fy = _mm256_add_ps(
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, c0y), _mm256_mul_ps(w1, c1y)), _mm256_mul_ps(w2, c2y)),
          _mm256_mul_ps(w3, c3y));
      const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(Clamp8(fy, topY, topYi), pitchV), Clamp8(fx, topX, topXi));
      const __m256i dark = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&ring.dark[i]));
      lanes.Add(Bytes8(image.base, at, lastSafe), dark);
    }
  }
  sums.values += Lanes::Total(lanes.values);
  sums.squares += Lanes::Total(lanes.squares);
  sums.ink += Lanes::Total(lanes.ink);
  return i;
}

}  // namespace lumarix::mxc::simd_avx2
