// The image document's own dialogs: an input loaded into a new image, the
// Image Information dialog opened, the image resized through the Image
// Resizing dialog, copied and pasted as a new image. The front-end's image is saved as DIR/front-<name>.bmp,
// the C++ script's as DIR/script-<name>.bmp, the Visual Basic script's as
// DIR/vb-<name>.bmp; they are compared pixel for pixel (the command records
// the scaling of the pixels with the new size).
#include <string>

#include "SessionSteps.h"
#include "Ui.h"
#include "YImage.h"
#include "docs/ImageDialogs.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::sessions {

int RunImageSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string name = s.Name("Picture");
  const std::string input = s.dir + "/input-Picture.bmp";
  {
    YImageBW8 img(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) img.SetPixel(static_cast<YBW8>((x * 5 + y * 9 + (x * y) % 13) & 0xFF), x, y);
    if (YSaveImage(&img, input.c_str(), Y_FILE_FORMAT_BMP) != 0) return 1;
  }
  NewDocumentSpec spec{name, 64, 48, 1};
  YAccImgDoc& doc = NewImageDocument(app, spec);
  if (doc.LoadFile(input) != 0) return 2;
  // Image > Information, then Image > Resize... to half the width (the ratio
  // kept: shrunk on both sides), then to a larger width (scaled).
  doc.OnImageInformation();
  if (!doc.InfoDialog().IsShown()) return 3;
  ui::QueueModalScript(YAccImageResizeDlg::kTemplate, [](ui::Form& f) {
    f.Ctrl(YAccImageResizeDlg::kNewWidth).UserSetText("32");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  doc.OnResize();
  if (doc.GetImageWidth() != 32) return 4;
  ui::QueueModalScript(YAccImageResizeDlg::kTemplate, [](ui::Form& f) {
    f.Ctrl(YAccImageResizeDlg::kNewWidth).UserSetText("45");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  doc.OnResize();
  if (doc.GetImageWidth() != 45) return 4;

  // Edit > Copy, then Paste As New Image: a new image of the copied size
  // holding the copied pixels.
  doc.OnCopy();
  const std::size_t before = app.openDocs.images.size();
  ui::QueueModalScript(kNewImageTemplate, [](ui::Form& f) { f.UserPressEnter(); });  // the name proposed
  doc.OnPasteAsNewImage();
  if (app.openDocs.images.size() != before + 1) return 6;
  YAccImgDoc& pasted = *app.openDocs.images.back();

  for (YAccImgDoc* d : {&doc, &pasted}) {
    const std::string n = d->GetName();
    const std::string front = s.dir + "/front-" + n + ".bmp";
    if (YSaveImage(d->GetImageBW8(), front.c_str(), Y_FILE_FORMAT_BMP) != 0) return 5;
    app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\", Y_FILE_FORMAT_BMP)",
                                                {Code{n}, Literal{s.dir + "/script-" + n + ".bmp"}},
                                                ScriptLanguage::Cpp));
    app.VbScript().AddOperation(
        FormatRecorded("%s.Save \"%s\", %d",
                       {Code{n}, Literal{s.dir + "/vb-" + n + ".bmp"}, static_cast<long long>(Y_FILE_FORMAT_BMP)},
                       ScriptLanguage::VisualBasic));
    s.Compare(front, s.dir + "/script-" + n + ".bmp", ComparedFile::How::GreyPixels);
    s.Compare(front, s.dir + "/vb-" + n + ".bmp", ComparedFile::How::GreyPixels, true);
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
