// The automation module: the cost of a call through the dispatch layer
// (by identifier and by name) against a direct virtual call, an image
// operation through dispatch against the direct call, and the image
// control's zoomed paint against a nearest-neighbour resize plus a lookup,
// and lmxvb running a 10,000-line recorded script against the calls it
// makes, made directly through the dispatch layer.
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "Com.h"
#include "Gdi.h"
#include "LumarixModule.h"
#include "Orva.h"
#include "VbRunner.h"
#include "bench_activex.h"
#include "bench_common.h"

using namespace lumarix::com;

namespace {

// The direct call a dispatch call stands against.
struct Direct {
  virtual ~Direct() = default;
  virtual int Error() const { return YGetError(); }
};

// A recorded script of `lines` lines (pixel writes, a property put with a
// library name, a property read into a variable), and the same calls as a
// host makes them through the dispatch layer.
struct RecordedScript {
  std::string text;
  std::vector<std::function<void(IDispatch* image, IDispatch* main)>> calls;
};

RecordedScript MakeScript(int lines) {
  RecordedScript r;
  r.text =
      "' YBW8Image1 (YImageBW8) image\n' OrvaMain1 (OrvaMain) main control\nDim w As Long\n"
      "YBW8Image1.SetSize 100, 100\n";
  r.calls.push_back([](IDispatch* image, IDispatch*) {
    InvokeByName(image, "SetSize", DISPATCH_METHOD, {Variant::I2(100), Variant::I2(100)});
  });
  for (int i = 4; i < lines; ++i) {
    const int x = i % 100, y = (i / 100) % 100, v = (i * 7) % 256;
    switch (i % 3) {
      case 0:
        r.text +=
            "YBW8Image1.SetPixel " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(v) + "\n";
        r.calls.push_back([x, y, v](IDispatch* image, IDispatch*) {
          InvokeByName(image, "SetPixel", DISPATCH_METHOD,
                       {Variant::I2(static_cast<std::int16_t>(x)), Variant::I2(static_cast<std::int16_t>(y)),
                        Variant::I2(static_cast<std::int16_t>(v))});
        });
        break;
      case 1:
        r.text += "OrvaMain1.AngleUnit = yDegrees\n";
        r.calls.push_back([](IDispatch*, IDispatch* main) {
          InvokeByName(main, "AngleUnit", DISPATCH_PROPERTYPUT, {Variant::I4(2)});
        });
        break;
      default:
        r.text += "w = YBW8Image1.ImageWidth\n";
        r.calls.push_back([](IDispatch* image, IDispatch*) {
          volatile std::int32_t w = InvokeByName(image, "ImageWidth", DISPATCH_PROPERTYGET, {}).value.lVal;
          (void)w;
        });
        break;
    }
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  auto main = bench::MakeControl(43);
  auto image = bench::MakeControl(2);

  // One property get through the dispatch layer.
  std::unique_ptr<Direct> direct(new Direct);
  volatile int sink = 0;
  DISPID errorId = 0;
  GetIdOfName(main.get(), "Error", &errorId);
  suite.Row("Invoke by DISPID (Error get)", "call")
      .Ours([&] { sink = InvokeById(main.get(), errorId, DISPATCH_PROPERTYGET, {}).value.iVal; })
      .Peer("direct virtual call", [&] { sink = direct->Error(); })
      .NotComparable("a call's overhead: both read the library's error code");
  suite.Row("Invoke by name (Error get)", "call")
      .Ours([&] { sink = InvokeByName(main.get(), "Error", DISPATCH_PROPERTYGET, {}).value.iVal; })
      .Peer("direct virtual call", [&] { sink = direct->Error(); })
      .NotComparable("a call's overhead: both read the library's error code");

  // An image operation through dispatch: the whole image drawn into a device
  // context (DrawToDC) against the library's Draw called directly.
  constexpr int kSize = 1024;
  InvokeByName(image.get(), "SetSize", DISPATCH_METHOD, {Variant::I4(kSize), Variant::I4(kSize)});
  std::uint8_t* pixels = nullptr;
  {
    auto h = InvokeByName(image.get(), "GetImagePointer", DISPATCH_METHOD, {Variant::I4(0), Variant::I4(0)});
    auto e = ResolveHandle(static_cast<std::uint32_t>(h.value.lVal), HandleTag::Buffer);
    pixels = static_cast<std::uint8_t*>(e->target);
    std::mt19937 rng(7);
    for (int i = 0; i < kSize * kSize; ++i) pixels[i] = static_cast<std::uint8_t>(rng());
  }
  YImageBW8 twin(kSize, kSize);
  std::memcpy(twin.GetImagePtr(0, 0), pixels, static_cast<std::size_t>(kSize) * kSize);
  HDC viaDispatch = lumarix::platform::CreateRasterDC(kSize, kSize);
  HDC viaDirect = lumarix::platform::CreateRasterDC(kSize, kSize);
  const std::uint32_t dcHandle = RegisterHandle(HandleTag::DeviceContext, {viaDispatch, 0, nullptr});
  suite.Row("DrawToDC through dispatch", bench::Size("BW8", twin))
      .Ours([&] {
        InvokeByName(image.get(), "DrawToDC", DISPATCH_METHOD, {Variant::I4(static_cast<std::int32_t>(dcHandle))});
      })
      .Peer("YImageBW8::Draw direct", [&] { twin.Draw(viaDirect, 1.0f, 1.0f); })
      .Check([&] {
        int w, h, stride, bpp;
        const std::uint8_t* a = lumarix::platform::RasterBits(viaDispatch, &w, &h, &stride, &bpp);
        const std::uint8_t* b = lumarix::platform::RasterBits(viaDirect, &w, &h, &stride, &bpp);
        for (int y = 0; y < h; ++y)
          if (std::memcmp(a + static_cast<std::ptrdiff_t>(y) * stride, b + static_cast<std::ptrdiff_t>(y) * stride,
                          static_cast<std::size_t>(w) * 3))
            return bench::Verdict::Different("row " + std::to_string(y));
        return bench::Verdict::Identical();
      });

  // Zoomed paint: a 1024 x 1024 control showing the image at 2:1 from
  // (256, 256), against resizing that quarter with nearest neighbours and
  // mapping it through a lookup table (the grey palette).
  struct Site : lumarix::activex::IControlSite {
    HDC GetDC() override { return nullptr; }
    void ReleaseDC(HDC) override {}
    void GetClientSize(int* cx, int* cy) override { *cx = *cy = kSize; }
    void Invalidate() override {}
    void UpdateNow() override {}
    void ScrollBarChanged(int, const lumarix::activex::ScrollBarState&, bool) override {}
    int TrackPopupMenu(const lumarix::activex::MenuItem&, int, int) override { return 0; }
    void SetCursor(int) override {}
    std::uint32_t WindowHandle() override { return 0; }
  } site;
  auto* w = lumarix::activex::WindowlessOf(image.get());
  w->SetSite(&site);
  InvokeByName(image.get(), "ZoomX", DISPATCH_PROPERTYPUT, {Variant::R4(2)});
  InvokeByName(image.get(), "ZoomY", DISPATCH_PROPERTYPUT, {Variant::R4(2)});
  InvokeByName(image.get(), "PanX", DISPATCH_PROPERTYPUT, {Variant::R4(-256)});
  InvokeByName(image.get(), "PanY", DISPATCH_PROPERTYPUT, {Variant::R4(-256)});
  HDC screen = lumarix::platform::CreateRasterDC(kSize, kSize);
  cv::Mat source = bench::Wrap(twin)(cv::Rect(256, 256, kSize / 2, kSize / 2)), zoomed, shown;
  cv::Mat lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<std::uint8_t>(i) = static_cast<std::uint8_t>(i);
  suite.Row("Zoomed paint 2:1", bench::Size("BW8", twin))
      .Ours([&] {
        w->Draw(screen, RECT{0, 0, kSize, kSize});
      })
      .Peer("cv::resize(INTER_NEAREST) + cv::LUT",
            [&] {
              cv::resize(source, zoomed, cv::Size(kSize, kSize), 0, 0, cv::INTER_NEAREST);
              cv::LUT(zoomed, lut, shown);
            })
      .Check([&] {
        int ww, hh, stride, bpp;
        const std::uint8_t* a = lumarix::platform::RasterBits(screen, &ww, &hh, &stride, &bpp);
        for (int y = 0; y < hh; ++y)
          for (int x = 0; x < ww; ++x)
            if (a[static_cast<std::ptrdiff_t>(y) * stride + 3 * x] != shown.at<std::uint8_t>(y, x))
              return bench::Verdict::Different("pixel " + std::to_string(x) + "," + std::to_string(y));
        return bench::Verdict::Identical();
      });

  // lmxvb: a 10,000-line recorded script (parsing and interpretation
  // included) against the same calls made by a host through the dispatch
  // layer by name; the ratio is the interpreter's share per line.
  constexpr int kLines = 10000;
  const RecordedScript script = MakeScript(kLines);
  auto scriptImage = bench::MakeControl(2), scriptMain = bench::MakeControl(43), hostImage = bench::MakeControl(2),
       hostMain = bench::MakeControl(43);
  ITypeLib* lib = nullptr;
  DllGetTypeLib(&lib);
  const auto typeLib = ComPtr<ITypeLib>::Adopt(lib);
  bool scriptOk = true;
  suite.Row("lmxvb recorded script", std::to_string(kLines) + " lines")
      .Ours([&] {
        lumarix::vb::Runner runner;
        runner.SetTypeLibrary(typeLib);
        runner.SetFactory([&](const std::string& progId, IDispatch** out) {
          IDispatch* d = progId == "ORVAX.OrvaMainCtrl.1" ? scriptMain.get() : scriptImage.get();
          d->AddRef();
          *out = d;
          return S_OK;
        });
        lumarix::vb::RunError error;
        scriptOk = runner.Run(script.text, &error) && scriptOk;
      })
      .Peer("the same calls through IDispatch by name",
            [&] {
              for (const auto& call : script.calls) call(hostImage.get(), hostMain.get());
            })
      .Check([&] {
        if (!scriptOk) return bench::Verdict::Different("the script failed");
        for (int y = 0; y < 100; ++y)
          for (int x = 0; x < 100; ++x) {
            std::int16_t a = -1, b = -2;
            InvokeByName(scriptImage.get(), "GetPixel", DISPATCH_METHOD,
                         {Variant::I4(x), Variant::I4(y), Variant::RefTo(VT_I2, &a)});
            InvokeByName(hostImage.get(), "GetPixel", DISPATCH_METHOD,
                         {Variant::I4(x), Variant::I4(y), Variant::RefTo(VT_I2, &b)});
            if (a != b) return bench::Verdict::Different("pixel " + std::to_string(x) + "," + std::to_string(y));
          }
        return bench::Verdict::Identical();
      });

  const int rc = suite.Run();
  w->SetSite(nullptr);
  return rc;
}
