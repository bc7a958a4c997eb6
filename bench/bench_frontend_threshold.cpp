// The grey threshold tool's preview: one slider step on the Simple page
// (the page takes the new value and refreshes the previewed document) and
// the image view's repaint of a 2048 x 2048 image drawn thresholded, against
// cv::threshold of the same image at the same level. The check also holds
// the preview to one repaint per slider move, with nothing left pending.
#include <filesystem>
#include <string>

#include <opencv2/imgproc.hpp>

#include "Gdi.h"
#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "dialogs/GreyThresholdTool.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"

using namespace lumarix::frontend;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-threshold";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  constexpr int kSide = 2048;
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  NewDocumentSpec spec;
  spec.name = "Src";
  spec.imageType = 1;
  spec.width = spec.height = kSide;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  bench::FillNoise(*doc.GetImageBW8(), 7);
  YAccImgView& view = *doc.FirstView();
  view.Resize(kSide, kSide);

  YAccYImgThrFrame& tool = *OpenGreyThresholdTool(app);
  YAccYImgSimpleThrPage& page = *tool.SimplePage();
  page.ChooseSource(&doc);
  page.Ctrl(1862).UserClick();  // Absolute
  view.Render(true);

  cv::Mat src = bench::Wrap(*doc.GetImageBW8()), peer;
  int position = 100;
  int moves = 0, refreshesBefore = doc.RefreshCount();
  // The preview writes the view's 24-bit raster (12 MB at this size): the
  // memcpy column says how close that comes to only writing those bytes.
  suite.Row("Threshold preview per slider step", "BW8 2048x2048")
      .Bytes(static_cast<std::size_t>(kSide) * kSide * 3)
      .Ours([&] {
        position = position == 100 ? 101 : 100;
        page.Ctrl(1239).UserSetPos(position);
        view.Render();
        ++moves;
      })
      .Peer("cv::threshold", [&] { cv::threshold(src, peer, tool.absoluteThreshold - 1, 255, cv::THRESH_BINARY); })
      .Check([&] {
        // One refresh per move, and nothing left to paint after each one.
        if (doc.RefreshCount() - refreshesBefore != moves) return bench::Verdict::Different("refreshes per move");
        int w = 0, h = 0, stride = 0, bpp = 0;
        const unsigned char* bits = lumarix::platform::RasterBits(view.Raster(), &w, &h, &stride, &bpp);
        if (bits == nullptr || w < kSide || h < kSide || bpp != 24) return bench::Verdict::Different("view raster");
        cv::threshold(src, peer, tool.absoluteThreshold - 1, 255, cv::THRESH_BINARY);
        for (int y = 0; y < kSide; ++y) {
          for (int x = 0; x < kSide; ++x) {
            if (bits[y * stride + x * 3] != peer.at<unsigned char>(y, x)) {
              return bench::Verdict::Different("pixel " + std::to_string(x) + "," + std::to_string(y));
            }
          }
        }
        return bench::Verdict::Identical("view raster against the thresholded image");
      });
  return suite.Run();
}
