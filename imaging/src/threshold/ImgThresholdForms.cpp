// Three-level grey thresholds, grey to bilevel and back, colour boxes with
// or without a colour lookup, and adaptive threshold surfaces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "ClrLookup.h"
#include "ImgThreshold.h"
#include "YBaseImage.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "threshold/ThresholdBandRows.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kErrTileWidth = 1014;
constexpr Y_ERRORS kErrTileHeight = 1015;

Box MakeBox(YC24 low, YC24 high, std::uint8_t reject, std::uint8_t accept) {
  Box box{};
  for (int b = 0; b < 3; ++b) {
    box.lo[b] = low.b[b];
    box.hi[b] = high.b[b];
  }
  box.reject = reject;
  box.accept = accept;
  return box;
}

void BoxRow(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box) {
  const int done = BoxRowSimd(s, d, n, box);
  BoxRowPlain(s + 3 * done, d + done, n - done, box);
}

// Packs one row of grey pixels into bits (set where s >= t) starting at bit
// `bit` of byte p; bits before the first and after the last pixel keep
// their values.
void PackRow(const std::uint8_t* s, int n, unsigned t, std::uint8_t* p, unsigned bit) {
  unsigned acc = *p & ~(0xFFu >> bit) & 0xFFu;
  int x = 0;
  for (; x < n && bit != 0; ++x) {
    if (s[x] >= t) acc |= 0x80u >> bit;
    if (++bit == 8) {
      *p++ = static_cast<std::uint8_t>(acc);
      acc = 0;
      bit = 0;
    }
  }
  // Whole bytes of eight pixels.
  for (; x + 8 <= n; x += 8) {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(s[x + k] >= t) << (7 - k);
    *p++ = static_cast<std::uint8_t>(byte);
  }
  for (; x < n; ++x) {
    if (s[x] >= t) acc |= 0x80u >> bit;
    ++bit;
  }
  if (bit != 0) {
    const unsigned filled = (0xFF00u >> bit) & 0xFFu;
    *p = static_cast<std::uint8_t>((acc & filled) | (*p & ~filled));
  }
}

void UnpackRow(const std::uint8_t* p, unsigned bit, int n, std::uint8_t zero, std::uint8_t one, std::uint8_t* d) {
  const std::uint8_t value[2] = {zero, one};
  for (int x = 0; x < n; ++x) {
    d[x] = value[(*p >> (7 - bit)) & 1u];
    if (++bit == 8) {
      ++p;
      bit = 0;
    }
  }
}

// The destination pixel of every point of the surface, sampled bilinearly
// (8-bit weights, 16.16 steps) from the node image scaled by (W / nx,
// H / ny): the expansion of a node grid by a pure scale about the origin.
void ExpandNodes(YImageBW8& nodes, float nx, float ny, YROIBW8* dst) {
  const core::RowView<YBW8> n = core::RowsOf(&nodes), d = core::RowsOf(dst);
  const float scaleX = static_cast<float>(d.width) / nx, scaleY = static_cast<float>(d.height) / ny;
  // The inverse of the map (scaleX, 0; 0, scaleY), each coefficient in
  // single precision, then in 16.16 fixed point truncated toward zero.
  const float det = scaleX * scaleY - 0.0f * -0.0f;
  const float invX = scaleY / det, invY = scaleX / det;
  const std::int32_t stepX = static_cast<std::int32_t>(invX * 65536.0f);
  const std::int32_t stepY = static_cast<std::int32_t>(invY * 65536.0f);
  for (int y = 0; y < d.height; ++y) {
    const std::int32_t fyFixed = y * stepY;
    const int yi = fyFixed >> 16;
    const unsigned fy = (static_cast<unsigned>(fyFixed) & 0xFFFFu) >> 8;
    YBW8* out = d.Row(y);
    std::int32_t fxFixed = 0;
    for (int x = 0; x < d.width; ++x, fxFixed += stepX) {
      const int xi = fxFixed >> 16;
      if (xi < 0 || xi >= n.width - 1 || yi < 0 || yi >= n.height - 1) {
        out[x] = 0;
        continue;
      }
      const unsigned fx = (static_cast<unsigned>(fxFixed) & 0xFFFFu) >> 8;
      const YBW8* r0 = n.Row(yi) + xi;
      const YBW8* r1 = n.Row(yi + 1) + xi;
      const unsigned top = (256 - fx) * r0[0] + fx * r0[1];
      const unsigned bottom = (256 - fx) * r1[0] + fx * r1[1];
      out[x] = static_cast<YBW8>(((256 - fy) * top + fy * bottom) >> 16);
    }
  }
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

short ImgDoubleThreshold(YROIBW8* src, YROIBW8* dst, unsigned int low, unsigned int high, unsigned char lowValue,
                         unsigned char midValue, unsigned char highValue) {
  core::OpFrame op("ImgDoubleThreshold (BW8 to BW8)");
  if (!op.SameSize(src, dst) || !op.HasMemory(dst) || !op.HasMemory(src)) return YShortCode(YGetError());
  const Band band{low, high, lowValue, midValue, highValue};
  const core::RowView<YBW8> s = core::RowsOf(src), d = core::RowsOf(dst);
  // Far beyond the caches, stores that bypass them leave the bandwidth to the loads.
  const bool stream =
      core::simd::Active() != core::simd::Level::kPlain && core::simd::UseStreaming(s.Bytes() + d.Bytes());
  core::ForEachRowPair(s, d, [&](const YBW8* rs, YBW8* rd, int n) {
    const int done = BandRowSimd(rs, rd, n, band, stream);
    BandRowPlain(rs + done, rd + done, n - done, band);
  });
  if (stream) core::simd::StreamFence();
  return 0;
}

void ImgThreshold(YROIBW8* src, YROIBW1* dst, unsigned int threshold) {
  core::OpFrame op("ImgThreshold (BW8 to BW1)");
  if (!op.HasMemory(dst) || !op.HasMemory(src) || !op.SameSize(src, dst)) return;
  const core::RowView<YBW8> s = core::RowsOf(src);
  for (int y = 0; y < s.height; ++y)
    PackRow(s.Row(y), s.width, threshold, reinterpret_cast<std::uint8_t*>(dst->GetImagePtr(0, y)),
            dst->GetBitIndex(0, y));
}

void ImgThreshold(YROIBW1* src, YROIBW8* dst, unsigned char zeroValue, unsigned char oneValue) {
  core::OpFrame op("ImgThreshold (BW1 to BW8)");
  if (!op.HasMemory(dst) || !op.HasMemory(src) || !op.SameSize(src, dst)) return;
  const core::RowView<YBW8> d = core::RowsOf(dst);
  for (int y = 0; y < d.height; ++y)
    UnpackRow(reinterpret_cast<const std::uint8_t*>(src->GetImagePtr(0, y)), src->GetBitIndex(0, y), d.width, zeroValue,
              oneValue, d.Row(y));
}

void ImgThreshold(YROIC24* src, YROIBW8* dst, YC24 low, YC24 high, YColorLookup* lookup, unsigned char rejectValue,
                  unsigned char acceptValue) {
  core::OpFrame op("ImgThreshold (C24 to BW8)");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.SameSize(src, dst)) return;
  const Box box = MakeBox(low, high, rejectValue, acceptValue);
  const core::RowView<YC24> s = core::RowsOf(src);
  const core::RowView<YBW8> d = core::RowsOf(dst);
  if (lookup == nullptr) {
    core::ForEachRowPair(s, d, [&](const YC24* rs, YBW8* rd, int n) { BoxRow(rs->b, rd, n, box); });
    return;
  }
  // A lookup without a table converts nothing: its own failure (and trace)
  // ends the operation before any pixel is written.
  if (lookup->GetMode() == -1) {
    YC24 probe = src->GetPixel(0, 0);
    lookup->Transform(probe, probe);
    if (!op.Passed()) return;
  }
  std::vector<YC24> converted;
  try {
    converted.resize(static_cast<std::size_t>(s.width));
  } catch (const std::bad_alloc&) {
    op.Fail(1303);
    return;
  }
  core::ForEachRowPair(s, d, [&](const YC24* rs, YBW8* rd, int n) {
    lookup->TransformRow(rs, converted.data(), n);
    BoxRow(converted.data()->b, rd, n, box);
  });
}

