// Test helpers for the automation module: a temporary settings store with
// the module registered, creation by ProgID, calls by name, and a headless
// container site drawing into a raster DC.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Com.h"
#include "LumarixModule.h"
#include "Orva.h"
#include "Settings.h"
#include "TempFiles.h"
#include "module/Control.h"

namespace axtest {

using namespace lumarix::com;
using lumarix::activex::IControlSite;
using lumarix::activex::IWindowlessControl;
using lumarix::activex::MenuItem;
using lumarix::activex::ScrollBarState;

// A temporary store with the module registered; restores the library state
// the module's members change.
class Registered : public ::testing::Test {
 protected:
  void SetUp() override {
    lumarix::settings::SetStoreFiles(user_.path, machine_.path);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    lumarix::activex::SetExceptionsEnabled(true);
    YOk();
  }
  void TearDown() override {
    lumarix::activex::SetExceptionsEnabled(true);
    YSetAngleUnit(static_cast<Y_ANGLE_UNITS>(1));
    YOk();
    lumarix::settings::SetStoreFiles("", "");
  }
  static ComPtr<IDispatch> Create(const std::string& stem) {
    IDispatch* d = nullptr;
    const HRESULT hr = CoCreateInstanceByProgID("ORVAX." + stem + "Ctrl.1", &d);
    EXPECT_EQ(hr, S_OK) << stem;
    return ComPtr<IDispatch>::Adopt(d);
  }

 private:
  testsupport::TempFile user_{".user"}, machine_{".machine"};
};

inline CallResult Get(IDispatch* d, const std::string& name, std::vector<Variant> args = {}) {
  return InvokeByName(d, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
}
inline CallResult Put(IDispatch* d, const std::string& name, Variant v) {
  return InvokeByName(d, name, DISPATCH_PROPERTYPUT, {std::move(v)});
}
inline CallResult Call(IDispatch* d, const std::string& name, std::vector<Variant> args = {}) {
  return InvokeByName(d, name, DISPATCH_METHOD, std::move(args));
}
// The value of a call that must succeed.
inline Variant Ok(const CallResult& r) {
  EXPECT_EQ(r.hr, S_OK) << ToNarrow(r.excep.bstrDescription);
  return r.value;
}

// A container window of a given client size with a raster DC.
class Site : public IControlSite {
 public:
  Site(int cx, int cy) : cx_(cx), cy_(cy), dc_(lumarix::platform::CreateRasterDC(cx, cy)) {}
  ~Site() override { DeleteDC(dc_); }
  HDC GetDC() override {
    ++dcs;
    return withDc ? dc_ : nullptr;
  }
  void ReleaseDC(HDC) override { --dcs; }
  void GetClientSize(int* cx, int* cy) override {
    *cx = cx_;
    *cy = cy_;
  }
  void Invalidate() override { ++invalidations; }
  void UpdateNow() override {
    if (control) control->Draw(dc_, RECT{0, 0, cx_, cy_});
  }
  void ScrollBarChanged(int, const ScrollBarState&, bool) override {}
  int TrackPopupMenu(const MenuItem& menu, int, int) override {
    shown = menu;
    ++menus;
    return answer;
  }
  void SetCursor(int id) override { cursor = id; }
  std::uint32_t WindowHandle() override { return 0x1234; }

  HDC Dc() const { return dc_; }
  void Paint() { UpdateNow(); }
  COLORREF Pixel(int x, int y) const { return ::GetPixel(dc_, x, y); }

  IWindowlessControl* control = nullptr;
  bool withDc = true;
  int dcs = 0, invalidations = 0, menus = 0, answer = 0, cursor = -1;
  MenuItem shown;

 private:
  int cx_, cy_;
  HDC dc_;
};

// Hosts a control in a site.
inline IWindowlessControl* Host(IDispatch* d, Site& site) {
  IWindowlessControl* w = lumarix::activex::WindowlessOf(d);
  if (w) {
    w->SetSite(&site);
    site.control = w;
    w->OnSize(0, 0);
  }
  return w;
}

// Counts the events a sink receives, by dispatch identifier.
class Sink : public DispatchObject {
 public:
  Sink() = default;
  const DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return this; }
  const void* ClassTag() const override { return this; }
  HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* p, Variant*, EXCEPINFO*,
                 unsigned*) override {
    std::string line = std::to_string(id);
    for (unsigned i = p ? p->cArgs : 0; i > 0; --i) line += " " + ToText(p->rgvarg[i - 1]);
    log.push_back(line);
    return S_OK;
  }
  std::vector<std::string> log;

 private:
  DispatchMap map_;
};

}  // namespace axtest
