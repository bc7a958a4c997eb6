// Whole-region measurements of a grey image: the focus measure (root mean
// square of the differences between neighbouring pixels) and raw geometric
// moments, binary (pixels at or above a threshold weigh 1) up to the second
// order and grey-weighted up to the fourth. Coordinates are the region's
// own, from 0; the moments are sums, not divided by the mass.
#pragma once
#include "YROI.h"

// 1400 for an image without pixels, then 0. Traces "ImgFocusing (BW8)" /
// "ImgFocusing (C24)".
float ImgFocusing(YROIBW8* pSrc);
float ImgFocusing(YROIC24* pSrc);

// The moments do not clear the error code on entry and call the trace on
// every exit, so a failure left by an earlier call is reported again under
// their name. An image without pixels: 1400, outputs untouched.
// Traces "ImgBinaryMoments (first order)" / "(second order)".
void ImgBinaryMoments(YROIBW8* pSrc, unsigned int un32Threshold, float& M, float& Mx, float& My);
void ImgBinaryMoments(YROIBW8* pSrc, unsigned int un32Threshold, float& M, float& Mx, float& My, float& Mxx, float& Mxy,
                      float& Myy);
// Traces "ImgWeighedMoments (first order)" ... "(fourth order)".
void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My);
void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy);
void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy, float& Mxxx,
                       float& Mxxy, float& Mxyy, float& Myyy);
void ImgWeighedMoments(YROIBW8* pSrc, float& M, float& Mx, float& My, float& Mxx, float& Mxy, float& Myy, float& Mxxx,
                       float& Mxxy, float& Mxyy, float& Myyy, float& Mxxxx, float& Mxxxy, float& Mxxyy, float& Mxyyy,
                       float& Myyyy);
