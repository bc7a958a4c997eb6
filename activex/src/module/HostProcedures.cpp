/*
 * Keeps procedures supplied by the host behind numeric handles and hands the one in use to the
 * library's callbacks. Registering wraps a procedure in a HostProcedure owned by a map, and
 * resolving turns the handle back into that pointer. A ProcedureScope then puts the pointer in
 * g_slots for one call, which also blocks its release meanwhile.
 */
#include "module/HostProcedures.h"

#include <map>
#include <memory>

#include "Orva.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// Only the address matters: ResolveProcedure checks it before casting a target, so Callable
// handles of other owners are refused.
const int kProcedureOwner = 0;
std::map<std::uint32_t, std::unique_ptr<HostProcedure>>& Procedures() {
  static std::map<std::uint32_t, std::unique_ptr<HostProcedure>> all;
  return all;
}
// Indexed by ProcedureKind, whose values start at 1.
const HostProcedure* g_slots[4] = {};

std::uint32_t Register(std::unique_ptr<HostProcedure> p) {
  const std::uint32_t h = RegisterHandle(HandleTag::Callable, {p.get(), 0, &kProcedureOwner});
  // Moving the unique_ptr leaves the object where it is, so the pointer registered above stays
  // valid.
  if (h) Procedures()[h] = std::move(p);
  return h;
}
}  // namespace

std::uint32_t RegisterHostProcedure(PixelProcedure procedure) {
  if (!procedure) return 0;
  return Register(std::make_unique<HostProcedure>(HostProcedure{ProcedureKind::Pixel, std::move(procedure), {}, {}}));
}
std::uint32_t RegisterHostProcedure(QuantizedColorProcedure procedure) {
  if (!procedure) return 0;
  return Register(
      std::make_unique<HostProcedure>(HostProcedure{ProcedureKind::QuantizedColor, {}, std::move(procedure), {}}));
}
std::uint32_t RegisterHostProcedure(ColorProcedure procedure) {
  if (!procedure) return 0;
  return Register(std::make_unique<HostProcedure>(HostProcedure{ProcedureKind::Color, {}, {}, std::move(procedure)}));
}

bool ReleaseHostProcedure(std::uint32_t handle) {
  auto it = Procedures().find(handle);
  if (it == Procedures().end()) return false;
  for (auto& s : g_slots)
    if (s == it->second.get()) return false;  // in use by a running call
  ReleaseHandle(handle, HandleTag::Callable);
  Procedures().erase(it);
  return true;
}

const HostProcedure* ResolveProcedure(std::int32_t handle, ProcedureKind kind) {
  const auto e = ResolveHandle(static_cast<std::uint32_t>(handle), HandleTag::Callable);
  const auto* p = e && e->owner == &kProcedureOwner ? static_cast<const HostProcedure*>(e->target) : nullptr;
  if (!p || p->kind != kind) {
    YSetError(1011);
    return nullptr;
  }
  return p;
}

// Reads through `p`, so a null from ResolveProcedure must be turned away before this.
ProcedureScope::ProcedureScope(const HostProcedure* p) : kind_(p->kind), previous_(g_slots[static_cast<int>(p->kind)]) {
  g_slots[static_cast<int>(kind_)] = p;
}
ProcedureScope::~ProcedureScope() { g_slots[static_cast<int>(kind_)] = previous_; }
const HostProcedure* ProcedureScope::Current(ProcedureKind kind) { return g_slots[static_cast<int>(kind)]; }

}  // namespace lumarix::activex
