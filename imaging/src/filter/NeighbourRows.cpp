// Plain rules of the three-row filters, the row walkers and the choice of
// vector body.
#include "filter/NeighbourRows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace lumarix::imaging {
namespace {

// Computes the three-row filters, from a single pixel up to several passes over a region.
// FilterRows, FilterRowsInPlace and FilterPasses choose the rows above, at and below the current
// one and call FilterRow for each output row. FilterRow gives the columns it can to a vector body
// and the remainder to FilterRowPlain, which reaches Rule through a table indexed by the filter
// code. The output row must not overlap its input rows, so the in-place and multi-pass walkers
// keep rows aside.
inline std::uint8_t Sat(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int Max3(int p, int q, int r) { return std::max(p, std::max(q, r)); }
inline int Min3(int p, int q, int r) { return std::min(p, std::min(q, r)); }

// The value of `Op` at column x, with l and r the columns of its left and
// right neighbours (x itself at the row's ends).
template <int Op>
inline std::uint8_t Rule(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, int l, int x, int r) {
  const auto v1 = [&](int i) { return a[i] + c[i] + b[i]; };
  const auto v2 = [&](int i) { return a[i] + 2 * c[i] + b[i]; };
  const auto d = [&](int i) { return a[i] - b[i]; };
  const auto hi = [&](int i) { return Max3(a[i], c[i], b[i]); };
  const auto lo = [&](int i) { return Min3(a[i], c[i], b[i]); };
  // The sum of nine is formed only for the rules that use it; Op is a template argument, so the
  // choice is fixed at compile time.
  const int s9 =
      (Op == kLaplacian8 || Op == kHighpass2 || Op == kLowpass2 || Op == kUniform3x3) ? v1(l) + v1(x) + v1(r) : 0;
  const int s4 = a[x] + b[x] + c[l] + c[r];
  // Gradients add absolute values and saturate. The uniform rules replace division by a multiply
  // and shift whose products fit 16 unsigned bits, as the vector lanes need: nine pixels of 255
  // give 2295 * 14 = 32130, >> 7 = 251, and three give 765 * 85 = 65025, >> 8 = 254. A flat white
  // area therefore comes out slightly darker.
  if constexpr (Op == kSobel) return Sat(std::abs(v2(l) - v2(r)) + std::abs(d(l) + 2 * d(x) + d(r)));
  else if constexpr (Op == kPrewitt) return Sat(std::abs(v1(l) - v1(r)) + std::abs(d(l) + d(x) + d(r)));
  else if constexpr (Op == kGaussian3x3) return static_cast<std::uint8_t>((v2(l) + 2 * v2(x) + v2(r)) >> 4);
  else if constexpr (Op == kUniform3x3) return static_cast<std::uint8_t>((s9 * 14) >> 7);
  else if constexpr (Op == kSobelX) return Sat(std::abs(v2(l) - v2(r)));
  else if constexpr (Op == kSobelY) return Sat(std::abs(d(l) + 2 * d(x) + d(r)));
  else if constexpr (Op == kPrewittX) return Sat(std::abs(v1(l) - v1(r)));
  else if constexpr (Op == kPrewittY) return Sat(std::abs(d(l) + d(x) + d(r)));
  else if constexpr (Op == kLaplacian8) return Sat(std::abs(s9 - 9 * c[x]));
  else if constexpr (Op == kHighpass2) return Sat(10 * c[x] - s9);
  else if constexpr (Op == kLowpass2) return static_cast<std::uint8_t>((s9 - c[x]) >> 3);
  else if constexpr (Op == kDilate3x3) return static_cast<std::uint8_t>(Max3(hi(l), hi(x), hi(r)));
  else if constexpr (Op == kErode3x3) return static_cast<std::uint8_t>(Min3(lo(l), lo(x), lo(r)));
  else if constexpr (Op == kLaplacian4) return Sat(std::abs(s4 - 4 * c[x]));
  else if constexpr (Op == kHighpass1) return Sat(std::abs(5 * c[x] - s4));
  else if constexpr (Op == kGradientCross) return Sat(std::abs(c[l] - c[r]) + std::abs(a[x] - b[x]));
  else if constexpr (Op == kDilateCross) return static_cast<std::uint8_t>(std::max(hi(x), std::max<int>(c[l], c[r])));
  else if constexpr (Op == kErodeCross) return static_cast<std::uint8_t>(std::min(lo(x), std::min<int>(c[l], c[r])));
  else if constexpr (Op == kGaussianY) return static_cast<std::uint8_t>(v2(x) >> 2);
  else if constexpr (Op == kUniformY) return static_cast<std::uint8_t>((v1(x) * 85) >> 8);
  else if constexpr (Op == kLaplacianY) return Sat(std::abs(a[x] - 2 * c[x] + b[x]));
  else if constexpr (Op == kGradientY) return static_cast<std::uint8_t>(std::abs(a[x] - b[x]));
  else if constexpr (Op == kDilateY) return static_cast<std::uint8_t>(hi(x));
  else if constexpr (Op == kErodeY) return static_cast<std::uint8_t>(lo(x));
  else if constexpr (Op == kGaussianX) return static_cast<std::uint8_t>((c[l] + 2 * c[x] + c[r]) >> 2);
  else if constexpr (Op == kUniformX) return static_cast<std::uint8_t>(((c[l] + c[x] + c[r]) * 85) >> 8);
  else if constexpr (Op == kLaplacianX) return Sat(std::abs(c[l] - 2 * c[x] + c[r]));
  else if constexpr (Op == kGradientX) return static_cast<std::uint8_t>(std::abs(c[l] - c[r]));
  else if constexpr (Op == kDilateX) return static_cast<std::uint8_t>(Max3(c[l], c[x], c[r]));
  else if constexpr (Op == kErodeX) return static_cast<std::uint8_t>(Min3(c[l], c[x], c[r]));
  else static_assert(Op < 0, "filter without a rule");
}

template <int Op>
void PlainRange(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0, int x1,
                int w) {
  // Neighbour columns are clamped to the row, so at w = 1 the pixel is its own left and right
  // neighbour.
  for (int x = x0; x < x1; ++x) d[x] = Rule<Op>(a, c, b, x > 0 ? x - 1 : 0, x, x + 1 < w ? x + 1 : w - 1);
}

using PlainFn = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int, int, int);
template <std::size_t... I>
constexpr auto PlainTable(std::index_sequence<I...>) {
  return std::array<PlainFn, sizeof...(I)>{&PlainRange<static_cast<int>(I)>...};
}
constexpr auto kPlain = PlainTable(std::make_index_sequence<kRowOpCount>());

}  // namespace

