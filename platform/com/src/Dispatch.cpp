/*
 * Turns late-bound calls by name or number into calls of C++ functions kept in a table, and packs
 * such calls for callers and event sources. An object's map is filled by the declaring methods,
 * and the first lookup afterwards builds the indexes by identifier and by lower-cased name. A call
 * then finds its member, converts the arguments to the declared types, runs the function, writes
 * by-reference arguments back and converts the result. Arguments travel last first: InvokeById and
 * Fire reverse them, and DispatchMap::Invoke undoes it.
 */
#include <algorithm>
#include <cctype>

#include "Com.h"

namespace lumarix::com {

namespace {
std::atomic<long> g_live{0};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 may have.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Strips one star, and only from a by-reference declaration: "long*" gives "long" and
// "IDispatch**" gives "IDispatch*", while "IDispatch*" stays whole.
std::string Base(const std::string& type) { return IsByRefDecl(type) ? type.substr(0, type.size() - 1) : type; }

void Fill(EXCEPINFO* e, const ComError& err) {
  if (!e) return;
  *e = EXCEPINFO{};
  e->scode = err.scode();
  e->bstrDescription = FromNarrow(err.what());
}
}  // namespace

bool IsByRefDecl(const std::string& type) {
  // An interface pointer is itself the value, so its star doesn't count as by-reference;
  // "IDispatch**" does, since it matches none of the three exceptions.
  return !type.empty() && type.back() == '*' && type != "IDispatch*" && type != "IFontDisp*" && type != "IUnknown*";
}

// ---------------------------------------------------------------- objects
ObjectBase::ObjectBase() { ++g_live; }
ObjectBase::~ObjectBase() { --g_live; }
long LiveObjects() { return g_live; }

std::uint32_t ObjectBase::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  const std::uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT ObjectBase::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Both identifiers yield the same pointer, so a caller can compare two IUnknown results to tell
  // whether they are one object. Whatever QueryExtra returns goes out as is through void*, so it
  // must already be cast to the interface asked for.
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else if (void* p = QueryExtra(iid)) {
    *out = p;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// ---------------------------------------------------------------- maps
std::uint16_t VarTypeOfDecl(const std::string& typeRaw) {
  const std::string t = Base(typeRaw);
  if (t == "short") return VT_I2;
  if (t == "long" || t == "OLE_HANDLE" || t == "OLE_COLOR" || t == "OLE_XPOS_PIXELS" || t == "OLE_YPOS_PIXELS" ||
      t == "int")
    return VT_I4;
  if (t == "float") return VT_R4;
  if (t == "double") return VT_R8;
  if (t == "BSTR") return VT_BSTR;
  if (t == "VARIANT_BOOL" || t == "BOOL") return VT_BOOL;
  if (t == "CY" || t == "CURRENCY") return VT_CY;
  if (t == "IDispatch*" || t == "IFontDisp*") return VT_DISPATCH;
  if (t == "IUnknown*") return VT_UNKNOWN;
  if (t == "unsigned char") return VT_UI1;
  if (t == "void") return VT_EMPTY;
  // A prefix match, so any declaration beginning with "enum" is a 32-bit integer. A type name not
  // recognised here ends up as VT_VARIANT, and Invoke then returns such a member's result
  // unconverted.
  if (t.rfind("enum", 0) == 0) return VT_I4;
  return VT_VARIANT;
}

// Keeps paramTypes parallel to params, which Invoke relies on when it indexes both by argument
// number. Run it again whenever a member's type or params change.
void DispatchMap::ResolveTypes(MemberDecl& m) {
  m.vt = VarTypeOfDecl(m.type);
  m.paramTypes.clear();
  for (const auto& p : m.params) m.paramTypes.push_back({VarTypeOfDecl(p.type), IsByRefDecl(p.type)});
}

DispatchMap& DispatchMap::Prop(std::string name, DISPID id, std::string type, Getter get, Setter put) {
  MemberDecl m;
  m.name = std::move(name);
  m.dispid = id;
  m.isProperty = true;
  m.type = std::move(type);
  m.get = std::move(get);
  m.put = std::move(put);
  ResolveTypes(m);
  members_.push_back(std::move(m));
  stale_ = true;
  return *this;
}

DispatchMap& DispatchMap::IndexedProp(std::string name, DISPID id, std::string type, std::vector<ParamDecl> index,
                                      Getter get, Setter put) {
  // Prop resolves the types while the member still has no parameters, hence the second
  // ResolveTypes once the index parameters are in place.
  Prop(std::move(name), id, std::move(type), std::move(get), std::move(put));
  members_.back().params = std::move(index);
  ResolveTypes(members_.back());
  return *this;
}

DispatchMap& DispatchMap::Fn(std::string name, DISPID id, std::string result, std::vector<ParamDecl> params,
                             Method call) {
  MemberDecl m;
  m.name = std::move(name);
  m.dispid = id;
  m.type = std::move(result);
  m.params = std::move(params);
  m.call = std::move(call);
  ResolveTypes(m);
  members_.push_back(std::move(m));
  stale_ = true;
  return *this;
}

DispatchMap& DispatchMap::Alias(DISPID id, std::string name) {
  // Reaches only members already declared, so the alias must follow them; an identifier not in the
  // map adds nothing.
  for (auto& m : members_)
    if (m.dispid == id) m.aliases.push_back(name);
  stale_ = true;
  return *this;
}

// Positions are stored rather than pointers, so they stay right when members_ reallocates. emplace
// keeps an existing key, and aliases go in after all the real names, so an alias can't take a name
// away from a member.
void DispatchMap::Index() const {
  if (!stale_) return;
  byId_.clear();
  byName_.clear();
  for (std::size_t i = 0; i < members_.size(); ++i) {
    byId_.emplace(members_[i].dispid, i);  // the first member of an identifier wins
    byName_.emplace(Lower(members_[i].name), i);
  }
  for (std::size_t i = 0; i < members_.size(); ++i)
    for (const auto& a : members_[i].aliases) byName_.emplace(Lower(a), i);
  stale_ = false;
}

// The pointer leads into members_, so declaring another member may invalidate it.
const MemberDecl* DispatchMap::Find(DISPID id) const {
  Index();
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &members_[it->second];
}

const MemberDecl* DispatchMap::FindByName(const std::string& name) const {
  Index();
  auto it = byName_.find(Lower(name));
  return it == byName_.end() ? nullptr : &members_[it->second];
}

HRESULT DispatchMap::GetIDsOfNames(const Bstr* names, unsigned count, DISPID* ids) const {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (unsigned i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const MemberDecl* m = FindByName(ToNarrow(names[0]));
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->dispid;
  // Only the member name is resolved, not parameter names. With more than one name the call
  // reports failure, though ids[0] already holds the member's identifier and the rest stay
  // DISPID_UNKNOWN.
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchMap::Invoke(DISPID id, std::uint16_t flags, DISPPARAMS* params, Variant* result, EXCEPINFO* excep,
                            unsigned* argErr) const {
  const MemberDecl* m = Find(id);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none;
  if (!params) params = &none;
  if (params->cArgs && !params->rgvarg) return E_POINTER;

  // A put flag wins over any others set with it. Otherwise the method and get flags are
  // interchangeable, and the member's own kind decides whether it is read or called.
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put && !m->isProperty) return DISP_E_MEMBERNOTFOUND;
  if (!put && !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  // The new value has to be the single named argument; it then sits in rgvarg[0], where the put
  // below reads it.
  if (put &&
      (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
    return DISP_E_PARAMNOTOPTIONAL;
  if (!put && params->cNamedArgs != 0) return DISP_E_PARAMNOTFOUND;

  // Positional arguments: everything but a put's value, last first.
  const unsigned valueSlots = put ? 1u : 0u;
  if (params->cArgs < valueSlots) return DISP_E_BADPARAMCOUNT;
  const unsigned n = params->cArgs - valueSlots;
  // The count must match exactly; there are no optional parameters. An indexed put with one index
  // has cArgs 2, of which 1 is the value, leaving n = 1.
  if (n != m->params.size()) return DISP_E_BADPARAMCOUNT;

  Args args;
  args.values_.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    // With three arguments, argument 0 is in slot 2 and argument 2 in slot 0. In a put with one
    // index, the index is in slot 1, after the value.
    const unsigned slot = params->cArgs - 1 - i;  // argument i sits here
    const Variant& raw = params->rgvarg[slot];
    const std::uint16_t vt = m->paramTypes[i].vt;
    // Only a by-reference argument is read through a copy.
    Variant held;
    const Variant& in = (raw.vt & VT_BYREF) ? (held = Deref(raw)) : raw;
    // An object parameter takes an object or nothing; other types are refused before any
    // conversion is tried. The error position reported is the slot in rgvarg, not the parameter
    // number.
    if (vt == VT_DISPATCH && !(in.vt == VT_DISPATCH || in.vt == VT_EMPTY)) {
      if (argErr) *argErr = slot;
      return DISP_E_TYPEMISMATCH;
    }
    if (HRESULT hr = ChangeType(args.values_[i], in, vt); Failed(hr)) {
      if (argErr) *argErr = slot;
      return hr;
    }
  }

  try {
    Variant out;
    if (put) {
      if (!m->put) ThrowError(CTL_E_SETNOTSUPPORTED, "Set not supported (read-only property)");
      Variant value;
      const std::uint16_t vt = m->vt;
      Variant held;
      const Variant& raw = params->rgvarg[0];
      const Variant& in = (raw.vt & VT_BYREF) ? (held = Deref(raw)) : raw;
      if (vt == VT_DISPATCH && !(in.vt == VT_DISPATCH || in.vt == VT_EMPTY)) {
        if (argErr) *argErr = 0;
        return DISP_E_TYPEMISMATCH;
      }
      if (HRESULT hr = ChangeType(value, in, vt); Failed(hr)) {
        if (argErr) *argErr = 0;
        return hr;
      }
      m->put(args, value);
    } else if (m->isProperty) {
      if (!m->get) ThrowError(CTL_E_GETNOTSUPPORTED, "Get not supported (write-only property)");
      out = m->get(args);
    } else {
      out = m->call(args);
    }
    // By-reference parameters go back to the caller.
    for (unsigned i = 0; i < n; ++i) {
      // Needs both a by-reference declaration and a by-reference argument: a plain value gives
      // nowhere to store. Since this follows the call, a member that throws leaves the caller's
      // variables as they were.
      if (!m->paramTypes[i].byRef) continue;
      const Variant& raw = params->rgvarg[params->cArgs - 1 - i];
      if (raw.vt & VT_BYREF) StoreByRef(raw, args.values_[i]);
    }
    if (result) {
      // A put or a void member yields an empty result. If the conversion fails, the raw value is
      // returned and the call still succeeds, as the member has already run.
      const std::uint16_t vt = m->vt;
      if (put || vt == VT_EMPTY) {
        *result = Variant();
      } else if (vt == VT_VARIANT || out.vt == vt) {
        *result = std::move(out);  // already of the declared type
      } else if (HRESULT hr = ChangeType(*result, out, vt); Failed(hr)) {
        *result = out;
      }
    }
    return S_OK;
  } catch (const ComError& e) {
    Fill(excep, e);
    return DISP_E_EXCEPTION;
  }
}

// ---------------------------------------------------------------- objects with maps
HRESULT DispatchObject::GetTypeInfoCount(unsigned* count) {
  if (!count) return E_POINTER;
  *count = TypeInfoCount();
  return S_OK;
}
HRESULT DispatchObject::GetTypeInfo(unsigned index, std::uint32_t, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index >= TypeInfoCount()) return DISP_E_BADINDEX;
  return LoadTypeInfo(out);
}
HRESULT DispatchObject::GetIDsOfNames(const IID&, const Bstr* names, unsigned count, std::uint32_t, DISPID* ids) {
  return Map().GetIDsOfNames(names, count, ids);
}
HRESULT DispatchObject::Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t flags, DISPPARAMS* params,
                               Variant* result, EXCEPINFO* excep, unsigned* argErr) {
  ComPtr<IDispatch> keep(this);  // a member may drop the caller's last reference
  return Map().Invoke(id, flags, params, result, excep, argErr);
}

DispatchObject* FromIDispatch(IDispatch* d, const void* moduleTag) {
  // Null, or an object not built on DispatchObject, fails the cast and gives null. The tag is
  // compared by address. No reference is added for the caller.
  auto* o = dynamic_cast<DispatchObject*>(d);
  return o && o->ModuleTag() == moduleTag ? o : nullptr;
}

// ---------------------------------------------------------------- callers
HRESULT GetIdOfName(IDispatch* d, const std::string& name, DISPID* id) {
  if (!d) return E_POINTER;
  const Bstr n = FromNarrow(name);
  return d->GetIDsOfNames(IID{}, &n, 1, 0x409, id);
}

CallResult InvokeById(IDispatch* d, DISPID id, std::uint16_t flags, std::vector<Variant> args) {
  CallResult r;
  if (!d) {
    r.hr = E_POINTER;
    return r;
  }
  // Callers pass arguments in natural order, with a put's value last. Reversing {index, value}
  // gives {value, index}, which puts the value in slot 0. An argErr coming back counts in this
  // reversed order.
  std::reverse(args.begin(), args.end());
  // Must outlive the Invoke call, since the parameters only point to it.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p;
  p.rgvarg = args.data();
  p.cArgs = static_cast<unsigned>(args.size());
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    p.rgdispidNamedArgs = &named;
    p.cNamedArgs = 1;
  }
  r.hr = d->Invoke(id, IID{}, 0x409, flags, &p, &r.value, &r.excep, &r.argErr);
  return r;
}

CallResult InvokeByName(IDispatch* d, const std::string& name, std::uint16_t flags, std::vector<Variant> args) {
  DISPID id = DISPID_UNKNOWN;
  if (HRESULT hr = GetIdOfName(d, name, &id); Failed(hr)) {
    CallResult r;
    r.hr = hr;
    return r;
  }
  return InvokeById(d, id, flags, std::move(args));
}

// ---------------------------------------------------------------- events
std::uint32_t EventSource::Advise(IDispatch* sink) {
  if (!sink) return 0;
  // Each registration gets its own cookie, so a sink advised twice is called twice and has to be
  // unadvised once per cookie.
  const std::uint32_t cookie = next_++;
  sinks_.emplace_back(cookie, ComPtr<IDispatch>(sink));
  return cookie;
}

HRESULT EventSource::Unadvise(std::uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  sinks_.erase(it);
  return S_OK;
}

void EventSource::Fire(DISPID id, std::vector<Variant> args) {
  auto sinks = sinks_;  // a sink may unadvise while being called
  // Reversed once, outside the loop: the sinks share one argument array, so a value written
  // through a by-reference argument is seen by the sinks after it.
  std::reverse(args.begin(), args.end());
  for (auto& [cookie, sink] : sinks) {
    DISPPARAMS p;
    p.rgvarg = args.data();
    p.cArgs = static_cast<unsigned>(args.size());
    Variant result;
    // The returned code is ignored, so a sink that reports failure doesn't keep the event from the
    // others. Because the loop runs over the copy, a sink removed during the event is still
    // called, and one added waits for the next.
    sink->Invoke(id, IID{}, 0x409, DISPATCH_METHOD, &p, &result, nullptr, nullptr);
  }
}

}  // namespace lumarix::com
