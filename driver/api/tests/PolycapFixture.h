// A simulated device with two boards, installed as the service the library
// starts, and every time-out shortened.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Polycap32.h"
#include "SimPolycap.h"
#include "Sys.h"

namespace polycap_test {

using lumarix::sim::PolycapCode;

// Copies the bytes instead of casting the pointer, so the offset need not be aligned; four bytes
// must exist from there on.
inline std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Leaves PolycapSystemInitialize to the tests. Board types 64 and 8 are the two that the library
// reports under other numbers.
class PolycapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumarix::sys::SetTimeoutSetting("PolycapSignalWait", 30);
    lumarix::sys::SetTimeoutSetting("PolycapHandlerLock", 200);
    lumarix::sys::SetTimeoutSetting("PolycapThreadStart", 2000);
    lumarix::sys::SetTimeoutSetting("PolycapThreadStop", 2000);
    device = std::make_shared<lumarix::sim::SimPolycap>();
    lumarix::sim::SimBoard a;
    a.type = 64;
    a.number = 11;
    a.word2 = 7;
    // Exactly 16 characters, so the name has no terminator.
    std::memcpy(a.name, "FIRSTBOARDNAME16", 16);
    a.location = 3;
    a.sources = {{100, 0}, {101, -4}};
    a.word129 = 129;
    a.word130 = 130;
    device->AddBoard(a);
    lumarix::sim::SimBoard b;
    b.type = 8;
    b.number = 12;
    device->AddBoard(b);
    lumarix::sim::InstallPolycap(device);
  }
  // The library shuts down while the simulated device is still installed, because terminating
  // sends controls to it. The result is ignored, as a test may have terminated already or never
  // initialised.
  void TearDown() override {
    PolycapSystemTerminate();
    lumarix::sim::InstallPolycap(nullptr);
    lumarix::sys::ClearTimeoutSettings();
  }
  std::shared_ptr<lumarix::sim::SimPolycap> device;
};

}  // namespace polycap_test
