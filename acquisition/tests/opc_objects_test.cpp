// The driver-object layer: opening the driver, board lookups, status
// codes, channels and processors made on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PcDriver.h"
#include "PcDriverSim.h"
#include "Sys.h"
#include "YAcquisition.h"

namespace {

// Counts only beeps with f 500 and ms 20; a beep with other values leaves the count alone, so the
// later check for exactly one tests the tone as well as the number.
int g_beeps = 0;
void CountBeep(std::uint32_t f, std::uint32_t ms) {
  if (f == 500 && ms == 20) ++g_beeps;
}

class OpcObjects : public ::testing::Test {
 protected:
  // Each board lists type, PCI position, name, identifier and serial number, so index 1 is a
  // type-4 board at position 7 called "B1". The tests below rely on these types, because the
  // channel and processor rules differ by type.
  void SetUp() override {
    YSetTraceMode(Y_TRACE_SILENT);
    PcSimReset();
    const PcSimBoard boards[] = {{3, 4, "B0", "ID0", 1000}, {4, 7, "B1", "ID1", 1001}, {1, 9, "B2", "ID2", 1002}};
    for (const PcSimBoard& b : boards) PcSimAddBoard(&b);
    g_beeps = 0;
    lumarix::sys::SetBeepHook(CountBeep);
    // Clears the last error, which is global and would otherwise carry over from one test to the
    // next.
    YOk();
  }
  // The driver is closed while the simulated boards still exist; resetting the simulator first
  // would pull them away from under the open objects.
  void TearDown() override {
    OPCClose();
    lumarix::sys::SetBeepHook(nullptr);
    PcSimReset();
  }
  static OPCBoard* Board(int i) {
    OPCBoard* b = nullptr;
    GetOPCBoardByIndex(i, b);
    return b;
  }
};

TEST_F(OpcObjects, OpenCloseAndBoardLookups) {
  // A non-null junk pointer shows that the failed lookup itself writes null, rather than leaving
  // the argument as it was.
  OPCBoard* b = reinterpret_cast<OPCBoard*>(0x1);
  GetOPCBoardByIndex(0, b);  // closed: no board, and says why
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(YGetError(), 14015);

  OPCOpen();
  OPCConfiguration* first = nullptr;
  GetOPCConfiguration(first);
  ASSERT_NE(first, nullptr);
  // A second open while already open must keep the same configuration object, so pointers obtained
  // earlier stay usable.
  OPCOpen();
  OPCConfiguration* second = nullptr;
  GetOPCConfiguration(second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetBoardCount(), 3);

  YOk();
  GetOPCBoardByIndex(1, b);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_STREQ(b->GetBoardName(), "B1");
  // The lookup also makes the board the driver's current one: reading PC_CONFIGURATION back gives
  // 1, the index just asked for.
  int selected = -1;
  EXPECT_EQ(PcGetParamInt(PC_CONFIGURATION, 0, &selected), 0);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(b->GetBoardType(), 4);
  EXPECT_EQ(b->GetBoardTopology(), 1);
  EXPECT_EQ(b->GetSerialNumber(), 1001);
  EXPECT_STREQ(Board(0)->GetModuleType(), "Module3");

  struct Miss {
    const char* what;
    Y_ERRORS code;
  };
  // Each entry misses by one kind of key and has its own code: index 3 is one past the last of
  // three boards, and no board sits at PCI position 5.
  const Miss misses[] = {{"index", 14005}, {"pci", 14006}, {"name", 14003}, {"identifier", 14004}};
  for (const Miss& m : misses) {
    b = reinterpret_cast<OPCBoard*>(0x1);
    YOk();
    const std::string w = m.what;
    if (w == "index") GetOPCBoardByIndex(3, b);
    if (w == "pci") GetOPCBoardByPciPosition(5, b);
    if (w == "name") GetOPCBoardByBoardName("b1", b);  // names compare exactly
    if (w == "identifier") GetOPCBoardByBoardIdentifier("ID9", b);
    EXPECT_EQ(b, nullptr) << m.what;
    EXPECT_EQ(YGetError(), m.code) << m.what;
  }
  GetOPCBoardByPciPosition(7, b);
  // The other keys must lead to the same object as the index does, not to a second object for the
  // same board.
  EXPECT_EQ(b, Board(1));
  GetOPCBoardByBoardName("B2", b);
  EXPECT_EQ(b, Board(2));
  GetOPCBoardByBoardIdentifier("ID0", b);
  EXPECT_EQ(b, Board(0));

  OPCClose();
  OPCClose();
  EXPECT_EQ(g_beeps, 1);
  GetOPCConfiguration(first);
  EXPECT_EQ(first, nullptr);
}

TEST_F(OpcObjects, FailedOpenStaysClosed) {
  // The failure is armed for a single call, so the second OPCOpen below succeeds and shows that a
  // failed open can be retried.
  PcSimFail("PcOpenDriver", -1, 1);
  OPCOpen();
  EXPECT_EQ(YGetError(), 14016);
  OPCConfiguration* c = nullptr;
  GetOPCConfiguration(c);
  EXPECT_EQ(c, nullptr);
  OPCOpen();
  GetOPCConfiguration(c);
  EXPECT_NE(c, nullptr);
}

TEST_F(OpcObjects, DriverStatusesMapToCodes) {
  OPCOpen();
  OPCBoard* b = Board(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->SetParam(0x123u, 1), -2);  // unknown to the driver
  EXPECT_EQ(YGetError(), 14502);
  // The library code is 14500 minus the driver status: -1 gives 14501 and -20 gives 14520.
  const int statuses[] = {-1, -3, -9, -14, -20};
  for (int c : statuses) {
    YOk();
    PcSimFail("PcGetParamInt", c, 1);
    int v = 0;
    EXPECT_EQ(b->GetParam(0x18000u, &v), c);
    EXPECT_EQ(YGetError(), 14500 - c) << c;
  }
  YOk();
  EXPECT_EQ(b->GetParam("NoSuchName", static_cast<int*>(nullptr)), PC_NOT_ALLOWED);
}

TEST_F(OpcObjects, ChannelsAreSharedAndRefusedWhileRunning) {
  OPCOpen();
  OPCBoard* b = Board(0);  // type 3
  OPCChannel* a = b->GetOPCChannel("SyncCCIR", "a.cam");
  ASSERT_NE(a, nullptr);
  // A channel is identified by model and camera file together: the same pair returns the same
  // object, another camera file a new one.
  EXPECT_EQ(b->GetOPCChannel("SyncCCIR", "a.cam"), a);
  OPCChannel* other = b->GetOPCChannel("SyncCCIR", "b.cam");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, a);
  EXPECT_EQ(a->GetOperation(), 1);  // "Sync" model on a type-3 board
  int bound = -1;
  EXPECT_EQ(a->GetParam(0u, &bound), 0);
  EXPECT_EQ(bound, 0);

