// One channel of the application: its parameter object, its cluster of
// surfaces and the register sets that carry the parameters to the device.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "QuentaParamide.h"

namespace lumarix::polycap {

class Manager;

constexpr std::uint32_t kChannelCreateCode = 0x222000u + 4u * (0x80Au - 0x800u);
constexpr std::uint32_t kChannelDeleteCode = 0x222000u + 4u * (0x80Bu - 0x800u);
constexpr std::uint32_t kChannelAddSurfaceCode = 0x222000u + 4u * (0x80Cu - 0x800u);
constexpr std::uint32_t kGetPhysicalCode = 0x222000u + 4u * (0x80Eu - 0x800u);
constexpr std::uint32_t kSetRiscProgramCode = 0x222000u + 4u * (0x80Fu - 0x800u);
constexpr std::uint32_t kOnlineRegsetCode = 0x222000u + 4u * (0x810u - 0x800u);
constexpr std::uint32_t kOfflineRegsetCode = 0x222000u + 4u * (0x811u - 0x800u);
constexpr std::uint32_t kOffChRegsetCode = 0x222000u + 4u * (0x812u - 0x800u);
constexpr std::uint32_t kChannelParametersCode = 0x222000u + 4u * (0x813u - 0x800u);
constexpr std::uint32_t kGrabberCmdCode = 0x222000u + 4u * (0x809u - 0x800u);

constexpr std::uint32_t kProgramWords = 32768;
constexpr std::int32_t kClusterSlots = 16384;

class Channel {
 public:
  Channel(Manager& manager, std::uint32_t number, std::uint32_t boardType);

  std::uint32_t number() const { return number_; }
  std::uint32_t boardType() const { return boardType_; }

  // Everything below runs under the channel's lock (taken by the callers).
  std::recursive_mutex& lock() { return lock_; }
  CQuentaParamide& params() { return params_; }

  bool ClusterRegisterSurface(std::int32_t surface);
  bool SendProgram(std::int32_t surface);
  bool SendParameters();
  std::int32_t SetState(std::int32_t value);
  // which: 0 state, 1 surfaces in the cluster, 2 acquisitions done.
  std::int32_t GetState(int which, std::int32_t* value);
  // The board's I/O line states; false when the control fails.
  bool ReadIoLines(std::uint32_t* states);

 private:
  bool ReadState(std::uint32_t reply[7]);
  bool SendGrabberCommand(std::uint32_t mask);
  bool SendOnline(std::uint32_t mask);
  bool SendOffline();
  bool SendChannelOffline();

  Manager& manager_;
  const std::uint32_t number_;
  const std::uint32_t boardType_;
  std::recursive_mutex lock_;
  CQuentaParamide params_;
  std::vector<std::int32_t> cluster_;
  char triggerLines_[20];
  std::int32_t triggerCondition_ = 0;
};

// Record builders, exposed for the tests that check the register sets.
void BuildOnlineRecord(const CQuentaParamide& p, std::uint32_t app, std::uint32_t channel, std::uint32_t mask,
                       std::uint8_t out[1080]);
void BuildOfflineRecord(const CQuentaParamide& p, std::uint32_t app, std::uint32_t channel, std::uint32_t out[10]);

}  // namespace lumarix::polycap
