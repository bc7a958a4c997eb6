// The measurement tools' silent re-measure per drag step: the image view
// moves the probe and tells its tool window, whose source page measures
// again and whose position page shows the new place, against the same
// measurement called directly on a probe with the same settings. Both must
// find the same results; the row's ratio is the tool's overhead.
#include <filesystem>
#include <string>

#include "Settings.h"
#include "YImage.h"
#include "YMeasure.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/measure/MeasureTool.h"

using namespace lumarix::frontend;

namespace {

// Kinds are 0 point, 1 line, 2 circle. The script that presses Enter has to be queued before the
// command, because the command's dialog is modal and would otherwise have nothing to answer it.
// The result is read from slot 0 of the kind's row, so call this once per kind.
YAccYMeasuFrame& NewTool(YAccApp& app, int kind) {
  lumarix::ui::QueueModalScript(kNewMeasureTemplate, [](lumarix::ui::Form& f) { f.UserPressEnter(); });
  if (kind == 0) app.OnNewPointMeasure();
  if (kind == 1) app.OnNewLineMeasure();
  if (kind == 2) app.OnNewCircleMeasure();
  return *dynamic_cast<YAccYMeasuFrame*>(app.tools.measure[static_cast<std::size_t>(kind)][0].get());
}

// Exact comparison, floats included: both probes ran the same measurement with the same settings,
// so no tolerance is needed. Position is compared at index 0 only.
bench::Verdict Same(YMeasure& a, YMeasure& b) {
  if (a.GetPointCount() != b.GetPointCount() || a.GetMeasuredX(0) != b.GetMeasuredX(0) ||
      a.GetMeasuredY(0) != b.GetMeasuredY(0) || a.GetMeasuredSlope() != b.GetMeasuredSlope() ||
      a.GetMeasuredRadius() != b.GetMeasuredRadius()) {
    return bench::Verdict::Different("measured results");
  }
  return bench::Verdict::Identical("points, position, slope and radius");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-measure";
  std::filesystem::create_directories(dir);
  // Points the settings at files in the temporary directory before the app object is built.
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  constexpr int kSide = 1024;
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterMeasureTools(app);
  NewDocumentSpec spec;
  spec.name = "Src";
  spec.imageType = 1;
  spec.width = spec.height = kSide;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  // A light disc on noise: edges for the point, the line and the circle.
  YImageBW8& image = *doc.GetImageBW8();
  // The noise has to come first, as the loop below reads each pixel back and scales it into the
  // disc picture.
  bench::FillNoise(image, 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Offsets from the centre (512, 512); the disc has radius 300. An 8-bit pixel divided by 8
      // adds at most 31, so the disc spans 180 to 211 and the ground 40 to 71: the ranges never
      // meet and no byte overflows.
      const int dx = x - kSide / 2, dy = y - kSide / 2;
      YBW8* p = image.GetImagePtr(x, y);
      *p = static_cast<YBW8>(dx * dx + dy * dy < 300 * 300 ? 180 + *p / 8 : 40 + *p / 8);
    }
  }

  const char* names[] = {"Point re-measure per drag step", "Line re-fit per drag step", "Circle re-fit per drag step"};
  const char* peers[] = {"MsrFindPointAlongLine", "MsrFitLine", "MsrFitCircle"};
  for (int kind = 0; kind < 3; ++kind) {
    YAccYMeasuFrame& tool = NewTool(app, kind);
    tool.SourcePage()->ChooseSource(&doc);
    YMeasure& live = tool.Live();
    if (kind == 0) {
      // The row through the disc's centre, where its right edge lies at about x = 812.
      live.SetPointPositionY(kSide / 2);
    } else if (kind == 1) {
      live.SetBaseSize(400);
      live.SetOutlineTolerance(20);
      live.SetBaseAngle(live.GetBaseAngle());
    } else {
      // The disc's real radius of 300 is 10 more than this nominal one, within the tolerance of
      // 30.
      live.SetNominalRadius(290);
      live.SetOutlineTolerance(30);
    }
    auto direct = std::make_shared<YMeasure>();
    float x = 0;
    // Switches the offset between step and 0. With a step of 1 the point probe goes to 813, 812,
    // 813, and the line and circle to 513, 512, 513, so the probe moves on every call yet stays
    // near its edge.
    auto move = [&live, kind, &x](float step) {
      x = x == 0 ? step : 0;
      if (kind == 0) {
        live.SetPointPositionX(kSide / 2 + 300 + x);
      } else {
        live.SetNominalX(kSide / 2 + x);
      }
    };
    MeasureToolWindow* window = &tool;
    suite.Row(names[kind], bench::Size("BW8", image))
        .Ours([&move, window] {
          move(1);
          window->ProbeDragged();
        })
        .Peer(peers[kind],
              [&doc, &live, kind, &move] {
                // The same move as in the tool's run, so its cost counts on both sides.
                move(1);
                YImageBW8* src = doc.GetImageBW8();
                if (kind == 0) MsrFindPointAlongLine(src, &live);
                if (kind == 1) MsrFitLine(src, &live);
                if (kind == 2) MsrFitCircle(src, &live);
              })
        .Check([&live, direct, window, &doc, kind] {
          // Measures through the tool again, since the direct calls write their results into the
          // same live probe. The settings are copied afterwards, so both probes stand at the same
          // place.
          window->ProbeDragged();
          CopyMeasureParameters(*direct, live);
          YImageBW8* src = doc.GetImageBW8();
          if (kind == 0) MsrFindPointAlongLine(src, direct.get());
          if (kind == 1) MsrFitLine(src, direct.get());
          if (kind == 2) MsrFitCircle(src, direct.get());
          return Same(live, *direct);
        });
  }
  return suite.Run();
}
