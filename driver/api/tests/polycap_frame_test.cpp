/*
 * Drives the Polycap C API against a simulated device and checks both ends: the code returned to
 * the caller and the request that reached the device. Requests are logged in order, fetched by
 * control code with LogOf and read as 32-bit words at byte offsets. Fail and FailAfter make the
 * device refuse a code until the setting is changed, so a test lifts a refusal before it needs
 * that code again.
 */
#include <sys/mman.h>

#include <functional>
#include <string>
#include <vector>

#include "PolycapFixture.h"

using namespace polycap_test;

namespace {

// The initialisation check has to come before the argument checks: a surface handle that was never
// issued gives -1 here, though after initialisation it gives -2.
TEST_F(PolycapTest, EveryCallBeforeInitialiseFails) {
  PolycapSurfaceInfo s{32, 1, 0, 64, 8, 0};
  PolycapSignalInfo info{};
  std::int32_t buf[69], count = 0, v = 0;
  std::uint8_t c = 0;
  const std::vector<std::function<std::int32_t()>> calls = {
      [] { return PolycapSystemTerminate(); },
      [&] { return PolycapSurfaceCreate(&s); },
      [] { return PolycapSurfaceDelete(0x75D40000); },
      [] { return PolycapSignalMask(1, 1); },
      [] { return PolycapSignalRegister(1, nullptr, nullptr); },
      [] { return PolycapSignalUnregister(1); },
      [] { return PolycapSignalWait(1); },
      [&] { return PolycapSignalTrigger(&info); },
      [&] { return PolycapSystemGetBoardInfo(buf, 1, &count); },
      [&] { return PolycapSystemGetBoardInfoEx(buf, 1, &count); },
      [] { return PolycapSystemSetBoardName(0, "x"); },
      [] { return PolycapChannelSave(0x4A4D0000); },
      [] { return PolycapSystemAcquisitionStart(); },
      [] { return PolycapSystemAcquisitionStop(); },
      [&] { return PolycapSystemGetBoardParam(0, 79, &v); },
      [] { return PolycapSystemSetBoardParam(0, 79, 1); },
      [] { return PolycapSystemResetWatchdogTimer(0); },
      [] { return PolycapSystemPutChar(0, 'a'); },
      [&] { return PolycapSystemGetChar(0, &c); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), -1) << "call " << i;
  EXPECT_TRUE(device->Log().empty());
}

TEST_F(PolycapTest, InitialiseOnceTerminateOnce) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  const std::uint32_t app = device->LastApp();
  EXPECT_EQ(PolycapSystemInitialize(), -1);
  EXPECT_EQ(device->LastApp(), app);  // the first initialisation stays
  EXPECT_EQ(PolycapChannelSave(0x4A4D0000), -100);
  // The ten notification events were registered, one per signal.
  const auto reg = device->LogOf(PolycapCode(0x802));
  ASSERT_EQ(reg.size(), 10u);
  for (std::uint32_t s = 0; s < 10; ++s) {
    EXPECT_EQ(Word(reg[s].in, 0), app);
    EXPECT_EQ(Word(reg[s].in, 8), s);
  }
  EXPECT_EQ(PolycapSystemTerminate(), 0);
  EXPECT_EQ(PolycapSystemTerminate(), -1);
  const auto term = device->LogOf(PolycapCode(0x801));
  ASSERT_EQ(term.size(), 1u);
  EXPECT_EQ(term[0].in.size(), 4u);
  EXPECT_EQ(Word(term[0].in, 0), app);
  const auto acq = device->LogOf(PolycapCode(0x814));  // stop before the set ends
  ASSERT_FALSE(acq.empty());
  EXPECT_EQ(Word(acq.back().in, 4), 0u);
  // Initialisation can be repeated; the device handle was closed.
  EXPECT_EQ(PolycapSystemInitialize(), 0);
  EXPECT_EQ(PolycapSystemTerminate(), 0);
}

