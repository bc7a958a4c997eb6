/*
 * Simulates a set of boards behind one request call, a register file and test hooks. A posted grab
 * is either held until Step or completed at once; completion queues event records, sets pending
 * bits and signals the board's eventfd. A reader then collects the bits with kReqReadEvents and
 * pulls the records one by one with kReqReadRecord. Requests, register accesses and hooks each
 * take the mutex m_ for their whole run, while At, Pend and Complete expect it to be held already
 * and would deadlock if they took it again.
 */
#include "vxd/VirtualDevice.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lumarix::pcserver {

struct VirtualDevice::Board {
  std::uint32_t type = 2;
  std::vector<std::uint32_t> regs = std::vector<std::uint32_t>(kRegisterCount, 0);
  std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(2048, 0xFF);
  // Bit 0 means records are queued, bit 1 an I2C transfer finished, bit 2 new system trigger
  // words.
  std::uint32_t pending = 0;
  bool callback = false;
  int fd = -1;
  std::deque<std::vector<std::uint32_t>> records;  // {kind, a1..a5}
  std::deque<std::vector<std::uint32_t>> held;
  std::deque<std::vector<std::uint32_t>> posted;
  // Keeps counting after posted has been trimmed to kGrabHistory entries.
  std::size_t postedCount = 0;
  std::uint32_t nextCommand = 1;
  std::uint32_t time = 0;
  std::uint32_t inputs = 0;
  std::uint32_t mux = 0;
  std::uint32_t triggerWords[5] = {};
  std::vector<std::uint32_t> triggerMasks = std::vector<std::uint32_t>(10, 0);
  std::uint32_t i2cWrites = 0;
  std::uint32_t regAccess = 0;
  std::size_t resets = 0;
  std::size_t flushes = 0;
};

VirtualDevice::VirtualDevice(std::vector<std::uint32_t> boardTypes) {
  for (std::uint32_t t : boardTypes) {
    auto b = std::make_unique<Board>();
    b->type = t;
    b->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    boards_.push_back(std::move(b));
  }
}

VirtualDevice::~VirtualDevice() {
  for (auto& b : boards_)
    if (b->fd >= 0) close(b->fd);
}

// The pointer stays valid after the lock is released, because boards_ does not change after
// construction; the fields behind it still need the lock.
VirtualDevice::Board* VirtualDevice::At(std::uint32_t board) {
  return board < boards_.size() ? boards_[board].get() : nullptr;
}

int VirtualDevice::EventDescriptor(std::uint32_t board) const {
  std::lock_guard lock(m_);
  return board < boards_.size() ? boards_[board]->fd : -1;
}

// Bits accumulate even without a call-back; only the wake-up is skipped, and registration makes up
// for it later.
void VirtualDevice::Pend(Board& b, std::uint32_t bits) {
  b.pending |= bits;
  if (b.callback) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(b.fd, &one, sizeof one);
  }
}

void VirtualDevice::Complete(Board& b, const std::vector<std::uint32_t>& grab) {
  // grab = words 1..295 of the request: [3] channel, [4] position.
  const std::uint32_t channel = grab[3], position = grab[4];
  // The acknowledge is queued ahead of the completion, and one Pend covers both, so a reader has
  // to keep reading records until none is left.
  b.records.push_back({kRecAcknowledge, channel, position, 0, 0, 0});
  b.records.push_back({kRecGrabDone, channel, position, 0, 36, ++b.time});
  Pend(b, 1u);
}

