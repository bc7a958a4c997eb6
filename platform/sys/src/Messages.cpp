// Per-thread message queues, thread timers, hidden windows with their
// procedures, and messages sent across threads.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Sys.h"
#include "objects/Internal.h"

namespace lumarix::sys {

namespace {

struct Timer {
  std::uint32_t elapse;
  std::uint32_t due;  // tick count
};

// A message sent from another thread: the sender waits on `done` until the
// receiving thread has run the window procedure and stored the result.
struct Sent {
  Sent() : done(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Sent() {
    if (done >= 0) close(done);
  }
  Msg msg{};
  std::mutex m;
  bool finished = false;
  std::intptr_t result = 0;
  int done;
  void Finish(std::intptr_t r) {
    {
      std::lock_guard lock(m);
      result = r;
      finished = true;
    }
    std::uint64_t one = 1;
    (void)!write(done, &one, sizeof one);
  }
};

struct Queue {
  Queue() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), sentFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Queue() {
    if (fd >= 0) close(fd);
    if (sentFd >= 0) close(sentFd);
  }
  std::mutex m;
  std::deque<Msg> msgs;
  std::deque<std::shared_ptr<Sent>> sent;
  // By window (null for the thread's own) and id.
  std::map<std::pair<HWND, std::uintptr_t>, Timer> timers;
  bool closed = false;  // its thread has ended
  int fd;               // readable while anything is queued (message-aware waits)
  int sentFd;           // readable while sent messages wait (a sender's own wait)
};

void Wake(int fd) {
  std::uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}
void Drain(int fd) {
  std::uint64_t v;
  (void)!read(fd, &v, sizeof v);
}
// With the queue's lock held: clears the wake-ups of what is now empty.
void Settle(Queue& q) {
  if (q.sent.empty()) Drain(q.sentFd);
  if (q.sent.empty() && q.msgs.empty()) Drain(q.fd);
}

// Milliseconds until the next timer is due (0: one is due); -1 without timers.
std::int64_t NextTimer(const Queue& q, std::uint32_t now) {
  std::int64_t best = -1;
  for (const auto& [id, t] : q.timers) {
    const auto left = static_cast<std::int32_t>(t.due - now);  // wraps with the tick count
    const std::int64_t ms = left > 0 ? left : 0;
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// Threads end (and drop their queues and windows) while the process exits:
// these tables live for the whole process and are never destroyed.
std::mutex& g_queuesLock = *new std::mutex;
std::map<std::uint32_t, std::shared_ptr<Queue>>& g_queues = *new std::map<std::uint32_t, std::shared_ptr<Queue>>;

std::shared_ptr<Queue> QueueOf(std::uint32_t id, bool create) {
  std::lock_guard lock(g_queuesLock);
  auto it = g_queues.find(id);
  if (it != g_queues.end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<Queue>();
  g_queues[id] = q;
  return q;
}

struct WindowObject : detail::Object {
  WindowObject() : Object(detail::Kind::Window) {}
  std::string name;
  WndProc proc;
  std::uint32_t thread = 0;
};

// Every window and its name ("" for none).
std::mutex& g_namesLock = *new std::mutex;
std::map<HWND, std::string>& g_windows = *new std::map<HWND, std::string>;

std::shared_ptr<WindowObject> WindowOf(HWND hwnd) {
  auto o = detail::Lookup(hwnd);
  if (!o || o->kind != detail::Kind::Window) return nullptr;
  return std::static_pointer_cast<WindowObject>(o);
}

std::intptr_t CallProc(const Msg& m) {
  auto w = WindowOf(m.hwnd);
  return w && w->proc ? w->proc(m.hwnd, m.message, m.wParam, m.lParam) : 0;
}

// Runs the messages other threads sent to this one; true when there was one.
bool RunSent(Queue& q) {
  bool ran = false;
  for (;;) {
    std::shared_ptr<Sent> s;
    {
      std::lock_guard lock(q.m);
      if (q.sent.empty()) {
        Settle(q);
        return ran;
      }
      s = std::move(q.sent.front());
      q.sent.pop_front();
      Settle(q);
    }
    s->Finish(CallProc(s->msg));
    ran = true;
  }
}

void RemoveWindow(HWND hwnd) {
  {
    std::lock_guard lock(g_namesLock);
    g_windows.erase(hwnd);
  }
  detail::Remove(hwnd);
}

}  // namespace

void detail::ReleaseThreadQueue() {
  const std::uint32_t self = GetCurrentThreadId();
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(g_queuesLock);
    auto it = g_queues.find(self);
    if (it != g_queues.end()) {
      q = std::move(it->second);
      g_queues.erase(it);
    }
  }
  // Senders still waiting get 0, as for a window that is gone.
  if (q) {
    std::deque<std::shared_ptr<Sent>> pending;
    {
      std::lock_guard lock(q->m);
      q->closed = true;
      pending.swap(q->sent);
    }
    for (auto& s : pending) s->Finish(0);
  }
  // The thread's windows end with it.
  std::vector<HWND> owned;
  {
    std::lock_guard lock(g_namesLock);
    for (const auto& [hwnd, name] : g_windows)
      if (auto w = WindowOf(hwnd); w && w->thread == self) owned.push_back(hwnd);
  }
  for (HWND hwnd : owned) RemoveWindow(hwnd);
}

bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // A queue exists once its thread has looked at it; posting creates it, as
  // the thread may not have reached its loop yet.
  auto q = QueueOf(threadId, true);
  std::lock_guard lock(q->m);
  if (q->closed) return false;
  q->msgs.push_back({message, wParam, lParam, kNullHandle});
  Wake(q->fd);
  return true;
}

bool PeekMessage(Msg* msg, bool remove) {
  auto q = QueueOf(GetCurrentThreadId(), true);
  RunSent(*q);
  std::lock_guard lock(q->m);
  if (q->msgs.empty()) {
    const std::uint32_t now = GetTickCount();
    for (auto& [key, t] : q->timers) {
      if (static_cast<std::int32_t>(t.due - now) > 0) continue;
      if (msg) *msg = {WM_TIMER, key.second, 0, key.first};
      if (remove) t.due = now + t.elapse;
      return true;
    }
    return false;
  }
  if (msg) *msg = q->msgs.front();
  if (remove) {
    q->msgs.pop_front();
    Settle(*q);
  }
  return true;
}

std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms) {
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::int64_t next;
  {
    std::lock_guard lock(q->m);
    next = NextTimer(*q, GetTickCount());
  }
  if (next == 0) return WAIT_OBJECT_0 + count;
  if (next < 0 || (ms != INFINITE && static_cast<std::int64_t>(ms) <= next))
    return detail::WaitFds(count, handles, q->fd, ms);
  const std::uint32_t r = detail::WaitFds(count, handles, q->fd, static_cast<std::uint32_t>(next));
  return r == WAIT_TIMEOUT ? WAIT_OBJECT_0 + count : r;
}

int GetMessage(Msg* msg) {
  if (!msg) return -1;
  for (;;) {
    if (PeekMessage(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
    if (MsgWaitForMultipleObjects(0, nullptr, INFINITE) == WAIT_FAILED) return -1;
  }
}

std::intptr_t DispatchMessage(const Msg* msg) { return msg && msg->hwnd ? CallProc(*msg) : 0; }

void PostQuitMessage(int exitCode) {
  PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<std::uintptr_t>(exitCode), 0);
}

bool SetTimer(std::uintptr_t id, std::uint32_t elapseMs) { return SetTimer(kNullHandle, id, elapseMs); }
bool KillTimer(std::uintptr_t id) { return KillTimer(kNullHandle, id); }

namespace {
// A window's timers belong to its thread, which alone may set them.
bool TimerOwner(HWND hwnd) {
  if (hwnd == kNullHandle || GetWindowThreadId(hwnd) == GetCurrentThreadId()) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
}  // namespace

bool SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapseMs) {
  if (!TimerOwner(hwnd)) return false;
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::lock_guard lock(q->m);
  q->timers[{hwnd, id}] = {elapseMs, GetTickCount() + elapseMs};
  return true;
}

bool KillTimer(HWND hwnd, std::uintptr_t id) {
  if (!TimerOwner(hwnd)) return false;
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::lock_guard lock(q->m);
  return q->timers.erase({hwnd, id}) != 0;
}

HWND CreateHiddenWindow(const std::string& name, WndProc proc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kNullHandle;
  }
  auto w = std::make_shared<WindowObject>();
  w->name = name;
  w->proc = std::move(proc);
  w->thread = GetCurrentThreadId();
  QueueOf(w->thread, true);
  std::lock_guard lock(g_namesLock);
  for (const auto& [other, otherName] : g_windows)
    if (!name.empty() && otherName == name) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return kNullHandle;
    }
  const HWND hwnd = detail::Insert(w);
  if (hwnd != kNullHandle) g_windows[hwnd] = name;
  return hwnd;
}

