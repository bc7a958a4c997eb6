// Plain rows of the uneven-lighting correction and the choice of the vector
// bodies.
#include "gain/UniformizeRows.h"

#include "core/Numeric.h"
#include "core/Simd.h"

namespace lumarix::imaging {

// Rescales each pixel by the reference pixels at the same position, in truncating integer
// arithmetic. The Simd functions map a prefix with the active level's bodies and return its
// length; the caller then runs the matching Plain function from that offset. With level 200, a
// pixel of 100 over a reference of 160 gives 20000 / 160 = 125, and a zero reference gives 255.
void UniformizeLightRowPlain(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level) {
  const unsigned lv = static_cast<unsigned>(level);
  for (int x = 0; x < n; ++x) {
    const unsigned ref = r[x];
    const unsigned v = ref == 0 ? 255u : static_cast<unsigned>(s[x]) * lv / ref;
    d[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
  }
}

void UniformizeTwoRowPlain(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                           int lightLevel, int darkLevel) {
  const int spread = lightLevel - darkLevel;
  for (int x = 0; x < n; ++x) {
    const int L = l[x], D = k[x];
    // Equal references would divide by zero, hence 255. Multiplying first keeps precision: levels
    // 220 and 20, L = 130, D = 30, s = 80 give 20 + 200 * 50 / 100 = 120.
    d[x] = L == D ? 255 : core::ClampByte(static_cast<std::int64_t>(darkLevel + spread * (s[x] - D) / (L - D)));
  }
}

int UniformizeLightRowSimd(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level) {
  const core::simd::Level active = core::simd::Active();
  if (active == core::simd::Level::kPlain) return 0;
  if (active == core::simd::Level::kAvx2) {
    const int done = simd_avx2::UniformizeLightRow(s, r, d, n, level);
    // Every pointer moves by done, so the sum is one contiguous prefix.
    return done + simd_sse2::UniformizeLightRow(s + done, r + done, d + done, n - done, level);
  }
  return simd_sse2::UniformizeLightRow(s, r, d, n, level);
}

int UniformizeTwoRowSimd(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                         int lightLevel, int darkLevel) {
  const core::simd::Level active = core::simd::Active();
  // Zero leaves the entire row to the plain loop.
  if (active == core::simd::Level::kPlain) return 0;
  if (active == core::simd::Level::kAvx2) {
    const int done = simd_avx2::UniformizeTwoRow(s, l, k, d, n, lightLevel, darkLevel);
    return done + simd_sse2::UniformizeTwoRow(s + done, l + done, k + done, d + done, n - done, lightLevel, darkLevel);
  }
  return simd_sse2::UniformizeTwoRow(s, l, k, d, n, lightLevel, darkLevel);
}

}  // namespace lumarix::imaging
