// The installation helper over a fake PCI device list, a temporary
// settings store and a temporary INF store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Settings.h"
#include "YInstall.h"

namespace fs = std::filesystem;
using lumarix::settings::Hive;

namespace {

// The trailing comment on the first board line must not become part of its identifier, or
// MatchingBoardGetsTheService finds no match. Both boards name the same install section.
const char kInf[] =
    "; the driver of the Quenta boards\n"
    "[Version]\n"
    "Signature = \"$Windows NT$\"\n"
    "Class = Skarnel\n"
    "\n"
    "[Korvana]\n"
    "%Plus% = PolycapInstall, PCI\\VEN_109E&DEV_036E   ; Plus\n"
    "%Max% = PolycapInstall, \"PCI\\VEN_109E&DEV_0350\"\n"
    "\n"
    "[PolycapInstall]\n"
    "ServiceName = POLYCAP\n"
    "ServiceBinary = /opt/lumarix/lib/polycap.so\n";

// Each test runs the exports against its own directory, reached through the settings store files
// and two environment variables.
class YInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("LUMARIX_TEST_TMP");
    // The process id and the test name keep apart tests that run at the same time in separate
    // processes.
    dir = fs::path(base ? base : "/tmp") / ("yinstall_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // Only the device list is created here. The INF store is left for CopyToStore to make, which
    // also lets a test put a plain file in its place.
    fs::create_directories(dir / "pci");
    lumarix::settings::SetStoreFiles((dir / "user").string(), (dir / "machine").string());
    setenv("LUMARIX_PCI_DEVICES", (dir / "pci").c_str(), 1);
    setenv("LUMARIX_INF_STORE", (dir / "store").c_str(), 1);
    inf = Write("driver.inf", kInf);
  }
  void TearDown() override {
    lumarix::settings::SetStoreFiles("", "");
    unsetenv("LUMARIX_PCI_DEVICES");
    unsetenv("LUMARIX_INF_STORE");
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the path is returned. An existing file of that name is replaced.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Adds one device to the fake list, a directory with one file per value. The subsystem is the
  // same for each device and appears in an identifier as SUBSYS_00011234: subsystem device 0001
  // first, then vendor 1234.
  void Device(const std::string& slot, const std::string& vendor, const std::string& device) {
    fs::create_directories(dir / "pci" / slot);
    std::ofstream(dir / "pci" / slot / "vendor") << vendor << "\n";
    std::ofstream(dir / "pci" / slot / "device") << device << "\n";
    std::ofstream(dir / "pci" / slot / "subsystem_vendor") << "0x1234\n";
    std::ofstream(dir / "pci" / slot / "subsystem_device") << "0x0001\n";
    std::ofstream(dir / "pci" / slot / "revision") << "0x11\n";
  }
  fs::path dir;
  std::string inf;
};

TEST_F(YInstall, NoMatchingBoardKeepsTheInfForLater) {
  Device("0000:00:02.0", "0x8086", "0x1234");
  // The class is registered before the boards are looked at. With no match InstallOne does not
  // run, and InstallDevice falls through to CopyToStore and answers 1.
  EXPECT_EQ(InstallDevice(nullptr, nullptr, inf.c_str()), 1);
  std::ifstream copy(dir / "store" / "oem0.inf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), kInf);
  // The second run finds oem0.inf with the same text, so CopyToStore returns before it tries
  // oem1.inf.
  EXPECT_EQ(InstallDevice(nullptr, nullptr, inf.c_str()), 1);
  EXPECT_FALSE(fs::exists(dir / "store" / "oem1.inf"));  // the same INF is kept once
  EXPECT_EQ(DetectHardwareAndCloseWizard(nullptr, nullptr, inf.c_str()), 1);
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP"));
}

TEST_F(YInstall, MatchingBoardGetsTheService) {
  // A device that does not match has to be passed over without ending the walk.
  Device("0000:00:01.0", "0x8086", "0x1234");
  Device("0000:03:00.0", "0x109e", "0x036e");
  EXPECT_EQ(InstallDevice(nullptr, nullptr, inf.c_str()), 0);
  const std::string service = "System\\CurrentControlSet\\Services\\POLYCAP";
  auto image = lumarix::settings::QueryValue(Hive::LocalMachine, service, "ImagePath");
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->text, "/opt/lumarix/lib/polycap.so");
  // PCI stands twice in this key: once from the Enum path and once from the identifier, which
  // InstallOne takes as the INF spells it.
  auto device = lumarix::settings::QueryValue(
      Hive::LocalMachine, "System\\CurrentControlSet\\Enum\\PCI\\PCI\\VEN_109E&DEV_036E\\0000:03:00.0", "Service");
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->text, "POLYCAP");
  EXPECT_TRUE(lumarix::settings::KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Control\\Class\\Skarnel"));
  // CopyToStore is reached only when WalkBoards returns false.
  EXPECT_FALSE(fs::exists(dir / "store" / "oem0.inf"));
  // A board is present; no found-new-hardware prompt exists to be closed,
  // and no other program's window is touched.
  EXPECT_EQ(DetectHardwareAndCloseWizard(nullptr, nullptr, inf.c_str()), 2);
  EXPECT_EQ(ForcePnPEnumeration(nullptr, nullptr, nullptr), 0);
}

TEST_F(YInstall, IdentifiersMatchWhole) {
  Device("0000:03:00.0", "0x109e", "0x036e");
  // DEV_036 is only the beginning of the device's DEV_036E, so a prefix comparison would wrongly
  // give 0 here.
  const std::string partial = Write("partial.inf",
                                    "[Version]\nSignature=$Chicago$\nClass=Skarnel\n[Korvana]\n"
                                    "a = PolycapInstall, PCI\\VEN_109E&DEV_036\n"
                                    "[PolycapInstall]\nServiceName=POLYCAP\nServiceBinary=x\n");
  EXPECT_EQ(InstallDevice(nullptr, nullptr, partial.c_str()), 1);
  // Lower case and the longer form with the subsystem must both match.
  const std::string lower = Write("lower.inf",
                                  "[Version]\nSignature=$Chicago$\nClass=Skarnel\n[Korvana]\n"
                                  "a = PolycapInstall, pci\\ven_109e&dev_036e&subsys_00011234\n"
                                  "[PolycapInstall]\nServiceName=POLYCAP\nServiceBinary=x\n");
  EXPECT_EQ(InstallDevice(nullptr, nullptr, lower.c_str()), 0);
}

TEST_F(YInstall, BadInfFiles) {
  Device("0000:03:00.0", "0x109e", "0x036e");
  // This passes InstallClass, so a case that adds well-formed lines to it gets past -1 and shows a
  // later step failing.
  const std::string head = "[Version]\nSignature=\"$Windows NT$\"\nClass=Skarnel\n";
  // 21 + 180 = 201 characters, within the limit of 260 for one field. With its zero byte each
  // takes 202, so two fit in 520 bytes (404) and three do not (606).
  const std::string longId = "PCI\\VEN_109E&DEV_036E" + std::string(180, 'X');
  struct Case {
    const char* label;
    std::string text;
    std::int32_t install, detect;
  };
  // Detection checks no class itself, so its -1 for the first case has to come from ReadBoardList.
  // In the last case the board matches but section Missing names no service: InstallOne fails and
  // the INF is stored (1), while detection still counts the board (2).
  const Case cases[] = {
      {"other class", "[Version]\nSignature=$Chicago$\nClass=Net\n[Korvana]\na=b, PCI\\VEN_109E&DEV_036E\n", -1, -1},
      {"old signature", "[Version]\nSignature=$Windows 95$\nClass=Skarnel\n", -1, -1},
      {"no board section", head, -2, -1},
      {"no second field", head + "[Korvana]\na = PolycapInstall\n", -2, -1},
      {"field over 260", head + "[Korvana]\na = s, " + std::string(261, 'P') + "\n", -2, -1},
      {"list over 520", head + "[Korvana]\na = s, " + longId + "\nb = s, " + longId + "\nc = s, " + longId + "\n", -2,
       -1},
      {"line before a section", "Class=Skarnel\n" + head, -1, -1},
      {"unclosed section", head + "[Korvana\n", -1, -1},
      {"no install section", head + "[Korvana]\na = Missing, PCI\\VEN_109E&DEV_036E\n", 1, 2},
  };
  for (const Case& c : cases) {
    const std::string path = Write("case.inf", c.text);
    EXPECT_EQ(InstallDevice(nullptr, nullptr, path.c_str()), c.install) << c.label;
    EXPECT_EQ(DetectHardwareAndCloseWizard(nullptr, nullptr, path.c_str()), c.detect) << c.label;
  }
  EXPECT_EQ(InstallDevice(nullptr, nullptr, (dir / "missing.inf").c_str()), -1);
  EXPECT_EQ(InstallDevice(nullptr, nullptr, nullptr), -1);
}

TEST_F(YInstall, StoreAndDeviceListFailures) {
  // The device list is still empty, so InstallDevice goes on to the store, finds that the path is
  // no directory and answers -3.
  Write("store", "a file where the store should be");
  EXPECT_EQ(InstallDevice(nullptr, nullptr, inf.c_str()), -3);
  // A device whose identifiers cannot be read ends the list: the board
  // after it is not seen.
  fs::create_directories(dir / "pci" / "0000:01:00.0");
  std::ofstream(dir / "pci" / "0000:01:00.0" / "vendor") << "garbage\n";
  // This board is a good match, so the expected 1 holds only if 0000:01:00.0 is read before it.
  Device("0000:03:00.0", "0x109e", "0x036e");
  EXPECT_EQ(DetectHardwareAndCloseWizard(nullptr, nullptr, inf.c_str()), 1);
  setenv("LUMARIX_PCI_DEVICES", (dir / "nowhere").c_str(), 1);
  EXPECT_EQ(ForcePnPEnumeration(nullptr, nullptr, nullptr), -1);
  // WalkBoards returns before the counting action runs, so a list that cannot be opened gives the
  // same answer as one without a board.
  EXPECT_EQ(DetectHardwareAndCloseWizard(nullptr, nullptr, inf.c_str()), 1);
}

}  // namespace
