// Channel parameters, grab values and the acquisition state machine.
#include <cstring>

#include "ServerRig.h"
#include "channel/Channel.h"

using namespace pcserver_test;
using namespace lumarix::polycap;

namespace {

// Each test drives one channel of application slot 0 through the server's numbered commands and
// compares the replies with what the simulated device recorded. A typical run adds surfaces to the
// channel's cluster, sets its parameters, writes 1 to the channel state and then starts
// acquisition with command 0. Grabs and state changes arrive later than the commands that cause
// them, so tests poll with WaitFor and add a short sleep where an extra grab must be ruled out.
// Posted grabs are read as word arrays, and surfaces are inspected under the set's lock.
class PcServerChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
    ch = static_cast<std::uint32_t>(rig.CreateChannel(0));
    ASSERT_LT(ch, 120u);
  }
  // Returns the slot of the first surface alone, or 0 when n is 0. EXPECT is used because a fatal
  // ASSERT needs a function returning void, so a refused surface is reported while the loop goes
  // on.
  std::uint32_t AddToCluster(std::uint32_t n) {
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto s = static_cast<std::uint32_t>(rig.AddSurface(0));
      if (i == 0) first = s;
      EXPECT_EQ(rig.Run(0, 14, {ch, s}), 0);
    }
    return first;
  }
  // A failing ASSERT leaves this helper but not the calling test, which carries on with the
  // parameter unset; the id is printed to tell which call it was.
  void Set(std::uint32_t id, std::int32_t v) { ASSERT_EQ(rig.SetInt(0, ch, id, v), 0) << id; }
  std::uint32_t State() { return rig.ChannelOf(ch)->State(); }
  // Needs at least one posted grab on board 0, because back() on an empty vector is undefined.
  // Callers wait for the grab count first.
  std::vector<std::uint32_t> LastGrab() { return rig.device.PostedGrabs(0).back(); }

  Rig rig;
  std::uint32_t ch = 0;
};

TEST_F(PcServerChannel, PictureControlsBecomeGrabValues) {
  struct Case {
    std::uint32_t id;
    std::int32_t value;
    // A pointer to member lets one loop check a different register field for each row.
    std::uint16_t Channel::Video::*field;
    std::uint16_t expect;
  };
  // Gain 65536 gives 216, so 155038 comes to 155038 * 216 / 65536 = 510.99 and is expected as 511:
  // the result is rounded, not cut off. Offsets end as eight-bit two's complement: -32768 / 256 =
  // -128, stored as 128. Hue 0 gives 0 while hue 1 already gives 127.
  const Case cases[] = {
      {SK_PARAM_VideoGain, 65536, &Channel::Video::contrast, 216},
      {SK_PARAM_VideoUGain, 65536, &Channel::Video::uSat, 254},
      {SK_PARAM_VideoVGain, 65536, &Channel::Video::vSat, 180},
      {SK_PARAM_VideoGain, 155038, &Channel::Video::contrast, 511},
      {SK_PARAM_VideoOffset, -32768, &Channel::Video::brightness, 128},
      {SK_PARAM_VideoOffset, 32505, &Channel::Video::brightness, 127},
      {SK_PARAM_VideoOffset, 0, &Channel::Video::brightness, 0},
      {SK_PARAM_VideoHue, 0x5A0000, &Channel::Video::hue, 0},
      {SK_PARAM_VideoHue, 1, &Channel::Video::hue, 127},
      {SK_PARAM_VideoHue, 0, &Channel::Video::hue, 0},
      {SK_PARAM_VideoHue, -5852364, &Channel::Video::hue, 127},
  };
  for (const auto& c : cases) {
    Set(c.id, c.value);
    EXPECT_EQ(rig.ChannelOf(ch)->VideoValues().*c.field, c.expect) << c.id << " = " << c.value;
  }
  // Out of range: refused, nothing changes.
  EXPECT_EQ(rig.SetInt(0, ch, SK_PARAM_VideoGain, 155039), -5);
  EXPECT_EQ(rig.SetInt(0, ch, 9999, 1), -5);
  EXPECT_EQ(rig.Run(0, 11, {ch, SK_PARAM_VideoGain, 7, 0}), -1);  // unknown value type
  std::int32_t v = 0;
  // Reads back the value of the table's last row, so that row must stay a hue row. It also shows
  // that the refused writes above left the hue alone.
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_VideoHue, &v), 0);
  EXPECT_EQ(v, -5852364);
  // An unknown id is -1 when read but -5 when written, so the two codes can't be swapped.
  EXPECT_EQ(rig.GetInt(0, ch, 9999, &v), -1);
}