// Separates two failures: -7 when there is no device to open, -6 when it opens but refuses 0x800
// or 0x802. No Terminate is called between the attempts, so a failed one must leave the library
// uninitialised.
TEST_F(PolycapTest, InitialiseFailures) {
  lumarix::sim::InstallPolycap(nullptr);
  EXPECT_EQ(PolycapSystemInitialize(), -7);
  lumarix::sim::InstallPolycap(device);

  device->Fail(PolycapCode(0x800));
  EXPECT_EQ(PolycapSystemInitialize(), -6);
  device->Fail(PolycapCode(0x800), false);

  // The fourth handler cannot register its event: everything is torn down.
  device->FailAfter(PolycapCode(0x802), 3);
  EXPECT_EQ(PolycapSystemInitialize(), -6);
  EXPECT_EQ(device->LogOf(PolycapCode(0x801)).size(), 1u);  // the set was terminated
  EXPECT_EQ(PolycapSignalWait(0), -1);
  // Initialisation makes ten registrations, so a limit of 100 is out of reach and lifts the
  // refusal.
  device->FailAfter(PolycapCode(0x802), 100);
  EXPECT_EQ(PolycapSystemInitialize(), 0);  // starts from scratch: the device reopens
  EXPECT_EQ(PolycapSystemAcquisitionStart(), 0);
  device->Fail(PolycapCode(0x814));
  EXPECT_EQ(PolycapSystemAcquisitionStart(), -7);
  // Lifted before Terminate so that 0x801 is the only request refused there.
  device->Fail(PolycapCode(0x814), false);
  device->Fail(PolycapCode(0x801));
  EXPECT_EQ(PolycapSystemTerminate(), 0);  // set termination failure is only traced
}

TEST_F(PolycapTest, SurfacesAllocatedRegisteredAndDeleted) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  PolycapSurfaceInfo s{24, 1, 0, 0x100000, 2048, 7};
  const std::int32_t h = PolycapSurfaceCreate(&s);
  ASSERT_GE(h, 0);
  // A handle has the tag 0x75D4 in its upper half and the device's surface number in the lower:
  // number 3 gives 0x75D40003. The tag leaves the sign bit clear, so a negative result can only be
  // an error.
  EXPECT_EQ(static_cast<std::uint32_t>(h) & 0xFFFF0000u, 0x75D40000u);
  EXPECT_NE(s.address, 0u);
  EXPECT_EQ(s.callerBuffer, 0u);
  // The buffer is usable and the device got a token, not the address.
  static_cast<std::uint8_t*>(reinterpret_cast<void*>(s.address))[0x100000 - 1] = 1;
  const auto reg = device->LogOf(PolycapCode(0x805));
  ASSERT_EQ(reg.size(), 1u);
  ASSERT_EQ(reg[0].in.size(), 24u);
  EXPECT_EQ(Word(reg[0].in, 4), 1u);
  EXPECT_NE(Word(reg[0].in, 8), 0u);
  EXPECT_EQ(Word(reg[0].in, 12), 0x100000u);
  EXPECT_EQ(Word(reg[0].in, 16), 2048u);
  EXPECT_EQ(Word(reg[0].in, 20), 0xFFFFFFFFu);
  EXPECT_TRUE(device->SurfaceRegistered(h & 0xFFFF));

  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(h)), 0);
  EXPECT_FALSE(device->SurfaceRegistered(h & 0xFFFF));
  // Delete tells its refusals apart: -2 for a tagged handle with no entry, whether already deleted
  // or never issued (77), and -4 for a value without the tag, such as 5.
  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(h)), -2);
  EXPECT_EQ(PolycapSurfaceDelete(5), -4);
  EXPECT_EQ(PolycapSurfaceDelete(0x75D40000u | 77), -2);
  EXPECT_EQ(PolycapSurfaceCreate(nullptr), -2);
}

// Descriptions are checked before anything is allocated or sent. The pair accepted elsewhere is
// record size 24 with kind 1, and the cases depart from it in size, in kind and in both.
TEST_F(PolycapTest, SurfaceDescriptionsRefused) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  struct Case {
    std::uint32_t recordSize, kind;
  } cases[] = {{20, 1}, {24, 2}, {32, 0}};
  for (const Case& c : cases) {
    PolycapSurfaceInfo s{c.recordSize, c.kind, 0, 4096, 64, 9};
    EXPECT_EQ(PolycapSurfaceCreate(&s), -2);
    EXPECT_EQ(s.address, 0u);  // nothing allocated
  }
  EXPECT_TRUE(device->LogOf(PolycapCode(0x805)).empty());
  device->Fail(PolycapCode(0x805));
  PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 9};
  EXPECT_EQ(PolycapSurfaceCreate(&s), -5);
}

