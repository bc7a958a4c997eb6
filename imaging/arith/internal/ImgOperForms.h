// Operator filters shared by the ImgOper forms.
#pragma once
#include "ArithRules.h"

namespace lumarix::imaging {

// Constant first (a = c): no shifts, logical operators or set-zero/non-zero.
constexpr bool ConstFirstRefuses(int op) {
  return op == kOpShiftLeft || op == kOpShiftRight || op == kOpLogicalAnd || op == kOpLogicalOr ||
         op == kOpLogicalXor || op == kOpSetZero || op == kOpSetNonZero;
}
// Constant second (b = c): no logical operators.
constexpr bool ConstSecondRefuses(int op) {
  return op == kOpLogicalAnd || op == kOpLogicalOr || op == kOpLogicalXor;
}
// Two images: no shifts.
constexpr bool TwoImagesRefuse(int op) { return op == kOpShiftLeft || op == kOpShiftRight; }
constexpr bool IsLogical(int op) { return op == kOpLogicalAnd || op == kOpLogicalOr || op == kOpLogicalXor; }

}  // namespace lumarix::imaging
