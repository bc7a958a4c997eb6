// Acquisition clusters: the surface manager, the signals and the cluster
// that binds them to a board, a channel and an optional processor.
#include <sys/mman.h>

#include <cstring>

#include "PcDriver.h"
#include "Sys.h"
#include "YAcquisition.h"
#include "opc/OpcState.h"

using opc::Fail;
namespace sys = lumarix::sys;

namespace {
// One trace text is shared by the methods that need a channel, so an error 14014 lists the
// possible callers and does not say which one failed.
constexpr char kNoChannel[] = "OPCCluster::Grab/Live/EndLive/SetTriggerMode/GetChannelState/GetImageIndex/GetOperation";
constexpr char kNoSignaling[] = "OPCSignal::ActivateSignal/RegisterCallBack";
// Time-out of a grab or end-of-live wait (milliseconds, a named setting).
constexpr char kGrabTimeout[] = "OpcGrab";
}  // namespace

// Maps private anonymous pages, which arrive zero-filled and page-aligned. MAP_FAILED is turned
// into nullptr, so callers have a single failure value to test; a size of zero or less gives
// nullptr too.
void* OPCAllocateBuffer(int size) {
  if (size <= 0) return nullptr;
  void* p = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// The size must be the one given to OPCAllocateBuffer, because munmap needs the length and nothing
// here records it.
void OPCFreeBuffer(void* buffer, int size) {
  if (buffer) munmap(buffer, static_cast<std::size_t>(size));
}

void OPCRefuse(const char* trace) { Fail(14521, trace); }

// ---- OPCSurfaceMgr ----

OPCSurfaceMgr::OPCSurfaceMgr(unsigned int numImages) : info{static_cast<int>(numImages), 0, 0, 0, 0, 0, 0, 1} {}

OPCSurfaceMgr::~OPCSurfaceMgr() { DeleteSurfaces(); }

// Resetting the pointer and the count makes a second call harmless and lets CreatePCSurfaces,
// which builds only when surfaces is null, start again.
void OPCSurfaceMgr::DeleteSurfaces() {
  for (int i = 0; i < surfaceCount; ++i) delete surfaces[i];
  delete[] surfaces;
  surfaces = nullptr;
  surfaceCount = 0;
}

void* OPCSurfaceMgr::GetImage(int i) {
  const int n = info.numImages;
  if (!images || n <= 0) return nullptr;
  // -1 asks for the current image. If GetImageIndex itself returns -1, the wrap below selects the
  // last image.
  if (i == -1) i = GetImageIndex();
  // Adding n before the unsigned modulo wraps indexes from -n upwards into 0..n-1. With n = 4,
  // index 5 gives 9 % 4 = 1 and index -2 gives 2.
  return images[(static_cast<unsigned>(i) + static_cast<unsigned>(n)) % static_cast<unsigned>(n)];
}

// Follows the same index rules as GetImage, but returns the entry from buffers instead of images.
void* OPCSurfaceMgr::GetBuffer(int i) {
  const int n = info.numImages;
  if (!buffers || n <= 0) return nullptr;
  if (i == -1) i = GetImageIndex();
  return buffers[(static_cast<unsigned>(i) + static_cast<unsigned>(n)) % static_cast<unsigned>(n)];
}

int OPCSurfaceMgr::CreatePCSurfaces() {
  OPCChannel* channel = GetOPCChannel();
  if (!channel) return 1;
  // A positive count on the channel wins over the local one: a manager built for 2 images on a
  // channel reporting 4 creates 4 surfaces. Otherwise the local count is pushed to the channel.
  if (channel->GetNumImages() > 0) info.numImages = channel->GetNumImages();
  else channel->SetNumImages(info.numImages);
  // Surfaces are built once. A later call, such as the one ChangeProcess makes through
  // AssignCluster, keeps the existing set and returns 0.
  if (!surfaces && info.numImages > 0) {
    surfaceCount = info.numImages;
    surfaces = new OPCSurface*[static_cast<std::size_t>(surfaceCount)];
    for (int i = 0; i < surfaceCount; ++i) surfaces[i] = new OPCSurface();
    // Sizes can be set before the memory exists, but the addresses written by InitializeSurfacePtr
    // are known only after AllocateSurfaces has filled buffers and images.
    InitializeSurfaceSizes();
    // A buffer that cannot be committed stops here: no surface is handed
    // to the driver without its memory.
    if (AllocateSurfaces(buffers, images) != 0) {
      Fail(1303, "OPCSurfaceMgr::CreatePCSurfaces");
      FreeSurfaces(buffers, images);
      // Also nulls surfaces, so a later call can retry the whole creation.
      DeleteSurfaces();
      return 1;
    }
    InitializeSurfacePtr();
  }
  return 0;
}

// Gives each surface the same four values from info, so info has to be loaded first; AssignCluster
// does that through LoadImageSizes.
int OPCSurfaceMgr::InitializeSurfaceSizes() {
  for (int i = 0; i < surfaceCount; ++i) {
    surfaces[i]->SetParam(0x6c000u, info.imageSize);
    surfaces[i]->SetParam(0x74000u, info.pitch);
    surfaces[i]->SetParam(0x78000u, info.value78000);
    surfaces[i]->SetParam(0xd0000u, info.valueD0000);
  }
  return 0;
}

int OPCSurfaceMgr::InitializeSurfacePtr() {
  // Addresses travel as pointer-sized instance values.
  for (int i = 0; i < surfaceCount; ++i) {
    // Both arrays need at least surfaceCount entries, which is why this runs only after a
    // successful allocation.
    surfaces[i]->SetParam(0x70000u, reinterpret_cast<std::uintptr_t>(buffers[i]));
    surfaces[i]->SetParam(0x80000u, reinterpret_cast<std::uintptr_t>(images[i]));
  }
  return 0;
}

int OPCSurfaceMgr::ActivateSurfaces() { return AddPCSurfacesToCluster(); }

// Hands the surface handles to the signaling object, which for a cluster is the channel or,
// without one, the board. Returns 1 if there is neither.
int OPCSurfaceMgr::AddPCSurfacesToCluster() {
  OPCBase* s = GetSignalingObject();
  if (!s) return 1;
  // Surface i is written to parameter 0x30000 + i, so three surfaces use 0x30000 to 0x30002.
  for (int i = 0; i < surfaceCount; ++i)
    s->SetParam(0x30000u + static_cast<unsigned>(i), static_cast<std::uintptr_t>(surfaces[i]->GetHdl()));
  s->SetParam(0x34000u, surfaceProtection == OPC_SURFACE_UNPROTECTED ? 1 : 2);
  return 0;
}

// ---- OPCSignal ----

const OPCSignal::Handler OPCSignal::SignalList[8] = {
    nullptr,       SurfaceProcessing, SurfaceFilled,     UnrecoverableOverRun, FrameTriggerViolation,
    StartExposure, EndExposure,       AcquisitionFailure};

OPCSignal::OPCSignal() = default;

OPCSignal::~OPCSignal() {
  // The events exist only if ActivateSignal ran without an acquisition callback, hence the checks.
  if (completion) sys::CloseHandle(completion);
  if (second) sys::CloseHandle(second);
}

// Any value other than OPC_SURFACE_UNPROTECTED counts as protected. The two low mask bits are
// exclusive: signal 1 serves unprotected surfaces and signal 2 protected ones. Switching mask 0x31
// to protected clears both bits and sets the second, giving 0x32.
void OPCSignal::SetSurfaceProtection(OPC_SURFACE_PROTECTION p) {
  surfaceProtection = p == OPC_SURFACE_UNPROTECTED ? OPC_SURFACE_UNPROTECTED : OPC_SURFACE_PROTECTED;
  signalMask = (signalMask & ~3u) | (surfaceProtection == OPC_SURFACE_UNPROTECTED ? 1u : 2u);
}

// Signals count from 1, so signal 5 is bit 4, or 0x10. Numbers outside 1..32 are ignored because
// they have no bit in the mask. Only the mask changes here; the driver sees it at the next
// ActivateSignal(1).
void OPCSignal::SetSignal(unsigned int signal, int on) {
  if (signal < 1 || signal > 32) return;
  const unsigned bit = 1u << (signal - 1);
  signalMask = on ? (signalMask | bit) : (signalMask & ~bit);
}

// The flag does more than select a signal: it makes the surface handlers call OnPCAcquisition
// instead of setting the completion event, and it stops Grab and EndLive from waiting. A later
// SetSurfaceProtection sets the matching surface bit again, whatever was chosen here.
void OPCSignal::UseAcquisitionCallBack(int on) {
  acquisitionCallBack = on;
  SetSignal(surfaceProtection == OPC_SURFACE_UNPROTECTED ? 1 : 2, on);
}
// Signals 5 and 6 are the start and end of exposure, and both end in OnPCTiming.
void OPCSignal::UseTimingCallBack(int on) {
  SetSignal(5, on);
  SetSignal(6, on);
}
void OPCSignal::UseExceptionCallBack(int on) {
  SetSignal(4, on);
  SetSignal(8, on);
}
// Signals 3 and 7 are the ones whose handlers call OnPCError.
void OPCSignal::UseErrorCallBack(int on) {
  SetSignal(3, on);
  SetSignal(7, on);
}

int OPCSignal::ActivateSignal(int on) {
  OPCBase* s = GetSignalingObject();
  if (!s) {
    Fail(32767, kNoSignaling);
    return 1;
  }
  if (on) {
    // Events are needed only when a caller will block for a frame. Existing ones are reused on
    // reactivation.
    if (!acquisitionCallBack && !completion && !second) {
      completion = sys::CreateEvent(false, false);
      second = sys::CreateEvent(false, false);
    }
    // Signal i + 1 has parameter 0x60001 + i, with 5 for on and 4 for off. Mask 0x12 writes 5 to
    // 0x60002 and 0x60005 and 4 to the other six.
    for (unsigned i = 0; i < 8; ++i)
      s->SetParam(0x60001u + i, static_cast<std::uintptr_t>((signalMask >> i) & 1u ? 5 : 4));
  }
  // Registered last, so the events that a handler may set already exist when the first callback
  // arrives.
  return RegisterCallBack(on);
}

// The object itself travels as the callback context, and PolycapCallBack casts it back to
// OPCSignal*. Switching off passes null for both the function and the context.
int OPCSignal::RegisterCallBack(int on) {
  OPCBase* s = GetSignalingObject();
  if (!s) {
    Fail(32767, kNoSignaling);
    return 1;
  }
  PcRegisterCallback(s->GetHdl(), on ? &OPCSignal::PolycapCallBack : nullptr, on ? this : nullptr);
  return 0;
}

// Clears a completion left over from an earlier frame, which would otherwise end the next wait at
// once.
void OPCSignal::ResetCompletion() {
  if (completion) sys::ResetEvent(completion);
}

// Either event ends the wait successfully; a time-out or a failed wait returns false. Without both
// events there is nothing to wait for, and the result is true.
bool OPCSignal::WaitCompletion() {
  if (!completion || !second) return true;
  const sys::HANDLE events[2] = {completion, second};
  const std::uint32_t r = sys::WaitForMultipleObjects(2, events, sys::TimeoutSetting(kGrabTimeout, 10000));
  return r == sys::WAIT_OBJECT_0 || r == sys::WAIT_OBJECT_0 + 1;
}

// Static entry point that turns a driver callback into a call on the right object. Entry 0 of
// SignalList is null, so the range check is what keeps it from being called. Signal 5, for
// example, goes to StartExposure and on to OnPCTiming(5).
void OPCSignal::PolycapCallBack(PC_CALLBACK_INFO* info) {
  if (!info || !info->context || info->signal < 1 || info->signal > 7) return;
  SignalList[info->signal](static_cast<OPCSignal*>(info->context), info);
}

// A nonzero result from OnPCSurface drops the event, so neither the callback nor the waiting
// thread hears of it. Without the acquisition callback, completion is set only when info->fifth is
// nonzero.
void OPCSignal::SurfaceProcessing(OPCSignal* s, PC_CALLBACK_INFO* info) {
  if (s->OnPCSurface(info->surface) != 0) return;
  if (s->acquisitionCallBack) s->OnPCAcquisition(1);
  else if (info->fifth && s->completion) sys::SetEvent(s->completion);
}

// Works like SurfaceProcessing, except that completion is set without looking at info->fifth.
void OPCSignal::SurfaceFilled(OPCSignal* s, PC_CALLBACK_INFO* info) {
  if (s->OnPCSurface(info->surface) != 0) return;
  if (s->acquisitionCallBack) s->OnPCAcquisition(2);
  else if (s->completion) sys::SetEvent(s->completion);
}

// This and the next four handlers pass on their own fixed signal number, which lets one method
// serve several signals.
void OPCSignal::UnrecoverableOverRun(OPCSignal* s, PC_CALLBACK_INFO*) { s->OnPCError(3); }
void OPCSignal::FrameTriggerViolation(OPCSignal* s, PC_CALLBACK_INFO*) { s->OnPCException(4); }
void OPCSignal::StartExposure(OPCSignal* s, PC_CALLBACK_INFO*) { s->OnPCTiming(5); }
void OPCSignal::EndExposure(OPCSignal* s, PC_CALLBACK_INFO*) { s->OnPCTiming(6); }
void OPCSignal::AcquisitionFailure(OPCSignal* s, PC_CALLBACK_INFO*) { s->OnPCError(7); }

// ---- OPCCluster ----

OPCCluster::OPCCluster(unsigned int numImages, OPC_SURFACE_PROTECTION protection) : OPCSurfaceMgr(numImages) {
  // The setter also puts the matching surface signal into the mask, which assigning the field
  // alone would not do.
  SetSurfaceProtection(protection);
}

// Leaves the board's list before the base destructor deletes the surfaces. The global count drops
// only if a channel was assigned, matching the increment in AssignChannel.
OPCCluster::~OPCCluster() {
  if (board) board->RemoveOPCCluster(this);
  if (channel) opc::g_assignedClusters.fetch_sub(1);
}

// The channel takes precedence once assigned. The result decides where surface handles, signal
// states and the callback registration go, and null makes those steps fail.
OPCBase* OPCCluster::GetSignalingObject() {
  if (channel) return channel;
  return board;
}

int OPCCluster::GetImageIndex() {
  if (!channel) {
    Fail(14014, kNoChannel);
    return -1;
  }
  return channel->GetSurfaceIndex();
}

int OPCCluster::GetChannelState() {
  if (!channel) {
    Fail(14014, kNoChannel);
    return -1;
  }
  return channel->GetChannelState();
}

int OPCCluster::GetOperation() {
  if (!channel) {
    Fail(14014, kNoChannel);
    return -1;
  }
  return channel->GetOperation();
}

// The comma expression reports error 1003 first and then yields the failure value; these four
// operations are refused.
int OPCCluster::SaveImage() { return Fail(1003, "OPCCluster::SaveImage"), 1; }
int OPCCluster::CopyToClipBoard() { return Fail(1003, "OPCCluster::CopyToClipBoard"), 1; }
int OPCCluster::CopyBmpInBuffers(int) { return Fail(1003, "OPCCluster::CopyBmpInBuffers"), 1; }
void* OPCCluster::GetBitmapInfo() { return Fail(1003, "OPCCluster::GetBitmapInfo"), nullptr; }

void OPCCluster::SetNumImages(unsigned int n, OPC_SURFACE_PROTECTION protection) {
  OPCSurfaceMgr::SetNumImages(n);
  SetSurfaceProtection(protection);
}

void OPCCluster::SetTriggerMode(int a, int b) {
  if (!channel) {
    Fail(14014, kNoChannel);
    return;
  }
  channel->SetParam(0x800000u, a);
  channel->SetParam(0xa5c000u, b);
}

// ---- source assignment ----

void OPCCluster::AssignSource() {
  // The wizard releases its chooser in its destructor, so each early return below cleans up as
  // well.
  CreationWizard wizard;
  if (!wizard.Create()) return;
  std::int32_t index = -1, second = 0;
  char cam[260] = {}, mdl[260] = {};
  if (wizard.chooser->ChooseSource(&index, &second, 0, cam, mdl) != 0) return;
  // An index still at -1 means no board was chosen, and the cluster stays as it was.
  if (index != -1) AssignSourceByIndex(cam, mdl, index);
}

void OPCCluster::AssignSource(const char*, const char*, const char*) { Fail(32766, "OPCCluster::AssignSource"); }
void OPCCluster::AssignSource(const char*, const char*, int) { Fail(32766, "OPCCluster::AssignSource"); }

// Stores the board even when it is null; AssignSourceEx then returns without doing anything.
void OPCCluster::AssignFound(OPCBoard* found, const char* cam, const char* mdl, int type, const char*) {
  board = found;
  processType = type;
  AssignSourceEx(cam, mdl, type, found);
}

// Generates four overloads for each way of finding a board. The key-only form passes null cam and
// mdl, with casts that select the two-string overload; the process-name form converts the name to
// a type and uses the int form. Only that int form can request a processor, since the cam/mdl form
// passes type 0. The board pointer starts as null in case the lookup sets nothing.
#define OPC_ASSIGN_FORMS(Name, Arg, Lookup, Trace)                                                                    \
  void OPCCluster::Name(const char* cam, const char* mdl, Arg key) {                                                  \
    if (!opc::g_configuration) return Fail(14015, Trace);                                                             \
    OPCBoard* b = nullptr;                                                                                            \
    opc::g_configuration->Lookup(key, b);                                                                             \
    AssignFound(b, cam, mdl, 0, Trace);                                                                               \
  }                                                                                                                   \
  void OPCCluster::Name(Arg key) { Name(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), key); } \
  void OPCCluster::Name(const char* process, Arg key) { Name(OPCProcessor::GetProcessIDByProcessStr(process), key); } \
  void OPCCluster::Name(int type, Arg key) {                                                                          \
    if (!opc::g_configuration) return Fail(14015, Trace);                                                             \
    OPCBoard* b = nullptr;                                                                                            \
    opc::g_configuration->Lookup(key, b);                                                                             \
    AssignFound(b, nullptr, nullptr, type, Trace);                                                                    \
  }

