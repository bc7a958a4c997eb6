// The exported calls: each checks that the system is initialised, then
// forwards to the channel manager.
#include <memory>

#include "Polycap32.h"
#include "frame/Manager.h"

using namespace lumarix;
using namespace lumarix::polycap;

namespace {

// Starts the service when it is not running (failures are silent: the
// device open decides), opens the device and builds the manager.
std::unique_ptr<Manager> Connect() {
  std::uint32_t state = 0;
  // A failed query counts like a stopped service: both lead to a start attempt. In any other
  // reported state the service is left alone.
  if (!sys::QueryServiceStatus("POLYCAP", &state) || state == sys::SERVICE_STOPPED) sys::StartService("POLYCAP");
  const sys::HANDLE device = sys::CreateFileA("\\\\.\\Polycap");
  if (device == sys::kNullHandle) return nullptr;
  // The handle goes into the global because Manager::IoControl reads g_device and keeps no handle
  // of its own.
  g_device = device;
  auto m = std::make_unique<Manager>();
  // valid() tells whether the constructor got its event. IoControl needs that event to wait for a
  // pending request, so without it the device is closed again and the caller sees the same null as
  // after a failed open.
  if (!m->valid()) {
    sys::CloseHandle(g_device);
    g_device = sys::kNullHandle;
    return nullptr;
  }
  return m;
}

// Resetting the global makes a second call harmless: after PolycapSystemTerminate, the detach at
// unload finds the null handle and closes nothing twice.
void CloseDevice() {
  if (g_device != sys::kNullHandle) sys::CloseHandle(g_device);
  g_device = sys::kNullHandle;
}

// Runs when the library is unloaded or the process ends.
__attribute__((destructor)) void Detach() { ProcessDetach(); }
// Untagged numbers for the manager: a value without its tag becomes -4,
// which every channel operation refuses as a number out of range.
std::uint32_t ChannelNumber(std::uint32_t handle) { return static_cast<std::uint32_t>(Untag(handle, kChannelTag)); }
// For example 0x75D40003 gives 3, while the channel handle 0x4A4D0003 gives 0xFFFFFFFC, the
// unsigned form of -4.
std::uint32_t SurfaceNumber(std::uint32_t handle) { return static_cast<std::uint32_t>(Untag(handle, kSurfaceTag)); }

}  // namespace

// The threads are ended before the handle is closed, so none of them is left to use it. After a
// normal terminate g_manager is already null and both steps do nothing.
void lumarix::polycap::ProcessDetach() {
  if (Manager* m = g_manager.load()) m->StopSignalThreads();
  CloseDevice();
}

extern "C" {

// The manager is published in g_manager only after Initialize succeeds, so the other calls never
// find one that is half set up. A call while a manager exists leaves that manager untouched.
std::int32_t PolycapSystemInitialize() {
  if (g_manager.load()) return SK_ERROR_DEVICE_NOT_FOUND;
  std::unique_ptr<Manager> m = Connect();
  if (!m) return SK_ERROR_SYSTEM;
  if (m->Initialize()) {
    g_manager = m.release();
    return 0;
  }
  // The manager goes before the device handle, the same order as in PolycapSystemTerminate,
  // because its destructor may still send controls through g_device.
  m.reset();
  CloseDevice();
  return SK_ERROR_CHANNEL;
}

std::int32_t PolycapSystemTerminate() {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  m->Terminate();
  // The pointer is cleared after the signal threads have ended and before the object is destroyed,
  // so calls that start from here on report that there is no manager.
  g_manager = nullptr;
  delete m;  // unregisters the remaining surfaces before the device closes
  CloseDevice();
  return 0;
}

std::int32_t PolycapSurfaceCreate(PolycapSurfaceInfo* info) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  if (!info) return SK_ERROR_INVALID_PARAMETER;
  const std::int32_t n = m->SurfaceCreate(info);
  // The tag's top bit is clear, so a handle stays positive and cannot be taken for an error code:
  // number 3 becomes 0x75D40003. Numbers have to fit in 16 bits, since Untag keeps only those.
  return n < 0 ? n : static_cast<std::int32_t>(kSurfaceTag | static_cast<std::uint32_t>(n));
}

