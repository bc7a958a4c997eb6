// Channels: creation by designator, the register sets a parameter change
// sends, the DMA programs of the cluster and the pixels the simulated
// device writes through them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PolycapFixture.h"
#include "frame/Manager.h"

namespace polycap_test {
namespace {

using lumarix::sim::SimChannelState;

constexpr std::uint32_t kGetSystemBoard = PolycapCode(0x808), kGrabber = PolycapCode(0x809),
                        kCreate = PolycapCode(0x80A), kDelete = PolycapCode(0x80B), kSetRisc = PolycapCode(0x80F),
                        kOnline = PolycapCode(0x810), kOffline = PolycapCode(0x811), kOffCh = PolycapCode(0x812);

// Adds two boards to the fixture's and starts the library, so a board's index is the order in
// which it was added, 0 to 3. The new boards share number 0 and are told apart by type, name or
// location.
class PolycapChannels : public PolycapTest {
 protected:
  void SetUp() override {
    PolycapTest::SetUp();
    // Boards 0 (type 64, two sources) and 1 (type 8, none) come from the
    // fixture; 2 and 3 are a Plus2 and a Plus.
    lumarix::sim::SimBoard plus2;
    plus2.type = 4;
    plus2.number = 0;
    std::memcpy(plus2.name, "Plus2Board", 10);
    plus2.sources = {{0, 0}};
    device->AddBoard(plus2);
    lumarix::sim::SimBoard plus;
    plus.type = 2;
    plus.number = 0;
    plus.location = 9;
    std::memcpy(plus.name, "PlusBoard", 9);
    plus.sources = {{0, 0}, {1, 0}};
    device->AddBoard(plus);
    ASSERT_EQ(PolycapSystemInitialize(), 0);
  }
  // By default the channel is on board 3, the Plus. An EXPECT is used because an ASSERT cannot
  // appear in a function that returns a value.
  std::uint32_t Create(const char* designator = "#3", std::int32_t source = 0) {
    const std::int32_t h = PolycapChannelCreate(nullptr, designator, source);
    EXPECT_GE(h, 0) << designator;
    return static_cast<std::uint32_t>(h);
  }
  // Returns a snapshot taken from the simulator, so it has to be fetched again after a change. The
  // handle's low 16 bits are the channel number the device knows.
  SimChannelState State(std::uint32_t channel) {
    SimChannelState s;
    EXPECT_TRUE(device->Channels().Channel(device->LastApp(), channel & 0xFFFF, &s));
    return s;
  }
  static std::uint32_t W(const std::vector<std::uint8_t>& rec, std::size_t offset) { return Word(rec, offset); }
};

// The first character picks the way to search: # by index, @ by type name and number, & by board
// name, % by location. Names match regardless of case but must be complete, so "&Plus" finds
// nothing. A well-formed designator without a matching board gives -1. A malformed one, an unknown
// type, or a source the board does not have gives -2, as with source 2 on board 0, which has
// sources 0 and 1.
TEST_F(PolycapChannels, DesignatorsSelectBoards) {
  struct Case {
    const char* designator;
    std::int32_t source;
    std::int32_t result;  // board index, or the error code
  };
  const Case cases[] = {
      {"#0", 0, 0},
      {"#3", 1, 3},
      {"#4", 0, -1},
      {"#0", 2, -2},
      {"#1", 0, -2},
      {"@quentaplus2_0", 0, 2},
      {"@QUENTAPLUS_0", 0, 3},
      {"@QuentaPlus_1", 0, -1},
      {"@QUENTA", 0, -2},
      {"@FRAMER_0", 0, -2},
      {"@QUENTAMAXE_0", 0, -1},
      {"&plusboard", 0, 3},
      {"&PLUS2BOARD", 0, 2},
      {"&Plus", 0, -1},
      {"%9", 0, 3},
      {"%3x", 0, 0},
      {"#", 0, -2},
      {"", 0, -2},
      {nullptr, 0, -2},
      {"!0", 0, -2},
      {"#0", -1, -2},
  };
  for (const Case& c : cases) {
    // Clearing the log for each case lets the checks below count only this case's controls.
    device->ClearLog();
    const std::int32_t h = PolycapChannelCreate("unused", c.designator, c.source);
    const std::string label = c.designator ? c.designator : "(null)";
    if (c.result < 0) {
      EXPECT_EQ(h, c.result) << label;
      // Refusal has to come before the device is asked to create anything.
      EXPECT_TRUE(device->LogOf(kCreate).empty()) << label;
      continue;
    }
    ASSERT_GE(h, 0) << label;
    EXPECT_EQ(static_cast<std::uint32_t>(h) & 0xFFFF0000u, 0x4A4D0000u);
    const auto created = device->LogOf(kCreate);
    ASSERT_EQ(created.size(), 1u);
    // The create record holds the board index at byte 4 and the source index at byte 8.
    EXPECT_EQ(Word(created[0].in, 4), static_cast<std::uint32_t>(c.result)) << label;
    EXPECT_EQ(Word(created[0].in, 8), static_cast<std::uint32_t>(c.source)) << label;
    // The word at byte 16 goes out as 0xFFFFFFFF, like the number word of the surface record.
    EXPECT_EQ(Word(created[0].in, 16), 0xFFFFFFFFu);
    EXPECT_EQ(PolycapChannelDelete(static_cast<std::uint32_t>(h)), 0);
  }
}

// An injected failure lasts until it is lifted with false, so each one is cleared before the next
// step and the code returned belongs to a single control.
TEST_F(PolycapChannels, CreationFailures) {
  device->Fail(kGetSystemBoard);
  EXPECT_EQ(PolycapChannelCreate(nullptr, "#0", 0), -7);
  device->Fail(kGetSystemBoard, false);
  device->Fail(kCreate);
  EXPECT_EQ(PolycapChannelCreate(nullptr, "#0", 0), -6);
  device->Fail(kCreate, false);
  // The first parameter transfer fails: -6, and the channel stays.
  device->Fail(kOnline);
  // The create control itself succeeds here and only a later transfer fails, so the caller gets an
  // error although the channel exists.
  EXPECT_EQ(PolycapChannelCreate(nullptr, "#0", 0), -6);
  device->Fail(kOnline, false);
  std::int32_t v = 0;
  // The failed call returned no handle, so one is put together from the channel tag and number 0,
  // the first channel of this test.
  EXPECT_EQ(PolycapChannelGetParameterInt(0x4A4D0000u, 3, &v), 0);
  EXPECT_EQ(v, 768);
}

TEST_F(PolycapChannels, NewChannelSendsEverySetButNoProgram) {
  device->ClearLog();
  const std::uint32_t h = Create();
  std::vector<std::uint32_t> codes;
  // Keeps the codes from kGrabber to kOffCh except the creation itself. The program control
  // kSetRisc lies inside that span, so a program sent too early would show up as an extra entry in
  // the comparison.
  for (const auto& l : device->Log())
    if (l.code >= kGrabber && l.code <= kOffCh && l.code != kCreate) codes.push_back(l.code);
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{kGrabber, kOnline, kOffline, kOffCh}));
  const SimChannelState s = State(h);
  EXPECT_EQ(W(s.grabber, 8), 7u);  // external mux, I/O configuration, triggers
  EXPECT_EQ(W(s.online, 52), 0u);  // all-'X' text: no line used
  EXPECT_EQ(W(s.offline, 8), 0u);  // CCIR
  EXPECT_EQ(W(s.offline, 12), 0x66u);
  EXPECT_EQ(W(s.offline, 32), 768u);
  EXPECT_EQ(W(s.offline, 36), 0u);     // 1.0 x 1.0 - 1.0
  EXPECT_EQ(W(s.offline, 20), 1152u);  // 576 doubled in field mode 1
  EXPECT_EQ(W(s.offline, 24), 0u);     // 512 - 512
}

