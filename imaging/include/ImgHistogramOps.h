// Histograms of 16-bit images and into the generic vector, equalisation,
// projections of an image onto a row or a column, and the features of a
// grey-level histogram.
//
// Every operation works on the whole rectangle of its region and ignores
// the mask, except ImgEqualize, whose histogram counts only the masked
// pixels (see ImgHistogram in ImgStatistics.h). Bin ranges are inclusive
// and must lie inside the histogram: a first bin beyond it fails with 1011,
// a last bin with 1012.
#pragma once
#include "ImgVectors.h"
#include "YPlotVectors.h"
#include "YROI.h"
#include "YVector.h"

// Features of ImgAnalyseHistogram.
enum IMG_HISTOGRAM_FEATURE {
  yImgMostFrequentPixelValue = 0,
  yImgMostFrequentPixelFrequency = 1,
  yImgLeastFrequentPixelValue = 2,
  yImgLeastFrequentPixelFrequency = 3,
  yImgSmallestPixelValue = 4,
  yImgGreatestPixelValue = 5,
  yImgPixelCount = 6,
  yImgAveragePixelValue = 7,
  yImgPixelValueStdDev = 8,
};

// 2^bits bins of the bits highBit down to highBit + 1 - bits of every pixel.
// With saturate, pixels with bits set above highBit count in the last bin;
// without it they are not counted. highBit > 15: 1013; bits > highBit + 1:
// 1014. Trace "ImgHistogram (YBW16)".
void ImgHistogram(YROIBW16* src, YBW8HistogramVector* hist, unsigned highBit, unsigned bits, int saturate);
// 256 counts into a vector of type 2 (set to it unless it already is).
// Trace "ImgHistogram (YVector)"; returns the error code.
short ImgHistogram(YROIBW8* src, YVector* hist);

// The 256-entry equalisation table: lut[j] = floor(255 C(j) / N), C(j) the
// pixels below level j, N all pixels. An empty histogram gives the identity.
void ImgSetupEqualize(YBW8HistogramVector* hist, YBW8Vector* lut);
// The same with scale 256 into a vector of type 3; levels above the last
// occupied one map to 255.
void ImgSetupEqualize(YVector* hist, YVector* lut);
// dst = src through the equalisation table of src's histogram.
void ImgEqualize(YROIBW8* src, YROIBW8* dst);

// proj[x] = sum over the rows of src(x, y) (width elements).
void ImgProjectOnARow(YROIBW8* src, YBW32Vector* proj);
void ImgProjectOnARow(YROIBW16* src, YBW32Vector* proj);
// proj[y] = sum over the columns of src(x, y) (height elements).
void ImgProjectOnAColumn(YROIBW8* src, YBW32Vector* proj);
void ImgProjectOnAColumn(YROIBW16* src, YBW32Vector* proj);
// The same into a vector set to type 2 with one group of the projection's
// length; return the error code.
short ImgProjectOnARow(YROIBW8* src, YVector* proj);
short ImgProjectOnAColumn(YROIBW8* src, YVector* proj);

// A feature over bins MinIndex..MaxIndex (0 for an unknown feature, and on
// failure).
float ImgAnalyseHistogram(YBW8HistogramVector* hist, IMG_HISTOGRAM_FEATURE feature, int MinIndex, int MaxIndex);
// Features 0 to 6 into an integer, 7 and 8 into a float; a feature the form
// does not serve writes nothing and succeeds.
short ImgAnalyseHistogram(YVector* hist, int MinIndex, int MaxIndex, int feature, int& result);
short ImgAnalyseHistogram(YVector* hist, int MinIndex, int MaxIndex, int feature, float& result);
