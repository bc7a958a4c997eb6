// Processes, named mutexes shared between processes, thread priorities.
// The other processes are this test program again, running one of the
// disabled SysChild tests, which ends the process with its own exit code.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

#include "Sys.h"

using namespace lumarix::sys;

namespace {

// Named after the parent test process, whichever side asks.
std::string MutexName(pid_t parent = getpid()) { return "SysTest mutex/" + std::to_string(parent); }

// Runs one SysChild test in a new process and returns its exit code.
std::uint32_t RunChild(const std::string& test) {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1000;
  std::uint32_t pid = 0;
  const HANDLE p =
      CreateProcess({self, "--gtest_filter=SysChild.DISABLED_" + test, "--gtest_also_run_disabled_tests"}, &pid);
  if (p == kNullHandle) return 1001;
  std::uint32_t code = 0;
  GetExitCodeProcess(p, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  const std::uint32_t r = WaitForSingleObject(p, 20000);
  GetExitCodeProcess(p, &code);
  CloseHandle(p);
  return r == WAIT_OBJECT_0 ? code : 1002;
}

TEST(SysChild, DISABLED_TriesBriefly) {
  const HANDLE m = CreateMutex(false, MutexName(getppid()));
  std::_Exit(m && WaitForSingleObject(m, 50) == WAIT_TIMEOUT ? 21 : 1);
}
TEST(SysChild, DISABLED_Waits) {
  const HANDLE m = CreateMutex(false, MutexName(getppid()));
  std::_Exit(m && WaitForSingleObject(m, 10000) == WAIT_OBJECT_0 && ReleaseMutex(m) ? 22 : 1);
}
TEST(SysChild, DISABLED_TakesAndDies) {
  const HANDLE m = CreateMutex(true, MutexName(getppid()));
  std::_Exit(m ? 23 : 1);  // never released
}

TEST(SysProcesses, ChildExitCodesAndWaits) {
  const HANDLE p = CreateProcess({"/bin/sh", "-c", "exit 7"});
  ASSERT_NE(p, kNullHandle);
  ASSERT_EQ(WaitForMultipleObjects(1, &p, 10000), WAIT_OBJECT_0);
  std::uint32_t code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(GetExitCodeProcess(p, &code));  // asked twice: still known
  EXPECT_EQ(code, 7u);
  CloseHandle(p);
  const HANDLE k = CreateProcess({"/bin/sh", "-c", "kill -9 $$"});
  ASSERT_EQ(WaitForSingleObject(k, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(k, &code));
  EXPECT_EQ(code, 0x80000009u);
  CloseHandle(k);
  EXPECT_EQ(CreateProcess({"/nonexistent/program"}), kNullHandle);
  EXPECT_EQ(CreateProcess({}), kNullHandle);
  // Another process (here this one) is waitable but not ended.
  const HANDLE me = OpenProcess(GetCurrentProcessId());
  ASSERT_NE(me, kNullHandle);
  EXPECT_EQ(WaitForSingleObject(me, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeProcess(me, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseHandle(me);
  EXPECT_EQ(OpenProcess(0), kNullHandle);
}

TEST(SysNamedMutex, SharedWithOtherProcesses) {
  const HANDLE m = CreateMutex(true, MutexName());
  ASSERT_NE(m, kNullHandle);
  // The same name in this process is the same mutex.
  const HANDLE again = CreateMutex(false, MutexName());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // recursive: this thread owns it
  EXPECT_TRUE(ReleaseMutex(again));
  std::atomic<std::uint32_t> other{0};
  const HANDLE t = CreateThread([&] {
    other = WaitForSingleObject(again, 20);
    return 0u;
  });
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);

  EXPECT_EQ(RunChild("TriesBriefly"), 21u);  // held here, so the child times out
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(RunChild("Waits"), 22u);
  EXPECT_EQ(RunChild("TakesAndDies"), 23u);
  // A process that ends owning the mutex leaves it free.
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(again);
  CloseHandle(m);
}

TEST(SysThreads, PrioritiesAreKeptAndLoweringOnesApplied) {
  const int base = getpriority(PRIO_PROCESS, 0);
  const HANDLE go = CreateEvent(true, false);
  std::atomic<int> nice{INT_MIN};
  const HANDLE t = CreateThread([&] {
    WaitForSingleObject(go, 5000);
    nice = getpriority(PRIO_PROCESS, 0);  // this thread's own value
    return 0u;
  });
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL));  // refused by Linux unless privileged: kept
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_FALSE(SetThreadPriority(t, 7));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
  SetEvent(go);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  // Below normal is nice 5; a process already nicer may keep its value.
  EXPECT_GE(nice.load(), 5);
  if (base <= 5) {
    EXPECT_EQ(nice.load(), 5);
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);  // the caller's thread is untouched
  EXPECT_EQ(GetThreadPriority(go), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_FALSE(SetThreadPriority(go, THREAD_PRIORITY_NORMAL));
  CloseHandle(t);
  CloseHandle(go);
}

}  // namespace
