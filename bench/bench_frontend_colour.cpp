// The colour dialogs: one gain-slider step of Adjust Gain/Offset (the
// lookup filled again and the preview transformed), the white balance
// transform, Get Component, the Bayer conversions and the grey-to-colour
// conversion of Colour Conversion, each against the nearest OpenCV
// operation on the same 1024 x 1024 image.
#include <array>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ClrComponents.h"
#include "ClrFormats.h"
#include "ClrLookup.h"
#include "ImgConvert.h"
#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "dialogs/ColourTools.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

using namespace lumarix::frontend;

namespace {

constexpr int kSide = 1024;

YAccImgDoc& NewDoc(YAccApp& app, const char* name, int type) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = type;
  spec.width = spec.height = kSide;
  return NewImageDocument(app, spec);
}

// Our components are stored blue first; the peer's matrices are BGR as well.
cv::Mat Lut(float gain0, float gain1, float gain2, float offset0, float offset1, float offset2) {
  cv::Mat lut(1, 256, CV_8UC3);
  const std::array<float, 3> gains{gain2, gain1, gain0}, offsets{offset2, offset1, offset0};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      const float v = gains[c] * static_cast<float>(i) + offsets[c] * 255.0f;
      lut.at<cv::Vec3b>(0, i)[c] = cv::saturate_cast<unsigned char>(v);
    }
  }
  return lut;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-colour";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterColourTools(app);
  YAccImgDoc& src = NewDoc(app, "Src", 2);
  YAccImgDoc& dst = NewDoc(app, "Dst", 2);
  bench::FillNoise(*src.GetImageC24(), 11);
  cv::Mat S = bench::Wrap(*src.GetImageC24()), P;

  // Adjust Gain/Offset: a gain-slider step fills the lookup and previews.
  app.OnCommand(32935);
  auto& dlg = *dynamic_cast<YAccAdjustGainOffsetDlg*>(app.tools.Get(ToolSlot::AdjustGainOffset));
  dlg.ChooseSource(&src);
  dlg.ChooseDestination(&dst);
  lumarix::ui::QueueModalScript(kNewClassTemplate, [](lumarix::ui::Form& f) { f.UserPressEnter(); });
  dlg.Ctrl(clrdlg::kNewLookup).UserClick();
  dlg.Activate(true);
  int position = 800;
  suite.Row("Gain/offset preview per slider step", bench::Size("C24", *src.GetImageC24()))
      .Ours([&] {
        position = position == 800 ? 801 : 800;
        dlg.Ctrl(clrdlg::kGainSlider[0]).UserSetPos(position);
      })
      .Peer("cv::LUT", [&] { cv::LUT(S, Lut(dlg.gains[0], 1, 1, 0, 0, 0), P); })
      .Check([&] {
        cv::LUT(S, Lut(dlg.gains[0], 1, 1, 0, 0, 0), P);
        const cv::Mat ours = bench::Wrap(*dlg.PreviewImage());
        double largest = cv::norm(ours, P, cv::NORM_INF);
        return bench::Verdict::Within(16, static_cast<int>(largest), "(3-D table of 32 nodes against a 1-D table)");
      });

  // White balance (a gain on every component) through the lookup's transform.
  YColorLookup balance;
  balance.WhiteBalance(1.0f, 1.0f, 200.0f, 220.0f, 240.0f);
  YImageC24 balanced(kSide, kSide);
  // The peer's 1-D table: each component's level through the white balance.
  cv::Mat wbLut(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<unsigned char>(i);
    YC24 out;
    balance.Transform(YC24(v, v, v), out);
    wbLut.at<cv::Vec3b>(0, i) = cv::Vec3b(out.b[0], out.b[1], out.b[2]);
  }
  suite.Row("Transform (white balance)", bench::Size("C24", balanced))
      .Ours([&] { balance.Transform(src.GetImageC24(), &balanced); })
      .Peer("cv::LUT", [&] { cv::LUT(S, wbLut, P); })
      .Check([&] {
        cv::LUT(S, wbLut, P);
        const double largest = cv::norm(bench::Wrap(balanced), P, cv::NORM_INF);
        return bench::Verdict::Within(16, static_cast<int>(largest),
                                      "(3-D table against the 1-D table of its grey levels)");
      });

  // Get Component: green in RGB.
  YImageBW8 green(kSide, kSide);
  suite.Row("ClrGetComponent", bench::Size("C24", green))
      .Ours([&] { ClrGetComponent(src.GetImageC24(), &green, 1, nullptr); })
      .Peer("cv::extractChannel", [&] { cv::extractChannel(S, P, 1); })
      .Identical(green, P);

  // Colour into Bayer (even row, even column) and back.
  YImageBW8 bayer(kSide, kSide);
  cv::Mat B;
  // The pattern's phase: the one of the four that gives our image (green
  // where row and column parities agree, red on the rows of `redRow`).
  ClrC24ToBayer(src.GetImageC24(), &bayer, 1, 1);
  int dx = 0, dy = 0;
  {
    std::vector<cv::Mat> planes;
    cv::split(S, planes);
    for (int phase = 0; phase < 4; ++phase) {
      bool same = true;
      for (int y = 0; same && y < 4; ++y) {
        for (int x = 0; same && x < 4; ++x) {
          const int yy = (y + phase / 2) % 2, xx = (x + phase % 2) % 2;
          const int plane = yy == 0 ? (xx == 0 ? 1 : 2) : (xx == 0 ? 0 : 1);
          same = planes[static_cast<std::size_t>(plane)].at<unsigned char>(y, x) == *bayer.GetImagePtr(x, y);
        }
      }
      if (same) {
        dx = phase % 2;
        dy = phase / 2;
        break;
      }
    }
  }
  suite.Row("ClrC24ToBayer", bench::Size("C24", bayer))
      .Ours([&] { ClrC24ToBayer(src.GetImageC24(), &bayer, 1, 1); })
      .Peer("cv::split + mask",
            [&] {
              std::vector<cv::Mat> planes;
              cv::split(S, planes);
              B.create(kSide, kSide, CV_8UC1);
              for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                  const int yy = (y + dy) % 2, xx = (x + dx) % 2;
                  const int plane = yy == 0 ? (xx == 0 ? 1 : 2) : (xx == 0 ? 0 : 1);
                  B.at<unsigned char>(y, x) = planes[static_cast<std::size_t>(plane)].at<unsigned char>(y, x);
                }
              }
            })
      .Check([&] {
        const double largest = cv::norm(bench::Wrap(bayer), B, cv::NORM_INF);
        return largest == 0 ? bench::Verdict::Identical()
                            : bench::Verdict::Different("largest difference " + std::to_string(int(largest)));
      });
  YImageC24 demosaiced(kSide, kSide);
  cv::Mat Bw = bench::Wrap(bayer);
  suite.Row("ClrBayerToC24", bench::Size("BW8", bayer))
      .Ours([&] { ClrBayerToC24(&bayer, &demosaiced, 1, 1, 1, 0); })
      .Peer("cv::cvtColor Bayer", [&] { cv::cvtColor(Bw, P, cv::COLOR_BayerGR2BGR); })
      .NotComparable("interpolation and pattern phase differ; demosaic comparable only");

  // Grey into colour.
  YImageBW8 grey(kSide, kSide);
  bench::FillNoise(grey, 5);
  YImageC24 grey3(kSide, kSide);
  cv::Mat G = bench::Wrap(grey);
  suite.Row("ImgConvert", bench::Size("BW8", grey))
      .Ours([&] { ImgConvert(&grey, &grey3); })
      .Peer("cv::cvtColor GRAY2BGR", [&] { cv::cvtColor(G, P, cv::COLOR_GRAY2BGR); })
      .Identical(grey3, P);
  return suite.Run();
}
