// What the gauges share when they sample: sensor coordinates to pixels, and
// one sample probe's transition taken back into the gauge's frame.
#pragma once
#include <cmath>
#include <vector>

#include "YGauge.h"

namespace lumarix::shapes {

// The pixel holding a sensor coordinate, limited to +-2^30 (not a number
// gives the lower limit), so no conversion can overflow.
inline int Floor(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f > -1073741824.0)) return -1073741824;
  if (!(f < 1073741824.0)) return 1073741824;
  return static_cast<int>(f);
}

// Detects `tr` along the probe org-end (coordinates of `frame`); a valid
// transition is stored in `sample` in the same coordinates. True when valid.
inline bool DetectSample(YROI<unsigned char>* roi, YShape* frame, YTransition& tr, const YPoint& org, const YPoint& end,
                         YSampledPoint& sample) {
  tr.GetToleranceSegment().Set(org, end);
  const YPoint a = frame->LocalToSensor(org), b = frame->LocalToSensor(end);
  tr.Detect(roi, Floor(a.x), Floor(a.y), Floor(b.x), Floor(b.y));
  if (!tr.GetValid()) return false;
  sample.point = frame->SensorToLocal(tr.GetMeasuredPoint());
  sample.valid = 1;
  return true;
}

// Samples the four edges of a rectangle or wedge gauge in turn into
// `samples` (edge 0 first): `count(edge)` probes along each edge, probe i
// from `segment(edge, i, n, org, end)`, detected with that edge's
// transition. Returns how many were found.
template <class Count, class Segment>
unsigned DetectFourEdges(YROI<unsigned char>* roi, YShape* frame, YTransition* transitions,
                         std::vector<YSampledPoint>& samples, Count count, Segment segment) {
  unsigned valid = 0, k = 0;
  for (int edge = 0; edge < 4; ++edge) {
    const unsigned n = count(edge);
    for (unsigned i = 0; i < n; ++i, ++k) {
      YPoint org, end;
      segment(edge, i, n, org, end);
      if (DetectSample(roi, frame, transitions[edge], org, end, samples[k])) ++valid;
    }
  }
  return valid;
}

}  // namespace lumarix::shapes
