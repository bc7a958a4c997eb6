/*
 * Carries out client commands on the boards, application sets and channels it owns in fixed slot
 * tables, and passes board records on to the channels they concern. A slot must be opened with
 * IoctlOpen before Execute accepts it. Execute then checks the lengths, works on a local copy of
 * the data area and writes that copy back at the end. Commands on an existing channel reach it
 * through OwnedChannel, which refuses channels of other sets. A recursive mutex guards the tables,
 * and a set's own lock is taken inside it, not the other way round.
 */
#include "manager/Manager.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace lumarix::pcserver {

namespace {
// Largest surface buffer a client may ask for.
constexpr std::uint32_t kMaxSurfaceBytes = 64u << 20;
// Fake bus addresses of surface pages, as a board would see them.
constexpr std::uint32_t kPageBase = 0x20000000u;
}  // namespace

// Without a device, or when it refuses to open, the manager stays usable but has no boards, so
// creating a channel fails with -2. The board count the device reports is cut to the size of the
// table.
Manager::Manager(VirtualDevice* device) : device_(device) {
  std::uint32_t out[kVxdWords] = {};
  if (!device_ || !device_->Request(kReqOpen, nullptr, out)) return;
  const std::uint32_t n = out[0] < kMaxBoards ? out[0] : kMaxBoards;
  for (std::uint32_t b = 0; b < n; ++b) {
    boards_[b] = std::make_unique<Board>(b, device_, this);
    boards_[b]->Init();
  }
}

Manager::~Manager() {
  // Channels and sets a client left behind go first: they hold board
  // resources and are reached by board call-backs.
  for (std::uint32_t s = 0; s < kMaxSets; ++s)
    if (sets_[s]) IoctlClose(s);
  // Every board is terminated before the first one is destroyed. The device closes last because
  // the boards were given a pointer to it.
  for (auto& b : boards_)
    if (b) b->Terminate();
  for (auto& b : boards_) b.reset();
  if (device_) device_->Request(kReqClose, nullptr, nullptr);
}

// The lock covers the lookup alone. The plain pointer stays valid for the manager's lifetime,
// since boards are created in the constructor and released in the destructor.
Board* Manager::BoardAt(std::uint32_t index) {
  std::lock_guard lock(lock_);
  return index < kMaxBoards ? boards_[index].get() : nullptr;
}

// The set remains owned by its slot, so the pointer must not be used once IoctlClose has run for
// that slot.
AppSet* Manager::SetAt(std::uint32_t slot) {
  std::lock_guard lock(lock_);
  return slot < kMaxSets ? sets_[slot].get() : nullptr;
}

// Returns a shared reference, so a board call-back can finish with a channel even if its slot is
// cleared meanwhile.
std::shared_ptr<Channel> Manager::ChannelAt(std::uint32_t index) {
  std::lock_guard lock(lock_);
  return index < kMaxChannels ? channels_[index] : nullptr;
}

std::uint32_t Manager::BoardCount() {
  std::lock_guard lock(lock_);
  std::uint32_t n = 0;
  for (auto& b : boards_) n += b != nullptr;
  return n;
}

std::uint32_t Manager::ChannelCount() {
  std::lock_guard lock(lock_);
  std::uint32_t n = 0;
  for (auto& c : channels_) n += c != nullptr;
  return n;
}

std::uint32_t Manager::SetCount() {
  std::lock_guard lock(lock_);
  std::uint32_t n = 0;
  for (auto& s : sets_) n += s != nullptr;
  return n;
}

// Returns -2 for a slot outside the table and for one already open, whose set is left as it is.
std::int32_t Manager::IoctlOpen(std::uint32_t slot) {
  std::lock_guard lock(lock_);
  if (slot >= kMaxSets || sets_[slot]) return -2;
  sets_[slot] = std::make_unique<AppSet>(slot, this);
  return 0;
}

// Returns -1 for a slot outside the table and -2 for one that is not open. The set's channels go
// before the set, because they were created with a pointer to it.
std::int32_t Manager::IoctlClose(std::uint32_t slot) {
  if (slot >= kMaxSets) return -1;
  std::lock_guard lock(lock_);
  if (!sets_[slot]) return -2;
  for (auto& c : channels_)
    if (c && c->Set() == sets_[slot].get()) {
      // Shutdown is called explicitly because clearing the slot may not destroy the channel: a
      // call-back can still hold a reference.
      c->Shutdown();
      c.reset();
    }
  sets_[slot].reset();
  return 0;
}

