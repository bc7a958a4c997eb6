// Test rig: a simulated device, a channel manager over it and helpers that
// run commands the way a client's command block carries them.
#pragma once
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "Sys.h"
#include "manager/Manager.h"
#include "vxd/VirtualDevice.h"

namespace pcserver_test {

using namespace lumarix::pcserver;

inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// What a connection gives the handlers: events by handle, shared buffers.
class FakeLink : public ClientLink {
 public:
  ~FakeLink() override {
    for (auto& [h, fd] : events) close(fd);
  }
  // Makes an event the client would pass under that handle; returns a
  // descriptor of it the test keeps.
  int MakeEvent(std::uint32_t handle) {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    events[handle] = fd;
    return dup(fd);
  }
  int TakeEvent(std::uint32_t handle) override {
    auto it = events.find(handle);
    if (it == events.end()) return -1;
    const int fd = it->second;
    events.erase(it);
    return fd;
  }
  bool ShareSurface(std::uint32_t slot, int, std::uint32_t size) override {
    shared[slot] = size;
    return shareOk;
  }
  std::map<std::uint32_t, int> events;
  std::map<std::uint32_t, std::uint32_t> shared;
  bool shareOk = true;
};

struct Rig {
  explicit Rig(std::vector<std::uint32_t> boards = {2}) : device(std::move(boards)), manager(&device) {}
  ~Rig() {
    for (int fd : keep) close(fd);
  }

  // Runs command n for a slot with the command table's minimum lengths.
  std::int32_t Run(std::uint32_t slot, std::uint32_t n, std::vector<std::uint32_t>& d) {
    d.resize(1030, 0);
    const auto& len = n < kCommandCount ? kCommandLengths[n] : CommandLengths{0, 0};
    return manager.Execute(slot, n, len.in, len.out, reinterpret_cast<std::uint8_t*>(d.data()), &link);
  }
  std::int32_t Run(std::uint32_t slot, std::uint32_t n, std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint32_t> d(words);
    return Run(slot, n, d);
  }
  std::int32_t CreateChannel(std::uint32_t slot, std::uint32_t board = 0, std::uint32_t source = 0) {
    std::vector<std::uint32_t> d{board, source};
    return Run(slot, 12, d) == 0 ? static_cast<std::int32_t>(d[3]) : -1;
  }
  // By default a surface that holds a channel's default image (one field
  // of 288 lines of 768 bytes), so its DMA program can be built.
  static constexpr std::uint32_t kPitch = 768, kFrameBytes = kPitch * 288;
  std::int32_t AddSurface(std::uint32_t slot, std::uint32_t size = kFrameBytes, std::uint32_t pitch = kPitch) {
    std::vector<std::uint32_t> d{1, 0, size, pitch};
    return Run(slot, 8, d) == 0 ? static_cast<std::int32_t>(d[4]) : -1;
  }
  std::int32_t SetInt(std::uint32_t slot, std::uint32_t channel, std::uint32_t id, std::int32_t v) {
    return Run(slot, 11, {channel, id, 1, static_cast<std::uint32_t>(v)});
  }
  std::int32_t GetInt(std::uint32_t slot, std::uint32_t channel, std::uint32_t id, std::int32_t* v) {
    std::vector<std::uint32_t> d{channel, id, 0};
    const std::int32_t r = Run(slot, 10, d);
    *v = static_cast<std::int32_t>(d[3]);
    return r;
  }
  // Registers an event on a signal; returns a descriptor that reads set.
  int Event(std::uint32_t slot, std::uint32_t signal, std::uint32_t capacity = 64, std::uint32_t mode = 0) {
    const std::uint32_t handle = 0x100 + slot * 16 + signal;
    const int fd = link.MakeEvent(handle);
    keep.push_back(fd);
    EXPECT_EQ(Run(slot, 1, {handle, signal, capacity, mode}), 0);
    return fd;
  }
  std::size_t Grabs(std::uint32_t board = 0) { return device.PostedCount(board); }
  std::shared_ptr<Channel> ChannelOf(std::uint32_t index) { return manager.ChannelAt(index); }

  VirtualDevice device;
  Manager manager;
  FakeLink link;
  std::vector<int> keep;
};

}  // namespace pcserver_test
