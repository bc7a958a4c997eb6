// Local mean and deviation, gradient vectors and their mapping through
// 512 x 512 tables, and the two table generators.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "ImgFilter.h"
#include "ImgLocalFilters.h"
#include "YUnits.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"

using namespace lumarix;

namespace {

constexpr Y_ERRORS kErrAlloc = 1303;
constexpr Y_ERRORS kErrTable = 1013;
constexpr int kTable = 512;

// Integer part of v limited to the 32-bit range (NaN: 0).
std::int64_t IntPart(float v) {
  if (!(v == v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
}

}  // namespace

void ImgLocalAverage(YROIBW8* pSrc, YROIBW8* pDst, unsigned int un32HalfWidth, unsigned int un32HalfHeight) {
  YOk();
  ImgConvolUniform(pSrc, pDst, un32HalfWidth, un32HalfHeight);
  if (YGetError() >= 1000) YTraceError("ImgLocalAverage");
}

void ImgLocalDeviation(YROIBW8* pSrc, YROIBW8* pDst, unsigned int un32HalfWidth, unsigned int un32HalfHeight) {
  core::OpFrame op("ImgLocalDeviation");
  if (!op.SameSize(pSrc, pDst) || !op.NotVoid(pSrc) || !op.NotVoid(pDst)) return;
  bool failed = false;
  // The column sums read source rows after the destination row of the same
  // index is written: in place (or over shared pixels) works from a copy.
  std::unique_ptr<YImageBW8> aside;
  if (core::SharePixels(pSrc, pDst)) {
    aside.reset(new (std::nothrow) YImageBW8());
    if (aside) aside->SetSize(pSrc->GetWidth(), pSrc->GetHeight());
    failed = !aside || aside->GetImagePtr(0, 0) == nullptr;
    if (!failed) {
      const core::RowView<std::uint8_t> s = core::RowsOf(pSrc), c = core::RowsOf(aside.get());
      for (int y = 0; y < s.height; ++y) std::copy(s.Row(y), s.Row(y) + s.width, c.Row(y));
    }
  }
  if (failed) {
    op.Fail(kErrAlloc);
    return;
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(aside ? aside.get() : pSrc), d = core::RowsOf(pDst);
  if (s.Empty()) return;
  const int w = s.width, h = s.height;
  // Windows wider than the image only repeat edge pixels further: the sums
  // are formed over the clamped positions whatever the half sizes.
  const std::int64_t hx = un32HalfWidth, hy = un32HalfHeight;
  const std::int64_t n = (2 * hx + 1) * (2 * hy + 1);
  std::vector<std::uint64_t> sum, sq;
  try {
    sum.assign(static_cast<std::size_t>(w), 0);
    sq.assign(static_cast<std::size_t>(w), 0);
  } catch (const std::bad_alloc&) {
    op.Fail(kErrAlloc);
    return;
  }
  // Column sums for row 0: rows -hy..hy clamped. Rows above 0 repeat row 0
  // and rows below h - 1 repeat row h - 1.
  auto addRow = [&](int y, std::uint64_t times, bool add) {
    const std::uint8_t* p = s.Row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint64_t v = p[x];
      if (add) {
        sum[static_cast<std::size_t>(x)] += times * v;
        sq[static_cast<std::size_t>(x)] += times * v * v;
      } else {
        sum[static_cast<std::size_t>(x)] -= times * v;
        sq[static_cast<std::size_t>(x)] -= times * v * v;
      }
    }
  };
  for (std::int64_t r = -hy; r <= hy;) {
    const int y = static_cast<int>(std::clamp<std::int64_t>(r, 0, h - 1));
    // A run of offsets landing on one clamped row is added at once.
    std::int64_t last = r;
    if (r < 0) last = std::min<std::int64_t>(-1, hy);
    else if (r >= h - 1) last = hy;
    addRow(y, static_cast<std::uint64_t>(last - r + 1), true);
    r = last + 1;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
  const float nf = static_cast<float>(n);
  auto colAt = [&](std::int64_t x) { return static_cast<std::size_t>(std::clamp<std::int64_t>(x, 0, w - 1)); };
  for (int y = 0; y < h; ++y) {
    std::uint64_t S = 0, Q = 0;
    for (std::int64_t x = -hx; x <= hx; ++x) {
      S += sum[colAt(x)];
      Q += sq[colAt(x)];
    }
    for (int x = 0; x < w; ++x) {
      const std::uint64_t var = static_cast<std::uint64_t>(n) * Q - S * S;
      const float sd = std::sqrt(static_cast<float>(var)) / nf;
      out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::min(IntPart(sd), std::int64_t{255}));
      const std::size_t in = colAt(x + hx + 1), gone = colAt(x - hx);
      S += sum[in] - sum[gone];
      Q += sq[in] - sq[gone];
    }
    std::copy(out.begin(), out.end(), d.Row(y));
    if (y + 1 < h) {
      addRow(static_cast<int>(std::clamp<std::int64_t>(y - hy, 0, h - 1)), 1, false);
      addRow(static_cast<int>(std::clamp<std::int64_t>(y + hy + 1, 0, h - 1)), 1, true);
    }
  }
}

namespace {

// gx and gy of row y, edge repeated.
inline void Differences(const core::RowView<std::uint8_t>& s, int y, int x, int& gx, int& gy) {
  const std::uint8_t* p = s.Row(y);
  const std::uint8_t* a = s.Row(y > 0 ? y - 1 : 0);
  const std::uint8_t* b = s.Row(y + 1 < s.height ? y + 1 : y);
  gx = p[x > 0 ? x - 1 : 0] - p[x + 1 < s.width ? x + 1 : x];
  gy = a[x] - b[x];
}

// The table checks: pixels (1400) and a 512 x 512 size (1013).
bool TableOk(core::OpFrame& op, YROIBW8* lut) {
  if (!op.NotVoid(lut)) return false;
  return op.Check(lut->GetWidth() == kTable && lut->GetHeight() == kTable, kErrTable);
}

// Table entry (256 + gx, 256 + gy), halves limited to -256..255; rows are
// addressed through the table's own row pitch.
struct Table {
  const std::uint8_t* centre;
  std::ptrdiff_t pitch;
  explicit Table(YROIBW8* lut) {
    const core::RowView<std::uint8_t> t = core::RowsOf(lut);
    pitch = t.pitch;
    centre = t.Row(256) + 256;
  }
  std::uint8_t At(int gx, int gy) const {
    gx = std::clamp(gx, -256, 255);
    gy = std::clamp(gy, -256, 255);
    return centre[static_cast<std::ptrdiff_t>(gy) * pitch + gx];
  }
};

}  // namespace

void ImgGradientVector(YROIBW8* pSrc, YROIBW32* pGradient) {
  core::OpFrame op("ImgGradientVector");
  if (!op.NotVoid(pSrc) || !op.NotVoid(pGradient) || !op.SameSize(pGradient, pSrc)) return;
  const core::RowView<std::uint8_t> s = core::RowsOf(pSrc);
  const core::RowView<std::uint32_t> g = core::RowsOf(pGradient);
  for (int y = 0; y < s.height; ++y) {
    std::uint32_t* o = g.Row(y);
    for (int x = 0; x < s.width; ++x) {
      int gx, gy;
      Differences(s, y, x, gx, gy);
      o[x] = static_cast<std::uint16_t>(gx) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(gy)) << 16);
    }
  }
}

