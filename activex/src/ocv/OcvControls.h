// The character-verification controls: the verifier (its context file,
// inspection of grey image controls, drawing, statistics and tolerances)
// and the two parameter records a script copies a text's or a character's
// parameters into, edits and copies back.
#pragma once
#include "YOCV.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class OcvControl : public Control {
 public:
  OcvControl();
  YOCV& Embedded() { return verifier_; }

 private:
  void BindFields(Binder& b);
  void BindInspection(Binder& b);
  void BindDrawing(Binder& b);
  void BindRecords(Binder& b);
  void BindTolerances(Binder& b);

  YOCV verifier_;
  DrawAttributes draw_;
};

class OcvTextControl : public Control {
 public:
  OcvTextControl();
  YOCVText& Embedded() { return text_; }

 private:
  YOCVText text_;
};

class OcvCharControl : public Control {
 public:
  OcvCharControl();
  YOCVChar& Embedded() { return char_; }

 private:
  YOCVChar char_;
};

}  // namespace lumarix::activex
