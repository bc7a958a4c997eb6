// Recorded-script fuzz target: the bytes run as a Visual Basic script in
// lmxvb against the automation module, registered once into a scratch
// settings store of this process. Everything that does not depend on the
// input is set up once: class factories are looked up once per ProgID, the
// type library is read once, and the settings a script may change are put
// back through one kept main control.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "LumarixModule.h"
#include "MessageBox.h"
#include "Orva.h"
#include "Settings.h"
#include "VbRunner.h"

using namespace lumarix;

namespace {
struct Harness {
  bool ready = false;
  std::map<std::string, com::IClassFactory*> factories;  // the module's factories are static
  com::ComPtr<com::ITypeLib> typeLib;
  com::ComPtr<com::IDispatch> main;

  Harness() {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_vb_" + std::to_string(::getpid());
    settings::SetStoreFiles(base + ".user", base + ".machine");
    platform::SetMessageHandler([](const char*, const char*, unsigned) { return 1; });
    if (DllRegisterServer() != com::S_OK) return;
    com::ITypeLib* lib = nullptr;
    if (DllGetTypeLib(&lib) != com::S_OK) return;
    typeLib = com::ComPtr<com::ITypeLib>::Adopt(lib);
    com::IDispatch* d = nullptr;
    if (Create("ORVAX.OrvaMainCtrl.1", &d) != com::S_OK) return;
    main = com::ComPtr<com::IDispatch>::Adopt(d);
    ready = true;
  }

  com::HRESULT Create(const std::string& progId, com::IDispatch** out) {
    auto it = factories.find(progId);
    if (it == factories.end()) {
      com::IClassFactory* f = nullptr;
      if (auto clsid = com::CLSIDFromProgID(progId))
        DllGetClassObject(*clsid, com::IID_IClassFactory, reinterpret_cast<void**>(&f));
      it = factories.emplace(progId, f).first;
    }
    if (!it->second) return com::REGDB_E_CLASSNOTREG;
    return it->second->CreateInstance(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(out));
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  if (!harness.ready) return 0;
  {
    vb::Runner runner;
    runner.SetFactory([](const std::string& progId, com::IDispatch** out) { return harness.Create(progId, out); });
    runner.SetTypeLibrary(harness.typeLib);
    runner.SetTimeLimit(2);
    vb::RunError error;
    runner.Run(std::string(reinterpret_cast<const char*>(data), size), &error);
  }
  // Settings a script changed go back for the next input.
  com::InvokeByName(harness.main.get(), "EnableExceptions", com::DISPATCH_PROPERTYPUT, {com::Variant::Bool(true)});
  YSetAngleUnit(static_cast<Y_ANGLE_UNITS>(1));
  YOk();
  return 0;
}
