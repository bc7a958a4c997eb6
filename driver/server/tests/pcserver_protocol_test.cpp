// The connection protocol: the handshake over the server's socket, the
// command block and its events, checked peers and reaped clients.
#include <sys/eventfd.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>

#include "PolycapServerClient.h"
#include "ServerRig.h"
#include "Spawn.h"
#include "protocol/Server.h"

using namespace pcserver_test;

namespace {

// Runs a ConnectionServer inside the test process, on a temporary socket and over the rig's
// manager, so a test can compare what a client is told with the server's own table and counts.
// Most clients are ServerClient objects in this same process; spawned programs stand in where a
// client has to die or run as another user. The server notices departures in its own time, so
// tests wait with WaitFor before they check what was released. lastGone counts the calls made when
// no client is left.
class PcServerProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
    path = dir + "/s.sock";
    server = std::make_unique<ConnectionServer>(&rig.manager, [this] { ++lastGone; });
    ASSERT_EQ(server->Start(path), ConnectionServer::StartResult::kStarted);
  }
  void TearDown() override {
    // The server goes first, while the rig and lastGone that it uses still exist and before the
    // directory of its socket is removed.
    server.reset();
    std::system(("rm -rf " + dir).c_str());
  }

  Rig rig;
  std::string dir, path;
  std::atomic<int> lastGone{0};
  std::unique_ptr<ConnectionServer> server;
};

TEST_F(PcServerProtocol, FreshCommandBlockReadsTheMarkerThenZeros) {
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  std::uint8_t copy[kCommandBlockBytes];
  std::memcpy(copy, const_cast<std::uint8_t*>(c.Block()), sizeof copy);
  std::uint32_t marker;
  std::memcpy(&marker, copy, 4);
  EXPECT_EQ(marker, 0x12345678u);
  for (std::size_t i = 4; i < sizeof copy; ++i) ASSERT_EQ(copy[i], 0) << i;
}

TEST_F(PcServerProtocol, ClientsGetTheLowestFreeSlotAndTheTableMirrorsThem) {
  ServerClient a, b, c;
  ASSERT_TRUE(a.Connect(path));
  ASSERT_TRUE(b.Connect(path));
  EXPECT_EQ(a.Slot(), 0u);
  EXPECT_EQ(b.Slot(), 1u);
  // Both clients live in this process, so the entry for slot 1 holds our own process id.
  EXPECT_EQ(server->TableEntry(0, 1), static_cast<std::uint32_t>(getpid()));
  EXPECT_NE(server->TableEntry(2, 1), 0u);
  std::uint32_t mirrored;
  // Entries are 32 bits wide, so skipping 4 bytes reads slot 1 of the first array: the entry of b,
  // seen through the mapping of a.
  std::memcpy(&mirrored, const_cast<const std::uint8_t*>(a.PrimaryTable()) + 4, 4);
  EXPECT_EQ(mirrored, static_cast<std::uint32_t>(getpid()));
  a.Disconnect();
  ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 1; }));
  // A departure has to clear the slot in all five arrays before c can take slot 0 again.
  for (std::uint32_t array = 0; array < 5; ++array) EXPECT_EQ(server->TableEntry(array, 0), 0u) << array;
  EXPECT_EQ(lastGone, 0);  // one client is still connected
  ASSERT_TRUE(c.Connect(path));
  EXPECT_EQ(c.Slot(), 0u);
  b.Disconnect();
  c.Disconnect();
  ASSERT_TRUE(WaitFor([&] { return lastGone == 1; }));
  EXPECT_EQ(rig.manager.SetCount(), 0u);
}

TEST_F(PcServerProtocol, CommandsOverTheBlock) {
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  std::uint32_t d[1030] = {};
  EXPECT_EQ(c.Command(15, d, 4120, 4120), -3);
  EXPECT_EQ(c.Command(2, d, 27, 28), -1);
  d[0] = 0, d[1] = 0;
  ASSERT_EQ(c.Command(12, d, 16, 16), 0);
  const std::uint32_t ch = d[3];
  std::uint32_t get[69] = {ch, 141, 0};
  // The two sizes are byte counts: 69 words of 4 bytes make 276. Word 0 carries the channel number
  // that command 12 returned in its word 3.
  ASSERT_EQ(c.Command(10, get, 276, 276), 0);
  EXPECT_EQ(get[3], 0x10000u);
  // Events travel as descriptors; command 1 names them by handle.
  const int ev = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_TRUE(c.SendEvent(0x77, ev));
  EXPECT_FALSE(c.SendEvent(0x77, ev));  // one descriptor per handle
  // Binds handle 0x77 to event 6 with room for 4 records and overflow mode 0; command 7 then names
  // event 6 in its first word.
  std::uint32_t reg[4] = {0x77, 6, 4, 0};
  ASSERT_EQ(c.Command(1, reg, 16, 0), 0);
  std::uint32_t trig[6] = {6, 1, 2, 3, 4, 5};
  ASSERT_EQ(c.Command(7, trig, 24, 0), 0);
  std::uint64_t v = 0;
  // The descriptor does not block and is read once, without a retry, so the event must have been
  // written by the time command 7 returns.
  EXPECT_EQ(read(ev, &v, sizeof v), 8);
  close(ev);
}

