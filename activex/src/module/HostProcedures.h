// Resolution of host procedure handles, and the module-wide slot through
// which the library's plain callbacks reach the procedure of the call.
#pragma once
#include "LumarixModule.h"

namespace lumarix::activex {

enum class ProcedureKind { Pixel = 1, QuantizedColor = 2, Color = 3 };

struct HostProcedure {
  ProcedureKind kind;
  PixelProcedure pixel;
  QuantizedColorProcedure quantized;
  ColorProcedure color;
};

// The procedure behind `handle` when it is of `kind`; otherwise null with
// library error 1011.
const HostProcedure* ResolveProcedure(std::int32_t handle, ProcedureKind kind);

// Holds `p` in the slot its kind's callbacks read, for the life of the
// scope (the previous occupant comes back after it, so a procedure that
// calls the module again does not lose its caller's).
class ProcedureScope {
 public:
  explicit ProcedureScope(const HostProcedure* p);
  ~ProcedureScope();
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;
  static const HostProcedure* Current(ProcedureKind kind);

 private:
  ProcedureKind kind_;
  const HostProcedure* previous_;
};

}  // namespace lumarix::activex