TEST_F(PcServerChannel, GrabCommandCarriesTheChannelsValues) {
  AddToCluster(1);
  Set(SK_PARAM_VideoGain, 65536);
  Set(SK_PARAM_InitGrabDelay, 7);
  Set(SK_PARAM_RepeatGrabDelay, 9);
  // The count is the number of repeats after the first grab, so 0 means one grab and then idle.
  Set(SK_PARAM_RepeatGrabCount, 0);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  // Both conditions matter: the count shows that the command was posted, and idle shows that the
  // channel has finished with it.
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() == 1 && State() == kIdle; }));
  const auto g = LastGrab();
  EXPECT_EQ(g[0], 1u);
  EXPECT_EQ(g[2], 2u);  // board type
  EXPECT_EQ(g[3], ch);
  EXPECT_EQ(g[4], 0u);  // position
  // A 9 here would mean that the repeat delay had been used for the first grab.
  EXPECT_EQ(g[5], 7u);  // first grab: initial delay
  // 216 follows from the gain set above. The 254 and 180 below come from defaults, as this test
  // never sets the U and V gains.
  EXPECT_EQ(g[17], 216u);
  EXPECT_EQ(g[14], 254u);
  EXPECT_EQ(g[15], 180u);
  EXPECT_EQ(g[29], 1u);
  EXPECT_EQ(g[38], 0u);  // no output program
}

TEST_F(PcServerChannel, ParametersRecomputeThroughTheSharedClass) {
  // The NTSC standard derives the timing and the image window.
  Set(SK_PARAM_Standard, 3);
  struct Case {
    std::uint32_t id;
    std::int32_t expect;
  };
  const Case cases[] = {{SK_PARAM_QntTmgSizeX, 640},
                        {SK_PARAM_QntTmgSizeY, 480},
                        {SK_PARAM_ImageSizeX, 640},
                        {SK_PARAM_FirstFieldLines, 240},
                        {SK_PARAM_SecondFieldLines, 240}};
  // v starts at -1, which no row expects, so a read that reports success without storing a value
  // still fails.
  for (const Case& c : cases) {
    std::int32_t v = -1;
    ASSERT_EQ(rig.GetInt(0, ch, c.id, &v), 0) << c.id;
    EXPECT_EQ(v, c.expect) << c.id;
  }
  // The image window is bounded by the timing window.
  EXPECT_EQ(rig.SetInt(0, ch, SK_PARAM_ImageSizeX, 641), -5);
  // The server's parameter set has no hue register.
  std::int32_t v = 0;
  // The same pair of codes as for an unknown id: -1 on read, -5 on write.
  EXPECT_EQ(rig.GetInt(0, ch, SK_PARAM_HueRegister, &v), -1);
  EXPECT_EQ(rig.SetInt(0, ch, SK_PARAM_HueRegister, 0), -5);
}

