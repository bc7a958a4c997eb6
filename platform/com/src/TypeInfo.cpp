/*
 * Presents a TypeLibData description through the ITypeLib and ITypeInfo interfaces, and finds
 * libraries through the registry. A TypeLib shares ownership of the constant data; each TypeInfo
 * refers to one type inside it and holds a reference on its library to keep that data alive. The
 * loading functions at the end build on one another: from a class to its library identifier and
 * version, from there to a path, and from the path to the module's exported entry point.
 */
#include <dlfcn.h>

#include <cctype>
#include <optional>

#include "Com.h"
#include "Settings.h"

namespace lumarix::com {

namespace {

std::string TypeInfoLower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Constants (enumerators, module constants) have no identifier of their
// own in the data: they are numbered from this base in list order.
constexpr DISPID kConstantBase = 0x40000000;

// The by-reference flag is added on top of the base type, so a by-reference long yields VT_I4 |
// VT_BYREF.
ELEMDESC Elem(const std::string& type) {
  ELEMDESC e;
  e.type = type;
  e.vt = VarTypeOfDecl(type);
  if (IsByRefDecl(type)) e.vt = static_cast<std::uint16_t>(e.vt | VT_BYREF);
  return e;
}

// Documentation outputs are optional: a null pointer means the caller does not want that text.
void SetText(Bstr* out, const std::string& text) {
  if (out) *out = FromNarrow(text);
}

// Reference counting shared by both classes. The count starts at 0, so whoever creates an object
// must take the first reference; a Release before that would wrap the unsigned count instead of
// deleting.
template <class Interface>
class Counted : public Interface {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    // The new count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const std::uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  // Answers to IUnknown and to the class's own interface, adding a reference for the caller. For
  // anything else *out becomes null.
  HRESULT Answer(const IID& iid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<std::uint32_t> refs_{0};
};

class TypeLib final : public Counted<ITypeLib> {
 public:
  explicit TypeLib(std::shared_ptr<const TypeLibData> data) : data_(std::move(data)) {}
  HRESULT QueryInterface(const IID& iid, void** out) override { return Answer(iid, IID_ITypeLib, out); }
  const TypeLibData& Data() const { return *data_; }

  unsigned GetTypeInfoCount() override { return static_cast<unsigned>(data_->types.size()); }
  HRESULT GetTypeInfo(unsigned index, ITypeInfo** out) override;
  HRESULT GetTypeInfoType(unsigned index, TypeKind* kind) override {
    if (!kind) return E_POINTER;
    if (index >= data_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = data_->types[index].kind;
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An all-zero GUID is not searched for: types without an identifier would all match it, and
    // the first would be returned by accident.
    for (std::size_t i = 0; i < data_->types.size(); ++i)
      if (data_->types[i].guid == guid && guid != GUID{}) return GetTypeInfo(static_cast<unsigned>(i), out);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR* out) override {
    if (!out) return E_POINTER;
    out->guid = data_->libid;
    out->lcid = data_->lcid;
    out->wMajorVerNum = data_->major;
    out->wMinorVerNum = data_->minor;
    return S_OK;
  }
  HRESULT GetDocumentation(int index, Bstr* name, Bstr* doc, std::uint32_t* helpContext, Bstr* helpFile) override {
    // Index -1 asks about the library itself, and 0 upwards about its types. The signed comparison
    // is needed because -1 as an unsigned number would look out of range.
    if (index < -1 || index >= static_cast<int>(data_->types.size())) return TYPE_E_ELEMENTNOTFOUND;
    const bool lib = index == -1;
    SetText(name, lib ? data_->name : data_->types[static_cast<std::size_t>(index)].name);
    SetText(doc, lib ? data_->help : data_->types[static_cast<std::size_t>(index)].help);
    if (helpContext) *helpContext = 0;
    SetText(helpFile, data_->helpFile);
    return S_OK;
  }

 private:
  std::shared_ptr<const TypeLibData> data_;
};

class TypeInfo final : public Counted<ITypeInfo> {
 public:
  TypeInfo(TypeLib* lib, unsigned index) : lib_(lib), index_(index), type_(lib->Data().types[index]) {
    // One function description per property access and per method.
    for (std::size_t i = 0; i < type_.members.size(); ++i) {
      const auto& m = type_.members[i];
      if (!m.isProperty) {
        funcs_.emplace_back(i, INVOKE_FUNC);
        continue;
      }
      // A readable and writable property takes two entries. A method followed by such a property
      // gives (0, FUNC), (1, PROPERTYGET), (1, PROPERTYPUT), so function indexes run ahead of
      // member indexes: here cFuncs is 3 for two members.
      if (m.get) funcs_.emplace_back(i, INVOKE_PROPERTYGET);
      if (m.put) funcs_.emplace_back(i, INVOKE_PROPERTYPUT);
    }
  }
  HRESULT QueryInterface(const IID& iid, void** out) override { return Answer(iid, IID_ITypeInfo, out); }

