// Vertical and horizontal mirrors of grey and colour regions, in place.
#include "ImgMirror.h"

#include <cstdint>

#include "core/Frame.h"
#include "core/Rows.h"
#include "mirror/MirrorRows.h"

namespace lumarix::imaging {
namespace {

// The mirror's own check: a null or void region fails with 1400 without a
// prior clear of the code; otherwise the code is cleared.
template <class T>
bool Reachable(YROI<T>* image, const char* trace) {
  if (image == nullptr || image->GetImagePtr(0, 0) == nullptr) {
    core::Fail(core::kErrNoMemory, trace);
    return false;
  }
  YOk();
  return true;
}

template <class T>
void Vertical(YROI<T>* image, const char* trace) {
  if (!Reachable(image, trace)) return;
  const core::RowView<std::uint8_t> v = core::RowsOf(image).AsBytes();
  for (int top = 0, bottom = v.height - 1; top < bottom; ++top, --bottom)
    SwapRows(v.Row(top), v.Row(bottom), static_cast<std::size_t>(v.width));
}

template <class T>
void Horizontal(YROI<T>* image, const char* trace) {
  if (!Reachable(image, trace)) return;
  const core::RowView<T> v = core::RowsOf(image);
  for (int y = 0; y < v.height; ++y)
    ReverseRow(reinterpret_cast<std::uint8_t*>(v.Row(y)), v.width, static_cast<int>(sizeof(T)));
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;

void ImgVerticalMirror(YROIBW8* pImage) { Vertical(pImage, "ImgVerticalMirror (gray-level)"); }
void ImgVerticalMirror(YROIC24* pImage) { Vertical(pImage, "ImgVerticalMirror (color)"); }
void ImgHorizontalMirror(YROIBW8* pImage) { Horizontal(pImage, "ImgHorizontalMirror (gray-level)"); }
void ImgHorizontalMirror(YROIC24* pImage) { Horizontal(pImage, "ImgHorizontalMirror (color)"); }
