// Controls of the automation module for its fuzz targets: made through the
// module's class factory, without the registry.
#pragma once
#include "LumarixModule.h"

inline lumarix::com::ComPtr<lumarix::com::IDispatch> MakeControl(int classNo) {
  namespace com = lumarix::com;
  com::IClassFactory* f = nullptr;
  DllGetClassObject(lumarix::activex::ClassGuid(classNo, lumarix::activex::Id::Control), com::IID_IClassFactory,
                    reinterpret_cast<void**>(&f));
  com::IDispatch* d = nullptr;
  if (f) f->CreateInstance(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(&d));
  return com::ComPtr<com::IDispatch>::Adopt(d);
}
