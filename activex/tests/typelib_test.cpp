// The type library's data against the module: counts, identifiers, the
// values hosts rely on, and every class's dispatch map in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "AxTestSupport.h"
#include "TypeLibData.h"
#include "module/Control.h"

namespace {

using namespace lumarix::activex;
using namespace lumarix::com;
namespace tlb = lumarix::activex::tlb;

// Checks the type-library tables against known numbers and against the dispatch maps of the
// control classes. Controls come straight from CreateControl, with no registration involved. The
// tables are joined by class number, which counts from 1, and members by dispatch identifier.
// EnumNamed and ValueOf look entries up by name for the value tests, EnumNamed giving null for an
// unknown one, while CompareMap walks a class's data and its map in both directions.
const tlb::Enumeration* EnumNamed(const char* name) {
  for (const auto& e : tlb::kEnumerations)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

// INT32_MIN stands for an enumeration or item that isn't there, so a misspelt name shows up as a
// failed comparison and not as a null access.
std::int32_t ValueOf(const char* en, const char* item) {
  const auto* e = EnumNamed(en);
  if (!e) return INT32_MIN;
  for (int i = 0; i < e->count; ++i)
    if (std::strcmp(e->items[i].name, item) == 0) return e->items[i].value;
  return INT32_MIN;
}

TEST(TypeLibrary, CountsOfTheLibrary) {
  EXPECT_EQ(std::size(tlb::kEnumerations), 69u);
  EXPECT_EQ(std::size(tlb::kCoclasses), 31u);
  EXPECT_EQ(std::size(tlb::kConstants), 25u);
  EXPECT_EQ(std::size(tlb::kClasses), 50u);
  // The sum of 69 enumerations, one module of constants, and a dispatch interface, event interface
  // and coclass for each of 31 classes: 69 + 1 + 93.
  EXPECT_EQ(tlb::kDescriptionCount, 163);
  int stubs = 0;
  for (const auto& c : tlb::kClasses) stubs += c.stub;
  EXPECT_EQ(stubs, 19);
  EXPECT_EQ(EnumNamed("enumObjObjectFeatures")->count, 57);
  EXPECT_EQ(EnumNamed("enumMxcSymbolSize")->count, 58);
  // Every coclass is a working class, and every working class has one.
  std::set<int> coclassNos;
  for (const auto& c : tlb::kCoclasses) {
    coclassNos.insert(c.classNo);
    // Class numbers start at 1 and the table at 0, so class 5 is row 4.
    EXPECT_FALSE(tlb::kClasses[c.classNo - 1].stub) << c.stem;
    EXPECT_STREQ(tlb::kClasses[c.classNo - 1].stem, c.stem);
  }
  // No number occurs twice. With 50 classes and 19 stubs, 31 working classes remain, so each has
  // its coclass.
  EXPECT_EQ(coclassNos.size(), 31u);
}

TEST(TypeLibrary, ValuesHostsRelyOn) {
  struct Case {
    const char* en;
    const char* item;
    std::int32_t value;
  };
  // Several values run against intuition and have to stay: yTrue is 0 and yFalse 1, and 9 pixels
  // has a lower value than 7. Rows that use a Y_ constant tie the type library to the C++ headers.
  const Case cases[] = {
      {"enumFileFormats", "yAuto", 12},
      {"enumFileFormats", "yColorJpeg", Y_FILE_FORMAT_COLOR_JPEG},
      {"enumFileFormats", "yGrayLevelBmp", Y_FILE_FORMAT_BMP},
      {"enumFileFormats", "yPackedGrayLevelTiff", Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF},
      {"enumMsrTransitionSmoothing", "yMsrIntegrationAcross7Pixels", 4},
      {"enumMsrTransitionSmoothing", "yMsrIntegrationAcross9Pixels", 3},
      {"enumObjObjectFeatures", "yObjGravityCenter", 5},
      {"enumObjObjectFeatures", "yObjFeret", 43},
      {"enumBooleanValues", "yTrue", 0},
      {"enumBooleanValues", "yFalse", 1},
      {"enumTraceModes", "ySilent", Y_TRACE_SILENT},
      {"enumTraceModes", "yDisplayMessage", Y_TRACE_DISPLAY_MESSAGE},
      {"enumAngleUnits", "yDegrees", Y_ANGLE_UNIT_DEGREES},
      {"enumColorSystems", "yLabelized", Y_COLOR_SYSTEM_LABELIZED},
      {"enumImageTypes", "yC24", Y_IMAGE_C24},
      {"enumMxcSymbolSize", "yMxcSizeECC200Unknown", -8},
      {"enumOverlayMode", "yInImage", 0},
      {"enumCursorMode", "yStandard", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.en, c.item), c.value) << c.en << "." << c.item;
  // Help texts are compared letter for letter, so the spelling here has to follow the data.
  EXPECT_STREQ(EnumNamed("enumColorSystems")->items[9].help, "Lighntess, Chroma, Hue");
  EXPECT_STREQ(EnumNamed("enumMxcThresholdModes")->help, "Threshole modes");
  EXPECT_STREQ(EnumNamed("enumTextAlignV")->help, "Vertical Text Alignement");
  EXPECT_STREQ(tlb::kLibraryHelp, "Lumarix 6.0 Control Library");
  EXPECT_STREQ(tlb::kConstants[3].name, "SingleUndefined");
  // Held as a bit pattern, which loses nothing to decimal rounding: as a single, 0x00800000 is 2
  // to the power -126, about 1.17549435e-38.
  EXPECT_STREQ(tlb::kConstants[3].value, "bits:0x00800000");
}

TEST(TypeLibrary, IdentifiersFollowTheFamily) {
  const GUID family = *GuidFromString(tlb::kFamily);
  EXPECT_EQ(LibraryGuid().data1, family.data1 - 1);
  struct Case {
    int no;
    Id which;
    std::uint32_t offset;
  };
  // Identifiers differ in data1, with four to a class: (no - 1) * 4, plus 0 to 3 for dispatch,
  // events, control and page. Class 5's control is 16 + 2 = 18 and class 50's page 196 + 3 = 199.
  const Case cases[] = {{1, Id::Dispatch, 0}, {2, Id::Events, 5}, {5, Id::Control, 18}, {50, Id::Page, 199}};
  for (const auto& c : cases) {
    const GUID g = ClassGuid(c.no, c.which);
    EXPECT_EQ(g.data1, family.data1 + c.offset) << c.no;
    EXPECT_EQ(g.data2, family.data2);
    EXPECT_EQ(0, std::memcmp(g.data4, family.data4, 8));
  }
}

// A class's dispatch map against its coclass, both ways.
void CompareMap(const Control& control, const tlb::Coclass& cc) {
  const auto& members = control.Map().Members();
  SCOPED_TRACE(cc.stem);
  // Filled on the way through the library's members and used afterwards for the way back, from the
  // map to the library.
  std::set<DISPID> tlbIds;
  for (int i = 0; i < cc.listed; ++i) {
    const tlb::Member& t = cc.members[i];
    tlbIds.insert(t.dispid);
    const MemberDecl* m = control.Map().Find(t.dispid);
    ASSERT_NE(m, nullptr) << "map lacks " << t.name << " (" << t.dispid << ")";
    // The map may know a member by another name: YC24Image's 27 is OriginX in the library and PanX
    // in the map.
    EXPECT_EQ(m->name, t.mapName) << t.dispid;
    // The library's name reaches the same member.
    EXPECT_EQ(control.Map().FindByName(t.name), m) << t.name;
    EXPECT_EQ(m->isProperty, t.property) << t.name;
    EXPECT_EQ(m->type, t.type) << t.name;
    if (t.property) {
      EXPECT_EQ(static_cast<bool>(m->get), t.get) << t.name;
      EXPECT_EQ(static_cast<bool>(m->put), t.put) << t.name;
    }
    ASSERT_EQ(m->params.size(), static_cast<std::size_t>(t.paramCount)) << t.name;
    for (int k = 0; k < t.paramCount; ++k) {
      EXPECT_EQ(m->params[k].type, t.params[k].type) << t.name << " parameter " << k;
      EXPECT_EQ(m->params[k].name, t.params[k].name) << t.name << " parameter " << k;
    }
  }
  // The one member a map answers that the library leaves out: the
  // character record's ShiftMax, which older hosts call.
  const bool hidden = std::strcmp(cc.stem, "YOCVChar") == 0;
  for (const auto& m : members)
    EXPECT_TRUE(tlbIds.count(m.dispid) || (hidden && m.dispid == 59 && m.name == "ShiftMax"))
        << "library lacks " << m.name;
  // The loop above would let through two map entries with one identifier; the count does not.
  EXPECT_EQ(members.size(), static_cast<std::size_t>(cc.listed) + (hidden ? 1u : 0u));
}

TEST(TypeLibrary, EveryClassOfTheModuleMatchesItsData) {
  // A class that can't be created is passed over quietly in the loop, but the total then falls
  // short of 31 and the test fails.
  int compared = 0;
  for (const auto& row : tlb::kClasses) {
    ComPtr<Control> control(CreateControl(row.no));
    if (row.stub) {
      ASSERT_TRUE(control) << row.stem;
      // A stub answers nothing but the About box.
      ASSERT_EQ(control->Map().Members().size(), 1u) << row.stem;
      EXPECT_EQ(control->Map().Members()[0].dispid, DISPID_ABOUTBOX);
      continue;
    }
    if (!control) continue;  // a class whose members this module does not hold yet
    const tlb::Coclass* cc = nullptr;
    for (const auto& c : tlb::kCoclasses)
      if (c.classNo == row.no) cc = &c;
    ASSERT_NE(cc, nullptr);
    CompareMap(*control.get(), *cc);
    ++compared;
  }
  EXPECT_EQ(compared, 31);  // every working class
}

TEST(TypeLibrary, FullyListedCoclassesHoldTheirMemberCounts) {
  for (const auto& c : tlb::kCoclasses) {
    ComPtr<Control> control(CreateControl(c.classNo));
    if (!control) continue;  // listed once its class is built
    // The other tests walk the first `listed` rows, so members beyond them would go unchecked if
    // the two counts differed.
    EXPECT_EQ(c.listed, c.memberCount) << c.stem;
  }
  // The library names YC24Image's identifiers 27 and 28 OriginX and OriginY.
  for (const auto& c : tlb::kCoclasses) {
    // A non-zero strcmp means another class, so the checks below run for YC24Image alone.
    if (std::strcmp(c.stem, "YC24Image")) continue;
    for (int i = 0; i < c.listed; ++i)
      if (c.members[i].dispid == 27) {
        EXPECT_STREQ(c.members[i].name, "OriginX");
        EXPECT_STREQ(c.members[i].mapName, "PanX");
      }
    // ASSERT, because the next line reads entry 2.
    ASSERT_EQ(c.eventCount, 6);
    EXPECT_STREQ(c.events[2].help, "Occurs when the user presses a key");  // its MouseDown
  }
}

}  // namespace
