// The few neighbourhood operators the location needs, on whole 8-bit
// images: box and disk minimum/maximum, morphological gradient, Sobel
// magnitude, 2 x 2 halving and block-mean shrinking.
#pragma once
#include "YBaseImage.h"
#include "YROI.h"

namespace lumarix::mxc {

// dst = max - min over a (2hx + 1) x (2hy + 1) box, replicated borders.
void MorphGradientBox(YROIBW8& src, YImage<unsigned char>& dst, int hx, int hy);
// The same over a disk of half size h (alternating square and cross passes).
void MorphGradientDisk(YROIBW8& src, YImage<unsigned char>& dst, int h);
// Sobel gradient magnitude (|gx| + |gy|) / 4, clipped to 255; border 0.
void Sobel(YROIBW8& src, YImage<unsigned char>& dst);
// Each pixel the rounded mean of a 2 x 2 block.
void Halve(YROIBW8& src, YImage<unsigned char>& dst);
// Block means into the smaller dst (its size set by the caller).
void Shrink(YROIBW8& src, YImage<unsigned char>& dst);

}  // namespace lumarix::mxc