OPC_ASSIGN_FORMS(AssignSourceByIndex, int, GetOPCBoardByIndex, "OPCCluster::AssignSourceByIndex")
OPC_ASSIGN_FORMS(AssignSourceByPciPosition, int, GetOPCBoardByPciPosition, "OPCCluster::AssignSourceByPciPosition")
OPC_ASSIGN_FORMS(AssignSourceByBoardName, const char*, GetOPCBoardByBoardName, "OPCCluster::AssignSourceByBoardName")
OPC_ASSIGN_FORMS(AssignSourceByBoardIdentifier, const char*, GetOPCBoardByBoardIdentifier,
                 "OPCCluster::AssignSourceByBoardIdentifier")
#undef OPC_ASSIGN_FORMS

void OPCCluster::AssignSourceEx(const char* cam, const char* mdl, int type, OPCBoard*) {
  // A cluster is assigned once: an existing channel or processor ends the call. The order below
  // matters, because the processor is requested for the channel and the surfaces need the
  // channel's image count. A failing step ends the chain before activation, while the steps
  // already done stay in place.
  if (!board || channel || processor) return;
  if (AssignChannel(cam, mdl) != 0) return;
  if (type != 0 && AssignProcessor(type) != 0) return;
  if (AssignCluster(static_cast<unsigned>(GetNumImages())) != 0) return;
  Activate(1);
}

