// Length units and values with a unit.
#include "YUnits.h"

#include <cfloat>

// Magnitudes are in metres, and YUnitNone shares the magnitude of the metre, so converting between
// those two leaves a value unchanged.
constinit YMeasurementUnit YUnitNone(1.0f, "None");
constinit YMeasurementUnit YUnit_um(1.0e-6f, "\xC2\xB5m");  // UTF-8 micro sign
constinit YMeasurementUnit YUnit_mm(0.001f, "mm");
constinit YMeasurementUnit YUnit_cm(0.01f, "cm");
constinit YMeasurementUnit YUnit_dm(0.1f, "dm");
constinit YMeasurementUnit YUnit_m(1.0f, "m");
constinit YMeasurementUnit YUnit_dam(10.0f, "Dm");
constinit YMeasurementUnit YUnit_hm(100.0f, "Hm");
constinit YMeasurementUnit YUnit_km(1000.0f, "Km");
constinit YMeasurementUnit YUnit_mil(2.54e-5f, "mil");
constinit YMeasurementUnit YUnit_inch(0.0254f, "inch");
constinit YMeasurementUnit YUnit_foot(0.3048f, "feet");
constinit YMeasurementUnit YUnit_yard(0.9144f, "yard");
constinit YMeasurementUnit YUnit_mile(1609.344f, "mile");

float YMeasurementUnit::ConversionFactorTo(const YMeasurementUnit& target) const {
  if (m_Magnitude == 0.0f) return FLT_MAX;
  // From inch to mm this is 0.0254 / 0.001, about 25.4.
  return m_Magnitude / target.m_Magnitude;
}

YDimensionalValue::YDimensionalValue() : m_pUnit(&YUnitNone), m_Value(1.0f) {}
// The unit is held by pointer and not owned, so it must outlive the value.
YDimensionalValue::YDimensionalValue(float value, YMeasurementUnit* unit) : m_pUnit(unit), m_Value(value) {}
YDimensionalValue::~YDimensionalValue() = default;

// Replaces number and unit together without converting, unlike SetUnit.
void YDimensionalValue::SetValue(float value, YMeasurementUnit* unit) {
  m_Value = value;
  m_pUnit = unit;
}

void YDimensionalValue::SetValue(float value) { m_Value = value; }

// A missing unit (null) has no size to convert by: the value is kept as it is.
void YDimensionalValue::SetUnit(YMeasurementUnit* unit) {
  // Must run before m_pUnit changes, as the factor starts from the old unit: 2 inch set to cm
  // becomes about 5.08.
  if (m_pUnit && unit) m_Value = m_Value * m_pUnit->ConversionFactorTo(*unit);
  m_pUnit = unit;
}

// Converts for the caller only; the stored value and unit stay as they are.
float YDimensionalValue::GetValue(YMeasurementUnit* unit) const {
  if (!m_pUnit || !unit) return m_Value;
  return m_pUnit->ConversionFactorTo(*unit) * m_Value;
}
