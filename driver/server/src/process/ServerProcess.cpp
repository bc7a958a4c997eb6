/*
 * Runs the server as one sequence of start, wait and teardown. A start step that fails sets its
 * exit code and breaks out to the common teardown, which copes with whatever exists by then. Once
 * started, the main thread sleeps in poll until the connection server's callback writes to closeFd
 * or a close signal reaches signalFd. Teardown goes against the order of creation, because the
 * server uses the manager and the manager uses the device.
 */
#include "process/ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "MessageBox.h"
#include "Sys.h"
#include "appset/Timers.h"
#include "manager/Manager.h"
#include "protocol/Server.h"
#include "vxd/VirtualDevice.h"

namespace lumarix::pcserver {

// A variable that is set but empty gives no boards, unlike an unset one. Empty items are skipped,
// so "1,,4" gives 1 and 4, and an item that does not start with a number becomes type 0. Items
// after the 32nd accepted type are ignored.
std::vector<std::uint32_t> ConfiguredBoards() {
  const char* env = std::getenv("LUMARIX_PCSERVER_BOARDS");
  if (!env) return {2};
  std::vector<std::uint32_t> types;
  const std::string s = env;
  if (s == "none") return types;
  std::size_t start = 0;
  while (start < s.size() && types.size() < 32) {
    const std::size_t comma = s.find(',', start);
    const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) types.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return types;
}

namespace {

// Descriptors the server asks for: enough for every client slot at once.
constexpr rlim_t kWantedDescriptors = 4096;

// Raises the soft limit as far as the hard limit allows: a hard limit of 1024 gives 1024, a larger
// one than 4096 gives 4096. Failure is ignored and the old limit stays.
void RaiseDescriptorLimit() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= kWantedDescriptors) return;
  rl.rlim_cur = rl.rlim_max == RLIM_INFINITY || rl.rlim_max > kWantedDescriptors ? kWantedDescriptors : rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
}

// Ends the process when the teardown after a close request takes longer
// than the limit: a close request always ends the server.
class TeardownGuard {
 public:
  explicit TeardownGuard(int code) {
    const auto limit = std::chrono::milliseconds(sys::TimeoutSetting("PcServerTeardown", 10000));
    thread_ = std::thread([this, code, limit] {
      std::unique_lock lock(m_);
      // _exit runs no destructors or exit handlers, so it works even when the teardown hangs. The
      // predicate covers a teardown that finished before this wait began.
      if (!cv_.wait_for(lock, limit, [this] { return done_; })) _exit(code & 0xFF);
    });
  }
  ~TeardownGuard() {
    {
      // Setting done_ under the mutex ensures the waiting thread cannot miss it. The join must
      // follow, since that thread uses the members.
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

int RunServer(const std::string& socketPath) {
  int code = kExitNormal;
  std::unique_ptr<VirtualDevice> device;
  std::unique_ptr<Manager> manager;
  std::unique_ptr<ConnectionServer> server;
  std::unique_ptr<std::mutex> serverMutex(new (std::nothrow) std::mutex);
  int closeFd = -1, signalFd = -1;
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, s);

  do {
    if (!serverMutex) {
      code = kExitServerMutex;
      break;
    }
    // Close requests are read from a descriptor by the main loop; every
    // thread, started after this, inherits the blocked mask.
    if (pthread_sigmask(SIG_BLOCK, &mask, nullptr) != 0) {
      code = kExitSignals;
      break;
    }
    // Writes to a client that has gone fail instead of ending the server.
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    TimerThread::Instance();
    signalFd = signalfd(-1, &mask, SFD_CLOEXEC);
    if (signalFd < 0) {
      code = kExitCloseChannel;
      break;
    }
    closeFd = eventfd(0, EFD_CLOEXEC);
    if (closeFd < 0) {
      code = kExitCloseEvent;
      break;
    }
    device = std::make_unique<VirtualDevice>(ConfiguredBoards());
    manager.reset(new (std::nothrow) Manager(device.get()));
    if (!manager) {
      code = kExitManagerAlloc;
      break;
    }
    server.reset(new (std::nothrow) ConnectionServer(manager.get(), [&] {
      // closeFd and serverMutex are captured by reference, so both must outlive the server.
      std::lock_guard lock(*serverMutex);
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(closeFd, &one, sizeof one);
    }));
    if (!server) {
      code = kExitConnectionAlloc;
      break;
    }
    const auto started = server->Start(socketPath);
    if (started == ConnectionServer::StartResult::kAlreadyRunning) {
      // Ends with its own exit code and no message box, unlike the other start failures below.
      code = kExitAlreadyRunning;
      break;
    }
    if (started != ConnectionServer::StartResult::kStarted) {
      platform::ShowMessage("FATAL ERROR", "PolycapServer: cannot initialize Channel-Manager Server.", platform::kMbOk);
      code = kExitConnections;
      break;
    }
    pollfd fds[2] = {{closeFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    // Repeats when poll fails, for example when interrupted. One readable descriptor is enough to
    // go on, so neither is read.
    while (poll(fds, 2, -1) < 0) {
    }
  } while (false);

  // Teardown, from whatever point was reached.
  std::unique_ptr<TeardownGuard> guard;
  try {
    // Without a server there is nothing to guard. The guard gets the code decided so far, so a
    // forced end returns the same one.
    if (server) guard = std::make_unique<TeardownGuard>(code);
  } catch (const std::system_error&) {
    // No thread to spare: the teardown runs unguarded.
  }
  if (server) server->Stop();
  server.reset();
  manager.reset();
  device.reset();
  // Released after the device, so the time limit covers the whole chain of destructors.
  guard.reset();
  // Closed this late because the server's callback writes to it.
  if (closeFd >= 0) close(closeFd);
  if (signalFd >= 0) close(signalFd);
  return code;
}

}  // namespace lumarix::pcserver
