// The probe: defaults, accessors with side effects and the pixel-size change.
#include <cmath>
#include <numbers>

#include "core/Frame.h"
#include "probe/MeasureState.h"

namespace {

// Keeps a probe's settings consistent and reads its results back. Setters turn user angles into
// radians, or into an orientation flag plus a slope, and the getters reverse that. Changing the
// pixel size rescales the geometry of the current probe type. Result getters take the
// single-result fields unless m_AllTransitions is set, when they index the sample buffer that the
// engine and the fits share.
constexpr float kMeasurePi = std::numbers::pi_v<float>;
constexpr float kMeasureTwoPi = 2.0f * std::numbers::pi_v<float>;

}  // namespace

short YMeasureAccess::Reserve16(YVector& v, int n) {
  // The allocated size is in bytes, and each 16-bit sample takes two.
  if (v.GetAllocatedSize() >= 2 * n) return 0;
  return v.SetStructure(4, 1, n, YVector::kSigned);
}

short YMeasureAccess::SizeSamples(YMeasure& m, int count) {
  // A record fills four 32-bit elements (x, y, value, valid), hence 4 * count.
  return m.m_Samples.SetStructure(8, 1, 4 * count, YVector::kFloat);
}

short YMeasureAccess::GrowSamples(YMeasure& m, int count) {
  const int room = SampleRoom(m);
  if (room >= count) return 0;
  // At least doubling the room keeps reallocations rare when records are added one by one: with
  // room for 96, asking for 97 gives 192, while asking for 300 gives 300.
  const int wanted = count > 2 * room ? count : 2 * room;
  return m.m_Samples.Reallocate(wanted * int(sizeof(YMeasureSample)));
}

// The three angles are what PlaceSectorAngles gives for a full turn about pi. The pixel sides
// start at 1 because SetPixelDimensions divides by the old ones.
YMeasure::YMeasure()
    : m_SectorAngles{kMeasurePi / 3.0f, kMeasurePi, 5.0f * kMeasurePi / 3.0f},
      m_SectorAxe(kMeasurePi),
      m_SectorExcursion(kMeasureTwoPi) {
  m_Profile.SetStructure(4, 1, 1024, YVector::kSigned);
  m_Derivative.SetStructure(4, 1, 1024, YVector::kSigned);
  m_Samples.SetStructure(8, 3, 128, YVector::kFloat);  // 96 sample records
  m_PixelWidth.SetValue(1.0f, &YUnitNone);
  m_PixelHeight.SetValue(1.0f, &YUnitNone);
  YOk();
}

YMeasure::~YMeasure() = default;

void YMeasure::SetTransitionNumber(int v) {
  // -1 asks for every transition to be listed; another value selects one transition and leaves
  // m_TransitionChoice as it is.
  if (v == -1) {
    m_AllTransitions = 1;
    m_TransitionNumber = 0;
    m_TransitionChoice = MEASURE_FROM_BEGIN;
  } else {
    m_AllTransitions = 0;
    m_TransitionNumber = v;
  }
}

float YMeasure::GetSectorAxe() const { return YFromRadians(m_SectorAxe); }
float YMeasure::GetSectorExcursion() const { return YFromRadians(m_SectorExcursion); }

static void PlaceSectorAngles(float axe, float excursion, float* angles) {
  angles[1] = axe;
  // On a full turn, ends at half the excursion would fall on the same point, so the three angles
  // are spread a third of a turn apart.
  if (excursion >= kMeasureTwoPi) {
    angles[0] = axe - kMeasureTwoPi / 3.0f;
    angles[2] = axe + kMeasureTwoPi / 3.0f;
  } else {
    angles[0] = axe - excursion / 2.0f;
    angles[2] = axe + excursion / 2.0f;
  }
}

void YMeasure::SetSectorAxe(float angle) {
  m_SectorAxe = YToRadians(angle);
  PlaceSectorAngles(m_SectorAxe, m_SectorExcursion, m_SectorAngles);
}

void YMeasure::SetSectorExcursion(float angle) {
  m_SectorExcursion = YToRadians(angle);
  // A full-turn circle fit sets m_SectorAxe to pi without touching the angles, so the middle angle
  // can differ from the axis; it is kept here.
  const float middle = m_SectorAngles[1];
  PlaceSectorAngles(m_SectorAxe, m_SectorExcursion, m_SectorAngles);
  m_SectorAngles[1] = middle;
}

// An angle rounded to the nearest quarter turn tells the orientation; the
// slope is taken against the axis of that orientation.
static void AngleToSlope(float angle, std::int32_t& vertical, float& slope) {
  const float t = YToRadians(angle);
  // 100 degrees is 1.11 quarter turns, so q is 1: vertical, with slope 1/tan = -0.18. An odd q
  // means vertical; fabs makes -1 count as odd too, since fmod keeps the sign.
  const double q = std::floor(t / kMeasureTwoPi * 4.0 + 0.5);
  vertical = std::fmod(std::fabs(q), 2.0) == 1.0 ? 1 : 0;
  slope = vertical ? 1.0f / std::tan(t) : std::tan(t);
}

// Half turns are lost on the way back: 180 degrees is stored as slope 0 and reads as 0, while 100
// degrees returns as 90 + 10.
static float SlopeToAngle(std::int32_t vertical, float slope) {
  float a = std::atan(slope);
  if (vertical) a = kMeasurePi / 2.0f - a;
  return YFromRadians(a);
}