TEST_F(PcServerChannel, ClusterPositionsCarryBuiltDmaPrograms) {
  // The program is built when the surface joins the cluster, so it can be examined before any
  // acquisition starts.
  AddToCluster(1);
  const Channel::Program p = rig.ChannelOf(ch)->ProgramOf(0);
  ASSERT_NE(p.buffer, 0u);
  EXPECT_EQ(p.fieldMode, 1u);
  // first and second are byte addresses, and dividing their distance by 4 gives an index into w. A
  // distance of 0x1000 bytes would be word 0x400.
  const std::uint32_t second = (p.second - p.first) / 4;
  // The offset is in bytes and the length in words, so this reads 32768 bytes.
  const std::vector<std::uint32_t> w = rig.device.ReadDmaWords(p.buffer, 0, 0x2000);
  ASSERT_EQ(w.size(), 0x2000u);
  // Field sync, then one whole 768-byte write per line; line 1 lies 768
  // bytes after line 0 (field mode 1: the field's lines are consecutive).
  EXPECT_EQ(w[0], 0x8CF08006u);
  EXPECT_EQ(w[1], 0u);
  EXPECT_EQ(w[2], 0x1C010300u);
  EXPECT_EQ(w[4], 0x1C010300u);
  EXPECT_EQ(w[5], w[3] + 768);
  // The first field ends with the server's interrupting trailers; the
  // second field's program follows at the address the grab carries.
  EXPECT_EQ(w[second - 42], 0x8D02800Cu);
  EXPECT_EQ(w[second - 40], 0x8D048004u);
  EXPECT_EQ(w[second - 2], 0x8D04800Cu);
  EXPECT_EQ(w[second], 0x8CF08006u);
  EXPECT_EQ(w[0x1FFF], 0u);  // the rest of the buffer is cleared
  Set(SK_PARAM_RepeatGrabCount, 0);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() == 1 && State() == kIdle; }));
  const auto g = LastGrab();
  EXPECT_EQ(g[9], 1u);
  // p was taken before the start, so equality also shows that starting the channel didn't move the
  // program.
  EXPECT_EQ(g[10], p.first);
  EXPECT_EQ(g[11], p.second);
  // A new geometry rebuilds the program in place.
  Set(SK_PARAM_Standard, 3);
  // Byte offset 8 is word 2, which held 0x1C010300 before; 0x280 is 640. Reading through the old
  // p.buffer shows that the buffer was kept.
  EXPECT_EQ(rig.device.ReadDmaWords(p.buffer, 8, 1).at(0), 0x1C010280u);  // 640 bytes a line
}

TEST_F(PcServerChannel, SurfaceTooSmallForTheImageIsRefused) {
  // Counted before the attempt, so that a buffer left behind by the refused call would show up.
  const std::size_t buffers = rig.device.LiveDmaBuffers();
  // 4096 bytes hold just five whole lines of the 768 bytes that a default image line takes.
  const auto s = static_cast<std::uint32_t>(rig.AddSurface(0, 4096, 64));
  EXPECT_EQ(rig.Run(0, 14, {ch, s}), -2);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), buffers);
  std::int32_t v = -1;
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_ChannelSurfaceCount, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(PcServerChannel, ChannelStateReadsAndRefusesASecondActivation) {
  std::int32_t v = -1;
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_ChannelState, &v), 0);
  EXPECT_EQ(v, 0);
  // The long pause keeps the channel active, so the state read below can't fall back to 0 by
  // itself.
  Set(SK_PARAM_InitPause, 100000);  // never expires in this test
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_ChannelState, &v), 0);
  EXPECT_EQ(v, 1);
  // Activating an active channel is -2, a conflict with its present state; 2 is no valid value at
  // all and gives -1.
  EXPECT_EQ(rig.SetInt(0, ch, SK_PARAM_ChannelState, 1), -2);
  EXPECT_EQ(rig.SetInt(0, ch, SK_PARAM_ChannelState, 2), -1);
  Set(SK_PARAM_ChannelState, 0);
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_ChannelState, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(PcServerChannel, ZeroPeriodGivesCountPlusOneBackToBackGrabs) {
  // Gives signal 2 a queue of 64 records. Nobody reads them here, and the two rounds produce 1 + 4
  // = 5.
  const int done = rig.Event(0, 2, 64);
  AddToCluster(2);
  for (std::int32_t n : {0, 3}) {
    // The device's list of grabs keeps growing over both rounds, so each round is measured from
    // its own starting count.
    const std::size_t before = rig.Grabs();
    Set(SK_PARAM_RepeatPause, 0);
    Set(SK_PARAM_RepeatGrabCount, n);
    Set(SK_PARAM_ChannelState, 1);
    ASSERT_EQ(rig.Run(0, 0, {1}), 0);
    ASSERT_TRUE(WaitFor([&] { return State() == kIdle && rig.Grabs() >= before + static_cast<std::size_t>(n) + 1; }));
    // The wait above accepts more grabs than expected and may end early, so a surplus grab gets
    // time to appear before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(rig.Grabs() - before, static_cast<std::size_t>(n) + 1) << "count " << n;
    const auto grabs = rig.device.PostedGrabs(0);
    EXPECT_EQ(grabs[before][5], 0u);  // first grab: initial delay (0)
    // Acquisition is switched off so that the next round goes through the whole start sequence
    // again.
    ASSERT_EQ(rig.Run(0, 0, {0}), 0);
  }
  (void)done;
}

