// Binomial and uniform smoothing of any odd size.
#include "ImgArith.h"
#include "ImgFilter.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "filter/FilterPasses.h"
#include "smooth/BoxMean.h"

namespace core = lumarix::core;
namespace img = lumarix::imaging;

namespace {
constexpr unsigned kSameAsWidth = 0xFFFFFFFFu;

// The in-place passes of the binomial smoothing: 3x3 while both counts last,
// then along the axis with passes left. Each pass is a complete operation
// that traces itself; the first failure ends the sequence with its code.
void GaussianPasses(YROIBW8* image, unsigned nx, unsigned ny) {
  for (; nx > 0 && ny > 0; --nx, --ny)
    if (ImgConvolGaussian3x3(image, nullptr), YGetError() != 0) return;
  for (; ny > 0; --ny)
    if (img::ImgConvolGaussianY(image, nullptr), YGetError() != 0) return;
  for (; nx > 0; --nx)
    if (img::ImgConvolGaussianX(image, nullptr), YGetError() != 0) return;
}
}  // namespace

void ImgConvolGaussian(YROIBW8* src, YROIBW8* dst, unsigned int nx, unsigned int ny) {
  core::OpFrame op("ImgConvolGaussian");
  if (!op.NotVoid(src)) return;
  if (ny == kSameAsWidth) ny = nx;
  if (dst == nullptr || dst == src) {
    GaussianPasses(src, nx, ny);
    return;
  }
  if (!op.NotVoid(dst) || !op.SameSize(dst, src)) return;
  if (nx > 0 && ny > 0) {
    ImgConvolGaussian3x3(src, dst);
    --nx, --ny;
  } else if (ny > 0) {
    img::ImgConvolGaussianY(src, dst);
    --ny;
  } else if (nx > 0) {
    img::ImgConvolGaussianX(src, dst);
    --nx;
  } else {
    ImgOper(IMG_COPY, src, dst);
  }
  if (YGetError() == 0) GaussianPasses(dst, nx, ny);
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
    const std::unique_ptr<YImageBW8> aside = core::CopyIfOverlapping(src, dst, &failed);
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
