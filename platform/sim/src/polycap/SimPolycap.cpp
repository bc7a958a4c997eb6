// The simulated acquisition device.
#include "SimPolycap.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace lumarix::sim {

namespace {
constexpr std::uint32_t kCreateApp = PolycapCode(0x800), kTerminateApp = PolycapCode(0x801),
                        kRegisterEvent = PolycapCode(0x802), kGetEventData = PolycapCode(0x803),
                        kEventComplete = PolycapCode(0x804), kRegisterSurface = PolycapCode(0x805),
                        kUnregisterSurface = PolycapCode(0x806), kTriggerEvent = PolycapCode(0x807),
                        kSystemBoard = PolycapCode(0x808), kChannelCreate = PolycapCode(0x80A),
                        kChannelDelete = PolycapCode(0x80B), kAcquisition = PolycapCode(0x814),
                        kMaskSignal = PolycapCode(0x815), kSystemInfo = PolycapCode(0x816),
                        kSetBoardParam = PolycapCode(0x819), kGetBoardParam = PolycapCode(0x81A);

// The exact sizes of every control: {input, output}.
bool SizesOk(std::uint32_t code, std::uint32_t in, std::uint32_t out) {
  struct Size {
    std::uint32_t code, in, out;
  };
  // A code missing from this table is refused. The exact sizes let the handlers index their words
  // without checks: the 28 bytes of kTriggerEvent are seven words, so in[6] is its last. Changing
  // a record means changing its size here too.
  static constexpr Size kSizes[] = {{kCreateApp, 0, 4},
                                    {kTerminateApp, 4, 0},
                                    {kRegisterEvent, 12, 0},
                                    {kGetEventData, 32, 32},
                                    {kEventComplete, 8, 0},
                                    {kRegisterSurface, 24, 24},
                                    {kUnregisterSurface, 8, 0},
                                    {kTriggerEvent, 28, 0},
                                    {kSystemBoard, 5248, 5248},
                                    {PolycapCode(0x809), 1096, 1096},
                                    {kChannelCreate, 20, 20},
                                    {kChannelDelete, 8, 0},
                                    {PolycapCode(0x80C), 12, 0},
                                    {PolycapCode(0x80E), 32788, 32788},
                                    {PolycapCode(0x80F), 131100, 0},
                                    {PolycapCode(0x810), 1080, 0},
                                    {PolycapCode(0x811), 40, 0},
                                    {PolycapCode(0x812), 72, 0},
                                    {PolycapCode(0x813), 28, 28},
                                    {kAcquisition, 8, 0},
                                    {kMaskSignal, 12, 0},
                                    {kSystemInfo, 192, 192},
                                    {kSetBoardParam, 16, 16},
                                    {kGetBoardParam, 16, 16}};
  for (const Size& s : kSizes)
    if (s.code == code) return s.in == in && s.out == out;
  return false;
}

// Each slot has one code to write it and one to read it. Code 21 gives slot 3 with write false,
// and the caller finds its value in word 43 + 3, which is byte 184. Other codes give -1 and leave
// the flag alone.
int SysInfoSlot(std::uint32_t sub, bool* write) {
  static constexpr std::uint32_t kWrite[] = {12, 13, 14, 20, 18};  // offsets 172, 176, 180, 184, 188
  static constexpr std::uint32_t kRead[] = {15, 16, 17, 21, 19};
  for (int i = 0; i < 5; ++i) {
    if (kWrite[i] == sub) return *write = true, i;
    if (kRead[i] == sub) return *write = false, i;
  }
  return -1;
}
}  // namespace

void SimPolycap::Enter() {
  const int atOnce = ++atOnce_;
  // A failed exchange reloads the current maximum, so the loop ends as soon as another thread has
  // recorded a value at least as large.
  for (int most = mostAtOnce_.load(); atOnce > most && !mostAtOnce_.compare_exchange_weak(most, atOnce);) {
  }
}

bool SimPolycap::CompletesLater(std::uint32_t) {
  if (!completeLater_.load()) return false;
  // Counted here at issue; Control then skips its own count but still counts down on completion.
  // The mode should not change while controls are in progress, or the two would no longer match.
  Enter();
  return true;
}

