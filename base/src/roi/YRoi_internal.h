// Shared by the region and image sources only (not installed).
#pragma once
#include <climits>
#include <cmath>

namespace yroi_internal {

// Float-to-int conversion toward zero that saturates instead of overflowing
// (view arithmetic takes caller-supplied zooms and pans); NaN gives 0.
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// Rounds down toward minus infinity, saturating like TruncToInt.
inline int FloorToInt(double v) { return TruncToInt(std::floor(v)); }

}  // namespace yroi_internal
