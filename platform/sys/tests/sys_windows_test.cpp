// Hidden windows, their message loops and messages sent across threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Sys.h"

using namespace lumarix::sys;

namespace {

constexpr std::uint32_t kAdd = WM_USER + 1, kNote = WM_USER + 2, kAsk = WM_USER + 3;

// A thread that owns one hidden window and runs the usual loop until
// WM_QUIT; it records what its procedure saw and on which thread.
struct WindowThread {
  // Returns once the window exists or 5 seconds have passed, so a test can look the window up by
  // name right away.
  explicit WindowThread(const char* name, WndProc extra = nullptr) {
    ready = CreateEvent(true, false);
    // The thread works on this object through the captured pointer, and the destructor closes
    // handles without waiting. A test must therefore end the loop and wait for the thread before
    // the object goes.
    thread = CreateThread(
        [this, name, extra] {
          hwnd = CreateHiddenWindow(name, [this, extra](HWND h, std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
            {
              // The lock covers the recording only. It is released before the message is answered,
              // because extra may send to another window and block there.
              std::lock_guard lock(mu);
              seen.push_back(m);
              threads.push_back(GetCurrentThreadId());
            }
            if (m == kAdd) return static_cast<std::intptr_t>(w) + l;
            // WM_CLOSE reaches DefWindowProc, which destroys the window; WM_DESTROY then queues
            // WM_QUIT with 5, and the loop returns that as the thread's exit code.
            if (m == WM_DESTROY) PostQuitMessage(5);
            if (extra && m == kAsk) return extra(h, m, w, l);
            return DefWindowProc(h, m, w, l);
          });
          SetEvent(ready);
          Msg msg{};
          int r;
          while ((r = GetMessage(&msg)) > 0) DispatchMessage(&msg);
          // GetMessage gives 0 for WM_QUIT and a negative value on failure, which becomes exit
          // code 99.
          return r == 0 ? static_cast<std::uint32_t>(msg.wParam) : 99u;
        },
        &id);
    WaitForSingleObject(ready, 5000);
  }
  ~WindowThread() {
    CloseHandle(thread);
    CloseHandle(ready);
  }
  std::vector<std::uint32_t> Seen() {
    std::lock_guard lock(mu);
    return seen;
  }
  HANDLE ready, thread;
  std::uint32_t id = 0;
  // Written by the window's thread and read by the test, hence atomic.
  std::atomic<HWND> hwnd{kNullHandle};
  std::mutex mu;
  std::vector<std::uint32_t> seen, threads;
};

TEST(SysWindows, MessagesRunOnTheWindowsThreadUntilCloseEndsTheLoop) {
  WindowThread w("SysTestWindow");
  const HWND h = FindWindow("SysTestWindow");
  ASSERT_NE(h, kNullHandle);
  EXPECT_EQ(h, w.hwnd.load());
  EXPECT_EQ(GetWindowThreadId(h), w.id);
  EXPECT_EQ(CreateHiddenWindow("SysTestWindow", DefWindowProc), kNullHandle);  // names are unique
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(DestroyWindow(h));  // not this thread's window
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Nothing waits for this message; it is looked for in the recorded list once the thread has
  // ended.
  EXPECT_TRUE(PostMessage(h, kNote, 0, 0));
  EXPECT_EQ(SendMessage(h, kAdd, 40, 2), 42);  // waits for the answer
  std::intptr_t r = 0;
  EXPECT_TRUE(SendMessageTimeout(h, kAdd, 5, 6, 5000, &r));
  EXPECT_EQ(r, 11);
  EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));  // after the note, in posting order
  ASSERT_EQ(WaitForSingleObject(w.thread, 5000), WAIT_OBJECT_0);
  std::uint32_t code = 0;
  EXPECT_TRUE(GetExitCodeThread(w.thread, &code));
  EXPECT_EQ(code, 5u);  // WM_QUIT carried PostQuitMessage's code
  const auto seen = w.Seen();
  for (std::uint32_t m : {kNote, kAdd, WM_CLOSE, WM_DESTROY})
    EXPECT_NE(std::find(seen.begin(), seen.end(), m), seen.end()) << m;
  // Read without the lock, which is fine only because the thread that fills it has ended.
  for (std::uint32_t t : w.threads) EXPECT_EQ(t, w.id);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow("SysTestWindow"), kNullHandle);
  EXPECT_EQ(SendMessage(h, kAdd, 1, 1), 0);
  EXPECT_FALSE(PostMessage(h, kNote, 0, 0));
}

