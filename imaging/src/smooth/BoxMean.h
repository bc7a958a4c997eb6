// The running-sum box mean of the sized uniform smoothing.
#pragma once
#include <cstdint>

#include "YError.h"
#include "core/Rows.h"

namespace lumarix::imaging {

// dst (x, y) = floor(T * F / 2^24) with T the sum of the source over the
// (2 hx + 1) x (2 hy + 1) box around (x, y), edge rows and columns repeated,
// hx and hy limited to width - 1 and height - 1, N the box's pixel count and
// F = floor(2^24 / N). Boxes of more than 2^24 pixels use F = floor(2^48 / N)
// and a 48-bit shift instead. src and dst must not share pixels. Returns 0,
// or 1303 with nothing written when the column sums cannot be had.
Y_ERRORS BoxMean(const core::RowView<std::uint8_t>& src, const core::RowView<std::uint8_t>& dst, unsigned hx,
                 unsigned hy);

}  // namespace lumarix::imaging
