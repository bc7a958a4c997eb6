// AVX2 bodies of the Bayer and fixed-point YUV rows.
//
// Demosaicing, 32 pixels a step: every pixel's candidates are formed at once
// in bytes (the centre, the horizontal and vertical pair averages and the
// four-value rule over the direct and the diagonal neighbours); the row's two
// site kinds then pick their red, green and blue from them by column parity,
// and the three are interleaved straight into the output row. Column 0 takes
// its neighbours from column 1 and stays with the plain code.
//
// YUV, eight pixels a step in 32-bit lanes (byte j of a pixel in byte j of
// its lane), with the arithmetic shifts of the plain rows.
#include <immintrin.h>

#include "common/ClrPixels8_internal.h"
#include "components/ClrRowMasks_internal.h"
#include "formats/ClrFormatRows.h"

namespace lumarix::clr {
namespace {

inline __m256i Ld(const YBW8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i AvgDown(__m256i a, __m256i b) {
  // (a + b) >> 1 per byte: the rounding-up average less the dropped half.
  return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}
// The four-value rule per byte, without widening:
// plain: (a + b + c + d) >> 2. With p = (a + b) >> 1 and q = (c + d) >> 1 it
// is (p + q + 1) >> 1 when both pair sums are odd, else (p + q) >> 1.
// improved: (a + b + c + d - min - max) >> 1, the floor average of the two
// middle values, which are max(min(a, b), min(c, d)) and min(max(a, b), max(c, d)).
template <bool Improved>
inline __m256i FourV(__m256i a, __m256i b, __m256i c, __m256i d) {
  if constexpr (Improved) {
    return AvgDown(_mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d)),
                   _mm256_min_epu8(_mm256_max_epu8(a, b), _mm256_max_epu8(c, d)));
  } else {
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i ab = _mm256_xor_si256(a, b), cd = _mm256_xor_si256(c, d);
    const __m256i p = _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(ab, one));
    const __m256i q = _mm256_sub_epi8(_mm256_avg_epu8(c, d), _mm256_and_si256(cd, one));
    const __m256i down = _mm256_andnot_si256(_mm256_and_si256(ab, cd), _mm256_and_si256(_mm256_xor_si256(p, q), one));
    return _mm256_sub_epi8(_mm256_avg_epu8(p, q), down);
  }
}

// 32 pixels from their three planes (byte 0 = blue, 1 = green, 2 = red of
// each pixel) as 96 packed bytes: the merge of the component rows.
inline __m256i L32(const Mask32& m) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.b)); }
struct MergeMasks {
  __m256i o0 = L32(kMergeOrder.m[0]), o1 = L32(kMergeOrder.m[1]), o2 = L32(kMergeOrder.m[2]);
  __m256i a1 = L32(kMerge1.m[0]), b1 = L32(kMerge1.m[1]), c1 = L32(kMerge1.m[2]);
  __m256i a2 = L32(kMerge2.m[0]), b2 = L32(kMerge2.m[1]), c2 = L32(kMerge2.m[2]);
};
inline void StoreMerged(unsigned char* q, const MergeMasks& m, __m256i b, __m256i g, __m256i r) {
  const __m256i p0 = _mm256_shuffle_epi8(b, m.o0), p1 = _mm256_shuffle_epi8(g, m.o1), p2 = _mm256_shuffle_epi8(r, m.o2);
  const __m256i t0 = _mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, m.a1), p2, m.a2);
  const __m256i t1 = _mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, m.b1), p2, m.b2);
  const __m256i t2 = _mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, m.c1), p2, m.c2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_permute2x128_si256(t0, t1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32), _mm256_permute2x128_si256(t2, t0, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 64), _mm256_permute2x128_si256(t1, t2, 0x31));
}

struct Candidates {
  __m256i centre, horizontal, vertical, direct, diagonal;
};
// Red, green and blue of a site kind among the candidates.
inline void Pick(Site site, const Candidates& k, __m256i& r, __m256i& g, __m256i& b) {
  switch (site) {
    case kGreenGB:
      r = k.vertical;
      g = k.centre;
      b = k.horizontal;
      break;
    case kBlue:
      r = k.diagonal;
      g = k.direct;
      b = k.centre;
      break;
    case kRed:
      r = k.centre;
      g = k.direct;
      b = k.diagonal;
      break;
    case kGreenRG:
    default:
      r = k.horizontal;
      g = k.centre;
      b = k.vertical;
      break;
  }
}