TEST_F(PcServerChannel, CountOneWithAPeriodGrabsTwice) {
  AddToCluster(2);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 200);
  // One grab comes from the initial pause and one from the single repeat 200 ms later.
  Set(SK_PARAM_RepeatGrabCount, 1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() == 2 && State() == kIdle; }));
  // Longer than the 200 ms period, so a third grab would be seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(rig.Grabs(), 2u);
  EXPECT_EQ(rig.ChannelOf(ch)->RemainingCount(), 0);
}

TEST_F(PcServerChannel, StopPolicyMakesTheChannelIdleOnAFullCluster) {
  AddToCluster(1);
  // Mask 4 selects stopping when no surface is free. The replay test below uses 1, and the
  // overwrite test leaves the default.
  Set(SK_PARAM_TriggerMask, 4);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 30);
  // With -1 the repeats don't run out, so reaching idle must come from the full cluster.
  Set(SK_PARAM_RepeatGrabCount, -1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  // The first grab fills the only surface; nobody takes it (delivery is
  // off), so the next expiry finds no surface and stops the channel.
  ASSERT_TRUE(WaitFor([&] { return State() == kIdle; }));
  // Longer than the 30 ms period, so a pause still running would have expired again.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.Grabs(), 1u);
  EXPECT_FALSE(rig.manager.SetAt(0)->Pauses().Active(ch));
}

TEST_F(PcServerChannel, OverwritePolicyGrabsIntoTheOldestFilledSurface) {
  AddToCluster(2);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 20);
  Set(SK_PARAM_RepeatGrabCount, -1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() >= 4; }));
  // The channel is stopped before the list is copied; the wait above guarantees the four entries
  // indexed below.
  Set(SK_PARAM_ChannelState, 0);
  const auto grabs = rig.device.PostedGrabs(0);
  const std::vector<std::uint32_t> positions{grabs[0][4], grabs[1][4], grabs[2][4], grabs[3][4]};
  EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 1, 0, 1}));
}

TEST_F(PcServerChannel, ReplayPolicyGrabsWhenTheClientReleasesASurface) {
  // Signal 3 needs an event before surfaces can be delivered on it. Signal 2 gets one too, because
  // its records carry the flags checked at the end.
  const int delivered = rig.Event(0, 3, 8);
  const int filled = rig.Event(0, 2, 8);
  const std::uint32_t slot = AddToCluster(1);
  ASSERT_EQ(rig.Run(0, 4, {3, 1}), 0);  // deliver filled surfaces on signal 3
  Set(SK_PARAM_TriggerMask, 1);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 150);
  Set(SK_PARAM_RepeatGrabCount, 1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  std::vector<std::uint32_t> d{3};
  ASSERT_TRUE(WaitFor([&] {
    // Run writes its reply into d, so the request has to be set up again for every try.
    d = {3};
    return rig.Run(0, 2, d) == 0;
  }));
  EXPECT_EQ(d[2], slot);
  // The second expiry finds the surface still with the client: saved.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // 400 ms is well past the 150 ms period: the second expiry has happened, yet nothing could be
  // grabbed.
  EXPECT_EQ(rig.Grabs(), 1u);
  // Completing the signal 3 record hands the surface back, and that sets off the saved grab.
  ASSERT_EQ(rig.Run(0, 3, {3}), 0);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() == 2 && State() == kIdle; }));
  // The replayed grab carries the saved expiry code (a later, last one).
  ASSERT_TRUE(WaitFor([&] { return rig.manager.SetAt(0)->Queue(2).Count() == 2; }));
  d = {2};
  ASSERT_EQ(rig.Run(0, 2, d), 0);
  EXPECT_EQ(d[4], 0x01u);  // first grab's flags
  // Command 2 leaves the record at the head of the queue. It must be completed before the next
  // read can show the second one.
  ASSERT_EQ(rig.Run(0, 3, {2}), 0);
  d = {2};
  ASSERT_EQ(rig.Run(0, 2, d), 0);
  EXPECT_EQ(d[4], 0x12u);  // the saved last-expiry code
  (void)delivered;
  (void)filled;
}

