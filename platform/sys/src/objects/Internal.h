// Private pieces shared by the sys sources.
#pragma once
#include <cstdint>
#include <memory>

#include "Sys.h"

namespace lumarix::sys::detail {

enum class Kind : std::uint8_t { Event = 0x11, Mutex = 0x12, Thread = 0x13, File = 0x14, Mapping = 0x15 };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object();
  const Kind kind;
};

// An object whose signalled state is a readable eventfd.
struct FdObject : Object {
  explicit FdObject(Kind k);
  // Takes over a descriptor received from elsewhere.
  FdObject(Kind k, int ownedFd) : Object(k), fd(ownedFd) {}
  ~FdObject() override;
  void Signal();
  void Drain();
  // After poll saw it readable: manual objects stay set, auto-reset ones
  // are taken by exactly one waiter.
  bool TryTake();
  int fd;
  bool manual = true;
};

HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HANDLE h);
std::shared_ptr<Object> Remove(HANDLE h);
std::uint32_t WaitFds(std::uint32_t count, const HANDLE* handles, int extraFd, std::uint32_t ms);
void ReleaseThreadQueue();
void ReleaseThreadApcs();

}  // namespace lumarix::sys::detail