// Does not check slot, so the caller must have done so. The recursive mutex lets a caller that
// already holds lock_ use it.
std::shared_ptr<Channel> Manager::OwnedChannel(std::uint32_t slot, std::uint32_t index) {
  std::lock_guard lock(lock_);
  if (index >= kMaxChannels || !channels_[index] || channels_[index]->Set() != sets_[slot].get()) return nullptr;
  return channels_[index];
}

// a[0] is the channel index. The record is dropped if that slot is empty or its channel has no
// board or sits on another one. lock_ is already released when the channel is called, and ch keeps
// it alive.
void Manager::OnBoardRecord(std::uint32_t board, std::uint32_t kind, const std::uint32_t a[5]) {
  auto ch = ChannelAt(a[0]);
  if (!ch || !ch->BoardOf() || ch->BoardOf()->Index() != board) return;
  switch (kind) {
    case kRecVideoError:
      ch->Abort();
      ch->BoardOf()->FlushCommand(a[0]);
      ch->ErrorSignal(a[1], a[2]);
      break;
    case kRecDmaError: ch->ErrorSignal(a[1], a[2]); break;
    case kRecGrabDone: ch->GrabDone(a[1], a[2], a[4]); break;
    case kRecAcknowledge: ch->CommandAcknowledge(a[1]); break;
    default: break;
  }
}

// The lock is taken anew for each slot and not held during SystemTrigger, so channels may come and
// go while the loop runs.
void Manager::OnSystemTrigger(std::uint32_t board, const std::uint32_t words[5]) {
  for (std::uint32_t c = 0; c < kMaxChannels; ++c) {
    auto ch = ChannelAt(c);
    if (ch && ch->BoardOf() && ch->BoardOf()->Index() == board) ch->SystemTrigger(words);
  }
}

// Returns -1 for an unknown board or code, and -2 for a refused request or a failed EEPROM write.
// The writing codes need trusted, which Execute leaves false by default.
std::int32_t Manager::SystemInfo(std::uint32_t* d, std::uint8_t* data, bool trusted) {
  Board* board = d[0] < kMaxBoards ? BoardAt(d[0]) : nullptr;
  if (!board) return -1;
  switch (d[1]) {
    case kInfoSetName:
      if (!trusted) return -2;
      // Byte 12 is the start of d[3], since Execute passes the same memory as d and data.
      board->SetName(reinterpret_cast<const char*>(data + 12));
      return board->WriteEeprom() ? 0 : -2;
    case kInfoFormatWord: d[2] = static_cast<std::uint32_t>(board->FormatWord()); return 0;
    case kInfoResetFormat:
      if (!trusted) return -2;
      board->SetFormatWord(0x10000);
      return board->WriteEeprom() ? 0 : -2;
    case kInfoSetSerial:
      if (!trusted) return -2;
      board->SetSerial(static_cast<std::int32_t>(d[2]));
      return board->WriteEeprom() ? 0 : -2;
    case kInfoDeviceHandle: return -2;  // the device handle never leaves the server
    default: return -1;
  }
}

std::int32_t Manager::SurfaceRegister(AppSet* set, std::uint32_t* d, ClientLink* link) {
  // The server allocates the buffer and builds its page list itself; a
  // client's addresses and page list are not used.
  const std::uint32_t size = d[2];
  if (d[0] != 1 || size == 0 || size > kMaxSurfaceBytes) return -2;
  std::lock_guard lock(lock_);
  std::uint32_t slot = 0;
  if (!set->SurfaceRegister(d[0], d[1], size, d[3], &slot)) return -2;
  bool ok = false;
  {
    std::lock_guard setLock(set->Lock());
    Surface* s = set->SurfaceAt(slot);
    // The order matters: the size is set first, because the grow seal would refuse ftruncate. With
    // the size sealed, nobody can shrink the file under the server's mapping, which would make
    // access to the lost pages raise SIGBUS. F_SEAL_SEAL rules out further seals.
    s->fd = memfd_create("lumarix-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (s->fd >= 0 && ftruncate(s->fd, size) == 0 &&
        fcntl(s->fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0) {
      void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, s->fd, 0);
      if (m != MAP_FAILED) {
        s->memory = m;
        // Rounds up to whole pages, and the last entry carries the remainder: 5000 bytes give 2
        // pages of 4096 and 904. Slots lie 64 MiB apart, the largest size allowed, so their
        // address ranges cannot overlap: slot 1 starts at 0x24000000, just past the end of a full
        // slot 0.
        const std::uint32_t n = (size + 4095) / 4096;
        for (std::uint32_t i = 0; i < n; ++i)
          s->pages[i] = PageEntry{kPageBase + slot * 0x04000000u + i * 4096, i + 1 < n ? 4096 : size - i * 4096};
        s->pageCount = n;
        ok = true;
      }
    }
  }
  {
    // Once handed to the client the buffer lives on in the mappings: the
    // server keeps no descriptor per surface.
    std::lock_guard setLock(set->Lock());
    Surface* s = set->SurfaceAt(slot);
    // ShareSurface must be done with the descriptor when it returns, as it is closed next on
    // success and failure alike. Without a link the surface is registered but not shared.
    if (ok && link) ok = link->ShareSurface(slot, s->fd, size);
    if (s->fd >= 0) close(s->fd);
    s->fd = -1;
  }
  // Gives the slot back, leaving d[4] and d[5] as the client sent them.
  if (!ok) {
    set->SurfaceUnregister(slot);
    return -2;
  }
  d[4] = slot;
  {
    std::lock_guard setLock(set->Lock());
    d[5] = set->SurfaceAt(slot)->pageCount;
  }
  return 0;
}

