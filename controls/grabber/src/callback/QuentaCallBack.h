// QuentaCallBack: the object a camera creates in its client's thread. Its
// worker takes driver records on the driver's threads and calls the object
// in the client's thread (through a hidden window of that thread, which
// the client's message loop serves); the object fires the record as its
// event, which the camera hears.
#pragma once
#include <atomic>
#include <memory>

#include "callback/Worker.h"
#include "module/Module.h"

namespace lumarix::grabber {

class QuentaCallBack : public com::DispatchObject {
 public:
  enum : com::DISPID { kSurfaceAvailable = 1, kError = 2, kSurfaceState = 3 };
  QuentaCallBack();
  ~QuentaCallBack() override;
  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kGrabberModuleTag; }
  const void* ClassTag() const override { return &kCallBackClassId; }

  com::HRESULT Initialize();
  com::HRESULT Terminate();
  std::uint32_t WorkerHandle() const { return workerHandle_; }
  CallBackWorker& Worker() { return *worker_; }
  com::EventSource& Events() { return events_; }

 protected:
  void* QueryExtra(const com::IID& iid) override;
  unsigned TypeInfoCount() const override { return 1; }
  com::HRESULT LoadTypeInfo(com::ITypeInfo** out) override { return LoadModuleTypeInfo(kCallBackInterfaceId, out); }

 private:
  void Fire(com::DISPID id, const PolycapSignalInfo& r);
  com::DispatchMap map_;
  com::EventSource events_;
  std::shared_ptr<CallBackWorker> worker_;
  std::uint32_t workerHandle_ = 0;
  sys::HWND window_ = sys::kNullHandle;  // in the client's thread while the worker runs
  // What the worker sends its records to: the window, 0 once terminated
  // (the worker may outlive this object by the end of one delivery).
  std::shared_ptr<std::atomic<sys::HWND>> target_ = std::make_shared<std::atomic<sys::HWND>>(sys::kNullHandle);
  int delivering_ = 0;  // deliveries under way on the client's thread
};

}  // namespace lumarix::grabber
