// Plain moving-average rows and the choice of vector body.
#include "average/AverageRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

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
    if (r.keep) r.keep[i] = v;
  }
}

int AverageRowSimd(const AverageRow& r, int n, unsigned shift) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::AverageRow(r, n, shift);
      const AverageRow rest{r.v + done, r.leaving + done, r.sum + done, r.dst + done, r.keep ? r.keep + done : nullptr};
      return done + simd_sse2::AverageRow(rest, n - done, shift);
    }
    case core::simd::Level::kSse2: return simd_sse2::AverageRow(r, n, shift);
    default: return 0;
  }
}

}  // namespace lumarix::imaging