int OPCCluster::AssignChannel(const char* cam, const char* mdl) {
  if (!board) return 1;
  // GetOPCChannel takes the model first and the camera file second, the reverse of this method's
  // parameters.
  OPCChannel* c = board->GetOPCChannel(mdl, cam);
  if (!c) return 1;
  channel = c;
  // Counted only after a channel is found, so the destructor can use the channel pointer to decide
  // whether to count down.
  opc::g_assignedClusters.fetch_add(1);
  opc::CopyName(camFile, cam, sizeof camFile);
  opc::CopyName(model, mdl, sizeof model);
  handle_ = c->GetHdl();
  board->AddOPCCluster(this);
  return 0;
}

int OPCCluster::AssignProcessor(int type) {
  // An existing processor is success whatever its type, so ChangeProcess must clear the pointer
  // before asking for another one.
  if (processor) return 0;
  if (!board) return 1;
  OPCProcessor* p = board->GetOPCProcessor(channel, type);
  if (!p) return 1;
  processor = p;
  processType = type;
  return 0;
}

// A count of zero succeeds without creating surfaces. Otherwise info is loaded first and shown to
// OnSurfaceInfo before CreatePCSurfaces copies its sizes into the surfaces. The count itself is
// only tested here; CreatePCSurfaces works from info and the channel.
int OPCCluster::AssignCluster(unsigned int n) {
  if (n == 0) return 0;
  if (LoadImageSizes(&info) != 0) return 1;
  OnSurfaceInfo(&info);
  return CreatePCSurfaces();
}

