// Type information built from a library's data: what a host reads, and how
// wrong indices, names and unregistered libraries fail.
#include <gtest/gtest.h>

#include <memory>

#include "Com.h"
#include "Settings.h"
#include "TempFiles.h"

using namespace lumarix::com;

namespace {

// Builds a small library of an enum, a dispatch interface and a coclass. The tests address the
// types by position, so their order is part of the contract.
std::shared_ptr<const TypeLibData> SampleData() {
  auto d = std::make_shared<TypeLibData>();
  d->libid = *GuidFromString("{11111111-2222-3333-4444-555555555555}");
  d->lcid = 0x409;
  d->major = 2;
  d->minor = 1;
  d->name = "Sample";
  d->help = "Sample Library";
  d->helpFile = "sample.hlp";
  TypeLibData::Type e;
  e.kind = TKIND_ENUM;
  e.name = "enumSides";
  // Each constant is a name, a type, a value and a help text.
  e.constants = {{"sLeft", "long", Variant::I4(0), "Left"}, {"sRight", "long", Variant::I4(1), "Right"}};
  TypeLibData::Type disp;
  disp.kind = TKIND_DISPATCH;
  disp.guid = *GuidFromString("{11111111-2222-3333-4444-555555555556}");
  disp.name = "_DSample";
  // After name and id, the flags say whether the member is a property, can be read and can be
  // written. Side therefore yields a get and a put, Count only a get, and Move one method.
  disp.members = {{"Side", 1, true, true, true, "enumSides", {}, "The side"},
                  {"Count", 2, true, true, false, "long", {}, ""},
                  {"Move", 3, false, false, false, "short", {{"long", "X"}, {"float*", "Angle"}}, "Moves"}};
  TypeLibData::Type co;
  co.kind = TKIND_COCLASS;
  co.guid = *GuidFromString("{11111111-2222-3333-4444-555555555557}");
  co.name = "Sample";
  // The 1 is the position of _DSample in the types list below; moving that entry would make the
  // coclass lead elsewhere.
  co.implTypes = {{1, IMPLTYPEFLAG_FDEFAULT}};
  d->types = {e, disp, co};
  return d;
}

// Walks the library as a host would: functions, names, help, constants, then from the coclass to
// its interface.
TEST(ComTypeInfo, DescribesMembersParametersAndConstants) {
  auto lib = CreateTypeLib(SampleData());
  ASSERT_EQ(lib->GetTypeInfoCount(), 3u);
  ITypeInfo* raw = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(*GuidFromString("{11111111-2222-3333-4444-555555555556}"), &raw), S_OK);
  // The call returned a reference of its own, which Adopt takes over; raw can then be reused for
  // the next lookup.
  auto disp = ComPtr<ITypeInfo>::Adopt(raw);
  TYPEATTR attr;
  ASSERT_EQ(disp->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr.cFuncs, 4u);  // Side get and put, Count get, Move
  FUNCDESC f;
  // Functions are numbered in member order with get before put: 0 and 1 are Side, 2 is Count, 3 is
  // Move.
  ASSERT_EQ(disp->GetFuncDesc(1, &f), S_OK);
  EXPECT_EQ(f.invkind, INVOKE_PROPERTYPUT);
  // A put takes the new value as its one parameter. Its type keeps the enum's name, but the value
  // travels as VT_I4.
  ASSERT_EQ(f.params.size(), 1u);
  EXPECT_EQ(f.params[0].type, "enumSides");
  EXPECT_EQ(f.params[0].vt, VT_I4);
  ASSERT_EQ(disp->GetFuncDesc(3, &f), S_OK);
  EXPECT_EQ(f.memid, 3);
  EXPECT_EQ(f.result.vt, VT_I2);
  ASSERT_EQ(f.params.size(), 2u);
  // The star in "float*" becomes the VT_BYREF bit.
  EXPECT_EQ(f.params[1].vt, VT_BYREF | VT_R4);
  EXPECT_EQ(disp->GetFuncDesc(4, &f), TYPE_E_ELEMENTNOTFOUND);

