#include "process/ServerThread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "MessageBox.h"
#include "Sys.h"

namespace lumarix::pcserver {

namespace {

// Sent to a thread to break it out of a blocking call; its handler does
// nothing and is installed without restart, so the call fails with EINTR.
constexpr int kInterruptSignal = SIGURG;

void Interrupted(int) {}

void InstallInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = Interrupted;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(kInterruptSignal, &sa, nullptr);
  });
}

}  // namespace

ServerThread::ServerThread() : stopFd_(eventfd(0, EFD_CLOEXEC)) {}

ServerThread::~ServerThread() {
  // A derived class stops its thread in its own destructor, while its
  // members still exist; this is the last guard.
  Stop(true);
  if (thread_.joinable()) thread_.join();
  if (stopFd_ >= 0) close(stopFd_);
}

void ServerThread::Started() {
  std::lock_guard lock(m_);
  started_ = true;
  cv_.notify_all();
}

int ServerThread::Start(bool wait) {
  std::unique_lock lock(m_);
  if (running_) return 1;
  if (stopFd_ < 0 || thread_.joinable()) {
    platform::ShowMessage("FATAL ERROR", "PolycapServer : Cannot create thread", platform::kMbTaskModal);
    return 0;
  }
  InstallInterrupt();
  try {
    thread_ = std::thread([this] {
      const std::int32_t r = Run();
      std::lock_guard done(m_);
      result_ = r;
      ended_ = true;
      cv_.notify_all();
    });
  } catch (const std::system_error&) {
    platform::ShowMessage("FATAL ERROR", "PolycapServer : Cannot create thread", platform::kMbTaskModal);
    return 0;
  }
  running_ = true;
  if (!wait) return 1;
  const auto limit = std::chrono::milliseconds(sys::TimeoutSetting("PcServerThreadStart", 5000));
  return cv_.wait_for(lock, limit, [this] { return started_; }) ? 1 : 0;
}

int ServerThread::Stop(bool wait) {
  std::unique_lock lock(m_);
  if (!running_) return 1;
  if (!thread_.joinable()) return 0;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
  if (wait) {
    const auto limit = std::chrono::milliseconds(sys::TimeoutSetting("PcServerThreadStop", 5000));
    if (!cv_.wait_for(lock, limit, [this] { return ended_; })) return 0;
  } else if (!ended_) {
    return 0;
  }
  lock.unlock();
  thread_.join();
  lock.lock();
  exitCode_ = result_;
  return 1;
}

void ServerThread::Halt() {
  std::unique_lock lock(m_);
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
  // The body may be inside a call when the first signal comes, or just
  // before one: keep interrupting until it has returned.
  while (!cv_.wait_for(lock, std::chrono::milliseconds(10), [this] { return ended_; }))
    pthread_kill(thread_.native_handle(), kInterruptSignal);
  lock.unlock();
  thread_.join();
  lock.lock();
  exitCode_ = result_;
}

std::int32_t ServerThread::ExitCode() {
  std::lock_guard lock(m_);
  return exitCode_;
}

}  // namespace lumarix::pcserver

namespace lumarix::pcserver {

bool ServerThread::Alive() {
  std::lock_guard lock(m_);
  return thread_.joinable();
}

}  // namespace lumarix::pcserver
