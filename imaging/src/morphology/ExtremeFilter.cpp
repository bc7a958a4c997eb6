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

std::unique_ptr<std::uint8_t[]> Bytes(std::size_t n) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]);
}

// Rows of the row pass, whole or in part: columns [x0, x0 + n) of row y
// are the extreme over 2 bx + 1 pixels of the row, pixels beyond the row left
// out. The row segment is copied between neutral bytes, windows are doubled
// in place up to the largest power of two p <= 2 bx + 1, and each output is
// the extreme of the two windows of p that cover its 2 bx + 1.
struct RowSource {
  Rows8 src;
  int bx;
  bool max;
  Level level;
  std::uint8_t* buf;  // n + 2 bx bytes for the widest segment

  void Fill(int y, int x0, int n, std::uint8_t* out) const {
    const std::uint8_t* row = src.Row(y);
    if (bx == 0) {
      std::memcpy(out, row + x0, static_cast<std::size_t>(n));
      return;
    }
    const int w = src.width, span = 2 * bx + 1, len = n + 2 * bx;
    const std::uint8_t neutral = max ? 0 : 255;
    // Columns x0 - bx .. x0 + n + bx - 1 of the row, neutral beyond it.
    const int from = std::max(0, x0 - bx), to = std::min(w, x0 + n + bx);
    const int lead = from - (x0 - bx);
    std::memset(buf, neutral, static_cast<std::size_t>(lead));
    std::memcpy(buf + lead, row + from, static_cast<std::size_t>(to - from));
    std::memset(buf + lead + (to - from), neutral, static_cast<std::size_t>(len - lead - (to - from)));
    int p = 1;
    while (p * 2 <= span) p *= 2;
    for (int s = 1; s < p; s *= 2) ExtremeBytes(max, level, buf, buf + s, buf, len - s);
    ExtremeBytes(max, level, buf, buf + (span - p), out, n);
  }
};

// Where the outputs go: stored, or combined with other rows as they are made.
struct Sink {
  Rows8 dst;
  const Rows8* other;
  bool otherFirst;
  bool max;
  Level level;
  std::uint8_t* tmp;  // one strip of outputs before they are combined

  // Output row y, columns [x0, x0 + n): ext(p, q), or p itself without q.
  void Put(int y, int x0, int n, const std::uint8_t* p, const std::uint8_t* q) const {
    std::uint8_t* out = dst.Row(y) + x0;
    if (other == nullptr) {
      if (q != nullptr) ExtremeBytes(max, level, p, q, out, n);
      else std::memcpy(out, p, static_cast<std::size_t>(n));
      return;
    }
    const std::uint8_t* v = p;
    if (q != nullptr) {
      ExtremeBytes(max, level, p, q, tmp, n);
      v = tmp;
    }
    const std::uint8_t* o = other->Row(y) + x0;
    if (otherFirst) SubtractBytes(level, o, v, out, n);
    else SubtractBytes(level, v, o, out, n);
  }
};

// Column pass over columns [x0, x0 + n) of the row pass's output: padded
// row r is row r - hy (a neutral row beyond the image); output row y is the
// extreme of padded rows y .. y + k - 1. With blocks of k padded rows, output
// row jk + t is the extreme of the suffix of block j from t and the prefix of
// block j + 1 up to t - 1. Rows are copied aside as they are read, and every
// output row is written after the last read of its image row, so dst may be
// the source's rows.
void ColumnStrip(const RowSource& rows, const Sink& sink, int hy, int x0, int n, std::uint8_t* work) {
  const int h = sink.dst.height, k = 2 * hy + 1;
  const bool max = rows.max;
  const Level level = rows.level;
  const std::size_t sn = static_cast<std::size_t>(n);
  std::uint8_t* raw = work;           // k rows: the block being closed
  std::uint8_t* next = raw + k * sn;  // k rows: the block being read
  std::uint8_t* suf = next + k * sn;  // k rows: suffix extremes
  const auto load = [&](int r, std::uint8_t* line) {
    const int y = r - hy;
    if (y >= 0 && y < h) rows.Fill(y, x0, n, line);
    else std::memset(line, max ? 0 : 255, sn);
  };
  const auto line = [&](std::uint8_t* base, int t) { return base + static_cast<std::size_t>(t) * sn; };
  for (int t = 0; t < k; ++t) load(t, line(raw, t));
  for (int j = 0; j * k < h; ++j) {
    std::memcpy(line(suf, k - 1), line(raw, k - 1), sn);
    for (int t = k - 2; t >= 0; --t) ExtremeBytes(max, level, line(raw, t), line(suf, t + 1), line(suf, t), n);
    const int y0 = j * k;
    sink.Put(y0, x0, n, line(suf, 0), nullptr);
    std::uint8_t* pre = line(next, k - 1);  // the running prefix, until that row is read
    for (int t = 1; t < k; ++t) {
      std::uint8_t* got = line(next, t - 1);
      load((j + 1) * k + t - 1, got);
      if (t == 1) std::memcpy(pre, got, sn);
      else ExtremeBytes(max, level, pre, got, pre, n);
      if (y0 + t < h) sink.Put(y0 + t, x0, n, line(suf, t), pre);
    }
    load((j + 2) * k - 1, line(next, k - 1));
    std::swap(raw, next);
  }
}

}  // namespace