void ImgThreshold(YROIC24* src, YROIBW8* dst, YC24 low, YC24 high) {
  core::OpFrame op("ImgThreshold (C24 to BW8)");
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SameSize(src, dst)) return;
  const Box box = MakeBox(low, high, 0, 255);
  core::ForEachRowPair(core::RowsOf(src), core::RowsOf(dst),
                       [&](const YC24* rs, YBW8* rd, int n) { BoxRow(rs->b, rd, n, box); });
}

void ImgAutoAdaptiveThreshold(YROIBW8* src, YROIBW8* dst, IMG_THRESHOLD_MODES mode, int tileWidth, int tileHeight) {
  if (tileHeight == 0) tileHeight = tileWidth;
  core::OpFrame op("ImgAutoAdaptiveThreshold");
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SameSize(dst, src) || !op.Check(tileWidth >= 1, kErrTileWidth) ||
      !op.Check(tileHeight >= 1, kErrTileHeight))
    return;
  const core::RowView<YBW8> s = core::RowsOf(src);
  const int W = s.width, H = s.height;
  const float nxf = std::ceil(static_cast<float>(W) / static_cast<float>(tileWidth));
  const float nyf = std::ceil(static_cast<float>(H) / static_cast<float>(tileHeight));
  const int nx = static_cast<int>(nxf), ny = static_cast<int>(nyf);
  YImageBW8 nodes;
  nodes.SetSize(nx + 1, ny + 1);
  if (!op.Passed()) return;
  YBW8HistogramVector histogram(256);
  histogram.SetNumElements(256);
  if (!op.Passed()) return;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const int cx = static_cast<int>(static_cast<long long>(i) * W / nx);
      const int cy = static_cast<int>(static_cast<long long>(j) * H / ny);
      const int x0 = std::max(cx - tileWidth / 2, 0), x1 = std::min(cx + tileWidth / 2, W);
      const int y0 = std::max(cy - tileHeight / 2, 0), y1 = std::min(cy + tileHeight / 2, H);
      histogram.Clear();
      unsigned* h = histogram.GetDataPtr();
      for (int y = y0; y < y1; ++y) {
        const YBW8* row = s.Row(y);
        for (int x = x0; x < x1; ++x) ++h[row[x]];
      }
      unsigned level = static_cast<unsigned>(mode);
      float below = 0, above = 0;
      ImgHistogramThreshold(&histogram, level, below, above, 0.5f, 0, 255);
      // A refused mode fails every tile alike: stop at the first.
      if (!op.Passed()) return;
      // An empty tile under the relative mode selects 256: the brightest grey.
      nodes.SetPixel(static_cast<YBW8>(std::min(level, 255u)), i, j);
    }
  ExpandNodes(nodes, nxf, nyf, dst);
}
