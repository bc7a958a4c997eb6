// Speed of the colour library's plane, conversion and Bayer operations
// against OpenCV (single-threaded) and against memcpy of the same bytes.
// Before the timings, every pair that should give the same pixels is checked
// once and the outcome printed on stderr; conversions through a lookup are
// only comparable (OpenCV rounds its own way), so their largest difference
// is printed instead.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "YBaseImage.h"
#include "YColor.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace bench;

constexpr int kW = 2048, kH = 2048;
const std::string kCase = "C24_2048x2048";

// A smooth colour field: what cameras deliver, and what the lookups' grid
// is meant for.
void FillSmooth(YImageC24& img) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(YC24(static_cast<unsigned char>(x / 8), static_cast<unsigned char>(y / 8),
                        static_cast<unsigned char>((x + y) / 16)),
                   x, y);
}

struct Data {
  YImageC24 src{kW, kH}, dst{kW, kH}, peer{kW, kH};
  YImageBW8 p0{kW, kH}, p1{kW, kH}, p2{kW, kH}, q0{kW, kH}, q1{kW, kH}, q2{kW, kH};
  YImageBW8 mosaic{kW, kH};
  YColorLookup yuv{5, 0}, lab{5, 0}, labInterp{5, 1};
  Data() {
    FillSmooth(src);
    FillNoise(p0, 1);
    FillNoise(p1, 2);
    FillNoise(p2, 3);
    FillNoise(mosaic, 4);
    yuv.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
    lab.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
    labInterp.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  }
};

Data& D() {
  static Data data;
  return data;
}

int LargestDifference(YImageC24& x, YImageC24& y) {
  int worst = 0;
  for (int r = 0; r < x.GetHeight(); ++r) {
    const auto* a = reinterpret_cast<const unsigned char*>(x.GetImagePtr(0, r));
    const auto* b = reinterpret_cast<const unsigned char*>(y.GetImagePtr(0, r));
    for (int i = 0; i < 3 * x.GetWidth(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  }
  return worst;
}

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
#if LUMARIX_HAVE_OPENCV
  static cv::Mat Src = Wrap(s.src, CV_8UC3), Peer = Wrap(s.peer, CV_8UC3);
  static cv::Mat Q0 = Wrap(s.q0, CV_8UC1), Q1 = Wrap(s.q1, CV_8UC1), Q2 = Wrap(s.q2, CV_8UC1);
  static cv::Mat P0 = Wrap(s.p0, CV_8UC1), P1 = Wrap(s.p1, CV_8UC1), P2 = Wrap(s.p2, CV_8UC1);
  static cv::Mat Mosaic = Wrap(s.mosaic, CV_8UC1);
#endif
  const std::size_t grey = Bytes(s.p0), colour = Bytes(s.src);
  // Component 0 lies in byte 2, which is OpenCV's channel 2.
  e.push_back({"GetComponent", kCase, [&s] { ClrGetComponent(&s.src, &s.p0, 0); }, PEER(cv::extractChannel(Src, Q0, 2)),
               grey, [&s] { return SamePixels(s.p0, s.q0); }, nullptr});
  e.push_back({
    "Split", kCase, [&s] { ClrDecompose(&s.src, &s.p0, &s.p1, &s.p2, nullptr); },
        PEER(cv::Mat out[3] = {Q2, Q1, Q0}; cv::split(Src, out)), 3 * grey,
        [&s] { return SamePixels(s.p0, s.q0) && SamePixels(s.p1, s.q1) && SamePixels(s.p2, s.q2); }, nullptr
  });
  e.push_back({
    "Merge", kCase, [&s] { ClrCompose(&s.p0, &s.p1, &s.p2, &s.dst, nullptr); },
        PEER(const cv::Mat in[3] = {P2, P1, P0}; cv::merge(in, 3, Peer)), colour,
        [&s] { return SamePixels(s.dst, s.peer); }, nullptr
  });
  auto diff = [&s] { return LargestDifference(s.dst, s.peer); };
  e.push_back({"RGBToYUV", "Lookup5", [&s] { ClrTransform(&s.src, &s.dst, &s.yuv); },
               PEER(cv::cvtColor(Src, Peer, cv::COLOR_BGR2YUV)), colour, nullptr, nullptr});
  e.push_back({"RGBToYUV", "FixedPoint", [&s] { ClrRGBToYUV(&s.src, &s.dst, Y_CLR_FULL_RANGE); },
               PEER(cv::cvtColor(Src, Peer, cv::COLOR_BGR2YUV)), colour, nullptr, nullptr});
  e.push_back({"RGBToLab", "Lookup5", [&s] { ClrTransform(&s.src, &s.dst, &s.lab); },
               PEER(cv::cvtColor(Src, Peer, cv::COLOR_BGR2Lab)), colour, nullptr, diff});
  e.push_back({"RGBToLab", "Lookup5Interp", [&s] { ClrTransform(&s.src, &s.dst, &s.labInterp); },
               PEER(cv::cvtColor(Src, Peer, cv::COLOR_BGR2Lab)), colour, nullptr, diff});
  e.push_back({"BayerToC24", "Bilinear", [&s] { ClrBayerToC24(&s.mosaic, &s.dst, 1, 1, 1, 0); },
               PEER(cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGB2BGR)), colour, nullptr, nullptr});
  e.push_back({"BayerToC24", "Improved", [&s] { ClrBayerToC24(&s.mosaic, &s.dst, 1, 1, 1, 1); },
               PEER(cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGB2BGR)), colour, nullptr, nullptr});
  e.push_back({"BayerToC24", "Nearest", [&s] { ClrBayerToC24(&s.mosaic, &s.dst, 1, 1, 0, 0); },
               PEER(cv::cvtColor(Mosaic, Peer, cv::COLOR_BayerGB2BGR)), colour, nullptr, nullptr});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