void FilterRowPlain(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d,
                    int x0, int x1, int w) {
  // An empty range is allowed, which lets callers pass what a vector body left over without
  // testing it. The code op is used as an index unchecked and must lie in [0, kRowOpCount).
  if (x0 < x1) kPlain[static_cast<std::size_t>(op)](a, c, b, d, x0, x1, w);
}

void FilterRow(int op, core::simd::Level level, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b,
               std::uint8_t* d, int w, std::uint16_t* scratch) {
  // Without scratch the smoothing rules are still computed, by the one-step bodies below.
  if (scratch != nullptr && (op == kGaussian3x3 || op == kUniform3x3) && level != core::simd::Level::kPlain) {
    const int done = level == core::simd::Level::kAvx2 ? simd_avx2::SmoothRowBody(op, a, c, b, d, w, scratch)
                                                       : simd_sse2::SmoothRowBody(op, a, c, b, d, w, scratch);
    // The smoothing body repeats the end columns itself, so it does either the whole row or, when
    // the row is narrower than one register, nothing. This call then covers all columns or none.
    FilterRowPlain(op, a, c, b, d, done, w, w);
    return;
  }
  // The vector bodies read column x - 1, so they start at 1. If none runs, end stays 1 and the
  // plain rule takes the rest.
  int end = 1;
  if (level == core::simd::Level::kAvx2) {
    end = simd_avx2::FilterRowBody(op, a, c, b, d, 1, w);
    // Picks up rows too narrow for the wider groups. For a 16-bit rule at w = 12, the AVX2 body
    // returns 1, this one covers columns 1 to 10 and returns 11, and the plain rule does columns 0
    // and 11.
    end = simd_sse2::FilterRowBody(op, a, c, b, d, end, w);
  } else if (level == core::simd::Level::kSse2) {
    end = simd_sse2::FilterRowBody(op, a, c, b, d, 1, w);
  }
  // The min keeps a row of width 0 from being touched.
  FilterRowPlain(op, a, c, b, d, 0, std::min(1, w), w);
  FilterRowPlain(op, a, c, b, d, end, w, w);
}

namespace {
// Column sums of a row for the two-step smoothing bodies (null: none, the
// one-step bodies then run).
std::unique_ptr<std::uint16_t[]> Scratch(int op, core::simd::Level level, int w) {
  if ((op != kGaussian3x3 && op != kUniform3x3) || level == core::simd::Level::kPlain) return nullptr;
  // The two extra entries hold the repeated sums left of the first column and right of the last. A
  // failed allocation gives null, which selects the one-step bodies and is no error.
  return std::unique_ptr<std::uint16_t[]>(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(w) + 2]);
}
}  // namespace

