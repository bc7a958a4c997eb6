/*
 * Carries driver records from a worker thread to the thread that called Initialize and fires them
 * there as events. The worker sends a message to a hidden window of that thread and stays blocked
 * until the event handlers return. Initialize and Terminate belong on that same thread, because
 * the window does. The shared target_ is the worker's only link to the object, so clearing it cuts
 * the path even while the worker lives on.
 */
#include "callback/QuentaCallBack.h"

namespace lumarix::grabber {

using namespace lumarix::com;

namespace {
constexpr std::uint32_t kDeliverMessage = sys::WM_USER + 0x51;
const std::vector<ParamDecl> kRecordParams = {{"long", "ChannelID"}, {"long", "SurfaceID"}, {"long", "Data"},
                                              {"long", "Flags"},     {"long", "TimeCode"},  {"long", "Reserved"}};

// Reads the arguments in the order Fire writes them, so a record keeps its fields on the way
// through: Data is the record's reserved word, TimeCode its sequence and Reserved its time.
PolycapSignalInfo RecordOf(Args& a) {
  PolycapSignalInfo r{};
  r.channel = static_cast<std::uint32_t>(a.I4(0));
  r.surface = static_cast<std::uint32_t>(a.I4(1));
  r.reserved = static_cast<std::uint32_t>(a.I4(2));
  r.flags = static_cast<std::uint32_t>(a.I4(3));
  r.sequence = static_cast<std::uint32_t>(a.I4(4));
  r.time = static_cast<std::uint32_t>(a.I4(5));
  return r;
}
}  // namespace

QuentaCallBack::QuentaCallBack() {
  // The worker reaches this object only through the client thread's window.
  worker_ = std::make_shared<CallBackWorker>([target = target_](RecordKind kind, const PolycapSignalInfo& record) {
    const sys::HWND w = target->load();
    if (w)
      sys::SendMessage(w, kDeliverMessage, static_cast<std::uintptr_t>(kind), reinterpret_cast<std::intptr_t>(&record));
  });
  workerHandle_ = RegisterWorker(worker_);
  map_.Fn("ErrorCallback", 1, "void", kRecordParams, [this](Args& a) {
    Fire(kError, RecordOf(a));
    return Variant();
  });
  map_.Fn("Initialize", 2, "void", {}, [this](Args&) {
    Initialize();
    return Variant();
  });
  map_.Fn("Terminate", 3, "void", {}, [this](Args&) {
    Terminate();
    return Variant();
  });
  map_.Fn("SurfaceAvailableCallback", 4, "void", kRecordParams, [this](Args& a) {
    Fire(kSurfaceAvailable, RecordOf(a));
    return Variant();
  });
  map_.Fn("GetWorkerThread", 5, "void", {{"long*", "p"}}, [this](Args& a) {
    a.Out(0) = Variant::I4(static_cast<std::int32_t>(workerHandle_));
    return Variant();
  });
  map_.Fn("SurfaceStateCallback", 6, "void", kRecordParams, [this](Args& a) {
    Fire(kSurfaceState, RecordOf(a));
    return Variant();
  });
}

QuentaCallBack::~QuentaCallBack() {
  UnregisterWorker(workerHandle_);
  Terminate();
}

void* QuentaCallBack::QueryExtra(const IID& iid) {
  return iid == kCallBackInterfaceId ? static_cast<IDispatch*>(this) : nullptr;
}

HRESULT QuentaCallBack::Initialize() {
  if (worker_->Running()) return S_OK;
  window_ = sys::CreateHiddenWindow("", [this](sys::HWND h, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
    if (msg != kDeliverMessage) return sys::DefWindowProc(h, msg, w, l);
    const auto& r = *reinterpret_cast<const PolycapSignalInfo*>(l);
    // Indexed by RecordKind: kind 2 gives kSurfaceState (3), and a value outside the three kinds
    // is fired as an error.
    const DISPID ids[3] = {kSurfaceAvailable, kError, kSurfaceState};
    // The client may release everything from inside the delivery: this
    // object stays until the delivery is over, and a Terminate meanwhile
    // does not wait for the worker, which waits for this very call.
    AddRef();
    ++delivering_;
    Fire(ids[w < 3 ? w : 1], r);
    // Must run while delivering_ is still above zero, so that Terminate abandons the worker. Left
    // to the destructor, it would call Stop and wait for a thread that is blocked in this very
    // message.
    if (RefCount() == 1) Terminate();  // the last reference goes with this delivery
    --delivering_;
    Release();
    return std::intptr_t{0};
  });
  if (!window_) return E_FAIL;
  // Published before the thread starts, so the first record already finds its window.
  target_->store(window_);
  worker_->Start(sys::THREAD_PRIORITY_ABOVE_NORMAL, true);
  return S_OK;
}

HRESULT QuentaCallBack::Terminate() {
  // Cleared first, so the worker skips records it takes from now on; the window goes last, since a
  // send under way may still need it.
  target_->store(sys::kNullHandle);
  if (delivering_ > 0) worker_->Abandon(worker_);
  else worker_->Stop();
  if (window_) {
    sys::DestroyWindow(window_);
    window_ = sys::kNullHandle;
  }
  return S_OK;
}

void QuentaCallBack::Fire(DISPID id, const PolycapSignalInfo& r) {
  events_.Fire(id,
               {Variant::I4(static_cast<std::int32_t>(r.channel)), Variant::I4(static_cast<std::int32_t>(r.surface)),
                Variant::I4(static_cast<std::int32_t>(r.reserved)), Variant::I4(static_cast<std::int32_t>(r.flags)),
                Variant::I4(static_cast<std::int32_t>(r.sequence)), Variant::I4(static_cast<std::int32_t>(r.time))});
}

}  // namespace lumarix::grabber
