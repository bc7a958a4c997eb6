// The search's sub-sample peak of the 3 x 3 x 3 x 3 score cache (indexed
// x, y, angle sample, scale sample, each -1..1) and its result order.
#pragma once
#include "YFind.h"

// Offsets of the peak from the centre cell along each dimension, and the
// interpolated score there. Cells holding the score marker count as missing.
float InterpolateScorePeak(YArray<float>* cells, float* dScale, float* dAngle, float* dY, float* dX);
// qsort order: higher score first.
int CompareFindPositions(const void* a, const void* b);
