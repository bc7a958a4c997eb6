/*
 * Runs a stoppable thread and uses it to pass driver records to a delivery function, one slot per
 * record kind. Post fills a slot, sets its event and blocks; Run copies the slot, delivers it and
 * marks it handled, which wakes the poster. Slots, flags and counters are shared under lock_,
 * while endLock_ covers only the end of the thread and its hand-over. A table of weak references
 * maps 32-bit handles to workers.
 */
#include "callback/Worker.h"

#include <chrono>
#include <map>

#include "YQuentaACL.h"

namespace lumarix::grabber {

namespace {
constexpr std::uint32_t kStopMs = 150000;
constexpr std::uint32_t kCallBackWaitMs = 5000;
std::atomic<std::uint32_t> g_dropped{0};

void DispatchQueued() {
  sys::Msg msg;
  while (sys::PeekMessage(&msg, true)) sys::DispatchMessage(&msg);
}
}  // namespace

std::uint32_t DroppedRecords() { return g_dropped.load(); }
void CountDropped() { ++g_dropped; }

// ---------------------------------------------------------------- WorkerThread
WorkerThread::WorkerThread()
    : stopEvent_(sys::CreateEvent(true, false)),
      startedEvent_(sys::CreateEvent(false, false)),
      finishedEvent_(sys::CreateEvent(false, false)) {}

// A derived class has to call Stop in its own destructor, as CallBackWorker does: by the time this
// one runs, the derived Run and its members are gone.
WorkerThread::~WorkerThread() {
  Stop();
  for (sys::HANDLE h : {stopEvent_, startedEvent_, finishedEvent_})
    if (h) sys::CloseHandle(h);
}

std::uint32_t WorkerThread::Entry() {
  running_ = true;
  Init();
  sys::SetEvent(startedEvent_);
  const std::uint32_t code = Run();
  Term();
  return code;
}

int WorkerThread::Start(int priority, bool wait) {
  if (!stopEvent_ || thread_) return 0;
  {
    std::lock_guard g(endLock_);
    if (!ended_) return 0;  // an abandoned thread has not ended yet
    // Set before the thread exists, so that a thread which finishes at once cannot have its own
    // ended_ = true overwritten.
    ended_ = false;
  }
  sys::ResetEvent(stopEvent_);
  thread_ = sys::CreateThread(
      [this] {
        const std::uint32_t code = Entry();
        // Declared outside the locked block, so the lock is released before the last reference,
        // and endLock_ with it, can go.
        std::shared_ptr<WorkerThread> last;
        {
          std::lock_guard g(endLock_);
          ended_ = true;
          last = std::move(keepAlive_);
        }
        return code;  // `last` may end this object here: nothing of it is used after
      },
      &threadId_);
  if (!thread_) {
    std::lock_guard g(endLock_);
    ended_ = true;
    return 0;
  }
  sys::SetThreadPriority(thread_, priority);
  if (wait) sys::WaitForSingleObject(startedEvent_, sys::INFINITE);
  return 1;
}

int WorkerThread::Stop() {
  if (!thread_) return 0;
  sys::SetEvent(stopEvent_);
  DispatchQueued();
  const std::uint32_t limit = sys::TimeoutSetting("QuentaWorkerStop", kStopMs);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  for (;;) {
    // The limit covers the whole wait, not one round: with 150000 ms, a message arriving after
    // 40000 ms leaves 110000 ms for the next wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::uint32_t r = sys::MsgWaitForMultipleObjects(1, &thread_, static_cast<std::uint32_t>(left.count()));
    if (r == sys::WAIT_OBJECT_0) break;
    if (r == sys::WAIT_OBJECT_0 + 1) DispatchQueued();
    else break;  // time-out or failure
  }
  running_ = false;
  std::uint32_t code = 0xFFFFFFFFu;
  const bool read = sys::GetExitCodeThread(thread_, &code);
  exitCode_ = code;
  sys::CloseHandle(thread_);
  thread_ = sys::kNullHandle;
  return read ? 1 : 0;
}

void WorkerThread::Abandon(std::shared_ptr<WorkerThread> self) {
  if (!thread_) return;
  sys::SetEvent(stopEvent_);
  running_ = false;
  const sys::HANDLE thread = thread_;
  thread_ = sys::kNullHandle;  // before the hand-over: the thread may end this object
  sys::CloseHandle(thread);
  std::lock_guard g(endLock_);
  // Decided under the lock the ending thread takes: either the thread finds the reference and
  // drops it, or it has ended and none is stored. A reference stored after the end would make the
  // object own itself for good.
  if (!ended_) keepAlive_ = std::move(self);
}

// ---------------------------------------------------------------- CallBackWorker
CallBackWorker::CallBackWorker(Deliver deliver) : deliver_(std::move(deliver)) {
  for (auto& s : slots_) s.event = sys::CreateEvent(false, false);
}

CallBackWorker::~CallBackWorker() {
  Stop();
  for (auto& s : slots_) sys::CloseHandle(s.event);
}

int CallBackWorker::Waiting() {
  std::lock_guard g(lock_);
  return waiting_;
}

void CallBackWorker::Post(RecordKind kind, const PolycapSignalInfo* record) {
  if (!record) return;
  Slot& s = slots_[static_cast<int>(kind)];
  std::unique_lock g(lock_);
  if (stopped_ || !Running()) return;
  s.record = *record;
  // Numbers let one delivery release several posters of a kind: if records 7 and 8 are posted
  // before the worker looks, it delivers 8 alone, sets handled to 8, and both waits end.
  const std::uint64_t mine = ++s.posted;
  sys::SetEvent(s.event);
  if (passThrough_) return;
  ++waiting_;
  const auto limit = std::chrono::milliseconds(sys::TimeoutSetting("QuentaCallBackWait", kCallBackWaitMs));
  const bool handled = handled_.wait_for(g, limit, [&] { return stopped_ || passThrough_ || s.handled >= mine; });
  --waiting_;
  if (!handled) {
    // The client has not handled it in time: drop it. A later record of the
    // same kind replaces it in the slot.
    ++dropped_;
    CountDropped();
  }
}

void CallBackWorker::PassThrough(bool on) {
  {
    std::lock_guard g(lock_);
    passThrough_ = on;
  }
  if (on) handled_.notify_all();
}

void CallBackWorker::Abandon(std::shared_ptr<WorkerThread> self) {
  {
    std::lock_guard g(lock_);
    stopped_ = true;  // no driver thread waits for a client that is going
  }
  handled_.notify_all();
  WorkerThread::Abandon(std::move(self));
}

std::uint32_t CallBackWorker::Run() {
  {
    std::lock_guard g(lock_);
    stopped_ = false;
  }
  // The stop event comes first and kind k sits at index k + 1, so a result of WAIT_OBJECT_0 + 2
  // means k = 1, an Error record.
  sys::HANDLE waits[4] = {stopEvent_, slots_[0].event, slots_[1].event, slots_[2].event};
  for (;;) {
    const std::uint32_t r = sys::WaitForMultipleObjects(4, waits, sys::INFINITE);
    if (r == sys::WAIT_OBJECT_0 || r >= sys::WAIT_OBJECT_0 + 4) break;
    const int k = static_cast<int>(r - sys::WAIT_OBJECT_0 - 1);
    PolycapSignalInfo record;
    std::uint64_t seq;
    {
      std::lock_guard g(lock_);
      // Record and number are copied together, so a record posted during the delivery keeps a
      // higher number and its poster goes on waiting for the next round.
      record = slots_[k].record;
      seq = slots_[k].posted;
    }
    // Called without lock_, because it can block on the client while Post, PassThrough and Abandon
    // need the lock.
    deliver_(static_cast<RecordKind>(k), record);
    {
      std::lock_guard g(lock_);
      slots_[k].handled = seq;
    }
    handled_.notify_all();
  }
  {
    std::lock_guard g(lock_);
    stopped_ = true;  // no driver thread stays blocked
  }
  handled_.notify_all();
  sys::SetEvent(finishedEvent_);
  return 0;
}

// ---------------------------------------------------------------- worker handles
namespace {
std::mutex g_workersLock;
std::map<std::uint32_t, std::weak_ptr<CallBackWorker>>& Workers() {
  // Allocated once and not destroyed, so handles can still be resolved while the process shuts
  // down.
  static auto* m = new std::map<std::uint32_t, std::weak_ptr<CallBackWorker>>;
  return *m;
}
std::uint32_t g_nextWorker = 0x57000001u;
}  // namespace

std::uint32_t RegisterWorker(const std::shared_ptr<CallBackWorker>& worker) {
  std::lock_guard g(g_workersLock);
  const std::uint32_t h = g_nextWorker++;
  Workers()[h] = worker;
  return h;
}

void UnregisterWorker(std::uint32_t handle) {
  std::lock_guard g(g_workersLock);
  Workers().erase(handle);
}

std::shared_ptr<CallBackWorker> ResolveWorker(std::uint32_t handle) {
  std::lock_guard g(g_workersLock);
  auto it = Workers().find(handle);
  return it == Workers().end() ? nullptr : it->second.lock();
}

}  // namespace lumarix::grabber
