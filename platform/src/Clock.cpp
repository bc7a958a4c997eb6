/*
 * Supplies a monotonic nanosecond counter for measuring intervals, and a broken-down local time
 * that a replaceable source can override.
 */
#include "Clock.h"

#include <ctime>

namespace lumarix::platform {
namespace {
std::function<LocalTime()>& Source() {
  static std::function<LocalTime()> source;
  return source;
}
}  // namespace

std::int64_t PerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000; }

LocalTime GetLocalTime() {
  if (Source()) return Source()();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  return {
      t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
}

// An empty function brings the system clock back, since GetLocalTime tests the source before
// calling it.
void SetLocalTimeSource(std::function<LocalTime()> source) { Source() = std::move(source); }

}  // namespace lumarix::platform
