// Length units and values with a unit, the process-wide angle unit, the
// search steps of rotation and scale, a running statistics window over the
// last N samples, and the process-wide stopwatch.
#pragma once
#include <cstdint>

// A length unit: a display name and its size in metres. The unit objects
// below are compared by identity (callers keep pointers to them), so they are
// built once at load and never destroyed.
class YMeasurementUnit {
 public:
  // Copies at most 15 characters of name (null gives an empty name).
  constexpr YMeasurementUnit(float magnitude, const char* name) : m_Name{}, m_Magnitude(magnitude) {
    for (int i = 0; name && i < 15 && name[i] != '\0'; ++i) m_Name[i] = name[i];
  }

  char* GetName() { return m_Name; }
  const char* GetName() const { return m_Name; }
  float GetMagnitude() const { return m_Magnitude; }
  // The number to multiply a value in this unit by to express it in target;
  // the largest float when this unit has no size.
  float ConversionFactorTo(const YMeasurementUnit& target) const;

 private:
  char m_Name[16];    // always NUL-terminated
  float m_Magnitude;  // metres
};
static_assert(sizeof(YMeasurementUnit) == 20, "name[16] + float, as callers lay it out");

// Constant-initialised, so they are usable from any other library's static
// initialisers. The micro sign of "µm" is held as UTF-8 (C2 B5 6D): the name
// is only displayed and never written to a file, and UTF-8 is what Linux
// displays expect.
extern YMeasurementUnit YUnitNone;  // "None", converts like the metre
extern YMeasurementUnit YUnit_um;
extern YMeasurementUnit YUnit_mm;
extern YMeasurementUnit YUnit_cm;
extern YMeasurementUnit YUnit_dm;
extern YMeasurementUnit YUnit_m;
extern YMeasurementUnit YUnit_dam;
extern YMeasurementUnit YUnit_hm;
extern YMeasurementUnit YUnit_km;
extern YMeasurementUnit YUnit_mil;
extern YMeasurementUnit YUnit_inch;
extern YMeasurementUnit YUnit_foot;
extern YMeasurementUnit YUnit_yard;
extern YMeasurementUnit YUnit_mile;

// A float value with its unit (not owned). Defaults to 1.0 in YUnitNone.
class YDimensionalValue {
 public:
  YDimensionalValue();
  YDimensionalValue(float value, YMeasurementUnit* unit);
  virtual ~YDimensionalValue();

  void SetValue(float value, YMeasurementUnit* unit);  // no conversion
  void SetValue(float value);
  void SetUnit(YMeasurementUnit* unit);  // converts the value into unit (not from or to null)
  float GetValue() const { return m_Value; }
  YMeasurementUnit* GetUnit() const { return m_pUnit; }
  float GetValue(YMeasurementUnit* unit) const;  // converted; stored value unchanged

 private:
  YMeasurementUnit* m_pUnit;
  float m_Value;
};

// The unit of every angle passed to or returned by the public interfaces.
enum Y_ANGLE_UNITS : std::int32_t {
  Y_ANGLE_UNIT_REVOLUTIONS = 0,
  Y_ANGLE_UNIT_RADIANS = 1,
  Y_ANGLE_UNIT_DEGREES = 2,
  Y_ANGLE_UNIT_GRADES = 3,
};

// Revolutions at load. Out-of-range units: 1011, state unchanged.
void YSetAngleUnit(Y_ANGLE_UNITS unit);
Y_ANGLE_UNITS YGetAngleUnit();
float YFromRadians(float angle);  // radians -> current unit
float YToRadians(float angle);    // current unit -> radians

// Rotation step (in the current angle unit) and relative scale step that move
// an average point of a width x height model by about one pixel, and the
// number of steps covering skewRange and scaleRange. With adjust, the steps
// are spread evenly over the ranges.
void YSkewScaleSteps(int width, int height, float skewRange, unsigned& skewSteps, float& skewStep, float scaleRange,
                     unsigned& scaleSteps, float& scaleStep, int adjust);

// Statistics over the last `capacity` samples (a ring: once full, a new
// sample replaces the oldest).
class YStatistics {
 public:
  explicit YStatistics(unsigned capacity = 0);
  ~YStatistics();
  YStatistics(const YStatistics& other);  // copies the samples
  YStatistics& operator=(const YStatistics& other);

  void Reset(unsigned capacity);  // forgets every sample; 1303 when out of memory
  void NewElement(float sample);
  float Average() const;
  float Deviation() const;  // population standard deviation
  float Minimum() const;
  float Maximum() const;
  unsigned Count() const { return m_Count; }

 private:
  std::uint32_t m_Capacity = 0;
  std::uint32_t m_Count = 0;
  std::uint32_t m_Position = 0;
  float* m_pSamples = nullptr;
};

// One stopwatch for the whole process.
void YStartTiming();
// Time since the last YStartTiming in units of 1/unitsPerSecond seconds,
// truncated (saturated at the int range).
int YStopTiming(int unitsPerSecond);
int YTrueTimingResolution();  // ticks per second of the stopwatch
