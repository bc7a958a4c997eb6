// Navigating images in their windows.
//   First paint: a 4096 x 4096 grey TIFF opened as a new document and its
//     view's first 1024 x 768 raster drawn, against OpenCV reading the file
//     and turning the same visible part into 24-bit pixels.
//   Wheel step: one wheel notch on a 2048 x 2048 view (1024 x 768 client) at
//     1:1 and 4:1 and the raster drawn again, against OpenCV making the newly
//     visible part's 24-bit pixels (nearest-neighbour zoom at 4:1); the
//     memcpy column is a copy of the visible raster's bytes.
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Settings.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace {

using namespace lumarix;
using namespace lumarix::frontend;

constexpr int kClientW = 1024, kClientH = 768;

// The client area of a raster as 24-bit rows.
cv::Mat VisiblePixels(HDC raster) {
  int w = 0, h = 0, stride = 0, bpp = 0;
  const unsigned char* bits = platform::RasterBits(raster, &w, &h, &stride, &bpp);
  cv::Mat out(kClientH, kClientW, CV_8UC3, cv::Scalar(0, 0, 0));
  if (!bits || bpp != 24 || w < kClientW || h < kClientH) return cv::Mat();
  for (int y = 0; y < kClientH; ++y)
    std::memcpy(out.ptr(y), bits + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(kClientW) * 3);
  return out;
}

bench::Verdict CompareVisible(const cv::Mat& ours, const cv::Mat& peer) {
  if (ours.empty() || peer.rows != kClientH || peer.cols != kClientW) return bench::Verdict::Different("shape");
  for (int y = 0; y < kClientH; ++y)
    if (std::memcmp(ours.ptr(y), peer.ptr(y), static_cast<std::size_t>(kClientW) * 3) != 0)
      return bench::Verdict::Different("row " + std::to_string(y));
  return bench::Verdict::Identical();
}

ui::MouseEvent Wheel(int delta) {
  ui::MouseEvent e;
  e.type = ui::MouseEvent::Wheel;
  e.wheel = delta;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-navigation";
  std::filesystem::create_directories(dir);
  settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  Prompts prompts;
  prompts.messageBox = [](const std::string&, const std::string&, unsigned) { return platform::kIdOk; };
  YAccApp app(prompts);
  RegisterFrontend(app);
  app.CppScript().OnNewDocument();
  app.VbScript().OnNewDocument();

  // ---- first paint of a newly opened 4096 x 4096 image
  const std::string file = dir + "/big4096.tif";
  {
    YImageBW8 big(4096, 4096);
    bench::FillNoise(big, 5);
    big.Save(file.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  }
  static cv::Mat firstRead, firstPeer, firstOurs;
  suite.Row("First paint of an opened image", "BW8 4096x4096 TIFF, 1024x768 client")
      .Ours([&app, &file] {
        NewDocumentSpec spec{"YBW8Image1", 0, 0, 1};
        YAccImgDoc* doc = OpenImageDocument(app, file, spec);
        YAccImgView& view = *doc->FirstView();
        view.Resize(kClientW, kClientH);
        HDC raster = view.Render();
        if (firstOurs.empty()) firstOurs = VisiblePixels(raster);
        app.CloseDocument(*doc, false);
        app.CppScript().OnClear();
        app.VbScript().OnClear();
      })
      .Peer("cv::imread + cv::cvtColor",
            [&file] {
              firstRead = cv::imread(file, cv::IMREAD_UNCHANGED);
              cv::cvtColor(firstRead(cv::Rect(0, 0, kClientW, kClientH)), firstPeer, cv::COLOR_GRAY2BGR);
            })
      .Check([] { return CompareVisible(firstOurs, firstPeer); })
      .Bytes(static_cast<std::size_t>(kClientW) * kClientH * 3);

  // ---- one wheel step on a 2048 x 2048 view
  NewDocumentSpec spec{"YBW8Image2", 2048, 2048, 1};
  YAccImgDoc& doc = NewImageDocument(app, spec);
  bench::FillNoise(*doc.GetImageBW8(), 9);
  YAccImgView& view = *doc.FirstView();
  view.Resize(kClientW, kClientH);
  const cv::Mat source = bench::Wrap(*doc.GetImageBW8());
  static cv::Mat zoomed[2], peer[2];
  for (int index : {0, 2}) {
    const int zoom = 1 << index;
    const int slot = index == 0 ? 0 : 1;
    // Down one notch then back up, a step each run: the view always scrolls.
    auto step = [&view, index] {
      if (view.GetZoomIndex() != index) {
        view.SetZoomIndex(index);
        view.ScrollTo(0, 0);
      }
      view.OnMouse(Wheel(view.GetScrollPosition().y == 0 ? -120 : 120));
      view.Render();
    };
    suite.Row("Wheel step repaint " + std::to_string(zoom) + ":1", "BW8 2048x2048, 1024x768 client")
        .Ours(step)
        .Peer(zoom == 1 ? "cv::cvtColor" : "cv::resize nearest + cv::cvtColor",
              [&source, &view, slot, zoom] {
                // The part the view shows after its step (its top row moves by one notch).
                const int top = view.GetScrollPosition().y == 0 ? 3 * (kClientH / 10) / zoom : 0;
                const cv::Rect part(0, top, kClientW / zoom, kClientH / zoom);
                if (zoom == 1) {
                  cv::cvtColor(source(part), peer[slot], cv::COLOR_GRAY2BGR);
                } else {
                  cv::resize(source(part), zoomed[slot], cv::Size(), zoom, zoom, cv::INTER_NEAREST);
                  cv::cvtColor(zoomed[slot], peer[slot], cv::COLOR_GRAY2BGR);
                }
              })
        .Check([&view, &source, slot, zoom, index] {
          view.SetZoomIndex(index);
          view.ScrollTo(0, 0);
          view.OnMouse(Wheel(-120));
          view.Render();
          const int top = view.GetScrollPosition().y / zoom;
          const cv::Rect part(0, top, kClientW / zoom, kClientH / zoom);
          cv::Mat want;
          if (zoom == 1) {
            cv::cvtColor(source(part), want, cv::COLOR_GRAY2BGR);
          } else {
            cv::Mat z;
            cv::resize(source(part), z, cv::Size(), zoom, zoom, cv::INTER_NEAREST);
            cv::cvtColor(z, want, cv::COLOR_GRAY2BGR);
          }
          (void)slot;
          return CompareVisible(VisiblePixels(view.Raster()), want);
        })
        .Bytes(static_cast<std::size_t>(kClientW) * kClientH * 3);
  }
  return suite.Run();
}
