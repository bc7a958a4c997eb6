// Pause tables, the timer thread, signal queues and client events.
#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ServerRig.h"
#include "appset/AppSet.h"
#include "appset/Timers.h"
#include "protocol/ClientEvent.h"

using namespace pcserver_test;

namespace {

// Tests the timing and event parts directly, without a connection server. Expiries gathers the
// codes a PauseTable reports: the table calls Record with the object as its user pointer, possibly
// from another thread, while the test polls Get, so both take the mutex. The later tests follow a
// record from SignalQueue through AppSet to the client's event descriptor, and check which
// descriptors client_event accepts and that it never blocks on them. An Expiries must stay alive
// until its entry can no longer report.
struct Expiries {
  std::mutex m;
  std::vector<std::uint32_t> codes;
  static void Record(void* user, std::uint32_t, std::uint32_t code) {
    auto* self = static_cast<Expiries*>(user);
    std::lock_guard lock(self->m);
    self->codes.push_back(code);
  }
  std::vector<std::uint32_t> Get() {
    // Returns a copy made under the lock, so the caller can go through it while further codes
    // arrive.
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
  // The low digit is 1 for the expiry after the delay and 2 for one after a period; the high digit
  // is set on the last expiry alone. Delay 5, period 40, count 2 gives three: 0x01 after the
  // delay, 0x02 after the first period, 0x12 after the second. Without a period there is a single
  // expiry, 0x21 for count 1 and 0x11 for count 0.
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
  // Count -1 never runs out, so the entry must be stopped by hand. Waiting matters: seen is
  // declared after the table and so destroyed before it, and a callback still running would write
  // to a dead object.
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
  // The pause is well beyond the delay of 10, so an empty list shows that arming alone does not
  // start the clock.
  EXPECT_TRUE(seen.Get().empty());
  EXPECT_TRUE(table.StartAll());
  // StartAll returns true when it changes the state and false when the table is already running.
  EXPECT_FALSE(table.StartAll());
  EXPECT_TRUE(table.StopAll());
  EXPECT_TRUE(table.Active(3));  // stopping keeps the entry armed
  EXPECT_TRUE(table.StartAll());
  ASSERT_TRUE(WaitFor([&] { return seen.Get().size() == 1; }));
  // Stopping and restarting must neither lose the expiry nor double it: one code arrives, the same
  // 0x21 as for an entry that was never interrupted.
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
  // Entry 4 had the same delay as the two that have just reported, so a late report from it would
  // show up within this pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(c.Get().empty());
}

// AddTimer needs a client to register; the due time in the test lies so far ahead that this one is
// not expected to be called.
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
  // The search begins one past the last index handed out, so a new thread gives 1, then 2 to 511,
  // and comes round to 0 last. That makes 512 timers, and the next request gets -1.
  for (std::int32_t i = 2; i < 512; ++i) ASSERT_EQ(timers.AddTimer(later, &client, 0), i);
  EXPECT_EQ(timers.AddTimer(later, &client, 0), 0);   // index 0 only after wrapping
  EXPECT_EQ(timers.AddTimer(later, &client, 0), -1);  // full
  EXPECT_TRUE(timers.RemoveTimer(300, &client, 0));
  EXPECT_FALSE(timers.RemoveTimer(300, &client, 0));
  EXPECT_FALSE(timers.RemoveTimer(512, &client, 0));
  // With every other index taken, the search goes round the table until it meets the one just
  // freed.
  EXPECT_EQ(timers.AddTimer(later, &client, 0), 300);
}

TEST(PcServerSignalQueue, CapacityAndOverflowMode) {
  struct Case {
    std::uint32_t capacity, mode;
    bool secondAccepted;
    std::uint32_t head;  // word 1 of the oldest record
  };
  // With room for one record, mode 1 drops the oldest to take the new one, so record 2 is at the
  // head; mode 0 refuses the new one and record 1 stays. With room for two, both fit and the mode
  // plays no part.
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
  // The set gets a duplicate, so the test keeps its own descriptor to read from and to close at
  // the end; both refer to the same counter.
  ASSERT_TRUE(set.EventRegister(6, dup(fd), 4, 0));
  EXPECT_FALSE(set.EventRegister(6, -1, 4, 0));
  EXPECT_FALSE(set.EventComplete(6));  // not signalled
  ASSERT_TRUE(set.EventTrigger(6, EventRecord{{6, 1}}));
  ASSERT_TRUE(set.EventTrigger(6, EventRecord{{6, 2}}));
  std::uint64_t v = 0;
  ASSERT_EQ(read(fd, &v, sizeof v), 8);
  EXPECT_EQ(v, 1u);  // set once for two records
  // Completing removes the oldest record. The second is still queued, so the event is signalled
  // once more; after the next completion the queue is empty and a further one fails.
  ASSERT_TRUE(set.EventComplete(6));
  EventRecord r{};
  ASSERT_TRUE(set.EventGetInfo(6, &r));
  EXPECT_EQ(r.w[1], 2u);
  EXPECT_EQ(read(fd, &v, sizeof v), 8);  // signalled again for the remaining record
  ASSERT_TRUE(set.EventComplete(6));
  EXPECT_FALSE(set.EventComplete(6));
  close(fd);
}

TEST(PcServerSignalQueue, ACapacityAskedBeyondTheBoundIsHeldToIt) {
  SignalQueue q;
  ASSERT_TRUE(q.Register(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), 0xFFFFFFFFu, 0));
  std::uint32_t accepted = 0;
  // Each accepted push adds 1. Mode 0 refuses what does not fit, so the last 10 pushes add
  // nothing.
  for (std::uint32_t i = 0; i < kMaxQueueRecords + 10; ++i) accepted += q.Push(EventRecord{{0, i}});
  EXPECT_EQ(accepted, kMaxQueueRecords);
  EXPECT_EQ(q.Count(), kMaxQueueRecords);
}

