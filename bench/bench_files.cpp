// Image-file reading and writing against OpenCV's imread/imwrite on the same
// files: a 4096 x 4096 grey and a 2048 x 2048 colour image in BMP, TIFF
// (uncompressed) and JPEG (quality 50 on both sides). Names pair up as
// <Op>/<Format>/<Case>/Lumarix and <Op>/<Format>/<Case>/OpenCV.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "YBaseImage.h"
#include "YImageFile.h"
#include "bench_common.h"

#ifdef LUMARIX_HAVE_OPENCV
#include <dlfcn.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

struct Format {
  const char* name;
  const char* ext;
  short greyType;
  short colourType;
};
constexpr Format kFormats[] = {{"BMP", ".bmp", 7, 8}, {"TIFF", ".tif", 1, 2}, {"JPEG", ".jpg", 10, 11}};

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("lumarix_bench_files_" + name)).string();
}

// Seeded noise over a smooth ramp: realistic work for the JPEG codec, and
// every byte significant for the uncompressed formats.
void Fill(YGenericROI& image) {
  std::mt19937 rng(1);
  const int bytes = image.GetWidth() * image.GetBitsPerPixel() / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    auto* row = static_cast<unsigned char*>(image.GetGenericImagePtr(0, y));
    for (int i = 0; i < bytes; ++i) row[i] = static_cast<unsigned char>(((i / 3 + y) / 16) * 7 + (rng() & 15));
  }
}

// One filled image of each type, made on first use and kept.
template <class Img>
Img& Filled(int w, int h) {
  static Img* image = [w, h] {
    auto* i = new Img(w, h);
    Fill(*i);
    return i;
  }();
  return *image;
}
YImageBW8& Grey() { return Filled<YImageBW8>(4096, 4096); }
YImageC24& Colour() { return Filled<YImageC24>(2048, 2048); }

#ifdef LUMARIX_HAVE_OPENCV
// imread/imwrite live in the imgcodecs module, which the benchmark build
// does not link: take them from the installed library at run time.
struct Codecs {
  using Read = cv::Mat (*)(const std::string&, int);
  using Write = bool (*)(const std::string&, const cv::_InputArray&, const std::vector<int>&);
  Read imread = nullptr;
  Write imwrite = nullptr;
  Codecs() {
    void* lib = nullptr;
    for (const char* name : {"libopencv_imgcodecs.so", "libopencv_imgcodecs.so.406"})
      if ((lib = dlopen(name, RTLD_NOW | RTLD_GLOBAL))) break;
    if (!lib) return;
    imread = reinterpret_cast<Read>(dlsym(lib, "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"));
    imwrite = reinterpret_cast<Write>(dlsym(
        lib, "_ZN2cv7imwriteERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayERKSt6vectorIiSaIiEE"));
  }
  bool Ok() const { return imread && imwrite; }
};
const Codecs& Cv() {
  static Codecs codecs;
  return codecs;
}

std::vector<int> WriteParams(const Format& f) {
  if (f.ext == std::string(".jpg")) return {cv::IMWRITE_JPEG_QUALITY, 50};
  if (f.ext == std::string(".tif")) return {cv::IMWRITE_TIFF_COMPRESSION, 1};
  return {};
}
#endif

template <class Img>
void Register(const Format& f, const char* caseName, Img& (*image)(), short type) {
  const std::string base = std::string(f.name) + "/" + caseName;
  const std::string file = TempPath(base.substr(0, base.find('/')) + "_" + caseName + f.ext);
  const std::string out = TempPath(std::string("out_") + f.name + "_" + caseName + f.ext);

  benchmark::RegisterBenchmark(("BM_Load/" + base + "/Lumarix").c_str(), [=](benchmark::State& state) {
    YSetJpegQuality(50);
    if (YSaveImage(&image(), file.c_str(), type) != 0) state.SkipWithError("could not write the file");
    Img dst;
    short fileType;
    for (auto _ : state) {
      if (YLoadImage(&dst, file.c_str(), fileType) != 0) state.SkipWithError("load failed");
      benchmark::DoNotOptimize(dst.GetImagePtr(0, 0));
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_Save/" + base + "/Lumarix").c_str(), [=](benchmark::State& state) {
    YSetJpegQuality(50);
    for (auto _ : state)
      if (YSaveImage(&image(), out.c_str(), type) != 0) state.SkipWithError("save failed");
    std::remove(out.c_str());
  })->Unit(benchmark::kMillisecond);

#ifdef LUMARIX_HAVE_OPENCV
  const int planes = image().GetPlanesPerPixel();
  benchmark::RegisterBenchmark(("BM_Load/" + base + "/OpenCV").c_str(), [=](benchmark::State& state) {
    if (!Cv().Ok()) return state.SkipWithError("OpenCV imgcodecs not available");
    cv::setNumThreads(1);
    YSetJpegQuality(50);
    if (YSaveImage(&image(), file.c_str(), type) != 0) state.SkipWithError("could not write the file");
    for (auto _ : state) {
      cv::Mat m = Cv().imread(file, planes == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
      if (m.empty()) state.SkipWithError("imread failed");
      benchmark::DoNotOptimize(m.data);
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_Save/" + base + "/OpenCV").c_str(), [=](benchmark::State& state) {
    if (!Cv().Ok()) return state.SkipWithError("OpenCV imgcodecs not available");
    cv::setNumThreads(1);
    const cv::Mat m = bench::Wrap(image(), planes == 1 ? CV_8UC1 : CV_8UC3);
    const std::vector<int> params = WriteParams(f);
    for (auto _ : state)
      if (!Cv().imwrite(out, m, params)) state.SkipWithError("imwrite failed");
    std::remove(out.c_str());
  })->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  YSetTraceMode(Y_TRACE_SILENT);
  for (const Format& f : kFormats) {
    Register<YImageBW8>(f, "Gray4096", Grey, f.greyType);
    Register<YImageC24>(f, "Color2048", Colour, f.colourType);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Format& f : kFormats)
    for (const char* c : {"Gray4096", "Color2048"}) std::remove(TempPath(std::string(f.name) + "_" + c + f.ext).c_str());
  return 0;
}
