// 3x3 medians: with the edge repeated, and with an outside value.
#include <algorithm>
#include <memory>
#include <vector>

#include "ImgMedian.h"
#include "YBaseImage.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "kernel/KernelRows.h"

using namespace lumarix;

void ImgMedian(YROIBW8* SrcImage, YROIBW8* DstImage) {
  core::OpFrame op("ImgMedian");
  if (!op.NotVoid(SrcImage) || !op.NotVoid(DstImage) || !op.SameSize(DstImage, SrcImage)) return;
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(SrcImage, DstImage, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(aside ? aside.get() : SrcImage), d = core::RowsOf(DstImage);
  if (s.Empty()) return;
  // The window keeps copies of the rows it needs, so writing a row of the
  // source (in place) never changes a later median.
  core::Window<std::uint8_t> win(s, 1, 1, core::Border::kReplicate);
  const core::simd::Level level = core::simd::Active();
  for (int y = 0; y < s.height; ++y) {
    win.MoveTo(y);
    const std::uint8_t* rows[3] = {win.Row(-1) - 1, win.Row(0) - 1, win.Row(1) - 1};
    imaging::MedianRow(level, rows, d.Row(y), s.width);
  }
}

short ImgMedian(YROIBW8* SrcImage, YROIBW8* DstImage, int OutsideValue) {
  core::OpFrame op("ImgMedian");
  if (!op.SameSize(SrcImage, DstImage) || !op.HasMemory(SrcImage) || !op.HasMemory(DstImage)) return YGetError();
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(SrcImage, DstImage, &failed);
  if (failed) {
    op.Passed();
    return YGetError();
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(aside ? aside.get() : SrcImage), d = core::RowsOf(DstImage);
  if (s.Empty()) return 0;
  if (OutsideValue >= 0 && OutsideValue <= 255) {
    core::Window<std::uint8_t> win(s, 1, 1, core::Border::kConstant, static_cast<std::uint8_t>(OutsideValue));
    const core::simd::Level level = core::simd::Active();
    for (int y = 0; y < s.height; ++y) {
      win.MoveTo(y);
      const std::uint8_t* rows[3] = {win.Row(-1) - 1, win.Row(0) - 1, win.Row(1) - 1};
      imaging::MedianRow(level, rows, d.Row(y), s.width);
    }
    return 0;
  }
  // An outside value beyond the pixel range: signed values throughout.
  const int w = s.width;
  // Rows are copied into a ring of three lines as the window moves down, so
  // in place the rows above are read as they were.
  const std::size_t stride = static_cast<std::size_t>(w) + 2;
  std::vector<int> lines(3 * stride);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
  auto line = [&](int y) { return lines.data() + static_cast<std::size_t>((y + 3) % 3) * stride; };
  auto load = [&](int y) {
    int* l = line(y);
    std::fill(l, l + stride, OutsideValue);
    if (y >= 0 && y < s.height)
      for (int x = 0; x < w; ++x) l[x + 1] = s.Row(y)[x];
  };
  load(-1);
  load(0);
  for (int y = 0; y < s.height; ++y) {
    load(y + 1);
    const int* rows[3] = {line(y - 1), line(y), line(y + 1)};
    for (int x = 0; x < w; ++x) {
      int v[9];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) v[j * 3 + i] = rows[j][x + i];
      std::nth_element(v, v + 4, v + 9);
      out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v[4]);
    }
    std::copy(out.begin(), out.end(), d.Row(y));
  }
  return 0;
}
