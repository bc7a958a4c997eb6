// The front-end's image operation dialogs on a 2048x2048 grey image.
//   Gain/offset preview, 2 slider steps: two moves of the gain slider, each
//     recomputing the preview (the dialog's own path: edit text, table, image) against
//     cv::LUT with the same table, taken from a 256-level ramp run through
//     the library (gain in steps of 1/32, offset in whole numbers).
//   Gain/offset Execute: the Execute button (checks, the call, the recorded
//     lines, the views told) against cv::LUT with that table.
#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "dialogs/YAccGainOffsetDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix::frontend;

namespace {

// The table the library applies for (gain, offset), as 256 bytes.
cv::Mat LibraryTable(float gain, float offset) {
  YImageBW8 ramp(256, 1), out(256, 1);
  for (int i = 0; i < 256; ++i) ramp.SetPixel(static_cast<YBW8>(i), i, 0);
  ImgGainOffset(&ramp, &out, gain, offset);
  cv::Mat table(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) table.at<unsigned char>(i) = out.GetPixel(i, 0);
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-ops";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();

  auto newDoc = [&app](const char* name) -> YAccImgDoc& {
    NewDocumentSpec spec{};
    spec.name = name;
    spec.width = spec.height = 2048;
    spec.imageType = 1;
    return NewImageDocument(app, spec);
  };
  YAccImgDoc& srcDoc = newDoc("YBW8Image1");
  YAccImgDoc& dstDoc = newDoc("YBW8Image2");
  YImageBW8& src = *srcDoc.GetImageBW8();
  YImageBW8& dst = *dstDoc.GetImageBW8();
  bench::FillNoise(src, 7);
  cv::Mat S = bench::Wrap(src), P, E;

  YAccGainOffsetDlg dlg(app);
  dlg.Open();
  dlg.ChooseSource(&srcDoc);
  dlg.ChooseDestination(&dstDoc);
  lumarix::ui::Control& slider = dlg.Ctrl(YAccGainOffsetDlg::kIdGainSlider);
  dlg.Ctrl(YAccGainOffsetDlg::kIdOffset).UserSetText("-12.0");
  // Two slider moves per call (each recomputes the preview), ending where
  // the peer's table stands.
  const cv::Mat previewTable = LibraryTable(1.370f, -12.0f);
  suite.Row("Gain/offset preview, 2 slider steps", bench::Size("BW8", src))
      .Ours([&] {
        slider.UserSetPos(1371);
        slider.UserSetPos(1370);
      })
      .Peer("2 x cv::LUT (same table)",
            [&] {
              cv::LUT(S, previewTable, P);
              cv::LUT(S, previewTable, P);
            })
      .Bytes(bench::Bytes(src))
      .Identical(dlg.PreviewImage(), P);

  // Rows run after they are all declared: both use the parameters the
  // preview row leaves (gain 1.370, offset -12).
  suite.Row("Gain/offset Execute", bench::Size("BW8", src))
      .Ours([&] {
        dlg.RunExecute();
        app.CppScript().OnClear();
        app.VbScript().OnClear();
      })
      .Peer("cv::LUT (same table)", [&] { cv::LUT(S, previewTable, E); })
      .Bytes(bench::Bytes(src))
      .Identical(dst, E);
  return suite.Run();
}
