// Grabber and display controls. A frame's way from the driver's event to
// the display's new picture: the driver thread hands the record to the
// camera's worker, the worker's call runs in the client's thread (this one,
// pumping its messages), the camera pushes the surface to its display and
// the display is redrawn into a raster. The peer is the plain path such a
// frame needs at least: one eventfd write waking a blocked thread that
// copies the frame into a raster. Each latency row's verdict gives the
// median and 99th percentile of single frames of both sides.
// Then the display's two drawing paths: at natural size (against a copy of
// the frame: memcpy for RGB24, cv::cvtColor for Y8, the same bytes) and
// HALFTONE-stretched (against cv::resize with INTER_AREA).
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Com.h"
#include "Gdi.h"
#include "Polycap32.h"
#include "Settings.h"
#include "SimChannels.h"
#include "SimPolycap.h"
#include "Sys.h"
#include "YDisplay.h"
#include "YQuentaACL.h"
#include "bench_common.h"

namespace {

using namespace lumarix::com;
using Clock = std::chrono::steady_clock;

std::string ModuleOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

// A module's own self-registration (every control module exports one).
bool Register(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllRegisterServer"));
  return reg && reg() == S_OK;
}

// Median and 99th percentile of single calls, in microseconds.
std::string Latency(const std::function<void()>& fn) {
  constexpr int kSamples = 2000;
  std::vector<double> us(kSamples);
  for (double& d : us) {
    const auto t0 = Clock::now();
    fn();
    d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  std::sort(us.begin(), us.end());
  char buf[64];
  std::snprintf(buf, sizeof buf, "median %.1f us, p99 %.1f us", us[kSamples / 2], us[kSamples * 99 / 100]);
  return buf;
}

bench::Verdict Latencies(const std::function<void()>& ours, const std::function<void()>& peer) {
  return {bench::Verdict::Kind::kNotComparable,
          "timing only; single frames: ours " + Latency(ours) + "; peer " + Latency(peer)};
}

// A container of one display: in user mode; every update redraws the
// display into its raster at once.
class Site : public lumarix::display::IDisplaySite {
 public:
  Site(lumarix::display::IDisplayView* view, int w, int h)
      : view_(view), dc_(lumarix::platform::CreateRasterDC(w, h)), rect_{0, 0, w, h} {
    view_->SetSite(this);
  }
  ~Site() override {
    view_->SetSite(nullptr);
    DeleteDC(dc_);
  }
  bool UserMode() override { return true; }
  void Invalidate() override {
    if (redraw) view_->Draw(dc_, rect_);
    updates.fetch_add(1, std::memory_order_release);
  }
  HDC Dc() const { return dc_; }
  std::atomic<std::uint64_t> updates{0};
  bool redraw = true;

 private:
  lumarix::display::IDisplayView* view_;
  HDC dc_;
  RECT rect_;
};

ComPtr<IDispatch> Create(const std::string& progId) {
  IDispatch* d = nullptr;
  CoCreateInstanceByProgID(progId, &d);
  return ComPtr<IDispatch>::Adopt(d);
}

ComPtr<lumarix::display::IDisplayView> ViewOf(IDispatch* display) {
  void* p = nullptr;
  display->QueryInterface(lumarix::display::kDisplayViewId, &p);
  return ComPtr<lumarix::display::IDisplayView>::Adopt(static_cast<lumarix::display::IDisplayView*>(p));
}

// The raster of a DC as a 24-bit image.
cv::Mat RasterMat(HDC dc) {
  int w = 0, h = 0, stride = 0, bpp = 0;
  unsigned char* bits = lumarix::platform::RasterBits(dc, &w, &h, &stride, &bpp);
  return bpp == 24 ? cv::Mat(h, w, CV_8UC3, bits, static_cast<std::size_t>(stride)) : cv::Mat();
}

void Pump() {
  lumarix::sys::Msg msg;
  while (lumarix::sys::PeekMessage(&msg, true)) lumarix::sys::DispatchMessage(&msg);
}

// One camera delivering into one display: its surface, channel and site.
struct Delivery {
  ComPtr<IDispatch> camera, display;
  ComPtr<lumarix::display::IDisplayView> view;
  std::unique_ptr<Site> site;
  std::uint32_t surface = 0, channel = 0xFFFFFFFFu;
  std::size_t bytes = 0;
};

bool Build(Delivery& d, lumarix::sim::SimPolycap& device, bool y8, int w, int h, std::uint32_t taken) {
  d.camera = Create("YQuentaACL.YCameraQuenta.1");
  d.display = Create("YDisplayACL.YDisplay.1");
  if (!d.camera || !d.display) {
    std::fprintf(stderr, "no camera or display\n");
    return false;
  }
  auto put = [&](const char* name, Variant v) {
    return InvokeByName(d.camera.get(), name, DISPATCH_PROPERTYPUT, {std::move(v)}).hr == S_OK;
  };
  if (!put("ColorFormat", Variant::I4(y8 ? 1 : 0)) || !put("ImageSizeX", Variant::I4(w)) ||
      !put("ImageSizeY", Variant::I4(h)))
    return false;
  const int pitch = y8 ? w : 3 * w;
  std::int32_t handle = 0;
  if (InvokeByName(d.camera.get(), "CreateNewSurface", DISPATCH_METHOD,
                   {Variant::I4(0), Variant::I4(w), Variant::I4(h), Variant::I4(pitch), Variant::RefTo(VT_I4, &handle)})
              .hr != S_OK ||
      InvokeByName(d.camera.get(), "AddSurface", DISPATCH_METHOD, {Variant::I4(handle)}).hr != S_OK ||
      InvokeByName(d.camera.get(), "AddDisplay", DISPATCH_METHOD, {Variant::Dispatch(d.display.get())}).hr != S_OK ||
      InvokeByName(d.camera.get(), "Live", DISPATCH_METHOD, {}).hr != S_OK) {
    std::fprintf(stderr, "the camera refused its surface or acquisition\n");
    return false;
  }
  d.surface = static_cast<std::uint32_t>(handle);
  d.bytes = static_cast<std::size_t>(pitch) * h;
  d.view = ViewOf(d.display.get());
  d.site = std::make_unique<Site>(d.view.get(), w, h);
  // The channel the camera made: the first one on the device not taken.
  lumarix::sim::SimChannelState state;
  for (std::uint32_t n = 0; n < 65536; ++n)
    if (n != taken && device.Channels().Channel(device.LastApp(), n, &state)) {
      d.channel = n;
      return true;
    }
  return false;
}

// The peer's delivery: a thread blocked on an eventfd copies the frame into
// its raster when woken.
class CopyOnWake {
 public:
  CopyOnWake(std::size_t bytes) : frame_(bytes, 7), raster_(bytes), fd_(eventfd(0, 0)) {
    thread_ = std::thread([this] {
      std::uint64_t v;
      while (read(fd_, &v, sizeof v) == sizeof v && !stop_.load()) {
        std::memcpy(raster_.data(), frame_.data(), frame_.size());
        done_.fetch_add(1, std::memory_order_release);
      }
    });
  }
  ~CopyOnWake() {
    stop_ = true;
    std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
    thread_.join();
    close(fd_);
  }
  void Frame() {
    const std::uint64_t before = done_.load(std::memory_order_acquire);
    std::uint64_t v = 1;
    (void)!write(fd_, &v, sizeof v);
    while (done_.load(std::memory_order_acquire) == before) {
    }
  }

 private:
  std::vector<std::uint8_t> frame_, raster_;
  const int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> done_{0};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  // A scratch settings store with both modules registered, and the
  // simulated device behind the driver library.
  const std::string store = "/tmp/lumarix-bench-grabber-" + std::to_string(getpid());
  lumarix::settings::SetStoreFiles(store + ".user", store + ".machine");
  const std::string grabber = ModuleOf(reinterpret_cast<const void*>(&lumarix::grabber::DroppedRecords));
  const std::string display = ModuleOf(reinterpret_cast<const void*>(&lumarix::display::ParseDisplaySettings));
  if (!Register(grabber) || !Register(display)) {
    std::fprintf(stderr, "the control modules did not register\n");
    return 1;
  }
  auto device = std::make_shared<lumarix::sim::SimPolycap>();
  lumarix::sim::SimBoard board;
  board.sources = {{100, 0}};
  device->AddBoard(board);
  lumarix::sim::InstallPolycap(device);
  lumarix::grabber::SetDriverLibraryPath(ModuleOf(reinterpret_cast<const void*>(&PolycapSystemInitialize)));

  int status = 0;
  {
    Delivery grey, colour;
    if (!Build(grey, *device, true, 640, 480, 0xFFFFFFFFu) || !Build(colour, *device, false, 768, 576, grey.channel)) {
      std::fprintf(stderr, "the cameras did not start\n");
      status = 1;
    } else {
      auto deliver = [&device](Delivery& d) {
        return [&device, &d] {
          const std::uint64_t before = d.site->updates.load(std::memory_order_acquire);
          device->Raise(device->LastApp(), 3, d.channel, d.surface & 0xFFFF);
          while (d.site->updates.load(std::memory_order_acquire) == before) Pump();
        };
      };
      auto oursGrey = deliver(grey), oursColour = deliver(colour);
      CopyOnWake peerGrey(grey.bytes), peerColour(colour.bytes);
      auto copyGrey = [&] { peerGrey.Frame(); };
      auto copyColour = [&] { peerColour.Frame(); };
      suite.Row("frame delivery, event -> display", "640x480 Y8")
          .Ours(oursGrey)
          .Peer("eventfd wake + memcpy into raster", copyGrey)
          .Check([&] { return Latencies(oursGrey, copyGrey); });
      suite.Row("frame delivery, event -> display", "768x576 RGB24")
          .Ours(oursColour)
          .Peer("eventfd wake + memcpy into raster", copyColour)
          .Check([&] { return Latencies(oursColour, copyColour); });

      // The display's drawing paths on frames of noise.
      cv::Mat greyFrame(480, 640, CV_8UC1), colourFrame(576, 768, CV_8UC3);
      cv::randu(greyFrame, 0, 256);
      cv::randu(colourFrame, 0, 256);
      auto plain = Create("YDisplayACL.YDisplay.1"), stretched = Create("YDisplayACL.YDisplay.1");
      InvokeByName(stretched.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(true)});
      auto plainView = ViewOf(plain.get()), stretchedView = ViewOf(stretched.get());
      void* p = nullptr;
      plain->QueryInterface(lumarix::display::kDisplayCallBackId, &p);
      auto plainCallBack =
          ComPtr<lumarix::display::IYDisplayCallBack>::Adopt(static_cast<lumarix::display::IYDisplayCallBack*>(p));
      stretched->QueryInterface(lumarix::display::kDisplayCallBackId, &p);
      auto stretchedCallBack =
          ComPtr<lumarix::display::IYDisplayCallBack>::Adopt(static_cast<lumarix::display::IYDisplayCallBack*>(p));

      Site greySite(plainView.get(), 640, 480), colourSite(plainView.get(), 768, 576);
      Site halfSite(stretchedView.get(), 384, 288), oddSite(stretchedView.get(), 400, 300);
      for (Site* site : {&greySite, &colourSite, &halfSite, &oddSite}) site->redraw = false;
      // Each row gives its display its frame (an update only keeps the
      // address) and draws it.
      auto draw = [](lumarix::display::IYDisplayCallBack* to, lumarix::display::IDisplayView* view,
                     const cv::Mat& frame, std::int32_t format, HDC dc, int w, int h) {
        to->UpdateImage(static_cast<std::int32_t>(frame.total() * frame.elemSize()), frame.data, format, frame.cols,
                        frame.rows);
        view->Draw(dc, RECT{0, 0, w, h});
      };
      cv::Mat greyOurs = RasterMat(greySite.Dc()), greyPeer;
      suite.Row("display blit, natural size", "640x480 Y8")
          .Ours([&] {
            draw(plainCallBack.get(), plainView.get(), greyFrame, lumarix::display::kDisplayY8, greySite.Dc(), 640,
                 480);
          })
          .Peer("cv::cvtColor GRAY2BGR", [&] { cv::cvtColor(greyFrame, greyPeer, cv::COLOR_GRAY2BGR); })
          .Bytes(640 * 480 * 3)
          .Identical(greyOurs, greyPeer);
      cv::Mat colourOurs = RasterMat(colourSite.Dc()), colourPeer(576, 768, CV_8UC3);
      suite.Row("display blit, natural size", "768x576 RGB24")
          .Ours([&] {
            draw(plainCallBack.get(), plainView.get(), colourFrame, lumarix::display::kDisplayRgb24, colourSite.Dc(),
                 768, 576);
          })
          .Peer("memcpy", [&] { std::memcpy(colourPeer.data, colourFrame.data, colourFrame.total() * 3); })
          .Bytes(768 * 576 * 3)
          .Identical(colourOurs, colourPeer);
      cv::Mat halfOurs = RasterMat(halfSite.Dc()), halfPeer;
      suite.Row("display stretch, HALFTONE", "768x576 RGB24 -> 384x288")
          .Ours([&] {
            draw(stretchedCallBack.get(), stretchedView.get(), colourFrame, lumarix::display::kDisplayRgb24,
                 halfSite.Dc(), 384, 288);
          })
          .Peer("cv::resize INTER_AREA",
                [&] { cv::resize(colourFrame, halfPeer, cv::Size(384, 288), 0, 0, cv::INTER_AREA); })
          .Identical(halfOurs, halfPeer);
      cv::Mat oddOurs = RasterMat(oddSite.Dc()), oddPeer, oddGrey;
      suite.Row("display stretch, HALFTONE", "640x480 Y8 -> 400x300")
          .Ours([&] {
            draw(stretchedCallBack.get(), stretchedView.get(), greyFrame, lumarix::display::kDisplayY8, oddSite.Dc(),
                 400, 300);
          })
          .Peer("cv::resize INTER_AREA + cvtColor",
                [&] {
                  cv::resize(greyFrame, oddGrey, cv::Size(400, 300), 0, 0, cv::INTER_AREA);
                  cv::cvtColor(oddGrey, oddPeer, cv::COLOR_GRAY2BGR);
                })
          .Within(1, oddOurs, oddPeer);
      status = suite.Run();
    }
  }
  lumarix::sim::InstallPolycap(nullptr);
  lumarix::settings::SetStoreFiles("", "");
  std::remove((store + ".user").c_str());
  std::remove((store + ".machine").c_str());
  return status;
}
