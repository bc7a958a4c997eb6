// SSE2 body of the grey gain/offset: sixteen pixels per step, exact against
// the table for every gain and offset it accepts.
#include <emmintrin.h>

#include "gain/GainOffsetRows.h"

namespace lumarix::imaging {
namespace {

// o limited to [lo, hi] (offsets beyond a body's bounds give the same
// clamped results).
constexpr int LimitOffset(int o, int lo, int hi) { return o < lo ? lo : (o > hi ? hi : o); }

// Low 32 bits of each lane's product (equal to the signed product when it fits).
inline __m128i MulLo32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

int NarrowRows(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  // |floor(g v / 32)| <= 1020, so offsets beyond these bounds give the same
  // clamped results.
  const __m128i gv = _mm_set1_epi16(static_cast<short>(g));
  const __m128i ov = _mm_set1_epi16(static_cast<short>(LimitOffset(o, -1100, 1300)));
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i a = _mm_srai_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), gv), 5);
    __m128i b = _mm_srai_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), gv), 5);
    a = _mm_add_epi16(a, ov);
    b = _mm_add_epi16(b, ov);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
  }
  return i;
}

// 16 x 16 -> 32-bit products from the low and high halves of the multiply.
int MediumRows(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  // |floor(g v / 32)| < 2^18: offsets beyond +-2^20 give the same results.
  const __m128i gv = _mm_set1_epi16(static_cast<short>(g));
  const __m128i ov = _mm_set1_epi32(LimitOffset(o, -(1 << 20), 1 << 20));
  const __m128i zero = _mm_setzero_si128();
  auto eight = [&](__m128i w16) {
    const __m128i lo = _mm_mullo_epi16(w16, gv), hi = _mm_mulhi_epi16(w16, gv);
    const __m128i a = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 5), ov);
    const __m128i b = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 5), ov);
    return _mm_packs_epi32(a, b);
  };
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i a = eight(_mm_unpacklo_epi8(v, zero)), b = eight(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
  }
  return i;
}

int WideRows(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  // |floor(g v / 32)| < 2^26: offsets beyond +-2^27 give the same results.
  const __m128i gv = _mm_set1_epi32(g);
  const __m128i ov = _mm_set1_epi32(LimitOffset(o, -(1 << 27), 1 << 27));
  const __m128i zero = _mm_setzero_si128();
  auto lanes = [&](__m128i w16, bool high) {
    const __m128i w32 = high ? _mm_unpackhi_epi16(w16, zero) : _mm_unpacklo_epi16(w16, zero);
    return _mm_add_epi32(_mm_srai_epi32(MulLo32(w32, gv), 5), ov);
  };
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lo16 = _mm_unpacklo_epi8(v, zero), hi16 = _mm_unpackhi_epi8(v, zero);
    const __m128i a = _mm_packs_epi32(lanes(lo16, false), lanes(lo16, true));
    const __m128i b = _mm_packs_epi32(lanes(hi16, false), lanes(hi16, true));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
  }
  return i;
}

}  // namespace

namespace simd_sse2 {
int GainOffsetRow(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  if (g >= -kMaxNarrowGain && g <= kMaxNarrowGain) return NarrowRows(s, d, n, g, o);
  if (g >= -kMaxMediumGain && g <= kMaxMediumGain) return MediumRows(s, d, n, g, o);
  if (g >= -kMaxWideGain && g <= kMaxWideGain) return WideRows(s, d, n, g, o);
  return 0;
}
}  // namespace simd_sse2

}  // namespace lumarix::imaging
