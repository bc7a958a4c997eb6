// Class-wide state of the shape classes shared between their sources.
#pragma once
#include <cmath>

#include "YShape.h"
#include "tree/Label.h"

namespace lumarix::shapes {

LabelFormat& PointFormat();
LabelFormat& LineFormat();
LabelFormat& CircleFormat();
LabelFormat& FrameFormat();
LabelFormat& RectangleFormat();
LabelFormat& WedgeFormat();
void ResetLabelFormats();

// floor(v) as an int, clamped to +-2^30 (display coordinates).
int DisplayFloor(double v);

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.5707964f;

// The unit vector at angle a (radians).
inline YPoint Dir(float a) { return YPoint(std::cos(a), std::sin(a)); }
// a wrapped once into [0, 2 pi].
inline float WrapOnce(float a) {
  if (a < 0) return a + kTwoPi;
  if (a > kTwoPi) return a - kTwoPi;
  return a;
}
// The file signature of a shape class's type code (a header of `version`).
unsigned Signature(unsigned char code, unsigned char version = 1);
// A cross whose strokes run from `before` pixels before (x, y) to `after`
// pixels beyond it (LineTo leaves out its end pixel).
void Cross(HDC hdc, int x, int y, int before, int after);
// Crosses at the (nx + 1) x (ny + 1) nodes of a grid over [x0, x1] x
// [y0, y1] in the local coordinates of `s`.
void CrossGrid(YShape* s, HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny);
// Sets a class-wide label format; a format that does not take `values`
// values gives 1011, traced with `trace`. A null format changes nothing.
void SetFormatOf(LabelFormat& f, const char* format, int values, const char* trace);

}  // namespace lumarix::shapes