// Sets one parameter per row and reads one field of the online record, given by byte offset and
// width. The rows share a channel, so earlier settings stay in force. Several rows repeat a value
// to look at another field: id 139 set to 7 is checked at offsets 35, 36 and 40.
TEST_F(PolycapChannels, OnlineRegisterValues) {
  const std::uint32_t h = Create();
  struct Case {
    std::int32_t id, value;
    std::size_t offset, width;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {141, 155038, 24, 4, 511}, {141, 0, 24, 4, 0},          {142, -32768, 8, 4, 128}, {142, 0, 8, 4, 0},
      {142, 32505, 8, 4, 127},   {119, -5852364, 20, 4, 127}, {119, 0, 20, 4, 0},       {119, 0x5A0000, 20, 4, 128},
      {143, 131845, 12, 4, 511}, {144, 186050, 16, 4, 511},   {139, 7, 35, 1, 0},       {139, 7, 36, 1, 1},
      {139, 7, 40, 4, 2},        {139, 3, 35, 1, 1},          {139, 3, 36, 1, 0},       {166, 2, 28, 1, 1},
      {166, 2, 32, 2, 2},        {166, 6, 28, 1, 0},          {166, 6, 32, 2, 2},       {167, 0, 29, 1, 1},
      {138, 0, 34, 1, 1},        {140, 2, 44, 1, 2},          {140, 4, 44, 1, 0},       {170, 0, 46, 1, 1},
      {148, 254, 48, 1, 0},      {148, 255, 48, 1, 1},        {168, 1, 37, 1, 1},       {169, 1, 38, 1, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PolycapChannelSetParameterInt(h, c.id, c.value), 0) << c.id;
    const SimChannelState s = State(h);
    // Cleared first, because narrow fields fill only the low bytes; this relies on a little-endian
    // host.
    std::uint32_t got = 0;
    std::memcpy(&got, s.online.data() + c.offset, c.width);
    EXPECT_EQ(got, c.expected) << c.id << " = " << c.value;
    // This byte has to be 1 whichever parameter was changed.
    EXPECT_EQ(s.online[30], 1);
  }
}

