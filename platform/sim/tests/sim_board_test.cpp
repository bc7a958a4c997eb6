// The board side of the simulated boards: I2C transfers to the identity
// EEPROM through the register file, the digital I/O pins, the watchdog on
// the tick count and the I/O module lines.
#include <gtest/gtest.h>

#include <cstring>

#include "SimBoardModel.h"
#include "Sys.h"

using namespace lumarix::sim;
using lumarix::sys::SetTickSource;

namespace {

// The two transfers of a byte read and the one of a byte write, as the
// server's board layer issues them.
std::uint32_t AddressBits(std::uint32_t a) { return ((a & 0x700) << 17) | ((a & 0xFF) << 16); }
bool ReadByte(BoardRegisters& r, std::uint32_t a, std::uint8_t* byte) {
  r.Write(BoardRegisters::kI2c, 0xA00000F3u | AddressBits(a));
  if (!(r.TakeEvents() & BoardRegisters::kI2cDoneEvent)) return false;
  r.Write(BoardRegisters::kI2c, 0xA10000F3u | AddressBits(a));
  if (!(r.TakeEvents() & BoardRegisters::kI2cDoneEvent)) return false;
  *byte = static_cast<std::uint8_t>(r.Read(BoardRegisters::kI2c) >> 8);
  return true;
}
bool WriteByte(BoardRegisters& r, std::uint32_t a, std::uint8_t byte) {
  r.Write(BoardRegisters::kI2c, 0xA00000F7u | ((a >> 8) & 7) << 25 | (a & 0xFF) << 16 | std::uint32_t{byte} << 8);
  return (r.TakeEvents() & BoardRegisters::kI2cDoneEvent) != 0;
}

TEST(SimBoard, EepromImageWrittenAndReadBackOverI2c) {
  const char name[16] = {'L', 'i', 'n', 'e', ' ', '3'};
  std::uint8_t r8[8], r64[64];
  for (int i = 0; i < 8; ++i) r8[i] = static_cast<std::uint8_t>(i + 1);
  for (int i = 0; i < 64; ++i) r64[i] = static_cast<std::uint8_t>(0x40 + i);
  const auto img = EepromImage(0x00C0FFEE, name, r8, r64);
  std::uint32_t w;
  std::memcpy(&w, img.data(), 4);
  EXPECT_EQ(w, 0x10000u);
  std::memcpy(&w, img.data() + 12, 4);
  EXPECT_EQ(w, 0xFFFFFFFFu);
  std::memcpy(&w, img.data() + 16, 4);
  EXPECT_EQ(w, 0x00C0FFEEu);
  EXPECT_EQ(std::memcmp(img.data() + 20, name, 16), 0);
  for (int i = 36; i < 100; ++i) ASSERT_EQ(img[i], 0xFF) << i;
  EXPECT_EQ(std::memcmp(img.data() + 4, r8, 8), 0);
  EXPECT_EQ(std::memcmp(img.data() + 100, r64, 64), 0);
  std::uint32_t x = 0;
  for (int off = 0; off <= 160; off += 4) {
    std::memcpy(&w, img.data() + off, 4);
    x ^= w;
  }
  std::memcpy(&w, img.data() + 164, 4);
  EXPECT_EQ(w, x);
  EXPECT_TRUE(EepromCheckMatches(img.data()));

  BoardRegisters regs;
  int interrupts = 0;
  regs.OnInterrupt([&](std::uint32_t bits) { interrupts += bits == BoardRegisters::kI2cDoneEvent; });
  regs.Write(BoardRegisters::kInterruptMask, BoardRegisters::kI2cInterrupt);
  for (std::uint32_t a = 0; a < kEepromImageSize; ++a) ASSERT_TRUE(WriteByte(regs, a, img[a])) << a;
  EXPECT_EQ(interrupts, static_cast<int>(kEepromImageSize));
  regs.Write(BoardRegisters::kInterruptMask, 0);  // masked: events still pend, no interrupt
  std::uint8_t back[kEepromImageSize];
  for (std::uint32_t a = 0; a < kEepromImageSize; ++a) ASSERT_TRUE(ReadByte(regs, a, &back[a])) << a;
  EXPECT_EQ(interrupts, static_cast<int>(kEepromImageSize));
  EXPECT_EQ(std::memcmp(back, img.data(), kEepromImageSize), 0);
  EXPECT_TRUE(EepromCheckMatches(back));

  // The high address bits select the upper pages; the image is untouched.
  ASSERT_TRUE(WriteByte(regs, 0x7FF, 0x5A));
  std::uint8_t b = 0;
  ASSERT_TRUE(ReadByte(regs, 0x7FF, &b));
  EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(regs.Eeprom()[0x7FF], 0x5A);
  EXPECT_EQ(regs.Eeprom()[0xFF], 0xFF);
  // One changed byte breaks the check word but not the fields.
  ASSERT_TRUE(WriteByte(regs, 21, 'X'));
  ASSERT_TRUE(ReadByte(regs, 21, &b));
  EXPECT_FALSE(EepromCheckMatches(regs.Eeprom().data()));
  EXPECT_EQ(regs.Eeprom()[16], 0xEE);
}

TEST(SimBoard, SilentBusAndOtherDevicesGiveNoDoneEvent) {
  BoardRegisters regs;
  regs.SetI2cSilent(true);
  std::uint8_t b = 0;
  EXPECT_FALSE(ReadByte(regs, 3, &b));
  EXPECT_FALSE(WriteByte(regs, 3, 1));
  EXPECT_EQ(regs.Eeprom()[3], 0xFF);
  regs.SetI2cSilent(false);
  regs.Write(BoardRegisters::kI2c, 0x900000F7u);  // not the EEPROM's address
  EXPECT_EQ(regs.TakeEvents(), 0u);
  EXPECT_EQ(regs.Read(BoardRegisters::kCount), 0xFFFFFFFFu);
  EXPECT_FALSE(regs.Write(BoardRegisters::kCount, 1));
}

TEST(SimBoard, PinsShowOutputsWhereEnabledAndInputsElsewhere) {
  BoardRegisters regs;
  regs.SetInputs(0xFFFFFFFF);
  regs.Write(BoardRegisters::kOutputEnable, 0x0000FF);
  regs.Write(BoardRegisters::kIoData, 0xFFFF0F);
  EXPECT_EQ(regs.Pins(), 0xFFFF0Fu);
  regs.SetInputs(0);
  EXPECT_EQ(regs.Pins(), 0x00000Fu);
}

TEST(SimBoard, WatchdogExpiresAfterItsPeriodOnTheTickCount) {
  std::uint64_t now = 0xFFFFFFFFull - 100;  // the periods run across the 32-bit wrap
  SetTickSource([&now] { return now; });
  Watchdog w;
  struct Case {
    std::int32_t mode;
    std::uint32_t period;  // 0: never expires; 1: always expired
  } cases[] = {{0, 0}, {8, 1}, {2, Watchdog::kLongMs}, {4, Watchdog::kShortMs}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.Write(c.mode));
    EXPECT_EQ(w.Mode(), c.mode);
    EXPECT_EQ(w.Expired(), c.period == 1) << c.mode;
    if (c.period > 1) {
      now += c.period - 1;
      EXPECT_FALSE(w.Expired()) << c.mode;
      ASSERT_TRUE(w.Write(1));  // restart, mode kept
      EXPECT_EQ(w.Mode(), c.mode);
      now += c.period - 1;
      EXPECT_FALSE(w.Expired()) << c.mode;
      now += 1;
      EXPECT_TRUE(w.Expired()) << c.mode;
    }
  }
  EXPECT_FALSE(w.Write(3));
  EXPECT_EQ(w.Mode(), 4);
  SetTickSource(nullptr);
}

