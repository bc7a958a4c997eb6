/*
 * Runs one capture board through its virtual device, using numbered requests and direct register
 * access. An event thread waits on the device's descriptor and fetches the event bits: bit 0 wakes
 * the record drain, bit 2 the trigger read, and all of them gather in pendingBits_, where WaitBit
 * consumes bit 1 to pace EEPROM transfers. Init must therefore start that thread before it reads
 * the EEPROM, and Terminate stops it before the workers it wakes. Separate locks guard events,
 * sources, EEPROM transfers, posted commands, pin counts and output registers.
 */
#include "board/Board.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "Sys.h"

namespace lumarix::pcserver {

namespace {

// Conflicting source pairs: locking one makes the other unavailable.
bool Partners(std::uint32_t type, std::uint32_t a, std::uint32_t b) {
  // Sorting the pair makes the relation symmetric, so each conflict is listed once. For types
  // other than 1, source 4 conflicts with 1, 2 and 5.
  if (a > b) std::swap(a, b);
  if (type == 1) return a == 1 && b == 3;
  return (a == 1 && (b == 4 || b == 5)) || (a == 2 && b == 4) || (a == 4 && b == 5);
}

// Reads the two hex digits after the key, so "DEV_1F" gives 31. A missing key or a bad digit gives
// 0, and the terminator counts as a bad digit, which keeps the loop inside the text.
std::uint32_t HexPair(const char* text, const char* key) {
  const char* p = std::strstr(text, key);
  if (!p) return 0;
  p += std::strlen(key);
  std::uint32_t v = 0;
  for (int i = 0; i < 2; ++i) {
    const char c = p[i];
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else return 0;
    v = v * 16 + d;
  }
  return v;
}

std::uint32_t Word(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void PutWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

CallbackThread::CallbackThread(std::function<void()> fn) : fn_(std::move(fn)) {
  thread_ = std::thread([this] {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return woken_ || stop_; });
      if (stop_) return;
      // Cleared before the lock is released, so a Wake during fn_ causes another run. Several such
      // wakes merge into one, so fn_ must deal with all the work it finds.
      woken_ = false;
      lock.unlock();
      fn_();
      lock.lock();
    }
  });
}

CallbackThread::~CallbackThread() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void CallbackThread::Wake() {
  {
    std::lock_guard lock(m_);
    woken_ = true;
  }
  cv_.notify_all();
}

Board::Board(std::uint32_t index, VirtualDevice* device, BoardSink* sink)
    : index_(index), device_(device), sink_(sink) {
  // State -1 marks a source that can be locked, -2 one that is unavailable.
  for (std::uint32_t s = 0; s < 6; ++s) sources_[s] = BoardSource{-1, -1, 0, static_cast<std::int32_t>(s)};
}

Board::~Board() { Terminate(); }

bool Board::Vxd(std::uint32_t code, std::uint32_t* in, std::uint32_t* out) {
  // Word 0 is overwritten with the board index on every request, so callers put their arguments
  // from word 1 on.
  in[0] = index_;
  return device_->Request(code, in, out);
}