void YMeasure::SetBaseAngle(float angle) { AngleToSlope(angle, m_BaseVertically, m_NominalSlope); }
float YMeasure::GetBaseAngle() const { return SlopeToAngle(m_BaseVertically, m_NominalSlope); }
void YMeasure::SetPointAngle(float angle) { AngleToSlope(angle, m_PointToleranceVertically, m_PointSlope); }
float YMeasure::GetPointAngle() const { return SlopeToAngle(m_PointToleranceVertically, m_PointSlope); }
// FitLine computes the slope against m_BaseVertically, so that flag must not change between the
// fit and this call.
float YMeasure::GetMeasuredAngle() const { return SlopeToAngle(m_BaseVertically, m_MeasuredSlope); }

void YMeasure::SetPixelDimensions(float width, float height, YMeasurementUnit* unit) {
  lumarix::core::OpFrame op("YMeasure::SetPixelDimensions");
  // A zero side is refused before any change, as it would become a divisor at the next call.
  if (!op.Check(width != 0.0f && height != 0.0f, 1409)) return;
  // Each geometric field with the pixel side it is measured along.
  struct Field {
    float* value;
    bool alongY;
  };
  // Five is the most that a case below fills.
  Field fields[5];
  int count = 0;
  const bool pointVertical = m_PointToleranceVertically != 0;
  const bool baseVertical = m_BaseVertically != 0;
  switch (m_Type) {
    case MEASURE_POINT:
      fields[count++] = {&m_PointPositionX, false};
      fields[count++] = {&m_PointPositionY, true};
      fields[count++] = {&m_PointHVTolerance, pointVertical};
      break;
    case MEASURE_LINE:
      fields[count++] = {&m_NominalX, false};
      fields[count++] = {&m_NominalY, true};
      // The base runs along the line and the tolerance across it, so they take opposite pixel
      // sides.
      fields[count++] = {&m_BaseSize, baseVertical};
      fields[count++] = {&m_OutlineTolerance, !baseVertical};
      fields[count++] = {&m_SamplingStep, false};
      break;
    case MEASURE_CIRCLE:
      fields[count++] = {&m_NominalX, false};
      fields[count++] = {&m_NominalY, true};
      fields[count++] = {&m_NominalRadius, false};
      fields[count++] = {&m_OutlineTolerance, !baseVertical};
      fields[count++] = {&m_SamplingStep, false};
      break;
    default: break;
  }
  const float oldW = m_PixelWidth.GetValue(), oldH = m_PixelHeight.GetValue();
  // Values go back to pixels with the old sides, then to the new unit: 10 at width 0.5 is 20
  // pixels, which at width 2 becomes 40.
  for (int i = 0; i < count; ++i) *fields[i].value /= fields[i].alongY ? oldH : oldW;
  m_PixelWidth.SetValue(width, unit);
  m_PixelHeight.SetValue(height, unit);
  for (int i = 0; i < count; ++i) *fields[i].value *= fields[i].alongY ? height : width;
}

void YMeasure::GetPixelDimensions(float& width, float& height, YMeasurementUnit*& unit) const {
  width = m_PixelWidth.GetValue();
  height = m_PixelHeight.GetValue();
  unit = m_PixelWidth.GetUnit();
}

int YMeasure::GetPointCount() const { return (m_Type != MEASURE_POINT || m_AllTransitions) ? m_PointCount : 1; }

int YMeasure::GetPointValidCount() const {
  if (m_Type != MEASURE_POINT || m_AllTransitions) return m_PointValidCount;
  return GetValidPoint(0) ? 1 : 0;
}

// A listed record by index, or null after raising 1011 with `trace`.
static const YMeasureSample* Listed(const YMeasure& m, int count, unsigned index, const char* trace) {
  // The index must lie within both the count and the allocated room, since the count is kept apart
  // from the buffer.
  if (index >= unsigned(count) || index >= unsigned(YMeasureAccess::SampleRoom(m))) {
    lumarix::core::Fail(1011, trace);
    return nullptr;
  }
  return YMeasureAccess::Samples(m) + index;
}

int YMeasure::GetValidPoint(unsigned index) const {
  // Without listing, the index is ignored and the grey step meets the same threshold the fits
  // apply to samples.
  if (!m_AllTransitions) return m_MeasuredGrayStep >= m_TransitionMinGrayStep ? 1 : 0;
  const YMeasureSample* s = Listed(*this, m_PointCount, index, "YMeasure::GetValid");
  return s ? s->valid : 0;
}

float YMeasure::GetMeasuredX(unsigned index) const {
  if (!m_AllTransitions) return m_MeasuredX;
  const YMeasureSample* s = Listed(*this, m_PointCount, index, "YMeasure::GetMeasuredX");
  // A bad index raises the error and still returns the nominal position.
  return s ? s->x : m_NominalX;
}

float YMeasure::GetMeasuredY(unsigned index) const {
  if (!m_AllTransitions) return m_MeasuredY;
  const YMeasureSample* s = Listed(*this, m_PointCount, index, "YMeasure::GetMeasuredY");
  return s ? s->y : m_NominalY;
}

float YMeasure::GetRelativePosition(unsigned index) const {
  if (!m_AllTransitions) return m_RelativePosition;
  const YMeasureSample* s = Listed(*this, m_PointCount, index, "YMeasure::GetRelativePosition");
  // After a fit, this record field holds the sample's residual from the fitted line or circle.
  return s ? s->value : 0.0f;
}
