// Word layouts shared by the server's objects and its board device.
#pragma once
#include <cstdint>

#include "PolycapServerProtocol.h"

namespace lumarix::pcserver {

// Every request to the board device carries 1184-byte word buffers.
constexpr std::uint32_t kVxdWords = 296;
// A grab command (1180 bytes) travels in words 1-295 of a request.
constexpr std::uint32_t kGrabWords = 295;
constexpr std::uint32_t kBoardCommandBytes = 1096;
constexpr std::uint32_t kEepromBytes = 168;
constexpr std::uint32_t kMaxBoards = 16;
constexpr std::uint32_t kMaxSets = 64;
constexpr std::uint32_t kMaxChannels = 120;
constexpr std::uint32_t kMaxSurfaces = 512;
constexpr std::uint32_t kSignals = SK_SIGNAL_COUNT;
constexpr std::uint32_t kDmaBufferBytes = 0x8000;

// Board device requests.
enum VxdRequest : std::uint32_t {
  kReqOpen = 16,
  kReqBoardInfo = 17,
  kReqRegisterCallback = 18,
  kReqUnregisterCallback = 19,
  kReqReadEvents = 20,
  kReqAllocDma = 21,
  kReqFreeDma = 22,
  kReqClose = 25,
  kReqPostCommand = 26,
  kReqFlushCommand = 27,
  kReqReadRecord = 28,
  kReqChannelCommand = 29,
  kReqSystemTrigger = 30,
};

// Register indices of the mapped video chip.
constexpr std::uint32_t kRegInterruptMask = 65;
constexpr std::uint32_t kRegI2c = 68;
constexpr std::uint32_t kRegOutputEnable = 70;
constexpr std::uint32_t kRegIoData = 128;
constexpr std::uint32_t kRegisterCount = 1024;

// Event record kinds of request 28.
enum RecordKind : std::uint32_t { kRecVideoError = 0, kRecDmaError = 1, kRecGrabDone = 2, kRecAcknowledge = 3 };


}  // namespace lumarix::pcserver
