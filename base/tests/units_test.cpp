/*
 * Checks angle units, measurement units, dimensional values, skew and scale step counts, a sample
 * window and the timer. Angle conversions and the skew range depend on one process-wide angle
 * unit, so tests that change it hold a guard that restores it on exit. The error code is global as
 * well: tests clear it before a call or plant 1234 to show that calls leave it alone. Refusals are
 * seen through that code and the message boxes TraceCapture collects.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "Orva.h"
#include "TraceCapture.h"

namespace {

constexpr float kPi = 3.14159265f;

// Tests that change the angle unit put the load-time unit back.
struct AngleUnitGuard {
  // Runs on leaving the test, also when an ASSERT returns early, so later tests that rely on
  // revolutions are unaffected.
  ~AngleUnitGuard() { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
};

}  // namespace

// Must stay the first test of this file: it sees the load-time state.
TEST(AngleUnit, RevolutionsAtLoad) {
  EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_REVOLUTIONS);
  EXPECT_FLOAT_EQ(YFromRadians(kPi), 0.5f);
  EXPECT_FLOAT_EQ(YToRadians(1.0f), 6.2831855f);
}

TEST(AngleUnit, ConversionsPerUnit) {
  AngleUnitGuard guard;
  // halfTurn is both the expected result for pi radians and the input for the way back, so one row
  // covers both directions.
  struct Case {
    Y_ANGLE_UNITS unit;
    float halfTurn;  // pi radians in the unit
  } cases[] = {
      {Y_ANGLE_UNIT_REVOLUTIONS, 0.5f},
      {Y_ANGLE_UNIT_RADIANS, kPi},
      {Y_ANGLE_UNIT_DEGREES, 180.0f},
      {Y_ANGLE_UNIT_GRADES, 200.0f},
  };
  for (const auto& c : cases) {
    YOk();
    YSetAngleUnit(c.unit);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(YGetAngleUnit(), c.unit);
    EXPECT_NEAR(YFromRadians(kPi), c.halfTurn, c.halfTurn * 1e-6f) << c.unit;
    EXPECT_NEAR(YToRadians(c.halfTurn), kPi, 1e-5f) << c.unit;
  }
}

TEST(AngleUnit, OutOfRangeLeavesStateAlone) {
  AngleUnitGuard guard;
  TraceCapture trace;
  // Not the load-time unit, so that a refused call falling back to revolutions would show.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  for (int bad : {4, -1, 1000}) {
    YOk();
    YSetAngleUnit(static_cast<Y_ANGLE_UNITS>(bad));
    EXPECT_EQ(YGetError(), 1011) << bad;
    EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_DEGREES);
    EXPECT_NEAR(YFromRadians(kPi), 180.0f, 1e-4f);
    EXPECT_NEAR(YToRadians(180.0f), kPi, 1e-5f);
  }
  ASSERT_EQ(trace.boxes.size(), 3u);
  EXPECT_EQ(trace.boxes[0], "Function: YSetAngleUnit\nParameter 1 out of range - See Reference Manual");
}

TEST(MeasurementUnit, TableOfUnitObjects) {
  // Magnitudes are in metres, with None at 1 like the metre itself. The micro sign takes two bytes
  // in UTF-8, so that name is three bytes long.
  struct Case {
    const YMeasurementUnit* unit;
    const char* name;
    float magnitude;
  } cases[] = {
      {&YUnitNone, "None", 1.0f},     {&YUnit_um, "\xC2\xB5m", 1.0e-6f}, {&YUnit_mm, "mm", 0.001f},
      {&YUnit_cm, "cm", 0.01f},       {&YUnit_dm, "dm", 0.1f},           {&YUnit_m, "m", 1.0f},
      {&YUnit_dam, "Dm", 10.0f},      {&YUnit_hm, "Hm", 100.0f},         {&YUnit_km, "Km", 1000.0f},
      {&YUnit_mil, "mil", 2.54e-5f},  {&YUnit_inch, "inch", 0.0254f},    {&YUnit_foot, "feet", 0.3048f},
      {&YUnit_yard, "yard", 0.9144f}, {&YUnit_mile, "mile", 1609.344f},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.unit->GetName(), c.name);
    EXPECT_EQ(c.unit->GetMagnitude(), c.magnitude) << c.name;
  }
  // Twenty bytes are what a 4-byte float and a 16-byte name need, the latter being 15 characters
  // and the terminator.
  static_assert(sizeof(YMeasurementUnit) == 20);
}

TEST(MeasurementUnit, NameIsCutTo15Characters) {
  char longName[] = "abcdefghijklmnopqrstuvwxyz";
  YMeasurementUnit u(2.0f, longName);
  EXPECT_STREQ(u.GetName(), "abcdefghijklmno");
  EXPECT_EQ(std::strlen(u.GetName()), 15u);
}

TEST(MeasurementUnit, ConversionFactors) {
  // The factor is the magnitude of the source over that of the target: inch to mm is 0.0254 /
  // 0.001 = 25.4. A source of magnitude 0 gives FLT_MAX instead, also when the target is 0 and the
  // quotient would be undefined.
  YMeasurementUnit zero(0.0f, "zero");
  struct Case {
    const YMeasurementUnit* from;
    const YMeasurementUnit* to;
    float factor;
  } cases[] = {
      {&YUnit_mm, &YUnit_um, 1000.0f}, {&YUnit_inch, &YUnit_mm, 25.4f},
      {&YUnitNone, &YUnit_m, 1.0f},    {&YUnit_mile, &YUnit_km, 1.609344f},
      {&YUnit_um, &YUnit_mm, 0.001f},  {&zero, &YUnit_mm, FLT_MAX},
      {&zero, &zero, FLT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.from->ConversionFactorTo(*c.to), c.factor, c.factor * 1e-6f)
        << c.from->GetName() << "->" << c.to->GetName();
  // Compared exactly here, because the relative tolerance above is about 3.4e32 at FLT_MAX.
  EXPECT_EQ(zero.ConversionFactorTo(YUnit_km), 3.4028235e38f);
}

TEST(DimensionalValue, DefaultsSetAndConvert) {
  YSetError(1234);  // none of these touches the error code
  YDimensionalValue v;
  EXPECT_EQ(v.GetValue(), 1.0f);
  EXPECT_EQ(v.GetUnit(), &YUnitNone);
  // Changing the unit converts the number: 1 without a unit counts as 1 m and becomes 1000 mm.
  v.SetUnit(&YUnit_mm);
  EXPECT_NEAR(v.GetValue(), 1000.0f, 1e-3f);
  EXPECT_EQ(v.GetUnit(), &YUnit_mm);

  YDimensionalValue w(2.5f, &YUnit_mm);
  EXPECT_NEAR(w.GetValue(&YUnit_um), 2500.0f, 1e-2f);
  EXPECT_EQ(w.GetValue(), 2.5f) << "reading in another unit keeps the stored value";
  w.SetValue(4.0f);
  EXPECT_EQ(w.GetUnit(), &YUnit_mm);
  w.SetValue(3.0f, &YUnit_inch);
  EXPECT_EQ(w.GetValue(), 3.0f) << "no conversion";
  EXPECT_EQ(w.GetUnit(), &YUnit_inch);
  EXPECT_EQ(YGetError(), 1234);

  YDimensionalValue none(5.0f, nullptr);  // no unit: nothing to convert by
  EXPECT_EQ(none.GetValue(&YUnit_mm), 5.0f);
  none.SetUnit(&YUnit_mm);
  EXPECT_EQ(none.GetValue(), 5.0f);
  // A null target means no conversion either, even though the value now has a unit.
  EXPECT_EQ(none.GetValue(nullptr), 5.0f);
}

TEST(SkewScaleSteps, ExamplesInRadians) {
  AngleUnitGuard guard;
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  // The one-pixel step is 1 / mean radius, and the count is trunc(range / step + 0.5) + 1: 0.5 /
  // 0.026138 + 0.5 = 19.6 gives 20, and 0.2 / 0.026138 + 0.5 = 8.15 gives 9. With adjust set, the
  // step becomes range / (count - 1), so that the steps span the range exactly.
  struct Case {
    int w, h;
    float skewRange, scaleRange;
    int adjust;
    unsigned skewSteps, scaleSteps;
    float skewStep, scaleStep;
  } cases[] = {
      // 100 x 100: mean radius 38.26, one-pixel step 0.02614.
      {100, 100, 0.5f, 0.2f, 0, 20, 9, 0.026138f, 0.026138f},
      {100, 100, 0.5f, 0.2f, 1, 20, 9, 0.5f / 19, 0.2f / 8},
      // Ranges shorter than half a step give one step; adjusting keeps the
      // one-pixel step instead of dividing by zero.
      {100, 100, 0.0f, 0.01f, 1, 1, 1, 0.026138f, 0.026138f},
      {1, 1, 0.0f, 0.0f, 1, 1, 1, 1.0f / 0.382598f, 1.0f / 0.382598f},
      // A small negative range: trunc(-1.913 + 0.5) + 1 = 0 steps; spread
      // over the range, the step is -0.05 / (0 - 1).
      {100, 100, -0.05f, 0.2f, 0, 0, 9, 0.026138f, 0.026138f},
      {100, 100, -0.05f, -0.05f, 1, 0, 0, 0.05f, 0.05f},
  };
  for (const auto& c : cases) {
    YOk();
    unsigned skewSteps = 0, scaleSteps = 0;
    float skewStep = 0, scaleStep = 0;
    YSkewScaleSteps(c.w, c.h, c.skewRange, skewSteps, skewStep, c.scaleRange, scaleSteps, scaleStep, c.adjust);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(skewSteps, c.skewSteps) << c.w << "x" << c.h << " adjust " << c.adjust;
    EXPECT_EQ(scaleSteps, c.scaleSteps);
    EXPECT_NEAR(skewStep, c.skewStep, c.skewStep * 1e-4f);
    EXPECT_NEAR(scaleStep, c.scaleStep, c.scaleStep * 1e-4f);
  }
}

TEST(SkewScaleSteps, SkewInTheCurrentAngleUnit) {
  AngleUnitGuard guard;
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  unsigned skewSteps = 0, scaleSteps = 0;
  float skewStep = 0, scaleStep = 0;
  // 0.5 rad = 28.6479 degrees: the same 20 steps, the step in degrees.
  YSkewScaleSteps(100, 100, 28.647890f, skewSteps, skewStep, 0.2f, scaleSteps, scaleStep, 0);
  EXPECT_EQ(skewSteps, 20u);
  EXPECT_NEAR(skewStep, 0.026138f * 57.295776f, 1e-4f);
  EXPECT_NEAR(scaleStep, 0.026138f, 1e-5f) << "the scale step is a ratio";
}

TEST(SkewScaleSteps, RefusesModelsWithoutAreaAndImpossibleRanges) {
  TraceCapture trace;
  // -0.07 is the near miss beside the accepted -0.05: trunc(-2.68 + 0.5) + 1 = -1 step, while -1.0
  // gives -36. NAN and INFINITY have no step count at all.
  struct Case {
    int w, h;
    float skewRange, scaleRange;
  } cases[] = {
      {0, 100, 0.5f, 0.1f},
      {100, 0, 0.5f, 0.1f},
      {-5, 10, 0.5f, 0.1f},
      // Step counts below zero, which the unsigned outputs cannot hold.
      {100, 100, -1.0f, 0.1f},
      {100, 100, -0.07f, 0.1f},
      {100, 100, 0.1f, -0.07f},
      {100, 100, 0.1f, NAN},
      {100, 100, INFINITY, 0.1f},
  };
  for (const auto& c : cases) {
    YOk();
    // Sentinels: a refused call has to return before it writes an output.
    unsigned skewSteps = 77, scaleSteps = 77;
    float skewStep = 7, scaleStep = 7;
    YSkewScaleSteps(c.w, c.h, c.skewRange, skewSteps, skewStep, c.scaleRange, scaleSteps, scaleStep, 1);
    EXPECT_EQ(YGetError(), 1011) << c.w << "x" << c.h << " " << c.skewRange << " " << c.scaleRange;
    EXPECT_EQ(skewSteps, 77u) << "outputs untouched";
    EXPECT_EQ(scaleStep, 7.0f);
  }
  ASSERT_FALSE(trace.boxes.empty());
  EXPECT_EQ(trace.boxes[0], "Function: YSkewScaleSteps\nParameter 1 out of range - See Reference Manual");
}

TEST(Statistics, RingKeepsTheLastSamples) {
  YSetError(1234);
  // The window holds three samples, so the fourth overwrites the oldest, 1. The average is (4 + 2
  // + 3) / 3 = 3, and the squared distances 1, 1 and 0 are divided by 3.
  YStatistics s(3);
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) s.NewElement(x);  // holds 4, 2, 3
  EXPECT_EQ(s.Count(), 3u);
  EXPECT_FLOAT_EQ(s.Average(), 3.0f);
  EXPECT_FLOAT_EQ(s.Minimum(), 2.0f);
  EXPECT_FLOAT_EQ(s.Maximum(), 4.0f);
  EXPECT_FLOAT_EQ(s.Deviation(), std::sqrt(2.0f / 3.0f));
  EXPECT_EQ(YGetError(), 1234);

  YStatistics copy(s);
  // Empties s after the copy was made; shared storage would spoil the average of the copy.
  s.Reset(2);
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_FLOAT_EQ(copy.Average(), 3.0f) << "a copy has its own samples";
  // The write position is copied too: had another sample been replaced, the minimum would still be
  // 2.
  copy.NewElement(10.0f);  // replaces 2: holds 4, 10, 3
  EXPECT_FLOAT_EQ(copy.Minimum(), 3.0f);
}

TEST(Statistics, EmptyAndSmallWindows) {
  struct Case {
    unsigned capacity;
    std::initializer_list<float> samples;
    unsigned count;
    float average, deviation, minimum, maximum;
  } cases[] = {
      {0, {5.0f, 6.0f}, 0, 0, 0, 0, 0},  // a window of 0 ignores samples
      {4, {}, 0, 0, 0, 0, 0},
      {4, {-2.5f}, 1, -2.5f, 0, -2.5f, -2.5f},  // one sample: deviation 0
      {1, {1.0f, 9.0f}, 1, 9.0f, 0, 9.0f, 9.0f},
      {4, {1.0f, 3.0f}, 2, 2.0f, 1.0f, 1.0f, 3.0f},  // divided by count, not count - 1
  };
  for (const auto& c : cases) {
    YStatistics s(c.capacity);
    for (float x : c.samples) s.NewElement(x);
    EXPECT_EQ(s.Count(), c.count) << c.capacity;
    // With no samples these four results are 0 rather than a division by the zero count.
    EXPECT_FLOAT_EQ(s.Average(), c.average);
    EXPECT_FLOAT_EQ(s.Deviation(), c.deviation);
    EXPECT_FLOAT_EQ(s.Minimum(), c.minimum);
    EXPECT_FLOAT_EQ(s.Maximum(), c.maximum);
  }
}

TEST(Timing, StopsMeasureFromTheSameStart) {
  EXPECT_EQ(YTrueTimingResolution(), 1000000000);
  YStartTiming();
  // The argument is the number of units per second, so these are microseconds; 0 units per second
  // gives 0.
  const int a = YStopTiming(1000000);
  const int b = YStopTiming(1000000);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a) << "the start is not reset by a stop";
  EXPECT_EQ(YStopTiming(0), 0);
}

TEST(Timing, LongMeasurementsInFineUnitsSaturate) {
  YStartTiming();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // More than a second in units of 1/INT_MAX s leaves the int range.
  EXPECT_EQ(YStopTiming(INT_MAX), INT_MAX);
  // A negative unit count turns the sign: about -1.1 x 2^31 lies below the int range and is held
  // at INT_MIN.
  EXPECT_EQ(YStopTiming(INT_MIN), INT_MIN);
  EXPECT_GE(YStopTiming(1000), 1000);
}
