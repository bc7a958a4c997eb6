// The benchmark harness: our operation against its peer (OpenCV on one
// thread) on the same inputs, one table row per pair, each row with its
// equality verdict.
//
// A bench file is one executable (bench/bench_<lib>.cpp, built and run by
// scripts/bench). Rows are declared, then Run() checks and times them all:
//
//   #include "bench_common.h"
//   #include "YImage.h"
//   #include <opencv2/core.hpp>
//
//   int main(int argc, char** argv) {
//     bench::Suite suite(argc, argv);
//     YImageBW8 a(4096, 4096), b(4096, 4096), d(4096, 4096);
//     bench::FillNoise(a, 1);
//     bench::FillNoise(b, 2);
//     cv::Mat A = bench::Wrap(a), B = bench::Wrap(b), D;   // D: the peer's own output
//     suite.Row("Add", bench::Size("BW8", a))
//         .Ours([&] { ImgOper(IMG_ADD, &a, &b, &d); })
//         .Peer("cv::add", [&] { cv::add(A, B, D); })
//         .Identical(d, D);
//     return suite.Run();
//   }
//
// Every row ends with exactly one verdict, which the table shows:
//   .Identical(ours, peer [, margin])       every byte equal ("identical")
//   .Within(tol, ours, peer [, margin])     every byte within tol ("within 1")
//   .SameAsPlain(ours)                      the peer computes something else:
//                                           our output equals our plain path's
//   .NotComparable("reason")                nothing to compare, and why
//   .Check([&] { return bench::Verdict::...; })   anything else
// ours / peer are images (any YImage or region) or cv::Mat; margin leaves that
// many pixels out along every edge (border rules that differ by design).
// The outputs compared are those of one untimed run of each side.
// .Bytes(n) adds the "vs memcpy" column: our time over a memcpy of n bytes.
//
// Timing: after one untimed run of each side, the row runs R repetitions
// (default 15) interleaved, ours then peer, each a batch of calls lasting at
// least 10 ms. The table gives the median time of each side, the median of
// the per-repetition ratios ours/peer (the number to judge by: both sides of
// a repetition see the same machine load) and the ratio of the fastest runs.
//
// Options: --filter=REGEX (on "operation image"), --reps=N, --min-ms=X,
// --simd=plain|sse2|avx2 (caps our level), --cpu-time (time this thread's
// processor time instead of wall time: steadier on a busy machine, but
// blind to waits), --no-conditions, --summary=FILE
// (appends one tab-separated line per row, for scripts/bench).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include <emmintrin.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include "YBaseImage.h"
#include "YTypes.h"
#include "core/Simd.h"

// The peer is always there; files written before it was required test this.
#ifndef LUMARIX_HAVE_OPENCV
#define LUMARIX_HAVE_OPENCV 1
#endif

