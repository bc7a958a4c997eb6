// The module's identifiers, class factory and self-registration.
#include "Settings.h"
#include "YDisplayACLTypeLib.h"
#include "display/Display.h"

namespace lumarix::display {

using namespace lumarix::com;

const GUID kDisplayLibraryId = *GuidFromString("{CA1DC8B0-767C-11D3-89F3-0050042A3D34}");
const CLSID kDisplayClassId = *GuidFromString("{CA1DC8C0-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayInterfaceId = *GuidFromString("{CA1DC8BF-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayEventsId = *GuidFromString("{CA1DC8C1-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayCallBackId = *GuidFromString("{B352FA20-7683-11D3-89F3-0050042A3D34}");
const IID kDisplayViewId = *GuidFromString("{6C1E5A01-3B2D-4F0A-9E51-7A1D0C3E2B40}");

namespace {
constexpr const char* kProgId = "YDisplayACL.YDisplay.1";
constexpr const char* kVersion = "1.0";

const int kAnchor = 0;  // an address inside this module
std::string ModulePath() { return ModuleFileOf(&kAnchor, "libYDisplayACL.so"); }

FunctionFactory& Factory() {
  static FunctionFactory* f = new FunctionFactory([](const IID& iid, void** out) {
    ComPtr<Display> d(new Display);
    return d->QueryInterface(iid, out);
  });
  return *f;
}
}  // namespace

ComPtr<ITypeLib> DisplayTypeLib() {
  static const auto data = std::make_shared<const TypeLibData>(tlb::BuildTypeLib());
  return CreateTypeLib(data);
}

HRESULT Display::LoadTypeInfo(ITypeInfo** out) {
  return LoadRegTypeInfo(kDisplayLibraryId, kVersion, kDisplayInterfaceId, out);
}

}  // namespace lumarix::display

using namespace lumarix::display;
using namespace lumarix::com;

extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == kDisplayClassId) return Factory().QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT DllGetTypeLib(ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = DisplayTypeLib().detach();
  return *out ? S_OK : E_FAIL;
}

extern "C" HRESULT DllCanUnloadNow() { return LiveObjects() == 0 && FunctionFactory::Locks() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  lumarix::settings::Batch batch;
  ClassRegistration c;
  c.clsid = kDisplayClassId;
  c.progId = kProgId;
  c.typeName = "YDisplay Class";
  c.modulePath = ModulePath();
  c.control = true;
  c.toolboxBitmap = 102;
  c.miscStatus = 0x20191;  // visible at run time
  c.typeLib = kDisplayLibraryId;
  c.version = kVersion;
  c.programmable = true;
  c.insertable = true;
  if (!RegisterClass(c)) return SELFREG_E_CLASS;
  TypeLibRegistration lib{kDisplayLibraryId, kVersion, "YDisplay ActiveX Control Library", ModulePath(), "."};
  return RegisterTypeLib(lib) ? S_OK : SELFREG_E_TYPELIB;
}

extern "C" HRESULT DllUnregisterServer() {
  lumarix::settings::Batch batch;
  if (!UnregisterClass(kDisplayClassId, kProgId)) return SELFREG_E_CLASS;
  return UnregisterTypeLib(kDisplayLibraryId, kVersion) ? S_OK : SELFREG_E_TYPELIB;
}
