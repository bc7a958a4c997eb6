// AVX2 bodies of the kernel and median rows.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "kernel/KernelRows.h"

namespace lumarix::imaging::simd_avx2 {
namespace {
#include "kernel/KernelRowsImpl.h"

// Sixteen pixels: pairs of taps by 16-bit multiply-add into 32-bit sums.
template <bool Abs>
inline void PairBlock(const TapPairs& t, std::int32_t bias, int shift, std::uint8_t* out, int x) {
  __m256i lo = _mm256_setzero_si256(), hi = lo;
  for (int i = 0; i < t.count; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.a[i] + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.b[i] + x));
    const __m256i w = _mm256_set1_epi32(t.w[i]);
    // Interleaving puts the two taps of each pixel side by side, so one multiply-add yields a *
    // low weight + b * high weight per 32-bit lane. The low unpack covers pixels 0-7.
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), w));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), w));
  }
  const __m128i factor = _mm_cvtsi32_si128(t.bits);
  const __m256i b0 = _mm256_set1_epi32(bias);
  // The sum is scaled by 2^t.bits before the bias joins it, so the bias must already be at full
  // scale.
  lo = _mm256_add_epi32(_mm256_sll_epi32(lo, factor), b0);
  hi = _mm256_add_epi32(_mm256_sll_epi32(hi, factor), b0);
  const __m128i count = _mm_cvtsi32_si128(shift);
  // The arithmetic shift keeps the sign and rounds down, as the plain body does.
  lo = _mm256_sra_epi32(lo, count);
  hi = _mm256_sra_epi32(hi, count);
  // The absolute value has to come before the packs, which turn negative values into 0.
  if constexpr (Abs) {
    lo = _mm256_abs_epi32(lo);
    hi = _mm256_abs_epi32(hi);
  }
  // Pixels 0-7 in lo, 8-15 in hi; the packs work per 128-bit half.
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
  // The saturating packs do the clipping to 0..255: 300 becomes 255 and -5 becomes 0. Packing
  // words with itself doubles each half's result, and 0x08 gathers the two useful quarters in the
  // low 128 bits.
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
}

// The last block is moved back to end at n: for n = 40 the blocks start at 0, 16 and 24. Pixels
// 24-31 are computed twice with the same result, which holds only while out shares no memory with
// the rows read.
template <bool Abs>
int PairRow(const TapPairs& t, std::int32_t bias, int shift, std::uint8_t* out, int n) {
  constexpr int L = 16;
  if (n < L) return 0;
  int x = 0;
  for (; x + L <= n; x += L) PairBlock<Abs>(t, bias, shift, out, x);
  if (x < n) PairBlock<Abs>(t, bias, shift, out, n - L);
  return n;
}

// Column sums: bytes widened to 16 bits, times small weights (sums below 2^16).
int ColumnsVec(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n) {
  constexpr int L = 16;
  if (n < L) return 0;
  auto block = [&](int x) {
    // Symmetric weights: the rows at equal distances from the centre are
    // added before their one multiplication.
    __m256i s = _mm256_setzero_si256();
    // With 5 taps, rows 0 and 4 share wv[0], rows 1 and 3 share wv[1], and row 2 stands alone. The
    // second half of wv is never read, so asymmetric weights would give wrong sums.
    for (int j = 0; j <= taps / 2; ++j) {
      const int k = taps - 1 - j;
      __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + x)));
      if (k != j)
        p = _mm256_add_epi16(p, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x))));
      s = _mm256_add_epi16(s, wv[j] == 1 ? p : _mm256_mullo_epi16(p, _mm256_set1_epi16(static_cast<short>(wv[j]))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + x), s);
  };
  int x = 0;
  for (; x + L <= n; x += L) block(x);
  // Recomputing a few columns is harmless because col is only written here, not accumulated.
  if (x < n) block(n - L);
  return n;
}

