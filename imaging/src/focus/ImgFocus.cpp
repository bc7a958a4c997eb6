// Focus measures and raw moments of grey regions.
#include "ImgFocus.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Frame.h"
#include "core/Rows.h"
#include "focus/MomentRows.h"

namespace lumarix::imaging {
namespace {

// Sum over the row bytes but the last pixel's, of the squared differences
// with the byte `step` to the right and the byte below; 64-bit row sums.
double GradientEnergy(const core::RowView<std::uint8_t>& v, int step) {
  double total = 0;
  const int n = v.width - step;
  for (int y = 0; y + 1 < v.height; ++y) {
    const std::uint8_t* r = v.Row(y);
    const std::uint8_t* below = v.Row(y + 1);
    std::uint64_t sum = 0;
    for (int i = 0; i < n; ++i) {
      const int dx = r[i] - r[i + step], dy = r[i] - below[i];
      sum += static_cast<std::uint32_t>(dx * dx + dy * dy);
    }
    total += static_cast<double>(sum);
  }
  return total;
}

template <class T>
float Focusing(YROI<T>* src, const char* trace, int components) {
  core::OpFrame op(trace);
  if (!op.NotVoid(src)) return 0;
  const core::RowView<std::uint8_t> v = core::RowsOf(src).AsBytes();
  const double pixels = static_cast<double>(components) * src->GetWidth() * src->GetHeight();
  return static_cast<float>(std::sqrt(GradientEnergy(v, components) / pixels));
}

// The low orders of either moment kind, from exact row sums: count or mass,
// and sums of x, y, x^2, y^2 and (x - y)^2, each row's sums added to the
// single-precision totals.
struct LowOrders {
  float m = 0, mx = 0, my = 0, mxx = 0, myy = 0, dd = 0;
  float Mxy() const { return (mxx + myy - dd) / 2.0f; }
};

LowOrders LowMoments(YROIBW8* src, bool binary, unsigned threshold) {
  const core::RowView<YBW8> v = core::RowsOf(src);
  std::vector<std::uint8_t> weights(binary ? static_cast<std::size_t>(v.width) : 0);
  LowOrders o;
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* w = v.Row(y);
    RowMoments r;
    const int done = MomentRowSimd(w, v.width, r, binary, threshold);
    if (binary) {
      // The columns the vector blocks left, as weights at their own columns.
      BinaryWeights(w + done, v.width - done, threshold, weights.data() + done);
      w = weights.data();
    }
    MomentRowPlain(w, done, v.width, r);
    const std::int64_t yy = static_cast<std::int64_t>(y);
    o.m += static_cast<float>(r.s0);
    o.mx += static_cast<float>(r.s1);
    o.my += static_cast<float>(yy * r.s0);
    o.mxx += static_cast<float>(r.s2);
    o.myy += static_cast<float>(yy * yy * r.s0);
    // sum w (x - y)^2 = S2 - 2 y S1 + y^2 S0, exactly.
    o.dd += static_cast<float>(r.s2 - 2 * yy * r.s1 + yy * yy * r.s0);
  }
  return o;
}

// The higher orders, accumulated pixel by pixel in single precision; the
// coordinate products x^2, x y, y^2 are integers, the higher powers float
// products of these with x or y.
struct HighOrders {
  float mxx = 0, mxy = 0, myy = 0;
  float mxxx = 0, mxxy = 0, mxyy = 0, myyy = 0;
  float mxxxx = 0, mxxxy = 0, mxxyy = 0, mxyyy = 0, myyyy = 0;
};

HighOrders HighMoments(YROIBW8* src, bool fourth) {
  const core::RowView<YBW8> v = core::RowsOf(src);
  HighOrders h;
  for (int y = 0; y < v.height; ++y) {
    const YBW8* row = v.Row(y);
    const float fy = static_cast<float>(y);
    const float yy = static_cast<float>(static_cast<std::int64_t>(y) * y);
    for (int x = 0; x < v.width; ++x) {
      if (row[x] == 0) continue;  // adds nothing to any sum
      const float g = row[x], fx = static_cast<float>(x);
      const float xx = static_cast<float>(static_cast<std::int64_t>(x) * x);
      const float xy = static_cast<float>(static_cast<std::int64_t>(x) * y);
      const float xxx = xx * fx, xxy = xx * fy, xyy = yy * fx, yyy = yy * fy;
      h.mxx += g * xx;
      h.mxy += g * xy;
      h.myy += g * yy;
      h.mxxx += g * xxx;
      h.mxxy += g * xxy;
      h.mxyy += g * xyy;
      h.myyy += g * yyy;
      if (fourth) {
        h.mxxxx += g * (xxx * fx);
        h.mxxxy += g * (xxx * fy);
        h.mxxyy += g * (xxy * fy);
        h.mxyyy += g * (xyy * fy);
        h.myyyy += g * (yyy * fy);
      }
    }
  }
  return h;
}

// The moments' frame: no clear on entry, 1400 for a region without pixels,
// and the trace on every exit (it reports whatever failure the code holds).
class MomentCall {
 public:
  MomentCall(YROIBW8* src, const char* trace) : trace_(trace) {
    ok_ = src != nullptr && src->GetImagePtr(0, 0) != nullptr;
    if (!ok_) YSetError(core::kErrNoMemory);
  }
  ~MomentCall() { YTraceError(trace_); }
  MomentCall(const MomentCall&) = delete;
  MomentCall& operator=(const MomentCall&) = delete;
  bool Ok() const { return ok_; }