// A non-zero address marks the buffer as the caller's: callerBuffer becomes 1 and Delete leaves
// the memory alone.
TEST_F(PolycapTest, CallerBufferKeptAndDuplicateNumberRefusesOnlyTheNewSurface) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  std::vector<std::uint8_t> mine(4096, 0x5A);
  PolycapSurfaceInfo a{24, 1, reinterpret_cast<std::uintptr_t>(mine.data()), 4096, 64, 0};
  const std::int32_t ha = PolycapSurfaceCreate(&a);
  ASSERT_GE(ha, 0);
  EXPECT_EQ(a.callerBuffer, 1u);
  // The device is made to hand out a number already in use. Storing b under it would replace the
  // entry for a, so Create must refuse b.
  device->ForceNextSurfaceNumber(ha & 0xFFFF);
  PolycapSurfaceInfo b{24, 1, 0, 4096, 64, 0};
  EXPECT_EQ(PolycapSurfaceCreate(&b), -5);
  // The first surface is still registered and deletable.
  EXPECT_TRUE(device->SurfaceRegistered(ha & 0xFFFF));
  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(ha)), 0);
  EXPECT_EQ(mine[4095], 0x5A);  // the caller's buffer is never freed
  device->Fail(PolycapCode(0x806));
  PolycapSurfaceInfo c{24, 1, 0, 4096, 64, 0};
  const std::int32_t hc = PolycapSurfaceCreate(&c);
  ASSERT_GE(hc, 0);
  // The entry goes even though the device refused 0x806, so a failed Delete cannot be tried again.
  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(hc)), -5);
  EXPECT_EQ(PolycapSurfaceDelete(static_cast<std::uint32_t>(hc)), -2);  // the entry stays cleared
  device->Fail(PolycapCode(0x806), false);
}

// A record is a run of 32-bit values: type, board number, 16 name bytes in values 2 to 5, two more
// values, the source count at 8, then a pair per source from 9. Two sources fill 9 to 12, so 13 is
// the first untouched one.
TEST_F(PolycapTest, BoardInformationRecords) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  std::vector<std::int32_t> buf(2 * 72, -99);
  std::int32_t count = -1;
  ASSERT_EQ(PolycapSystemGetBoardInfo(buf.data(), 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buf[0], 1);  // type 64 reads as 1
  EXPECT_EQ(buf[1], 11);
  EXPECT_EQ(std::memcmp(&buf[2], "FIRSTBOARDNAME16", 16), 0);
  EXPECT_EQ(buf[6], 3);
  EXPECT_EQ(buf[7], 7);
  EXPECT_EQ(buf[8], 2);
  EXPECT_EQ(buf[9], 0);  // a non-negative status reads as 0
  EXPECT_EQ(buf[10], 100);
  EXPECT_EQ(buf[11], -4);
  EXPECT_EQ(buf[12], 101);
  EXPECT_EQ(buf[13], -99);  // after the last source: untouched
  EXPECT_EQ(buf[69], -99);  // the second record was not written

  std::fill(buf.begin(), buf.end(), -99);
  // The Ex record is 72 values long, three more than the plain one, so the second board starts at
  // 72. Asking for five fits this buffer only because the simulated device has two boards.
  ASSERT_EQ(PolycapSystemGetBoardInfoEx(buf.data(), 5, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buf[69], -99);
  EXPECT_EQ(buf[70], 129);
  EXPECT_EQ(buf[71], 130);
  EXPECT_EQ(buf[72], 4);  // type 8 reads as 4
  EXPECT_EQ(PolycapSystemGetBoardInfo(nullptr, 1, &count), -2);
  EXPECT_EQ(PolycapSystemGetBoardInfo(buf.data(), 1, nullptr), -2);
  device->Fail(PolycapCode(0x808));
  EXPECT_EQ(PolycapSystemGetBoardInfo(buf.data(), 1, &count), -7);
}

// With the pairs starting at 9, a 69-value record holds (69 - 9) / 2 = 30 sources. A board
// claiming 40 must be cut to 30, or the pairs would run past the end of its record.
TEST_F(PolycapTest, SourceCountBoundedByTheEntry) {
  device->Board(1).sources.assign(40, {5, -1});
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  std::vector<std::int32_t> buf(2 * 69, 0);
  std::int32_t count = 0;
  ASSERT_EQ(PolycapSystemGetBoardInfo(buf.data(), 2, &count), 0);
  EXPECT_EQ(buf[69 + 8], 30);
}

// A name travels in a 16-byte field at byte 16 of the request: 19 letters are cut to 16, and "abc"
// is followed by zeros so that no stale bytes go out.
TEST_F(PolycapTest, BoardNameBytes) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  EXPECT_EQ(PolycapSystemSetBoardName(10, "x"), -2);
  EXPECT_EQ(PolycapSystemSetBoardName(0, nullptr), -2);
  ASSERT_EQ(PolycapSystemSetBoardName(1, "ABCDEFGHIJKLMNOPQRS"), 0);
  ASSERT_EQ(PolycapSystemSetBoardName(0, "abc"), 0);
  const auto log = device->LogOf(PolycapCode(0x816));
  ASSERT_EQ(log.size(), 2u);
  ASSERT_EQ(log[0].in.size(), 192u);
  EXPECT_EQ(Word(log[0].in, 4), 1u);
  EXPECT_EQ(Word(log[0].in, 8), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&log[0].in[16]), 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(log[0].in[32], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&log[1].in[16]), 3), "abc");
  for (int i = 19; i < 32; ++i) EXPECT_EQ(log[1].in[i], 0);
}

