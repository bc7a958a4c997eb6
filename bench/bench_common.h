// What the benchmark executables share: seeded image fixtures, OpenCV views
// of our images, and the table of timed pairs with its same-pixel checks.
// Names: <Op>/<Case>/Lumarix, <Op>/<Case>/OpenCV, <Op>/<Case>/memcpy, which
// scripts/bench pairs into one table row per operation.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "YBaseImage.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

// PEER(statements): the OpenCV side of a pair, or no peer without OpenCV.
#if LUMARIX_HAVE_OPENCV
#define PEER(...) std::function<void()>([] { __VA_ARGS__; })
#else
#define PEER(...) std::function<void()>()
#endif

namespace bench {

// Seeded noise in every byte of the image.
template <class T>
void FillNoise(YImage<T>& img, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < img.GetHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(img.GetImagePtr(0, y));
    for (std::size_t i = 0; i < img.GetWidth() * sizeof(T); ++i) row[i] = static_cast<std::uint8_t>(rng() >> 7);
  }
}

template <class T>
std::size_t Bytes(YImage<T>& img) {
  return static_cast<std::size_t>(img.GetWidth()) * img.GetHeight() * sizeof(T);
}

template <class T>
bool SamePixels(YImage<T>& x, YImage<T>& y) {
  for (int r = 0; r < x.GetHeight(); ++r)
    if (std::memcmp(x.GetImagePtr(0, r), y.GetImagePtr(0, r), x.GetWidth() * sizeof(T)) != 0) return false;
  return true;
}

#if LUMARIX_HAVE_OPENCV
// The same pixels as an OpenCV matrix, borrowed with the image's own row pitch.
template <class T>
cv::Mat Wrap(YImage<T>& img, int type) {
  return cv::Mat(img.GetHeight(), img.GetWidth(), type, img.GetImagePtr(0, 0),
                 static_cast<std::size_t>(img.GetRowPitch()));
}
#endif

// One timed pair: our call and OpenCV's, with the memcpy of as many bytes.
struct Entry {
  std::string op, kase;
  std::function<void()> ours, peer;
  std::size_t bytes;                          // bytes written per call: the memcpy line copies as many
  std::function<bool()> identical;            // null: the peer is only comparable
  std::function<int()> difference = nullptr;  // comparable pairs: largest byte difference
};

// Source and destination of the memcpy lines, as large as the largest entry.
struct CopyBuffers {
  std::vector<std::uint8_t> from, to;
};
inline CopyBuffers& Copies() {
  static CopyBuffers buffers;
  return buffers;
}

inline void Register(const Entry& entry) {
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
                                 CopyBuffers& c = Copies();
                                 std::memcpy(c.to.data(), c.from.data(), bytes);
                               }))
      ->Unit(benchmark::kMillisecond);
}

// OpenCV on one thread, like our library: set before anything runs.
inline void SingleThreadedPeer() {
#if LUMARIX_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
}

// Checks every pair that should give the same pixels once (comparable pairs
// print their largest difference), then registers and runs the timings.
inline int Run(int argc, char** argv, const std::vector<Entry>& entries) {
  std::size_t largest = 0;
  for (const Entry& entry : entries) largest = std::max(largest, entry.bytes);
  Copies().from.assign(largest, 1);
  Copies().to.assign(largest, 0);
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

}  // namespace bench
