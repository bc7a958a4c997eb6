// Live acquisition on two channels with hooks: every frame a hook sees is
// whole (the counters at the ends of its first and last rows agree) and
// comes after the one before. LUMARIX_SOAK_SECONDS sets the length
// (scripts/soak runs it longer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PcDriverSim.h"
#include "YAcquisition.h"

namespace {

class SoakImage : public OPCImageBW8 {
 public:
  SoakImage() : OPCImageBW8(3, OPC_SURFACE_UNPROTECTED) { UseAcquisitionCallBack(1); }
  void OnPCAcquisition(int) override {
    const auto* p = static_cast<const std::uint8_t*>(GetSurfacePtr());
    const int pitch = GetImageSizeX(), rows = GetImageSizeY();
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, p + pitch - 4, 4);
    std::memcpy(&last, p + std::size_t(rows - 1) * pitch + pitch - 4, 4);
    if (first != last) ++torn;
    if (first <= previous) ++outOfOrder;
    previous = first;
    ++frames;
  }
  std::atomic<int> frames{0}, torn{0}, outOfOrder{0};
  std::uint32_t previous = 0;  // driver thread only
};

TEST(OpcSoak, LiveOnTwoChannelsWithHooks) {
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 0.3;
  YSetTraceMode(Y_TRACE_SILENT);
  PcSimReset();
  const PcSimBoard board{5, 1, "B", "ID", 1};
  PcSimAddBoard(&board);
  PcSimAddModel("SyncSmall", 64, 48, 1);
  PcSimSetFramePeriod(100);
  OPCOpen();
  {
    SoakImage a, b;
    a.AssignSourceByIndex("a.cam", "SyncSmall", 0);
    b.AssignSourceByIndex("b.cam", "SyncEIA", 0);
    ASSERT_EQ(YGetError(), 0);
    ASSERT_NE(a.GetOPCChannel(), b.GetOPCChannel());
    a.Live(-1);
    b.Live(-1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int restarts = 0;
    while (std::chrono::steady_clock::now() < end) {
      // Stop and restart one channel now and then while the other runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (++restarts % 5 == 0) {
        a.EndLive(0);
        a.Live(-1);
      }
    }
    a.EndLive(0);
    b.EndLive(0);
    EXPECT_GT(a.frames.load(), 0);
    EXPECT_GT(b.frames.load(), 0);
    EXPECT_EQ(a.torn.load() + b.torn.load(), 0);
    EXPECT_EQ(a.outOfOrder.load() + b.outOfOrder.load(), 0);
  }
  EXPECT_EQ(PcSimObjects(), 0);
  EXPECT_EQ(PcSimRunningThreads(), 0);
  OPCClose();
  PcSimReset();
}

}  // namespace
