// SSE2 bodies of the three-row filters: eight pixels in 16-bit lanes, or
// sixteen in byte lanes, per step.
#include <emmintrin.h>

#include "filter/NeighbourRowsImpl.h"

namespace lumarix::imaging {
namespace {

// Supplies the SSE2 operations with which the shared templates RunBody and RunSmoothBody are
// instantiated; the two functions at the end only forward their arguments and return the
// template's result. Word operations act on eight pixels widened by ld and narrowed again by st,
// byte operations on sixteen pixels as they are. No state is held, and the pointers need no
// alignment.
struct Sse2 {
  using W = __m128i;
  using B = __m128i;
  static constexpr int N = 8;
  static constexpr int NB = 16;
  static W ld(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  // Packing saturates signed lanes to 0..255: -3 stores 0 and 300 stores 255. Eight bytes are
  // written.
  static void st(std::uint8_t* p, W v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }
  static W ldw(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void stw(std::uint16_t* p, W v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static W zero() { return _mm_setzero_si128(); }
  static W set1(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static W add(W p, W q) { return _mm_add_epi16(p, q); }
  static W sub(W p, W q) { return _mm_sub_epi16(p, q); }
  static W mullo(W p, W q) { return _mm_mullo_epi16(p, q); }
  // The larger of p and -p, as signed: -5 gives 5, while -32768 has no positive counterpart and
  // stays.
  static W abs(W p) { return _mm_max_epi16(p, _mm_sub_epi16(_mm_setzero_si128(), p)); }
  template <int K>
  static W slli(W p) {
    return _mm_slli_epi16(p, K);
  }
  template <int K>
  static W srli(W p) {
    // Zeros enter from the left, so a negative lane turns positive: -2 shifted by 1 gives 32767.
    return _mm_srli_epi16(p, K);
  }
  static B ldb(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void stb(std::uint8_t* p, B v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static B maxb(B p, B q) { return _mm_max_epu8(p, q); }
  static B minb(B p, B q) { return _mm_min_epu8(p, q); }
  static B adsb(B p, B q) { return _mm_adds_epu8(p, q); }
  static B sbsb(B p, B q) { return _mm_subs_epu8(p, q); }
};

}  // namespace

namespace simd_sse2 {
int FilterRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0,
                  int w) {
  return RunBody<Sse2>(op, a, c, b, d, x0, w);
}
int SmoothRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
                  std::uint16_t* scratch) {
  return RunSmoothBody<Sse2>(op, a, c, b, d, w, scratch);
}
}  // namespace simd_sse2

}  // namespace lumarix::imaging