bool Board::Init() {
  std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
  if (!Vxd(kReqBoardInfo, in, out) || out[1] == 0) return false;
  const std::uint32_t type = out[66];
  if (type != 1 && type != 2 && type != 4) return false;
  type_ = type;
  sourceCount_ = type == 2 ? 6 : 4;
  for (std::uint32_t s = 4; s < 6; ++s)
    if (type != 2) sources_[s].state = -2;
  // The text runs from byte 28 to the end of the reply; the extra zero byte guarantees the
  // termination that strstr needs.
  char text[kVxdWords * 4 - 28 + 1] = {};
  std::memcpy(text, reinterpret_cast<const char*>(out) + 28, sizeof text - 1);
  // Bus in the upper half, device in the lower: "BUS_03" and "DEV_1F" give 0x3001F.
  location_ = HexPair(text, "BUS_") << 16 | HexPair(text, "DEV_");

  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // Both workers must exist before the event thread starts, since OnEvents wakes them without
  // checking the pointers.
  drain_ = std::make_unique<CallbackThread>([this] { DrainRecords(); });
  trigger_ = std::make_unique<CallbackThread>([this] { ReadTriggers(); });
  eventThread_ = std::thread([this] { EventLoop(); });

  // Read the board identity from its EEPROM.
  device_->WriteRegister(index_, kRegInterruptMask, device_->ReadRegister(index_, kRegInterruptMask) | 0x100);
  device_->WriteRegister(index_, kRegI2c, 0xA3);
  WaitBit(1, sys::TimeoutSetting("PcServerI2c", 100));
  if (ReadEeprom()) {
    // Only an image whose check word matches is taken as the board's identity.
    eepromValid_ = true;
    format_ = static_cast<std::int32_t>(Word(&image_[0]));
    std::memcpy(reserved8_.data(), &image_[4], 8);
    serial_ = static_cast<std::int32_t>(Word(&image_[16]));
    std::memcpy(name_.data(), &image_[20], 16);
    std::memcpy(reserved64_.data(), &image_[100], 64);
  }
  return true;
}

void Board::Terminate() {
  // Makes a second call, or one after an Init that failed early, do nothing; the destructor relies
  // on this.
  if (!eventThread_.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
  eventThread_.join();
  // Resetting a worker waits for its running call to end, so the sink must stay alive until both
  // are gone.
  drain_.reset();
  trigger_.reset();
  close(stopFd_);
  stopFd_ = -1;
}

void Board::EventLoop() {
  std::uint32_t in[kVxdWords] = {};
  Vxd(kReqRegisterCallback, in, nullptr);
  pollfd fds[2] = {{stopFd_, POLLIN, 0}, {device_->EventDescriptor(index_), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t n = read(fds[1].fd, &v, sizeof v);
      OnEvents();
    }
  }
  Vxd(kReqUnregisterCallback, in, nullptr);
}

void Board::OnEvents() {
  std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
  if (!Vxd(kReqReadEvents, in, out)) return;
  const std::uint32_t bits = out[1] & 0xFF;
  {
    std::lock_guard lock(evLock_);
    // Bits are added, not assigned, so an event that arrives before anyone waits for it is kept.
    pendingBits_ |= bits;
  }
  evCv_.notify_all();
  if (bits & 1u) drain_->Wake();
  if (bits & 4u) trigger_->Wake();
}

// Succeeds at once if the bit is already pending, and clears it, so one event satisfies one
// waiter. Calling this on the event thread would only time out unless the bit were already set,
// because that thread is the one that sets it.
bool Board::WaitBit(std::uint32_t bit, std::uint32_t ms) {
  std::unique_lock lock(evLock_);
  const std::uint32_t mask = 1u << bit;
  if (!evCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return (pendingBits_ & mask) != 0; })) return false;
  pendingBits_ &= ~mask;
  return true;
}

void Board::DrainRecords() {
  for (;;) {
    std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
    // One wake can stand for many records, so reading goes on until the reply says none (0) or
    // marks the record just read as the last (2).
    if (!Vxd(kReqReadRecord, in, out) || out[1] == 0) return;
    const std::uint32_t kind = out[2];
    const std::uint32_t* args = out + 3;
    if (kind <= kRecAcknowledge && !(kind == kRecGrabDone && args[3] != 36)) sink_->OnBoardRecord(index_, kind, args);
    if (out[1] == 2) return;
  }
}

void Board::ReadTriggers() {
  std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
  in[1] = 4;
  if (Vxd(kReqSystemTrigger, in, out)) sink_->OnSystemTrigger(index_, out + 2);
}

