// Registration into the settings store, creation by ProgID, stubs, and the
// library-error check every member ends with.
#include <gtest/gtest.h>

#include "AxTestSupport.h"
#include "MessageBox.h"
#include "TypeLibData.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;
using lumarix::settings::Hive;
namespace tlb = lumarix::activex::tlb;

class Module : public Registered {};

// Finds a class number by comparing the stem's text with each row of the table; a stem that is not
// in it gives 0.
int ClassNoOf(const std::string& stem) {
  for (const auto& row : tlb::kClasses)
    if (stem == row.stem) return row.no;
  return 0;
}

TEST_F(Module, RegistrationWritesEveryClassAndPage) {
  lumarix::settings::Batch batch;  // the store is read once for all the queries
  for (const auto& row : tlb::kClasses) {
    // The registry key is derived from the class number, so the checks follow the table and a
    // class added there is covered without further work.
    const std::string clsid = GuidToString(ClassGuid(row.no, Id::Control));
    const std::string key = "CLSID\\" + clsid;
    auto sz = [&](const std::string& k, const std::string& name = "") {
      auto v = lumarix::settings::QueryValue(Hive::ClassesRoot, k, name);
      return v ? v->text : std::string("<none>");
    };
    const std::string stem = row.stem;
    EXPECT_EQ(sz(key), stem + " Control");
    // The link must hold both ways, from class to ProgID and back. For YMatch the name is
    // ORVAX.YMatchCtrl.1.
    EXPECT_EQ(sz(key + "\\ProgID"), "ORVAX." + stem + "Ctrl.1");
    EXPECT_EQ(sz("ORVAX." + stem + "Ctrl.1\\CLSID"), clsid);
    EXPECT_EQ(sz(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    // The two status values differ by 1024, a single bit that is set for the classes not marked
    // visible.
    EXPECT_EQ(sz(key + "\\MiscStatus\\1"), row.visible ? "131473" : "132497");
    EXPECT_EQ(sz(key + "\\TypeLib"), GuidToString(LibraryGuid()));
    EXPECT_EQ(sz(key + "\\Version"), "6.0");
    // The module's path varies with where it is installed, so only the tail from the last comma is
    // compared: the class number serves as the bitmap's resource number.
    EXPECT_EQ(sz(key + "\\ToolboxBitmap32").substr(sz(key + "\\ToolboxBitmap32").rfind(',')),
              ", " + std::to_string(row.no));
    // The property page is a class of its own, with its own identifier and ProgID.
    const std::string page = "CLSID\\" + GuidToString(ClassGuid(row.no, Id::Page));
    EXPECT_EQ(sz(page), stem + " Property Page");
    EXPECT_EQ(sz("ORVAX." + stem + "PropPage.1\\CLSID"), GuidToString(ClassGuid(row.no, Id::Page)));
  }
  EXPECT_TRUE(lumarix::settings::KeyExists(Hive::ClassesRoot, "TypeLib\\" + GuidToString(LibraryGuid()) + "\\6.0"));
}

TEST_F(Module, UnregisteringRemovesEveryClassPageAndTheLibrary) {
  // The fixture has registered everything beforehand. Nothing below means much if this call fails,
  // hence the ASSERT.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Opened only after the unregistration, so that the store is read as that call left it.
  lumarix::settings::Batch batch;
  for (const auto& row : tlb::kClasses) {
    for (Id which : {Id::Control, Id::Page})
      EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, "CLSID\\" + GuidToString(ClassGuid(row.no, which))))
          << row.stem;
    EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, std::string("ORVAX.") + row.stem + "Ctrl.1"));
    EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, std::string("ORVAX.") + row.stem + "PropPage.1"));
  }
  // The key is checked without its version, so the library's whole entry has to be gone and not
  // only 6.0.
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, "TypeLib\\" + GuidToString(LibraryGuid())));
  // The type library is gone: a second unregistration fails at that step.
  EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB);
  IDispatch* d = nullptr;
  // The lookup fails at the ProgID, before an object exists, so there is nothing to release.
  EXPECT_EQ(CoCreateInstanceByProgID("ORVAX.YBW8ImageCtrl.1", &d), CO_E_CLASSSTRING);
}

