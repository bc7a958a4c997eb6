// Pixel values between an image and the points of a path vector.
#include "ImgProfile.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kWarnLimits = 106;

// fn(element, pixel) for every element whose point lies inside the region;
// the others are skipped and leave the warning 106 (no trace).
template <class T, class P, class Fn>
void ForEachPathPixel(YROI<T>* image, YVectorTemplate<P>* path, const char* trace, Fn&& fn) {
  core::OpFrame op(trace);
  if (!op.HasMemory(image) || path == nullptr) return;
  const core::RowView<T> rows = core::RowsOf(image);
  P* points = path->GetDataPtr();
  bool skipped = false;
  for (unsigned i = 0, n = path->GetNumElements(); i < n; ++i) {
    P& p = points[i];
    if (p.x < 0 || p.x >= rows.width || p.y < 0 || p.y >= rows.height) {
      skipped = true;
      continue;
    }
    fn(p, rows.Row(p.y)[p.x]);
  }
  if (skipped) YSetError(kWarnLimits);
}

}  // namespace
}  // namespace lumarix::imaging

using lumarix::imaging::ForEachPathPixel;

void ImgImageToPath(YROIBW8* pSrc, YBW8PathVector* pPath) {
  ForEachPathPixel(pSrc, pPath, "ImgImageToPath (BW8)", [](YBW8Path& p, YBW8& pixel) { p.value = pixel; });
}
void ImgImageToPath(YROIC24* pSrc, YC24PathVector* pPath) {
  ForEachPathPixel(pSrc, pPath, "ImgImageToPath (C24)", [](YC24Path& p, YC24& pixel) { p.value = pixel; });
}
void ImgPathToImage(YROIBW8* pDst, YBW8PathVector* pPath) {
  ForEachPathPixel(pDst, pPath, "ImgPathToImage (BW8)", [](YBW8Path& p, YBW8& pixel) { pixel = p.value; });
}
void ImgPathToImage(YROIC24* pDst, YC24PathVector* pPath) {
  ForEachPathPixel(pDst, pPath, "ImgPathToImage (C24)", [](YC24Path& p, YC24& pixel) { pixel = p.value; });
}
