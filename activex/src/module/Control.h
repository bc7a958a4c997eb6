// The control base every class of the module shares: its dispatch map,
// modified flag, site, events, stock AboutBox, the library-error check and
// the resolution of a control passed back as an argument.
#pragma once
#include <memory>
#include <string>

#include "Com.h"
#include "LumarixModule.h"
#include "Persist.h"

namespace lumarix::activex {

// The tag every object of this module carries (FromIDispatch).
extern const int kModuleTag;

// The module-wide switch of CheckLibraryError (initially TRUE).
bool ExceptionsEnabled();
void SetExceptionsEnabled(bool on);

// With exceptions off the library's code is cleared; otherwise a failure
// raises 0x800A0000 | code with the library's text.
void CheckLibraryError();
// 0x800A0005 with the text, whatever the switch says.
[[noreturn]] void TypeMismatch(const std::string& text);

struct ClassRow {
  int no;
  const char* stem;
  bool stub;
  bool visible;
};
const ClassRow& ClassOf(int classNo);
std::uint32_t MiscStatusOf(int classNo);  // 0x20191 visible, 0x20591 invisible
// Whether a class draws its control picture (a fixed 34 x 34 box): every
// working class but the image controls and the plotting vectors.
bool DrawsPicture(int classNo);

class Control : public com::DispatchObject,
                public IWindowlessControl,
                public com::IPersistStreamInit,
                public com::IPersistPropertyBag {
 public:
  explicit Control(int classNo);
  ~Control() override;

  // One IUnknown for both interfaces.
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return ObjectBase::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return ObjectBase::AddRef(); }
  std::uint32_t Release() override { return ObjectBase::Release(); }

  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kModuleTag; }
  const void* ClassTag() const override { return &ClassOf(classNo_); }
  int ClassNo() const { return classNo_; }
  const char* Stem() const { return ClassOf(classNo_).stem; }

  // IWindowlessControl: defaults for controls that draw a picture or nothing.
  void SetSite(IControlSite* site) override { site_ = site; }
  void Draw(HDC dc, const RECT& bounds) override;
  void OnSize(int cx, int cy) override {}
  void OnLButtonDown(unsigned, int, int) override {}
  void OnLButtonUp(unsigned, int, int) override {}
  void OnMouseMove(unsigned, int, int) override {}
  void OnMouseWheel(unsigned, int, int, int) override {}
  void OnSetCursor(bool) override {}
  void OnContextMenu(int, int) override {}
  void OnCommand(int) override {}
  void OnScroll(int, int, int) override {}
  void OnChar(unsigned, bool) override {}
  void OnKeyDown(unsigned, bool, bool) override {}
  ScrollBarState ScrollBar(int) const override { return {}; }
  bool Modified() const override { return modified_; }
  void SetModified(bool modified) override { modified_ = modified; }
  std::uint32_t Advise(com::IDispatch* sink) override { return events_.Advise(sink); }
  com::HRESULT Unadvise(std::uint32_t cookie) override { return events_.Unadvise(cookie); }
  // Controls that draw their picture keep the picture's size whatever
  // extent a container proposes; the others take what they are given.
  void SetExtent(int* cx, int* cy) override;

  // Persistence with the container: the property-set version 6.0, the
  // framework's stock properties (the extent) and what the class adds.
  com::HRESULT InitNew() override;
  com::HRESULT Load(com::Stream* stream) override;
  com::HRESULT Save(com::Stream* stream, bool clearDirty) override;
  com::HRESULT IsDirty() override { return modified_ ? com::S_OK : com::S_FALSE; }
  com::HRESULT Load(com::IPropertyBag* bag) override;
  com::HRESULT Save(com::IPropertyBag* bag, bool clearDirty, bool saveAll) override;

  void AboutBox();
  // The value of `Obj`: this control's dispatch, referenced for the caller.
  com::Variant Self() { return com::Variant::Dispatch(this); }
  // `EmbeddedObject`: a 32-bit handle of the embedded object (never its address).
  com::Variant EmbeddedHandle(void* object);
  // A reference that does not keep the control alive: it reads null once
  // the control is gone.
  std::shared_ptr<Control* const> Weak() const { return self_; }

 protected:
  void* QueryExtra(const com::IID& iid) override;
  // Working classes describe their dispatch interface from the registered
  // type library; stubs have no description.
  unsigned TypeInfoCount() const override;
  com::HRESULT LoadTypeInfo(com::ITypeInfo** out) override;
  void SetModifiedFlag() { modified_ = true; }
  // The class's own persistent properties: written after the stock ones;
  // LoadProps checks every value before it changes anything (false: a
  // malformed value); ResetProps gives them their initial values.
  virtual void SaveProps(com::PropertySet&) {}
  virtual bool LoadProps(const com::PropertySet&) { return true; }
  virtual void ResetProps() {}
  // The extent the container last gave (what "_ExtentX", "_ExtentY" keep).
  std::pair<int, int> extent_{2646, 1323};  // 100 x 50 screen pixels in HIMETRIC
  com::PropertySet SaveSet();
  com::HRESULT LoadSet(const com::PropertySet& set);
  void Invalidate() {
    if (site_) site_->Invalidate();
  }
  // `hDC`: a handle of the window's context, which stays open (and the
  // handle valid) until the next call or the control's end; 0 without one.
  std::int32_t HandOutWindowDC();
  com::DispatchMap map_;
  IControlSite* site_ = nullptr;
  com::EventSource events_;

 private:
  int classNo_;
  std::shared_ptr<Control*> self_;
  bool modified_ = false;
  std::uint32_t embeddedHandle_ = 0;
  HDC windowDc_ = nullptr;
  std::uint32_t windowDcHandle_ = 0;
};

// The control of this module behind a dispatch pointer, when it is of the
// class `T` (a foreign object or another class gives null).
template <class T>
T* ControlOf(com::IDispatch* d) {
  auto* o = com::FromIDispatch(d, &kModuleTag);
  return o ? dynamic_cast<T*>(o) : nullptr;
}

// Stub classes: AboutBox and nothing else; paint a white box with an ellipse.
class StubControl : public Control {
 public:
  explicit StubControl(int classNo);
  void Draw(HDC dc, const RECT& bounds) override;
};

// Screen pixels to HIMETRIC (hundredths of a millimetre), to the nearest.
inline int PixelsToHimetric(int pixels, int dpi) {
  return static_cast<int>((dpi / 2 + static_cast<long long>(pixels) * 2540) / dpi);
}
constexpr int kScreenDpi = 96;

// The window context of the image control a tool control draws on: a BW8
// image control's own (null for anything else or when it has none), given
// back with ReleaseImageControlDC.
HDC GetImageControlDC(com::IDispatch* control);
void ReleaseImageControlDC(com::IDispatch* control, HDC dc);

// A new reference to the module's type library (what DllGetTypeLib gives).
com::ComPtr<com::ITypeLib> ModuleTypeLib();

// Creates a new control of class n, or null for classes this module cannot
// make yet.
Control* CreateControl(int classNo);

}  // namespace lumarix::activex
