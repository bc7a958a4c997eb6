// Row bodies of the fixed-point kernel convolution and of the 3x3 median,
// plain and vector. Rows come padded (the border already applied), so tap
// (i, j) of output pixel x reads rows[j][x + i].
#pragma once
#include <cstdint>

#include "core/Simd.h"

namespace lumarix::imaging {

// What a fixed-point sum becomes: v = t >> shift (with sign), then
// kClip: v limited to 0..255; kAbs: |v| limited to 255.
enum class FixedPost { kClip, kAbs };

struct FixedTaps {
  int nw = 0, nh = 0;       // kernel size
  const std::int32_t* w{};  // nw * nh weights, row order
  std::int32_t bias = 0;    // added to every sum
  int shift = 0;            // fractional bits of the weights
  FixedPost post = FixedPost::kClip;
};

// out[x] for x in [0, n): t = bias + sum of w(i, j) * rows[j][x + i], in
// 32-bit arithmetic modulo 2^32.
void FixedRow(core::simd::Level level, const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out,
              int n);
// out[x] = median of the nine pixels rows[j][x + i], i, j in 0..2.
void MedianRow(core::simd::Level level, const std::uint8_t* const* rows, std::uint8_t* out, int n);

// Separable weighted sums: col[x] = sum over j of wv[j] * rows[j][x] for x
// in [0, n) (16-bit sums), then out[x] = the low byte of
// ((sum over i of wh[i] * col[x + i]) * mul) >> shift (32-bit arithmetic).
// Weights as the square kernels use them: wh = wv, symmetric, so a column
// sum is at most 255 times the weight total.
void WeightedColumns(core::simd::Level level, const std::uint8_t* const* rows, const std::uint16_t* wv, int taps,
                     std::uint16_t* col, int n);
void WeightedRow(core::simd::Level level, const std::uint16_t* col, const std::uint32_t* wh, int taps,
                 std::uint32_t mul, int shift, std::uint8_t* out, int n);

// col[x] += entering[x] - leaving[x] for x in [0, n), modulo 2^16: the
// column sums of a uniform window moved down one row.
void SlideColumns(core::simd::Level level, std::uint16_t* col, const std::uint8_t* entering,
                  const std::uint8_t* leaving, int n);

namespace simd_sse2 {
int SlideColumns(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n);
int WeightedColumns(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n);
int WeightedRow(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift,
                std::uint8_t* out, int n);
// Each returns how many leading pixels it did (0 for rows shorter than its
// vector); the caller does the rest plainly.
int FixedRow(const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out, int n);
int MedianRow(const std::uint8_t* const* rows, std::uint8_t* out, int n);
}  // namespace simd_sse2
namespace simd_avx2 {
int SlideColumns(std::uint16_t* col, const std::uint8_t* entering, const std::uint8_t* leaving, int n);
int WeightedColumns(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n);
int WeightedRow(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift,
                std::uint8_t* out, int n);
int FixedRow(const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out, int n);
int MedianRow(const std::uint8_t* const* rows, std::uint8_t* out, int n);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
