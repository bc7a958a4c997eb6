// A host reading the module's type information: the members of a control
// through its GetTypeInfo, the enumerations and constants through the
// containing library, all equal to the type-library data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "AxTestSupport.h"
#include "TypeLibData.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;
namespace tlb = lumarix::activex::tlb;

// Asks controls for their type information as a host would and compares the answers with the
// type-library tables. The route runs from a control to its dispatch interface, on to the
// containing library, and from there to the coclass and its event interface, or to the
// enumerations and constants. Name reads the name and help text at a step, with MEMBERID_NIL
// standing for the type itself, and ExpectMembers checks the dispatch and event interfaces alike.
// The last test unregisters the server while a control is alive.
std::string Name(ITypeInfo* ti, DISPID id, std::string* help = nullptr) {
  Bstr name, doc;
  EXPECT_EQ(ti->GetDocumentation(id, &name, &doc, nullptr, nullptr), S_OK) << id;
  if (help) *help = ToNarrow(doc);
  return ToNarrow(name);
}

// A describable control has exactly one description, at index 0; 0x409 is US English. Adopt takes
// over the reference the call handed out, so none is left to release. The checks are EXPECT
// because ASSERT can't be used in a function that returns a value; on failure the pointer comes
// back empty and callers test it.
ComPtr<ITypeInfo> InfoOf(IDispatch* d) {
  unsigned count = 0;
  EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* ti = nullptr;
  EXPECT_EQ(d->GetTypeInfo(0, 0x409, &ti), S_OK);
  return ComPtr<ITypeInfo>::Adopt(ti);
}

// An unknown stem records a failure and still returns a valid row, the first, so the caller goes
// on but compares against another class.
const tlb::Coclass& CoclassOf(const char* stem) {
  for (const auto& c : tlb::kCoclasses)
    if (std::strcmp(c.stem, stem) == 0) return c;
  ADD_FAILURE() << stem;
  return tlb::kCoclasses[0];
}

// One description per property access and method, each equal to the data.
void ExpectMembers(ITypeInfo* ti, const tlb::Member* members, int count, bool events) {
  TYPEATTR attr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr.typekind, TKIND_DISPATCH);
  // Keyed by identifier and invoke kind, as a read-write property has two descriptions with one
  // identifier, a get and a put. An emplace that inserts nothing means the same access was
  // described twice.
  std::map<std::pair<DISPID, int>, FUNCDESC> funcs;
  for (unsigned i = 0; i < attr.cFuncs; ++i) {
    FUNCDESC f;
    ASSERT_EQ(ti->GetFuncDesc(i, &f), S_OK);
    EXPECT_TRUE(funcs.emplace(std::make_pair(f.memid, int(f.invkind)), f).second) << f.memid;
  }
  // Counts the accesses the data calls for, so that the last check also finds descriptions the
  // data doesn't have. A read-write property, a read-only one and a method make 2 + 1 + 1 = 4.
  unsigned expected = 0;
  for (int i = 0; i < count; ++i) {
    const tlb::Member& m = members[i];
    SCOPED_TRACE(m.name);
    std::string help;
    EXPECT_EQ(Name(ti, m.dispid, &help), m.name);
    EXPECT_EQ(help, m.help);
    // Null when the member has no description of that kind; the ASSERTs on it leave this function,
    // but the calling test goes on.
    const auto find = [&](InvokeKind k) -> const FUNCDESC* {
      auto it = funcs.find({m.dispid, int(k)});
      return it == funcs.end() ? nullptr : &it->second;
    };
    if (m.property) {
      if (m.get) {
        const FUNCDESC* f = find(INVOKE_PROPERTYGET);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->result.type, m.type);
        EXPECT_TRUE(f->params.empty());
        ++expected;
      }
      // A put takes the new value as its one parameter, so the property's type is looked for there
      // and not in the result.
      if (m.put) {
        const FUNCDESC* f = find(INVOKE_PROPERTYPUT);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->params.size(), 1u);
        EXPECT_EQ(f->params[0].type, m.type);
        EXPECT_EQ(f->params[0].vt, VarTypeOfDecl(m.type));
        ++expected;
      }
      continue;
    }
    const FUNCDESC* f = find(INVOKE_FUNC);
    ASSERT_NE(f, nullptr);
    ++expected;
    EXPECT_EQ(f->result.type, events ? "void" : m.type);
    ASSERT_EQ(f->params.size(), static_cast<std::size_t>(m.paramCount));
    // Room for the member's own name and 15 parameter names. A longer method would return fewer
    // names than expected and fail the count below.
    Bstr names[16];
    unsigned got = 0;
    ASSERT_EQ(ti->GetNames(m.dispid, names, 16, &got), S_OK);
    ASSERT_EQ(got, static_cast<unsigned>(m.paramCount) + 1);
    for (int k = 0; k < m.paramCount; ++k) {
      EXPECT_EQ(f->params[k].type, m.params[k].type);
      // Slot 0 holds the member's name, so parameter k is at k + 1.
      EXPECT_EQ(ToNarrow(names[k + 1]), m.params[k].name);
      // The by-reference flag in the variant type has to agree with the way the parameter's type
      // is written in the data.
      const bool byRef = (f->params[k].vt & VT_BYREF) != 0;
      EXPECT_EQ(byRef, IsByRefDecl(m.params[k].type)) << k;
    }
  }
  EXPECT_EQ(attr.cFuncs, expected);
}

