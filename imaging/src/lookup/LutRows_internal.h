// SIMD bodies of the 256-entry byte lookup. Each maps a prefix of the row and
// returns how many pixels it did; the caller finishes the row with the plain
// lookup. Results equal the plain lookup for every table and input; the row
// may be mapped in place (s == d).
#pragma once

namespace lumarix::img {

// Thirty-two pixels per step; call only when HasAvx2().
int LutRowAvx2(const unsigned char* s, unsigned char* d, int n, const unsigned char* table);

}  // namespace lumarix::img
