// Row kernels of the colour lookup's 3-D node table: the node at or below a
// colour, and exact integer trilinear interpolation. Plain reference forms
// and AVX2 forms (gathers), chosen by the MMX flag, give identical bytes.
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

}  // namespace lumarix::clr
