/*
 * Gives a library of COM controls its class objects, its unload answer and its registration. The
 * describe call-back run by the constructor can fill the class list through Serve; GetClassObject,
 * RegisterServer and UnregisterServer then read that list. A class served without a create
 * function is registered but has no factory here, so a request for it goes on to the others_ hook,
 * if set, and then to CLASS_E_CLASSNOTAVAILABLE. Registration stops at the first class that fails.
 */
#include "ControlModule.h"

#include "Settings.h"

namespace lumarix::controls {

using namespace lumarix::com;

ControlModule::ControlModule(const void* anchor, const char* fallbackPath,
                             const std::function<void(ControlModule&)>& describe)
    : anchor_(anchor), fallback_(fallbackPath) {
  describe(*this);
}

void ControlModule::Serve(ClassRegistration registration, Create create) {
  registration.modulePath = Path();
  classes_.push_back(
      {std::move(registration), create ? std::make_unique<FunctionFactory>(std::move(create)) : nullptr});
}

HRESULT ControlModule::GetClassObject(const CLSID& clsid, const IID& iid, void** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const Served& c : classes_)
    if (c.factory && clsid == c.registration.clsid) return c.factory->QueryInterface(iid, out);
  if (others_)
    if (IClassFactory* f = others_(clsid)) return f->QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ControlModule::CanUnloadNow() const {
  return LiveObjects() == 0 && FunctionFactory::Locks() == 0 ? S_OK : S_FALSE;
}

HRESULT ControlModule::RegisterServer() const {
  settings::Batch batch;  // hundreds of values: one write of the store
  for (const Served& c : classes_)
    if (!RegisterClass(c.registration)) return SELFREG_E_CLASS;
  TypeLibRegistration library = library_;
  library.path = Path();
  return RegisterTypeLib(library) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT ControlModule::UnregisterServer() const {
  settings::Batch batch;
  bool ok = true;
  // The call stands left of && so that it runs for every class even after one has failed; the
  // other order would skip the rest.
  for (const Served& c : classes_) ok = UnregisterClass(c.registration.clsid, c.registration.progId) && ok;
  if (!ok) return SELFREG_E_CLASS;
  return UnregisterTypeLib(library_.libid, library_.version) ? S_OK : SELFREG_E_TYPELIB;
}

// Passes the reference held by library to the caller, who must release it. A null library still
// sets *out to null and gives E_FAIL.
HRESULT HandOutTypeLib(ComPtr<ITypeLib> library, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = library.detach();
  return *out ? S_OK : E_FAIL;
}

}  // namespace lumarix::controls
