// The finder control: one geometric pattern finder learnt from a grey image
// control (with a don't-care mask or not), its tolerances, the instances
// found, their drawing over an image control and the finder file.
#pragma once
#include "YFind.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class FindControl : public Control {
 public:
  FindControl();
  YFind& Embedded() { return finder_; }

 private:
  YFind finder_;
  DrawAttributes draw_;
};

}  // namespace lumarix::activex