namespace bench {

// ---------------------------------------------------------------- fixtures

// Seeded noise in every byte of the image.
inline void FillNoise(YGenericROI& img, unsigned seed) {
  std::mt19937 rng(seed);
  const int rowBytes = img.GetWidth() * img.GetBitsPerPixel() / 8;
  for (int y = 0; y < img.GetHeight(); ++y) {
    auto* row = static_cast<std::uint8_t*>(img.GetGenericImagePtr(0, y));
    for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(rng() >> 7);
  }
}

// Bytes of pixels in the image (its rows without padding).
inline std::size_t Bytes(YGenericROI& img) {
  return static_cast<std::size_t>(img.GetWidth()) * img.GetHeight() * img.GetBitsPerPixel() / 8;
}

// The memory floor of a one-pass operation whose output goes past the
// caches: every byte of the `bytes`-long sources loaded once, and
// `ratio * bytes` output bytes written with streaming stores (what our
// operations use for outputs that large). A plain memcpy stores through the
// caches and so is no floor for them. `out` must be 16-byte aligned, `bytes`
// a multiple of 16.
inline void StreamedFloor(const std::vector<const std::uint8_t*>& sources, std::size_t bytes, std::uint8_t* out,
                          std::size_t ratio) {
  for (std::size_t i = 0; i < bytes; i += 16) {
    __m128i v = _mm_setzero_si128();
    for (const std::uint8_t* s : sources)
      v = _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    for (std::size_t k = 0; k < ratio; ++k) _mm_stream_si128(reinterpret_cast<__m128i*>(out + ratio * i + 16 * k), v);
  }
  _mm_sfence();
}

// "BW8 4096x4096": the image column of a row, and its line in the conditions.
inline std::string Size(const std::string& type, YGenericROI& img) {
  return type + " " + std::to_string(img.GetWidth()) + "x" + std::to_string(img.GetHeight());
}

// The same pixels as an OpenCV matrix, borrowed with the image's own row
// pitch. The type follows from the pixel size unless given (CV_8UC1 for
// 8 bits, CV_8UC2 for 15/16, CV_8UC3 for 24, CV_8UC4 for 32).
inline cv::Mat Wrap(YGenericROI& img, int type = -1) {
  if (type < 0) {
    const int bytes = (img.GetBitsPerPixel() + 7) / 8;
    type = CV_8UC(bytes);
  }
  return cv::Mat(img.GetHeight(), img.GetWidth(), type, img.GetGenericImagePtr(0, 0),
                 static_cast<std::size_t>(img.GetRowPitch()));
}

// --------------------------------------------------------------- comparing

// Rows of bytes: what two outputs are compared as.
struct Pixels {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0, height = 0, bytesPerPixel = 0;
  const std::uint8_t* Row(int y) const { return data + y * pitch; }
};
inline Pixels View(YGenericROI& img) {
  return {static_cast<const std::uint8_t*>(img.GetGenericImagePtr(0, 0)), img.GetRowPitch(), img.GetWidth(),
          img.GetHeight(), (img.GetBitsPerPixel() + 7) / 8};
}
inline Pixels View(const cv::Mat& m) {
  return {m.data, static_cast<std::ptrdiff_t>(m.step[0]), m.cols, m.rows, static_cast<int>(m.elemSize())};
}

// The largest byte difference of two outputs (-1: different shapes), and
// where it first occurs.
struct Difference {
  int largest = 0;
  int x = 0, y = 0;
  std::string shape;  // set when the shapes differ
};
inline Difference Compare(const Pixels& a, const Pixels& b, int margin = 0) {
  Difference d;
  if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) {
    d.largest = -1;
    d.shape = std::to_string(a.width) + "x" + std::to_string(a.height) + "x" + std::to_string(a.bytesPerPixel) +
              " vs " + std::to_string(b.width) + "x" + std::to_string(b.height) + "x" + std::to_string(b.bytesPerPixel);
    return d;
  }
  const int n = a.bytesPerPixel;
  for (int y = margin; y < a.height - margin; ++y) {
    const std::uint8_t* p = a.Row(y);
    const std::uint8_t* q = b.Row(y);
    if (std::memcmp(p + margin * n, q + margin * n, static_cast<std::size_t>(a.width - 2 * margin) * n) == 0) continue;
    for (int i = margin * n; i < (a.width - margin) * n; ++i) {
      const int diff = std::abs(p[i] - q[i]);
      if (diff > d.largest) {
        d.largest = diff;
        d.x = i / n;
        d.y = y;
      }
    }
  }
  return d;
}

// A row's equality verdict, as the table shows it.
struct Verdict {
  enum class Kind { kIdentical, kWithin, kDifferent, kNotComparable, kNone };
  Kind kind = Kind::kNone;
  std::string text = "NO CHECK";

  static Verdict Identical(const std::string& note = "") {
    return {Kind::kIdentical, "identical" + (note.empty() ? "" : " " + note)};
  }
  // Largest difference `largest` against the stated tolerance.
  static Verdict Within(int tolerance, int largest, const std::string& note = "") {
    if (largest == 0) return Identical(note);
    if (largest <= tolerance)
      return {Kind::kWithin, "within " + std::to_string(tolerance) + " (largest " + std::to_string(largest) + ")" +
                                 (note.empty() ? "" : " " + note)};
    return Different("largest difference " + std::to_string(largest) + " > " + std::to_string(tolerance) +
                     (note.empty() ? "" : " " + note));
  }
  static Verdict Different(const std::string& what) { return {Kind::kDifferent, "DIFFERENT: " + what}; }
  static Verdict NotComparable(const std::string& reason) {
    return {Kind::kNotComparable, "not comparable: " + reason};
  }
  static Verdict Of(const Difference& d, int tolerance, const std::string& note = "") {
    if (d.largest < 0) return Different("shape " + d.shape);
    if (d.largest > tolerance)
      return Different("largest " + std::to_string(d.largest) + " > " + std::to_string(tolerance) + " at (" +
                       std::to_string(d.x) + "," + std::to_string(d.y) + ")" + (note.empty() ? "" : " " + note));
    return Within(tolerance, d.largest, note);
  }
  bool Equal() const { return kind == Kind::kIdentical || kind == Kind::kWithin; }
};

