/*
 * Checks shared memory, the directory through which named objects are published and opened, and
 * the access rules around it. A namespace must be served before objects can be published in it,
 * and opening a name yields a second handle to the same object. Server and opener run in this one
 * process, so the tests use different namespace names and stop the ones they serve. The last test
 * redirects the runtime directory through the environment and has to put it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <cstring>
#include <string>

#include "Sys.h"

using namespace lumarix::sys;

namespace {

// 4136 is 4096 + 40, not a multiple of the usual page size, so a size rounded up to pages would
// show. Index 4135 is the last valid byte.
TEST(SysSharedMemory, ViewsShareBytesAndSizeIsFixed) {
  const HANDLE m = CreateFileMapping(4136);
  ASSERT_NE(m, kNullHandle);
  std::size_t n1 = 0, n2 = 0;
  auto* a = static_cast<unsigned char*>(MapViewOfFile(m, &n1));
  auto* b = static_cast<unsigned char*>(MapViewOfFile(m, &n2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(n1, 4136u);
  EXPECT_EQ(a[4135], 0);  // zeroed
  a[4135] = 0xAB;
  EXPECT_EQ(b[4135], 0xAB);
  EXPECT_TRUE(UnmapViewOfFile(a, n1));
  EXPECT_TRUE(UnmapViewOfFile(b, n2));
  // An empty mapping and a null handle must both be refused.
  EXPECT_EQ(CreateFileMapping(0), kNullHandle);
  EXPECT_EQ(MapViewOfFile(kNullHandle, &n1), nullptr);
  CloseHandle(m);
}

TEST(SysDirectory, NamedObjectsOpenedByNamespaceAndName) {
  ASSERT_FALSE(RuntimeDirectory().empty());
  ASSERT_TRUE(ServeNamespace("systest"));
  const HANDLE ev = CreateEvent(true, false);
  const HANDLE map = CreateFileMapping(1536);
  ASSERT_TRUE(PublishObject("systest", "CM_SVR_CONNECT", ev));
  ASSERT_TRUE(PublishObject("systest", "CM_PRIMARY_FM", map));
  // Publishing needs a namespace this process serves.
  EXPECT_FALSE(PublishObject("nosuchns", "x", ev));

  const HANDLE ev2 = OpenObject("systest", "CM_SVR_CONNECT");
  ASSERT_NE(ev2, kNullHandle);
  // A different handle to the same event, which is why both are closed at the end.
  EXPECT_NE(ev2, ev);
  EXPECT_TRUE(SetEvent(ev2));  // the same event underneath
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  // Set through one handle and reset through the other, so the state is shown to be shared both
  // ways.
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev2, 0), WAIT_TIMEOUT);

  const HANDLE map2 = OpenObject("systest", "CM_PRIMARY_FM");
  ASSERT_NE(map2, kNullHandle);
  std::size_t n1 = 0, n2 = 0;
  auto* a = static_cast<char*>(MapViewOfFile(map, &n1));
  auto* b = static_cast<char*>(MapViewOfFile(map2, &n2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(n2, 1536u);
  std::strcpy(a, "shared");
  EXPECT_STREQ(b, "shared");
  UnmapViewOfFile(a, n1);
  UnmapViewOfFile(b, n2);

  EXPECT_EQ(OpenObject("systest", "unknown"), kNullHandle);
  EXPECT_EQ(OpenObject("systest", ""), kNullHandle);
  // A namespace that would lead out of the directory as a path must not open anything.
  EXPECT_EQ(OpenObject("../escape", "x"), kNullHandle);
  EXPECT_EQ(OpenObject("notserved", "x"), kNullHandle);
  StopNamespace("systest");
  // The name was still published when the namespace stopped; stopping alone makes it unreachable.
  EXPECT_EQ(OpenObject("systest", "CM_SVR_CONNECT"), kNullHandle);
  for (HANDLE h : {ev, ev2, map, map2}) CloseHandle(h);
}

TEST(SysDirectory, WithdrawnNamesAndServersOfAnotherUserAreNotOpened) {
  ASSERT_TRUE(ServeNamespace("systest-withdraw"));
  const HANDLE ev = CreateEvent(true, false);
  ASSERT_TRUE(PublishObject("systest-withdraw", "A", ev));
  const HANDLE opened = OpenObject("systest-withdraw", "A");
  ASSERT_NE(opened, kNullHandle);

  // A server that does not run under the user the opener requires is
  // refused before any name is asked for.
  SetRequiredServerUserForTest(static_cast<long long>(getuid()) + 1);
  // The server runs as getuid(), so requiring that number plus one cannot match.
  EXPECT_EQ(OpenObject("systest-withdraw", "A"), kNullHandle);
  // Lifts the requirement again; the next open proves that the refusal came from the user check
  // and not from a lost name.
  SetRequiredServerUserForTest(-1);
  const HANDLE again = OpenObject("systest-withdraw", "A");
  EXPECT_NE(again, kNullHandle);

  EXPECT_TRUE(UnpublishObject("systest-withdraw", "A"));
  // The name is already gone, so withdrawing it twice reports false.
  EXPECT_FALSE(UnpublishObject("systest-withdraw", "A"));
  EXPECT_EQ(OpenObject("systest-withdraw", "A"), kNullHandle);
  EXPECT_TRUE(SetEvent(opened));  // handles already opened keep working
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  StopNamespace("systest-withdraw");
  for (HANDLE h : {ev, opened, again}) CloseHandle(h);
}

TEST(SysDirectory, DirectoryOthersCanReachIsRefused) {
  // A runtime directory of this test's own, so that no other test sees it.
  const char* tmp = std::getenv("LUMARIX_TEST_TMP");
  // The process id keeps test runs going on at the same time apart.
  const std::string base = std::string(tmp ? tmp : "/tmp") + "/sys_rt_" + std::to_string(getpid());
  std::filesystem::create_directories(base);
  chmod(base.c_str(), 0700);
  const char* oldEnv = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because setenv may invalidate the pointer from getenv. Afterwards oldEnv only tells
  // whether the variable was set.
  const std::string old = oldEnv ? oldEnv : "";
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  const std::string dir = RuntimeDirectory();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // Mode 0755 lets group and others in. The directory was accepted a moment ago, so the mode has
  // to be checked on each call and not just at creation.
  EXPECT_TRUE(RuntimeDirectory().empty());
  EXPECT_FALSE(ServeNamespace("systest2"));
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  EXPECT_FALSE(RuntimeDirectory().empty());
  // rmdir removes empty directories only, so the inner one goes first.
  rmdir(dir.c_str());
  rmdir(base.c_str());
  // Later tests in this process need the former environment, where an unset variable differs from
  // an empty one.
  if (oldEnv) setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