bool DestroyWindow(HWND hwnd) {
  auto w = WindowOf(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  w->proc(hwnd, WM_DESTROY, 0, 0);
  {
    auto q = QueueOf(w->thread, true);
    std::lock_guard lock(q->m);
    std::erase_if(q->timers, [hwnd](const auto& t) { return t.first.first == hwnd; });
  }
  RemoveWindow(hwnd);
  return true;
}

HWND FindWindow(const std::string& name) {
  std::lock_guard lock(g_namesLock);
  for (const auto& [hwnd, n] : g_windows)
    if (!name.empty() && n == name) return hwnd;
  return kNullHandle;
}

bool IsWindow(HWND hwnd) { return WindowOf(hwnd) != nullptr; }

std::uint32_t GetWindowThreadId(HWND hwnd) {
  auto w = WindowOf(hwnd);
  return w ? w->thread : 0;
}

bool PostMessage(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  auto w = WindowOf(hwnd);
  auto q = w ? QueueOf(w->thread, false) : nullptr;
  if (!q) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(q->m);
  if (q->closed) return false;
  q->msgs.push_back({message, wParam, lParam, hwnd});
  Wake(q->fd);
  return true;
}

bool SendMessageTimeout(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::uint32_t ms,
                        std::intptr_t* result) {
  if (result) *result = 0;
  auto w = WindowOf(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const std::uint32_t self = GetCurrentThreadId();
  if (w->thread == self) {
    const std::intptr_t r = w->proc(hwnd, message, wParam, lParam);
    if (result) *result = r;
    return true;
  }
  auto target = QueueOf(w->thread, false);
  auto s = std::make_shared<Sent>();
  if (!target || s->done < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  s->msg = {message, wParam, lParam, hwnd};
  {
    std::lock_guard lock(target->m);
    if (target->closed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    target->sent.push_back(s);
    Wake(target->sentFd);
    Wake(target->fd);
  }
  // While waiting, run what other threads send to this one, so that two
  // threads sending to each other do not wait for ever.
  auto own = QueueOf(self, true);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    {
      std::lock_guard lock(s->m);
      if (s->finished) {
        if (result) *result = s->result;
        return true;
      }
    }
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // The message stays queued; whenever it runs, its result is dropped.
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{s->done, POLLIN, 0}, {own->sentFd, POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
      SetLastError(ERROR_GEN_FAILURE);
      return false;
    }
    if (fds[1].revents & POLLIN) RunSent(*own);
  }
}

std::intptr_t SendMessage(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::intptr_t r = 0;
  SendMessageTimeout(hwnd, message, wParam, lParam, INFINITE, &r);
  return r;
}

std::intptr_t DefWindowProc(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

}  // namespace lumarix::sys
