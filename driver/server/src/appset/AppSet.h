// A client's application set: its surfaces, its ten signal queues and its
// pause table.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "appset/Timers.h"
#include "vxd/Layout.h"

namespace lumarix::pcserver {

class Channel;

// How a set reaches the channels marked in its channel flags.
class ChannelDirectory {
 public:
  virtual ~ChannelDirectory() = default;
  virtual std::shared_ptr<Channel> ChannelAt(std::uint32_t index) = 0;
};

struct PageEntry {
  std::uint32_t physical;
  std::uint32_t length;
};

struct Surface {
  std::uint32_t type = 1;
  std::uint32_t state = 0;  // 0 available, 1 filling, 2 accepted, 3 filled, 4 delivered
  std::int32_t owner = -1;
  std::uint32_t flags = 0;
  std::uint32_t sequence = 0;
  std::uint32_t time = 0;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::uint32_t pitch = 0;
  std::vector<PageEntry> pages;  // capacity size / 4096 + 2
  std::uint32_t pageCount = 0;
  // The buffer, shared with the client that registered it (the descriptor
  // only until it has been handed over).
  int fd = -1;
  void* memory = nullptr;
  ~Surface();
};

// The most records a signal queue holds, whatever capacity the client asks.
constexpr std::uint32_t kMaxQueueRecords = 1024;

class SignalQueue {
 public:
  ~SignalQueue();
  // Takes the descriptor (an event the client waits on). The capacity is
  // held to kMaxQueueRecords.
  bool Register(int eventFd, std::uint32_t capacity, std::uint32_t mode);
  bool HasEvent();
  bool Push(const EventRecord& r);
  bool Peek(EventRecord* r);
  bool Pop(EventRecord* r);
  std::size_t Count();
  bool Signalled();
  // Set and reset change the event's state at once; the client's event
  // follows at the next Deliver.
  void SetEvent();
  void ResetEvent();
  // Carries the changes since the last call out on the client's event,
  // with no lock held that anyone else waits for.
  void Deliver();

 private:
  std::mutex io_;  // keeps deliveries from two threads in order
  std::mutex m_;
  std::list<EventRecord> records_;
  std::uint32_t capacity_ = 1;
  std::uint32_t mode_ = 0;
  int event_ = -1;
  bool signalled_ = false;
  bool raise_ = false;
  bool lower_ = false;
};

class AppSet {
 public:
  AppSet(std::uint32_t client, ChannelDirectory* channels);
  ~AppSet();
  AppSet(const AppSet&) = delete;
  AppSet& operator=(const AppSet&) = delete;

  std::uint32_t Client() const { return client_; }

  // Surfaces. Register takes the lowest free slot (type 1 only).
  bool SurfaceRegister(std::uint32_t type, std::uint32_t address, std::uint32_t size, std::uint32_t pitch,
                       std::uint32_t* slot);
  bool SurfaceUnregister(std::uint32_t slot, std::uint32_t* address = nullptr, std::uint32_t* size = nullptr);
  Surface* SurfaceAt(std::uint32_t slot);  // caller holds Lock()
  std::uint32_t SurfaceCount();
  void ResetSurfaces();

  // Signals.
  bool EventRegister(std::uint32_t signal, int eventFd, std::uint32_t capacity, std::uint32_t mode);
  bool EventTrigger(std::uint32_t signal, const EventRecord& r);
  void SignalEvent(std::uint32_t signal);
  bool EventGetInfo(std::uint32_t signal, EventRecord* r);
  bool EventComplete(std::uint32_t signal);
  SignalQueue& Queue(std::uint32_t signal) { return queues_[signal]; }
  void DeliverSurfaces();  // caller holds Lock()
  void SetDeliverySwitch(std::uint32_t on);
  // Client events are written only by the thread that serves the client:
  // when a notifier is given (before the set is shared), a change of any
  // signal's event calls it and that thread runs DeliverEvents; without
  // one the changes are delivered at once, by whichever thread made them.
  void SetEventNotifier(std::function<void()> notify) { notify_ = std::move(notify); }
  void DeliverEvents();

  bool StartAcquisition();
  bool StopAcquisition();
  bool Started();

  PauseTable& Pauses() { return pauses_; }
  std::recursive_mutex& Lock() { return lock_; }
  void MarkChannel(std::uint32_t index, bool on);
  bool Owns(std::uint32_t index);

 private:
  bool DeliverSurface(std::uint32_t channel);
  void EventsChanged();

  const std::uint32_t client_;
  ChannelDirectory* channels_;
  std::recursive_mutex lock_;
  std::array<std::uint8_t, kMaxChannels> channelFlags_{};
  std::array<std::unique_ptr<Surface>, kMaxSurfaces> surfaces_;
  std::uint32_t surfaceCount_ = 0;
  std::array<SignalQueue, kSignals> queues_;
  std::uint32_t delivery_ = 0;
  std::uint32_t cursor_ = 0;
  bool started_ = false;
  std::function<void()> notify_;
  PauseTable pauses_;
};

}  // namespace lumarix::pcserver
