// lmx-regsvr [-u] <module.so>: registers (or with -u unregisters) an
// automation module's classes and type library in the settings store by
// calling its DllRegisterServer / DllUnregisterServer.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Exit status is 0 on success, 1 when the entry point ran and reported failure, and 2 when it was
// never called: no module given, a failed load, or a missing entry point.
int main(int argc, char** argv) {
  bool unregister = false;
  const char* module = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: lmx-regsvr [-u] <module.so>\n");
      return 0;
    }
    // The flag may stand before or after the module. Every other argument replaces the module
    // name, so the last one wins.
    if (std::strcmp(argv[i], "-u") == 0) unregister = true;
    else module = argv[i];
  }
  if (!module) {
    std::fprintf(stderr, "usage: lmx-regsvr [-u] <module.so>\n");
    return 2;
  }
  // RTLD_NOW resolves the module's functions here, so an unresolved symbol ends as a load error
  // before registration has begun.
  void* lib = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "lmx-regsvr: cannot load %s: %s\n", module, ::dlerror());
    return 2;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  using Fn = std::int32_t (*)();
  auto fn = reinterpret_cast<Fn>(::dlsym(lib, entry));
  if (!fn) {
    std::fprintf(stderr, "lmx-regsvr: %s has no %s\n", module, entry);
    return 2;
  }
  const std::int32_t hr = fn();
  if (hr != 0) {
    std::fprintf(stderr, "lmx-regsvr: %s failed (0x%08X)\n", entry, static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%s: %s succeeded\n", module, entry);
  return 0;
}
