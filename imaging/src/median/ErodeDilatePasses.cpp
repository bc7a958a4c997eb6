// The older 3x3 morphology: passes of a three-pixel row extreme followed by
// a three-pixel column extreme, neighbours beyond the image taking the
// caller's outside value.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ImgArith.h"
#include "ImgMedian.h"
#include "YBaseImage.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"

using namespace lumarix;

namespace {

constexpr Y_ERRORS kErrOverlap = 1413;

template <bool Max>
inline int Ext(int a, int b) {
  return Max ? std::max(a, b) : std::min(a, b);
}

// One pass from `src` into `dst` (which may be the same region).
template <bool Max>
Y_ERRORS Pass(YROIBW8* src, YROIBW8* dst, int outside) {
  core::OpFrame op("ImgErodeDilate");
  if (!op.SameSize(src, dst) || !op.HasMemory(src) || !op.HasMemory(dst)) return YGetError();
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  const int w = s.width, h = s.height;
  if (w <= 0 || h <= 0) return 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w)), above(static_cast<std::size_t>(w)),
      cur(static_cast<std::size_t>(w));
  // Row pass.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = s.Row(y);
    for (int x = 0; x < w; ++x) {
      const int l = x > 0 ? p[x - 1] : outside, r = x + 1 < w ? p[x + 1] : outside;
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(Ext<Max>(Ext<Max>(l, p[x]), r));
    }
    std::copy(row.begin(), row.end(), d.Row(y));
  }
  // Column pass in place, the unfiltered row above kept aside.
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = d.Row(y);
    const std::uint8_t* below = y + 1 < h ? d.Row(y + 1) : nullptr;
    std::copy(p, p + w, cur.begin());
    for (int x = 0; x < w; ++x) {
      const int a = y > 0 ? above[static_cast<std::size_t>(x)] : outside;
      const int b = below ? below[x] : outside;
      p[x] = static_cast<std::uint8_t>(Ext<Max>(Ext<Max>(a, cur[static_cast<std::size_t>(x)]), b));
    }
    std::swap(above, cur);
  }
  return 0;
}

Y_ERRORS Copy(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("ImgErodeDilate");
  if (!op.SameSize(src, dst) || !op.HasMemory(src) || !op.HasMemory(dst)) return YGetError();
  if (src == dst) return 0;
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(s.width, 0)));
  for (int y = 0; y < s.height; ++y) {
    std::copy(s.Row(y), s.Row(y) + s.width, row.begin());
    std::copy(row.begin(), row.end(), d.Row(y));
  }
  return 0;
}

// The region's pixels, row after row.
std::vector<std::uint8_t> SettledPixels(YROIBW8* r) {
  const core::RowView<std::uint8_t> v = core::RowsOf(r);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(std::max(v.height, 0)));
  for (int y = 0; y < v.height; ++y) bytes.insert(bytes.end(), v.Row(y), v.Row(y) + v.width);
  return bytes;
}

// Passes <= 0 copy the source, so the destination never keeps stale pixels.
Y_ERRORS ErodeDilate(YROIBW8* src, YROIBW8* dst, int passes, int outside, bool dilate) {
  YOk();
  Y_ERRORS code = 0;
  if (dst == nullptr) {
    code = core::Fail(core::kErrNoMemory, "ImgErodeDilate");
    return code;
  }
  // A separate destination over any of the source's pixels works from a
  // copy of the source.
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside =
      src != nullptr && src != dst ? core::CopyIfSharing(src, dst, &failed) : nullptr;
  if (failed) return core::Fail(YGetError(), "ImgErodeDilate");
  if (aside) src = aside.get();
  if (passes <= 0) return Copy(src, dst);
  code = dilate ? Pass<true>(src, dst, outside) : Pass<false>(src, dst, outside);
  // After as many passes as the larger side every pixel's neighbourhood
  // holds the whole image and the outside: the pixels have settled. From
  // there a pass that changes nothing ends the run, since every further
  // pass would give the same pixels again (a count of 2147483647 passes
  // costs no more than the image needs).
  const int settled = std::max(dst->GetWidth(), dst->GetHeight());
  std::vector<std::uint8_t> before;
  for (int i = 1; i < passes && code == 0; ++i) {
    const bool watch = i >= settled;
    if (watch) before = SettledPixels(dst);
    code = dilate ? Pass<true>(dst, dst, outside) : Pass<false>(dst, dst, outside);
    if (watch && code == 0 && SettledPixels(dst) == before) break;
  }
  return code;  // a failed pass has raised "ImgErodeDilate" already
}

