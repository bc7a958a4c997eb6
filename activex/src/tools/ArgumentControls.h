// The argument controls of the main control's operations that are neither
// images nor vectors: the convolution kernel, the colour lookup and the
// moving average.
#pragma once
#include "ImgAverage.h"
#include "YColor.h"
#include "YKernel.h"
#include "module/Control.h"

namespace lumarix::activex {

class KernelControl : public Control {
 public:
  KernelControl();
  YKernel& Embedded() { return kernel_; }

 private:
  YKernel kernel_;
};

class ColorLookupControl : public Control {
 public:
  ColorLookupControl();
  YColorLookup& Embedded() { return lookup_; }

 private:
  YColorLookup lookup_{5, 0};
};

class MovingAverageControl : public Control {
 public:
  MovingAverageControl();
  ~MovingAverageControl() override;
  YMovingAverage& Embedded() { return average_; }

 private:
  YMovingAverage average_;
  std::uint32_t sourceHandle_ = 0;
};

inline YKernel* KernelOf(com::IDispatch* d) {
  auto* c = ControlOf<KernelControl>(d);
  return c ? &c->Embedded() : nullptr;
}
inline YColorLookup* LookupOf(com::IDispatch* d) {
  auto* c = ControlOf<ColorLookupControl>(d);
  return c ? &c->Embedded() : nullptr;
}

}  // namespace lumarix::activex
