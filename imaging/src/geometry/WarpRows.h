// The resampling walk of the affine transforms: every destination row is
// walked in 16.16 fixed point through the source, with the span of columns
// whose samples lie inside the source found once per row, so the inner
// loops test no bounds.
#pragma once
#include <cstdint>

#include "YTypes.h"
#include "core/Rows.h"

namespace lumarix::imaging {

// The inverse map in 16.16 fixed point: destination column X of row Y
// samples the source at (x0 + X dxX + Y dxY, y0 + X dyX + Y dyY).
struct WarpMap {
  std::int32_t dxX, dxY, dyX, dyY, x0, y0;
};

// bits: 0 nearest, 4 or 8 bilinear. Pixels whose sample lies outside are 0.
void WarpRows(const core::RowView<YBW8>& src, const core::RowView<YBW8>& dst, const WarpMap& map, int bits);
void WarpRows(const core::RowView<YC24>& src, const core::RowView<YC24>& dst, const WarpMap& map, int bits);

// The columns lo..hi - 1 of a row of `width` pixels whose sample position
// p0 + X dp stays within [0, limit << 16), limit in whole pixels.
struct Span {
  int lo, hi;
};
Span InsideSpan(std::int64_t p0, std::int64_t dp, std::int64_t limit, int width);

}  // namespace lumarix::imaging
