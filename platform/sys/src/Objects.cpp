// Handle table, events, waits, mutexes and threads.
#include "Sys.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "objects/Internal.h"

namespace lumarix::sys {

namespace {
thread_local std::uint32_t t_lastError = 0;
}  // namespace

std::uint32_t GetLastError() { return t_lastError; }
void SetLastError(std::uint32_t code) { t_lastError = code; }

namespace detail {

Object::~Object() = default;

namespace {
struct Slot {
  std::shared_ptr<Object> object;
  std::uint8_t generation = 1;
};
// Threads still running while the process exits (a signal thread ending
// its handler) close handles after static destruction has begun, so the
// table lives for the whole process and is never destroyed.
std::mutex& g_tableLock = *new std::mutex;
std::vector<Slot>& g_slots = *new std::vector<Slot>(1);  // index 0 is never used: handle 0 stays null
std::vector<std::uint16_t>& g_free = *new std::vector<std::uint16_t>;
}  // namespace

HANDLE Insert(std::shared_ptr<Object> object) {
  std::lock_guard lock(g_tableLock);
  std::uint16_t index;
  if (!g_free.empty()) {
    index = g_free.back();
    g_free.pop_back();
  } else {
    if (g_slots.size() >= 0xFFFF) return kNullHandle;
    g_slots.emplace_back();
    index = static_cast<std::uint16_t>(g_slots.size() - 1);
  }
  Slot& s = g_slots[index];
  const std::uint8_t tag = static_cast<std::uint8_t>(object->kind);
  s.object = std::move(object);
  return (std::uint32_t{tag} << 24) | (std::uint32_t{s.generation} << 16) | index;
}

std::shared_ptr<Object> Lookup(HANDLE h) {
  const std::uint16_t index = h & 0xFFFF;
  std::lock_guard lock(g_tableLock);
  if (index == 0 || index >= g_slots.size()) return nullptr;
  Slot& s = g_slots[index];
  if (!s.object || s.generation != ((h >> 16) & 0xFF) || static_cast<std::uint8_t>(s.object->kind) != (h >> 24))
    return nullptr;
  return s.object;
}

std::shared_ptr<Object> Remove(HANDLE h) {
  std::shared_ptr<Object> out;
  {
    const std::uint16_t index = h & 0xFFFF;
    std::lock_guard lock(g_tableLock);
    if (index == 0 || index >= g_slots.size()) return nullptr;
    Slot& s = g_slots[index];
    if (!s.object || s.generation != ((h >> 16) & 0xFF) ||
        static_cast<std::uint8_t>(s.object->kind) != (h >> 24))
      return nullptr;
    out = std::move(s.object);
    s.object.reset();
    s.generation = static_cast<std::uint8_t>(s.generation == 0xFF ? 1 : s.generation + 1);
    g_free.push_back(index);
  }
  return out;
}

FdObject::FdObject(Kind k) : Object(k), fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
FdObject::~FdObject() {
  if (fd >= 0) close(fd);
}
void FdObject::Signal() {
  std::uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}
void FdObject::Drain() {
  std::uint64_t v;
  (void)!read(fd, &v, sizeof v);
}
bool FdObject::TryTake() {
  if (manual) return true;
  std::uint64_t v;
  return read(fd, &v, sizeof v) == sizeof v;
}

}  // namespace detail

using detail::Kind;
using detail::Lookup;

namespace {

struct EventObject : detail::FdObject {
  EventObject() : FdObject(Kind::Event) {}
};

struct MutexObject : detail::Object {
  MutexObject() : Object(Kind::Mutex) {}
  std::mutex m;
  std::condition_variable cv;
  std::uint32_t owner = 0;
  std::uint32_t count = 0;
};

struct ThreadObject : detail::FdObject {
  ThreadObject() : FdObject(Kind::Thread) { manual = true; }
  std::atomic<std::uint32_t> exitCode{0xFFFFFFFFu};
};

std::atomic<std::uint32_t> g_nextThreadId{1};
thread_local std::uint32_t t_threadId = 0;

std::shared_ptr<detail::FdObject> FdOf(HANDLE h) {
  auto o = Lookup(h);
  if (!o || (o->kind != Kind::Event && o->kind != Kind::Thread)) return nullptr;
  return std::static_pointer_cast<detail::FdObject>(o);
}

std::uint32_t WaitMutex(MutexObject& m, std::uint32_t ms) {
  const std::uint32_t self = GetCurrentThreadId();
  std::unique_lock lock(m.m);
  auto free = [&] { return m.count == 0 || m.owner == self; };
  if (ms == INFINITE) {
    m.cv.wait(lock, free);
  } else if (!m.cv.wait_for(lock, std::chrono::milliseconds(ms), free)) {
    return WAIT_TIMEOUT;
  }
  m.owner = self;
  ++m.count;
  return WAIT_OBJECT_0;
}

}  // namespace

namespace detail {
std::uint32_t WaitFds(std::uint32_t count, const HANDLE* handles, int extraFd, std::uint32_t ms) {
  if (count > kMaxWaitObjects || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<FdObject>> objs;
  std::vector<pollfd> fds;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto o = FdOf(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    fds.push_back({o->fd, POLLIN, 0});
    objs.push_back(std::move(o));
  }
  if (extraFd >= 0) fds.push_back({extraFd, POLLIN, 0});
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    const int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_GEN_FAILURE);
      return WAIT_FAILED;
    }
    if (r == 0) return WAIT_TIMEOUT;
    for (std::uint32_t i = 0; i < count; ++i) {
      if ((fds[i].revents & POLLIN) && objs[i]->TryTake()) return WAIT_OBJECT_0 + i;
    }
    if (extraFd >= 0 && (fds[count].revents & POLLIN)) return WAIT_OBJECT_0 + count;
    // Another waiter took an auto-reset event first: wait again.
  }
}
}  // namespace detail