TEST(PcServerClientEvent, OnlyNonBlockingCountingEventsAreTaken) {
  int p[2];
  // The pipe, the socket and the device file are all opened non-blocking, so they can be refused
  // only for not being a counting event, not for their flags.
  ASSERT_EQ(pipe2(p, O_NONBLOCK | O_CLOEXEC), 0);
  int s[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s), 0);
  const int file = open("/dev/null", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  struct Case {
    const char* what;
    int fd;
    bool taken;
  };
  const Case cases[] = {
      {"eventfd", eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), true},
      {"blocking eventfd", eventfd(0, EFD_CLOEXEC), false},
      {"semaphore eventfd", eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC), false},
      {"pipe read end", p[0], false},
      {"pipe write end", p[1], false},
      {"socket", s[0], false},
      {"device file", file, false},
      {"no descriptor", -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(client_event::Acceptable(c.fd), c.taken) << c.what;
  for (const Case& c : cases)
    if (c.fd >= 0) close(c.fd);
  // The other end of the socket pair is not in the table, so the loop above has not closed it.
  close(s[1]);
}

TEST(PcServerClientEvent, RaiseAndLowerNeverWaitOnAnEventMadeBlocking) {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_TRUE(client_event::Acceptable(fd));
  // O_NONBLOCK belongs to the open file, which duplicates share, so a client can clear it after
  // Acceptable has passed the descriptor. Raise and Lower therefore cannot rely on the flag.
  fcntl(fd, F_SETFL, 0);    // the client's side of the same open file
  client_event::Lower(fd);  // empty: a read would wait
  // This is the highest value an eventfd counter can hold; adding 1 on a blocking descriptor would
  // wait until someone reads it.
  const std::uint64_t full = 0xFFFFFFFFFFFFFFFEull;
  ASSERT_EQ(write(fd, &full, sizeof full), 8);
  EXPECT_FALSE(client_event::Raise(fd));  // full: a write would wait
  client_event::Lower(fd);
  EXPECT_TRUE(client_event::Raise(fd));
  std::uint64_t v = 0;
  ASSERT_EQ(read(fd, &v, sizeof v), 8);
  // Lower took the whole count away, so the single Raise after it leaves exactly 1.
  EXPECT_EQ(v, 1u);
  close(fd);
}

TEST(PcServerAppSet, WithANotifierEventsAreWrittenOnlyByTheDeliveringThread) {
  AppSet set(0, nullptr);
  std::atomic<int> notified{0};
  set.SetEventNotifier([&] { ++notified; });
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_TRUE(set.EventRegister(6, dup(fd), 4, 0));
  // Triggered from another thread (as a board call-back would): nothing
  // is written until the client's own thread delivers.
  std::thread([&] { EXPECT_TRUE(set.EventTrigger(6, EventRecord{{6, 1}})); }).join();
  EXPECT_EQ(notified, 1);
  std::uint64_t v = 0;
  // The read fails at once because the counter is still 0: the trigger has queued its record and
  // called the notifier, nothing more.
  EXPECT_EQ(read(fd, &v, sizeof v), -1);
  set.DeliverEvents();
  ASSERT_EQ(read(fd, &v, sizeof v), 8);
  EXPECT_EQ(v, 1u);
  // Set again and completed before delivery: the event ends up reset.
  ASSERT_TRUE(set.EventTrigger(6, EventRecord{{6, 2}}));
  // Two completions are needed: reading the descriptor did not remove record 1, so it is still
  // queued ahead of record 2.
  ASSERT_TRUE(set.EventComplete(6));
  ASSERT_TRUE(set.EventComplete(6));
  set.DeliverEvents();
  EXPECT_EQ(read(fd, &v, sizeof v), -1);
  close(fd);
}

TEST(PcServerAppSet, SurfaceSlotsAndTypes) {
  AppSet set(0, nullptr);
  std::uint32_t slot = 99;
  EXPECT_FALSE(set.SurfaceRegister(2, 0, 4096, 64, &slot));
  // A refused registration leaves the caller's slot variable as it was, here the 99 set
  // beforehand.
  EXPECT_EQ(slot, 99u);
  ASSERT_TRUE(set.SurfaceRegister(1, 0x1000, 4096, 64, &slot));
  EXPECT_EQ(slot, 0u);
  ASSERT_TRUE(set.SurfaceRegister(1, 0x2000, 8192, 64, &slot));
  EXPECT_EQ(slot, 1u);
  std::uint32_t address = 0, size = 0;
  // Hands back the address and size given at registration; the calls below leave both pointers
  // out.
  ASSERT_TRUE(set.SurfaceUnregister(0, &address, &size));
  EXPECT_EQ(address, 0x1000u);
  EXPECT_EQ(size, 4096u);
  EXPECT_FALSE(set.SurfaceUnregister(0));
  EXPECT_FALSE(set.SurfaceUnregister(512));
  ASSERT_TRUE(set.SurfaceRegister(1, 0, 4096, 64, &slot));
  EXPECT_EQ(slot, 0u);  // lowest free slot again
  // Slot 0 was used again and slot 1 never released, so two surfaces remain.
  EXPECT_EQ(set.SurfaceCount(), 2u);
}

}  // namespace