class TypeInformation : public Registered {};

TEST_F(TypeInformation, ControlsListTheirMembersAsTheDataFileDoes) {
  for (const char* stem : {"YBW8Image", "OrvaMain", "YC24Image"}) {
    SCOPED_TRACE(stem);
    auto control = Create(stem);
    auto ti = InfoOf(control.get());
    ASSERT_TRUE(ti);
    const auto& cc = CoclassOf(stem);
    TYPEATTR attr;
    ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, ClassGuid(cc.classNo, Id::Dispatch));
    EXPECT_EQ(Name(ti.get(), MEMBERID_NIL), std::string("_D") + stem);
    ExpectMembers(ti.get(), cc.members, cc.listed, false);
    // A host's lookup by name agrees with the control's own.
    for (int i = 0; i < cc.listed; ++i) {
      const Bstr n = FromNarrow(cc.members[i].name);
      DISPID fromInfo = 0, fromControl = 0;
      EXPECT_EQ(ti->GetIDsOfNames(&n, 1, &fromInfo), S_OK);
      // The interface identifier is a reserved argument of this call and has to be all zeros,
      // which IID{} gives.
      EXPECT_EQ(control->GetIDsOfNames(IID{}, &n, 1, 0x409, &fromControl), S_OK);
      EXPECT_EQ(fromInfo, fromControl) << cc.members[i].name;
    }

    // The coclass: the dispatch interface by default, the events as source.
    ITypeLib* raw = nullptr;
    ASSERT_EQ(ti->GetContainingTypeLib(&raw, nullptr), S_OK);
    auto lib = ComPtr<ITypeLib>::Adopt(raw);
    ITypeInfo* co = nullptr;
    // The same class number with another Id gives another of the class's identifiers, here the
    // coclass instead of its dispatch interface.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(ClassGuid(cc.classNo, Id::Control), &co), S_OK);
    auto coclass = ComPtr<ITypeInfo>::Adopt(co);
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.typekind, TKIND_COCLASS);
    ASSERT_EQ(attr.cImplTypes, 2u);
    std::string help;
    EXPECT_EQ(Name(coclass.get(), MEMBERID_NIL, &help), stem);
    EXPECT_EQ(help, std::string(stem) + " Control");
    int flags = 0;
    // Implemented type 1 is the event interface. Default and source together mark it as the
    // outgoing interface a host connects to unless told otherwise.
    ASSERT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    ITypeInfo* ev = nullptr;
    ASSERT_EQ(coclass->GetImplTypeInfo(1, &ev), S_OK);
    auto events = ComPtr<ITypeInfo>::Adopt(ev);
    EXPECT_EQ(Name(events.get(), MEMBERID_NIL, &help), std::string("_D") + stem + "Events");
    EXPECT_EQ(help, std::string("Event interface for ") + stem + " Control");
    // Events have a row type of their own, so they are rewritten as void methods that are not
    // properties; ExpectMembers can then check them too.
    std::vector<tlb::Member> asMembers;
    for (int i = 0; i < cc.eventCount; ++i) {
      const auto& e = cc.events[i];
      asMembers.push_back({e.name, e.dispid, false, false, false, "void", e.params, e.paramCount, e.help, e.name});
    }
    ExpectMembers(events.get(), asMembers.data(), cc.eventCount, true);
  }
}

