// Operator filters and row steps shared by the ImgOper forms.
#pragma once
#include <cstdint>

#include "arith/ArithRows.h"
#include "arith/ArithRules.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"

namespace lumarix::imaging {

// Constant first (a = c): no shifts, logical operators or set-zero/non-zero.
constexpr bool ConstFirstRefuses(int op) {
  return op == kOpShiftLeft || op == kOpShiftRight || op == kOpLogicalAnd || op == kOpLogicalOr ||
         op == kOpLogicalXor || op == kOpSetZero || op == kOpSetNonZero;
}
// Constant second (b = c): no logical operators.
constexpr bool ConstSecondRefuses(int op) { return op == kOpLogicalAnd || op == kOpLogicalOr || op == kOpLogicalXor; }
// Two images: no shifts.
constexpr bool TwoImagesRefuse(int op) { return op == kOpShiftLeft || op == kOpShiftRight; }
constexpr bool IsLogical(int op) { return op == kOpLogicalAnd || op == kOpLogicalOr || op == kOpLogicalXor; }

// The checks of a constant-and-image form, in order: the operator on the
// constant's side, both regions' memory, the sizes, then a byte rule.
inline bool ConstantFormChecks(core::OpFrame& call, int op, YGenericROI* src, YGenericROI* dst, bool constFirst) {
  return call.Accept(!(constFirst ? ConstFirstRefuses(op) : ConstSecondRefuses(op))) && call.NotVoid(src) &&
         call.NotVoid(dst) && call.SameSize(src, dst) && call.HasRule(HasByteRule(op));
}

// Copy or invert whole rows: bytes are bytes whatever the pixel type. Large
// regions are written past the caches, with one fence at the end.
inline void CopyOrInvertRows(const core::RowView<std::uint8_t>& s, const core::RowView<std::uint8_t>& d, bool invert) {
  const Level level = core::simd::Active();
  const bool stream = core::simd::UseStreaming(s.Bytes() + d.Bytes());
  const UnaryRowFn row = invert ? InvertRow(level, stream) : CopyRow(level, stream);
  for (int y = 0; y < d.height; ++y) row(s.Row(y), d.Row(y), d.RowBytes());
  if (stream) core::simd::StreamFence();
}

// d = rule(a, b) over three byte views of one size (a whole operation's rows
// with one fence when it streamed).
inline void BinaryRows(int op, const core::RowView<std::uint8_t>& a, const core::RowView<std::uint8_t>& b,
                       const core::RowView<std::uint8_t>& d) {
  const bool stream = core::simd::UseStreaming(a.Bytes() + b.Bytes() + d.Bytes());
  const ByteRowFn row = BinaryRow(op, core::simd::Active(), stream);
  for (int y = 0; y < d.height; ++y) row(a.Row(y), b.Row(y), d.Row(y), d.RowBytes());
  if (stream) core::simd::StreamFence();
}

}  // namespace lumarix::imaging
