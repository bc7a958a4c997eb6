// Point measurement and the sampled fits: sample probes spread along the
// nominal line or circle, one transition each, a least-squares line or an
// iterative circle through the valid ones, outlier rejection.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "YMeasure.h"
#include "core/Frame.h"
#include "probe/MeasureState.h"

namespace {

constexpr double kFitTwoPi = 2.0 * std::numbers::pi;

// Number of sample probes for `length` of outline at `step`; -1 when the
// step is not a positive number, -2 when the count is beyond any buffer.
int SampleCount(double length, double step) {
  if (!(step > 0.0)) return -1;
  const double k = std::trunc(std::fabs(length / step));
  if (!(k < 1 << 24)) return -2;
  return std::max(1, static_cast<int>(k)) + 1;
}

// Sample i's fraction of the outline: the centre of part i of count equal
// parts of [-0.5, 0.5].
double SampleFraction(int i, int count) { return (2.0 * i + 1.0) / (2.0 * count) - 0.5; }

}  // namespace

void YMeasureAccess::StoreOrigin(YMeasure& m, YROIBW8* roi) {
  m.m_RoiOrgX = roi->GetTotalOrgX();
  m.m_RoiOrgY = roi->GetTotalOrgY();
}

void YMeasureAccess::PlaceSampleProbe(YMeasure& m, int i) {
  const int count = std::max(1, static_cast<int>(m.m_PointCount));
  if (m.m_Type == MEASURE_CIRCLE) {
    if (m.m_SectorExcursion >= kFitTwoPi) {
      m.m_SectorExcursion = static_cast<float>(kFitTwoPi);
      m.m_SectorAxe = static_cast<float>(std::numbers::pi);
    }
    const double angle = SampleFraction(i, count) * m.m_SectorExcursion + m.m_SectorAxe;
    const double c = std::cos(angle), s = std::sin(angle);
    m.m_PointPositionX = static_cast<float>(m.m_NominalX + m.m_NominalRadius * c);
    m.m_PointPositionY = static_cast<float>(m.m_NominalY + m.m_NominalRadius * s);
    double h;
    // Every sample probe is scanned from the inside of the circle outward.
    if (std::fabs(s) >= std::fabs(c)) {
      m.m_PointToleranceVertically = 1;
      m.m_InverseTransition = s < 0 ? 1 : 0;
      h = c / s;
    } else {
      m.m_PointToleranceVertically = 0;
      m.m_InverseTransition = c < 0 ? 1 : 0;
      h = s / c;
    }
    m.m_PointSlope = m.m_CircleNormalPoint != 0 ? static_cast<float>(h) : 0.0f;
    m.m_PointHVTolerance = m.m_OutlineTolerance;
    return;
  }
  const float d = static_cast<float>(m.m_BaseSize * SampleFraction(i, count));
  if (m.m_BaseVertically == 0) {
    m.m_PointPositionX = m.m_NominalX + d;
    m.m_PointPositionY = m.m_NominalY + m.m_NominalSlope * d;
    m.m_PointToleranceVertically = 1;
  } else {
    m.m_PointPositionX = m.m_NominalX + m.m_NominalSlope * d;
    m.m_PointPositionY = m.m_NominalY + d;
    m.m_PointToleranceVertically = 0;
  }
  m.m_InverseTransition = 0;
  m.m_PointHVTolerance = m.m_OutlineTolerance;
}

short YMeasureAccess::FitSampledShape(const Bw8Rows& roi, YMeasure& m, const char* trace) {
  const bool circle = m.m_Type == MEASURE_CIRCLE;
  const int count = circle ? SampleCount(double(m.m_NominalRadius) * m.m_SectorExcursion, m.m_SamplingStep)
                           : SampleCount(m.m_BaseSize, m.m_SamplingStep);
  // A sampling step of 0 (or below, or not a number) would ask for endless
  // samples: refused before anything changes.
  if (count == -1) return lumarix::core::Fail(1007, trace);
  if (count < 0) return lumarix::core::Fail(1303, trace);
  if (short code = SizeSamples(m, count)) return lumarix::core::Fail(code, trace);
  m.m_PointCount = count;
  // The engine lists transitions only for point measurements: a fit takes
  // one transition per sample whatever the listing mode says.
  const std::int32_t listing = m.m_AllTransitions;
  m.m_AllTransitions = 0;
  const bool vector = VectorActive();
  for (int i = 0; i < count; ++i) {
    PlaceSampleProbe(m, i);
    int step = 0;
    float x = 0, y = 0;
    if (short code = MeasureAlongPointProbe(roi, m, step, x, y, vector)) {
      m.m_AllTransitions = listing;
      return lumarix::core::Fail(code, trace);
    }
    Samples(m)[i] = {x, y, 0.0f, step >= m.m_TransitionMinGrayStep ? 1 : 0};
  }
  m.m_AllTransitions = listing;

  m.m_MeasuredX = m.m_NominalX;
  m.m_MeasuredY = m.m_NominalY;
  m.m_MeasuredRadius = m.m_NominalRadius;
  m.m_MeasuredSlope = m.m_NominalSlope;
  const int parameters = circle ? 3 : (m.m_FixedSlope ? 1 : 2);
  auto fit = [&] {
    if (circle) FitCircle(m);
    else FitLine(m);
    StdDeviation(m, parameters);
  };
  fit();
  YMeasureSample* samples = Samples(m);
  for (int pass = 0; pass < m.m_FilteringCount; ++pass) {
    const float limit = m.m_FilteringThreshold * m.m_MeasuredStdDeviation;
    for (int i = 0; i < count; ++i)
      if (samples[i].valid && (samples[i].value > limit || samples[i].value < -limit)) samples[i].valid = 0;
    fit();
  }
  return 0;
}

