// SSSE3 body of the colour row reversal: sixteen 3-byte pixels (48 bytes,
// three registers) from each end per step, each output register gathered
// from the input registers by byte shuffles.
#include <tmmintrin.h>

#include <array>

#include "mirror/MirrorRows.h"

namespace lumarix::imaging {
namespace {

// kMask[o][s][k]: byte of input register s that lands in byte k of output
// register o (0x80: none). Output byte j is byte j % 3 of pixel 15 - j / 3.
using Masks = std::array<std::array<std::array<std::int8_t, 16>, 3>, 3>;
constexpr Masks MakeMasks() {
  Masks m{};
  for (int o = 0; o < 3; ++o)
    for (int s = 0; s < 3; ++s)
      for (int k = 0; k < 16; ++k) {
        const int j = 16 * o + k;
        const int from = 3 * (15 - j / 3) + j % 3;
        m[o][s][k] = static_cast<std::int8_t>(from / 16 == s ? from % 16 : 0x80);
      }
  return m;
}
constexpr Masks kMask = MakeMasks();

struct Block {
  __m128i r[3];
};

inline Block Load(const std::uint8_t* p) {
  return {{_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))}};
}

inline void StoreReversed(std::uint8_t* p, const Block& b) {
  for (int o = 0; o < 3; ++o) {
    __m128i v = _mm_setzero_si128();
    for (int s = 0; s < 3; ++s) {
      const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMask[o][s].data()));
      v = _mm_or_si128(v, _mm_shuffle_epi8(b.r[s], mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * o), v);
  }
}

}  // namespace

namespace simd_ssse3 {
int ReverseRowColour(std::uint8_t* p, int n) {
  int done = 0;
  for (; n - 2 * done >= 32; done += 16) {
    std::uint8_t* l = p + 3 * done;
    std::uint8_t* r = p + 3 * (n - done - 16);
    const Block a = Load(l), b = Load(r);
    StoreReversed(l, b);
    StoreReversed(r, a);
  }
  return done;
}
}  // namespace simd_ssse3

}  // namespace lumarix::imaging
