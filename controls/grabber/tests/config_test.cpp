// The board configuration control over a Plus board (index 0) and a Max
// board (index 1).
#include "GrabberFixture.h"

namespace {

using namespace grabber_test;

// Each test gets its own control, created in SetUp and released in TearDown around the base
// fixture's own steps.
class Config : public GrabberTest {
 protected:
  void SetUp() override {
    GrabberTest::SetUp();
    // A failed creation is fatal here, so the test body never runs with a null pointer.
    config = Create("YQuentaACL.YConfigQuenta.1");
    ASSERT_TRUE(config);
  }
  void TearDown() override {
    // Released before the base teardown; left to the member's destructor, the control would
    // outlive whatever the base fixture tears down.
    config = nullptr;
    GrabberTest::TearDown();
  }
  ComPtr<IDispatch> config;
};

const char* kMaxOnly =
    "Error: Invalid board type or invalid index. Notes: this property is available only on Quenta Max boards.";

TEST_F(Config, BoardInformationAndIndexChecks) {
  EXPECT_EQ(Get(config.get(), "BoardCount").value.lVal, 2);
  EXPECT_EQ(Get(config.get(), "BoardName", {Variant::I4(0)}).value.bstrVal, u"PLUSBOARD");
  EXPECT_EQ(Get(config.get(), "SerialNumber", {Variant::I4(1)}).value.lVal, 12);
  EXPECT_EQ(Get(config.get(), "BoardType", {Variant::I4(0)}).value.lVal, 2);  // yQuentaPlus
  EXPECT_EQ(Get(config.get(), "BoardType", {Variant::I4(1)}).value.lVal, 5);  // yQuentaMaxI
  // With two boards the valid indices are 0 and 1, so 2 is the first one past the end.
  const CallResult bad = Get(config.get(), "BoardName", {Variant::I4(2)});
  EXPECT_EQ(Text(bad), "Error: Invalid Index value.");
  EXPECT_EQ(bad.excep.bstrSource, u"YQuentaACL.YConfigQuenta.1");  // the class raised it
  EXPECT_EQ(Text(Get(config.get(), "SerialNumber", {Variant::I4(-1)})), "Error: Invalid Index value.");
  // BoardType answers the same bad index with the missing-device text, not the Invalid Index one.
  EXPECT_EQ(Text(Get(config.get(), "BoardType", {Variant::I4(2)})),
            "Error: No device compatible with Polycap for Quenta was found in the computer. Check if the board or "
            "the device drivers were properly installed.");
}

TEST_F(Config, WatchdogOnlyOnMaxBoards) {
  // A Plus board and an index of -1 give the same message, so callers cannot tell the two cases
  // apart by text.
  EXPECT_EQ(Text(Put(config.get(), "WatchDogSetting", Variant::I4(3), {Variant::I4(0)})), kMaxOnly);
  EXPECT_EQ(Text(Get(config.get(), "WatchDogSetting", {Variant::I4(-1)})), kMaxOnly);
  const CallResult r = Put(config.get(), "WatchDogSetting", Variant::I4(3), {Variant::I4(1)});  // short
  // Fatal, because the stored parameter and the read-back below mean nothing if the put failed.
  ASSERT_EQ(r.hr, S_OK) << Text(r);
  // The property value is translated on its way to the board: 3 is stored as 4, and the getter
  // maps it back to 3.
  EXPECT_EQ(device->Board(1).params[79], 4);
  EXPECT_EQ(Get(config.get(), "WatchDogSetting", {Variant::I4(1)}).value.lVal, 3);
  EXPECT_EQ(Text(Put(config.get(), "SerialLineSettings", Variant::I4(129), {Variant::I4(1)})),
            "Error: Invalid parameter value.");
  EXPECT_EQ(Text(Call(config.get(), "SerialLinePutChar", {Variant::I4(1), Variant::R8(3.5)})),
            "Error: Argument Data has an invalid type.\n");
}

TEST_F(Config, OutputStateWritesTheLineParameter) {
  // The indices are the board, then the line; unlike the watchdog setting, the 5 is stored
  // unchanged.
  ASSERT_EQ(Put(config.get(), "OutputState", Variant::I4(5), {Variant::I4(1), Variant::I4(21)}).hr, S_OK);
  EXPECT_EQ(device->Board(1).params[1557], 5);
  // 2 is refused although the larger 5 is accepted, so an upper-bound check alone would not do.
  EXPECT_EQ(Text(Put(config.get(), "OutputState", Variant::I4(2), {Variant::I4(1), Variant::I4(21)})),
            "Error: Could not set OutputState. Invalid value:\n values on SET must be yOutputStateLOW, "
            "yOutputStateHIGH or yOutputStateTOGGLE");
}

}  // namespace
