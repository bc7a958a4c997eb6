// The module's type library: the generated tables turned into the
// descriptions hosts read through type information (ITypeLib/ITypeInfo).
#include <cstdlib>
#include <cstring>

#include "TypeLibData.h"
#include "module/Control.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {

// A module constant's value as the library writes it ("-1", "2.8",
// "bits:0x00800000" for a float given by its bit pattern).
Variant ConstantValue(const tlb::Constant& c) {
  // The declared type picks the kind of variant; a type not named below becomes a 32-bit integer.
  const std::string type = c.type;
  if (type == "float") {
    if (std::strncmp(c.value, "bits:", 5) == 0) {
      const auto bits = static_cast<std::uint32_t>(std::strtoul(c.value + 5, nullptr, 16));
      float f;
      // Copies the bit pattern instead of converting the number: "bits:0x3F800000" becomes 1.0,
      // where a cast would give 1065353216.
      std::memcpy(&f, &bits, sizeof f);
      return Variant::R4(f);
    }
    return Variant::R4(std::strtof(c.value, nullptr));
  }
  const long v = std::strtol(c.value, nullptr, 10);
  if (type == "short") return Variant::I2(static_cast<std::int16_t>(v));
  // Any nonzero text counts as true, so "-1" and "1" give the same value.
  if (type == "VARIANT_BOOL") return Variant::Bool(v != 0);
  return Variant::I4(static_cast<std::int32_t>(v));
}

std::vector<ParamDecl> Params(const tlb::Param* params, int count) {
  std::vector<ParamDecl> out;
  for (int i = 0; i < count; ++i) out.push_back({params[i].type, params[i].name});
  return out;
}

// Lays out the types in a fixed order: the enumerations, the constants module, then three entries
// for each control class. Coclasses refer to their interfaces by position in this list, so the
// order carries meaning.
TypeLibData Build() {
  TypeLibData lib;
  lib.libid = LibraryGuid();
  lib.lcid = tlb::kLibraryLcid;
  const std::string version = tlb::kLibraryVersion;
  // atoi stops at the dot, so "1.2" gives major 1 here and minor 2 below; without a dot the minor
  // number is 0.
  lib.major = static_cast<std::uint16_t>(std::atoi(version.c_str()));
  const auto dot = version.find('.');
  lib.minor = static_cast<std::uint16_t>(dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1));
  lib.name = tlb::kLibraryName;
  lib.help = tlb::kLibraryHelp;
  lib.helpFile = tlb::kLibraryHelpFile;

  for (const auto& e : tlb::kEnumerations) {
    TypeLibData::Type t;
    t.kind = TKIND_ENUM;
    t.name = e.name;
    t.help = e.help;
    for (int i = 0; i < e.count; ++i)
      t.constants.push_back({e.items[i].name, "long", Variant::I4(e.items[i].value), e.items[i].help});
    lib.types.push_back(std::move(t));
  }
  {
    TypeLibData::Type t;
    t.kind = TKIND_MODULE;
    t.name = tlb::kModuleName;
    t.help = tlb::kModuleHelp;
    for (const auto& c : tlb::kConstants) t.constants.push_back({c.name, c.type, ConstantValue(c), c.help});
    lib.types.push_back(std::move(t));
  }
  for (const auto& cc : tlb::kCoclasses) {
    const std::string stem = cc.stem;
    TypeLibData::Type disp;
    disp.kind = TKIND_DISPATCH;
    disp.guid = ClassGuid(cc.classNo, Id::Dispatch);
    disp.name = "_D" + stem;
    disp.help = "Dispatch interface for " + stem + " Control";
    // Only the first `listed` entries of the member table are published to hosts.
    for (int i = 0; i < cc.listed; ++i) {
      const tlb::Member& m = cc.members[i];
      disp.members.push_back(
          {m.name, m.dispid, m.property, m.get, m.put, m.type, Params(m.params, m.paramCount), m.help});
    }
    TypeLibData::Type events;
    events.kind = TKIND_DISPATCH;
    events.guid = ClassGuid(cc.classNo, Id::Events);
    events.name = "_D" + stem + "Events";
    events.help = "Event interface for " + stem + " Control";
    for (int i = 0; i < cc.eventCount; ++i) {
      const tlb::Event& e = cc.events[i];
      // The three false values stand where a member has its property, get and put flags: an event
      // is described as a plain method without a result.
      events.members.push_back({e.name, e.dispid, false, false, false, "void", Params(e.params, e.paramCount), e.help});
    }
    TypeLibData::Type coclass;
    coclass.kind = TKIND_COCLASS;
    coclass.guid = ClassGuid(cc.classNo, Id::Control);
    coclass.name = stem;
    coclass.help = stem + " Control";
    // The position the dispatch interface is about to take. With 5 types already present it
    // becomes 5 and the events 6, and the coclass names them as its default interface and default
    // event source. The three pushes below must therefore keep their order, with nothing added
    // between them.
    const auto first = static_cast<unsigned>(lib.types.size());
    coclass.implTypes = {{first, IMPLTYPEFLAG_FDEFAULT}, {first + 1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    lib.types.push_back(std::move(disp));
    lib.types.push_back(std::move(events));
    lib.types.push_back(std::move(coclass));
  }
  return lib;
}

}  // namespace

ComPtr<ITypeLib> ModuleTypeLib() {
  // Built at the first call and kept; later calls wrap the same constant data in a new type
  // library object.
  static const std::shared_ptr<const TypeLibData> data = std::make_shared<const TypeLibData>(Build());
  return CreateTypeLib(data);
}

// Stub classes report no type information, just as QueryExtra does not answer for their dispatch
// interface.
unsigned Control::TypeInfoCount() const { return ClassOf(classNo_).stub ? 0u : 1u; }

HRESULT Control::LoadTypeInfo(ITypeInfo** out) {
  // As a host would see it: through the registered library, so a module
  // that is not registered cannot describe its controls.
  return LoadRegTypeInfo(LibraryGuid(), tlb::kLibraryVersion, ClassGuid(classNo_, Id::Dispatch), out);
}

}  // namespace lumarix::activex
