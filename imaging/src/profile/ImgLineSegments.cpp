// Pixels of a straight line segment into a vector, and a vector or a
// constant back along the segment.
#include "ImgProfile.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "profile/SegmentWalk.h"

namespace lumarix::imaging {
namespace {

// Raised when a vector's element count differs from the number of pixels on the segment.
constexpr Y_ERRORS kErrElements = 1613;

// 1400 for a region without pixels, then the first end coordinate outside
// the region: 1013 (x0), 1014 (y0), 1015 (x1), 1016 (y1).
bool SegmentInside(core::OpFrame& op, YGenericROI* image, const Segment& s) {
  if (!op.HasMemory(image)) return false;
  const int w = image->GetWidth(), h = image->GetHeight();
  // Testing the two ends is enough for the whole walk: each coordinate moves only from its start
  // towards its end and never passes it, so no pixel in between needs a bounds check.
  return op.Check(s.x0 >= 0 && s.x0 < w, 1013) && op.Check(s.y0 >= 0 && s.y0 < h, 1014) &&
         op.Check(s.x1 >= 0 && s.x1 < w, 1015) && op.Check(s.y1 >= 0 && s.y1 < h, 1016);
}

// The vector is given exactly one element per walked pixel, in walk order. From (2, 3) to (7, 5)
// the longer axis has 5 steps, so 6 elements come from (2,3), (3,3), (4,4), (5,4), (6,5) and
// (7,5). Equal ends give one element.
template <class T, class V>
void ImageToSegment(YROI<T>* src, V* vector, const Segment& s, const char* trace) {
  core::OpFrame op(trace);
  if (!SegmentInside(op, src, s) || !op.Check(vector != nullptr, 1601)) return;
  const unsigned n = static_cast<unsigned>(s.Points());
  // Room for all n elements is requested and checked first; on failure the function returns before
  // the vector is emptied.
  vector->SetMaxElements(n);
  if (!op.Passed()) return;
  vector->Empty();
  vector->SetNumElements(n);
  // Taken after the last sizing call, since a vector may move its buffer when it grows.
  T* out = vector->GetDataPtr();
  const core::RowView<T> rows = core::RowsOf(src);
  s.Walk([&](std::int64_t k, int x, int y) { out[k] = rows.Row(y)[x]; });
}

// Element k goes to the k-th pixel of the walk, so the ends must be given in the order used for
// reading. Swapped ends can even visit other pixels: (0,0) to (2,1) passes through (1,1), but
// (2,1) to (0,0) passes through (1,0).
template <class T, class V>
void VectorToSegment(YROI<T>* dst, V* vector, const Segment& s, const char* trace) {
  core::OpFrame op(trace);
  if (!SegmentInside(op, dst, s) || !op.Check(vector != nullptr, 1601)) return;
  // Nothing is stretched or cut to fit: (0,0) to (3,1) needs exactly 4 elements. The check also
  // keeps in[k] within the vector.
  if (!op.Check(vector->GetNumElements() == s.Points(), kErrElements)) return;
  const T* in = vector->GetDataPtr();
  const core::RowView<T> rows = core::RowsOf(dst);
  s.Walk([&](std::int64_t k, int x, int y) { rows.Row(y)[x] = in[k]; });
}

// With no vector there is no length to match, so the walk index goes unused.
template <class T>
void ValueToSegment(YROI<T>* dst, T value, const Segment& s, const char* trace) {
  core::OpFrame op(trace);
  if (!SegmentInside(op, dst, s)) return;
  const core::RowView<T> rows = core::RowsOf(dst);
  s.Walk([&](std::int64_t, int x, int y) { rows.Row(y)[x] = value; });
}

}  // namespace
}  // namespace lumarix::imaging

using lumarix::imaging::Segment;

// The public overloads only fix the pixel type and the trace text; all checks happen in the
// templates.
void ImgImageToLineSegment(YROIBW8* pSrc, YBW8Vector* pVector, int x0, int y0, int x1, int y1) {
  lumarix::imaging::ImageToSegment(pSrc, pVector, Segment{x0, y0, x1, y1}, "ImgImageToLineSegment (BW8)");
}
void ImgImageToLineSegment(YROIBW16* pSrc, YBW16Vector* pVector, int x0, int y0, int x1, int y1) {
  lumarix::imaging::ImageToSegment(pSrc, pVector, Segment{x0, y0, x1, y1}, "ImgImageToLineSegment (BW16)");
}
void ImgImageToLineSegment(YROIC24* pSrc, YC24Vector* pVector, int x0, int y0, int x1, int y1) {
  lumarix::imaging::ImageToSegment(pSrc, pVector, Segment{x0, y0, x1, y1}, "ImgImageToLineSegment (C24)");
}
void ImgLineSegmentToImage(YROIBW8* pDst, YBW8Vector* pVector, int x0, int y0, int x1, int y1) {
  lumarix::imaging::VectorToSegment(pDst, pVector, Segment{x0, y0, x1, y1}, "ImgLineSegmentToImage (BW8, vector)");
}
// The type of the second argument selects between a vector and one constant for the whole segment.
void ImgLineSegmentToImage(YROIBW8* pDst, YBW8 value, int x0, int y0, int x1, int y1) {
  lumarix::imaging::ValueToSegment(pDst, value, Segment{x0, y0, x1, y1}, "ImgLineSegmentToImage (BW8, const)");
}
void ImgLineSegmentToImage(YROIC24* pDst, YC24Vector* pVector, int x0, int y0, int x1, int y1) {
  lumarix::imaging::VectorToSegment(pDst, pVector, Segment{x0, y0, x1, y1}, "ImgLineSegmentToImage (C24, vector)");
}
void ImgLineSegmentToImage(YROIC24* pDst, YC24 value, int x0, int y0, int x1, int y1) {
  lumarix::imaging::ValueToSegment(pDst, value, Segment{x0, y0, x1, y1}, "ImgLineSegmentToImage (C24, const)");
}
