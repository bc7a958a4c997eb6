// The driver-object layer: configuration, boards, channels, processors
// and surfaces, each over one object of the multi-board driver.
#include <strings.h>

#include <cstring>

#include "PcDriver.h"
#include "Sys.h"
#include "YAcquisition.h"
#include "opc/OpcState.h"

namespace opc {

// Created by OPCOpen and deleted by OPCClose. Null stands for a closed library, which the free
// board lookups report as 14015.
OPCConfiguration* g_configuration = nullptr;
std::atomic<int> g_assignedClusters{0};

void Fail(Y_ERRORS code, const char* trace) {
  YSetError(code);
  YTraceError(trace);
}

// Subtracts the driver status from 14500 to form the error code, so a status of -12 is reported as
// 14512. The raw status is passed through, so callers can test it against zero.
int Status(int status, const char* trace) {
  if (status != 0) Fail(14500 - status, trace);
  return status;
}

// size must be at least 1, or size - 1 wraps round. strncpy writes no terminator when the source
// fills the buffer, hence the explicit one: a 64-byte target keeps at most 63 characters.
void CopyName(char* to, const char* from, std::size_t size) {
  if (!from) from = "";
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

}  // namespace opc

using opc::Fail;
using opc::Status;

// ---- OPCBase ----

namespace {
constexpr char kSet[] = "OPCBase::SetParam";
constexpr char kGet[] = "OPCBase::GetParam";
}  // namespace

// The C++ type of the value picks the driver call, so an int index and a std::uintptr_t index take
// different routes. Callers write the id as 0u because a plain 0 would be ambiguous between the
// numeric id and the const char* name.
int OPCBase::SetParam(unsigned int id, int v) { return Status(PcSetParamInt(handle_, id, v), kSet); }
int OPCBase::SetParam(unsigned int id, const char* v) { return Status(PcSetParamStr(handle_, id, v), kSet); }
int OPCBase::SetParam(unsigned int id, double v) { return Status(PcSetParamFloat(handle_, id, v), kSet); }
int OPCBase::SetParam(unsigned int id, std::uintptr_t v) { return Status(PcSetParamInst(handle_, id, v), kSet); }
int OPCBase::SetParam(const char* n, int v) { return Status(PcSetParamNmInt(handle_, n, v), kSet); }
int OPCBase::SetParam(const char* n, const char* v) { return Status(PcSetParamNmStr(handle_, n, v), kSet); }
int OPCBase::SetParam(const char* n, double v) { return Status(PcSetParamNmFloat(handle_, n, v), kSet); }
int OPCBase::SetParam(const char* n, std::uintptr_t v) { return Status(PcSetParamNmInst(handle_, n, v), kSet); }
int OPCBase::GetParam(unsigned int id, int* v) { return Status(PcGetParamInt(handle_, id, v), kGet); }
int OPCBase::GetParam(unsigned int id, char* b, int size) { return Status(PcGetParamStr(handle_, id, b, size), kGet); }
int OPCBase::GetParam(unsigned int id, double* v) { return Status(PcGetParamFloat(handle_, id, v), kGet); }
int OPCBase::GetParam(unsigned int id, std::uintptr_t* v) { return Status(PcGetParamInst(handle_, id, v), kGet); }
int OPCBase::GetParam(const char* n, int* v) { return Status(PcGetParamNmInt(handle_, n, v), kGet); }
int OPCBase::GetParam(const char* n, char* b, int size) { return Status(PcGetParamNmStr(handle_, n, b, size), kGet); }
int OPCBase::GetParam(const char* n, double* v) { return Status(PcGetParamNmFloat(handle_, n, v), kGet); }
int OPCBase::GetParam(const char* n, std::uintptr_t* v) { return Status(PcGetParamNmInst(handle_, n, v), kGet); }

// Reports the fixed code 14007 instead of going through Status, yet returns the driver's own
// status. A failed call leaves handle_ as it was.
int OPCBase::Create(const char* model) {
  std::uint32_t h = 0;
  const int status = PcCreateNm(model, &h);
  if (status != 0) {
    Fail(14007, "OPCBase::Create");
    return status;
  }
  handle_ = h;
  return 0;
}

int OPCBase::Create(int model) {
  std::uint32_t h = 0;
  const int status = PcCreate(model, &h);
  if (status != 0) {
    Fail(14007, "OPCBase::Create");
    return status;
  }
  handle_ = h;
  return 0;
}

// ---- OPCConfiguration ----

OPCConfiguration::OPCConfiguration() : OPCBase(PC_CONFIGURATION) {
  // A driver that does not open is not asked for boards: the open failure
  // stays the reported error.
  if (OpenDriver() != 0) return;
  // A constructor returns no status, so this flag records success; the destructor closes the
  // driver just when it is set.
  open_ = true;
  PcStartAcq();
  LoadPolycapBoardsInfo();
}

OPCConfiguration::~OPCConfiguration() {
  if (open_) CloseDriver();
  DeletePolycapBoardList();
}

int OPCConfiguration::OpenDriver() {
  const int status = PcOpenDriver(0);
  if (status != 0) Fail(14016, "OPCConfiguration::OpenDriver");
  return status;
}

// Acquisition is stopped before the driver closes; if the stop fails, the driver is left open and
// 1 is returned.
int OPCConfiguration::CloseDriver() {
  if (PcStopAcq() != 0) return 1;
  if (PcCloseDriver() != 0) return 1;
  lumarix::sys::Beep(500, 20);
  return 0;
}

void OPCConfiguration::DeletePolycapBoardList() {
  while (!boards_.IsEmpty()) delete static_cast<OPCBoard*>(boards_.RemoveHead());
  count_ = 0;
}

// Boards from an earlier load are destroyed first, so pointers to them become invalid. If the
// count cannot be read, the list stays empty.
void OPCConfiguration::LoadPolycapBoardsInfo() {
  DeletePolycapBoardList();
  std::uintptr_t count = 0;
  if (GetParam(0xf8000u, &count) != 0) return;
  for (std::uintptr_t i = 0; i < count && i < 1024; ++i) {
    // An index the driver refuses is skipped, so list positions and driver indexes can differ:
    // with three boards and index 1 refused, the list holds indexes 0 and 2 and count_ is 2.
    if (SetParam(0u, i) != 0) continue;
    auto* b = new OPCBoard(static_cast<int>(i));
    b->LoadParameters();
    boards_.AddTail(b);
  }
  count_ = boards_.GetCount();
}

namespace {
// Stops at the first board that matches, and select then makes the driver's current board agree
// with the one returned. out is cleared first, so the caller gets null along with the error when
// nothing matches.
template <class Match, class Select>
void Lookup(YPtrList& boards, OPCBoard*& out, Match match, Select select, Y_ERRORS code, const char* trace) {
  out = nullptr;
  YPtrList::Position pos;
  for (auto* b = static_cast<OPCBoard*>(boards.GetHead(pos)); b; b = static_cast<OPCBoard*>(boards.GetNext(pos)))
    if (match(b)) {
      select();
      out = b;
      return;
    }
  Fail(code, trace);
}
}  // namespace

// index is the driver's number stored in the board, not its place in the list.
void OPCConfiguration::GetOPCBoardByIndex(int index, OPCBoard*& board) {
  Lookup(
      boards_, board, [&](OPCBoard* b) { return b->GetDriverIndex() == index; }, [&] { SetParam(0u, index); }, 14005,
      "OPCConfiguration::GetOPCBoardByIndex");
}

void OPCConfiguration::GetOPCBoardByPciPosition(int position, OPCBoard*& board) {
  Lookup(
      boards_, board, [&](OPCBoard* b) { return b->GetPciPosition() == position; },
      [&] { SetParam(0x4000u, position); }, 14006, "OPCConfiguration::GetOPCBoardByPciPosition");
}

// A null name matches no board and ends as 14003, which keeps null away from strcmp.
void OPCConfiguration::GetOPCBoardByBoardName(const char* name, OPCBoard*& board) {
  Lookup(
      boards_, board, [&](OPCBoard* b) { return name && std::strcmp(b->GetBoardName(), name) == 0; },
      [&] { SetParam(0x8000u, name); }, 14003, "OPCConfiguration::GetOPCBoardByBoardName");
}

void OPCConfiguration::GetOPCBoardByBoardIdentifier(const char* identifier, OPCBoard*& board) {
  Lookup(
      boards_, board, [&](OPCBoard* b) { return identifier && std::strcmp(b->GetBoardIdentifier(), identifier) == 0; },
      [&] { SetParam(0xc000u, identifier); }, 14004, "OPCConfiguration::GetOPCBoardByBoardIdentifier");
}

void OPCConfiguration::SetErrorHandling(int mode) { SetParam(0xc4000u, mode); }

// ---- free functions ----

void OPCOpen() {
  if (opc::g_configuration) return;
  auto* c = new OPCConfiguration();
  if (!c->IsOpen()) {
    delete c;  // stays closed; 14016 is reported
    return;
  }
  opc::g_configuration = c;
}

void OPCClose() {
  if (!opc::g_configuration) return;
  // Images still holding channels, processors or surfaces would keep
  // using them: the library stays open until they are destroyed.
  if (opc::g_assignedClusters.load() > 0) {
    Fail(14506, "OPCClose");
    return;
  }
  delete opc::g_configuration;
  opc::g_configuration = nullptr;
}

void GetOPCConfiguration(OPCConfiguration*& out) { out = opc::g_configuration; }
// Swaps the pointer without deleting the former configuration. OPCClose deletes whatever is set
// here, so the object has to come from new.
void SetOPCConfiguration(OPCConfiguration* configuration) { opc::g_configuration = configuration; }

namespace {
// Passing trace in lets 14015 be reported under the name of the public function that was called.
template <class F>
void Closed(OPCBoard*& out, const char* trace, F lookup) {
  if (!opc::g_configuration) {
    out = nullptr;
    Fail(14015, trace);
    return;
  }
  lookup();
}
}  // namespace

void GetOPCBoardByIndex(int index, OPCBoard*& out) {
  Closed(out, "GetOPCBoardByIndex", [&] { opc::g_configuration->GetOPCBoardByIndex(index, out); });
}
void GetOPCBoardByPciPosition(int position, OPCBoard*& out) {
  Closed(out, "GetOPCBoardByPciPosition", [&] { opc::g_configuration->GetOPCBoardByPciPosition(position, out); });
}
void GetOPCBoardByBoardName(const char* name, OPCBoard*& out) {
  Closed(out, "GetOPCBoardByBoardName", [&] { opc::g_configuration->GetOPCBoardByBoardName(name, out); });
}
void GetOPCBoardByBoardIdentifier(const char* identifier, OPCBoard*& out) {
  Closed(out, "GetOPCBoardByBoardIdentifier",
         [&] { opc::g_configuration->GetOPCBoardByBoardIdentifier(identifier, out); });
}

// Uses a temporary channel without a board, whose destructor removes the driver object on return.
// -1 stands for a failed creation, camera file or read.
int GetAcquisitionPixelSize(const char* model, const char* camFile) {
  OPCChannel channel;
  int value = -1;
  if (channel.Create(model, camFile) == 0 && channel.GetParam(0x81c000u, &value) != 0) value = -1;
  return value;
}

// ---- OPCBoard ----

OPCBoard::OPCBoard(int driverIndex) : OPCBase(PC_CONFIGURATION), driverIndex_(driverIndex) {}

// Processors go before channels because a processor's destructor stops the channel it is linked
// to.
OPCBoard::~OPCBoard() {
  // Nothing is left here once the images are gone (the library refuses to
  // close before); any leftovers are destroyed properly.
  while (!processors_.IsEmpty()) delete static_cast<OPCProcessor*>(processors_.RemoveHead());
  while (!channels_.IsEmpty()) delete static_cast<OPCChannel*>(channels_.RemoveHead());
}

// The boards share the driver's configuration object, so the index must be selected before the
// reads, which then refer to this board. A failed selection returns 1; later read errors are
// reported but do not change the 0 returned.
int OPCBoard::LoadParameters() {
  YOk();
  if (SetParam(0u, driverIndex_) != 0) return 1;
  GetParam(0x4000u, &pciPosition_);
  GetParam(0x8000u, boardName_, 64);
  GetParam(0xc000u, boardIdentifier_, 64);
  GetParam(0x10000u, nameBoard_, 64);
  GetParam(0x14000u, &serial_);
  GetParam(0x18000u, &boardType_);
  if (boardType_ <= 3) GetParam(0x1c000u, moduleType_, 64);
  if (boardType_ == 4 || boardType_ == 5) GetParam(0xec000u, &topology_);
  return 0;
}

// Returns 1 as soon as one channel is in state 2, the state that Grab and Live set, and 0
// otherwise, also for a board without channels. Both callers take 1 as a reason to refuse on board
// types up to 3.
int OPCBoard::IsIdle() {
  YPtrList::Position pos;
  for (auto* c = static_cast<OPCChannel*>(channels_.GetHead(pos)); c;
       c = static_cast<OPCChannel*>(channels_.GetNext(pos)))
    if (c->GetChannelState() == 2) return 1;
  return 0;
}

// A channel with the same model and camera file is shared, with null compared as an empty string.
// Sharing comes before the running check, so it also works during acquisition. The board owns the
// result, and the user is counted later by AddOPCCluster.
OPCChannel* OPCBoard::GetOPCChannel(const char* model, const char* camFile) {
  YPtrList::Position pos;
  for (auto* c = static_cast<OPCChannel*>(channels_.GetHead(pos)); c;
       c = static_cast<OPCChannel*>(channels_.GetNext(pos)))
    if (std::strcmp(c->GetModel(), model ? model : "") == 0 &&
        std::strcmp(c->GetCamFile(), camFile ? camFile : "") == 0)
      return c;
  if (boardType_ <= 3 && IsIdle()) {
    Fail(14011, "OPCBoard::GetOPCChannel");
    return nullptr;
  }
  auto* c = new OPCChannel(this);
  if (c->Create(model, camFile) != 0) {
    delete c;
    return nullptr;
  }
  if (c->SetParam(0u, driverIndex_) != 0) {
    Fail(14001, "OPCBoard::GetOPCChannel");
    delete c;
    return nullptr;
  }
  channels_.AddTail(c);
  return c;
}

// Tries in order: slot 1 if the board has no processors, the slot already serving this channel and
// type, a free slot, then a slot with the same type for another channel. On board type 2 with type
// 1 in slot 1, a request for type 2 fails with 14009, while another channel asking for type 1 gets
// its own object on slot 1.
OPCProcessor* OPCBoard::GetOPCProcessor(OPCChannel* channel, int type) {
  int slot = 0;
  YPtrList::Position pos;
  auto first = [&] { return static_cast<OPCProcessor*>(processors_.GetHead(pos)); };
  auto next = [&] { return static_cast<OPCProcessor*>(processors_.GetNext(pos)); };
  if (processors_.IsEmpty()) slot = 1;
  OPCProcessor* same = nullptr;
  for (OPCProcessor* p = first(); p && !slot; p = next())
    if (p->GetChannel() == channel && p->GetProcessType() == type) slot = p->GetSlot(), same = p;
  if (!slot) {
    // Board type 2 offers slot 1 and board type 3 offers slots 1 and 2; a processor in slot 3
    // blocks both. On type 3 with slot 1 taken, slot 2 is chosen.
    bool free1 = boardType_ == 2 || boardType_ == 3, free2 = boardType_ == 3;
    for (OPCProcessor* p = first(); p; p = next()) {
      if (p->GetSlot() == 1 || p->GetSlot() == 3) free1 = false;
      if (p->GetSlot() == 2 || p->GetSlot() == 3) free2 = false;
    }
    slot = free1 ? 1 : free2 ? 2 : 0;
  }
  if (!slot)
    for (OPCProcessor* p = first(); p && !slot; p = next())
      if (p->GetProcessType() == type) slot = p->GetSlot();
  if (slot < 1) {
    Fail(14009, "OPCBoard::GetOPCProcessor");
    return nullptr;
  }
  // This check also covers reuse of an existing processor, unlike GetOPCChannel, which hands out a
  // shared channel before checking.
  if (boardType_ <= 3 && IsIdle()) {
    Fail(14011, "OPCBoard::GetOPCProcessor");
    return nullptr;
  }
  // The processor this channel already uses for the type serves again
  // rather than a second object on the same slot.
  if (same) {
    // Matches the count of 1 that Create gives a new processor; RemoveProcessor takes one off per
    // cluster.
    opc::ProcessorUsers(same) += 1;
    return same;
  }
  auto* p = new OPCProcessor(this);
  p->Create(type, slot);
  if (p->SetParam(0u, driverIndex_) != 0) {
    Fail(14002, "OPCBoard::GetOPCProcessor");
    delete p;
    return nullptr;
  }
  processors_.AddTail(p);
  return p;
}

void OPCBoard::AddOPCCluster(OPCCluster* cluster) {
  if (OPCChannel* c = cluster->GetOPCChannel()) c->AddOPCCluster(cluster);
}

// The processor is released first: when its last user goes, its destructor stops the linked
// channel, which must still exist.
void OPCBoard::RemoveOPCCluster(OPCCluster* cluster) {
  if (cluster->GetProcessor()) RemoveProcessor(cluster);
  if (cluster->GetOPCChannel()) RemoveChannel(cluster);
}

void OPCBoard::RemoveChannel(OPCCluster* cluster) {
  OPCChannel* target = cluster->GetOPCChannel();
  YPtrList::Position pos;
  for (auto* c = static_cast<OPCChannel*>(channels_.GetHead(pos)); c;
       c = static_cast<OPCChannel*>(channels_.GetNext(pos)))
    if (c == target) {
      c->RemoveOPCCluster(cluster);
      if (c->GetRefCount() == 0) {
        // RemoveAt sets pos to null, so the walk cannot continue and the method returns after the
        // delete.
        channels_.RemoveAt(pos);
        delete c;
      }
      return;
    }
}

void OPCBoard::RemoveProcessor(OPCCluster* cluster) {
  OPCProcessor* target = cluster->GetProcessor();
  YPtrList::Position pos;
  for (auto* p = static_cast<OPCProcessor*>(processors_.GetHead(pos)); p;
       p = static_cast<OPCProcessor*>(processors_.GetNext(pos)))
    if (p == target) {
      if (--opc::ProcessorUsers(p) > 0) return;
      processors_.RemoveAt(pos);
      delete p;
      return;
    }
}

// ---- OPCChannel ----

OPCChannel::OPCChannel() = default;
OPCChannel::OPCChannel(OPCBoard* board) : board_(board) {}

// A zero handle_ means that there is no driver object to stop or delete. Clear drops the list
// entries without deleting the clusters, which the channel does not own.
OPCChannel::~OPCChannel() {
  if (handle_) {
    PcSetParamInt(handle_, 0x3c000u, 1);
    PcDelete(handle_);
  }
  clusters_.Clear();
}

// When the camera file is refused, the driver object already exists; it is removed once the caller
// destroys the channel.
int OPCChannel::Create(const char* model, const char* camFile) {
  const int status = OPCBase::Create(model);
  if (status != 0) return status;
  opc::CopyName(model_, model, sizeof model_);
  return camFile ? LoadCamFile(camFile) : 0;
}

int OPCChannel::LoadCamFile(const char* camFile) {
  const int status = PcSetParamStr(handle_, 0x2c000u, camFile);
  if (status != 0) {
    Fail(14008, "OPCChannel::LoadCamFile");
    return status;
  }
  opc::CopyName(camFile_, camFile, sizeof camFile_);
  if (!board_) return 0;
  // Board types above 3 get the kind from the driver, the others from the model name. Just the
  // prefix counts, ignoring case, so SyncEIA gives 1; a kind without a known prefix leaves
  // operation_ unchanged.
  char kind[30] = {};
  if (board_->GetBoardType() > 3) GetParam(0xb60000u, kind, sizeof kind);
  else opc::CopyName(kind, model_, sizeof kind);
  if (strncasecmp(kind, "Scan", 4) == 0) operation_ = 4;
  else if (strncasecmp(kind, "Ctl", 3) == 0) operation_ = 3;
  else if (strncasecmp(kind, "Sync", 4) == 0) operation_ = 1;
  else if (strncasecmp(kind, "Vcam", 4) == 0) operation_ = 2;
  return 0;
}

void OPCChannel::AddOPCCluster(OPCCluster* cluster) {
  clusters_.AddTail(cluster);
  ++refCount_;
}

// Returns 1 if the cluster is not listed. Clearing activeCluster_ keeps the channel from pointing
// at a cluster that has left it.
int OPCChannel::RemoveOPCCluster(OPCCluster* cluster) {
  YPtrList::Position pos;
  for (void* c = clusters_.GetHead(pos); c; c = clusters_.GetNext(pos))
    if (c == cluster) {
      clusters_.RemoveAt(pos);
      --refCount_;
      if (activeCluster_ == cluster) activeCluster_ = nullptr;
      return 0;
    }
  return 1;
}

void OPCChannel::ActivateOPCCluster(OPCCluster* cluster) {
  activeCluster_ = cluster;
  YPtrList::Position pos;
  for (auto* c = static_cast<OPCCluster*>(clusters_.GetHead(pos)); c;
       c = static_cast<OPCCluster*>(clusters_.GetNext(pos)))
    if (c != cluster) c->Activate(0);
}

// The channel goes to state 1 before the frame count changes and to state 2 last. A failed step
// returns at once, so the channel is not started with a count from an earlier run.
int OPCChannel::Grab() {
  YOk();
  if (int s = SetParam(0x3c000u, 1)) return s;
  if (int s = SetParam(0x5c000u, 1)) return s;
  return SetParam(0x3c000u, 2);
}

int OPCChannel::Live(int count) {
  YOk();
  if (int s = SetParam(0x3c000u, 1)) return s;
  if (int s = SetParam(0x5c000u, count)) return s;
  return SetParam(0x3c000u, 2);
}

int OPCChannel::Stop() {
  YOk();
  return SetParam(0x3c000u, 1);
}

int OPCChannel::GetChannelState() {
  int v = 0;
  GetParam(0x3c000u, &v);
  return v;
}

int OPCChannel::GetSurfaceIndex() {
  int v = 0;
  GetParam(0x44000u, &v);
  return v;
}

// ---- OPCProcessor ----

OPCProcessor::OPCProcessor(OPCBoard* board) : board_(board) {}

OPCProcessor::~OPCProcessor() {
  if (channel_) {
    if (channel_->Stop() != 0) return;
    if (SetParam(0xa8000u, 1) != 0) return;
  }
  AssociateOPCChannel(nullptr);
  if (handle_) PcDelete(handle_);
}

int OPCProcessor::Create(int type, int slot) {
  processType_ = type;
  slot_ = slot;
  users_ = 1;
  const int status = OPCBase::Create(static_cast<int>(PC_MODEL_PROCESSOR));
  if (status != 0) return status;
  // Types 1 to 3 share one firmware file, type 100 has its own, and other types load none.
  // Parameter 0xa8000 is written last, once firmware, slot and type have been sent.
  const char* firmware = type >= 1 && type <= 3 ? "vantorweb.out" : type == 100 ? "vantorcolor.out" : nullptr;
  if (firmware) SetParam(0x90000u, firmware);
  SetParam(0x88000u, slot);
  SetParam(0xa4000u, type);
  SetParam(0xa8000u, 2);
  return 0;
}

int OPCProcessor::AssociateOPCChannel(OPCChannel* channel) {
  channel_ = channel;
  if (channel) return SetParam(0x8c000u, static_cast<std::uintptr_t>(channel->GetHdl()));
  return SetParam(0x8c000u, 0);
}

// Case is ignored, so rlc8 gives 1; a null or unknown name gives 0.
int OPCProcessor::GetProcessIDByProcessStr(const char* name) {
  if (!name) return 0;
  static const struct {
    const char* name;
    int id;
  } kTypes[] = {{"BAYER", 100}, {"RLC8", 1}, {"SHADING8", 2}, {"SHADINGRGB", 3}};
  for (const auto& t : kTypes)
    if (strcasecmp(t.name, name) == 0) return t.id;
  return 0;
}

// ---- OPCSurface ----

OPCSurface::OPCSurface() { created_ = Create(PC_MODEL_SURFACE) == 0; }

OPCSurface::~OPCSurface() {
  if (created_) PcDelete(handle_);
}
