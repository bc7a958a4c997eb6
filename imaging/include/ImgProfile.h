// Moving pixel values between images and one-dimensional vectors, and
// analysing such vectors as grey-level profiles: path transfers, straight
// line segments, peaks, the first derivative and one-dimensional smoothing
// and morphology of profiles.
#pragma once
#include "ImgVectors.h"
#include "YPlotVectors.h"

// ---- Paths ------------------------------------------------------------------
// Each path element's value becomes the pixel at its point (ImageToPath), or
// the pixel at its point receives the element's value (PathToImage). A point
// outside the region is skipped and leaves warning 106 set, without a trace.
// 1400 for a region without pixels. Traces "ImgImageToPath (BW8)" and so on.
void ImgImageToPath(YROIBW8* pSrc, YBW8PathVector* pPath);
void ImgImageToPath(YROIC24* pSrc, YC24PathVector* pPath);
void ImgPathToImage(YROIBW8* pDst, YBW8PathVector* pPath);
void ImgPathToImage(YROIC24* pDst, YC24PathVector* pPath);

// ---- Line segments ------------------------------------------------------------
// The segment from (x0, y0) to (x1, y1), both ends included, walked one
// pixel at a time along its longer axis: M = max(|x1 - x0|, |y1 - y0|) steps,
// each straight or diagonal by an error term that starts at M / 2. Swapping
// the ends may give other pixels than the reversed walk. Element k of a
// vector is the k-th pixel from (x0, y0).
// Failures: 1400 (no pixels), then 1013, 1014, 1015, 1016 for the first of
// x0, y0, x1, y1 outside the region.
void ImgImageToLineSegment(YROIBW8* pSrc, YBW8Vector* pVector, int n32X0, int n32Y0, int n32X1, int n32Y1);
void ImgImageToLineSegment(YROIBW16* pSrc, YBW16Vector* pVector, int n32X0, int n32Y0, int n32X1, int n32Y1);
void ImgImageToLineSegment(YROIC24* pSrc, YC24Vector* pVector, int n32X0, int n32Y0, int n32X1, int n32Y1);
// The vector must hold exactly M + 1 elements (1613, nothing written).
void ImgLineSegmentToImage(YROIBW8* pDst, YBW8Vector* pVector, int n32X0, int n32Y0, int n32X1, int n32Y1);
void ImgLineSegmentToImage(YROIBW8* pDst, YBW8 un8Value, int n32X0, int n32Y0, int n32X1, int n32Y1);
void ImgLineSegmentToImage(YROIC24* pDst, YC24Vector* pVector, int n32X0, int n32Y0, int n32X1, int n32Y1);
void ImgLineSegmentToImage(YROIC24* pDst, YC24 c24Value, int n32X0, int n32Y0, int n32X1, int n32Y1);

// ---- Profiles -----------------------------------------------------------------
// Replaces the content of `peaks` by the runs of `profile` above
// `highThreshold` (positive excesses) and below `lowThreshold` (negative
// excesses) whose |amplitude| and |area| reach the two minimums. Runs that
// touch either end of the profile are never reported. Low above high: 1007,
// trace "ImgGetProfilePeaks", peaks unchanged.
void ImgGetProfilePeaks(YBW8Vector* profile, YPeaksVector* peaks, unsigned int lowThreshold, unsigned int highThreshold,
                        unsigned int minAmplitude, unsigned int minArea);

// First derivative offset by 128: the central difference halved (arithmetic
// shift) inside, the one-sided difference saturated at either end. The
// destination takes the source's length; fewer than 2 elements: 1613.
// Trace "ImgProfileDerivative".
void ImgProfileDerivative(YBW8Vector* pSrc, YBW8Vector* pDst);

// Mean over 2 HalfWidth + 1 elements, the end elements repeated beyond the
// ends, truncated. The source must hold at least 2 HalfWidth + 1 elements and
// the destination as many as the source (1613). Does not clear the error
// code before its checks. Trace "ImgConvolUniform".
void ImgConvolUniform(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32HalfWidth);
// Passes of (1, 2, 1) / 4 smoothing (truncated), of the maximum and of the
// minimum over three elements, the end element standing for its missing
// neighbour. The destination takes the source's length; 0 passes copy the
// source. Traces "ImgConvolBinomial (YBW8Vector)", "ImgDilate (YBW8Vector)",
// "ImgErode (YBW8Vector)".
void ImgConvolBinomial(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes);
void ImgDilate(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes);
void ImgErode(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes);
