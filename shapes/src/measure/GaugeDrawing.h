// What the gauges share when they draw: sensor pixels to display, crosses
// at measured points, sample segments as lines or bands, handle circles.
#pragma once
#include <cmath>
#include <cstdlib>
#include <vector>

#include "YGauge.h"
#include "core/Numeric.h"
#include "tree/ShapeState.h"

namespace lumarix::shapes {

inline int DisplayX(float x) { return DisplayFloor((double{x} + YShape::GetPanX() + 0.5) * YShape::GetZoomX()); }
inline int DisplayY(float y) { return DisplayFloor((double{y} + YShape::GetPanY() + 0.5) * YShape::GetZoomY()); }

// A cross whose strokes cover the 9 pixels from -4 to +4 around (x, y).
inline void CrossAt(HDC hdc, int x, int y) { Cross(hdc, x, y, 4, 5); }

// A cross at every valid sample (points of `frame`'s coordinates).
inline void CrossesAtSamples(HDC hdc, YShape* frame, const std::vector<YSampledPoint>& samples) {
  for (const YSampledPoint& p : samples) {
    if (!p.valid) continue;
    int x, y;
    frame->LocalToDisplay(p.point, x, y);
    CrossAt(hdc, x, y);
  }
}

// A handle circle of radius 4 around a display point.
inline void HandleCircleAt(HDC hdc, int x, int y) { Ellipse(hdc, x - 4, y - 4, x + 4, y + 4); }

// A sampled segment between integer sensor points, as drawn: snapped to
// the nearest axis under the HV constraint, then a line for thickness 1, or
// the outline of the band the profile averages over.
inline void DrawSegment(HDC hdc, const YTransition& t, int x0, int y0, int x1, int y1) {
  if (t.GetHVConstraint()) YTransition::ConstrainHV(x0, y0, x1, y1);
  const int dx0 = DisplayX(static_cast<float>(x0)), dy0 = DisplayY(static_cast<float>(y0));
  const int dx1 = DisplayX(static_cast<float>(x1)), dy1 = DisplayY(static_cast<float>(y1));
  if (t.GetThickness() <= 1) {
    MoveToEx(hdc, dx0, dy0, nullptr);
    LineTo(hdc, dx1, dy1);
    return;
  }
  // The corners are shifted by the whole display pixels of half the
  // thickness, trunc(h x zoom). A band of any thickness (files hold any) at
  // any zoom: shift and corners saturate.
  const double half = static_cast<double>(t.GetThickness() / 2);
  auto at = [](int v, double offset) { return core::TruncToInt(v + offset); };
  auto shift = [half](float zoom) { return std::trunc(static_cast<double>(zoom) * half); };
  if (std::llabs(static_cast<long long>(dx1) - dx0) < std::llabs(static_cast<long long>(dy1) - dy0)) {
    const double a = -shift(YShape::GetZoomX()), b = shift(YShape::GetZoomX());
    MoveToEx(hdc, at(dx0, a), dy0, nullptr);
    LineTo(hdc, at(dx1, a), dy1), LineTo(hdc, at(dx1, b), dy1), LineTo(hdc, at(dx0, b), dy0),
        LineTo(hdc, at(dx0, a), dy0);
  } else {
    const double a = -shift(YShape::GetZoomY()), b = shift(YShape::GetZoomY());
    MoveToEx(hdc, dx0, at(dy0, a), nullptr);
    LineTo(hdc, dx1, at(dy1, a)), LineTo(hdc, dx1, at(dy1, b)), LineTo(hdc, dx0, at(dy0, b)),
        LineTo(hdc, dx0, at(dy0, a));
  }
}

// The closed polygon through points of `frame`'s coordinates, in the
// current pen (MoveTo and LineTo, no fill).
inline void OutlineThrough(HDC hdc, YShape* frame, const YPoint* p, int n) {
  for (int k = 0; k <= n; ++k) {
    int x, y;
    frame->LocalToDisplay(p[k % n], x, y);
    if (k == 0) MoveToEx(hdc, x, y, nullptr);
    else LineTo(hdc, x, y);
  }
}

}  // namespace lumarix::shapes
