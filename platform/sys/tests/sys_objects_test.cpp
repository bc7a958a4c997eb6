/*
 * Drives the waitable objects of Sys.h and what surrounds them: events, mutexes, threads,
 * messages, timers, queued calls, devices and services. A test creates its handles, lets worker
 * threads wait on them, and reads the outcome from wait results, exit codes and GetLastError. Tick
 * source, beep hook, timeout settings and device or service names outlive the call that sets them,
 * so the tests that install them put them back before they end. Events serve as gates between
 * threads, which fixes the order of steps where a race would otherwise decide the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Sys.h"

using namespace lumarix::sys;

namespace {

// The events are set in the order 40, 63, 7, so the answer 7 can come only from the index order.
// With 7 cleared the next answer is 40, although 63 is set too.
TEST(SysEvents, WaitAnyReturnsLowestSignalledIndex) {
  std::vector<HANDLE> ev;
  for (int i = 0; i < 64; ++i) ev.push_back(CreateEvent(true, false));
  EXPECT_EQ(WaitForMultipleObjects(64, ev.data(), 0), WAIT_TIMEOUT);
  SetEvent(ev[40]);
  SetEvent(ev[63]);
  SetEvent(ev[7]);
  EXPECT_EQ(WaitForMultipleObjects(64, ev.data(), 0), WAIT_OBJECT_0 + 7);
  ResetEvent(ev[7]);
  EXPECT_EQ(WaitForMultipleObjects(64, ev.data(), 0), WAIT_OBJECT_0 + 40);
  // Manual events stay set after a wait.
  EXPECT_EQ(WaitForSingleObject(ev[40], 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev[40], 0), WAIT_OBJECT_0);
  // All 65 entries are copies of one valid handle, so the failure can come only from the count,
  // one above the 64 accepted earlier.
  std::vector<HANDLE> tooMany(65, ev[0]);
  EXPECT_EQ(WaitForMultipleObjects(65, tooMany.data(), 0), WAIT_FAILED);
  for (HANDLE h : ev) EXPECT_TRUE(CloseHandle(h));
}

TEST(SysEvents, AutoResetReleasesOneWaiter) {
  const HANDLE e = CreateEvent(false, false);
  SetEvent(e);
  SetEvent(e);  // setting a set event still releases one waiter
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      // Waiters that lose give up after 100 ms, so the joins below come to an end.
      if (WaitForSingleObject(e, 100) == WAIT_OBJECT_0) ++released;
    });
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 1);
  // One set while several wait: one of them goes.
  released = 0;
  // Joined threads stay in the vector and joining one again throws, so they are cleared before the
  // next round is added.
  waiters.clear();
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, 150) == WAIT_OBJECT_0) ++released;
    });
  // Gives the three threads time to enter their waits. One that comes late still finds the event
  // set if nobody took it, so the count is one either way.
  Sleep(20);
  SetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 1);
  // The wait that succeeded also cleared the event, so a poll finds nothing left.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(SysHandles, StaleAndWrongKindHandlesFail) {
  const HANDLE e = CreateEvent(true, true);
  ASSERT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_FALSE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  const HANDLE again = CreateEvent(true, true);  // reuses the slot, new generation
  EXPECT_NE(again, e);
  // The slot holds a live event again, yet the old handle must not reach it.
  EXPECT_FALSE(SetEvent(e));
  const HANDLE m = CreateMutex(false);
  // Both handles are live here; the calls fail because a mutex is no event and an event is no
  // mutex.
  EXPECT_FALSE(SetEvent(m));
  EXPECT_FALSE(ReleaseMutex(again));
  CloseHandle(again);
  CloseHandle(m);
}

TEST(SysMutex, RecursiveOwnerTrackedTimed) {
  const HANDLE m = CreateMutex(false);
  EXPECT_FALSE(ReleaseMutex(m));  // not owned
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive
  // Needs a second thread: the owner's own wait would succeed at once, since the mutex is
  // recursive.
  std::thread other([&] {
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
  });
  other.join();
  // Two successful waits need two releases; the third release finds the mutex free and fails.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread taker([&] {
    EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  taker.join();
  CloseHandle(m);
}

TEST(SysThreads, ExitCodeAndSignalledOnEnd) {
  // Holds the thread back until its running state has been checked; without it the thread could
  // end before the first exit code is read.
  const HANDLE go = CreateEvent(true, false);
  std::uint32_t id = 0;
  const HANDLE t = CreateThread(
      [go] {
        WaitForSingleObject(go, INFINITE);
        return 7u;
      },
      &id);
  ASSERT_NE(t, kNullHandle);
  EXPECT_NE(id, GetCurrentThreadId());
  std::uint32_t code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(go);
}

TEST(SysMessages, MessageAwareWaitWakesOnPost) {
  const HANDLE stop = CreateEvent(true, false);
  std::uint32_t id = 0;
  std::atomic<std::uint32_t> got{0};
  const HANDLE t = CreateThread(
      [&] {
        for (;;) {
          // With one handle in the list, WAIT_OBJECT_0 means the stop event and one above it means
          // that a message is waiting.
          const std::uint32_t r = MsgWaitForMultipleObjects(1, &stop, 5000);
          if (r == WAIT_OBJECT_0) return 0u;
          // Any other result, a timeout after 5000 ms included, ends the thread with code 1, which
          // the last exit code check reports.
          if (r != WAIT_OBJECT_0 + 1) return 1u;
          Msg msg;
          while (PeekMessage(&msg, true)) got = msg.message;
        }
      },
      &id);
  // Posted right after CreateThread returns, perhaps before the thread has looked at its queue;
  // the message must be kept for it.
  ASSERT_TRUE(PostThreadMessage(id, 0x400, 1, 2));
  for (int i = 0; i < 200 && got.load() == 0; ++i) Sleep(1);
  EXPECT_EQ(got.load(), 0x400u);
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  // Starts at 9 so that a call that leaves it untouched cannot pass for exit code 0.
  std::uint32_t code = 9;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(t);
  CloseHandle(stop);
}

TEST(SysSettings, TickSourceWrapsAndTimeoutsAreSettings) {
  // 0xFFFFFFFF + 5 is 0x100000004, and the 32-bit count keeps the low part, 4.
  SetTickSource([] { return std::uint64_t{0xFFFFFFFFull} + 5; });
  EXPECT_EQ(GetTickCount(), 4u);
  SetTickSource(nullptr);
  EXPECT_EQ(TimeoutSetting("SysTestWait", 1000), 1000u);
  std::vector<std::uint32_t> beeps;
  EXPECT_TRUE(Beep(440, 10));  // no hook: nothing happens
  SetBeepHook([&](std::uint32_t f, std::uint32_t ms) { beeps.insert(beeps.end(), {f, ms}); });
  EXPECT_TRUE(Beep(1250, 75));
  // The hook writes to the local vector by reference, so it is removed while the vector still
  // exists.
  SetBeepHook(nullptr);
  EXPECT_EQ(beeps, (std::vector<std::uint32_t>{1250, 75}));
  SetTimeoutSetting("SysTestWait", 3);
  EXPECT_EQ(TimeoutSetting("SysTestWait", 1000), 3u);
  ClearTimeoutSettings();
  EXPECT_EQ(TimeoutSetting("SysTestWait", 1000), 1000u);
}

struct EchoDevice : Device {
  bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
               std::uint32_t* returned) override {
    if (code == 1) return false;
    *returned = std::min(inSize, outSize);
    // memcpy must not be given null pointers even for zero bytes, so an empty transfer skips it.
    if (*returned) std::memcpy(out, in, *returned);
    return true;
  }
};

TEST(SysDevices, ServiceStartsDeviceOpenedExclusively) {
  EXPECT_FALSE(StartService("SYSTESTSVC"));
  // The device is registered by the service's start function, which is why opening it fails until
  // StartService has run.
  RegisterService("SYSTESTSVC", [] { return RegisterDevice("SysTestDev", std::make_shared<EchoDevice>()); });
  EXPECT_EQ(CreateFileA("\\\\.\\SysTestDev"), kNullHandle);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(StartService("SYSTESTSVC"));
  EXPECT_TRUE(ServiceRunning("SYSTESTSVC"));
  const HANDLE d = CreateFileA("\\\\.\\SysTestDev");
  ASSERT_NE(d, kNullHandle);
  EXPECT_EQ(CreateFileA("\\\\.\\SysTestDev"), kNullHandle);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Overlapped ov;
  ov.hEvent = CreateEvent(true, false);
  char in[3] = {1, 2, 3}, out[3] = {};
  std::uint32_t n = 0;
  EXPECT_TRUE(DeviceIoControl(d, 5, in, 3, out, 3, &n, &ov));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
  // Code 1 makes the device fail, and the result read through the same block must fail with it.
  EXPECT_FALSE(DeviceIoControl(d, 1, in, 3, out, 3, &n, &ov));
  EXPECT_FALSE(GetOverlappedResult(d, &ov, &n, false));
  CloseHandle(d);
  const HANDLE d2 = CreateFileA("\\\\.\\SysTestDev");
  EXPECT_NE(d2, kNullHandle);
  CloseHandle(d2);
  CloseHandle(ov.hEvent);
  UnregisterDevice("SysTestDev");
  UnregisterService("SYSTESTSVC");
}

// Completes every control on its own thread once the test lets it go.
struct LaterDevice : Device {
  bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
               std::uint32_t* returned) override {
    while (!go.load()) std::this_thread::yield();
    if (code == 1) return false;
    std::memcpy(out, in, std::min(inSize, outSize));
    *returned = std::min(inSize, outSize);
    return true;
  }
  // Returning true lets DeviceIoControl come back with ERROR_IO_PENDING while Control is still
  // spinning.
  bool CompletesLater(std::uint32_t) override { return true; }
  std::atomic<bool> go{false};
};

TEST(SysDevices, OverlappedControlPendsUntilTheDeviceCompletes) {
  auto dev = std::make_shared<LaterDevice>();
  ASSERT_TRUE(RegisterDevice("SysTestLater", dev));
  const HANDLE d = CreateFileA("\\\\.\\SysTestLater");
  ASSERT_NE(d, kNullHandle);
  Overlapped ov;
  ov.hEvent = CreateEvent(true, true);  // created set, as the driver's is: the call must reset it
  // The buffers and the overlapped block must live until the control completes, since Control
  // copies between them after the call has returned.
  const char in[4] = {9, 8, 7, 6};
  char out[4] = {};
  std::uint32_t n = 77;
  EXPECT_FALSE(DeviceIoControl(d, 5, in, 4, out, 4, &n, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(GetOverlappedResult(d, &ov, &n, false));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  // Opens the gate for good, so the later controls run through without spinning.
  dev->go = true;
  ASSERT_EQ(WaitForSingleObject(ov.hEvent, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetOverlappedResult(d, &ov, &n, false));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::memcmp(out, in, 4), 0);
  // A control that fails later fails its result.
  EXPECT_FALSE(DeviceIoControl(d, 1, in, 4, out, 4, &n, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // The last argument makes this call wait for completion itself, so no wait on the event comes
  // first.
  EXPECT_FALSE(GetOverlappedResult(d, &ov, &n, true));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  // Without an overlapped block the call completes before it returns.
  EXPECT_TRUE(DeviceIoControl(d, 5, in, 4, out, 4, &n, nullptr));
  CloseHandle(ov.hEvent);
  CloseHandle(d);
  UnregisterDevice("SysTestLater");
}

}  // namespace

namespace {

TEST(SysApc, AlertableWaitRunsQueuedCallsOnItsThread) {
  const HANDLE ready = CreateEvent(true, false);
  std::atomic<std::uint32_t> ranOn{0};
  std::atomic<std::uint32_t> result{0};
  std::uint32_t id = 0;
  const HANDLE never = CreateEvent(true, false);
  const HANDLE t = CreateThread(
      [&] {
        SetEvent(ready);
        // Nobody sets this event, so only a queued call or the 5000 ms limit can end the wait, and
        // the result tells which.
        result = WaitForMultipleObjectsEx(1, &never, 5000, true);
        return 0u;
      },
      &id);
  ASSERT_EQ(WaitForSingleObject(ready, 2000), WAIT_OBJECT_0);
  ASSERT_TRUE(QueueUserAPC([&] { ranOn = GetCurrentThreadId(); }, id));
  ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  EXPECT_EQ(result.load(), WAIT_IO_COMPLETION);
  EXPECT_EQ(ranOn.load(), id);
  // A non-alertable wait leaves queued calls alone.
  std::atomic<int> calls{0};
  ASSERT_TRUE(QueueUserAPC([&] { ++calls; }, GetCurrentThreadId()));
  EXPECT_EQ(SleepEx(1, false), 0u);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(SleepEx(0, true), WAIT_IO_COMPLETION);
  EXPECT_EQ(calls.load(), 1);
  // The queue is empty again, so even an alertable sleep runs its full time and returns 0.
  EXPECT_EQ(SleepEx(1, true), 0u);
  for (HANDLE h : {ready, never, t}) CloseHandle(h);
}

}  // namespace

namespace {

TEST(SysTimers, DueTimersPostTimerMessagesAcrossTheWrap) {
  // The timer falls due at this value + 200, which is 150 past the largest 32-bit tick, so a
  // comparison of wrapped ticks would be put to the test.
  std::uint64_t now = 0xFFFFFFFFull - 50;  // start near the 32-bit wrap
  SetTickSource([&now] { return now; });
  ASSERT_TRUE(SetTimer(7, 200));
  Msg msg{};
  EXPECT_FALSE(PeekMessage(&msg, true));
  now += 199;
  EXPECT_FALSE(PeekMessage(&msg, true));
  now += 1;
  ASSERT_TRUE(PeekMessage(&msg, true));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&msg, true));  // rearmed for the next period
  now += 200;
  // With no handles in the list the message result is WAIT_OBJECT_0 + 0, and a due timer counts as
  // a message.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(KillTimer(7));
  EXPECT_FALSE(KillTimer(7));
  // The period that fell due above was not yet taken; killing the timer drops it.
  EXPECT_FALSE(PeekMessage(&msg, true));
  // The source reads the local variable by reference, so it must go before the test returns.
  SetTickSource(nullptr);
}

}  // namespace
