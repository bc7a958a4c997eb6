// Kernel-object services on Linux primitives: 32-bit handles, events with
// wait-any, owner-tracked mutexes, threads, per-thread message queues, a
// 32-bit tick count on an injectable source, named time-out settings, an
// in-process service table and device I/O controls.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_TIMEOUT = 1460;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_NOT_OWNER = 288;
constexpr std::uint32_t ERROR_IO_INCOMPLETE = 996;
constexpr std::uint32_t ERROR_IO_PENDING = 997;
constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

bool CloseHandle(HANDLE h);

// Events (eventfd). An auto-reset event releases exactly one waiter per set.
HANDLE CreateEvent(bool manualReset, bool initialState);
bool SetEvent(HANDLE h);
bool ResetEvent(HANDLE h);

// Waits. Events, threads and processes (signalled once ended) and mutexes
// can be waited on alone; wait-any takes events, threads and processes (at
// most 64) and returns WAIT_OBJECT_0 + the lowest signalled index.
std::uint32_t WaitForSingleObject(HANDLE h, std::uint32_t ms);
std::uint32_t WaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms);
// As wait-any; returns WAIT_OBJECT_0 + count when the calling thread's
// message queue holds a message.
std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const HANDLE* handles, std::uint32_t ms);

// Recursive mutexes that know their owner; waits go through
// WaitForSingleObject. Releasing a mutex the caller does not own fails.
HANDLE CreateMutex(bool initialOwner);
bool ReleaseMutex(HANDLE h);
// A named mutex is shared by every process of the user that creates or
// opens the name (a lock file in RuntimeDirectory(), so a process that dies
// owning it releases it). Within a process it behaves as an unnamed one; a
// name this process already has gives another handle to the same mutex,
// with GetLastError() == ERROR_ALREADY_EXISTS. An empty name: unnamed.
HANDLE CreateMutex(bool initialOwner, const std::string& name);

// Threads. Ids are small numbers of this layer; a thread is signalled once
// its function has returned, and its exit code is -1 until then.
using ThreadProc = std::function<std::uint32_t()>;
HANDLE CreateThread(ThreadProc proc, std::uint32_t* threadId = nullptr);
std::uint32_t GetCurrentThreadId();
bool GetExitCodeThread(HANDLE h, std::uint32_t* code);
// Priorities are hints: each maps to a nice value of the thread (applied
// once it runs). Where Linux refuses one (raising a priority needs a
// privilege) the setting is kept all the same and GetThreadPriority
// reports it; only an unknown value or handle fails.
constexpr int THREAD_PRIORITY_IDLE = -15, THREAD_PRIORITY_LOWEST = -2, THREAD_PRIORITY_BELOW_NORMAL = -1,
              THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_ABOVE_NORMAL = 1, THREAD_PRIORITY_HIGHEST = 2,
              THREAD_PRIORITY_TIME_CRITICAL = 15, THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
bool SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
void Sleep(std::uint32_t ms);

// Per-thread message queues. A thread's queue holds messages posted to the
// thread or to its windows; messages other threads send to its windows run
// inside its PeekMessage/GetMessage calls, before any posted message.
using HWND = HANDLE;
struct Msg {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  HWND hwnd = kNullHandle;  // null for thread messages and thread timers
};
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_USER = 0x0400;
bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
bool PeekMessage(Msg* msg, bool remove);
// Waits for the next message: 1, or 0 for WM_QUIT (its wParam holds the
// exit code), -1 on failure.
int GetMessage(Msg* msg);
// Calls the procedure of msg->hwnd; 0 for thread messages.
std::intptr_t DispatchMessage(const Msg* msg);
void PostQuitMessage(int exitCode);

