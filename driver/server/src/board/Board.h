// One board: requests to the board device, I2C and EEPROM, source
// arbitration, board commands and an event thread that turns the device's
// notifications into calls on a sink (the channel manager).
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "vxd/Layout.h"
#include "vxd/VirtualDevice.h"

namespace lumarix::pcserver {

class BoardSink {
 public:
  virtual ~BoardSink() = default;
  // An event record (kinds of request 28) for the channel in args[0].
  virtual void OnBoardRecord(std::uint32_t board, std::uint32_t kind, const std::uint32_t args[5]) = 0;
  virtual void OnSystemTrigger(std::uint32_t board, const std::uint32_t words[5]) = 0;
};

// A thread that runs one function each time it is woken.
class CallbackThread {
 public:
  explicit CallbackThread(std::function<void()> fn);
  ~CallbackThread();
  void Wake();

 private:
  std::function<void()> fn_;
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
  bool stop_ = false;
  std::thread thread_;
};

struct BoardSource {
  std::int32_t board = -1;
  std::int32_t state = -1;  // -1 free, -2 unavailable
  std::int32_t locks = 0;
  std::int32_t index = 0;
};

struct BoardCommand {
  std::uint32_t flags = 0;
  std::uint32_t arm[5] = {};
  std::uint32_t disarm[5] = {};
  std::uint32_t value = 0;
  std::uint32_t length = 0;
  std::uint32_t oeSet = 0;
  std::uint32_t oeReset = 0;
  std::uint32_t entries[64][4] = {};  // care, set, reset, read
  std::uint32_t lines = 0;
};

class Board {
 public:
  Board(std::uint32_t index, VirtualDevice* device, BoardSink* sink);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  bool Init();
  void Terminate();

  std::uint32_t Type() const { return type_; }
  std::uint32_t Index() const { return index_; }
  std::uint32_t SourceCount() const { return sourceCount_; }
  std::int32_t Serial() const { return serial_; }
  std::int32_t FormatWord() const { return format_; }
  std::uint32_t Location() const { return location_; }
  const std::array<char, 16>& Name() const { return name_; }
  bool EepromValid() const { return eepromValid_; }

  // Writes (limit - count) source entries at out + 4 * count words.
  void GetSourceList(std::uint32_t* out, std::uint32_t* count, std::uint32_t limit);
  // 196-byte board record.
  void SystemGetBoardInfo(std::uint8_t out[196]);
  bool ProbeAndLockSource(std::uint32_t source);
  bool UnlockSource(std::uint32_t source);
  BoardSource Source(std::uint32_t s) const;

  bool I2cReadByte(std::uint32_t address, std::uint8_t* out);
  bool I2cWriteByte(std::uint32_t address, std::uint8_t value);
  bool ReadEeprom();
  bool WriteEeprom();
  // Board identity kept by the server and written back by WriteEeprom.
  void SetName(const char name[16]);
  void SetSerial(std::int32_t serial) { serial_ = serial; }
  void SetFormatWord(std::int32_t format) { format_ = format; }

  bool PostCommand(std::uint32_t channel, const std::uint32_t grab[kGrabWords]);
  void FlushCommand(std::uint32_t channel);
  bool ResetChannel(std::uint32_t channel);
  // Returns the virtual token (0 on failure) and the physical address.
  std::uint32_t CreateCommonBuffer(std::uint32_t size, std::uint32_t* physical);
  bool DeleteCommonBuffer(std::uint32_t virt);
  bool WriteCommonBuffer(std::uint32_t virt, std::uint32_t offset, const void* data, std::uint32_t bytes);
  bool RunBoardCommand(BoardCommand& cmd);

  std::recursive_mutex& Lock() { return lock_; }
  VirtualDevice* Device() const { return device_; }

 private:
  bool Vxd(std::uint32_t code, std::uint32_t* in, std::uint32_t* out);
  bool WaitBit(std::uint32_t bit, std::uint32_t ms);
  void EventLoop();
  void OnEvents();
  void DrainRecords();
  void ReadTriggers();
  bool LegalSource(std::uint32_t s) const { return s < (type_ == 1 ? 4u : 6u); }

  std::uint32_t index_;
  VirtualDevice* device_;
  BoardSink* sink_;
  std::recursive_mutex lock_;
  std::uint32_t type_ = 0;
  std::uint32_t sourceCount_ = 0;
  std::int32_t serial_ = -1;
  std::int32_t format_ = -1;
  std::uint32_t location_ = 0;
  bool eepromValid_ = false;
  std::array<std::uint8_t, 8> reserved8_{};
  std::array<std::uint8_t, 64> reserved64_{};
  std::array<char, 16> name_{};
  std::array<std::uint8_t, kEepromBytes> image_{};
  mutable std::mutex sourceLock_;
  std::array<BoardSource, 6> sources_{};
  std::array<std::uint32_t, 6> ownLocks_{};
  std::mutex postLock_;
  std::array<std::uint32_t, kMaxChannels> posted_{};
  std::mutex pinLock_;
  std::int32_t pins_[5][24] = {};
  std::mutex i2cLock_;

  // Event handling.
  std::mutex evLock_;
  std::condition_variable evCv_;
  std::uint32_t pendingBits_ = 0;
  int stopFd_ = -1;
  std::thread eventThread_;
  std::unique_ptr<CallbackThread> drain_;
  std::unique_ptr<CallbackThread> trigger_;
};

}  // namespace lumarix::pcserver