// Demosaics columns 1 .. returned end - 1 (a multiple of 32 pixels) into the
// packed output row. Kept out of line, one per rule: inlined twice into one
// entry point, sanitized builds give the object an unwinding-personality
// symbol of its own, which a body file must not export.
template <bool Improved>
[[gnu::noinline]] int Interpolate(const YBW8* u, const YBW8* c, const YBW8* dn, int w, RowSites sites, YC24* out) {
  // Odd columns (the first column of every step is odd) take the odd kind.
  const __m256i odd = _mm256_set1_epi16(static_cast<short>(0x00FF));
  const MergeMasks merge;
  auto* q = reinterpret_cast<unsigned char*>(out);
  int x = 1;
  for (; x + 32 <= w - 1; x += 32) {
    Candidates k;
    k.centre = Ld(c + x);
    const __m256i left = Ld(c + x - 1), right = Ld(c + x + 1), up = Ld(u + x), down = Ld(dn + x);
    k.horizontal = AvgDown(left, right);
    k.vertical = AvgDown(up, down);
    k.direct = FourV<Improved>(up, right, down, left);
    k.diagonal = FourV<Improved>(Ld(u + x + 1), Ld(u + x - 1), Ld(dn + x - 1), Ld(dn + x + 1));
    __m256i re, ge, be, ro, go, bo;
    Pick(sites.even, k, re, ge, be);
    Pick(sites.odd, k, ro, go, bo);
    StoreMerged(q + 3 * x, merge, _mm256_blendv_epi8(be, bo, odd), _mm256_blendv_epi8(ge, go, odd),
                _mm256_blendv_epi8(re, ro, odd));
  }
  return x;
}

// Nearest copying: red, green and blue of a site kind from the centre row (c,
// its left neighbour cn) and the other row (o, on).
inline void PickNearest(Site site, __m256i c, __m256i cn, __m256i o, __m256i on, __m256i& r, __m256i& g, __m256i& b) {
  switch (site) {
    case kGreenGB:
      r = o;
      g = c;
      b = cn;
      break;
    case kBlue:
      r = on;
      g = cn;
      b = c;
      break;
    case kRed:
      r = c;
      g = cn;
      b = on;
      break;
    case kGreenRG:
    default:
      r = cn;
      g = c;
      b = o;
      break;
  }
}

inline __m256i Mul(__m256i a, int c) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(c)); }
inline __m256i ClampV(__m256i v, int lo, int hi) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(lo)), _mm256_set1_epi32(hi));
}
inline __m256i Pack3(__m256i c0, __m256i c1, __m256i c2) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(c0, 16), _mm256_slli_epi32(c1, 8)), c2);
}

// Eight pixels a step in 32-bit lanes (byte j of a pixel in byte j of its
// lane) through lanes(pixels); returns how many pixels were done.
template <class Lanes>
int EightPixelsAStep(const YC24* src, YC24* dst, int n, const Lanes& lanes) {
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  auto* out = reinterpret_cast<unsigned char*>(dst);
  int i = 0;
  for (; i + kStep + kSlack <= n; i += kStep) StorePixels(out + 3 * i, lanes(LoadPixels(in + 3 * i)));
  return i;
}

// Weighted sums of blue, red and green with 16-bit multiplies: a weight c
// splits into its signed low half and the rest (c = low + 65536 * high),
// and wb * b + wr * r + wg * g is the sum of both parts, the high one
// shifted up, exactly as the plain 32-bit products (modulo 2^32, where
// every sum here fits).
struct PairWeights {
  __m256i lowBR, lowG, highBR, highG;
  bool high;
  static int Low(int c) { return static_cast<short>(c & 0xFFFF); }
  static int High(int c) { return (c - Low(c)) / 65536; }
  static __m256i Pair(int a, int b) {
    return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(b) << 16) | (static_cast<unsigned>(a) & 0xFFFFu)));
  }
  PairWeights(int wb, int wr, int wg)
      : lowBR(Pair(Low(wb), Low(wr))),
        lowG(Pair(Low(wg), 0)),
        highBR(Pair(High(wb), High(wr))),
        highG(Pair(High(wg), 0)),
        high(High(wb) != 0 || High(wr) != 0 || High(wg) != 0) {}
  __m256i Sum(__m256i br, __m256i g) const {
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(br, lowBR), _mm256_madd_epi16(g, lowG));
    if (!high) return low;
    return _mm256_add_epi32(
        low, _mm256_slli_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, highBR), _mm256_madd_epi16(g, highG)), 16));
  }
};