TEST_F(PolycapTest, BoardParametersRoutedAsTheBoardExpects) {
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  // For ids 123 and 124 a small positive value is raised to 120, so 50 and 1 are both sent as 120,
  // while 0 for id 123 is sent as -1. Id 125 lets -1 through as it is.
  struct SetCase {
    std::int32_t id, value, result;
    std::uint32_t sub, offset, sent;
  } sets[] = {
      {123, 50, 0, 12, 172, 120},  {123, 0, 0, 12, 172, 0xFFFFFFFFu},  {123, 120, 0, 12, 172, 120},
      {124, 1, 0, 13, 176, 120},   {125, -1, 0, 14, 180, 0xFFFFFFFFu}, {176, 9, 0, 18, 188, 9},
      {177, 300, 0, 20, 184, 300},
  };
  for (const SetCase& c : sets) {
    device->ClearLog();
    EXPECT_EQ(PolycapSystemSetBoardParam(0, c.id, c.value), c.result) << c.id;
    const auto log = device->LogOf(PolycapCode(0x816));
    ASSERT_EQ(log.size(), 1u) << c.id;
    EXPECT_EQ(Word(log[0].in, 8), c.sub) << c.id;
    EXPECT_EQ(Word(log[0].in, c.offset), c.sent) << c.id;
  }
  device->ClearLog();
  // The caller may not pass -1 for id 123, though that is what 0 becomes on the way out. Id 0x301
  // can be read, as shown below, but not set.
  EXPECT_EQ(PolycapSystemSetBoardParam(0, 123, -1), -10);
  EXPECT_EQ(PolycapSystemSetBoardParam(0, 0x301, 1), -2);
  EXPECT_EQ(PolycapSystemSetBoardParam(0, 100, 1), -2);
  EXPECT_TRUE(device->Log().empty());

  // Reads: the time-out rule maps -1 to 0.
  std::int32_t v = 42;
  device->Board(0).sysinfo[0] = -1;
  EXPECT_EQ(PolycapSystemGetBoardParam(0, 123, &v), 0);
  EXPECT_EQ(v, 0);
  device->Board(0).sysinfo[2] = -1;
  EXPECT_EQ(PolycapSystemGetBoardParam(0, 125, &v), 0);
  EXPECT_EQ(v, -1);
  device->Board(0).params[0x301] = 77;
  device->ClearLog();
  EXPECT_EQ(PolycapSystemGetBoardParam(0, 0x301, &v), 0);
  EXPECT_EQ(v, 77);
  const auto get = device->LogOf(PolycapCode(0x81A));
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(Word(get[0].in, 8), 0x301u);
  EXPECT_EQ(Word(get[0].in, 12), 0xFFFFFFFFu);
  // The library itself refuses the unknown id 100 with -2, but it leaves the board number to the
  // device, whose refusal becomes -8.
  EXPECT_EQ(PolycapSystemGetBoardParam(0, 100, &v), -2);
  EXPECT_EQ(PolycapSystemGetBoardParam(9, 79, &v), -8);  // the device refuses the board

  // Watchdog and serial line.
  device->ClearLog();
  EXPECT_EQ(PolycapSystemResetWatchdogTimer(0), 0);
  EXPECT_EQ(device->Board(0).params[79], 1);
  // Only the low byte goes out: 0x1241 becomes 0x41.
  EXPECT_EQ(PolycapSystemPutChar(0, 0x1241), 0);
  ASSERT_EQ(device->Board(0).serialOut.size(), 1u);
  EXPECT_EQ(device->Board(0).serialOut[0], 0x41);
  std::uint8_t c = 0xEE;
  // With nothing waiting, the call gives -9 and must not write to c.
  EXPECT_EQ(PolycapSystemGetChar(0, &c), -9);
  EXPECT_EQ(c, 0xEE);
  device->Board(0).serialIn.push_back('z');
  EXPECT_EQ(PolycapSystemGetChar(0, &c), 0);
  EXPECT_EQ(c, 'z');
}

}  // namespace

