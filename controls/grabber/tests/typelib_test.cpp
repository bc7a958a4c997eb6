// The module's type library against its classes: the description hosts
// read through the registered library, its counts and values, and every
// dispatch map compared with it in both directions.
#include "GrabberFixture.h"
#include "TypeLibCheck.h"
#include "YQuentaACLTypeLib.h"

namespace {

using namespace grabber_test;
namespace g = lumarix::grabber;
using testsupport::TypeNamed;

// Built on the first call and kept for the whole run, so pointers that TypeNamed finds in it stay
// valid between tests.
const TypeLibData& Library() {
  static const TypeLibData lib = g::tlb::BuildTypeLib();
  return lib;
}

// An unknown enumeration or item gives INT32_MIN, which no expected value below uses, so a missing
// name shows up as a failed comparison and not as a null pointer.
std::int32_t ValueOf(const char* en, const char* item) {
  const auto* e = TypeNamed(Library(), en);
  if (!e) return INT32_MIN;
  for (const auto& c : e->constants)
    if (c.name == item) return c.value.lVal;
  return INT32_MIN;
}

TEST(GrabberTypeLibrary, EntriesInLibraryOrder) {
  const auto& lib = Library();
  EXPECT_EQ(lib.libid, g::kGrabberLibraryId);
  EXPECT_EQ(lib.major, 3);
  EXPECT_EQ(lib.minor, 4);
  EXPECT_EQ(lib.lcid, 0x409u);
  EXPECT_EQ(lib.help, "Skarnel Quenta ActiveX Control Library");
  // The order matters beyond looks: coclasses refer to their interfaces by position in lib.types,
  // so a moved entry shifts what those references must say.
  const char* order[] = {"_IYCameraQuentaEvents",
                         "enumYCameraError",
                         "YCameraQuenta",
                         "IYCameraQuenta",
                         "enumExpParam",
                         "enumExpParamStr",
                         "enumVideoStandard",
                         "enumColorFormat",
                         "enumFieldMode",
                         "enumGrabSync",
                         "enumColorTrap",
                         "enumCoring",
                         "enumGamma",
                         "enumTriggerMask",
                         "enumTriggerMode",
                         "enumAcquisitionTrigger",
                         "_IYConfigQuentaEvents",
                         "YConfigQuenta",
                         "IYConfigQuenta",
                         "enumBoardType",
                         "enumWatchDogSetting",
                         "enumWatchDogConfig",
                         "enumOutputIndex",
                         "enumOutputState",
                         "enumInputIndex",
                         "enumInputState",
                         "enumInputConfig",
                         "enumOutputConfig",
                         "enumAlarmConfig",
                         "enumOutputFunction",
                         "enumInputFunction",
                         "enumModuleCheck",
                         "IQuentaCallBack",
                         "_IQuentaCallBackEvents",
                         "QuentaCallBack"};
  ASSERT_EQ(lib.types.size(), std::size(order));
  for (std::size_t i = 0; i < lib.types.size(); ++i) EXPECT_EQ(lib.types[i].name, order[i]) << i;
  // Identifiers of the classes and interfaces.
  const std::pair<const char*, const GUID*> ids[] = {{"YCameraQuenta", &g::kCameraClassId},
                                                     {"IYCameraQuenta", &g::kCameraInterfaceId},
                                                     {"_IYCameraQuentaEvents", &g::kCameraEventsId},
                                                     {"YConfigQuenta", &g::kConfigClassId},
                                                     {"IYConfigQuenta", &g::kConfigInterfaceId},
                                                     {"_IYConfigQuentaEvents", &g::kConfigEventsId},
                                                     {"QuentaCallBack", &g::kCallBackClassId},
                                                     {"IQuentaCallBack", &g::kCallBackInterfaceId},
                                                     {"_IQuentaCallBackEvents", &g::kCallBackEventsId}};
  for (auto [name, guid] : ids) EXPECT_EQ(TypeNamed(lib, name)->guid, *guid) << name;
  // Each coclass: its default interface first, its events the default source.
  const auto* camera = TypeNamed(lib, "YCameraQuenta");
  // implTypes pairs a position in lib.types with flags. Here entry 0 leads to position 3,
  // IYCameraQuenta, and entry 1 carries the default and source flags that mark the events.
  ASSERT_EQ(camera->implTypes.size(), 2u);
  EXPECT_EQ(lib.types[camera->implTypes[0].first].name, "IYCameraQuenta");
  EXPECT_EQ(camera->implTypes[1].second, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  EXPECT_TRUE(TypeNamed(lib, "IQuentaCallBack")->flags & TYPEFLAG_FHIDDEN);
  EXPECT_TRUE(TypeNamed(lib, "_IYConfigQuentaEvents")->members.empty());
}

TEST(GrabberTypeLibrary, EnumerationValues) {
  struct Case {
    const char* en;
    const char* item;
    std::int32_t value;
  };
  const Case cases[] = {
      {"enumExpParam", "yImageScaleX", 59},
      {"enumExpParam", "yDigitalIoStatusAsLong", 78},
      {"enumExpParam", "yChannelState", 163},
      {"enumExpParamStr", "yDigitalIoControl", 76},
      {"enumColorFormat", "yRGB24", 0},
      {"enumColorFormat", "yY8", 1},
      {"enumVideoStandard", "ySECAM", 4},
      {"enumFieldMode", "yProgressive", 1},
      {"enumTriggerMask", "yBypass", 5},
      {"enumAcquisitionTrigger", "yGoingAny", 5},
      {"enumYCameraError", "yNoSignal", 1},
      {"enumBoardType", "yQuentaMaxE", 6},
      {"enumWatchDogSetting", "yWatchDogShort", 3},
      {"enumOutputIndex", "yO1_0", 21},
      {"enumOutputIndex", "yO2_1", 26},
      {"enumOutputIndex", "yO4_4", 40},
      {"enumInputIndex", "yI3_2", 31},
      {"enumOutputState", "yOutputStateTOGGLE", 5},
      {"enumOutputConfig", "yOutputConfigALARM", 3},
      {"enumModuleCheck", "yModuleCheckMIO_4", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.en, c.item), c.value) << c.en << "." << c.item;
  // The table above is a sample, so the sizes catch items added or lost that it does not name.
  EXPECT_EQ(TypeNamed(Library(), "enumExpParam")->constants.size(), 49u);
  EXPECT_EQ(TypeNamed(Library(), "enumOutputIndex")->constants.size(), 20u);
  EXPECT_EQ(TypeNamed(Library(), "enumInputIndex")->constants.size(), 20u);
  // Entry 2 is the third item; its help text is compared to show that descriptions reach the
  // library as well as values.
  EXPECT_EQ(TypeNamed(Library(), "enumWatchDogSetting")->constants[2].help, "Long period (2 min)");
}

// The three classes' maps against the library, both ways.
TEST_F(GrabberTest, EveryDispatchMapMatchesTheLibrary) {
  // Each class is created through its ProgID, and its live map is compared with the interface of
  // the same row. The call-back class has to be creatable this way too, although its interface is
  // hidden.
  const std::pair<const char*, const char*> classes[] = {{"YQuentaACL.YCameraQuenta.1", "IYCameraQuenta"},
                                                         {"YQuentaACL.YConfigQuenta.1", "IYConfigQuenta"},
                                                         {"YQuentaACL.QuentaCallBack.1", "IQuentaCallBack"}};
  for (auto [progId, iface] : classes) {
    auto object = Create(progId);
    ASSERT_TRUE(object) << progId;
    // Map belongs to the C++ object and not to IDispatch, so the object is fetched first and a
    // null stops the test.
    const auto* base = FromIDispatch(object.get(), &g::kGrabberModuleTag);
    ASSERT_NE(base, nullptr);
    testsupport::CompareWithMap(*TypeNamed(Library(), iface), base->Map());
  }
  // Members the library hides.
  const auto* camera = TypeNamed(Library(), "IYCameraQuenta");
  // The equality works in both directions: a hidden member outside the rule fails just as a
  // visible one inside it. lPixelGain starts with l and is a long, so it must be hidden; a member
  // starting with l but of another type must not be.
  for (const auto& m : camera->members)
    EXPECT_EQ(m.hidden, m.name == "PixelHue" || (m.name[0] == 'l' && m.type == "long")) << m.name;
  EXPECT_EQ(camera->members.size(), 49u);
}

// Hosts read the library through the settings store: registration names the
// module, which gives its library; each object describes its interface.
TEST_F(GrabberTest, TheRegisteredLibraryDescribesTheObjects) {
  ITypeLib* lib = nullptr;
  // Finds the library by id and version through the registration, not through the code that builds
  // it, so a wrong registered path or version fails here.
  ASSERT_EQ(LoadRegTypeLib(g::kGrabberLibraryId, "3.4", &lib), S_OK);
  // The call handed out a counted reference; keep releases it when the test ends, while lib stays
  // usable as a plain pointer.
  auto keep = ComPtr<ITypeLib>::Adopt(lib);
  EXPECT_EQ(lib->GetTypeInfoCount(), 35u);
  Bstr doc;
  // Index -1 asks for the library's own description and not that of one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(ToNarrow(doc), "Skarnel Quenta ActiveX Control Library");
  auto camera = Camera();
  ITypeInfo* info = nullptr;
  ASSERT_EQ(camera->GetTypeInfo(0, 0x409, &info), S_OK);
  auto keepInfo = ComPtr<ITypeInfo>::Adopt(info);
  TYPEATTR attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // The object describes its dispatch interface, so the id is that of IYCameraQuenta and not that
  // of the class.
  EXPECT_EQ(attr.guid, g::kCameraInterfaceId);
  EXPECT_TRUE(attr.wTypeFlags & TYPEFLAG_FDUAL);
  DISPID id = 0;
  const Bstr name = u"lPixelGain";
  ASSERT_EQ(info->GetIDsOfNames(&name, 1, &id), S_OK);
  EXPECT_EQ(id, 22);
  bool hiddenSeen = false;
  // The functions are searched by member id, since FUNCDESC carries no name. A property's get and
  // put share one id, 22 for lPixelGain, so the last one seen decides hiddenSeen.
  for (unsigned i = 0; i < attr.cFuncs; ++i) {
    FUNCDESC f;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    if (f.memid == 22) hiddenSeen = f.wFuncFlags & FUNCFLAG_FHIDDEN;
  }
  EXPECT_TRUE(hiddenSeen);
  // The camera and the loaded library are still held; only the lookup through the registration has
  // to fail from here on.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  ITypeLib* gone = nullptr;
  EXPECT_EQ(LoadRegTypeLib(g::kGrabberLibraryId, "3.4", &gone), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
