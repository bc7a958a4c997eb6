// The driver server's commands as a client sends them through
// ServerClient::Command: their numbers, the least input and output lengths
// each needs, the layouts of the data area for each, the records of the
// signals, and the server program's exit codes. The signal numbers and
// the channel parameter ids are the interface library's (PolycapIds.h).
//
// Every command answers 0 on success, -1 for a malformed request (a length
// below the minimum, an index out of range, an unknown type), -2 when it
// cannot be done (no such object, not the caller's, refused) and -3 for an
// unknown command number.
#pragma once
#include <cstddef>
#include <cstdint>

#include "PolycapIds.h"

namespace lumarix::pcserver {

enum Command : std::uint32_t {
  kCmdAcquisition = 0,         // AcquisitionData: start or stop the caller's channels
  kCmdEventRegister = 1,       // EventRegisterData (ServerClient::SendEvent passes the event first)
  kCmdEventGetData = 2,        // SignalData in, EventRecord out: the oldest record, left queued
  kCmdEventComplete = 3,       // SignalData: removes the oldest record (signal 3 frees its surface)
  kCmdSignalMask = 4,          // SignalMaskData: only signal 3 (surface delivery) can be switched
  kCmdGetSystemBoard = 5,      // BoardList out
  kCmdSystemInfo = 6,          // SystemInfoData
  kCmdEventTrigger = 7,        // EventTriggerData: queues a record of the caller's own
  kCmdSurfaceRegister = 8,     // wrapped by ServerClient::RegisterSurface
  kCmdSurfaceUnregister = 9,   // wrapped by ServerClient::UnregisterSurface
  kCmdParameterGet = 10,       // ParameterData
  kCmdParameterSet = 11,       // ParameterData
  kCmdChannelCreate = 12,      // ChannelCreateData
  kCmdChannelDelete = 13,      // ChannelData
  kCmdChannelAddSurface = 14,  // ChannelSurfaceData
};
constexpr std::uint32_t kCommandCount = 15;

// The data area of the command block: what a command reads and writes.
constexpr std::uint32_t kDataBytes = 4120;

// Least input and output lengths of each command, in bytes; a command with
// less gives -1.
struct CommandLengths {
  std::uint32_t in, out;
};
inline constexpr CommandLengths kCommandLengths[kCommandCount] = {
    {4, 0},       {16, 0},  {28, 28},   {4, 0},   {8, 0},   {0, 1964}, {104, 104}, {24, 0},
    {4120, 4120}, {12, 12}, {276, 276}, {276, 0}, {16, 16}, {16, 0},   {8, 0},
};

// One record of a signal queue (command 2's output, and what command 7 and
// the server queue). The server's own records: signal 2 (kind 3), signal 3
// (kind 0) and signal 5 (kind 0, time word 1).
struct EventRecord {
  std::uint32_t w[7];  // signal, channel, surface slot, kind, flags, sequence, time word
};
// The time word of a record queued by command 7.
constexpr std::uint32_t kTriggerMarker = 0x12344321u;

// ---- data layouts, from the start of the data area ----

struct AcquisitionData {  // command 0
  std::uint32_t start;    // 1 start, 0 stop; anything else -1
};
struct EventRegisterData {  // command 1
  std::uint32_t handle;     // the handle the event was sent under
  std::uint32_t signal;     // 0-9
  std::uint32_t capacity;   // queue capacity
  std::uint32_t overflow;   // overflow mode
};
struct SignalData {  // commands 2 and 3
  std::uint32_t signal;
};
struct SignalMaskData {  // command 4
  std::uint32_t signal;  // must be SK_SIGNAL_SURFACE_AVAILABLE
  std::uint32_t enable;  // non-zero: filled surfaces are delivered on signal 3
};
// Command 5's output: the number of boards, then one record of
// kBoardInfoBytes per board from byte 4.
constexpr std::uint32_t kBoardInfoBytes = 196;
struct BoardList {
  std::uint32_t count;
  std::uint8_t records[16][kBoardInfoBytes];
};
// Command 6: a board's system information by sub-command.
enum SystemInfoRequest : std::uint32_t {
  kInfoSetName = 1,        // refused to clients (-2)
  kInfoFormatWord = 6,     // value = the EEPROM format word
  kInfoResetFormat = 7,    // refused to clients (-2)
  kInfoSetSerial = 8,      // refused to clients (-2)
  kInfoDeviceHandle = 10,  // never answered (-2)
};
struct SystemInfoData {
  std::uint32_t board;    // below 16
  std::uint32_t request;  // a SystemInfoRequest
  std::uint32_t value;
  char name[16];  // sub-command 1
  std::uint8_t reserved[104 - 28];
};
struct EventTriggerData {  // command 7
  std::uint32_t signal;    // 0-9
  std::uint32_t words[5];  // become the record's words 1-5
};
// Commands 10 and 11: the type says what is read or written.
enum ParameterType : std::uint32_t {
  kParamGetInt = 0,
  kParamSetInt = 1,
  kParamGetFloat = 2,
  kParamSetFloat = 3,
  kParamGetString = 4,
  kParamSetString = 5,
};
struct ParameterData {
  std::uint32_t channel;  // below 120, one of the caller's
  std::int32_t id;        // SK_PARAM_*
  std::uint32_t type;     // a ParameterType
  std::int32_t intValue;
  float floatValue;
  char text[256];
};
struct ChannelCreateData {  // command 12
  std::uint32_t board;      // below 10
  std::uint32_t source;
  std::uint32_t zero;     // out: 0
  std::uint32_t channel;  // out: the new channel's index (120 when none is free)
};
struct ChannelData {  // command 13
  std::uint32_t channel;
};
struct ChannelSurfaceData {  // command 14
  std::uint32_t channel;
  std::uint32_t surface;  // a slot of the caller's, below 512
};

static_assert(sizeof(EventRecord) == 28 && sizeof(BoardList) <= kDataBytes);
static_assert(sizeof(SystemInfoData) == 104 && offsetof(SystemInfoData, name) == 12);
static_assert(sizeof(ParameterData) == 276 && offsetof(ParameterData, floatValue) == 16 &&
              offsetof(ParameterData, text) == 20);
static_assert(sizeof(ChannelCreateData) == 16 && sizeof(EventTriggerData) == 24);

// Exit codes of the server program (as a process status, 256 + the code).
enum ExitCode : int {
  kExitNormal = 0,         // the last client left, or a close request (SIGTERM, SIGINT, SIGHUP)
  kExitSignals = -1,       // the close requests could not be routed
  kExitCloseChannel = -2,  // nor received
  kExitConnections = -3,   // the connection server did not start (socket not usable)
  kExitCloseEvent = -4,
  kExitConnectionAlloc = -5,
  kExitManagerAlloc = -6,
  kExitAlreadyRunning = -7,  // another server serves this socket
  kExitServerMutex = -9,
};

}  // namespace lumarix::pcserver