  ASSERT_EQ(a->Live(-1), 0);
  EXPECT_EQ(b->IsIdle(), 1);  // true while a channel runs
  YOk();
  EXPECT_EQ(b->GetOPCChannel("SyncCCIR", "c.cam"), nullptr);
  EXPECT_EQ(YGetError(), 14011);
  EXPECT_EQ(b->GetOPCChannel("SyncCCIR", "a.cam"), a);  // an existing one still comes back
  // Channel a has to stop here, because the later requests on this type-3 board create channels
  // and would be refused with 14011 while it runs.
  ASSERT_EQ(a->Stop(), 0);

  OPCBoard* b1 = Board(1);  // type 4: channels may be added while running
  OPCChannel* c1 = b1->GetOPCChannel("SyncEIA", "x.cam");
  ASSERT_NE(c1, nullptr);
  ASSERT_EQ(c1->Live(-1), 0);
  EXPECT_NE(b1->GetOPCChannel("SyncEIA", "y.cam"), nullptr);
  ASSERT_EQ(c1->Stop(), 0);

  YOk();
  EXPECT_EQ(b->GetOPCChannel("NoModel", "a.cam"), nullptr);
  EXPECT_EQ(YGetError(), 14007);
  YOk();
  EXPECT_EQ(b->GetOPCChannel("SyncCCIR", "a.txt"), nullptr);
  EXPECT_EQ(YGetError(), 14008);

