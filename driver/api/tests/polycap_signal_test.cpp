/*
 * Exercises signal delivery through the public calls against the fixture's device. Records enter
 * through PolycapSignalTrigger or straight from device->Raise, a signal thread runs the registered
 * callback, and the device counts the record as completed. Tests wait for that count before
 * reading what the callback stored, because delivery runs on another thread. Further cases cover
 * refused signal numbers, unregistering during a callback, failed fetches, controls that finish
 * late, and unloading.
 */
#include <atomic>
#include <functional>
#include <thread>
#include <mutex>
#include <vector>

#include "PolycapFixture.h"
#include "frame/Manager.h"

using namespace polycap_test;

namespace {

// The mutex guards both vectors, which a signal thread fills while the test thread may read them.
// calls is atomic so a test can check it without the lock, and it goes up only after both vectors
// have grown.
struct Seen {
  std::mutex m;
  std::vector<PolycapSignalInfo> records;
  std::vector<std::uint32_t> threads;
  std::atomic<int> calls{0};
};

// Runs on a signal thread. The record is copied, so no test depends on info staying valid after
// the callback returns.
void Record(void* context, const PolycapSignalInfo* info) {
  auto* seen = static_cast<Seen*>(context);
  std::lock_guard lock(seen->m);
  seen->records.push_back(*info);
  seen->threads.push_back(lumarix::sys::GetCurrentThreadId());
  ++seen->calls;
}

// Polls up to 2000 times with Sleep(1) between tries; the check after the loop catches a condition
// that came true during the last sleep. A timeout only returns false, so callers wrap the call in
// ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    lumarix::sys::Sleep(1);
  }
  return done();
}

class PolycapSignals : public PolycapTest {
 protected:
  // app is taken from the device once initialising has succeeded, and the surface is created after
  // that. Tests need app to raise and count records, and the surface as a handle that delivery can
  // resolve.
  void SetUp() override {
    PolycapTest::SetUp();
    ASSERT_EQ(PolycapSystemInitialize(), 0);
    app = device->LastApp();
    PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 0};
    surface = PolycapSurfaceCreate(&s);
    ASSERT_GE(surface, 0);
    // A channel the device created (channel creation adds its number).
    lumarix::polycap::g_manager.load()->AddChannel(4);
  }
  std::uint32_t app = 0;
  std::int32_t surface = -1;
};

TEST_F(PolycapSignals, TriggeredRecordReachesCallbackOnItsOwnThread) {
  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(3, Record, &seen), 0);
  // The fourth field is 0xDEAD so that the zero checked at byte 16 proves the word was replaced on
  // the way.
  const PolycapSignalInfo trig{3, 0x4A4D0004u, static_cast<std::uint32_t>(surface), 0xDEAD, 0x10, 55, 0};
  ASSERT_EQ(PolycapSignalTrigger(&trig), 0);
  const auto sent = device->LogOf(PolycapCode(0x807));
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].in.size(), 28u);
  EXPECT_EQ(Word(sent[0].in, 4), 3u);
  EXPECT_EQ(Word(sent[0].in, 8), 0x4A4D0004u);  // handles passed as given
  EXPECT_EQ(Word(sent[0].in, 16), 0u);          // the reserved word is not passed on
  EXPECT_EQ(Word(sent[0].in, 20), 0x10u);
  // Without this wait the checks below would race the signal thread.
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 3) == 1; }));
  {
    std::lock_guard lock(seen.m);
    ASSERT_EQ(seen.records.size(), 1u);
    const PolycapSignalInfo& r = seen.records[0];
    EXPECT_EQ(r.signal, 3);
    EXPECT_EQ(r.channel, 0x4A4D0004u);
    EXPECT_EQ(r.surface, static_cast<std::uint32_t>(surface));
    EXPECT_EQ(r.flags, 0x10u);
    EXPECT_EQ(r.sequence, 55u);
    EXPECT_NE(seen.threads[0], lumarix::sys::GetCurrentThreadId());
  }
  EXPECT_EQ(PolycapSignalWait(3), 0);
  EXPECT_EQ(PolycapSignalWait(3), -3);  // the occurred event was reset
  EXPECT_EQ(PolycapSignalTrigger(nullptr), -2);
}