bool SimPolycap::Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                         std::uint32_t* returned) {
  // Counts the controls in progress before the device's own lock, so that
  // callers that do not serialise their controls show up. One that
  // completes later was counted when it was issued.
  if (!completeLater_.load()) Enter();
  // Counts down on every return path. Being declared before the lock, it runs after the lock is
  // released, so a control counts as in progress until then.
  struct Leave {
    std::atomic<int>& n;
    ~Leave() { --n; }
  } leave{atOnce_};
  // Sleeps before taking the lock; otherwise the delay would hold up every other control and test
  // call.
  if (const std::uint32_t us = delayUs_.load(); us && completeLater_.load())
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  std::lock_guard lock(m_);
  const auto* bytes = static_cast<const std::uint8_t*>(in);
  if (log_.size() >= kLogLimit) log_.pop_front();
  // Logged before any check, so failed and malformed controls appear in the log too. A null input
  // is logged as empty.
  log_.push_back({code, std::vector<std::uint8_t>(bytes, bytes + (in ? inSize : 0))});
  if (returned) *returned = 0;
  if (fail_.count(code)) return false;
  if (auto it = failAfter_.find(code); it != failAfter_.end()) {
    // With a count of 2 the tests see 2 and 1, which pass, and then 0, which fails, as do all
    // later ones. Controls refused through fail_ do not use up the count.
    if (it->second-- <= 0) return false;
  }
  if (!SizesOk(code, inSize, outSize) || (inSize && !in) || (outSize && !out)) return false;
  // The handlers work on word-aligned copies, which also allows the caller to pass one buffer as
  // both input and output.
  std::vector<std::uint32_t> wi((inSize + 3) / 4), wo((outSize + 3) / 4);
  if (inSize) std::memcpy(wi.data(), in, inSize);
  // Equal sizes mean an in-out record: the handlers change only their result words and the rest
  // returns as it was sent. The caller's output is written only after success.
  if (out && in && outSize == inSize) wo = wi;
  if (!Handle(code, wi.data(), inSize, wo.data(), outSize)) return false;
  if (outSize) std::memcpy(out, wo.data(), outSize);
  if (returned) *returned = outSize;
  return true;
}

