// Drawing of path vectors and of the grey-level histogram.
#include <algorithm>

#include "ImgVectors.h"
#include "core/Numeric.h"

using lumarix::core::FloorToInt;
using lumarix::core::TruncToInt;

// Draws vector containers through GDI: a path becomes one connected line, a histogram a row of
// vertical strokes inside an annotated plot. Path points go through pan, a half-pixel offset, zoom
// and a floor before they reach the device context. The histogram sets the limits of its shared
// plot object first, since the annotations and the later view lookups depend on them.
template <class P>
void YPathVectorOf<P>::Draw(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  const unsigned count = this->GetNumElements();
  if (count == 0) return;
  // A vertical zoom of 0 stands for the horizontal one, so callers can pass a single factor.
  if (zoomY == 0.0f) zoomY = zoomX;
  const P* points = this->GetDataPtr();
  auto device = [&](const P& p, int& x, int& y) {
    x = FloorToInt((static_cast<float>(p.x) + panX + 0.5f) * zoomX);
    y = FloorToInt((static_cast<float>(p.y) + panY + 0.5f) * zoomY);
  };
  int x, y;
  unsigned first = 0;
  // A closed path starts the pen at its last point, so the loop's first segment is the closing
  // edge.
  if (Closed) {
    device(points[count - 1], x, y);
  } else {
    device(points[0], x, y);
    first = 1;
  }
  MoveToEx(dc, x, y, nullptr);
  for (unsigned i = first; i < count; ++i) {
    device(points[i], x, y);
    LineTo(dc, x, y);
  }
}

template void YPathVectorOf<YPath>::Draw(HDC, float, float, float, float);
template void YPathVectorOf<YBW8Path>::Draw(HDC, float, float, float, float);
template void YPathVectorOf<YC24Path>::Draw(HDC, float, float, float, float);

void YBW8HistogramVector::Draw(HDC dc, float width, float height, float orgX, float orgY) {
  const unsigned count = GetNumElements();
  const unsigned* bins = GetDataPtr();
  plot.XMin = 0;
  // With no bins, count - 1 wraps and converts to -1, and the axis still spans 0 to 1.
  plot.XMax = std::max(static_cast<int>(count - 1), 1);
  plot.YMin = 0;
  plot.YMax = 1;
  for (unsigned i = 0; i < count; ++i) plot.YMax = std::max(plot.YMax, static_cast<double>(bins[i]));
  plot.DrawAnnotations(dc, TruncToInt(width), TruncToInt(height), TruncToInt(orgX), TruncToInt(orgY), "Value", "Count");
  for (unsigned i = 0; i < count; ++i) {
    const int xa = plot.XView(i);
    const int xb = plot.XView(static_cast<double>(i) + 1.0);
    const int y = plot.YView(bins[i]);
    int x = xa;
    // Testing after the stroke gives each bin at least one column, even when xa equals xb.
    do {
      MoveToEx(dc, x, plot.Y0, nullptr);
      LineTo(dc, x, y);
      ++x;
    } while (x < xb);
  }
}

void YBW8HistogramVector::Clear() {
  unsigned* bins = GetDataPtr();
  const unsigned count = GetNumElements();
  for (unsigned i = 0; i < count; ++i) bins[i] = 0;
}

template class YVectorTemplate<YPath>;
template class YVectorTemplate<YBW8Path>;
template class YVectorTemplate<YC24Path>;
template class YVectorTemplate<YPeak>;