TEST_F(PolycapChannels, OfflineAndChannelOfflineRecords) {
  const std::uint32_t h = Create();
  // The format parameter reaches the record as a code, not as its own number: 13 becomes 0x55 and
  // 11 becomes 0x99.
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 146, 13), 0);
  EXPECT_EQ(W(State(h).offline, 12), 0x55u);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 146, 11), 0);
  EXPECT_EQ(W(State(h).offline, 12), 0x99u);
  // A single change of the video standard has to move the delays and the picture size with it,
  // from 768 pixels down to 640 and to 480 lines.
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 13, 3), 0);
  SimChannelState s = State(h);
  EXPECT_EQ(W(s.offline, 8), 3u);
  EXPECT_EQ(W(s.offline, 16), 24u);   // vertical delay
  EXPECT_EQ(W(s.offline, 28), 123u);  // horizontal delay
  EXPECT_EQ(W(s.offline, 32), 640u);
  EXPECT_EQ(W(s.offline, 20), 480u);
  // Horizontal scale: 910/937 x 1.0 in 4.12, minus 1.0.
  std::int32_t scale = 0;
  ASSERT_EQ(PolycapChannelGetParameterInt(h, 2, &scale), 0);
  // Turns 16.16 into 4.12 with 1.0 subtracted: the whole part less one times 4096, plus the
  // fraction shifted from 16 bits to 12. A scale of 1.0 gives 0, and 0.5 (0x8000) would give -4096
  // + 2048 = -2048. The result can be negative, hence the signed comparison.
  const std::int32_t want = (((scale >> 16) * 1 - 1) * 4096) + (((scale & 0xFFFF) * 1) >> 4);
  EXPECT_EQ(static_cast<std::int32_t>(W(s.offline, 36)), want);

  // These three parameters travel in the per-channel record, and each change sends it once.
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 153, 0), 0);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 157, -1), 0);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 149, 7), 0);
  s = State(h);
  EXPECT_EQ(W(s.channelOffline, 8), 7u);
  EXPECT_EQ(W(s.channelOffline, 12), 0u);
  EXPECT_EQ(W(s.channelOffline, 52), 0xFFFFFFFFu);  // endless repeat travels unchanged
  EXPECT_EQ(s.channelOfflineCount, 4);              // creation + three changes
}

