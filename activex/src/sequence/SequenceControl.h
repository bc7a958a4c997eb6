// The image-sequence control: one image sequence recording grey or colour
// image controls into an AVI file and reading them back.
#pragma once
#include "YSequence.h"
#include "module/Control.h"

namespace lumarix::activex {

class SequenceControl : public Control {
 public:
  SequenceControl();
  YImageSequence& Embedded() { return sequence_; }

 private:
  YImageSequence sequence_;
};

}  // namespace lumarix::activex