TEST(SysWindows, ThreadsSendingToEachOtherDoNotDeadlock) {
  // The main thread's window answers 7; the worker's window, asked from
  // the main thread, asks the main thread's window in turn.
  const HWND mine = CreateHiddenWindow("", [](HWND, std::uint32_t m, std::uintptr_t, std::intptr_t) {
    return static_cast<std::intptr_t>(m == kAdd ? 7 : 0);
  });
  ASSERT_NE(mine, kNullHandle);
  WindowThread w("SysTestAsker", [mine](HWND, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return SendMessage(mine, kAdd, 0, 0) + 1;
  });
  // While this thread waits for the answer it must still serve its own window: the worker asks it,
  // gets 7 and answers 8. A plain blocking wait would leave both threads stuck.
  EXPECT_EQ(SendMessage(w.hwnd.load(), kAsk, 0, 0), 8);
  EXPECT_EQ(SendMessage(mine, kAdd, 0, 0), 7);  // on its own thread: a direct call
  SendMessage(w.hwnd.load(), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(w.thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(DestroyWindow(mine));
}

TEST(SysWindows, SenderToAThreadThatEndsWithoutPumpingGetsZero) {
  const HANDLE ready = CreateEvent(true, false), release = CreateEvent(true, false);
  std::atomic<HWND> hwnd{kNullHandle};
  const HANDLE t = CreateThread([&] {
    hwnd = CreateHiddenWindow("SysTestIdle", DefWindowProc);
    SetEvent(ready);
    WaitForSingleObject(release, 5000);
    return 0u;  // never looks at its queue
  });
  ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
  std::intptr_t r = 77;
  // The thread never pumps, so a limit of 0 fails at once and r is overwritten with 0 instead of
  // keeping 77.
  EXPECT_FALSE(SendMessageTimeout(hwnd.load(), kAdd, 1, 2, 0, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0);
  // The send below has no time limit and blocks this thread, so a third thread has to let the
  // window's thread end.
  const HANDLE releaser = CreateThread([&] {
    Sleep(20);
    SetEvent(release);
    return 0u;
  });
  EXPECT_EQ(SendMessage(hwnd.load(), kAdd, 1, 2), 0);  // answered by the thread's end
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(IsWindow(hwnd.load()));  // the thread's windows ended with it
  EXPECT_EQ(FindWindow("SysTestIdle"), kNullHandle);
  // The handle is stale by now, so the error is an invalid handle and not a timeout.
  EXPECT_FALSE(SendMessageTimeout(hwnd.load(), kAdd, 1, 2, 10, &r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  WaitForSingleObject(releaser, 5000);
  for (HANDLE h : {t, releaser, ready, release}) CloseHandle(h);
}

TEST(SysWindows, GetMessageDeliversThreadMessagesAndQuit) {
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kNote, 3, -4));
  // Queued after the note, so GetMessage hands out the note first and reports the quit with 0.
  PostQuitMessage(9);
  Msg msg{};
  EXPECT_EQ(GetMessage(&msg), 1);
  EXPECT_EQ(msg.message, kNote);
  EXPECT_EQ(msg.lParam, -4);
  EXPECT_EQ(msg.hwnd, kNullHandle);
  // A thread message has no window, so there is no procedure to call and the result is 0.
  EXPECT_EQ(DispatchMessage(&msg), 0);
  EXPECT_EQ(GetMessage(&msg), 0);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(GetMessage(nullptr), -1);
}

}  // namespace

namespace {

TEST(SysWindows, WindowTimersReachTheProcedureAndEndWithTheWindow) {
  std::uint64_t now = 5000;
  SetTickSource([&now] { return now; });
  std::vector<std::uintptr_t> ticks;
  const HWND h = CreateHiddenWindow("", [&](HWND, std::uint32_t m, std::uintptr_t w, std::intptr_t) {
    if (m == WM_TIMER) ticks.push_back(w);
    return std::intptr_t{0};
  });
  ASSERT_TRUE(SetTimer(h, 3, 100));
  ASSERT_TRUE(SetTimer(3, 50));  // the thread's own timer with the same id is another timer
  // Both timers are due at 5100. The 50 ms one has passed two periods but gives one message, so
  // two are dispatched in all.
  now += 100;
  Msg msg{};
  int dispatched = 0;
  while (PeekMessage(&msg, true)) {
    // The thread timer's message carries no window. Dispatching it reaches no procedure, which is
    // why ticks holds a single 3.
    if (msg.hwnd) {
      EXPECT_EQ(msg.hwnd, h);
    }
    DispatchMessage(&msg);
    ++dispatched;
  }
  EXPECT_EQ(dispatched, 2);
  EXPECT_EQ(ticks, std::vector<std::uintptr_t>{3});
  // Removes the thread's own timer, so that a later timer message could come only from the
  // window's.
  EXPECT_TRUE(KillTimer(3));
  std::atomic<bool> refused{false};
  const HANDLE t = CreateThread([&] {
    refused = !SetTimer(h, 4, 10) && GetLastError() == ERROR_ACCESS_DENIED;
    return 0u;
  });
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  EXPECT_TRUE(refused.load());
  EXPECT_TRUE(DestroyWindow(h));
  now += 1000;
  EXPECT_FALSE(PeekMessage(&msg, true));  // the window's timer went with it
  EXPECT_FALSE(KillTimer(h, 3));
  SetTickSource(nullptr);
}

}  // namespace