// Separates the kinds of refusal: -6 for a value the parameter does not accept, -2 for a parameter
// of another type or a null pointer, -4 for a handle that names no channel. Limits are tested on
// both sides, such as 1135 accepted and 1136 refused.
TEST_F(PolycapChannels, ParameterCallCodes) {
  const std::uint32_t h = Create();
  std::int32_t v = 0;
  float f = 0;
  char text[12];
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 3, 1136), -6);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 3, 1135), 0);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 60, 1136), -6);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 14, 1), -6);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 14, 0), 0);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 75, 2), -6);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 127, 1234), -2);  // an address in an int: refused
  EXPECT_EQ(PolycapChannelSetParameterFloat(h, 37, -1.0f), -6);
  EXPECT_EQ(PolycapChannelSetParameterFloat(h, 37, 13500000.0f), 0);
  EXPECT_EQ(PolycapChannelGetParameterFloat(h, 37, &f), 0);
  EXPECT_EQ(f, 13500000.0f);
  EXPECT_EQ(PolycapChannelGetParameterFloat(h, 3, &f), -2);
  EXPECT_EQ(PolycapChannelGetParameterInt(h, 44, &v), -2);
  EXPECT_EQ(PolycapChannelGetParameterInt(h, 3, nullptr), -2);
  EXPECT_EQ(PolycapChannelSetParameterString(h, 76, ""), -6);
  std::memset(text, '#', sizeof text);
  // With a size of 10 just ten characters are written and no terminator; the two '#' behind them
  // show that the call stays within the size given.
  EXPECT_EQ(PolycapChannelGetParameterString(h, 76, text, 10), 0);
  EXPECT_EQ(std::string(text, 12), "XXXXXXXXXX##");
  EXPECT_EQ(PolycapChannelSetParameterInt(0x4A4D0078u, 3, 100), -4);
  EXPECT_EQ(PolycapChannelSetParameterInt(0x4A4D0005u, 3, 100), -4);  // no such channel
  // The tag is wrong here, so the export passes on 0xFFFFFFFC, which has to be refused like an
  // unused number.
  EXPECT_EQ(PolycapChannelGetParameterInt(0x12340000u, 3, &v), -4);
  // Adding a surface answers a bad channel with -2, not with the -4 of the parameter calls.
  EXPECT_EQ(PolycapChannelAddSurface(0x4A4D0078u, 0x75D40000u), -2);
  // Channel state, surfaces and acquisitions from the device.
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 163, 1), 0);
  EXPECT_EQ(PolycapChannelGetParameterInt(h, 163, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(PolycapChannelGetParameterInt(h, 164, &v), 0);
  EXPECT_EQ(v, 0);
}

// While the channel is active, a change to the offline record is stored but held back, whereas an
// online change goes out at once. After the channel is idle again the held record is sent, once,
// with the stored value.
TEST_F(PolycapChannels, IdleOnlySetsWaitWhileActive) {
  const std::uint32_t h = Create();
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 163, 1), 0);
  // The counts are taken after activation, so transfers made by creating and starting the channel
  // do not matter.
  const int offline = State(h).offlineCount, online = State(h).onlineCount;
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 60, 640), 0);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 141, 1000), 0);
  EXPECT_EQ(State(h).offlineCount, offline);
  EXPECT_EQ(State(h).onlineCount, online + 1);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 163, 0), 0);
  // The count is checked only after this further change, so the test does not fix whether stopping
  // or the change sends the held record.
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 141, 2000), 0);
  EXPECT_EQ(State(h).offlineCount, offline + 1);
  EXPECT_EQ(W(State(h).offline, 32), 640u);
}

