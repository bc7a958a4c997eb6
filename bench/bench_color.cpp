// Speed of the colour library's plane, conversion and Bayer operations
// against OpenCV (single-threaded) and against memcpy of the same bytes.
// Names: <Op>/<Case>/Lumarix, <Op>/<Case>/OpenCV, <Op>/<Case>/memcpy, which
// scripts/bench pairs into one table row per operation.
// Before the timings, every pair that should give the same pixels is checked
// once and the outcome printed on stderr; conversions through a lookup are
// only comparable (OpenCV rounds its own way), so their largest difference
// is printed instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "YBaseImage.h"
#include "YColor.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 2048;
const std::string kCase = "C24_2048x2048";

template <class T>
void FillNoise(YImage<T>& img, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < img.GetHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(img.GetImagePtr(0, y));
    for (std::size_t i = 0; i < img.GetWidth() * sizeof(T); ++i) row[i] = static_cast<std::uint8_t>(rng() >> 7);
  }
}

// A smooth colour field: what cameras deliver, and what the lookups' grid
// is meant for.
void FillSmooth(YImageC24& img) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(YC24(static_cast<unsigned char>(x / 8), static_cast<unsigned char>(y / 8),
                        static_cast<unsigned char>((x + y) / 16)),
                   x, y);
}

template <class T>
std::size_t Bytes(YImage<T>& img) {
  return static_cast<std::size_t>(img.GetWidth()) * img.GetHeight() * sizeof(T);
}

struct Data {
  YImageC24 src{kW, kH}, dst{kW, kH}, peer{kW, kH};
  YImageBW8 p0{kW, kH}, p1{kW, kH}, p2{kW, kH}, q0{kW, kH}, q1{kW, kH}, q2{kW, kH};
  YImageBW8 mosaic{kW, kH};
  YColorLookup yuv{5, 0}, lab{5, 0}, labInterp{5, 1};
  std::vector<std::uint8_t> copyFrom, copyTo;
  Data() {
    FillSmooth(src);
    FillNoise(p0, 1);
    FillNoise(p1, 2);
    FillNoise(p2, 3);
    FillNoise(mosaic, 4);
    yuv.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
    lab.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
    labInterp.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
    copyFrom.assign(Bytes(src), 1);
    copyTo.assign(Bytes(src), 0);
  }
};

Data& D() {
  static Data data;
  return data;
}

#if LUMARIX_HAVE_OPENCV
template <class T>
cv::Mat Wrap(YImage<T>& img, int type) {
  return cv::Mat(img.GetHeight(), img.GetWidth(), type, img.GetImagePtr(0, 0),
                 static_cast<std::size_t>(img.GetRowPitch()));
}
#endif

template <class T>
bool SamePixels(YImage<T>& x, YImage<T>& y) {
  for (int r = 0; r < x.GetHeight(); ++r)
    if (std::memcmp(x.GetImagePtr(0, r), y.GetImagePtr(0, r), x.GetWidth() * sizeof(T)) != 0) return false;
  return true;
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

struct Entry {
  std::string op, kase;
  std::function<void()> ours, peer;
  std::size_t bytes;                // bytes written per call: the memcpy line copies as many
  std::function<bool()> identical;  // null: the peer is only comparable
  std::function<int()> difference;  // comparable pairs: largest byte difference
};

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
#if LUMARIX_HAVE_OPENCV
  static cv::Mat Src = Wrap(s.src, CV_8UC3), Peer = Wrap(s.peer, CV_8UC3);
  static cv::Mat Q0 = Wrap(s.q0, CV_8UC1), Q1 = Wrap(s.q1, CV_8UC1), Q2 = Wrap(s.q2, CV_8UC1);
  static cv::Mat P0 = Wrap(s.p0, CV_8UC1), P1 = Wrap(s.p1, CV_8UC1), P2 = Wrap(s.p2, CV_8UC1);
  static cv::Mat Mosaic = Wrap(s.mosaic, CV_8UC1);
#define PEER(...) std::function<void()>([] { __VA_ARGS__; })
#else
#define PEER(...) std::function<void()>()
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
#undef PEER
  return e;
}

void Register(const Entry& entry) {
  const std::string base = entry.op + "/" + entry.kase + "/";
  const std::size_t bytes = entry.bytes;
  auto timed = [bytes](std::function<void()> fn) {
    return [fn, bytes](benchmark::State& state) {
      for (auto _ : state) {
        fn();
        benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    };
  };
  benchmark::RegisterBenchmark((base + "Lumarix").c_str(), timed(entry.ours))->Unit(benchmark::kMillisecond);
  if (entry.peer)
    benchmark::RegisterBenchmark((base + "OpenCV").c_str(), timed(entry.peer))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((base + "memcpy").c_str(), timed([bytes] {
                                 Data& s = D();
                                 std::memcpy(s.copyTo.data(), s.copyFrom.data(), bytes);
                               }))
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
#if LUMARIX_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  const std::vector<Entry> entries = Entries();
  for (const Entry& entry : entries) {
    if (!entry.peer || (!entry.identical && !entry.difference)) continue;
    entry.ours();
    entry.peer();
    if (entry.identical) {
      std::fprintf(stderr, "check %s/%s: %s\n", entry.op.c_str(), entry.kase.c_str(),
                   entry.identical() ? "same pixels as OpenCV" : "DIFFERENT pixels from OpenCV");
    } else {
      std::fprintf(stderr,
                   "check %s/%s: largest byte difference from OpenCV %d (other white point, gamma and scaling: "
                   "comparable only)\n",
                   entry.op.c_str(), entry.kase.c_str(), entry.difference());
    }
  }
  for (const Entry& entry : entries) Register(entry);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
