// The acquisition driver's interface library: surfaces, signals, boards and
// channels of the frame-grabber boards, reached through the device
// "\\.\Polycap". Every call returns 0 (or a non-negative handle) on success
// and a negative code on failure.
#pragma once
#include <cstdint>

#include "PolycapIds.h"  // channel and board parameter ids, signal numbers

extern "C" {

enum {
  SK_ERROR_DEVICE_NOT_FOUND = -1,
  SK_ERROR_INVALID_PARAMETER = -2,
  SK_ERROR_TIMEOUT = -3,
  SK_ERROR_INVALID_HANDLE = -4,
  SK_ERROR_SURFACE = -5,
  SK_ERROR_CHANNEL = -6,
  SK_ERROR_SYSTEM = -7,
  SK_ERROR_UNSUCCESSFUL = -8,
  SK_ERROR_NO_DATA = -9,
  SK_ERROR_INVALID_PARAMETER_VALUE = -10,
  SK_ERROR_NOT_IMPLEMENTED = -100,
};

// A surface description. The buffer address is pointer-sized; recordSize
// is at least 24 and kind is 1. callerBuffer is written by the library.
struct PolycapSurfaceInfo {
  std::uint32_t recordSize;
  std::uint32_t kind;
  std::uintptr_t address;
  std::uint32_t size;
  std::uint32_t pitch;
  std::uint32_t callerBuffer;
};

// A signal record: tagged channel and surface handles.
struct PolycapSignalInfo {
  std::int32_t signal;
  std::uint32_t channel;
  std::uint32_t surface;
  std::uint32_t reserved;
  std::uint32_t flags;
  std::uint32_t sequence;
  std::uint32_t time;
};

// Call-backs run on the signal's own thread; the context is pointer-sized.
typedef void (*PolycapSignalCallback)(void* context, const PolycapSignalInfo* info);

constexpr int kPolycapBoardInfoWords = 69;
constexpr int kPolycapBoardInfoExWords = 72;

std::int32_t PolycapSystemInitialize();
std::int32_t PolycapSystemTerminate();
std::int32_t PolycapSurfaceCreate(PolycapSurfaceInfo* info);
std::int32_t PolycapSurfaceDelete(std::uint32_t surface);
std::int32_t PolycapSignalMask(std::int32_t signal, std::int32_t mask);
std::int32_t PolycapSignalRegister(std::int32_t signal, PolycapSignalCallback callback, void* context);
std::int32_t PolycapSignalUnregister(std::int32_t signal);
std::int32_t PolycapSignalWait(std::int32_t signal);
std::int32_t PolycapSignalTrigger(const PolycapSignalInfo* info);
std::int32_t PolycapSystemGetBoardInfo(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count);
std::int32_t PolycapSystemGetBoardInfoEx(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count);
std::int32_t PolycapSystemSetBoardName(std::uint32_t board, const char* name);
std::int32_t PolycapChannelSave(std::uint32_t channel);
std::int32_t PolycapSystemAcquisitionStart();
std::int32_t PolycapSystemAcquisitionStop();
std::int32_t PolycapSystemGetBoardParam(std::int32_t board, std::int32_t id, std::int32_t* value);
std::int32_t PolycapSystemSetBoardParam(std::int32_t board, std::int32_t id, std::int32_t value);
std::int32_t PolycapSystemResetWatchdogTimer(std::int32_t board);
std::int32_t PolycapSystemPutChar(std::int32_t board, std::int32_t character);
std::int32_t PolycapSystemGetChar(std::int32_t board, std::uint8_t* character);

// Channels. A designator names the board: "#n" (position in the board
// table), "%n" (location number), "&name" (board name, any letter case) or
// "@MODEL_n" (model token and board number).
std::int32_t PolycapChannelCreate(const char* name, const char* designator, std::int32_t source);
std::int32_t PolycapChannelDelete(std::uint32_t channel);
std::int32_t PolycapChannelNonBlockingDelete(std::uint32_t channel);
std::int32_t PolycapChannelAddSurface(std::uint32_t channel, std::uint32_t surface);
std::int32_t PolycapChannelSetParameterInt(std::uint32_t channel, std::int32_t id, std::int32_t value);
std::int32_t PolycapChannelSetParameterFloat(std::uint32_t channel, std::int32_t id, float value);
std::int32_t PolycapChannelSetParameterString(std::uint32_t channel, std::int32_t id, const char* text);
std::int32_t PolycapChannelGetParameterInt(std::uint32_t channel, std::int32_t id, std::int32_t* value);
std::int32_t PolycapChannelGetParameterFloat(std::uint32_t channel, std::int32_t id, float* value);
// Writes at most `size` characters and no terminating zero.
std::int32_t PolycapChannelGetParameterString(std::uint32_t channel, std::int32_t id, char* buffer, std::int32_t size);

}  // extern "C"
