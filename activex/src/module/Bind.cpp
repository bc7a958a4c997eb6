/*
 * Turns a member name and a function into a dispatch-map entry whose identifier, type and
 * parameters come from the type-library tables. Fn and Prop both look the name up under the
 * control's stem, register it, then add the library's own spelling as an alias.
 */
#include "module/Bind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TypeLibData.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// Compares against mapName and searches only each class's first `listed` members. There is no
// failure result to handle: a missing name ends the process.
const tlb::Member& Declared(const char* stem, const char* name) {
  for (const auto& c : tlb::kCoclasses) {
    if (std::strcmp(c.stem, stem) != 0) continue;
    for (int i = 0; i < c.listed; ++i)
      if (std::strcmp(c.members[i].mapName, name) == 0) return c.members[i];
  }
  std::fprintf(stderr, "LUMARIX: %s.%s is not in the type library\n", stem, name);
  std::abort();
}

std::vector<ParamDecl> ParamsOf(const tlb::Member& m) {
  std::vector<ParamDecl> out;
  for (int k = 0; k < m.paramCount; ++k) out.push_back({m.params[k].type, m.params[k].name});
  return out;
}

void AliasIfRenamed(DispatchMap& map, const tlb::Member& m) {
  if (std::strcmp(m.name, m.mapName) != 0) map.Alias(m.dispid, m.name);
}
}  // namespace

Binder& Binder::Fn(const char* name, Method call) {
  const tlb::Member& m = Declared(stem_, name);
  map_.Fn(m.mapName, m.dispid, m.type, ParamsOf(m), std::move(call));
  AliasIfRenamed(map_, m);
  return *this;
}

Binder& Binder::Prop(const char* name, Getter get, Setter put) {
  const tlb::Member& m = Declared(stem_, name);
  // Declared parameters make the property indexed, as with a sample number.
  if (m.paramCount) map_.IndexedProp(m.mapName, m.dispid, m.type, ParamsOf(m), std::move(get), std::move(put));
  else map_.Prop(m.mapName, m.dispid, m.type, std::move(get), std::move(put));
  AliasIfRenamed(map_, m);
  // Recorded scripts pass controls by `.Object`.
  if (std::strcmp(m.mapName, "Obj") == 0) map_.Alias(m.dispid, "Object");
  return *this;
}

}  // namespace lumarix::activex