bool CloseHandle(HANDLE h) {
  if (!detail::Remove(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

HANDLE CreateEvent(bool manualReset, bool initialState) {
  auto e = std::make_shared<EventObject>();
  if (e->fd < 0) return kNullHandle;
  e->manual = manualReset;
  if (initialState) e->Signal();
  return detail::Insert(e);
}

bool SetEvent(HANDLE h) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto& e = static_cast<detail::FdObject&>(*o);
  // A boolean state: setting a set event leaves one release pending.
  std::uint64_t v;
  if (read(e.fd, &v, sizeof v) != sizeof v) v = 0;
  e.Signal();
  return true;
}

bool ResetEvent(HANDLE h) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  static_cast<detail::FdObject&>(*o).Drain();
  return true;
}

std::uint32_t WaitForSingleObject(HANDLE h, std::uint32_t ms) {
  auto o = Lookup(h);
  if (o && o->kind == Kind::Mutex) return WaitMutex(static_cast<MutexObject&>(*o), ms);
  return detail::WaitFds(1, &h, -1, ms);
}

std::uint32_t WaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms) {
  return detail::WaitFds(count, handles, -1, ms);
}

HANDLE CreateMutex(bool initialOwner) {
  auto m = std::make_shared<MutexObject>();
  if (initialOwner) {
    m->owner = GetCurrentThreadId();
    m->count = 1;
  }
  return detail::Insert(m);
}

bool ReleaseMutex(HANDLE h) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto& m = static_cast<MutexObject&>(*o);
  {
    std::lock_guard lock(m.m);
    if (m.count == 0 || m.owner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    if (--m.count == 0) m.owner = 0;
  }
  m.cv.notify_all();
  return true;
}

std::uint32_t GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateThread(ThreadProc proc, std::uint32_t* threadId) {
  auto t = std::make_shared<ThreadObject>();
  if (t->fd < 0 || !proc) return kNullHandle;
  const std::uint32_t id = g_nextThreadId.fetch_add(1);
  const HANDLE h = detail::Insert(t);
  if (h == kNullHandle) return kNullHandle;
  try {
    std::thread([t, id, proc = std::move(proc)] {
      t_threadId = id;
      const std::uint32_t code = proc();
      detail::ReleaseThreadQueue();
      detail::ReleaseThreadApcs();
      t->exitCode.store(code);
      t->Signal();
    }).detach();
  } catch (...) {
    detail::Remove(h);
    return kNullHandle;
  }
  if (threadId) *threadId = id;
  return h;
}

bool GetExitCodeThread(HANDLE h, std::uint32_t* code) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Thread || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *code = static_cast<ThreadObject&>(*o).exitCode.load();
  return true;
}

void Sleep(std::uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint32_t HandleTag(HANDLE h) { return h >> 24; }

}  // namespace lumarix::sys
