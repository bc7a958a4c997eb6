// Size reductions: box averages into any smaller size, and 2 x 2 halving.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ImgGeometry.h"
#include "YBaseImage.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "geometry/HalveRows.h"

namespace lumarix::imaging {

// Reduces BW8 images, by averaging boxes whose size varies from block to block (ImgShrink) or by
// averaging 2 x 2 blocks (ImgHalve). The entry points check their arguments, read the source from
// a copy when the destination shares its image, and pass row views to Shrink or Halve. Halve hands
// pairs of source rows to HalveRow, which picks a vector body by the active SIMD level and ends
// with the plain loop here. Averages drop the fraction, so the vector and plain paths must
// truncate alike.
void PlainHalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n) {
  for (int i = 0; i < n; ++i)
    d[i] = static_cast<std::uint8_t>((a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1]) >> 2);
}

namespace {
// No byte of the destination row among those of the source rows.
bool RowsApart(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* d, int n) {
  const auto size = static_cast<std::size_t>(n);
  return core::BytesApart(d, size, a, 2 * size) && core::BytesApart(d, size, b, 2 * size);
}
}  // namespace

void HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int n, bool stream) {
  int done = 0;
  const core::simd::Level level = core::simd::Active();
  // The rest of a row apart from its sources as one more step that ends at
  // the row's end (the pixels it shares with the last are the same).
  if (level == core::simd::Level::kAvx2) {
    done = simd_avx2::HalveRow(a, b, d, n, stream);
    // Without streaming, n = 40 makes the first step write pixels 0..31 and this one 8..39,
    // computing 8..31 twice. In place, the second pass would read averages instead of source
    // pixels, so overlapping rows go on to the narrower steps below.
    if (done < n && n >= 32 && RowsApart(a, b, d, n)) {
      simd_avx2::HalveRow(a + 2 * (n - 32), b + 2 * (n - 32), d + n - 32, 32, false);
      return;
    }
  }
  if (level == core::simd::Level::kAvx2 || level == core::simd::Level::kSse2) {
    done += simd_sse2::HalveRow(a + 2 * done, b + 2 * done, d + done, n - done);
    if (done < n && n >= 16 && RowsApart(a, b, d, n)) {
      simd_sse2::HalveRow(a + 2 * (n - 16), b + 2 * (n - 16), d + n - 16, 16);
      return;
    }
  }
  PlainHalveRow(a + 2 * done, b + 2 * done, d + done, n - done);
}

namespace {

// First source index of each destination block: floor(src j / dst), j = 0..dst.
std::vector<int> BlockStarts(int src, int dst) {
  // One entry more than there are blocks: block j runs from starts[j] up to but not including
  // starts[j + 1]. For src = 10 and dst = 4 the starts are 0, 2, 5, 7, 10, giving widths 2, 3, 2,
  // 3. The product is taken in 64 bits because src * j can pass the int range.
  std::vector<int> starts(static_cast<std::size_t>(dst) + 1);
  for (int j = 0; j <= dst; ++j) starts[static_cast<std::size_t>(j)] = static_cast<int>(std::int64_t{src} * j / dst);
  return starts;
}

// Adds the source rows of one band into a sum per column, then adds the columns of each block, so
// each source pixel is read once. The destination may not exceed the source in either direction: a
// block without pixels would make count zero.
void Shrink(const core::RowView<YBW8>& s, const core::RowView<YBW8>& d) {
  const std::vector<int> cols = BlockStarts(s.width, d.width), rows = BlockStarts(s.height, d.height);
  std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(s.width));
  for (int i = 0; i < d.height; ++i) {
    std::fill(columnSums.begin(), columnSums.end(), 0u);
    const int y0 = rows[static_cast<std::size_t>(i)], y1 = rows[static_cast<std::size_t>(i) + 1];
    for (int y = y0; y < y1; ++y) {
      const YBW8* r = s.Row(y);
      for (int x = 0; x < s.width; ++x) columnSums[static_cast<std::size_t>(x)] += r[x];
    }
    YBW8* out = d.Row(i);
    for (int j = 0; j < d.width; ++j) {
      const int x0 = cols[static_cast<std::size_t>(j)], x1 = cols[static_cast<std::size_t>(j) + 1];
      std::uint64_t sum = 0;
      for (int x = x0; x < x1; ++x) sum += columnSums[static_cast<std::size_t>(x)];
      const std::uint64_t count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      out[j] = static_cast<YBW8>(sum / count);
    }
  }
}

