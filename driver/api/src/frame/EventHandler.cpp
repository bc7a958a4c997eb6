/*
 * Runs one thread per signal that carries device events to the application. Initialize registers
 * the notification event and starts the thread; Run then fetches a record for each notification,
 * calls the registered call-back and acknowledges the record. The handler's mutex is held from
 * fetch to acknowledgement, which keeps Register from swapping the call-back in the middle. An
 * atomic channel value shows other threads what the handler is busy with, and channel deletion
 * waits on it.
 */
#include "frame/EventHandler.h"

#include "MessageBox.h"
#include "frame/Manager.h"

namespace lumarix::polycap {

namespace {
constexpr unsigned kFatalStyle = 0x1000 | 0x0010;  // system-modal, error icon
}

EventHandler::EventHandler(Manager& manager, std::uint32_t signal)
    : manager_(manager),
      signal_(signal),
      lock_(sys::CreateMutex(false)),
      notify_(sys::CreateEvent(true, false)),
      stop_(sys::CreateEvent(true, false)),
      ended_(sys::CreateEvent(true, false)),
      started_(sys::CreateEvent(true, false)),
      occurred_(sys::CreateEvent(true, false)) {}

// The running thread holds a reference, so the last one can be dropped on that very thread; Stop
// then skips its wait.
EventHandler::~EventHandler() {
  Stop();
  for (sys::HANDLE h : {lock_, notify_, stop_, ended_, started_, occurred_})
    if (h) sys::CloseHandle(h);
}

// The handler must already be owned by a shared pointer. Once the thread exists, even a false
// return leaves it running, and its reference keeps the destructor away, so Stop has to be called
// to end it.
bool EventHandler::Initialize() {
  if (signal_ >= SK_SIGNAL_COUNT || !notify_) return false;
  const std::uint32_t reg[3] = {g_app.load(), notify_, signal_};
  if (!manager_.IoControl(kRegisterEvent, reg, sizeof reg, nullptr, 0)) return false;
  if (!stop_ || thread_) {
    platform::ShowMessage("FATAL ERROR", "Polycap32.dll: cannot create thread(1)", kFatalStyle);
    return false;
  }
  // The thread keeps this handler alive for as long as it runs.
  auto self = shared_from_this();
  thread_ = sys::CreateThread([self] { return self->Run(); }, &threadId_);
  if (!thread_) {
    platform::ShowMessage("FATAL ERROR", "Polycap32.dll: cannot create thread(2)", kFatalStyle);
    return false;
  }
  if (!sys::SetThreadPriority(thread_, sys::THREAD_PRIORITY_ABOVE_NORMAL)) return false;
  return sys::WaitForSingleObject(started_, sys::TimeoutSetting(kSettingThreadStart, 5000)) == sys::WAIT_OBJECT_0;
}

// A second call does nothing, because the thread handle is cleared. On the handler's own thread
// the wait is skipped, since the thread cannot end while it waits for itself.
void EventHandler::Stop() {
  if (!thread_) return;
  sys::SetEvent(stop_);
  if (sys::GetCurrentThreadId() != threadId_) {
    // A thread that ended on a failed control never sets the ended event;
    // its handle is signalled either way.
    const sys::HANDLE waits[2] = {ended_, thread_};
    sys::WaitForMultipleObjects(2, waits, sys::TimeoutSetting(kSettingThreadStop, 5000));
  }
  sys::CloseHandle(thread_);
  thread_ = sys::kNullHandle;
}

bool EventHandler::OnOwnThread() const { return thread_ && sys::GetCurrentThreadId() == threadId_; }

std::int32_t EventHandler::Register(PolycapSignalCallback callback, void* context) {
  // Waits for a call-back in progress; from inside the call-back (same
  // thread) the recursive lock goes through. A time-out fails, no prompt.
  if (sys::WaitForSingleObject(lock_, sys::TimeoutSetting(kSettingHandlerLock, 15000)) != sys::WAIT_OBJECT_0)
    return SK_ERROR_CHANNEL;
  callback_ = callback;
  context_ = context;
  sys::ReleaseMutex(lock_);
  return 0;
}

// Returns at once if a record arrived since the last successful wait. Several records in between
// count as one.
std::int32_t EventHandler::Wait() {
  if (sys::WaitForSingleObject(occurred_, sys::TimeoutSetting(kSettingSignalWait, 1000)) != sys::WAIT_OBJECT_0)
    return SK_ERROR_TIMEOUT;
  sys::ResetEvent(occurred_);
  return 0;
}

std::uint32_t EventHandler::Run() {
  sys::SetEvent(started_);
  const sys::HANDLE waits[2] = {notify_, stop_};
  for (;;) {
    // -1 means idle, -2 a record being fetched, and other values are the channel of the record in
    // hand.
    current_ = -1;
    const std::uint32_t r = sys::WaitForMultipleObjects(2, waits, sys::INFINITE);
    if (r == sys::WAIT_OBJECT_0 + 1 || r == sys::WAIT_FAILED) {
      sys::SetEvent(ended_);
      return 0;
    }
    if (r != sys::WAIT_OBJECT_0) continue;
    // The record stays queued in the device while the lock is held
    // elsewhere: a time-out waits again instead of going on unlocked.
    if (sys::WaitForSingleObject(lock_, sys::TimeoutSetting(kSettingHandlerLock, 15000)) != sys::WAIT_OBJECT_0)
      continue;
    // Set before the fetch, so that a deletion starting now waits until the channel is known.
    current_ = -2;
    // Reset before the fetch, so a notification that arrives during handling sets the event again
    // and brings another round.
    sys::ResetEvent(notify_);
    const std::uint32_t query[8] = {g_app.load(), signal_, 0, 0, 0, 0, 0, 0};
    std::uint32_t reply[8] = {};
    if (!manager_.IoControl(kGetEventData, query, sizeof query, reply, sizeof reply)) {
      sys::ReleaseMutex(lock_);
      return static_cast<std::uint32_t>(SK_ERROR_CHANNEL);
    }
    PolycapSignalInfo info{static_cast<std::int32_t>(signal_),
                           kChannelTag | (reply[2] & 0xFFFF),
                           kSurfaceTag | (reply[3] & 0xFFFF),
                           0,
                           reply[5],
                           reply[6],
                           reply[7]};
    current_ = static_cast<std::int32_t>(reply[2]);
    // A record whose channel or surface is already gone is not reported, but it is still
    // acknowledged below.
    if (manager_.ChannelExists(reply[2]) && manager_.SurfaceExists(reply[3])) {
      // Set before the call-back, so a thread in Wait may continue while the call-back is still
      // running.
      sys::SetEvent(occurred_);
      if (callback_) callback_(context_, &info);
    }
    const std::uint32_t done[2] = {g_app.load(), signal_};
    if (!manager_.IoControl(kEventComplete, done, sizeof done, nullptr, 0)) {
      sys::ReleaseMutex(lock_);
      return static_cast<std::uint32_t>(SK_ERROR_CHANNEL);
    }
    current_ = -1;
    sys::ReleaseMutex(lock_);
  }
}

}  // namespace lumarix::polycap
