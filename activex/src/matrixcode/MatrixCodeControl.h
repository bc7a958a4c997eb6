// The matrix-code control: one Data Matrix reader, its symbol, location and
// reading parameters, reading grey image controls into strings, print
// quality, corners placed by hand, drawing and the reader file.
#pragma once
#include "YMatrixCode.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class MatrixCodeControl : public Control {
 public:
  MatrixCodeControl();
  YMatrixCode& Embedded() { return reader_; }

 private:
  void BindParameters(Binder& b);
  void BindQuality(Binder& b);
  void BindReading(Binder& b);
  void BindCorners(Binder& b);

  YMatrixCode reader_{MXC_SIZE_UNKNOWN};
  DrawAttributes draw_;
};

}  // namespace lumarix::activex
