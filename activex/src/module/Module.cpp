#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Orva.h"
#include "MessageBox.h"
#include "Settings.h"
#include "TypeLibData.h"
#include "module/Control.h"
#include "module/PropPage.h"

namespace lumarix::activex {

using namespace lumarix::com;

const int kModuleTag = 0;

namespace {
bool g_exceptions = true;

// Module start: no library failure may ever open a box inside a host.
struct ModuleStart {
  ModuleStart() { YSetTraceMode(Y_TRACE_SILENT); }
} g_start;

ClassRow g_rows[51];
bool BuildRows() {
  for (const auto& c : tlb::kClasses) g_rows[c.no] = ClassRow{c.no, c.stem, c.stub, c.visible};
  return true;
}
const bool g_rowsBuilt = BuildRows();
}  // namespace

bool ExceptionsEnabled() { return g_exceptions; }
void SetExceptionsEnabled(bool on) { g_exceptions = on; }

void CheckLibraryError() {
  if (!g_exceptions) YOk();
  if (YFailure()) ThrowError(Hr(0x800A0000u | static_cast<std::uint32_t>(YGetError())), YGetErrorText());
}

void TypeMismatch(const std::string& text) { ThrowError(CTL_E_TYPEMISMATCH, text); }

const ClassRow& ClassOf(int classNo) { return g_rows[classNo >= 1 && classNo <= 50 ? classNo : 0]; }
std::uint32_t MiscStatusOf(int classNo) { return ClassOf(classNo).visible ? 0x20191u : 0x20591u; }

bool DrawsPicture(int classNo) {
  if (classNo < 1 || classNo > 50 || ClassOf(classNo).stub) return false;
  switch (classNo) {
    case 2: case 3: case 5:                       // images
    case 16: case 17: case 18: case 19: case 25:  // vectors that plot themselves
      return false;
    default:
      return true;
  }
}

GUID ClassGuid(int classNo, Id which) {
  GUID g = *GuidFromString(tlb::kFamily);
  g.data1 += 4u * static_cast<std::uint32_t>(classNo - 1) + static_cast<std::uint32_t>(which);
  return g;
}

GUID LibraryGuid() {
  GUID g = *GuidFromString(tlb::kFamily);
  g.data1 -= 1;
  return g;
}

// The module's file as loaded, made absolute: a module loaded by a relative
// path is registered by a path that holds from any folder.
std::string ModulePath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return "libLUMARIX.so";
  const std::filesystem::path loaded(info.dli_fname);
  // A name without a folder was found along the library search path: kept.
  if (loaded.is_absolute() || !loaded.has_parent_path()) return loaded.string();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(loaded, ec);
  return ec ? loaded.string() : absolute.lexically_normal().string();
}

// ---------------------------------------------------------------- control base
Control::Control(int classNo) : classNo_(classNo), self_(std::make_shared<Control*>(this)) {
  map_.Fn("AboutBox", DISPID_ABOUTBOX, "void", {}, [this](Args&) {
    AboutBox();
    return Variant();
  });
}

Control::~Control() {
  *self_ = nullptr;
  if (windowDcHandle_) ReleaseHandle(windowDcHandle_, HandleTag::DeviceContext);
  if (windowDc_ && site_) site_->ReleaseDC(windowDc_);
  if (embeddedHandle_) ReleaseHandle(embeddedHandle_, HandleTag::Object);
}

