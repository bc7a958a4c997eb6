// Rows of the three-row neighbourhood filters: every fixed 3x3, cross and
// three-pixel filter computes output row y from source rows y-1, y and y+1
// (a, c, b), the edge rows and columns repeated. One rule per filter, a plain
// worker that is the reference, and vector bodies for the interior columns.
#pragma once
#include <cstdint>

#include "YError.h"
#include "core/Rows.h"
#include "core/Simd.h"

namespace lumarix::imaging {

// The filters, each a rule over the column quantities of a, c and b.
enum RowOp : int {
  // 3x3
  kSobel,
  kPrewitt,
  kGaussian3x3,
  kUniform3x3,
  kSobelX,
  kSobelY,
  kPrewittX,
  kPrewittY,
  kLaplacian8,
  kHighpass2,
  kLowpass2,
  kDilate3x3,
  kErode3x3,
  // cross
  kLaplacian4,
  kHighpass1,
  kGradientCross,
  kDilateCross,
  kErodeCross,
  // three pixels down a column
  kGaussianY,
  kUniformY,
  kLaplacianY,
  kGradientY,
  kDilateY,
  kErodeY,
  // three pixels along a row
  kGaussianX,
  kUniformX,
  kLaplacianX,
  kGradientX,
  kDilateX,
  kErodeX,
  kRowOpCount
};

using Rows8 = core::RowView<std::uint8_t>;

// One output row of `op`: d[x] for x in [0, w) from the rows above (a), at
// (c) and below (b), columns beyond the row repeating its ends. d may not
// alias a, c or b. The vector bodies of `level` take the interior columns.
// `scratch` (w + 2 16-bit entries, or null) lets the separable smoothing
// rules keep their column sums for the whole row.
void FilterRow(int op, core::simd::Level level, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b,
               std::uint8_t* d, int w, std::uint16_t* scratch = nullptr);
// The plain rule over columns [x0, x1) of a row of width w.
void FilterRowPlain(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d,
                    int x0, int x1, int w);

// Whole regions with the repeated edge: from a source into a distinct
// destination of the same size, or in place (one row of the unfiltered rows
// above and at the current row kept aside: 1303 when they cannot be had).
void FilterRows(int op, core::simd::Level level, const Rows8& src, const Rows8& dst);
Y_ERRORS FilterRowsInPlace(int op, core::simd::Level level, const Rows8& img);

// Several passes over a region in one sweep: pass j + 1 takes the rows of
// pass j as they come out, so only three rows per pass are kept aside. The
// result equals running the passes one after the other, each repeating the
// edge; src and dst have one size and may be the same rows. Returns 0 or
// 1303 (nothing written).
Y_ERRORS FilterPasses(const int* ops, int count, core::simd::Level level, const Rows8& src, const Rows8& dst);

namespace simd_sse2 {
// Columns [x0, end) of the row, returning end: groups of eight (sixteen for
// the byte rules) while the right neighbour of a group stays in the row.
int FilterRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0,
                  int w);
// The 3x3 binomial (op kGaussian3x3) or uniform (kUniform3x3) rule over the
// whole row in two steps: the column sums into scratch[1 .. w] with the end
// columns repeated, then the weighted sums of three neighbouring columns.
// Returns the columns done, [0, end).
int SmoothRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
                  std::uint16_t* scratch);
}  // namespace simd_sse2
namespace simd_avx2 {
// The same with groups of sixteen (thirty-two for the byte rules).
int FilterRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0,
                  int w);
int SmoothRowBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
                  std::uint16_t* scratch);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
