// Row workers written once over a vector-register description S (see
// ArithRowsSse2.cpp, ArithRowsAvx2.cpp). Everything here has internal
// linkage: each translation unit compiles it for its own instruction set, so
// no AVX2 copy of a function can be picked for a processor without AVX2.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "arith/ArithRows.h"

namespace lumarix::imaging {
namespace {

// ---- Plain rows (also the tails of the SIMD rows) --------------------------
template <int Op>
void PlainBinary(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, std::size_t n) {
  // The old d[i] is read before it is overwritten, which the set-zero and set-non-zero rules
  // depend on and which lets d be the same row as a or b.
  for (std::size_t i = 0; i < n; ++i) d[i] = ByteRule<Op>(a[i], b[i], d[i]);
}
// A constant with a row: the constant is the first operand (ConstFirst) or the second.
template <int Op, bool ConstFirst>
void PlainConst(std::uint8_t c, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // The order matters for rules that are not symmetric: subtract with c = 10 and s[i] = 3 gives 7
  // with the constant first, 0 with it second.
  for (std::size_t i = 0; i < n; ++i) d[i] = ConstFirst ? ByteRule<Op>(c, s[i], d[i]) : ByteRule<Op>(s[i], c, d[i]);
}
inline void PlainCopy(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}
inline void PlainInvert(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(255 - s[i]);
}
inline void PlainFill(std::uint8_t c, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = c;
}

// Operators with a vector body: all byte rules but division, modulo, the
// shifts and the scaled division.
constexpr bool SimdRule(int op) {
  // PickBinary and PickConst use this test to choose between vector and plain workers. An operator
  // admitted here needs a branch in VectorRule, or the build stops at its static_assert.
  return HasByteRule(op) && op != kOpDivide && op != kOpModulo && op != kOpScaledDivide && op != kOpShiftLeft &&
         op != kOpShiftRight;
}
// Operators whose result depends on the destination's current value.
constexpr bool ReadsDestination(int op) { return op == kOpSetZero || op == kOpSetNonZero; }

// ---- Vector rules ------------------------------------------------------------
template <class S, int Op>
inline typename S::V VectorRule(typename S::V a, typename S::V b, typename S::V d) {
  using V = typename S::V;
  // Each branch must match ByteRule byte for byte. Scaled subtract uses 255 - b = ~b: for 10 and
  // 4, (10 + 251) >> 1 = 130. The orderings compare min or max with a, which keeps them unsigned.
  // In compare, one of the two saturated differences is zero, so OR yields the absolute
  // difference: 3 and 10 give 0 | 7 = 7. Only set-zero and set-non-zero look at d.
  if constexpr (Op == kOpAdd) return S::adds(a, b);
  else if constexpr (Op == kOpSubtract) return S::subs(a, b);
  else if constexpr (Op == kOpMultiply) return S::mulSat(a, b);
  else if constexpr (Op == kOpScaledAdd) return S::avgFloor(a, b);
  else if constexpr (Op == kOpScaledSubtract) return S::avgFloor(a, S::bitNot(b));
  else if constexpr (Op == kOpScaledMultiply) return S::mulHigh8(a, b);
  else if constexpr (Op == kOpAnd) return S::bitAnd(a, b);
  else if constexpr (Op == kOpOr) return S::bitOr(a, b);
  else if constexpr (Op == kOpXor) return S::bitXor(a, b);
  else if constexpr (Op == kOpLogicalAnd) return S::bitNot(S::bitOr(S::isZero(a), S::isZero(b)));
  else if constexpr (Op == kOpLogicalOr) return S::bitNot(S::bitAnd(S::isZero(a), S::isZero(b)));
  else if constexpr (Op == kOpLogicalXor) return S::bitXor(S::isZero(a), S::isZero(b));
  else if constexpr (Op == kOpMin) return S::min(a, b);
  else if constexpr (Op == kOpMax) return S::max(a, b);
  else if constexpr (Op == kOpSetZero) return S::select(S::isZero(a), b, d);
  else if constexpr (Op == kOpSetNonZero) return S::select(S::isZero(a), d, b);
  else if constexpr (Op == kOpEqual) return S::cmpeq(a, b);
  else if constexpr (Op == kOpNotEqual) return S::bitNot(S::cmpeq(a, b));
  else if constexpr (Op == kOpGreaterOrEqual) return S::cmpeq(S::max(a, b), a);
  else if constexpr (Op == kOpLesserOrEqual) return S::cmpeq(S::min(a, b), a);
  else if constexpr (Op == kOpGreater) return S::bitNot(S::cmpeq(S::min(a, b), a));
  else if constexpr (Op == kOpLesser) return S::bitNot(S::cmpeq(S::max(a, b), a));
  else if constexpr (Op == kOpCompare) return S::bitOr(S::subs(a, b), S::subs(b, a));
  else {
    // The condition depends on Op, so it fails only when this branch is instantiated.
    static_assert(Op < 0, "operator without a vector rule");
    return V{};
  }
}

// Bytes before the first address of `d` aligned to the vector width (at most n).
template <class S>
inline std::size_t HeadToAlign(const std::uint8_t* d, std::size_t n) {
  // The masks need S::N to be a power of two. With N = 16, an address ending in 5 gives (16 - 5) &
  // 15 = 11; an aligned one gives 16 & 15 = 0.
  const std::size_t head = (S::N - (reinterpret_cast<std::uintptr_t>(d) & (S::N - 1))) & (S::N - 1);
  // A row shorter than the head is then done wholly by the plain code.
  return head < n ? head : n;
}
// Store, or streaming store (aligned, past the caches) for large images.
template <class S, bool Stream>
inline void Put(std::uint8_t* p, typename S::V v) {
  // The streaming store requires p aligned to S::N, so callers must first skip HeadToAlign bytes.
  if constexpr (Stream) S::stream(p, v);
  else S::store(p, v);
}

// Works in up to four stages that share i: a plain head when streaming, pairs of registers, a
// single register, and a plain tail. For n = 100 without streaming and N = 32 that is 64, then 32,
// then 4 bytes.
template <class S, int Op, bool Stream>
void SimdBinary(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<S>(d, n);
    PlainBinary<Op>(a, b, d, i);
  }
  // Adding to i instead of subtracting from n avoids unsigned wrap on rows shorter than two
  // registers.
  for (; i + 2 * S::N <= n; i += 2 * S::N) {
    const auto a0 = S::load(a + i), a1 = S::load(a + i + S::N);
    const auto b0 = S::load(b + i), b1 = S::load(b + i + S::N);
    // Loads the destination only for the rules that use it; elsewhere a0 and a1 merely fill the
    // unused argument.
    if constexpr (ReadsDestination(Op)) {
      const auto d0 = S::load(d + i), d1 = S::load(d + i + S::N);
      Put<S, Stream>(d + i, VectorRule<S, Op>(a0, b0, d0));
      Put<S, Stream>(d + i + S::N, VectorRule<S, Op>(a1, b1, d1));
    } else {
      Put<S, Stream>(d + i, VectorRule<S, Op>(a0, b0, a0));
      Put<S, Stream>(d + i + S::N, VectorRule<S, Op>(a1, b1, a1));
    }
  }
  // Runs at most once, since fewer than two registers' worth of bytes remain.
  for (; i + S::N <= n; i += S::N) {
    const auto va = S::load(a + i), vb = S::load(b + i);
    const auto vd = ReadsDestination(Op) ? S::load(d + i) : va;
    Put<S, Stream>(d + i, VectorRule<S, Op>(va, vb, vd));
  }
  // Fewer than S::N bytes are left, possibly none, so no vector access passes the row's end.
  PlainBinary<Op>(a + i, b + i, d + i, n - i);
}

// Same head, body and tail scheme as SimdBinary, but one register per step and with the constant
// spread over a register once. ConstFirst must reach all three stages alike, or the operand order
// would change within a row.
template <class S, int Op, bool Stream, bool ConstFirst>
void SimdConst(std::uint8_t c, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  const auto vc = S::set1(c);
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<S>(d, n);
    PlainConst<Op, ConstFirst>(c, s, d, i);
  }
  for (; i + S::N <= n; i += S::N) {
    const auto vs = S::load(s + i);
    const auto vd = ReadsDestination(Op) ? S::load(d + i) : vs;
    Put<S, Stream>(d + i, ConstFirst ? VectorRule<S, Op>(vc, vs, vd) : VectorRule<S, Op>(vs, vc, vd));
  }
  PlainConst<Op, ConstFirst>(c, s + i, d + i, n - i);
}

