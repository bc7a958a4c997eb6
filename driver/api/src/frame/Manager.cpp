/*
 * Turns calls on surfaces, signals, boards and acquisition into device controls, packed as small
 * records that begin with the application set's id in g_app. Initialize has to run first: it
 * obtains that id and starts one handler per signal, and Terminate undoes both. IoControl sends
 * the records one at a time under ioLock_ and waits for those the device leaves pending. The
 * surface and channel tables share tablesLock_, which is not held here while a control runs, so a
 * slow device does not block lookups.
 */
#include "frame/Manager.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "channel/Channel.h"
#include "frame/EventHandler.h"

namespace lumarix::polycap {

std::atomic<Manager*> g_manager{nullptr};
sys::HANDLE g_device = sys::kNullHandle;
// 0xFFFFFFFF means that no application set has been created; Initialize puts this value back
// before it asks the device for an id.
std::atomic<std::uint32_t> g_app{0xFFFFFFFFu};

// A successful result lies between 0 and 65535, so a negative one can only be the error:
// 0x4A4D0005 with the channel tag gives 5.
std::int32_t Untag(std::uint32_t handle, std::uint32_t tag) {
  if ((handle & 0xFFFF0000u) != tag) return SK_ERROR_INVALID_HANDLE;
  return static_cast<std::int32_t>(handle & 0xFFFF);
}

// One event and one overlapped record serve all requests, which works only because ioLock_ lets a
// single request run at a time.
Manager::Manager() {
  event_ = sys::CreateEvent(true, true);
  overlapped_.hEvent = event_;
  createMutex_ = sys::CreateMutex(false);
}

// The numbers are copied first because SurfaceDelete takes tablesLock_ itself and erases from the
// map. Calling it inside the loop would lock a non-recursive mutex twice and invalidate the
// iterator.
Manager::~Manager() {
  std::vector<std::uint32_t> numbers;
  {
    std::lock_guard lock(tablesLock_);
    for (auto& [n, r] : surfaces_) numbers.push_back(n);
  }
  for (std::uint32_t n : numbers) SurfaceDelete(n);
  if (createMutex_) sys::CloseHandle(createMutex_);
  if (event_) sys::CloseHandle(event_);
}

bool Manager::IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                        std::uint32_t* returned) {
  std::lock_guard lock(ioLock_);
  std::uint32_t n = 0;
  bool ok = sys::DeviceIoControl(g_device, code, in, inSize, out, outSize, &n, &overlapped_);
  // Pending is not a failure: the request is under way, so wait for its event and then fetch the
  // real result and byte count. Any other error ends the request at once. The lock is kept
  // throughout, since the next request would reuse the same overlapped record.
  if (!ok && sys::GetLastError() == sys::ERROR_IO_PENDING) {
    sys::WaitForSingleObject(event_, sys::INFINITE);
    ok = sys::GetOverlappedResult(g_device, &overlapped_, &n, false);
  }
  if (returned) *returned = n;
  return ok;
}

bool Manager::Initialize() {
  g_app = 0xFFFFFFFFu;
  std::uint32_t app = 0xFFFFFFFFu;
  if (!IoControl(kCreateAppSet, nullptr, 0, &app, sizeof app)) return false;
  g_app = app;
  for (std::uint32_t s = 0; s < SK_SIGNAL_COUNT; ++s) {
    auto h = std::make_shared<EventHandler>(*this, s);
    // This handler is not in handlers_ yet, so Terminate would miss it and it is stopped by hand.
    // If signal 4 fails, Terminate then stops 0 to 3 and ends the application set.
    if (!h->Initialize()) {
      h->Stop();
      Terminate();
      return false;
    }
    handlers_[s] = std::move(h);
  }
  return true;
}

void Manager::StopSignalThreads() {
  for (auto& h : handlers_)
    if (h) h->Stop();
}

// The application set is ended last, because stopping the acquisition still needs its id. A failed
// acquisition stop is ignored, and the handlers are gone even when false is returned.
bool Manager::Terminate() {
  AcquisitionStop();
  for (auto& h : handlers_) {
    if (!h) continue;
    h->Stop();
    h.reset();
    sys::Sleep(0);
  }
  const std::uint32_t app = g_app.load();
  if (!IoControl(kTerminateAppSet, &app, sizeof app, nullptr, 0)) {
    std::fputs("Could'nt temrinate the application set\n", stderr);
    return false;
  }
  return true;
}

// ---- surfaces ----