// k == 0 keeps an odd last column and row, averaged over the two pixels that exist, with the
// corner copied; other values drop them. A 5 x 3 source thus fills 3 x 2 pixels or 2 x 1, and d
// must already have that size.
void Halve(const core::RowView<YBW8>& s, const core::RowView<YBW8>& d, int k) {
  const int hw = s.width >> 1, hh = s.height >> 1;
  const bool oddColumn = (s.width & 1) && k == 0, oddRow = (s.height & 1) && k == 0;
  const bool stream = core::simd::UseStreaming(s.Bytes() + d.Bytes());
  for (int i = 0; i < hh; ++i) {
    const YBW8 *a = s.Row(2 * i), *b = s.Row(2 * i + 1);
    YBW8* out = d.Row(i);
    HalveRow(a, b, out, hw, stream);
    if (oddColumn) out[hw] = static_cast<YBW8>((a[s.width - 1] + b[s.width - 1]) >> 1);
  }
  if (oddRow) {
    const YBW8* a = s.Row(s.height - 1);
    YBW8* out = d.Row(hh);
    for (int j = 0; j < hw; ++j) out[j] = static_cast<YBW8>((a[2 * j] + a[2 * j + 1]) >> 1);
    if (oddColumn) out[hw] = a[s.width - 1];
  }
  if (stream) core::simd::StreamFence();
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;

short ImgShrink(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("ImgShrink");
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return YShortCode(YGetError());
  // Every block must hold at least one source pixel.
  if (!op.Check(dst->GetWidth() <= src->GetWidth() && dst->GetHeight() <= src->GetHeight(), 1405))
    return YShortCode(YGetError());
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) return YShortCode(op.Return(YGetError()));
  imaging::Shrink(core::RowsOf(aside ? aside.get() : src), core::RowsOf(dst));
  return 0;
}

void ImgHalve(YROIBW8* src, YROIBW8* dst, int k) {
  core::OpFrame op("ImgHalve (BW8)");
  if (!op.NotVoid(src) || !op.Check(dst != nullptr, core::kErrNoMemory)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  const int dw = (w >> 1) + ((w & 1) && k == 0), dh = (h >> 1) + ((h & 1) && k == 0);
  // Resizing a destination on the source's image would free or move the
  // pixels still to be read: such a source is read from a copy.
  std::unique_ptr<YImageBW8> copy;
  YROIBW8* from = src;
  if (dst->GetTopParent() == src->GetTopParent()) {
    bool failed = false;
    copy = core::CopyAside(src, &failed);
    if (failed) {
      op.Passed();
      return;
    }
    from = copy.get();
  }
  YOk();
  dst->SetSize(dw, dh);
  // An empty result needs no pixels: a source one pixel wide with nonzero k gives dw = 0, and a
  // null image pointer is then accepted.
  if (!op.Passed() || !op.Check(dw == 0 || dh == 0 || dst->GetImagePtr(0, 0) != nullptr, core::kErrNoMemory)) return;
  imaging::Halve(core::RowsOf(from), core::RowsOf(dst), k);
}

// Leaves the destination's size alone and demands the halves rounded up, as for k = 0: a 5 x 3
// source needs 3 x 2.
void ImgHalve(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("ImgHalve (BW8)");
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  if (!op.Check(dst->GetWidth() == (w + 1) / 2 && dst->GetHeight() == (h + 1) / 2, core::kErrSize)) return;
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  imaging::Halve(core::RowsOf(aside ? aside.get() : src), core::RowsOf(dst), 0);
}