// Appends after the *count entries already there, four words each, so lists can be chained; out
// needs room for limit entries. Word 2 of an entry is not written and keeps the caller's value.
void Board::GetSourceList(std::uint32_t* out, std::uint32_t* count, std::uint32_t limit) {
  std::lock_guard lock(sourceLock_);
  const std::uint32_t n = type_ == 1 ? 4 : 6;
  for (std::uint32_t s = 0; s < n && *count < limit; ++s) {
    sources_[s].board = static_cast<std::int32_t>(index_);
    std::uint32_t* e = out + 4 * *count;
    e[0] = static_cast<std::uint32_t>(sources_[s].board);
    e[1] = static_cast<std::uint32_t>(sources_[s].state);
    e[3] = static_cast<std::uint32_t>(sources_[s].index);
    ++*count;
  }
}

void Board::SystemGetBoardInfo(std::uint8_t out[196]) {
  std::memset(out, 0, 196);
  PutWord(out, type_);
  PutWord(out + 4, static_cast<std::uint32_t>(serial_));
  PutWord(out + 8, static_cast<std::uint32_t>(format_));
  std::memcpy(out + 12, name_.data(), 16);
  PutWord(out + 28, location_);
  std::uint32_t words[40] = {};
  std::uint32_t count = 0;
  GetSourceList(words, &count, 10);
  // The record gives the board's own source count; the list after it also
  // names the two sources a four-source board of the later kind leaves
  // unavailable.
  PutWord(out + 32, sourceCount_);
  // Ten entries of 16 bytes after the 36-byte head fill the 196 bytes exactly.
  for (std::uint32_t i = 0; i < 40; ++i) PutWord(out + 36 + 4 * i, words[i]);
}

BoardSource Board::Source(std::uint32_t s) const {
  std::lock_guard lock(sourceLock_);
  return s < 6 ? sources_[s] : BoardSource{};
}

// The source itself stays lockable and may be locked again; only its partners become unavailable,
// each with a count. On type 2, locking 1 and then 2 counts source 4 twice, so unlocking 1 frees 5
// but leaves 4 unavailable until 2 is unlocked.
bool Board::ProbeAndLockSource(std::uint32_t source) {
  std::lock_guard lock(sourceLock_);
  if (!LegalSource(source) || sources_[source].state == -2) return false;
  for (std::uint32_t p = 0; p < 6; ++p)
    if (Partners(type_, source, p)) {
      sources_[p].state = -2;
      ++sources_[p].locks;
    }
  ++ownLocks_[source];
  return true;
}

bool Board::UnlockSource(std::uint32_t source) {
  std::lock_guard lock(sourceLock_);
  // An unlock without a matching lock is refused, so partner counts never
  // drop below zero.
  if (!LegalSource(source) || sources_[source].state != -1 || ownLocks_[source] == 0) return false;
  --ownLocks_[source];
  // The check against sourceCount_ keeps sources 4 and 5 of a four-source board at -2 even when
  // their count returns to zero.
  for (std::uint32_t p = 0; p < 6; ++p)
    if (Partners(type_, source, p) && sources_[p].locks > 0 && --sources_[p].locks == 0 && p < sourceCount_)
      sources_[p].state = -1;
  return true;
}

bool Board::I2cReadByte(std::uint32_t address, std::uint8_t* out) {
  // Addresses are 11 bits: 2048 and up would alias the low ones.
  if (address >= 2048 || !out) return false;
  std::lock_guard lock(i2cLock_);
  const std::uint32_t ms = sys::TimeoutSetting("PcServerI2c", 100);
  // The top three address bits go to bits 25 to 27, the low eight to bits 16 to 23: address 0x123
  // gives 0x02230000.
  const std::uint32_t bits = ((address & 0x700) << 17) | ((address & 0xFF) << 16);
  device_->WriteRegister(index_, kRegInterruptMask, device_->ReadRegister(index_, kRegInterruptMask) | 0x100);
  bool ok = false;
  {
    std::lock_guard ev(evLock_);
    // Drops a completion left from an earlier transfer that timed out; otherwise the first wait
    // would return before this one is done.
    pendingBits_ &= ~2u;
  }
  // Two commands are needed, each confirmed by bit 1, before the byte stands in bits 8 to 15 of
  // the register. On a timeout *out is left untouched.
  device_->WriteRegister(index_, kRegI2c, 0xA00000F3u | bits);
  if (WaitBit(1, ms)) {
    device_->WriteRegister(index_, kRegI2c, 0xA10000F3u | bits);
    if (WaitBit(1, ms)) {
      *out = static_cast<std::uint8_t>(device_->ReadRegister(index_, kRegI2c) >> 8);
      ok = true;
    }
  }
  device_->WriteRegister(index_, kRegInterruptMask, device_->ReadRegister(index_, kRegInterruptMask) & ~0x100u);
  return ok;
}