TEST_F(PcServerChannel, FilledSurfacesAreDeliveredNewestFirstAndReleasedOnCompletion) {
  rig.Event(0, 3, 8);
  AddToCluster(3);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 20);
  Set(SK_PARAM_RepeatGrabCount, -1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() >= 3; }));
  Set(SK_PARAM_ChannelState, 0);
  AppSet* set = rig.manager.SetAt(0);
  // Finds the slot with the highest sequence number, leaving out skip; 99 leaves out none of the
  // three. With sequences 7, 5 and 6, newest(99) is 0 and newest(0) is 2. It takes the set's lock
  // itself, so it is called outside the locked blocks.
  auto newest = [&](std::uint32_t skip) {
    std::lock_guard lock(set->Lock());
    std::int32_t best = -1;
    for (std::uint32_t s = 0; s < 3; ++s)
      if (s != skip &&
          (best < 0 || set->SurfaceAt(s)->sequence > set->SurfaceAt(static_cast<std::uint32_t>(best))->sequence))
        best = static_cast<std::int32_t>(s);
    return static_cast<std::uint32_t>(best);
  };
  // The last grab may still be under way when the channel is stopped. Waiting until all three
  // surfaces are filled keeps their sequence numbers fixed for the comparisons below.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(set->Lock());
    return set->SurfaceAt(0)->state == 3 && set->SurfaceAt(1)->state == 3 && set->SurfaceAt(2)->state == 3;
  }));
  // Delivery was off: switched on, the newest filled surface goes first.
  ASSERT_EQ(rig.Run(0, 4, {3, 1}), 0);
  {
    std::lock_guard lock(set->Lock());
    // Called with the set's lock held. Command 4 has just switched delivery on, and this call
    // hands out the surfaces that were filled before.
    set->DeliverSurfaces();
  }
  const std::uint32_t first = newest(99);
  std::vector<std::uint32_t> d{3};
  ASSERT_EQ(rig.Run(0, 2, d), 0);
  EXPECT_EQ(d[2], first);
  {
    std::lock_guard lock(set->Lock());
    EXPECT_EQ(d[5], set->SurfaceAt(first)->sequence);
  }
  // Completing it makes it available and delivers the next newest.
  ASSERT_EQ(rig.Run(0, 3, {3}), 0);
  {
    std::lock_guard lock(set->Lock());
    EXPECT_EQ(set->SurfaceAt(first)->state, 0u);
  }
  d = {3};
  ASSERT_EQ(rig.Run(0, 2, d), 0);
  // The released surface is skipped because it still carries the highest sequence number.
  EXPECT_EQ(d[2], newest(first));
}

TEST_F(PcServerChannel, FailedPostReportsAnErrorAndKeepsWaiting) {
  rig.Event(0, 5, 8);
  AddToCluster(1);
  // Makes the device refuse the post itself, after the channel has already chosen a surface.
  rig.device.FailRequest(kReqPostCommand, true);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatPause, 0);
  Set(SK_PARAM_RepeatGrabCount, 0);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  std::vector<std::uint32_t> d;
  ASSERT_TRUE(WaitFor([&] {
    d = {5};
    return rig.Run(0, 2, d) == 0;
  }));
  EXPECT_EQ(d[0], 5u);
  EXPECT_EQ(d[6], 1u);
  // Although the repeat count is 0, the failed grab doesn't take the channel to idle.
  EXPECT_EQ(State(), kWaitTrigger);
  AppSet* set = rig.manager.SetAt(0);
  std::lock_guard lock(set->Lock());
  // State 0 means available, so the surface isn't lost to the failed grab.
  EXPECT_EQ(set->SurfaceAt(0)->state, 0u);
}

