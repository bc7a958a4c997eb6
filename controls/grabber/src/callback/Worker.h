// The worker-thread base and the call-back worker that carries driver
// records from the driver's threads into the client's thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Polycap32.h"
#include "Sys.h"

namespace lumarix::grabber {

// A thread with stop, started and finished events. Init, Run and Term run
// in the new thread in that order; Run's result is the exit code.
class WorkerThread {
 public:
  WorkerThread();
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // 0 when a thread runs already or cannot be made; with `wait`, returns
  // once the thread has started.
  int Start(int priority, bool wait);
  // Sets the stop event and waits for the thread, dispatching the calling
  // thread's messages meanwhile (the thread's last calls may be marshalled
  // into the caller's thread), at most the "QuentaWorkerStop" time-out.
  // 0 when no thread runs; else whether the exit code could be read.
  int Stop();
  // Stops the thread without waiting for it, for a caller the thread itself
  // is waiting on (a stop from inside the thread's own delivery): the stop
  // event is set and the thread ends on its own once that call returns;
  // `self` (this object's owner) keeps the object alive until then.
  virtual void Abandon(std::shared_ptr<WorkerThread> self);
  bool Running() const { return running_.load(); }
  std::uint32_t ExitCode() const { return exitCode_; }

 protected:
  virtual std::uint32_t Run() { return 0; }
  virtual void Init() {}
  virtual void Term() {}
  sys::HANDLE stopEvent_ = sys::kNullHandle;
  sys::HANDLE startedEvent_ = sys::kNullHandle;
  sys::HANDLE finishedEvent_ = sys::kNullHandle;

 private:
  std::uint32_t Entry();
  sys::HANDLE thread_ = sys::kNullHandle;
  std::uint32_t threadId_ = 0;
  std::mutex endLock_;  // guards the two below
  bool ended_ = true;   // no thread of this object runs
  std::shared_ptr<WorkerThread> keepAlive_;
  std::uint32_t exitCode_ = 0xFFFFFFFFu;
  std::atomic<bool> running_{false};
};

// The kinds of driver record, in the order of the call-back's events.
enum class RecordKind { SurfaceAvailable = 0, Error = 1, SurfaceState = 2 };

// Hands driver records to the client's thread. A poster (a driver thread)
// copies its record into the kind's slot and waits until the client has
// handled it, at most the "QuentaCallBackWait" time-out: a record not
// handled by then is dropped and counted, so a client that stops pumping
// holds back the driver for that long, never for ever. Stopping releases
// every waiting poster.
class CallBackWorker : public WorkerThread {
 public:
  // `deliver` runs in the worker thread with each record; it returns once
  // the client has handled it.
  using Deliver = std::function<void(RecordKind, const PolycapSignalInfo&)>;
  explicit CallBackWorker(Deliver deliver);
  ~CallBackWorker() override;

  void Post(RecordKind kind, const PolycapSignalInfo* record);
  // While on, posters do not wait for the client (those waiting are let go):
  // for a client that deletes its channel, which waits for the driver's
  // threads to leave it. The records stay for the worker to deliver.
  void PassThrough(bool on);
  void Abandon(std::shared_ptr<WorkerThread> self) override;
  std::uint32_t Dropped() const { return dropped_.load(); }
  // Posters waiting now (tests).
  int Waiting();

 protected:
  std::uint32_t Run() override;

 private:
  struct Slot {
    PolycapSignalInfo record{};
    std::uint64_t posted = 0, handled = 0;
    sys::HANDLE event = sys::kNullHandle;
  };
  Deliver deliver_;
  std::mutex lock_;
  std::condition_variable handled_;
  Slot slots_[3];
  bool stopped_ = false;
  bool passThrough_ = false;
  int waiting_ = 0;
  std::atomic<std::uint32_t> dropped_{0};
};

// Workers by 32-bit handle, for the channel table (never an address in a
// 32-bit word). Resolving gives a share that keeps the worker alive.
std::uint32_t RegisterWorker(const std::shared_ptr<CallBackWorker>& worker);
void UnregisterWorker(std::uint32_t handle);
std::shared_ptr<CallBackWorker> ResolveWorker(std::uint32_t handle);
void CountDropped();

}  // namespace lumarix::grabber
