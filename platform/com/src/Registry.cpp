/*
 * Writes and reads the class and type library keys under the ClassesRoot hive, and creates objects
 * from them. Creation goes from ProgID to CLSID to the module path under InprocServer32, then to
 * that module's class object function and its factory. A mutex-guarded map from path to function
 * caches entry points, and modules linked into the process can add themselves to it.
 * FunctionFactory is the factory side: it hands creation to a stored function and counts server
 * locks.
 */
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Com.h"
#include "Settings.h"

namespace lumarix::com {

using settings::Hive;
using settings::Value;

namespace {
bool Sz(const std::string& key, const std::string& name, const std::string& text) {
  return settings::SetValue(Hive::ClassesRoot, key, name, Value::Sz(text));
}

// Drops a purely numeric last part: "Lib.Widget.2" gives "Lib.Widget". "Lib.Widget" and "Lib."
// come back unchanged, which callers take to mean that there is no separate version-independent
// name.
std::string VersionIndependent(const std::string& progId) {
  const auto dot = progId.rfind('.');
  if (dot == std::string::npos) return progId;
  const std::string tail = progId.substr(dot + 1);
  return !tail.empty() && tail.find_first_not_of("0123456789") == std::string::npos ? progId.substr(0, dot) : progId;
}

struct Modules {
  std::mutex lock;
  std::map<std::string, GetClassObjectFn> entries;
};
Modules& TheModules() {
  // Allocated once and never destroyed, so the map is still usable while static objects are being
  // torn down.
  static Modules* m = new Modules;
  return *m;
}
}  // namespace

bool RegisterClass(const ClassRegistration& r) {
  const std::string id = GuidToString(r.clsid);
  const std::string key = "CLSID\\" + id;
  // The && chain stops at the first write that fails; keys written before that point remain.
  bool ok = Sz(key, "", r.typeName) && Sz(key + "\\InprocServer32", "", r.modulePath) &&
            Sz(key + "\\InprocServer32", "ThreadingModel", "Apartment");
  if (!r.progId.empty()) {
    ok = ok && Sz(key + "\\ProgID", "", r.progId) &&
         Sz(key + "\\VersionIndependentProgID", "", VersionIndependent(r.progId)) && Sz(r.progId, "", r.typeName) &&
         Sz(r.progId + "\\CLSID", "", id);
    const std::string vi = VersionIndependent(r.progId);
    // For a ProgID without a version both names are equal, and the keys written above already
    // cover it.
    if (vi != r.progId)
      ok = ok && Sz(vi, "", r.typeName) && Sz(vi + "\\CLSID", "", id) && Sz(vi + "\\CurVer", "", r.progId);
  }
  if (r.control) {
    ok = ok && settings::CreateKey(Hive::ClassesRoot, key + "\\Control") &&
         Sz(key + "\\ToolboxBitmap32", "", r.modulePath + ", " + std::to_string(r.toolboxBitmap)) &&
         Sz(key + "\\MiscStatus", "", "0") && Sz(key + "\\MiscStatus\\1", "", std::to_string(r.miscStatus)) &&
         Sz(key + "\\TypeLib", "", GuidToString(r.typeLib)) && Sz(key + "\\Version", "", r.version);
  }
  if (r.programmable) ok = ok && settings::CreateKey(Hive::ClassesRoot, key + "\\Programmable");
  if (r.insertable) ok = ok && settings::CreateKey(Hive::ClassesRoot, key + "\\Insertable");
  // Controls have written TypeLib in their own block, so this serves the other classes that ask
  // for it.
  if (r.typeLibKey && !r.control) ok = ok && Sz(key + "\\TypeLib", "", GuidToString(r.typeLib));
  return ok;
}

namespace {
// Shared by all factories in this module, not kept per factory.
std::atomic<long> g_factoryLocks{0};
}

HRESULT FunctionFactory::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT FunctionFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The created object cannot be part of an outer one, so a non-null outer is refused before the
  // creating function runs.
  if (outer) return CLASS_E_NOAGGREGATION;
  return create_(iid, out);
}

HRESULT FunctionFactory::LockServer(bool lock) {
  g_factoryLocks += lock ? 1 : -1;
  return S_OK;
}

long FunctionFactory::Locks() { return g_factoryLocks.load(); }

