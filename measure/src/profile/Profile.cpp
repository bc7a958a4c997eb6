// The measuring engine: the grey profile under a point probe and its
// smoothing; the rest (derivative, search, position and grey step) is the
// worker of the active level, profile/ProfileEngine.h made plain here and
// with SSE2 scans in ProfileSse2.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "YMeasure.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "core/Simd.h"
#include "probe/MeasureState.h"
#include "profile/ProfileEngine.h"

namespace {

using lumarix::core::Clamp;

// The derivative formula of every profile: 1 full, 2 half central difference.
int g_derivativeMode = 1;

// round(v): add 0.5, truncate toward zero, saturated to int.
int RoundHalfUp(double v) { return lumarix::core::TruncToInt(v + 0.5); }

// v / unit, exactly; a unit of one (the usual pixel size) costs no division.
double PerUnit(double v, double unit) { return unit == 1.0 ? v : v / unit; }

}  // namespace

namespace lumarix::measure {

short SmoothProfile(std::int16_t* p, int n, int code) {
  int reach;  // half window
  switch (code) {
    case MEASURE_INTEGRATION_ACROSS_3_PIXELS: reach = 1; break;
    case MEASURE_INTEGRATION_ACROSS_5_PIXELS: reach = 2; break;
    case MEASURE_INTEGRATION_ACROSS_7_PIXELS: reach = 3; break;
    case MEASURE_INTEGRATION_ACROSS_9_PIXELS: reach = 4; break;
    default: return 0;
  }
  if (n < 2 * reach + 1) return 0;
  std::unique_ptr<std::int16_t[]> v(new (std::nothrow) std::int16_t[static_cast<std::size_t>(n)]);
  if (!v) return lumarix::core::Fail(1303, "MeasureProfile");
  std::copy(p, p + n, v.get());
  for (int i = reach; i < n - reach; ++i) {
    const int ends = (p[i - reach] + p[i + reach]) / 2;
    if (reach == 1) {
      v[i] = static_cast<std::int16_t>((p[i] + ends) / 2);
    } else {
      int inner = 0;
      for (int k = -(reach - 1); k <= reach - 1; ++k) inner += p[i + k];
      v[i] = static_cast<std::int16_t>((inner + ends) / (2 * (reach - 1) + 2));
    }
  }
  // Border samples copy their inner neighbour, innermost first.
  for (int k = reach - 1; k >= 0; --k) {
    v[k] = v[k + 1];
    v[n - 1 - k] = v[n - 2 - k];
  }
  std::copy(v.get(), v.get() + n, p);
  return 0;
}

}  // namespace lumarix::measure

namespace {

// The plain worker's passes over quiet samples: none ahead of the scan's
// own loop.
struct PlainSkip {
  static int Below(const std::int16_t*, int i, int, int, int) { return i; }
  static int Above(const std::int16_t*, int i, int, int, int) { return i; }
  static int Inside(const std::int16_t*, int i, int, int, int) { return i; }
};

// The plain worker, its scans inline in one body like the SSE2 one's.
[[gnu::flatten]] short PlainWorker(YMeasure& m, int start, int n, bool half, int& grayStep, float& x, float& y) {
  return YMeasureAccess::MeasureProfileWith<PlainSkip>(m, start, n, half, grayStep, x, y);
}

}  // namespace

void MsrEsope(int flag) { g_derivativeMode = flag != 0 ? 1 : 2; }

