// Clients that connect, grab and then leave or die at random, eight at a
// time, for LUMARIX_SOAK_SECONDS (a second in the normal test run): every
// slot, set, channel, buffer and descriptor comes back.
#include <atomic>
#include <cstdlib>

#include "PolycapServerClient.h"
#include "ServerRig.h"
#include "Spawn.h"
#include "protocol/Server.h"

using namespace pcserver_test;

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(PcServerSoak, ClientsComingGrabbingAndDyingLeaveNothingBehind) {
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 1.0;
  const std::string dir = TempDir();
  const std::string path = dir + "/s.sock";
  Rig rig({2});
  std::atomic<int> lastGone{0};
  ConnectionServer server(&rig.manager, [&] { ++lastGone; });
  ASSERT_EQ(server.Start(path), ConnectionServer::StartResult::kStarted);

  auto round = [&](unsigned seed) {
    std::vector<pid_t> kids;
    for (unsigned i = 0; i < 8; ++i) kids.push_back(Spawn({TEST_CLIENT, "churn", path, std::to_string(seed + i)}));
    for (pid_t k : kids) {
      const int status = Join(k, 30000);
      EXPECT_TRUE(status == 0 || status == 6) << status;  // 6: no free source was left for its channel
    }
    ASSERT_TRUE(WaitFor([&] { return server.ClientCount() == 0; }, 10000));
  };
  round(1000);
  const std::size_t fds = DescriptorLinks(getpid()).size();
  const long rss = ResidentKiB();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  unsigned seed = 1;
  int rounds = 0;
  do {
    round(seed += 8);
    ++rounds;
  } while (std::chrono::steady_clock::now() < end && !::testing::Test::HasFatalFailure());
  EXPECT_EQ(server.ClientCount(), 0u);
  EXPECT_EQ(rig.manager.SetCount(), 0u);
  EXPECT_EQ(rig.manager.ChannelCount(), 0u);
  EXPECT_EQ(rig.device.LiveDmaBuffers(), 0u);
  // No descriptor left behind: never more than before the rounds. A client
  // leaves the count only once its descriptors are closed.
  EXPECT_LE(DescriptorLinks(getpid()).size(), fds);
  for (std::uint32_t s = 0; s < 6; ++s) EXPECT_EQ(rig.manager.BoardAt(0)->Source(s).state, -1) << s;
  std::printf("%d rounds of 8 clients; resident memory %ld KiB -> %ld KiB\n", rounds, rss, ResidentKiB());
  server.Stop();
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