  HRESULT GetTypeAttr(TYPEATTR* out) override {
    if (!out) return E_POINTER;
    *out = TYPEATTR{};
    out->guid = type_.guid;
    out->lcid = lib_->Data().lcid;
    out->typekind = type_.kind;
    out->cFuncs = static_cast<unsigned>(funcs_.size());
    out->cVars = static_cast<unsigned>(type_.constants.size());
    out->cImplTypes = static_cast<unsigned>(type_.implTypes.size());
    out->wTypeFlags = type_.flags;
    return S_OK;
  }

  // The index counts entries of funcs_, not members. Both descriptions of one property share its
  // memid and differ in invkind.
  HRESULT GetFuncDesc(unsigned index, FUNCDESC* out) override {
    if (!out) return E_POINTER;
    if (index >= funcs_.size()) return TYPE_E_ELEMENTNOTFOUND;
    const auto& [member, kind] = funcs_[index];
    const auto& m = type_.members[member];
    *out = FUNCDESC{};
    out->memid = m.dispid;
    out->invkind = kind;
    out->wFuncFlags = m.hidden ? FUNCFLAG_FHIDDEN : 0;
    for (const auto& p : m.params) out->params.push_back(Elem(p.type));
    // A put receives the new value as an extra last parameter and returns nothing; a get or a
    // method returns the declared type.
    if (kind == INVOKE_PROPERTYPUT) {
      out->params.push_back(Elem(m.type));
      out->result = Elem("void");
    } else {
      out->result = Elem(m.type);
    }
    return S_OK;
  }

  HRESULT GetVarDesc(unsigned index, VARDESC* out) override {
    if (!out) return E_POINTER;
    if (index >= type_.constants.size()) return TYPE_E_ELEMENTNOTFOUND;
    const auto& c = type_.constants[index];
    *out = VARDESC{};
    // The number depends on list position: the constant at index 2 gets 0x40000002. ConstantOf and
    // GetIDsOfNames rely on the same numbering.
    out->memid = kConstantBase + static_cast<DISPID>(index);
    out->varkind = VAR_CONST;
    out->elemdesc = Elem(c.type);
    out->value = c.value;
    return S_OK;
  }

