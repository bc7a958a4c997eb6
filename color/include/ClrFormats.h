// Whole-region conversions between colour regions and raw camera layouts:
// Bayer mosaics (demosaicing, mosaicing, per-site lookup), 4:2:2 images and
// fixed-point RGB <-> YUV in full range or CCIR 601.
//
// Bayer phase: the site kind of a mosaic pixel follows from its absolute
// position in the top image (X, Y) and the flags EvenCol / EvenRow: red where
// even(X) == EvenCol and even(Y) != EvenRow, blue where even(X) != EvenCol and
// even(Y) == EvenRow, green elsewhere. A region anywhere inside a mosaic thus
// keeps the pattern of the whole image.
#pragma once
#include "ClrLookup.h"
#include "ClrTypes.h"
#include "YROI.h"

// Demosaics src into dst (red byte 2, green byte 1, blue byte 0): nearest
// neighbour copying when Interpolate is 0, else interpolation, where a
// non-zero Improved averages the two middle values of four neighbours.
void ClrBayerToC24(YROIBW8* src, YROIC24* dst, int EvenCol, int EvenRow, int Interpolate, int Improved);
// dst = component table 0, 1 or 2 of the lookup (white-balance mode) applied
// at red, green and blue sites. src may equal dst. Other lookups: 9002.
void ClrTransformBayer(YROIBW8* src, YROIBW8* dst, YColorLookup* lookup, int EvenCol, int EvenRow);
// dst = byte 2, 1 or 0 of src at red, green and blue sites (phase from src).
void ClrC24ToBayer(YROIC24* src, YROIBW8* dst, int EvenCol, int EvenRow);

// Fixed-point conversions (coefficients x 65536), independent of the
// process-wide settings. The destination is labelled before the size checks.
void ClrRGBToYUV(YROIC24* src, YROIC24* dst, Y_COLOR_QUANTIZATION quantization);
void ClrYUVToRGB(YROIC24* src, YROIC24* dst, Y_COLOR_QUANTIZATION quantization);

// 4:2:2 (16-bit pixels: a luma and a chroma byte, U on even pixels, V on odd
// ones, counted from the region's first column; a non-zero format puts luma
// first in memory) to and from colour regions.
void ClrFormat422To444(YROIBW16* src, YROIC24* dst, int format);
void ClrFormat444To422(YROIC24* src, YROIBW16* dst, int format);