TEST_F(Module, StubsAnswerOnlyAboutBox) {
  int boxes = 0;
  std::string caption;
  // The handler takes the place of a real message box, so the test does not wait for a user. It
  // holds references to boxes and caption and therefore has to be removed before they go out of
  // scope.
  lumarix::platform::SetMessageHandler([&](const char* c, const char*, unsigned) {
    ++boxes;
    caption = c;
    return 1;
  });
  for (const auto& row : tlb::kClasses) {
    if (!row.stub) continue;
    auto d = Create(row.stem);
    ASSERT_TRUE(d) << row.stem;
    EXPECT_EQ(InvokeById(d.get(), DISPID_ABOUTBOX, DISPATCH_METHOD, {}).hr, S_OK);
    DISPID id;
    // A stub must refuse its members both by name and, in the next check, by number.
    EXPECT_EQ(GetIdOfName(d.get(), "Obj", &id), DISP_E_UNKNOWNNAME) << row.stem;
    EXPECT_EQ(InvokeById(d.get(), 1, DISPATCH_PROPERTYGET, {}).hr, DISP_E_MEMBERNOTFOUND);
  }
  // Each stub shows one box, so this is also the number of stubs in the table.
  EXPECT_EQ(boxes, 19);
  EXPECT_EQ(caption, "About YMeasure Control");  // the last stub of the table
  lumarix::platform::SetMessageHandler(nullptr);
}

TEST_F(Module, StubsPaintAWhiteBoxWithAnEllipse) {
  auto d = Create("YBW1Image");
  Site site(20, 10);
  IWindowlessControl* w = Host(d.get(), site);
  ASSERT_NE(w, nullptr);
  w->Draw(site.Dc(), RECT{0, 0, 20, 10});
  // With centre (10, 5) and radii 10 and 5, the point (1, 1) gives 0.81 + 0.64 = 1.45, which is
  // more than 1 and so outside the ellipse.
  EXPECT_EQ(site.Pixel(1, 1), RGB(255, 255, 255));  // inside the box, outside the ellipse
  EXPECT_EQ(site.Pixel(0, 5), RGB(0, 0, 0));        // the box's outline
  EXPECT_EQ(site.Pixel(10, 0), RGB(0, 0, 0));
}

TEST_F(Module, PictureControlsKeepTheirExtent) {
  // There are 2540 HIMETRIC units to the inch, and half the resolution is added before the
  // whole-number division. Here (34 * 2540 + 48) / 96 is 900.08, which gives 900; without the 48
  // it would be cut to 899.
  EXPECT_EQ(PixelsToHimetric(34, 96), 900);
  EXPECT_EQ(PixelsToHimetric(1, 96), 26);  // (48 + 2540) / 96
  EXPECT_EQ(PixelsToHimetric(100, 120), 2117);
  // Every class that draws its picture keeps the picture's size (the main
  // control and every tool); images, plots and stubs take what they get.
  for (const auto& row : tlb::kClasses) {
    auto d = Create(row.stem);
    ASSERT_TRUE(d) << row.stem;
    // One extent is larger than the picture and the other smaller, so a control that corrects in
    // one direction only would be caught.
    int cx = 5000, cy = 12;
    WindowlessOf(d.get())->SetExtent(&cx, &cy);
    const bool picture = DrawsPicture(row.no);
    // 900 is the extent of 34 pixels at 96 dpi, as worked out above.
    EXPECT_EQ(cx, picture ? 900 : 5000) << row.stem;
    EXPECT_EQ(cy, picture ? 900 : 12) << row.stem;
  }
  // The loop above trusts DrawsPicture for its expectations, so its answers are pinned here for
  // classes named by hand.
  for (const char* stem : {"OrvaMain", "YMatrixCode", "YMatch", "YKernel", "YBW8ROI", "YPeaksVector"})
    EXPECT_TRUE(DrawsPicture(ClassNoOf(stem))) << stem;
  for (const char* stem : {"YBW8Image", "YC24Image", "YBW8Vector", "YBW8HistogramVector", "YBW1Image"})
    EXPECT_FALSE(DrawsPicture(ClassNoOf(stem))) << stem;
}

