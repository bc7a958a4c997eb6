// Registration, the run-time binding of the driver library (once for any
// number of objects, with its failure boxes) and the channel table.
#include "GrabberFixture.h"

namespace {

using namespace grabber_test;
using lumarix::settings::Hive;
namespace g = lumarix::grabber;

class Module : public GrabberTest {};

std::string Sz(const std::string& key, const std::string& name = "") {
  auto v = lumarix::settings::QueryValue(Hive::ClassesRoot, key, name);
  return v ? v->text : std::string("<none>");
}

// The body registers nothing itself, so the registration must already be in the store when it
// starts. The two controls go through one table; the call-back class is checked apart because it
// has fewer keys.
TEST_F(Module, RegistrationWritesTheThreeClassesAndTheLibrary) {
  struct Row {
    const char* clsid;
    const char* progId;
    const char* name;
    const char* version;
    const char* bitmap;
  };
  for (const Row& r : {Row{"{0A8ABF80-7A27-11D3-89F7-0050042A3D34}", "YQuentaACL.YCameraQuenta", "YCameraQuenta Class",
                           "3.4", ", 102"},
                       Row{"{0A8ABF83-7A27-11D3-89F7-0050042A3D34}", "YQuentaACL.YConfigQuenta", "YConfigQuenta Class",
                           "3.3", ", 104"}}) {
    const std::string key = std::string("CLSID\\") + r.clsid;
    EXPECT_EQ(Sz(key), r.name);
    EXPECT_EQ(Sz(key + "\\ProgID"), std::string(r.progId) + ".1");
    EXPECT_EQ(Sz(key + "\\VersionIndependentProgID"), r.progId);
    EXPECT_EQ(Sz(std::string(r.progId) + "\\CurVer"), std::string(r.progId) + ".1");
    EXPECT_EQ(Sz(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Sz(key + "\\MiscStatus"), "0");
    EXPECT_EQ(Sz(key + "\\MiscStatus\\1"), "132497");
    EXPECT_EQ(Sz(key + "\\Version"), r.version);
    EXPECT_EQ(Sz(key + "\\TypeLib"), "{0A8ABF70-7A27-11D3-89F7-0050042A3D34}");
    const std::string bitmap = Sz(key + "\\ToolboxBitmap32");
    // The value is the module's path followed by the resource number, so only the part from the
    // last comma is compared, for example ", 102", and the test holds wherever the module lies.
    EXPECT_EQ(bitmap.substr(bitmap.rfind(',')), r.bitmap);
    for (const char* sub : {"\\Programmable", "\\Control", "\\Insertable"})
      EXPECT_TRUE(lumarix::settings::KeyExists(Hive::ClassesRoot, key + sub)) << sub;
  }
  const std::string cb = "CLSID\\{0A8ABF87-7A27-11D3-89F7-0050042A3D34}";
  EXPECT_EQ(Sz(cb + "\\ProgID"), "YQuentaACL.QuentaCallBack.1");
  EXPECT_EQ(Sz(cb + "\\TypeLib"), "{0A8ABF70-7A27-11D3-89F7-0050042A3D34}");
  // This class is no control: the Control and Version keys that the loop above requires must be
  // absent here.
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, cb + "\\Control"));
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, cb + "\\Version"));
  EXPECT_EQ(Sz("TypeLib\\{0A8ABF70-7A27-11D3-89F7-0050042A3D34}\\3.4"), "Skarnel Quenta ActiveX Control Library");
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, cb));
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, "YQuentaACL.YCameraQuenta"));
}

TEST_F(Module, TwoObjectsBindOnceAndTheLastReleaseTerminates) {
  auto first = Camera();
  ASSERT_TRUE(first);
  EXPECT_TRUE(g::DriverBound());
  // The last application id stands for one initialisation: the same id after the second object
  // means none was added, and a new id for the third shows a fresh start.
  const std::uint32_t app = device->LastApp();
  auto second = Create("YQuentaACL.YConfigQuenta.1");
  ASSERT_TRUE(second);
  EXPECT_EQ(g::BindCount(), 2);
  EXPECT_EQ(device->LastApp(), app);  // initialised once
  // The three call-backs registered once: one surface-available unmask.
  first = nullptr;
  // The count goes from 2 to 1 here, and only the release of the second object takes it to 0 and
  // unbinds.
  EXPECT_TRUE(g::DriverBound());
  second = nullptr;
  EXPECT_FALSE(g::DriverBound());
  EXPECT_EQ(g::BindCount(), 0);
  EXPECT_TRUE(boxes.empty());
  // Bound again from the start by the next object.
  auto third = Camera();
  EXPECT_TRUE(g::DriverBound());
  EXPECT_NE(device->LastApp(), app);
}

TEST_F(Module, BindFailuresShowTheirBoxAndFailCreation) {
  struct Case {
    const char* path;
    HRESULT hr;
    const char* text;
  };
  // The first path fails when the library is opened, the second when a required export is looked
  // up; each has its own error code and box text.
  const Case cases[] = {
      {"/nonexistent/libpolycap32.so", lumarix::com::Hr(0x80030002),
       "Fatal Error : Cannot load Polycap for Quenta driver.\nCheck if the drivers were properly installed."},
      {MISSING_DRIVER, lumarix::com::Hr(0x80029C4A),
       "Fatal Error : Cannot connect to Polycap for Quenta driver.\nYou probably use an older or obsolete version of "
       "the drivers.\nInstall the latest version of the drivers."},
  };
  for (const Case& c : cases) {
    g::SetDriverLibraryPath(c.path);
    boxes.clear();
    HRESULT hr = S_OK;
    // The second attempt shows that a failure is not remembered: it goes through the binding again
    // and gives the same code and another box.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto camera = Create("YQuentaACL.YCameraQuenta.1", &hr);
      EXPECT_FALSE(camera);
      EXPECT_EQ(hr, c.hr) << c.path;
    }
    ASSERT_EQ(boxes.size(), 2u);  // one box per attempt
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_FALSE(g::DriverBound());
    // A failed creation balances its bind: nothing stays counted.
    EXPECT_EQ(g::BindCount(), 0);
  }
  // The next creation retries the whole binding.
  g::SetDriverLibraryPath(LOGGING_DRIVER);
  auto camera = Camera();
  EXPECT_TRUE(camera);
  EXPECT_TRUE(g::DriverBound());
}

TEST_F(Module, InitialisationFailureUnloadsTheDriver) {
  // The failure is set up before the creation, because that is when the driver is initialised. The
  // code is the same as for a missing export, so the box text is what tells the two apart.
  device->Fail(lumarix::sim::PolycapCode(0x800));
  HRESULT hr = S_OK;
  auto camera = Create("YQuentaACL.YCameraQuenta.1", &hr);
  EXPECT_EQ(hr, lumarix::com::Hr(0x80029C4A));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Fatal Error : Cannot initialize Polycap for Quenta driver.\nPolycap system initialization failed.");
  EXPECT_FALSE(g::DriverBound());
}

TEST_F(Module, UnknownClassesAndUnloading) {
  void* f = nullptr;
  // This id belongs to none of the classes checked in the registration test, and asking for it
  // must leave nothing behind that blocks unloading.
  EXPECT_EQ(DllGetClassObject(*GuidFromString("{CA1DC8C0-767C-11D3-89F3-0050042A3D34}"), IID_IClassFactory, &f),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  auto camera = Camera();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  camera = nullptr;
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
