/*
 * Keeps timers keyed by owner and id, and fires the due ones when RunDueTimers is called; nothing
 * here fires by itself. ManualClock puts itself in place of the tick and local time sources, and
 * its Advance walks from one due timer to the next so that each procedure runs at its own due
 * tick. The timer list is shared and has no lock, so keep the calls on one thread.
 */
#include <algorithm>
#include <ctime>
#include <vector>

#include "Sys.h"
#include "UiTimers.h"

namespace lumarix::ui {

namespace {
struct Timer {
  const void* owner;
  std::uintptr_t id;
  std::uint32_t period;
  std::uint32_t start;  // tick of the last start or firing
  std::uint64_t seq;    // order of setting
  TimerProc proc;
};
struct TimerState {
  std::vector<Timer> timers;
  std::uint64_t seq = 0;
};
TimerState& T() {
  static TimerState s;
  return s;
}
// Milliseconds until the timer is due at tick `now` (0 when due).
std::uint32_t Remaining(const Timer& t, std::uint32_t now) {
  // A start of 0xFFFFFFF0 and a now of 0x10 still give 0x20, which is 32 ms.
  const std::uint32_t elapsed = now - t.start;  // wraps with the 32-bit tick count
  return elapsed >= t.period ? 0 : t.period - elapsed;
}
}  // namespace

bool SetTimer(const void* owner, std::uintptr_t id, std::uint32_t periodMs, TimerProc proc) {
  if (!proc) return false;
  TimerState& s = T();
  const std::uint32_t now = sys::GetTickCount();
  periodMs = std::max<std::uint32_t>(periodMs, 10);  // the shortest period a system timer keeps
  // Setting a timer again restarts its period but keeps its seq, and with it its place among
  // timers that fall due together.
  for (Timer& t : s.timers) {
    if (t.owner == owner && t.id == id) {
      t.period = periodMs;
      t.start = now;
      t.proc = std::move(proc);
      return true;
    }
  }
  s.timers.push_back({owner, id, periodMs, now, ++s.seq, std::move(proc)});
  return true;
}

bool KillTimer(const void* owner, std::uintptr_t id) {
  auto& v = T().timers;
  const auto n = v.size();
  std::erase_if(v, [&](const Timer& t) { return t.owner == owner && t.id == id; });
  return v.size() != n;
}

void KillTimers(const void* owner) {
  std::erase_if(T().timers, [&](const Timer& t) { return t.owner == owner; });
}

bool HasTimer(const void* owner, std::uintptr_t id) {
  for (const Timer& t : T().timers)
    if (t.owner == owner && t.id == id) return true;
  return false;
}

int RunDueTimers() {
  TimerState& s = T();
  const std::uint32_t now = sys::GetTickCount();
  // The due timers, in the order they fell due (longest overdue first).
  struct Due {
    std::uint32_t overdue;
    std::uint64_t seq;
    const void* owner;
    std::uintptr_t id;
  };
  std::vector<Due> due;
  // The subtraction cannot wrap: a remaining time of 0 means that at least one period has passed.
  for (const Timer& t : s.timers)
    if (Remaining(t, now) == 0) due.push_back({now - t.start - t.period, t.seq, t.owner, t.id});
  std::sort(due.begin(), due.end(),
            [](const Due& a, const Due& b) { return a.overdue != b.overdue ? a.overdue > b.overdue : a.seq < b.seq; });
  int fired = 0;
  for (const Due& d : due) {
    // A procedure may kill or reset timers: look the timer up again.
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.owner == d.owner && t.id == d.id; });
    if (it == s.timers.end() || Remaining(*it, now) != 0) continue;
    // Counting from now folds missed periods into one firing: a 10 ms timer found after 35 ms
    // fires once. Done before the call, so that a restart made by the procedure is not
    // overwritten.
    it->start = now;
    // Runs a copy, since the procedure may kill its own timer and destroy the stored one.
    TimerProc proc = it->proc;
    proc(d.id);
    ++fired;
  }
  return fired;
}

std::uint32_t NextTimerDueMs() {
  const std::uint32_t now = sys::GetTickCount();
  // Stays at this value when there are no timers, and Advance stops on it.
  std::uint32_t best = 0xFFFFFFFFu;
  for (const Timer& t : T().timers) best = std::min(best, Remaining(t, now));
  return best;
}

std::size_t TimerCount() { return T().timers.size(); }

// ---- manual clock ----

namespace {
long long EpochOf(const platform::LocalTime& t) {
  tm x{};
  x.tm_year = t.year - 1900;
  x.tm_mon = t.month - 1;
  x.tm_mday = t.day;
  x.tm_hour = t.hour;
  x.tm_min = t.minute;
  x.tm_sec = t.second;
  // timegm reads the fields as UTC and gmtime_r in LocalNow turns them back the same way, so the
  // machine's time zone has no effect.
  return static_cast<long long>(timegm(&x));
}
}  // namespace

ManualClock::ManualClock(platform::LocalTime start, std::uint64_t startTick)
    : tick_(startTick), startTick_(startTick), startEpoch_(EpochOf(start)), startMs_(start.millisecond) {
  // Both sources hold `this`, so the clock must stay in place until the destructor has unset them.
  sys::SetTickSource([this] { return tick_; });
  platform::SetLocalTimeSource([this] { return LocalNow(); });
}

ManualClock::~ManualClock() {
  sys::SetTickSource({});
  platform::SetLocalTimeSource({});
}

platform::LocalTime ManualClock::LocalNow() const {
  // The starting milliseconds go in before the split: .900 plus 250 ms is 1150, so one second
  // carries and 150 remain.
  const long long ms = static_cast<long long>(tick_ - startTick_) + startMs_;
  const time_t secs = static_cast<time_t>(startEpoch_ + ms / 1000);
  tm x{};
  gmtime_r(&secs, &x);
  return {x.tm_year + 1900, x.tm_mon + 1, x.tm_mday, x.tm_hour, x.tm_min, x.tm_sec, static_cast<int>(ms % 1000)};
}

void ManualClock::Advance(std::uint64_t ms) {
  const std::uint64_t end = tick_ + ms;
  for (;;) {
    const std::uint32_t next = NextTimerDueMs();
    if (next == 0xFFFFFFFFu || tick_ + next > end) break;
    // The tick moves first, so procedures see their own due time. A 25 ms timer set at 0 fires at
    // 25 and 50 in Advance(60), and the clock then goes on to 60. The 10 ms minimum in SetTimer
    // keeps this loop moving forward.
    tick_ += next;
    RunDueTimers();
  }
  tick_ = end;
}

}  // namespace lumarix::ui