// ------------------------------------------------------------------- rows

class Row {
 public:
  Row(std::string op, std::string image) : op_(std::move(op)), image_(std::move(image)) {}

  Row& Ours(std::function<void()> fn) {
    ours_ = std::move(fn);
    return *this;
  }
  // what: the peer call, as the table names it (e.g. "cv::add").
  Row& Peer(std::string what, std::function<void()> fn) {
    peerName_ = std::move(what);
    peer_ = std::move(fn);
    return *this;
  }
  Row& Bytes(std::size_t n) {
    bytes_ = n;
    return *this;
  }

  template <class A, class B>
  Row& Identical(A& ours, B& peer, int margin = 0) {
    return Within(0, ours, peer, margin);
  }
  template <class A, class B>
  Row& Within(int tolerance, A& ours, B& peer, int margin = 0) {
    const std::string note = margin ? "(" + std::to_string(margin) + "-pixel border left out)" : "";
    return Check([&ours, &peer, tolerance, margin, note] {
      return Verdict::Of(Compare(View(ours), View(peer), margin), tolerance, note);
    });
  }
  // Our output against our plain (non-vector) path: for rows whose peer
  // computes something else. Reruns ours with the vector code off.
  Row& SameAsPlain(YGenericROI& out) {
    YGenericROI* o = &out;
    return Check([this, o] {
      std::vector<std::uint8_t> vec;
      const Pixels v = View(*o);
      for (int y = 0; y < v.height; ++y)
        vec.insert(vec.end(), v.Row(y), v.Row(y) + static_cast<std::size_t>(v.width) * v.bytesPerPixel);
      const int mmx = YGetMMX();
      YSetMMX(0);
      ours_();
      YSetMMX(mmx);
      const Pixels plain{vec.data(), static_cast<std::ptrdiff_t>(v.width) * v.bytesPerPixel, v.width, v.height,
                         v.bytesPerPixel};
      const Verdict verdict = Verdict::Of(Compare(View(*o), plain), 0, "to our plain path");
      ours_();  // leave the vector result in place
      return verdict;
    });
  }
  Row& NotComparable(std::string reason) {
    return Check([reason] { return Verdict::NotComparable(reason); });
  }
  Row& Check(std::function<Verdict()> fn) {
    check_ = std::move(fn);
    return *this;
  }

 private:
  friend class Suite;
  std::string op_, image_, peerName_;
  std::function<void()> ours_, peer_;
  std::function<Verdict()> check_;
  std::size_t bytes_ = 0;
};

// ------------------------------------------------------------------ suite

