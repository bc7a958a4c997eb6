// Plain row steps of the box mean and the choice of vector body.
#include "smooth/BoxMeanRows.h"

namespace lumarix::imaging {

using core::simd::Level;

void MoveColumnSums(Level level, std::uint32_t* s, const std::uint8_t* leaving, const std::uint8_t* entering, int n) {
  int x = 0;
  if (level == Level::kAvx2) x = simd_avx2::MoveColumnSums(s, leaving, entering, n);
  // After the AVX2 body fewer than 8 columns remain, so this call adds work only at the other
  // vector level.
  if (level != Level::kPlain) x += simd_sse2::MoveColumnSums(s + x, leaving + x, entering + x, n - x);
  for (; x < n; ++x) s[x] = s[x] - leaving[x] + entering[x];
}

void PrefixSums(Level level, const std::uint32_t* s, std::uint32_t* p, int n) {
  // Must come before the vector bodies, which read p[0] as their starting carry.
  p[0] = 0;
  int i = 0;
  if (level == Level::kAvx2) i = simd_avx2::PrefixSums(s, p, n);
  // p[i] already holds the sum of the first i elements, so the narrower body continues from it; n
  // = 29 splits 24, 4, 1.
  if (level != Level::kPlain) i += simd_sse2::PrefixSums(s + i, p + i, n - i);
  for (; i < n; ++i) p[i + 1] = p[i] + s[i];
}

void ScaledWindows(Level level, const std::uint32_t* p, int span, std::uint32_t f, std::uint8_t* out, int n) {
  int x = 0;
  if (level == Level::kAvx2) x = simd_avx2::ScaledWindows(p, span, f, out, n);
  if (level != Level::kPlain) x += simd_sse2::ScaledWindows(p + x, span, f, out + x, n - x);
  // Wrapped prefix sums still subtract correctly. For a 3x3 box of 255s, 2295 * 1864135 fits 32
  // bits and gives 254.
  for (; x < n; ++x) out[x] = static_cast<std::uint8_t>(((p[x + span] - p[x]) * f) >> 24);
}

}  // namespace lumarix::imaging
