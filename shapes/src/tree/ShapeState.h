// Class-wide state of the shape classes shared between their sources.
#pragma once
#include "tree/Label.h"

namespace lumarix::shapes {

LabelFormat& PointFormat();
LabelFormat& LineFormat();
LabelFormat& CircleFormat();
LabelFormat& FrameFormat();
void ResetLabelFormats();

// floor(v) as an int, clamped to +-2^30 (display coordinates).
int DisplayFloor(double v);

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.5707964f;

}  // namespace lumarix::shapes