TEST_F(PolycapSignals, EveryRecordDeliveredOnceInOrder) {
  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(2, Record, &seen), 0);
  // Raise takes bare numbers, channel 4 and the low 16 bits of the surface handle, where
  // PolycapSignalTrigger takes whole handles such as 0x4A4D0004.
  for (std::uint32_t i = 1; i <= 50; ++i) ASSERT_TRUE(device->Raise(app, 2, 4, surface & 0xFFFF, 0, i));
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 2) == 50; }));
  std::lock_guard lock(seen.m);
  ASSERT_EQ(seen.records.size(), 50u);
  for (std::uint32_t i = 0; i < 50; ++i) EXPECT_EQ(seen.records[i].sequence, i + 1);
}

TEST_F(PolycapSignals, UnknownChannelOrSurfaceAcknowledgedWithoutCallback) {
  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(5, Record, &seen), 0);
  device->Raise(app, 5, 9, surface & 0xFFFF);  // channel unknown
  device->Raise(app, 5, 4, 999);               // surface unknown
  // Both records must be completed although neither reaches Record. The wait for signal 5 then
  // shows that such records do not set the occurred event either.
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 5) == 2; }));
  EXPECT_EQ(seen.calls.load(), 0);
  EXPECT_EQ(PolycapSignalWait(5), -3);
}

TEST_F(PolycapSignals, IdleWaitTimesOutAndBadSignalsRefused) {
  EXPECT_EQ(PolycapSignalWait(3), -3);
  EXPECT_EQ(PolycapSignalWait(10), -2);
  EXPECT_EQ(PolycapSignalRegister(10, Record, nullptr), -2);
  EXPECT_EQ(PolycapSignalRegister(-1, Record, nullptr), -2);
  EXPECT_EQ(PolycapSignalMask(10, 1), -2);
  ASSERT_EQ(PolycapSignalMask(6, 0), 0);
  const auto mask = device->LogOf(PolycapCode(0x815));
  ASSERT_EQ(mask.size(), 1u);
  EXPECT_EQ(Word(mask[0].in, 4), 6u);
  EXPECT_EQ(Word(mask[0].in, 8), 0u);
  device->Fail(PolycapCode(0x815));
  EXPECT_EQ(PolycapSignalMask(6, 1), -7);
}

// Handshake with BlockingCallback: inside says the callback has started, release lets it go, and
// returned is set last to prove it ran to its end. The object lives on the test's stack, so the
// callback must finish before the test returns.
struct Blocking {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<bool> returned{false};
};

void BlockingCallback(void* context, const PolycapSignalInfo*) {
  auto* b = static_cast<Blocking*>(context);
  b->inside = true;
  while (!b->release) lumarix::sys::Sleep(1);
  b->returned = true;
}

TEST_F(PolycapSignals, UnregisterWaitsForRunningCallback) {
  lumarix::sys::SetTimeoutSetting("PolycapHandlerLock", 5000);
  Blocking b;
  ASSERT_EQ(PolycapSignalRegister(2, BlockingCallback, &b), 0);
  device->Raise(app, 2, 4, surface & 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return b.inside.load(); }));
  // Unregistering blocks this thread, so the release has to come from another one, well within the
  // limit of 5000.
  std::thread releaser([&] {
    lumarix::sys::Sleep(20);
    b.release = true;
  });
  EXPECT_EQ(PolycapSignalUnregister(2), 0);
  EXPECT_TRUE(b.returned.load());
  releaser.join();
}

TEST_F(PolycapSignals, LockTimeOutFailsWithoutPrompt) {
  // This limit runs out while the callback is still held, because release is set only after the
  // check for -6. Completion is awaited before the second unregister so that it finds the lock
  // free.
  lumarix::sys::SetTimeoutSetting("PolycapHandlerLock", 20);
  Blocking b;
  ASSERT_EQ(PolycapSignalRegister(2, BlockingCallback, &b), 0);
  device->Raise(app, 2, 4, surface & 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return b.inside.load(); }));
  EXPECT_EQ(PolycapSignalUnregister(2), -6);
  b.release = true;
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 2) == 1; }));
  EXPECT_EQ(PolycapSignalUnregister(2), 0);
}

std::atomic<int> g_reregistered{0};
void Reregistering(void*, const PolycapSignalInfo*) {
  // Same thread as the handler's lock: goes through.
  if (PolycapSignalRegister(1, nullptr, nullptr) == 0) ++g_reregistered;
}

