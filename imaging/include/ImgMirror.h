// Mirrors of a grey or colour image or region, in place: the vertical
// mirror exchanges rows (top with bottom), the horizontal mirror exchanges
// columns (left with right). Pixels of the parent outside the region stay.
// A null or void image gives 1400 (the code is not cleared before that
// check); otherwise the code is cleared and the mirror cannot fail.
#pragma once
#include "YROI.h"

// Trace "ImgVerticalMirror (gray-level)" / "ImgVerticalMirror (color)".
void ImgVerticalMirror(YROIBW8* pImage);
void ImgVerticalMirror(YROIC24* pImage);
// Trace "ImgHorizontalMirror (gray-level)" / "ImgHorizontalMirror (color)".
void ImgHorizontalMirror(YROIBW8* pImage);
void ImgHorizontalMirror(YROIC24* pImage);
