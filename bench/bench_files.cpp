// Image-file reading and writing against OpenCV's imread/imwrite on the same
// files: a 4096 x 4096 grey and a 2048 x 2048 colour image in BMP, TIFF
// (uncompressed) and JPEG (quality 50 on both sides; both sides run the same libjpeg-turbo, and
// write the same bytes). Each load makes a
// fresh image, as imread makes a fresh matrix; the loaded pixels are
// compared with imread's, and the files each side writes are read back
// (by imread) and compared.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "YBaseImage.h"
#include "YImageFile.h"
#include "bench_common.h"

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

std::vector<int> WriteParams(const Format& f) {
  if (f.ext == std::string(".jpg")) return {cv::IMWRITE_JPEG_QUALITY, 50};
  if (f.ext == std::string(".tif")) return {cv::IMWRITE_TIFF_COMPRESSION, 1};
  return {};
}

std::vector<std::string> g_files;  // removed at exit

template <class Img>
void AddRows(bench::Suite& suite, const Format& f, const char* kind, Img& image, short type) {
  const std::string tag = std::string(f.name) + "_" + kind + f.ext;
  const std::string file = TempPath(tag), ours = TempPath("ours_" + tag), peer = TempPath("peer_" + tag);
  g_files.insert(g_files.end(), {file, ours, peer});
  const int mode = image.GetPlanesPerPixel() == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR;
  const cv::Mat m = bench::Wrap(image);
  const std::string size = bench::Size(std::string(kind) + " " + f.name, image);
  YSetJpegQuality(50);
  if (YSaveImage(&image, file.c_str(), type) != 0) std::fprintf(stderr, "could not write %s\n", file.c_str());

  suite.Row("Load", size)
      .Ours([file] {
        Img fresh;
        short fileType;
        if (YLoadImage(&fresh, file.c_str(), fileType) != 0) std::fprintf(stderr, "load failed: %s\n", file.c_str());
      })
      .Peer("cv::imread", [file, mode] { const cv::Mat loaded = cv::imread(file, mode); })
      .Check([file, mode] {
        Img fresh;
        short fileType;
        if (YLoadImage(&fresh, file.c_str(), fileType) != 0) return bench::Verdict::Different("load failed");
        const cv::Mat loaded = cv::imread(file, mode);
        return bench::Verdict::Of(bench::Compare(bench::View(fresh), bench::View(loaded)), 0, "(loaded pixels)");
      });
  suite.Row("Save", size)
      .Ours([&image, ours, type] {
        if (YSaveImage(&image, ours.c_str(), type) != 0) std::fprintf(stderr, "save failed: %s\n", ours.c_str());
      })
      .Peer("cv::imwrite", [m, peer, f] { cv::imwrite(peer, m, WriteParams(f)); })
      .Check([ours, peer, mode] {
        const cv::Mat a = cv::imread(ours, mode), b = cv::imread(peer, mode);
        if (a.empty() || b.empty()) return bench::Verdict::Different("a written file does not read back");
        return bench::Verdict::Of(bench::Compare(bench::View(a), bench::View(b)), 0, "(both files read back)");
      });
}

}  // namespace

int main(int argc, char** argv) {
  YSetTraceMode(Y_TRACE_SILENT);
  bench::Suite suite(argc, argv);
  YImageBW8 grey(4096, 4096);
  YImageC24 colour(2048, 2048);
  Fill(grey);
  Fill(colour);
  for (const Format& f : kFormats) {
    AddRows<YImageBW8>(suite, f, "BW8", grey, f.greyType);
    AddRows<YImageC24>(suite, f, "C24", colour, f.colourType);
  }
  const int rc = suite.Run();
  for (const std::string& file : g_files) std::remove(file.c_str());
  return rc;
}