// Unlike the channel calls, this one returns the untagging error itself and does not pass a number
// out of range to the manager.
std::int32_t PolycapSurfaceDelete(std::uint32_t surface) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  const std::int32_t n = Untag(surface, kSurfaceTag);
  if (n < 0) return n;
  return m->SurfaceDelete(static_cast<std::uint32_t>(n));
}

// A negative signal turns into a very large unsigned number, which the manager's upper range check
// then refuses, so no separate check for negatives is needed.
std::int32_t PolycapSignalMask(std::int32_t signal, std::int32_t mask) {
  Manager* m = g_manager.load();
  return m ? m->SignalMask(static_cast<std::uint32_t>(signal), mask) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapSignalRegister(std::int32_t signal, PolycapSignalCallback callback, void* context) {
  Manager* m = g_manager.load();
  return m ? m->SignalRegister(static_cast<std::uint32_t>(signal), callback, context) : SK_ERROR_DEVICE_NOT_FOUND;
}

// Goes through the register call with a null callback, so the initialisation and range checks are
// shared.
std::int32_t PolycapSignalUnregister(std::int32_t signal) { return PolycapSignalRegister(signal, nullptr, nullptr); }

std::int32_t PolycapSignalWait(std::int32_t signal) {
  Manager* m = g_manager.load();
  return m ? m->SignalWait(static_cast<std::uint32_t>(signal)) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapSignalTrigger(const PolycapSignalInfo* info) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  if (!info) return SK_ERROR_INVALID_PARAMETER;
  return m->SignalTrigger(info);
}

// capacity counts boards, not words: the buffer needs kPolycapBoardInfoWords words for each board
// it is to receive.
std::int32_t PolycapSystemGetBoardInfo(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  if (!buffer || !count) return SK_ERROR_INVALID_PARAMETER;
  return m->SystemGetBoardInfo(buffer, capacity, count, false, false);
}

// Same as above, but with the longer record of kPolycapBoardInfoExWords words per board. A buffer
// sized for the short record is too small here.
std::int32_t PolycapSystemGetBoardInfoEx(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  if (!buffer || !count) return SK_ERROR_INVALID_PARAMETER;
  return m->SystemGetBoardInfo(buffer, capacity, count, false, true);
}

std::int32_t PolycapSystemSetBoardName(std::uint32_t board, const char* name) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  // Ten is also the number of entries in the device's board table. The null check has to happen
  // here, because SystemSetBoardName reads the name without testing it.
  if (board >= 10 || !name) return SK_ERROR_INVALID_PARAMETER;
  return m->SystemSetBoardName(board, name);
}

