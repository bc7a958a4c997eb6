// The character-recognition session's steps: "A1B2" rendered into
// DIR/text.bmp and opened, segmented with the tool, its four characters
// learnt by clicking them, read back, the font saved as DIR/font.ocr. The
// text read is written as DIR/front-text.txt; the C++ script is given the
// line that writes what it reads as DIR/script-text.txt, the Visual Basic
// script the line that prints it.
#include <cstdio>
#include <fstream>
#include <string>

#include "Orva.h"
#include "RenderText.h"
#include "SessionSteps.h"
#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/ocr/OcrTool.h"

namespace lumarix::frontend::sessions {

int RunOcrSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  {
    YImageBW8 text;
    if (!ocrtest::Render(text, 240, 90, {{"A1B2", 20, 60}}, 40, ocrtest::kDejaVu)) return 3;
    if (YSaveImage(&text, (dir + "/text.bmp").c_str(), Y_FILE_FORMAT_BMP) != 0) return 3;
  }
  RegisterOcrTools(app);
  NewDocumentSpec spec{};
  spec.name = s.Name("Text");
  spec.imageType = 1;
  YAccImgDoc* doc = OpenImageDocument(app, dir + "/text.bmp", spec);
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
    tool->LearnCharAt(ocr.CharGetOrgX(i) + ocr.CharGetWidth(i) / 2, ocr.CharGetOrgY(i) + ocr.CharGetHeight(i) / 2, 1.0f,
                      0.0f, 0.0f);
  }
  tool->ShowPage(ocrctl::kRecoPage);
  tool->Page(ocrctl::kRecoPage)->Ctrl(ocrctl::kExecute).UserClick();
  const std::string read = tool->Page(ocrctl::kRecoPage)->Ctrl(ocrctl::kRecoText).Text();
  tool->ShowPage(ocrctl::kFontPage);
  ui::QueueFileAnswer({true, {dir + "/font.ocr"}, 1});
  tool->Page(ocrctl::kFontPage)->Ctrl(ocrctl::kSaveAs).UserClick();
  if (read != "A1B2") {
    std::fprintf(stderr, "the tool read \"%s\"\n", read.c_str());
    return 7;
  }
  std::ofstream(dir + "/front-text.txt") << read;
  s.Compare(dir + "/front-text.txt", dir + "/script-text.txt");
  // The module's text holds the characters read, a NUL and spaces after it
  // (its buffer); the Visual Basic script prints it up to the NUL, as the
  // C++ script writes its text.
  s.PrintTextInVb("Left(strOCRRecoText, InStr(strOCRRecoText, Chr(0)) - 1)", read);
  app.CppScript().AddOperationComment("{ FILE* out = std::fopen(\"" + dir +
                                      "/script-text.txt\", \"w\"); if (out) { std::fputs(szOCRRecoText, out); "
                                      "std::fclose(out); } }");
  return 0;
}

}  // namespace lumarix::frontend::sessions
