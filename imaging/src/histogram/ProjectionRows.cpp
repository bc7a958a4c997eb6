// Projections of byte rows and the choice of their vector bodies.
#include "histogram/ProjectionRows.h"

#include <algorithm>
#include <vector>

#include "core/Simd.h"

namespace lumarix::imaging {
namespace {

// Adds up byte images down their columns or along their rows. For each row the widest active
// vector body takes a prefix and returns its length, and a plain loop finishes from there, so
// every pixel is added once at any width. Column sums gather in 16-bit partials that are flushed
// to the 32-bit output block by block.
int AddRowPrefix(const std::uint8_t* s, std::uint16_t* acc, int n) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      const int done = simd_avx2::AddRowTo16(s, acc, n);
      return done + simd_sse2::AddRowTo16(s + done, acc + done, n - done);
    }
    case core::simd::Level::kSse2: return simd_sse2::AddRowTo16(s, acc, n);
    default: return 0;
  }
}

int SumRowPrefix(const std::uint8_t* s, int n, std::uint64_t* sum) {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: {
      // The 16-byte body takes over what the 32-byte steps leave: of 60 bytes, 32 and then 16 are
      // summed, leaving 12 to the caller. Both add to *sum, so it must start at 0.
      const int done = simd_avx2::SumRow(s, n, sum);
      return done + simd_sse2::SumRow(s + done, n - done, sum);
    }
    case core::simd::Level::kSse2: return simd_sse2::SumRow(s, n, sum);
    default: return 0;
  }
}

// 257 rows of 255 still fit a 16-bit partial sum.
constexpr int kRowsPerBlock = 257;

}  // namespace

void ProjectOnARowBW8(const core::RowView<std::uint8_t>& v, std::uint32_t* proj) {
  const int w = v.width;
  std::fill(proj, proj + w, 0u);
  std::vector<std::uint16_t> partial(static_cast<std::size_t>(w));
  for (int y0 = 0; y0 < v.height; y0 += kRowsPerBlock) {
    // The previous block is already in proj; without this reset it would be counted again and the
    // partials could overflow.
    std::fill(partial.begin(), partial.end(), std::uint16_t{0});
    const int y1 = std::min(v.height, y0 + kRowsPerBlock);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* s = v.Row(y);
      std::uint16_t* acc = partial.data();
      for (int x = AddRowPrefix(s, acc, w); x < w; ++x) acc[x] = static_cast<std::uint16_t>(acc[x] + s[x]);
    }
    for (int x = 0; x < w; ++x) proj[x] += partial[static_cast<std::size_t>(x)];
  }
}

void ProjectOnAColumnBW8(const core::RowView<std::uint8_t>& v, std::uint32_t* proj) {
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* s = v.Row(y);
    std::uint64_t sum = 0;
    for (int x = SumRowPrefix(s, v.width, &sum); x < v.width; ++x) sum += s[x];
    proj[y] = static_cast<std::uint32_t>(sum);
  }
}

}  // namespace lumarix::imaging