// A failed transfer leaves the record marked as unsent. The next successful change sends it again,
// even if that change concerns a different record.
TEST_F(PolycapChannels, FailedRecordIsSentAgainWithTheNextChange) {
  const std::uint32_t h = Create();
  device->Fail(kOffline);
  EXPECT_EQ(PolycapChannelSetParameterInt(h, 60, 700), -8);
  std::int32_t v = 0;
  ASSERT_EQ(PolycapChannelGetParameterInt(h, 60, &v), 0);
  EXPECT_EQ(v, 700);  // the value stays stored
  device->Fail(kOffline, false);
  const int before = State(h).offlineCount;
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 141, 5), 0);  // an online-only change
  EXPECT_EQ(State(h).offlineCount, before + 1);
  EXPECT_EQ(W(State(h).offline, 32), 700u);
}

TEST_F(PolycapChannels, DigitalIoLinesAndTriggers) {
  const std::uint32_t h = Create("@quentaplus2_0");  // type 4: bits 0-3, 11-19
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 150, 1), 0);
  ASSERT_EQ(PolycapChannelSetParameterString(h, 77, "TTXX"), 0);
  SimChannelState s = State(h);
  EXPECT_EQ(W(s.grabber, 8) & 4u, 4u);
  EXPECT_EQ(W(s.grabber, 12), 3u);  // armed for condition 1
  EXPECT_EQ(W(s.grabber, 32), 0u);
  // Moving the trigger to condition 2 disarms 1 and arms 2.
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 150, 2), 0);
  s = State(h);
  // The word at byte 16 now holds the lines to disarm for condition 1, the one at byte 32 the
  // lines armed for condition 2.
  EXPECT_EQ(W(s.grabber, 16), 3u);
  EXPECT_EQ(W(s.grabber, 32), 3u);

  // Positions 0, 2 and 4 are in use. Position 4 is bit 11, since this board's lines jump from bit
  // 3 to 11, so the mask is 0x1 + 0x4 + 0x800 = 0x805. The words after it split the lines by
  // letter: 1, then 0, then R.
  ASSERT_EQ(PolycapChannelSetParameterString(h, 76, "1X0XRX"), 0);
  s = State(h);
  EXPECT_EQ(W(s.online, 52), 1u);
  EXPECT_EQ(W(s.online, 56), 0x805u);
  EXPECT_EQ(W(s.online, 60), 1u);
  EXPECT_EQ(W(s.online, 64), 4u);
  EXPECT_EQ(W(s.online, 68), 0x800u);

  device->Channels().SetIoStates(device->LastApp(), h & 0xFFFF, (1u << 0) | (1u << 2) | (1u << 11) | (1u << 19));
  std::int32_t v = 0;
  ASSERT_EQ(PolycapChannelGetParameterInt(h, 78, &v), 0);
  // Device bits are packed into consecutive positions when read: bit 11 becomes position 4 (0x10)
  // and bit 19 position 12 (0x1000).
  EXPECT_EQ(v, 0x1 | 0x4 | 0x10 | 0x1000);
  char text[16];
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(PolycapChannelGetParameterString(h, 78, text, 14), 0);
  // The text has 13 characters for the 13 lines, and the untouched '#' shows that no terminator
  // follows.
  EXPECT_EQ(std::string(text, 14), "1010100000001#");
  // Reading the line states goes through the grabber control, so a failure there reaches the
  // caller instead of an old value.
  device->Fail(kGrabber);
  EXPECT_EQ(PolycapChannelGetParameterInt(h, 78, &v), -7);
}

// A well-formed handle is enough: the control is sent and success returned although no channel
// holds number 7. A wrong tag is refused with -2. A failing control is reported by the
// non-blocking form as well.
TEST_F(PolycapChannels, DeleteSendsTheControlEvenWithoutAChannel) {
  device->ClearLog();
  EXPECT_EQ(PolycapChannelDelete(0x4A4D0007u), 0);
  EXPECT_EQ(device->LogOf(kDelete).size(), 1u);
  EXPECT_EQ(PolycapChannelDelete(0x12340000u), -2);
  device->Fail(kDelete);
  EXPECT_EQ(PolycapChannelNonBlockingDelete(0x4A4D0007u), -6);
}

