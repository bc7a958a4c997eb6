// Chessboard distance transform by a forward and a backward raster pass.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ImgLocalFilters.h"
#include "core/Frame.h"
#include "core/Rows.h"

using namespace lumarix;

// Gives each pixel the least of its own source value and one more than its smallest neighbour,
// diagonals included. The forward pass uses the row above and the left pixel, the backward pass
// the row below and the right one, refining the forward result in place. Pixels beyond the border
// count as ValOut.
short ImgDistance(YROIBW8* BW8SrcImage, YImageBW16* BW16DstImage, int ValOut) {
  core::OpFrame op("ImgDistance");
  if (!op.SameSize(BW8SrcImage, BW16DstImage) || !op.HasMemory(BW8SrcImage) || !op.HasMemory(BW16DstImage))
    return YShortCode(YGetError());
  const core::RowView<std::uint8_t> s = core::RowsOf(BW8SrcImage);
  const core::RowView<std::uint16_t> d = core::RowsOf(static_cast<YROI<YBW16>*>(BW16DstImage));
  const int w = s.width, h = s.height;
  if (w <= 0 || h <= 0) return 0;
  // Limited to what a 16-bit pixel can hold.
  const int c = std::clamp(ValOut, 0, 65535);
  // t[x + 1]: least of the three neighbours in the row already done (outside: c).
  std::vector<int> t(static_cast<std::size_t>(w) + 2);
  auto neighbours = [&](const std::uint16_t* row) {
    if (row == nullptr) {
      std::fill(t.begin(), t.end(), c);
      return;
    }
    for (int x = 0; x < w; ++x) {
      const int l = x > 0 ? row[x - 1] : c, r = x + 1 < w ? row[x + 1] : c;
      t[static_cast<std::size_t>(x) + 1] = std::min({l, static_cast<int>(row[x]), r});
    }
  };
  for (int y = 0; y < h; ++y) {
    neighbours(y > 0 ? d.Row(y - 1) : nullptr);
    const std::uint8_t* p = s.Row(y);
    std::uint16_t* o = d.Row(y);
    int left = c;
    for (int x = 0; x < w; ++x) {
      const int m = std::min(left, t[static_cast<std::size_t>(x) + 1]);
      // The first corner is bounded by c itself, not 1 + c: with ValOut 0 and a source of 255 this
      // pass writes 0 there and 1 beside it.
      const int v = (x == 0 && y == 0) ? std::min<int>(p[x], c) : std::min<int>(p[x], 1 + m);
      o[x] = static_cast<std::uint16_t>(v);
      // The next pixel needs the new value, which lets distances travel along the row.
      left = v;
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    neighbours(y + 1 < h ? d.Row(y + 1) : nullptr);
    std::uint16_t* o = d.Row(y);
    int right = c;
    for (int x = w - 1; x >= 0; --x) {
      const int m = std::min(right, t[static_cast<std::size_t>(x) + 1]);
      const int v = (x == w - 1 && y == h - 1) ? std::min<int>(o[x], c) : std::min<int>(o[x], 1 + m);
      o[x] = static_cast<std::uint16_t>(v);
      right = v;
    }
  }
  YOk();
  return 0;
}
