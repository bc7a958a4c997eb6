// Choice of the threshold's vector bodies.
#include "threshold/ThresholdRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

int ThresholdRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, unsigned threshold, std::uint8_t low,
                     std::uint8_t high, bool stream) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      // The SSE2 body takes the last whole steps of sixteen.
      const int done = simd_avx2::ThresholdRow(s, d, n, threshold, low, high, stream);
      return done + simd_sse2::ThresholdRow(s + done, d + done, n - done, threshold, low, high);
    }
    case core::simd::Level::kSse2: return simd_sse2::ThresholdRow(s, d, n, threshold, low, high);
    default: return 0;
  }
}

}  // namespace lumarix::imaging
