// The channel manager: one per process, owning the device transport, the
// surface table, the channel table and the ten signal handlers.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Polycap32.h"
#include "Sys.h"

namespace lumarix::polycap {

constexpr std::uint32_t Ioctl(std::uint32_t function) { return 0x222000u + 4u * (function - 0x800u); }
constexpr std::uint32_t kCreateAppSet = Ioctl(0x800), kTerminateAppSet = Ioctl(0x801), kRegisterEvent = Ioctl(0x802),
                        kGetEventData = Ioctl(0x803), kEventComplete = Ioctl(0x804), kRegisterSurface = Ioctl(0x805),
                        kUnregisterSurface = Ioctl(0x806), kTriggerEvent = Ioctl(0x807), kGetSystemBoard = Ioctl(0x808),
                        kAcquisition = Ioctl(0x814), kMaskSignal = Ioctl(0x815), kSystemInfoCmd = Ioctl(0x816),
                        kSetBoardParam = Ioctl(0x819), kGetBoardParam = Ioctl(0x81A);

constexpr std::uint32_t kChannelTag = 0x4A4D0000u, kSurfaceTag = 0x75D40000u;
// Untagging: the low 16 bits, or -4 for a value without the tag.
std::int32_t Untag(std::uint32_t handle, std::uint32_t tag);

// Time-out settings (defaults in milliseconds).
constexpr char kSettingSignalWait[] = "PolycapSignalWait";    // 1000
constexpr char kSettingHandlerLock[] = "PolycapHandlerLock";  // 15000
constexpr char kSettingThreadStart[] = "PolycapThreadStart";  // 5000
constexpr char kSettingThreadStop[] = "PolycapThreadStop";    // 5000
constexpr char kSettingCreateLock[] = "PolycapCreateLock";    // 15000

class EventHandler;
class Channel;

class Manager {
 public:
  Manager();
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The serialised device transport; false when the control fails.
  bool IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                 std::uint32_t* returned = nullptr);

  bool Initialize();
  bool Terminate();
  // Ends the signal threads (their handlers stay); no device control.
  void StopSignalThreads();

  std::int32_t SurfaceCreate(PolycapSurfaceInfo* info);
  std::int32_t SurfaceDelete(std::uint32_t number);
  bool SurfaceExists(std::uint32_t number);

  std::int32_t SignalWait(std::uint32_t signal);
  std::int32_t SignalMask(std::uint32_t signal, std::int32_t mask);
  std::int32_t SignalRegister(std::uint32_t signal, PolycapSignalCallback callback, void* context);
  std::int32_t SignalTrigger(const PolycapSignalInfo* info);

  std::int32_t SystemGetBoardInfo(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count, bool raw,
                                  bool extended);
  std::int32_t SystemSetBoardName(std::uint32_t board, const char* name);
  std::int32_t AcquisitionStart();
  std::int32_t AcquisitionStop();
  std::int32_t GetBoardParam(std::int32_t board, std::int32_t id, std::int32_t* value);
  std::int32_t SetBoardParam(std::int32_t board, std::int32_t id, std::int32_t value);

  // The channel table, read by the event threads under its lock. Channel
  // objects are shared: a lookup keeps its object alive after a delete.
  bool ChannelExists(std::uint32_t number);
  // Puts a channel object under a number without asking the device (tests
  // of the event threads).
  void AddChannel(std::uint32_t number);
  std::shared_ptr<Channel> FindChannel(std::uint32_t number);

  std::int32_t ChannelCreate(const char* name, const char* designator, std::uint32_t source);
  std::int32_t ChannelDelete(std::uint32_t number, bool wait);
  std::int32_t ChannelAddSurface(std::uint32_t number, std::uint32_t surface);
  std::int32_t ChannelSetParameterInt(std::uint32_t number, std::int32_t id, std::int32_t value);
  std::int32_t ChannelSetParameterFloat(std::uint32_t number, std::int32_t id, float value);
  std::int32_t ChannelSetParameterString(std::uint32_t number, std::int32_t id, const char* text);
  std::int32_t ChannelGetParameterInt(std::uint32_t number, std::int32_t id, std::int32_t* value);
  std::int32_t ChannelGetParameterFloat(std::uint32_t number, std::int32_t id, float* value);
  std::int32_t ChannelGetParameterString(std::uint32_t number, std::int32_t id, char* buffer, std::int32_t size);

  bool valid() const { return event_ != sys::kNullHandle; }

 private:
  struct SurfaceRecord {
    PolycapSurfaceInfo info;
    std::uint32_t token;
  };
  std::mutex tablesLock_;
  std::map<std::uint32_t, SurfaceRecord> surfaces_;
  std::map<std::uint32_t, std::shared_ptr<Channel>> channels_;
  std::recursive_mutex ioLock_;
  sys::Overlapped overlapped_;
  sys::HANDLE event_ = sys::kNullHandle;
  sys::HANDLE createMutex_ = sys::kNullHandle;
  std::array<std::shared_ptr<EventHandler>, SK_SIGNAL_COUNT> handlers_;
};

// What unloading the library does: the device handle is closed, and the
// signal threads of a manager still alive are ended first, so that no
// thread runs in an unloaded library. The manager itself stays.
void ProcessDetach();

// Process-wide state.
extern std::atomic<Manager*> g_manager;
extern sys::HANDLE g_device;
extern std::atomic<std::uint32_t> g_app;

}  // namespace lumarix::polycap
