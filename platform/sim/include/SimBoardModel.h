// The board side of a simulated Quenta board: its register file with the
// I2C bus and the identity EEPROM behind it, the digital I/O pins, the
// watchdog of the Max boards and the I/O modules' lines as the board
// parameters reach them. No threads: time is the injectable tick count.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumarix::sim {

// Registers by 32-bit index (byte offset = 4 x index).
class BoardRegisters {
 public:
  static constexpr std::uint32_t kCount = 1024;  // a 4 KiB register window
  static constexpr std::uint32_t kInterruptMask = 65, kI2c = 68, kOutputEnable = 70, kIoData = 128;
  static constexpr std::uint32_t kI2cInterrupt = 0x100;  // interrupt mask bit of the I2C engine
  static constexpr std::uint32_t kI2cDoneEvent = 1u << 1;
  static constexpr std::size_t kEepromSize = 2048;

  BoardRegisters();
  // Out of the window: reads give 0xFFFFFFFF, writes fail.
  std::uint32_t Read(std::uint32_t index) const;
  bool Write(std::uint32_t index, std::uint32_t value);

  // Event bits raised since the last call (bit 1: an I2C transfer done);
  // taking them clears them.
  std::uint32_t TakeEvents();
  // Called with the raised bits when the interrupt mask lets them through.
  void OnInterrupt(std::function<void(std::uint32_t bits)> handler);

  // The I2C register: a write 0xA0 | (address bits 8-10 << 1) in bits
  // 24-31, address bits 0-7 in bits 16-23, control 0xF7 writes the byte in
  // bits 8-15, control 0xF3 sets the address (read direction 0xA1: reads
  // the byte at the address into bits 8-15). Every transfer ends with the
  // done event, unless the bus is made silent (a missing EEPROM).
  void SetI2cSilent(bool silent) { i2cSilent_ = silent; }
  std::array<std::uint8_t, kEepromSize>& Eeprom() { return eeprom_; }

  // Digital I/O pins 0-23: outputs where the output-enable register has a
  // 1 (they show the data register), inputs elsewhere (the levels given).
  void SetInputs(std::uint32_t levels) { inputs_ = levels; }
  std::uint32_t Pins() const;

 private:
  void I2cTransfer(std::uint32_t value);
  void Raise(std::uint32_t bits);
  std::array<std::uint32_t, kCount> regs_{};
  std::array<std::uint8_t, kEepromSize> eeprom_{};
  std::uint32_t events_ = 0;
  std::uint32_t i2cAddress_ = 0;
  std::uint32_t inputs_ = 0;
  bool i2cSilent_ = false;
  std::function<void(std::uint32_t)> interrupt_;
};

// The identity image at EEPROM addresses 0-167: format word, an 8-byte
// reserved block, 0xFFFFFFFF, serial number, 16-byte name, 64 bytes 0xFF,
// a 64-byte reserved block and the check word at 164 (the XOR of the 41
// words at 0-160).
constexpr std::size_t kEepromImageSize = 168;
std::array<std::uint8_t, kEepromImageSize> EepromImage(std::uint32_t serial, const char (&name)[16],
                                                       const std::uint8_t* reserved8 = nullptr,
                                                       const std::uint8_t* reserved64 = nullptr);
std::uint32_t EepromCheckWord(const std::uint8_t* image);
bool EepromCheckMatches(const std::uint8_t* image);

// The watchdog, board parameter 79: 0 off, 8 always on, 2 long period
// (2 min), 4 short period (200 ms); writing 1 restarts the timer and keeps
// the mode. Any other value is refused.
class Watchdog {
 public:
  static constexpr std::uint32_t kLongMs = 120000, kShortMs = 200;
  bool Write(std::int32_t value);
  std::int32_t Mode() const { return mode_; }
  // On: always; long and short: once their period has passed since the
  // last write; off: never.
  bool Expired() const;

 private:
  std::int32_t mode_ = 0;
  std::uint32_t restarted_ = 0;  // tick count
};

// The lines of the I/O modules 0-4, four inputs and four outputs each,
// numbered 21 + 4 x module + (line - 1), as board parameters: base + line
// number with bases 256 input configuration, 512 output configuration,
// 768 input function, 1024 output function, 1280 input state, 1536 output
// state; 1792 + module: module check (1 when the module is fitted).
// States read 0 low, 1 high, 2 went low, 3 went high (an input that changed
// since it was last read); outputs take 0, 1 and 5 (toggle). An output
// whose configuration is 2 (watchdog) shows the watchdog's expiry.
class IoModules {
 public:
  static constexpr std::int32_t kFirstLine = 21, kLastLine = 40;
  // True when the id names a line or module this model answers for.
  static bool Covers(std::int32_t id);
  bool Set(std::int32_t id, std::int32_t value);
  bool Get(std::int32_t id, std::int32_t* value, const Watchdog& watchdog);
  void SetInput(std::int32_t line, bool high);
  void SetFitted(unsigned modules) { fitted_ = modules; }  // bit m: module m

 private:
  struct Line {
    std::int32_t config = 1, function = 1;
    bool level = false, changed = false;
  };
  std::array<Line, 20> inputs_{}, outputs_{};
  unsigned fitted_ = 0x1F;
};

}  // namespace lumarix::sim
