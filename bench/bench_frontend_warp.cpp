// The front-end's image-warp dialogs on grey images.
//   Uniformize Execute: the dialog's Execute (checks, the call, the recorded
//     lines) on 2048x2048 against cv::divide(src, ref, dst, light), which
//     rounds where the library truncates.
//   Register preview per drag step: one pivot moved (preview recomputed,
//     edits rewritten) on 1024x1024, nearest neighbour, against
//     cv::getAffineTransform + cv::warpAffine (INTER_NEAREST).
//   Ring Warp Execute: maps built and the source resampled (a half ring of
//     radii 128 to 256 in a 1024x1024 image) against maps from the same
//     formula + cv::remap (INTER_NEAREST).
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "dialogs/YAccRegisterDlg.h"
#include "dialogs/YAccRingWarpDlg.h"
#include "dialogs/YAccUniformizeDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix::frontend;

namespace {

// The share of pixels (margin left out) that differ by more than 1.
bench::Verdict MostlyEqual(const cv::Mat& a, const cv::Mat& b, int margin, double allowed) {
  if (a.size() != b.size()) return bench::Verdict::Different("sizes differ");
  long total = 0, off = 0;
  for (int y = margin; y < a.rows - margin; ++y)
    for (int x = margin; x < a.cols - margin; ++x) {
      ++total;
      if (std::abs(int(a.at<unsigned char>(y, x)) - int(b.at<unsigned char>(y, x))) > 1) ++off;
    }
  const double share = total ? double(off) / double(total) : 0;
  char text[96];
  std::snprintf(text, sizeof text, "comparable (%.2f%% of pixels differ by more than 1)", share * 100);
  if (share <= allowed) return {bench::Verdict::Kind::kWithin, text};
  return bench::Verdict::Different(text);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-warp";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  auto newDoc = [&app](const char* name, int size) -> YAccImgDoc& {
    NewDocumentSpec spec{};
    spec.name = name;
    spec.width = spec.height = size;
    spec.imageType = 1;
    return NewImageDocument(app, spec);
  };
  auto clearScripts = [&app] {
    app.CppScript().OnClear();
    app.VbScript().OnClear();
  };

  // ---- Uniformize
  YAccImgDoc& scene = newDoc("Scene", 2048);
  YAccImgDoc& light = newDoc("Light", 2048);
  YAccImgDoc& out = newDoc("Out", 2048);
  bench::FillNoise(*scene.GetImageBW8(), 3);
  for (int y = 0; y < 2048; ++y)
    for (int x = 0; x < 2048; ++x) light.GetImageBW8()->SetPixel(static_cast<YBW8>(120 + ((x + y) >> 5) % 130), x, y);
  cv::Mat S = bench::Wrap(*scene.GetImageBW8()), L = bench::Wrap(*light.GetImageBW8()), U;
  YAccUniformizeDlg uni(app);
  uni.Open();
  uni.ChooseSource(&scene);
  uni.ChooseLight(&light);
  uni.ChooseDest(&out);
  uni.Ctrl(YAccUniformizeDlg::kLightLevel).UserSetText("200");
  suite.Row("ImgUniformize (dialog Execute)", bench::Size("BW8", *scene.GetImageBW8()))
      .Ours([&] {
        uni.RunExecute();
        clearScripts();
      })
      .Peer("cv::divide(src, ref, dst, 200)", [&] { cv::divide(S, L, U, 200.0); })
      .Bytes(bench::Bytes(*scene.GetImageBW8()))
      .Within(1, *out.GetImageBW8(), U);

  // ---- Register preview
  YAccImgDoc& regSrc = newDoc("RegSrc", 1024);
  YAccImgDoc& regDst = newDoc("RegDst", 1024);
  bench::FillNoise(*regSrc.GetImageBW8(), 5);
  cv::GaussianBlur(bench::Wrap(*regSrc.GetImageBW8()), bench::Wrap(*regSrc.GetImageBW8()), cv::Size(9, 9), 3);
  YAccRegisterDlg reg(app);
  reg.Open();
  reg.ChooseSource(&regSrc);
  reg.ChooseDest(&regDst);
  float* dp = reg.Pivots(true);
  const float* sp = reg.Pivots(false);
  cv::Mat R;
  int step = 0;
  suite.Row("ImgRegister preview per drag step", bench::Size("BW8", *regSrc.GetImageBW8()))
      .Ours([&] {
        dp[2] = 896.0f + static_cast<float>(step++ & 1);  // destination pivot 1 dragged by a pixel
        reg.PivotsDragged();
      })
      .Peer("cv::getAffineTransform + cv::warpAffine NEAREST",
            [&] {
              const cv::Point2f from[3] = {{sp[0], sp[1]}, {sp[2], sp[3]}, {sp[4], sp[5]}};
              const cv::Point2f to[3] = {{dp[0], dp[1]}, {dp[2], dp[3]}, {dp[4], dp[5]}};
              cv::warpAffine(bench::Wrap(*regSrc.GetImageBW8()), R, cv::getAffineTransform(from, to),
                             cv::Size(1024, 1024), cv::INTER_NEAREST);
            })
      .Check([&] { return MostlyEqual(bench::Wrap(*static_cast<YImageBW8*>(reg.PreviewImage(true))), R, 8, 0.05); });

  // ---- Ring Warp
  YAccImgDoc& ringSrc = newDoc("RingSrc", 1024);
  YAccImgDoc& ringDst = newDoc("RingDst", 16);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      const double a = std::atan2(y - 512.0, x - 512.0);
      ringSrc.GetImageBW8()->SetPixel(
          static_cast<YBW8>(128 + 100 * std::sin(a * 24) * std::cos(std::hypot(x - 512.0, y - 512.0) * 0.2)), x, y);
    }
  YAccRingWarpDlg ring(app);
  ring.Open();
  ring.ChooseSource(&ringSrc);
  ring.ChooseDestination(&ringDst);
  ring.OnResize();
  const int W = ringDst.GetImageBW8()->GetWidth(), H = ringDst.GetImageBW8()->GetHeight();
  cv::Mat mapX(H, W, CV_32FC1), mapY(H, W, CV_32FC1), RW;
  // Column i at the angle from 0 (first column) to 180 degrees (last),
  // row 0 on the outer circle and the last on the inner one, truncated.
  for (int r = 0; r < H; ++r) {
    const double radius = 256.0 - (256.0 - 128.0) * r / (H > 1 ? H - 1 : 1);
    for (int i = 0; i < W; ++i) {
      const double a = M_PI * i / (W > 1 ? W - 1 : 1);
      mapX.at<float>(r, i) = static_cast<float>(std::trunc(512.0 + radius * std::cos(a)));
      mapY.at<float>(r, i) = static_cast<float>(std::trunc(512.0 + radius * std::sin(a)));
    }
  }
  suite.Row("ImgSetCircleWarp + ImgWarp (dialog Execute)", bench::Size("BW8", *ringSrc.GetImageBW8()))
      .Ours([&] {
        ring.Ctrl(YAccRingWarpDlg::kCenterX).UserSetText("512");  // maps computed again each time
        ring.RunExecute();
        clearScripts();
      })
      .Peer("maps + cv::remap NEAREST",
            [&] { cv::remap(bench::Wrap(*ringSrc.GetImageBW8()), RW, mapX, mapY, cv::INTER_NEAREST); })
      .Check([&] { return MostlyEqual(bench::Wrap(*ringDst.GetImageBW8()), RW, 0, 0.05); });
  return suite.Run();
}
