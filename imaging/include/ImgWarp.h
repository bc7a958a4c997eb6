// Look-up-table warps of grey images: each destination pixel takes the
// source pixel whose coordinates a map holds for it (no interpolation), and
// the maps that unroll a ring sector into a rectangle.
#pragma once
#include "YBaseImage.h"
#include "YROI.h"

// Two 16-bit maps of the destination's size, read as signed source columns
// (X) and rows (Y), offset by the shifts. Coordinates outside the source
// give 0. Failures: 1400 (no pixels), 1403 (map size); trace "ImgWarp".
short ImgWarp(YROIBW8* SrcImage, YROIBW8* DstImage, YImageBW16* XMap, YImageBW16* YMap, int ShiftX, int ShiftY);
// One 32-bit map (column low, row high, unsigned), at least the
// destination's size; source and destination of one size. Failures: 1403,
// 2200 (map too small), 1400, 1301, and 1405 at the first coordinate
// outside the source (pixels written before it stay).
short ImgWarp(YROIBW8* SrcImage, YROIBW8* DstImage, YImageBW32* Map);
// Sizes both maps NumRadii x NumCircles: column i at the angle from MinAngle
// (column 0) to MaxAngle (last column, current angle unit), row 0 on the
// outer circle and the last row on the inner one; coordinates truncated.
// NumCircles < 1: 1013, NumRadii < 1: 1016; trace "ImgSetCircleWarp".
void ImgSetCircleWarp(float XCenter, float YCenter, int NumCircles, float MinRadius, float MaxRadius, int NumRadii,
                      float MinAngle, float MaxAngle, YImageBW16* XMap, YImageBW16* YMap);
