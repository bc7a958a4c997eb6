// The dispatch layer: strings of 16-bit characters, variants with Visual
// Basic's coercions, the IUnknown/IDispatch shapes as C++ classes, dispatch
// maps declared in code, errors raised as exceptions and reported through
// EXCEPINFO at the Invoke boundary, event sinks, class factories,
// registration in the settings store, creation by class id or ProgID, and
// typed 32-bit handles for every address a script may see, and type
// information (type libraries and their descriptions) for hosts.
//
// This is not binary COM: the interfaces keep the operations, identifiers
// and error codes a host relies on, not the Windows layout.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumarix::com {

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using DISPID = std::int32_t;

constexpr HRESULT Hr(std::uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Hr(0x80004001);
constexpr HRESULT E_NOINTERFACE = Hr(0x80004002);
constexpr HRESULT E_POINTER = Hr(0x80004003);
constexpr HRESULT E_FAIL = Hr(0x80004005);
constexpr HRESULT E_INVALIDARG = Hr(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = Hr(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = Hr(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = Hr(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = Hr(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = Hr(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = Hr(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = Hr(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = Hr(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = Hr(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = Hr(0x8002000F);
constexpr HRESULT CLASS_E_NOAGGREGATION = Hr(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Hr(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = Hr(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = Hr(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = Hr(0x800401F8);
constexpr HRESULT SELFREG_E_TYPELIB = Hr(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = Hr(0x80040201);
constexpr HRESULT CONNECT_E_NOCONNECTION = Hr(0x80040200);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = Hr(0x8002802B);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = Hr(0x8002801D);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = Hr(0x80029C4A);
// Control errors a Visual Basic host knows by number (0x800A0000 | n).
constexpr HRESULT CTL_E_TYPEMISMATCH = Hr(0x800A0005);
constexpr HRESULT CTL_E_SETNOTSUPPORTED = Hr(0x800A017F);  // 383
constexpr HRESULT CTL_E_GETNOTSUPPORTED = Hr(0x800A018A);  // 394
inline bool Failed(HRESULT hr) { return hr < 0; }

constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID MEMBERID_NIL = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_ABOUTBOX = -552;
constexpr DISPID DISPID_REFRESH = -550;
constexpr DISPID DISPID_HWND = -515;
constexpr DISPID DISPID_FONT = -512;

// ---------------------------------------------------------------- GUIDs
struct GUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::uint8_t data4[8] = {};
  bool operator==(const GUID&) const = default;
  auto operator<=>(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GuidToString(const GUID& g);
// Accepts the form above with or without braces, any case.
std::optional<GUID> GuidFromString(const std::string& text);
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;

// ---------------------------------------------------------------- strings
// BSTR: 16-bit characters with their length. Narrow texts cross in CP1252.
using Bstr = std::u16string;
Bstr FromNarrow(const std::string& text);
std::string ToNarrow(const Bstr& text);  // characters outside CP1252 become '?'

// ---------------------------------------------------------------- interfaces
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

struct Variant;

struct DISPPARAMS {
  Variant* rgvarg = nullptr;  // arguments, last first
  DISPID* rgdispidNamedArgs = nullptr;
  unsigned cArgs = 0;
  unsigned cNamedArgs = 0;
};

struct EXCEPINFO {
  std::uint16_t wCode = 0;
  Bstr bstrSource;
  Bstr bstrDescription;
  Bstr bstrHelpFile;
  std::uint32_t dwHelpContext = 0;
  SCODE scode = 0;
};

class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;
  virtual HRESULT GetTypeInfo(unsigned index, std::uint32_t lcid, ITypeInfo** out) = 0;
  // Names compare without case; one id per name (the first is the member,
  // the others its named parameters, which this layer does not bind).
  virtual HRESULT GetIDsOfNames(const IID& iid, const Bstr* names, unsigned count, std::uint32_t lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID& iid, std::uint32_t lcid, std::uint16_t flags, DISPPARAMS* params,
                         Variant* result, EXCEPINFO* excep, unsigned* argErr) = 0;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};

// An owning reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* detach() { return std::exchange(p_, nullptr); }
  // Takes over a reference the callee added.
  static ComPtr Adopt(T* p) { return ComPtr(p, false); }
  bool operator==(const ComPtr& o) const { return p_ == o.p_; }

 private:
  T* p_ = nullptr;
};

// ---------------------------------------------------------------- variants
enum VarType : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_BYREF = 0x4000,
};
constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

struct Variant {
  std::uint16_t vt = VT_EMPTY;
  union {
    std::int16_t iVal;
    std::int32_t lVal;
    float fltVal;
    double dblVal;
    std::int64_t cyVal;  // currency: value x 10000
    std::int16_t boolVal;
    SCODE scode;
    std::uint8_t bVal;
    void* byref;  // VT_BYREF | t: the address of a value of type t (Variant* for VT_VARIANT, Bstr* for VT_BSTR)
  };
  Bstr bstrVal;
  ComPtr<IDispatch> pdispVal;  // VT_DISPATCH
  ComPtr<IUnknown> punkVal;    // VT_UNKNOWN

  Variant() : cyVal(0) {}
  static Variant I2(std::int16_t v);
  static Variant I4(std::int32_t v);
  static Variant R4(float v);
  static Variant R8(double v);
  static Variant Cy(std::int64_t scaled);
  static Variant Bool(bool v);
  static Variant UI1(std::uint8_t v);
  static Variant Error(SCODE v);
  static Variant Str(const std::string& narrow);
  static Variant Str16(Bstr v);
  static Variant Dispatch(IDispatch* d);  // adds a reference
  static Variant Ref(Variant* target);    // VT_BYREF | VT_VARIANT
  template <class T>
  static Variant RefTo(std::uint16_t type, T* target) {
    Variant v;
    v.vt = static_cast<std::uint16_t>(VT_BYREF | type);
    v.byref = target;
    return v;
  }
};

// The value a by-reference variant points at, as a plain variant.
Variant Deref(const Variant& v);
// Visual Basic's conversions: numbers round half to even, overflow and
// unparsable text fail (DISP_E_OVERFLOW, DISP_E_TYPEMISMATCH); TRUE is -1.
// By-reference sources are read through.
HRESULT ChangeType(Variant& out, const Variant& in, std::uint16_t vt);
// Stores `value` (of the target's own type after conversion) where a
// by-reference variant points.
HRESULT StoreByRef(const Variant& ref, const Variant& value);
// Shorthands that throw ComError(DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW).
std::int16_t ToI2(const Variant& v);
std::int32_t ToI4(const Variant& v);
float ToR4(const Variant& v);
double ToR8(const Variant& v);
bool ToBool(const Variant& v);
std::string ToText(const Variant& v);  // narrow (CP1252)

// ---------------------------------------------------------------- errors
// Raised by a member; Invoke turns it into DISP_E_EXCEPTION with the scode
// and text in EXCEPINFO.
class ComError : public std::runtime_error {
 public:
  ComError(HRESULT scode, std::string text) : std::runtime_error(text), scode_(scode) {}
  HRESULT scode() const { return scode_; }

 private:
  HRESULT scode_;
};
[[noreturn]] void ThrowError(HRESULT scode, const std::string& text);

// ---------------------------------------------------------------- objects
// Reference counting and QueryInterface for the classes of this layer.
class ObjectBase : public IDispatch {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  std::uint32_t RefCount() const { return refs_; }

 protected:
  ObjectBase();
  ~ObjectBase() override;
  // Extra interfaces a class answers (besides IUnknown and IDispatch).
  virtual void* QueryExtra(const IID& iid) { return nullptr; }

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// Live objects of this layer in the process (DllCanUnloadNow's count).
long LiveObjects();

// ---------------------------------------------------------------- dispatch maps
// How a member is declared: its name, identifier, kind, the type of its
// value or result and its parameters, as a type library would list them.
// Types are written as in the library ("short", "long", "float", "BSTR",
// "VARIANT_BOOL", "BOOL", "OLE_COLOR", "OLE_HANDLE", "CY", "IDispatch*",
// "IFontDisp*", an enumeration's name, "void"; "short*" for a by-reference
// parameter).
struct ParamDecl {
  std::string type;
  std::string name;
};

// The arguments of one call, in declaration order, converted to the
// declared types; by-reference parameters are written back after the call.
class Args {
 public:
  std::size_t size() const { return values_.size(); }
  const Variant& operator[](std::size_t i) const { return values_[i]; }
  Variant& Out(std::size_t i) { return values_[i]; }
  std::int16_t I2(std::size_t i) const { return ToI2(values_[i]); }
  std::int32_t I4(std::size_t i) const { return ToI4(values_[i]); }
  float R4(std::size_t i) const { return ToR4(values_[i]); }
  bool Bool(std::size_t i) const { return ToBool(values_[i]); }
  std::string Text(std::size_t i) const { return ToText(values_[i]); }
  IDispatch* Disp(std::size_t i) const { return values_[i].pdispVal.get(); }

 private:
  friend class DispatchMap;
  std::vector<Variant> values_;
};

using Getter = std::function<Variant(Args&)>;
using Setter = std::function<void(Args&, const Variant&)>;
using Method = std::function<Variant(Args&)>;

struct MemberDecl {
  std::string name;
  DISPID dispid = 0;
  bool isProperty = false;
  std::string type;               // property value or method result
  std::vector<ParamDecl> params;  // method parameters or property indices
  Getter get;                     // property: null means write-only
  Setter put;                     // property: null means read-only
  Method call;                    // method
  std::vector<std::string> aliases;
  // The variant types the declaration gives, worked out once when the map
  // is built: the value or result's, and each parameter's with whether it
  // is passed by reference.
  std::uint16_t vt = 0;
  struct ParamType {
    std::uint16_t vt;
    bool byRef;
  };
  std::vector<ParamType> paramTypes;
};

// Converts a declared type name to the variant type its values travel as;
// enumerations travel as VT_I4, unknown names as VT_VARIANT.
std::uint16_t VarTypeOfDecl(const std::string& type);
// "T*" declares a by-reference parameter, except for the interface types.
bool IsByRefDecl(const std::string& type);

class DispatchMap {
 public:
  DispatchMap& Prop(std::string name, DISPID id, std::string type, Getter get, Setter put);
  DispatchMap& IndexedProp(std::string name, DISPID id, std::string type, std::vector<ParamDecl> index, Getter get,
                           Setter put);
  DispatchMap& Fn(std::string name, DISPID id, std::string result, std::vector<ParamDecl> params, Method call);
  // Another name that reaches the member with this identifier.
  DispatchMap& Alias(DISPID id, std::string name);

  const std::vector<MemberDecl>& Members() const { return members_; }
  const MemberDecl* Find(DISPID id) const;
  // Case-insensitive, aliases included.
  const MemberDecl* FindByName(const std::string& name) const;

  // The Invoke of an object with this map.
  HRESULT Invoke(DISPID id, std::uint16_t flags, DISPPARAMS* params, Variant* result, EXCEPINFO* excep,
                 unsigned* argErr) const;
  HRESULT GetIDsOfNames(const Bstr* names, unsigned count, DISPID* ids) const;

 private:
  void Index() const;
  static void ResolveTypes(MemberDecl& m);
  std::vector<MemberDecl> members_;
  // Lookups by identifier and by lower-case name (aliases too), built on
  // first use after the map changes.
  mutable std::unordered_map<DISPID, std::size_t> byId_;
  mutable std::unordered_map<std::string, std::size_t> byName_;
  mutable bool stale_ = true;  // members or aliases added since the last indexing
};

// An automation object whose members are a dispatch map.
class DispatchObject : public ObjectBase {
 public:
  virtual const DispatchMap& Map() const = 0;
  HRESULT GetTypeInfoCount(unsigned* count) override;
  HRESULT GetTypeInfo(unsigned index, std::uint32_t lcid, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(const IID& iid, const Bstr* names, unsigned count, std::uint32_t lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, const IID& iid, std::uint32_t lcid, std::uint16_t flags, DISPPARAMS* params,
                 Variant* result, EXCEPINFO* excep, unsigned* argErr) override;
  // The module that made the object and its class: how a module finds its
  // own objects behind a dispatch pointer and refuses foreign ones.
  virtual const void* ModuleTag() const = 0;
  virtual const void* ClassTag() const = 0;

 protected:
  // Type information: how many descriptions the object reports (0 or 1) and
  // the description of its dispatch interface.
  virtual unsigned TypeInfoCount() const { return 0; }
  virtual HRESULT LoadTypeInfo(ITypeInfo** out) {
    *out = nullptr;
    return E_NOTIMPL;
  }
};

// The object behind `d` when it belongs to the module with `moduleTag`.
DispatchObject* FromIDispatch(IDispatch* d, const void* moduleTag);

// Helpers for callers: one call by name or id, results and errors plain.
struct CallResult {
  HRESULT hr = S_OK;
  Variant value;
  EXCEPINFO excep;
  unsigned argErr = 0;
};
HRESULT GetIdOfName(IDispatch* d, const std::string& name, DISPID* id);
// `args` in natural order (first argument first).
CallResult InvokeById(IDispatch* d, DISPID id, std::uint16_t flags, std::vector<Variant> args);
CallResult InvokeByName(IDispatch* d, const std::string& name, std::uint16_t flags, std::vector<Variant> args);

// ---------------------------------------------------------------- events
// A source of events: sinks are dispatch objects called in connection order,
// synchronously, on the caller's thread.
class EventSource {
 public:
  std::uint32_t Advise(IDispatch* sink);  // cookie, never 0
  HRESULT Unadvise(std::uint32_t cookie);
  std::size_t SinkCount() const { return sinks_.size(); }
  // `args` in natural order; by-reference arguments let sinks change them.
  void Fire(DISPID id, std::vector<Variant> args);

 private:
  std::vector<std::pair<std::uint32_t, ComPtr<IDispatch>>> sinks_;
  std::uint32_t next_ = 1;
};

// ---------------------------------------------------------------- type information
// A type library lists descriptions (enumerations, modules of constants,
// dispatch interfaces, event interfaces, coclasses); each is reached as an
// ITypeInfo. Properties of a dispatch interface are described as functions
// of the kinds property-get and property-put (one description each), methods
// as plain functions; enumerators and module constants as constants with
// their values. Types are the library's names (see ParamDecl below).
// TKIND_INTERFACE: a custom interface (IUnknown-based, called in-process
// only), described for completeness; it cannot be invoked by name.
enum TypeKind : std::uint8_t {
  TKIND_ENUM = 0,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5
};
// Flags of a description (TYPEATTR::wTypeFlags) and of a member
// (FUNCDESC::wFuncFlags).
enum : std::uint16_t { TYPEFLAG_FHIDDEN = 0x10, TYPEFLAG_FCONTROL = 0x20, TYPEFLAG_FDUAL = 0x40 };
enum : std::uint16_t { FUNCFLAG_FHIDDEN = 0x40 };
enum InvokeKind : std::uint8_t { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };
enum VarKind : std::uint8_t { VAR_CONST = 2 };
constexpr int IMPLTYPEFLAG_FDEFAULT = 1;
constexpr int IMPLTYPEFLAG_FSOURCE = 2;

struct TLIBATTR {
  GUID guid;
  std::uint32_t lcid = 0;
  std::uint16_t wMajorVerNum = 0, wMinorVerNum = 0;
};

struct TYPEATTR {
  GUID guid;
  std::uint32_t lcid = 0;
  TypeKind typekind = TKIND_ENUM;
  unsigned cFuncs = 0;      // function descriptions (GetFuncDesc)
  unsigned cVars = 0;       // constants (GetVarDesc)
  unsigned cImplTypes = 0;  // coclasses: their interfaces (GetImplTypeInfo)
  std::uint16_t wTypeFlags = 0;
};

struct ELEMDESC {
  std::string type;             // as the library writes it ("short", "float*", "enumAngleUnits")
  std::uint16_t vt = VT_EMPTY;  // the variant type values travel as (VT_BYREF added for "T*" parameters)
};

struct FUNCDESC {
  DISPID memid = 0;
  InvokeKind invkind = INVOKE_FUNC;
  std::vector<ELEMDESC> params;  // property-put: the indices, then the value
  ELEMDESC result;               // property-get: the property's type; method: its result
  std::uint16_t wFuncFlags = 0;
};

struct VARDESC {
  DISPID memid = 0;
  VarKind varkind = VAR_CONST;
  ELEMDESC elemdesc;
  Variant value;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR* out) = 0;
  virtual HRESULT GetFuncDesc(unsigned index, FUNCDESC* out) = 0;
  virtual HRESULT GetVarDesc(unsigned index, VARDESC* out) = 0;
  // The member's name, then its parameters' names; `count` receives how many.
  virtual HRESULT GetNames(DISPID id, Bstr* names, unsigned maxNames, unsigned* count) = 0;
  // Names compare without case; members, constants and enumerators.
  virtual HRESULT GetIDsOfNames(const Bstr* names, unsigned count, DISPID* ids) = 0;
  // MEMBERID_NIL describes the type itself. Any output may be null.
  virtual HRESULT GetDocumentation(DISPID id, Bstr* name, Bstr* doc, std::uint32_t* helpContext, Bstr* helpFile) = 0;
  // Coclasses: the interface at `index` and its flags (IMPLTYPEFLAG_*).
  virtual HRESULT GetImplTypeFlags(unsigned index, int* flags) = 0;
  virtual HRESULT GetImplTypeInfo(unsigned index, ITypeInfo** out) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, unsigned* index) = 0;
};

class ITypeLib : public IUnknown {
 public:
  virtual unsigned GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(unsigned index, ITypeInfo** out) = 0;
  virtual HRESULT GetTypeInfoType(unsigned index, TypeKind* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** out) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR* out) = 0;
  // index -1 describes the library itself.
  virtual HRESULT GetDocumentation(int index, Bstr* name, Bstr* doc, std::uint32_t* helpContext, Bstr* helpFile) = 0;
};

// What a module's type library holds, from which CreateTypeLib builds the
// library object. A module keeps one for the life of the process.
struct TypeLibData {
  struct Constant {
    std::string name;
    std::string type;
    Variant value;
    std::string help;
  };
  struct Member {
    std::string name;
    DISPID dispid = 0;
    bool isProperty = false;
    bool get = false, put = false;  // properties
    std::string type;               // property value or method result
    std::vector<ParamDecl> params;
    std::string help;
    bool hidden = false;
  };
  struct Type {
    TypeKind kind = TKIND_ENUM;
    GUID guid;
    std::string name;
    std::string help;
    std::vector<Constant> constants;                  // enumerations and modules
    std::vector<Member> members;                      // dispatch interfaces (events too)
    std::vector<std::pair<unsigned, int>> implTypes;  // coclasses: (type index, IMPLTYPEFLAG_*)
    std::uint16_t flags = 0;                          // TYPEFLAG_*
  };
  GUID libid;
  std::uint32_t lcid = 0;
  std::uint16_t major = 0, minor = 0;
  std::string name, help, helpFile;
  std::vector<Type> types;
};
ComPtr<ITypeLib> CreateTypeLib(std::shared_ptr<const TypeLibData> data);

// Loads the library a module at `path` carries (its exported DllGetTypeLib).
HRESULT LoadTypeLib(const std::string& path, ITypeLib** out);
// Loads a registered library by identifier and version ("6.0"):
// TYPE_E_LIBNOTREGISTERED when the store has no such registration.
HRESULT LoadRegTypeLib(const GUID& libid, const std::string& version, ITypeLib** out);
// The description of `guid` in a registered library, as a host reaches it
// (a module that is not registered cannot describe its controls).
HRESULT LoadRegTypeInfo(const GUID& libid, const std::string& version, const GUID& guid, ITypeInfo** out);
// The registered library of a class (its TypeLib and Version values).
HRESULT LoadTypeLibOfClass(const CLSID& clsid, ITypeLib** out);
using GetTypeLibFn = HRESULT (*)(ITypeLib**);

// ---------------------------------------------------------------- handles
// Script-visible addresses are 32-bit handles: tag (8 bits) | generation (8)
// | index (16). A handle of another tag, a freed one or one never made
// resolves to nothing.
enum class HandleTag : std::uint8_t { Object = 1, Buffer = 2, DeviceContext = 3, Callable = 4, Worker = 5 };

struct HandleEntry {
  void* target = nullptr;
  std::size_t size = 0;  // buffers: bytes usable from target
  const void* owner = nullptr;
};

std::uint32_t RegisterHandle(HandleTag tag, const HandleEntry& entry);
std::optional<HandleEntry> ResolveHandle(std::uint32_t handle, HandleTag tag);
bool ReleaseHandle(std::uint32_t handle, HandleTag tag);
// The handle already registered for (tag, target), or 0.
std::uint32_t FindHandle(HandleTag tag, const void* target);

// ---------------------------------------------------------------- registration
// What registration writes for one class (HKCR\CLSID\{...}, HKCR\<ProgID>).
struct ClassRegistration {
  CLSID clsid;
  std::string progId;      // "ORVAX.YBW8ImageCtrl.1"
  std::string typeName;    // "YBW8Image Control"
  std::string modulePath;  // InprocServer32
  bool control = false;    // a control (Control, ToolboxBitmap32, MiscStatus, TypeLib, Version)
  int toolboxBitmap = 0;
  std::uint32_t miscStatus = 0;
  GUID typeLib;
  std::string version;  // "6.0"
  // Registrar-script extras: the empty keys Programmable and Insertable,
  // and the TypeLib key of a class that is not a control.
  bool programmable = false;
  bool insertable = false;
  bool typeLibKey = false;
};
bool RegisterClass(const ClassRegistration& r);
bool UnregisterClass(const CLSID& clsid, const std::string& progId);

struct TypeLibRegistration {
  GUID libid;
  std::string version;  // "6.0"
  std::string helpString;
  std::string path;
  std::string helpDir;
};
bool RegisterTypeLib(const TypeLibRegistration& r);
bool UnregisterTypeLib(const GUID& libid, const std::string& version);

// The file of the loaded module that holds `address` (what a module's
// registration writes as its InprocServer32), or `fallback`.
std::string ModuleFileOf(const void* address, const std::string& fallback);

// Class id of a ProgID from the store.
std::optional<CLSID> CLSIDFromProgID(const std::string& progId);

// Creation through the store: the module registered for the class is loaded
// (once) and its DllGetClassObject asked for the factory. Modules linked
// into the process may also register their factory entry directly.
using GetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
void RegisterInProcessModule(const std::string& modulePath, GetClassObjectFn entry);
HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** out);
HRESULT CoCreateInstanceByProgID(const std::string& progId, IDispatch** out);

// A class factory whose objects come from a creation function (which sets
// *out and returns the creation's result). Factories live as long as the
// module; LockServer counts the locks DllCanUnloadNow looks at.
class FunctionFactory : public IClassFactory {
 public:
  using Create = std::function<HRESULT(const IID& iid, void** out)>;
  explicit FunctionFactory(Create create) : create_(std::move(create)) {}
  HRESULT QueryInterface(const IID& iid, void** out) override;
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override;
  HRESULT LockServer(bool lock) override;
  static long Locks();

 private:
  Create create_;
};

}  // namespace lumarix::com
