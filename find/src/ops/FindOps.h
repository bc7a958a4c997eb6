// The finder's own image operators: vector gradient, gradient magnitude,
// pyramid halving and the two local-maxima filters. A vector-gradient pixel
// holds gx then gy as signed 16-bit values.
#pragma once
#include <cstdint>

#include "YROI.h"

namespace lumarix::find {

void Gradient(YROIBW8* src, YROIBW32* dst);
void GradientMagnitude(YROIBW32* src, YROIBW8* dst);
// Halves src into dst, which must be ((w + 1) / 2) x ((h + 1) / 2).
void Halve(YROIBW8* src, YROIBW8* dst);
void KeepXYMaxima(YROIBW8* src, YROIBW8* dst);
void KeepMaxima(YROIBW8* src, YROIBW8* dst);

}  // namespace lumarix::find
