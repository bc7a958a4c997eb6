/*
 * Keeps one loaded copy of the driver for the whole process and routes its signals to the objects
 * that own the channels. BindPolycapDriver fills a table of function pointers, initialises the
 * driver, registers the call-backs and starts acquisition; callers then reach the exports through
 * Driver(). A bind needs one matching UnbindPolycapDriver, even when it failed. Signals arrive on
 * driver threads, where Relay turns the channel number into a table entry and posts the record to
 * the worker named there. The table is therefore made of atomics, and an entry has to be released
 * before its channel is deleted.
 */
#include "module/Driver.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "MessageBox.h"
#include "Sys.h"
#include "YQuentaACL.h"
#include "callback/Worker.h"

namespace lumarix::grabber {

using namespace lumarix::com;

namespace {
sys::HMODULE g_module = nullptr;
// Failed binds count too, because an object whose bind failed still unbinds when it is destroyed.
std::int32_t g_count = 0;
PolycapApi g_api{};
std::mutex g_pathLock;
std::string g_path;

constexpr const char* kLoadText =
    "Fatal Error : Cannot load Polycap for Quenta driver.\nCheck if the drivers were properly installed.";
constexpr const char* kConnectText =
    "Fatal Error : Cannot connect to Polycap for Quenta driver.\nYou probably use an older or obsolete version of the "
    "drivers.\nInstall the latest version of the drivers.";
// The number in the text tells the registrations apart: (1) is signal 3, (2) is signal 5 or 2.
// This text without a number covers SystemInitialize, SignalMask and SystemAcquisitionStart.
constexpr const char* kInitText =
    "Fatal Error : Cannot initialize Polycap for Quenta driver.\nPolycap system initialization failed.";
constexpr const char* kInit1Text =
    "Fatal Error : Cannot initialize Polycap for Quenta driver.\nPolycap system initialization failed (1).";
constexpr const char* kInit2Text =
    "Fatal Error : Cannot initialize Polycap for Quenta driver.\nPolycap system initialization failed (2).";

// Boxes from this in-process module go through the platform's message-box
// layer, which a headless host answers without blocking.
void Fatal(const char* text) { platform::ShowMessage("Error", text, platform::kMbOk); }

// The three driver call-backs: find the channel's entry, check its flag for
// the signal and hand the record to the owner's worker (which blocks this
// driver thread until the client has handled it, or the time-out passes).
void Relay(const PolycapSignalInfo* info, std::uint32_t flag, RecordKind kind) {
  if (!info) return;
  const int i = FindChannel(info->channel);
  if (i == kChannelEntries) return;
  ChannelEntry& e = ChannelAt(i);
  const std::uint32_t workerHandle = e.worker.load();
  // A record for channel 0 would match a cleared entry, whose channel is also 0; its worker of 0
  // ends the relay here.
  if (!workerHandle || !(e.flags.load() & flag)) return;
  // The local pointer holds the worker for the whole of Post, even if the entry is cleared
  // meanwhile.
  if (auto worker = ResolveWorker(workerHandle)) worker->Post(kind, info);
}
void OnSurfaceAvailable(void*, const PolycapSignalInfo* info) {
  Relay(info, kFlagSurfaceAvailable, RecordKind::SurfaceAvailable);
}
void OnError(void*, const PolycapSignalInfo* info) { Relay(info, kFlagError, RecordKind::Error); }
void OnSurfaceState(void*, const PolycapSignalInfo* info) { Relay(info, kFlagSurfaceState, RecordKind::SurfaceState); }

template <class F>
bool Bind(F& slot, const char* name) {
  // The names carry the stdcall decoration, whose number is the size of the arguments in bytes:
  // SignalRegister takes three of four bytes, hence @12. A changed signature needs a changed name.
  slot = reinterpret_cast<F>(sys::GetProcAddress(g_module, name));
  return slot != nullptr;
}

bool BindAll() {
  PolycapApi& a = g_api;
  // Bind stands before "&& ok" so that a miss does not short-circuit the later look-ups. The
  // optional export leaves ok alone, so its slot may be null after a successful bind and has to be
  // tested before use.
  bool ok = Bind(a.ChannelAddSurface, "_PolycapChannelAddSurface@8");
  ok = Bind(a.ChannelCreate, "_PolycapChannelCreate@12") && ok;
  ok = Bind(a.ChannelDelete, "_PolycapChannelDelete@4") && ok;
  Bind(a.ChannelNonBlockingDelete, "_PolycapChannelNonBlockingDelete@4");  // optional
  ok = Bind(a.ChannelGetParameterString, "_PolycapChannelGetParameterString@16") && ok;
  ok = Bind(a.ChannelGetParameterFloat, "_PolycapChannelGetParameterFloat@12") && ok;
  ok = Bind(a.ChannelGetParameterInt, "_PolycapChannelGetParameterInt@12") && ok;
  ok = Bind(a.ChannelSave, "_PolycapChannelSave@4") && ok;
  ok = Bind(a.ChannelSetParameterString, "_PolycapChannelSetParameterString@12") && ok;
  ok = Bind(a.ChannelSetParameterFloat, "_PolycapChannelSetParameterFloat@12") && ok;
  ok = Bind(a.ChannelSetParameterInt, "_PolycapChannelSetParameterInt@12") && ok;
  ok = Bind(a.SignalMask, "_PolycapSignalMask@8") && ok;
  ok = Bind(a.SignalRegister, "_PolycapSignalRegister@12") && ok;
  ok = Bind(a.SignalTrigger, "_PolycapSignalTrigger@4") && ok;
  ok = Bind(a.SignalUnregister, "_PolycapSignalUnregister@4") && ok;
  ok = Bind(a.SignalWait, "_PolycapSignalWait@4") && ok;
  ok = Bind(a.SurfaceCreate, "_PolycapSurfaceCreate@4") && ok;
  ok = Bind(a.SurfaceDelete, "_PolycapSurfaceDelete@4") && ok;
  ok = Bind(a.SystemAcquisitionStart, "_PolycapSystemAcquisitionStart@0") && ok;
  ok = Bind(a.SystemAcquisitionStop, "_PolycapSystemAcquisitionStop@0") && ok;
  ok = Bind(a.SystemGetBoardInfo, "_PolycapSystemGetBoardInfo@12") && ok;
  ok = Bind(a.SystemInitialize, "_PolycapSystemInitialize@0") && ok;
  ok = Bind(a.SystemSetBoardName, "_PolycapSystemSetBoardName@8") && ok;
  ok = Bind(a.SystemTerminate, "_PolycapSystemTerminate@0") && ok;
  ok = Bind(a.SystemGetBoardInfoEx, "_PolycapSystemGetBoardInfoEx@12") && ok;
  ok = Bind(a.SystemGetBoardParam, "_PolycapSystemGetBoardParam@12") && ok;
  ok = Bind(a.SystemSetBoardParam, "_PolycapSystemSetBoardParam@12") && ok;
  return ok;
}

// Backs out of a half-done bind. `terminate` may be true only once SystemInitialize has succeeded;
// before that the pointer itself may be null. The call has to come before FreeLibrary, and the
// table is emptied so that no pointer into the unloaded library remains.
HRESULT Unload(bool terminate, const char* text) {
  if (terminate) g_api.SystemTerminate();
  sys::FreeLibrary(g_module);
  g_module = nullptr;
  g_api = PolycapApi{};
  Fatal(text);
  return kBindFailed;
}

ChannelEntry g_channels[kChannelEntries];
}  // namespace

void SetDriverLibraryPath(const std::string& path) {
  std::lock_guard g(g_pathLock);
  g_path = path;
}

// The path set by the program wins, then a non-empty environment variable, then the default name.
// It is read only when the library is loaded, so a change made while the driver is bound waits for
// the next load.
std::string DriverLibraryPath() {
  std::lock_guard g(g_pathLock);
  if (!g_path.empty()) return g_path;
  const char* env = std::getenv("LUMARIX_POLYCAP_LIBRARY");
  return env && *env ? env : "libpolycap32.so";
}

HRESULT BindPolycapDriver() {
  ++g_count;
  if (g_module) return S_OK;
  g_module = sys::LoadLibrary(DriverLibraryPath().c_str());
  if (!g_module) {
    Fatal(kLoadText);
    return kBindLoadFailed;
  }
  if (!BindAll()) return Unload(false, kConnectText);
  if (g_api.SystemInitialize() < 0) return Unload(false, kInitText);
  // The call-backs are registered before acquisition starts, so the first signal already has a
  // receiver.
  if (g_api.SignalRegister(3, &OnSurfaceAvailable, nullptr) != 0) return Unload(true, kInit1Text);
  if (g_api.SignalRegister(5, &OnError, nullptr) != 0 || g_api.SignalRegister(2, &OnSurfaceState, nullptr) != 0)
    return Unload(true, kInit2Text);
  if (g_api.SignalMask(3, 1) != 0 || g_api.SystemAcquisitionStart() != 0) return Unload(true, kInitText);
  return S_OK;
}

bool UnbindPolycapDriver() {
  const std::int32_t was = g_count;
  if (g_count > 0) --g_count;
  // With two binds, the first unbind sees 2 and only lowers the count; the second sees 1 and
  // unloads. After a failed bind g_module is null, so only the count changes.
  if ((was == 1 || was == 0) && g_module) {
    g_api.SystemTerminate();
    sys::FreeLibrary(g_module);
    g_module = nullptr;
    g_api = PolycapApi{};
  }
  return true;
}

bool DriverBound() { return g_module != nullptr; }
// The reference stays valid after an unload, but its pointers are then null.
const PolycapApi& Driver() { return g_api; }
std::int32_t BindCount() { return g_count; }

// The index is not checked: it must be below 512, so a FindChannel result has to be compared with
// kChannelEntries first.
ChannelEntry& ChannelAt(int index) { return g_channels[index]; }

// Searching for channel 0 finds the first free entry, since cleared entries hold 0; a full table
// gives 512.
int FindChannel(std::uint32_t channel) {
  for (int i = 0; i < kChannelEntries; ++i)
    if (g_channels[i].channel.load() == channel) return i;
  return kChannelEntries;
}

namespace {
void Clear(ChannelEntry& e) {
  e.channel = 0;  // first: a driver thread no longer matches it
  e.worker = 0;
  e.flags = 0;
}
}  // namespace

void ClearChannelTable() {
  for (auto& e : g_channels) Clear(e);
}

void ReleaseChannelEntry(std::uint32_t channel) {
  const int i = FindChannel(channel);
  if (i != kChannelEntries) Clear(g_channels[i]);
}

}  // namespace lumarix::grabber