void FilterRows(int op, core::simd::Level level, const Rows8& src, const Rows8& dst) {
  const int h = src.height;
  const auto scratch = Scratch(op, level, src.width);
  // Row y - 1 of the source is read after row y - 1 of the destination is written, so the two must
  // be distinct here.
  for (int y = 0; y < h; ++y)
    FilterRow(op, level, src.Row(y > 0 ? y - 1 : 0), src.Row(y), src.Row(y + 1 < h ? y + 1 : h - 1), dst.Row(y),
              src.width, scratch.get());
}

Y_ERRORS FilterRowsInPlace(int op, core::simd::Level level, const Rows8& img) {
  const int w = img.width, h = img.height;
  if (w <= 0 || h <= 0) return 0;
  // The window keeps copies of the unfiltered rows around the current one
  // (edges repeated), so each row can be written as soon as it is filtered.
  try {
    core::Window<std::uint8_t> rows(img, 1, 1, core::Border::kReplicate);
    const auto scratch = Scratch(op, level, w);
    for (int y = 0; y < h; ++y) {
      // The window has to move before row y is written, while the image still holds that row
      // unfiltered.
      rows.MoveTo(y);
      FilterRow(op, level, rows.Row(-1), rows.Row(0), rows.Row(1), img.Row(y), w, scratch.get());
    }
  } catch (const std::bad_alloc&) {
    return 1303;
  }
  return 0;
}

Y_ERRORS FilterPasses(const int* ops, int count, core::simd::Level level, const Rows8& src, const Rows8& dst) {
  const int w = src.width, h = src.height;
  if (count <= 0 || w <= 0 || h <= 0) return 0;
  // One pass needs its own path: in the sweep below, a single stage working in place would
  // overwrite row t before step t + 1 reads it as the row above.
  if (count == 1) {
    if (src.base != dst.base) {
      FilterRows(ops[0], level, src, dst);
      return 0;
    }
    return FilterRowsInPlace(ops[0], level, dst);
  }
  // Stage j's output rows r - 2 .. r live in ring j (slot r % 3) until
  // stage j + 1 has used them; the last stage writes the destination. At step
  // t stage j makes its row t - j, after stage j - 1 made row t - j + 1, so
  // every input row exists when it is read. Stage 0 reads the source at rows
  // t - 1 .. t + 1, which the last stage (row t - count + 1) has not yet
  // written.
  const std::size_t sw = static_cast<std::size_t>(w);
  // The last stage writes straight to the destination, so only count - 1 rings are needed.
  std::unique_ptr<std::uint8_t[]> rings(new (std::nothrow) std::uint8_t[3 * sw * static_cast<std::size_t>(count - 1)]);
  std::unique_ptr<std::uint16_t[]> scratch(new (std::nothrow) std::uint16_t[sw + 2]);
  // Both buffers are tested before the first row is written, so a failure leaves the destination
  // untouched. Unlike in Scratch, a missing scratch buffer is an error here.
  if (!rings || !scratch) return 1303;
  const auto ring = [&](int j, int r) {
    // Ring 1, row 4 lies in slot 1 * 3 + 4 % 3 = 4, at offset 4 * sw. Row numbers must not be
    // negative; callers pass clamped ones.
    return rings.get() + (static_cast<std::size_t>(j) * 3 + static_cast<std::size_t>(r % 3)) * sw;
  };
  const auto clampRow = [h](int r) { return r < 0 ? 0 : r >= h ? h - 1 : r; };
  // The extra count - 1 steps let the later stages finish. With h = 5 and count = 3, step 3 makes
  // rows 3, 2 and 1 of stages 0, 1 and 2, and step 6 makes the last stage's row 4. Stages must run
  // in rising order, since each reads the row its predecessor made in the same step.
  for (int t = 0; t < h + count - 1; ++t)
    for (int j = 0; j < count; ++j) {
      const int r = t - j;
      if (r < 0 || r >= h) continue;
      // Clamping in every stage repeats that stage's own edge rows, as separate passes would.
      const int above = clampRow(r - 1), below = clampRow(r + 1);
      const std::uint8_t *a, *c, *b;
      if (j == 0) {
        a = src.Row(above), c = src.Row(r), b = src.Row(below);
      } else {
        a = ring(j - 1, above), c = ring(j - 1, r), b = ring(j - 1, below);
      }
      std::uint8_t* out = j + 1 == count ? dst.Row(r) : ring(j, r);
      // The stages can share one scratch buffer, because a smoothing row fills it anew before
      // reading it.
      FilterRow(ops[j], level, a, c, b, out, w, scratch.get());
    }
  return 0;
}

}  // namespace lumarix::imaging
