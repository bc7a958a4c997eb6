// The call-back object and its worker: records posted on foreign threads
// fire in the client's thread, the poster waits until they are handled (at
// most the time-out), and Terminate releases every waiting poster.
#include <atomic>
#include <thread>

#include "GrabberFixture.h"
#include "callback/QuentaCallBack.h"

namespace {

using namespace grabber_test;
namespace g = lumarix::grabber;

class CallBack : public GrabberTest {
 protected:
  void SetUp() override {
    GrabberTest::SetUp();
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstance(g::kCallBackClassId, g::kCallBackInterfaceId, reinterpret_cast<void**>(&d)), S_OK);
    object = ComPtr<IDispatch>::Adopt(d);
    callBack = dynamic_cast<g::QuentaCallBack*>(FromIDispatch(d, &g::kGrabberModuleTag));
    ASSERT_NE(callBack, nullptr);
    sink = ComPtr<Sink>(new Sink);
    callBack->Events().Advise(sink.get());
    ASSERT_EQ(Call(object.get(), "Initialize").hr, S_OK);
  }
  void TearDown() override {
    Call(object.get(), "Terminate");
    object = nullptr;
    GrabberTest::TearDown();
  }
  // Starts a driver-like thread that posts one record and notes its return.
  std::thread Poster(g::RecordKind kind, std::uint32_t surface, std::atomic<bool>* done) {
    return std::thread([this, kind, surface, done] {
      PolycapSignalInfo r{3, 0x4A4D0001u, surface, 7, 0, 9, 11};
      callBack->Worker().Post(kind, &r);
      *done = true;
    });
  }
  bool WaitForPosters(int n) {
    for (int i = 0; i < 2000; ++i) {
      if (callBack->Worker().Waiting() == n) return true;
      lumarix::sys::Sleep(1);
    }
    return false;
  }
  ComPtr<IDispatch> object;
  g::QuentaCallBack* callBack = nullptr;
  ComPtr<Sink> sink;
};

TEST_F(CallBack, ARecordFiresOnTheClientThreadWhileThePosterWaits) {
  ASSERT_EQ(Call(object.get(), "Initialize").hr, S_OK);  // a second start changes nothing
  std::atomic<bool> done{false};
  std::thread poster = Poster(g::RecordKind::SurfaceAvailable, 0x75D40002u, &done);
  ASSERT_TRUE(WaitForPosters(1));
  lumarix::sys::Sleep(20);
  EXPECT_FALSE(done.load());  // blocked: the client has not pumped
  EXPECT_TRUE(sink->events.empty());
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  poster.join();
  EXPECT_TRUE(done.load());
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].first, 1);
  EXPECT_EQ(sink->events[0].second,
            (std::vector<std::int32_t>{0x4A4D0001, static_cast<std::int32_t>(0x75D40002u), 7, 0, 9, 11}));
  EXPECT_EQ(sink->threads[0], lumarix::sys::GetCurrentThreadId());
  callBack->Worker().Post(g::RecordKind::Error, nullptr);  // ignored, no wait
}

TEST_F(CallBack, TerminateReleasesEveryWaitingPoster) {
  std::atomic<bool> first{false}, second{false};
  std::thread a = Poster(g::RecordKind::SurfaceAvailable, 1, &first);
  ASSERT_TRUE(WaitForPosters(1));
  std::thread b = Poster(g::RecordKind::SurfaceState, 2, &second);
  ASSERT_TRUE(WaitForPosters(2));
  // The worker is inside the first call, marshalled into this thread (the
  // posters waiting do not say so yet: a worker not yet woken would see the
  // stop first and deliver nothing): Terminate runs it while it waits, then
  // the worker stops and lets the second poster go without delivering it.
  ASSERT_EQ(lumarix::sys::MsgWaitForMultipleObjects(0, nullptr, 10000), lumarix::sys::WAIT_OBJECT_0);
  ASSERT_EQ(Call(object.get(), "Terminate").hr, S_OK);
  a.join();
  b.join();
  EXPECT_TRUE(first.load() && second.load());
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].first, 1);
  EXPECT_FALSE(callBack->Worker().Running());
}

TEST_F(CallBack, AClientThatDoesNotPumpCostsTheDriverOnlyTheTimeOut) {
  lumarix::sys::SetTimeoutSetting("QuentaCallBackWait", 30);
  const std::uint32_t before = g::DroppedRecords();
  std::atomic<bool> done{false};
  std::thread poster = Poster(g::RecordKind::Error, 5, &done);
  poster.join();  // returns without any pumping here
  EXPECT_EQ(callBack->Worker().Dropped(), 1u);
  EXPECT_EQ(g::DroppedRecords(), before + 1);
  // The worker still delivers it once the client pumps again.
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  EXPECT_EQ(sink->events[0].first, 2);
}

}  // namespace
