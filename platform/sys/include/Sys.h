// Kernel-object services on Linux primitives: 32-bit handles, events with
// wait-any, owner-tracked mutexes, threads, per-thread message queues, a
// 32-bit tick count on an injectable source, named time-out settings, an
// in-process service table and device I/O controls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumarix::sys {

using HANDLE = std::uint32_t;
constexpr HANDLE kNullHandle = 0;
constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
constexpr std::uint32_t WAIT_OBJECT_0 = 0;
constexpr std::uint32_t WAIT_TIMEOUT = 258;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxWaitObjects = 64;

// Last-error values this layer reports (per thread).
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_NOT_OWNER = 288;
constexpr std::uint32_t ERROR_IO_PENDING = 997;
constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

bool CloseHandle(HANDLE h);

// Events (eventfd). An auto-reset event releases exactly one waiter per set.
HANDLE CreateEvent(bool manualReset, bool initialState);
bool SetEvent(HANDLE h);
bool ResetEvent(HANDLE h);

// Waits. Events, threads (signalled once ended) and mutexes can be waited on
// alone; wait-any takes events and threads (at most 64) and returns
// WAIT_OBJECT_0 + the lowest signalled index.
std::uint32_t WaitForSingleObject(HANDLE h, std::uint32_t ms);
std::uint32_t WaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms);
// As wait-any; returns WAIT_OBJECT_0 + count when the calling thread's
// message queue holds a message.
std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms);

// Recursive mutexes that know their owner; waits go through
// WaitForSingleObject. Releasing a mutex the caller does not own fails.
HANDLE CreateMutex(bool initialOwner);
bool ReleaseMutex(HANDLE h);

// Threads. Ids are small numbers of this layer; a thread is signalled once
// its function has returned, and its exit code is -1 until then.
using ThreadProc = std::function<std::uint32_t()>;
HANDLE CreateThread(ThreadProc proc, std::uint32_t* threadId = nullptr);
std::uint32_t GetCurrentThreadId();
bool GetExitCodeThread(HANDLE h, std::uint32_t* code);
void Sleep(std::uint32_t ms);

// Per-thread message queues.
struct Msg {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};
constexpr std::uint32_t WM_QUIT = 0x0012;
bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
bool PeekMessage(Msg* msg, bool remove);

// Milliseconds since an arbitrary start, 32 bits, wrapping. Tests replace
// the source (an empty function restores the monotonic clock).
std::uint32_t GetTickCount();
void SetTickSource(std::function<std::uint64_t()> source);

// Named time-outs: every time-out the product waits for is read through
// here, so tests can run them in milliseconds. The environment variable
// LUMARIX_TIMEOUT_<name> overrides the default; SetTimeoutSetting wins over both.
std::uint32_t TimeoutSetting(const char* name, std::uint32_t defaultMs);
void SetTimeoutSetting(const char* name, std::uint32_t ms);
void ClearTimeoutSettings();

// Services. A start function registered in process wins; otherwise the
// service's key under the machine's System\CurrentControlSet\Services in
// the settings store names, in "ImagePath", a shared object whose
// LumarixServiceStart(name) is called (non-zero: started).
bool RegisterService(const std::string& name, std::function<bool()> start);
void UnregisterService(const std::string& name);
bool ServiceRunning(const std::string& name);
bool StartService(const std::string& name);

// Devices reached by CreateFileA("\\\\.\\<name>") and DeviceIoControl.
class Device {
 public:
  virtual ~Device() = default;
  // Exact byte buffers; returns false to fail the control.
  virtual bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                       std::uint32_t outSize, std::uint32_t* returned) = 0;
};
bool RegisterDevice(const std::string& name, std::shared_ptr<Device> device);
void UnregisterDevice(const std::string& name);

struct Overlapped {
  std::uint32_t status = 0;
  std::uint32_t bytes = 0;
  HANDLE hEvent = kNullHandle;
};
// Opens a registered device exclusively (a second open fails with
// ERROR_SHARING_VIOLATION until the first handle is closed).
HANDLE CreateFileA(const char* path);
bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* returned, Overlapped* overlapped);
bool GetOverlappedResult(HANDLE device, Overlapped* overlapped, std::uint32_t* bytes, bool wait);

// Handle layout: tag (8 bits) | generation (8) | index (16).
std::uint32_t HandleTag(HANDLE h);

}  // namespace lumarix::sys

namespace lumarix::sys {
// Buffers a device writes into later are registered with the transport: the
// device sees a 32-bit token and the length that bounds every write, never
// an address in a 32-bit field. Token 0 is never given.
std::uint32_t RegisterBuffer(void* address, std::size_t size);
void* ResolveBuffer(std::uint32_t token, std::size_t* size);
bool UnregisterBuffer(std::uint32_t token);
}  // namespace lumarix::sys

namespace lumarix::sys {
// Shared objects. Exports keep plain C names; a stdcall-decorated name
// ("_Name@12") is looked up as its plain name.
using HMODULE = void*;
HMODULE LoadLibrary(const char* path);
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
}  // namespace lumarix::sys

namespace lumarix::sys {
// Shared memory: an anonymous memory file sealed against resizing.
HANDLE CreateFileMapping(std::size_t size);
// Maps the whole mapping; its size comes from the memory file itself.
void* MapViewOfFile(HANDLE mapping, std::size_t* size);
bool UnmapViewOfFile(void* view, std::size_t size);

// Named objects. A process serves a namespace from a UNIX socket in its
// runtime directory ($XDG_RUNTIME_DIR/lumarix, else lumarix-<uid> under the
// temporary directory; owner-only, checked). Openers connect by namespace
// and name and receive the object's descriptor; each side checks that the
// other runs under the same user (SO_PEERCRED).
bool ServeNamespace(const std::string& ns);
void StopNamespace(const std::string& ns);
// Publishes an event or a mapping under a name in a served namespace.
bool PublishObject(const std::string& ns, const std::string& name, HANDLE object);
HANDLE OpenObject(const std::string& ns, const std::string& name);
// The directory the namespaces' sockets live in; empty when unsafe.
std::string RuntimeDirectory();
}  // namespace lumarix::sys

namespace lumarix::sys {
// Asynchronous procedure calls: queued to a thread, run by that thread in
// its next alertable wait, which then returns WAIT_IO_COMPLETION.
constexpr std::uint32_t WAIT_IO_COMPLETION = 0xC0;
bool QueueUserAPC(std::function<void()> fn, std::uint32_t threadId);
std::uint32_t WaitForMultipleObjectsEx(std::uint32_t count, const HANDLE* handles, std::uint32_t ms, bool alertable);
std::uint32_t SleepEx(std::uint32_t ms, bool alertable);
}  // namespace lumarix::sys

namespace lumarix::sys {
// Timers of the calling thread: when one is due (by GetTickCount, so tests
// drive them with SetTickSource), the thread's next PeekMessage yields a
// WM_TIMER with the timer's id in wParam; message-aware waits wake for it.
constexpr std::uint32_t WM_TIMER = 0x0113;
bool SetTimer(std::uintptr_t id, std::uint32_t elapseMs);
bool KillTimer(std::uintptr_t id);
}  // namespace lumarix::sys
