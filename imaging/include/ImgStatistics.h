// Grey-level histogram and image statistics.
//
// Two families:
// - the image statistics (ImgHistogram, the one-argument and unsigned-threshold
//   ImgArea, ImgAverage, ImgMinimum, ImgMaximum, ImgVariance,
//   ImgGravityCenter, ImgCentroid, ImgInertia) visit only the pixels of the
//   region's mask runs, or the whole rectangle when it has no mask;
// - the pixel statistics (ImgPixel..., ImgCount, the int& forms of ImgArea
//   and ImgAreaDoubleThreshold) always scan the whole rectangle.
// Sums that would wrap 32 bits on ordinary image sizes are kept in 64 bits.
// A count that does not fit its 32-bit result (a bin, an area, a pixel
// count of a region of more than 2^32 - 1 pixels, or 2^31 - 1 for the int
// forms) is given as the largest value with failure 1401, never wrapped.
#pragma once
#include "ImgVectors.h"
#include "YBaseImage.h"
#include "YPlotVectors.h"
#include "YROI.h"
#include "YTypes.h"

// ---- Image statistics (mask-aware) ----------------------------------------

// 256 counts of the pixels of each grey level. Trace "ImgHistogram".
void ImgHistogram(YROIBW8* src, YBW8HistogramVector* histogram);
// Number of pixels in the pixel set; no pixel is read. 0 on failure.
unsigned int ImgArea(YROIBW8* src);
// Number of pixels strictly above the threshold. 0 on failure.
unsigned int ImgArea(YROIBW8* src, unsigned int threshold);
// Average grey level; `count` (may be null) receives the number of pixels.
// An empty pixel set fails with 1051 and returns 0.
float ImgAverage(YROIBW8* src, unsigned int* count = nullptr);
unsigned int ImgMinimum(YROIBW8* src);  // 255 for an empty set or a failure
unsigned int ImgMaximum(YROIBW8* src);  // 0 for an empty set or a failure
// Variance of the grey levels (mean of squares less squared mean). The
// optional outputs receive the average and the number of pixels. Failures:
// 1400 (traced "ImgHistogram"), 1051 for an empty set; result 0.
float ImgVariance(YROIBW8* src, float* average = nullptr, unsigned int* count = nullptr);
// Centre of the pixels at or above the threshold (0, 0 when there is none).
void ImgGravityCenter(YROIBW8* src, unsigned int threshold, float& f32GravityCenterX, float& f32GravityCenterY);
// Grey-weighted centre; weights (256 elements, may be null) replace the
// grey level as the weight.
void ImgCentroid(YROIBW8* src, float& centerX, float& centerY, YBW8Vector* weights = nullptr);
// Second-order moments of the coordinates of the pixels at or above the
// threshold; nothing is written when there is none.
void ImgInertia(YROIBW8* src, unsigned int threshold, float& sigmaXX, float& sigmaXY, float& sigmaYY,
                float* averageX = nullptr, float* averageY = nullptr, unsigned int* count = nullptr);
// The same weighted by grey level (or by the table's element for it).
void ImgInertia(YROIBW8* src, float& sigmaXX, float& sigmaXY, float& sigmaYY, float* averageX = nullptr,
                float* averageY = nullptr, unsigned int* weightSum = nullptr, YBW8Vector* weights = nullptr);

// ---- Pixel statistics (whole rectangle, masks ignored) ----------------------
// Short-status forms return 0 on success, else the failure code; outputs are
// written only on success.

unsigned int ImgPixelCompare(YROIBW8* first, YROIBW8* second);
unsigned int ImgPixelCompare(YROIC24* first, YROIC24* second);
short ImgPixelMin(YROIBW8* src, unsigned char& un8MinPixVal);
short ImgPixelMax(YROIBW8* src, unsigned char& un8MaxPixVal);
// Calls the predicate once per pixel in raster order (it may change the pixel).
unsigned int ImgCount(YROIBW8* src, int (*predicate)(unsigned char&));
unsigned int ImgCount(YROIC24* src, int (*predicate)(YC24&));
short ImgPixelAverage(YROIBW8* src, float& f32Average);
void ImgPixelAverage(YROIC24* src, float& f32Average0, float& f32Average1, float& f32Average2);
void ImgPixelVariance(YROIBW8* src, float& f32Variance, float& f32Average);
void ImgPixelVariance(YROIC24* src, float& f32Variance0, float& f32Variance1, float& f32Variance2,
                      float& f32Covariance01, float& f32Covariance12, float& f32Covariance20, float& f32Average0,
                      float& f32Average1, float& f32Average2);
short ImgPixelStdDev(YROIBW8* src, float& f32StdDev, float& f32Average);
// Standard deviations, correlation coefficients 01, 12, 20 (0 where a
// standard deviation is 0) and averages.
void ImgPixelStdDev(YROIC24* src, float& f32StdDev0, float& f32StdDev1, float& f32StdDev2, float& f32Correlation01,
                    float& f32Correlation12, float& f32Correlation20, float& f32Average0, float& f32Average1,
                    float& f32Average2);
short ImgPixelStat(YROIBW8* src, unsigned char& un8MinPixVal, unsigned char& un8MaxPixVal, float& f32Average);
// below: v < low; between: low <= v < high; above: v >= high.
short ImgPixelCount(YROIBW8* src, unsigned char low, unsigned char high, int& n32PixelsBelow, int& n32PixelsBetween,
                    int& n32PixelsAbove);
// Pixels at or above the threshold.
short ImgArea(YROIBW8* src, unsigned char threshold, int& area);
// Pixels with low <= v < high.
short ImgAreaDoubleThreshold(YROIBW8* src, unsigned char low, unsigned char high, int& area);