  // Names: the member, then its parameters (named arguments by position).
  const Bstr names[] = {u"move", u"ANGLE", u"x"};
  // The first slot receives the member id, the others the parameter positions: Angle is 1 and X is
  // 0, whatever order they are asked in.
  DISPID ids[3];
  ASSERT_EQ(disp->GetIDsOfNames(names, 3, ids), S_OK);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  const Bstr unknown[] = {u"Move", u"Speed"};
  EXPECT_EQ(disp->GetIDsOfNames(unknown, 2, ids), DISP_E_UNKNOWNNAME);
  // The unknown name is marked in its own slot, so a caller can see which one failed.
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  Bstr got[2];
  unsigned count = 0;
  ASSERT_EQ(disp->GetNames(3, got, 2, &count), S_OK);  // room for two of three
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(got[1], u"X");
  EXPECT_EQ(disp->GetNames(99, got, 2, &count), TYPE_E_ELEMENTNOTFOUND);
  Bstr doc, file;
  // Outputs the caller does not want may be null.
  ASSERT_EQ(disp->GetDocumentation(1, nullptr, &doc, nullptr, &file), S_OK);
  EXPECT_EQ(doc, u"The side");
  EXPECT_EQ(file, u"sample.hlp");
  int flags = 0;
  // Only the coclass lists implemented types, so even index 0 is out of range here.
  EXPECT_EQ(disp->GetImplTypeFlags(0, &flags), TYPE_E_ELEMENTNOTFOUND);

  // Constants carry their values; the containing library and its index.
  ASSERT_EQ(lib->GetTypeInfo(0, &raw), S_OK);
  auto sides = ComPtr<ITypeInfo>::Adopt(raw);
  VARDESC v;
  ASSERT_EQ(sides->GetVarDesc(1, &v), S_OK);
  EXPECT_EQ(v.value.lVal, 1);
  Bstr name;
  // The id comes from the description just read, so the test does not assume how constants are
  // numbered.
  ASSERT_EQ(sides->GetDocumentation(v.memid, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(name, u"sRight");
  EXPECT_EQ(sides->GetVarDesc(2, &v), TYPE_E_ELEMENTNOTFOUND);
  ITypeLib* owner = nullptr;
  // Starts at a wrong value so that the 0 checked below must have been written by the call.
  unsigned index = 9;
  ASSERT_EQ(sides->GetContainingTypeLib(&owner, &index), S_OK);
  EXPECT_EQ(owner, lib.get());
  EXPECT_EQ(index, 0u);
  // GetContainingTypeLib added a reference, and owner is a raw pointer that will not give it back
  // by itself.
  owner->Release();

  // The coclass leads to its interface.
  ASSERT_EQ(lib->GetTypeInfo(2, &raw), S_OK);
  auto co = ComPtr<ITypeInfo>::Adopt(raw);
  ASSERT_EQ(co->GetImplTypeInfo(0, &raw), S_OK);
  auto viaCo = ComPtr<ITypeInfo>::Adopt(raw);
  ASSERT_EQ(viaCo->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name, u"_DSample");
  EXPECT_EQ(lib->GetTypeInfo(3, &raw), TYPE_E_ELEMENTNOTFOUND);
  // A failed lookup clears the output, so no pointer from an earlier call is left in it.
  EXPECT_EQ(raw, nullptr);
  // In COM, index -1 asks about the library itself, so -2 is the nearest negative index without a
  // meaning.
  EXPECT_EQ(lib->GetDocumentation(-2, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib->GetTypeInfoOfGuid(GUID{}, &raw), TYPE_E_ELEMENTNOTFOUND);
  void* itf = nullptr;
  EXPECT_EQ(co->QueryInterface(IID_IDispatch, &itf), E_NOINTERFACE);
  ASSERT_EQ(co->QueryInterface(IID_ITypeInfo, &itf), S_OK);
  // Gives back the reference that the successful QueryInterface added.
  static_cast<ITypeInfo*>(itf)->Release();
}

// Separates two failures: no registration for the library, and a registration whose file cannot be
// loaded.
TEST(ComTypeInfo, LoadingFailsForLibrariesNotRegisteredOrNotModules) {
  testsupport::TempFile user(".user"), machine(".machine");
  lumarix::settings::SetStoreFiles(user.path, machine.path);
  const GUID libid = *GuidFromString("{11111111-2222-3333-4444-555555555555}");
  // A pointer that is not null and is never followed, so the check for nullptr proves that the
  // failed call cleared it.
  ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
  EXPECT_EQ(LoadRegTypeLib(libid, "2.1", &lib), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(lib, nullptr);
  TypeLibRegistration r;
  r.libid = libid;
  r.version = "2.1";
  r.path = user.path;  // a file that is no module
  ASSERT_TRUE(RegisterTypeLib(r));
  EXPECT_EQ(LoadRegTypeLib(libid, "2.1", &lib), TYPE_E_CANTLOADLIBRARY);
  // Version 2.1 is registered by now, yet 1.0 is still reported as not registered.
  EXPECT_EQ(LoadRegTypeLib(libid, "1.0", &lib), TYPE_E_LIBNOTREGISTERED);
  // This class was never registered, so no library can be found through it.
  EXPECT_EQ(LoadTypeLibOfClass(*GuidFromString("{11111111-2222-3333-4444-555555555557}"), &lib),
            TYPE_E_LIBNOTREGISTERED);
  lumarix::settings::SetStoreFiles("", "");
}

}  // namespace
