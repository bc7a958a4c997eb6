// Box maximum and minimum: doubling windows along rows, block prefix and
// suffix extremes down columns.
#include "morphology/ExtremeFilter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace lumarix::imaging {
namespace {

using Rows8 = core::RowView<std::uint8_t>;
using Level = core::simd::Level;

std::unique_ptr<std::uint8_t[]> Bytes(std::size_t n) { return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]); }

// Work rows of one call.
struct Work {
  std::unique_ptr<std::uint8_t[]> row;     // padded row: w + 2 hx
  std::unique_ptr<std::uint8_t[]> column;  // 3k + 2 strip rows (k = 2 hy + 1)
  int stripWidth = 0;
};

// Row pass: each row copied between hx neutral bytes on either side, then
// windows doubled in place until the largest power of two p <= 2 hx + 1,
// and the output the extreme of the two windows of p covering 2 hx + 1.
void RowPass(bool max, Level level, const Rows8& src, const Rows8& dst, int hx, std::uint8_t* buf) {
  const int w = src.width, len = w + 2 * hx, span = 2 * hx + 1;
  const std::uint8_t neutral = max ? 0 : 255;
  int p = 1;
  while (p * 2 <= span) p *= 2;
  for (int y = 0; y < src.height; ++y) {
    std::memset(buf, neutral, static_cast<std::size_t>(hx));
    std::memcpy(buf + hx, src.Row(y), static_cast<std::size_t>(w));
    std::memset(buf + hx + w, neutral, static_cast<std::size_t>(hx));
    for (int s = 1; s < p; s *= 2) ExtremeBytes(max, level, buf, buf + s, buf, len - s);
    ExtremeBytes(max, level, buf, buf + (span - p), dst.Row(y), w);
  }
}

// Column pass over columns [x0, x0 + n): padded row r is image row r - hy
// (a neutral row beyond the image); output row y is the extreme of padded
// rows y .. y + k - 1. With blocks of k padded rows, output row jk + t is
// the extreme of the suffix of block j from t and the prefix of block j + 1
// up to t - 1. Rows are copied aside as they are read, and every output row
// is written after the last read of its image row, so dst may be src.
void ColumnStrip(bool max, Level level, const Rows8& src, const Rows8& dst, int hy, int x0, int n, std::uint8_t* work) {
  const int h = src.height, k = 2 * hy + 1;
  const std::size_t sn = static_cast<std::size_t>(n);
  std::uint8_t* neutral = work;
  std::uint8_t* raw = neutral + sn;             // k rows: the block being closed
  std::uint8_t* next = raw + k * sn;            // k rows: the block being read
  std::uint8_t* suf = next + k * sn;            // k rows: suffix extremes
  std::memset(neutral, max ? 0 : 255, sn);
  const auto padded = [&](int r) -> const std::uint8_t* {
    const int y = r - hy;
    return y >= 0 && y < h ? src.Row(y) + x0 : neutral;
  };
  const auto line = [&](std::uint8_t* base, int t) { return base + static_cast<std::size_t>(t) * sn; };
  for (int t = 0; t < k; ++t) std::memcpy(line(raw, t), padded(t), sn);
  for (int j = 0; j * k < h; ++j) {
    std::memcpy(line(suf, k - 1), line(raw, k - 1), sn);
    for (int t = k - 2; t >= 0; --t) ExtremeBytes(max, level, line(raw, t), line(suf, t + 1), line(suf, t), n);
    const int y0 = j * k;
    std::memcpy(dst.Row(y0) + x0, line(suf, 0), sn);
    std::uint8_t* pre = nullptr;
    for (int t = 1; t < k; ++t) {
      std::uint8_t* got = line(next, t - 1);
      std::memcpy(got, padded((j + 1) * k + t - 1), sn);
      if (pre == nullptr) {
        pre = line(next, k - 1);  // the running prefix, until that row is read
        std::memcpy(pre, got, sn);
      } else {
        ExtremeBytes(max, level, pre, got, pre, n);
      }
      if (y0 + t < h) ExtremeBytes(max, level, line(suf, t), pre, dst.Row(y0 + t) + x0, n);
    }
    std::memcpy(line(next, k - 1), padded((j + 2) * k - 1), sn);
    std::swap(raw, next);
  }
}

}  // namespace

void ExtremeBytes(bool max, Level level, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  if (level == Level::kAvx2) i = simd_avx2::ExtremeBytesBody(max, p, q, d, n);
  if (level != Level::kPlain) i += simd_sse2::ExtremeBytesBody(max, p + i, q + i, d + i, n - i);
  if (max)
    for (; i < n; ++i) d[i] = std::max(p[i], q[i]);
  else
    for (; i < n; ++i) d[i] = std::min(p[i], q[i]);
}

Y_ERRORS BoxExtreme(bool max, Level level, const Rows8& src, const Rows8& dst, unsigned hx, unsigned hy) {
  const int w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return 0;
  const int bx = static_cast<int>(std::min<unsigned>(hx, static_cast<unsigned>(w - 1)));
  const int by = static_cast<int>(std::min<unsigned>(hy, static_cast<unsigned>(h - 1)));
  Work work;
  if (bx > 0) {
    work.row = Bytes(static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(bx));
    if (!work.row) return 1303;
  }
  const int k = 2 * by + 1;
  if (by > 0) {
    // Strips narrow enough for the 3k + 1 work rows to stay in the caches.
    const int budget = static_cast<int>(std::max<long>(32, (192L << 10) / (3L * k + 1)));
    work.stripWidth = std::min(w, std::max(32, budget / 32 * 32));
    work.column = Bytes(static_cast<std::size_t>(work.stripWidth) * (3 * static_cast<std::size_t>(k) + 1));
    if (!work.column) return 1303;
  }
  if (bx > 0) RowPass(max, level, src, dst, bx, work.row.get());
  const Rows8& from = bx > 0 ? dst : src;
  if (by > 0)
    for (int x0 = 0; x0 < w; x0 += work.stripWidth)
      ColumnStrip(max, level, from, dst, by, x0, std::min(work.stripWidth, w - x0), work.column.get());
  if (bx == 0 && by == 0 && src.base != dst.base)
    for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y), src.Row(y), static_cast<std::size_t>(w));
  return 0;
}

}  // namespace lumarix::imaging