bool VirtualDevice::Request(std::uint32_t code, const std::uint32_t* in, std::uint32_t* out) {
  std::lock_guard lock(m_);
  // Checked before anything else, so a request set to fail changes no state, and even open and
  // close can be made to fail.
  if (failing_.count(code)) return false;
  if (code == kReqOpen) {
    if (out) out[0] = static_cast<std::uint32_t>(boards_.size());
    return out != nullptr;
  }
  if (code == kReqClose) return true;
  if (!in) return false;
  Board* b = At(in[0]);
  if (!b) return false;
  switch (code) {
    case kReqBoardInfo: {
      if (!out) return false;
      std::fill(out, out + kVxdWords, 0u);
      out[1] = 0xF0000000u + in[0] * 0x1000u;  // register base (opaque)
      const char text[] = "PCI\\BUS_0A&DEV_1F&FUNC_00";
      // Byte 28 is word 7. The text with its terminator takes 26 bytes, so it ends well before the
      // type in word 66.
      std::memcpy(reinterpret_cast<char*>(out) + 28, text, sizeof text);
      out[66] = b->type;
      return true;
    }
    case kReqRegisterCallback:
      b->callback = true;
      // Events raised before registration have set bits but written nothing; adding no bits here
      // just signals them.
      if (b->pending) Pend(*b, 0);
      return true;
    case kReqUnregisterCallback: b->callback = false; return true;
    case kReqReadEvents: {
      if (!out) return false;
      // Reading and clearing happen under one lock, so a bit raised later shows up in the next
      // read.
      out[1] = b->pending;
      b->pending = 0;
      return true;
    }
    case kReqAllocDma: {
      if (!out || in[1] == 0 || in[1] > (1u << 24)) return false;
      const std::uint32_t token = nextToken_++;
      dma_[token] = std::vector<std::uint8_t>(in[1], 0xCD);
      out[0] = token;
      // The first token, 0x1000, gives 0x90000000.
      out[1] = 0x80000000u + token * 0x10000u;  // fake physical address
      return true;
    }
    // An unknown or already freed token erases nothing and fails the request.
    case kReqFreeDma: return dma_.erase(in[1]) == 1;
    case kReqPostCommand: {
      if (!out) return false;
      // Word 0 is the board index and is left out, so grab[3] is word 4 of the request.
      std::vector<std::uint32_t> grab(in + 1, in + 1 + kGrabWords);
      b->posted.push_back(grab);
      if (b->posted.size() > kGrabHistory) b->posted.pop_front();
      ++b->postedCount;
      // Numbers start at 1 for each board and are handed out at posting, even if the grab is held.
      out[0] = b->nextCommand++;
      if (held_) b->held.push_back(grab);
      else Complete(*b, grab);
      return true;
    }
    case kReqFlushCommand: ++b->flushes; return true;
    case kReqReadRecord: {
      if (!out) return false;
      if (b->records.empty()) {
        out[1] = 0;
        return true;
      }
      const auto r = b->records.front();
      b->records.pop_front();
      // 0 means no record, 1 that more follow, 2 that this was the last. After one completed grab,
      // three reads give 1, 2 and 0.
      out[1] = b->records.empty() ? 2u : 1u;
      for (int i = 0; i < 6; ++i) out[2 + i] = r[i];
      return true;
    }
    case kReqChannelCommand: {
      if (in[1] == 3 && in[2] == 0) {
        if (!out) return false;
        out[2] = b->inputs;
        return true;
      }
      if (in[1] == 4 && in[2] == 0) {
        b->mux = in[3];
        return true;
      }
      // Reached for any in[1], as the two cases above need in[2] to be 0.
      if (in[2] == 1) {
        ++b->resets;
        return true;
      }
      return false;
    }
    case kReqSystemTrigger: {
      if (in[1] == 1) {
        // Takes words 2 to 11, five arm masks followed by five disarm masks.
        b->triggerMasks.assign(in + 2, in + 12);
        return true;
      }
      if (in[1] == 4) {
        if (!out) return false;
        for (int i = 0; i < 5; ++i) out[2 + i] = b->triggerWords[i];
        return true;
      }
      return false;
    }
    default: return false;
  }
}

std::uint32_t VirtualDevice::ReadRegister(std::uint32_t board, std::uint32_t index) {
  std::lock_guard lock(m_);
  Board* b = At(board);
  // A refused index reads as 0 and is not counted as an access.
  if (!b || index >= kRegisterCount) return 0;
  ++b->regAccess;
  return b->regs[index];
}

void VirtualDevice::WriteRegister(std::uint32_t board, std::uint32_t index, std::uint32_t value) {
  std::lock_guard lock(m_);
  Board* b = At(board);
  if (!b || index >= kRegisterCount) return;
  ++b->regAccess;
  b->regs[index] = value;
  if (index != kRegI2c) return;
  // I2C transfers finish at once; "done" is raised only while the
  // interrupt is enabled and the bus works.
  const std::uint32_t op = value & 0xFF;
  if (op == 0xF3 && (value >> 24 & 1u)) {
    // Address bits 8-10 sit in value bits 25-27 and the low byte in bits 16-23: 0x05A500F3 reads
    // address 0x2A5. The byte found replaces bits 8-15.
    const std::uint32_t address = ((value >> 17) & 0x700) | ((value >> 16) & 0xFF);
    b->regs[kRegI2c] = (value & ~0xFF00u) | (std::uint32_t{b->eeprom[address & 0x7FF]} << 8);
  } else if (op == 0xF7 && !i2cBroken_) {
    const std::uint32_t address = (((value >> 25) & 7) << 8) | ((value >> 16) & 0xFF);
    b->eeprom[address & 0x7FF] = static_cast<std::uint8_t>(value >> 8);
    ++b->i2cWrites;
  }
  // Without mask bit 8 the transfer still takes effect, but no event tells of it.
  if (!i2cBroken_ && (b->regs[kRegInterruptMask] & 0x100)) Pend(*b, 2u);
}

