// The command handlers of the channel manager: lengths, ownership, surfaces,
// channels and the board table.
#include <cstring>

#include "ServerRig.h"

using namespace pcserver_test;

namespace {

// These tests send numbered commands to the channel manager and check both the return codes and
// what is left behind: boards, sources, channels, surfaces, DMA buffers and signal queues.
// Application sets are opened first, because commands for a slot without one are refused. Several
// tests repeat or undo an operation to show that a refusal changes nothing and that resources are
// released once. The last test sends the protocol header's structures through the same entry
// point, so their layouts have to match the words used elsewhere.
TEST(PcServerCommands, LengthsBelowTheTableAndUnknownCommands) {
  Rig rig;
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint32_t> d(1030, 0);
  auto* data = reinterpret_cast<std::uint8_t*>(d.data());
  for (std::uint32_t n = 0; n < kCommandCount; ++n) {
    const auto len = kCommandLengths[n];
    // Zero lengths are skipped because the unsigned subtraction would wrap to a huge length, which
    // is not too short.
    if (len.in > 0) {
      EXPECT_EQ(rig.manager.Execute(0, n, len.in - 1, len.out, data, &rig.link), -1) << n;
    }
    if (len.out > 0) {
      EXPECT_EQ(rig.manager.Execute(0, n, len.in, len.out - 1, data, &rig.link), -1) << n;
    }
  }
  // Commands run from 0 to 14, so 15 is the first unknown one. Unknown numbers give -3 even with
  // generous lengths, apart from the -1 for a short buffer.
  EXPECT_EQ(rig.manager.Execute(0, 15, 4120, 4120, data, &rig.link), -3);
  EXPECT_EQ(rig.manager.Execute(0, 0xFFFFFFFFu, 4120, 4120, data, &rig.link), -3);
  // A slot without an application set.
  EXPECT_EQ(rig.Run(1, 4, {3, 1}), -1);
  // Slot 1 exists but was never opened and slot 64 is out of range; both give the same code.
  EXPECT_EQ(rig.Run(64, 4, {3, 1}), -1);
}

TEST(PcServerCommands, OpenAndCloseOfApplicationSets) {
  Rig rig;
  EXPECT_EQ(rig.manager.IoctlOpen(5), 0);
  EXPECT_EQ(rig.manager.IoctlOpen(5), -2);
  EXPECT_EQ(rig.manager.IoctlOpen(64), -2);
  // An impossible slot is -1 here, while a valid slot that isn't open is -2. Opening slot 64 above
  // gives -2.
  EXPECT_EQ(rig.manager.IoctlClose(64), -1);
  EXPECT_EQ(rig.manager.IoctlClose(6), -2);
  ASSERT_EQ(rig.manager.IoctlOpen(6), 0);
  const std::int32_t a = rig.CreateChannel(5);
  // Slot 6's channel is created between the two of slot 5, so closing slot 5 has to remove
  // channels on both sides and leave this one.
  const std::int32_t b = rig.CreateChannel(6, 0, 1);
  const std::int32_t c = rig.CreateChannel(5, 0, 2);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(rig.manager.IoctlClose(5), 0);
  EXPECT_EQ(rig.manager.ChannelCount(), 1u);
  EXPECT_NE(rig.manager.ChannelAt(static_cast<std::uint32_t>(b)), nullptr);
  EXPECT_EQ(rig.manager.SetCount(), 1u);
}

TEST(PcServerCommands, ChannelCreationAndDeletion) {
  Rig rig({2});
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint32_t> d{3, 0};
  EXPECT_EQ(rig.Run(0, 12, d), -2);  // no board 3
  EXPECT_EQ(rig.manager.ChannelCount(), 0u);
  d = {0, 7};
  EXPECT_EQ(rig.Run(0, 12, d), -2);  // no source 7
  d = {0, 1};
  ASSERT_EQ(rig.Run(0, 12, d), 0);
  EXPECT_EQ(d[2], 0u);
  EXPECT_EQ(d[3], 0u);
  // Creating a channel on source 1 also locks source 4: its state goes to -2 and returns to -1
  // once the channel is deleted.
  EXPECT_EQ(rig.manager.BoardAt(0)->Source(4).state, -2);
  d = {0, 4};
  EXPECT_EQ(rig.Run(0, 12, d), -2);  // locked out by source 1
  // Channel numbers end at 119, so 120 is malformed and gives -1. Number 1 is valid but has no
  // channel, hence -2 below.
  EXPECT_EQ(rig.Run(0, 13, {120}), -1);
  EXPECT_EQ(rig.Run(0, 13, {1}), -2);
  EXPECT_EQ(rig.Run(0, 13, {0}), 0);
  EXPECT_EQ(rig.manager.BoardAt(0)->Source(4).state, -1);  // the source was released
  EXPECT_EQ(rig.manager.ChannelCount(), 0u);
}

TEST(PcServerCommands, ClientsActOnlyOnTheirOwnChannels) {
  Rig rig;
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  ASSERT_EQ(rig.manager.IoctlOpen(1), 0);
  const auto ch = static_cast<std::uint32_t>(rig.CreateChannel(0));
  const std::int32_t theirs = rig.AddSurface(1);
  std::int32_t v = 0;
  EXPECT_EQ(rig.GetInt(1, ch, 141, &v), -2);
  EXPECT_EQ(rig.SetInt(1, ch, 141, 1000), -2);
  EXPECT_EQ(rig.Run(1, 14, {ch, static_cast<std::uint32_t>(theirs)}), -2);
  EXPECT_EQ(rig.Run(1, 13, {ch}), -2);
  EXPECT_EQ(rig.manager.ChannelCount(), 1u);
  // Nor add another client's surface to their own channel.
  EXPECT_EQ(rig.Run(0, 14, {ch, static_cast<std::uint32_t>(theirs)}), -2);
  EXPECT_EQ(rig.GetInt(0, ch, 141, &v), 0);
  // The value is still the default and not the 1000 that the other client tried to write.
  EXPECT_EQ(v, 0x10000);
}

TEST(PcServerCommands, SurfacesAreAllocatedByTheServer) {
  Rig rig;
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint32_t> d{2, 0, 4096, 64};
  EXPECT_EQ(rig.Run(0, 8, d), -2);  // type 2
  d = {1, 0, 0, 64};
  EXPECT_EQ(rig.Run(0, 8, d), -2);  // empty
  d = {1, 0, 0x7FFFFFFF, 64};
  EXPECT_EQ(rig.Run(0, 8, d), -2);  // far too large
  rig.link.shareOk = false;
  d = {1, 0, 4096, 64};
  EXPECT_EQ(rig.Run(0, 8, d), -2);  // cannot be handed to the client
  // None of the four refusals may leave a surface registered, including the last, which failed at
  // the sharing step.
  EXPECT_EQ(rig.manager.SetAt(0)->SurfaceCount(), 0u);
  rig.link.shareOk = true;
  // A page list written by the client is not used.
  d.assign(1030, 0xEEEEEEEEu);
  // The client claims 4000 pages and fills the list with 0xEE bytes. The server's own count
  // replaces it: 10000 / 4096 = 2.44, rounded up to 3.
  d[0] = 1, d[1] = 0xABC000, d[2] = 10000, d[3] = 100, d[5] = 4000;
  ASSERT_EQ(rig.Run(0, 8, d), 0);
  EXPECT_EQ(d[4], 0u);
  EXPECT_EQ(d[5], 3u);  // 10000 bytes: three pages
  EXPECT_EQ(rig.link.shared[0], 10000u);
  std::vector<std::uint32_t> u{0};
  ASSERT_EQ(rig.Run(0, 9, u), 0);
  // Unregistering returns the address word and size given at registration, so the client knows
  // what to unmap.
  EXPECT_EQ(u[1], 0xABC000u);
  EXPECT_EQ(u[2], 10000u);
  // The slot is already empty, so a second release is refused.
  EXPECT_EQ(rig.Run(0, 9, {0}), -2);
  EXPECT_EQ(rig.Run(0, 9, {512}), -2);
}

TEST(PcServerCommands, ClusterKeepsOneDmaBufferPerPosition) {
  Rig rig;
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  const auto ch = static_cast<std::uint32_t>(rig.CreateChannel(0));
  const auto s0 = static_cast<std::uint32_t>(rig.AddSurface(0));
  const auto s1 = static_cast<std::uint32_t>(rig.AddSurface(0));
  ASSERT_EQ(rig.Run(0, 14, {ch, s0}), 0);
  EXPECT_EQ(rig.Run(0, 14, {ch, s0}), -2);  // already in the cluster
  ASSERT_EQ(rig.Run(0, 14, {ch, s1}), 0);
  EXPECT_EQ(rig.Run(0, 14, {ch, 77}), -2);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 2u);
  // Preset to 0, which differs from the expected 2, so a read that stores nothing is noticed.
  std::int32_t count = 0;
  ASSERT_EQ(rig.GetInt(0, ch, 164, &count), 0);
  EXPECT_EQ(count, 2);
  // Unregistering a surface takes it out of the cluster and frees its
  // buffer once; deleting the channel frees the rest.
  ASSERT_EQ(rig.Run(0, 9, {s0}), 0);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 1u);
  ASSERT_EQ(rig.GetInt(0, ch, 164, &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(rig.Run(0, 13, {ch}), 0);
  // Deleting the channel frees its DMA buffers but not the surface: s1 stays registered and is
  // used again with the next channel.
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 0u);
  // A failed buffer allocation leaves the position free.
  const auto ch2 = static_cast<std::uint32_t>(rig.CreateChannel(0));
  rig.device.FailRequest(kReqAllocDma, true);
  EXPECT_EQ(rig.Run(0, 14, {ch2, s1}), -2);
  rig.device.FailRequest(kReqAllocDma, false);
  ASSERT_EQ(rig.Run(0, 14, {ch2, s1}), 0);
  // The retry lands on position 0, so the failed attempt left no gap in the cluster.
  EXPECT_EQ(rig.ChannelOf(ch2)->ClusterSlot(0), static_cast<std::int32_t>(s1));
}

