/*
 * Keeps one client's surfaces, signal queues and channel marks, and hands filled surfaces to the
 * client. A record is pushed to a queue, SignalEvent marks the queue signalled, and Deliver
 * carries that to the client's event. The client reads the front record and then completes it,
 * which removes it and signals again if more are queued. A surface in state 3 goes to 4 when its
 * record is queued and to 0 when that record is completed. lock_ guards the surfaces and channel
 * marks; calls into channels are made after releasing it.
 */
#include "appset/AppSet.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "channel/Channel.h"
#include "protocol/ClientEvent.h"

namespace lumarix::pcserver {

// SurfaceRegister sets neither memory nor fd, so either may be absent. size must be the mapped
// length.
Surface::~Surface() {
  if (memory) munmap(memory, size);
  if (fd >= 0) close(fd);
}

SignalQueue::~SignalQueue() {
  if (event_ >= 0) close(event_);
}

// Takes ownership of eventFd only on success, and only once per queue; after false the caller
// still has to close it.
bool SignalQueue::Register(int eventFd, std::uint32_t capacity, std::uint32_t mode) {
  std::lock_guard lock(m_);
  if (event_ >= 0) return false;
  event_ = eventFd;
  capacity_ = capacity < kMaxQueueRecords ? capacity : kMaxQueueRecords;
  mode_ = mode;
  return true;
}

bool SignalQueue::HasEvent() {
  std::lock_guard lock(m_);
  return event_ >= 0;
}

bool SignalQueue::Push(const EventRecord& r) {
  std::lock_guard lock(m_);
  if (records_.size() < capacity_) {
    records_.push_back(r);
    return true;
  }
  // Mode 1 replaces the newest record when full: with capacity 2, A and B followed by C leave A
  // and C. The empty test covers a capacity of 0, where there is no last record.
  if (mode_ == 1 && !records_.empty()) {
    records_.back() = r;
    return true;
  }
  return false;
}

bool SignalQueue::Peek(EventRecord* r) {
  std::lock_guard lock(m_);
  if (records_.empty()) return false;
  *r = records_.front();
  return true;
}

bool SignalQueue::Pop(EventRecord* r) {
  std::lock_guard lock(m_);
  if (records_.empty()) return false;
  if (r) *r = records_.front();
  records_.pop_front();
  return true;
}

std::size_t SignalQueue::Count() {
  std::lock_guard lock(m_);
  return records_.size();
}

bool SignalQueue::Signalled() {
  std::lock_guard lock(m_);
  return signalled_;
}

// Only notes the change; Deliver does the work on the descriptor, outside m_.
void SignalQueue::SetEvent() {
  std::lock_guard lock(m_);
  signalled_ = true;
  raise_ = true;
}

// Drops a raise not yet delivered. A SetEvent after this leaves both flags set.
void SignalQueue::ResetEvent() {
  std::lock_guard lock(m_);
  signalled_ = false;
  raise_ = false;
  lower_ = true;
}

void SignalQueue::Deliver() {
  // Held to the end, so two threads cannot apply their changes in the wrong order.
  std::lock_guard io(io_);
  int fd;
  bool lower, raise;
  {
    std::lock_guard lock(m_);
    fd = event_;
    lower = lower_;
    raise = raise_;
    lower_ = raise_ = false;
  }
  if (fd < 0) return;
  // Lower comes first: completing one of two records sets both flags, and the event must end
  // raised for the record still queued.
  if (lower) client_event::Lower(fd);
  if (raise) client_event::Raise(fd);
}

AppSet::AppSet(std::uint32_t client, ChannelDirectory* channels) : client_(client), channels_(channels) {}

AppSet::~AppSet() {
  // Unregistering makes the client's channels let go of each surface before its memory is
  // unmapped, so the channel directory must still be valid here.
  for (std::uint32_t s = 0; s < kMaxSurfaces; ++s)
    if (surfaces_[s]) SurfaceUnregister(s);
}

bool AppSet::SurfaceRegister(std::uint32_t type, std::uint32_t address, std::uint32_t size, std::uint32_t pitch,
                             std::uint32_t* slot) {
  if (!slot || type != 1) return false;
  std::lock_guard lock(lock_);
  for (std::uint32_t s = 0; s < kMaxSurfaces; ++s) {
    if (surfaces_[s]) continue;
    auto surface = std::make_unique<Surface>();
    surface->address = address;
    surface->size = size;
    surface->pitch = pitch;
    // Room for every page the buffer can touch at any offset: 4098 bytes starting on the last byte
    // of a page touch three, and 4098 / 4096 + 2 = 3.
    surface->pages.resize(size / 4096 + 2);
    surfaces_[s] = std::move(surface);
    ++surfaceCount_;
    *slot = s;
    return true;
  }
  return false;
}

// Takes no lock. The pointer is valid only until the slot is unregistered, so hold lock_ while
// using it.
Surface* AppSet::SurfaceAt(std::uint32_t slot) { return slot < kMaxSurfaces ? surfaces_[slot].get() : nullptr; }

std::uint32_t AppSet::SurfaceCount() {
  std::lock_guard lock(lock_);
  return surfaceCount_;
}

void AppSet::ResetSurfaces() {
  std::lock_guard lock(lock_);
  for (auto& s : surfaces_)
    if (s) s->state = 0, s->owner = -1;
}

bool AppSet::SurfaceUnregister(std::uint32_t slot, std::uint32_t* address, std::uint32_t* size) {
  if (slot >= kMaxSurfaces) return false;
  {
    std::lock_guard lock(lock_);
    if (!surfaces_[slot]) return false;
  }
  for (std::uint32_t c = 0; c < kMaxChannels; ++c)
    if (Owns(c))
      if (auto ch = channels_ ? channels_->ChannelAt(c) : nullptr) ch->ClusterUnregisterSurface(slot);
  std::lock_guard lock(lock_);
  // Checked again because another thread may have unregistered the slot while the channels were
  // being told.
  if (!surfaces_[slot]) return false;
  if (address) *address = surfaces_[slot]->address;
  if (size) *size = surfaces_[slot]->size;
  surfaces_[slot].reset();
  --surfaceCount_;
  return true;
}

bool AppSet::EventRegister(std::uint32_t signal, int eventFd, std::uint32_t capacity, std::uint32_t mode) {
  return signal < kSignals && queues_[signal].Register(eventFd, capacity, mode);
}

bool AppSet::EventTrigger(std::uint32_t signal, const EventRecord& r) {
  if (signal >= kSignals || !queues_[signal].HasEvent() || !queues_[signal].Push(r)) return false;
  SignalEvent(signal);
  EventsChanged();
  return true;
}

// When notify_ is set, whoever it wakes has to call DeliverEvents.
void AppSet::EventsChanged() {
  if (notify_) notify_();
  else DeliverEvents();
}

void AppSet::DeliverEvents() {
  for (SignalQueue& q : queues_) q.Deliver();
}

void AppSet::SignalEvent(std::uint32_t signal) {
  SignalQueue& q = queues_[signal];
  // An event already signalled is not raised again: three queued records give one raise, and each
  // completion brings the next.
  if (!q.Signalled() && q.Count() > 0) q.SetEvent();
}

bool AppSet::EventGetInfo(std::uint32_t signal, EventRecord* r) { return signal < kSignals && queues_[signal].Peek(r); }

bool AppSet::EventComplete(std::uint32_t signal) {
  if (signal >= kSignals) return false;
  SignalQueue& q = queues_[signal];
  EventRecord r{};
  // The signalled test comes first, so a refused call removes no record.
  if (!q.Signalled() || !q.Pop(&r)) return false;
  q.ResetEvent();
  if (signal == SK_SIGNAL_SURFACE_AVAILABLE) {
    const std::uint32_t slot = r.w[2];
    {
      std::lock_guard lock(lock_);
      // Null when the slot is out of range or has been unregistered since the record was queued.
      if (Surface* s = SurfaceAt(slot)) s->state = 0, s->owner = -1;
      DeliverSurfaces();
    }
    for (std::uint32_t c = 0; c < kMaxChannels; ++c)
      if (Owns(c))
        if (auto ch = channels_ ? channels_->ChannelAt(c) : nullptr) ch->ClusterGoesAvailable(slot);
  }
  // Does nothing if DeliverSurfaces has just signalled this queue; otherwise it signals for
  // records still waiting.
  SignalEvent(signal);
  EventsChanged();
  return true;
}

// Hands over at most one surface, taking channels in turn. With cursor_ at 2 and surfaces waiting
// for channels 2 and 5, this call serves 2 and the next serves 5. The caller holds lock_.
void AppSet::DeliverSurfaces() {
  std::uint32_t c = cursor_;
  for (std::uint32_t n = 0; n < kMaxChannels; ++n, c = (c + 1) % kMaxChannels)
    if (DeliverSurface(c)) {
      cursor_ = (c + 1) % kMaxChannels;
      return;
    }
}

bool AppSet::DeliverSurface(std::uint32_t channel) {
  if (delivery_ == 0) return false;
  std::int32_t best = -1;
  for (std::uint32_t s = 0; s < kMaxSurfaces; ++s) {
    const Surface* f = surfaces_[s].get();
    if (!f || f->state != 3 || f->owner != static_cast<std::int32_t>(channel)) continue;
    // The highest sequence wins, and a tie goes to the later slot: 7, 9, 9 in slots 0 to 2 picks
    // slot 2. The others stay in state 3.
    if (best < 0 || f->sequence >= surfaces_[best]->sequence) best = static_cast<std::int32_t>(s);
  }
  if (best < 0) return false;
  Surface& f = *surfaces_[best];
  f.state = 4;
  // Word 2 carries the slot, which EventComplete reads back to free the surface.
  EventTrigger(SK_SIGNAL_SURFACE_AVAILABLE,
               EventRecord{{SK_SIGNAL_SURFACE_AVAILABLE, channel, static_cast<std::uint32_t>(best), 0, f.flags,
                            f.sequence, f.time}});
  return true;
}

void AppSet::SetDeliverySwitch(std::uint32_t on) {
  std::lock_guard lock(lock_);
  // Switching on delivers nothing by itself; surfaces in state 3 wait for the next DeliverSurface.
  delivery_ = on;
}

bool AppSet::StartAcquisition() {
  std::lock_guard lock(lock_);
  // Refusing a repeated start keeps StartAll and StopAll strictly alternating.
  if (started_) return false;
  pauses_.StartAll();
  started_ = true;
  return true;
}

bool AppSet::StopAcquisition() {
  std::lock_guard lock(lock_);
  if (!started_) return false;
  pauses_.StopAll();
  started_ = false;
  return true;
}

bool AppSet::Started() {
  std::lock_guard lock(lock_);
  return started_;
}

void AppSet::MarkChannel(std::uint32_t index, bool on) {
  std::lock_guard lock(lock_);
  if (index < kMaxChannels) channelFlags_[index] = on ? 1 : 0;
}

bool AppSet::Owns(std::uint32_t index) {
  // Takes lock_ itself, so callers here release it first.
  std::lock_guard lock(lock_);
  return index < kMaxChannels && channelFlags_[index] != 0;
}

}  // namespace lumarix::pcserver
