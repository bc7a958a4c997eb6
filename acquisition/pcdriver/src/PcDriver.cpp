// The stand-in multi-board driver.
#include "PcDriver.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PcDriverSim.h"

namespace {

// Simulates the driver inside the process: one Driver object, guarded by one mutex, maps handles
// to channels, surfaces and processors that each keep a parameter table. Writing the state
// parameter 0x3c000 of a channel starts or stops its frame thread, which takes the next surface of
// the ring, fills it, updates the counters and calls the registered call-back. The mutex is
// released around call-backs, so they can call the driver again, and state has to be checked
// afresh afterwards. A client opens the driver, creates a channel and surfaces, sets the ring, the
// signals and the call-back, and then starts.
enum class Kind { Channel, Surface, Processor };

// One slot per kind of value, with no conversion between them: a parameter written as a double
// leaves i alone, so reading it as an int gives 0 if no int was ever stored.
struct Value {
  std::int64_t i = 0;
  double f = 0;
  std::string s;
};

// Held through shared_ptr, so a frame thread or a call in progress can go on using an object that
// has been removed from the table.
struct Object {
  Kind kind;
  std::uint32_t handle;
  std::string model;
  std::map<std::uint32_t, Value> params;
  PcCallback callback = nullptr;
  void* context = nullptr;
  // Channels: the frame thread (made at the first start, idle while the
  // channel is stopped), a running run and a request to stop it.
  std::thread thread;
  // Kept apart from the thread object, whose own id is lost once it is moved or detached;
  // OnFrameThread() still has to work then.
  std::thread::id threadId;
  bool running = false, stop = false, quit = false;
  std::int64_t target = 0;  // frame counter value that ends the run (0: endless)
};

struct Model {
  std::int32_t width, height, pixelSize;
};

// The field order matters: PcSimAddBoard() fills the struct by position, with serial before the
// texts, unlike the order in PcSimBoard.
struct Board {
  std::int32_t type, pci, serial;
  std::string name, identifier;
  std::int32_t errorMode = 0;
};

struct Fail {
  std::int32_t status, count;
};

struct Driver {
  // Guards the driver and its objects; the atomic frames counter can be read without it.
  std::mutex m;
  // Shared by the frame threads and by callers waiting for a stop, so signalling uses notify_all
  // and each waiter tests its own condition.
  std::condition_variable wake;
  bool open = false;
  std::vector<Board> boards;
  std::int32_t selected = 0;
  std::map<std::uint32_t, std::shared_ptr<Object>> objects;
  // Common to the three kinds of object and not restarted by PcSimReset(), so a handle from before
  // a reset does not come to mean a new object.
  std::uint32_t next = 1;
  // The built-in models, as width, height and pixel size. PcSimReset() leaves this table alone, so
  // models added by a test stay.
  std::map<std::string, Model> models = {{"SyncCCIR", {768, 576, 1}},      {"SyncEIA", {640, 480, 1}},
                                         {"SyncCCIRColor", {768, 576, 3}}, {"VcamEIA", {640, 480, 1}},
                                         {"CtlCCIR", {768, 576, 1}},       {"ScanLine", {1024, 64, 1}}};
  std::map<std::string, Fail> fails;
  std::int32_t periodUs = 1000;
  std::atomic<std::uint32_t> frames{0};
  std::int32_t chooserBoard = -1, chooserFail = 0;
  std::string chooserCam, chooserModel;
  PcCallback configCallback = nullptr;
  void* configContext = nullptr;
  PcSimScene scene = nullptr;  // the camera's picture (null: the ramp)
  void* sceneContext = nullptr;
};

Driver& D() {
  static Driver* d = new Driver;  // lives for the process: frame threads may end at exit
  return *d;
}

// An injected failure of the named call, or 0.
std::int32_t Injected(const char* call) {
  auto it = D().fails.find(call);
  if (it == D().fails.end() || it->second.count == 0) return 0;
  // A positive count runs down to 0 and the entry then has no effect: with count 2, two calls fail
  // and the third goes through. -1 is never counted down.
  if (it->second.count > 0) --it->second.count;
  return it->second.status;
}

bool KnownChannelId(std::uint32_t id) {
  static const std::uint32_t ids[] = {0,        0x2c000,  0x34000,  0x3c000,  0x44000,  0x5c000, 0xb60000,
                                      0x81c000, 0x82c000, 0x830000, 0x100000, 0x800000, 0xa5c000};
  if (std::find(std::begin(ids), std::end(ids), id) != std::end(ids)) return true;
  // The first range holds the 256 ring slots for surface handles, the second one switch for each
  // of the signals 1 to 8.
  return (id >= 0x30000 && id < 0x30000 + 256) || (id >= 0x60001 && id <= 0x60008);
}
bool KnownSurfaceId(std::uint32_t id) {
  // FrameThread() reads three of these: 0x6c000 as the size in bytes, 0x74000 as the pitch and
  // 0x70000 as the pixel address.
  return id == 0x6c000 || id == 0x74000 || id == 0x78000 || id == 0xd0000 || id == 0x70000 || id == 0x80000;
}
bool KnownProcessorId(std::uint32_t id) {
  static const std::uint32_t ids[] = {0,       0x90000, 0x88000, 0xa4000, 0xa8000, 0x8c000, 0x94000,
                                      0x98000, 0x9c000, 0xa0000, 0xb0000, 0xbc000, 0xd4000, 0xd8000};
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Maps a name, ignoring case, to its numeric id. A null or unknown name gives 0xFFFFFFFF, which is
// in none of the id lists, so the call that uses it ends with an error status.
std::uint32_t IdOfName(const char* name) {
  static const struct {
    const char* name;
    std::uint32_t id;
  } names[] = {{"Lookup", 0x94000},   {"Flags", 0x98000},        {"Level", 0x9c000},        {"Gain", 0xa0000},
               {"Black", 0xb0000},    {"White", 0xbc000},        {"BlackProfile", 0xd4000}, {"WhiteProfile", 0xd8000},
               {"CamFile", 0x2c000},  {"ChannelState", 0x3c000}, {"SurfaceIndex", 0x44000}, {"FrameCount", 0x5c000},
               {"BoardName", 0x8000}, {"BoardType", 0x18000}};
  if (!name) return 0xFFFFFFFFu;
  for (const auto& n : names)
    if (strcasecmp(n.name, name) == 0) return n.id;
  return 0xFFFFFFFFu;
}

// Treats an absent parameter as 0 and, unlike operator[], does not add an entry to the table.
std::int64_t IntOf(const Object& o, std::uint32_t id) {
  auto it = o.params.find(id);
  return it == o.params.end() ? 0 : it->second.i;
}

// ---- the frame thread ----

void WriteFrame(std::uint8_t* base, std::int64_t size, std::int64_t pitch, std::uint32_t frame) {
  // A row has to hold the two 4-byte counters, hence the minimum pitch of 8. A surface without an
  // address or size is skipped.
  if (!base || size <= 0 || pitch < 8) return;
  // Integer division: bytes after the last full row are left as they were.
  const std::int64_t rows = size / pitch;
  // Byte x of row r is (r + x + frame) mod 256: every row is a window of
  // one ramp.
  static thread_local std::vector<std::uint8_t> ramp;
  // The ramp is one period longer than a row because the start shifts by up to 255. It belongs to
  // the thread, so it needs no lock, and it is rebuilt when a wider pitch turns up.
  if (static_cast<std::int64_t>(ramp.size()) < pitch + 256) {
    ramp.resize(static_cast<std::size_t>(pitch + 256));
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<std::uint8_t>(k);
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    std::uint8_t* row = base + r * pitch;
    // The counter stands at both ends of a row, so a reader that finds two different values knows
    // the row was being rewritten. memcpy avoids any alignment demand on the row.
    std::memcpy(row, &frame, 4);
    // Example: row 2 of frame 255 has shift 257 & 255 = 1, so byte 4 is taken from ramp[5] and is
    // 5, which equals (2 + 4 + 255) mod 256.
    std::memcpy(row + 4, ramp.data() + 4 + ((r + frame) & 0xFF), static_cast<std::size_t>(pitch - 8));
    std::memcpy(row + pitch - 4, &frame, 4);  // the line-end counter
  }
}

void Deliver(const std::shared_ptr<Object>& ch, std::unique_lock<std::mutex>& lock, std::uint32_t signal,
             std::uint32_t surface) {
  // Signal n is sent when parameter 0x60000 + n holds 5 and a call-back is registered; otherwise
  // it is dropped without a trace.
  if (signal < 1 || signal > 8 || IntOf(*ch, 0x60001 + signal - 1) != 5 || !ch->callback) return;
  PC_CALLBACK_INFO info{ch->context, 0, signal, surface, 1};
  const PcCallback cb = ch->callback;
  // The mutex is not recursive, so a call-back that used the driver would deadlock if it were
  // still held. The call-back and its context are copied beforehand, as they may be replaced
  // meanwhile. Callers must not rely on state or iterators from before this call.
  lock.unlock();
  cb(&info);
  lock.lock();
}

bool OnFrameThread(const Object& ch) { return ch.threadId == std::this_thread::get_id(); }

// Takes the shared_ptr by value, so the channel outlives its removal from the table until this
// thread is done.
void FrameThread(std::shared_ptr<Object> ch) {
  Driver& d = D();
  std::unique_lock lock(d.m);
  for (;;) {
    // This is where a stop is acknowledged: clearing running releases the callers waiting in
    // StopChannel() and StartChannel().
    if (ch->running && ch->stop) {
      ch->running = false;
      d.wake.notify_all();
    }
    // A run started and stopped again before this thread woke is ended at
    // the top of the loop, so every stop finds the thread coming back.
    d.wake.wait(lock, [&] { return ch->quit || ch->running; });
    if (ch->quit) break;
    if (ch->stop) continue;
    // The frame period is a timed wait and not a sleep, so a stop or quit cuts it short and the
    // lock is free meanwhile.
    d.wake.wait_for(lock, std::chrono::microseconds(d.periodUs), [&] { return ch->quit || ch->stop; });
    if (ch->quit) break;
    if (ch->stop) continue;
    // The ring: surfaces 0x30000 + i set without a gap from 0.
    std::vector<std::uint32_t> ring;
    // The ring is read again for every frame, so changed slots count from the next one. With slots
    // 0, 1 and 3 set, the ring has two surfaces, as the gap at 2 ends it.
    for (std::uint32_t i = 0; i < 256 && IntOf(*ch, 0x30000 + i); ++i)
      ring.push_back(static_cast<std::uint32_t>(IntOf(*ch, 0x30000 + i)));
    // A channel without surfaces keeps running and tries again after another period; no frame is
    // counted.
    if (ring.empty()) continue;
    Deliver(ch, lock, 5, 0);
    // The call-back may have stopped or deleted the channel while the lock was released.
    if (ch->stop || ch->quit) continue;
    // Advances from the last index, which counts as 0 when unset. A fresh channel with three
    // surfaces therefore fills 1, 2, 0, 1 and so on; with one surface the index stays 0.
    const auto index = static_cast<std::uint32_t>((IntOf(*ch, 0x44000) + 1) % static_cast<std::int64_t>(ring.size()));
    // The handle is looked up now because the surface may have been deleted, also by the call-back
    // just made. Signal 7 then reports the lost frame and the run goes on.
    auto sit = d.objects.find(ring[index]);
    if (sit == d.objects.end() || sit->second->kind != Kind::Surface) {
      Deliver(ch, lock, 7, 0);
      continue;
    }
    const Object& s = *sit->second;
    const std::int64_t size = IntOf(s, 0x6c000), pitch = IntOf(s, 0x74000);
    auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(IntOf(s, 0x70000)));
    const std::uint32_t frame = static_cast<std::uint32_t>(IntOf(*ch, 0x100000)) + 1;
    // The lock stays held while the pixels are written, so PcDelete() on the surface cannot return
    // in the middle of a frame. For the same reason a scene function must not call the driver.
    if (d.scene && base && size > 0 && pitch > 0) d.scene(d.sceneContext, base, size, pitch, frame);
    else WriteFrame(base, size, pitch, frame);
    // Index and counter are stored before the signals go out, so a call-back that reads them sees
    // the frame it is told about.
    ch->params[0x44000].i = index;
    ch->params[0x100000].i = frame;
    d.frames.fetch_add(1);
    // The last frame of a counted run puts the state back to 1 at once, yet its signals are still
    // sent below; the run itself ends at the top of the loop.
    if (ch->target && frame >= ch->target) {
      ch->params[0x3c000].i = 1;
      ch->stop = true;
    }
    Deliver(ch, lock, 6, 0);
    // Mode 2 in parameter 0x34000 reports the filled surface as signal 2, any other value as
    // signal 1.
    const std::uint32_t signal = IntOf(*ch, 0x34000) == 2 ? 2 : 1;
    Deliver(ch, lock, signal, ring[index]);
  }
  // Reached after quit: a caller still waiting for the run to end would otherwise never wake.
  ch->running = false;
  d.wake.notify_all();
}

// Stops a channel's run. Called with the lock held; returns once the frame
// thread has left its call-backs, unless called from one of them (the run
// then ends as soon as that call-back returns).
void StopChannel(const std::shared_ptr<Object>& ch, std::unique_lock<std::mutex>& lock) {
  if (!ch->running) return;
  ch->stop = true;
  D().wake.notify_all();
  // Waiting here would make the frame thread wait for itself.
  if (OnFrameThread(*ch)) return;
  D().wake.wait(lock, [&] { return !ch->running; });
}

void StartChannel(const std::shared_ptr<Object>& ch, std::unique_lock<std::mutex>& lock) {
  // Starting a channel that is already running changes nothing, not even its target.
  if (ch->running && !ch->stop) return;
  // An earlier run may still be winding down; its end is awaited so that it cannot be confused
  // with the new one. From a call-back there is no wait: clearing stop below simply lets the same
  // run continue.
  if (ch->running && !OnFrameThread(*ch)) D().wake.wait(lock, [&] { return !ch->running; });
  const std::int64_t count = IntOf(*ch, 0x5c000);
  // Turns a number of frames into a counter value: with the counter at 40 and a count of 3, the
  // target is 43 and frames 41, 42 and 43 are taken. A count of 0 or less runs without end.
  ch->target = count > 0 ? IntOf(*ch, 0x100000) + count : 0;
  ch->stop = false;
  ch->running = true;
  ch->params[0x3c000].i = 2;
  if (!ch->thread.joinable()) {
    ch->thread = std::thread(FrameThread, ch);
    // Set in time although the thread already exists, because its first act is to take the lock
    // held here.
    ch->threadId = ch->thread.get_id();
  }
  D().wake.notify_all();
}

// Ends a channel's frame thread (the channel is going away).
void QuitChannel(const std::shared_ptr<Object>& ch, std::unique_lock<std::mutex>& lock) {
  ch->quit = true;
  D().wake.notify_all();
  // A channel that was never started has no thread to end.
  if (!ch->thread.joinable()) return;
  if (OnFrameThread(*ch)) {
    ch->thread.detach();  // deleted from its own call-back: ends when it returns
    return;
  }
  // The frame thread needs the lock to see quit, so it must be released before the join. Moving
  // the thread out first means that a second caller arriving meanwhile finds nothing left to join.
  std::thread t = std::move(ch->thread);
  lock.unlock();
  t.join();
  lock.lock();
}

// Returns a shared_ptr and not a reference, so the object stays valid for callers that release the
// lock. Null for an unknown handle.
std::shared_ptr<Object> Find(std::uint32_t handle) {
  auto it = D().objects.find(handle);
  return it == D().objects.end() ? nullptr : it->second;
}

// ---- parameters ----

enum class Type { Int, Str, Float, Inst };

std::int32_t SetConfig(std::uint32_t id, Type type, std::int64_t i, const char* s) {
  Driver& d = D();
  // Selects the first board that matches. Without a match the earlier selection stays and
  // PC_NOT_FOUND is returned.
  auto select = [&](auto match) {
    for (std::size_t k = 0; k < d.boards.size(); ++k)
      if (match(d.boards[k])) return d.selected = static_cast<std::int32_t>(k), PC_OK;
    return PC_NOT_FOUND;
  };
  switch (id) {
    case 0:
      if (type == Type::Str || type == Type::Float) return PC_NOT_ALLOWED;
      if (i < 0 || i >= static_cast<std::int64_t>(d.boards.size())) return PC_OUT_OF_BOUNDS;
      // The selection is driver-wide: later reads of board parameters answer for this board until
      // another one is selected.
      d.selected = static_cast<std::int32_t>(i);
      return PC_OK;
    case 0x4000: return select([&](const Board& b) { return b.pci == i; });
    case 0x8000:
      if (!s) return PC_NOT_ALLOWED;
      return select([&](const Board& b) { return b.name == s; });
    case 0xc000:
      if (!s) return PC_NOT_ALLOWED;
      return select([&](const Board& b) { return b.identifier == s; });
    case 0xc4000:
      if (d.boards.empty()) return PC_NO_DRIVER;
      d.boards[static_cast<std::size_t>(d.selected)].errorMode = static_cast<std::int32_t>(i);
      return PC_OK;
    default: return PC_UNKNOWN_PARAMETER;
  }
}

std::int32_t GetConfig(std::uint32_t id, Value* v) {
  Driver& d = D();
  // Comes before the empty test, so that asking for the number of boards succeeds with 0 when
  // there are none.
  if (id == 0xf8000) return v->i = static_cast<std::int64_t>(d.boards.size()), PC_OK;
  if (d.boards.empty()) return PC_NO_DRIVER;
  // The index is valid here: it starts at 0, is changed to existing boards alone, and is reset
  // together with the list.
  const Board& b = d.boards[static_cast<std::size_t>(d.selected)];
  switch (id) {
    case 0: v->i = d.selected; return PC_OK;
    case 0x4000: v->i = b.pci; return PC_OK;
    case 0x8000: v->s = b.name; return PC_OK;
    case 0xc000: v->s = b.identifier; return PC_OK;
    case 0x10000: v->s = "Name" + b.name; return PC_OK;
    case 0x14000: v->i = b.serial; return PC_OK;
    case 0x18000: v->i = b.type; return PC_OK;
    case 0x1c000:
      // Board types up to 3 have the module text and types from 4 have parameter 0xec000 instead.
      // Type 3 answers "Module3" here and PC_NOT_SUPPORTED there; type 4 does the reverse.
      if (b.type > 3) return PC_NOT_SUPPORTED;
      v->s = "Module" + std::to_string(b.type);
      return PC_OK;
    case 0xec000:
      if (b.type < 4) return PC_NOT_SUPPORTED;
      v->i = 1;
      return PC_OK;
    case 0xc4000: v->i = b.errorMode; return PC_OK;
    default: return PC_UNKNOWN_PARAMETER;
  }
}

std::int32_t SetParam(const char* call, std::uint32_t handle, std::uint32_t id, Type type, std::int64_t i, double f,
                      const char* s) {
  Driver& d = D();
  std::unique_lock lock(d.m);
  // Injected failures come before the other checks, so they show even when the driver is closed or
  // the handle is bad.
  if (std::int32_t st = Injected(call)) return st;
  if (!d.open) return PC_NO_DRIVER;
  if (handle == PC_CONFIGURATION) return SetConfig(id, type, i, s);
  std::shared_ptr<Object> o = Find(handle);
  if (!o) return PC_BAD_HANDLE;
  const bool known = o->kind == Kind::Channel   ? KnownChannelId(id)
                     : o->kind == Kind::Surface ? KnownSurfaceId(id)
                                                : KnownProcessorId(id);
  if (!known) return PC_UNKNOWN_PARAMETER;
  // Two ids take text and no others do, so both a text for a number and a number for a text are
  // refused.
  if ((type == Type::Str) != (id == 0x2c000 || id == 0x90000)) return PC_NOT_ALLOWED;
  if (id == 0 && (i < 0 || i >= static_cast<std::int64_t>(d.boards.size()))) return PC_OUT_OF_BOUNDS;
  if (o->kind == Kind::Channel && id == 0x2c000) {
    // The name needs at least one character before the extension: "a.cam" passes and ".cam" does
    // not. The file itself is not opened.
    const std::size_t n = std::strlen(s);
    if (n < 5 || strcasecmp(s + n - 4, ".cam") != 0) return PC_FILE_NOT_FOUND;
  }
  if (o->kind == Kind::Channel && id == 0x3c000) {
    if (i == 1) {
      // The state is stored before StopChannel() releases the lock to wait, so other threads
      // already read the channel as stopped.
      o->params[id].i = 1;
      StopChannel(o, lock);
    } else if (i == 2) {
      // State 2 starts the channel; 3 is accepted without any effect, and values outside 1 to 3
      // are refused.
      StartChannel(o, lock);
    } else if (i != 3) {
      return PC_OUT_OF_RANGE;
    }
    return PC_OK;
  }
  if (o->kind == Kind::Channel && id == 0x5c000 && o->running) {
    // While running the count is the frame counter value to stop at.
    o->target = i > 0 ? i : 0;
    // With the counter at 50, a value of 45 stops the channel at once, while 60 lets it run on to
    // frame 60.
    if (o->target && IntOf(*o, 0x100000) >= o->target) {
      o->params[0x3c000].i = 1;
      StopChannel(o, lock);
    }
  }
  Value& v = o->params[id];
  if (type == Type::Str) v.s = s;
  else if (type == Type::Float) v.f = f;
  else v.i = i;
  return PC_OK;
}

// Never has to release the lock, unlike SetParam(), which may wait for a frame thread.
std::int32_t GetParam(const char* call, std::uint32_t handle, std::uint32_t id, Value* out) {
  Driver& d = D();
  std::lock_guard lock(d.m);
  if (std::int32_t st = Injected(call)) return st;
  if (!d.open) return PC_NO_DRIVER;
  if (handle == PC_CONFIGURATION) return GetConfig(id, out);
  std::shared_ptr<Object> o = Find(handle);
  if (!o) return PC_BAD_HANDLE;
  const bool known = o->kind == Kind::Channel   ? KnownChannelId(id)
                     : o->kind == Kind::Surface ? KnownSurfaceId(id)
                                                : KnownProcessorId(id);
  if (!known) return PC_UNKNOWN_PARAMETER;
  auto it = o->params.find(id);
  // A known parameter that was never set still succeeds, and the caller's Value keeps its zero or
  // empty default.
  if (it != o->params.end()) *out = it->second;
  return PC_OK;
}

void CopyText(const std::string& s, char* buffer, std::int32_t size) {
  if (size <= 0) return;
  // Cuts the text to leave room for the terminator: "SyncEIA" into 4 bytes gives "Syn".
  const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
}

// ---- the source chooser ----

struct Chooser final : IPcSourceChooser {
  // Starts at 1, the reference owned by the caller of CreateInstance().
  std::atomic<std::uint32_t> refs{1};
  std::int32_t QueryInterface(const char*, void** out) override { return *out = this, AddRef(), 0; }
  std::uint32_t AddRef() override { return ++refs; }
  std::uint32_t Release() override {
    // The count is copied first because the member is gone after delete this.
    const std::uint32_t r = --refs;
    if (r == 0) delete this;
    return r;
  }
  std::int32_t Initialize(std::int32_t, std::int32_t) override {
    std::lock_guard lock(D().m);
    return D().chooserFail == 3 ? -1 : 0;
  }
  std::int32_t ChooseSource(std::int32_t* board, std::int32_t* second, std::int32_t, char* cam, char* model) override {
    std::lock_guard lock(D().m);
    if (board) *board = D().chooserBoard;
    if (second) *second = 0;
    // Without a choice the text buffers are left untouched and the status is still 0, so the
    // caller has to look at the board index before using them.
    if (D().chooserBoard >= 0) {
      CopyText(D().chooserCam, cam, 260);
      CopyText(D().chooserModel, model, 260);
    }
    return 0;
  }
};

struct Factory final : IPcClassFactory {
  std::int32_t QueryInterface(const char*, void** out) override { return *out = this, 0; }
  // The factory is a static object that is never freed, so the counts are fixed values and not a
  // real tally.
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
  std::int32_t CreateInstance(void* outer, const char* iid, void** out) override {
    if (!out) return -1;
    *out = nullptr;
    {
      std::lock_guard lock(D().m);
      // An outer object, which would mean aggregation, is refused.
      if (outer || D().chooserFail == 2) return -1;
    }
    if (!iid || std::strcmp(iid, PC_IID_SOURCE_CHOOSER) != 0) return -1;
    *out = static_cast<IPcSourceChooser*>(new Chooser);
    return 0;
  }
  std::int32_t LockServer(std::int32_t) override { return 0; }
};

}  // namespace