std::int32_t PolycapChannelSave(std::uint32_t) {
  return g_manager.load() ? SK_ERROR_NOT_IMPLEMENTED : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapSystemAcquisitionStart() {
  Manager* m = g_manager.load();
  return m ? m->AcquisitionStart() : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapSystemAcquisitionStop() {
  Manager* m = g_manager.load();
  return m ? m->AcquisitionStop() : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapSystemGetBoardParam(std::int32_t board, std::int32_t id, std::int32_t* value) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  if (!value) return SK_ERROR_INVALID_PARAMETER;
  return m->GetBoardParam(board, id, value);
}

std::int32_t PolycapSystemSetBoardParam(std::int32_t board, std::int32_t id, std::int32_t value) {
  Manager* m = g_manager.load();
  return m ? m->SetBoardParam(board, id, value) : SK_ERROR_DEVICE_NOT_FOUND;
}

// Resetting is a parameter write of 1, so errors come from the same path as
// PolycapSystemSetBoardParam.
std::int32_t PolycapSystemResetWatchdogTimer(std::int32_t board) {
  return PolycapSystemSetBoardParam(board, SK_BOARD_PARAM_WatchDog, 1);
}

// Only the low byte is sent: 0x141 goes out as 0x41, and -1 as 0xFF.
std::int32_t PolycapSystemPutChar(std::int32_t board, std::int32_t character) {
  return PolycapSystemSetBoardParam(board, SK_BOARD_PARAM_SerialChar, character & 0xFF);
}

// The output is written only on success. When no character is waiting, GetBoardParam reports
// SK_ERROR_NO_DATA, and that code is passed on with the caller's byte unchanged.
std::int32_t PolycapSystemGetChar(std::int32_t board, std::uint8_t* character) {
  // A missing manager takes precedence over a null pointer, as in the other calls.
  if (!character) return g_manager.load() ? SK_ERROR_INVALID_PARAMETER : SK_ERROR_DEVICE_NOT_FOUND;
  std::int32_t v = 0;
  const std::int32_t r = PolycapSystemGetBoardParam(board, SK_BOARD_PARAM_SerialChar, &v);
  if (r == 0) *character = static_cast<std::uint8_t>(v & 0xFF);
  return r;
}

// Negative results are error codes and pass through untagged; a channel number gets the channel
// tag, so number 0 becomes 0x4A4D0000.
std::int32_t PolycapChannelCreate(const char* name, const char* designator, std::int32_t source) {
  Manager* m = g_manager.load();
  if (!m) return SK_ERROR_DEVICE_NOT_FOUND;
  const std::int32_t n = m->ChannelCreate(name, designator, static_cast<std::uint32_t>(source));
  return n < 0 ? n : static_cast<std::int32_t>(kChannelTag | static_cast<std::uint32_t>(n));
}

std::int32_t PolycapChannelDelete(std::uint32_t channel) {
  Manager* m = g_manager.load();
  return m ? m->ChannelDelete(ChannelNumber(channel), true) : SK_ERROR_DEVICE_NOT_FOUND;
}

// Differs from PolycapChannelDelete only in the wait flag given to the manager.
std::int32_t PolycapChannelNonBlockingDelete(std::uint32_t channel) {
  Manager* m = g_manager.load();
  return m ? m->ChannelDelete(ChannelNumber(channel), false) : SK_ERROR_DEVICE_NOT_FOUND;
}

// Because the two tags differ, swapped arguments are noticed: both numbers then become 0xFFFFFFFC
// instead of naming some other channel and surface.
std::int32_t PolycapChannelAddSurface(std::uint32_t channel, std::uint32_t surface) {
  Manager* m = g_manager.load();
  return m ? m->ChannelAddSurface(ChannelNumber(channel), SurfaceNumber(surface)) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapChannelSetParameterInt(std::uint32_t channel, std::int32_t id, std::int32_t value) {
  Manager* m = g_manager.load();
  return m ? m->ChannelSetParameterInt(ChannelNumber(channel), id, value) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapChannelSetParameterFloat(std::uint32_t channel, std::int32_t id, float value) {
  Manager* m = g_manager.load();
  return m ? m->ChannelSetParameterFloat(ChannelNumber(channel), id, value) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapChannelSetParameterString(std::uint32_t channel, std::int32_t id, const char* text) {
  Manager* m = g_manager.load();
  return m ? m->ChannelSetParameterString(ChannelNumber(channel), id, text) : SK_ERROR_DEVICE_NOT_FOUND;
}

// The pointer is not checked here, unlike in PolycapSystemGetBoardParam; it is passed as it is to
// the manager, which has to handle null.
std::int32_t PolycapChannelGetParameterInt(std::uint32_t channel, std::int32_t id, std::int32_t* value) {
  Manager* m = g_manager.load();
  return m ? m->ChannelGetParameterInt(ChannelNumber(channel), id, value) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapChannelGetParameterFloat(std::uint32_t channel, std::int32_t id, float* value) {
  Manager* m = g_manager.load();
  return m ? m->ChannelGetParameterFloat(ChannelNumber(channel), id, value) : SK_ERROR_DEVICE_NOT_FOUND;
}

std::int32_t PolycapChannelGetParameterString(std::uint32_t channel, std::int32_t id, char* buffer, std::int32_t size) {
  Manager* m = g_manager.load();
  return m ? m->ChannelGetParameterString(ChannelNumber(channel), id, buffer, size) : SK_ERROR_DEVICE_NOT_FOUND;
}

}  // extern "C"