short YMeasureAccess::MeasureAlongPointProbe(const Bw8Rows& roi, YMeasure& m, int& grayStep, float& x, float& y,
                                             bool vector) {
  x = m.m_PointPositionX;
  y = m.m_PointPositionY;
  grayStep = 0;
  const bool vertical = m.m_PointToleranceVertically != 0;
  const double pw = m.m_PixelWidth.GetValue(), ph = m.m_PixelHeight.GetValue();
  const int extent = vertical ? roi.height : roi.width;
  const int across = vertical ? roi.width : roi.height;

  int h = std::max(0, RoundHalfUp(PerUnit(m.m_PointHVTolerance, vertical ? ph : pw)));
  h = std::min(h, (extent - 1) / 2);
  const int n = 2 * h + 1;
  if (extent < n) return 0;  // an empty region: nothing to sample
  if (short code = Reserve16(m.m_Profile, n)) return code;
  if (short code = Reserve16(m.m_Derivative, n)) return code;

  const int cx = RoundHalfUp(PerUnit(m.m_PointPositionX, pw)), cy = RoundHalfUp(PerUnit(m.m_PointPositionY, ph));
  const int centreAlong = vertical ? cy : cx, centreAcross = vertical ? cx : cy;
  if (centreAcross < 0 || centreAcross >= across) return 0;
  // The window lies wholly inside the region.
  const int s = Clamp(centreAlong - h, 0, extent - n);

  std::int16_t* p = Data16(m.m_Profile);
  auto pixel = [&](int along, int acr) -> int { return vertical ? roi.Row(along)[acr] : roi.Row(acr)[along]; };
  if (m.m_PointSlope == 0.0f) {
    const int t = m.m_ProjectionThickness;
    if (t == 1) {
      // Unrolled: a probe's profile is one load and one store a sample, and
      // the loop's own count and branch would double what it executes.
#pragma GCC unroll 8
      for (int k = 0; k < n; ++k) p[k] = static_cast<std::int16_t>(pixel(s + k, centreAcross));
    } else {
      // A band of odd width centred across the probe, clipped to the region.
      const int count = std::max(1, t | 1);
      const int first = Clamp(centreAcross - t / 2, 0, across - 1);
      const int last = Clamp(centreAcross - t / 2 + count - 1, 0, across - 1);
      const int inside = last - first + 1;
      for (int k = 0; k < n; ++k) {
        int sum = 0;
        for (int a = first; a <= last; ++a) sum += pixel(s + k, a);
        p[k] = static_cast<std::int16_t>(sum / inside);
      }
    }
  } else {
    // A slanted probe: the across offset runs from -m to +m over the
    // profile, accumulated in floating point and truncated toward zero.
    const double slope = m.m_PointSlope;
    int mAcross, oAlong;
    if (vertical) {
      mAcross = RoundHalfUp(m.m_PointHVTolerance / pw * slope);
      oAlong = RoundHalfUp(m.m_PointHVTolerance / ph);
    } else {
      oAlong = RoundHalfUp(m.m_PointHVTolerance / pw);
      mAcross = RoundHalfUp(m.m_PointHVTolerance / ph * slope);
    }
    const long long lo = static_cast<long long>(centreAcross) - mAcross;
    const long long hi = static_cast<long long>(centreAcross) + mAcross;
    if (lo < 0 || lo >= across || hi < 0 || hi >= across) return 0;
    const float step = oAlong != 0 ? static_cast<float>(mAcross) / static_cast<float>(oAlong) : 0.0f;
    float offset = 0.0f;
    for (int k = 0; k < n; ++k) {
      const int a = Clamp(static_cast<int>(lo) + static_cast<int>(offset), 0, across - 1);
      p[k] = static_cast<std::int16_t>(pixel(s + k, a));
      offset += step;
    }
  }
  return MeasureProfile(m, s, n, grayStep, x, y, vector);
}

short YMeasureAccess::MeasureProfile(YMeasure& m, int start, int n, int& grayStep, float& x, float& y, bool vector) {
  const bool half = g_derivativeMode != 1;
  if (vector) return lumarix::measure::simd_sse2::MeasureProfile(m, start, n, half, grayStep, x, y);
  return PlainWorker(m, start, n, half, grayStep, x, y);
}

bool YMeasureAccess::VectorActive() { return lumarix::core::simd::Active() != lumarix::core::simd::Level::kPlain; }
