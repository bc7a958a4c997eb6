// AVX2 bodies of the three-row filters: sixteen pixels in 16-bit lanes, or
// thirty-two in byte lanes, per step.
#include <immintrin.h>

#include "filter/NeighbourRowsImpl.h"

namespace lumarix::imaging {
namespace {

// Supplies the AVX2 register operations that the shared templates in NeighbourRowsImpl.h are
// written against, and instantiates those templates for FilterRowBody and SmoothRowBody. Pixels
// are widened to 16-bit lanes for rules with sums or products, while the byte rules work on them
// directly. The rules rely on the saturating stores and byte operations here to match the clipping
// of the plain rule.
struct Avx2 {
  using W = __m256i;
  using B = __m256i;
  static constexpr int N = 16;
  static constexpr int NB = 32;
  static W ld(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // Negative lanes become 0 and lanes above 255 become 255, so -5 stores 0 and 300 stores 255.
  // Exactly sixteen bytes are written.
  static void st(std::uint8_t* p, W v) {
    // The pack works per 128-bit half: gather the two low quarters.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  }
  static W ldw(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void stw(std::uint16_t* p, W v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static W zero() { return _mm256_setzero_si256(); }
  static W set1(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static W add(W p, W q) { return _mm256_add_epi16(p, q); }
  static W sub(W p, W q) { return _mm256_sub_epi16(p, q); }
  static W mullo(W p, W q) { return _mm256_mullo_epi16(p, q); }
  static W abs(W p) { return _mm256_abs_epi16(p); }
  template <int K>
  static W slli(W p) {
    return _mm256_slli_epi16(p, K);
  }
  template <int K>
  static W srli(W p) {
    // The shift must be logical: a product such as 765 * 85 = 65025 sets the top bit of its lane,
    // and an arithmetic shift would treat it as negative.
    return _mm256_srli_epi16(p, K);
  }
  static B ldb(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void stb(std::uint8_t* p, B v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static B maxb(B p, B q) { return _mm256_max_epu8(p, q); }
  static B minb(B p, B q) { return _mm256_min_epu8(p, q); }
  // Saturation stands in for clipping in the cross gradient: 200 + 100 gives 255.
  static B adsb(B p, B q) { return _mm256_adds_epu8(p, q); }
  static B sbsb(B p, B q) { return _mm256_subs_epu8(p, q); }
};

}  // namespace

namespace simd_avx2 {
int FilterRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0,
                  int w) {
  return RunBody<Avx2>(op, a, c, b, d, x0, w);
}
int SmoothRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
                  std::uint16_t* scratch) {
  return RunSmoothBody<Avx2>(op, a, c, b, d, w, scratch);
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
