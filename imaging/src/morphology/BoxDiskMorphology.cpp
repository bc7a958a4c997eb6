// Dilation, erosion, opening, closing, top-hats and gradients by boxes and
// disks. A box is one direct pass of ExtremeFilter (the same pixels as the
// 3x3 and three-pixel passes it stands for); a disk of half size n is the
// box of half size n - ceil(n/2) followed by ceil(n/2) cross passes.
#include <algorithm>
#include <memory>
#include <new>

#include "ImgArith.h"
#include "ImgMorphology.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "filter/NeighbourRows.h"
#include "morphology/ExtremeFilter.h"

namespace lumarix::imaging {
namespace {

using Level = core::simd::Level;
constexpr unsigned kSameAsWidth = 0xFFFFFFFFu;

// A structuring element: a box (hx, hy) or a disk of half size hx.
struct Shape {
  bool disk;
  unsigned hx, hy;
  static Shape Box(unsigned hx, unsigned hy) { return {false, hx, hy == kSameAsWidth ? hx : hy}; }
  static Shape Disk(unsigned n) { return {true, n, n}; }
};

// Dilation (max) or erosion of src into dst (which may be src) on checked
// regions of one size; 0 or the failure code.
Y_ERRORS Extreme(bool max, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  if (src->GetWidth() <= 0 || src->GetHeight() <= 0) return 0;
  bool failed = false;
  // The same region passed twice runs in place; a separate destination over
  // any of the source's pixels works from a copy.
  const std::unique_ptr<YImageBW8> aside = src != dst ? core::CopyIfSharing(src, dst, &failed) : nullptr;
  if (failed) return YGetError();
  const Level level = core::simd::Active();
  const Rows8 s = core::RowsOf(aside ? aside.get() : src), d = core::RowsOf(dst);
  if (!shape.disk) {
    // A 3x3, three-pixel row or column box is one pass of its own.
    const int op = shape.hx == 1 && shape.hy == 1   ? (max ? kDilate3x3 : kErode3x3)
                   : shape.hx == 1 && shape.hy == 0 ? (max ? kDilateX : kErodeX)
                   : shape.hx == 0 && shape.hy == 1 ? (max ? kDilateY : kErodeY)
                                                    : -1;
    if (op < 0) return BoxExtreme(max, level, s, d, shape.hx, shape.hy);
    if (s.base != d.base) {
      FilterRows(op, level, s, d);
      return 0;
    }
    return FilterRowsInPlace(op, level, d);
  }
  const unsigned n = shape.hx;
  // After w + h - 2 cross passes every pixel holds the extreme of the whole
  // region, and further passes change nothing.
  const unsigned reach = static_cast<unsigned>(s.width - 1) + static_cast<unsigned>(s.height - 1);
  const unsigned crosses = std::min(n - n / 2, reach);
  const int cross = max ? kDilateCross : kErodeCross;
  const int ops[8] = {cross, cross, cross, cross, cross, cross, cross, cross};
  unsigned left = crosses;
  bool fromSource = true;
  if (n / 2 > 0) {
    if (Y_ERRORS code = BoxExtreme(max, level, s, d, n / 2, n / 2); code != 0) return code;
    fromSource = false;
  } else if (left == 0 && s.base != d.base) {
    return BoxExtreme(max, level, s, d, 0, 0);  // a copy
  }
  // The cross passes in sweeps of up to eight, the first from the source
  // when no box pass went before.
  while (left > 0) {
    const int now = static_cast<int>(std::min(left, 8u));
    if (Y_ERRORS code = FilterPasses(ops, now, level, fromSource ? s : d, d); code != 0) return code;
    left -= static_cast<unsigned>(now);
    fromSource = false;
  }
  return 0;
}

// Checks of the dilations, erosions, openings and closings: the source
// (1400), then a separate destination (1400, 1403). Returns the destination
// to write (the source for none), or null after a failure.
YROIBW8* Checked(core::OpFrame& op, YROIBW8* src, YROIBW8* dst) {
  if (!op.NotVoid(src)) return nullptr;
  if (dst == nullptr || dst == src) return src;
  if (!op.NotVoid(dst) || !op.SameSize(dst, src)) return nullptr;
  return dst;
}

void Morph(const char* trace, bool max, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op(trace);
  YROIBW8* to = Checked(op, src, dst);
  if (to == nullptr) return;
  if (Y_ERRORS code = Extreme(max, shape, src, to); code != 0) op.Fail(code);
}

// Opening (erosion, then dilation in place) or closing.
Y_ERRORS OpenClose(bool open, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  if (Y_ERRORS code = Extreme(!open, shape, src, dst); code != 0) return code;
  return Extreme(open, shape, dst, dst);
}

void OpenCloseEntry(const char* trace, bool open, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op(trace);
  YROIBW8* to = Checked(op, src, dst);
  if (to == nullptr) return;
  if (Y_ERRORS code = OpenClose(open, shape, src, to); code != 0) op.Fail(code);
}

// White top-hat: source minus its opening; black: closing minus the source.
void TopHat(const char* trace, bool white, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op(trace);
  if (!op.NotVoid(src) || !op.Check(dst != nullptr && dst != src, 1413) || !op.NotVoid(dst) || !op.SameSize(dst, src))
    return;
  // A destination over pixels of the source works from a copy of it.
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  YROIBW8* from = aside ? aside.get() : src;
  if (!shape.disk) {
    // The second pass of the opening (closing) stores its difference with
    // the source as it goes.
    if (Y_ERRORS code = Extreme(!white, shape, from, dst); code != 0) {
      op.Fail(code);
      return;
    }
    const Rows8 s = core::RowsOf(from), d = core::RowsOf(dst);
    if (Y_ERRORS code = BoxExtreme(white, core::simd::Active(), d, d, shape.hx, shape.hy, &s, white); code != 0)
      op.Fail(code);
    return;
  }
  if (Y_ERRORS code = OpenClose(white, shape, from, dst); code != 0) {
    op.Fail(code);
    return;
  }
  if (white) ImgOper(IMG_SUBTRACT, from, dst, dst);
  else ImgOper(IMG_SUBTRACT, dst, from, dst);
  op.Passed();
}

// Dilation minus erosion, the erosion made first into an image of its own so
// that the dilation may overwrite the source.
void Gradient(const char* trace, const Shape& shape, YROIBW8* src, YROIBW8* dst) {
  YImageBW8 eroded;
  core::OpFrame op(trace);
  if (!op.NotVoid(src)) return;
  if (dst == nullptr) dst = src;
  if (dst != src && (!op.SameSize(dst, src) || !op.NotVoid(dst))) return;
  if (src->GetWidth() <= 0 || src->GetHeight() <= 0) return;
  if (!shape.disk && !core::SharePixels(src, dst)) {
    // A separate destination takes the dilation, then the erosion is
    // subtracted from it as it is made.
    if (Y_ERRORS code = Extreme(true, shape, src, dst); code != 0) {
      op.Fail(code);
      return;
    }
    const Rows8 s = core::RowsOf(src), d = core::RowsOf(dst);
    if (Y_ERRORS code = BoxExtreme(false, core::simd::Active(), s, d, shape.hx, shape.hy, &d, true); code != 0)
      op.Fail(code);
    return;
  }
  eroded.SetSize(src->GetWidth(), src->GetHeight());
  if (eroded.GetImagePtr(0, 0) == nullptr) {
    op.Fail(1303);
    return;
  }
  YOk();
  if (Y_ERRORS code = Extreme(false, shape, src, &eroded); code != 0) {
    op.Fail(code);
    return;
  }
  if (Y_ERRORS code = Extreme(true, shape, src, dst); code != 0) {
    op.Fail(code);
    return;
  }
  ImgOper(IMG_SUBTRACT, dst, &eroded, dst);
  op.Passed();
}

}  // namespace
}  // namespace lumarix::imaging