bool UnregisterClass(const CLSID& clsid, const std::string& progId) {
  const std::string key = "CLSID\\" + GuidToString(clsid);
  settings::DeleteTree(Hive::ClassesRoot, key);
  // Success means that the key is gone, not that this call removed it, so unregistering a class
  // that was never registered also returns true.
  bool ok = !settings::KeyExists(Hive::ClassesRoot, key);
  if (!progId.empty()) {
    settings::DeleteTree(Hive::ClassesRoot, progId);
    const std::string vi = VersionIndependent(progId);
    if (vi != progId) settings::DeleteTree(Hive::ClassesRoot, vi);
  }
  return ok;
}

bool RegisterTypeLib(const TypeLibRegistration& r) {
  const std::string key = "TypeLib\\" + GuidToString(r.libid) + "\\" + r.version;
  return Sz(key, "", r.helpString) && Sz(key + "\\0\\linux64", "", r.path) && Sz(key + "\\FLAGS", "", "0") &&
         Sz(key + "\\HELPDIR", "", r.helpDir);
}

bool UnregisterTypeLib(const GUID& libid, const std::string& version) {
  const std::string lib = "TypeLib\\" + GuidToString(libid);
  if (!settings::DeleteTree(Hive::ClassesRoot, lib + "\\" + version)) return false;
  // The library's key may hold other versions; it goes only when the one just deleted was the
  // last.
  if (settings::EnumKeys(Hive::ClassesRoot, lib).empty()) settings::DeleteTree(Hive::ClassesRoot, lib);
  return true;
}

// The module's file as loaded, made absolute: a module loaded by a relative
// path is registered by a path that holds from any folder. A name without a
// folder was found along the library search path and is kept as it is.
std::string ModuleFileOf(const void* address, const std::string& fallback) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname) return fallback;
  const std::filesystem::path loaded(info.dli_fname);
  if (loaded.is_absolute() || !loaded.has_parent_path()) return loaded.string();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(loaded, ec);
  return ec ? loaded.string() : absolute.lexically_normal().string();
}

// A missing key, a value of another type and malformed GUID text all give nullopt.
std::optional<CLSID> CLSIDFromProgID(const std::string& progId) {
  auto v = settings::QueryValue(Hive::ClassesRoot, progId + "\\CLSID", "");
  if (!v || v->type != Value::Type::Sz) return std::nullopt;
  return GuidFromString(v->text);
}

// The path is the lookup key and must match the InprocServer32 text exactly. A second call with
// the same path replaces the function.
void RegisterInProcessModule(const std::string& modulePath, GetClassObjectFn entry) {
  Modules& m = TheModules();
  std::lock_guard g(m.lock);
  m.entries[modulePath] = entry;
}

// *out is cleared before anything can fail. The codes tell the stages apart: REGDB_E_CLASSNOTREG
// for no usable path, CO_E_DLLNOTFOUND for a module that does not load or lacks the entry point,
// and after that whatever the module itself returns.
HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto path = settings::QueryValue(Hive::ClassesRoot, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "");
  if (!path || path->type != Value::Type::Sz) return REGDB_E_CLASSNOTREG;
  GetClassObjectFn entry = nullptr;
  {
    // The lock covers only the lookup. It must be free before dlopen, because a module's static
    // initializers may register themselves, and RegisterInProcessModule takes the same
    // non-recursive mutex.
    Modules& m = TheModules();
    std::lock_guard g(m.lock);
    if (auto it = m.entries.find(path->text); it != m.entries.end()) entry = it->second;
  }
  if (!entry) {
    // Modules stay loaded for the life of the process, as a host keeps them.
    void* lib = ::dlopen(path->text.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return CO_E_DLLNOTFOUND;
    entry = reinterpret_cast<GetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
    if (!entry) return CO_E_DLLNOTFOUND;
    RegisterInProcessModule(path->text, entry);
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = entry(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  hr = factory->CreateInstance(nullptr, iid, out);
  // The factory was needed for this one call, so its reference is given back whether or not
  // creation succeeded.
  factory->Release();
  return hr;
}

HRESULT CoCreateInstanceByProgID(const std::string& progId, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto clsid = CLSIDFromProgID(progId);
  if (!clsid) return CO_E_CLASSSTRING;
  return CoCreateInstance(*clsid, IID_IDispatch, reinterpret_cast<void**>(out));
}

}  // namespace lumarix::com
