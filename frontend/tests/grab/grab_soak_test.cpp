// The fake grab program, as a process of its own, keeps opening and closing
// its nine sources while the link polls and transfers: no slot is left
// holding a handle or a view once the program is gone, no descriptor
// leaks, and resident memory stays flat.
// LUMARIX_SOAK_SECONDS sets the length (scripts/soak runs it longer).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Orva.h"
#include "ResidentMemory.h"
#include "Sys.h"
#include "shell/YAccGrabberLink.h"
#include "support/ShellFixture.h"

// Under the address checker freed blocks wait in a quarantine of 256 MB
// before reuse, which alone would make resident memory climb through a
// long run; a small one keeps the measure about this program's memory.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }

namespace lumarix::frontend::testing {
namespace {

using lumarix::testing::OpenDescriptors;
using lumarix::testing::ResidentKiB;

class GreyTarget : public GrabTarget {
 public:
  GreyTarget() { image.SetTitle("YBW8Image1"); }
  std::string Title() const override { return "YBW8Image1"; }
  int GetImageType() const override { return 1; }
  YGenericROI* Image() override { return &image; }
  void ImageSizeChanged() override {}
  void RefreshViews() override { ++copies; }
  void SetModified() override {}
  void MakeCurrent() override {}
  YImageBW8 image{16, 16};
  int copies = 0;
};

class GrabSoak : public ShellTest {};

TEST_F(GrabSoak, SourcesComingAndGoingWhileTheLinkPolls) {
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 0.5;
  const std::string ns = "orvagrab-soak-" + std::to_string(getpid());
  GreyTarget target;
  YAccGrabberLink link(*app, ns);
  link.SetTargets([&target] { return std::vector<GrabTarget*>{&target}; });
  // No toolbar: the destination is set directly, not picked from a list.

  const int descriptorsBefore = OpenDescriptors();
  char length[32];
  std::snprintf(length, sizeof length, "%.3f", seconds);
  const sys::HANDLE program = sys::CreateProcess({FAKE_ORVAGRAB, ns, length});
  ASSERT_NE(program, sys::kNullHandle);

  long warm = 0;
  int polls = 0, live = 0;
  const auto start = std::chrono::steady_clock::now();
  while (sys::WaitForSingleObject(program, 0) == sys::WAIT_TIMEOUT) {
    link.Refresh();
    if (link.Available()) {
      link.FillBoardList();
      for (int i = 0; i < grab::kSlotCount; ++i) live += link.SlotLive(i);
      if (link.CurrentSlot() >= 0) {
        link.SetDestination(link.CurrentSlot(), &target);
        link.Transfer();  // the slot may close meanwhile: the views stay mapped until the next poll
      }
    }
    ++polls;
    // Memory is taken as settled after a tenth of the run (at least 200 ms).
    const auto settle = std::chrono::duration<double>(std::max(0.2, seconds / 10));
    if (!warm && std::chrono::steady_clock::now() - start > settle) warm = ResidentKiB();
  }
  std::uint32_t code = 99;
  ASSERT_TRUE(sys::GetExitCodeProcess(program, &code));
  EXPECT_EQ(code, 0u);
  sys::CloseHandle(program);

  link.Refresh();  // the program is gone
  EXPECT_FALSE(link.Available());
  EXPECT_EQ(link.OpenHandleCount(), 0);
  EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
  EXPECT_GT(polls, 5);
  EXPECT_GT(live, 0);
  EXPECT_GT(target.copies, 0);
  if (warm) {
    EXPECT_LT(ResidentKiB() - warm, 16 * 1024) << "resident memory grew";
  }
  std::printf("grab soak: %d polls, %d live slots seen, %d transfers\n", polls, live, target.copies);
}

}  // namespace
}  // namespace lumarix::frontend::testing
