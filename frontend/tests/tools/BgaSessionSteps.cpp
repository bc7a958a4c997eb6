// The BGA tool's session steps.
#include "BgaSessionSteps.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Discs.h"
#include "Ui.h"
#include "YBGA.h"
#include "YImage.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/bga/BgaTool.h"

namespace lumarix::frontend {
namespace {

using namespace bgactl;

// An image written to DIR/input-NAME.bmp and loaded as a new document.
YAccImgDoc* LoadImage(YAccApp& app, const std::string& dir, const char* name, YImageBW8& img) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.width = img.GetWidth();
  spec.height = img.GetHeight();
  spec.imageType = 1;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  const std::string path = dir + "/input-" + name + ".bmp";
  img.Save(path.c_str(), Y_FILE_FORMAT_BMP);
  doc.LoadFile(path);
  return &doc;
}

// %a writes the value exactly, so figures can be compared as text. The widening to double matches
// the (double) casts in printLine, so both sides format the same type.
std::string Hex(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
  return buf;
}

}  // namespace

// Both early returns leave ok false and the two strings empty, so a caller must test ok before
// using them.
BgaSessionResult RunBgaSessionSteps(YAccApp& app, const std::string& dir) {
  BgaSessionResult r;
  constexpr int W = 200, H = 160;
  // A dot grid at 20 pixels per millimetre: dark dots on white, two cut by
  // the border.
  YImageBW8 grid(W, H);
  testsupport::FillLevel(grid, 220);
  // Centres run from 10 to 190 across and from 10 to 150 down, which keeps these discs of radius 4
  // whole inside the image.
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 10; ++i) testsupport::PaintDisc(grid, 10 + 20 * i, 10 + 20 * j, 4, 30);
  // Centre 0.5 with radius 4 reaches past the left edge. Its right side ends at 4.5 and the
  // neighbour in the same row starts at 6, so the two dots stay apart.
  testsupport::PaintDisc(grid, 0.5, 50, 4, 30);
  YAccImgDoc* dots = LoadImage(app, dir, "DotGrid", grid);

  // Queued before the command, because the name dialog is modal and is answered while OnNewBgaTool
  // runs.
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) {
    f.Ctrl(kNewClassName).UserSetText("Bga");
    f.UserPressEnter();
  });
  app.OnNewBgaTool();
  auto* tool = dynamic_cast<YAccYBgaFrame*>(app.tools.Get(ToolSlot::Bga));
  if (tool == nullptr) return r;

  // Package: 8 mm, 0.6 mm balls, no doughnut check.
  YAccYBgaPackagePage& package = *tool->PackagePage();
  package.Ctrl(kWidth).UserSetText("8");
  package.Ctrl(kDiameter).UserSetText("0.60");
  package.Ctrl(kCircularity).UserSetText("25");
  package.Ctrl(kApply).UserClick();
  // Arrays: the default array made 6 x 6 at a 1 mm pitch.
  tool->ShowPage(1);
  YAccYBgaArraysPage& arrays = *tool->ArraysPage();
  arrays.Ctrl(kNumCols).UserSetText("6");
  arrays.Ctrl(kArrWidth).UserSetText("5");
  arrays.Ctrl(kPitchX).UserSetText("1");
  arrays.Ctrl(kApply).UserClick();

  // Calibrate on the dot grid (1 mm pitch).
  tool->ShowPage(4);
  // This must run before the package is drawn: the loop below reads the calibrated OrvaWorld to
  // turn millimetres into pixels.
  YAccYBgaCalibratePage& calibrate = *tool->CalibratePage();
  calibrate.ChooseSource(dots);
  calibrate.Ctrl(kDotPitchX).UserSetText("1");
  calibrate.Ctrl(kDotPitchY).UserSetText("1");
  calibrate.RunExecute();

  // The package rendered where the calibrated world puts its balls, ball
  // 14 left out.
  YBGA& m = tool->Model();
  YImageBW8 bga(W, H);
  testsupport::FillLevel(bga, 40);
  YShape* comp = m.GetDaughter(0);
  YShape* arr = comp ? comp->GetDaughter(0) : nullptr;
  // Without a component or an array arr is null and no ball is drawn; empty index slots are
  // skipped as well.
  for (unsigned b = 0; arr && b < arr->GetMaxIndex(); ++b) {
    YShape* ball = arr->GetDaughter(b);
    if (!ball || b == 14) continue;
    const YPoint w = ball->LocalToWorld(YPoint(0, 0));
    const YPoint p = OrvaWorld.WorldToSensor(w);
    // A second point 0.3 mm from the centre, half the 0.60 diameter, is mapped too, and the
    // distance between the two pixels is the radius: about 6 at 20 pixels per millimetre. Using
    // hypot keeps this right if the world is rotated.
    const YPoint q = OrvaWorld.WorldToSensor(YPoint(w.x + 0.3f, w.y));
    const double radius = std::hypot(q.x - p.x, q.y - p.y);
    testsupport::PaintDisc(bga, p.x, p.y, radius, 200);
  }
  testsupport::AddTexture(bga, 11, 6);
  YAccImgDoc* image = LoadImage(app, dir, "Package", bga);

  tool->ShowPage(3);
  YAccYBgaInspectPage& inspect = *tool->InspectPage();
  inspect.ChooseSource(image);
  inspect.Ctrl(kQualDoughnutness).UserClick();
  inspect.RunExecute();

  tool->ShowPage(5);
  YAccYBgaStatisticsPage& stats = *tool->StatisticsPage();
  stats.Ctrl(kStatOffset).UserClick();
  stats.Ctrl(kFineCircularity).UserClick();
  stats.RunExecute();
  if (!inspect.Inspected()) return r;

  r.figures = std::to_string(m.GetNumBallsFound()) + " " + std::to_string(m.GetNumMissingBalls()) + " " +
              std::to_string(m.GetNumExtraBalls()) + " " + std::to_string(m.GetNumClutter()) + " " +
              Hex(m.GetAverageDiameter()) + " " + Hex(m.GetMaximumPitch()) + "\n";
  const std::string n = tool->variableName;
  // The same six values in the same order and format as figures, read from the script's own
  // variable. The doubled backslash leaves an escaped newline in the generated statement.
  r.printLine = "__builtin_printf(\"%u %u %u %u %a %a\\n\", " + n + ".GetNumBallsFound(), " + n +
                ".GetNumMissingBalls(), " + n + ".GetNumExtraBalls(), " + n + ".GetNumClutter(), (double)" + n +
                ".GetAverageDiameter(), (double)" + n + ".GetMaximumPitch())";
  r.ok = true;
  return r;
}

}  // namespace lumarix::frontend
