// Message queues, tick count, time-out settings, the service table and
// device I/O controls.
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Settings.h"
#include "Sys.h"
#include "objects/Internal.h"

namespace lumarix::sys {

namespace {

struct Timer {
  std::uint32_t elapse;
  std::uint32_t due;  // tick count
};

struct Queue {
  Queue() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Queue() {
    if (fd >= 0) close(fd);
  }
  std::mutex m;
  std::deque<Msg> msgs;
  std::map<std::uintptr_t, Timer> timers;  // only the owning thread touches these
  int fd;
};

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

std::mutex g_queuesLock;
std::map<std::uint32_t, std::shared_ptr<Queue>> g_queues;

std::shared_ptr<Queue> QueueOf(std::uint32_t id, bool create) {
  std::lock_guard lock(g_queuesLock);
  auto it = g_queues.find(id);
  if (it != g_queues.end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<Queue>();
  g_queues[id] = q;
  return q;
}

}  // namespace

void detail::ReleaseThreadQueue() {
  std::lock_guard lock(g_queuesLock);
  g_queues.erase(GetCurrentThreadId());
}

bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // A queue exists once its thread has looked at it; posting creates it, as
  // the thread may not have reached its loop yet.
  auto q = QueueOf(threadId, true);
  std::lock_guard lock(q->m);
  q->msgs.push_back({message, wParam, lParam});
  std::uint64_t one = 1;
  (void)!write(q->fd, &one, sizeof one);
  return true;
}

bool PeekMessage(Msg* msg, bool remove) {
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::lock_guard lock(q->m);
  if (q->msgs.empty()) {
    const std::uint32_t now = GetTickCount();
    for (auto& [id, t] : q->timers) {
      if (static_cast<std::int32_t>(t.due - now) > 0) continue;
      if (msg) *msg = {WM_TIMER, id, 0};
      if (remove) t.due = now + t.elapse;
      return true;
    }
    return false;
  }
  if (msg) *msg = q->msgs.front();
  if (remove) {
    q->msgs.pop_front();
    if (q->msgs.empty()) {
      std::uint64_t v;
      (void)!read(q->fd, &v, sizeof v);
    }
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

bool SetTimer(std::uintptr_t id, std::uint32_t elapseMs) {
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::lock_guard lock(q->m);
  q->timers[id] = {elapseMs, GetTickCount() + elapseMs};
  return true;
}

bool KillTimer(std::uintptr_t id) {
  auto q = QueueOf(GetCurrentThreadId(), true);
  std::lock_guard lock(q->m);
  return q->timers.erase(id) != 0;
}

namespace {
std::mutex g_tickLock;
std::function<std::uint64_t()> g_tickSource;
}  // namespace

std::uint32_t GetTickCount() {
  {
    std::lock_guard lock(g_tickLock);
    if (g_tickSource) return static_cast<std::uint32_t>(g_tickSource());
  }
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSource(std::function<std::uint64_t()> source) {
  std::lock_guard lock(g_tickLock);
  g_tickSource = std::move(source);
}

namespace {
std::mutex g_settingsLock;
std::map<std::string, std::uint32_t> g_timeouts;
}  // namespace

std::uint32_t TimeoutSetting(const char* name, std::uint32_t defaultMs) {
  {
    std::lock_guard lock(g_settingsLock);
    auto it = g_timeouts.find(name);
    if (it != g_timeouts.end()) return it->second;
  }
  const std::string var = std::string("LUMARIX_TIMEOUT_") + name;
  if (const char* v = std::getenv(var.c_str())) {
    char* end = nullptr;
    const unsigned long ms = std::strtoul(v, &end, 10);
    if (end != v && *end == '\0' && ms <= 0xFFFFFFFFul) return static_cast<std::uint32_t>(ms);
  }
  return defaultMs;
}

void SetTimeoutSetting(const char* name, std::uint32_t ms) {
  std::lock_guard lock(g_settingsLock);
  g_timeouts[name] = ms;
}

void ClearTimeoutSettings() {
  std::lock_guard lock(g_settingsLock);
  g_timeouts.clear();
}

namespace {
struct Service {
  std::function<bool()> start;
  bool running = false;
};
std::mutex g_servicesLock;
std::map<std::string, Service> g_services;

struct DeviceEntry {
  std::shared_ptr<Device> device;
  bool open = false;
};
std::mutex g_devicesLock;
std::map<std::string, DeviceEntry> g_devices;

struct FileObject : detail::Object {
  FileObject() : Object(detail::Kind::File) {}
  ~FileObject() override {
    std::lock_guard lock(g_devicesLock);
    auto it = g_devices.find(name);
    if (it != g_devices.end() && it->second.device == device) it->second.open = false;
  }
  std::string name;
  std::shared_ptr<Device> device;
};
}  // namespace

bool RegisterService(const std::string& name, std::function<bool()> start) {
  std::lock_guard lock(g_servicesLock);
  g_services[name] = Service{std::move(start), false};
  return true;
}

void UnregisterService(const std::string& name) {
  std::lock_guard lock(g_servicesLock);
  g_services.erase(name);
}

bool ServiceRunning(const std::string& name) {
  std::lock_guard lock(g_servicesLock);
  auto it = g_services.find(name);
  return it != g_services.end() && it->second.running;
}

bool StartService(const std::string& name) {
  std::function<bool()> start;
  {
    std::lock_guard lock(g_servicesLock);
    auto it = g_services.find(name);
    if (it != g_services.end()) {
      if (it->second.running) return true;
      start = it->second.start;
    }
  }
  if (!start) {
    const auto image = settings::QueryValue(settings::Hive::LocalMachine,
                                            "System\\CurrentControlSet\\Services\\" + name, "ImagePath");
    if (!image || image->type != settings::Value::Type::Sz || image->text.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // The module stays loaded while its service runs.
    void* module = dlopen(image->text.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(const char*);
    auto entry = module ? reinterpret_cast<Entry>(dlsym(module, "LumarixServiceStart")) : nullptr;
    if (!entry || entry(name.c_str()) == 0) {
      if (module) dlclose(module);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    std::lock_guard lock(g_servicesLock);
    g_services[name] = Service{nullptr, true};
    return true;
  }
  const bool ok = start && start();
  std::lock_guard lock(g_servicesLock);
  auto it = g_services.find(name);
  if (ok && it != g_services.end()) it->second.running = true;
  return ok;
}

bool RegisterDevice(const std::string& name, std::shared_ptr<Device> device) {
  if (!device) return false;
  std::lock_guard lock(g_devicesLock);
  g_devices[name] = DeviceEntry{std::move(device), false};
  return true;
}

void UnregisterDevice(const std::string& name) {
  std::lock_guard lock(g_devicesLock);
  g_devices.erase(name);
}

HANDLE CreateFileA(const char* path) {
  static constexpr char kPrefix[] = "\\\\.\\";
  const std::string p = path ? path : "";
  if (p.compare(0, sizeof kPrefix - 1, kPrefix) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return kNullHandle;
  }
  auto f = std::make_shared<FileObject>();
  f->name = p.substr(sizeof kPrefix - 1);
  {
    std::lock_guard lock(g_devicesLock);
    auto it = g_devices.find(f->name);
    if (it == g_devices.end()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return kNullHandle;
    }
    if (it->second.open) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return kNullHandle;
    }
    it->second.open = true;
    f->device = it->second.device;
  }
  return detail::Insert(f);
}

bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* returned, Overlapped* overlapped) {
  auto o = detail::Lookup(device);
  if (!o || o->kind != detail::Kind::File) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto& f = static_cast<FileObject&>(*o);
  std::uint32_t n = 0;
  const bool ok = f.device->Control(code, in, inSize, out, outSize, &n);
  if (returned) *returned = n;
  if (overlapped) {
    overlapped->status = ok ? 0 : ERROR_GEN_FAILURE;
    overlapped->bytes = n;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
  }
  if (!ok) SetLastError(ERROR_GEN_FAILURE);
  return ok;
}

bool GetOverlappedResult(HANDLE device, Overlapped* overlapped, std::uint32_t* bytes, bool wait) {
  if (!overlapped) return false;
  if (wait && overlapped->hEvent) WaitForSingleObject(overlapped->hEvent, INFINITE);
  if (bytes) *bytes = overlapped->bytes;
  return overlapped->status == 0;
}

}  // namespace lumarix::sys

namespace lumarix::sys {
namespace {
struct BufferEntry {
  void* address;
  std::size_t size;
};
std::mutex g_buffersLock;
std::map<std::uint32_t, BufferEntry> g_buffers;
std::uint32_t g_nextToken = 1;
}  // namespace

std::uint32_t RegisterBuffer(void* address, std::size_t size) {
  if (!address) return 0;
  std::lock_guard lock(g_buffersLock);
  std::uint32_t t = g_nextToken;
  while (t == 0 || g_buffers.count(t)) ++t;
  g_nextToken = t + 1;
  g_buffers[t] = {address, size};
  return t;
}

void* ResolveBuffer(std::uint32_t token, std::size_t* size) {
  std::lock_guard lock(g_buffersLock);
  auto it = g_buffers.find(token);
  if (it == g_buffers.end()) return nullptr;
  if (size) *size = it->second.size;
  return it->second.address;
}

bool UnregisterBuffer(std::uint32_t token) {
  std::lock_guard lock(g_buffersLock);
  return g_buffers.erase(token) != 0;
}
}  // namespace lumarix::sys

namespace lumarix::sys {

HMODULE LoadLibrary(const char* path) {
  if (!path) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  std::string plain = name;
  // "_Name@12" -> "Name"
  const std::size_t at = plain.rfind('@');
  if (plain.size() > 1 && plain[0] == '_' && at != std::string::npos && at + 1 < plain.size() &&
      plain.find_first_not_of("0123456789", at + 1) == std::string::npos)
    plain = plain.substr(1, at - 1);
  return dlsym(module, plain.c_str());
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

}  // namespace lumarix::sys
