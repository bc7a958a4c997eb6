// Per-row workers of the arithmetic and logic operators over raw byte rows.
// The plain workers are the reference; the SIMD workers (SSE2, AVX2) do the
// body of a row and hand the tail to the plain code, with identical results
// for every input. Rows may be the same memory as an operand (in place) but
// must not otherwise overlap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "arith/ArithRules.h"
#include "core/Simd.h"

namespace lumarix::imaging {

using core::simd::Level;

using ByteRowFn = void (*)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, std::size_t n);
using ConstRowFn = void (*)(std::uint8_t c, const std::uint8_t* s, std::uint8_t* d, std::size_t n);
using UnaryRowFn = void (*)(const std::uint8_t* s, std::uint8_t* d, std::size_t n);

// `stream` asks for stores past the caches (core::simd::UseStreaming tells
// when); it changes no result, and the operation calls
// core::simd::StreamFence() once after its last row.
// d[i] = rule(a[i], b[i], d[i]) for every operator with a byte rule (null for
// the others). Operators without a SIMD body run plain at every level.
ByteRowFn BinaryRow(int op, Level level, bool stream = false);
// One operand constant: a = c, b = s[i] (ConstFirstRow) or a = s[i], b = c
// (ConstSecondRow). Null for operators without a byte rule.
ConstRowFn ConstFirstRow(int op, Level level, bool stream = false);
ConstRowFn ConstSecondRow(int op, Level level, bool stream = false);
// True when the level has a SIMD body for the operator in that form.
bool HasSimdBinary(int op);
bool HasSimdConst(int op);

// d[i] = s[i]; d[i] = 255 - s[i]; d[i] = c.
UnaryRowFn CopyRow(Level level, bool stream = false);
UnaryRowFn InvertRow(Level level, bool stream = false);
void FillRow(std::uint8_t c, std::uint8_t* d, std::size_t n, Level level);

// The 256-entry table of the constant forms: t[v] = rule(c, v) when
// constFirst, else rule(v, c). Not for set-zero and set-non-zero, whose
// result depends on the destination.
void BuildConstTable(int op, std::uint8_t c, bool constFirst, std::uint8_t table[256]);
// Level-specific tables (one body file each).
namespace simd_sse2 {
ByteRowFn BinaryRow(int op, bool stream);
ConstRowFn ConstFirstRow(int op, bool stream);
ConstRowFn ConstSecondRow(int op, bool stream);
UnaryRowFn CopyRow(bool stream);
UnaryRowFn InvertRow(bool stream);
}  // namespace simd_sse2
namespace simd_avx2 {
ByteRowFn BinaryRow(int op, bool stream);
ConstRowFn ConstFirstRow(int op, bool stream);
ConstRowFn ConstSecondRow(int op, bool stream);
UnaryRowFn CopyRow(bool stream);
UnaryRowFn InvertRow(bool stream);
}  // namespace simd_avx2
namespace plain {
ByteRowFn BinaryRow(int op);
ConstRowFn ConstFirstRow(int op);
ConstRowFn ConstSecondRow(int op);
}  // namespace plain

}  // namespace lumarix::imaging