// ---- surfaces filled through the DMA programs ----

struct Surface {
  // The library works directly on this memory, so the object has to live until the surface is
  // deleted. Moving it is fine, because a moved vector keeps its buffer at the same address; a
  // copy would not be the registered memory.
  std::vector<std::uint8_t> pixels;
  std::uint32_t handle = 0;
};

// Registers a surface and attaches it to the channel. The handle is returned even when attaching
// fails, so that the caller can delete the surface; the outcome of attaching is in *result.
Surface AddSurface(std::uint32_t channel, std::uint32_t pitch, std::uint32_t rows, std::int32_t* result) {
  Surface s;
  s.pixels.assign(std::size_t{pitch} * rows + 100, 0);
  // Start the buffer off a page boundary: the page list's first entry is
  // then partial.
  PolycapSurfaceInfo info{24, 1, reinterpret_cast<std::uintptr_t>(s.pixels.data() + 100), pitch * rows, pitch, 0};
  const std::int32_t h = PolycapSurfaceCreate(&info);
  EXPECT_GE(h, 0);
  s.handle = static_cast<std::uint32_t>(h);
  *result = PolycapChannelAddSurface(channel, s.handle);
  return s;
}

// Reads back the camera line number that the simulator stores in bytes 4 and 5 of a row, low byte
// first. The 100 skips the unused start of the buffer.
std::uint32_t LineOf(const Surface& s, std::uint32_t pitch, std::uint32_t row) {
  const std::uint8_t* p = s.pixels.data() + 100 + std::size_t{row} * pitch;
  return p[4] | (p[5] << 8);
}

