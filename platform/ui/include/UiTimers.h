// Timers (SetTimer/KillTimer) on the platform tick count, and a manual clock
// for tests. A timer is keyed by its owner (any object address) and id;
// setting it again restarts it with the new period. Due timers fire from
// RunDueTimers (the adapter calls it from the wx loop, tests through
// ManualClock::Advance), at most once per call each even when several
// periods were missed, in the order they fall due (ties: the one set first).
// One user-interface thread uses them.
#pragma once
#include <cstdint>
#include <functional>

#include "Clock.h"

namespace lumarix::ui {

using TimerProc = std::function<void(std::uintptr_t id)>;
bool SetTimer(const void* owner, std::uintptr_t id, std::uint32_t periodMs, TimerProc proc);
bool KillTimer(const void* owner, std::uintptr_t id);
void KillTimers(const void* owner);
bool HasTimer(const void* owner, std::uintptr_t id);
int RunDueTimers();  // how many fired
// Milliseconds until the next timer falls due (0 when one is due), or
// 0xFFFFFFFF when there is none.
std::uint32_t NextTimerDueMs();
std::size_t TimerCount();

// Replaces the tick count (lumarix::sys::GetTickCount) and the local time
// (Clock.h) while it lives. Advance moves time forward, stopping at each
// timer's due time to fire it, so periodic timers fire in their true order.
class ManualClock {
 public:
  explicit ManualClock(platform::LocalTime start = {2026, 1, 5, 9, 0, 0, 0}, std::uint64_t startTick = 1000);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  void Advance(std::uint64_t ms);
  std::uint64_t Now() const { return tick_; }
  platform::LocalTime LocalNow() const;

 private:
  std::uint64_t tick_, startTick_;
  long long startEpoch_;  // seconds of the start local time, as if UTC
  int startMs_;
};

}  // namespace lumarix::ui