std::int32_t Manager::SurfaceCreate(PolycapSurfaceInfo* info) {
  // The caller's record is also an output: callerBuffer is overwritten, and address is filled in
  // when it came in as 0.
  if (info->recordSize < 24 || info->kind != 1) return SK_ERROR_INVALID_PARAMETER;
  // 1 means that the caller owns the memory, 0 that it was mapped here. SurfaceDelete relies on
  // this to decide whether to unmap.
  info->callerBuffer = 1;
  void* allocated = nullptr;
  if (info->address == 0) {
    if (info->size == 0) return SK_ERROR_SURFACE;
    void* p = mmap(nullptr, info->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return SK_ERROR_SURFACE;
    allocated = p;
    info->address = reinterpret_cast<std::uintptr_t>(p);
    info->callerBuffer = 0;
  }
  auto release = [&] {
    if (allocated) munmap(allocated, info->size);
  };
  // The device sees a transport token bounded by the buffer's size, not the
  // address itself.
  const std::uint32_t token = sys::RegisterBuffer(reinterpret_cast<void*>(info->address), info->size);
  if (!token) {
    release();
    return SK_ERROR_SURFACE;
  }
  // The last word comes back as the surface number. It is preset to -1, so a control that succeeds
  // without giving a number still ends in the failure branch below.
  std::uint32_t rec[6] = {g_app.load(), info->kind, token, info->size, info->pitch, 0xFFFFFFFFu};
  std::int32_t number = SK_ERROR_SURFACE;
  if (IoControl(kRegisterSurface, rec, sizeof rec, rec, sizeof rec)) number = static_cast<std::int32_t>(rec[5]);
  if (number < 0) {
    sys::UnregisterBuffer(token);
    release();
    return number;
  }
  std::lock_guard lock(tablesLock_);
  if (surfaces_.count(static_cast<std::uint32_t>(number))) {
    // A number already held: refuse the new surface only. The existing
    // record, its registration and its buffer stay as they are.
    sys::UnregisterBuffer(token);
    release();
    return SK_ERROR_SURFACE;
  }
  surfaces_[static_cast<std::uint32_t>(number)] = {*info, token};
  return number;
}

std::int32_t Manager::SurfaceDelete(std::uint32_t number) {
  SurfaceRecord r;
  {
    // Looking up and erasing under one lock means that of two simultaneous deletes only one gets
    // the record; the other is refused.
    std::lock_guard lock(tablesLock_);
    auto it = surfaces_.find(number);
    if (it == surfaces_.end() || it->second.info.kind != 1) return SK_ERROR_INVALID_PARAMETER;
    r = it->second;
    surfaces_.erase(it);
  }
  // The device gives up the surface before the token and the mapping go, so it does not hold a
  // surface whose memory has already been unmapped.
  const std::uint32_t rec[2] = {g_app.load(), number};
  if (!IoControl(kUnregisterSurface, rec, sizeof rec, nullptr, 0)) return SK_ERROR_SURFACE;
  sys::UnregisterBuffer(r.token);
  if (r.info.callerBuffer == 0) munmap(reinterpret_cast<void*>(r.info.address), r.info.size);
  return 0;
}

bool Manager::SurfaceExists(std::uint32_t number) {
  std::lock_guard lock(tablesLock_);
  return surfaces_.count(number) != 0;
}

bool Manager::ChannelExists(std::uint32_t number) {
  std::lock_guard lock(tablesLock_);
  return channels_.count(number) != 0;
}
// The object is built before the lock is taken. A channel already held under this number is
// replaced in the table, but lives on for those who looked it up earlier.
void Manager::AddChannel(std::uint32_t number) {
  auto c = std::make_shared<Channel>(*this, number, 2);
  std::lock_guard lock(tablesLock_);
  channels_[number] = std::move(c);
}
std::shared_ptr<Channel> Manager::FindChannel(std::uint32_t number) {
  std::lock_guard lock(tablesLock_);
  auto it = channels_.find(number);
  return it == channels_.end() ? nullptr : it->second;
}

// ---- signals ----

std::int32_t Manager::SignalWait(std::uint32_t signal) {
  if (signal >= SK_SIGNAL_COUNT) return SK_ERROR_INVALID_PARAMETER;
  // Handlers exist only between Initialize and Terminate; outside that span the slot is null.
  if (!handlers_[signal]) return SK_ERROR_CHANNEL;
  return handlers_[signal]->Wait();
}

// Needs no handler, since the mask is passed to the device unchanged.
std::int32_t Manager::SignalMask(std::uint32_t signal, std::int32_t mask) {
  if (signal >= SK_SIGNAL_COUNT) return SK_ERROR_INVALID_PARAMETER;
  const std::uint32_t rec[3] = {g_app.load(), signal, static_cast<std::uint32_t>(mask)};
  return IoControl(kMaskSignal, rec, sizeof rec, nullptr, 0) ? 0 : SK_ERROR_SYSTEM;
}

std::int32_t Manager::SignalRegister(std::uint32_t signal, PolycapSignalCallback callback, void* context) {
  if (signal >= SK_SIGNAL_COUNT) return SK_ERROR_INVALID_PARAMETER;
  if (!handlers_[signal]) return SK_ERROR_CHANNEL;
  return handlers_[signal]->Register(callback, context);
}

std::int32_t Manager::SignalTrigger(const PolycapSignalInfo* info) {
  if (!info) return SK_ERROR_INVALID_PARAMETER;
  const std::uint32_t rec[7] = {
      g_app.load(),  static_cast<std::uint32_t>(info->signal), info->channel, info->surface, 0, info->flags,
      info->sequence};
  return IoControl(kTriggerEvent, rec, sizeof rec, nullptr, 0) ? 0 : SK_ERROR_CHANNEL;
}

// ---- boards ----

std::int32_t Manager::SystemGetBoardInfo(std::int32_t* buffer, std::int32_t capacity, std::int32_t* count, bool raw,
                                         bool extended) {
  // 5248 bytes are 1312 words: two header words, then ten entries of 131 words.
  std::vector<std::uint32_t> table(5248 / 4, 0);
  table[0] = g_app.load();
  if (!IoControl(kGetSystemBoard, table.data(), 5248, table.data(), 5248)) return SK_ERROR_SYSTEM;
  const int words = extended ? kPolycapBoardInfoExWords : kPolycapBoardInfoWords;
  std::int32_t filled = 0;
  // Bounded by the device's count, the caller's capacity and the ten entries of the table. A
  // capacity of zero or less gives a count of 0 and still succeeds.
  for (std::uint32_t i = 0; i < table[1] && static_cast<std::int32_t>(i) < capacity && i < 10; ++i) {
    const std::uint32_t* e = table.data() + 2 + 131 * i;
    std::int32_t* r = buffer + static_cast<std::ptrdiff_t>(words) * i;
    std::uint32_t type = e[0];
    // Without raw, two device types are reported as others: 64 as 1 and 8 as 4.
    if (!raw && type == 64) type = 1;
    if (!raw && type == 8) type = 4;
    r[0] = static_cast<std::int32_t>(type);
    r[1] = static_cast<std::int32_t>(e[1]);
    // The 16 name bytes are copied without adding a terminator, so a name of full length has none.
    std::memcpy(r + 2, e + 3, 16);
    r[6] = static_cast<std::int32_t>(e[7]);
    r[7] = static_cast<std::int32_t>(e[2]);
    // The entry holds 30 sources at most, whatever count the device gives.
    const std::uint32_t n = e[8] > 30 ? 30 : e[8];
    r[8] = static_cast<std::int32_t>(n);
    // A source takes four words in the entry but two in the record, with the order swapped: status
    // first, then number. Statuses of zero or more become 0, so only errors such as -4 show. Pairs
    // beyond n are not written and keep what the buffer held.
    for (std::uint32_t j = 0; j < n; ++j) {
      const auto status = static_cast<std::int32_t>(e[10 + 4 * j]);
      r[9 + 2 * j] = status < 0 ? status : 0;
      r[10 + 2 * j] = static_cast<std::int32_t>(e[9 + 4 * j]);
    }
    if (extended) {
      // Thirty sources of four words fill entry words 9 to 128, so these two come directly after
      // them.
      r[70] = static_cast<std::int32_t>(e[129]);
      r[71] = static_cast<std::int32_t>(e[130]);
    }
    ++filled;
  }
  *count = filled;
  return 0;
}

std::int32_t Manager::SystemSetBoardName(std::uint32_t board, const char* name) {
  std::uint8_t rec[192] = {};
  const std::uint32_t head[3] = {g_app.load(), board, 1};
  std::memcpy(rec, head, sizeof head);
  // Longer names are cut to 16 characters; shorter ones are padded with zeros, as the record
  // starts out cleared.
  const std::size_t len = strnlen(name, 16);
  std::memcpy(rec + 16, name, len);
  return IoControl(kSystemInfoCmd, rec, sizeof rec, rec, sizeof rec) ? 0 : SK_ERROR_SYSTEM;
}

// The second word selects the action: 1 starts, 0 stops.
std::int32_t Manager::AcquisitionStart() {
  const std::uint32_t rec[2] = {g_app.load(), 1};
  return IoControl(kAcquisition, rec, sizeof rec, nullptr, 0) ? 0 : SK_ERROR_SYSTEM;
}

std::int32_t Manager::AcquisitionStop() {
  const std::uint32_t rec[2] = {g_app.load(), 0};
  return IoControl(kAcquisition, rec, sizeof rec, nullptr, 0) ? 0 : SK_ERROR_SYSTEM;
}

namespace {
// Decides which control carries a board parameter and whether it can be written.
enum class Route { Param, SysInfo, ReadOnlyParam, None };

struct SysInfoParam {
  std::int32_t id;
  // offset is the value's position in bytes within the 192-byte record, so 172 is word 43 and 188
  // is the last word, 47.
  std::uint32_t readSub, writeSub, offset;
  // Marks values for which the device's -1 stands for the caller's 0; the get and set calls
  // translate between the two.
  bool timeout;
};
constexpr SysInfoParam kSysInfoParams[] = {{123, 15, 12, 172, true},
                                           {124, 16, 13, 176, true},
                                           {125, 17, 14, 180, false},
                                           {176, 19, 18, 188, false},
                                           {177, 21, 20, 184, true}};

// Sorts by bits 8 to 11 first, so 0x123 can be read and written while 0x345 can only be read. Ids
// whose group bits are zero, 0xF044 among them, are matched one by one. *sys is set only for
// Route::SysInfo.
Route Classify(std::int32_t id, const SysInfoParam** sys) {
  const std::int32_t group = id & 0xF00;
  if (group != 0) {
    if (group == 0x100 || group == 0x200 || group == 0x600) return Route::Param;
    if (group == 0x300 || group == 0x400 || group == 0x500 || group == 0x700) return Route::ReadOnlyParam;
  }
  if (id == 79 || id == 121 || id == 122 || id == 0xF044) return Route::Param;
  for (const SysInfoParam& p : kSysInfoParams)
    if (p.id == id) {
      *sys = &p;
      return Route::SysInfo;
    }
  return Route::None;
}
}  // namespace

std::int32_t Manager::GetBoardParam(std::int32_t board, std::int32_t id, std::int32_t* value) {
  const SysInfoParam* p = nullptr;
  const Route route = Classify(id, &p);
  if (route == Route::Param || route == Route::ReadOnlyParam) {
    std::uint32_t rec[4] = {g_app.load(), static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id),
                            0xFFFFFFFFu};
    if (!IoControl(kGetBoardParam, rec, sizeof rec, rec, sizeof rec)) return SK_ERROR_UNSUCCESSFUL;
    // For this id the value 0xFFFF means that no character is waiting; *value is then left as it
    // was.
    if (id == SK_BOARD_PARAM_SerialChar && rec[3] == 0xFFFF) return SK_ERROR_NO_DATA;
    *value = static_cast<std::int32_t>(rec[3]);
    return 0;
  }
  if (route == Route::SysInfo) {
    std::uint32_t rec[48] = {g_app.load(), static_cast<std::uint32_t>(board), p->readSub};
    if (!IoControl(kSystemInfoCmd, rec, sizeof rec, rec, sizeof rec)) return SK_ERROR_UNSUCCESSFUL;
    auto v = static_cast<std::int32_t>(rec[p->offset / 4]);
    if (p->timeout && v == -1) v = 0;
    *value = v;
    return 0;
  }
  return SK_ERROR_INVALID_PARAMETER;
}

