// The simulated board device the server drives: boards of a given type
// with a register file, a 2048-byte I2C EEPROM, pending event bits, DMA
// buffers, posted grab commands and event records. Grabs posted to it are
// acknowledged and completed at once unless the device is held, when each
// Step releases one.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "vxd/Layout.h"

namespace lumarix::pcserver {

class VirtualDevice {
 public:
  // One board per entry, of that board type (1, 2 or 4; others are
  // reported as they are, so a server can refuse them).
  explicit VirtualDevice(std::vector<std::uint32_t> boardTypes);
  ~VirtualDevice();
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  // One request: 296 input words (may be null for requests without
  // input) and 296 output words (may be null). False: the request failed.
  bool Request(std::uint32_t code, const std::uint32_t* in, std::uint32_t* out);

  std::uint32_t ReadRegister(std::uint32_t board, std::uint32_t index);
  void WriteRegister(std::uint32_t board, std::uint32_t index, std::uint32_t value);

  // Readable while the board has pending event bits and a registered
  // call-back; drained by the reader.
  int EventDescriptor(std::uint32_t board) const;

  // Test hooks.
  void FailRequest(std::uint32_t code, bool fail);
  void BreakI2c(bool broken);
  void Hold(bool held);            // keep posted grabs until Step
  bool Step(std::uint32_t board);  // acknowledge + complete the oldest held grab
  std::size_t HeldGrabs(std::uint32_t board);
  void RaiseRecord(std::uint32_t board, std::uint32_t kind, const std::uint32_t args[5]);
  void RaiseSystemTrigger(std::uint32_t board, const std::uint32_t words[5]);
  void SetInputLines(std::uint32_t board, std::uint32_t lines);
  std::vector<std::uint8_t> Eeprom(std::uint32_t board);
  void SetEeprom(std::uint32_t board, const std::vector<std::uint8_t>& bytes);
  std::uint32_t I2cWrites(std::uint32_t board);
  std::uint32_t RegisterAccesses(std::uint32_t board);
  std::uint32_t ExternalMux(std::uint32_t board);
  std::vector<std::uint32_t> TriggerArm(std::uint32_t board);  // 5 arm then 5 disarm masks last sent
  // The most recent grabs posted (at most kGrabHistory), in order, and how
  // many were posted in all.
  static constexpr std::size_t kGrabHistory = 1024;
  std::vector<std::vector<std::uint32_t>> PostedGrabs(std::uint32_t board);
  std::size_t PostedCount(std::uint32_t board);
  std::size_t LiveDmaBuffers();
  // Copies into / out of a common buffer (what the board's DMA engine would
  // read); false when the range lies outside the buffer.
  bool WriteDma(std::uint32_t token, std::uint32_t offset, const void* data, std::uint32_t bytes);
  std::vector<std::uint32_t> ReadDmaWords(std::uint32_t token, std::uint32_t offset, std::uint32_t words);
  std::size_t Resets(std::uint32_t board);
  std::size_t Flushes(std::uint32_t board);
  std::uint32_t BoardCount() const { return static_cast<std::uint32_t>(boards_.size()); }

 private:
  struct Board;
  Board* At(std::uint32_t board);
  void Pend(Board& b, std::uint32_t bits);
  void Complete(Board& b, const std::vector<std::uint32_t>& grab);

  mutable std::mutex m_;
  std::vector<std::unique_ptr<Board>> boards_;
  std::set<std::uint32_t> failing_;
  bool i2cBroken_ = false;
  bool held_ = false;
  std::map<std::uint32_t, std::vector<std::uint8_t>> dma_;  // virtual token -> buffer
  std::uint32_t nextToken_ = 0x1000;
};

}  // namespace lumarix::pcserver