void OPCCluster::ChangeProcess(int type) {
  // Deactivation comes first because it still needs the old processor, to detach it from the
  // channel.
  Activate(0);
  if (processor) {
    if (board) board->RemoveProcessor(this);
    processor = nullptr;
  }
  // Type 0 leaves the cluster without a processor. If a processor or the surfaces cannot be set
  // up, the cluster stays inactive.
  if (type != 0 && AssignProcessor(type) != 0) return;
  if (AssignCluster(static_cast<unsigned>(GetNumImages())) != 0) return;
  Activate(1);
}

void OPCCluster::ChangeProcess(const char* name) { ChangeProcess(OPCProcessor::GetProcessIDByProcessStr(name)); }

// ---- activation and acquisition ----

void OPCCluster::Activate(int on) {
  // Acts only on a change of state, which is why Grab and Live can call it every time.
  if (!active && on == 1) {
    if (!channel) return;  // nothing to activate without a channel
    channel->ActivateOPCCluster(this);
    if (processor) processor->AssociateOPCChannel(channel);
    ActivateSurfaces();
    ActivateSignal(1);
    // Sent once the surfaces and signals have been set up. Route sends this id to the channel, as
    // it is not a processor id.
    SetParam(0x3c000u, 3);
    active = 1;
  } else if (active && on == 0) {
    // The channel is stopped while the callback is still registered, because EndLive may wait for
    // a completion that only the callback sets.
    EndLive(0);
    if (processor) processor->AssociateOPCChannel(nullptr);
    ActivateSignal(0);
    active = 0;
  }
}