class Suite {
 public:
  Suite(int argc, char** argv) {
    name_ = argc > 0 ? argv[0] : "bench";
    if (const auto slash = name_.rfind('/'); slash != std::string::npos) name_ = name_.substr(slash + 1);
    if (const char* r = std::getenv("BENCH_REPETITIONS")) reps_ = std::max(1, std::atoi(r));
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&a](const char* key) -> const char* {
        const std::size_t n = std::strlen(key);
        return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
      };
      if (const char* v = value("--filter=")) filter_ = v;
      else if (const char* v = value("--benchmark_filter=")) filter_ = v;
      else if (const char* v = value("--reps=")) reps_ = std::max(1, std::atoi(v));
      else if (const char* v = value("--min-ms=")) minMs_ = std::max(0.01, std::atof(v));
      else if (const char* v = value("--summary=")) summary_ = v;
      else if (const char* v = value("--simd=")) simd_ = v;
      else if (a == "--no-conditions") conditions_ = false;
      else if (a == "--cpu-time") cpuTime_ = true;
      else {
        std::fprintf(stderr, "%s: unknown option %s\n", name_.c_str(), a.c_str());
        bad_ = true;
      }
    }
    cv::setNumThreads(1);
    if (simd_ == "plain") YSetMMX(0);
    else if (simd_ == "sse2") lumarix::core::simd::SetCap(lumarix::core::simd::Level::kSse2);
    else if (!simd_.empty() && simd_ != "avx2") {
      std::fprintf(stderr, "%s: --simd takes plain, sse2 or avx2\n", name_.c_str());
      bad_ = true;
    }
  }

  bench::Row& Row(const std::string& op, const std::string& image) {
    rows_.emplace_back(new bench::Row(op, image));
    return *rows_.back();
  }

  int Run() {
    if (bad_) return 2;
    const std::regex filter(filter_);
    std::vector<bench::Row*> chosen;
    std::vector<std::string> images;
    for (auto& r : rows_)
      if (std::regex_search(r->op_ + " " + r->image_, filter)) {
        chosen.push_back(r.get());
        if (std::find(images.begin(), images.end(), r->image_) == images.end()) images.push_back(r->image_);
      }
    if (chosen.empty()) return 0;
    if (conditions_) PrintConditions();
    std::printf("%s (images: ", name_.c_str());
    for (std::size_t i = 0; i < images.size(); ++i) std::printf("%s%s", i ? ", " : "", images[i].c_str());
    std::printf(")\n");
    const char* header = "%-26s %-20s %9s %9s %7s %7s %7s  %-s | %s\n";
    std::printf(header, "Operation", "Image", "ours ms", "peer ms", "median", "fastest", "memcpy", "Equality", "Peer");
    std::printf(header, "", "", "(median)", "(median)", "ratio", "ratio", "ratio", "", "");
    std::printf("%s\n", std::string(135, '-').c_str());
    std::ofstream summary;
    if (!summary_.empty()) summary.open(summary_, std::ios::app);
    for (bench::Row* r : chosen) {
      const Result res = Measure(*r);
      auto num = [](double v, const char* f) {
        if (!(v > 0)) return std::string("-");
        char buf[32];
        std::snprintf(buf, sizeof buf, f, v);
        return std::string(buf);
      };
      std::printf("%-26s %-20s %9s %9s %7s %7s %7s  %s | %s\n", r->op_.c_str(), r->image_.c_str(),
                  num(res.ours, "%.3f").c_str(), num(res.peer, "%.3f").c_str(), num(res.ratio, "%.2f").c_str(),
                  num(res.fastestRatio, "%.2f").c_str(), num(res.memcpyRatio, "%.2f").c_str(), res.verdict.text.c_str(),
                  r->peer_ ? r->peerName_.c_str() : "(no peer)");
      std::fflush(stdout);
      if (summary)
        summary << name_ << '\t' << r->op_ << '\t' << r->image_ << '\t' << res.ours << '\t' << res.peer << '\t'
                << res.ratio << '\t' << res.fastestRatio << '\t' << (res.verdict.Equal() ? "equal" : "other") << '\t'
                << res.verdict.text << '\n';
    }
    std::printf("\n");
    return 0;
  }

 private:
  struct Result {
    double ours = 0, peer = 0, ratio = 0, fastestRatio = 0, memcpyRatio = 0;
    Verdict verdict;
  };
  using Clock = std::chrono::steady_clock;

  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }
  // Now in milliseconds: wall time, or this thread's processor time (which
  // leaves out the time other processes hold the processor).
  double Now() const {
    if (!cpuTime_) return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
  }
  // Milliseconds per call over a batch of n calls.
  double Batch(const std::function<void()>& fn, int n) const {
    const double t0 = Now();
    for (int i = 0; i < n; ++i) {
      fn();
      asm volatile("" ::: "memory");
    }
    return (Now() - t0) / n;
  }
  int CallsPerBatch(const std::function<void()>& fn) const {
    const double once = Batch(fn, 1);
    return static_cast<int>(std::clamp(std::ceil(minMs_ / std::max(once, 1e-6)), 1.0, 1e6));
  }

  Result Measure(bench::Row& r) {
    Result res;
    if (!r.ours_) {
      res.verdict = Verdict::Different("the row has no Ours()");
      return res;
    }
    // One untimed run of each side: warms caches and pages, and leaves the
    // outputs the check compares.
    r.ours_();
    if (r.peer_) r.peer_();
    res.verdict = r.check_ ? r.check_() : Verdict();
    const int nOurs = CallsPerBatch(r.ours_);
    const int nPeer = r.peer_ ? CallsPerBatch(r.peer_) : 0;
    std::vector<double> ours, peer, ratios;
    for (int i = 0; i < reps_; ++i) {
      ours.push_back(Batch(r.ours_, nOurs));
      if (r.peer_) {
        peer.push_back(Batch(r.peer_, nPeer));
        ratios.push_back(ours.back() / peer.back());
      }
    }
    res.ours = Median(ours);
    if (r.peer_) {
      res.peer = Median(peer);
      res.ratio = Median(ratios);
      res.fastestRatio = *std::min_element(ours.begin(), ours.end()) / *std::min_element(peer.begin(), peer.end());
    }
    if (r.bytes_) res.memcpyRatio = res.ours / MemcpyMs(r.bytes_);
    return res;
  }

  double MemcpyMs(std::size_t bytes) {
    if (auto it = memcpy_.find(bytes); it != memcpy_.end()) return it->second;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
    auto copy = [&] { std::memcpy(to.data(), from.data(), bytes); };
    copy();
    const int n = CallsPerBatch(copy);
    std::vector<double> t;
    for (int i = 0; i < std::max(5, reps_ / 2); ++i) t.push_back(Batch(copy, n));
    return memcpy_[bytes] = Median(t);
  }

  static std::string Processor() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
      if (line.rfind("model name", 0) == 0) {
        const auto colon = line.find(':');
        return colon == std::string::npos ? line : line.substr(colon + 2);
      }
    return "unknown processor";
  }
  static std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string one;
    f >> one;
    return one.empty() ? "?" : one;
  }
  static const char* LevelName(lumarix::core::simd::Level l) {
    switch (l) {
      case lumarix::core::simd::Level::kPlain: return "plain (no vector code)";
      case lumarix::core::simd::Level::kSse2: return "SSE2";
      case lumarix::core::simd::Level::kAvx2: return "AVX2";
    }
    return "?";
  }

  void PrintConditions() const {
    namespace simd = lumarix::core::simd;
    std::printf("Conditions\n");
    std::printf("  Peer:      OpenCV %s, %d thread (cv::setNumThreads(1)), IPP %s; its CPU dispatch: %s\n", CV_VERSION,
                cv::getNumThreads(), cv::ipp::useIPP() ? "on" : "off", cv::getCPUFeaturesLine().c_str());
    std::printf("  Lumarix:   one thread; vector level in use %s (processor's widest %s, SSSE3 %s)\n",
                LevelName(simd::Active()), LevelName(simd::Best()), simd::HasSsse3() ? "yes" : "no");
    std::printf("  Processor: %s, %u logical CPUs, load average %s at start\n", Processor().c_str(),
                std::thread::hardware_concurrency(), LoadAverage().c_str());
#if defined(__OPTIMIZE__)
    std::printf("  Build:     optimised, g++ %s\n", __VERSION__);
#else
    std::printf("  Build:     NOT OPTIMISED (a debug build: these times say nothing)\n");
#endif
    std::printf(
        "  Timing:    %s; %d repetitions interleaved (ours, peer, ours, peer ...), each a batch of calls of "
        "at least %.0f ms;\n             median ratio = median of the per-repetition ours/peer, fastest ratio = "
        "fastest "
        "ours / fastest peer;\n             memcpy ratio = our median over a memcpy of the bytes the row writes\n\n",
        cpuTime_ ? "the thread's processor time" : "wall time", reps_, minMs_);
  }

  std::string name_, filter_ = ".", summary_, simd_;
  int reps_ = 15;
  double minMs_ = 10;
  bool conditions_ = true, bad_ = false, cpuTime_ = false;
  std::vector<std::unique_ptr<bench::Row>> rows_;
  std::map<std::size_t, double> memcpy_;
};

