// Box maximum and minimum in a cost that barely grows with the box: a row
// pass by doubling windows over a padded copy of each row, and a column pass
// by block prefix and suffix extremes (van Herk / Gil-Werman) in strips of
// columns. Pixels beyond the region are left out, which for a maximum or a
// minimum equals repeating the edge and equals any number of 3x3 or
// three-pixel passes summing to the box.
#pragma once
#include <cstdint>

#include "YError.h"
#include "core/Rows.h"
#include "core/Simd.h"

namespace lumarix::imaging {

// d = ext(p, q) element by element over n bytes (ext = max or min); d may be
// p or q, or lie below them in one buffer (it is written in ascending order
// after the elements it reads).
void ExtremeBytes(bool max, core::simd::Level level, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d,
                  int n);

// d = p - q saturating at 0, element by element.
void SubtractBytes(core::simd::Level level, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n);

// Maximum (or minimum) over the (2 hx + 1) x (2 hy + 1) box around every
// pixel, limited to the region; src and dst have one size and may be the
// same rows. Half sizes above the region's are limited to it. With `other`
// (rows of the same size, not src's unless they are dst's), each output v is
// stored as other - v (otherFirst) or v - other, saturating at 0, as it is
// made. Returns 0, or 1303 with nothing written when its work rows cannot be
// had.
Y_ERRORS BoxExtreme(bool max, core::simd::Level level, const core::RowView<std::uint8_t>& src,
                    const core::RowView<std::uint8_t>& dst, unsigned hx, unsigned hy,
                    const core::RowView<std::uint8_t>* other = nullptr, bool otherFirst = true);

namespace simd_sse2 {
// Elements [0, end) of ExtremeBytes in steps of sixteen; returns end.
int ExtremeBytesBody(bool max, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n);
int SubtractBytesBody(const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n);
}  // namespace simd_sse2
namespace simd_avx2 {
// Elements [0, end) in steps of thirty-two.
int ExtremeBytesBody(bool max, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n);
int SubtractBytesBody(const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* d, int n);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