void OPCCluster::Grab() {
  if (!channel) return Fail(14014, kNoChannel);
  Activate(1);
  // Must come after Activate, which creates the event, and before the grab starts; a reset after
  // the start could erase the completion of a fast frame.
  if (!acquisitionCallBack) ResetCompletion();
  // If the grab did not start, no frame is awaited.
  if (channel->Grab() != 0) return;
  // A frame that never comes fails the grab instead of blocking forever.
  if (!acquisitionCallBack && !WaitCompletion()) Fail(14512, "OPCCluster::Grab");
}

// Starts the acquisition and returns without waiting; waiting for its end is left to EndLive.
void OPCCluster::Live(int count) {
  if (!channel) return Fail(14014, kNoChannel);
  Activate(1);
  if (!acquisitionCallBack) ResetCompletion();
  channel->Live(count);
}

void OPCCluster::EndLive(int count) {
  if (!channel) return Fail(14014, kNoChannel);
  // 0 stops the channel now and -1 changes nothing and goes straight to the wait. Any other count
  // is added to the value read from 0x100000 and written to 0x5c000: a reading of 120 with count 5
  // writes 125. A failed read or write returns without waiting.
  if (count == 0) {
    channel->Stop();
  } else if (count != -1) {
    int c = 0;
    if (GetParam(0x100000u, &c) != 0) return;
    if (SetParam(0x5c000u, c + count) != 0) return;
  }
  // Waits only without an acquisition callback and only while the channel reports state 2, so a
  // channel in another state does not cost a time-out.
  if (!acquisitionCallBack && channel->GetChannelState() == 2 && !WaitCompletion()) Fail(14512, "OPCCluster::EndLive");
}

