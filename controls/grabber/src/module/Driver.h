// The run-time binding of the driver library, shared by every object of
// the module, and the process-wide channel table the driver's call-backs
// read.
#pragma once
#include <atomic>
#include <cstdint>

#include "Com.h"
#include "Polycap32.h"

namespace lumarix::grabber {

// The bound exports, valid while the library is loaded.
struct PolycapApi {
  decltype(&PolycapChannelAddSurface) ChannelAddSurface;
  decltype(&PolycapChannelCreate) ChannelCreate;
  decltype(&PolycapChannelDelete) ChannelDelete;
  decltype(&PolycapChannelNonBlockingDelete) ChannelNonBlockingDelete;  // optional
  decltype(&PolycapChannelGetParameterString) ChannelGetParameterString;
  decltype(&PolycapChannelGetParameterFloat) ChannelGetParameterFloat;
  decltype(&PolycapChannelGetParameterInt) ChannelGetParameterInt;
  decltype(&PolycapChannelSave) ChannelSave;
  decltype(&PolycapChannelSetParameterString) ChannelSetParameterString;
  decltype(&PolycapChannelSetParameterFloat) ChannelSetParameterFloat;
  decltype(&PolycapChannelSetParameterInt) ChannelSetParameterInt;
  decltype(&PolycapSignalMask) SignalMask;
  decltype(&PolycapSignalRegister) SignalRegister;
  decltype(&PolycapSignalTrigger) SignalTrigger;
  decltype(&PolycapSignalUnregister) SignalUnregister;
  decltype(&PolycapSignalWait) SignalWait;
  decltype(&PolycapSurfaceCreate) SurfaceCreate;
  decltype(&PolycapSurfaceDelete) SurfaceDelete;
  decltype(&PolycapSystemAcquisitionStart) SystemAcquisitionStart;
  decltype(&PolycapSystemAcquisitionStop) SystemAcquisitionStop;
  decltype(&PolycapSystemGetBoardInfo) SystemGetBoardInfo;
  decltype(&PolycapSystemInitialize) SystemInitialize;
  decltype(&PolycapSystemSetBoardName) SystemSetBoardName;
  decltype(&PolycapSystemTerminate) SystemTerminate;
  decltype(&PolycapSystemGetBoardInfoEx) SystemGetBoardInfoEx;
  decltype(&PolycapSystemGetBoardParam) SystemGetBoardParam;
  decltype(&PolycapSystemSetBoardParam) SystemSetBoardParam;
};

constexpr com::HRESULT kBindLoadFailed = com::Hr(0x80030002);
constexpr com::HRESULT kBindFailed = com::Hr(0x80029C4A);

// Binds (loads, initialises, registers the three call-backs, starts) on the
// first call; every call counts. Failures show the module's box.
com::HRESULT BindPolycapDriver();
// Balances one bind; the last one terminates and unloads the driver.
bool UnbindPolycapDriver();
bool DriverBound();
const PolycapApi& Driver();
std::int32_t BindCount();

// The channel table: 512 entries of {channel, worker handle, event flags}.
constexpr int kChannelEntries = 512;
enum : std::uint32_t { kFlagError = 2, kFlagSurfaceState = 4, kFlagSurfaceAvailable = 8 };
struct ChannelEntry {
  std::atomic<std::uint32_t> channel{0};
  std::atomic<std::uint32_t> worker{0};
  std::atomic<std::uint32_t> flags{0};
};
ChannelEntry& ChannelAt(int index);
int FindChannel(std::uint32_t channel);  // kChannelEntries when absent
void ClearChannelTable();
// Clears the entry of a channel (before the channel is deleted, so that a
// late driver call-back finds none).
void ReleaseChannelEntry(std::uint32_t channel);

}  // namespace lumarix::grabber
