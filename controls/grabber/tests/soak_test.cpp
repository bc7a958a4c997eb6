// Live acquisition into two displays at the simulator's frame rate: every
// frame's handshake completes (none dropped) and resident memory stays flat.
// LUMARIX_SOAK_SECONDS sets the length (scripts/soak runs it longer).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "GrabberFixture.h"
#include "camera/Camera.h"

namespace {

using namespace grabber_test;
namespace g = lumarix::grabber;

// The second field of statm is the resident set in pages, taken here as 4 KiB each: 1000 pages
// give 4000. An unreadable file gives 0.
long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

class Soak : public GrabberTest {};

TEST_F(Soak, LiveIntoTwoDisplays) {
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 0.3;
  auto camera = Camera();
  auto* object = dynamic_cast<g::Camera*>(FromIDispatch(camera.get(), &g::kGrabberModuleTag));
  ASSERT_NE(object, nullptr);
  auto first = Create("YDisplayACL.YDisplay.1"), second = Create("YDisplayACL.YDisplay.1");
  for (auto* d : {first.get(), second.get()})
    ASSERT_EQ(Call(camera.get(), "AddDisplay", {Variant::Dispatch(d)}).hr, S_OK);
  ASSERT_EQ(Call(camera.get(), "Live").hr, S_OK);
  ComPtr<Sink> sink(new Sink);
  const std::uint32_t cookie = object->Events().Advise(sink.get());
  std::atomic<std::size_t> delivered{0};
  std::size_t total = 0;
  // The events are counted and dropped at once, so that the sink's own lists do not show up as
  // memory growth. The producer thread reads only the atomic delivered, not total.
  sink->onEvent = [&] {
    total += sink->events.size();
    sink->events.clear();
    sink->threads.clear();
    delivered = total;
  };

  const std::uint32_t app = device->LastApp(), channel = object->Channel() & 0xFFFF;
  const std::uint32_t dropped = g::DroppedRecords();
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> acquired{0};
  // The simulator's frame rate: one frame every 33 ms, each once the last
  // one's handshake is done.
  std::thread producer([&] {
    while (!stop.load()) {
      if (device->Channels().AcquireFrame(app, channel, 3) >= 0) ++acquired;
      // Waits about a second at most, so a lost event slows the producer but cannot hang it;
      // checking stop keeps the join below short.
      for (int i = 0; i < 1000 && delivered.load() < acquired.load() && !stop.load(); ++i) lumarix::sys::Sleep(1);
      lumarix::sys::Sleep(33);
    }
  });
  long warm = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    PumpUntil([] { return false; }, 20);
    // The baseline is taken after five events, to keep early allocations out of the growth; a run
    // too short for that leaves warm at 0 and skips the memory check.
    if (!warm && delivered.load() >= 5) warm = ResidentKiB();
  }
  stop = true;
  // Joined first, so that acquired is final when the last pump waits for delivered to catch up.
  producer.join();
  ASSERT_TRUE(PumpUntil([&] { return delivered.load() == acquired.load(); }));
  EXPECT_GT(acquired.load(), 0u);
  EXPECT_EQ(g::DroppedRecords(), dropped);
  if (warm) {
    EXPECT_LT(ResidentKiB() - warm, 16 * 1024) << "resident memory grew";
  }
  // The call-back refers to locals of this test, so it is disconnected before they go.
  object->Events().Unadvise(cookie);
}

}  // namespace