// ---- parameters, routed to the processor or the channel ----

namespace {
// Ids and names are matched against separate lists. A parameter added to only one of them would
// reach the processor by one key and the channel by the other.
bool ProcessorId(unsigned int id) {
  static const unsigned ids[] = {0x94000, 0x98000, 0x9c000, 0xa0000, 0xb0000, 0xbc000, 0xd4000, 0xd8000};
  for (unsigned v : ids)
    if (v == id) return true;
  return false;
}
bool ProcessorName(const char* name) {
  static const char* names[] = {"Lookup", "Flags", "Level", "Gain", "Black", "White", "BlackProfile", "WhiteProfile"};
  // strcmp must not be given a null pointer, so a null name counts as no processor name and goes
  // to the channel.
  if (!name) return false;
  for (const char* n : names)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}
}  // namespace

// Without a processor, even processor ids go to the channel. With one, 0xa0000 reaches the
// processor and 0x5c000 still goes to the channel. A missing channel is reported here and returned
// as null.
OPCBase* OPCCluster::Route(unsigned int id) {
  if (processor && ProcessorId(id)) return processor;
  if (!channel) Fail(14014, kNoChannel);
  return channel;
}

OPCBase* OPCCluster::Route(const char* name) {
  if (processor && ProcessorName(name)) return processor;
  if (!channel) Fail(14014, kNoChannel);
  return channel;
}

