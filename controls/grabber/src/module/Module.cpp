// The module's identifiers, error reports, class factories and
// self-registration.
#include "module/Module.h"

#include <cstdarg>
#include <cstdio>

#include "ControlModule.h"
#include "YQuentaACLTypeLib.h"
#include "callback/QuentaCallBack.h"
#include "camera/Camera.h"
#include "config/Config.h"

namespace lumarix::grabber {

using namespace lumarix::com;

// Used by its address, not its value: FromIDispatch is given that address before an interface
// pointer is cast down to a class of this module.
const int kGrabberModuleTag = 0;

// Each text must be a well-formed GUID, as the parse result is dereferenced at once.
const GUID kGrabberLibraryId = *GuidFromString("{0A8ABF70-7A27-11D3-89F7-0050042A3D34}");
const CLSID kCameraClassId = *GuidFromString("{0A8ABF80-7A27-11D3-89F7-0050042A3D34}");
const IID kCameraInterfaceId = *GuidFromString("{0A8ABF7F-7A27-11D3-89F7-0050042A3D34}");
const IID kCameraEventsId = *GuidFromString("{0A8ABF81-7A27-11D3-89F7-0050042A3D34}");
const CLSID kConfigClassId = *GuidFromString("{0A8ABF83-7A27-11D3-89F7-0050042A3D34}");
const IID kConfigInterfaceId = *GuidFromString("{0A8ABF82-7A27-11D3-89F7-0050042A3D34}");
const IID kConfigEventsId = *GuidFromString("{0A8ABF84-7A27-11D3-89F7-0050042A3D34}");
const CLSID kCallBackClassId = *GuidFromString("{0A8ABF87-7A27-11D3-89F7-0050042A3D34}");
const IID kCallBackInterfaceId = *GuidFromString("{0A8ABF86-7A27-11D3-89F7-0050042A3D34}");
const IID kCallBackEventsId = *GuidFromString("{0A8ABF88-7A27-11D3-89F7-0050042A3D34}");
const IID kDesignViewId = *GuidFromString("{3B8E2C51-94A7-4D1E-8F26-5C0B7A19E3D2}");

void ReportError(const std::string& text) { ThrowError(DISP_E_EXCEPTION, text); }

void SetErrorSource(HRESULT hr, EXCEPINFO* excep, const char* progId) {
  if (hr == DISP_E_EXCEPTION && excep && !excep->bstrDescription.empty()) excep->bstrSource = FromNarrow(progId);
}

// Holds at most 1023 characters and the terminator; vsnprintf cuts longer text short.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

namespace {
// Used both to register the library and to look it up in LoadModuleTypeInfo, so the two agree. The
// class versions given to Serve are separate: Config has 3.3.
constexpr const char* kLibraryVersion = "3.4";

// The description is built once, on the first call, and later calls pass the same shared data on.
ComPtr<ITypeLib> ModuleTypeLib() {
  static const auto data = std::make_shared<const TypeLibData>(tlb::BuildTypeLib());
  return CreateTypeLib(data);
}

// A control whose construction step fails is not created; its bind is
// balanced by its destruction.
template <class T>
HRESULT CreateConstructed(const IID& iid, void** out) {
  // This reference ends with the function. After a failed Construct or QueryInterface that
  // destroys the object; on success the reference handed out through `out` keeps it alive.
  ComPtr<T> object(new T);
  const HRESULT hr = object->Construct();
  if (Failed(hr)) return hr;
  return object->QueryInterface(iid, out);
}

ClassRegistration GrabberClass(const CLSID& clsid, const char* progId, const char* typeName, bool control, int bitmap,
                               const char* version) {
  ClassRegistration c;
  c.clsid = clsid;
  c.progId = progId;
  c.typeName = typeName;
  c.control = control;
  c.toolboxBitmap = bitmap;
  c.miscStatus = 0x20591;  // invisible at run time
  c.typeLib = kGrabberLibraryId;
  c.version = version;
  c.programmable = true;
  // Follows `control`, so the call-back class, registered with false, is not offered for
  // insertion.
  c.insertable = control;
  c.typeLibKey = true;
  return c;
}

const int kAnchor = 0;  // an address inside this module

const controls::ControlModule& GrabberModule() {
  // The lambda runs once, on the first call, and fills the module object that later calls return.
  static const controls::ControlModule module(&kAnchor, "libYQuentaACL.so", [](controls::ControlModule& m) {
    m.Serve(GrabberClass(kCameraClassId, "YQuentaACL.YCameraQuenta.1", "YCameraQuenta Class", true, 102, "3.4"),
            &CreateConstructed<Camera>);
    m.Serve(GrabberClass(kConfigClassId, "YQuentaACL.YConfigQuenta.1", "YConfigQuenta Class", true, 104, "3.3"),
            &CreateConstructed<Config>);
    // This factory calls no Construct, so it does not use CreateConstructed; a client starts the
    // object itself through Initialize.
    m.Serve(GrabberClass(kCallBackClassId, "YQuentaACL.QuentaCallBack.1", "QuentaCallBack Class", false, 0, ""),
            [](const IID& iid, void** out) {
              ComPtr<QuentaCallBack> object(new QuentaCallBack);
              return object->QueryInterface(iid, out);
            });
    m.Library({kGrabberLibraryId, kLibraryVersion, "Skarnel Quenta ActiveX Control Library", "", "."});
  });
  return module;
}
}  // namespace

// Works only once the library is registered under this id and version, so registration has to come
// before the first use.
HRESULT LoadModuleTypeInfo(const IID& iid, ITypeInfo** out) {
  return LoadRegTypeInfo(kGrabberLibraryId, kLibraryVersion, iid, out);
}

}  // namespace lumarix::grabber

using namespace lumarix::grabber;
using namespace lumarix::com;

LUMARIX_CONTROL_MODULE_ENTRY_POINTS(GrabberModule(), ModuleTypeLib())
