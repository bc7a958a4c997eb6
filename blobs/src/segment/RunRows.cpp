// Plain mask worker and the choice of vector body by level.
#include "blobs/RunRows.h"

#include "core/Simd.h"

namespace lumarix::blobs {

namespace {
// Builds a row's mask, with bit i % 64 of word i / 64 set where pixel i is above the threshold; a
// vector body goes first and the plain loop fills the words it left.
void PlainMask(const std::uint8_t* row, int from, int n, std::uint8_t threshold, std::uint64_t* bits) {
  for (int w = from >> 6; (w << 6) < n; ++w) {
    std::uint64_t word = 0;
    const int base = w << 6;
    const int end = n - base < 64 ? n - base : 64;
    for (int i = 0; i < end; ++i) word |= static_cast<std::uint64_t>(row[base + i] > threshold) << i;
    bits[w] = word;
  }
}
}  // namespace

void AboveMaskRow(core::simd::Level level, const std::uint8_t* row, int n, std::uint8_t threshold,
                  std::uint64_t* bits) {
  int done = 0;
  switch (level) {
    case core::simd::Level::kAvx2: done = simd_avx2::AboveMask(row, n, threshold, bits); break;
    case core::simd::Level::kSse2: done = simd_sse2::AboveMask(row, n, threshold, bits); break;
    case core::simd::Level::kPlain: break;
  }
  // A body returns 0 for 10 pixels and 128 for 70, where the loop has nothing left.
  PlainMask(row, done, n, threshold, bits);
}

}  // namespace lumarix::blobs
