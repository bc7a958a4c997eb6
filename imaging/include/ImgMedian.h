// The 3x3 median of grey regions, and the older 3x3 morphology by passes,
// whose neighbours beyond the image take a value chosen by the caller.
#pragma once
#include "YROI.h"

// Median of the nine pixels of every 3x3 neighbourhood, the edge rows and
// columns repeated. 1400 for a region without pixels (or no destination),
// 1403 for different sizes. In place gives the same image as into a
// separate destination. Trace "ImgMedian".
void ImgMedian(YROIBW8* SrcImage, YROIBW8* DstImage);

// Median of nine where positions beyond the image take OutsideValue
// (compared as a signed integer; a chosen outside value is stored as its low
// 8 bits). Returns the error code (0 on success). Trace "ImgMedian".
short ImgMedian(YROIBW8* SrcImage, YROIBW8* DstImage, int OutsideValue);

// Passes of 3x3 minimum (erosion) or maximum (dilation), each a row pass
// and then a column pass, neighbours beyond the image counting as the
// outside value (its low 8 bits when chosen). Passes <= 0 copy the source.
// Return the error code: 1403 sizes, 1400 no pixels (or no destination).
short ImgErode(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int OutsideValue);
short ImgDilate(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int OutsideValue);
// Erosion then dilation, and dilation then erosion.
short ImgOpen(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int ErodeOutsideValue, int DilateOutsideValue);
short ImgClose(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int DilateOutsideValue, int ErodeOutsideValue);
// Source minus its opening, and closing minus source (saturating at 0). The
// destination must be another image than the source's (1413).
short ImgWhiteTopHat(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int ErodeOutsideValue, int DilateOutsideValue);
short ImgBlackTopHat(YROIBW8* SrcImage, YROIBW8* DstImage, int Passes, int DilateOutsideValue, int ErodeOutsideValue);
