// The character-recognition tool's Execute (recognition page: the recorded
// parameters compared, the library call, the result grid filled) against the
// direct library call with the same font on the same image: the tool's
// overhead over YOCR::Recognize. The text is "A1B2" rendered with DejaVu,
// learnt by four clicks through the tool.
#include <filesystem>
#include <string>

#include "Orva.h"
#include "RenderText.h"
#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"
#include "toolsheets/ocr/OcrTool.h"

using namespace lumarix::frontend;
namespace ui = lumarix::ui;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-ocr";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterOcrTools(app);
  NewDocumentSpec spec;
  spec.name = "Text";
  spec.imageType = 1;
  spec.width = 240;
  spec.height = 90;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  YImageBW8 rendered;
  if (!ocrtest::Render(rendered, 240, 90, {{"A1B2", 20, 60}}, 40, ocrtest::kDejaVu)) return 1;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 240; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = *rendered.GetImagePtr(x, y);

  ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(kCmdNewOcrTool);
  YAccYOCRFrame& tool = *OcrTool(app, 0);
  tool.Source().ChooseSource(&doc);
  tool.ShowPage(ocrctl::kParamPage);
  tool.Page(ocrctl::kParamPage)->Ctrl(ocrctl::kMinWidth).UserSetText("4");
  tool.Page(ocrctl::kParamPage)->Ctrl(ocrctl::kSpacing).UserSetText("0");
  tool.ShowPage(ocrctl::kLearnPage);
  YOCR& ocr = *tool.Ocr();
  const char* chars[] = {"A", "1", "B", "2"};
  for (int i = 0; i < 4; ++i) {
    ui::QueueModalScript(ocrctl::kCharacterTemplate, [&, i](ui::Form& f) {
      f.Ctrl(ocrctl::kCharText).UserSetText(chars[i]);
      f.Ctrl(ocrctl::kCharClass).UserSelect(i % 2 == 0 ? 1 : 0);
      f.UserPressEnter();
    });
    tool.LearnCharAt(ocr.CharGetOrgX(i) + ocr.CharGetWidth(i) / 2, ocr.CharGetOrgY(i) + ocr.CharGetHeight(i) / 2, 1.0f,
                     0.0f, 0.0f);
  }
  // The same font and settings in a second object for the direct call.
  const std::string font = dir + "/font.ocr";
  if (ocr.Save(font.c_str()) != 0) return 2;
  YOCR direct;
  if (direct.Load(font.c_str()) != 0) return 2;
  direct.SetThreshold(ocr.GetThreshold());
  tool.ShowPage(ocrctl::kRecoPage);
  // Recording off: the scripts would otherwise grow by a line per call.
  tool.Page(ocrctl::kSourcePage)->Ctrl(ocrctl::kInsertOcr).UserClick();
  ui::Form& page = *tool.Page(ocrctl::kRecoPage);
  char text[258] = {};
  suite.Row("OCR tool Execute (Recognize)", "BW8 240x90 \"A1B2\"")
      .Ours([&] { page.Ctrl(ocrctl::kExecute).UserClick(); })
      .Peer("YOCR::Recognize", [&] { direct.Recognize(doc.GetImageBW8(), 256, OCR_ALL_CLASSES, text); })
      .Check([&] {
        const std::string ours = page.Ctrl(ocrctl::kRecoText).Text();
        if (ours != "A1B2" || ours != text)
          return bench::Verdict::Different("read \"" + ours + "\" / \"" + text + "\"");
        return bench::Verdict::Identical("the same text");
      });
  return suite.Run();
}
