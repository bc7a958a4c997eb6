// What the automation-module benches share: a control made through the
// module's class factory, without any registration.
#pragma once
#include "Com.h"
#include "LumarixModule.h"

namespace bench {

inline lumarix::com::ComPtr<lumarix::com::IDispatch> MakeControl(int classNo) {
  using namespace lumarix::com;
  IClassFactory* f = nullptr;
  DllGetClassObject(lumarix::activex::ClassGuid(classNo, lumarix::activex::Id::Control), IID_IClassFactory,
                    reinterpret_cast<void**>(&f));
  IDispatch* d = nullptr;
  if (f) f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d));
  return ComPtr<IDispatch>::Adopt(d);
}

}  // namespace bench