void ImgGradientScalar(YROIBW8* pSrc, YROIBW8* pDst, YROIBW8* pLut) {
  core::OpFrame op("ImgGradientScalar");
  if (!op.NotVoid(pSrc) || !op.NotVoid(pDst) || !op.SameSize(pDst, pSrc) || !TableOk(op, pLut)) return;
  bool failed = false;
  // In place the row above is kept aside below; a separate destination over
  // the source's pixels works from a copy.
  const std::unique_ptr<YImageBW8> aside = pSrc != pDst ? core::CopyIfSharing(pSrc, pDst, &failed) : nullptr;
  if (failed) {
    op.Passed();
    return;
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(aside ? aside.get() : pSrc), d = core::RowsOf(pDst);
  if (s.Empty()) return;
  const Table t(pLut);
  const int w = s.width;
  std::vector<std::uint8_t> above(static_cast<std::size_t>(w)), out(static_cast<std::size_t>(w));
  std::copy(s.Row(0), s.Row(0) + w, above.begin());
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* p = s.Row(y);
    const std::uint8_t* b = s.Row(y + 1 < s.height ? y + 1 : y);
    for (int x = 0; x < w; ++x) {
      const int gx = p[x > 0 ? x - 1 : 0] - p[x + 1 < w ? x + 1 : x];
      const int gy = above[static_cast<std::size_t>(x)] - b[x];
      out[static_cast<std::size_t>(x)] = t.centre[static_cast<std::ptrdiff_t>(gy) * t.pitch + gx];
    }
    // In place the row above is kept as it was before this row's results.
    std::copy(p, p + w, above.begin());
    std::copy(out.begin(), out.end(), d.Row(y));
  }
}