TEST_F(PolycapSignals, CallbackMayReregisterOnItsOwnThread) {
  // The counter outlives a single test, so it is cleared for repeated runs in one process.
  g_reregistered = 0;
  ASSERT_EQ(PolycapSignalRegister(1, Reregistering, nullptr), 0);
  device->Raise(app, 1, 4, surface & 0xFFFF);
  device->Raise(app, 1, 4, surface & 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 1) == 2; }));
  EXPECT_EQ(g_reregistered.load(), 1);  // the second record found no call-back
}

TEST_F(PolycapSignals, FailedFetchEndsOnlyThatSignal) {
  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(7, Record, &seen), 0);
  ASSERT_EQ(PolycapSignalRegister(8, Record, &seen), 0);
  device->Fail(PolycapCode(0x803));
  device->Raise(app, 7, 4, surface & 0xFFFF);
  // The failure is lifted only once the failed fetch is in the log. Lifting it sooner could let
  // the fetch for signal 7 succeed, and raising signal 8 sooner could make that one fail too.
  ASSERT_TRUE(WaitFor([&] { return device->LogOf(PolycapCode(0x803)).size() == 1; }));
  device->Fail(PolycapCode(0x803), false);
  device->Raise(app, 8, 4, surface & 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 8) == 1; }));
  EXPECT_EQ(device->Completed(app, 7), 0u);
  EXPECT_EQ(seen.calls.load(), 1);
  // Termination still ends every thread.
  EXPECT_EQ(PolycapSystemTerminate(), 0);
}

}  // namespace

namespace {

// Every control completes later on a device thread: the transport waits for
// each one, reads its reply only then, and never lets two controls of the
// process (application threads and signal threads alike) be in progress at
// once.
TEST_F(PolycapSignals, PendingControlsCompleteOneAtATime) {
  device->CompleteLater(true, 200);  // long enough for a second control to overlap
  // Each board fills 69 values, so the second board's entry 1 is at index 70.
  std::int32_t board[2 * 69] = {};
  std::int32_t count = 0;
  ASSERT_EQ(PolycapSystemGetBoardInfo(board, 2, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(board[1], 11);
  EXPECT_EQ(board[69 + 1], 12);
  PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 0};
  const std::int32_t second = PolycapSurfaceCreate(&s);
  ASSERT_GE(second, 0);
  EXPECT_NE(second, surface);  // the number came from the completed reply
  ASSERT_EQ(PolycapSystemSetBoardParam(0, 0x201, 55), 0);

  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(3, Record, &seen), 0);
  // Workers count failures because a fatal assertion inside the lambda would leave only the
  // lambda; the sum is checked after the join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::int32_t v = 0;
        if (PolycapSystemGetBoardParam(0, 0x201, &v) != 0 || v != 55) ++wrong;
        // t * 100 + i keeps sequences distinct: thread 2 in round 5 sends 205. Four threads of ten
        // rounds give the 40 completions awaited below.
        const PolycapSignalInfo trig{
            3, 0x4A4D0004u, static_cast<std::uint32_t>(second), 0, 0, static_cast<std::uint32_t>(t * 100 + i), 0};
        if (PolycapSignalTrigger(&trig) != 0) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  ASSERT_TRUE(WaitFor([&] { return device->Completed(app, 3) == 40; }));
  EXPECT_EQ(seen.calls.load(), 40);
  EXPECT_EQ(device->MostControlsAtOnce(), 1);
  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(second)), 0);
}

}  // namespace

namespace {

// Unloading the library ends the signal threads before the handle closes,
// so none is left running in unmapped code; the manager stays and a later
// terminate still works.
TEST_F(PolycapSignals, UnloadEndsTheSignalThreadsAndClosesTheDevice) {
  Seen seen;
  ASSERT_EQ(PolycapSignalRegister(3, Record, &seen), 0);
  lumarix::polycap::ProcessDetach();
  ASSERT_TRUE(device->Raise(app, 3, 4, surface & 0xFFFF));
  // Leaves time for a surviving signal thread to show itself; the record must still be pending
  // afterwards.
  lumarix::sys::Sleep(20);
  EXPECT_EQ(seen.calls.load(), 0);
  EXPECT_EQ(device->PendingRecords(app, 3), 1u);
  const lumarix::sys::HANDLE again = lumarix::sys::CreateFileA("\\\\.\\Polycap");  // no longer held open
  EXPECT_NE(again, lumarix::sys::kNullHandle);
  lumarix::sys::CloseHandle(again);
  EXPECT_EQ(PolycapSystemTerminate(), 0);
}

}  // namespace
