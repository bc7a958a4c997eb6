// The front-end's projection and scale-and-rotate dialogs on 1024x1024 grey
// images.
//   Projection on a column / row: the call the Projection dialog runs into
//     its BW32 vector, against cv::reduce (SUM into CV_32S); sums equal.
//   Scale and rotate preview: the dialog's preview (the transform into its
//     private image the destination shows) for scale 1.5 and 0.3 rad about
//     the centres, against cv::warpAffine with the same map, on a
//     smooth image: nearest (0 bits) and bilinear (8 bits). The two round
//     the sample position and the weights differently, so the outputs are
//     compared within a tolerance.
#include <cmath>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImgHistogramOps.h"
#include "Settings.h"
#include "YImage.h"
#include "YUnits.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "dialogs/YAccScaleRotateDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

using namespace lumarix::frontend;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-measure";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);  // after the stored options are applied
  constexpr int kSide = 1024;
  auto newDoc = [&app](const char* name) -> YAccImgDoc& {
    NewDocumentSpec spec{};
    spec.name = name;
    spec.width = spec.height = kSide;
    spec.imageType = 1;
    return NewImageDocument(app, spec);
  };

  // ---- projections
  YImageBW8 noise(kSide, kSide);
  bench::FillNoise(noise, 11);
  cv::Mat N = bench::Wrap(noise);
  // The rows run after they are all declared: what they use lives here.
  YBW32Vector rowSums{0, 1}, columnSums{0, 1};
  YBW32Vector* sumsOf[2] = {&rowSums, &columnSums};
  cv::Mat reduced[2], warped[2];
  for (int dim : {1, 0}) {
    YBW32Vector& sums = *sumsOf[dim];
    cv::Mat& R = reduced[dim];
    const bool column = dim == 1;
    suite.Row(column ? "Projection on a column" : "Projection on a row", bench::Size("BW8", noise))
        .Ours([&] { column ? ImgProjectOnAColumn(&noise, &sums) : ImgProjectOnARow(&noise, &sums); })
        .Peer("cv::reduce SUM CV_32S", [&] { cv::reduce(N, R, dim, cv::REDUCE_SUM, CV_32S); })
        .Bytes(bench::Bytes(noise))
        .Check([&] {
          if (sums.GetNumElements() != R.total()) return bench::Verdict::Different("lengths differ");
          for (unsigned i = 0; i < sums.GetNumElements(); ++i)
            if (static_cast<int>(sums.GetDataPtr()[i]) != R.ptr<int>()[i])
              return bench::Verdict::Different("sums differ");
          return bench::Verdict::Identical();
        });
  }

  // ---- scale and rotate preview
  YAccImgDoc& srcDoc = newDoc("YBW8Image1");
  YAccImgDoc& dstDoc = newDoc("YBW8Image2");
  YImageBW8& src = *srcDoc.GetImageBW8();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      src.SetPixel(static_cast<YBW8>(127.5 + 60 * std::sin(x * 0.02) + 60 * std::cos(y * 0.015)), x, y);
  cv::Mat S = bench::Wrap(src);
  YAccScaleRotateDlg dlg(app);
  dlg.Open();
  dlg.ChooseSource(&srcDoc);
  dlg.ChooseDestination(&dstDoc);
  constexpr float kScale = 1.5f, kAngle = 0.3f;
  dlg.Ctrl(YAccScaleRotateDlg::kIdScaleX).UserSetText("1.5");
  dlg.Ctrl(YAccScaleRotateDlg::kIdScaleY).UserSetText("1.5");
  dlg.Ctrl(YAccScaleRotateDlg::kIdAngle).UserSetText("0.3");
  // The library's forward map (source to destination): the rotation turns
  // the scaled source about the pivots; warpAffine inverts it itself.
  const double c = std::cos(kAngle), s = std::sin(kAngle), p = kSide / 2;
  const double A = kScale * c, B = kScale * s, D = -kScale * s, E = kScale * c;
  cv::Mat M = (cv::Mat_<double>(2, 3) << A, B, p - (A * p + B * p), D, E, p - (D * p + E * p));
  struct Mode {
    int item, flags, tolerance;
    const char* name;
  };
  static const Mode kModes[2] = {{0, cv::INTER_NEAREST, 3, "nearest"}, {2, cv::INTER_LINEAR, 1, "bilinear"}};
  for (int i = 0; i < 2; ++i) {
    const Mode& m = kModes[i];
    cv::Mat& P = warped[i];
    suite.Row(std::string("Scale and rotate preview, ") + m.name, bench::Size("BW8", src))
        .Ours([&dlg, &m] {
          // The interpolation list recomputes the preview.
          dlg.Ctrl(YAccScaleRotateDlg::kIdBits).UserSelect(m.item);
        })
        .Peer(std::string("cv::warpAffine ") + m.name, [&S, &P, &M, &m] { cv::warpAffine(S, P, M, S.size(), m.flags); })
        .Bytes(bench::Bytes(src))
        .Within(m.tolerance, *dlg.PreviewBW8(), P, 2);
  }
  return suite.Run();
}
