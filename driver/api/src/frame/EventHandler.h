// One signal's event thread: waits for the device's notification, fetches
// the record, calls the application back and acknowledges the record.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Polycap32.h"
#include "Sys.h"

namespace lumarix::polycap {

class Manager;

class EventHandler : public std::enable_shared_from_this<EventHandler> {
 public:
  EventHandler(Manager& manager, std::uint32_t signal);
  ~EventHandler();
  bool Initialize();
  // Sets the stop event and waits for the thread to end.
  void Stop();
  std::int32_t Register(PolycapSignalCallback callback, void* context);
  std::int32_t Wait();
  std::int32_t CurrentChannel() const { return current_.load(); }
  // True on the handler's own thread (inside one of its call-backs).
  bool OnOwnThread() const;

 private:
  std::uint32_t Run();
  Manager& manager_;
  const std::uint32_t signal_;
  sys::HANDLE lock_, notify_, stop_, ended_, started_, occurred_;
  sys::HANDLE thread_ = sys::kNullHandle;
  std::uint32_t threadId_ = 0;
  std::atomic<std::int32_t> current_{-1};
  // Guarded by lock_.
  PolycapSignalCallback callback_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace lumarix::polycap
