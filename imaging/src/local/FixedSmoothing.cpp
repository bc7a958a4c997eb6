// Fixed 5x5 and 7x7 smoothing: separable weighted sums over padded rows.
#include <memory>
#include <vector>

#include "ImgLocalFilters.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "kernel/KernelRows.h"

using namespace lumarix;

namespace {

// Settings of one filter. The same weights apply down and across, held as 16 bits for the column
// sums and 32 bits for the row sums; only the first taps entries are used.
struct Smoothing {
  const char* trace;
  int taps;
  std::uint16_t wv[7];
  std::uint32_t wh[7];
  std::uint32_t mul;
  int shift;
};

// 335544 / 2^23 is just under 1/25. The largest sum, 25 x 255 = 6375, times 335544 is 2139093000,
// which still fits 32 bits.
constexpr Smoothing kUniform5{"ConvolUniform5x5", 5, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 335544, 23};
constexpr Smoothing kGaussian5{"ConvolGaussian5x5", 5, {1, 4, 6, 4, 1}, {1, 4, 6, 4, 1}, 1, 8};
constexpr Smoothing kUniform7{"ImgConvolUniform7x7", 7, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, 171196, 23};
// The weights total 64, so the two passes scale by 64 x 64 = 4096 = 2^12 and a shift alone
// divides.
constexpr Smoothing kGaussian7{"ImgConvolGaussian7x7", 7, {1, 6, 15, 20, 15, 6, 1}, {1, 6, 15, 20, 15, 6, 1}, 1, 12};

void Smooth(const Smoothing& k, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op(k.trace);
  if (!op.NotVoid(src) || !op.NotVoid(dst) || !op.SameSize(dst, src)) return;
  bool failed = false;
  // Destination rows are written while later windows still need nearby source rows, so shared
  // pixels are read from a copy.
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(aside ? aside.get() : src), d = core::RowsOf(dst);
  if (s.Empty()) return;
  const int r = k.taps / 2;
  // Rows padded by r repeated pixels on both sides; any image size works.
  core::Window<std::uint8_t> win(s, r, r, core::Border::kReplicate);
  const core::simd::Level level = core::simd::Active();
  const int padded = s.width + 2 * r;
  std::vector<std::uint16_t> col(static_cast<std::size_t>(padded));
  const std::uint8_t* rows[7];
  // Only the uniform filters have a multiplier other than 1, so mul tells them apart. Sliding
  // works for them because every row has weight 1.
  const bool uniform = k.mul != 1;
  for (int y = 0; y < s.height; ++y) {
    win.MoveTo(y);
    if (uniform && y > 0) {
      // The window keeps the row that just left it: the column sums move
      // down by one row entering and one leaving.
      imaging::SlideColumns(level, col.data(), win.Row(r) - r, win.Row(-r - 1) - r, padded);
    } else {
      // Row 0 also comes here, as there are no sums yet to slide. Subtracting r starts each
      // pointer at the left padding.
      for (int j = 0; j < k.taps; ++j) rows[j] = win.Row(j - r) - r;
      imaging::WeightedColumns(level, rows, k.wv, k.taps, col.data(), padded);
    }
    imaging::WeightedRow(level, col.data(), k.wh, k.taps, k.mul, k.shift, d.Row(y), s.width);
  }
}

}  // namespace

void ImgConvolUniform5x5(YROIBW8* SrcImage, YROIBW8* DstImage) { Smooth(kUniform5, SrcImage, DstImage); }
void ImgConvolGaussian5x5(YROIBW8* SrcImage, YROIBW8* DstImage) { Smooth(kGaussian5, SrcImage, DstImage); }
void ImgConvolUniform7x7(YROIBW8* SrcImage, YROIBW8* DstImage) { Smooth(kUniform7, SrcImage, DstImage); }
void ImgConvolGaussian7x7(YROIBW8* SrcImage, YROIBW8* DstImage) { Smooth(kGaussian7, SrcImage, DstImage); }