void YMeasureAccess::FitLine(YMeasure& m) {
  YMeasureSample* samples = Samples(m);
  const int count = m.m_PointCount;
  double sx = 0, sy = 0;
  int k = 0;
  for (int i = 0; i < count; ++i)
    if (samples[i].valid) {
      sx += samples[i].x;
      sy += samples[i].y;
      ++k;
    }
  m.m_PointValidCount = k;
  const double mx = k ? sx / k : 0.0, my = k ? sy / k : 0.0;
  m.m_MeasuredX = static_cast<float>(mx);
  m.m_MeasuredY = static_cast<float>(my);
  const bool vertical = m.m_BaseVertically != 0;
  if (!m.m_FixedSlope) {
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < count; ++i)
      if (samples[i].valid) {
        const double dx = samples[i].x - mx, dy = samples[i].y - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
      }
    const double den = vertical ? syy : sxx;
    if (den != 0.0) m.m_MeasuredSlope = static_cast<float>(sxy / den);
  }
  // Residuals along the sample probes, not across the line.
  const double slope = m.m_MeasuredSlope;
  for (int i = 0; i < count; ++i)
    if (samples[i].valid) {
      const double r = vertical ? samples[i].x - (mx + slope * (samples[i].y - my))
                                : samples[i].y - (my + slope * (samples[i].x - mx));
      samples[i].value = static_cast<float>(r);
    }
}

void YMeasureAccess::StdDeviation(YMeasure& m, int parameters) {
  const YMeasureSample* samples = Samples(m);
  double s = 0;
  int k = 0;
  for (int i = 0; i < m.m_PointCount; ++i)
    if (samples[i].valid) {
      s += double(samples[i].value) * samples[i].value;
      ++k;
    }
  m.m_PointValidCount = k;
  m.m_MeasuredStdDeviation = k > parameters ? static_cast<float>(std::sqrt(s / (k - parameters))) : 0.0f;
}

void YMeasureAccess::MeasurePoint(const Bw8Rows& roi, YMeasure& m) {
  int step = 0;
  // The caller's frame reports an allocation failure of the engine.
  if (MeasureAlongPointProbe(roi, m, step, m.m_MeasuredX, m.m_MeasuredY, VectorActive()) == 0)
    m.m_MeasuredGrayStep = step;
}

namespace {

// The probe and region every measurement needs: a probe, and a region with
// pixel memory.
bool Usable(lumarix::core::OpFrame& op, YROIBW8* roi, YMeasure* probe) {
  return op.Check(probe != nullptr, 1011) && op.HasMemory(roi);
}

}  // namespace

short MsrFindPointAlongLine(YROIBW8* roi, YMeasure* probe) {
  lumarix::core::OpFrame op("MsrFindPointAlongLine");
  if (!Usable(op, roi, probe)) return YShortCode(YGetError());
  YMeasureAccess::StoreOrigin(*probe, roi);
  if (probe->GetAllTransitions()) probe->SetPointCount(0), probe->SetPointValidCount(0);
  YMeasureAccess::MeasurePoint(lumarix::core::RowsOf(roi), *probe);
  if (!op.Passed()) return YShortCode(YGetError());
  return 0;
}

namespace {

// The two fits: the region's origin and the probe's type, then the driver.
short Fit(YROIBW8* roi, YMeasure* probe, int type, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!Usable(op, roi, probe)) return YShortCode(YGetError());
  YMeasureAccess::StoreOrigin(*probe, roi);
  probe->SetType(type);
  if (YMeasureAccess::FitSampledShape(lumarix::core::RowsOf(roi), *probe, trace)) return YShortCode(YGetError());
  return 0;
}

}  // namespace

short MsrFitLine(YROIBW8* roi, YMeasure* probe) { return Fit(roi, probe, MEASURE_LINE, "MsrFitLine"); }
short MsrFitCircle(YROIBW8* roi, YMeasure* probe) { return Fit(roi, probe, MEASURE_CIRCLE, "MsrFitCircle"); }
