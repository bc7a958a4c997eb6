// A headless session through the blob tool and the Make Min Max dialog. It
// writes its input images (five shapes; a reference), loads them as image
// documents do, builds, analyses, selects and sorts the objects, makes the
// minimum and maximum images, and saves both scripts with what the
// front-end found; the C++ script prints the same figures and saves its
// own minimum and maximum images.
//   yaccess_blob_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-results.txt
// and OUT_DIR/front-<name>.bmp; the built script prints its figures and
// writes OUT_DIR/script-<name>.bmp.
#include <cstdio>
#include <string>

#include "Settings.h"
#include "Ui.h"
#include "YImage.h"
#include "YObject.h"
#include "dialogs/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/blob/BlobTool.h"

using namespace lumarix::frontend;
namespace ui = lumarix::ui;

namespace {

int errors = 0;

YAccImgDoc* Load(YAccApp& app, const std::string& dir, const char* name, int w, int h, int (*value)(int, int)) {
  app.pendingNew = PendingNewObject{};
  app.pendingNew.name = name;
  app.pendingNew.width = w;
  app.pendingNew.height = h;
  app.pendingNew.imageType = 1;
  YAccImgDoc& doc = NewImageDocument(app);
  const std::string path = dir + "/input-" + name + ".bmp";
  YImageBW8 img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(static_cast<YBW8>(value(x, y)), x, y);
  img.Save(path.c_str(), Y_FILE_FORMAT_BMP);
  doc.LoadFile(path);
  return &doc;
}

// Three discs and two squares, white on black.
int ShapePixel(int x, int y) {
  auto disc = [x, y](int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  auto square = [x, y](int l, int t, int s) { return x >= l && x < l + s && y >= t && y < t + s; };
  const bool in = disc(25, 25, 12) || disc(70, 25, 5) || disc(110, 25, 7) || square(20, 60, 25) ||
                  square(100, 65, 10);
  return in ? 255 : 0;
}
int RefPixel(int x, int y) { return (x * 37 + y * 11) % 256; }

void Save(YAccApp& app, const std::string& dir, YAccImgDoc* doc) {
  const std::string name = doc->GetName();
  doc->GetImageBW8()->Save((dir + "/front-" + name + ".bmp").c_str(), Y_FILE_FORMAT_BMP);
  app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\", Y_FILE_FORMAT_BMP)",
                                              {Code{name}, Literal{dir + "/script-" + name + ".bmp"}},
                                              ScriptLanguage::Cpp));
  app.VbScript().AddOperation(FormatRecorded("%s.Save \"%s\", %d",
                                             {Code{name}, Literal{dir + "/vb-" + name + ".bmp"},
                                              static_cast<long long>(Y_FILE_FORMAT_BMP)},
                                             ScriptLanguage::VisualBasic));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  std::remove((dir + "/user.settings").c_str());
  Prompts prompts;
  prompts.messageBox = [](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++errors;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  RegisterBlobTools(app);
  YAccImgDoc* shapes = Load(app, dir, "Shapes", 200, 100, ShapePixel);
  YAccImgDoc* ref = Load(app, dir, "Ref", 48, 32, RefPixel);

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
  if (FILE* f = std::fopen((dir + "/front-results.txt").c_str(), "w")) {
    std::fprintf(f, "%d %d %d\n", c.GetNumObjects(), c.GetNumSelectedObjects(), static_cast<int>(area));
    std::fclose(f);
  }
  app.CppScript().AddOperation("Blobs.AnalyseObjects(OBJ_AREA)");
  app.CppScript().AddOperation("FLOAT32 f32Area = 0");
  app.CppScript().AddOperation("Blobs.FeatureMaximum(OBJ_AREA, f32Area)");
  app.CppScript().AddOperation(
      "__builtin_printf(\"%d %d %d\\n\", (int)Blobs.GetNumObjects(), (int)Blobs.GetNumSelectedObjects(), "
      "(int)f32Area)");
  for (YAccImgDoc* doc : app.imageDocs) {
    if (doc != shapes && doc != ref) Save(app, dir, doc);
  }
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  if (errors) std::fprintf(stderr, "%d messages during the session\n", errors);
  return errors ? 1 : 0;
}
