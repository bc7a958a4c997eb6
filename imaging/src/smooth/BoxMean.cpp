// Box mean with running sums: one column sum per column moved down a row at a
// time, and the window sum along the row read off prefix sums of the column
// sums, so the cost per pixel does not depend on the box.
#include "smooth/BoxMean.h"

#include "core/Simd.h"
#include "smooth/BoxMeanRows.h"

#include <algorithm>
#include <memory>
#include <new>

namespace lumarix::imaging {
namespace {

template <class T>
std::unique_ptr<T[]> Array(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

}  // namespace

Y_ERRORS BoxMean(const core::RowView<std::uint8_t>& src, const core::RowView<std::uint8_t>& dst, unsigned hx,
                 unsigned hy) {
  const int w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return 0;
  const int bx = static_cast<int>(std::min<unsigned>(hx, static_cast<unsigned>(w - 1)));
  const int by = static_cast<int>(std::min<unsigned>(hy, static_cast<unsigned>(h - 1)));
  const std::uint64_t n = static_cast<std::uint64_t>(2 * bx + 1) * static_cast<std::uint64_t>(2 * by + 1);
  const bool wide = n > (std::uint64_t{1} << 24);
  const std::size_t len = static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(bx);
  // Column sums S (with bx copies of the end sums on either side) and their
  // prefix sums P: the window sum at x is P[x + 2bx + 1] - P[x]. Up to 2^24
  // pixels a window sum stays below 2^32, so 32-bit prefix sums give it
  // exactly modulo 2^32; larger boxes carry 64-bit prefix sums.
  auto sums = Array<std::uint32_t>(len);
  auto prefix = Array<std::uint32_t>(wide ? 0 : len + 1);
  auto widePrefix = Array<std::uint64_t>(wide ? len + 1 : 0);
  if (!sums || (wide ? !widePrefix : !prefix)) return 1303;
  const core::simd::Level level = core::simd::Active();
  std::uint32_t* s = sums.get() + bx;
  for (int x = 0; x < w; ++x) s[x] = 0;
  for (int i = -by; i <= by; ++i) {
    const std::uint8_t* row = src.Row(std::clamp(i, 0, h - 1));
    for (int x = 0; x < w; ++x) s[x] += row[x];
  }
  const std::uint32_t f32 = wide ? 0 : static_cast<std::uint32_t>((std::uint64_t{1} << 24) / n);
  const std::uint64_t f64 = wide ? (std::uint64_t{1} << 48) / n : 0;
  const int span = 2 * bx + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = -bx; x < 0; ++x) s[x] = s[0];
    for (int x = w; x < w + bx; ++x) s[x] = s[w - 1];
    std::uint8_t* out = dst.Row(y);
    if (!wide) {
      PrefixSums(level, sums.get(), prefix.get(), static_cast<int>(len));
      ScaledWindows(level, prefix.get(), span, f32, out, w);
    } else {
      std::uint64_t* p = widePrefix.get();
      p[0] = 0;
      for (std::size_t i = 0; i < len; ++i) p[i + 1] = p[i] + sums[i];
      for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(((p[x + span] - p[x]) * f64) >> 48);
    }
    if (y + 1 < h) MoveColumnSums(level, s, src.Row(std::max(y - by, 0)), src.Row(std::min(y + by + 1, h - 1)), w);
  }
  return 0;
}

}  // namespace lumarix::imaging