void ImgGradientScalar(YROIBW32* pGradient, YROIBW8* pDst, YROIBW8* pLut) {
  core::OpFrame op("ImgGradientScalar");
  if (!op.NotVoid(pGradient) || !op.NotVoid(pDst) || !op.SameSize(pDst, pGradient) || !TableOk(op, pLut)) return;
  const core::RowView<std::uint32_t> g = core::RowsOf(pGradient);
  const core::RowView<std::uint8_t> d = core::RowsOf(pDst);
  const Table t(pLut);
  for (int y = 0; y < g.height; ++y) {
    const std::uint32_t* p = g.Row(y);
    std::uint8_t* o = d.Row(y);
    for (int x = 0; x < g.width; ++x) {
      const int gx = static_cast<std::int16_t>(p[x] & 0xFFFFu);
      const int gy = static_cast<std::int16_t>(p[x] >> 16);
      o[x] = t.At(gx, gy);
    }
  }
}

namespace {
bool SizeTable(core::OpFrame& op, YImageBW8* lut) {
  if (!op.Check(lut != nullptr, core::kErrNoMemory)) return false;
  YOk();
  lut->SetSize(kTable, kTable);
  if (!op.Passed()) return false;
  return op.Check(lut->GetImagePtr(0, 0) != nullptr, kErrAlloc);
}
}  // namespace

void ImgModulusImage(YImageBW8* pLut, float f32Scale) {
  core::OpFrame op("ImgModulusImage");
  if (!SizeTable(op, pLut)) return;
  const core::RowView<std::uint8_t> t = core::RowsOf(pLut);
  for (int r = 0; r < kTable; ++r)
    for (int c = 0; c < kTable; ++c) {
      const float dist = std::sqrt(static_cast<float>((c - 256) * (c - 256) + (r - 256) * (r - 256)));
      t.Row(r)[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(IntPart(f32Scale * dist + 0.5f), 0, 255));
    }
  YOk();
}

void ImgArgumentImage(YImageBW8* pLut, unsigned char un8Offset, float f32Range) {
  core::OpFrame op("ImgArgumentImage");
  if (!SizeTable(op, pLut)) return;
  const float s = f32Range == 0.0f ? 40.743664f : 256.0f / YToRadians(f32Range);
  YOk();
  const core::RowView<std::uint8_t> t = core::RowsOf(pLut);
  for (int r = 0; r < kTable; ++r)
    for (int c = 0; c < kTable; ++c) {
      const float angle = std::atan2(static_cast<float>(r - 256), static_cast<float>(c - 256));
      const std::int64_t v = IntPart(s * angle + static_cast<float>(un8Offset) + 256.5f);
      t.Row(r)[c] = static_cast<std::uint8_t>(v & 0xFF);
    }
}
