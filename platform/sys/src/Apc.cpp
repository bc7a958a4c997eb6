// Per-thread queues of asynchronous procedure calls.
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>

#include "Sys.h"
#include "objects/Internal.h"

namespace lumarix::sys {

namespace {
// The mutex guards calls, and the shared_ptr held by the table and by callers decides when the
// descriptor is closed.
struct ApcQueue {
  ApcQueue() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~ApcQueue() {
    if (fd >= 0) close(fd);
  }
  std::mutex m;
  std::deque<std::function<void()>> calls;
  // Polled beside the handles in an alertable wait, so that queueing a call wakes the thread.
  int fd;
};
// Threads end (and drop their queues) while the process exits: these live
// for the whole process and are never destroyed.
std::mutex& g_apcLock = *new std::mutex;
std::map<std::uint32_t, std::shared_ptr<ApcQueue>>& g_apcs = *new std::map<std::uint32_t, std::shared_ptr<ApcQueue>>;

// Creates the queue on first use from either side, so a call can be queued before its thread has
// ever waited. The returned shared_ptr stays usable after ReleaseThreadApcs has taken the queue
// out of the table.
std::shared_ptr<ApcQueue> ApcOf(std::uint32_t id) {
  std::lock_guard lock(g_apcLock);
  auto& q = g_apcs[id];
  if (!q) q = std::make_shared<ApcQueue>();
  return q;
}

// Runs every queued call; true when there was one.
bool RunApcs(ApcQueue& q) {
  bool ran = false;
  for (;;) {
    // Each call is moved out under the lock but run without it, so it may queue another one, which
    // this same loop then picks up.
    std::function<void()> fn;
    {
      std::lock_guard lock(q.m);
      if (q.calls.empty()) {
        // Reset under the lock that QueueUserAPC writes under: a call pushed afterwards makes the
        // descriptor readable again, so no wake-up is lost.
        std::uint64_t v;
        (void)!read(q.fd, &v, sizeof v);
        return ran;
      }
      fn = std::move(q.calls.front());
      q.calls.pop_front();
    }
    if (fn) fn();
    ran = true;
  }
}
}  // namespace

void detail::ReleaseThreadApcs() {
  std::lock_guard lock(g_apcLock);
  g_apcs.erase(GetCurrentThreadId());
}

bool QueueUserAPC(std::function<void()> fn, std::uint32_t threadId) {
  if (threadId == 0) return false;
  auto q = ApcOf(threadId);
  std::lock_guard lock(q->m);
  q->calls.push_back(std::move(fn));
  std::uint64_t one = 1;
  (void)!write(q->fd, &one, sizeof one);
  return true;
}

std::uint32_t WaitForMultipleObjectsEx(std::uint32_t count, const HANDLE* handles, std::uint32_t ms, bool alertable) {
  if (!alertable) return detail::WaitFds(count, handles, -1, ms);
  auto q = ApcOf(GetCurrentThreadId());
  // Calls that are already queued win over signalled handles, and no wait is started.
  if (RunApcs(*q)) return WAIT_IO_COMPLETION;
  const std::uint32_t r = detail::WaitFds(count, handles, q->fd, ms);
  // WaitFds reports the extra descriptor as the index just past the handles.
  if (r == WAIT_OBJECT_0 + count) {
    RunApcs(*q);
    return WAIT_IO_COMPLETION;
  }
  return r;
}

std::uint32_t SleepEx(std::uint32_t ms, bool alertable) {
  if (!alertable) {
    Sleep(ms);
    return 0;
  }
  // Without handles only a queued call or the timeout can end this wait.
  const std::uint32_t r = WaitForMultipleObjectsEx(0, nullptr, ms, true);
  return r == WAIT_IO_COMPLETION ? r : 0;
}

}  // namespace lumarix::sys
