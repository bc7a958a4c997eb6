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
// count an unsigned can hold (a negative or non-finite range).
bool StepCount(float range, float step, unsigned& count) {
  const float n = std::trunc(range / step + 0.5f) + 1.0f;
  if (!(n >= 1.0f && n <= 4294967040.0f)) return false;
  count = static_cast<unsigned>(n);
  return true;
}

}  // namespace

void YSkewScaleSteps(int width, int height, float skewRange, unsigned& skewSteps, float& skewStep,
                     float scaleRange, unsigned& scaleSteps, float& scaleStep, int adjust) {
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
  // Spreading the steps over the range needs two steps at least; a single
  // step keeps the step of one pixel.
  if (adjust) {
    if (nSkew > 1) newSkewStep = rangeRadians / static_cast<float>(nSkew - 1);
    if (nScale > 1) newScaleStep = scaleRange / static_cast<float>(nScale - 1);
  }
  skewSteps = nSkew;
  skewStep = YFromRadians(newSkewStep);
  scaleSteps = nScale;
  scaleStep = newScaleStep;
}