// Returns -3 for an unknown command, -1 for bad lengths or an unopened slot, and otherwise the
// handler's result. data must hold kDataBytes whatever the lengths say, because the whole area is
// copied both ways.
std::int32_t Manager::Execute(std::uint32_t slot, std::uint32_t command, std::uint32_t inLength,
                              std::uint32_t outLength, std::uint8_t* data, ClientLink* link, bool trusted) {
  if (command >= kCommandCount) return -3;
  if (inLength < kCommandLengths[command].in || outLength < kCommandLengths[command].out) return -1;
  AppSet* set = slot < kMaxSets ? SetAt(slot) : nullptr;
  if (!set) return -1;
  std::uint32_t d[kDataBytes / 4];
  // From here on the copy is used, so a value that was checked cannot change before it is used.
  std::memcpy(d, data, kDataBytes);
  std::int32_t r = 0;
  switch (command) {
    case kCmdAcquisition:
      // Starting resets the surfaces, then starts the channels and last the set. Stopping runs the
      // other way, set first.
      if (d[0] == 1) {
        set->ResetSurfaces();
        for (std::uint32_t c = 0; c < kMaxChannels; ++c)
          if (auto ch = OwnedChannel(slot, c)) ch->AcquisitionStart();
        set->StartAcquisition();
      } else if (d[0] == 0) {
        set->StopAcquisition();
        for (std::uint32_t c = 0; c < kMaxChannels; ++c)
          if (auto ch = OwnedChannel(slot, c)) ch->AcquisitionStop();
      } else {
        r = -1;
      }
      break;
    case kCmdEventRegister: {
      if (d[1] >= kSignals) {
        r = -1;
        break;
      }
      // The descriptor now belongs to this code, so it is closed below if the set refuses it. The
      // signal number is checked first, so a bad one takes no descriptor.
      const int fd = link ? link->TakeEvent(d[0]) : -1;
      if (fd < 0) {
        r = -2;
        break;
      }
      if (!set->EventRegister(d[1], fd, d[2], d[3])) {
        close(fd);
        r = -2;
      }
      break;
    }
    case kCmdEventGetData: {
      EventRecord rec{};
      if (d[0] >= kSignals) r = -1;
      else if (!set->EventGetInfo(d[0], &rec)) r = -2;
      else std::memcpy(d, rec.w, sizeof rec.w);
      break;
    }
    case kCmdEventComplete: r = d[0] >= kSignals ? -1 : set->EventComplete(d[0]) ? 0 : -2; break;
    case kCmdSignalMask:
      if (d[0] == SK_SIGNAL_SURFACE_AVAILABLE) set->SetDeliverySwitch(d[1]);
      else r = -1;
      break;
    case kCmdGetSystemBoard: {
      // Counts up to the first empty slot. The reply is a 4-byte count and 196 bytes per board, so
      // two boards need 396 bytes.
      std::uint32_t n = 0;
      while (n < kMaxBoards && BoardAt(n)) ++n;
      // Every board record must fit in what the client provides.
      if (4 + 196 * n > outLength || 4 + 196 * n > kDataBytes) {
        r = -1;
        break;
      }
      d[0] = n;
      for (std::uint32_t b = 0; b < n; ++b)
        BoardAt(b)->SystemGetBoardInfo(reinterpret_cast<std::uint8_t*>(d) + 4 + 196 * b);
      break;
    }
    case kCmdSystemInfo: r = SystemInfo(d, reinterpret_cast<std::uint8_t*>(d), trusted); break;
    case kCmdEventTrigger:
      if (d[0] >= kSignals) r = -1;
      else if (!set->EventTrigger(d[0], EventRecord{{d[0], d[1], d[2], d[3], d[4], d[5], kTriggerMarker}})) r = -2;
      break;
    case kCmdSurfaceRegister: r = SurfaceRegister(set, d, link); break;
    case kCmdSurfaceUnregister: {
      // Keeps this from overlapping with SurfaceRegister, which holds the same lock throughout.
      std::lock_guard lock(lock_);
      std::uint32_t address = 0, size = 0;
      if (!set->SurfaceUnregister(d[0], &address, &size)) r = -2;
      else d[1] = address, d[2] = size;
      break;
    }
    case kCmdParameterGet:
    case kCmdParameterSet: {
      if (d[0] >= kMaxChannels) {
        r = -1;
        break;
      }
      auto ch = OwnedChannel(slot, d[0]);
      if (!ch) {
        r = -2;
        break;
      }
      char* text = reinterpret_cast<char*>(d) + 20;
      if (command == kCmdParameterGet) {
        std::int32_t iv = 0;
        float fv = 0;
        switch (d[2]) {
          case kParamGetInt:
            r = ch->GetInt(d[1], &iv);
            if (r == 0) d[3] = static_cast<std::uint32_t>(iv);
            break;
          case kParamGetFloat:
            r = ch->GetFloat(d[1], &fv);
            // Moves the bits of the float, not its rounded value: 1.0 arrives as 0x3F800000.
            if (r == 0) std::memcpy(&d[4], &fv, 4);
            break;
          case kParamGetString: r = ch->GetString(d[1], text); break;
          default: r = -1;
        }
      } else {
        float fv;
        std::memcpy(&fv, &d[4], 4);
        switch (d[2]) {
          case kParamSetInt: r = ch->SetInt(d[1], static_cast<std::int32_t>(d[3])); break;
          case kParamSetFloat: r = ch->SetFloat(d[1], fv); break;
          case kParamSetString: r = ch->SetString(d[1], text, 256); break;
          default: r = -1;
        }
      }
      break;
    }
    case kCmdChannelCreate: {
      Board* board = d[0] < kMaxBoards ? BoardAt(d[0]) : nullptr;
      std::uint32_t index = kMaxChannels;
      std::shared_ptr<Channel> ch;
      {
        std::lock_guard lock(lock_);
        // Takes the lowest free slot. index staying at kMaxChannels means the table is full, and
        // d[3] then carries that value along with the -2.
        for (std::uint32_t c = 0; c < kMaxChannels && index == kMaxChannels; ++c)
          if (!channels_[c]) index = c;
        d[2] = 0;
        d[3] = index;
        if (index == kMaxChannels) {
          r = -2;
          break;
        }
        ch = std::make_shared<Channel>(index, set);
        // Filling the slot under the lock reserves it, so another create cannot pick the same
        // index while Init runs unlocked.
        channels_[index] = ch;
      }
      // A missing board is noticed after the slot was taken, so this path has to shut the channel
      // down and free the slot again.
      if (!board || board->Type() == 0 || !ch->Init(board, d[1])) {
        std::lock_guard lock(lock_);
        ch->Shutdown();
        channels_[index].reset();
        r = -2;
      }
      break;
    }
    case kCmdChannelDelete: {
      if (d[0] >= kMaxChannels) {
        r = -1;
        break;
      }
      // Held across the ownership check and the removal, which makes them one step. OwnedChannel
      // locks again, which the recursive mutex allows.
      std::lock_guard lock(lock_);
      auto ch = OwnedChannel(slot, d[0]);
      if (!ch) {
        r = -2;
        break;
      }
      ch->Shutdown();
      channels_[d[0]].reset();
      break;
    }
    case kCmdChannelAddSurface: {
      auto ch = d[0] < kMaxChannels ? OwnedChannel(slot, d[0]) : nullptr;
      if (!ch || d[1] >= kMaxSurfaces || !ch->ClusterRegisterSurface(d[1])) r = -2;
      break;
    }
    default: r = -3;
  }
  // Also done when a handler failed. The early returns above leave data untouched.
  std::memcpy(data, d, kDataBytes);
  return r;
}

}  // namespace lumarix::pcserver
