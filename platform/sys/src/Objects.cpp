// Handle table, events, waits, mutexes and threads.
#include "Sys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "objects/Internal.h"

namespace lumarix::sys {

namespace {
// One per thread, so a failure on one thread does not overwrite the code another is about to read.
thread_local std::uint32_t t_lastError = 0;
}  // namespace

std::uint32_t GetLastError() { return t_lastError; }
void SetLastError(std::uint32_t code) { t_lastError = code; }

namespace detail {

Object::~Object() = default;

namespace {
// An entry of the handle table. The generation changes whenever the slot is emptied, so an old
// handle does not match the slot's next object.
struct Slot {
  std::shared_ptr<Object> object;
  std::uint8_t generation = 1;
};
// Threads still running while the process exits (a signal thread ending
// its handler) close handles after static destruction has begun, so the
// table lives for the whole process and is never destroyed.
std::mutex& g_tableLock = *new std::mutex;
std::vector<Slot>& g_slots = *new std::vector<Slot>(1);  // index 0 is never used: handle 0 stays null
// Indexes of emptied slots, reused before the table grows.
std::vector<std::uint16_t>& g_free = *new std::vector<std::uint16_t>;
}  // namespace

// Builds the handle from the kind in the top byte, the generation in the next and the slot index
// in the low 16 bits: kind 2, generation 3 and index 5 give 0x02030005. Returns kNullHandle when
// the table is full. One object may be inserted several times and then has several handles.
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
  // Read before the move below, which leaves object empty.
  const std::uint8_t tag = static_cast<std::uint8_t>(object->kind);
  s.object = std::move(object);
  return (std::uint32_t{tag} << 24) | (std::uint32_t{s.generation} << 16) | index;
}

// Kind, generation and index must all match, otherwise the result is null. The returned shared_ptr
// keeps the object alive even if another thread closes the handle meanwhile.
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
  // Declared outside the locked block so that the table's reference is dropped by the caller,
  // after unlocking. A destructor that uses handles itself would otherwise block on the table
  // lock.
  std::shared_ptr<Object> out;
  {
    const std::uint16_t index = h & 0xFFFF;
    std::lock_guard lock(g_tableLock);
    if (index == 0 || index >= g_slots.size()) return nullptr;
    Slot& s = g_slots[index];
    if (!s.object || s.generation != ((h >> 16) & 0xFF) || static_cast<std::uint8_t>(s.object->kind) != (h >> 24))
      return nullptr;
    out = std::move(s.object);
    s.object.reset();
    // Runs from 1 to 255 and then back to 1, leaving out 0.
    s.generation = static_cast<std::uint8_t>(s.generation == 0xFF ? 1 : s.generation + 1);
    g_free.push_back(index);
  }
  return out;
}

// The eventfd is non-blocking, so reading an unset object fails at once instead of hanging.
// Creation can fail and leave fd negative; CreateEvent and CreateThread check for that.
FdObject::FdObject(Kind k) : Object(k), fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
FdObject::~FdObject() {
  if (fd >= 0) close(fd);
}
// Keeps the eventfd counter at 0 or 1, so setting an event twice releases one waiter, not two.
// While the object is private, set_ mirrors the counter and saves system calls; once shared, other
// processes change the counter too and only the descriptor can be relied on.
void FdObject::Signal() {
  // Pairs with the acquire load in TryTake: a waiter that sees this increment also sees what the
  // signalling thread wrote before it.
  signals.fetch_add(1, std::memory_order_release);
  std::lock_guard lock(state_);
  std::uint64_t v = 1;
  if (shared_) {
    // A boolean state: setting a set event leaves one release pending.
    (void)!read(fd, &v, sizeof v);
    v = 1;
  } else if (set_) {
    return;
  }
  (void)!write(fd, &v, sizeof v);
  set_ = true;
}
void FdObject::Drain() {
  std::lock_guard lock(state_);
  // A private object that is not set has nothing to read, so the system call is skipped.
  if (!shared_ && !set_) return;
  std::uint64_t v;
  (void)!read(fd, &v, sizeof v);
  set_ = false;
}
// Called once poll has reported the descriptor readable. A manual-reset object is left set for the
// other waiters; an auto-reset one goes to whoever manages to read it.
bool FdObject::TryTake() {
  (void)signals.load(std::memory_order_acquire);
  if (manual) return true;
  std::lock_guard lock(state_);
  if (!shared_ && !set_) return false;
  std::uint64_t v;
  // Reading sets the counter back to zero in one step, so of several waiters, in this process or
  // others, just one succeeds and the rest get false.
  if (read(fd, &v, sizeof v) != sizeof v) return false;
  set_ = false;
  return true;
}
// Must happen before another process can get the descriptor. From then on Signal, Drain and
// TryTake go to the descriptor and no longer trust set_.
void FdObject::Share() {
  std::lock_guard lock(state_);
  shared_ = true;
}

}  // namespace detail