TEST_F(PcServerChannel, ExternalTriggerGrabsOnArmedLinesOnly) {
  AddToCluster(2);
  // While held, the device leaves a grab unacknowledged until Step is called, which keeps the
  // channel in kWaitAck long enough to test.
  rig.device.Hold(true);
  Set(SK_PARAM_TriggerMode, 1);
  Set(SK_PARAM_InitTrigger, 2);
  ASSERT_EQ(rig.Run(0, 11, {ch, SK_PARAM_DigitalIoConfig, 5}), -5);  // an empty text is refused
  std::vector<std::uint32_t> text(1030, 0);
  text[0] = ch, text[1] = SK_PARAM_DigitalIoConfig, text[2] = 5;
  // The text begins at byte 20, after five header words. The 13 characters are copied without a
  // terminator, and the zeroed vector supplies it.
  std::memcpy(reinterpret_cast<char*>(text.data()) + 20, "TXXXXXXXXXXXX", 13);
  ASSERT_EQ(rig.Run(0, 11, text), 0);
  EXPECT_EQ(rig.ChannelOf(ch)->TriggerMasks()[1], 1u);  // position 0 armed on condition 2
  Set(SK_PARAM_RepeatGrabCount, -1);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  // Sets word 0, while the channel is armed in word 1, so this trigger must pass it by.
  const std::uint32_t miss[5] = {1, 0, 0, 0, 0};
  rig.device.RaiseSystemTrigger(0, miss);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.Grabs(), 0u);
  const std::uint32_t hit[5] = {0, 1, 0, 0, 0};
  rig.device.RaiseSystemTrigger(0, hit);
  ASSERT_TRUE(WaitFor([&] { return rig.Grabs() == 1; }));
  EXPECT_EQ(State(), kWaitAck);
  // A trigger while the grab waits for its acknowledge is ignored.
  rig.device.RaiseSystemTrigger(0, hit);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.Grabs(), 1u);
  ASSERT_TRUE(rig.device.Step(0));
  ASSERT_TRUE(WaitFor([&] { return State() == kWaitTrigger; }));
  // Deleting the channel releases its trigger line on the board.
  ASSERT_EQ(rig.Run(0, 13, {ch}), 0);
  EXPECT_EQ(rig.device.TriggerArm(0)[5 + 1], 1u);
}

TEST_F(PcServerChannel, DigitalIoTextsAndInputs) {
  // P, eleven 0s and a 1: a pulse on position 0 and levels elsewhere.
  std::vector<std::uint32_t> text(1030, 0);
  text[0] = ch, text[1] = SK_PARAM_DigitalIoControl, text[2] = 5;
  // Two lines of 13 characters and the line break make 27 bytes, and each line becomes one step of
  // the output program.
  std::memcpy(reinterpret_cast<char*>(text.data()) + 20, "P000000000001\n1XXXXXXXXXXXX", 27);
  ASSERT_EQ(rig.Run(0, 11, text), 0);
  EXPECT_EQ(rig.ChannelOf(ch)->OutputProgramLength(), 2u);
  rig.device.SetInputLines(0, (1u << 19) | (1u << 1));
  std::int32_t v = 0;
  ASSERT_EQ(rig.GetInt(0, ch, SK_PARAM_DigitalIoStatus, &v), 0);
  EXPECT_EQ(v, (1 << 12) | (1 << 1));
  std::vector<std::uint32_t> d{ch, SK_PARAM_DigitalIoStatus, 4};
  ASSERT_EQ(rig.Run(0, 10, d), 0);
  // Character i stands for bit i, so bits 1 and 12 put a 1 at the second and the last place.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d.data()) + 20, 13), "0100000000001");
  // The status needs a request to the board, so a failing device shows up as -7 instead of an old
  // value.
  rig.device.FailRequest(kReqChannelCommand, true);
  d = {ch, SK_PARAM_DigitalIoStatus, 4};
  EXPECT_EQ(rig.Run(0, 10, d), -7);
}

TEST_F(PcServerChannel, VideoErrorAbortsTheChannelAndRaisesSignalFive) {
  rig.Event(0, 5, 8);
  AddToCluster(1);
  rig.device.Hold(true);
  Set(SK_PARAM_InitPause, 1);
  Set(SK_PARAM_RepeatGrabCount, -1);
  // The long pause keeps a second expiry from interfering while the first grab is held.
  Set(SK_PARAM_RepeatPause, 1000);
  Set(SK_PARAM_ChannelState, 1);
  ASSERT_EQ(rig.Run(0, 0, {1}), 0);
  ASSERT_TRUE(WaitFor([&] { return State() == kWaitAck; }));
  const std::uint32_t args[5] = {ch, 0, 0x40, 0, 0};
  rig.device.RaiseRecord(0, kRecVideoError, args);
  // The abort has two parts, the channel going idle and the board being flushed, and the test
  // waits for both.
  ASSERT_TRUE(WaitFor([&] { return State() == kIdle && rig.device.Flushes(0) > 0; }));
  std::vector<std::uint32_t> d;
  ASSERT_TRUE(WaitFor([&] {
    d = {5};
    return rig.Run(0, 2, d) == 0;
  }));
  EXPECT_EQ(d[1], ch);
  EXPECT_EQ(d[4] & 0x40u, 0x40u);
}

}  // namespace