TEST(PcServerCommands, SignalCommands) {
  Rig rig;
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  EXPECT_EQ(rig.Run(0, 1, {0x999, 4, 1, 0}), -2);  // no event passed under that handle
  // Signal 10 is out of range and gives -1 before the unknown handle matters; the valid signal 4
  // above gives -2.
  EXPECT_EQ(rig.Run(0, 1, {0x999, 10, 1, 0}), -1);
  const int ev = rig.Event(0, 4, 8);
  std::vector<std::uint32_t> d{4};
  EXPECT_EQ(rig.Run(0, 2, d), -2);  // empty
  EXPECT_EQ(rig.Run(0, 7, {4, 11, 12, 13, 14, 15}), 0);
  EXPECT_EQ(rig.Run(0, 7, {5, 11, 12, 13, 14, 15}), -2);  // no event on signal 5
  d = {4};
  ASSERT_EQ(rig.Run(0, 2, d), 0);
  // A record is the signal number, the five words passed by the trigger and a fixed closing word.
  const std::vector<std::uint32_t> want{4, 11, 12, 13, 14, 15, 0x12344321u};
  EXPECT_EQ(std::vector<std::uint32_t>(d.begin(), d.begin() + 7), want);
  std::uint64_t v = 0;
  // Eight bytes read show that the trigger raised the event as well as queuing the record.
  EXPECT_EQ(read(ev, &v, sizeof v), 8);
  EXPECT_EQ(rig.Run(0, 3, {4}), 0);
  // The first completion removed the only record, so there is nothing left to complete.
  EXPECT_EQ(rig.Run(0, 3, {4}), -2);
  EXPECT_EQ(rig.Run(0, 4, {2, 1}), -1);
  EXPECT_EQ(rig.Run(0, 4, {3, 1}), 0);
  // The acquisition switch takes 0 or 1.
  EXPECT_EQ(rig.Run(0, 0, {2}), -1);
}

