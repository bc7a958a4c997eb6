/*
 * Checks how the Polycap API gets its device when none is installed directly: a service entry in
 * the settings store names a module, and initialisation starts that service to make the device
 * available. The tests follow the service through its states with the query and stop calls,
 * starting from an empty store, and also look up exported functions by decorated name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Polycap32.h"
#include "Settings.h"
#include "SimPolycap.h"
#include "Sys.h"

using namespace lumarix;
namespace fs = std::filesystem;

namespace {

class PolycapService : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("LUMARIX_TEST_TMP");
    // Tests of this fixture run in parallel processes: each has its own store.
    dir = fs::path(tmp ? tmp : "/tmp") / ("polycap_service_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    settings::SetStoreFiles((dir / "user").string(), (dir / "machine").string());
  }
  // The API is shut down first, while its device and service are still there. A test that has
  // already called Terminate loses nothing, since a second call just returns -1.
  void TearDown() override {
    PolycapSystemTerminate();
    sys::UnregisterDevice("Polycap");
    sys::UnregisterService("POLYCAP");
    settings::SetStoreFiles("", "");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(PolycapService, DeviceStartedThroughTheServiceTable) {
  // No service configured: the device cannot be opened.
  EXPECT_EQ(PolycapSystemInitialize(), -7);
  ASSERT_TRUE(settings::SetValue(settings::Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP",
                                 "ImagePath", settings::Value::Sz(SIM_MODULE)));
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  EXPECT_TRUE(sys::ServiceRunning("POLYCAP"));
  std::int32_t info[69] = {}, count = 0;
  ASSERT_EQ(PolycapSystemGetBoardInfo(info, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(PolycapSystemTerminate(), 0);
  // A stopped service is started again by the next initialisation.
  std::uint32_t state = 0;
  // Terminate closes the API but leaves the service running; it takes StopService to end it.
  ASSERT_TRUE(sys::QueryServiceStatus("POLYCAP", &state));
  EXPECT_EQ(state, sys::SERVICE_RUNNING);
  ASSERT_TRUE(sys::StopService("POLYCAP"));
  EXPECT_FALSE(sys::StopService("POLYCAP"));
  EXPECT_EQ(sys::GetLastError(), sys::ERROR_SERVICE_NOT_ACTIVE);
  ASSERT_TRUE(sys::QueryServiceStatus("POLYCAP", &state));
  EXPECT_EQ(state, sys::SERVICE_STOPPED);
  EXPECT_EQ(sys::CreateFileA("\\\\.\\Polycap"), sys::kNullHandle);  // the device went with it
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  ASSERT_TRUE(sys::QueryServiceStatus("POLYCAP", &state));
  EXPECT_EQ(state, sys::SERVICE_RUNNING);
  EXPECT_EQ(PolycapSystemTerminate(), 0);
}

// The ImagePath entry alone makes the service known. Without it the query fails as non-existent;
// with it the state is stopped, though nothing was ever started, and StopService still fails.
TEST_F(PolycapService, StatusOfConfiguredAndUnknownServices) {
  std::uint32_t state = 0;
  EXPECT_FALSE(sys::QueryServiceStatus("POLYCAP", &state));
  EXPECT_EQ(sys::GetLastError(), sys::ERROR_SERVICE_DOES_NOT_EXIST);
  ASSERT_TRUE(settings::SetValue(settings::Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP",
                                 "ImagePath", settings::Value::Sz(SIM_MODULE)));
  ASSERT_TRUE(sys::QueryServiceStatus("POLYCAP", &state));
  EXPECT_EQ(state, sys::SERVICE_STOPPED);
  EXPECT_FALSE(sys::StopService("POLYCAP"));
}

// The names follow the 32-bit Windows stdcall form of underscore, name, @ and argument bytes, so
// @12 stands for three arguments of 4 bytes. An unknown name gives null, and so does a known one
// with a suffix that is not a number.
TEST_F(PolycapService, DecoratedExportNamesResolve) {
  sys::HMODULE m = sys::LoadLibrary(POLYCAP_MODULE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(sys::GetProcAddress(m, "_PolycapSystemInitialize@0"), nullptr);
  EXPECT_NE(sys::GetProcAddress(m, "_PolycapSystemGetBoardParam@12"), nullptr);
  EXPECT_EQ(sys::GetProcAddress(m, "_PolycapChannelFrobnicate@4"), nullptr);
  EXPECT_EQ(sys::GetProcAddress(m, "PolycapSystemInitialize@x"), nullptr);
  EXPECT_TRUE(sys::FreeLibrary(m));
  EXPECT_EQ(sys::LoadLibrary((dir / "missing.so").c_str()), nullptr);
}

}  // namespace