bool Board::I2cWriteByte(std::uint32_t address, std::uint8_t value) {
  if (address >= 2048) return false;
  std::lock_guard lock(i2cLock_);
  const std::uint32_t ms = sys::TimeoutSetting("PcServerI2c", 100);
  device_->WriteRegister(index_, kRegInterruptMask, device_->ReadRegister(index_, kRegInterruptMask) | 0x100);
  {
    std::lock_guard ev(evLock_);
    pendingBits_ &= ~2u;
  }
  // Same address layout as the read, with the value in bits 8 to 15: 0x5A to address 0x123 is sent
  // as 0xA2235AF7.
  device_->WriteRegister(index_, kRegI2c,
                         0xA00000F7u | ((address >> 8) & 7) << 25 | (address & 0xFF) << 16 | std::uint32_t{value} << 8);
  const bool ok = WaitBit(1, ms);
  device_->WriteRegister(index_, kRegInterruptMask, device_->ReadRegister(index_, kRegInterruptMask) & ~0x100u);
  // Sleeps with the transfer lock still held, so no other transfer starts while the memory is
  // storing the byte.
  if (ok) sys::Sleep(sys::TimeoutSetting("PcServerEepromSettle", 20));
  return ok;
}

bool Board::ReadEeprom() {
  for (std::uint32_t a = 0; a < kEepromBytes; ++a)
    if (!I2cReadByte(a, &image_[a])) return false;
  std::uint32_t x = 0;
  // The check word at offset 164 is the exclusive-or of the 41 words at offsets 0 to 160.
  for (std::uint32_t o = 0; o <= 160; o += 4) x ^= Word(&image_[o]);
  return x == Word(&image_[164]);
}

bool Board::WriteEeprom() {
  std::array<std::uint8_t, kEepromBytes> img{};
  // Init reads this first word back as the format.
  PutWord(&img[0], 0x10000);
  std::memcpy(&img[4], reserved8_.data(), 8);
  PutWord(&img[12], 0xFFFFFFFFu);
  PutWord(&img[16], static_cast<std::uint32_t>(serial_));
  std::memcpy(&img[20], name_.data(), 16);
  std::memset(&img[36], 0xFF, 64);
  std::memcpy(&img[100], reserved64_.data(), 64);
  std::uint32_t x = 0;
  for (std::uint32_t o = 0; o <= 160; o += 4) x ^= Word(&img[o]);
  PutWord(&img[164], x);
  for (std::uint32_t a = 0; a < kEepromBytes; ++a)
    if (!I2cWriteByte(a, img[a])) return false;
  // Replaced only after every byte was written, so after a failure image_ still holds the earlier
  // content.
  image_ = img;
  eepromValid_ = true;
  return true;
}

// Copies all 16 bytes, terminator or not; the name reaches the EEPROM only with the next
// WriteEeprom.
void Board::SetName(const char name[16]) { std::memcpy(name_.data(), name, 16); }

bool Board::PostCommand(std::uint32_t channel, const std::uint32_t grab[kGrabWords]) {
  std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
  std::memcpy(in + 1, grab, kGrabWords * 4);
  if (channel >= kMaxChannels || !Vxd(kReqPostCommand, in, out)) return false;
  std::lock_guard lock(postLock_);
  // Remembers the value the device returned, which FlushCommand passes back; a later post on the
  // same channel replaces it.
  posted_[channel] = out[0];
  return true;
}