TEST(PcServerCommands, BoardTableAndSystemInformation) {
  // Set before the rig exists and cleared at the end, as the setting is not tied to the rig and
  // would otherwise carry over into later tests.
  lumarix::sys::SetTimeoutSetting("PcServerEepromSettle", 0);
  Rig rig({2, 1});
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint32_t> d;
  ASSERT_EQ(rig.Run(0, 5, d), 0);
  EXPECT_EQ(d[0], 2u);
  EXPECT_EQ(d[1], 2u);       // type of board 0
  // Board entries are 49 words, or 196 bytes, apart and follow the count in word 0.
  EXPECT_EQ(d[1 + 49], 1u);  // type of board 1
  d = {0, 6};
  ASSERT_EQ(rig.Run(0, 6, d), 0);
  EXPECT_EQ(d[2], static_cast<std::uint32_t>(rig.manager.BoardAt(0)->FormatWord()));
  // Clients never rewrite the board's EEPROM nor get the device handle.
  const auto writes = rig.device.I2cWrites(0);
  for (std::uint32_t sub : {1u, 7u, 8u, 10u}) {
    d = {0, sub, 5};
    EXPECT_EQ(rig.Run(0, 6, d), -2) << sub;
  }
  EXPECT_EQ(rig.device.I2cWrites(0), writes);
  d = {0, 2};
  // A request number that doesn't exist is -1, unlike the -2 for those that exist but are refused
  // to clients.
  EXPECT_EQ(rig.Run(0, 6, d), -1);
  d = {9, 6};
  EXPECT_EQ(rig.Run(0, 6, d), -1);
  // The server itself may.
  d.assign(1030, 0);
  d[1] = 8;
  d[2] = 31337;
  // The final true marks the call as the server's own, which lets request 8 store the serial.
  // There is no client, so the link is null.
  ASSERT_EQ(rig.manager.Execute(0, 6, 104, 104, reinterpret_cast<std::uint8_t*>(d.data()), nullptr, true), 0);
  EXPECT_EQ(rig.manager.BoardAt(0)->Serial(), 31337);
  lumarix::sys::ClearTimeoutSettings();
}

