// SSE2 row workers of the arithmetic and logic operators (x86-64 baseline).
#include <emmintrin.h>

#include "arith/ArithRowsImpl.h"

namespace lumarix::imaging {
namespace {

// Describes a 16-byte SSE2 register to the row templates of ArithRowsImpl.h, which own the loops
// and the handling of row ends. The entry points below pick a worker from tables built for this
// type, with ordinary or streaming stores. Results must equal the scalar byte rules, so the
// arithmetic here is unsigned and saturates or rounds down exactly as they do. Streaming stores
// need a 16-byte aligned address, unlike the loads and ordinary stores.
struct Sse2 {
  using V = __m128i;
  static constexpr std::size_t N = 16;
  static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void stream(std::uint8_t* p, V v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
  static V set1(std::uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static V adds(V a, V b) { return _mm_adds_epu8(a, b); }
  static V subs(V a, V b) { return _mm_subs_epu8(a, b); }
  static V min(V a, V b) { return _mm_min_epu8(a, b); }
  static V max(V a, V b) { return _mm_max_epu8(a, b); }
  static V cmpeq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
  static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
  static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
  static V bitNot(V a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
  static V isZero(V a) { return _mm_cmpeq_epi8(a, _mm_setzero_si128()); }
  // m ? x : y, byte by byte (m all ones or all zeros per byte).
  static V select(V m, V x, V y) { return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, y)); }
  // (a + b) >> 1: the rounding-up average less the carry of the odd sums.
  static V avgFloor(V a, V b) {
    // For 255 and 254 the average gives 255, the lowest bits differ, and 255 - 1 = 254 is the
    // floor, without a sum wider than a byte.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  }
  // min(a * b, 255): 16-bit products (at most 65025) limited to 255 unsigned.
  static V mulSat(V a, V b) {
    const V z = _mm_setzero_si128(), lim = _mm_set1_epi16(255);
    // Interleaving with zero widens bytes to 16-bit words, whose low product half is the whole
    // product.
    V lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z));
    V hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z));
    // SSE2 has no unsigned 16-bit minimum, so the excess over 255 is subtracted: 300 - 45 = 255,
    // while 200 - 0 stays 200.
    lo = _mm_sub_epi16(lo, _mm_subs_epu16(lo, lim));
    hi = _mm_sub_epi16(hi, _mm_subs_epu16(hi, lim));
    // The pack reads its words as signed, which is why they had to be limited first.
    return _mm_packus_epi16(lo, hi);
  }
  // (a * b) >> 8.
  static V mulHigh8(V a, V b) {
    const V z = _mm_setzero_si128();
    V lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z));
    V hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z));
    // For 200 and 200, 40000 >> 8 = 156; results reach at most 254, so packing alters none.
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
  }
};

}  // namespace

namespace simd_sse2 {
ByteRowFn BinaryRow(int op, bool stream) {
  return stream ? RowTables<Sse2, true>::Binary(op) : RowTables<Sse2>::Binary(op);
}
ConstRowFn ConstFirstRow(int op, bool stream) {
  return stream ? RowTables<Sse2, true>::First(op) : RowTables<Sse2>::First(op);
}
ConstRowFn ConstSecondRow(int op, bool stream) {
  return stream ? RowTables<Sse2, true>::Second(op) : RowTables<Sse2>::Second(op);
}
// The two forms differ only in the store and in the plain head that aligns d.
UnaryRowFn CopyRow(bool stream) { return stream ? &SimdCopy<Sse2, true> : &SimdCopy<Sse2, false>; }
UnaryRowFn InvertRow(bool stream) { return stream ? &SimdInvert<Sse2, true> : &SimdInvert<Sse2, false>; }
}  // namespace simd_sse2

}  // namespace lumarix::imaging