TEST(SimBoard, IoModuleLines) {
  IoModules io;
  Watchdog w;
  std::int32_t v = -1;
  // Output yO1_0 is line 21: state id 1557.
  EXPECT_TRUE(io.Get(1557, &v, w));
  EXPECT_EQ(v, 0);
  for (std::int32_t set : {1, 5, 5, 0}) ASSERT_TRUE(io.Set(1557, set));
  EXPECT_TRUE(io.Get(1557, &v, w));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(io.Set(1557, 5));
  EXPECT_TRUE(io.Get(1557, &v, w));
  EXPECT_EQ(v, 1);
  for (std::int32_t refused : {2, 3, 4, 6}) EXPECT_FALSE(io.Set(1557, refused)) << refused;
  // Inputs report a change once, then the level.
  io.SetInput(40, true);
  for (std::int32_t expect : {3, 1}) {
    EXPECT_TRUE(io.Get(1280 + 40, &v, w));
    EXPECT_EQ(v, expect);
  }
  io.SetInput(40, false);
  EXPECT_TRUE(io.Get(1320, &v, w));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(io.Set(1320, 1));  // input states are read only
  // An output configured for the watchdog shows its expiry.
  ASSERT_TRUE(io.Set(512 + 22, 2));
  ASSERT_TRUE(w.Write(8));
  EXPECT_TRUE(io.Get(1536 + 22, &v, w));
  EXPECT_EQ(v, 1);
  // Module checks and the ids the model answers for.
  io.SetFitted(0b00101);
  for (int m = 0; m < 5; ++m) {
    EXPECT_TRUE(io.Get(1792 + m, &v, w));
    EXPECT_EQ(v, (0b00101 >> m) & 1) << m;
  }
  for (std::int32_t id : {256 + 21, 512 + 40, 768 + 30, 1024 + 21, 1280 + 21, 1536 + 40, 1792, 1796})
    EXPECT_TRUE(IoModules::Covers(id)) << id;
  for (std::int32_t id : {256 + 20, 512 + 41, 0x301, 1797, 79, 1791}) EXPECT_FALSE(IoModules::Covers(id)) << id;
}

}  // namespace