// Acquires one frame for both field modes, upright and flipped, and checks which camera line
// landed in each row.
TEST_F(PolycapChannels, InterpreterShowsTheCameraRowsInOrder) {
  struct Case {
    std::int32_t fieldMode, flip;
    const char* label;
  };
  for (const Case& c : {Case{2, 0, "interleaved"}, Case{2, 1, "interleaved, flipped"}, Case{1, 0, "same rows"},
                        Case{1, 1, "same rows, flipped"}}) {
    const std::uint32_t h = Create();
    ASSERT_EQ(PolycapChannelSetParameterInt(h, 18, c.fieldMode), 0);
    ASSERT_EQ(PolycapChannelSetParameterInt(h, 66, c.flip), 0);
    ASSERT_EQ(PolycapChannelSetParameterInt(h, 60, 640), 0);
    std::int32_t first = 0, rows = 0, r = 0;
    ASSERT_EQ(PolycapChannelGetParameterInt(h, 32, &first), 0);
    // Parameter 32 counts the lines of one field. In mode 1 both fields share the same rows; in
    // mode 2 they interleave and need twice as many.
    rows = c.fieldMode == 1 ? first : 2 * first;
    const std::uint32_t pitch = 648;  // wider than the line
    Surface s = AddSurface(h, pitch, static_cast<std::uint32_t>(rows), &r);
    ASSERT_EQ(r, 0) << c.label;
    // Read before the acquisition, so that the frame number found in the pixels can be compared
    // with this count plus one.
    const std::uint32_t frames = device->Channels().Frames();
    ASSERT_EQ(device->Channels().AcquireFrame(device->LastApp(), h & 0xFFFF),
              static_cast<std::int32_t>(s.handle & 0xFFFF))
        << c.label;
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(rows); ++row) {
      const std::uint32_t k = c.flip ? static_cast<std::uint32_t>(rows) - 1 - row : row;
      const std::uint32_t want = c.fieldMode == 1 ? 2 * k + 1 : k;  // the second field wins
      ASSERT_EQ(LineOf(s, pitch, row), want) << c.label << " row " << row;
      const std::uint8_t* p = s.pixels.data() + 100 + std::size_t{row} * pitch;
      std::uint32_t frame = 0;
      std::memcpy(&frame, p, 4);
      ASSERT_EQ(frame, frames + 1);
      // Byte 639 is the last of the 640-pixel line. The pitch is 648, so byte 640 is padding and
      // has to stay 0.
      ASSERT_EQ(p[639], lumarix::sim::SimCamera::Byte(0, want, 0, 639));
      ASSERT_EQ(p[640], 0) << "past the line";
    }
    std::int32_t count = 0;
    ASSERT_EQ(PolycapChannelGetParameterInt(h, 165, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(PolycapChannelGetParameterInt(h, 164, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(PolycapChannelDelete(h), 0);
    EXPECT_EQ(PolycapSurfaceDelete(s.handle), 0);
  }
}

// Checks the program record sent when a surface is attached, and that a change of geometry sends
// it anew.
TEST_F(PolycapChannels, ProgramsOfTheClusterFollowTheGeometry) {
  const std::uint32_t h = Create();
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 146, 2), 0);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 18, 2), 0);
  std::int32_t r = 0;
  Surface s = AddSurface(h, 2304, 576, &r);
  ASSERT_EQ(r, 0);
  auto programs = device->LogOf(kSetRisc);
  ASSERT_FALSE(programs.empty());
  const auto& rec = programs.back().in;
  // 131100 bytes are seven header words and room for 32768 program words, so the program itself
  // starts at byte 28.
  EXPECT_EQ(rec.size(), 131100u);
  EXPECT_EQ(Word(rec, 12), 2u);
  EXPECT_EQ(Word(rec, 16), 0u);
  EXPECT_EQ(Word(rec, 28), 0x8CF08006u);
  EXPECT_EQ(Word(rec, 32), 0u);
  // Changing the geometry while idle sends the cluster's program again.
  const std::size_t before = device->LogOf(kSetRisc).size();
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 66, 1), 0);
  EXPECT_EQ(device->LogOf(kSetRisc).size(), before + 1);
  ASSERT_EQ(device->Channels().AcquireFrame(device->LastApp(), h & 0xFFFF),
            static_cast<std::int32_t>(s.handle & 0xFFFF));
  // The flip just set has to show in the picture: the top row now holds the last of the 576 lines.
  EXPECT_EQ(LineOf(s, 2304, 0), 575u);
  // A surface too small for the geometry: no program, -6.
  Surface small = AddSurface(h, 2304, 100, &r);
  // Creating the small surface succeeds and only attaching it is refused, so it still has to be
  // deleted.
  EXPECT_EQ(r, -6);
  PolycapSurfaceDelete(small.handle);
  PolycapSurfaceDelete(s.handle);
}

TEST_F(PolycapChannels, InterpreterRefusesAddressesOutsideTheSurface) {
  const std::uint32_t h = Create();
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 60, 64), 0);
  std::int32_t lines = 0, r = 0;
  ASSERT_EQ(PolycapChannelGetParameterInt(h, 32, &lines), 0);
  Surface s = AddSurface(h, 64, static_cast<std::uint32_t>(lines), &r);
  ASSERT_EQ(r, 0);
  // Kept in a variable because the reference below points into it.
  SimChannelState state = State(h);
  const auto& good = state.programs.at(static_cast<std::int32_t>(s.handle & 0xFFFF));
  // Word 3 is the first target address of a program the library built, and serves as a known valid
  // starting point for the addresses below.
  const std::uint32_t inside = good.words[3];
  // Programs that write elsewhere: a foreign address, one past the end of a
  // page entry, and a piece that would cross its page.
  const std::uint32_t rogue[][2] = {
      {0x1C010000u | 16, 0x00001000u}, {0x1C010000u | 16, inside + 0x00100000u}, {0x1C010000u | 4095, inside + 2}};
  for (const auto& w : rogue) {
    std::vector<std::uint32_t> rec(131100 / 4, 0);
    const std::uint32_t words[] = {0x8CF08006u, 0, w[0], w[1], 0x8D02800Cu, 0};
    // Same header as in the library's own records: application set, channel and surface first,
    // with the program from word 7. The two sixes match the six words copied there.
    rec[0] = device->LastApp(), rec[1] = h & 0xFFFF, rec[2] = s.handle & 0xFFFF, rec[3] = 1;
    rec[4] = 0, rec[5] = 6, rec[6] = 6;
    std::memcpy(rec.data() + 7, words, sizeof words);
    // Sent through the manager's transport directly, since the exported calls offer no way to pass
    // a program of one's own.
    ASSERT_TRUE(lumarix::polycap::g_manager.load()->IoControl(PolycapCode(0x80F), rec.data(), 131100, nullptr, 0));
    std::fill(s.pixels.begin(), s.pixels.end(), 0);
    EXPECT_EQ(device->Channels().AcquireFrame(device->LastApp(), h & 0xFFFF), -1) << std::hex << w[1];
    // The buffer was cleared just before, so a single byte written anywhere, the 100 bytes in
    // front included, makes the count fall short.
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 0), static_cast<std::ptrdiff_t>(s.pixels.size()));
  }
  PolycapSurfaceDelete(s.handle);
}