using detail::Kind;
using detail::Lookup;

namespace {

struct EventObject : detail::FdObject {
  EventObject() : FdObject(Kind::Event) {}
};

// A recursive mutex: count is the number of times owner has taken it, and 0 means free. The fields
// are guarded by m, and cv is notified when ownership may have become available.
struct MutexObject : detail::Object {
  MutexObject() : Object(Kind::Mutex) {}
  ~MutexObject() override {
    if (lockFd >= 0) close(lockFd);
  }
  std::mutex m;
  std::condition_variable cv;
  std::uint32_t owner = 0;
  std::uint32_t count = 0;
  // Named mutexes: a lock file shared with other processes, locked while
  // a thread of this process owns the mutex.
  int lockFd = -1;
};

// The object is signalled when the thread ends. Being manual-reset, it stays so, and later waits
// return at once as well.
struct ThreadObject : detail::FdObject {
  ThreadObject() : FdObject(Kind::Thread) { manual = true; }
  // Reads as 0xFFFFFFFF until the thread has ended.
  std::atomic<std::uint32_t> exitCode{0xFFFFFFFFu};
  std::mutex m;
  // Guarded by m and 0 outside the run of the thread's procedure, so that a priority is not
  // applied to a system thread id that has since been reused.
  pid_t tid = 0;  // while running
  int priority = THREAD_PRIORITY_NORMAL;
};

// Priorities as nice values of the thread. Raising one needs a privilege
// the process rarely has: Linux then refuses and the setting stays a hint.
void ApplyPriority(pid_t tid, int priority) {
  // The two extremes map to fixed values. Between them each step counts five with the sign turned,
  // since a lower nice value means more processor time: priority 2 becomes -10 and -1 becomes 5.
  const int nice = priority <= THREAD_PRIORITY_IDLE            ? 19
                   : priority >= THREAD_PRIORITY_TIME_CRITICAL ? -19
                                                               : -5 * priority;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

std::mutex g_namedLock;
// Weak references, so the table does not keep a mutex alive: once its last handle is closed, the
// next CreateMutex with that name opens the lock file anew.
std::map<std::string, std::weak_ptr<MutexObject>> g_named;

// Takes the lock file within `ms`; other processes hold it as long as they like.
bool LockFile(int fd, std::uint32_t ms) {
  if (ms == INFINITE) {
    while (flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // flock has no timeout, so a limited wait polls with pauses of 1, 2, 4 and then 8 ms. The lock
  // is tried before the deadline is looked at, so even 0 ms makes one attempt.
  for (int pause = 1;; pause = std::min(pause * 2, 8)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
}

std::atomic<std::uint32_t> g_nextThreadId{1};
thread_local std::uint32_t t_threadId = 0;

// Null for kinds that cannot be polled. Mutexes are among them, so they can be waited for through
// WaitForSingleObject but not together with other handles.
std::shared_ptr<detail::FdObject> FdOf(HANDLE h) {
  auto o = Lookup(h);
  if (!o || (o->kind != Kind::Event && o->kind != Kind::Thread && o->kind != Kind::Process)) return nullptr;
  return std::static_pointer_cast<detail::FdObject>(o);
}

// Takes ownership inside the process first and then, for a named mutex, the lock file, both within
// the same time limit. A thread that owns the mutex already gets through at once and only raises
// the count.
std::uint32_t WaitMutex(MutexObject& m, std::uint32_t ms) {
  const std::uint32_t self = GetCurrentThreadId();
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(m.m);
  auto free = [&] { return m.count == 0 || m.owner == self; };
  if (ms == INFINITE) {
    m.cv.wait(lock, free);
  } else if (!m.cv.wait_for(lock, std::chrono::milliseconds(ms), free)) {
    return WAIT_TIMEOUT;
  }
  m.owner = self;
  // The count is raised before the file is locked. Threads here share one descriptor, on which
  // flock would succeed for a second thread too, so the count alone keeps them apart.
  if (++m.count > 1 || m.lockFd < 0) return WAIT_OBJECT_0;
  // First ownership of a named mutex: the other processes' turn too. The
  // threads of this process wait on the count meanwhile.
  lock.unlock();
  std::uint32_t left = INFINITE;
  if (ms != INFINITE) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Only what the first stage left over: with ms at 500 and 120 ms spent, 380 remain for the
    // file.
    left = spent.count() >= ms ? 0 : ms - static_cast<std::uint32_t>(spent.count());
  }
  if (LockFile(m.lockFd, left)) return WAIT_OBJECT_0;
  // The file could not be locked, so the ownership taken above is given back and the threads
  // waiting on it are woken. Errors from flock are also reported as WAIT_TIMEOUT.
  lock.lock();
  m.count = 0;
  m.owner = 0;
  lock.unlock();
  m.cv.notify_all();
  return WAIT_TIMEOUT;
}

}  // namespace

namespace detail {
// The common wait behind events, threads, queued calls and messages. Returns WAIT_OBJECT_0 plus
// the index of the handle, or plus count for extraFd, which is not read here: resetting it is up
// to the caller. A single invalid handle fails the whole wait.
std::uint32_t WaitFds(std::uint32_t count, const HANDLE* handles, int extraFd, std::uint32_t ms) {
  if (count > kMaxWaitObjects || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // On the stack: the signal threads wait once per record.
  std::array<std::shared_ptr<FdObject>, kMaxWaitObjects> objs;
  std::array<pollfd, kMaxWaitObjects + 1> fds;
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto o = FdOf(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    fds[n++] = {o->fd, POLLIN, 0};
    // Holding the object keeps its descriptor open during poll, even if another thread closes the
    // handle.
    objs[i] = std::move(o);
  }
  if (extraFd >= 0) fds[n++] = {extraFd, POLLIN, 0};
  using Clock = std::chrono::steady_clock;
  // A fixed point in time, so interruptions and lost races do not lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    const int r = poll(fds.data(), n, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_GEN_FAILURE);
      return WAIT_FAILED;
    }
    if (r == 0) return WAIT_TIMEOUT;
    // With several handles ready the lowest index wins, and only that one is taken. Handles also
    // go before extraFd.
    for (std::uint32_t i = 0; i < count; ++i) {
      if ((fds[i].revents & POLLIN) && objs[i]->TryTake()) return WAIT_OBJECT_0 + i;
    }
    if (extraFd >= 0 && (fds[count].revents & POLLIN)) return WAIT_OBJECT_0 + count;
    // Another waiter took an auto-reset event first: wait again.
  }
}
}  // namespace detail

// Gives up the handle, not necessarily the object: a running thread, a wait in progress or another
// handle may still hold it.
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
  // Signalled before the handle exists, so no other thread can see the event in its unset state.
  if (initialState) e->Signal();
  return detail::Insert(e);
}

bool SetEvent(HANDLE h) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  static_cast<detail::FdObject&>(*o).Signal();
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
  // Mutexes have an owner and no pollable descriptor, so they take a path of their own.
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

HANDLE CreateMutex(bool initialOwner, const std::string& name) {
  if (name.empty()) return CreateMutex(initialOwner);
  std::shared_ptr<MutexObject> m;
  {
    std::lock_guard lock(g_namedLock);
    m = g_named[name].lock();
    // The name is already in use in this process: the caller gets another handle to the same
    // mutex, and initialOwner is ignored, so ownership still has to be waited for.
    if (m) {
      const HANDLE h = detail::Insert(m);
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
    const std::string dir = RuntimeDirectory();
    if (dir.empty()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return kNullHandle;
    }
    // Any name is safe as a file name once every byte outside [A-Za-z0-9_-]
    // is written as two hex digits.
    std::string file = dir + "/mutex.";
    static constexpr char kHex[] = "0123456789abcdef";
    // "a/b" becomes "a%2fb". The percent sign is encoded as well, so different names cannot end up
    // at the same file.
    for (unsigned char c : name) {
      if (std::isalnum(c) || c == '_' || c == '-') {
        file += static_cast<char>(c);
      } else {
        file += '%';
        file += kHex[c >> 4];
        file += kHex[c & 15];
      }
    }
    m = std::make_shared<MutexObject>();
    m->lockFd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m->lockFd < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return kNullHandle;
    }
    g_named[name] = m;
  }
  const HANDLE h = detail::Insert(m);
  // May block for as long as another process owns the mutex, and so runs after g_namedLock has
  // been released; other names can be created meanwhile.
  if (h != kNullHandle && initialOwner && WaitMutex(*m, INFINITE) != WAIT_OBJECT_0) {
    detail::Remove(h);
    return kNullHandle;
  }
  // Clears an earlier ERROR_ALREADY_EXISTS, by which callers tell an existing mutex from a new
  // one.
  SetLastError(0);
  return h;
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
    if (--m.count == 0) {
      m.owner = 0;
      // Unlocked while m is still held. If it came later, a thread here could take the mutex and
      // lock the file first, and this call would then undo its lock on the shared descriptor.
      if (m.lockFd >= 0) flock(m.lockFd, LOCK_UN);
    }
  }
  m.cv.notify_all();
  return true;
}

