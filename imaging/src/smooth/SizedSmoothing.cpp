// Binomial and uniform smoothing of any odd size.
#include "ImgArith.h"
#include "ImgFilter.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "filter/FilterPasses.h"
#include "filter/NeighbourRows.h"
#include "smooth/BoxMean.h"

namespace core = lumarix::core;
namespace img = lumarix::imaging;

namespace {
constexpr unsigned kSameAsWidth = 0xFFFFFFFFu;

// The passes of the binomial smoothing: min(nx, ny) 3x3 passes, then the
// rest along the axis with passes left, each truncating and repeating the
// edge. They run in sweeps of up to eight (FilterPasses keeps three rows per
// pass), the first sweep from `from` into `to`, the others in place on `to`.
Y_ERRORS GaussianSweeps(const img::Rows8& from, const img::Rows8& to, unsigned nx, unsigned ny) {
  const core::simd::Level level = core::simd::Active();
  bool first = true;
  while (nx > 0 || ny > 0) {
    int ops[8];
    int n = 0;
    for (; n < 8 && (nx > 0 || ny > 0); ++n) {
      if (nx > 0 && ny > 0) {
        ops[n] = img::kGaussian3x3;
        --nx, --ny;
      } else if (ny > 0) {
        ops[n] = img::kGaussianY;
        --ny;
      } else {
        ops[n] = img::kGaussianX;
        --nx;
      }
    }
    if (Y_ERRORS code = img::FilterPasses(ops, n, level, first ? from : to, to); code != 0) return code;
    first = false;
  }
  return 0;
}
}  // namespace

void ImgConvolGaussian(YROIBW8* src, YROIBW8* dst, unsigned int nx, unsigned int ny) {
  core::OpFrame op("ImgConvolGaussian");
  if (!op.NotVoid(src)) return;
  if (ny == kSameAsWidth) ny = nx;
  if (dst == nullptr) dst = src;
  if (dst != src && (!op.NotVoid(dst) || !op.SameSize(dst, src))) return;
  if (src->GetWidth() <= 0 || src->GetHeight() <= 0) return;
  if (nx == 0 && ny == 0) {
    if (dst != src) ImgOper(IMG_COPY, src, dst);
    op.Passed();
    return;
  }
  // In place the sweeps keep the rows they need; a separate destination over
  // the source's pixels works from a copy.
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = dst != src ? core::CopyIfSharing(src, dst, &failed) : nullptr;
  if (failed) {
    op.Passed();
    return;
  }
  if (Y_ERRORS code = GaussianSweeps(core::RowsOf(aside ? aside.get() : src), core::RowsOf(dst), nx, ny); code != 0)
    op.Fail(code);
}

void ImgConvolUniform(YROIBW8* src, YROIBW8* dst, unsigned int hx, unsigned int hy) {
  core::OpFrame op("ImgConvolUniform");
  if (!op.NotVoid(src)) return;
  const bool separate = dst != nullptr && dst != src;
  if (dst != nullptr && !op.SameSize(dst, src)) return;
  if (separate && !op.NotVoid(dst)) return;
  if (hy == kSameAsWidth) hy = hx;
  if (hx == 0 && hy == 0) {
    if (separate) ImgOper(IMG_COPY, src, dst);
  } else if (hx == 1 && hy == 0) {
    img::ImgConvolUniformX(src, dst);
  } else if (hx == 0 && hy == 1) {
    img::ImgConvolUniformY(src, dst);
  } else if (hx == 1 && hy == 1) {
    ImgConvolUniform3x3(src, dst);
  } else {
    if (!op.Check(separate, 1413)) return;
    bool failed = false;
    const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
    if (failed) {
      op.Passed();
      return;
    }
    const Y_ERRORS code = img::BoxMean(core::RowsOf(aside ? aside.get() : src), core::RowsOf(dst), hx, hy);
    if (code != 0) op.Fail(code);
    return;
  }
  op.Passed();
}
