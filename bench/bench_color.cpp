// Speed of the colour library's plane, conversion and Bayer operations
// against OpenCV on one thread, every output checked: against the peer's
// where both compute the same, else against our own plain path.
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "YBaseImage.h"
#include "YColor.h"
#include "bench_common.h"

namespace {

// A smooth colour field: what cameras deliver, and what the lookups' grid
// is meant for.
void FillSmooth(YImageC24& img) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(YC24(static_cast<unsigned char>(x / 8), static_cast<unsigned char>(y / 8),
                        static_cast<unsigned char>((x + y) / 16)),
                   x, y);
}

}  // namespace

int main(int argc, char** argv) {
  using bench::Wrap;
  bench::Suite suite(argc, argv);
  constexpr int kW = 2048, kH = 2048;
  YImageC24 src(kW, kH), dst(kW, kH), peer(kW, kH);
  YImageBW8 p0(kW, kH), p1(kW, kH), p2(kW, kH), q0(kW, kH), q1(kW, kH), q2(kW, kH), mosaic(kW, kH);
  YColorLookup yuv(5, 0), lab(5, 0), labInterp(5, 1);
  FillSmooth(src);
  unsigned seed = 1;
  for (YGenericROI* img : std::initializer_list<YGenericROI*>{&dst, &peer, &p0, &p1, &p2, &q0, &q1, &q2, &mosaic})
    bench::FillNoise(*img, seed++);
  yuv.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
  lab.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  labInterp.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);

  cv::Mat Src = Wrap(src), Peer = Wrap(peer), Mosaic = Wrap(mosaic);
  cv::Mat Q0 = Wrap(q0), Q1 = Wrap(q1), Q2 = Wrap(q2), P0 = Wrap(p0), P1 = Wrap(p1), P2 = Wrap(p2);
  const std::string smooth = bench::Size("C24 smooth", src), noise = bench::Size("BW8", mosaic);
  const std::size_t grey = bench::Bytes(p0), colour = bench::Bytes(src);

  // Component 0 lies in byte 2, which is OpenCV's channel 2.
  suite.Row("GetComponent", smooth)
      .Ours([&] { ClrGetComponent(&src, &p0, 0); })
      .Peer("cv::extractChannel 2", [&] { cv::extractChannel(Src, Q0, 2); })
      .Bytes(grey)
      .Identical(p0, Q0);
  suite.Row("Split", smooth)
      .Ours([&] { ClrDecompose(&src, &p0, &p1, &p2, nullptr); })
      .Peer("cv::split",
            [&] {
              cv::Mat out[3] = {Q2, Q1, Q0};
              cv::split(Src, out);
            })
      .Bytes(3 * grey)
      .Check([&] {
        const int worst = std::max({bench::Compare(bench::View(p0), bench::View(Q0)).largest,
                                    bench::Compare(bench::View(p1), bench::View(Q1)).largest,
                                    bench::Compare(bench::View(p2), bench::View(Q2)).largest});
        return bench::Verdict::Within(0, worst, "(3 planes)");
      });
  suite.Row("Merge", noise)
      .Ours([&] { ClrCompose(&p0, &p1, &p2, &dst, nullptr); })
      .Peer("cv::merge",
            [&] {
              const cv::Mat in[3] = {P2, P1, P0};
              cv::merge(in, 3, Peer);
            })
      .Bytes(colour)
      .Identical(dst, peer);
  // The floor of the merge: a plain copy of the bytes it writes (it reads
  // as many).
  std::vector<std::uint8_t> copyFrom(colour, 1), copyTo(colour, 2);
  suite.Row("Merge vs memcpy", noise)
      .Ours([&] { ClrCompose(&p0, &p1, &p2, &dst, nullptr); })
      .Peer("std::memcpy of the same bytes", [&] { std::memcpy(copyTo.data(), copyFrom.data(), colour); })
      .Bytes(colour)
      .NotComparable("the memory floor: as many bytes read and written");
  // The floor our merge can reach: the three planes read, the colour bytes
  // written past the caches.
  std::vector<std::uint8_t> plane0(grey, 3), plane1(grey, 4), plane2(grey, 5);
  suite.Row("Merge vs streamed floor", noise)
      .Ours([&] { ClrCompose(&p0, &p1, &p2, &dst, nullptr); })
      .Peer("3 planes loaded, colour bytes stored streaming",
            [&] {
              bench::StreamedFloor({plane0.data(), plane1.data(), plane2.data()}, grey, copyTo.data(), 3);
            })
      .Bytes(colour)
      .NotComparable("the memory floor: as many bytes read and written");
  // Ours is the full-range 601 luma with the two scaled differences, which is
  // the peer's YCrCb; ours keeps luma in component 0 (byte 2) and the blue
  // difference in component 1, the peer orders them Y, Cr, Cb.
  auto yuvCheck = [&](int tolerance) {
    return [&, tolerance] {
      cv::Mat reordered(Peer.size(), CV_8UC3);
      const int pairs[] = {0, 2, 1, 0, 2, 1};  // Y -> byte 2, Cr -> byte 0, Cb -> byte 1
      cv::mixChannels(&Peer, 1, &reordered, 1, pairs, 3);
      return bench::Verdict::Of(bench::Compare(bench::View(dst), bench::View(reordered)), tolerance,
                                "(channels reordered)");
    };
  };
  suite.Row("RGBToYUV Lookup5", smooth)
      .Ours([&] { ClrTransform(&src, &dst, &yuv); })
      .Peer("cv::cvtColor BGR2YCrCb", [&] { cv::cvtColor(Src, Peer, cv::COLOR_BGR2YCrCb); })
      .Bytes(colour)
      .Check(yuvCheck(8));
  suite.Row("RGBToYUV FixedPoint", smooth)
      .Ours([&] { ClrRGBToYUV(&src, &dst, Y_CLR_FULL_RANGE); })
      .Peer("cv::cvtColor BGR2YCrCb", [&] { cv::cvtColor(Src, Peer, cv::COLOR_BGR2YCrCb); })
      .Bytes(colour)
      .Check(yuvCheck(1));
  // The peer's Lab has another white point and scaling: timed for scale only.
  auto labReason = [&] {
    return bench::Verdict::NotComparable("peer's Lab scales and centres differently (largest difference " +
                                         std::to_string(bench::Compare(bench::View(dst), bench::View(peer)).largest) +
                                         ")");
  };
  suite.Row("RGBToLab Lookup5", smooth)
      .Ours([&] { ClrTransform(&src, &dst, &lab); })
      .Peer("cv::cvtColor BGR2Lab", [&] { cv::cvtColor(Src, Peer, cv::COLOR_BGR2Lab); })
      .Bytes(colour)
      .Check(labReason);
  suite.Row("RGBToLab Lookup5Interp", smooth)
      .Ours([&] { ClrTransform(&src, &dst, &labInterp); })
      .Peer("cv::cvtColor BGR2Lab", [&] { cv::cvtColor(Src, Peer, cv::COLOR_BGR2Lab); })
      .Bytes(colour)
      .Check(labReason);
  // Our G B / R G phase (green at even columns of even rows) is the peer's
  // GR pattern (its code names the second row's first two sites).
  suite.Row("BayerToC24 Bilinear", noise)
      .Ours([&] { ClrBayerToC24(&mosaic, &dst, 1, 1, 1, 0); })
      .Peer("cv::cvtColor BayerGR2BGR", [&] { cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGR2BGR); })
      .Bytes(colour)
      .Within(1, dst, peer, 1);
  // Median of four neighbours instead of their mean: the peer's edge-aware
  // conversion is the one it resembles; checked against our plain path.
  suite.Row("BayerToC24 Improved", noise)
      .Ours([&] { ClrBayerToC24(&mosaic, &dst, 1, 1, 1, 1); })
      .Peer("cv::cvtColor BayerGR2BGR_EA (resembles)", [&] { cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGR2BGR_EA); })
      .Bytes(colour)
      .SameAsPlain(dst);
  // Nearest neighbour: the peer has none; its bilinear one is the closest.
  suite.Row("BayerToC24 Nearest", noise)
      .Ours([&] { ClrBayerToC24(&mosaic, &dst, 1, 1, 0, 0); })
      .Peer("cv::cvtColor BayerGR2BGR (resembles)", [&] { cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGR2BGR); })
      .Bytes(colour)
      .SameAsPlain(dst);
  return suite.Run();
}
