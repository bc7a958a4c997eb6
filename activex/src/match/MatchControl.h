// The pattern-matching control: one matcher of the matching library, its
// search parameters, learning and matching on image controls, the positions
// found framed over an image control, the learnt pattern copied out and the
// model file.
#pragma once
#include "YMatch.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class MatchControl : public Control {
 public:
  MatchControl();
  YMatch& Embedded() { return match_; }

 private:
  void BindParameters(Binder& b);
  void BindSearch(Binder& b);
  void BindPattern(Binder& b);

  YMatch match_;
  DrawAttributes draw_;
};

}  // namespace lumarix::activex
