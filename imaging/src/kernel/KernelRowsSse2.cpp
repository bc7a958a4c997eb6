// SSE2 bodies of the kernel and median rows.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernel/KernelRows.h"

namespace lumarix::imaging::simd_sse2 {
namespace {
#include "kernel/KernelRowsImpl.h"

// Eight pixels: pairs of taps by 16-bit multiply-add into 32-bit sums.
template <bool Abs>
inline void PairBlock(const TapPairs& t, std::int32_t bias, int shift, std::uint8_t* out, int x) {
  const __m128i z = _mm_setzero_si128();
  __m128i lo = z, hi = z;
  for (int i = 0; i < t.count; ++i) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.a[i] + x));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.b[i] + x));
    // Interleaving gives a0 b0 a1 b1 and so on, so after widening, each 32-bit lane holds a pixel
    // of a in its low half and one of b in its high half, matching how t.w packs the two weights.
    const __m128i ab = _mm_unpacklo_epi8(a, b);
    const __m128i w = _mm_set1_epi32(t.w[i]);
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi8(ab, z), w));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi8(ab, z), w));
  }
  const __m128i factor = _mm_cvtsi32_si128(t.bits), b0 = _mm_set1_epi32(bias);
  // The common factor goes back in before the bias, which was never divided by it. With weights 4
  // and 8, bits is 2 and the reduced weights are 1 and 2: pixels 10 and 20 give 50, and 50 << 2 is
  // 200, the same as 4 x 10 + 8 x 20.
  lo = _mm_add_epi32(_mm_sll_epi32(lo, factor), b0);
  hi = _mm_add_epi32(_mm_sll_epi32(hi, factor), b0);
  const __m128i count = _mm_cvtsi32_si128(shift);
  // The shift must be arithmetic because sums can be negative; it rounds downwards, so -5 >> 1 is
  // -3.
  lo = _mm_sra_epi32(lo, count);
  hi = _mm_sra_epi32(hi, count);
  if constexpr (Abs) {
    // The mask is -1 for a negative lane and 0 otherwise, so XOR and subtract negate only negative
    // lanes: -5 becomes 4, then 5.
    const __m128i sl = _mm_srai_epi32(lo, 31), sh = _mm_srai_epi32(hi, 31);
    lo = _mm_sub_epi32(_mm_xor_si128(lo, sl), sl);
    hi = _mm_sub_epi32(_mm_xor_si128(hi, sh), sh);
  }
  // Signed saturation to 16 bits, then unsigned to bytes: a clip to 0..255.
  const __m128i words = _mm_packs_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
}

// Works in groups of eight and ends with one that overlaps the group before: n = 20 runs at 0, 8
// and 12. The overlap computes some pixels again, so out must not share memory with the source
// rows. Below eight pixels nothing is written and 0 is returned.
template <bool Abs>
int PairRow(const TapPairs& t, std::int32_t bias, int shift, std::uint8_t* out, int n) {
  constexpr int L = 8;
  if (n < L) return 0;
  int x = 0;
  for (; x + L <= n; x += L) PairBlock<Abs>(t, bias, shift, out, x);
  if (x < n) PairBlock<Abs>(t, bias, shift, out, n - L);
  return n;
}

// Column sums: bytes widened to 16 bits, times small weights (sums below 2^16).
int ColumnsVec(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n) {
  constexpr int L = 8;
  if (n < L) return 0;
  const __m128i z = _mm_setzero_si128();
  auto block = [&](int x) {
    // Symmetric weights: the rows at equal distances from the centre are
    // added before their one multiplication.
    __m128i s = z;
    // The fold needs an odd tap count: 5 taps add rows 0 and 4, then 1 and 3, and take row 2 once
    // because k equals j there. An even count would add the middle rows twice.
    for (int j = 0; j <= taps / 2; ++j) {
      const int k = taps - 1 - j;
      __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j] + x)), z);
      if (k != j)
        p = _mm_add_epi16(p, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + x)), z));
      s = _mm_add_epi16(s, wv[j] == 1 ? p : _mm_mullo_epi16(p, _mm_set1_epi16(static_cast<short>(wv[j]))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(col + x), s);
  };
  int x = 0;
  for (; x + L <= n; x += L) block(x);
  if (x < n) block(n - L);
  return n;
}

