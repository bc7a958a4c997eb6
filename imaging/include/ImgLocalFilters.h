// Fixed 5x5 and 7x7 smoothing, local mean and deviation, gradient images and
// the chessboard distance transform of grey regions.
#pragma once
#include "YBaseImage.h"
#include "YROI.h"

// ---- Fixed 5x5 and 7x7 smoothing (edge repeated, results truncated) --------
// Uniform: (sum * floor(2^23 / N)) >> 23, N = 25 or 49 (a flat 255 gives
// 254). Gaussian: binomial weights 1 4 6 4 1 (sum >> 8) and 1 6 15 20 15 6 1
// (sum >> 12). 1400 for a region without pixels (or no destination), 1403
// for different sizes; in place gives the same image as into a separate
// destination. Traces "ConvolUniform5x5", "ConvolGaussian5x5",
// "ImgConvolUniform7x7", "ImgConvolGaussian7x7".
void ImgConvolUniform5x5(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolGaussian5x5(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolUniform7x7(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolGaussian7x7(YROIBW8* SrcImage, YROIBW8* DstImage);

// ---- Local mean and deviation ----------------------------------------------
// The sized uniform smoothing (ImgConvolUniform) under its own trace.
void ImgLocalAverage(YROIBW8* pSrc, YROIBW8* pDst, unsigned int un32HalfWidth, unsigned int un32HalfHeight);
// Population standard deviation over (2 hx + 1) x (2 hy + 1) pixels, edge
// repeated, truncated and limited to 255. Trace "ImgLocalDeviation".
void ImgLocalDeviation(YROIBW8* pSrc, YROIBW8* pDst, unsigned int un32HalfWidth, unsigned int un32HalfHeight);

// ---- Gradient images ---------------------------------------------------------
// gx = left - right and gy = upper - lower (edge repeated) as the low and
// high signed 16-bit halves of each 32-bit pixel. Trace "ImgGradientVector".
void ImgGradientVector(YROIBW8* pSrc, YROIBW32* pGradient);
// dst = table pixel (256 + gx, 256 + gy) of a 512 x 512 table (else 1013);
// stored halves beyond -256..255 are limited to that range.
// Trace "ImgGradientScalar".
void ImgGradientScalar(YROIBW8* pSrc, YROIBW8* pDst, YROIBW8* pLut);
void ImgGradientScalar(YROIBW32* pGradient, YROIBW8* pDst, YROIBW8* pLut);
// Tables: pixel (c, r) = min(255, round(scale * |(c - 256, r - 256)|)), and
// round(offset + angle * 256 / range) modulo 256, the angle of
// (c - 256, r - 256) with rows growing downwards (range 0: a full turn).
void ImgModulusImage(YImageBW8* pLut, float f32Scale);
void ImgArgumentImage(YImageBW8* pLut, unsigned char un8Offset, float f32Range);

// ---- Distance transform ------------------------------------------------------
// Chessboard distances by two raster passes: each pixel becomes the least
// source value plus steps to it, positions outside counting as ValOut
// (limited to 0..65535). Returns the error code; trace "ImgDistance".
short ImgDistance(YROIBW8* BW8SrcImage, YImageBW16* BW16DstImage, int ValOut);
