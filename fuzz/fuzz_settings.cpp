// The settings store's file: the input is the machine's store file. Every
// key is walked and every value read, then one value is written (which
// rewrites the file from what was read) and must read back.
#include <cstdint>
#include <string>

#include "ScratchFile.h"
#include "Settings.h"

using namespace lumarix::settings;

namespace {

void Walk(const std::string& path, int depth, int& budget) {
  if (depth > 8 || --budget < 0) return;
  for (const std::string& name : EnumValues(Hive::LocalMachine, path)) (void)QueryValue(Hive::LocalMachine, path, name);
  for (const std::string& key : EnumKeys(Hive::LocalMachine, path))
    Walk(path.empty() ? key : path + "\\" + key, depth + 1, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string machine = lumarix_fuzz::ScratchPath("settings_machine");
  static const std::string user = lumarix_fuzz::ScratchPath("settings_user");
  if (!lumarix_fuzz::WriteScratch(machine, data, size) || !lumarix_fuzz::WriteScratch(user, nullptr, 0)) return 0;
  SetStoreFiles(user, machine);
  int budget = 2000;
  Walk("", 0, budget);
  if (SetValue(Hive::LocalMachine, "Software\\Fuzz", "n", Value::Dword(7))) {
    const auto v = QueryValue(Hive::LocalMachine, "Software\\Fuzz", "n");
    if (!v || v->type != Value::Type::Dword || v->dword != 7) __builtin_trap();
  }
  SetStoreFiles("", "");
  return 0;
}