  PcSimAddModel("scanline", 512, 1, 1);
  OPCChannel* scan = b->GetOPCChannel("scanline", "s.cam");
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(scan->GetOperation(), 4);

  YOk();
  EXPECT_EQ(GetAcquisitionPixelSize("NoModel", nullptr), -1);
  EXPECT_EQ(YGetError(), 14007);
  EXPECT_EQ(GetAcquisitionPixelSize("SyncCCIRColor", nullptr), 3);
}

TEST_F(OpcObjects, ProcessorSlots) {
  OPCOpen();
  OPCBoard* b3 = Board(0);
  OPCChannel* ch = b3->GetOPCChannel("SyncCCIR", "a.cam");
  OPCProcessor* p1 = b3->GetOPCProcessor(ch, 1);
  OPCProcessor* p2 = b3->GetOPCProcessor(ch, 100);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  // Slots follow the order of creation, not the process type: type 1 gets slot 1 and type 100 gets
  // slot 2.
  EXPECT_EQ(p1->GetSlot(), 1);
  EXPECT_EQ(p2->GetSlot(), 2);
  EXPECT_EQ(p2->GetBoard(), b3);
  YOk();
  // Two processors fill a type-3 board, so a third type finds no slot.
  EXPECT_EQ(b3->GetOPCProcessor(ch, 2), nullptr);
  EXPECT_EQ(YGetError(), 14009);
  // The same channel and type: the processor already made serves again.
  ASSERT_EQ(p1->AssociateOPCChannel(ch), 0);
  // Reuse is checked after p1 is associated with the channel; the count staying at 2 shows that no
  // new processor was made.
  EXPECT_EQ(b3->GetOPCProcessor(ch, 1), p1);
  EXPECT_EQ(b3->GetProcessorCount(), 2);
  char firmware[32] = {};
  int slot = 0, type = 0, state = 0;
  EXPECT_EQ(p2->GetParam(0x90000u, firmware, 32), 0);
  EXPECT_STREQ(firmware, "vantorcolor.out");
  EXPECT_EQ(p2->GetParam(0x88000u, &slot), 0);
  EXPECT_EQ(p2->GetParam(0xa4000u, &type), 0);
  EXPECT_EQ(p2->GetParam(0xa8000u, &state), 0);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(type, 100);
  EXPECT_EQ(state, 2);

  OPCBoard* b1 = Board(2);  // type 1: one processor only
  OPCChannel* c1 = b1->GetOPCChannel("SyncCCIR", "a.cam");
  OPCProcessor* q = b1->GetOPCProcessor(c1, 2);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetSlot(), 1);
  YOk();
  EXPECT_EQ(b1->GetOPCProcessor(c1, 3), nullptr);
  EXPECT_EQ(YGetError(), 14009);
  EXPECT_EQ(OPCProcessor::GetProcessIDByProcessStr("shadingRGB"), 3);
  EXPECT_EQ(OPCProcessor::GetProcessIDByProcessStr("bayer"), 100);
  EXPECT_EQ(OPCProcessor::GetProcessIDByProcessStr("other"), 0);
}

TEST_F(OpcObjects, PointerList) {
  YPtrList l;
  int a = 1, b = 2, c = 3;
  l.AddTail(&b);
  l.AddHead(&a);
  l.AddTail(&c);
  EXPECT_EQ(l.GetCount(), 3);
  YPtrList::Position pos;
  EXPECT_EQ(l.GetHead(pos), &a);
  // The position names the element last returned, not the one after it. GetNext steps from a to b
  // and returns b, so RemoveAt at that position removes b and sets the position to null.
  EXPECT_EQ(l.GetNext(pos), &b);
  EXPECT_EQ(l.RemoveAt(pos), &b);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(l.GetTail(pos), &c);
  // With b removed, the step back from c lands on a, and one more step runs off the head and gives
  // null.
  EXPECT_EQ(l.GetPrev(pos), &a);
  EXPECT_EQ(l.GetPrev(pos), nullptr);
  EXPECT_EQ(l.RemoveTail(), &c);
  EXPECT_EQ(l.RemoveHead(), &a);
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.RemoveHead(), nullptr);
}

}  // namespace
