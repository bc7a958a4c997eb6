// The 8-bit operator rules, one byte at a time: the reference every faster
// worker must reproduce exactly.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

// Operators the byte rules know (the values of ARITH_LOGIC_OPERATIONS).
enum ArithOp : int {
  kOpCopy = 0,
  kOpInvert = 1,
  kOpAdd = 2,
  kOpSubtract = 3,
  kOpMultiply = 4,
  kOpDivide = 5,
  kOpModulo = 6,
  kOpShiftLeft = 7,
  kOpShiftRight = 8,
  kOpScaledAdd = 9,
  kOpScaledSubtract = 10,
  kOpScaledMultiply = 11,
  kOpScaledDivide = 12,
  kOpAnd = 13,
  kOpOr = 14,
  kOpXor = 15,
  kOpLogicalAnd = 16,
  kOpLogicalOr = 17,
  kOpLogicalXor = 18,
  kOpMin = 19,
  kOpMax = 20,
  kOpSetZero = 21,
  kOpSetNonZero = 22,
  kOpEqual = 23,
  kOpNotEqual = 24,
  kOpGreaterOrEqual = 25,
  kOpLesserOrEqual = 26,
  kOpGreater = 27,
  kOpLesser = 28,
  kOpAddWrapped = 29,
  kOpSubtractWrapped = 30,
  kOpCompare = 33,
  kOpOverlay = 34,
};
constexpr int kOpCount = 35;

// True for the two-operand operators that have an 8-bit rule (2 to 28 and 33).
constexpr bool HasByteRule(int op) { return (op >= 2 && op <= 28) || op == kOpCompare; }

// The result for a and b; `d` is the destination's current value, kept by the
// set-zero and set-non-zero operators where their condition fails.
template <int Op>
constexpr std::uint8_t ByteRule(unsigned a, unsigned b, std::uint8_t d) {
  if constexpr (Op == kOpAdd) return static_cast<std::uint8_t>(a + b > 255 ? 255 : a + b);
  else if constexpr (Op == kOpSubtract) return static_cast<std::uint8_t>(a > b ? a - b : 0);
  else if constexpr (Op == kOpMultiply) return static_cast<std::uint8_t>(a * b > 255 ? 255 : a * b);
  else if constexpr (Op == kOpDivide) return static_cast<std::uint8_t>(b == 0 ? 255 : a / b);
  else if constexpr (Op == kOpModulo) return static_cast<std::uint8_t>(b == 0 ? 0 : a % b);
  else if constexpr (Op == kOpShiftLeft) return static_cast<std::uint8_t>((a << (b & 31u)) & 0xFFu);
  else if constexpr (Op == kOpShiftRight) return static_cast<std::uint8_t>(a >> (b & 31u));
  else if constexpr (Op == kOpScaledAdd) return static_cast<std::uint8_t>((a + b) >> 1);
  else if constexpr (Op == kOpScaledSubtract) return static_cast<std::uint8_t>((a + 255u - b) >> 1);
  else if constexpr (Op == kOpScaledMultiply) return static_cast<std::uint8_t>((a * b) >> 8);
  else if constexpr (Op == kOpScaledDivide) {
    if (b == 0) return 255;
    const unsigned q = (a * 256u) / b;
    return static_cast<std::uint8_t>(q > 255 ? 255 : q);
  } else if constexpr (Op == kOpAnd) return static_cast<std::uint8_t>(a & b);
  else if constexpr (Op == kOpOr) return static_cast<std::uint8_t>(a | b);
  else if constexpr (Op == kOpXor) return static_cast<std::uint8_t>(a ^ b);
  else if constexpr (Op == kOpLogicalAnd) return (a != 0 && b != 0) ? 255 : 0;
  else if constexpr (Op == kOpLogicalOr) return (a != 0 || b != 0) ? 255 : 0;
  else if constexpr (Op == kOpLogicalXor) return ((a != 0) != (b != 0)) ? 255 : 0;
  else if constexpr (Op == kOpMin) return static_cast<std::uint8_t>(a < b ? a : b);
  else if constexpr (Op == kOpMax) return static_cast<std::uint8_t>(a > b ? a : b);
  else if constexpr (Op == kOpSetZero) return a == 0 ? static_cast<std::uint8_t>(b) : d;
  else if constexpr (Op == kOpSetNonZero) return a != 0 ? static_cast<std::uint8_t>(b) : d;
  else if constexpr (Op == kOpEqual) return a == b ? 255 : 0;
  else if constexpr (Op == kOpNotEqual) return a != b ? 255 : 0;
  else if constexpr (Op == kOpGreaterOrEqual) return a >= b ? 255 : 0;
  else if constexpr (Op == kOpLesserOrEqual) return a <= b ? 255 : 0;
  else if constexpr (Op == kOpGreater) return a > b ? 255 : 0;
  else if constexpr (Op == kOpLesser) return a < b ? 255 : 0;
  else if constexpr (Op == kOpCompare) return static_cast<std::uint8_t>(a > b ? a - b : b - a);
  else {
    static_assert(Op < 0, "operator without a byte rule");
    return 0;
  }
}

// The same rules with the operator chosen at run time (slow; for tables).
std::uint8_t ByteRuleAt(int op, unsigned a, unsigned b, std::uint8_t d);

}  // namespace lumarix::imaging