// Ids are handed out from 1 at a thread's first call; they are not the system's thread ids. 0
// means none, which is why QueueUserAPC refuses it.
std::uint32_t GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateThread(ThreadProc proc, std::uint32_t* threadId) {
  auto t = std::make_shared<ThreadObject>();
  if (t->fd < 0 || !proc) return kNullHandle;
  // Chosen by the creator rather than by the new thread, so it can be returned at once and used to
  // post messages or queue calls before the thread runs.
  const std::uint32_t id = g_nextThreadId.fetch_add(1);
  const HANDLE h = detail::Insert(t);
  if (h == kNullHandle) return kNullHandle;
  try {
    // The lambda holds its own reference, so the object lasts until the thread is done even if the
    // handle is closed right away.
    std::thread([t, id, proc = std::move(proc)] {
      t_threadId = id;
      {
        std::lock_guard lock(t->m);
        t->tid = static_cast<pid_t>(syscall(SYS_gettid));
        // Catches up on a SetThreadPriority call made before the thread had a tid.
        if (t->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(t->tid, t->priority);
      }
      const std::uint32_t code = proc();
      {
        std::lock_guard lock(t->m);
        t->tid = 0;
      }
      // Queues and windows are released before the object is signalled, so whoever waits for the
      // thread finds them gone. The exit code is stored before the signal for the same reason.
      detail::ReleaseThreadQueue();
      detail::ReleaseThreadApcs();
      t->exitCode.store(code);
      t->Signal();
    }).detach();
  } catch (...) {
    // std::thread throws when the system cannot start a thread; the handle made beforehand is
    // withdrawn.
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

bool SetThreadPriority(HANDLE h, int priority) {
  auto o = Lookup(h);
  const bool known = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
                     (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!o || o->kind != Kind::Thread || !known) {
    SetLastError(o && o->kind == Kind::Thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return false;
  }
  auto& t = static_cast<ThreadObject&>(*o);
  std::lock_guard lock(t.m);
  t.priority = priority;
  // Without a tid the value is only stored: a thread that has not started yet applies it itself,
  // and for one that has ended it has no further effect.
  if (t.tid) ApplyPriority(t.tid, priority);
  return true;
}

int GetThreadPriority(HANDLE h) {
  auto o = Lookup(h);
  if (!o || o->kind != Kind::Thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  auto& t = static_cast<ThreadObject&>(*o);
  std::lock_guard lock(t.m);
  return t.priority;
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The kind byte that Insert put there. The table is not consulted, so a closed handle still gives
// its kind and a null one gives 0.
std::uint32_t HandleTag(HANDLE h) { return h >> 24; }

}  // namespace lumarix::sys
