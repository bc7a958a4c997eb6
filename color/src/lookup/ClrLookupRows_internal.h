// Row kernels of the colour lookup's 3-D node table: the node at or below a
// colour, and exact integer trilinear interpolation. A plain reference form
// and an AVX2 body (gathers, chosen through the core's vector level) give
// identical bytes.
#pragma once
#include "YTypes.h"

namespace lumarix::clr {

// nodes: (2^bits + 1)^3 nodes, byte 2 slowest, plus one spare node so that
// 4-byte reads of the last node stay inside the block.
struct NodeGrid {
  const YC24* nodes;
  unsigned bits;
};

void LookupNearestRow(const NodeGrid& grid, const YC24* src, YC24* dst, int n);
void LookupTrilinearRow(const NodeGrid& grid, const YC24* src, YC24* dst, int n);

namespace simd_avx2 {
// The body of a row, eight pixels a step; returns the pixels done.
int LookupNearestRow(const NodeGrid& grid, const YC24* src, YC24* dst, int n);
int LookupTrilinearRow(const NodeGrid& grid, const YC24* src, YC24* dst, int n);
}  // namespace simd_avx2

}  // namespace lumarix::clr