bool SimPolycap::Handle(std::uint32_t code, const std::uint32_t* in, std::uint32_t, std::uint32_t* out, std::uint32_t) {
  // Looks up the set named by the first word. kCreateApp has no input, so it must not use this.
  auto app = [&]() -> AppSet* {
    auto it = apps_.find(in[0]);
    return it == apps_.end() ? nullptr : &it->second;
  };
  switch (code) {
    case kCreateApp:
      lastApp_ = nextApp_++;
      // Indexing the map is what creates the empty set.
      apps_[lastApp_];
      out[0] = lastApp_;
      return true;
    case kTerminateApp: {
      if (!apps_.erase(in[0])) return false;
      // A set's surfaces go with it. The erase returns the next position, since the erased one may
      // no longer be advanced.
      for (auto it = surfaces_.begin(); it != surfaces_.end();)
        it = it->second.app == in[0] ? surfaces_.erase(it) : std::next(it);
      return true;
    }
    case kRegisterEvent: {
      AppSet* a = app();
      if (!a || in[2] >= 10) return false;
      a->events[in[2]] = in[1];
      // Records may have been queued before the event was registered; without this the new event
      // would stay unset for them.
      if (!a->pending[in[2]].empty()) Notify(*a, in[2]);
      return true;
    }
    case kGetEventData: {
      AppSet* a = app();
      if (!a || in[1] >= 10 || a->pending[in[1]].empty()) return false;
      // Copies the oldest record but leaves it queued, so fetching again before completion gives
      // the same record.
      std::memcpy(out, a->pending[in[1]].front().w, 32);
      a->fetched[in[1]] = true;
      return true;
    }
    case kEventComplete: {
      AppSet* a = app();
      // Only a fetched record can be completed, so none is dropped unread. New records join at the
      // back, so the front is still the one that was fetched.
      if (!a || in[1] >= 10 || !a->fetched[in[1]]) return false;
      a->pending[in[1]].pop_front();
      a->fetched[in[1]] = false;
      ++a->completed[in[1]];
      // One signal may stand for several queued records; setting the event again makes the
      // application come back for the next.
      if (!a->pending[in[1]].empty()) Notify(*a, in[1]);
      return true;
    }
    case kRegisterSurface: {
      if (!app() || in[1] != 1) return false;
      std::size_t size = 0;
      // The size the application states may be smaller than the buffer behind the token but not
      // larger.
      if (!sys::ResolveBuffer(in[2], &size) || in[3] > size) return false;
      // A forced number is used once and does not advance the normal counter. If it is already
      // taken, the new surface replaces the old entry.
      std::int32_t n = forcedSurface_ >= 0 ? forcedSurface_ : nextSurface_++;
      forcedSurface_ = -1;
      surfaces_[n] = {in[0], in[2], in[3], in[4]};
      out[5] = static_cast<std::uint32_t>(n);
      return true;
    }
    case kUnregisterSurface: {
      auto it = surfaces_.find(static_cast<std::int32_t>(in[1]));
      // A set can remove only its own surfaces.
      if (!app() || it == surfaces_.end() || it->second.app != in[0]) return false;
      surfaces_.erase(it);
      return true;
    }
    // Queues a record on behalf of an application. Its fifth word is 0, where Raise puts 1, and
    // the sequence is the caller's own instead of the device's counter.
    case kTriggerEvent: {
      AppSet* a = app();
      if (!a || in[1] >= 10) return false;
      // Handles arrive tagged from applications; the record keeps numbers.
      Record r{{in[0], in[1], in[2] & 0xFFFF, in[3] & 0xFFFF, 0, in[5], in[6], sys::GetTickCount()}};
      a->pending[in[1]].push_back(r);
      Notify(*a, in[1]);
      return true;
    }
    case kSystemBoard: {
      if (!app()) return false;
      // Clears the echoed input, which would otherwise show up in the unused board entries.
      std::fill(out, out + 5248 / 4, 0u);
      // Ten entries of 131 words after the two leading words fill the 5248 bytes exactly.
      const std::size_t n = std::min<std::size_t>(boards_.size(), 10);
      out[1] = static_cast<std::uint32_t>(n);
      for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t* e = out + 2 + 131 * i;
        const SimBoard& b = boards_[i];
        e[0] = b.type;
        e[1] = b.number;
        e[2] = b.word2;
        std::memcpy(e + 3, b.name, 16);
        e[7] = b.location;
        e[8] = static_cast<std::uint32_t>(b.sources.size());
        // Thirty sources of four words take words 9 to 128; one more would run into word 129.
        for (std::size_t j = 0; j < b.sources.size() && j < 30; ++j) {
          e[9 + 4 * j] = static_cast<std::uint32_t>(b.sources[j].first);
          e[10 + 4 * j] = static_cast<std::uint32_t>(b.sources[j].second);
        }
        e[129] = b.word129;
        e[130] = b.word130;
      }
      return true;
    }
    case kChannelCreate: {
      AppSet* a = app();
      // The board is chosen by its position in the table, not by its number field.
      if (!a || in[1] >= boards_.size()) return false;
      std::uint32_t n = 0;
      while (a->channels.count(n)) ++n;
      // Numbers 0 to 119 are given out, the lowest free one first, so a deleted channel's number
      // is soon used again.
      if (n >= 120) return false;
      a->channels.insert(n);
      channels_->Created(in[0], n, in[1], in[2]);
      out[3] = 0;
      out[4] = n;
      return true;
    }
    case kChannelDelete: {
      AppSet* a = app();
      // Deleting a channel the set does not hold is accepted.
      if (!a) return false;
      // The channel state is dropped only if the set really held the number.
      if (a->channels.erase(in[1])) channels_->Deleted(in[0], in[1]);
      return true;
    }
    case kAcquisition:
      if (!app()) return false;
      channels_->Acquisition(in[0], in[1] != 0);
      return true;
    case kMaskSignal: {
      AppSet* a = app();
      if (!a || in[1] >= 10) return false;
      a->mask[in[1]] = in[2];
      // Records keep queueing while a signal is masked, so unmasking has to signal those already
      // waiting.
      if (in[2] && !a->pending[in[1]].empty()) Notify(*a, in[1]);
      return true;
    }
    case kSystemInfo: {
      if (!app() || in[1] >= boards_.size()) return false;
      SimBoard& b = boards_[in[1]];
      if (in[2] == 1) {
        // The board keeps its name in its EEPROM too, rewritten with a new
        // check word; serial number and reserved blocks stay.
        std::memcpy(b.name, in + 4, 16);
        auto& rom = b.registers.Eeprom();
        // Taken from the EEPROM and not from the board's number, since a board may be added with
        // an EEPROM already written.
        std::uint32_t serial;
        std::memcpy(&serial, rom.data() + 16, 4);
        // The image is built in a separate array, so the reserved blocks can be read from the
        // EEPROM it is about to replace.
        const auto img = EepromImage(serial, b.name, rom.data() + 4, rom.data() + 100);
        std::copy(img.begin(), img.end(), rom.begin());
        return true;
      }
      bool write = false;
      const int slot = SysInfoSlot(in[2], &write);
      if (slot < 0) return false;
      // Slots 0 to 4 are words 43 to 47, bytes 172 to 188. After a write the output is simply the
      // echoed input.
      if (write) b.sysinfo[slot] = static_cast<std::int32_t>(in[43 + slot]);
      else out[43 + slot] = static_cast<std::uint32_t>(b.sysinfo[slot]);
      return true;
    }
    case kSetBoardParam: {
      if (!app() || in[1] >= boards_.size()) return false;
      SimBoard& b = boards_[in[1]];
      const auto id = static_cast<std::int32_t>(in[2]), value = static_cast<std::int32_t>(in[3]);
      // The serial port is a stream: each write appends one byte and nothing is kept in the
      // parameters.
      if (id == 122) {
        b.serialOut.push_back(static_cast<std::uint8_t>(value));
        return true;
      }
      // A value the watchdog or the I/O lines refuse fails the control before it reaches the
      // parameter table.
      if (id == 79 && !b.watchdog.Write(value)) return false;
      if (IoModules::Covers(id) && !b.io.Set(id, value)) return false;
      b.params[in[2]] = value;
      return true;
    }
    case kGetBoardParam: {
      if (!app() || in[1] >= boards_.size()) return false;
      SimBoard& b = boards_[in[1]];
      if (in[2] == 122) {
        if (b.serialIn.empty()) {
          // Lies outside the range of a byte, so it cannot be taken for received data.
          out[3] = 0xFFFF;
        } else {
          out[3] = b.serialIn.front();
          b.serialIn.pop_front();
        }
      } else if (in[2] == 79) {
        // Gives the mode and not the last value written: after 4 and then 1 it still reads 4,
        // because 1 only restarts the time.
        out[3] = static_cast<std::uint32_t>(b.watchdog.Mode());
      } else if (IoModules::Covers(static_cast<std::int32_t>(in[2]))) {
        std::int32_t v = 0;
        // Has a side effect for input states, since reading clears the change flag.
        if (!b.io.Get(static_cast<std::int32_t>(in[2]), &v, b.watchdog)) return false;
        out[3] = static_cast<std::uint32_t>(v);
      } else {
        // An id that was never written reads as 0; find avoids adding an entry for it.
        auto it = b.params.find(in[2]);
        out[3] = it == b.params.end() ? 0u : static_cast<std::uint32_t>(it->second);
      }
      return true;
    }
    // The remaining codes belong to the channels. SizesOk has already turned away the codes it
    // does not list.
    default: return app() != nullptr && channels_->Handle(code, in, out);
  }
}

