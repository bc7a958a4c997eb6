// The BGA tool's inspection: "Execute" on the Inspect page (the quality
// flags, the inspection, the results shown, the overlays switched on)
// against the direct library call on the same image with a model built the
// same way. Both must find the same balls with the same measures.
#include <cmath>
#include <filesystem>
#include <string>

#include "Settings.h"
#include "Ui.h"
#include "YBGA.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/bga/BgaTool.h"

using namespace lumarix::frontend;

namespace {
constexpr float U = FLOAT32_UNDEFINED;
constexpr int kSide = 1024;
constexpr float kScale = 20;  // pixels per millimetre

// A disc of `level` at (cx, cy), sampled 4 x 4 per pixel, over the image.
void PaintDisc(YROIBW8& img, float cx, float cy, float r, int level) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y) {
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) continue;
      int in = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const float dx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4 - cx;
          const float dy = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4 - cy;
          in += dx * dx + dy * dy <= r * r;
        }
      YBW8& p = *img.GetImagePtr(x, y);
      p = static_cast<YBW8>((p * (16 - in) + level * in) / 16);
    }
  }
}

void BuildModel(YBGA& m) {
  m.SetPackageSize(40, 40);
  m.SetBallDiameter(0.6f);
  m.AddArray(30, 30, 31, 31, 0, 0, 0);  // 961 balls at a 1 mm pitch
}
}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-bga";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  OrvaWorld.SetSensor(kSide, kSide, kSide / kScale, kSide / kScale, U, U, 0, 0, 0, 0, 0, 0, U, U, 0);
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterBgaTool(app);
  lumarix::ui::QueueModalScript(kNewClassTemplate, [](lumarix::ui::Form& f) { f.UserPressEnter(); });
  app.OnNewBgaTool();
  auto& tool = *dynamic_cast<YAccYBgaFrame*>(app.tools.Get(ToolSlot::Bga));
  BuildModel(tool.Model());
  tool.ShowPage(3);  // the model under the default world

  NewDocumentSpec spec;
  spec.name = "Package";
  spec.imageType = 1;
  spec.width = spec.height = kSide;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  YROIBW8& img = *doc.GetImageBW8();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) *img.GetImagePtr(x, y) = static_cast<YBW8>(40 + (x * 7 + y * 13) % 5);
  YShape* arr = tool.Model().GetDaughter(0)->GetDaughter(0);
  for (unsigned b = 0; b < arr->GetMaxIndex(); ++b) {
    if (YShape* ball = arr->GetDaughter(b)) {
      const YPoint p = OrvaWorld.WorldToSensor(ball->LocalToWorld(YPoint(0, 0)));
      PaintDisc(img, p.x, p.y, 0.3f * kScale, 200);
    }
  }

  YAccYBgaInspectPage& page = *tool.InspectPage();
  page.ChooseSource(&doc);  // inspects once
  YBGA direct;
  BuildModel(direct);

  suite.Row("Inspect through the BGA tool", "BW8 1024x1024, 961 balls")
      .Ours([&] { page.RunExecute(); })
      .Peer("YBGA::Inspect", [&] { direct.Inspect(&img, nullptr); })
      .Check([&] {
        YBGA& ours = tool.Model();
        const bool same = ours.GetNumBallsFound() == direct.GetNumBallsFound() &&
                          ours.GetNumMissingBalls() == direct.GetNumMissingBalls() &&
                          ours.GetAverageDiameter() == direct.GetAverageDiameter() &&
                          ours.GetMaximumOffset() == direct.GetMaximumOffset();
        if (!same || ours.GetNumBallsFound() != 961) {
          return bench::Verdict::Different(std::to_string(ours.GetNumBallsFound()) + " balls against " +
                                           std::to_string(direct.GetNumBallsFound()));
        }
        return bench::Verdict::Identical("the same 961 balls and measures");
      });
  return suite.Run();
}