TEST_F(PcServerProtocol, SurfaceBuffersAreSharedWithTheirClient) {
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  std::uint32_t slot = 99;
  void* mem = nullptr;
  ASSERT_EQ(c.RegisterSurface(8192, 128, &slot, &mem), 0);
  ASSERT_NE(mem, nullptr);
  // Filling all 8192 bytes through the client's mapping and checking the first and last on the
  // server's side shows that both see the same memory over its whole length.
  std::memset(mem, 0xA5, 8192);
  AppSet* set = rig.manager.SetAt(c.Slot());
  {
    // The set belongs to a live server whose threads may change it, so its lock is held while the
    // surface is looked up and read.
    std::lock_guard lock(set->Lock());
    const auto* seen = static_cast<const std::uint8_t*>(set->SurfaceAt(slot)->memory);
    EXPECT_EQ(seen[0], 0xA5);
    EXPECT_EQ(seen[8191], 0xA5);
  }
  EXPECT_EQ(c.UnregisterSurface(slot), 0);
  EXPECT_EQ(c.UnregisterSurface(slot), -2);
}

TEST_F(PcServerProtocol, ClientsCannotReachEachOthersChannelsNorTheEeprom) {
  ServerClient a, b;
  ASSERT_TRUE(a.Connect(path));
  ASSERT_TRUE(b.Connect(path));
  std::uint32_t d[1030] = {0, 0};
  ASSERT_EQ(a.Command(12, d, 16, 16), 0);
  const std::uint32_t ch = d[3];
  std::uint32_t set[69] = {ch, 141, 1, 1000};
  // The channel number is valid but belongs to a, so b gets -2 for setting and for deleting it.
  // The count of 1 at the end shows that the channel survived.
  EXPECT_EQ(b.Command(11, set, 276, 0), -2);
  std::uint32_t del[4] = {ch};
  EXPECT_EQ(b.Command(13, del, 16, 0), -2);
  std::uint32_t info[26] = {0, 8, 12345};
  EXPECT_EQ(a.Command(6, info, 104, 104), -2);
  EXPECT_EQ(rig.manager.ChannelCount(), 1u);
}

TEST_F(PcServerProtocol, ASecondServerOnTheSameSocketRefusesToStart) {
  ServerClient a;
  ASSERT_TRUE(a.Connect(path));
  ConnectionServer second(&rig.manager, nullptr);
  EXPECT_EQ(second.Start(path), ConnectionServer::StartResult::kAlreadyRunning);
  // The first server and its client are untouched.
  std::uint32_t d[2] = {3, 1};
  EXPECT_EQ(a.Command(4, d, 8, 0), 0);
  EXPECT_EQ(server->TableEntry(0, 0), static_cast<std::uint32_t>(getpid()));
}

TEST_F(PcServerProtocol, AKilledClientIsReapedWithItsChannelsAndBuffers) {
  int out = -1;
  const pid_t pid = Spawn({TEST_CLIENT, "hold", path}, &out);
  ASSERT_GT(pid, 0);
  // Waiting for this line lets the client finish connecting and claiming first; the counts below
  // are then checked without retries.
  EXPECT_EQ(ReadLine(out), "ready 0");
  close(out);
  EXPECT_EQ(server->ProcessId(0), static_cast<std::uint32_t>(pid));
  EXPECT_EQ(rig.manager.ChannelCount(), 1u);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 1u);
  kill(pid, SIGKILL);
  Join(pid);
  // SIGKILL gives the client no chance to sign off, so the server must find out by itself. Both
  // conditions are awaited because the count may drop before the callback has run.
  ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 0 && lastGone == 1; }));
  EXPECT_EQ(rig.manager.ChannelCount(), 0u);
  EXPECT_EQ(rig.manager.SetCount(), 0u);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 0u);
  EXPECT_EQ(server->TableEntry(0, 0), 0u);
  EXPECT_EQ(lastGone, 1);
  // The source the channel held is free again.
  EXPECT_EQ(rig.manager.BoardAt(0)->Source(4).state, -1);
}

TEST_F(PcServerProtocol, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  // Opens the directory and the socket to every user, so that the file permissions let the client
  // through and the refusal has to come from the server's own check of its peer.
  chmod(dir.c_str(), 0711);
  chmod(path.c_str(), 0666);
  const pid_t pid =
      Spawn({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", TEST_CLIENT, "peek", path});
  ASSERT_GT(pid, 0);
  const int status = Join(pid);
  // 126 and 127 are the customary codes for a program that could not be run; the server was then
  // never asked, so there is nothing to judge.
  if (status == 126 || status == 127) GTEST_SKIP() << "the test client cannot be run as nobody here";
  EXPECT_EQ(status, 3);  // the server closed without a greeting
  EXPECT_EQ(server->ClientCount(), 0u);
  EXPECT_EQ(rig.manager.SetCount(), 0u);
  // The same program as ourselves is served.
  const pid_t same = Spawn({TEST_CLIENT, "peek", path});
  EXPECT_EQ(Join(same), 0);
}

}  // namespace
