// The fixed 3x3 filters, the 3x3 maximum and minimum with their box workers,
// and the Roberts cross gradient.
#include <cstdlib>

#include "ImgArith.h"
#include "ImgFilter.h"
#include "filter/FilterPasses.h"
#include "filter/RowFilterEntry.h"

using namespace lumarix::imaging;
namespace core = lumarix::core;

// Maps the fixed 3x3 filters to their rule codes and holds the control flow of the 3x3 extremes,
// the box extremes and the Roberts gradient. Extreme3x3 runs on RunFilterFrame and, at the plain
// level, hands the work to BoxWorker, which builds a box from three-pixel row and column passes.
// BoxWorker and ImgConvolRoberts do their own checks through an OpFrame and read from a private
// copy when source and destination share pixels.
void ImgConvolSobel(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolSobel (BW8)", kSobel, EngineFilter::kSobel, s, d);
}
void ImgConvolSobelX(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolSobelX (BW8)", kSobelX, EngineFilter::kSobelX, s, d);
}
void ImgConvolSobelY(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolSobelY (BW8)", kSobelY, EngineFilter::kSobelY, s, d);
}
void ImgConvolPrewitt(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolPrewitt (BW8)", kPrewitt, EngineFilter::kPrewitt, s, d);
}
void ImgConvolPrewittX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolPrewittX (BW8)", kPrewittX, s, d); }
void ImgConvolPrewittY(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolPrewittY (BW8)", kPrewittY, EngineFilter::kPrewittY, s, d);
}
void ImgConvolGaussian3x3(YROIBW8* s, YROIBW8* d) {
  ReplicatingFilter("ImgConvolGaussian3x3 (BW8)", kGaussian3x3, s, d);
}
// Uses the same rule as ImgConvolGaussian3x3; only the trace name differs.
void ImgConvolLowpass3(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolLowpass3 (BW8)", kGaussian3x3, s, d); }
void ImgConvolUniform3x3(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolUniform3x3 (BW8)", kUniform3x3, s, d); }
void ImgConvolLowpass1(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolLowpass1 (BW8)", kUniform3x3, s, d); }
void ImgConvolLaplacian8(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolLaplacian8 (BW8)", kLaplacian8, EngineFilter::kLaplacian8, s, d);
}
void ImgConvolHighpass2(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolHighpass2 (BW8)", kHighpass2, EngineFilter::kHighpass2, s, d);
}
// The rule averages the eight neighbours without the pixel itself: neighbours of 80 around a 0
// give a sum of 640, and 640 >> 3 = 80.
void ImgConvolLowpass2(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolLowpass2 (BW8)", kLowpass2, EngineFilter::kLowpass2, s, d);
}

namespace lumarix::imaging {
namespace {

// The 3x3 maximum or minimum: the box worker without the vector level (its
// code, 1303 at worst, is the operation's too), else the repeating rows.
void Extreme3x3(const char* trace, bool dilate, YROIBW8* src, YROIBW8* dst) {
  const int op = dilate ? kDilate3x3 : kErode3x3;
  const auto box = [dilate](YROIBW8* from, YROIBW8* to) {
    if (dilate) LmxDilateBox(from, to, 1, 1);
    else LmxErodeBox(from, to, 1, 1);
    // The box workers return nothing, so their outcome is read back from the error code and
    // becomes the worker's result.
    return YGetError();
  };
  RunFilterFrame(
      trace, src, dst,
      [&](YROIBW8* from, YROIBW8* to, Level level) {
        // An extreme over 3x3 equals a row extreme followed by a column extreme, so this path and
        // the direct rule give the same pixels.
        if (level == Level::kPlain) return box(from, to);
        FilterRows(op, level, core::RowsOf(from), core::RowsOf(to));
        return Y_ERRORS{0};
      },
      [&](YROIBW8* img, Level level) {
        if (level == Level::kPlain) return box(img, img);
        return FilterRowsInPlace(op, level, core::RowsOf(img));
      });
}

// Row passes (three pixels along a row) and column passes (down a column).
void BoxWorker(const char* trace, bool dilate, YROIBW8* src, YROIBW8* dst, int hx, int hy) {
  if (dst == nullptr) dst = src;
  // Only -1 means "as wide as high"; other negative values count as 0 below. With hx = 2 and hy =
  // -1 there are two row and two column passes, a 5x5 box.
  if (hy == -1) hy = hx;
  core::OpFrame op(trace);
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SameSize(dst, src)) return;
  if (EmptyRegion(src)) return;
  const int rowOp = dilate ? kDilateX : kErodeX, colOp = dilate ? kDilateY : kErodeY;
  const Rows8 d = core::RowsOf(dst);
  int rows = hx > 0 ? hx : 0, cols = hy > 0 ? hy : 0;
  if (dst != src) {
    // The first pass from the source (from its copy when the destination
    // reaches its pixels); every other pass in place.
    bool failed = false;
    // The copy must outlive the view s taken from it, so it stays in scope until the first pass
    // has run.
    const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
    if (failed) {
      op.Passed();
      return;
    }
    const Rows8 s = core::RowsOf(aside ? aside.get() : src);
    if (rows > 0) {
      FilterRows(rowOp, Level::kPlain, s, d);
      // The pass just made is taken off the count: hx = 2, hy = 1 leaves one row pass and one
      // column pass to do in place.
      --rows;
    } else if (cols > 0) {
      FilterRows(colOp, Level::kPlain, s, d);
      --cols;
    } else {
      // With no pass to run, the destination still has to receive the source's pixels.
      ImgOper(IMG_COPY, src, dst);
      if (!op.Passed()) return;
    }
  }
  Y_ERRORS code = 0;
  // Each repeat widens the reach by one pixel. A failure code ends this loop and keeps the next
  // one from starting.
  for (; rows > 0 && code == 0; --rows) code = FilterRowsInPlace(rowOp, Level::kPlain, d);
  for (; cols > 0 && code == 0; --cols) code = FilterRowsInPlace(colOp, Level::kPlain, d);
  if (code != 0) op.Fail(code);
}

}  // namespace

void ImgDilate3x3(YROIBW8* s, YROIBW8* d) { Extreme3x3("ImgDilate3x3 (BW8)", true, s, d); }
void ImgErode3x3(YROIBW8* s, YROIBW8* d) { Extreme3x3("ImgErode3x3 (BW8)", false, s, d); }
void LmxDilateBox(YROIBW8* s, YROIBW8* d, int hx, int hy) { BoxWorker("LmxDilateBox", true, s, d, hx, hy); }
void LmxErodeBox(YROIBW8* s, YROIBW8* d, int hx, int hy) { BoxWorker("LmxErodeBox", false, s, d, hx, hy); }

}  // namespace lumarix::imaging

// Each output reads its own pixel and pixels to its right and below; a
// destination over any of the source's pixels works from a copy.
void ImgConvolRoberts(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("ImgConvolRoberts");
  if (dst == nullptr) dst = src;
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SameSize(dst, src)) return;
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  const Rows8 s = core::RowsOf(aside ? aside.get() : src), d = core::RowsOf(dst);
  const int w = d.width, h = d.height;
  if (w <= 0 || h <= 0) return;
  // Only the upper bound is tested, because the arguments are sums of absolute values.
  const auto clip = [](int v) { return static_cast<std::uint8_t>(v > 255 ? 255 : v); };
  for (int y = 0; y + 1 < h; ++y) {
    const std::uint8_t* r0 = s.Row(y);
    const std::uint8_t* r1 = s.Row(y + 1);
    std::uint8_t* o = d.Row(y);
    // Adds both diagonal differences of a 2x2 block: 10, 200 over 30, 50 gives |10 - 50| + |200 -
    // 30| = 210.
    for (int x = 0; x + 1 < w; ++x) o[x] = clip(std::abs(r0[x] - r1[x + 1]) + std::abs(r0[x + 1] - r1[x]));
    // Past the last column the edge repeats, so both diagonals become the same vertical
    // difference, hence the factor 2. The bottom row does likewise with the horizontal one.
    o[w - 1] = clip(2 * std::abs(r0[w - 1] - r1[w - 1]));
  }
  const std::uint8_t* r0 = s.Row(h - 1);
  std::uint8_t* o = d.Row(h - 1);
  for (int x = 0; x + 1 < w; ++x) o[x] = clip(2 * std::abs(r0[x] - r0[x + 1]));
  // In the corner all four pixels of the block are the same one, so the gradient is 0.
  o[w - 1] = 0;
}
