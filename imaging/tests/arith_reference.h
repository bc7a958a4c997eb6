// The operator table of the arithmetic operators, written out independently
// of the library for the arithmetic tests.
#pragma once
#include <algorithm>
#include <cstdlib>

namespace arith_test {

// 8-bit result of operator op for a, b; d is the destination's value before
// the call (kept by set-zero and set-non-zero). -1 for operators without a rule.
inline int Reference8(int op, int a, int b, int d) {
  switch (op) {
    case 2: return std::min(a + b, 255);
    case 3: return std::max(a - b, 0);
    case 4: return std::min(a * b, 255);
    case 5: return b == 0 ? 255 : a / b;
    case 6: return b == 0 ? 0 : a % b;
    case 7: return (static_cast<unsigned>(a) << (b % 32)) & 0xFF;
    case 8: return a >> (b % 32);
    case 9: return (a + b) >> 1;
    case 10: return (a + 255 - b) >> 1;
    case 11: return (a * b) >> 8;
    case 12: return b == 0 ? 255 : std::min(255, (a * 256) / b);
    case 13: return a & b;
    case 14: return a | b;
    case 15: return a ^ b;
    case 16: return (a && b) ? 255 : 0;
    case 17: return (a || b) ? 255 : 0;
    case 18: return ((a != 0) + (b != 0)) == 1 ? 255 : 0;
    case 19: return std::min(a, b);
    case 20: return std::max(a, b);
    case 21: return a == 0 ? b : d;
    case 22: return a != 0 ? b : d;
    case 23: return a == b ? 255 : 0;
    case 24: return a != b ? 255 : 0;
    case 25: return a >= b ? 255 : 0;
    case 26: return a <= b ? 255 : 0;
    case 27: return a > b ? 255 : 0;
    case 28: return a < b ? 255 : 0;
    case 33: return std::abs(a - b);
  }
  return -1;
}

}  // namespace arith_test
