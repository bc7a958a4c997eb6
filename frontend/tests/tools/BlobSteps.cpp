// The blob session's steps: the input images (five shapes; a reference)
// written to DIR/input-<name>.bmp and loaded as image documents do, the
// objects built, analysed, selected and sorted, the minimum and maximum
// images made. The front-end's figures go to what the built C++ script is to
// print (its own program writes them as DIR/front-results.txt) and its images as
// DIR/front-<name>.bmp; the scripts are given the lines that save theirs as
// DIR/script-<name>.bmp (C++) and DIR/vb-<name>.bmp (Visual Basic).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SessionSteps.h"
#include "Ui.h"
#include "YImage.h"
#include "YObject.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend::sessions {

namespace {

// Three discs and two squares, white on black.
int ShapePixel(int x, int y) {
  auto disc = [x, y](int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  auto square = [x, y](int l, int t, int s) { return x >= l && x < l + s && y >= t && y < t + s; };
  const bool in = disc(25, 25, 12) || disc(70, 25, 5) || disc(110, 25, 7) || square(20, 60, 25) || square(100, 65, 10);
  return in ? 255 : 0;
}
int RefPixel(int x, int y) { return (x * 37 + y * 11) % 256; }

void Save(SessionSteps& s, YAccImgDoc* doc) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  const std::string name = doc->GetName();
  doc->GetImageBW8()->Save((dir + "/front-" + name + ".bmp").c_str(), Y_FILE_FORMAT_BMP);
  s.Compare(dir + "/front-" + name + ".bmp", dir + "/script-" + name + ".bmp");
  s.Compare(dir + "/front-" + name + ".bmp", dir + "/vb-" + name + ".bmp", ComparedFile::How::Bytes, true);
  app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\", Y_FILE_FORMAT_BMP)",
                                              {Code{name}, Literal{dir + "/script-" + name + ".bmp"}},
                                              ScriptLanguage::Cpp));
  app.VbScript().AddOperation(
      FormatRecorded("%s.Save \"%s\", %d",
                     {Code{name}, Literal{dir + "/vb-" + name + ".bmp"}, static_cast<long long>(Y_FILE_FORMAT_BMP)},
                     ScriptLanguage::VisualBasic));
}

}  // namespace

int RunBlobSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  RegisterBlobTools(app);
  // The images the steps make: those that are not there before them.
  const std::vector<YAccImgDoc*> before(app.openDocs.images.begin(), app.openDocs.images.end());
  YAccImgDoc* shapes = LoadGreyInput(app, dir, s.Name("Shapes"), 200, 100, ShapePixel);
  YAccImgDoc* ref = LoadGreyInput(app, dir, s.Name("Ref"), 48, 32, RefPixel);

  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) {
    f.Ctrl(kNewClassName).UserSetText("Blobs");
    f.UserPressEnter();
  });
  app.OnCommand(32853);
  YAccObjectFrame* tool = BlobTool(app, 0);
  if (tool == nullptr) return 1;
  YAccObjBuildPage& build = *tool->BuildPage();
  build.ChooseSource(shapes);
  build.Ctrl(blobctl::kConnexity8).UserClick();
  build.RunExecute();

  YAccObjAnalyseSortPage& analyse = tool->Analyse();
  analyse.SelectFeatures({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  analyse.Ctrl(blobctl::kDeviation).UserClick();
  analyse.Ctrl(blobctl::kRange).UserClick();
  analyse.RunExecute();

  tool->ShowPage(3);
  YAccObjSelectFeatPage& select = *tool->SelectPage();
  select.Ctrl(blobctl::kFeatureType).UserSelect(4);  // Remove All
  select.RunExecute();
  select.Ctrl(blobctl::kFeatureType).UserSelect(3);  // Insert Range
  select.Ctrl(blobctl::kMaximum).UserSetText("300");
  select.RunExecute();

  analyse.SelectFeatures({0});
  analyse.Ctrl(blobctl::kSorting).UserClick();
  analyse.Ctrl(blobctl::kDescending).UserClick();
  analyse.RunExecute();

  app.OnCommand(32920);
  auto* minMax = dynamic_cast<YAccMakeMinMaxDlg*>(app.tools.Get(ToolSlot::MakeMinMax));
  if (minMax == nullptr) return 1;
  minMax->ChooseSource(ref);
  minMax->Ctrl(blobctl::kGeoMargin).UserSetText("2");
  minMax->Ctrl(blobctl::kGreyMargin).UserSetText("15");
  minMax->RunExecute();

  // The figures: objects, selected objects, the first selected object's area.
  YCodedImage& c = *tool->Coded();
  float area = 0;
  c.AnalyseObjects(OBJ_AREA);
  c.FeatureMaximum(OBJ_AREA, area);
  char figures[64];
  std::snprintf(figures, sizeof figures, "%d %d %d\n", c.GetNumObjects(), c.GetNumSelectedObjects(),
                static_cast<int>(area));
  s.printed += figures;
  app.CppScript().AddOperation("Blobs.AnalyseObjects(OBJ_AREA)");
  app.CppScript().AddOperation("FLOAT32 f32Area = 0");
  app.CppScript().AddOperation("Blobs.FeatureMaximum(OBJ_AREA, f32Area)");
  app.CppScript().AddOperation(
      "__builtin_printf(\"%d %d %d\\n\", (int)Blobs.GetNumObjects(), (int)Blobs.GetNumSelectedObjects(), "
      "(int)f32Area)");
  app.VbScript().AddDeclaration("Dim sngBlobArea As Single   ' The largest selected area");
  app.VbScript().AddOperation("Blobs.AnalyseObjects yObjArea");
  app.VbScript().AddOperation("Blobs.FeatureMaximum yObjArea, sngBlobArea");
  s.PrintInVb("blobs", {{"Blobs.NumberOfObjects", c.GetNumObjects()},
                        {"Blobs.NumberOfSelectedObjects", c.GetNumSelectedObjects()},
                        {"Fix(sngBlobArea)", static_cast<int>(area)}});
  for (YAccImgDoc* doc : app.openDocs.images) {
    if (doc != shapes && doc != ref && std::find(before.begin(), before.end(), doc) == before.end()) Save(s, doc);
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
