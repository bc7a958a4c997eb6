// The main control: the process-wide library settings, the timer, angle
// conversion, the overlay colour and device contexts over images.
#pragma once
#include <cstdint>

#include "module/Control.h"

namespace lumarix::activex {

class OrvaMainControl : public Control {
 public:
  OrvaMainControl();
  ~OrvaMainControl() override;
  void Draw(HDC dc, const RECT& bounds) override;
  // For the operation bindings of the other member families.
  com::DispatchMap& DispatchMapOf() { return map_; }
  void MarkModified() { SetModifiedFlag(); }
  com::Variant SelfDispatch() { return Self(); }
};

// The handle OpenImageBW8DC / OpenImageC24DC gave last (0 when none is open).
std::uint32_t OpenImageDcHandle();

}  // namespace lumarix::activex