void SubtractBytes(Level level, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  if (level == Level::kAvx2) i = simd_avx2::SubtractBytesBody(p, q, d, n);
  if (level != Level::kPlain) i += simd_sse2::SubtractBytesBody(p + i, q + i, d + i, n - i);
  for (; i < n; ++i) d[i] = static_cast<std::uint8_t>(p[i] > q[i] ? p[i] - q[i] : 0);
}

void ExtremeBytes(bool max, Level level, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n) {
  int i = 0;
  if (level == Level::kAvx2) i = simd_avx2::ExtremeBytesBody(max, p, q, d, n);
  if (level != Level::kPlain) i += simd_sse2::ExtremeBytesBody(max, p + i, q + i, d + i, n - i);
  if (max)
    for (; i < n; ++i) d[i] = std::max(p[i], q[i]);
  else
    for (; i < n; ++i) d[i] = std::min(p[i], q[i]);
}

Y_ERRORS BoxExtreme(bool max, Level level, const Rows8& src, const Rows8& dst, unsigned hx, unsigned hy,
                    const Rows8* other, bool otherFirst) {
  const int w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return 0;
  const int bx = static_cast<int>(std::min<unsigned>(hx, static_cast<unsigned>(w - 1)));
  const int by = static_cast<int>(std::min<unsigned>(hy, static_cast<unsigned>(h - 1)));
  const int k = 2 * by + 1;
  // Strips narrow enough for the 3k work rows to stay in the caches.
  int strip = w;
  if (by > 0) {
    const long budget = std::max<long>(32, (192L << 10) / (3L * k));
    strip = static_cast<int>(std::min<long>(w, std::max<long>(32, budget / 32 * 32)));
  }
  // The row pass feeds the column pass row by row, unless the destination is
  // the source and the column pass runs in several strips: a strip's rows
  // then reach into columns the strip before has written, so the row pass
  // runs over the whole image first.
  const bool fused = by == 0 || bx == 0 || src.base != dst.base || strip == w;
  std::unique_ptr<std::uint8_t[]> rowBuf, columnBuf, outBuf;
  if (other != nullptr) {
    outBuf = Bytes(static_cast<std::size_t>(w));
    if (!outBuf) return 1303;
  }
  if (bx > 0) {
    rowBuf = Bytes(static_cast<std::size_t>(fused ? strip : w) + 2 * static_cast<std::size_t>(bx));
    if (!rowBuf) return 1303;
  }
  if (by > 0) {
    columnBuf = Bytes(static_cast<std::size_t>(strip) * 3 * static_cast<std::size_t>(k));
    if (!columnBuf) return 1303;
  }
  RowSource rows{src, bx, max, level, rowBuf.get()};
  const Sink sink{dst, other, otherFirst, max, level, outBuf.get()};
  if (by == 0) {
    if (other != nullptr) {
      for (int y = 0; y < h; ++y) {
        rows.Fill(y, 0, w, outBuf.get());
        sink.Put(y, 0, w, outBuf.get(), nullptr);
      }
      return 0;
    }
    if (bx == 0 && src.base == dst.base) return 0;
    for (int y = 0; y < h; ++y) rows.Fill(y, 0, w, dst.Row(y));
    return 0;
  }
  if (!fused) {
    for (int y = 0; y < h; ++y) rows.Fill(y, 0, w, dst.Row(y));
    rows = RowSource{dst, 0, max, level, nullptr};
  }
  for (int x0 = 0; x0 < w; x0 += strip) ColumnStrip(rows, sink, by, x0, std::min(strip, w - x0), columnBuf.get());
  return 0;
}

}  // namespace lumarix::imaging
