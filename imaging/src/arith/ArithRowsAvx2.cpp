// AVX2 row workers of the arithmetic and logic operators, used only when the
// processor reports AVX2 (the build compiles this file for AVX2; everything
// but the simd_avx2 entry points has internal linkage).
#include <immintrin.h>

#include "arith/ArithRowsImpl.h"

namespace lumarix::imaging {
namespace {

// Describes a 32-byte AVX2 register to the row templates of ArithRowsImpl.h, which do the looping
// and call these functions for loads, stores and byte arithmetic. The entry points at the end only
// look an operator up in one of two table sets, with ordinary or streaming stores. Loads and
// ordinary stores take unaligned addresses, while a streaming store needs a 32-byte aligned one,
// which the templates reach by handling the leading bytes in plain code.
struct Avx2 {
  using V = __m256i;
  static constexpr std::size_t N = 32;
  static V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void stream(std::uint8_t* p, V v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
  static V set1(std::uint8_t c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  static V adds(V a, V b) { return _mm256_adds_epu8(a, b); }
  static V subs(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V min(V a, V b) { return _mm256_min_epu8(a, b); }
  static V max(V a, V b) { return _mm256_max_epu8(a, b); }
  static V cmpeq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
  static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
  static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V bitNot(V a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
  static V isZero(V a) { return _mm256_cmpeq_epi8(a, _mm256_setzero_si256()); }
  // The intrinsic takes its second argument where the mask byte's top bit is set, hence y before
  // x. Masks from isZero are 0 or 255 per byte.
  static V select(V m, V x, V y) { return _mm256_blendv_epi8(y, x, m); }
  static V avgFloor(V a, V b) {
    // The intrinsic computes (a + b + 1) >> 1, so 1 is taken off where the lowest bits differ. For
    // 3 and 4 it gives 4, less 1 is 3.
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
  }
  // Unpacking and packing both work within 128-bit lanes, so bytes keep their places.
  static V mulSat(V a, V b) {
    const V z = _mm256_setzero_si256(), lim = _mm256_set1_epi16(255);
    V lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z));
    V hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z));
    // The limit must be unsigned and come before packing: 255 * 255 = 65025 would read as a
    // negative signed word and pack to 0.
    lo = _mm256_min_epu16(lo, lim);
    hi = _mm256_min_epu16(hi, lim);
    return _mm256_packus_epi16(lo, hi);
  }
  static V mulHigh8(V a, V b) {
    const V z = _mm256_setzero_si256();
    V lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z));
    V hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z));
    // After the shift a word is at most 65025 >> 8 = 254, so the saturating pack changes nothing.
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
  }
};

}  // namespace

namespace simd_avx2 {
ByteRowFn BinaryRow(int op, bool stream) {
  // Both table sets give the same bytes; only the kind of store differs.
  return stream ? RowTables<Avx2, true>::Binary(op) : RowTables<Avx2>::Binary(op);
}
ConstRowFn ConstFirstRow(int op, bool stream) {
  return stream ? RowTables<Avx2, true>::First(op) : RowTables<Avx2>::First(op);
}
ConstRowFn ConstSecondRow(int op, bool stream) {
  return stream ? RowTables<Avx2, true>::Second(op) : RowTables<Avx2>::Second(op);
}
UnaryRowFn CopyRow(bool stream) { return stream ? &SimdCopy<Avx2, true> : &SimdCopy<Avx2, false>; }
UnaryRowFn InvertRow(bool stream) { return stream ? &SimdInvert<Avx2, true> : &SimdInvert<Avx2, false>; }
}  // namespace simd_avx2

}  // namespace lumarix::imaging
