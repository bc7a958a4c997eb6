// Plain mirror rows and the choice of vector body.
#include "mirror/MirrorRows.h"

#include <algorithm>
#include <cstring>

#include "core/Simd.h"

namespace lumarix::imaging {

void ReverseRowPlain(std::uint8_t* p, int n, int bytesPerPixel) {
  if (bytesPerPixel == 1) {
    std::reverse(p, p + n);
    return;
  }
  std::uint8_t* l = p;
  std::uint8_t* r = p + static_cast<std::ptrdiff_t>(n - 1) * bytesPerPixel;
  for (; l < r; l += bytesPerPixel, r -= bytesPerPixel) std::swap_ranges(l, l + bytesPerPixel, r);
}

void ReverseRow(std::uint8_t* p, int n, int bytesPerPixel) {
  using core::simd::Level;
  const Level level = core::simd::Active();
  int done = 0;
  if (bytesPerPixel == 1) {
    if (level == Level::kAvx2) done = simd_avx2::ReverseRowGrey(p, n);
    if (level != Level::kPlain) done += simd_sse2::ReverseRowGrey(p + done, n - 2 * done);
  } else if (bytesPerPixel == 3 && level != Level::kPlain && core::simd::HasSsse3()) {
    done = simd_ssse3::ReverseRowColour(p, n);
  }
  // The pixels between the reversed ends stay in the middle, reversed among themselves.
  ReverseRowPlain(p + static_cast<std::ptrdiff_t>(done) * bytesPerPixel, n - 2 * done, bytesPerPixel);
}

void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes) {
  // Through a small buffer: three copies the library's memcpy runs at full width.
  constexpr std::size_t kChunk = 4096;
  alignas(64) std::uint8_t tmp[kChunk];
  for (std::size_t i = 0; i < bytes; i += kChunk) {
    const std::size_t n = std::min(kChunk, bytes - i);
    std::memcpy(tmp, a + i, n);
    std::memcpy(a + i, b + i, n);
    std::memcpy(b + i, tmp, n);
  }
}

}  // namespace lumarix::imaging
