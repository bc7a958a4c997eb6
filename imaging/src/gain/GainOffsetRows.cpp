// Choice of the gain/offset vector bodies.
#include "gain/GainOffsetRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

int GainOffsetRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, int g, int o) {
  const core::simd::Level level = core::simd::Active();
  if (level == core::simd::Level::kPlain) return 0;
  if (level == core::simd::Level::kAvx2 && g >= -kMaxMediumGain && g <= kMaxMediumGain) {
    // The SSE2 body takes the last whole steps of sixteen.
    const int done = simd_avx2::GainOffsetRow(s, d, n, g, o);
    return done + simd_sse2::GainOffsetRow(s + done, d + done, n - done, g, o);
  }
  return simd_sse2::GainOffsetRow(s, d, n, g, o);
}

}  // namespace lumarix::imaging
