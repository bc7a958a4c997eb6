/*
 * Holds what the module's classes share: their ids and table rows, the translation of library
 * errors, the common Control behaviour and the registration offered to the host. The rows are
 * filled from the type-library tables during static initialisation and read through ClassOf, while
 * ClassGuid computes a class's ids from one family GUID. AxModule, built on first use, combines
 * both to serve a control and a property page for the class numbers 1 to 50. The entry points at
 * the end expose that module together with its type library.
 */
#include <cstdio>

#include "ControlModule.h"
#include "Orva.h"
#include "MessageBox.h"
#include "TypeLibData.h"
#include "module/Control.h"
#include "module/PropPage.h"

namespace lumarix::activex {

using namespace lumarix::com;

// The address, not the value, marks an object as belonging to this module; FontObject returns it
// and the property pages look for it.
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
// Exists to run BuildRows during static initialisation; ClassOf has filled rows to return only
// from then on.
const bool g_rowsBuilt = BuildRows();
}  // namespace

bool ExceptionsEnabled() { return g_exceptions; }
void SetExceptionsEnabled(bool on) { g_exceptions = on; }

void CheckLibraryError() {
  if (!g_exceptions) YOk();
  // The library's number goes into the low bits of the result: error 1011 (0x3F3), set for an
  // unusable procedure handle, is thrown as 0x800A03F3.
  if (YFailure()) ThrowError(Hr(0x800A0000u | static_cast<std::uint32_t>(YGetError())), YGetErrorText());
}

void TypeMismatch(const std::string& text) { ThrowError(CTL_E_TYPEMISMATCH, text); }

// A number outside 1 to 50 falls back to row 0, so the index stays within the 51 rows.
const ClassRow& ClassOf(int classNo) { return g_rows[classNo >= 1 && classNo <= 50 ? classNo : 0]; }
// The two masks differ only in bit 0x400, set for classes that are not marked visible.
std::uint32_t MiscStatusOf(int classNo) { return ClassOf(classNo).visible ? 0x20191u : 0x20591u; }

bool DrawsPicture(int classNo) {
  if (classNo < 1 || classNo > 50 || ClassOf(classNo).stub) return false;
  switch (classNo) {
    case 2:
    case 3:
    case 5:  // images
    case 16:
    case 17:
    case 18:
    case 19:
    case 25:  // vectors that plot themselves
      return false;
    default: return true;
  }
}

GUID ClassGuid(int classNo, Id which) {
  GUID g = *GuidFromString(tlb::kFamily);
  // Ids of neighbouring classes lie 4 apart in data1, and `which` selects within that step: class
  // 2 starts 4 above the family value, class 50 starts 196 above it.
  g.data1 += 4u * static_cast<std::uint32_t>(classNo - 1) + static_cast<std::uint32_t>(which);
  return g;
}

GUID LibraryGuid() {
  GUID g = *GuidFromString(tlb::kFamily);
  // One below the family value, while the class ids count upwards from it.
  g.data1 -= 1;
  return g;
}

namespace {
// An address inside this module (kModuleTag may be copied into a program
// that links the module).
const int kModuleAnchor = 0;
}  // namespace

std::string ModulePath() { return ModuleFileOf(&kModuleAnchor, "libLUMARIX.so"); }

// ---------------------------------------------------------------- control base
Control::Control(int classNo) : classNo_(classNo), self_(std::make_shared<Control*>(this)) {
  map_.Fn("AboutBox", DISPID_ABOUTBOX, "void", {}, [this](Args&) {
    AboutBox();
    return Variant();
  });
}

// Clears the shared self pointer first, so whoever kept a copy of it can tell that the control is
// gone. The context's handle is released before the context itself, so it does not outlast what it
// names.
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

// Each call ends the handle and context given out by the one before, so a caller must use only the
// latest. Returns 0 without a site or when the site gives no context.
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
  // Registered on the first call and reused afterwards; `object` is ignored once a handle exists,
  // so callers must pass the same one each time.
  if (!embeddedHandle_) embeddedHandle_ = RegisterHandle(HandleTag::Object, {object, 0, this});
  return Variant::I4(static_cast<std::int32_t>(embeddedHandle_));
}

// The arguments go both ways: a picture control overwrites the requested size with its own 34 by
// 34 pixels, others keep the request. SaveSet relies on this to store the size the class really
// has.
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
  // Only the top left corner of `bounds` counts; the 34 pixels match what SetExtent imposes.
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

// ---------------------------------------------------------------- the module
namespace {
std::string ProgId(const char* stem, const char* what) { return std::string("ORVAX.") + stem + what + ".1"; }

// Every class as a control and its property page; the pages' factories
// (with the stock font page's) come from the page module.
const lumarix::controls::ControlModule& AxModule() {
  static const lumarix::controls::ControlModule module(
      &kModuleAnchor, "libLUMARIX.so", [](lumarix::controls::ControlModule& m) {
        for (int n = 1; n <= 50; ++n) {
          const ClassRow& row = ClassOf(n);
          ClassRegistration c;
          c.clsid = ClassGuid(n, Id::Control);
          c.progId = ProgId(row.stem, "Ctrl");
          c.typeName = std::string(row.stem) + " Control";
          c.control = true;
          c.toolboxBitmap = n;
          c.miscStatus = MiscStatusOf(n);
          c.typeLib = LibraryGuid();
          c.version = tlb::kLibraryVersion;
          m.Serve(c, [n](const IID& iid, void** out) {
            Control* control = CreateControl(n);
            if (!control) return CLASS_E_CLASSNOTAVAILABLE;
            // Holds the control through QueryInterface. Release then gives this reference back,
            // leaving the caller with the one obtained through `out`.
            control->AddRef();
            const HRESULT hr = control->QueryInterface(iid, out);
            control->Release();
            return hr;
          });
          ClassRegistration page;
          page.clsid = ClassGuid(n, Id::Page);
          page.progId = ProgId(row.stem, "PropPage");
          page.typeName = std::string(row.stem) + " Property Page";
          m.Serve(page, nullptr);
        }
        m.ServeOthers(&PageFactoryOf);
        const std::string path = m.Path();
        const auto slash = path.rfind('/');
        m.Library({LibraryGuid(), tlb::kLibraryVersion, tlb::kLibraryHelp, "",
                   slash == std::string::npos ? "." : path.substr(0, slash)});
      });
  return module;
}
}  // namespace

}  // namespace lumarix::activex

using namespace lumarix::activex;
using namespace lumarix::com;

LUMARIX_CONTROL_MODULE_ENTRY_POINTS(AxModule(), ModuleTypeLib())
