// Plain moment rows and the choice of vector body.
#include "focus/MomentRows.h"

#include "core/Simd.h"

namespace lumarix::imaging {

// Sums weights, alone and times column and squared column, and picks the vector body for the
// active level. That body returns the column where the plain sum must resume.
void MomentRowPlain(const std::uint8_t* w, int from, int n, RowMoments& m) {
  std::int64_t s0 = 0, s1 = 0, s2 = 0;
  for (int x = from; x < n; ++x) {
    const std::int64_t g = w[x];
    s0 += g;
    s1 += g * x;
    // The 64-bit g keeps the product exact: 255 x 3000 x 3000 already exceeds a 32-bit int.
    s2 += g * x * x;
  }
  m.s0 += s0;
  m.s1 += s1;
  m.s2 += s2;
}

int MomentRowSimd(const std::uint8_t* w, int n, RowMoments& m, bool binary, unsigned threshold) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: return simd_avx2::MomentRow(w, n, m, binary, threshold);
    case core::simd::Level::kSse2: return simd_sse2::MomentRow(w, n, m, binary, threshold);
    default: return 0;
  }
}

void BinaryWeights(const std::uint8_t* s, int n, unsigned t, std::uint8_t* w) {
  for (int x = 0; x < n; ++x) w[x] = s[x] >= t;
}

}  // namespace lumarix::imaging
