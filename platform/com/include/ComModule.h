// The entry points every control module exports (the automation module,
// the grabber and the display modules): a host finds a module's class
// factories, its type library and its registration through these.
#pragma once
#include "Com.h"

extern "C" {
lumarix::com::HRESULT DllRegisterServer();
lumarix::com::HRESULT DllUnregisterServer();
lumarix::com::HRESULT DllGetClassObject(const lumarix::com::CLSID& clsid, const lumarix::com::IID& iid, void** out);
lumarix::com::HRESULT DllCanUnloadNow();
// The module's type library (where a Windows module carries it as a
// resource); hosts reach it through com::LoadRegTypeLib or a control's
// GetTypeInfo.
lumarix::com::HRESULT DllGetTypeLib(lumarix::com::ITypeLib** out);
}