using lumarix::imaging::Shape;
namespace img = lumarix::imaging;

void ImgDilateBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::Morph("ImgDilateBox", true, Shape::Box(hx, hy), s, d);
}
void ImgErodeBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::Morph("ImgErodeBox", false, Shape::Box(hx, hy), s, d);
}
void ImgOpenBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::OpenCloseEntry("ImgOpenBox", true, Shape::Box(hx, hy), s, d);
}
void ImgCloseBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::OpenCloseEntry("ImgCloseBox", false, Shape::Box(hx, hy), s, d);
}
void ImgWhiteTopHatBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::TopHat("ImgWhiteTopHatBox", true, Shape::Box(hx, hy), s, d);
}
void ImgBlackTopHatBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::TopHat("ImgBlackTopHatBox", false, Shape::Box(hx, hy), s, d);
}
void ImgMorphoGradientBox(YROIBW8* s, YROIBW8* d, unsigned hx, unsigned hy) {
  img::Gradient("ImgMorphoGradientBox", Shape::Box(hx, hy), s, d);
}

void ImgDilateDisk(YROIBW8* s, YROIBW8* d, unsigned n) { img::Morph("ImgDilateDisk", true, Shape::Disk(n), s, d); }
void ImgErodeDisk(YROIBW8* s, YROIBW8* d, unsigned n) { img::Morph("ImgErodeDisk", false, Shape::Disk(n), s, d); }
void ImgOpenDisk(YROIBW8* s, YROIBW8* d, unsigned n) {
  img::OpenCloseEntry("ImgOpenDisk ", true, Shape::Disk(n), s, d);
}
void ImgCloseDisk(YROIBW8* s, YROIBW8* d, unsigned n) {
  img::OpenCloseEntry("ImgCloseDisk", false, Shape::Disk(n), s, d);
}
void ImgWhiteTopHatDisk(YROIBW8* s, YROIBW8* d, unsigned n) {
  img::TopHat("ImgWhiteTopHatDisk", true, Shape::Disk(n), s, d);
}
void ImgBlackTopHatDisk(YROIBW8* s, YROIBW8* d, unsigned n) {
  img::TopHat("ImgBlackTopHatDisk", false, Shape::Disk(n), s, d);
}
void ImgMorphoGradientDisk(YROIBW8* s, YROIBW8* d, unsigned n) {
  img::Gradient("ImgMorphoGradientDisk", Shape::Disk(n), s, d);
}
