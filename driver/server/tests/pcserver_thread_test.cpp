// The worker-thread base: start handshake, stop and exit code.
#include <poll.h>

#include <atomic>

#include "ServerRig.h"
#include "process/ServerThread.h"

using namespace pcserver_test;

namespace {

class Worker : public ServerThread {
 public:
  ~Worker() override { Stop(true); }
  std::atomic<int> runs{0};
  bool signalStart = true;

 protected:
  std::int32_t Run() override {
    ++runs;
    if (signalStart) Started();
    pollfd p{StopDescriptor(), POLLIN, 0};
    poll(&p, 1, -1);
    return 7;
  }
};

TEST(PcServerThread, StartStopAndExitCode) {
  Worker w;
  EXPECT_EQ(w.Stop(true), 1);  // never started
  EXPECT_EQ(w.ExitCode(), -1);
  ASSERT_EQ(w.Start(true), 1);
  EXPECT_EQ(w.Start(true), 1);  // already running: no second thread
  EXPECT_EQ(w.ExitCode(), -1);
  EXPECT_EQ(w.Stop(true), 1);
  EXPECT_EQ(w.ExitCode(), 7);
  EXPECT_FALSE(w.Alive());
  EXPECT_EQ(w.Stop(true), 0);   // no thread any more
  EXPECT_EQ(w.Start(true), 1);  // still marked running: not started again
  EXPECT_EQ(w.runs, 1);
}

TEST(PcServerThread, AStartThatIsNeverSignalledTimesOut) {
  lumarix::sys::SetTimeoutSetting("PcServerThreadStart", 20);
  Worker w;
  w.signalStart = false;
  EXPECT_EQ(w.Start(true), 0);
  EXPECT_EQ(w.Stop(true), 1);
  lumarix::sys::ClearTimeoutSettings();
}

// A body that waits in a blocking read no one will ever satisfy, as a
// command thread would on a client's event that the client made blocking.
class Reader : public ServerThread {
 public:
  explicit Reader(int fd) : fd_(fd) {}
  ~Reader() override { Halt(); }

 protected:
  std::int32_t Run() override {
    Started();
    for (;;) {
      pollfd p{StopDescriptor(), POLLIN, 0};
      if (poll(&p, 1, 0) == 1) return 9;
      char c;
      if (read(fd_, &c, 1) > 0) return 1;
    }
  }
  int fd_;
};

TEST(PcServerThread, HaltEndsABodyBlockedInASystemCall) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Reader r(fds[0]);
  ASSERT_EQ(r.Start(true), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block
  EXPECT_EQ(r.Stop(false), 0);                                 // a stop request alone does not end it
  r.Halt();
  EXPECT_FALSE(r.Alive());
  EXPECT_EQ(r.ExitCode(), 9);
  r.Halt();  // nothing left to do
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
