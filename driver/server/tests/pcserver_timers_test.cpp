// Pause tables, the timer thread and signal queues.
#include <mutex>
#include <vector>

#include "ServerRig.h"
#include "appset/AppSet.h"
#include "appset/Timers.h"

using namespace pcserver_test;

namespace {

struct Expiries {
  std::mutex m;
  std::vector<std::uint32_t> codes;
  static void Record(void* user, std::uint32_t, std::uint32_t code) {
    auto* self = static_cast<Expiries*>(user);
    std::lock_guard lock(self->m);
    self->codes.push_back(code);
  }
  std::vector<std::uint32_t> Get() {
    std::lock_guard lock(m);
    return codes;
  }
};

TEST(PcServerPauseTable, ExpiryCodesFollowDelayPeriodAndCount) {
  struct Case {
    std::uint32_t delay, period;
    std::int32_t count;
    std::vector<std::uint32_t> codes;
  };
  const Case cases[] = {
      {100, 0, 1, {0x21}},
      {5, 40, 2, {0x01, 0x02, 0x12}},
      {5, 0, 0, {0x11}},
  };
  for (const auto& c : cases) {
    PauseTable table;
    Expiries seen;
    table.StartAll();
    ASSERT_TRUE(table.Arm(7, c.delay, c.period, c.count, &Expiries::Record, &seen));
    ASSERT_TRUE(WaitFor([&] { return seen.Get().size() >= c.codes.size(); }));
    // Nothing after the last expiry, and the entry has gone inactive.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(seen.Get(), c.codes) << "delay " << c.delay << " period " << c.period << " count " << c.count;
    EXPECT_FALSE(table.Active(7));
  }
}

TEST(PcServerPauseTable, UnlimitedCountKeepsExpiring) {
  PauseTable table;
  Expiries seen;
  table.StartAll();
  table.Arm(0, 1, 5, -1, &Expiries::Record, &seen);
  ASSERT_TRUE(WaitFor([&] { return seen.Get().size() >= 5; }));
  table.DisarmAndWait(0);
  const auto codes = seen.Get();
  EXPECT_EQ(codes[0], 0x01u);
  for (std::size_t i = 1; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0x02u);
}

TEST(PcServerPauseTable, NothingExpiresUntilStartAndStopStartRestartsFromDelay) {
  PauseTable table;
  Expiries seen;
  table.Arm(3, 10, 0, 1, &Expiries::Record, &seen);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(seen.Get().empty());
  EXPECT_TRUE(table.StartAll());
  EXPECT_FALSE(table.StartAll());
  EXPECT_TRUE(table.StopAll());
  EXPECT_TRUE(table.Active(3));  // stopping keeps the entry armed
  EXPECT_TRUE(table.StartAll());
  ASSERT_TRUE(WaitFor([&] { return seen.Get().size() == 1; }));
  EXPECT_EQ(seen.Get()[0], 0x21u);
}

TEST(PcServerPauseTable, DisarmedEntryNeverReportsAndTwoEqualDueTimesBothExpire) {
  PauseTable table;
  Expiries a, b, c;
  table.StartAll();
  table.Arm(1, 30, 0, 1, &Expiries::Record, &a);
  table.Arm(2, 30, 0, 1, &Expiries::Record, &b);
  table.Arm(4, 30, 0, 1, &Expiries::Record, &c);
  table.Disarm(4);
  ASSERT_TRUE(WaitFor([&] { return a.Get().size() == 1 && b.Get().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(c.Get().empty());
}

class Noop : public TimerClient {
 public:
  void TimerDue(std::uint32_t) override {}
};

TEST(PcServerTimerThread, IndicesStartAfterTheCursorAndWrapRound) {
  // A private timer thread, so other tests' timers do not move the cursor.
  TimerThread timers;
  Noop client;
  const std::uint64_t later = TimerThread::Now() + 100000;
  EXPECT_EQ(timers.AddTimer(later, &client, 0), 1);
  for (std::int32_t i = 2; i < 512; ++i) ASSERT_EQ(timers.AddTimer(later, &client, 0), i);
  EXPECT_EQ(timers.AddTimer(later, &client, 0), 0);   // index 0 only after wrapping
  EXPECT_EQ(timers.AddTimer(later, &client, 0), -1);  // full
  EXPECT_TRUE(timers.RemoveTimer(300, &client, 0));
  EXPECT_FALSE(timers.RemoveTimer(300, &client, 0));
  EXPECT_FALSE(timers.RemoveTimer(512, &client, 0));
  EXPECT_EQ(timers.AddTimer(later, &client, 0), 300);
}

TEST(PcServerSignalQueue, CapacityAndOverflowMode) {
  struct Case {
    std::uint32_t capacity, mode;
    bool secondAccepted;
    std::uint32_t head;  // word 1 of the oldest record
  };
  for (const Case c : {Case{1, 1, true, 2}, Case{1, 0, false, 1}, Case{2, 0, true, 1}}) {
    SignalQueue q;
    ASSERT_TRUE(q.Register(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), c.capacity, c.mode));
    EXPECT_TRUE(q.Push(EventRecord{{0, 1}}));
    EXPECT_EQ(q.Push(EventRecord{{0, 2}}), c.secondAccepted);
    EventRecord r{};
    ASSERT_TRUE(q.Peek(&r));
    EXPECT_EQ(r.w[1], c.head) << "capacity " << c.capacity << " mode " << c.mode;
  }
}

TEST(PcServerAppSet, TriggerSignalsOnceAndCompleteRequiresTheEvent) {
  AppSet set(0, nullptr);
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  EXPECT_FALSE(set.EventTrigger(6, EventRecord{}));  // no event yet
  ASSERT_TRUE(set.EventRegister(6, dup(fd), 4, 0));
  EXPECT_FALSE(set.EventRegister(6, -1, 4, 0));
  EXPECT_FALSE(set.EventComplete(6));  // not signalled
  ASSERT_TRUE(set.EventTrigger(6, EventRecord{{6, 1}}));
  ASSERT_TRUE(set.EventTrigger(6, EventRecord{{6, 2}}));
  std::uint64_t v = 0;
  ASSERT_EQ(read(fd, &v, sizeof v), 8);
  EXPECT_EQ(v, 1u);  // set once for two records
  ASSERT_TRUE(set.EventComplete(6));
  EventRecord r{};
  ASSERT_TRUE(set.EventGetInfo(6, &r));
  EXPECT_EQ(r.w[1], 2u);
  EXPECT_EQ(read(fd, &v, sizeof v), 8);  // signalled again for the remaining record
  ASSERT_TRUE(set.EventComplete(6));
  EXPECT_FALSE(set.EventComplete(6));
  close(fd);
}

TEST(PcServerAppSet, SurfaceSlotsAndTypes) {
  AppSet set(0, nullptr);
  std::uint32_t slot = 99;
  EXPECT_FALSE(set.SurfaceRegister(2, 0, 4096, 64, &slot));
  EXPECT_EQ(slot, 99u);
  ASSERT_TRUE(set.SurfaceRegister(1, 0x1000, 4096, 64, &slot));
  EXPECT_EQ(slot, 0u);
  ASSERT_TRUE(set.SurfaceRegister(1, 0x2000, 8192, 64, &slot));
  EXPECT_EQ(slot, 1u);
  std::uint32_t address = 0, size = 0;
  ASSERT_TRUE(set.SurfaceUnregister(0, &address, &size));
  EXPECT_EQ(address, 0x1000u);
  EXPECT_EQ(size, 4096u);
  EXPECT_FALSE(set.SurfaceUnregister(0));
  EXPECT_FALSE(set.SurfaceUnregister(512));
  ASSERT_TRUE(set.SurfaceRegister(1, 0, 4096, 64, &slot));
  EXPECT_EQ(slot, 0u);  // lowest free slot again
  EXPECT_EQ(set.SurfaceCount(), 2u);
}

}  // namespace