// With a planar format, luma fills the first 576 rows and the chroma follows in the same buffer,
// for which the surface is made twice as high.
TEST_F(PolycapChannels, PlanarFormatFillsThePlanes) {
  const std::uint32_t h = Create();
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 146, 9), 0);  // chroma every second row
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 18, 2), 0);
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 60, 640), 0);
  std::int32_t r = 0;
  const std::uint32_t rows = 576, pitch = 640;
  Surface s = AddSurface(h, pitch, rows * 2, &r);
  ASSERT_EQ(r, 0);
  ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), h & 0xFFFF), 0);
  for (std::uint32_t row = 0; row < rows; ++row) ASSERT_EQ(LineOf(s, pitch, row), row);
  // U plane after the luma plane: row r/2 holds the chroma of even row r.
  const std::uint8_t* u = s.pixels.data() + 100 + std::size_t{pitch} * rows;
  for (std::uint32_t row = 0; row < rows; row += 2)
    ASSERT_EQ(u[std::size_t{row / 2} * (pitch / 2) + 3], lumarix::sim::SimCamera::Byte(0, row, 1, 3)) << row;
  PolycapSurfaceDelete(s.handle);
}

// The callback deletes the channel with the waiting form from within the signal's own handling. A
// delete that waited for that same callback to finish would never return.
TEST_F(PolycapChannels, BlockingDeleteFromItsOwnCallBackReturns) {
  const std::uint32_t h = Create();
  std::int32_t r = 0;
  ASSERT_EQ(PolycapChannelSetParameterInt(h, 60, 64), 0);
  std::int32_t lines = 0;
  ASSERT_EQ(PolycapChannelGetParameterInt(h, 32, &lines), 0);
  Surface s = AddSurface(h, 64, static_cast<std::uint32_t>(lines), &r);
  ASSERT_EQ(r, 0);
  struct Ctx {
    std::uint32_t channel;
    // Starts at 1, which the delete does not return, to mean not yet called. It is atomic because
    // the callback and the test may run on different threads.
    std::atomic<int> result{1};
  } ctx{h};
  // Captures nothing, so it converts to a plain function pointer; the channel and the result
  // travel through the context pointer.
  auto cb = [](void* p, const PolycapSignalInfo*) {
    auto* c = static_cast<Ctx*>(p);
    c->result = PolycapChannelDelete(c->channel);
  };
  ASSERT_EQ(PolycapSignalRegister(2, cb, &ctx), 0);
  ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), h & 0xFFFF, 2), 0);
  // Polls for about two seconds at least, so a delete that hangs shows up as a failed check and
  // not as an endless loop here.
  for (int i = 0; i < 2000 && ctx.result == 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ctx.result.load(), 0);
  // The callback is removed before ctx, which it points to, goes out of scope.
  PolycapSignalUnregister(2);
  PolycapSurfaceDelete(s.handle);
}

}  // namespace
}  // namespace polycap_test