// Hidden windows: a procedure that the creating thread runs for the
// window's messages. Names are unique in the process ("" for none).
using WndProc = std::function<std::intptr_t(HWND, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;
HWND CreateHiddenWindow(const std::string& name, WndProc proc);
// Only the creating thread may destroy a window: its procedure gets
// WM_DESTROY, then the handle is invalid. A thread's windows end with it.
bool DestroyWindow(HWND hwnd);
HWND FindWindow(const std::string& name);
bool IsWindow(HWND hwnd);
std::uint32_t GetWindowThreadId(HWND hwnd);
bool PostMessage(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// On the window's thread: calls the procedure. From another thread: queues
// the message and waits until the window's thread has run it (running the
// messages sent to the waiting thread meanwhile); 0 when the window or its
// thread is gone.
std::intptr_t SendMessage(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// As SendMessage, waiting at most `ms` for another thread's answer: false
// (ERROR_TIMEOUT) when it has not come, or when the window is gone
// (ERROR_INVALID_HANDLE); the answer goes to *result.
bool SendMessageTimeout(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::uint32_t ms,
                        std::intptr_t* result);
// WM_CLOSE destroys the window; everything else gives 0.
std::intptr_t DefWindowProc(HWND hwnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Milliseconds since an arbitrary start, 32 bits, wrapping. Tests replace
// the source (an empty function restores the monotonic clock).
std::uint32_t GetTickCount();
void SetTickSource(std::function<std::uint64_t()> source);

// Beep(frequency in Hz, duration in ms) has no sound here: it goes to a
// hook (none by default), so tests can see it.
bool Beep(std::uint32_t frequency, std::uint32_t durationMs);
void SetBeepHook(std::function<void(std::uint32_t frequency, std::uint32_t durationMs)> hook);

// Named time-outs: every time-out the product waits for is read through
// here, so tests can run them in milliseconds. The environment variable
// LUMARIX_TIMEOUT_<name> overrides the default; SetTimeoutSetting wins over both.
std::uint32_t TimeoutSetting(const char* name, std::uint32_t defaultMs);
void SetTimeoutSetting(const char* name, std::uint32_t ms);
void ClearTimeoutSettings();

// Services. A start function registered in process wins; otherwise the
// service's key under the machine's System\CurrentControlSet\Services in
// the settings store names, in "ImagePath", a shared object whose
// LumarixServiceStart(name) is called (non-zero: started) and, to stop it,
// LumarixServiceStop(name) if it has one (the object stays loaded).
constexpr std::uint32_t SERVICE_STOPPED = 1, SERVICE_RUNNING = 4;
bool RegisterService(const std::string& name, std::function<bool()> start, std::function<void()> stop = nullptr);
void UnregisterService(const std::string& name);
bool ServiceRunning(const std::string& name);
// The state of a service registered in process or configured in the
// store; false (ERROR_SERVICE_DOES_NOT_EXIST) for any other name.
constexpr std::uint32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060, ERROR_SERVICE_NOT_ACTIVE = 1062;
bool QueryServiceStatus(const std::string& name, std::uint32_t* state);
bool StartService(const std::string& name);
bool StopService(const std::string& name);

// Devices reached by CreateFileA("\\\\.\\<name>") and DeviceIoControl.
class Device {
 public:
  virtual ~Device() = default;
  // Exact byte buffers; returns false to fail the control.
  virtual bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t* returned) = 0;
  // True when an overlapped call of this control completes later, on a
  // thread of the device: DeviceIoControl then returns false with
  // ERROR_IO_PENDING, and the caller's buffers must stay valid until the
  // overlapped event is set.
  virtual bool CompletesLater(std::uint32_t code) { return false; }
};
bool RegisterDevice(const std::string& name, std::shared_ptr<Device> device);
void UnregisterDevice(const std::string& name);

// An overlapped call's state. DeviceIoControl resets hEvent and sets it
// when the call completes; status is ERROR_IO_PENDING until then, 0 on
// success, else the failure. Reused for one call at a time.
struct Overlapped {
  std::atomic<std::uint32_t> status{0};
  std::uint32_t bytes = 0;
  HANDLE hEvent = kNullHandle;
};
// Opens a registered device exclusively (a second open fails with
// ERROR_SHARING_VIOLATION until the first handle is closed).
HANDLE CreateFileA(const char* path);
bool DeviceIoControl(HANDLE device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* returned, Overlapped* overlapped);
// The outcome of the last call on `overlapped`. A call still in progress
// fails with ERROR_IO_INCOMPLETE unless `wait` is true, which waits for it.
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
// Withdraws a published name; handles already opened stay valid.
bool UnpublishObject(const std::string& ns, const std::string& name);
// Tests: the user id an opener requires of a namespace's server (a
// negative value restores the default, the caller's own user).
void SetRequiredServerUserForTest(long long uid);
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
// A window's timers: WM_TIMER carries the window, so DispatchMessage hands
// it to the window's procedure. Only the window's thread may set or kill
// them; destroying the window kills them.
bool SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapseMs);
bool KillTimer(HWND hwnd, std::uintptr_t id);
}  // namespace lumarix::sys

namespace lumarix::sys {
// Processes: handles over pidfds, waitable alone or in wait-any, signalled
// once the process has ended. The exit code is known for processes this one
// started (a signal ends one with 0x80000000 | signal number); any other
// process reports STILL_ACTIVE throughout.
constexpr std::uint32_t STILL_ACTIVE = 259;
// Starts argv[0] (a path) with the arguments and this process's environment.
HANDLE CreateProcess(const std::vector<std::string>& argv, std::uint32_t* processId = nullptr);
HANDLE OpenProcess(std::uint32_t processId);
bool GetExitCodeProcess(HANDLE process, std::uint32_t* code);
std::uint32_t GetCurrentProcessId();
}  // namespace lumarix::sys