  // Fills in the member's name first and then its parameters in order, stopping at maxNames.
  // *count says how many were stored, so with maxNames 2 a method with three parameters reports 2.
  HRESULT GetNames(DISPID id, Bstr* names, unsigned maxNames, unsigned* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    if (const auto* m = MemberOf(id)) {
      if (maxNames > 0) names[(*count)++] = FromNarrow(m->name);
      for (const auto& p : m->params)
        if (*count < maxNames) names[(*count)++] = FromNarrow(p.name);
      return S_OK;
    }
    if (const auto* c = ConstantOf(id)) {
      if (maxNames > 0) names[(*count)++] = FromNarrow(c->name);
      return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  // names[0] is the member, the rest are its parameters, whose identifiers are their positions.
  // For a method Move(x, y), the names "move" and "Y" give its dispid and 1. Case is ignored
  // throughout.
  HRESULT GetIDsOfNames(const Bstr* names, unsigned count, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Set beforehand so that after a partial failure the caller can see which names were not
    // found.
    for (unsigned i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const std::string first = TypeInfoLower(ToNarrow(names[0]));
    // Members are searched before constants, so a member hides a constant with the same name.
    for (const auto& m : type_.members) {
      if (TypeInfoLower(m.name) != first) continue;
      ids[0] = m.dispid;
      bool all = true;
      for (unsigned i = 1; i < count; ++i) {
        const std::string n = TypeInfoLower(ToNarrow(names[i]));
        for (std::size_t k = 0; k < m.params.size(); ++k)
          if (TypeInfoLower(m.params[k].name) == n) ids[i] = static_cast<DISPID>(k);
        all = all && ids[i] != DISPID_UNKNOWN;
      }
      return all ? S_OK : DISP_E_UNKNOWNNAME;
    }
    for (std::size_t k = 0; k < type_.constants.size(); ++k) {
      if (TypeInfoLower(type_.constants[k].name) != first) continue;
      ids[0] = kConstantBase + static_cast<DISPID>(k);
      // Constants take no parameters, so any further name is unknown.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT GetDocumentation(DISPID id, Bstr* name, Bstr* doc, std::uint32_t* helpContext, Bstr* helpFile) override {
    // These two outputs are filled before the lookup, so they are set even when the identifier
    // turns out to be unknown.
    if (helpContext) *helpContext = 0;
    SetText(helpFile, lib_->Data().helpFile);
    if (id == MEMBERID_NIL) {
      SetText(name, type_.name);
      SetText(doc, type_.help);
      return S_OK;
    }
    if (const auto* m = MemberOf(id)) {
      SetText(name, m->name);
      SetText(doc, m->help);
      return S_OK;
    }
    if (const auto* c = ConstantOf(id)) {
      SetText(name, c->name);
      SetText(doc, c->help);
      return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetImplTypeFlags(unsigned index, int* flags) override {
    if (!flags) return E_POINTER;
    if (index >= type_.implTypes.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = type_.implTypes[index].second;
    return S_OK;
  }

  HRESULT GetImplTypeInfo(unsigned index, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index >= type_.implTypes.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The pair's first part is an index into the same library, the second the flags returned by
    // GetImplTypeFlags. The library checks the index again.
    return lib_->GetTypeInfo(type_.implTypes[index].first, out);
  }

  // Either output may be null. The library pointer comes with its own reference, which the caller
  // must release.
  HRESULT GetContainingTypeLib(ITypeLib** lib, unsigned* index) override {
    if (index) *index = index_;
    if (lib) {
      *lib = lib_.get();
      lib_->AddRef();
    }
    return S_OK;
  }

 private:
  const TypeLibData::Member* MemberOf(DISPID id) const {
    for (const auto& m : type_.members)
      if (m.dispid == id) return &m;
    return nullptr;
  }
  const TypeLibData::Constant* ConstantOf(DISPID id) const {
    const auto k = static_cast<std::size_t>(static_cast<std::uint32_t>(id - kConstantBase));
    return id >= kConstantBase && k < type_.constants.size() ? &type_.constants[k] : nullptr;
  }

  // This reference keeps type_ valid: type_ points into the library's data, which could otherwise
  // be freed while a caller still holds the type description.
  ComPtr<TypeLib> lib_;
  unsigned index_;
  const TypeLibData::Type& type_;
  // Pairs of member index and kind of access, fixed at construction; their position is the index
  // that GetFuncDesc takes.
  std::vector<std::pair<std::size_t, InvokeKind>> funcs_;
};

// Defined out here because TypeInfo must be complete before it can be created. Each call makes a
// new object, so asking twice for one index gives two different pointers.
HRESULT TypeLib::GetTypeInfo(unsigned index, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index >= data_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
  *out = new TypeInfo(this, index);
  (*out)->AddRef();
  return S_OK;
}

// Reads a key's default value; a missing key and a value that is not a string look the same to the
// caller.
std::optional<std::string> SzValue(const std::string& key) {
  auto v = settings::QueryValue(settings::Hive::ClassesRoot, key, "");
  if (!v || v->type != settings::Value::Type::Sz) return std::nullopt;
  return v->text;
}
}  // namespace

ComPtr<ITypeLib> CreateTypeLib(std::shared_ptr<const TypeLibData> data) {
  if (!data) return nullptr;
  return ComPtr<ITypeLib>(new TypeLib(std::move(data)));
}

HRESULT LoadTypeLib(const std::string& path, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Modules stay loaded for the life of the process, as a host keeps them.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return TYPE_E_CANTLOADLIBRARY;
  auto entry = reinterpret_cast<GetTypeLibFn>(::dlsym(module, "DllGetTypeLib"));
  if (!entry) return TYPE_E_CANTLOADLIBRARY;
  const HRESULT hr = entry(out);
  if (Failed(hr)) return hr;
  // An entry point that reports success without delivering a library is treated as a failed load,
  // so S_OK from here means *out is set.
  return *out ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

// The version is used as text and must be spelled as it was registered: "1.0" looks under
// \1.0\0\linux64, the key RegisterTypeLib writes the path to.
HRESULT LoadRegTypeLib(const GUID& libid, const std::string& version, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto path = SzValue("TypeLib\\" + GuidToString(libid) + "\\" + version + "\\0\\linux64");
  if (!path) return TYPE_E_LIBNOTREGISTERED;
  return LoadTypeLib(*path, out);
}

HRESULT LoadRegTypeInfo(const GUID& libid, const std::string& version, const GUID& guid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ITypeLib* lib = nullptr;
  if (HRESULT hr = LoadRegTypeLib(libid, version, &lib); Failed(hr)) return hr;
  const HRESULT hr = lib->GetTypeInfoOfGuid(guid, out);
  // The library can be let go at once, since a type description that was found holds its own
  // reference to it.
  lib->Release();
  return hr;
}

HRESULT LoadTypeLibOfClass(const CLSID& clsid, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::string key = "CLSID\\" + GuidToString(clsid);
  const auto lib = SzValue(key + "\\TypeLib");
  const auto version = SzValue(key + "\\Version");
  // A missing TypeLib value and one that is not a valid GUID both end as a library that is not
  // registered, and so does a class without a Version key.
  const auto libid = lib ? GuidFromString(*lib) : std::nullopt;
  if (!libid || !version) return TYPE_E_LIBNOTREGISTERED;
  return LoadRegTypeLib(*libid, *version, out);
}

}  // namespace lumarix::com
