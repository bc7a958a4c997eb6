// The base of the server's long-lived worker threads: a stop descriptor
// the body waits on, a start handshake and an exit code that reads -1 until
// the thread has been stopped.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lumarix::pcserver {

class ServerThread {
 public:
  ServerThread();
  virtual ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // 1 when running (also when it already was); with wait, only once the body
  // has started, within the start time-out. 0 when no thread could be made.
  int Start(bool wait);
  // 1 when never started; with wait, 0 when the body has not ended within
  // the stop time-out. A stopped object is not started again.
  int Stop(bool wait);
  // Ends the thread whatever it is doing: asks it to stop, then interrupts
  // any system call the body is waiting in (a client's descriptor that
  // never becomes ready) until the body has returned, and joins it.
  void Halt();
  std::int32_t ExitCode();
  // True while a thread exists that has not been joined.
  bool Alive();

 protected:
  // The body; it calls Started() first and ends when StopDescriptor() reads.
  // A system call interrupted by Halt fails with EINTR: the body then looks
  // at its stop descriptor before waiting again.
  virtual std::int32_t Run() = 0;
  void Started();
  int StopDescriptor() const { return stopFd_; }

 private:
  int stopFd_ = -1;
  std::mutex m_;
  std::condition_variable cv_;
  bool started_ = false;
  bool ended_ = false;
  bool running_ = false;
  std::int32_t exitCode_ = -1;
  std::int32_t result_ = 0;
  std::thread thread_;
};

}  // namespace lumarix::pcserver
