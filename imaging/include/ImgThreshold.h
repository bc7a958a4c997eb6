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

class YColorLookup;

// Three levels: lowValue where the pixel is below `low`, highValue where it
// is above `high`, midValue elsewhere (unsigned 32-bit comparisons; the low
// value wins when both hold). Checks sizes (1403), then the destination's
// and the source's memory (1400). Returns 0 or the code; trace
// "ImgDoubleThreshold (BW8 to BW8)".
short ImgDoubleThreshold(YROIBW8* src, YROIBW8* dst, unsigned int low, unsigned int high, unsigned char lowValue,
                         unsigned char midValue, unsigned char highValue);

// Grey to bilevel: a bit is set where the pixel is at least the threshold.
// The destination may start in the middle of a byte; bits outside the region
// keep their values. 1400, then 1403; trace "ImgThreshold (BW8 to BW1)".
void ImgThreshold(YROIBW8* src, YROIBW1* dst, unsigned int threshold);
// Bilevel to grey: zeroValue for a clear bit, oneValue for a set one.
// 1400, then 1403; trace "ImgThreshold (BW1 to BW8)".
void ImgThreshold(YROIBW1* src, YROIBW8* dst, unsigned char zeroValue, unsigned char oneValue);

// Colour box: acceptValue where each component of the pixel (converted
// through `lookup` first when one is given) lies between the same components
// of low and high, both included, rejectValue elsewhere. A low component
// above its high one admits nothing. 1400, then 1403; a lookup without a
// table fails with its own code. Trace "ImgThreshold (C24 to BW8)".
void ImgThreshold(YROIC24* src, YROIBW8* dst, YC24 low, YC24 high, YColorLookup* lookup, unsigned char rejectValue,
                  unsigned char acceptValue);
// The same without a lookup, writing 255 inside the box and 0 outside.
void ImgThreshold(YROIC24* src, YROIBW8* dst, YC24 low, YC24 high);

// Threshold surface: the level `mode` selects from the histogram of a tile
// around each node of a grid of about tileWidth x tileHeight spacing
// (tileHeight 0: tileWidth), interpolated bilinearly over the destination.
// 1400 (source, destination), 1403, tile width below 1 1014, tile height
// below 1 1015, or the selection's own failure (stops at the first tile).
// Trace "ImgAutoAdaptiveThreshold".
void ImgAutoAdaptiveThreshold(YROIBW8* src, YROIBW8* dst, IMG_THRESHOLD_MODES mode, int tileWidth, int tileHeight);
