/*
 * Tests the COM layer from text and value conversion up to creating an object from its
 * registration. Sample serves as the object that is called, Sink as the receiver of events, and
 * Factory with TestGetClassObject stands in for a loadable module. Calls go in through
 * InvokeByName or InvokeById, reach the lambdas in a DispatchMap and come back as a result code, a
 * value and error details. The registration test points the settings store at temporary files
 * before it registers anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Com.h"
#include "Settings.h"
#include "TempFiles.h"

using namespace lumarix::com;

namespace {

// Braces and letter case are optional on input, but the text produced is braced and in upper case.
TEST(ComGuid, RoundTripsThroughText) {
  const std::string text = "{9AE86E04-97BC-11D1-A49B-000021633168}";
  auto g = GuidFromString(text);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->data1, 0x9AE86E04u);
  EXPECT_EQ(g->data4[7], 0x68);
  EXPECT_EQ(GuidToString(*g), text);
  EXPECT_TRUE(GuidFromString("9ae86e04-97bc-11d1-a49b-000021633168"));
  // Refused in turn: no text, a last group one digit short, a letter that is no hex digit, and a 0
  // where the first hyphen belongs.
  for (const char* bad : {"", "{9AE86E04-97BC-11D1-A49B-00002163316}", "{9AE86E04-97BC-11D1-A49B-00002163316G}",
                          "9AE86E04097BC-11D1-A49B-000021633168"})
    EXPECT_FALSE(GuidFromString(bad)) << bad;
}

// The euro sign tells CP1252 from Latin-1: byte 0x80 must become U+20AC, not U+0080. A character
// outside the code page comes back as a question mark.
TEST(ComStrings, NarrowTextCrossesInCp1252) {
  const std::string micro = "\xB5m \x80";  // micro sign, euro sign
  const Bstr wide = FromNarrow(micro);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[0], u'\u00B5');
  EXPECT_EQ(wide[3], u'\u20AC');
  EXPECT_EQ(ToNarrow(wide), micro);
  EXPECT_EQ(ToNarrow(u"\u4E00"), "?");
}

// Runs a table of conversions through ChangeType, then checks a few text results.
TEST(ComVariant, VisualBasicCoercions) {
  struct Case {
    Variant in;
    std::uint16_t vt;
    HRESULT hr;
    // Given in the target's stored form: -1 for a true Boolean, and 15000 for 1.5 as currency.
    // Rows that expect a failure ignore it.
    double number;  // expected numeric value where hr is S_OK and vt is numeric
  };
  const Case cases[] = {
      {Variant::R8(2.5), VT_I2, S_OK, 2},  // half to even
      {Variant::R8(3.5), VT_I2, S_OK, 4},
      {Variant::R4(-2.5f), VT_I4, S_OK, -2},
      {Variant::I4(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {Variant::I4(-1), VT_UI1, DISP_E_OVERFLOW, 0},
      {Variant::Str(" 12 "), VT_I4, S_OK, 12},
      {Variant::Str("&HFF"), VT_I2, S_OK, 255},
      {Variant::Str("abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {Variant::Str(""), VT_R4, DISP_E_TYPEMISMATCH, 0},
      {Variant::Bool(true), VT_I4, S_OK, -1},
      {Variant(), VT_I2, S_OK, 0},
      {Variant::I2(7), VT_BOOL, S_OK, -1},
      {Variant::R8(1.5), VT_CY, S_OK, 15000},
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(ChangeType(out, c.in, c.vt), c.hr) << "to vt " << c.vt;
    // A failed conversion has no value to compare.
    if (c.hr != S_OK) continue;
    // Each target type has its own field. A new row with a type not listed here would have only
    // its result code checked, so add a case along with it.
    switch (c.vt) {
      case VT_I2: EXPECT_EQ(out.iVal, c.number); break;
      case VT_I4: EXPECT_EQ(out.lVal, c.number); break;
      case VT_BOOL: EXPECT_EQ(out.boolVal, c.number); break;
      case VT_CY: EXPECT_EQ(out.cyVal, c.number); break;
      default: break;
    }
  }
  EXPECT_EQ(ToText(Variant::Bool(false)), "False");
  EXPECT_EQ(ToText(Variant::I4(-12)), "-12");
  // Would print extra digits if the float were formatted with a double's precision.
  EXPECT_EQ(ToText(Variant::R4(0.1f)), "0.1");
  Variant d;
  // A number never turns into an object.
  EXPECT_EQ(ChangeType(d, Variant::I4(3), VT_DISPATCH), DISP_E_TYPEMISMATCH);
}

TEST(ComVariant, ByReferenceReadsAndStoresThroughTheTarget) {
  std::int16_t s = 5;
  const Variant ref = Variant::RefTo(VT_I2, &s);
  EXPECT_EQ(ToI4(ref), 5);
  // The store converts to the type of the referenced variable: 9.5 lies halfway and goes to the
  // even 10.
  EXPECT_EQ(StoreByRef(ref, Variant::R8(9.5)), S_OK);
  EXPECT_EQ(s, 10);
  Variant slot = Variant::Str("x");
  EXPECT_EQ(StoreByRef(Variant::Ref(&slot), Variant::R4(1.5f)), S_OK);
  // A reference to a Variant imposes no type, so the string slot is now a float.
  EXPECT_EQ(slot.vt, VT_R4);
}

// A small object with one of each member form.
class Sample : public DispatchObject {
 public:
  // Fills the dispatch map with name, id and type text for each member. The lambdas that touch
  // fields capture this, so the map belongs to this one instance.
  Sample() {
    // A property takes a getter and then a setter; passing nullptr for one makes it read-only,
    // like Name, or write-only, like Secret. The refusal test relies on both.
    map_.Prop(
            "Value", 1, "short", [this](Args&) { return Variant::I2(value_); },
            [this](Args&, const Variant& v) { value_ = ToI2(v); })
        .Prop(
            "Name", 2, "BSTR", [](Args&) { return Variant::Str("sample"); }, nullptr)
        .Prop("Secret", 3, "long", nullptr, [this](Args&, const Variant& v) { secret_ = ToI4(v); })
        .Fn("Add", 4, "long", {{"long", "A"}, {"long", "B"}}, [](Args& a) { return Variant::I4(a.I4(0) + a.I4(1)); })
        .Fn("Twice", 5, "void", {{"float*", "X"}},
            [](Args& a) {
              // Assigning to Out writes through the caller's by-reference argument; the method's
              // own return value stays empty.
              a.Out(0) = Variant::R4(a.R4(0) * 2);
              return Variant();
            })
        .Fn("Fail", 6, "void", {}, [](Args&) -> Variant { ThrowError(Hr(0x800A0000 | 1011), "Bad parameter"); })
        .Fn("Take", 7, "BOOL", {{"IDispatch*", "Other"}}, [](Args& a) { return Variant::Bool(a.Disp(0) != nullptr); })
        .Prop(
            "PanX", 8, "float", [](Args&) { return Variant::R4(-3); }, nullptr)
        .Alias(8, "OriginX");
  }
  const DispatchMap& Map() const override { return map_; }
  // Identity is the address of kTag, not its value. Module and class share one tag here.
  const void* ModuleTag() const override { return &kTag; }
  const void* ClassTag() const override { return &kTag; }
  // Public so that tests can check what a put really stored.
  std::int16_t value_ = 0;
  std::int32_t secret_ = 0;
  static inline const int kTag = 0;

 private:
  DispatchMap map_;
};

// GoogleTest builds a new fixture for each test, so a value put in one does not show up in
// another.
class ComInvoke : public ::testing::Test {
 protected:
  ComPtr<Sample> obj = ComPtr<Sample>(new Sample);
};

// Names match without regard to case, and arguments are coerced to what the member asks for.
TEST_F(ComInvoke, PropertiesAndMethodsByName) {
  EXPECT_EQ(InvokeByName(obj.get(), "value", DISPATCH_PROPERTYPUT, {Variant::R8(41.5)}).hr, S_OK);
  // 41.5 was put into a short and rounds to the even neighbour 42.
  EXPECT_EQ(obj->value_, 42);
  auto r = InvokeByName(obj.get(), "VALUE", DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.value.vt, VT_I2);
  EXPECT_EQ(r.value.iVal, 42);
  // The flags combine method and property get, as a caller does that cannot tell which of the two
  // a name is. The text "2" is coerced, so the sum is 5.
  r = InvokeByName(obj.get(), "Add", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::Str("2"), Variant::I2(3)});
  EXPECT_EQ(r.value.lVal, 5);
  float x = 1.25f;
  // The argument refers to x, so the doubled 2.5 arrives in the local variable.
  r = InvokeByName(obj.get(), "Twice", DISPATCH_METHOD, {Variant::RefTo(VT_R4, &x)});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(x, 2.5f);
  DISPID a = 0, b = 0;
  // An alias is a second name for the same id, so both lookups must give 8.
  EXPECT_EQ(GetIdOfName(obj.get(), "originx", &a), S_OK);
  EXPECT_EQ(GetIdOfName(obj.get(), "PanX", &b), S_OK);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 8);
}

// Calls by id that must fail, each with the code the caller should see.
TEST_F(ComInvoke, RefusalsCarryTheirCodes) {
  struct Case {
    const char* label;
    DISPID id;
    std::uint16_t flags;
    std::vector<Variant> args;
    // The code of the call itself. Coercion failures and wrong argument counts appear here
    // directly, while an error raised by a member shows as DISP_E_EXCEPTION.
    HRESULT hr;
    // The member's own code from the exception details, compared only when hr is DISP_E_EXCEPTION.
    // For Fail, 1011 is 0x3F3, which gives 0x800A03F3.
    HRESULT scode;
  };
  const Case cases[] = {
      {"read-only put", 2, DISPATCH_PROPERTYPUT, {Variant::Str("x")}, DISP_E_EXCEPTION, CTL_E_SETNOTSUPPORTED},
      {"write-only get", 3, DISPATCH_PROPERTYGET, {}, DISP_E_EXCEPTION, CTL_E_GETNOTSUPPORTED},
      {"unknown id", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"too few", 4, DISPATCH_METHOD, {Variant::I4(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", 4, DISPATCH_METHOD, {Variant::I4(1), Variant::I4(1), Variant::I4(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"text for a number", 4, DISPATCH_METHOD, {Variant::Str("x"), Variant::I4(1)}, DISP_E_TYPEMISMATCH, 0},
      {"overflow", 1, DISPATCH_PROPERTYPUT, {Variant::I4(70000)}, DISP_E_OVERFLOW, 0},
      {"number for an object", 7, DISPATCH_METHOD, {Variant::I4(1)}, DISP_E_TYPEMISMATCH, 0},
      {"put on a method", 4, DISPATCH_PROPERTYPUT, {Variant::I4(1)}, DISP_E_MEMBERNOTFOUND, 0},
      {"member raises", 6, DISPATCH_METHOD, {}, DISP_E_EXCEPTION, Hr(0x800A03F3)},
  };
  for (const auto& c : cases) {
    auto r = InvokeById(obj.get(), c.id, c.flags, c.args);
    EXPECT_EQ(r.hr, c.hr) << c.label;
    if (c.hr == DISP_E_EXCEPTION) {
      EXPECT_EQ(r.excep.scode, c.scode) << c.label;
    }
  }
  auto r = InvokeById(obj.get(), 6, DISPATCH_METHOD, {});
  EXPECT_EQ(ToNarrow(r.excep.bstrDescription), "Bad parameter");
  // Starts at 0 so that the check below proves a failed lookup overwrites it with DISPID_UNKNOWN.
  DISPID id = 0;
  EXPECT_EQ(GetIdOfName(obj.get(), "Missing", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // An empty argument reaches the member as a null pointer, and Take then answers False. The
  // number 1 for the same parameter is a type mismatch in the table above.
  r = InvokeById(obj.get(), 7, DISPATCH_METHOD, {Variant()});  // Nothing is an object
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.value.boolVal, VARIANT_FALSE);
}

TEST_F(ComInvoke, ModuleIdentityRefusesForeignObjects) {
  // Holds the same 0 as kTag, so only the address can tell the two apart.
  static const int otherModule = 0;
  EXPECT_EQ(FromIDispatch(obj.get(), &Sample::kTag), obj.get());
  EXPECT_EQ(FromIDispatch(obj.get(), &otherModule), nullptr);
  EXPECT_EQ(FromIDispatch(nullptr, &Sample::kTag), nullptr);
}

// Records what events it receives.
class Sink : public DispatchObject {
 public:
  // Logs the key it was given and then sets the argument to 0, so a later sink reveals whether it
  // sees the change.
  Sink() {
    map_.Fn("KeyPress", -603, "void", {{"short*", "KeyAscii"}}, [this](Args& a) {
      log += "K" + std::to_string(a.I2(0));
      a.Out(0) = Variant::I2(0);
      return Variant();
    });
  }
  const DispatchMap& Map() const override { return map_; }
  // Each sink is its own tag, so no two sinks share an identity.
  const void* ModuleTag() const override { return this; }
  const void* ClassTag() const override { return this; }
  std::string log;

 private:
  DispatchMap map_;
};

// Both sinks get the same reference to key. The first logs 65 and clears it, so the second logs 0
// and the caller's variable ends at 0.
TEST(ComEvents, SinksRunInOrderAndMayChangeByReferenceArguments) {
  EventSource src;
  ComPtr<Sink> a(new Sink), b(new Sink);
  // The cookie from Advise is what Unadvise needs later.
  const auto ca = src.Advise(a.get());
  src.Advise(b.get());
  std::int16_t key = 65;
  src.Fire(-603, {Variant::RefTo(VT_I2, &key)});
  EXPECT_EQ(a->log, "K65");
  EXPECT_EQ(b->log, "K0");  // the first sink cleared it
  EXPECT_EQ(key, 0);
  EXPECT_EQ(src.Unadvise(ca), S_OK);
  // A cookie works once; using it again must fail and leave the other sink connected.
  EXPECT_NE(src.Unadvise(ca), S_OK);
  EXPECT_EQ(src.SinkCount(), 1u);
}

// Follows one handle through registering, resolving, releasing and reuse of its slot.
TEST(ComHandles, StaleForeignAndForgedHandlesResolveToNothing) {
  int target = 0;
  const std::uint32_t h = RegisterHandle(HandleTag::Buffer, {&target, sizeof target, nullptr});
  ASSERT_NE(h, 0u);
  // The top byte of a handle is its tag, which lets a handle of another kind be refused.
  EXPECT_EQ(h >> 24, unsigned(HandleTag::Buffer));
  auto e = ResolveHandle(h, HandleTag::Buffer);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->target, &target);
  EXPECT_EQ(FindHandle(HandleTag::Buffer, &target), h);
  EXPECT_FALSE(ResolveHandle(h, HandleTag::DeviceContext));
  // Flips one bit above the low 16, which leaves tag and slot alone and changes only the
  // generation.
  EXPECT_FALSE(ResolveHandle(h ^ 0x00010000u, HandleTag::Buffer));  // other generation
  EXPECT_FALSE(ResolveHandle(0, HandleTag::Buffer));
  EXPECT_TRUE(ReleaseHandle(h, HandleTag::Buffer));
  EXPECT_FALSE(ResolveHandle(h, HandleTag::Buffer));
  // A second release reports failure instead of freeing whatever uses the slot by then.
  EXPECT_FALSE(ReleaseHandle(h, HandleTag::Buffer));
  const std::uint32_t again = RegisterHandle(HandleTag::Buffer, {&target, 4, nullptr});
  EXPECT_NE(again, h);  // the slot comes back with a new generation
  // The old handle must stay dead even though its slot is in use again, or a stale copy would
  // reach the new entry.
  EXPECT_FALSE(ResolveHandle(h, HandleTag::Buffer));
  // The entry points at a local variable, so it has to go before the test returns.
  ReleaseHandle(again, HandleTag::Buffer);
}

// A module linked into the test: one class, created by ProgID.
const CLSID kClass = *GuidFromString("{12345678-0000-0000-0000-000000000001}");

// Exists once as a static object, so its reference counts are fixed numbers and nothing deletes
// it.
class Factory : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // The local pointer keeps the new object alive during QueryInterface. On success the caller's
    // reference outlasts it; on failure the object goes away with it.
    ComPtr<Sample> s(new Sample);
    return s->QueryInterface(iid, out);
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

// Takes the place of a module's exported entry point and knows a single class.
HRESULT TestGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  static Factory f;
  if (clsid != kClass) return CLASS_E_CLASSNOTAVAILABLE;
  *out = &f;
  return S_OK;
}

TEST(ComRegistration, CreatesByProgIdFromATemporaryStoreAndForgetsOnUnregister) {
  // Both paths must be set before RegisterClass, which would otherwise write to whatever store was
  // in use.
  testsupport::TempFile user(".user"), machine(".machine");
  lumarix::settings::SetStoreFiles(user.path, machine.path);
  // Ties a path to a function in this program. The registration below must carry the same path,
  // since that is how creation finds the function without loading a file.
  RegisterInProcessModule("/test/module.so", &TestGetClassObject);
  ClassRegistration r;
  r.clsid = kClass;
  r.progId = "TEST.SampleCtrl.1";
  r.typeName = "Sample Control";
  r.modulePath = "/test/module.so";
  r.control = true;
  r.miscStatus = 0x20191;
  r.version = "6.0";
  ASSERT_TRUE(RegisterClass(r));
  using lumarix::settings::Hive;
  auto misc =
      lumarix::settings::QueryValue(Hive::ClassesRoot, "CLSID\\" + GuidToString(kClass) + "\\MiscStatus\\1", "");
  ASSERT_TRUE(misc);
  // The status is stored as decimal text: 0x20191 is 131072 + 401 = 131473.
  EXPECT_EQ(misc->text, "131473");

  IDispatch* d = nullptr;
  // The ProgID is found although its case differs from the registered one.
  ASSERT_EQ(CoCreateInstanceByProgID("test.samplectrl.1", &d), S_OK);
  // Creation already handed over a reference, so Adopt takes it without adding another.
  auto obj = ComPtr<IDispatch>::Adopt(d);
  EXPECT_EQ(InvokeByName(obj.get(), "Name", DISPATCH_PROPERTYGET, {}).value.bstrVal, u"sample");

  // After this the two ways in fail differently: the ProgID is no longer known as a class string,
  // and the CLSID is not registered. The ProgID without its version number must be gone as well.
  ASSERT_TRUE(UnregisterClass(kClass, r.progId));
  EXPECT_EQ(CoCreateInstanceByProgID("TEST.SampleCtrl.1", &d), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(kClass, IID_IDispatch, reinterpret_cast<void**>(&d)), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, "TEST.SampleCtrl"));
  // Detaches the store from the temporary files before they go out of scope.
  lumarix::settings::SetStoreFiles("", "");
}

}  // namespace
