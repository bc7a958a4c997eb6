// Convolution of grey regions with a user kernel: the fixed-point paths (8
// and 15 fractional bits, edge repeated) and the floating-point paths (the
// kernel's outside value beyond the edge).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "ImgKernel.h"
#include "YBaseImage.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "kernel/KernelRows.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kErrNoKernel = 1700;
constexpr Y_ERRORS kErrBadKernel = 1702;
constexpr Y_ERRORS kErrKernelSize = 1703;

// gain / sum when the sum is clearly not 0, else the gain; sums in single
// precision in index order.
float ScaleOf(const float* k, int count, float gain) {
  float s = 0.0f, a = 0.0f;
  for (int i = 0; i < count; ++i) {
    s += k[i];
    a += std::fabs(k[i]);
  }
  return std::fabs(s) > 0.00001f * a ? gain / s : gain;
}

// Truncation toward zero, limited to the 32-bit range.
std::int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The floating-point paths' last step: rectify, add the offset, clip.
std::uint8_t KernelPost(std::int32_t v, int mode, unsigned int offset) {
  std::int64_t r = v;
  switch (mode) {
    case RECTIFY_KEEP_NEGATIVE: r = r <= 0 ? -r : 0; break;
    case RECTIFY_KEEP_POSITIVE: r = r >= 0 ? r : 0; break;
    case RECTIFY_ABSOLUTE: r = r < 0 ? -r : r; break;
    default: break;
  }
  r += static_cast<std::int32_t>(offset);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(r, 0, 255));
}

// Fixed-point convolution with the edge repeated: `taps` of odd size n.
void RunFixed(YROIBW8* src, YROIBW8* dst, const FixedTaps& taps) {
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  const int r = taps.nw / 2;
  core::Window<std::uint8_t> win(s, r, r, core::Border::kReplicate);
  const core::simd::Level level = core::simd::Active();
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(taps.nh));
  for (int y = 0; y < s.height; ++y) {
    win.MoveTo(y);
    for (int j = 0; j < taps.nh; ++j) rows[static_cast<std::size_t>(j)] = win.Row(j - r) - r;
    FixedRow(level, taps, rows.data(), d.Row(y), s.width);
  }
}

// Floating-point convolution: every neighbour beyond the rectangle takes
// `outside`. `sum` gives the truncated weighted sum of one pixel from the
// kernel rows (each indexable from 0 to width + nw - 2).
template <class Sum>
void RunFloat(YROIBW8* src, YROIBW8* dst, int nw, int nh, float outside, int mode, unsigned int offset, Sum&& sum) {
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  const int ax = nw / 2, ay = nh / 2;
  const std::size_t stride = static_cast<std::size_t>(s.width) + static_cast<std::size_t>(nw);
  const int ring = nh + 1;
  std::vector<float> lines(stride * static_cast<std::size_t>(ring));
  std::vector<int> rowOf(static_cast<std::size_t>(ring), std::numeric_limits<int>::min());
  std::vector<const float*> rows(static_cast<std::size_t>(nh));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width));
  for (int y = 0; y < s.height; ++y) {
    for (int j = 0; j < nh; ++j) {
      const int sy = y + j - ay;
      const int slot = ((sy % ring) + ring) % ring;
      float* line = lines.data() + static_cast<std::size_t>(slot) * stride;
      if (rowOf[static_cast<std::size_t>(slot)] != sy) {
        rowOf[static_cast<std::size_t>(slot)] = sy;
        std::fill(line, line + stride, outside);
        if (sy >= 0 && sy < s.height) {
          const std::uint8_t* p = s.Row(sy);
          for (int x = 0; x < s.width; ++x) line[ax + x] = p[x];
        }
      }
      rows[static_cast<std::size_t>(j)] = line;
    }
    for (int x = 0; x < s.width; ++x) out[static_cast<std::size_t>(x)] = KernelPost(sum(rows.data(), x), mode, offset);
    std::copy(out.begin(), out.end(), d.Row(y));
  }
}

// The checks shared by both operations after which the images are known
// good; `work` is the source or its private copy when the destination
// reaches any of its pixels (in place included).
struct Images {
  YROIBW8* work = nullptr;
  YROIBW8* dst = nullptr;
  std::unique_ptr<YImageBW8> aside;
};

bool CheckImages(core::OpFrame& op, YROIBW8* src, YROIBW8* dst, Images& out) {
  if (dst == nullptr) dst = src;
  if (!op.SameSize(src, dst)) return false;
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return false;
  bool failed = false;
  out.aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) return op.Passed();
  out.work = out.aside ? out.aside.get() : src;
  out.dst = dst;
  return true;
}

bool Empty(YROIBW8* r) { return r->GetWidth() <= 0 || r->GetHeight() <= 0; }

