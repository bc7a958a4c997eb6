// The server program: it serves until its last client has gone or it is
// asked to close, and a second one refuses to start.
#include <sys/stat.h>

#include "PolycapServerClient.h"
#include "ServerRig.h"
#include "Spawn.h"
#include "process/ServerProcess.h"

using namespace pcserver_test;

namespace {

// Runs the server executable as a child process and judges it from outside, by its replies over
// the socket and by its exit code. A fixture test starts the child, keeps its id in pid and
// retries Connect until the server answers. Once a test has joined the child itself it sets pid
// back to -1, so TearDown kills and joins just the servers still left. The board list test needs
// no child: it calls ConfiguredBoards in the test process.
class PcServerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
    path = dir + "/s.sock";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      Join(pid);
    }
    std::system(("rm -rf " + dir).c_str());
  }
  pid_t Start(const std::vector<std::string>& env = {}) {
    const pid_t p = Spawn({SERVER_EXE, path}, nullptr, env);
    struct stat st {};
    // The socket file can exist before the server listens on it, so the tests still retry their
    // first Connect.
    EXPECT_TRUE(WaitFor([&] { return stat(path.c_str(), &st) == 0; }, 10000));
    return p;
  }
  std::string dir, path;
  pid_t pid = -1;
};

TEST_F(PcServerProcess, TheLastClientLeavingEndsTheServerWithCodeZero) {
  pid = Start();
  ServerClient a, b;
  ASSERT_TRUE(WaitFor([&] { return a.Connect(path); }));
  ASSERT_TRUE(b.Connect(path));
  std::uint32_t d[1030] = {};
  ASSERT_EQ(a.Command(5, d, 0, 1964), 0);
  EXPECT_EQ(d[0], 1u);  // one simulated board by default
  a.Disconnect();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // With WNOHANG a result of 0 means the child is still running; the pause before it gives a
  // server that wrongly ends with its first client time to do so.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still serving b
  b.Disconnect();
  EXPECT_EQ(Join(pid), 0);
  pid = -1;
}

TEST_F(PcServerProcess, ACloseRequestEndsTheServerWithCodeZero) {
  pid = Start();
  ServerClient a;
  ASSERT_TRUE(WaitFor([&] { return a.Connect(path); }));
  kill(pid, SIGTERM);
  EXPECT_EQ(Join(pid), 0);
  pid = -1;
  // The client sees the server gone.
  std::uint32_t d[2] = {3, 1};
  EXPECT_EQ(a.Command(4, d, 8, 0, 2000), -100);
}

TEST_F(PcServerProcess, ASecondServerRefusesAndTheFirstKeepsServing) {
  pid = Start();
  ServerClient a;
  ASSERT_TRUE(WaitFor([&] { return a.Connect(path); }));
  const pid_t second = Spawn({SERVER_EXE, path});
  // An exit status keeps just the low 8 bits, so the constant is narrowed the same way before
  // comparing.
  EXPECT_EQ(Join(second), static_cast<std::uint8_t>(kExitAlreadyRunning));
  std::uint32_t d[2] = {3, 1};
  EXPECT_EQ(a.Command(4, d, 8, 0), 0);
}

TEST_F(PcServerProcess, WithoutBoardsTheServerStillAnswers) {
  pid = Start({"LUMARIX_PCSERVER_BOARDS=none"});
  ServerClient a;
  ASSERT_TRUE(WaitFor([&] { return a.Connect(path); }));
  std::uint32_t d[1030] = {};
  ASSERT_EQ(a.Command(5, d, 0, 1964), 0);
  EXPECT_EQ(d[0], 0u);
  d[0] = 0, d[1] = 0;
  // Word 0 of the reply to command 5 was the board count, 0 here, so asking for a channel on board
  // 0 gets -2.
  EXPECT_EQ(a.Command(12, d, 16, 16), -2);
}

TEST(PcServerBoardsSetting, ListsOfBoardTypes) {
  struct Case {
    const char* value;
    std::vector<std::uint32_t> types;
  };
  for (const Case& c : {Case{"2", {2}}, Case{"1,4", {1, 4}}, Case{"none", {}}, Case{"", {}}}) {
    setenv("LUMARIX_PCSERVER_BOARDS", c.value, 1);
    EXPECT_EQ(ConfiguredBoards(), c.types) << c.value;
  }
  unsetenv("LUMARIX_PCSERVER_BOARDS");
  // An unset variable differs from "none": it gives one board of type 2, the single board the
  // first test counts.
  EXPECT_EQ(ConfiguredBoards(), std::vector<std::uint32_t>{2});
}

}  // namespace
