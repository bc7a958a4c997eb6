// The front-end's documents.
//   3D view redraw: the 3D view of a 512 x 512 grey image document turned by
//     one mouse move (a new relief rendered into the work image, then drawn
//     into the view's 24-bit raster), against OpenCV's nearest perspective
//     warp of the same image followed by its conversion to 24 bits: the
//     nearest OpenCV operation that projects every pixel through a viewing
//     transform and paints the result. The pictures differ by design (a
//     height relief against a planar warp), so only the work is compared.
#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/imgproc.hpp>

#include "Settings.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgRender3DView.h"
#include "shell/YAccApp.h"

namespace {
using namespace lumarix::frontend;
}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-docs";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  NewDocumentSpec spec;
  spec.name = "Relief";
  spec.imageType = 1;
  spec.width = spec.height = 512;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  bench::FillNoise(*doc.GetImageBW8(), 7);
  std::unique_ptr<YAccImgRender3DView> view = Open3DView(doc);
  int step = 0;
  auto turn = [&] {
    const POINT pt{100 + (step++ & 1) * 3, 100};
    view->OnMouse({lumarix::ui::MouseEvent::Move, pt, lumarix::ui::kMkLButton});
    view->Render(true);
  };

  cv::Mat src = bench::Wrap(*doc.GetImageBW8()), warped, shown;
  const cv::Point2f from[4] = {{0, 0}, {511, 0}, {511, 511}, {0, 511}};
  const cv::Point2f to[4] = {{60, 40}, {450, 10}, {500, 480}, {20, 500}};
  const cv::Mat h = cv::getPerspectiveTransform(from, to);
  suite.Row("3D view redraw", bench::Size("BW8", *doc.GetImageBW8()))
      .Ours(turn)
      .Peer("cv::warpPerspective NEAREST + GRAY2BGR",
            [&] {
              cv::warpPerspective(src, warped, h, src.size(), cv::INTER_NEAREST);
              cv::cvtColor(warped, shown, cv::COLOR_GRAY2BGR);
            })
      .NotComparable("a height relief against a planar warp");
  const int rc = suite.Run();
  view.reset();
  return rc;
}
