// Grey thresholding into two levels, with the automatic level chosen from
// the source's histogram.
#include "ImgThreshold.h"

#include <cstddef>

#include "arith/ArithRows.h"
#include "ImgStatistics.h"
#include "common/PointOps_internal.h"

namespace {

using lumarix::img::DiffersInSize;
using lumarix::img::IsVoid;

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
  unsigned char table[256];
  for (unsigned v = 0; v < 256; ++v) table[v] = v < threshold ? low : high;
  const bool simd = YGetMMX() != 0;
  // Far beyond the caches, stores that bypass them leave the bandwidth to the loads.
  const bool stream =
      simd && lumarix::imaging::UseStreaming(2 * static_cast<std::size_t>(src->GetWidth()) * src->GetHeight());
  lumarix::img::ForEachRowPair(src, dst, [&](const unsigned char* s, unsigned char* d, int n) {
    const int done = simd ? lumarix::img::ThresholdRowSimd(s, d, n, threshold, low, high, stream) : 0;
    lumarix::img::LutRow(s + done, d + done, n - done, table);
  });
  if (stream) lumarix::imaging::StreamFence();
}

}  // namespace

short ImgThreshold(YROIBW8* src, YROIBW8* dst, unsigned int threshold, YBW8 low, YBW8 high, float relativeFraction) {
  static const char* const kTrace = "ImgThreshold";
  YOk();
  if (IsVoid(src) || IsVoid(dst) || DiffersInSize(dst, src)) return YShortCode(YTraceError(kTrace));
  // A failed selection leaves the destination untouched.
  if (threshold > 255 && !ResolveLevel(src, threshold, relativeFraction)) return YShortCode(YTraceError(kTrace));
  bool failed = false;
  const auto copy = lumarix::img::CopyIfOverlapping(src, dst, &failed);
  if (failed) return YShortCode(YTraceError(kTrace));
  ThresholdRegion(copy ? copy.get() : src, dst, threshold, low, high);
  return YShortCode(YTraceError(kTrace));
}

YBW8 ImgAutoThreshold(YROIBW8* src, IMG_THRESHOLD_MODES mode, float relativeFraction) {
  unsigned level = static_cast<unsigned>(mode);
  if (!ResolveLevel(src, level, relativeFraction)) return 0;
  return level > 255 ? 0 : static_cast<YBW8>(level);
}
