// Lookup tables and generic pixel operators on grey regions: every
// destination pixel is a function of the source pixel at the same position.
// Masks are ignored; the destination may be the source itself.
#pragma once
#include "YBaseImage.h"
#include "YPlotVectors.h"
#include "YROI.h"

// Destination pixel = lut[source pixel]. The vector must hold exactly 256
// elements (1613). Trace "ImgLut".
void ImgLut(YROIBW8* src, YROIBW8* dst, YBW8Vector* lut);
// The same with a bare 256-byte table; reports through the error code only
// (no trace).
void ImgLut(YROIBW8* src, YROIBW8* dst, unsigned char* table);
// Linear stretch that maps the source mean and standard deviation (over the
// whole rectangle) to the requested ones, clipped to 0..255. A constant
// source maps to the requested mean. Returns the error code; trace
// "ImgNormalize".
short ImgNormalize(YROIBW8* src, YROIBW8* dst, float mean, float stdDev);
// Applies fn: tabulated (256 calls, 0..255 in order, then a lookup) when
// `tabulate` is non-zero, else once per pixel in raster order. Trace
// "ImgTransform".
void ImgTransform(YROIBW8* src, YROIBW8* dst, unsigned char (*fn)(unsigned char), int tabulate);