void SimPolycap::Notify(AppSet& a, std::uint32_t signal) {
  // Without a mask or an event the record just stays queued; registering the event or unmasking
  // the signal calls this again.
  if (a.mask[signal] && a.events[signal]) sys::SetEvent(a.events[signal]);
}

void SimPolycap::AddBoard(const SimBoard& b) {
  std::lock_guard lock(m_);
  boards_.push_back(b);
  auto& rom = boards_.back().registers.Eeprom();
  // Tests only the bytes the image covers. A single byte other than 0xFF there keeps the EEPROM
  // the caller prepared.
  if (std::all_of(rom.begin(), rom.begin() + kEepromImageSize, [](std::uint8_t v) { return v == 0xFF; })) {
    const auto img = EepromImage(b.number, b.name);
    std::copy(img.begin(), img.end(), rom.begin());
  }
}
// The lock covers only the lookup, not later use of the reference. Adding a board may move the
// others, so fetch the reference again afterwards. An index past the end throws.
SimBoard& SimPolycap::Board(std::size_t i) {
  std::lock_guard lock(m_);
  return boards_.at(i);
}
void SimPolycap::Fail(std::uint32_t code, bool fail) {
  std::lock_guard lock(m_);
  if (fail) fail_.insert(code);
  else fail_.erase(code);
}
void SimPolycap::FailAfter(std::uint32_t code, int okCount) {
  std::lock_guard lock(m_);
  // Replaces any earlier count; once it has run out, the code keeps failing until a new count is
  // set.
  failAfter_[code] = okCount;
}
std::vector<SimPolycap::Logged> SimPolycap::Log() {
  std::lock_guard lock(m_);
  return {log_.begin(), log_.end()};
}
std::vector<SimPolycap::Logged> SimPolycap::LogOf(std::uint32_t code) {
  std::lock_guard lock(m_);
  std::vector<Logged> r;
  for (auto& l : log_)
    if (l.code == code) r.push_back(l);
  return r;
}
void SimPolycap::ClearLog() {
  std::lock_guard lock(m_);
  log_.clear();
}
void SimPolycap::ForceNextSurfaceNumber(std::int32_t n) {
  std::lock_guard lock(m_);
  // A negative number cancels a pending one, and numbering goes on from the normal counter.
  forcedSurface_ = n;
}
bool SimPolycap::Raise(std::uint32_t app, std::uint32_t signal, std::uint32_t channel, std::uint32_t surface,
                       std::uint32_t flags, std::uint32_t sequence) {
  std::lock_guard lock(m_);
  auto it = apps_.find(app);
  if (it == apps_.end() || signal >= 10) return false;
  // Sequence 0 means the next value of the device's counter, which all sets and signals share; a
  // given sequence leaves the counter alone.
  Record r{{app, signal, channel, surface, 1, flags, sequence ? sequence : ++sequence_, sys::GetTickCount()}};
  it->second.pending[signal].push_back(r);
  Notify(it->second, signal);
  return true;
}
std::uint32_t SimPolycap::LastApp() {
  std::lock_guard lock(m_);
  return lastApp_;
}
std::size_t SimPolycap::PendingRecords(std::uint32_t app, std::uint32_t signal) {
  std::lock_guard lock(m_);
  auto it = apps_.find(app);
  // A record that was fetched but not completed still counts as pending.
  return it == apps_.end() || signal >= 10 ? 0 : it->second.pending[signal].size();
}
std::size_t SimPolycap::Completed(std::uint32_t app, std::uint32_t signal) {
  std::lock_guard lock(m_);
  auto it = apps_.find(app);
  return it == apps_.end() || signal >= 10 ? 0 : it->second.completed[signal];
}
bool SimPolycap::SurfaceRegistered(std::int32_t n) {
  std::lock_guard lock(m_);
  return surfaces_.count(n) != 0;
}

