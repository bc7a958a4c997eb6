// The OCR control: one reader of the character recognition library with its
// font, segmentation and matching parameters, recognition of grey image
// controls into strings under class masks, the characters found, their
// drawing over an image control, and font files.
#pragma once
#include <vector>

#include "YOCR.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class OcrControl : public Control {
 public:
  OcrControl();
  YOCR& Embedded() { return ocr_; }

 private:
  void BindParameters(Binder& b);
  void BindCharacters(Binder& b);
  void BindReading(Binder& b);
  void BindFont(Binder& b);

  YOCR ocr_;
  DrawAttributes draw_;
  std::vector<unsigned> classes_;  // one class mask per character position
};

}  // namespace lumarix::activex
