// The module's identifiers, class factory and self-registration.
#include "ControlModule.h"
#include "YDisplayACLTypeLib.h"
#include "display/Display.h"

namespace lumarix::display {

using namespace lumarix::com;

// The parsed results are dereferenced at load time, so each literal has to be a well-formed GUID.
const GUID kDisplayLibraryId = *GuidFromString("{CA1DC8B0-767C-11D3-89F3-0050042A3D34}");
const CLSID kDisplayClassId = *GuidFromString("{CA1DC8C0-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayInterfaceId = *GuidFromString("{CA1DC8BF-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayEventsId = *GuidFromString("{CA1DC8C1-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayCallBackId = *GuidFromString("{B352FA20-7683-11D3-89F3-0050042A3D34}");
const IID kDisplayViewId = *GuidFromString("{6C1E5A01-3B2D-4F0A-9E51-7A1D0C3E2B40}");

namespace {
constexpr const char* kProgId = "YDisplayACL.YDisplay.1";
constexpr const char* kVersion = "1.0";

// Its address, not its value, is handed to the module object.
const int kAnchor = 0;  // an address inside this module

// The module is built on the first call, and later calls return that same object.
const controls::ControlModule& DisplayModule() {
  static const controls::ControlModule module(&kAnchor, "libYDisplayACL.so", [](controls::ControlModule& m) {
    ClassRegistration c;
    c.clsid = kDisplayClassId;
    c.progId = kProgId;
    c.typeName = "YDisplay Class";
    c.control = true;
    c.toolboxBitmap = 102;
    // Stored as decimal text on registration: 0x20191 appears as 131473 under MiscStatus\1.
    c.miscStatus = 0x20191;  // visible at run time
    c.typeLib = kDisplayLibraryId;
    c.version = kVersion;
    c.programmable = true;
    c.insertable = true;
    m.Serve(c, [](const IID& iid, void** out) {
      // The local pointer keeps the new object alive during the query; afterwards the caller
      // depends on the reference that QueryInterface gave out.
      ComPtr<Display> d(new Display);
      return d->QueryInterface(iid, out);
    });
    m.Library({kDisplayLibraryId, kVersion, "YDisplay ActiveX Control Library", "", "."});
  });
  return module;
}
}  // namespace

ComPtr<ITypeLib> DisplayTypeLib() {
  // The description is built once and shared by later calls.
  static const auto data = std::make_shared<const TypeLibData>(tlb::BuildTypeLib());
  return CreateTypeLib(data);
}

HRESULT Display::LoadTypeInfo(ITypeInfo** out) {
  // Goes through the registered library, so it depends on the module having been registered
  // beforehand.
  return LoadRegTypeInfo(kDisplayLibraryId, kVersion, kDisplayInterfaceId, out);
}

}  // namespace lumarix::display

using namespace lumarix::display;
using namespace lumarix::com;

LUMARIX_CONTROL_MODULE_ENTRY_POINTS(DisplayModule(), DisplayTypeLib())
