// The measurement controls: one probe each, published as a point, line or
// circle gauge. They share one implementation and differ in the members
// they publish and in the measurement they run.
#pragma once
#include "YMeasure.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class MeasureControl : public Control {
 public:
  // The gauges by class number.
  static constexpr int kPoint = 39, kLine = 40, kCircle = 41;
  explicit MeasureControl(int classNo);
  YMeasure& Embedded() { return probe_; }

 private:
  void BindTransition(Binder& b);
  void BindModel(Binder& b);
  void BindPixelSize(Binder& b);
  void BindProbe(Binder& b);
  void BindSamples(Binder& b);
  // Sampled point `index` of the last fit, or null after raising 1011.
  const YMeasureSample* Sample(std::int16_t index);

  YMeasure probe_;
  DrawAttributes draw_;
};

}  // namespace lumarix::activex
