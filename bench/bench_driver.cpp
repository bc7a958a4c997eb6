// Acquisition driver latencies: a device control's round trip through the
// interface library and a signal record's way to its call-back, against an
// eventfd ping-pong between two threads (the floor any cross-thread wake-up
// pays). Prints median and 99th percentile of each, and ours/peer ratios.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "../driver/api/src/frame/Manager.h"
#include "Polycap32.h"
#include "SimPolycap.h"
#include "Sys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSamples = 20000;

struct Stats {
  double median, p99;
};

Stats Summarise(std::vector<double>& ns) {
  std::sort(ns.begin(), ns.end());
  return {ns[ns.size() / 2], ns[ns.size() * 99 / 100]};
}

// One thread writes, the other reads and answers; half the round trip.
Stats EventfdPingPong(bool halfTrip) {
  const int ping = eventfd(0, 0), pong = eventfd(0, 0);
  std::thread echo([&] {
    std::uint64_t v;
    for (int i = 0; i < kSamples; ++i) {
      (void)!read(ping, &v, sizeof v);
      (void)!write(pong, &v, sizeof v);
    }
  });
  std::vector<double> ns;
  ns.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    std::uint64_t v = 1;
    const auto t0 = Clock::now();
    (void)!write(ping, &v, sizeof v);
    (void)!read(pong, &v, sizeof v);
    const double d = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    ns.push_back(halfTrip ? d / 2 : d);
  }
  echo.join();
  close(ping);
  close(pong);
  return Summarise(ns);
}

Stats ControlRoundTrip() {
  std::vector<double> ns;
  ns.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    std::int32_t v = 0;
    const auto t0 = Clock::now();
    PolycapSystemGetBoardParam(0, 79, &v);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  return Summarise(ns);
}

std::atomic<std::int64_t> g_delivered{0};
void OnRecord(void*, const PolycapSignalInfo*) {
  g_delivered.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
}

Stats EventToCallback(lumarix::sim::SimPolycap& device, std::int32_t surface) {
  const std::uint32_t app = device.LastApp();
  std::vector<double> ns;
  ns.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    g_delivered = 0;
    const auto t0 = Clock::now();
    device.Raise(app, 3, 1, static_cast<std::uint32_t>(surface) & 0xFFFF);
    std::int64_t at;
    while ((at = g_delivered.load(std::memory_order_acquire)) == 0) {
    }
    ns.push_back(static_cast<double>(at - t0.time_since_epoch().count()));
    while (device.Completed(app, 3) < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  return Summarise(ns);
}

void Print(const char* op, Stats ours, const char* peer, Stats p) {
  std::printf("%-34s %10.0f %10.0f | %-26s %10.0f %10.0f | %6.2f %6.2f\n", op, ours.median, ours.p99, peer, p.median,
              p.p99, ours.median / p.median, ours.p99 / p.p99);
}

}  // namespace

int main() {
  auto device = std::make_shared<lumarix::sim::SimPolycap>();
  lumarix::sim::SimBoard b;
  device->AddBoard(b);
  lumarix::sim::InstallPolycap(device);
  if (PolycapSystemInitialize() != 0) {
    std::fprintf(stderr, "the driver did not initialise\n");
    return 1;
  }
  PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 0};
  const std::int32_t surface = PolycapSurfaceCreate(&s);
  lumarix::polycap::g_manager.load()->AddChannel(1);
  PolycapSignalRegister(3, OnRecord, nullptr);

  std::printf("%-34s %10s %10s | %-26s %10s %10s | %6s %6s\n", "row (ns)", "median", "p99", "peer", "median", "p99",
              "ratio", "p99 r.");
  const Stats pingRound = EventfdPingPong(false);
  Print("DeviceIoControl round trip", ControlRoundTrip(), "eventfd ping-pong (round)", pingRound);
  const Stats pingHalf = EventfdPingPong(true);
  Print("event -> call-back", EventToCallback(*device, surface), "eventfd ping-pong (half)", pingHalf);
  PolycapSystemTerminate();
  lumarix::sim::InstallPolycap(nullptr);
  return 0;
}