// The lane form of the plain YUV-to-RGB row; the shifts are arithmetic, as there.
struct YuvToRgbLanes {
  const YuvToRgbCoefficients& k;
  __m256i operator()(__m256i p) const {
    const __m256i byteMask = _mm256_set1_epi32(0xFF), half = _mm256_set1_epi32(128);
    const __m256i luma = _mm256_srli_epi32(p, 16);
    const __m256i u = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask), half);
    const __m256i v = _mm256_sub_epi32(_mm256_and_si256(p, byteMask), half);
    const __m256i r = _mm256_add_epi32(luma, _mm256_srai_epi32(Mul(v, k.rV), 16));
    const __m256i g = _mm256_add_epi32(luma, _mm256_srai_epi32(_mm256_add_epi32(Mul(u, k.gU), Mul(v, k.gV)), 16));
    const __m256i b = _mm256_add_epi32(luma, _mm256_srai_epi32(Mul(u, k.bU), 16));
    return Pack3(ClampV(r, k.lo, k.hi), ClampV(g, k.lo, k.hi), ClampV(b, k.lo, k.hi));
  }
};

}  // namespace

namespace simd_avx2 {

int InterpolateRow(const YBW8* u, const YBW8* c, const YBW8* dn, int w, RowSites sites, bool improved, YC24* out) {
  return improved ? Interpolate<true>(u, c, dn, w, sites, out) : Interpolate<false>(u, c, dn, w, sites, out);
}

int NearestRow(const YBW8* c, const YBW8* o, int w, RowSites sites, YC24* out) {
  const __m256i odd = _mm256_set1_epi16(static_cast<short>(0x00FF));
  const MergeMasks merge;
  auto* q = reinterpret_cast<unsigned char*>(out);
  int x = 1;
  for (; x + 32 <= w; x += 32) {
    const __m256i cc = Ld(c + x), cn = Ld(c + x - 1), oo = Ld(o + x), on = Ld(o + x - 1);
    __m256i re, ge, be, ro, go, bo;
    PickNearest(sites.even, cc, cn, oo, on, re, ge, be);
    PickNearest(sites.odd, cc, cn, oo, on, ro, go, bo);
    StoreMerged(q + 3 * x, merge, _mm256_blendv_epi8(be, bo, odd), _mm256_blendv_epi8(ge, go, odd),
                _mm256_blendv_epi8(re, ro, odd));
  }
  return x;
}

int RgbToYuvRow(const RgbToYuvCoefficients& k, const YC24* src, YC24* dst, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  auto* out = reinterpret_cast<unsigned char*>(dst);
  const PairWeights luma(7471, 19595, 38469), u(k.uB, k.uR, k.uG), v(k.vB, k.vR, k.vG);
  // Blue and red of each pixel as the two 16-bit halves of its lane, green
  // alone in the low half.
  const __m256i blueRed = _mm256_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1, 0, -1, 2, -1, 3, -1,
                                           5, -1, 6, -1, 8, -1, 9, -1, 11, -1);
  const __m256i green = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1, 4,
                                         -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m256i half = _mm256_set1_epi32(128);
  int i = 0;
  for (; i + kStep + kSlack <= n; i += kStep) {
    const unsigned char* p = in + 3 * i;
    const __m256i raw =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i br = _mm256_shuffle_epi8(raw, blueRed), g = _mm256_shuffle_epi8(raw, green);
    const __m256i y = _mm256_srai_epi32(luma.Sum(br, g), 16);
    const __m256i cu = _mm256_add_epi32(_mm256_srai_epi32(u.Sum(br, g), 16), half);
    const __m256i cv = _mm256_add_epi32(_mm256_srai_epi32(v.Sum(br, g), 16), half);
    StorePixels(out + 3 * i, Pack3(ClampV(y, k.yLo, k.yHi), ClampV(cu, k.cLo, k.cHi), ClampV(cv, k.cLo, k.cHi)));
  }
  return i;
}
int YuvToRgbRow(const YuvToRgbCoefficients& k, const YC24* src, YC24* dst, int n) {
  return EightPixelsAStep(src, dst, n, YuvToRgbLanes{k});
}

}  // namespace simd_avx2
}  // namespace lumarix::clr
