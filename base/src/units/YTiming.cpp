// The process-wide stopwatch, on the platform's monotonic counter.
#include <climits>
#include <cstdint>

#include "Clock.h"
#include "YUnits.h"

namespace {
std::int64_t gStartCounter = 0;
}

int YTrueTimingResolution() {
  const std::int64_t f = lumarix::platform::PerformanceFrequency();
  if (f <= 0) return 1000;
  return static_cast<int>(static_cast<std::uint32_t>(f));  // low 32 bits
}

void YStartTiming() { gStartCounter = lumarix::platform::PerformanceCounter(); }

int YStopTiming(int unitsPerSecond) {
  const std::int64_t now = lumarix::platform::PerformanceCounter();
  std::int64_t f = lumarix::platform::PerformanceFrequency();
  if (f <= 0) f = 1000;
  const double t = static_cast<double>(now - gStartCounter) / static_cast<double>(f) * unitsPerSecond;
  // Long measurements in fine units leave the int range: saturate rather
  // than convert out of range.
  if (!(t < 2147483648.0)) return t != t ? 0 : INT_MAX;
  if (t <= -2147483649.0) return INT_MIN;
  return static_cast<int>(t);
}
