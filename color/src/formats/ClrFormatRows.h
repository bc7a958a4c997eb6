// What the plain format rows and their AVX2 bodies share: the Bayer site
// kinds of a row, the fixed-point YUV coefficients, and the bodies' entry
// points. Each body does whole steps from the start of its span and returns
// where it stopped; the plain rows do the rest with the same bytes.
#pragma once
#include "YTypes.h"

namespace lumarix::clr {

enum Site : int { kGreenGB, kBlue, kRed, kGreenRG };

// Site kinds of a row's first and second pixel (they then alternate).
struct RowSites {
  Site even, odd;
};

struct RgbToYuvCoefficients {
  int uB, uR, uG, vR, vG, vB, yLo, yHi, cLo, cHi;
};
struct YuvToRgbCoefficients {
  int rV, gU, gV, bU, lo, hi;
};

namespace simd_avx2 {
// Demosaiced columns 1 .. end - 1 (32 a step) of a row with neighbour rows
// up (u) and down (dn) into the output row; returns end. Needs w >= 34.
int InterpolateRow(const YBW8* u, const YBW8* c, const YBW8* dn, int w, RowSites sites, bool improved, YC24* out);
// Nearest-copied columns 1 .. end - 1 (32 a step), with o the other row;
// returns end. Needs w >= 33.
int NearestRow(const YBW8* c, const YBW8* o, int w, RowSites sites, YC24* out);
// Pixels 0 .. done - 1 of a YUV conversion row (8 a step); returns done.
int RgbToYuvRow(const RgbToYuvCoefficients& k, const YC24* src, YC24* dst, int n);
int YuvToRgbRow(const YuvToRgbCoefficients& k, const YC24* src, YC24* dst, int n);
}  // namespace simd_avx2

}  // namespace lumarix::clr