short Finish(Y_ERRORS code, const char* trace) {
  if (code == 0) {
    YOk();
    return 0;
  }
  return YTraceError(trace);
}

// Source and destination of one top image are refused with 1413.
bool Distinct(YROIBW8* src, YROIBW8* dst) {
  return dst != nullptr && (src == nullptr || dst->GetTopParent() != src->GetTopParent());
}

}  // namespace

short ImgErode(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int OutsideValue) {
  YOk();
  return Finish(ErodeDilate(SrcImage, DstImage, Passes, OutsideValue, false), "ImgErode");
}

short ImgDilate(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int OutsideValue) {
  YOk();
  return Finish(ErodeDilate(SrcImage, DstImage, Passes, OutsideValue, true), "ImgDilate");
}

short ImgOpen(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int ErodeOutsideValue, int DilateOutsideValue) {
  YOk();
  Y_ERRORS code = ErodeDilate(SrcImage, DstImage, Passes, ErodeOutsideValue, false);
  if (code == 0) code = ErodeDilate(DstImage, DstImage, Passes, DilateOutsideValue, true);
  return Finish(code, "ImgOpen");
}

short ImgClose(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int DilateOutsideValue, int ErodeOutsideValue) {
  YOk();
  Y_ERRORS code = ErodeDilate(SrcImage, DstImage, Passes, DilateOutsideValue, true);
  if (code == 0) code = ErodeDilate(DstImage, DstImage, Passes, ErodeOutsideValue, false);
  return Finish(code, "ImgClose");
}

namespace {
// dst = a - b, negative results 0.
void SubtractInto(YROIBW8* a, YROIBW8* b, YROIBW8* dst) {
  const core::RowView<std::uint8_t> ra = core::RowsOf(a), rb = core::RowsOf(b), d = core::RowsOf(dst);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) d.Row(y)[x] = static_cast<std::uint8_t>(std::max(ra.Row(y)[x] - rb.Row(y)[x], 0));
}
}  // namespace

short ImgWhiteTopHat(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int ErodeOutsideValue, int DilateOutsideValue) {
  core::OpFrame op("ImgWhiteTopHat");
  if (!op.Check(Distinct(SrcImage, DstImage), kErrOverlap)) return YGetError();
  if (!op.HasMemory(SrcImage) || !op.HasMemory(DstImage)) return YGetError();
  if (ImgOpen(SrcImage, DstImage, Passes, ErodeOutsideValue, DilateOutsideValue) != 0) {
    return YTraceError("ImgWhiteTopHat");
  }
  SubtractInto(SrcImage, DstImage, DstImage);
  YOk();
  return 0;
}

short ImgBlackTopHat(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int DilateOutsideValue, int ErodeOutsideValue) {
  core::OpFrame op("ImgBlackTopHat");
  if (!op.NotVoid(SrcImage)) return YGetError();
  if (!op.Check(Distinct(SrcImage, DstImage), kErrOverlap)) return YGetError();
  if (!op.HasMemory(SrcImage) || !op.HasMemory(DstImage)) return YGetError();
  if (ImgClose(SrcImage, DstImage, Passes, DilateOutsideValue, ErodeOutsideValue) != 0) {
    return YTraceError("ImgBlackTopHat");
  }
  SubtractInto(DstImage, SrcImage, DstImage);
  YOk();
  return 0;
}
