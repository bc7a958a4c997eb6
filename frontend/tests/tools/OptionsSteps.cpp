// The Options dialog: the JPEG quality typed and the overlay colour changed,
// then a grey image saved as a JPEG file (whose bytes depend on the
// quality) through Save As. The front-end's file is kept as
// DIR/front-picture.jpg; each script writes picture.jpg again.
#include <filesystem>
#include <string>

#include "SessionSteps.h"
#include "Ui.h"
#include "YImage.h"
#include "dialogs/YAccOptionsDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend::sessions {

int RunOptionsSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string input = s.dir + "/input-Photo.bmp";
  {
    YImageBW8 img(80, 60);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        img.SetPixel(static_cast<YBW8>((x * 3 + y * 4 + ((x / 8 + y / 8) & 1) * 90) & 0xFF), x, y);
    if (YSaveImage(&img, input.c_str(), Y_FILE_FORMAT_BMP) != 0) return 1;
  }
  NewDocumentSpec spec{s.Name("Photo"), 80, 60, 1};
  YAccImgDoc& doc = NewImageDocument(app, spec);
  if (doc.LoadFile(input) != 0) return 2;
  // Tools > Options...: JPEG quality 60, a green overlay.
  ui::QueueModalScript(kOptionsTemplate, [](ui::Form& f) {
    f.Ctrl(kOptJpegEdit).UserSetText("60");
    f.Ctrl(kOptRed).UserSetText("0");
    f.Ctrl(kOptGreen).UserSetText("255");
    f.Ctrl(kOptBlue).UserSetText("0");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  app.OnOptions();
  // File > Save As..., "JPEG Files - Gray Level".
  const std::string path = s.dir + "/picture.jpg";
  ui::QueueFileAnswer({true, {path}, 6});
  if (!doc.OnFileSaveAs()) return 3;
  std::error_code ec;
  std::filesystem::rename(path, s.dir + "/front-picture.jpg", ec);
  if (ec) return 4;
  s.Compare(s.dir + "/front-picture.jpg", path);
  s.Compare(s.dir + "/front-picture.jpg", path, ComparedFile::How::Bytes, true);
  return 0;
}

}  // namespace lumarix::frontend::sessions
