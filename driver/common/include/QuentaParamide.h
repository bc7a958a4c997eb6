// The parameter object every channel carries: the channel's acquisition
// settings by numeric id, their ranges and defaults, the recomputation of
// the ids derived from others, the two digital I/O texts and the change
// flags that say which register sets must be sent to the device.
//
// Shared by the driver interface library and the board server; the server
// builds it with `Variant::Server` (16-character I/O lines, no hue register).
#pragma once
#include <cstdint>
#include <vector>

#include "PolycapIds.h"

namespace lumarix::polycap {

// The channel parameter ids are the interface library's (PolycapIds.h).
using enum PolycapParam;

constexpr int kParamIds = 171;
constexpr int kIoLines = 64;
constexpr std::int32_t kLevelNever = 50000;

class CQuentaParamide {
 public:
  enum class Variant { Driver, Server };

  // Change flags (sent and cleared by the channel's register-set transfer).
  struct Flags {
    std::uint32_t online = 0xFFFFFFFFu;  // bit value 2: the I/O sequence
    bool channelOffline = true;
    bool offline = true;
    bool program = true;
    std::uint32_t grabber = 0xFFFFFFFFu;  // 1 external mux, 2 I/O config, 4 triggers
  };

  explicit CQuentaParamide(Variant variant = Variant::Driver, std::uint32_t boardType = 0);
  virtual ~CQuentaParamide() = default;

  virtual bool SetPyrameterString(std::int32_t id, const char* text);
  virtual bool SetPyrameterFloat(std::int32_t id, float value);
  virtual bool SetPyrameter(std::int32_t id, std::int32_t value);
  virtual bool GetPyrameterFloat(std::int32_t id, float* value) const;
  virtual bool GetPyrameter(std::int32_t id, std::int32_t* value) const;
  virtual bool Recompute(std::int32_t level);
  virtual bool SetDefaults();
  virtual bool ComputeParameter(std::int32_t id);
  // Writes the 64 lines, each followed by '\n', up to `size` characters;
  // no terminating zero.
  virtual bool GetPyrameterString(std::int32_t id, char* buffer, std::int32_t size) const;

  // Raw access for the register-set encoders (no range or support check).
  std::int32_t Value(std::int32_t id) const { return values_[static_cast<std::size_t>(id)]; }
  float FloatValue(std::int32_t id) const;
  // The stored class of one I/O text character (row, column); 'X' outside.
  char IoChar(std::int32_t id, int row, int column) const;
  int IoColumns() const { return columns_; }
  std::int32_t Level(std::int32_t id) const;
  bool Supported(std::int32_t id) const;

  Flags flags;
  std::uint32_t boardTypeBits() const { return boardBits_; }

 private:
  bool L525() const;
  void Store(std::int32_t id, std::int32_t v) { values_[static_cast<std::size_t>(id)] = v; }
  void StoreFloat(std::int32_t id, float v);
  std::vector<char>& Text(std::int32_t id) { return id == SK_PARAM_DigitalIoControl ? control_ : config_; }
  const std::vector<char>& Text(std::int32_t id) const { return id == SK_PARAM_DigitalIoControl ? control_ : config_; }

  Variant variant_;
  int columns_;
  std::uint32_t boardBits_;
  std::int32_t values_[kParamIds] = {};
  std::vector<char> control_, config_;
};

// ---- the digital I/O lines ----

// The line bit of every text position for a board type code.
std::vector<int> IoLineBits(std::uint32_t boardType);
// The thirteen positions the online register set always uses.
const std::vector<int>& OnlineIoLineBits();

struct IoSequenceEntry {
  std::uint32_t care = 0, set = 0, reset = 0, read = 0;
};
struct IoSequence {
  IoSequenceEntry entries[kIoLines];
  std::uint32_t length = 0;
  std::uint32_t outputEnableSet = 0, outputEnableReset = 0;
};

// Encodes one I/O text of the parameter object (the control text, or with
// `configuration` the configuration text) into a line sequence.
IoSequence EncodeIoSequence(const CQuentaParamide& params, std::int32_t id, const std::vector<int>& bits,
                            bool configuration);

}  // namespace lumarix::polycap
