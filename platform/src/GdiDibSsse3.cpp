// The 128-bit byte-shuffle body of the unscaled grey blit: grey levels,
// mapped through a one-step grey table, to blue, green, red (and a zero
// fourth byte on 32-bit rasters), 16 pixels a step. Compiled with SSSE3;
// called only where the processor has it.
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "GdiDib_internal.h"

namespace lumarix::platform::detail {
namespace {

// One side of the step: the levels themselves or one constant grey.
inline __m128i Side(__m128i v, int grey) { return grey < 0 ? v : _mm_set1_epi8(static_cast<char>(grey)); }

}  // namespace

std::size_t GreyToColourSsse3(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int outBytes,
                              const GreyStep& step) {
  const __m128i cut = _mm_set1_epi8(static_cast<char>(step.cut));
  const bool split = step.cut > 0;
  auto mapped = [&](std::size_t i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = Side(v, step.high);
    if (!split) return high;
    const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, cut), v);  // v >= cut
    return _mm_or_si128(_mm_and_si128(above, high), _mm_andnot_si128(above, Side(v, step.low)));
  };
  std::size_t i = 0;
  if (outBytes == 3) {
    const __m128i a = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i b = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i c = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    for (; i + 16 <= n; i += 16, out += 48) {
      const __m128i v = mapped(i);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, a));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(v, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(v, c));
    }
  } else {
    const char z = static_cast<char>(0x80);  // a shuffle index that gives 0
    const __m128i m[4] = {_mm_setr_epi8(0, 0, 0, z, 1, 1, 1, z, 2, 2, 2, z, 3, 3, 3, z),
                          _mm_setr_epi8(4, 4, 4, z, 5, 5, 5, z, 6, 6, 6, z, 7, 7, 7, z),
                          _mm_setr_epi8(8, 8, 8, z, 9, 9, 9, z, 10, 10, 10, z, 11, 11, 11, z),
                          _mm_setr_epi8(12, 12, 12, z, 13, 13, 13, z, 14, 14, 14, z, 15, 15, 15, z)};
    for (; i + 16 <= n; i += 16, out += 64) {
      const __m128i v = mapped(i);
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm_shuffle_epi8(v, m[k]));
    }
  }
  return i;
}

}  // namespace lumarix::platform::detail
