// The main control's operations through the dispatch layer against the
// direct library calls they wrap (the wrapper's whole cost: argument
// conversion, resolving the controls, the error check), and the host
// transform procedure called once per pixel against a table lookup.
#include <opencv2/core.hpp>

#include "Com.h"
#include "LumarixModule.h"
#include "YImage.h"
#include "bench_activex.h"
#include "bench_common.h"

using namespace lumarix::com;

namespace {

// The pixels of an image control, reached through its pixel handle.
std::uint8_t* Pixels(IDispatch* image) {
  auto h = InvokeByName(image, "GetImagePointer", DISPATCH_METHOD, {Variant::I4(0), Variant::I4(0)});
  auto e = ResolveHandle(static_cast<std::uint32_t>(h.value.lVal), HandleTag::Buffer);
  return e ? static_cast<std::uint8_t*>(e->target) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  constexpr int kW = 640, kH = 480;
  auto main = bench::MakeControl(43);
  auto src = bench::MakeControl(2), dst = bench::MakeControl(2);
  for (auto* img : {src.get(), dst.get()})
    InvokeByName(img, "SetSize", DISPATCH_METHOD, {Variant::I4(kW), Variant::I4(kH)});
  YImageBW8 a(kW, kH), d(kW, kH);
  bench::FillNoise(a, 3);
  std::uint8_t* s = Pixels(src.get());
  for (int y = 0; y < kH; ++y)
    std::memcpy(s + static_cast<std::ptrdiff_t>(y) * a.GetRowPitch(), a.GetImagePtr(0, y), kW);
  YImageBW8 view(kW, kH);  // the control's destination, read back for the verdict
  auto readBack = [&] {
    const std::uint8_t* p = Pixels(dst.get());
    for (int y = 0; y < kH; ++y)
      std::memcpy(view.GetImagePtr(0, y), p + static_cast<std::ptrdiff_t>(y) * view.GetRowPitch(), kW);
    return &view;
  };

  auto id = [&](const char* name) {
    DISPID v = 0;
    GetIdOfName(main.get(), name, &v);
    return v;
  };
  const Variant S = Variant::Dispatch(src.get()), D = Variant::Dispatch(dst.get());
  const DISPID sobel = id("Sobel"), erode = id("ErodeBox"), threshold = id("ThresholdBW8"), transform = id("Transform");
  suite.Row("Sobel through dispatch", bench::Size("BW8", a))
      .Ours([&] {
        InvokeById(main.get(), sobel, DISPATCH_METHOD, {S, D});
      })
      .Peer("ImgConvolSobel direct", [&] { ImgConvolSobel(&a, &d); })
      .Check([&] { return bench::Verdict::Of(bench::Compare(bench::View(*readBack()), bench::View(d)), 0); });
  suite.Row("ErodeBox 2x2 through dispatch", bench::Size("BW8", a))
      .Ours([&] {
        InvokeById(main.get(), erode, DISPATCH_METHOD, {S, D, Variant::I4(2), Variant::I4(2)});
      })
      .Peer("ImgErodeBox direct", [&] { ImgErodeBox(&a, &d, 2, 2); })
      .Check([&] { return bench::Verdict::Of(bench::Compare(bench::View(*readBack()), bench::View(d)), 0); });
  suite.Row("ThresholdBW8 through dispatch", bench::Size("BW8", a))
      .Ours([&] {
        InvokeById(main.get(), threshold, DISPATCH_METHOD, {S, D, Variant::I4(128), Variant::I2(0), Variant::I2(255)});
      })
      .Peer("ImgThreshold direct", [&] { ImgThreshold(&a, &d, 128, 0, 255, 0.5f); })
      .Check([&] { return bench::Verdict::Of(bench::Compare(bench::View(*readBack()), bench::View(d)), 0); });

  // The host procedure once per pixel (307200 calls a run) against the
  // table lookup of the same mapping.
  const std::uint32_t invert =
      lumarix::activex::RegisterHostProcedure(lumarix::activex::PixelProcedure([](std::int32_t v) { return 255 - v; }));
  cv::Mat A = bench::Wrap(a), L(1, 256, CV_8U), out;
  for (int i = 0; i < 256; ++i) L.at<std::uint8_t>(i) = static_cast<std::uint8_t>(255 - i);
  suite.Row("Transform, host procedure per pixel", bench::Size("BW8", a))
      .Ours([&] {
        InvokeById(main.get(), transform, DISPATCH_METHOD,
                   {S, D, Variant::I4(static_cast<std::int32_t>(invert)), Variant::Bool(false)});
      })
      .Peer("cv::LUT", [&] { cv::LUT(A, L, out); })
      .NotComparable("307200 calls of a host procedure against one table lookup per pixel");
  const int rc = suite.Run();
  lumarix::activex::ReleaseHostProcedure(invert);
  return rc;
}
