// Ten threads issue controls and trigger records while the ten signal
// threads deliver them: every record arrives exactly once, in order.
// LUMARIX_SOAK_SECONDS sets the length (scripts/soak runs it longer).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "PolycapFixture.h"
#include "frame/Manager.h"

using namespace polycap_test;

namespace {

struct PerSignal {
  std::mutex m;
  std::vector<std::uint32_t> sequences;
};

void Collect(void* context, const PolycapSignalInfo* info) {
  auto* s = static_cast<PerSignal*>(context);
  std::lock_guard lock(s->m);
  s->sequences.push_back(info->sequence);
}

TEST_F(PolycapTest, SoakControlsWhileSignalsDeliver) {
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 0.3;
  ASSERT_EQ(PolycapSystemInitialize(), 0);
  PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 0};
  const std::int32_t surface = PolycapSurfaceCreate(&s);
  ASSERT_GE(surface, 0);
  lumarix::polycap::g_manager.load()->AddChannel(1);
  std::vector<PerSignal> seen(10);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(PolycapSignalRegister(i, Collect, &seen[i]), 0);

  std::atomic<bool> stop{false};
  std::vector<std::uint32_t> sent(10, 0);
  std::vector<std::thread> threads;
  const std::uint32_t app = device->LastApp();
  for (int t = 0; t < 10; ++t)
    threads.emplace_back([&, t] {
      std::uint32_t seq = 0;
      while (!stop.load()) {
        // At most 64 records of a signal wait for delivery, so the run ends
        // when its time is up instead of draining a backlog.
        if (seq - device->Completed(app, static_cast<std::uint32_t>(t)) >= 64) {
          std::this_thread::yield();
          continue;
        }
        std::int32_t v = 0;
        PolycapSystemGetBoardParam(0, 79, &v);
        const PolycapSignalInfo info{t, 0x4A4D0001u, static_cast<std::uint32_t>(surface), 0, 0, ++seq, 0};
        if (PolycapSignalTrigger(&info) != 0) --seq;
      }
      sent[t] = seq;
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : threads) th.join();

  for (std::uint32_t i = 0; i < 10; ++i) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (device->Completed(app, i) < sent[i] && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(device->Completed(app, i), sent[i]) << "signal " << i;
    std::lock_guard lock(seen[i].m);
    ASSERT_EQ(seen[i].sequences.size(), sent[i]) << "signal " << i;
    for (std::uint32_t k = 0; k < sent[i]; ++k) ASSERT_EQ(seen[i].sequences[k], k + 1) << "signal " << i;
  }
}

}  // namespace
