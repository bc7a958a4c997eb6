// The measurement session's steps: a grey input image (a light disc on a
// dark ground with a light band on its right) written to
// DIR/input-Gauge.bmp and loaded as an image document does, then the point,
// line and circle tools, settings changed on every page, executed. The
// front-end's results go to DIR/front-results.txt; the C++ script appends
// its own to DIR/script-results.txt after each tool's last fit.
#include <cstdio>
#include <string>

#include "SessionSteps.h"
#include "YImage.h"
#include "YMeasure.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend::sessions {

using namespace lumarix::frontend::msrctl;

namespace {

YAccYMeasuFrame* NewTool(YAccApp& app, MeasureKind kind) {
  lumarix::ui::QueueModalScript(kNewMeasureTemplate, [](lumarix::ui::Form& f) { f.UserPressEnter(); });
  switch (kind) {
    case MeasureKind::Point: app.OnNewPointMeasure(); break;
    case MeasureKind::Line: app.OnNewLineMeasure(); break;
    case MeasureKind::Circle: app.OnNewCircleMeasure(); break;
  }
  return dynamic_cast<YAccYMeasuFrame*>(app.tools.measure[KindIndex(kind)][0].get());
}

lumarix::ui::Form& PageOf(YAccYMeasuFrame& f, int i) { return *f.Sheet().Ctrl(kSheetTabs).PageForm(i); }

// Both sides write "name X Y third" with the probe's results.
void Results(SessionSteps& s, YAccYMeasuFrame& f, const char* third) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  YMeasure& p = f.Live();
  const float extra = std::string(third) == "GetMeasuredRadius"  ? p.GetMeasuredRadius()
                      : std::string(third) == "GetMeasuredSlope" ? p.GetMeasuredSlope()
                                                                 : 0.0f;
  if (FILE* out = std::fopen((dir + "/front-results.txt").c_str(), "a")) {
    std::fprintf(out, "%s %.4f %.4f %.4f\n", f.Name().c_str(), p.GetMeasuredX(0), p.GetMeasuredY(0), extra);
    std::fclose(out);
  }
  const std::string call = std::string(third) == "none" ? "0.0f" : f.Name() + "." + third + "()";
  app.CppScript().AddOperation("{ FILE* results = std::fopen(\"" + dir +
                               "/script-results.txt\", \"a\"); std::fprintf(results, \"%s %.4f %.4f %.4f\\n\", \"" +
                               f.Name() + "\", " + f.Name() + ".GetMeasuredX(), " + f.Name() + ".GetMeasuredY(), " +
                               call + "); std::fclose(results); }");
  // The Visual Basic script prints the same figures from its control.
  std::vector<std::pair<std::string, double>> figures = {{f.Name() + ".MeasuredX", p.GetMeasuredX(0)},
                                                         {f.Name() + ".MeasuredY", p.GetMeasuredY(0)}};
  if (std::string(third) != "none") figures.push_back({f.Name() + "." + (third + 3), extra});
  s.PrintInVb(f.Name(), figures);
}

}  // namespace

int RunMeasureSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  std::remove((dir + "/front-results.txt").c_str());
  std::remove((dir + "/script-results.txt").c_str());
  RegisterMeasureTools(app);

  const int w = 160, h = 120;
  const std::string path = dir + "/input-Gauge.bmp";
  {
    YImageBW8 img(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int dx = x - 80, dy = y - 60;
        const bool disc = dx * dx + dy * dy <= 30 * 30;
        const bool band = x >= 130 && x < 140;
        img.SetPixel(static_cast<YBW8>(disc || band ? 210 : 30 + (x + y) % 7), x, y);
      }
    }
    img.Save(path.c_str(), Y_FILE_FORMAT_BMP);
  }
  NewDocumentSpec spec{};
  spec.name = s.Name("Gauge");
  spec.width = w;
  spec.height = h;
  spec.imageType = 1;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  doc.LoadFile(path);

  YAccYMeasuFrame* line = NewTool(app, MeasureKind::Line);
  YAccYMeasuFrame* circle = NewTool(app, MeasureKind::Circle);
  YAccYMeasuFrame* point = NewTool(app, MeasureKind::Point);
  if (!line || !circle || !point) return 1;

  // Line: the disc's right edge, vertical base.
  line->SourcePage()->ChooseSource(&doc);
  PageOf(*line, 1).Ctrl(kLnBaseVert).UserSelect(1);
  PageOf(*line, 1).Ctrl(kLnX).UserSetText("110");
  PageOf(*line, 1).Ctrl(kLnBaseSize).UserSetText("20");
  PageOf(*line, 1).Ctrl(kLnOutline).UserSetText("8");
  PageOf(*line, 2).Ctrl(kType).UserSelect(1);
  PageOf(*line, 2).Ctrl(kThickness).UserSetText("3");
  PageOf(*line, 3).Ctrl(kLnStep).UserSetText("2");
  line->SourcePage()->Ctrl(kUnit).UserSelect(1);
  line->SourcePage()->RunExecute();
  line->SourcePage()->RunExecute();
  Results(s, *line, "GetMeasuredSlope");

  // Circle: the disc, a smaller nominal radius, smoothing and filtering.
  circle->SourcePage()->ChooseSource(&doc);
  PageOf(*circle, 1).Ctrl(kCiRadius).UserSetText("26");
  PageOf(*circle, 1).Ctrl(kCiOutline).UserSetText("10");
  PageOf(*circle, 2).Ctrl(kSmoothing).UserSelect(1);
  PageOf(*circle, 3).Ctrl(kCiPasses).UserSetText("1");
  PageOf(*circle, 3).Ctrl(kCiIterations).UserSetText("4");
  circle->SourcePage()->RunExecute();
  Results(s, *circle, "GetMeasuredRadius");

  // Point: across the band, every transition, the X typed again.
  point->SourcePage()->ChooseSource(&doc);
  PageOf(*point, 1).Ctrl(kPtX).UserSetText("133");
  PageOf(*point, 1).Ctrl(kPtY).UserSetText("20");
  PageOf(*point, 1).Ctrl(kHalfLength).UserSetText("12");
  PageOf(*point, 2).Ctrl(kChoice).UserSelect(4);
  point->SourcePage()->RunExecute();
  PageOf(*point, 1).Ctrl(kPtX).UserSetText("133");
  PageOf(*point, 2).Ctrl(kThreshold).UserSetText("30");
  point->SourcePage()->RunExecute();
  Results(s, *point, "none");

  s.Compare(dir + "/front-results.txt", dir + "/script-results.txt");
  return 0;
}

}  // namespace lumarix::frontend::sessions