std::int32_t Manager::SetBoardParam(std::int32_t board, std::int32_t id, std::int32_t value) {
  const SysInfoParam* p = nullptr;
  const Route route = Classify(id, &p);
  // Read-only parameters match neither branch and end in the invalid-parameter return at the
  // bottom.
  if (route == Route::Param) {
    std::uint32_t rec[4] = {g_app.load(), static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id),
                            static_cast<std::uint32_t>(value)};
    return IoControl(kSetBoardParam, rec, sizeof rec, rec, sizeof rec) ? 0 : SK_ERROR_UNSUCCESSFUL;
  }
  if (route == Route::SysInfo) {
    if (p->timeout) {
      // -1 is refused because it is the device's own form of 0, so callers have to write 0. Values
      // from 1 to 119 are raised to 120: 45 is sent as 120, and 300 stays 300.
      if (value == -1) return SK_ERROR_INVALID_PARAMETER_VALUE;
      if (value == 0) value = -1;
      else if (value >= 1 && value <= 119) value = 120;
    }
    std::uint32_t rec[48] = {g_app.load(), static_cast<std::uint32_t>(board), p->writeSub};
    rec[p->offset / 4] = static_cast<std::uint32_t>(value);
    return IoControl(kSystemInfoCmd, rec, sizeof rec, rec, sizeof rec) ? 0 : SK_ERROR_UNSUCCESSFUL;
  }
  return SK_ERROR_INVALID_PARAMETER;
}

}  // namespace lumarix::polycap
