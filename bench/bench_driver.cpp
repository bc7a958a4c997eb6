// Acquisition driver latencies: a device control's round trip through the
// interface library (completed at once, and completed later on a device
// thread), and a signal record's way from the device to its call-back.
// The peer is not OpenCV here but the floor any cross-thread wake-up pays:
// an eventfd ping-pong between two threads (round trip), and one eventfd
// write waking a blocked thread (one way). Each row's verdict gives the
// median and 99th percentile of single calls of both sides.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "../driver/api/src/frame/Manager.h"
#include "Polycap32.h"
#include "SimPolycap.h"
#include "Sys.h"
#include "bench_common.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread blocked on an eventfd: answers each wake-up on a second eventfd
// (round trip) or by counting it (one way).
class Echo {
 public:
  explicit Echo(bool answer) : answer_(answer), ping_(eventfd(0, 0)), pong_(eventfd(0, 0)) {
    thread_ = std::thread([this] {
      std::uint64_t v;
      while (read(ping_, &v, sizeof v) == sizeof v && !stop_.load()) {
        if (answer_) (void)!write(pong_, &v, sizeof v);
        else seen_.fetch_add(1, std::memory_order_release);
      }
    });
  }
  ~Echo() {
    stop_ = true;
    std::uint64_t one = 1;
    (void)!write(ping_, &one, sizeof one);
    thread_.join();
    close(ping_);
    close(pong_);
  }
  void RoundTrip() {
    std::uint64_t v = 1;
    (void)!write(ping_, &v, sizeof v);
    (void)!read(pong_, &v, sizeof v);
  }
  void OneWay() {
    const std::uint64_t before = seen_.load(std::memory_order_acquire);
    std::uint64_t v = 1;
    (void)!write(ping_, &v, sizeof v);
    while (seen_.load(std::memory_order_acquire) == before) {
    }
  }

 private:
  const bool answer_;
  const int ping_, pong_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> seen_{0};
  std::thread thread_;
};

// Median and 99th percentile of single calls, in nanoseconds.
std::string Latency(const std::function<void()>& fn) {
  constexpr int kSamples = 5000;
  std::vector<double> ns(kSamples);
  for (double& d : ns) {
    const auto t0 = Clock::now();
    fn();
    d = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
  std::sort(ns.begin(), ns.end());
  char buf[64];
  std::snprintf(buf, sizeof buf, "median %.0f ns, p99 %.0f ns", ns[kSamples / 2], ns[kSamples * 99 / 100]);
  return buf;
}

bench::Verdict Latencies(const std::function<void()>& ours, const std::function<void()>& peer) {
  return {bench::Verdict::Kind::kNotComparable,
          "timing only; single calls: ours " + Latency(ours) + "; peer " + Latency(peer)};
}

std::atomic<std::uint64_t> g_delivered{0};
void OnRecord(void*, const PolycapSignalInfo*) { g_delivered.fetch_add(1, std::memory_order_release); }

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  auto device = std::make_shared<lumarix::sim::SimPolycap>();
  device->AddBoard(lumarix::sim::SimBoard{});
  lumarix::sim::InstallPolycap(device);
  if (PolycapSystemInitialize() != 0) {
    std::fprintf(stderr, "the driver did not initialise\n");
    return 1;
  }
  PolycapSurfaceInfo s{24, 1, 0, 4096, 64, 0};
  const std::int32_t surface = PolycapSurfaceCreate(&s);
  lumarix::polycap::g_manager.load()->AddChannel(1);
  PolycapSignalRegister(3, OnRecord, nullptr);
  const std::uint32_t app = device->LastApp();

  Echo pingPong(true), wake(false);
  auto control = [] {
    std::int32_t v = 0;
    PolycapSystemGetBoardParam(0, 79, &v);
  };
  auto pendingControl = [&] {
    device->CompleteLater(true);
    control();
    device->CompleteLater(false);
  };
  auto record = [&] {
    const std::uint64_t before = g_delivered.load(std::memory_order_acquire);
    device->Raise(app, 3, 1, static_cast<std::uint32_t>(surface) & 0xFFFF);
    while (g_delivered.load(std::memory_order_acquire) == before) {
    }
  };
  auto roundTrip = [&] { pingPong.RoundTrip(); };
  auto oneWay = [&] { wake.OneWay(); };

  suite.Row("DeviceIoControl", "board param, at once")
      .Ours(control)
      .Peer("eventfd ping-pong, 2 threads", roundTrip)
      .Check([&] { return Latencies(control, roundTrip); });
  suite.Row("DeviceIoControl", "board param, pending")
      .Ours(pendingControl)
      .Peer("eventfd ping-pong, 2 threads", roundTrip)
      .Check([&] { return Latencies(pendingControl, roundTrip); });
  suite.Row("event -> call-back", "signal 3 record").Ours(record).Peer("eventfd wake-up, one way", oneWay).Check([&] {
    return Latencies(record, oneWay);
  });
  const int rc = suite.Run();

  PolycapSystemTerminate();
  lumarix::sim::InstallPolycap(nullptr);
  return rc;
}
