// The board layer: identity from the EEPROM, I2C limits, source
// arbitration and board commands.
#include <cstring>

#include "ServerRig.h"
#include "board/Board.h"

using namespace pcserver_test;

namespace {

// Drops whatever the board reports, as these tests look only at the board's own state and at the
// device.
class NullSink : public BoardSink {
 public:
  void OnBoardRecord(std::uint32_t, std::uint32_t, const std::uint32_t*) override {}
  void OnSystemTrigger(std::uint32_t, const std::uint32_t*) override {}
};

std::uint32_t WordAt(const std::vector<std::uint8_t>& b, std::size_t o) {
  std::uint32_t v;
  std::memcpy(&v, &b[o], 4);
  return v;
}

// Builds a 168-byte image whose last word, at 164, is the XOR of the 41 words before it. A bad
// image differs from a good one only in bit 0 of that word, so a rejection can come only from the
// check.
std::vector<std::uint8_t> Image(std::uint32_t serial, const char* name, bool goodCheck) {
  std::vector<std::uint8_t> img(168, 0);
  const std::uint32_t format = 0x10000;
  std::memcpy(&img[0], &format, 4);
  std::memcpy(&img[16], &serial, 4);
  std::memcpy(&img[20], name, std::strlen(name));
  std::uint32_t x = 0;
  for (std::size_t o = 0; o <= 160; o += 4) x ^= WordAt(img, o);
  if (!goodCheck) x ^= 1;
  std::memcpy(&img[164], &x, 4);
  return img;
}

class PcServerBoard : public ::testing::Test {
 protected:
  void SetUp() override { lumarix::sys::SetTimeoutSetting("PcServerEepromSettle", 0); }
  // The settings live outside the fixture, so they are cleared here, including the I2C timeout
  // that one test sets for itself.
  void TearDown() override { lumarix::sys::ClearTimeoutSettings(); }
  NullSink sink;
};

TEST_F(PcServerBoard, IdentityIsTakenOnlyFromAnImageWithAMatchingCheckWord) {
  for (bool good : {true, false}) {
    VirtualDevice device({2});
    device.SetEeprom(0, Image(4711, "QuentaTest", good));
    Board board(0, &device, &sink);
    ASSERT_TRUE(board.Init());
    EXPECT_EQ(board.EepromValid(), good);
    // With a bad check word the serial in the image is ignored and reads as -1, although Init
    // itself still succeeds.
    EXPECT_EQ(board.Serial(), good ? 4711 : -1);
    EXPECT_EQ(std::string(board.Name().data(), 10) == "QuentaTest", good);
    // The bus number sits above the low 16 bits and the device number in them, both taken from the
    // location text in the board information.
    EXPECT_EQ(board.Location(), 0x0A001Fu);  // BUS_0A, DEV_1F
  }
}

TEST_F(PcServerBoard, WrittenEepromReadsBackValid) {
  VirtualDevice device({1});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  board.SetSerial(1234);
  // Twelve characters and four NULs fill the 16 bytes from offset 20 to 35; the 0xFF run checked
  // below starts right after them.
  board.SetName("Front camera\0\0\0\0");
  ASSERT_TRUE(board.WriteEeprom());
  const auto img = device.Eeprom(0);
  EXPECT_EQ(WordAt(img, 0), 0x10000u);
  EXPECT_EQ(WordAt(img, 12), 0xFFFFFFFFu);
  EXPECT_EQ(WordAt(img, 16), 1234u);
  for (std::size_t o = 36; o < 100; ++o) ASSERT_EQ(img[o], 0xFF) << o;
  std::uint32_t x = 0;
  for (std::size_t o = 0; o <= 160; o += 4) x ^= WordAt(img, o);
  // The stored word must match an XOR computed here over the bytes on the device, independently of
  // the board's own arithmetic.
  EXPECT_EQ(WordAt(img, 164), x);
  // A fresh board over the same device reads it as valid.
  board.Terminate();
  Board again(0, &device, &sink);
  ASSERT_TRUE(again.Init());
  EXPECT_TRUE(again.EepromValid());
  EXPECT_EQ(again.Serial(), 1234);
  EXPECT_EQ(again.FormatWord(), 0x10000);
}

TEST_F(PcServerBoard, I2cAddressesFrom2048AreRefusedWithoutTouchingRegisters) {
  VirtualDevice device({2});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  // Taken after Init, which may use the registers itself; an equal count later shows that the
  // refusals came before any bus access.
  const std::uint32_t before = device.RegisterAccesses(0);
  std::uint8_t byte = 0;
  EXPECT_FALSE(board.I2cReadByte(2049, &byte));
  EXPECT_FALSE(board.I2cReadByte(2048, &byte));  // would alias address 0
  EXPECT_FALSE(board.I2cWriteByte(2048, 1));
  EXPECT_FALSE(board.I2cReadByte(5, nullptr));
  EXPECT_EQ(device.RegisterAccesses(0), before);
  // 2047 is the last valid address, so the limit is not one too low.
  EXPECT_TRUE(board.I2cReadByte(2047, &byte));
}

TEST_F(PcServerBoard, BrokenBusFailsTheTransferAndClearsTheInterruptBit) {
  lumarix::sys::SetTimeoutSetting("PcServerI2c", 5);
  VirtualDevice device({2});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  // Broken only after Init, so the board starts up on a working bus and just the transfers below
  // run into the 5 ms timeout.
  device.BreakI2c(true);
  std::uint8_t byte;
  EXPECT_FALSE(board.I2cReadByte(3, &byte));
  EXPECT_FALSE(board.WriteEeprom());
  // The failure path must switch the I2C interrupt off again, not just the successful one.
  EXPECT_EQ(device.ReadRegister(0, kRegInterruptMask) & 0x100u, 0u);
}

TEST_F(PcServerBoard, UnknownBoardTypeOrMissingRegistersFailInit) {
  VirtualDevice device({3});
  Board board(0, &device, &sink);
  EXPECT_FALSE(board.Init());
  VirtualDevice failing({2});
  failing.FailRequest(kReqBoardInfo, true);
  Board other(0, &failing, &sink);
  EXPECT_FALSE(other.Init());
}

// Sources 1 and 3 are partners on this board type. Locking one makes the other unavailable (-2),
// and the partner's lock count rises with each lock, so it becomes free (-1) only when the count
// is back at 0.
TEST_F(PcServerBoard, TypeOneSourceLockedTwiceFreesItsPartnerAfterTwoUnlocks) {
  VirtualDevice device({1});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  EXPECT_EQ(board.Source(4).state, -2);  // four sources only
  EXPECT_FALSE(board.ProbeAndLockSource(4));
  ASSERT_TRUE(board.ProbeAndLockSource(1));
  EXPECT_EQ(board.Source(3).state, -2);
  EXPECT_FALSE(board.ProbeAndLockSource(3));
  ASSERT_TRUE(board.ProbeAndLockSource(1));
  EXPECT_EQ(board.Source(3).locks, 2);
  ASSERT_TRUE(board.UnlockSource(1));
  EXPECT_EQ(board.Source(3).state, -2);
  ASSERT_TRUE(board.UnlockSource(1));
  EXPECT_EQ(board.Source(3).state, -1);
  EXPECT_EQ(board.Source(3).locks, 0);
  // An unlock without a lock is refused and leaves the counts alone.
  EXPECT_FALSE(board.UnlockSource(1));
  EXPECT_EQ(board.Source(3).locks, 0);
}

TEST_F(PcServerBoard, SixSourceConflicts) {
  struct Case {
    std::uint32_t type, locked;
    std::vector<std::uint32_t> unavailable;
  };
  // Each row gives the board type, the source to lock and the sources that must then be
  // unavailable. On type 2, locking 4 blocks 1, 2 and 5, while locking 0 blocks none.
  const Case cases[] = {
      {2, 4, {1, 2, 5}}, {2, 1, {4, 5}}, {2, 0, {}}, {4, 2, {4, 5}},  // type 4: 4 and 5 stay unavailable anyway
  };
  for (const auto& c : cases) {
    VirtualDevice device({c.type});
    Board board(0, &device, &sink);
    ASSERT_TRUE(board.Init());
    ASSERT_TRUE(board.ProbeAndLockSource(c.locked));
    for (std::uint32_t s = 0; s < 6; ++s) {
      // Checks all six sources, so one blocked by mistake fails the test as well as one left free.
      const bool expect = std::find(c.unavailable.begin(), c.unavailable.end(), s) != c.unavailable.end();
      EXPECT_EQ(board.Source(s).state == -2, expect) << "type " << c.type << " lock " << c.locked << " source " << s;
    }
    ASSERT_TRUE(board.UnlockSource(c.locked));
    if (c.type == 4) {
      EXPECT_EQ(board.Source(4).state, -2);  // never offered on a four-source board
    }
  }
}

TEST_F(PcServerBoard, TriggerPinReleasedOnlyByItsLastUser) {
  VirtualDevice device({2});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  BoardCommand a;
  a.flags = 0x04;
  // This user arms bits 0 and 11, the next one bit 11 alone, leaving counts of 1 and 2.
  a.arm[1] = 0x801;
  ASSERT_TRUE(board.RunBoardCommand(a));
  BoardCommand b;
  b.flags = 0x04;
  b.arm[1] = 0x800;
  ASSERT_TRUE(board.RunBoardCommand(b));
  BoardCommand release;
  release.flags = 0x04;
  release.disarm[1] = 0x801 | (1u << 30);  // bit 30 is not counted and is dropped
  ASSERT_TRUE(board.RunBoardCommand(release));
  // The board rewrites the caller's mask to what it really releases: bit 0 falls to 0 users and
  // stays in, bit 11 falls to 1 and is taken out.
  EXPECT_EQ(release.disarm[1], 0x001u);  // bit 11 is still armed by the other user
  // The device keeps five arm masks first, so the disarm mask for index 1 is at 5 + 1.
  EXPECT_EQ(device.TriggerArm(0)[5 + 1], 0x001u);
}

TEST_F(PcServerBoard, BoardCommandReportsAFailedRequest) {
  VirtualDevice device({2});
  Board board(0, &device, &sink);
  ASSERT_TRUE(board.Init());
  BoardCommand read;
  // Two actions in one command: the input lines come back in lines, and value reaches the external
  // multiplexer.
  read.flags = 0x08 | 0x01;
  read.value = 7;
  device.SetInputLines(0, 0x80005);
  ASSERT_TRUE(board.RunBoardCommand(read));
  EXPECT_EQ(read.lines, 0x80005u);
  EXPECT_EQ(device.ExternalMux(0), 7u);
  device.FailRequest(kReqSystemTrigger, true);
  BoardCommand trig;
  trig.flags = 0x04;
  EXPECT_FALSE(board.RunBoardCommand(trig));
}

TEST_F(PcServerBoard, BoardRecordListsItsSources) {
  // Type 4 has four sources like type 1 but lists six entries: its last two
  // are unavailable.
  struct Case {
    std::uint32_t type, count, listed;
  };
  for (const Case& c : {Case{1, 4, 4}, Case{2, 6, 6}, Case{4, 4, 6}}) {
    VirtualDevice device({c.type});
    device.SetEeprom(0, Image(99, "B", true));
    Board board(0, &device, &sink);
    ASSERT_TRUE(board.Init());
    // 196 bytes are 49 words: 9 header words and ten source entries of 4 words each.
    std::uint8_t rec[196];
    board.SystemGetBoardInfo(rec);
    std::uint32_t w[49];
    std::memcpy(w, rec, sizeof w);
    EXPECT_EQ(w[0], c.type);
    EXPECT_EQ(w[1], 99u);
    EXPECT_EQ(w[2], 0x10000u);
    EXPECT_EQ(w[8], c.count) << c.type;
    for (std::uint32_t s = 0; s < 10; ++s) {
      const std::uint32_t* e = w + 9 + 4 * s;
      if (s >= c.listed) {
        // Entries past the listed ones must be zero; word 2 of an entry is not checked in either
        // case.
        EXPECT_EQ(e[0] | e[1] | e[3], 0u) << c.type << " " << s;
        continue;
      }
      EXPECT_EQ(e[0], 0u);                                            // board index
      EXPECT_EQ(e[1], s < c.count ? 0xFFFFFFFFu : 0xFFFFFFFEu) << s;  // free or unavailable
      EXPECT_EQ(e[3], s);                                             // source index
    }
  }
}

}  // namespace
