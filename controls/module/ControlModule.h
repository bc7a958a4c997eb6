// What every control module (the automation module, the grabber and the
// display modules) serves through its exported entry points: its classes,
// each with a factory and what self-registration writes, and its type
// library. A module describes itself once; its DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer call these.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Com.h"

namespace lumarix::controls {

class ControlModule {
 public:
  using Create = com::FunctionFactory::Create;
  using OtherFactories = std::function<com::IClassFactory*(const com::CLSID&)>;

  // `fallbackPath` names the module when the loader cannot say where the
  // module with `anchor` (an address inside it) was loaded from; `describe`
  // lists the module's classes and library (Serve, ServeOthers, Library).
  ControlModule(const void* anchor, const char* fallbackPath, const std::function<void(ControlModule&)>& describe);
  ControlModule(const ControlModule&) = delete;
  ControlModule& operator=(const ControlModule&) = delete;

  // The file the module was loaded from.
  std::string Path() const { return com::ModuleFileOf(anchor_, fallback_); }

  // A class the module makes (`create` null: registered only; its factory,
  // if any, comes from the other factories). The registration's module path
  // is filled in.
  void Serve(com::ClassRegistration registration, Create create);
  // Factories of classes not registered by the module (or registered with
  // no factory of their own).
  void ServeOthers(OtherFactories others) { others_ = std::move(others); }
  // The module's type library; the path is filled in.
  void Library(com::TypeLibRegistration library) { library_ = std::move(library); }

  com::HRESULT GetClassObject(const com::CLSID& clsid, const com::IID& iid, void** out) const;
  com::HRESULT CanUnloadNow() const;
  // Every class, then the library, in one write of the settings store.
  com::HRESULT RegisterServer() const;
  // Every class (all of them even after a failure), then the library.
  com::HRESULT UnregisterServer() const;

 private:
  struct Served {
    com::ClassRegistration registration;
    std::unique_ptr<com::FunctionFactory> factory;  // null: registered only
  };
  const void* anchor_;
  std::string fallback_;
  std::vector<Served> classes_;
  OtherFactories others_;
  com::TypeLibRegistration library_;
};

// A type library as a new reference, the answer of DllGetTypeLib.
com::HRESULT HandOutTypeLib(com::ComPtr<com::ITypeLib> library, com::ITypeLib** out);

}  // namespace lumarix::controls

// Defines the module's exported entry points (at global scope): `module`
// gives the module's ControlModule, `typeLib` a new reference to its type
// library (com::ComPtr<com::ITypeLib>).
#define LUMARIX_CONTROL_MODULE_ENTRY_POINTS(module, typeLib)                                                         \
  extern "C" lumarix::com::HRESULT DllGetClassObject(const lumarix::com::CLSID& clsid, const lumarix::com::IID& iid, \
                                                     void** out) {                                                   \
    return (module).GetClassObject(clsid, iid, out);                                                                 \
  }                                                                                                                  \
  extern "C" lumarix::com::HRESULT DllGetTypeLib(lumarix::com::ITypeLib** out) {                                     \
    return lumarix::controls::HandOutTypeLib(typeLib, out);                                                          \
  }                                                                                                                  \
  extern "C" lumarix::com::HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }                             \
  extern "C" lumarix::com::HRESULT DllRegisterServer() { return (module).RegisterServer(); }                         \
  extern "C" lumarix::com::HRESULT DllUnregisterServer() { return (module).UnregisterServer(); }
