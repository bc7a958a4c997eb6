// The 3x3 engine with an outside value of 0 and its ten fixed filters.
#include "filter/Convol3x3Engine.h"

#include <cstdlib>

#include "YError.h"
#include "filter/NeighbourRows.h"

namespace lumarix::imaging {
namespace {

// Runs fixed 3x3 filters on 8-bit regions. Each filter exists twice: as a row operation for pixels
// with all eight neighbours inside, and as a function of a neighbourhood record for the one-pixel
// frame. EntryOf pairs the two, and they must compute the same formula or a seam appears along the
// border. RunEngineFilter passes the pair to LmxConvol3x3, which checks the regions, filters the
// interior and then the frame. Raw results are signed; LmxAbsClip turns them into bytes.
inline std::int32_t Sum8(const YNeighbourhood3x3& n) { return n.NW + n.N + n.NE + n.W + n.E + n.SW + n.S + n.SE; }
inline std::int32_t SobelXRaw(const YNeighbourhood3x3& n) { return (n.NE + 2 * n.E + n.SE) - (n.NW + 2 * n.W + n.SW); }
inline std::int32_t SobelYRaw(const YNeighbourhood3x3& n) { return (n.SW + 2 * n.S + n.SE) - (n.NW + 2 * n.N + n.NE); }
inline std::int32_t PrewittYRaw(const YNeighbourhood3x3& n) { return (n.SW + n.S + n.SE) - (n.NW + n.N + n.NE); }

// The weights add up to 1, so a flat area keeps its value: 5 * 100 - 400 = 100.
std::int32_t Highpass1(const YNeighbourhood3x3& n, void*) { return 5 * n.C - n.N - n.W - n.E - n.S; }
std::int32_t Highpass2(const YNeighbourhood3x3& n, void*) { return 9 * n.C - Sum8(n); }
// Mean of the eight neighbours without the centre; the division drops the fraction, so a sum of 15
// gives 1.
std::int32_t Lowpass2(const YNeighbourhood3x3& n, void*) { return Sum8(n) / 8; }
std::int32_t SobelX(const YNeighbourhood3x3& n, void*) { return SobelXRaw(n); }
std::int32_t SobelY(const YNeighbourhood3x3& n, void*) { return SobelYRaw(n); }
// Adds the two magnitudes instead of taking the root of the squares, which keeps the result in
// integers.
std::int32_t Sobel(const YNeighbourhood3x3& n, void*) { return std::abs(SobelXRaw(n)) + std::abs(SobelYRaw(n)); }
std::int32_t PrewittY(const YNeighbourhood3x3& n, void*) { return PrewittYRaw(n); }
std::int32_t Prewitt(const YNeighbourhood3x3& n, void*) {
  return std::abs((n.NE + n.E + n.SE) - (n.NW + n.W + n.SW)) + std::abs(PrewittYRaw(n));
}
std::int32_t Laplacian4(const YNeighbourhood3x3& n, void*) { return n.N + n.W + n.E + n.S - 4 * n.C; }
std::int32_t Laplacian8(const YNeighbourhood3x3& n, void*) { return Sum8(n) - 8 * n.C; }

// The interior of each filter is the replicating rule restricted to pixels
// whose eight neighbours lie inside: there both rules read the same pixels.
template <int Op>
void Interior(const core::RowView<std::uint8_t>& s, const core::RowView<std::uint8_t>& d) {
  // Written as y + 1 < height so that regions under three rows have no interior; the frame routine
  // covers them.
  for (int y = 1; y + 1 < s.height; ++y)
    FilterRowPlain(Op, s.Row(y - 1), s.Row(y), s.Row(y + 1), d.Row(y), 1, s.width - 1, s.width);
}

struct EngineEntry {
  InteriorFn interior;
  NeighbourhoodFn fn;
};
EngineEntry EntryOf(EngineFilter f) {
  switch (f) {
    case EngineFilter::kHighpass1: return {&Interior<kHighpass1>, &Highpass1};
    case EngineFilter::kHighpass2: return {&Interior<kHighpass2>, &Highpass2};
    case EngineFilter::kLowpass2: return {&Interior<kLowpass2>, &Lowpass2};
    case EngineFilter::kSobelX: return {&Interior<kSobelX>, &SobelX};
    case EngineFilter::kSobelY: return {&Interior<kSobelY>, &SobelY};
    case EngineFilter::kSobel: return {&Interior<kSobel>, &Sobel};
    case EngineFilter::kPrewittY: return {&Interior<kPrewittY>, &PrewittY};
    case EngineFilter::kPrewitt: return {&Interior<kPrewitt>, &Prewitt};
    case EngineFilter::kLaplacian4: return {&Interior<kLaplacian4>, &Laplacian4};
    case EngineFilter::kLaplacian8: return {&Interior<kLaplacian8>, &Laplacian8};
  }
  // Used only for a value that is none of the enumerators.
  return {&Interior<kLaplacian8>, &Laplacian8};
}

}  // namespace

std::uint8_t LmxAbsClip(std::int32_t raw, std::int32_t, std::int32_t) {
  // Widened before negation because the smallest 32-bit integer has no positive counterpart. -40
  // gives 40 and -300 gives 255.
  const std::int64_t v = raw < 0 ? -static_cast<std::int64_t>(raw) : raw;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Source and destination must not share memory: later pixels still read neighbours from src that
// would already have been overwritten.
void LmxConvol3x3Border(NeighbourhoodFn fn, PostStepFn post, const std::uint8_t* src, std::uint8_t* dst, int width,
                        int height, int srcSkip, int dstSkip, void* user, std::int32_t mode, std::int32_t offset,
                        std::int32_t outside) {
  if (width <= 0 || height <= 0) return;
  // Pointer-sized, so that y * pitch is not computed in 32 bits on a 64-bit platform.
  const std::ptrdiff_t sp = static_cast<std::ptrdiff_t>(width) + srcSkip;
  const std::ptrdiff_t dp = static_cast<std::ptrdiff_t>(width) + dstSkip;
  // The record of (x, y), every neighbour beyond the region holding `outside`.
  // Any region size is safe: nothing outside the rectangle is addressed.
  const auto at = [&](int x, int y) -> std::int32_t {
    if (x < 0 || y < 0 || x >= width || y >= height) return outside;
    return src[static_cast<std::ptrdiff_t>(y) * sp + x];
  };
  const auto one = [&](int x, int y) {
    const YNeighbourhood3x3 n{at(x - 1, y - 1), at(x, y - 1),     at(x + 1, y - 1), at(x - 1, y),    at(x, y),
                              at(x + 1, y),     at(x - 1, y + 1), at(x, y + 1),     at(x + 1, y + 1)};
    dst[static_cast<std::ptrdiff_t>(y) * dp + x] = post(fn(n, user), mode, offset);
  };
  for (int x = 0; x < width; ++x) one(x, 0);
  for (int y = 1; y + 1 < height; ++y) {
    one(0, y);
    // With a width of 1 the first column is also the last and is not written twice. A 4 x 3 region
    // writes 4 + 2 + 4 = 10 pixels here and leaves 2 to the interior.
    if (width > 1) one(width - 1, y);
  }
  if (height > 1)
    for (int x = 0; x < width; ++x) one(x, height - 1);
}

// Both regions must be non-null, since they are dereferenced without a test. The error code is
// cleared before SameSize, so the test after it cannot pick up an older error.
void LmxConvol3x3(YROIBW8* src, YROIBW8* dst, InteriorFn interior, NeighbourhoodFn fn) {
  YOk();
  src->SameSize(dst);
  if (YGetError() != 0) return;
  const int srcSkip = src->GetSkip(), dstSkip = dst->GetSkip();
  if (src->GetImagePtr(0, 0) == nullptr || dst->GetImagePtr(0, 0) == nullptr) {
    YSetError(1400);
    return;
  }
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  // An empty region filters nothing and still ends with the code cleared.
  if (!s.Empty()) {
    interior(s, d);
    // The zeros outside take part in the sums: in a flat region of 100, Highpass1 gives 500 - 200
    // = 300 at a corner, stored as 255, and 200 along an edge.
    LmxConvol3x3Border(fn, &LmxAbsClip, s.base, d.base, s.width, s.height, srcSkip, dstSkip, nullptr, 3, 0, 0);
  }
  YOk();
}

void RunEngineFilter(EngineFilter f, YROIBW8* src, YROIBW8* dst) {
  const EngineEntry e = EntryOf(f);
  LmxConvol3x3(src, dst, e.interior, e.fn);
}

}  // namespace lumarix::imaging
