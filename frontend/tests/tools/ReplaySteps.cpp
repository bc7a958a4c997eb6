// The replay session's steps: a new image, the input loaded into it, a
// region made through the Roi Management dialog and moved, the image saved
// as DIR/result.tif (compressed grey TIFF). Replaying either script must
// write the same result.tif; the front-end's is kept as DIR/front-result.tif
// for the whole session's comparison.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Orva.h"
#include "SessionSteps.h"
#include "Ui.h"
#include "docs/ImageDialogs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend::sessions {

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

int RunReplaySessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  if (!WriteSource(s.dir + "/source.tif")) return 1;
  // File > New: a 640 x 480 grey image.
  NewDocumentSpec spec{s.Name("YBW8Image1"), 640, 480, 1};
  YAccImgDoc& doc = NewImageDocument(app, spec);
  // Images > Load: the input replaces the new image's pixels and size.
  if (doc.LoadFile(s.dir + "/source.tif") != 0) return 1;
  // Images > New ROI..., accepting the proposed name, then a new origin.
  ui::QueueModalScript(YAccRoiManagementDlg::kNewRoiTemplate, [](ui::Form& f) { f.Ctrl(ui::kIdOk).UserClick(); });
  doc.OnNewRoi();
  YAccRoiManagementDlg* dlg = doc.FirstView()->GetRoiManagementDlg();
  if (!dlg || !dlg->CurrentObject() || !dlg->CurrentObject()->IsAnROI()) return 1;
  dlg->Ctrl(YAccRoiManagementDlg::kOrgX).UserSetText("30");
  dlg->Ctrl(YAccRoiManagementDlg::kHeight).UserSetText("64");
  dlg->Ctrl(ui::kIdOk).UserClick();
  // File > Save As..., "TIFF File - Compressed Gray Level".
  ui::QueueFileAnswer({true, {s.dir + "/result.tif"}, 2});
  if (!doc.OnFileSaveAs()) return 1;
  std::error_code ec;
  std::filesystem::copy_file(s.dir + "/result.tif", s.dir + "/front-result.tif",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return 1;
  s.Compare(s.dir + "/front-result.tif", s.dir + "/result.tif");
  s.Compare(s.dir + "/front-result.tif", s.dir + "/result.tif", ComparedFile::How::Bytes, true);
  return 0;
}

}  // namespace lumarix::frontend::sessions
