// Plain moving-average rows and the choice of vector body.
#include "average/AverageRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

// Starts at `from` so that it can finish a row whose prefix a vector body has done. With period 4,
// a sum of 300, a new pixel of 100 and a leaving pixel of 90, t is 400, the output is 100 and the
// new sum is 310.
void AverageRowPlain(const AverageRow& r, int from, int n, unsigned period, unsigned shift) {
  for (int i = from; i < n; ++i) {
    const std::uint8_t v = r.v[i];
    const std::uint8_t b = r.leaving[i];
    if (shift != 0) {
      const std::uint32_t t = std::uint32_t{r.sum[i]} + v;
      r.dst[i] = static_cast<std::uint8_t>(t >> shift);
      r.sum[i] = static_cast<std::uint16_t>(t - b);
    } else {
      const std::uint16_t t = static_cast<std::uint16_t>(r.sum[i] + v);
      r.dst[i] = static_cast<std::uint8_t>(t / period);
      r.sum[i] = static_cast<std::uint16_t>(t - b);
    }
    // Written last, after the leaving pixel has been read, so keep and leaving may be the same
    // row.
    if (r.keep) r.keep[i] = v;
  }
}

int AverageRowSimd(const AverageRow& r, int n, unsigned period, unsigned shift) {
  // Only AVX2 has a dividing body; at other levels 0 is returned and the plain worker does the
  // whole row.
  if (shift == 0)
    return core::simd::Active() == core::simd::Level::kAvx2 ? simd_avx2::AverageRowDivide(r, n, period) : 0;
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::AverageRow(r, n, shift);
      // The SSE2 body takes one more block of 16 where it fits: for n = 50, 32 + 16 pixels are
      // done and 2 remain. A null keep must stay null, since an offset would make it look like a
      // row.
      const AverageRow rest{r.v + done, r.leaving + done, r.sum + done, r.dst + done, r.keep ? r.keep + done : nullptr};
      return done + simd_sse2::AverageRow(rest, n - done, shift);
    }
    case core::simd::Level::kSse2: return simd_sse2::AverageRow(r, n, shift);
    default: return 0;
  }
}

void RecursiveRowPlain(const std::uint8_t* s, std::uint16_t* store, std::uint8_t* d, int from, int n,
                       const std::uint16_t* table) {
  for (int x = from; x < n; ++x) {
    std::int16_t c = static_cast<std::int16_t>(store[x]);
    // A store outside 16 x source +- 4095 (an unprepared store, or a table
    // with a reduction below 1) reads the nearest end of the table.
    const int index = 4095 + 16 * s[x] - c;
    const int clamped = index < 0 ? 0 : (index > 8190 ? 8190 : index);
    // Table entries are read as signed, so 0xFFF0 lowers the store by 16.
    c = static_cast<std::int16_t>(c + static_cast<std::int16_t>(table[clamped]));
    store[x] = static_cast<std::uint16_t>(c);
    const int level = c >> 4;
    d[x] = static_cast<std::uint8_t>(level < 0 ? 0 : (level > 255 ? 255 : level));
  }
}

}  // namespace lumarix::imaging
