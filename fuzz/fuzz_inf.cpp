// Driver INF fuzz target: the bytes are the INF the installation helper is
// given; the board list is read, and the install runs against an empty
// device list with a scratch settings store and INF store.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFile.h"
#include "YInstall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string inf = lumarix_fuzz::ScratchPath("inf", ".inf");
  static const std::string devices = lumarix_fuzz::ScratchPath("inf", ".pci");
  static const std::string store = lumarix_fuzz::ScratchPath("inf", ".store");
  static const bool ready = [] {
    std::filesystem::create_directories(devices);
    setenv("LUMARIX_PCI_DEVICES", devices.c_str(), 1);
    setenv("LUMARIX_INF_STORE", store.c_str(), 1);
    setenv("LUMARIX_SETTINGS_USER", lumarix_fuzz::ScratchPath("inf", ".user").c_str(), 1);
    setenv("LUMARIX_SETTINGS_MACHINE", lumarix_fuzz::ScratchPath("inf", ".machine").c_str(), 1);
    return true;
  }();
  (void)ready;
  if (!lumarix_fuzz::WriteScratch(inf, data, size)) return 0;
  DetectHardwareAndCloseWizard(nullptr, nullptr, inf.c_str());
  InstallDevice(nullptr, nullptr, inf.c_str());
  std::error_code ec;
  std::filesystem::remove_all(store, ec);
  return 0;
}
