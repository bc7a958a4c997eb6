// Private pieces shared by the sys sources.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Sys.h"

namespace lumarix::sys::detail {

enum class Kind : std::uint8_t {
  Event = 0x11,
  Mutex = 0x12,
  Thread = 0x13,
  File = 0x14,
  Mapping = 0x15,
  Window = 0x16,
  Process = 0x17
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object();
  const Kind kind;
};

// An object whose signalled state is a readable eventfd. While only this
// process uses the descriptor, the state is also kept beside it, so that
// setting a set event or resetting a reset one costs no system call.
struct FdObject : Object {
  explicit FdObject(Kind k);
  // Takes over a descriptor received from elsewhere (other processes may
  // change its state).
  FdObject(Kind k, int ownedFd) : Object(k), fd(ownedFd), shared_(true) {}
  ~FdObject() override;
  // Set: the counter holds 1 (a set event stays set once).
  void Signal();
  // Reset.
  void Drain();
  // After poll saw it readable: manual objects stay set, auto-reset ones
  // are taken by exactly one waiter.
  bool TryTake();
  // From now on other processes hold the descriptor too.
  void Share();
  int fd;
  bool manual = true;
  // Every signal is also a release on this counter and every wait that
  // sees the descriptor ready an acquire: the ordering the eventfd gives,
  // stated where the thread checker can see it.
  std::atomic<std::uint64_t> signals{0};

 private:
  std::mutex state_;
  bool set_ = false;  // the descriptor's state, unless shared
  bool shared_ = false;
};

HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HANDLE h);
std::shared_ptr<Object> Remove(HANDLE h);
std::uint32_t WaitFds(std::uint32_t count, const HANDLE* handles, int extraFd, std::uint32_t ms);
void ReleaseThreadQueue();
void ReleaseThreadApcs();

}  // namespace lumarix::sys::detail