TEST_F(TypeInformation, TheLibraryListsEveryEnumerationAndConstantWithItsValue) {
  auto main = Create("OrvaMain");
  auto ti = InfoOf(main.get());
  ITypeLib* raw = nullptr;
  ASSERT_EQ(ti->GetContainingTypeLib(&raw, nullptr), S_OK);
  auto lib = ComPtr<ITypeLib>::Adopt(raw);
  ASSERT_EQ(lib->GetTypeInfoCount(), static_cast<unsigned>(tlb::kDescriptionCount));
  TLIBATTR la;
  ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
  EXPECT_EQ(la.guid, LibraryGuid());
  EXPECT_EQ(la.wMajorVerNum, 6);
  EXPECT_EQ(la.lcid, 0x409u);
  Bstr name, doc, file;
  // Index -1 asks for the documentation of the library itself rather than of one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &file), S_OK);
  EXPECT_EQ(ToNarrow(doc), "Lumarix 6.0 Control Library");
  EXPECT_EQ(ToNarrow(file), "LumarixVB.hlp");

  // Enumerations first, in the data's order, then the module.
  unsigned index = 0;
  // Passes the position k to the check, so the order of the constants counts as well as their
  // contents. An ASSERT that fails in here ends the lambda and not the test.
  const auto expectConstants = [&](ITypeInfo* info, const auto& check) {
    TYPEATTR attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    for (unsigned k = 0; k < attr.cVars; ++k) {
      VARDESC v;
      ASSERT_EQ(info->GetVarDesc(k, &v), S_OK);
      EXPECT_EQ(v.varkind, VAR_CONST);
      std::string help;
      const std::string n = Name(info, v.memid, &help);
      check(k, n, help, v);
    }
  };
  for (const auto& e : tlb::kEnumerations) {
    SCOPED_TRACE(e.name);
    TypeKind kind;
    ASSERT_EQ(lib->GetTypeInfoType(index, &kind), S_OK);
    EXPECT_EQ(kind, TKIND_ENUM);
    ITypeInfo* r = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(index++, &r), S_OK);
    auto info = ComPtr<ITypeInfo>::Adopt(r);
    std::string help;
    EXPECT_EQ(Name(info.get(), MEMBERID_NIL, &help), e.name);
    EXPECT_EQ(help, e.help);
    TYPEATTR attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    ASSERT_EQ(attr.cVars, static_cast<unsigned>(e.count));
    expectConstants(info.get(), [&](unsigned k, const std::string& n, const std::string& h, const VARDESC& v) {
      EXPECT_EQ(n, e.items[k].name);
      EXPECT_EQ(h, e.items[k].help);
      EXPECT_EQ(v.value.vt, VT_I4);
      EXPECT_EQ(v.value.lVal, e.items[k].value) << n;
    });
  }
  ITypeInfo* r = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(index, &r), S_OK);
  auto module = ComPtr<ITypeInfo>::Adopt(r);
  TYPEATTR attr;
  ASSERT_EQ(module->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr.typekind, TKIND_MODULE);
  ASSERT_EQ(attr.cVars, std::size(tlb::kConstants));
  expectConstants(module.get(), [&](unsigned k, const std::string& n, const std::string& h, const VARDESC& v) {
    EXPECT_EQ(n, tlb::kConstants[k].name);
    EXPECT_EQ(h, tlb::kConstants[k].help);
    EXPECT_EQ(v.elemdesc.type, tlb::kConstants[k].type);
    // Enumeration items are all VT_I4, but a module constant has the variant type that follows
    // from its declared type.
    EXPECT_EQ(v.value.vt, VarTypeOfDecl(tlb::kConstants[k].type)) << n;
  });
  // Finds a constant by name, then turns its identifier into an index: identifiers start at
  // 0x40000000 in table order, so SingleUndefined, at 0x40000003, is entry 3. An unknown name
  // leaves id at 0, and the index that gives is far out of range, so the read fails too.
  const auto constant = [&](const char* n) {
    const Bstr b = FromNarrow(n);
    DISPID id = 0;
    EXPECT_EQ(module->GetIDsOfNames(&b, 1, &id), S_OK) << n;
    VARDESC v;
    EXPECT_EQ(module->GetVarDesc(static_cast<unsigned>(id - 0x40000000), &v), S_OK);
    return v.value;
  };
  EXPECT_EQ(constant("IntegerUndefined").iVal, -1);
  // VARIANT_TRUE is -1 as a 16-bit number, so this undefined value can't be told from an ordinary
  // true.
  EXPECT_EQ(constant("boolundefined").boolVal, VARIANT_TRUE);
  EXPECT_FLOAT_EQ(constant("sngPALGamma").fltVal, 2.8f);
  // The smallest normal single, compared exactly; the gamma above is allowed a few units of
  // rounding.
  EXPECT_EQ(constant("SingleUndefined").fltVal, 1.17549435e-38f);

  // Every enumeration a member of the two controls is declared with is in
  // the library.
  for (const char* stem : {"YBW8Image", "OrvaMain"}) {
    const auto& cc = CoclassOf(stem);
    for (int i = 0; i < cc.listed; ++i) {
      const std::string type = cc.members[i].type;
      // rfind with position 0 is a prefix test: it lets through the types whose names begin with
      // "enum".
      if (type.rfind("enum", 0) != 0) continue;
      bool found = false;
      for (unsigned t = 0; t < lib->GetTypeInfoCount(); ++t) {
        Bstr n;
        lib->GetDocumentation(static_cast<int>(t), &n, nullptr, nullptr, nullptr);
        found = found || ToNarrow(n) == type;
      }
      EXPECT_TRUE(found) << stem << "." << cc.members[i].name << ": " << type;
    }
  }
}

TEST_F(TypeInformation, StubsAndUnregisteredLibrariesCannotDescribeThemselves) {
  auto stub = Create("YBW1Image");
  // Starts at 7, so that reading 0 proves the call wrote it.
  unsigned count = 7;
  ASSERT_EQ(stub->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // A made-up pointer that must not be followed. It shows that the failing call sets the result to
  // null rather than leaving it alone.
  ITypeInfo* ti = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(stub->GetTypeInfo(0, 0x409, &ti), DISP_E_BADINDEX);
  EXPECT_EQ(ti, nullptr);

  auto image = Create("YBW8Image");
  EXPECT_EQ(image->GetTypeInfo(1, 0x409, &ti), DISP_E_BADINDEX);
  // The control was created while the library was registered, and asking for its description still
  // fails now: registration matters at the time of the request, not of the creation.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(image->GetTypeInfo(0, 0x409, &ti), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(ti, nullptr);
  // Its members still work by identifier.
  EXPECT_EQ(Put(image.get(), "ImageWidth", Variant::I4(3)).hr, S_OK);
}

}  // namespace
