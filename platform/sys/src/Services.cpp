// Tick count, time-out settings, the service table and device I/O
// controls.
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Settings.h"
#include "Sys.h"
#include "objects/Internal.h"

namespace lumarix::sys {

namespace {
std::mutex g_tickLock;
std::function<std::uint64_t()> g_tickSource;
}  // namespace

// The count is cut to 32 bits and wraps after 2^32 ms, about 49.7 days, so compare ticks by
// unsigned subtraction and not by size.
std::uint32_t GetTickCount() {
  {
    std::lock_guard lock(g_tickLock);
    // The source runs with g_tickLock held, so it must not call GetTickCount or SetTickSource
    // itself. In return, a replaced source is no longer running once SetTickSource has returned.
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
std::mutex g_beepLock;
std::function<void(std::uint32_t, std::uint32_t)> g_beep;
}  // namespace

bool Beep(std::uint32_t frequency, std::uint32_t durationMs) {
  std::function<void(std::uint32_t, std::uint32_t)> hook;
  {
    std::lock_guard lock(g_beepLock);
    // Copied so that the hook runs without the lock and may call SetBeepHook. A hook that was just
    // replaced can therefore still be running.
    hook = g_beep;
  }
  if (hook) hook(frequency, durationMs);
  return true;
}

void SetBeepHook(std::function<void(std::uint32_t, std::uint32_t)> hook) {
  std::lock_guard lock(g_beepLock);
  g_beep = std::move(hook);
}

namespace {
std::mutex g_settingsLock;
std::map<std::string, std::uint32_t> g_timeouts;
}  // namespace

// A value from SetTimeoutSetting wins over the environment variable LUMARIX_TIMEOUT_ plus the
// name, and that wins over defaultMs. The environment is read again on each call that finds no set
// value.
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
    // The whole text must be a decimal number that fits 32 bits: "250" gives 250, while "250ms",
    // an empty text or 4294967296 fall back to the default.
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
  std::function<void()> stop;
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

// The thread of an open device that completes its pending controls, one
// at a time in the order they were issued. Closing the device completes
// those still queued first.
class Completer {
 public:
  ~Completer() {
    {
      // Set under the lock so that the worker cannot miss it between testing its condition and
      // going to sleep.
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
  }
  // Throws when no thread can be started.
  void Queue(std::function<void()> job) {
    std::lock_guard lock(m_);
    // The thread starts with the first job, so a device without pending controls costs none. It
    // starts before the job is pushed: if that throws, nothing is left queued. The new thread
    // blocks on m_ until this call lets go of it.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    jobs_.push_back(std::move(job));
    cv_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        // The wait ends with an empty queue only when stop_ is set, so jobs queued before the stop
        // still run first.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Run without the lock, so that Queue does not block for the length of a device call.
      job();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

struct FileObject : detail::Object {
  FileObject() : Object(detail::Kind::File) {}
  ~FileObject() override {
    std::lock_guard lock(g_devicesLock);
    auto it = g_devices.find(name);
    // The device is compared as well as the name. A name registered again with another device
    // keeps its own flag, and a FileObject that CreateFileA gave up on has a null device, which
    // matches no entry, so the real opener's flag stays set.
    if (it != g_devices.end() && it->second.device == device) it->second.open = false;
  }
  std::string name;
  std::shared_ptr<Device> device;
  Completer completer;  // last member: its thread ends before the rest goes
};
}  // namespace

bool RegisterService(const std::string& name, std::function<bool()> start, std::function<void()> stop) {
  std::lock_guard lock(g_servicesLock);
  // A name registered again takes the new functions and counts as stopped.
  g_services[name] = Service{std::move(start), std::move(stop), false};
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

// A registered service is started through its own function; otherwise the ImagePath setting names
// a module to load. Both ways run the service's code without g_servicesLock, so it may call the
// service functions here.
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
  // Empty for an unknown name and also for an entry registered without a start function; both go
  // on to the module.
  if (!start) {
    const auto image =
        settings::QueryValue(settings::Hive::LocalMachine, "System\\CurrentControlSet\\Services\\" + name, "ImagePath");
    if (!image || image->type != settings::Value::Type::Sz || image->text.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // The module stays loaded while its service runs.
    void* module = dlopen(image->text.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(const char*);
    auto entry = module ? reinterpret_cast<Entry>(dlsym(module, "LumarixServiceStart")) : nullptr;
    // The entry point reports failure with 0. A missing module, a missing symbol and a failed
    // start all end in the same error.
    if (!entry || entry(name.c_str()) == 0) {
      if (module) dlclose(module);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    using Exit = void (*)(const char*);
    std::function<void()> stop;
    // The stop symbol is optional. Without it stop remains empty and StopService merely clears the
    // running flag.
    if (auto exit = reinterpret_cast<Exit>(dlsym(module, "LumarixServiceStop")))
      stop = [exit, name] { exit(name.c_str()); };
    std::lock_guard lock(g_servicesLock);
    // Started from its module from now on: a stop and a new start reuse it.
    g_services[name] = Service{[entry, name] { return entry(name.c_str()) != 0; }, std::move(stop), true};
    return true;
  }
  const bool ok = start && start();
  std::lock_guard lock(g_servicesLock);
  // Looked up afresh, because the entry may have been unregistered while start ran without the
  // lock; an iterator from before could dangle.
  auto it = g_services.find(name);
  if (ok && it != g_services.end()) it->second.running = true;
  return ok;
}

bool QueryServiceStatus(const std::string& name, std::uint32_t* state) {
  bool known = false, running = false;
  {
    std::lock_guard lock(g_servicesLock);
    auto it = g_services.find(name);
    if (it != g_services.end()) known = true, running = it->second.running;
  }
  // A service that has an ImagePath but was not yet started from it has no table entry. It is
  // still known, and reported as stopped.
  if (!known)
    known =
        settings::QueryValue(settings::Hive::LocalMachine, "System\\CurrentControlSet\\Services\\" + name, "ImagePath")
            .has_value();
  if (!known) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return false;
  }
  if (state) *state = running ? SERVICE_RUNNING : SERVICE_STOPPED;
  return true;
}

bool StopService(const std::string& name) {
  std::function<void()> stop;
  {
    std::lock_guard lock(g_servicesLock);
    auto it = g_services.find(name);
    if (it == g_services.end() || !it->second.running) {
      SetLastError(it == g_services.end() ? ERROR_SERVICE_DOES_NOT_EXIST : ERROR_SERVICE_NOT_ACTIVE);
      return false;
    }
    // Cleared before stop is called, so a second StopService arriving meanwhile gets
    // ERROR_SERVICE_NOT_ACTIVE instead of running stop twice.
    it->second.running = false;
    stop = it->second.stop;
  }
  if (stop) stop();
  return true;
}

bool RegisterDevice(const std::string& name, std::shared_ptr<Device> device) {
  // DeviceIoControl uses the device of an open file without a null check and relies on this
  // refusal.
  if (!device) return false;
  std::lock_guard lock(g_devicesLock);
  g_devices[name] = DeviceEntry{std::move(device), false};
  return true;
}

void UnregisterDevice(const std::string& name) {
  std::lock_guard lock(g_devicesLock);
  // A file already open holds its own reference, so its device lives on and its controls still
  // work; new opens fail.
  g_devices.erase(name);
}

HANDLE CreateFileA(const char* path) {
  static constexpr char kPrefix[] = "\\\\.\\";
  const std::string p = path ? path : "";
  if (p.compare(0, sizeof kPrefix - 1, kPrefix) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return kNullHandle;
  }
  // Declared outside the locked block on purpose: on the early returns the lock is released first,
  // and then the destructor of f takes g_devicesLock itself.
  auto f = std::make_shared<FileObject>();
  f->name = p.substr(sizeof kPrefix - 1);
  {
    std::lock_guard lock(g_devicesLock);
    auto it = g_devices.find(f->name);
    if (it == g_devices.end()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return kNullHandle;
    }
    // A device has one opener at a time; ~FileObject clears the flag again.
    if (it->second.open) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return kNullHandle;
    }
    it->second.open = true;
    f->device = it->second.device;
  }
  return detail::Insert(f);
}

// A pending control returns false with ERROR_IO_PENDING, and its job keeps the raw pointers. The
// caller must leave in, out and overlapped alive and in place until the status changes. Other
// controls run on the calling thread, even when overlapped is given.
bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* returned, Overlapped* overlapped) {
  auto o = detail::Lookup(device);
  if (!o || o->kind != detail::Kind::File) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto& file = static_cast<FileObject&>(*o);
  std::shared_ptr<Device> dev = file.device;
  if (overlapped && dev->CompletesLater(code)) {
    // Event and status are prepared before queueing; done afterwards, the reset could wipe out the
    // signal of a control that finished quickly.
    if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
    overlapped->bytes = 0;
    overlapped->status.store(ERROR_IO_PENDING);
    try {
      file.completer.Queue([dev, code, in, inSize, out, outSize, overlapped] {
        std::uint32_t n = 0;
        const bool ok = dev->Control(code, in, inSize, out, outSize, &n);
        // Read before the status is stored: from that store on the caller may reuse or free
        // overlapped, so it is not touched again.
        const HANDLE event = overlapped->hEvent;
        overlapped->bytes = n;
        // The release store publishes the output bytes and the count; the
        // event follows, so a waiter woken by it finds the call complete.
        overlapped->status.store(ok ? 0 : ERROR_GEN_FAILURE, std::memory_order_release);
        if (event) SetEvent(event);
      });
    } catch (...) {
      // No job will complete this call, so it is completed here as failed; otherwise a waiter
      // would wait forever.
      overlapped->status.store(ERROR_GEN_FAILURE);
      if (overlapped->hEvent) SetEvent(overlapped->hEvent);
      SetLastError(ERROR_GEN_FAILURE);
      return false;
    }
    if (returned) *returned = 0;
    SetLastError(ERROR_IO_PENDING);
    return false;
  }
  std::uint32_t n = 0;
  const bool ok = dev->Control(code, in, inSize, out, outSize, &n);
  if (returned) *returned = n;
  // Completed on the spot, so GetOverlappedResult works the same way as after a pending control.
  if (overlapped) {
    overlapped->bytes = n;
    overlapped->status.store(ok ? 0 : ERROR_GEN_FAILURE);
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
  }
  if (!ok) SetLastError(ERROR_GEN_FAILURE);
  return ok;
}

bool GetOverlappedResult(HANDLE device, Overlapped* overlapped, std::uint32_t* bytes, bool wait) {
  if (!overlapped) return false;
  // Pairs with the release store of the completing job: once the status is final, the byte count
  // and the output are visible here as well.
  std::uint32_t status = overlapped->status.load(std::memory_order_acquire);
  while (status == ERROR_IO_PENDING) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return false;
    }
    // The status decides, not the event, so a wake-up that comes too early just waits again.
    // Without an event the status is polled about every millisecond.
    if (overlapped->hEvent) WaitForSingleObject(overlapped->hEvent, INFINITE);
    else Sleep(1);
    status = overlapped->status.load(std::memory_order_acquire);
  }
  if (bytes) *bytes = overlapped->bytes;
  if (status != 0) SetLastError(status);
  return status == 0;
}

}  // namespace lumarix::sys

namespace lumarix::sys {
namespace {
// Lets a 32-bit token stand for a pointer. The table does not own the memory: whoever registers a
// buffer keeps it alive while the token can be resolved.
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
  // The search goes on from the last token, so a released one is not reused until the counter
  // wraps. After 0xFFFFFFFF it reaches 0, which means failure and is skipped, as are tokens still
  // in use.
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
  // RTLD_NOW makes a module with unresolved functions fail here and not at a later call.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  std::string plain = name;
  // "_Name@12" -> "Name"
  const std::size_t at = plain.rfind('@');
  // Needs a leading underscore and nothing but digits after the last '@'. In "_Name@12" the '@' is
  // at 5, so four characters from index 1 remain. "_Name" and "_Name@x" are looked up unchanged.
  if (plain.size() > 1 && plain[0] == '_' && at != std::string::npos && at + 1 < plain.size() &&
      plain.find_first_not_of("0123456789", at + 1) == std::string::npos)
    plain = plain.substr(1, at - 1);
  return dlsym(module, plain.c_str());
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

}  // namespace lumarix::sys
