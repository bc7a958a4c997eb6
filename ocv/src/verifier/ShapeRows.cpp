// The choice of shape-row body by vector level.
#include "verifier/ShapeRows.h"

#include "core/Simd.h"

namespace lumarix::ocv {

int ShapeRowSimd(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::ShapeRow(p, s, count, out);
      return done + simd_sse2::ShapeRow(p + done, s, count - done, out + done);
    }
    case core::simd::Level::kSse2:
      return simd_sse2::ShapeRow(p, s, count, out);
    default:
      return 0;
  }
}

}  // namespace lumarix::ocv