extern "C" {

std::int32_t PcOpenDriver(std::int32_t) {
  std::lock_guard lock(D().m);
  if (std::int32_t st = Injected("PcOpenDriver")) return st;
  // A flag and not a count: opening twice still needs a single close.
  D().open = true;
  return PC_OK;
}

std::int32_t PcCloseDriver() {
  Driver& d = D();
  std::unique_lock lock(d.m);
  if (std::int32_t st = Injected("PcCloseDriver")) return st;
  if (!d.open) return PC_NO_DRIVER;
  // Iterates over a copy, because StopChannel() releases the lock and a call-back may then change
  // the table. The driver stays open during the wait, so those call-backs can still use it.
  for (auto& [h, o] : std::map(d.objects))
    if (o->kind == Kind::Channel) StopChannel(o, lock);
  // The objects remain in the table; PcDelete() does not ask for an open driver, so they can be
  // deleted after closing.
  d.open = false;
  return PC_OK;
}

std::int32_t PcStartAcq() {
  std::lock_guard lock(D().m);
  if (std::int32_t st = Injected("PcStartAcq")) return st;
  // Does no more than report whether the driver is open; frames are controlled by each channel's
  // state parameter.
  return D().open ? PC_OK : PC_NO_DRIVER;
}

std::int32_t PcStopAcq() {
  std::lock_guard lock(D().m);
  if (std::int32_t st = Injected("PcStopAcq")) return st;
  return D().open ? PC_OK : PC_NO_DRIVER;
}

std::int32_t PcCreate(std::int32_t model, std::uint32_t* handle) {
  Driver& d = D();
  std::lock_guard lock(d.m);
  if (std::int32_t st = Injected("PcCreate")) return st;
  if (!d.open) return PC_NO_DRIVER;
  if (!handle) return PC_NOT_ALLOWED;
  Kind kind;
  if (model == PC_MODEL_SURFACE) kind = Kind::Surface;
  else if (model == PC_MODEL_PROCESSOR) kind = Kind::Processor;
  else return PC_DATABASE;
  auto o = std::make_shared<Object>();
  o->kind = kind;
  // The top digit tells the kind: the fifth object made, if a surface, is 0x40000005. It also
  // keeps handles apart from PC_CONFIGURATION.
  o->handle = (kind == Kind::Surface ? 0x40000000u : 0x50000000u) | d.next++;
  d.objects[o->handle] = o;
  *handle = o->handle;
  return PC_OK;
}

std::int32_t PcCreateNm(const char* model, std::uint32_t* handle) {
  Driver& d = D();
  std::lock_guard lock(d.m);
  if (std::int32_t st = Injected("PcCreateNm")) return st;
  if (!d.open) return PC_NO_DRIVER;
  if (!handle) return PC_NOT_ALLOWED;
  // No model name: the board's default camera.
  if (!model || !*model) model = "SyncCCIR";
  auto m = d.models.find(model);
  if (m == d.models.end()) return PC_DATABASE;
  auto o = std::make_shared<Object>();
  o->kind = Kind::Channel;
  o->model = model;
  o->handle = 0x30000000u | d.next++;
  // A new channel begins stopped, with the model's frame size copied in, so later changes to the
  // model do not reach it.
  o->params[0x3c000].i = 1;
  o->params[0x82c000].i = m->second.width;
  o->params[0x830000].i = m->second.height;
  o->params[0x81c000].i = m->second.pixelSize;
  o->params[0xb60000].s = model;
  o->params[0x34000].i = 1;
  d.objects[o->handle] = o;
  *handle = o->handle;
  return PC_OK;
}

std::int32_t PcDelete(std::uint32_t handle) {
  Driver& d = D();
  std::unique_lock lock(d.m);
  if (std::int32_t st = Injected("PcDelete")) return st;
  std::shared_ptr<Object> o = Find(handle);
  if (!o) return PC_BAD_HANDLE;
  // The thread is ended while the handle is still in the table, so its last call-backs can use it.
  // The lock is released meanwhile, which is why the removal below goes by handle and not by an
  // iterator.
  if (o->kind == Kind::Channel) QuitChannel(o, lock);
  d.objects.erase(handle);
  return PC_OK;
}

// Each setter passes its own name, which is the one PcSimFail() has to be given to make it fail.
std::int32_t PcSetParamInt(std::uint32_t h, std::uint32_t id, std::int32_t v) {
  return SetParam("PcSetParamInt", h, id, Type::Int, v, 0, nullptr);
}
std::int32_t PcSetParamStr(std::uint32_t h, std::uint32_t id, const char* v) {
  if (!v) return PC_NOT_ALLOWED;
  return SetParam("PcSetParamStr", h, id, Type::Str, 0, 0, v);
}
std::int32_t PcSetParamFloat(std::uint32_t h, std::uint32_t id, double v) {
  return SetParam("PcSetParamFloat", h, id, Type::Float, 0, v, nullptr);
}
std::int32_t PcSetParamInst(std::uint32_t h, std::uint32_t id, PcInstance v) {
  // Stored as 64 bits, so a pointer-sized value comes back unchanged from PcGetParamInst().
  return SetParam("PcSetParamInst", h, id, Type::Inst, static_cast<std::int64_t>(v), 0, nullptr);
}
std::int32_t PcSetParamNmInt(std::uint32_t h, const char* n, std::int32_t v) {
  return SetParam("PcSetParamNmInt", h, IdOfName(n), Type::Int, v, 0, nullptr);
}
std::int32_t PcSetParamNmStr(std::uint32_t h, const char* n, const char* v) {
  if (!v) return PC_NOT_ALLOWED;
  return SetParam("PcSetParamNmStr", h, IdOfName(n), Type::Str, 0, 0, v);
}
std::int32_t PcSetParamNmFloat(std::uint32_t h, const char* n, double v) {
  return SetParam("PcSetParamNmFloat", h, IdOfName(n), Type::Float, 0, v, nullptr);
}
std::int32_t PcSetParamNmInst(std::uint32_t h, const char* n, PcInstance v) {
  return SetParam("PcSetParamNmInst", h, IdOfName(n), Type::Inst, static_cast<std::int64_t>(v), 0, nullptr);
}

std::int32_t PcGetParamInt(std::uint32_t h, std::uint32_t id, std::int32_t* value) {
  Value v;
  if (!value) return PC_NOT_ALLOWED;
  const std::int32_t st = GetParam("PcGetParamInt", h, id, &v);
  // The caller's variable is written on success alone, so it keeps its old value after an error.
  if (st == PC_OK) *value = static_cast<std::int32_t>(v.i);
  return st;
}
std::int32_t PcGetParamStr(std::uint32_t h, std::uint32_t id, char* buffer, std::int32_t size) {
  Value v;
  if (!buffer) return PC_NOT_ALLOWED;
  const std::int32_t st = GetParam("PcGetParamStr", h, id, &v);
  if (st == PC_OK) CopyText(v.s, buffer, size);
  return st;
}
std::int32_t PcGetParamFloat(std::uint32_t h, std::uint32_t id, double* value) {
  Value v;
  if (!value) return PC_NOT_ALLOWED;
  const std::int32_t st = GetParam("PcGetParamFloat", h, id, &v);
  if (st == PC_OK) *value = v.f;
  return st;
}
std::int32_t PcGetParamInst(std::uint32_t h, std::uint32_t id, PcInstance* value) {
  Value v;
  if (!value) return PC_NOT_ALLOWED;
  const std::int32_t st = GetParam("PcGetParamInst", h, id, &v);
  if (st == PC_OK) *value = static_cast<PcInstance>(v.i);
  return st;
}
// Goes through PcGetParamInt(), so an injected failure is looked up under that name.
std::int32_t PcGetParamNmInt(std::uint32_t h, const char* n, std::int32_t* value) {
  return PcGetParamInt(h, IdOfName(n), value);
}
std::int32_t PcGetParamNmStr(std::uint32_t h, const char* n, char* buffer, std::int32_t size) {
  return PcGetParamStr(h, IdOfName(n), buffer, size);
}
std::int32_t PcGetParamNmFloat(std::uint32_t h, const char* n, double* value) {
  return PcGetParamFloat(h, IdOfName(n), value);
}
std::int32_t PcGetParamNmInst(std::uint32_t h, const char* n, PcInstance* value) {
  return PcGetParamInst(h, IdOfName(n), value);
}

std::int32_t PcRegisterCallback(std::uint32_t handle, PcCallback callback, void* context) {
  Driver& d = D();
  std::lock_guard lock(d.m);
  if (std::int32_t st = Injected("PcRegisterCallback")) return st;
  if (handle == PC_CONFIGURATION) {
    d.configCallback = callback;
    d.configContext = context;
    return PC_OK;
  }
  std::shared_ptr<Object> o = Find(handle);
  if (!o) return PC_BAD_HANDLE;
  // Does not wait for a call-back in progress, which goes on with the old context. Stop the
  // channel before freeing that context.
  o->callback = callback;
  o->context = context;
  return PC_OK;
}

std::int32_t PcGetClassObject(const char* clsid, std::uint32_t, const char*, void** out) {
  static Factory factory;
  if (!out) return -1;
  *out = nullptr;
  {
    std::lock_guard lock(D().m);
    if (D().chooserFail == 1) return -1;
  }
  if (!clsid || std::strcmp(clsid, PC_CLSID_SOURCE_CHOOSER) != 0) return -1;
  *out = static_cast<IPcClassFactory*>(&factory);
  return 0;
}

// ---- simulator controls ----

void PcSimReset() {
  Driver& d = D();
  std::unique_lock lock(d.m);
  // Threads are ended first, over a copy of the table, since the lock is released for each join.
  for (auto& [h, o] : std::map(d.objects))
    if (o->kind == Kind::Channel) QuitChannel(o, lock);
  d.objects.clear();
  d.boards.clear();
  d.fails.clear();
  d.open = false;
  d.selected = 0;
  d.periodUs = 1000;
  d.frames = 0;
  d.chooserBoard = -1;
  d.chooserFail = 0;
  d.configCallback = nullptr;
  d.configContext = nullptr;
  d.scene = nullptr;
  d.sceneContext = nullptr;
}

void PcSimSetScene(PcSimScene scene, void* context) {
  std::lock_guard lock(D().m);
  // Scenes run under this same lock, so once the call returns the previous scene is no longer in
  // use and its context can go.
  D().scene = scene;
  D().sceneContext = context;
}

void PcSimAddBoard(const PcSimBoard* b) {
  std::lock_guard lock(D().m);
  D().boards.push_back(
      {b->type, b->pciPosition, b->serial, b->name ? b->name : "", b->identifier ? b->identifier : ""});
}

void PcSimAddModel(const char* name, std::int32_t width, std::int32_t height, std::int32_t pixelSize) {
  std::lock_guard lock(D().m);
  // Replaces a model of the same name.
  D().models[name] = {width, height, pixelSize};
}

void PcSimFail(const char* call, std::int32_t status, std::int32_t count) {
  std::lock_guard lock(D().m);
  if (status == 0) D().fails.erase(call);
  else D().fails[call] = {status, count};
}

void PcSimSetFramePeriod(std::int32_t microseconds) {
  std::lock_guard lock(D().m);
  // A negative period becomes 0; a wait already under way keeps the old value.
  D().periodUs = std::max(microseconds, 0);
}

void PcSimSetChooser(std::int32_t board, const char* camFile, const char* model, std::int32_t fail) {
  std::lock_guard lock(D().m);
  D().chooserBoard = board;
  D().chooserCam = camFile ? camFile : "";
  D().chooserModel = model ? model : "";
  D().chooserFail = fail;
}

std::uint32_t PcSimFrames() { return D().frames.load(); }

std::int32_t PcSimObjects() {
  std::lock_guard lock(D().m);
  return static_cast<std::int32_t>(D().objects.size());
}

std::int32_t PcSimRunningThreads() {
  std::lock_guard lock(D().m);
  std::int32_t n = 0;
  // Counts runs, not threads: the idle thread of a stopped channel is left out.
  for (auto& [h, o] : D().objects) n += o->running;
  return n;
}

}  // extern "C"
