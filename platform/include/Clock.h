// Clocks: a monotonic high-resolution counter and the local date and time,
// which tests can replace.
#pragma once
#include <cstdint>
#include <functional>

namespace lumarix::platform {

// Counter ticks and their frequency (ticks a second; fits in 32 bits).
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime GetLocalTime();
// Replaces the local-time source; an empty function restores the system clock.
void SetLocalTimeSource(std::function<LocalTime()> source);

}  // namespace lumarix::platform
