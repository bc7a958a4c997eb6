// The projection bodies written once over a register description R:
//   R::kStep                 bytes per step
//   R::V                     the register type
//   R::Load(p), R::Store(p, v), R::Zero()
//   R::Widen(v, lo, hi)      bytes to 16-bit lanes (low and high halves in
//                            memory order)
//   R::Add16(a, b)           16-bit lane sums
//   R::Sad(v)                per 8-byte group sums of bytes, in 64-bit lanes
//   R::Add64(a, b), R::Horizontal64(v)
// Included only by the per-instruction-set files, inside an unnamed namespace.
#pragma once
#include <cstdint>

template <class R>
int AddRowTo16Body(const std::uint8_t* s, std::uint16_t* acc, int n) {
  int i = 0;
  for (; i + R::kStep <= n; i += R::kStep) {
    typename R::V lo, hi;
    R::Widen(R::Load(s + i), lo, hi);
    R::Store(acc + i, R::Add16(R::Load(acc + i), lo));
    R::Store(acc + i + R::kStep / 2, R::Add16(R::Load(acc + i + R::kStep / 2), hi));
  }
  return i;
}

template <class R>
int SumRowBody(const std::uint8_t* s, int n, std::uint64_t* sum) {
  int i = 0;
  typename R::V total = R::Zero();
  for (; i + R::kStep <= n; i += R::kStep) total = R::Add64(total, R::Sad(R::Load(s + i)));
  *sum += R::Horizontal64(total);
  return i;
}
