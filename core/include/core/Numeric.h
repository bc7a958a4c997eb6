// Numeric helpers shared by every library: conversions from floating point
// that never overflow, and saturation to a pixel's range.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace lumarix::core {

// Truncation toward zero, saturated to the int range; NaN gives 0. Caller
// values (zooms, pans, gains) reach integer code through this, so no input
// can make the conversion undefined.
inline int TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}
// Rounds toward minus infinity, saturating like TruncToInt.
inline int FloorToInt(double v) { return TruncToInt(std::floor(v)); }

// v limited to [lo, hi].
template <class T>
constexpr T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// An integer limited to the range of the integer type D.
template <class D, class S>
constexpr D Saturate(S v) {
  static_assert(std::is_integral_v<D> && std::is_integral_v<S>);
  using L = std::numeric_limits<D>;
  if (std::cmp_less(v, L::min())) return L::min();
  if (std::cmp_greater(v, L::max())) return L::max();
  return static_cast<D>(v);
}

// A byte from a wider integer: below 0 gives 0, above 255 gives 255.
constexpr std::uint8_t ClampByte(std::int64_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace lumarix::core