 private:
  const char* trace_;
  bool ok_;
};

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;

float ImgFocusing(YROIBW8* pSrc) { return Focusing(pSrc, "ImgFocusing (BW8)", 1); }
float ImgFocusing(YROIC24* pSrc) { return Focusing(pSrc, "ImgFocusing (C24)", 3); }

void ImgBinaryMoments(YROIBW8* pSrc, unsigned int un32Threshold, float& M, float& Mx, float& My) {
  MomentCall call(pSrc, "ImgBinaryMoments (first order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, true, un32Threshold);
  M = o.m, Mx = o.mx, My = o.my;
}

void ImgBinaryMoments(YROIBW8* pSrc, unsigned int un32Threshold, float& M, float& Mx, float& My, float& Mxx, float& Mxy,
                      float& Myy) {
  MomentCall call(pSrc, "ImgBinaryMoments (second order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, true, un32Threshold);
  M = o.m, Mx = o.mx, My = o.my, Mxx = o.mxx, Myy = o.myy, Mxy = o.Mxy();
}

void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My) {
  MomentCall call(pSrc, "ImgWeighedMoments (first order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, false, 0);
  M = o.m, Mx = o.mx, My = o.my;
}

void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy) {
  MomentCall call(pSrc, "ImgWeighedMoments (second order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, false, 0);
  M = o.m, Mx = o.mx, My = o.my, Mxx = o.mxx, Myy = o.myy, Mxy = o.Mxy();
}

void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy, float& Mxxx,
                       float& Mxxy, float& Mxyy, float& Myyy) {
  MomentCall call(pSrc, "ImgWeighedMoments (third order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, false, 0);
  const HighOrders h = HighMoments(pSrc, false);
  M = o.m, Mx = o.mx, My = o.my;
  Mxx = h.mxx, Mxy = h.mxy, Myy = h.myy, Mxxx = h.mxxx, Mxxy = h.mxxy, Mxyy = h.mxyy, Myyy = h.myyy;
}

void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy, float& Mxxx,
                       float& Mxxy, float& Mxyy, float& Myyy, float& Mxxxx, float& Mxxxy, float& Mxxyy, float& Mxyyy,
                       float& Myyyy) {
  MomentCall call(pSrc, "ImgWeighedMoments (fourth order)");
  if (!call.Ok()) return;
  const LowOrders o = LowMoments(pSrc, false, 0);
  const HighOrders h = HighMoments(pSrc, true);
  M = o.m, Mx = o.mx, My = o.my;
  Mxx = h.mxx, Mxy = h.mxy, Myy = h.myy, Mxxx = h.mxxx, Mxxy = h.mxxy, Mxyy = h.mxyy, Myyy = h.myyy;
  Mxxxx = h.mxxxx, Mxxxy = h.mxxxy, Mxxyy = h.mxxyy, Mxyyy = h.mxyyy, Myyyy = h.myyyy;
}