// A working control answers its own dispatch interface identifier (the
// image controls' tell a host which kind of image they hold); stubs have none.
TEST_F(Module, WorkingControlsAnswerTheirOwnDispatchInterface) {
  for (const auto& row : tlb::kClasses) {
    auto d = Create(row.stem);
    ASSERT_TRUE(d) << row.stem;
    void* p = nullptr;
    const HRESULT hr = d->QueryInterface(ClassGuid(row.no, Id::Dispatch), &p);
    EXPECT_EQ(hr, row.stub ? E_NOINTERFACE : S_OK) << row.stem;
    if (p) {
      // The interface must be the very pointer the test already holds, not a separate object.
      EXPECT_EQ(p, static_cast<void*>(d.get())) << row.stem;
      // Gives back the reference that the successful QueryInterface added.
      static_cast<IUnknown*>(p)->Release();
    }
    // Not another class's.
    const int other = row.no == 2 ? 5 : 2;
    EXPECT_EQ(d->QueryInterface(ClassGuid(other, Id::Dispatch), &p), E_NOINTERFACE) << row.stem;
  }
  // Written out in full, because the loop takes both sides from ClassGuid and would not notice if
  // the identifiers themselves changed.
  EXPECT_EQ(GuidToString(ClassGuid(2, Id::Dispatch)), "{9AE86E08-97BC-11D1-A49B-000021633168}");
  EXPECT_EQ(GuidToString(ClassGuid(5, Id::Dispatch)), "{9AE86E14-97BC-11D1-A49B-000021633168}");
  EXPECT_EQ(GuidToString(ClassGuid(3, Id::Dispatch)), "{9AE86E0C-97BC-11D1-A49B-000021633168}");
}

TEST_F(Module, ToolsDrawOnTheWindowOfABW8ImageControlOnly) {
  auto bw8 = Create("YBW8Image"), c24 = Create("YC24Image");
  Site site(10, 10);
  Host(bw8.get(), site);
  // The context comes from the site hosting the control. It has to be released through the same
  // control, which brings the site's count back to 0.
  HDC dc = GetImageControlDC(bw8.get());
  EXPECT_EQ(dc, site.Dc());
  ReleaseImageControlDC(bw8.get(), dc);
  EXPECT_EQ(site.dcs, 0);
  // A null result means that no context was taken, so there is nothing to release.
  EXPECT_EQ(GetImageControlDC(c24.get()), nullptr);
  EXPECT_EQ(GetImageControlDC(nullptr), nullptr);
}

