// The three exports of the installation helper.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Settings.h"
#include "YInstall.h"
#include "install/Inf.h"

namespace fs = std::filesystem;
using lumarix::settings::Hive;
using lumarix::settings::Value;
using namespace lumarix::yinstall;

namespace {

constexpr char kServices[] = "System\\CurrentControlSet\\Services\\";
constexpr char kEnum[] = "System\\CurrentControlSet\\Enum\\PCI\\";
constexpr char kClass[] = "System\\CurrentControlSet\\Control\\Class\\Skarnel";

// Registers the device class of the INF.
bool InstallClass(const char* infPath) {
  Inf inf;
  if (!LoadInf(infPath, &inf) || !IsDriverInf(inf)) return false;
  return lumarix::settings::SetValue(Hive::LocalMachine, kClass, "Class", Value::Sz("Skarnel"));
}

// Installs the driver for one device: the service of the INF's install
// section for the board line that names one of the device's identifiers,
// and the device's entry pointing at it.
bool InstallOne(const char* infPath, const PciDevice& device) {
  Inf inf;
  if (!LoadInf(infPath, &inf)) return false;
  const InfSection* boards = inf.Find("Korvana");
  if (!boards) return false;
  std::string section, hardwareId;
  for (const InfLine& l : boards->lines)
    if (l.fields.size() >= 2 && Matches(device, {l.fields[1]})) {
      section = l.fields[0];
      hardwareId = l.fields[1];
      break;
    }
  const std::string service = inf.Value(section, "ServiceName");
  const std::string binary = inf.Value(section, "ServiceBinary");
  if (section.empty() || service.empty() || binary.empty()) return false;
  using lumarix::settings::SetValue;
  const std::string serviceKey = kServices + service;
  const std::string deviceKey = kEnum + hardwareId + "\\" + device.name;
  return SetValue(Hive::LocalMachine, serviceKey, "ImagePath", Value::Sz(binary)) &&
         SetValue(Hive::LocalMachine, serviceKey, "Type", Value::Dword(1)) &&
         SetValue(Hive::LocalMachine, serviceKey, "Start", Value::Dword(3)) &&
         SetValue(Hive::LocalMachine, deviceKey, "Service", Value::Sz(service)) &&
         SetValue(Hive::LocalMachine, deviceKey, "Driver", Value::Sz(fs::absolute(infPath).string())) &&
         SetValue(Hive::LocalMachine, deviceKey, "ClassGUID", Value::Sz("Skarnel"));
}

// Runs `action` on every matching device; true when at least one matched
// and no action failed.
template <class Action>
bool WalkBoards(const std::vector<std::string>& ids, Action action) {
  std::vector<PciDevice> devices;
  if (!ListPciDevices(&devices)) return false;
  bool any = false;
  for (const PciDevice& d : devices) {
    if (!Matches(d, ids)) continue;
    any = true;
    if (!action(d)) return false;
  }
  return any;
}

fs::path InfStore() {
  if (const char* e = std::getenv("LUMARIX_INF_STORE"); e && *e) return e;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "lumarix" / "inf";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/tmp") / ".local" / "share" / "lumarix" / "inf";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Copies the INF into the store as oem<N>.inf; a copy already there is kept.
bool CopyToStore(const char* infPath) {
  std::error_code ec;
  const fs::path store = InfStore();
  fs::create_directories(store, ec);
  if (!fs::is_directory(store, ec)) return false;
  std::ifstream in(infPath, std::ios::binary);
  if (!in) return false;
  const std::string text = ReadAll(infPath);
  for (int n = 0; n < 10000; ++n) {
    const fs::path target = store / ("oem" + std::to_string(n) + ".inf");
    if (fs::exists(target, ec)) {
      if (ReadAll(target) == text) return true;
      continue;
    }
    std::ofstream out(target, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
  }
  return false;
}

}  // namespace

extern "C" {

std::int32_t InstallDevice(void*, void*, const char* infPath) {
  if (!InstallClass(infPath)) return -1;
  std::vector<std::string> ids;
  if (!ReadBoardList(infPath, &ids)) return -2;
  if (WalkBoards(ids, [&](const PciDevice& d) { return InstallOne(infPath, d); })) return 0;
  return CopyToStore(infPath) ? 1 : -3;
}

std::int32_t ForcePnPEnumeration(void*, void*, const char*) {
  std::vector<PciDevice> devices;
  return ListPciDevices(&devices) ? 0 : -1;
}

std::int32_t DetectHardwareAndCloseWizard(void*, void*, const char* infPath) {
  std::vector<std::string> ids;
  if (!ReadBoardList(infPath, &ids)) return -1;
  int count = 0;
  WalkBoards(ids, [&](const PciDevice&) { return ++count, true; });
  if (count == 0) return 1;
  // There is no found-new-hardware prompt here: nothing to close, and in
  // particular no window of another program.
  return 2;
}

}  // extern "C"