namespace {

// The board side behind the parameters: the watchdog, the I/O module lines
// and the identity EEPROM that a new name rewrites.
TEST_F(PolycapTest, BoardSideOfTheParameters) {
  // The clock is a local captured by reference, so time moves only when the test adds to it. The
  // tick source is removed at the end, before the variable goes away.
  std::uint64_t now = 1000;
  lumarix::sys::SetTickSource([&now] { return now; });
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  std::int32_t v = -1;
  // Watchdog: short period, then an output configured for it shows expiry.
  ASSERT_EQ(PolycapSystemSetBoardParam(0, 79, 4), 0);
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 79, &v), 0);
  EXPECT_EQ(v, 4);
  ASSERT_EQ(PolycapSystemSetBoardParam(0, 512 + 21, 2), 0);
  // The restart falls at 1150. The read at 1300 comes 150 ms later and gives 0; the one at 1350
  // comes 200 ms later and gives 1. Without the restart, 300 ms would already have passed at the
  // first read.
  now += 150;
  ASSERT_EQ(PolycapSystemResetWatchdogTimer(0), 0);
  now += 150;
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 1536 + 21, &v), 0);
  EXPECT_EQ(v, 0);  // restarted 150 ms ago
  now += 50;
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 1536 + 21, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(PolycapSystemSetBoardParam(0, 79, 3), -8);  // the board refuses the value
  // Output yO2_0 (line 22) toggled: the board sees 5 at id 1558.
  device->ClearLog();
  ASSERT_EQ(PolycapSystemSetBoardParam(0, 1558, 5), 0);
  const auto set = device->LogOf(PolycapCode(0x819));
  // Line writes use 0x819 and pass id and value on unchanged. The board turns 5 into a toggle, so
  // reading back gives the level, 1, and not 5.
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(Word(set[0].in, 8), 1558u);
  EXPECT_EQ(Word(set[0].in, 12), 5u);
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 1558, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(PolycapSystemSetBoardParam(0, 1558, 2), -8);
  device->Board(0).io.SetInput(25, true);
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 1280 + 25, &v), 0);
  EXPECT_EQ(v, 3);  // went high
  ASSERT_EQ(PolycapSystemGetBoardParam(0, 1792 + 4, &v), 0);
  EXPECT_EQ(v, 1);

  // The identity EEPROM: written from the board's number and name, then
  // rewritten by a new name with a matching check word.
  const auto& rom = device->Board(0).registers.Eeprom();
  EXPECT_TRUE(lumarix::sim::EepromCheckMatches(rom.data()));
  EXPECT_EQ(Word(std::vector<std::uint8_t>(rom.begin(), rom.begin() + 168), 16), 11u);
  ASSERT_EQ(PolycapSystemSetBoardName(0, "Cell 4"), 0);
  // The reference rom shows the board's live contents, so the rewrite is visible without fetching
  // it again. The board number at byte 16 must survive the rename.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rom.data() + 20)), "Cell 4");
  EXPECT_TRUE(lumarix::sim::EepromCheckMatches(rom.data()));
  EXPECT_EQ(Word(std::vector<std::uint8_t>(rom.begin(), rom.begin() + 168), 16), 11u);
  PolycapSystemTerminate();
  lumarix::sys::SetTickSource(nullptr);
}

}  // namespace
