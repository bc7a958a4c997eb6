// Recorded-script fuzz target: the bytes run as a Visual Basic script in
// lmxvb against the automation module, registered once into a scratch
// settings store of this process.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "LumarixModule.h"
#include "MessageBox.h"
#include "Orva.h"
#include "Settings.h"
#include "VbRunner.h"

using namespace lumarix;

namespace {
bool RegisterOnce() {
  const char* dir = std::getenv("TMPDIR");
  const std::string base = std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_vb_" + std::to_string(::getpid());
  settings::SetStoreFiles(base + ".user", base + ".machine");
  return DllRegisterServer() == com::S_OK;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = RegisterOnce();
  if (!registered) return 0;
  platform::SetMessageHandler([](const char*, const char*, unsigned) { return 1; });
  {
    vb::Runner runner;
    vb::RunError error;
    runner.Run(std::string(reinterpret_cast<const char*>(data), size), &error);
  }
  // Settings a script changed go back for the next input.
  vb::Runner reset;
  vb::RunError ignored;
  reset.Run("OrvaMain1.EnableExceptions = True\n", &ignored);
  YOk();
  return 0;
}