// Low 32 bits of 32 x 32 products, from the even and the odd lanes.
inline __m128i MulLow32(__m128i t, __m128i f) {
  const __m128i even = _mm_mul_epu32(t, f);
  // f is not shifted, so its even lanes also serve the odd lanes of t: all four lanes of f must be
  // equal, as they are in m.
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(t, 32), f);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// Row sums of the column sums two taps at a time (16-bit multiply-add into
// 32 bits; column sums and weights stay below 2^15), then the scaling.
int RowVec(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift, std::uint8_t* out,
           int n) {
  constexpr int L = 8;
  if (n < L) return 0;
  const __m128i m = _mm_set1_epi32(static_cast<int>(mul));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const RowWeights weights = ClassifyRowWeights(wh, taps, mul);
  const bool ones = weights.ones, small = weights.small;
  auto block = [&](int x) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    if (ones || small) {  // sums below 2^16: 16-bit arithmetic, symmetric taps folded
      __m128i sum = _mm_setzero_si128();
      for (int i = 0; i <= taps / 2; ++i) {
        const int k = taps - 1 - i;
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + i));
        if (k != i) c = _mm_add_epi16(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + k)));
        sum = _mm_add_epi16(sum, wh[i] == 1 ? c : _mm_mullo_epi16(c, _mm_set1_epi16(static_cast<short>(wh[i]))));
      }
      if (small) {  // the result is the sum shifted: no 32-bit step at all
        // For the weights 1 4 6 4 1 the largest sum is 16 x 16 x 255 = 65280, and 65280 >> 8 is
        // 255.
        sum = _mm_srl_epi16(sum, count);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sum, sum));
        return;
      }
      // lo and hi are still zero here, so the unpacks widen the sums without a sign.
      lo = _mm_unpacklo_epi16(sum, lo);
      hi = _mm_unpackhi_epi16(sum, hi);
    }
    for (int i = 0; i < taps && !ones; i += 2) {
      const bool two = i + 1 < taps;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + i));
      // An odd last tap gets zeros instead of a load, which could reach one entry past the n +
      // taps - 1 column sums the row needs.
      const __m128i b = two ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + i + 1)) : _mm_setzero_si128();
      const __m128i w = _mm_set1_epi32(static_cast<int>(wh[i] | ((two ? wh[i + 1] : 0u) << 16)));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    if (mul != 1) {
      lo = MulLow32(lo, m);
      hi = MulLow32(hi, m);
    }
    lo = _mm_srl_epi32(lo, count);
    hi = _mm_srl_epi32(hi, count);
    const __m128i words = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
  };
  int x = 0;
  for (; x + L <= n; x += L) block(x);
  if (x < n) block(n - L);
  return n;
}
// Updates col in place, so it cannot end with an overlapping group: some columns would take the
// entering and leaving rows twice. It returns the number of columns done, a multiple of eight; n =
// 20 returns 16 and leaves the last four untouched.
int SlideColumnsVec(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n) {
  const __m128i z = _mm_setzero_si128();
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m128i in = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entering + x)), z);
    const __m128i out = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(leaving + x)), z);
    __m128i* p = reinterpret_cast<__m128i*>(col + x);
    _mm_storeu_si128(p, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(p), in), out));
  }
  return x;
}
}  // namespace

int FixedRow(const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  TapPairs pairs;
  // Pairing is refused for more than 49 taps or when a reduced weight does not fit 16 bits. The
  // fallback multiplies in 32 bits, sixteen pixels at a time, and so returns 0 for n below 16,
  // where the pair path needs only 8.
  if (PairTaps(taps, rows, pairs)) {
    return taps.post == FixedPost::kAbs ? PairRow<true>(pairs, taps.bias, taps.shift, out, n)
                                        : PairRow<false>(pairs, taps.bias, taps.shift, out, n);
  }
  return FixedRowAny<16>(taps, rows, out, n);
}
// Each of the three rows must have n + 2 readable pixels, since pixel x uses columns x to x + 2.
int MedianRow(const std::uint8_t* const* rows, std::uint8_t* out, int n) { return MedianRowL<16>(rows, out, n); }
int SlideColumns(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n) {
  return SlideColumnsVec(col, entering, leaving, n);
}
int WeightedColumns(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n) {
  return ColumnsVec(rows, wv, taps, col, n);
}
int WeightedRow(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift,
                std::uint8_t* out, int n) {
  return RowVec(col, wh, taps, mul, shift, out, n);
}

}  // namespace lumarix::imaging::simd_sse2
