// The process-wide angle unit and the search steps of rotation and scale.
#include <cmath>

#include "YError.h"
#include "YUnits.h"
#include "core/Frame.h"

namespace {

constexpr float kFactorFromRadians[4] = {0.15915494f, 1.0f, 57.295776f, 63.661976f};

// Revolutions at load; constant-initialised so that other libraries'
// static initialisers already see it.
constinit Y_ANGLE_UNITS gAngleUnit = Y_ANGLE_UNIT_REVOLUTIONS;
constinit float gFromRadians = kFactorFromRadians[0];
constinit float gToRadians = 1.0f / kFactorFromRadians[0];

}  // namespace

void YSetAngleUnit(Y_ANGLE_UNITS unit) {
  if (unit < Y_ANGLE_UNIT_REVOLUTIONS || unit > Y_ANGLE_UNIT_GRADES) {
    lumarix::core::Fail(1011, "YSetAngleUnit");
    return;
  }
  gAngleUnit = unit;
  gFromRadians = kFactorFromRadians[unit];
  gToRadians = 1.0f / gFromRadians;
}

Y_ANGLE_UNITS YGetAngleUnit() { return gAngleUnit; }
float YFromRadians(float angle) { return angle * gFromRadians; }
float YToRadians(float angle) { return angle * gToRadians; }

namespace {

// trunc(range / step + 0.5) + 1 as a count, or false when it is not a
// count an unsigned can hold (a non-finite range, or a negative one of two
// and a half steps or more). A smaller negative range gives 0 steps.
bool StepCount(float range, float step, unsigned& count) {
  const float n = std::trunc(range / step + 0.5f) + 1.0f;
  if (!(n >= 0.0f && n <= 4294967040.0f)) return false;
  count = static_cast<unsigned>(n);
  return true;
}

// range / (count - 1) with the count taken as signed (0 steps give -range);
// one step keeps `step`.
float Spread(float range, unsigned count, float step) {
  if (count == 1) return step;
  if (count == 0) return -range;
  return range / static_cast<float>(count - 1);
}

}  // namespace

void YSkewScaleSteps(int width, int height, float skewRange, unsigned& skewSteps, float& skewStep, float scaleRange,
                     unsigned& scaleSteps, float& scaleStep, int adjust) {
  // A model without area has no mean radius; nothing is returned.
  if (width <= 0 || height <= 0) {
    lumarix::core::Fail(1011, "YSkewScaleSteps");
    return;
  }
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float d = std::sqrt(w * w + h * h);
  // Mean distance of the rectangle's points from its centre.
  const float r = d / 6.0f + w * w / (12.0f * h) * std::log((h + d) / w) + h * h / (12.0f * w) * std::log((w + d) / h);
  const float step = 1.0f / r;
  const float rangeRadians = YToRadians(skewRange);
  unsigned nSkew = 0, nScale = 0;
  if (!StepCount(rangeRadians, step, nSkew) || !StepCount(scaleRange, step, nScale)) {
    lumarix::core::Fail(1011, "YSkewScaleSteps");
    return;
  }
  float newSkewStep = step;
  float newScaleStep = step;
  // Spreading the steps over the range: range / (steps - 1). A single step
  // keeps the step of one pixel instead of dividing by zero.
  if (adjust) {
    newSkewStep = Spread(rangeRadians, nSkew, step);
    newScaleStep = Spread(scaleRange, nScale, step);
  }
  skewSteps = nSkew;
  skewStep = YFromRadians(newSkewStep);
  scaleSteps = nScale;
  scaleStep = newScaleStep;
}
