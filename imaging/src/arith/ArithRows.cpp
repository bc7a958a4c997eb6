// Choice of the row workers: plain, SSE2 or AVX2.
#include "arith/ArithRows.h"

#include <cstring>

#include "arith/ArithRowsImpl.h"

namespace lumarix::imaging {

namespace plain {
// Picks the function that works on one row of bytes for an operator number and a SIMD level. The
// AVX2 and SSE2 levels are forwarded to their own namespaces, and every other level lands on the
// scalar tables of RowTables<void>. The single-byte rule and the 256-entry tables are produced by
// running those scalar workers, so they follow the same reference rule as the rows. Null is passed
// through for operators without a byte rule, so the result must be tested before it is called.
ByteRowFn BinaryRow(int op) { return RowTables<void>::Binary(op); }
ConstRowFn ConstFirstRow(int op) { return RowTables<void>::First(op); }
ConstRowFn ConstSecondRow(int op) { return RowTables<void>::Second(op); }
}  // namespace plain

// Runs a row of length one. The output starts as d, so set-zero and set-non-zero can keep it, and
// an operator without a rule returns d unchanged. Both operands are cut to 8 bits first: a = 256
// acts as 0.
std::uint8_t ByteRuleAt(int op, unsigned a, unsigned b, std::uint8_t d) {
  const std::uint8_t s = static_cast<std::uint8_t>(b);
  std::uint8_t out = d;
  if (ByteRowFn f = plain::BinaryRow(op)) {
    const std::uint8_t va = static_cast<std::uint8_t>(a);
    f(&va, &s, &out, 1);
  }
  return out;
}

// Takes no level because SimdRule decides for SSE2 and AVX2 alike.
bool HasSimdBinary(int op) { return SimdRule(op); }
bool HasSimdConst(int op) { return SimdRule(op); }

ByteRowFn BinaryRow(int op, Level level, bool stream) {
  switch (level) {
    case Level::kAvx2: return simd_avx2::BinaryRow(op, stream);
    case Level::kSse2: return simd_sse2::BinaryRow(op, stream);
    default: return plain::BinaryRow(op);
  }
}

ConstRowFn ConstFirstRow(int op, Level level, bool stream) {
  switch (level) {
    case Level::kAvx2: return simd_avx2::ConstFirstRow(op, stream);
    case Level::kSse2: return simd_sse2::ConstFirstRow(op, stream);
    default: return plain::ConstFirstRow(op);
  }
}

ConstRowFn ConstSecondRow(int op, Level level, bool stream) {
  switch (level) {
    case Level::kAvx2: return simd_avx2::ConstSecondRow(op, stream);
    case Level::kSse2: return simd_sse2::ConstSecondRow(op, stream);
    default: return plain::ConstSecondRow(op);
  }
}

namespace {
// The C library's block moves are vectorised for the processor at hand.
void MoveRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // An in-place copy needs no work, and a zero length returns before the pointers reach memmove.
  if (s != d && n != 0) std::memmove(d, s, n);
}
}  // namespace

// Streaming copies use our own loop with stores past the caches.
UnaryRowFn CopyRow(Level level, bool stream) {
  // Tested first, so the plain level ignores stream.
  if (level == Level::kPlain) return &PlainCopy;
  if (!stream) return &MoveRow;
  return level == Level::kAvx2 ? simd_avx2::CopyRow(true) : simd_sse2::CopyRow(true);
}

UnaryRowFn InvertRow(Level level, bool stream) {
  switch (level) {
    case Level::kAvx2: return simd_avx2::InvertRow(stream);
    case Level::kSse2: return simd_sse2::InvertRow(stream);
    default: return &PlainInvert;
  }
}

void FillRow(std::uint8_t c, std::uint8_t* d, std::size_t n, Level level) {
  if (level == Level::kPlain) PlainFill(c, d, n);
  else if (n != 0) std::memset(d, c, n);
}

void BuildConstTable(int op, std::uint8_t c, bool constFirst, std::uint8_t table[256]) {
  const ConstRowFn f = constFirst ? plain::ConstFirstRow(op) : plain::ConstSecondRow(op);
  std::uint8_t values[256];
  for (int v = 0; v < 256; ++v) {
    values[v] = static_cast<std::uint8_t>(v);
    // The workers hand the current table entry to the rule as its destination value, so it must be
    // defined before the call. It also leaves an all-zero table when f is null.
    table[v] = 0;
  }
  // With subtract and c = 10, entry 3 becomes 7 when the constant is first and 0 when it is
  // second.
  if (f) f(c, values, table, 256);
}

}  // namespace lumarix::imaging
