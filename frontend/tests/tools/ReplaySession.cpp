// A headless session of the front-end, driven as a user would drive it,
// that saves both recorded scripts for the replay test:
//   yaccess_replay_session WORK_DIR
// It writes WORK_DIR/source.tif (the input, not recorded), then creates an
// image, loads the input, makes a region through the Roi Management dialog
// and moves it, saves the image as WORK_DIR/result.tif (compressed grey
// TIFF), and saves the scripts as WORK_DIR/session.cpp and session.bas.
// Replaying either script must write the same result.tif.
#include <cstdio>
#include <string>

#include "Orva.h"
#include "Settings.h"
#include "Ui.h"
#include "dialogs/ImageDialogs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix;
using namespace lumarix::frontend;

namespace {

bool WriteSource(const std::string& path) {
  YImageBW8 image(320, 200);
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      image.SetPixel(static_cast<YBW8>((x * 3 + y * 5 + (x * y) / 64) & 255), x, y);
  image.Save(path.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  return YGetError() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORK_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  settings::SetStoreFiles(dir + "/replay.user-settings", dir + "/replay.machine-settings");
  std::remove((dir + "/replay.user-settings").c_str());
  if (!WriteSource(dir + "/source.tif")) return 1;

  Prompts prompts;
  int questions = 0;
  prompts.messageBox = [&](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++questions;
    return platform::kIdOk;
  };
  YAccApp app(prompts);
  app.SetSetting("YTraceRSEnclosure", "YTRACER");
  if (!app.InitInstance()) return 1;

  // File > New: a 640 x 480 grey image.
  app.pendingNew = PendingNewObject{"YBW8Image1", 640, 480, 1};
  YAccImgDoc& doc = NewImageDocument(app);
  // Images > Load: the input replaces the new image's pixels and size.
  if (doc.LoadFile(dir + "/source.tif") != 0) return 1;
  // Images > New ROI..., accepting the proposed name, then a new origin.
  ui::QueueModalScript(YAccRoiManagementDlg::kNewRoiTemplate, [](ui::Form& f) { f.Ctrl(ui::kIdOk).UserClick(); });
  doc.OnNewRoi();
  YAccRoiManagementDlg* dlg = doc.FirstView()->GetRoiManagementDlg();
  if (!dlg || !dlg->CurrentObject() || !dlg->CurrentObject()->IsAnROI()) return 1;
  dlg->Ctrl(YAccRoiManagementDlg::kOrgX).UserSetText("30");
  dlg->Ctrl(YAccRoiManagementDlg::kHeight).UserSetText("64");
  dlg->Ctrl(ui::kIdOk).UserClick();
  // File > Save As..., "TIFF File - Compressed Gray Level".
  ui::QueueFileAnswer({true, {dir + "/result.tif"}, 2});
  if (!doc.OnFileSaveAs()) return 1;
  if (questions != 0) return 1;

  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  return 0;
}
