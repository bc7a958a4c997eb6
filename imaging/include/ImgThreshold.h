// Automatic threshold selection from a grey-level histogram, and the grey
// thresholding of a region into two levels.
#pragma once
#include "ImgVectors.h"
#include "YBaseImage.h"
#include "YROI.h"
#include "YTypes.h"
#include "YVector.h"

// Selection codes, passed where an unsigned threshold is expected: 0..255 is
// an explicit grey level, these codes read as unsigned lie far above 255.
enum IMG_THRESHOLD_MODES : int {
  IMG_ABSOLUTE_THRESHOLD = -2,              // an explicit level is meant; refused by the selection (1012)
  IMG_RELATIVE_THRESHOLD = -3,              // at most the given fraction of the pixels below the level
  IMG_MIN_RESIDUE_THRESHOLD = -4,           // least summed squared deviation of the classes from their means
  IMG_MAX_ENTROPY_THRESHOLD = -5,           // largest sum of the class entropies
  IMG_ISODATA_THRESHOLD = -6,               // closest to the mid-point of the two class means
  IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD = -7,  // least summed distance to black (lower) and white (upper)
  IMG_BLACK_WHITE_SQUARE_THRESHOLD = -8,    // the same with squared distances
};

// Resolves `threshold` (an explicit level within [minLevel, maxLevel], or a
// code) over the histogram's bins minLevel..maxLevel. On success threshold
// holds the level t (t and above form the upper class) and the averages the
// mean grey levels of the two classes (minLevel, resp. maxLevel + 1, for an
// empty class). Failures (1613, 1015, 1016, 1007, 1012, 1015 for a fraction
// outside 0..1) trace "ImgHistogramThreshold" and change no output.
void ImgHistogramThreshold(YBW8HistogramVector* histogram, unsigned int& threshold, float& averageBelow,
                           float& averageAbove, float relativeFraction = 0.5f, unsigned int minLevel = 0,
                           unsigned int maxLevel = 255);

// Iterative mid-point of the class means (lower class [lo, t]); 0 on failure.
unsigned char ImgIsodataThreshold(YBW8HistogramVector* histogram, unsigned int minLevel = 0,
                                  unsigned int maxLevel = 255);
// The same on an untyped vector of type 2 (256 unsigned 32-bit counts).
unsigned int ImgIsodataThreshold(YVector* histogram, unsigned int minLevel = 0, unsigned int maxLevel = 255);

// Whole-range selectors with their own acceptance rule: a split replaces the
// whole histogram only when strictly better. Return 0 (outputs unchanged)
// when none does. Leave the error code as found on success.
unsigned char ImgMinResidueThreshold(YBW8HistogramVector* histogram, float& averageBelow, float& averageAbove);
unsigned char ImgMaxEntropyThreshold(YBW8HistogramVector* histogram, float& averageBelow, float& averageAbove);

// Every destination pixel becomes `low` where the source pixel is below the
// threshold, `high` elsewhere. A threshold above 255 is resolved from the
// source's histogram (pixels of its mask only). Returns the error code; on
// any failure the destination is left untouched. Trace "ImgThreshold".
short ImgThreshold(YROIBW8* src, YROIBW8* dst, unsigned int threshold, YBW8 low = 0, YBW8 high = 255,
                   float relativeFraction = 0.5f);

// The level ImgThreshold would use for `mode` (a level of 256 comes back as
// 0); failures only through the error code.
YBW8 ImgAutoThreshold(YROIBW8* src, IMG_THRESHOLD_MODES mode, float relativeFraction = 0.5f);