void Board::FlushCommand(std::uint32_t channel) {
  if (channel >= kMaxChannels) return;
  std::uint32_t in[kVxdWords] = {};
  {
    std::lock_guard lock(postLock_);
    in[1] = posted_[channel];
  }
  Vxd(kReqFlushCommand, in, nullptr);
  ResetChannel(channel);
}

bool Board::ResetChannel(std::uint32_t channel) {
  std::uint32_t in[kVxdWords] = {};
  in[1] = channel;
  in[2] = 1;
  return Vxd(kReqChannelCommand, in, nullptr);
}

std::uint32_t Board::CreateCommonBuffer(std::uint32_t size, std::uint32_t* physical) {
  std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
  in[1] = size;
  if (!Vxd(kReqAllocDma, in, out)) return 0;
  *physical = out[1];
  return out[0];
}

bool Board::DeleteCommonBuffer(std::uint32_t virt) {
  std::uint32_t in[kVxdWords] = {};
  in[1] = virt;
  return Vxd(kReqFreeDma, in, nullptr);
}

bool Board::WriteCommonBuffer(std::uint32_t virt, std::uint32_t offset, const void* data, std::uint32_t bytes) {
  return device_->WriteDma(virt, offset, data, bytes);
}

// The flagged parts run in a fixed order, and a failed one does not stop the rest: the request
// stands left of "&& ok", so it is still made after an earlier failure.
bool Board::RunBoardCommand(BoardCommand& cmd) {
  bool ok = true;
  if (cmd.flags & 0x08) {
    std::uint32_t in[kVxdWords] = {}, out[kVxdWords] = {};
    in[1] = 3;
    if (Vxd(kReqChannelCommand, in, out)) cmd.lines = out[2];
    else ok = false;
  }
  if (cmd.flags & 0x04) {
    std::uint32_t in[kVxdWords] = {};
    in[1] = 1;
    {
      std::lock_guard lock(pinLock_);
      for (int k = 0; k < 5; ++k) {
        std::uint32_t release = 0;
        for (std::uint32_t b = 0; b < 24; ++b) {
          // Each pin counts its users, and only the disarm that leaves the count at zero releases
          // it. A pin armed twice stays armed after the first disarm. The caller gets the reduced
          // mask back in cmd.disarm.
          if (cmd.arm[k] >> b & 1u) ++pins_[k][b];
          if (cmd.disarm[k] >> b & 1u) {
            if (pins_[k][b] > 0) --pins_[k][b];
            if (pins_[k][b] == 0) release |= 1u << b;
          }
        }
        cmd.disarm[k] = release;
        in[2 + k] = cmd.arm[k];
        in[7 + k] = release;
      }
    }
    ok = Vxd(kReqSystemTrigger, in, nullptr) && ok;
  }
  if (cmd.flags & 0x01) {
    std::uint32_t in[kVxdWords] = {};
    in[1] = 4;
    in[3] = cmd.value;
    ok = Vxd(kReqChannelCommand, in, nullptr) && ok;
  }
  if (cmd.flags & 0x02) {
    // Held across each read and write back, so two commands cannot lose each other's bits. The
    // reset mask is applied last and wins: 0x5 with set 0x2 and reset 0x1 becomes 0x6.
    std::lock_guard lock(lock_);
    device_->WriteRegister(index_, kRegOutputEnable,
                           (device_->ReadRegister(index_, kRegOutputEnable) | cmd.oeSet) & ~cmd.oeReset);
    const std::uint32_t n = cmd.length < 64 ? cmd.length : 64;
    for (std::uint32_t i = 0; i < n; ++i)
      device_->WriteRegister(index_, kRegIoData,
                             (device_->ReadRegister(index_, kRegIoData) | cmd.entries[i][1]) & ~cmd.entries[i][2]);
  }
  return ok;
}

}  // namespace lumarix::pcserver