void* Control::QueryExtra(const IID& iid) {
  // A working class answers its own dispatch interface (a host asks an image
  // control for it to learn what kind of image it holds).
  if (!ClassOf(classNo_).stub && iid == ClassGuid(classNo_, Id::Dispatch)) return static_cast<IDispatch*>(this);
  if (iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
  if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(this);
  return nullptr;
}

std::int32_t Control::HandOutWindowDC() {
  if (windowDcHandle_) ReleaseHandle(windowDcHandle_, HandleTag::DeviceContext);
  if (windowDc_ && site_) site_->ReleaseDC(windowDc_);
  windowDcHandle_ = 0;
  windowDc_ = site_ ? site_->GetDC() : nullptr;
  if (windowDc_) windowDcHandle_ = RegisterHandle(HandleTag::DeviceContext, {windowDc_, 0, this});
  return static_cast<std::int32_t>(windowDcHandle_);
}

void Control::AboutBox() {
  const std::string stem = Stem();
  platform::ShowMessage(("About " + stem + " Control").c_str(),
                        (stem + " Control, Version 6.0\nLumarix machine-vision controls").c_str(), platform::kMbOk);
}

Variant Control::EmbeddedHandle(void* object) {
  if (!embeddedHandle_) embeddedHandle_ = RegisterHandle(HandleTag::Object, {object, 0, this});
  return Variant::I4(static_cast<std::int32_t>(embeddedHandle_));
}

void Control::SetExtent(int* cx, int* cy) {
  if (DrawsPicture(classNo_)) {
    *cx = PixelsToHimetric(34, kScreenDpi);
    *cy = PixelsToHimetric(34, kScreenDpi);
  }
  extent_ = {*cx, *cy};
}

void Control::Draw(HDC dc, const RECT& bounds) {
  // Picture controls: the class's picture is a plain frame of its own colour.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, bounds.left, bounds.top, bounds.left + 34, bounds.top + 34);
  SelectObject(dc, oldBrush);
}

StubControl::StubControl(int classNo) : Control(classNo) {}

void StubControl::Draw(HDC dc, const RECT& bounds) {
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  Ellipse(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  SelectObject(dc, oldBrush);
}

IWindowlessControl* WindowlessOf(IDispatch* d) {
  auto* c = ControlOf<Control>(d);
  return c ? static_cast<IWindowlessControl*>(c) : nullptr;
}

// ---------------------------------------------------------------- factories
namespace {
std::atomic<long> g_locks{0};

class Factory : public IClassFactory {
 public:
  explicit Factory(int classNo) : classNo_(classNo) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return 1; }   // factories are static
  std::uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Control* c = CreateControl(classNo_);
    if (!c) return CLASS_E_CLASSNOTAVAILABLE;
    c->AddRef();
    const HRESULT hr = c->QueryInterface(iid, out);
    c->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  int classNo_;
};

Factory* FactoryOf(int classNo) {
  static Factory* factories[51] = {};
  if (classNo < 1 || classNo > 50) return nullptr;
  if (!factories[classNo]) factories[classNo] = new Factory(classNo);
  return factories[classNo];
}

std::string ProgId(const char* stem, const char* what) { return std::string("ORVAX.") + stem + what + ".1"; }
}  // namespace

}  // namespace lumarix::activex

using namespace lumarix::activex;
using namespace lumarix::com;

extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (int n = 1; n <= 50; ++n)
    if (clsid == ClassGuid(n, Id::Control)) return FactoryOf(n)->QueryInterface(iid, out);
  if (IClassFactory* pages = PageFactoryOf(clsid)) return pages->QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT DllCanUnloadNow() { return LiveObjects() == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  lumarix::settings::Batch batch;  // hundreds of values: one write of the store
  TypeLibRegistration lib;
  lib.libid = LibraryGuid();
  lib.version = tlb::kLibraryVersion;
  lib.helpString = tlb::kLibraryHelp;
  lib.path = ModulePath();
  const auto slash = lib.path.rfind('/');
  lib.helpDir = slash == std::string::npos ? "." : lib.path.substr(0, slash);
  if (!RegisterTypeLib(lib)) return SELFREG_E_TYPELIB;
  for (int n = 1; n <= 50; ++n) {
    const ClassRow& row = ClassOf(n);
    ClassRegistration c;
    c.clsid = ClassGuid(n, Id::Control);
    c.progId = ProgId(row.stem, "Ctrl");
    c.typeName = std::string(row.stem) + " Control";
    c.modulePath = ModulePath();
    c.control = true;
    c.toolboxBitmap = n;
    c.miscStatus = MiscStatusOf(n);
    c.typeLib = LibraryGuid();
    c.version = tlb::kLibraryVersion;
    ClassRegistration page;
    page.clsid = ClassGuid(n, Id::Page);
    page.progId = ProgId(row.stem, "PropPage");
    page.typeName = std::string(row.stem) + " Property Page";
    page.modulePath = ModulePath();
    if (!RegisterClass(c) || !RegisterClass(page)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

extern "C" HRESULT DllUnregisterServer() {
  lumarix::settings::Batch batch;
  if (!UnregisterTypeLib(LibraryGuid(), tlb::kLibraryVersion)) return SELFREG_E_TYPELIB;
  bool ok = true;
  for (int n = 1; n <= 50; ++n) {
    const ClassRow& row = ClassOf(n);
    ok = UnregisterClass(ClassGuid(n, Id::Control), ProgId(row.stem, "Ctrl")) && ok;
    ok = UnregisterClass(ClassGuid(n, Id::Page), ProgId(row.stem, "PropPage")) && ok;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}