// ------------------------------------------- the earlier table-of-pairs form

// Kept so files written against it still build; new rows use Suite/Row.
struct Entry {
  std::string op, kase;
  std::function<void()> ours, peer;
  std::size_t bytes;
  std::function<bool()> identical;            // null: not checked for equality
  std::function<int()> difference = nullptr;  // largest byte difference, no tolerance stated
};
#define PEER(...) std::function<void()>([] { __VA_ARGS__; })
template <class T>
bool SamePixels(YImage<T>& x, YImage<T>& y) {
  return Compare(View(x), View(y)).largest == 0;
}
inline void SingleThreadedPeer() { cv::setNumThreads(1); }
inline int Run(int argc, char** argv, const std::vector<Entry>& entries) {
  Suite suite(argc, argv);
  for (const Entry& e : entries) {
    bench::Row& r = suite.Row(e.op, e.kase).Ours(e.ours).Bytes(e.bytes);
    if (e.peer) r.Peer("OpenCV", e.peer);
    if (e.identical)
      r.Check([f = e.identical] { return f() ? Verdict::Identical() : Verdict::Different("pixels differ"); });
    else if (e.difference)
      r.Check([f = e.difference] {
        return Verdict::NotComparable("largest difference " + std::to_string(f()) + ", no tolerance stated");
      });
  }
  return suite.Run();
}

}  // namespace bench
