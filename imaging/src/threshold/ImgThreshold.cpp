// Grey thresholding into two levels, with the automatic level chosen from
// the source's histogram.
#include "ImgThreshold.h"

#include <cstdint>

#include "ImgStatistics.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "lookup/LutRows.h"
#include "threshold/ThresholdRows.h"

namespace lumarix::imaging {
namespace {

// Resolves a mode code from the histogram of the pixel set; false (code set,
// traced by the failing step) when the selection fails.
bool ResolveLevel(YROIBW8* src, unsigned& level, float fraction) {
  YBW8HistogramVector histogram(256);
  ImgHistogram(src, &histogram);
  if (YGetError() >= 1000) return false;
  float below = 0, above = 0;
  ImgHistogramThreshold(&histogram, level, below, above, fraction, 0, 255);
  return YGetError() < 1000;
}

void ThresholdRegion(YROIBW8* src, YROIBW8* dst, unsigned threshold, YBW8 low, YBW8 high) {
  std::uint8_t table[256];
  for (unsigned v = 0; v < 256; ++v) table[v] = v < threshold ? low : high;
  const core::RowView<YBW8> s = core::RowsOf(src), d = core::RowsOf(dst);
  // Far beyond the caches, stores that bypass them leave the bandwidth to the loads.
  const bool stream =
      core::simd::Active() != core::simd::Level::kPlain && core::simd::UseStreaming(s.Bytes() + d.Bytes());
  core::ForEachRowPair(s, d, [&](const std::uint8_t* rs, std::uint8_t* rd, int n) {
    const int done = ThresholdRowSimd(rs, rd, n, threshold, low, high, stream);
    LutRow(table, rs + done, rd + done, static_cast<std::size_t>(n - done));
  });
  if (stream) core::simd::StreamFence();
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

short ImgThreshold(YROIBW8* src, YROIBW8* dst, unsigned int threshold, YBW8 low, YBW8 high, float relativeFraction) {
  core::OpFrame op("ImgThreshold");
  // A failed selection leaves the destination untouched.
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SizesMatch(dst, src) ||
      (threshold > 255 && !ResolveLevel(src, threshold, relativeFraction) && !op.Passed()))
    return YShortCode(YGetError());
  bool failed = false;
  const auto copy = core::CopyIfOverlapping(src, dst, &failed);
  if (failed) {
    op.Passed();
    return YShortCode(YGetError());
  }
  ThresholdRegion(copy ? copy.get() : src, dst, threshold, low, high);
  return YShortCode(YGetError());
}

YBW8 ImgAutoThreshold(YROIBW8* src, IMG_THRESHOLD_MODES mode, float relativeFraction) {
  unsigned level = static_cast<unsigned>(mode);
  if (!ResolveLevel(src, level, relativeFraction)) return 0;
  return level > 255 ? 0 : static_cast<YBW8>(level);
}
