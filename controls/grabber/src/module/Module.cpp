// The module's identifiers, error reports, class factories and
// self-registration.
#include "module/Module.h"

#include <cstdarg>
#include <cstdio>

#include "Settings.h"
#include "YQuentaACLTypeLib.h"
#include "callback/QuentaCallBack.h"
#include "camera/Camera.h"
#include "config/Config.h"

namespace lumarix::grabber {

using namespace lumarix::com;

const int kGrabberModuleTag = 0;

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

std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

namespace {
constexpr const char* kLibraryVersion = "3.4";

ComPtr<ITypeLib> ModuleTypeLib() {
  static const auto data = std::make_shared<const TypeLibData>(tlb::BuildTypeLib());
  return CreateTypeLib(data);
}

const int kAnchor = 0;  // an address inside this module
std::string ModulePath() { return ModuleFileOf(&kAnchor, "libYQuentaACL.so"); }

// A control whose construction step fails is not created; its bind is
// balanced by its destruction.
template <class T>
HRESULT CreateConstructed(const IID& iid, void** out) {
  ComPtr<T> object(new T);
  const HRESULT hr = object->Construct();
  if (Failed(hr)) return hr;
  return object->QueryInterface(iid, out);
}

FunctionFactory& CameraFactory() {
  static auto* f = new FunctionFactory(&CreateConstructed<Camera>);
  return *f;
}
FunctionFactory& ConfigFactory() {
  static auto* f = new FunctionFactory(&CreateConstructed<Config>);
  return *f;
}
FunctionFactory& CallBackFactory() {
  static auto* f = new FunctionFactory([](const IID& iid, void** out) {
    ComPtr<QuentaCallBack> object(new QuentaCallBack);
    return object->QueryInterface(iid, out);
  });
  return *f;
}

struct ClassRow {
  const CLSID* clsid;
  const char* progId;
  const char* typeName;
  bool control;
  int bitmap;
  const char* version;
};
const ClassRow kRows[] = {
    {&kCameraClassId, "YQuentaACL.YCameraQuenta.1", "YCameraQuenta Class", true, 102, "3.4"},
    {&kConfigClassId, "YQuentaACL.YConfigQuenta.1", "YConfigQuenta Class", true, 104, "3.3"},
    {&kCallBackClassId, "YQuentaACL.QuentaCallBack.1", "QuentaCallBack Class", false, 0, ""},
};
}  // namespace

HRESULT LoadModuleTypeInfo(const IID& iid, ITypeInfo** out) {
  return LoadRegTypeInfo(kGrabberLibraryId, kLibraryVersion, iid, out);
}

}  // namespace lumarix::grabber

using namespace lumarix::grabber;
using namespace lumarix::com;

extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == kCameraClassId) return CameraFactory().QueryInterface(iid, out);
  if (clsid == kConfigClassId) return ConfigFactory().QueryInterface(iid, out);
  if (clsid == kCallBackClassId) return CallBackFactory().QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT DllGetTypeLib(ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = ModuleTypeLib().detach();
  return *out ? S_OK : E_FAIL;
}

extern "C" HRESULT DllCanUnloadNow() { return LiveObjects() == 0 && FunctionFactory::Locks() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  lumarix::settings::Batch batch;
  for (const ClassRow& row : kRows) {
    ClassRegistration c;
    c.clsid = *row.clsid;
    c.progId = row.progId;
    c.typeName = row.typeName;
    c.modulePath = ModulePath();
    c.control = row.control;
    c.toolboxBitmap = row.bitmap;
    c.miscStatus = 0x20591;  // invisible at run time
    c.typeLib = kGrabberLibraryId;
    c.version = row.version;
    c.programmable = true;
    c.insertable = row.control;
    c.typeLibKey = true;
    if (!RegisterClass(c)) return SELFREG_E_CLASS;
  }
  TypeLibRegistration lib{kGrabberLibraryId, kLibraryVersion, "Skarnel Quenta ActiveX Control Library", ModulePath(),
                          "."};
  return RegisterTypeLib(lib) ? S_OK : SELFREG_E_TYPELIB;
}

extern "C" HRESULT DllUnregisterServer() {
  lumarix::settings::Batch batch;
  for (const ClassRow& row : kRows)
    if (!UnregisterClass(*row.clsid, row.progId)) return SELFREG_E_CLASS;
  return UnregisterTypeLib(kGrabberLibraryId, kLibraryVersion) ? S_OK : SELFREG_E_TYPELIB;
}