template <class S, bool Stream>
void SimdCopy(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    // Aligns the destination only; the source may stay unaligned because S::load accepts that.
    i = HeadToAlign<S>(d, n);
    PlainCopy(s, d, i);
  }
  for (; i + 2 * S::N <= n; i += 2 * S::N) {
    const auto v0 = S::load(s + i), v1 = S::load(s + i + S::N);
    Put<S, Stream>(d + i, v0);
    Put<S, Stream>(d + i + S::N, v1);
  }
  for (; i + S::N <= n; i += S::N) Put<S, Stream>(d + i, S::load(s + i));
  PlainCopy(s + i, d + i, n - i);
}

template <class S, bool Stream>
void SimdInvert(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<S>(d, n);
    PlainInvert(s, d, i);
  }
  // Flipping all bits of a byte equals 255 - s, so the body agrees with PlainInvert at head and
  // tail.
  for (; i + S::N <= n; i += S::N) Put<S, Stream>(d + i, S::bitNot(S::load(s + i)));
  PlainInvert(s + i, d + i, n - i);
}

// ---- Tables of row functions, indexed by operator ----------------------------
template <class S, bool Stream, int Op>
constexpr ByteRowFn PickBinary() {
  // Must be tested first: taking the address of a worker for an operator without a rule would
  // instantiate ByteRule and hit its static_assert. The void test in the next branch keeps
  // SimdBinary from being formed without a register type.
  if constexpr (!HasByteRule(Op)) return nullptr;
  else if constexpr (std::is_void_v<S> || !SimdRule(Op)) return &PlainBinary<Op>;
  else return &SimdBinary<S, Op, Stream>;
}
template <class S, bool Stream, bool ConstFirst, int Op>
constexpr ConstRowFn PickConst() {
  if constexpr (!HasByteRule(Op)) return nullptr;
  else if constexpr (std::is_void_v<S> || !SimdRule(Op)) return &PlainConst<Op, ConstFirst>;
  else return &SimdConst<S, Op, Stream, ConstFirst>;
}
template <class S, bool Stream, std::size_t... I>
constexpr std::array<ByteRowFn, kOpCount> BinaryTable(std::index_sequence<I...>) {
  return {PickBinary<S, Stream, static_cast<int>(I)>()...};
}
template <class S, bool Stream, bool ConstFirst, std::size_t... I>
constexpr std::array<ConstRowFn, kOpCount> ConstTable(std::index_sequence<I...>) {
  return {PickConst<S, Stream, ConstFirst, static_cast<int>(I)>()...};
}

// Holds one set of tables per register type and store kind, with S = void meaning scalar workers
// throughout. The tables are compile-time constants, so lookups depend on no start-up order.
template <class S, bool Stream = false>
struct RowTables {
  static constexpr auto binary = BinaryTable<S, Stream>(std::make_index_sequence<kOpCount>{});
  static constexpr auto constFirst = ConstTable<S, Stream, true>(std::make_index_sequence<kOpCount>{});
  static constexpr auto constSecond = ConstTable<S, Stream, false>(std::make_index_sequence<kOpCount>{});
  // The range test guards the array access: -1 or 35 gives null, just like an operator without a
  // rule.
  static ByteRowFn Binary(int op) { return op >= 0 && op < kOpCount ? binary[op] : nullptr; }
  static ConstRowFn First(int op) { return op >= 0 && op < kOpCount ? constFirst[op] : nullptr; }
  static ConstRowFn Second(int op) { return op >= 0 && op < kOpCount ? constSecond[op] : nullptr; }
};

}  // namespace
}  // namespace lumarix::imaging
