// Plain band and box rows, and the choice of vector body.
#include "threshold/ThresholdBandRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

// Maps pixel rows to output bytes with a plain loop, or with a vector body chosen by the active
// SIMD level. The vector choosers return the count of pixels written; the caller finishes from
// there, the whole row on 0.
void BandRowPlain(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band) {
  if (n <= 0) return;
  std::uint8_t table[256];
  // The low test comes first: with low 200 and high 100, a 150 gets lowValue.
  for (unsigned v = 0; v < 256; ++v)
    table[v] = v < band.low ? band.lowValue : (v > band.high ? band.highValue : band.midValue);
  for (int i = 0; i < n; ++i) d[i] = table[s[i]];
}

int BandRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band, bool stream) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::BandRow(s, d, n, band, stream);
      // Unstreamed, n = 55 gives 32 pixels here, then 16, leaving 7.
      return done + simd_sse2::BandRow(s + done, d + done, n - done, band);
    }
    case core::simd::Level::kSse2: return simd_sse2::BandRow(s, d, n, band);
    default: return 0;
  }
}

void BoxRowPlain(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box) {
  for (int i = 0; i < n; ++i, s += 3) {
    const bool in = s[0] >= box.lo[0] && s[0] <= box.hi[0] && s[1] >= box.lo[1] && s[1] <= box.hi[1] &&
                    s[2] >= box.lo[2] && s[2] <= box.hi[2];
    d[i] = in ? box.accept : box.reject;
  }
}

int BoxRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::BoxRow(s, d, n, box);
      // Source pixels take three bytes, outputs one.
      return done + simd_ssse3::BoxRow(s + 3 * done, d + done, n - done, box);
    }
    // The box body needs the SSSE3 byte shuffle, which plain SSE2 lacks.
    case core::simd::Level::kSse2: return core::simd::HasSsse3() ? simd_ssse3::BoxRow(s, d, n, box) : 0;
    default: return 0;
  }
}

}  // namespace lumarix::imaging