TEST_F(Module, OnlyClassIdentifiersAreAvailable) {
  void* f = nullptr;
  // This identifier does belong to the module, but it names an interface and not a class, so the
  // class factory must refuse it.
  GUID unknown = ClassGuid(1, Id::Dispatch);
  EXPECT_EQ(DllGetClassObject(unknown, IID_IClassFactory, &f), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Module, ObjectsKeepTheModuleLoadedUntilReleased) {
  {
    // The inner scope releases the control before the second question is asked. No other object of
    // the module may be alive at that point.
    auto d = Create("OrvaMain");
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The check every member ends with, through the main control.
class LibraryErrors : public Registered {
 protected:
  // The classes must be registered by the base before either control can be created.
  void SetUp() override {
    Registered::SetUp();
    main_ = Create("OrvaMain");
    image_ = Create("YBW8Image");
  }
  ComPtr<IDispatch> main_, image_;
};

TEST_F(LibraryErrors, RaisedWithTheLibraryTextWhileEnabled) {
  // Starts from a known unit, so the last check can show that the refused 7 did not replace it.
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  auto r = Put(main_.get(), "AngleUnit", Variant::I2(7));
  ASSERT_EQ(r.hr, DISP_E_EXCEPTION);
  // The scode is signed, so it is cast before being compared with a value that has the top bit
  // set. 1011 gives 0x800A03F3.
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1011u);
  EXPECT_EQ(ToNarrow(r.excep.bstrDescription), YGetErrorText(1011));
  EXPECT_EQ(Ok(Get(main_.get(), "Error")).iVal, 1011);  // the check does not clear it
  // The next member that checks raises it again.
  EXPECT_EQ(static_cast<std::uint32_t>(Get(main_.get(), "AngleUnit").excep.scode), 0x800A0000u | 1011u);
  // Writing 0 clears the pending code; until then the members that check keep raising it.
  Ok(Put(main_.get(), "Error", Variant::I2(0)));
  EXPECT_EQ(Ok(Get(main_.get(), "AngleUnit")).lVal, Y_ANGLE_UNIT_RADIANS);  // the old unit stays
}

TEST_F(LibraryErrors, SilentAndClearedWhileDisabledForEveryInstance) {
  auto other = Create("OrvaMain");
  // Switched off through one instance and read back through another: the setting belongs to the
  // module, not to the control.
  Ok(Put(other.get(), "EnableExceptions", Variant::Bool(false)));
  EXPECT_EQ(Ok(Get(main_.get(), "EnableExceptions")).boolVal, VARIANT_FALSE);
  // The same refused value as in the test above now reports success, and the code is gone
  // afterwards.
  EXPECT_EQ(Put(main_.get(), "AngleUnit", Variant::I2(7)).hr, S_OK);
  EXPECT_EQ(Ok(Get(main_.get(), "Error")).iVal, 0);
  // Writing an error code has no lasting effect while disabled.
  EXPECT_EQ(Put(main_.get(), "Error", Variant::I2(1400)).hr, S_OK);
  EXPECT_EQ(YGetError(), 0);
  // The image has been given no size in this test, yet writing to its first pixel reports success.
  EXPECT_EQ(Call(image_.get(), "SetPixel", {Variant::I4(0), Variant::I4(0), Variant::I2(1)}).hr, S_OK);
}

TEST_F(LibraryErrors, TypeMismatchWhateverTheSwitch) {
  for (bool enabled : {true, false}) {
    lumarix::activex::SetExceptionsEnabled(enabled);
    // The main control's Obj is a valid value of the wrong kind. The refusal comes from the
    // control's argument check, so the switch makes no difference.
    auto r = Call(image_.get(), "SameSize", {Get(main_.get(), "Obj").value});
    ASSERT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0005u);
    EXPECT_EQ(ToNarrow(r.excep.bstrDescription), "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected)");
    r = Call(image_.get(), "SameSize", {Variant::Dispatch(nullptr)});
    EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0005u);  // Nothing is no image either
  }
}

TEST_F(LibraryErrors, WriteOnlyAndReadOnlyProperties) {
  // The put field chooses the forbidden direction: true tries to write a read-only property, false
  // to read a write-only one.
  struct Case {
    const char* name;
    bool put;
    HRESULT scode;
  };
  const Case cases[] = {
      {"TraceMode", false, CTL_E_GETNOTSUPPORTED},
      {"JpegQuality", false, CTL_E_GETNOTSUPPORTED},
      {"TiffThreshold", false, CTL_E_GETNOTSUPPORTED},
      {"Version", true, CTL_E_SETNOTSUPPORTED},
      {"ErrorText", true, CTL_E_SETNOTSUPPORTED},
      {"Obj", true, CTL_E_SETNOTSUPPORTED},
      {"TrueTimingResolution", true, CTL_E_SETNOTSUPPORTED},
  };
  for (const auto& c : cases) {
    auto r =
        c.put ? Put(main_.get(), c.name, Variant::I4(1)) : InvokeByName(main_.get(), c.name, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << c.name;
    EXPECT_EQ(r.excep.scode, c.scode) << c.name;
  }
  EXPECT_EQ(ToNarrow(Ok(Get(main_.get(), "Version")).bstrVal), YGetVersion());
}

TEST_F(LibraryErrors, SettingAnErrorRaisesItAtOnce) {
  // Storing the code and the check at the end of the member happen in the same call, so the put
  // itself reports the failure.
  auto r = Put(main_.get(), "Error", Variant::I2(1403));
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1403u);
  // The text can still be read while the error is pending, which lets a host look up what went
  // wrong.
  EXPECT_EQ(ToNarrow(Ok(Get(main_.get(), "ErrorText")).bstrVal), YGetErrorText(1403));
  EXPECT_EQ(Put(main_.get(), "Error", Variant::I2(0)).hr, S_OK);
}