void InstallPolycap(std::shared_ptr<SimPolycap> device) {
  if (!device) {
    sys::UnregisterDevice("Polycap");
    sys::UnregisterService("POLYCAP");
    return;
  }
  // Removes a device left registered under this name, so that the next service start can register
  // the new one. The device itself appears only when the service starts.
  sys::UnregisterDevice("Polycap");
  // The start function holds its own reference, so the device outlives the caller's pointer for as
  // long as the service keeps that function.
  sys::RegisterService(
      "POLYCAP", [device] { return sys::RegisterDevice("Polycap", device); }, [] { sys::UnregisterDevice("Polycap"); });
}

}  // namespace lumarix::sim

namespace lumarix::sim {
std::shared_ptr<SimPolycap> DefaultPolycap() {
  // Created once and kept, so a stop and a new start find the same device with its sets, boards
  // and log.
  static const std::shared_ptr<SimPolycap> device = [] {
    auto d = std::make_shared<SimPolycap>();
    SimBoard b;
    b.type = 2;
    // Copies eleven characters; the rest of the name is already zero.
    std::memcpy(b.name, "Quenta Plus", 11);
    b.sources = {{0, 0}, {1, 0}};
    // The board is copied, so it has to be complete by now; its EEPROM is written from the name at
    // this point.
    d->AddBoard(b);
    return d;
  }();
  return device;
}
}  // namespace lumarix::sim

extern "C" int LumarixServiceStart(const char* name) {
  // Returns 0 for a null or foreign name and for a failed registration, and 1 on success.
  if (!name || std::strcmp(name, "POLYCAP") != 0) return 0;
  return lumarix::sys::RegisterDevice("Polycap", lumarix::sim::DefaultPolycap()) ? 1 : 0;
}

extern "C" void LumarixServiceStop(const char* name) {
  // Only the registration goes; the device object lives on in DefaultPolycap.
  if (name && std::strcmp(name, "POLYCAP") == 0) lumarix::sys::UnregisterDevice("Polycap");
}
