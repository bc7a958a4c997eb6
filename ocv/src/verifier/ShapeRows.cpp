// The choice of shape-row body by vector level.
#include "verifier/ShapeRows.h"

#include "core/Simd.h"

namespace lumarix::ocv {

int ShapeRowSimd(const std::uint8_t* p, const ShapeOffsets& s, int count, std::uint32_t* out) {
  int done = 0;
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2:
      done = simd_avx2::ShapeRow(p, s, count, out);
      done += simd_sse2::ShapeRow(p + done, s, count - done, out + done);
      break;
    case core::simd::Level::kSse2: done = simd_sse2::ShapeRow(p, s, count, out); break;
    default: return 0;
  }
  // The last positions: one more step of sixteen ending at the last one,
  // overlapping positions already scored (with the same sums).
  if (done < count && count >= 16) {
    simd_sse2::ShapeRow(p + count - 16, s, 16, out + count - 16);
    done = count;
  }
  return done;
}

}  // namespace lumarix::ocv