void VirtualDevice::FailRequest(std::uint32_t code, bool fail) {
  std::lock_guard lock(m_);
  if (fail) failing_.insert(code);
  else failing_.erase(code);
}
void VirtualDevice::BreakI2c(bool broken) {
  std::lock_guard lock(m_);
  i2cBroken_ = broken;
}
// Ending the hold does not release grabs already held; they still need Step, and newly posted ones
// complete ahead of them.
void VirtualDevice::Hold(bool held) {
  std::lock_guard lock(m_);
  held_ = held;
}

bool VirtualDevice::Step(std::uint32_t board) {
  std::lock_guard lock(m_);
  Board* b = At(board);
  if (!b || b->held.empty()) return false;
  const auto g = b->held.front();
  b->held.pop_front();
  Complete(*b, g);
  return true;
}

std::size_t VirtualDevice::HeldGrabs(std::uint32_t board) {
  std::lock_guard lock(m_);
  Board* b = At(board);
  return b ? b->held.size() : 0;
}

void VirtualDevice::RaiseRecord(std::uint32_t board, std::uint32_t kind, const std::uint32_t a[5]) {
  std::lock_guard lock(m_);
  if (Board* b = At(board)) {
    b->records.push_back({kind, a[0], a[1], a[2], a[3], a[4]});
    Pend(*b, 1u);
  }
}

void VirtualDevice::RaiseSystemTrigger(std::uint32_t board, const std::uint32_t words[5]) {
  std::lock_guard lock(m_);
  if (Board* b = At(board)) {
    // Only the latest words are kept, so a second trigger before the read replaces the first.
    std::copy(words, words + 5, b->triggerWords);
    Pend(*b, 4u);
  }
}

// Each getter copies its value while the lock is held, and gives zero or an empty vector for an
// unknown board.
#define PCS_GETTER(type, name, expr)              \
  type VirtualDevice::name(std::uint32_t board) { \
    std::lock_guard lock(m_);                     \
    Board* b = At(board);                         \
    return b ? (expr) : type{};                   \
  }
PCS_GETTER(std::vector<std::uint8_t>, Eeprom, b->eeprom)
PCS_GETTER(std::uint32_t, I2cWrites, b->i2cWrites)
PCS_GETTER(std::uint32_t, RegisterAccesses, b->regAccess)
PCS_GETTER(std::uint32_t, ExternalMux, b->mux)
PCS_GETTER(std::vector<std::uint32_t>, TriggerArm, b->triggerMasks)
PCS_GETTER(std::vector<std::vector<std::uint32_t>>, PostedGrabs,
           (std::vector<std::vector<std::uint32_t>>(b->posted.begin(), b->posted.end())))
PCS_GETTER(std::size_t, PostedCount, b->postedCount)
PCS_GETTER(std::size_t, Resets, b->resets)
PCS_GETTER(std::size_t, Flushes, b->flushes)
#undef PCS_GETTER

void VirtualDevice::SetInputLines(std::uint32_t board, std::uint32_t lines) {
  std::lock_guard lock(m_);
  if (Board* b = At(board)) b->inputs = lines;
}

void VirtualDevice::SetEeprom(std::uint32_t board, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(m_);
  // A shorter image leaves the remaining bytes as they were; a longer one is cut at 2048.
  if (Board* b = At(board)) std::copy_n(bytes.begin(), std::min(bytes.size(), b->eeprom.size()), b->eeprom.begin());
}

std::size_t VirtualDevice::LiveDmaBuffers() {
  std::lock_guard lock(m_);
  return dma_.size();
}

bool VirtualDevice::WriteDma(std::uint32_t token, std::uint32_t offset, const void* data, std::uint32_t bytes) {
  std::lock_guard lock(m_);
  auto it = dma_.find(token);
  // The offset is checked first so that the subtraction cannot wrap.
  if (it == dma_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return false;
  std::memcpy(it->second.data() + offset, data, bytes);
  return true;
}

std::vector<std::uint32_t> VirtualDevice::ReadDmaWords(std::uint32_t token, std::uint32_t offset, std::uint32_t words) {
  std::lock_guard lock(m_);
  std::vector<std::uint32_t> out;
  auto it = dma_.find(token);
  // Computed in 64 bits, since 0x40000000 words would wrap to 0 bytes in 32 and pass the range
  // check.
  const std::uint64_t bytes = std::uint64_t{words} * 4;
  if (it == dma_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return out;
  out.resize(words);
  std::memcpy(out.data(), it->second.data() + offset, bytes);
  return out;
}

}  // namespace lumarix::pcserver