TEST(PcServerCommands, BoardTableMustFitTheOutput) {
  Rig rig({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint32_t> d(1030, 0);
  // 1964 bytes are 4 + 10 * 196, room for ten boards. Eleven need 2160, and the table is refused
  // whole rather than cut short.
  EXPECT_EQ(rig.manager.Execute(0, 5, 0, 1964, reinterpret_cast<std::uint8_t*>(d.data()), nullptr), -1);
  EXPECT_EQ(rig.manager.Execute(0, 5, 0, 4 + 11 * 196, reinterpret_cast<std::uint8_t*>(d.data()), nullptr), 0);
  EXPECT_EQ(d[0], 11u);
}

TEST(PcServerCommands, NoDeviceMeansNoBoards) {
  VirtualDevice device({2});
  // Must come before the manager is built, since its constructor opens the device.
  device.FailRequest(kReqOpen, true);
  Manager manager(&device);
  EXPECT_EQ(manager.BoardCount(), 0u);
  Rig more({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  EXPECT_EQ(more.manager.BoardCount(), 16u);  // the boards from index 16 up are ignored
}

// A client written against the installed protocol header alone: its data
// layouts and names drive the server's commands.
TEST(PcServerCommands, ProtocolHeaderLayoutsDriveTheCommands) {
  Rig rig({2});
  ASSERT_EQ(rig.manager.IoctlOpen(0), 0);
  std::vector<std::uint8_t> area(kDataBytes, 0);
  // Copies the request into the shared area, runs the command with the table's lengths and copies
  // the result out even after a failure. Input and output may be the same object, because the area
  // lies between them.
  auto run = [&](Command c, const auto& in, auto* out) {
    std::memcpy(area.data(), &in, sizeof in);
    const auto len = kCommandLengths[c];
    const std::int32_t r = rig.manager.Execute(0, c, len.in, len.out, area.data(), &rig.link);
    std::memcpy(out, area.data(), sizeof *out);
    return r;
  };
  // The two 99s are placeholders that the server must overwrite with its results.
  ChannelCreateData create{0, 1, 99, 99};
  ASSERT_EQ(run(kCmdChannelCreate, create, &create), 0);
  EXPECT_EQ(create.zero, 0u);
  EXPECT_EQ(create.channel, 0u);
  ParameterData p{};
  p = {create.channel, SK_PARAM_ImageSizeX, kParamSetInt, 320, 0, {}};
  EXPECT_EQ(run(kCmdParameterSet, p, &p), 0);
  // Built afresh for each command, because run overwrites p with the reply.
  p = {create.channel, SK_PARAM_ImageSizeX, kParamGetInt, 0, 0, {}};
  EXPECT_EQ(run(kCmdParameterGet, p, &p), 0);
  EXPECT_EQ(p.intValue, 320);
  p = {create.channel, SK_PARAM_ImageSizeX, 9, 0, 0, {}};
  EXPECT_EQ(run(kCmdParameterGet, p, &p), -1);  // no such type
  SystemInfoData info{0, kInfoFormatWord, 0, {}, {}};
  EXPECT_EQ(run(kCmdSystemInfo, info, &info), 0);
  EXPECT_EQ(static_cast<std::int32_t>(info.value), rig.manager.BoardAt(0)->FormatWord());
  info.request = kInfoSetSerial;
  EXPECT_EQ(run(kCmdSystemInfo, info, &info), -2);  // refused to clients
  SignalMaskData mask{SK_SIGNAL_ASM_ERROR, 1};
  EXPECT_EQ(run(kCmdSignalMask, mask, &mask), -1);  // only surface delivery can be switched
  mask.signal = SK_SIGNAL_SURFACE_AVAILABLE;
  EXPECT_EQ(run(kCmdSignalMask, mask, &mask), 0);
  BoardList boards{};
  EXPECT_EQ(run(kCmdGetSystemBoard, AcquisitionData{0}, &boards), 0);
  EXPECT_EQ(boards.count, 1u);
  ChannelData gone{create.channel};
  EXPECT_EQ(run(kCmdChannelDelete, gone, &gone), 0);
  EXPECT_EQ(rig.manager.ChannelCount(), 0u);
}

}  // namespace
