// The grabber tests' world: a scratch settings store with both control
// modules registered, a simulated acquisition device with a Plus and a Max
// board, the driver library behind a parameter log, scripted message boxes
// and a client thread that pumps its messages.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageBox.h"
#include "Settings.h"
#include "SimPolycap.h"
#include "Sys.h"
#include "TempFiles.h"
#include "YDisplay.h"
#include "YQuentaACL.h"
#include "camera/Camera.h"
#include "module/Driver.h"

namespace grabber_test {

using namespace lumarix::com;

struct Box {
  std::string caption, text;
  unsigned flags;
};

inline CallResult Get(IDispatch* d, const std::string& name, std::vector<Variant> args = {}) {
  return InvokeByName(d, name, DISPATCH_PROPERTYGET, std::move(args));
}
// A property put takes the new value as its last argument, after any indices: an index i and a
// value v are sent as {i, v}.
inline CallResult Put(IDispatch* d, const std::string& name, Variant v, std::vector<Variant> index = {}) {
  index.push_back(std::move(v));
  return InvokeByName(d, name, DISPATCH_PROPERTYPUT, std::move(index));
}
inline CallResult Call(IDispatch* d, const std::string& name, std::vector<Variant> args = {}) {
  return InvokeByName(d, name, DISPATCH_METHOD, std::move(args));
}
inline std::string Text(const CallResult& r) { return ToNarrow(r.excep.bstrDescription); }

// Records the events it receives: dispatch id and the arguments.
class Sink : public DispatchObject {
 public:
  const DispatchMap& Map() const override { return map_; }
  // The sink's own address equals no module's tag, so it is not taken for an object of the modules
  // under test.
  const void* ModuleTag() const override { return this; }
  const void* ClassTag() const override { return this; }
  HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* p, Variant*, EXCEPINFO*,
                 unsigned*) override {
    std::vector<std::int32_t> args;
    // DISPPARAMS holds the arguments last first, so the loop runs backwards to restore their
    // order: with six of them, rgvarg[5] becomes args[0]. A null `p` records an event without
    // arguments.
    for (unsigned i = p ? p->cArgs : 0; i > 0; --i) args.push_back(ToI4(p->rgvarg[i - 1]));
    events.push_back({id, args});
    threads.push_back(lumarix::sys::GetCurrentThreadId());
    // Runs inside the delivery, after the event is recorded, so a handler may change or release
    // the camera and the test still finds the event.
    if (onEvent) onEvent();
    return S_OK;
  }
  std::vector<std::pair<DISPID, std::vector<std::int32_t>>> events;
  std::vector<std::uint32_t> threads;
  std::function<void()> onEvent;

 private:
  DispatchMap map_;
};

class GrabberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the registrations, which would otherwise write to a store other than the
    // scratch files.
    lumarix::settings::SetStoreFiles(user_.path, machine_.path);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // RTLD_LOCAL keeps this module's DllRegisterServer apart from the one called above, which is
    // why it is fetched with dlsym.
    display_ = ::dlopen(DISPLAY_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(display_, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(display_, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    lumarix::sys::SetTimeoutSetting("PolycapSignalWait", 30);
    lumarix::sys::SetTimeoutSetting("PolycapHandlerLock", 200);
    lumarix::sys::SetTimeoutSetting("PolycapThreadStart", 2000);
    lumarix::sys::SetTimeoutSetting("PolycapThreadStop", 2000);
    lumarix::sys::SetTimeoutSetting("QuentaWorkerStop", 5000);
    device = std::make_shared<lumarix::sim::SimPolycap>();
    lumarix::sim::SimBoard plus;
    plus.type = 2;
    plus.number = 11;
    std::memcpy(plus.name, "PLUSBOARD", 9);
    plus.location = 3;
    plus.sources = {{100, 0}, {101, 0}};
    device->AddBoard(plus);
    lumarix::sim::SimBoard max;
    max.type = 16;
    max.number = 12;
    max.sources = {{100, 0}};
    device->AddBoard(max);
    // The device and the driver path must be in place before a test creates a camera, since the
    // first bind loads and initialises the driver.
    lumarix::sim::InstallPolycap(device);
    lumarix::grabber::SetDriverLibraryPath(LOGGING_DRIVER);
    lumarix::platform::SetMessageHandler([this](const char* caption, const char* text, unsigned flags) {
      boxes.push_back({caption, text, flags});
      return 1;
    });
    ClearLog();
  }
  // Undoes the process-wide settings so that the next test starts without them. Derived fixtures
  // release their camera or call-back object before calling this.
  void TearDown() override {
    Override(-1, 0);
    lumarix::platform::SetMessageHandler(nullptr);
    lumarix::sim::InstallPolycap(nullptr);
    lumarix::sys::ClearTimeoutSettings();
    lumarix::grabber::SetDriverLibraryPath("");
    lumarix::settings::SetStoreFiles("", "");
    // Null when SetUp stopped early; TearDown runs even then.
    if (display_) ::dlclose(display_);
  }

  static ComPtr<IDispatch> Create(const std::string& progId, HRESULT* hr = nullptr) {
    IDispatch* d = nullptr;
    const HRESULT r = CoCreateInstanceByProgID(progId, &d);
    if (hr) *hr = r;
    // Adopt takes over the reference the creation returned; after a failure `d` is still null and
    // the result is empty.
    return ComPtr<IDispatch>::Adopt(d);
  }
  static ComPtr<IDispatch> Camera() { return Create("YQuentaACL.YCameraQuenta.1"); }

  // The (id, value) pairs the module set on channels since the last clear.
  static std::vector<std::pair<std::int32_t, std::int32_t>> Logged() {
    // RTLD_NOLOAD gives a handle only if the driver is already loaded, so reading the log never
    // loads it. The handle counts as a reference and needs its dlclose.
    void* h = ::dlopen(LOGGING_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    if (!h) return out;
    auto fn = reinterpret_cast<std::int32_t (*)(std::int32_t*, std::int32_t)>(::dlsym(h, "LoggedParameters"));
    std::vector<std::int32_t> words(4096);
    const std::int32_t n = fn(words.data(), 4096);
    // Stops at the count returned or at the buffer's 4096 words, which is 2048 pairs, whichever
    // comes first. A lone last word is skipped: n = 5 gives the pairs at 0 and 2.
    for (std::int32_t i = 0; i + 1 < n && i + 1 < 4096; i += 2) out.push_back({words[i], words[i + 1]});
    ::dlclose(h);
    return out;
  }
  // Channel parameter `id` reads back `value` (a negative id: all cleared).
  static void Override(std::int32_t id, std::int32_t value) {
    // Without a loaded driver the override is silently lost, so a test needs a live camera first.
    void* h = ::dlopen(LOGGING_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return;
    reinterpret_cast<void (*)(std::int32_t, std::int32_t)>(::dlsym(h, "OverrideParameter"))(id, value);
    ::dlclose(h);
  }
  static void ClearLog() {
    void* h = ::dlopen(LOGGING_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return;
    // The same export that reads the log is used to empty it, by passing no buffer.
    reinterpret_cast<std::int32_t (*)(std::int32_t*, std::int32_t)>(::dlsym(h, "LoggedParameters"))(nullptr, 0);
    ::dlclose(h);
  }

  // Pumps this thread's messages until `done` or `ms` have passed.
  static bool PumpUntil(const std::function<bool()>& done, int ms = 2000) {
    // The condition is tested before the clock, so one that already holds succeeds whatever `ms`
    // is. With a condition that is never true this pumps for a fixed time, which tests use to show
    // that nothing more arrives.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      lumarix::sys::Msg msg;
      while (lumarix::sys::PeekMessage(&msg, true)) lumarix::sys::DispatchMessage(&msg);
      lumarix::sys::Sleep(1);
    }
    return true;
  }

  std::shared_ptr<lumarix::sim::SimPolycap> device;
  std::vector<Box> boxes;

 private:
  testsupport::TempFile user_{".user"}, machine_{".machine"};
  void* display_ = nullptr;
};

// One camera made through the store, with its object.
class CameraTest : public GrabberTest {
 protected:
  void SetUp() override {
    GrabberTest::SetUp();
    camera = Camera();
    ASSERT_TRUE(camera);
    // Borrowed from `camera` without a reference of its own, so it is valid only while the camera
    // lives; a test that drops one clears both.
    object = dynamic_cast<lumarix::grabber::Camera*>(FromIDispatch(camera.get(), &lumarix::grabber::kGrabberModuleTag));
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    // Released while the simulated device is still installed, because destroying the last camera
    // terminates and unloads the driver.
    camera = nullptr;
    GrabberTest::TearDown();
  }
  ComPtr<IDispatch> camera;
  lumarix::grabber::Camera* object = nullptr;
};

}  // namespace grabber_test