TEST_F(LibraryErrors, SettingsOfTheMainControl) {
  // The unit has to be set first, since both conversions below depend on it.
  Ok(Put(main_.get(), "AngleUnit", Variant::I2(Y_ANGLE_UNIT_DEGREES)));
  float angle = 3.14159265f;
  // The variant refers to the test's own float, so the angle is converted in place: pi becomes
  // 180, and the next call turns that same variable back.
  Ok(Call(main_.get(), "FromRadians", {Variant::RefTo(VT_R4, &angle)}));
  EXPECT_NEAR(angle, 180.0f, 1e-4f);
  Ok(Call(main_.get(), "ToRadians", {Variant::RefTo(VT_R4, &angle)}));
  EXPECT_NEAR(angle, 3.14159265f, 1e-6f);

  // Only the low byte of a component is kept: 300 - 256 is 44, and -1 becomes 255.
  Ok(Call(main_.get(), "SetOverlayColor", {Variant::I2(300), Variant::I2(-1), Variant::I2(0)}));
  std::int16_t r = 0, g = 0, b = 0;
  Ok(Call(main_.get(), "GetOverlayColor",
          {Variant::RefTo(VT_I2, &r), Variant::RefTo(VT_I2, &g), Variant::RefTo(VT_I2, &b)}));
  EXPECT_EQ(r, 44);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 0);

  // The setting belongs to the library and not to the control, so the original value is put back
  // once the change has been seen.
  const bool mmx = YGetMMX() != 0;
  Ok(Put(main_.get(), "MMX", Variant::Bool(!mmx)));
  EXPECT_EQ(YGetMMX() != 0, !mmx);
  Ok(Put(main_.get(), "MMX", Variant::Bool(mmx)));
  EXPECT_GT(Ok(Get(main_.get(), "TrueTimingResolution")).lVal, 0);
  Ok(Call(main_.get(), "StartTiming"));
  // So short an interval may well measure as 0, so only a negative time is wrong.
  EXPECT_GE(Ok(Call(main_.get(), "StopTiming")).lVal, 0);
  Ok(Put(main_.get(), "TraceMode", Variant::I2(0)));
  EXPECT_TRUE(WindowlessOf(main_.get())->Modified());
}

TEST_F(LibraryErrors, ImageContextsOfTheMainControl) {
  auto other = Create("YBW8Image");
  // Both images have the same size, so the refusal further down cannot come from a difference in
  // dimensions.
  Ok(Call(image_.get(), "SetSize", {Variant::I4(8), Variant::I4(4)}));
  Ok(Call(other.get(), "SetSize", {Variant::I4(8), Variant::I4(4)}));
  // Not an image control: 0 and nothing raised.
  EXPECT_EQ(Ok(Call(main_.get(), "OpenImageBW8DC", {Get(main_.get(), "Obj").value})).lVal, 0);
  const std::int32_t h = Ok(Call(main_.get(), "OpenImageBW8DC", {Variant::Dispatch(image_.get())})).lVal;
  ASSERT_NE(h, 0);
  // A C++ host draws through the handle.
  auto entry = ResolveHandle(static_cast<std::uint32_t>(h), HandleTag::DeviceContext);
  ASSERT_TRUE(entry);
  // Equal components make a grey of 200, the value expected from the 8-bit image after closing.
  // (2, 1) lies inside the 8 x 4 picture.
  SetPixel(static_cast<HDC>(entry->target), 2, 1, RGB(200, 200, 200));
  // Another image may not take this context's drawing.
  EXPECT_EQ(Call(main_.get(), "CloseImageBW8DC", {Variant::Dispatch(other.get())}).hr, S_OK);
  // The member reports S_OK, so the failure can only be seen in the library's error code.
  EXPECT_EQ(YGetError(), 1021);
  // The refused attempt left the context open, so its own image can still close it.
  Ok(Call(main_.get(), "CloseImageBW8DC", {Variant::Dispatch(image_.get())}));
  std::int16_t v = 0;
  // Read through the image control after the close, to show that the drawing reached the pixels of
  // the image.
  Ok(Call(image_.get(), "GetPixel", {Variant::I4(2), Variant::I4(1), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 200);
  // Closing also retires the handle, so a host that kept the number can no longer reach the
  // context through it.
  EXPECT_FALSE(ResolveHandle(static_cast<std::uint32_t>(h), HandleTag::DeviceContext));
  // Closing again fails in the library and raises nothing.
  EXPECT_EQ(Call(main_.get(), "CloseImageBW8DC", {Variant::Dispatch(image_.get())}).hr, S_OK);
  EXPECT_EQ(YGetError(), 1021);
}

}  // namespace
