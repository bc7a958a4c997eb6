// Geometric transforms: resampling under an affine map, scale and rotation
// about a pivot, registration on one, two or three pivot pairs, and two size
// reductions.
//
// The affine map (a, b, c, d, e, f) carries a source point (x, y) to
// (a x + b y + c, d x + e y + f). Each destination pixel takes the source
// value at the inverse image of its integer position, walked in 16.16 fixed
// point; pixels whose sample falls outside the source are 0. The selector
// InterpolationBits is 0 (nearest), 4 or 8 (bilinear with 4- or 8-bit
// weights; the last source column and row are never the corner of a
// sample). Angles are in the current angle unit. Colour forms transform
// each component as the grey form does.
#pragma once
#include "YROI.h"

// Failures: 1400 (no pixel memory), 1411 (a e - b d = 0), 1007 (selector).
// The colour forms run the grey form plane by plane (see ImgColorPlanes.h).
void ImgLinearTransform(YROIBW8* src, float a, float b, float c, float d, float e, float f, YROIBW8* dst,
                        int InterpolationBits);
void ImgLinearTransform(YROIC24* src, float a, float b, float c, float d, float e, float f, YROIC24* dst,
                        int InterpolationBits);

// Scales by (scaleX, scaleY), turns by Rotation (anticlockwise as
// displayed) and carries the source pivot onto the destination pivot.
// Returns the error code.
short ImgScaleRotate(YROIBW8* src, float SrcPivotX, float SrcPivotY, float DstPivotX, float DstPivotY, float scaleX,
                     float scaleY, float Rotation, YROIBW8* dst, int InterpolationBits);
short ImgScaleRotate(YROIC24* src, float SrcPivotX, float SrcPivotY, float DstPivotX, float DstPivotY, float scaleX,
                     float scaleY, float Rotation, YROIC24* dst, int InterpolationBits);

// One pivot pair: a translation.
void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float dstX0, float dstY0, int InterpolationBits);
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float dstX0, float dstY0, int InterpolationBits);
// Two pivot pairs: pivot 0 carried exactly, the direction to pivot 1 turned
// onto the destination's; with Resize also scaled onto destination pivot 1.
// Coincident source pivots: 1050.
void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float srcX1, float srcY1, float dstX0,
                 float dstY0, float dstX1, float dstY1, int InterpolationBits, int Resize);
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float srcX1, float srcY1, float dstX0,
                 float dstY0, float dstX1, float dstY1, int InterpolationBits, int Resize);
// Three pivot pairs: the affine map through them; collinear source pivots
// fail with 1050.
void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float srcX1, float srcY1, float srcX2,
                 float srcY2, float dstX0, float dstY0, float dstX1, float dstY1, float dstX2, float dstY2,
                 int InterpolationBits);
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float srcX1, float srcY1, float srcX2,
                 float srcY2, float dstX0, float dstY0, float dstX1, float dstY1, float dstX2, float dstY2,
                 int InterpolationBits);

// Box average of the source blocks that partition it into the destination's
// pixels; a destination larger than the source fails with 1405. Returns the
// error code.
short ImgShrink(YROIBW8* src, YROIBW8* dst);
// 2 x 2 averages into a destination resized to half the source. With k = 0
// an odd last column or row is kept as averages of pixel pairs; otherwise it
// is dropped.
void ImgHalve(YROIBW8* src, YROIBW8* dst, int k);
// 2 x 2 averages into a destination of ((w + 1) / 2) x ((h + 1) / 2) for a
// w x h source, an odd last column or row kept as averages of pixel pairs.
// Both regions must hold pixels (1400), the destination must have that size
// (1403); the destination is never resized.
void ImgHalve(YROIBW8* src, YROIBW8* dst);
