// A headless session through the character-recognition tool, for the replay
// test: yaccess_ocr_session DIR
//   renders "A1B2" into DIR/text.bmp, opens it, segments it with the tool,
//   learns its four characters by clicking them, reads it back, saves the
//   font, writes the text read as DIR/front-text.txt and saves both scripts
//   as DIR/session.cpp and DIR/session.bas (the C++ one writes the text it
//   reads as DIR/script-text.txt).
#include <cstdio>
#include <fstream>
#include <string>

#include "Orva.h"
#include "RenderText.h"
#include "Settings.h"
#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/ocr/OcrTool.h"

using namespace lumarix::frontend;
namespace ui = lumarix::ui;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  {
    YImageBW8 text;
    if (!ocrtest::Render(text, 240, 90, {{"A1B2", 20, 60}}, 40, ocrtest::kDejaVu)) return 3;
    if (YSaveImage(&text, (dir + "/text.bmp").c_str(), Y_FILE_FORMAT_BMP) != 0) return 3;
  }
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  int errors = 0;
  Prompts prompts;
  prompts.messageBox = [&errors](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++errors;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  RegisterOcrTools(app);
  app.pendingNew = PendingNewObject{};
  app.pendingNew.name = "Text";
  app.pendingNew.imageType = 1;
  YAccImgDoc* doc = OpenImageDocument(app, dir + "/text.bmp");
  if (doc == nullptr) return 4;

  ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(kCmdNewOcrTool);
  YAccYOCRFrame* tool = OcrTool(app, 0);
  if (tool == nullptr) return 5;
  tool->Source().ChooseSource(doc);
  tool->ShowPage(ocrctl::kParamPage);
  tool->Page(ocrctl::kParamPage)->Ctrl(ocrctl::kMinWidth).UserSetText("4");
  tool->Page(ocrctl::kParamPage)->Ctrl(ocrctl::kSpacing).UserSetText("0");
  tool->ShowPage(ocrctl::kLearnPage);
  YOCR& ocr = *tool->Ocr();
  if (ocr.GetNumChars() != 4) return 6;
  const char* chars[] = {"A", "1", "B", "2"};
  const int classes[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    ui::QueueModalScript(ocrctl::kCharacterTemplate, [&, i](ui::Form& f) {
      f.Ctrl(ocrctl::kCharText).UserSetText(chars[i]);
      f.Ctrl(ocrctl::kCharClass).UserSelect(classes[i]);
      f.UserPressEnter();
    });
    tool->LearnCharAt(ocr.CharGetOrgX(i) + ocr.CharGetWidth(i) / 2, ocr.CharGetOrgY(i) + ocr.CharGetHeight(i) / 2,
                      1.0f, 0.0f, 0.0f);
  }
  tool->ShowPage(ocrctl::kRecoPage);
  tool->Page(ocrctl::kRecoPage)->Ctrl(ocrctl::kExecute).UserClick();
  const std::string read = tool->Page(ocrctl::kRecoPage)->Ctrl(ocrctl::kRecoText).Text();
  tool->ShowPage(ocrctl::kFontPage);
  ui::QueueFileAnswer({true, {dir + "/font.ocr"}, 1});
  tool->Page(ocrctl::kFontPage)->Ctrl(ocrctl::kSaveAs).UserClick();
  if (errors != 0 || read != "A1B2") {
    std::fprintf(stderr, "the tool read \"%s\"\n", read.c_str());
    return 7;
  }
  std::ofstream(dir + "/front-text.txt") << read;
  app.CppScript().AddOperationComment("{ FILE* out = std::fopen(\"" + dir +
                                      "/script-text.txt\", \"w\"); if (out) { std::fputs(szOCRRecoText, out); "
                                      "std::fclose(out); } }");
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 8;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 8;
  return 0;
}