// Call is pasted after target->, so the types of key and v select the overload on the target.
// Route has already reported the missing channel when 14014 is returned.
#define OPC_ROUTE(Kind, KeyType, ValueType, Call)  \
  int OPCCluster::Kind(KeyType key, ValueType v) { \
    OPCBase* target = Route(key);                  \
    return target ? target->Call : 14014;          \
  }
OPC_ROUTE(SetParam, unsigned int, int, SetParam(key, v))
OPC_ROUTE(SetParam, unsigned int, const char*, SetParam(key, v))
OPC_ROUTE(SetParam, unsigned int, double, SetParam(key, v))
OPC_ROUTE(SetParam, unsigned int, std::uintptr_t, SetParam(key, v))
OPC_ROUTE(SetParam, const char*, int, SetParam(key, v))
OPC_ROUTE(SetParam, const char*, const char*, SetParam(key, v))
OPC_ROUTE(SetParam, const char*, double, SetParam(key, v))
OPC_ROUTE(SetParam, const char*, std::uintptr_t, SetParam(key, v))
OPC_ROUTE(GetParam, unsigned int, int*, GetParam(key, v))
OPC_ROUTE(GetParam, unsigned int, double*, GetParam(key, v))
OPC_ROUTE(GetParam, unsigned int, std::uintptr_t*, GetParam(key, v))
OPC_ROUTE(GetParam, const char*, int*, GetParam(key, v))
OPC_ROUTE(GetParam, const char*, double*, GetParam(key, v))
OPC_ROUTE(GetParam, const char*, std::uintptr_t*, GetParam(key, v))
#undef OPC_ROUTE

int OPCCluster::GetParam(unsigned int id, char* buffer, int size) {
  // The buffer forms take a size as third argument, which OPC_ROUTE has no place for, so they are
  // written out.
  OPCBase* target = Route(id);
  return target ? target->GetParam(id, buffer, size) : 14014;
}
int OPCCluster::GetParam(const char* name, char* buffer, int size) {
  OPCBase* target = Route(name);
  return target ? target->GetParam(name, buffer, size) : 14014;
}

// ---- the source chooser ----

CreationWizard::~CreationWizard() {
  if (chooser) chooser->Release();
}

// Obtains a class factory, creates the chooser from it and initializes it. It returns true only
// with a usable chooser, which the destructor later releases.
bool CreationWizard::Create() {
  void* factory = nullptr;
  if (PcGetClassObject(PC_CLSID_SOURCE_CHOOSER, 5, "IClassFactory", &factory) != 0 || !factory) return false;
  auto* f = static_cast<IPcClassFactory*>(factory);
  void* instance = nullptr;
  const std::int32_t created = f->CreateInstance(nullptr, PC_IID_SOURCE_CHOOSER, &instance);
  // Released before the result is checked, so the factory is given back on success and on failure.
  f->Release();
  if (created != 0 || !instance) return false;
  chooser = static_cast<IPcSourceChooser*>(instance);
  if (chooser->Initialize(0, 0) != 0) {
    chooser->Release();
    // Nulled so that the destructor does not release the chooser a second time.
    chooser = nullptr;
    return false;
  }
  return true;
}
