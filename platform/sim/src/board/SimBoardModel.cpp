// Register file, I2C bus and EEPROM, watchdog and I/O module lines of a
// simulated board.
#include "SimBoardModel.h"

#include <cstring>

#include "Sys.h"

namespace lumarix::sim {

BoardRegisters::BoardRegisters() {
  // An erased EEPROM reads 0xFF everywhere.
  eeprom_.fill(0xFF);
}

// An index past the file reads as all ones, a value a real register can hold too, so the result
// alone does not tell the two apart.
std::uint32_t BoardRegisters::Read(std::uint32_t index) const { return index < kCount ? regs_[index] : 0xFFFFFFFFu; }

bool BoardRegisters::Write(std::uint32_t index, std::uint32_t value) {
  if (index >= kCount) return false;
  // Writing this register starts a transfer, and the transfer sets the register itself. Storing
  // the value afterwards would wipe out the byte a read has just put in bits 8-15.
  if (index == kI2c) {
    I2cTransfer(value);
    return true;
  }
  regs_[index] = value;
  return true;
}

void BoardRegisters::I2cTransfer(std::uint32_t value) {
  // Bits 8-15 of the register hold the data of the last transfer.
  regs_[kI2c] = value;
  const std::uint32_t device = value >> 24;
  if (i2cSilent_ || (device & 0xF0) != 0xA0) return;  // nobody answers: no done event
  // The device byte carries address bits 8-10 and the next byte the low eight. For example
  // 0xA21005F7 has device 0xA2, so the address is 0x110, and control 0xF7 stores the data byte
  // 0x05 there.
  const std::uint32_t address = ((device >> 1) & 7) << 8 | ((value >> 16) & 0xFF);
  const std::uint32_t control = value & 0xFF;
  if (device & 1) {
    // Read at the address set last; the address moves on.
    regs_[kI2c] = (value & ~0xFF00u) | std::uint32_t{eeprom_[i2cAddress_]} << 8;
    i2cAddress_ = (i2cAddress_ + 1) % kEepromSize;
  } else if (control == 0xF7) {
    eeprom_[address] = static_cast<std::uint8_t>(value >> 8);
    i2cAddress_ = (address + 1) % kEepromSize;
  } else {
    // Any other control byte only sets the address. Reading a chosen byte therefore takes two
    // transfers: one with an even device byte to set the address, then one with an odd device byte
    // to fetch the data.
    i2cAddress_ = address;
  }
  Raise(kI2cDoneEvent);
}

void BoardRegisters::Raise(std::uint32_t bits) {
  // The bits are latched even while the interrupt is masked, so a caller that polls TakeEvents
  // still sees them.
  events_ |= bits;
  // Only the I2C engine raises events; its interrupt is enabled by its bit.
  if ((regs_[kInterruptMask] & kI2cInterrupt) && interrupt_) interrupt_(bits);
}

std::uint32_t BoardRegisters::TakeEvents() {
  const std::uint32_t e = events_;
  events_ = 0;
  return e;
}

void BoardRegisters::OnInterrupt(std::function<void(std::uint32_t)> handler) { interrupt_ = std::move(handler); }

std::uint32_t BoardRegisters::Pins() const {
  const std::uint32_t enable = regs_[kOutputEnable] & 0xFFFFFF;
  // Enabled bits show the driven data and the others show the inputs. With enable 0x0F, data 0x35
  // and inputs 0xA0 the pins read 0xA5.
  return ((regs_[kIoData] & enable) | (inputs_ & ~enable)) & 0xFFFFFF;
}

namespace {
std::uint32_t WordAt(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
void PutWord(std::uint8_t* p, std::uint32_t w) { std::memcpy(p, &w, 4); }
}  // namespace

std::uint32_t EepromCheckWord(const std::uint8_t* image) {
  std::uint32_t x = 0;
  // Covers the 41 words at offsets 0 to 160. The check word itself at 164 stays out, so the same
  // function serves for writing and for checking.
  for (std::size_t off = 0; off <= 160; off += 4) x ^= WordAt(image + off);
  return x;
}

bool EepromCheckMatches(const std::uint8_t* image) { return EepromCheckWord(image) == WordAt(image + 164); }

std::array<std::uint8_t, kEepromImageSize> EepromImage(std::uint32_t serial, const char (&name)[16],
                                                       const std::uint8_t* reserved8, const std::uint8_t* reserved64) {
  std::array<std::uint8_t, kEepromImageSize> img{};
  PutWord(img.data(), 0x10000);
  if (reserved8) std::memcpy(img.data() + 4, reserved8, 8);
  PutWord(img.data() + 12, 0xFFFFFFFFu);
  PutWord(img.data() + 16, serial);
  std::memcpy(img.data() + 20, name, 16);
  std::memset(img.data() + 36, 0xFF, 64);
  if (reserved64) std::memcpy(img.data() + 100, reserved64, 64);
  // Must come last, since the check word covers all the fields set above. Reserved blocks passed
  // as null stay zero and are counted as such.
  PutWord(img.data() + 164, EepromCheckWord(img.data()));
  return img;
}

bool Watchdog::Write(std::int32_t value) {
  switch (value) {
    case 0:
    case 2:
    case 4:
    // A mode value also restarts the time, while 1 restarts it and keeps the mode. A refused value
    // changes neither.
    case 8: mode_ = value; [[fallthrough]];
    case 1: restarted_ = sys::GetTickCount(); return true;
    default: return false;
  }
}

bool Watchdog::Expired() const {
  const std::uint32_t elapsed = sys::GetTickCount() - restarted_;  // wraps with the tick count
  switch (mode_) {
    case 8: return true;
    case 2: return elapsed >= kLongMs;
    case 4: return elapsed >= kShortMs;
    default: return false;
  }
}

namespace {
// Bases of the line parameters; the line number follows.
constexpr std::int32_t kInConfig = 256, kOutConfig = 512, kInFunction = 768, kOutFunction = 1024, kInState = 1280,
                       kOutState = 1536, kModuleCheck = 1792;
// Turns a parameter id into an array index counted from kFirstLine; the index is written only on
// success.
bool LineOf(std::int32_t id, std::int32_t base, std::size_t* line) {
  const std::int32_t n = id - base;
  if (n < IoModules::kFirstLine || n > IoModules::kLastLine) return false;
  *line = static_cast<std::size_t>(n - IoModules::kFirstLine);
  return true;
}
}  // namespace

// Also true for the read-only ids, so that a write to one reaches Set and is refused there instead
// of being stored as a plain parameter.
bool IoModules::Covers(std::int32_t id) {
  std::size_t line;
  for (std::int32_t base : {kInConfig, kOutConfig, kInFunction, kOutFunction, kInState, kOutState})
    if (LineOf(id, base, &line)) return true;
  return id >= kModuleCheck && id < kModuleCheck + 5;
}

bool IoModules::Set(std::int32_t id, std::int32_t value) {
  std::size_t n;
  if (LineOf(id, kInConfig, &n)) return inputs_[n].config = value, true;
  if (LineOf(id, kOutConfig, &n)) return outputs_[n].config = value, true;
  if (LineOf(id, kInFunction, &n)) return inputs_[n].function = value, true;
  if (LineOf(id, kOutFunction, &n)) return outputs_[n].function = value, true;
  if (LineOf(id, kOutState, &n)) {
    Line& l = outputs_[n];
    if (value != 0 && value != 1 && value != 5) return false;
    // Value 5 toggles the level, 1 sets it and 0 clears it.
    l.level = value == 5 ? !l.level : value == 1;
    return true;
  }
  return false;  // input states and module checks are read only
}

bool IoModules::Get(std::int32_t id, std::int32_t* value, const Watchdog& watchdog) {
  std::size_t n;
  if (LineOf(id, kInConfig, &n)) return *value = inputs_[n].config, true;
  if (LineOf(id, kOutConfig, &n)) return *value = outputs_[n].config, true;
  if (LineOf(id, kInFunction, &n)) return *value = inputs_[n].function, true;
  if (LineOf(id, kOutFunction, &n)) return *value = outputs_[n].function, true;
  if (LineOf(id, kOutState, &n)) {
    // An output with config 2 follows the watchdog; its own level is kept but not reported.
    const Line& l = outputs_[n];
    *value = (l.config == 2 ? watchdog.Expired() : l.level) ? 1 : 0;
    return true;
  }
  if (LineOf(id, kInState, &n)) {
    // Bit 0 is the level and bit 1 tells of a change since the last read. A line that went high
    // reads 3 once and then 1, because reading clears the change.
    Line& l = inputs_[n];
    *value = l.changed ? (l.level ? 3 : 2) : (l.level ? 1 : 0);
    l.changed = false;
    return true;
  }
  if (id >= kModuleCheck && id < kModuleCheck + 5) {
    *value = (fitted_ >> (id - kModuleCheck)) & 1;
    return true;
  }
  return false;
}

void IoModules::SetInput(std::int32_t line, bool high) {
  if (line < kFirstLine || line > kLastLine) return;
  Line& l = inputs_[static_cast<std::size_t>(line - kFirstLine)];
  // The change stays latched until it is read, so a pulse that is back at low by then still reads
  // 2.
  l.changed = l.changed || high != l.level;
  l.level = high;
}

}  // namespace lumarix::sim