// Weights of 15 fractional bits, negated (and the offset term too) for the
// keep-negative rectifier.
FixedTaps Fixed15(const float* k, int n, float scale, int rectifier, unsigned int offset,
                  std::vector<std::int32_t>& w) {
  w.resize(static_cast<std::size_t>(n) * n);
  const bool negate = rectifier == RECTIFY_KEEP_NEGATIVE;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::int32_t c = TruncToInt(static_cast<double>(scale * k[i] * 32768.0f));
    w[i] = negate ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(c)) : c;
  }
  const std::uint32_t bias = offset * 32768u;
  FixedTaps t;
  t.nw = t.nh = n;
  t.w = w.data();
  t.bias = static_cast<std::int32_t>(negate ? 0u - bias : bias);
  t.shift = 15;
  t.post = rectifier == RECTIFY_ABSOLUTE ? FixedPost::kAbs : FixedPost::kClip;
  return t;
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgConvolKernel(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* Kernel) {
  core::OpFrame op("ImgConvolKernel");
  Images im;
  if (!CheckImages(op, SrcImage, DstImage, im)) return;
  if (!op.Check(Kernel != nullptr && Kernel->GetDataPtr() != nullptr, kErrNoKernel)) return;
  const int nw = Kernel->GetSizeX(), nh = Kernel->GetSizeY();
  const unsigned int outside = Kernel->GetOutsideValue();
  const float gain = Kernel->GetGain();
  const unsigned int offset = Kernel->GetOffset();
  const int rectifier = Kernel->GetRectifier();
  const float* k = Kernel->GetDataPtr();
  YOk();
  if (!op.Check(rectifier >= DO_NOT_RECTIFY && rectifier <= RECTIFY_ABSOLUTE, kErrBadKernel)) return;
  if (!op.Check(nw > 0 && nh > 0, kErrKernelSize)) return;
  if (Empty(im.work)) return;
  const float scale = ScaleOf(k, nw * nh, gain);

  if (rectifier != DO_NOT_RECTIFY && nw == nh && (nw == 3 || nw == 5 || nw == 7)) {
    std::vector<std::int32_t> w;
    FixedTaps taps;
    if (nw == 3 && rectifier == RECTIFY_KEEP_POSITIVE) {
      // Weights of 8 fractional bits, the offset unused; negative sums
      // clip to 0.
      w.resize(9);
      for (int i = 0; i < 9; ++i)
        w[static_cast<std::size_t>(i)] = TruncToInt(static_cast<double>(256.0f * scale * k[i]));
      taps.nw = taps.nh = 3;
      taps.w = w.data();
      taps.shift = 8;
    } else {
      taps = Fixed15(k, nw, scale, rectifier, offset, w);
    }
    RunFixed(im.work, im.dst, taps);
    return;
  }

  std::vector<float> ks(static_cast<std::size_t>(nw) * nh);
  for (std::size_t i = 0; i < ks.size(); ++i) ks[i] = k[i] * scale;
  const float out = static_cast<float>(outside);
  if (nw == 3 && nh == 3) {
    RunFloat(im.work, im.dst, 3, 3, out, rectifier, offset, [&ks](const float* const* rows, int x) {
      double s = 0.0;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          s += static_cast<double>(ks[static_cast<std::size_t>(j * 3 + i)]) * static_cast<double>(rows[j][x + i]);
      return TruncToInt(s);
    });
    return;
  }
  RunFloat(im.work, im.dst, nw, nh, out, rectifier, offset, [&ks, nw, nh](const float* const* rows, int x) {
    float s = 0.0f;
    const float* c = ks.data();
    for (int j = 0; j < nh; ++j) {
      const float* r = rows[j] + x;
      for (int i = 0; i < nw; ++i, ++c) {
        const float p = *c * r[i];
        s = s + p;
      }
    }
    return TruncToInt(static_cast<double>(s));
  });
}

void ImgConvolSymmetricKernel(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* Kernel) {
  const char* trace = "ImgConvolSymmetricKernel";
  if (Kernel == nullptr || Kernel->GetDataPtr() == nullptr) {
    core::Fail(kErrNoKernel, trace);
    return;
  }
  const int rectifier = Kernel->GetRectifier();
  if (rectifier <= DO_NOT_RECTIFY || rectifier > RECTIFY_ABSOLUTE) {
    core::Fail(kErrBadKernel, trace);
    return;
  }
  const int n = Kernel->GetSizeX();
  if (n != Kernel->GetSizeY() || (n != 3 && n != 5 && n != 7)) {
    core::Fail(kErrKernelSize, trace);
    return;
  }
  const char* worker = n == 3 ? "ConvolKernelS3xS3" : n == 5 ? "ConvolKernelS5xS5" : "ConvolKernelS7xS7";
  const float* k = Kernel->GetDataPtr();
  const float gain = Kernel->GetGain();
  const unsigned int offset = Kernel->GetOffset();
  {
    core::OpFrame op(worker);
    if (DstImage == nullptr) DstImage = SrcImage;
    if (!op.NotVoid(SrcImage) || !op.NotVoid(DstImage) || !op.SameSize(DstImage, SrcImage)) {
      YTraceError(trace);
      return;
    }
  }
  Images im;
  core::OpFrame op(trace);
  if (!CheckImages(op, SrcImage, DstImage, im) || Empty(im.work)) return;
  // Every position takes the coefficient of its class: the one at the same
  // pair of distances from the centre in the upper-left triangle.
  const int m = n / 2;
  std::vector<float> full(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int dx = std::abs(c - m), dy = std::abs(r - m);
      const int col = m - std::min(dx, dy), row = m - std::max(dx, dy);
      full[static_cast<std::size_t>(r * n + c)] = k[col + n * row];
    }
  const float scale = ScaleOf(full.data(), n * n, gain);
  std::vector<std::int32_t> w;
  RunFixed(im.work, im.dst, Fixed15(full.data(), n, scale, rectifier, offset, w));
}