// Row sums of the column sums two taps at a time (16-bit multiply-add into
// 32 bits; column sums and weights stay below 2^15), then the scaling.
int RowVec(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift, std::uint8_t* out,
           int n) {
  constexpr int L = 16;
  if (n < L) return 0;
  const __m256i m = _mm256_set1_epi32(static_cast<int>(mul));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const RowWeights weights = ClassifyRowWeights(wh, taps, mul);
  const bool ones = weights.ones, small = weights.small;
  auto block = [&](int x) {
    // The unpacks work per 128-bit half: lo holds pixels 0-3 and 8-11, hi
    // pixels 4-7 and 12-15, which the pack below puts back in order.
    __m256i lo = _mm256_setzero_si256(), hi = lo;
    if (ones || small) {  // sums below 2^16: 16-bit arithmetic, symmetric taps folded
      __m256i sum = _mm256_setzero_si256();
      for (int i = 0; i <= taps / 2; ++i) {
        const int k = taps - 1 - i;
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x + i));
        if (k != i) c = _mm256_add_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x + k)));
        sum =
            _mm256_add_epi16(sum, wh[i] == 1 ? c : _mm256_mullo_epi16(c, _mm256_set1_epi16(static_cast<short>(wh[i]))));
      }
      if (small) {  // the result is the sum shifted: no 32-bit step at all
        // The shift acts on 16-bit lanes and brings in zeros, so sums of 2^15 and more are still
        // treated as unsigned.
        sum = _mm256_srl_epi16(sum, count);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
        return;
      }
      // Same lane order as the multiply-add below.
      lo = _mm256_unpacklo_epi16(sum, lo);
      // hi still holds zero here, while lo has just been overwritten; it serves as the zero half
      // that widens the sums to 32 bits.
      hi = _mm256_unpackhi_epi16(sum, hi);
    }
    // Taps go in pairs, and an odd count pairs the last with zero: 5 taps give (0, 1), (2, 3) and
    // (4, zero).
    for (int i = 0; i < taps && !ones; i += 2) {
      const bool two = i + 1 < taps;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x + i));
      const __m256i b =
          two ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x + i + 1)) : _mm256_setzero_si256();
      // The first weight sits in the low 16 bits and the second in the high 16, matching the order
      // in which a and b are interleaved.
      const __m256i w = _mm256_set1_epi32(static_cast<int>(wh[i] | ((two ? wh[i + 1] : 0u) << 16)));
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    if (mul != 1) {
      // Keeping the low 32 bits of the product matches the modulo 2^32 arithmetic of the plain
      // loop.
      lo = _mm256_mullo_epi32(lo, m);
      hi = _mm256_mullo_epi32(hi, m);
    }
    // A logical shift is needed because the product is unsigned and may have its top bit set.
    lo = _mm256_srl_epi32(lo, count);
    hi = _mm256_srl_epi32(hi, count);
    // These packs saturate where the plain loop keeps the low byte, so the two agree only for
    // results up to 255.
    const __m256i words = _mm256_packs_epi32(lo, hi);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  };
  int x = 0;
  for (; x + L <= n; x += L) block(x);
  if (x < n) block(n - L);
  return n;
}
// Unlike the other rows this one has no overlapping last block: col is updated in place, and a
// second pass over the same columns would add and subtract twice. For n = 40 it returns 32 and the
// caller finishes columns 32-39.
int SlideColumnsVec(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n) {
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x)));
    const __m256i out = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)));
    __m256i* p = reinterpret_cast<__m256i*>(col + x);
    // A wrap in the addition is undone by the subtraction, as both work modulo 2^16.
    _mm256_storeu_si256(p, _mm256_sub_epi16(_mm256_add_epi16(_mm256_loadu_si256(p), in), out));
  }
  return x;
}
}  // namespace

int FixedRow(const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  TapPairs pairs;
  // Taps that PairTaps accepts use the multiply-add path; the rest go to the general body. The
  // post step is picked once per row as a template argument, which keeps the branch out of the
  // pixel loop.
  if (PairTaps(taps, rows, pairs)) {
    return taps.post == FixedPost::kAbs ? PairRow<true>(pairs, taps.bias, taps.shift, out, n)
                                        : PairRow<false>(pairs, taps.bias, taps.shift, out, n);
  }
  return FixedRowAny<32>(taps, rows, out, n);
}
int MedianRow(const std::uint8_t* const* rows, std::uint8_t* out, int n) { return MedianRowL<32>(rows, out, n); }
int SlideColumns(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n) {
  return SlideColumnsVec(col, entering, leaving, n);
}
int WeightedColumns(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n) {
  return ColumnsVec(rows, wv, taps, col, n);
}
// Returns 0 below sixteen pixels and n otherwise, so the caller's plain loop has either the whole
// row left or nothing.
int WeightedRow(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift,
                std::uint8_t* out, int n) {
  return RowVec(col, wh, taps, mul, shift, out, n);
}

}  // namespace lumarix::imaging::simd_avx2
