// Acquisition images: source assignment, surfaces, signals, grab and live
// over the stand-in driver's frame threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "PcDriver.h"
#include "PcDriverSim.h"
#include "Sys.h"
#include "YAcquisition.h"

namespace {

// memcpy reads the four counter bytes at whatever address they sit, without alignment or aliasing
// trouble.
std::uint32_t FrameOf(const void* row) {
  std::uint32_t v = 0;
  std::memcpy(&v, row, 4);
  return v;
}

class OpcImages : public ::testing::Test {
 protected:
  // The boards are added before OPCOpen because the configuration loads its board list in its
  // constructor. The error is cleared last, so a test starts from 0.
  void SetUp() override {
    YSetTraceMode(Y_TRACE_SILENT);
    PcSimReset();
    const PcSimBoard boards[] = {{3, 4, "B0", "ID0", 1000}, {5, 7, "B1", "ID1", 1001}};
    for (const PcSimBoard& b : boards) PcSimAddBoard(&b);
    PcSimSetFramePeriod(300);
    lumarix::sys::SetTimeoutSetting("OpcGrab", 5000);
    OPCOpen();
    YOk();
  }
  // Images are locals of the test bodies and are gone by now, so OPCClose is not refused, and the
  // driver is closed before the simulation is reset.
  void TearDown() override {
    OPCClose();
    PcSimReset();
    lumarix::sys::ClearTimeoutSettings();
  }
};

// An image that counts its hooks (they run on the driver's thread).
class HookedImage : public OPCImageBW8 {
 public:
  using OPCImageBW8::OPCImageBW8;
  void OnPCAcquisition(int signal) override {
    lastSignal = signal;
    // The surface just reported is whole: both counters of its first and
    // last rows agree.
    const auto* p = static_cast<const std::uint8_t*>(GetSurfacePtr());
    const int pitch = GetImageSizeX();
    // For 640 by 480 pixels these read at offsets 636 and 307196, the last four bytes of the first
    // and last rows. Different counters mean that the surface held parts of two frames.
    const std::uint32_t first = FrameOf(p + pitch - 4), last = FrameOf(p + (GetImageSizeY() - 1) * pitch + pitch - 4);
    if (first != last) ++torn;
    // Counted last, so a test that has waited for this count also sees lastSignal and torn for
    // that frame.
    ++acquisitions;
  }
  void OnPCTiming(int signal) override { (signal == 5 ? starts : ends)++; }
  // Atomic because the driver's thread writes them while the test thread reads.
  std::atomic<int> acquisitions{0}, starts{0}, ends{0}, torn{0}, lastSignal{0};
};

// Sleeps a millisecond per round for up to 5000 rounds, so a missing signal fails the test instead
// of hanging it.
bool WaitFor(const std::atomic<int>& n, int atLeast) {
  for (int i = 0; i < 5000 && n.load() < atLeast; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return n.load() >= atLeast;
}

// Bit n - 1 of the mask stands for signal n: 0x31 is signals 1, 5 and 6, and 0x44 adds signals 3
// and 7. A protected image starts with signal 2 instead of signal 1.
TEST_F(OpcImages, DefaultsAndRefusedGeometry) {
  OPCImageBW8 image;
  EXPECT_EQ(image.GetNumImages(), 3);
  unsigned mask = 0;
  image.GetUsedCallBacks(mask);
  EXPECT_EQ(mask, 1u);
  image.UseTimingCallBack(1);
  image.UseExceptionCallBack(1);
  image.GetUsedCallBacks(mask);
  EXPECT_EQ(mask, 0xB9u);  // signals 1, 4, 5, 6, 8
  image.UseExceptionCallBack(0);
  image.GetUsedCallBacks(mask);
  EXPECT_EQ(mask, 0x31u);
  image.UseErrorCallBack(1);
  image.GetUsedCallBacks(mask);
  EXPECT_EQ(mask, 0x31u | 0x44u);

  OPCImageC24 protectedImage(2, OPC_SURFACE_PROTECTED);
  protectedImage.GetUsedCallBacks(mask);
  EXPECT_EQ(mask, 2u);

  // Without a source there is no channel to ask, hence 14014. The YOk that follows proves that
  // GetChannelState reports the error itself.
  image.Grab();
  EXPECT_EQ(YGetError(), 14014);
  YOk();
  EXPECT_EQ(image.GetChannelState(), -1);
  EXPECT_EQ(YGetError(), 14014);
  const int width = image.GetWidth();
  // A refused width must leave the geometry as it was, so the old value is compared afterwards.
  image.SetWidth(10);
  EXPECT_EQ(YGetError(), 14521);
  EXPECT_EQ(image.GetWidth(), width);
  image.SetImagePtr(nullptr, 0);
  EXPECT_EQ(YGetError(), 14521);
  YOk();
  image.AssignSource("a", "b", 1);
  EXPECT_EQ(YGetError(), 32766);
  EXPECT_EQ(image.SaveImage(), 1);
  EXPECT_EQ(YGetError(), 1003);
}

TEST_F(OpcImages, AssignmentWhileClosedOrMissing) {
  // The fixture has already opened the library, so it is closed here to reach the 14015 path.
  OPCClose();
  OPCImageBW8 image;
  image.AssignSourceByIndex("a.cam", "SyncEIA", 0);
  EXPECT_EQ(YGetError(), 14015);
  EXPECT_EQ(image.GetBoard(), nullptr);
  OPCOpen();
  YOk();
  // The fixture adds two boards, with indexes 0 and 1, so 2 finds none.
  image.AssignSourceByIndex("a.cam", "SyncEIA", 2);
  EXPECT_EQ(YGetError(), 14005);
  EXPECT_EQ(image.GetOPCChannel(), nullptr);
}

TEST_F(OpcImages, OpcGrabShowsTheFilledSurface) {
  OPCImageBW8 image;
  image.AssignSourceByIndex("a.cam", "SyncEIA", 0);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_NE(image.GetOPCChannel(), nullptr);
  EXPECT_TRUE(image.IsActive());
  EXPECT_EQ(image.GetWidth(), 640);
  EXPECT_EQ(image.GetHeight(), 480);
  // Signals: acquisition signal on, the others off; protection 0 -> 1.
  const std::uint32_t ch = image.GetOPCChannel()->GetHdl();
  PcInstance on = 0;
  int protection = 0;
  ASSERT_EQ(PcGetParamInst(ch, 0x60001, &on), 0);
  EXPECT_EQ(on, 5u);
  ASSERT_EQ(PcGetParamInst(ch, 0x60005, &on), 0);
  EXPECT_EQ(on, 4u);
  ASSERT_EQ(PcGetParamInt(ch, 0x34000, &protection), 0);
  EXPECT_EQ(protection, 1);

  // Four grabs over three surfaces fill at least one surface twice, and the frame number in the
  // pixels proves that the new frame is shown.
  for (std::uint32_t frame = 1; frame <= 4; ++frame) {
    image.Grab();
    ASSERT_EQ(YGetError(), 0);
    const int index = image.GetOPCChannel()->GetSurfaceIndex();
    EXPECT_EQ(image.GetSurfacePtr(), image.GetBuffer(index));
    EXPECT_EQ(image.GetSurfacePtr(), image.GetBuffer(-1));
    EXPECT_EQ(FrameOf(image.GetImagePtr(0, 0)), frame);
    // Column 636 is the last one where a four-byte counter still fits in a 640-pixel row.
    EXPECT_EQ(FrameOf(image.GetImagePtr(636, 479)), frame);
    EXPECT_EQ(image.GetChannelState(), 1);
  }
  // Images over the buffers: index -1 is the current one, others wrap.
  EXPECT_EQ(image[5], image[2]);
  EXPECT_EQ(image[-1], image[image.GetOPCChannel()->GetSurfaceIndex()]);
  EXPECT_EQ((*image[1]).GetImagePtr(0, 0), image.GetBuffer(1));
}

TEST_F(OpcImages, OpcGrabShowsTheSimulatedScene) {
  // A scene given to the stand-in camera fills the grabbed frame; the
  // reset brings back the ramp.
  struct Scene {
    int calls = 0;
    // Static, so that it can be passed as a plain function pointer, with the object coming back
    // through context. Row r is filled with r % 200, which fits in a byte: row 431 holds 31.
    static void Fill(void* context, std::uint8_t* base, std::int64_t size, std::int64_t pitch, std::uint32_t) {
      auto* s = static_cast<Scene*>(context);
      ++s->calls;
      for (std::int64_t r = 0; r < size / pitch; ++r)
        std::memset(base + r * pitch, static_cast<int>(r % 200), static_cast<std::size_t>(pitch));
    }
  } scene;
  PcSimSetScene(&Scene::Fill, &scene);
  // Declared after scene and so destroyed before it, which keeps the fill context alive as long as
  // the image.
  OPCImageBW8 image;
  image.AssignSourceByIndex("a.cam", "SyncEIA", 0);
  image.Grab();
  ASSERT_EQ(YGetError(), 0);
  EXPECT_GE(scene.calls, 1);
  EXPECT_EQ(image.GetPixel(0, 7), 7);
  EXPECT_EQ(image.GetPixel(639, 431), 431 % 200);
}

TEST_F(OpcImages, OpcGrabWaitsWithATimeOut) {
  OPCImageBW8 image;
  image.AssignSourceByIndex("a.cam", "SyncEIA", 0);
  ASSERT_EQ(YGetError(), 0);
  lumarix::sys::SetTimeoutSetting("OpcGrab", 30);
  // The long frame period makes the wait run out before a frame arrives.
  PcSimSetFramePeriod(2000000);
  image.Grab();
  EXPECT_EQ(YGetError(), 14512);
  YOk();
  image.Live(-1);
  image.EndLive(-1);  // running, and no frame comes
  EXPECT_EQ(YGetError(), 14512);
  YOk();
  // With 0 there is no wait for a frame, so the call succeeds although none comes.
  image.EndLive(0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(image.GetChannelState(), 1);
}

TEST_F(OpcImages, OpcHooksNeverWakeAGrab) {
  HookedImage image;
  image.UseAcquisitionCallBack(1);
  image.UseTimingCallBack(1);
  image.AssignSourceByIndex("a.cam", "SyncEIA", 0);
  ASSERT_EQ(YGetError(), 0);
  image.Grab();  // returns at once; the hook reports the frame
  EXPECT_TRUE(WaitFor(image.acquisitions, 1));
  EXPECT_EQ(image.lastSignal.load(), 1);
  image.Live(20);
  // One frame from Grab and 20 from Live make 21.
  EXPECT_TRUE(WaitFor(image.acquisitions, 21));
  EXPECT_TRUE(WaitFor(image.ends, 21));
  EXPECT_GE(image.starts.load(), 21);
  EXPECT_EQ(image.torn.load(), 0);
  image.EndLive(0);
  EXPECT_EQ(image.GetChannelState(), 1);
}

TEST_F(OpcImages, OpcEndLive) {
  OPCImageBW8 image(3, OPC_SURFACE_PROTECTED);
  image.AssignSourceByIndex("a.cam", "SyncEIA", 1);
  ASSERT_EQ(YGetError(), 0);
  int protection = 0;
  ASSERT_EQ(image.GetParam(0x34000u, &protection), 0);
  EXPECT_EQ(protection, 2);
  image.Live(-1);
  image.EndLive(-1);  // waits for the next frame, no command
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(image.GetChannelState(), 2);
  int frames = 0;
  ASSERT_EQ(image.GetParam(0x100000u, &frames), 0);
  image.EndLive(2);  // two more frames, then the channel stops
  EXPECT_EQ(YGetError(), 0);
  // The channel may stop after EndLive has returned, so its state is polled.
  for (int i = 0; i < 2000 && image.GetChannelState() == 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(image.GetChannelState(), 1);
  int after = 0;
  ASSERT_EQ(image.GetParam(0x100000u, &after), 0);
  EXPECT_GE(after, frames + 2);
  // One frame may arrive between reading the counter and the EndLive command, so one more than the
  // two requested is accepted.
  EXPECT_LE(after, frames + 3);
  image.EndLive(0);  // stopped: returns without waiting
  EXPECT_EQ(YGetError(), 0);
}

TEST_F(OpcImages, OpcColourImageUsesTheSurfacePitch) {
  PcSimAddModel("SyncOdd", 33, 5, 1);  // 99-byte rows: not a multiple of 4
  OPCImageC24 image(2, OPC_SURFACE_UNPROTECTED);
  image.AssignSourceByIndex("a.cam", "SyncOdd", 0);
  ASSERT_EQ(YGetError(), 0);
  const std::uint32_t s = [&] {
    PcInstance h = 0;
    PcGetParamInst(image.GetOPCChannel()->GetHdl(), 0x30000, &h);
    return static_cast<std::uint32_t>(h);
  }();
  int pitch = 0, d0000 = 0;
  ASSERT_EQ(PcGetParamInt(s, 0x74000, &pitch), 0);
  ASSERT_EQ(PcGetParamInt(s, 0xd0000, &d0000), 0);
  EXPECT_EQ(pitch, 99);
  EXPECT_EQ(d0000, 2);
  EXPECT_EQ(image.GetBitsPerRow(), 99 * 8);
  image.Grab();
  ASSERT_EQ(YGetError(), 0);
  // Row 4 starts at byte 4 * 99 = 396; with rows padded to 100 bytes the read would start at 400
  // and miss the counter.
  EXPECT_EQ(FrameOf(image.GetImagePtr(0, 4)), 1u);
}

TEST_F(OpcImages, OpcSourceChooser) {
  struct Case {
    std::int32_t board, fail;
    bool assigned;
  };
  // Board -1 and the three failure values must leave the image unassigned without an error; the
  // last case shows that the chooser can assign a source.
  for (const Case& c :
       {Case{-1, 0, false}, Case{0, 1, false}, Case{0, 2, false}, Case{0, 3, false}, Case{1, 0, true}}) {
    PcSimSetChooser(c.board, "a.cam", "SyncEIA", c.fail);
    OPCImageBW8 image;
    YOk();
    image.AssignSource();
    EXPECT_EQ(image.GetOPCChannel() != nullptr, c.assigned) << c.board << " " << c.fail;
    EXPECT_EQ(YGetError(), 0);
    if (c.assigned) {
      EXPECT_STREQ(image.GetModel(), "SyncEIA");
    }
  }
}

TEST_F(OpcImages, OpcSharedChannelAndProcessors) {
  // Held by pointer so that the test can destroy a and b at chosen points and check the counts in
  // between.
  auto a = std::make_unique<OPCImageBW8>();
  auto b = std::make_unique<OPCImageBW8>();
  a->AssignSourceByIndex(1, 0);  // RLC8 on board 0 with no camera file
  ASSERT_EQ(YGetError(), 0);
  b->AssignSourceByIndex(1, 0);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(a->GetOPCChannel(), b->GetOPCChannel());
  EXPECT_EQ(a->GetOPCChannel()->GetRefCount(), 2);
  EXPECT_FALSE(a->IsActive());  // activating b deactivated a
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(a->GetProcessor(), b->GetProcessor());
  OPCBoard* board = a->GetBoard();
  EXPECT_EQ(board->GetProcessorCount(), 1);
  // The refusal also keeps board valid for the checks that follow.
  OPCClose();  // images still use the board: refused
  EXPECT_EQ(YGetError(), 14506);
  a.reset();
  EXPECT_EQ(board->GetChannelCount(), 1);
  EXPECT_EQ(board->GetProcessorCount(), 1);
  // The count of 1 afterwards shows that the old processor was released, not kept beside the new
  // one.
  b->ChangeProcess("SHADING8");
  EXPECT_EQ(b->GetProcessType(), 2);
  EXPECT_EQ(board->GetProcessorCount(), 1);
  EXPECT_TRUE(b->IsActive());
  b->Grab();
  EXPECT_EQ(YGetError(), 0);
  b.reset();
  EXPECT_EQ(board->GetChannelCount(), 0);
  EXPECT_EQ(board->GetProcessorCount(), 0);
  EXPECT_EQ(PcSimObjects(), 0);
}

}  // namespace
