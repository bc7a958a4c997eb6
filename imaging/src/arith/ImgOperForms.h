// Operator filters shared by the ImgOper forms.
#pragma once
#include "arith/ArithRows.h"
#include "arith/ArithRules.h"
#include "arith/ImgCallSupport.h"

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

// The checks of a constant-and-image form, in order: the operator on the
// constant's side, both regions' memory, the sizes, then a byte rule.
inline bool ConstantFormChecks(ImgCall& call, int op, YGenericROI* src, YGenericROI* dst, bool constFirst) {
  return call.Accept(!(constFirst ? ConstFirstRefuses(op) : ConstSecondRefuses(op))) && call.NotVoid(src) &&
         call.NotVoid(dst) && call.SameSize(src, dst) && call.HasRule(HasByteRule(op));
}

// Copy or invert whole rows: bytes are bytes whatever the pixel type. Large
// regions are written past the caches, with one fence at the end.
inline void CopyOrInvertRows(const RowView& s, const RowView& d, bool invert) {
  const SimdLevel level = ActiveSimdLevel();
  const bool stream = UseStreaming(s.Bytes() + d.Bytes());
  const UnaryRowFn row = invert ? InvertRow(level, stream) : CopyRow(level, stream);
  for (int y = 0; y < d.height; ++y) row(s.Row(y), d.Row(y), d.rowBytes);
  if (stream) StreamFence();
}

}  // namespace lumarix::imaging
