// Neighbourhood filters of grey regions: the fixed 3x3 edge and smoothing
// filters, the Roberts cross gradient, the cross-shaped filters, the
// three-pixel filters along X and Y, and smoothing of any odd size.
//
// Every filter takes a source and a destination region of one size. A null
// destination, or the source passed again, filters the source in place; a
// region is filtered as an image of its own size (its parent's pixels around
// it are neither read nor written). The outcome is read with YGetError:
// 1400 for a region without pixels, 1403 for regions of different sizes,
// nothing written on failure. Each filter traces under its own name followed
// by " (BW8)".
//
// Borders: with the MMX flag set, and always in place, missing neighbours
// repeat the nearest edge row or column. Without the flag and into a separate
// destination, the filters marked [edge 0] count missing neighbours as 0 on
// the one-pixel frame (an absolute value clipped to 255 there); their
// interiors are the same either way.
#pragma once
#include "YROI.h"
#include "YTypes.h"

// ---- Fixed 3x3 filters -------------------------------------------------------
// Sobel magnitude |Gx| + |Gy| limited to 255 [edge 0].
void ImgConvolSobel(YROIBW8* SrcImage, YROIBW8* DstImage);
// |Gx| and |Gy| of the Sobel operator, each limited to 255 [edge 0].
void ImgConvolSobelX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolSobelY(YROIBW8* SrcImage, YROIBW8* DstImage);
// Prewitt magnitude [edge 0] and its components (X replicates on every path).
void ImgConvolPrewitt(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolPrewittX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolPrewittY(YROIBW8* SrcImage, YROIBW8* DstImage);
// Binomial 1-2-1 smoothing, (sum of weights 16) >> 4; Lowpass3 is the same.
void ImgConvolGaussian3x3(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolLowpass3(YROIBW8* SrcImage, YROIBW8* DstImage);
// Nine-pixel mean as (sum * 14) >> 7 (a flat 255 gives 251); Lowpass1 is the same.
void ImgConvolUniform3x3(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolLowpass1(YROIBW8* SrcImage, YROIBW8* DstImage);
// |sum of the eight neighbours - 8 centre| limited to 255 [edge 0].
void ImgConvolLaplacian8(YROIBW8* SrcImage, YROIBW8* DstImage);
// 9 centre - sum of the eight neighbours, saturated to 0..255 [edge 0].
void ImgConvolHighpass2(YROIBW8* SrcImage, YROIBW8* DstImage);
// Mean of the eight neighbours, sum >> 3 [edge 0].
void ImgConvolLowpass2(YROIBW8* SrcImage, YROIBW8* DstImage);
// Roberts cross: |s(x,y) - s(x+1,y+1)| + |s(x+1,y) - s(x,y+1)| limited to 255;
// the last column and row take twice the one difference they have, the
// bottom-right pixel is 0. Traces "ImgConvolRoberts"; in place allowed.
void ImgConvolRoberts(YROIBW8* SrcImage, YROIBW8* DstImage);

// ---- Cross filters (the pixel and its four direct neighbours) ---------------
// |N + S + W + E - 4C| limited to 255 [edge 0].
void ImgConvolLaplacian4(YROIBW8* SrcImage, YROIBW8* DstImage);
// |5C - (N + S + W + E)| limited to 255 [edge 0].
void ImgConvolHighpass1(YROIBW8* SrcImage, YROIBW8* DstImage);
// |W - E| + |N - S| limited to 255.
void ImgConvolGradient(YROIBW8* SrcImage, YROIBW8* DstImage);

// ---- Three-pixel filters along one axis --------------------------------------
// |above - 2 centre + below| limited to 255; |above - below|.
// Traces "ImgConvolLaplacianY (BW8)" and "ConvolGradientY (BW8)".
void ImgConvolLaplacianY(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolGradientY(YROIBW8* SrcImage, YROIBW8* DstImage);
// The same along rows (left, centre, right).
void ImgConvolLaplacianX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolGradientX(YROIBW8* SrcImage, YROIBW8* DstImage);

// ---- Smoothing of any odd size ------------------------------------------------
// A half height of 0xFFFFFFFF stands for the half width.
//
// Binomial smoothing over (2 HalfWidth + 1) x (2 HalfHeight + 1) pixels, made
// of min(HalfWidth, HalfHeight) 3x3 passes and then one-axis passes, each
// truncating and repeating the edge. Trace "ImgConvolGaussian"; each pass
// traces under its own name. In place allowed.
void ImgConvolGaussian(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);
// Mean over the box: the three-pixel and 3x3 filters for half sizes up to 1,
// else a running-sum box filter (floor(sum * floor(2^24 / N)) >> 24, half
// sizes limited to the image, the edge repeated) into a distinct destination
// only (in place: 1413). Trace "ImgConvolUniform".
void ImgConvolUniform(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth,
                      unsigned int HalfHeight = 0xFFFFFFFFu);
