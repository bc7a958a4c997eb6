// The character-verification session's steps (see OcvSessionSteps.h).
#include "OcvSessionSteps.h"

#include <cstdio>
#include <string>

#include "Orva.h"
#include "RenderText.h"
#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend {
namespace {

namespace ui = lumarix::ui;
using namespace ocvctl;

// The figures compared bit for bit: the diagnostics, then per text and per
// character the shifts, the location score and the correlation, as hexadecimal
// floats. The script writes them with the same statements.
constexpr const char* kWriteFigures =
    "std::fprintf(out, \"%u\\n\", %s.GetDiagnostics()); "
    "for (unsigned i = 0; i < %s.GetNumTexts(); ++i) { YOCVText t; %s.GetTextParameters(t, i); "
    "std::fprintf(out, \"%a %a %a %a\\n\", t.m_f32ShiftX, t.m_f32ShiftY, t.m_f32SampleLocationScore, "
    "t.m_f32Correlation); for (unsigned j = 0; j < %s.GetNumTextChars(i); ++j) { YOCVChar c; "
    "%s.GetTextCharParameters(c, i, j); std::fprintf(out, \"%a %a %a %a\\n\", c.m_f32ShiftX, c.m_f32ShiftY, "
    "c.m_f32SampleLocationScore, c.m_f32Correlation); } }";

// Has to stay in step with kWriteFigures, statement for statement: a change of order or format on
// one side alone would make the two outputs differ. Each text's line is followed directly by the
// lines of its characters. The casts spell out the float to double conversion, which loses
// nothing.
void WriteFigures(std::FILE* out, YOCV& ocv) {
  std::fprintf(out, "%u\n", ocv.GetDiagnostics());
  for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
    YOCVText t;
    ocv.GetTextParameters(t, i);
    std::fprintf(out, "%a %a %a %a\n", static_cast<double>(t.m_f32ShiftX), static_cast<double>(t.m_f32ShiftY),
                 static_cast<double>(t.m_f32SampleLocationScore), static_cast<double>(t.m_f32Correlation));
    for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
      YOCVChar c;
      ocv.GetTextCharParameters(c, i, j);
      std::fprintf(out, "%a %a %a %a\n", static_cast<double>(c.m_f32ShiftX), static_cast<double>(c.m_f32ShiftY),
                   static_cast<double>(c.m_f32SampleLocationScore), static_cast<double>(c.m_f32Correlation));
    }
  }
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contains the searched string
  // is not expanded again. The searched string must not be empty, or the loop would not end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Draws the nominal image, or with erase set a damaged copy that lacks the leftmost strip of its
// text.
bool Render(const std::string& path, bool erase) {
  YImageBW8 text;
  if (!ocrtest::Render(text, 240, 90, {{"LOT 42", 20, 60}}, 40, ocrtest::kDejaVu)) return false;
  if (erase) {
    int first = -1;
    // Finds the leftmost column with a pixel brighter than 128. If there is none, first stays -1
    // and the loop below clears nothing.
    for (int x = 0; x < text.GetWidth() && first < 0; ++x)
      for (int y = 0; y < text.GetHeight(); ++y)
        if (text.GetPixel(x, y) > 128) first = x;
    // Clears seven columns over the full height: a first column of 22 would clear 22 to 28.
    for (int y = 0; y < text.GetHeight(); ++y)
      for (int x = first; x >= 0 && x < first + 7; ++x) *text.GetImagePtr(x, y) = 0;
  }
  return YSaveImage(&text, path.c_str(), Y_FILE_FORMAT_BMP) == 0;
}

YAccImgDoc* Open(YAccApp& app, const std::string& path, const char* name) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = 1;
  return OpenImageDocument(app, path, spec);
}

}  // namespace

// Returns 0 when the session is complete, otherwise the number of the stage that failed: 1
// rendering, 2 opening the images, 3 creating the tool, 4 learning, 5 saving the template, 6
// opening the results file.
int RunOcvSessionSteps(YAccApp& app, const std::string& dir) {
  RegisterOcvTool(app);
  if (!Render(dir + "/lot.bmp", false) || !Render(dir + "/damaged.bmp", true)) return 1;
  YAccImgDoc* text = Open(app, dir + "/lot.bmp", "Lot");
  YAccImgDoc* damaged = Open(app, dir + "/damaged.bmp", "Damaged");
  if (!text || !damaged) return 2;
  // The answer is queued before the command, because a modal dialog has to be answered while the
  // command is still running.
  ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(kCmdNewOcvTool);
  auto* tool = dynamic_cast<YAccOCVFrame*>(app.tools.Get(ToolSlot::Ocv));
  if (!tool) return 3;
  const std::string name = tool->variableName;
  YAccOCVGlobalParametersPage& inspect = *tool->InspectPage();
  // The learning and the saved file stay out of the scripts: they load the
  // template the tool saved.
  inspect.Ctrl(opctl::kInsertIntoScript).SetCheck(0);
  YAccOCVLearnPage& learn = *tool->LearnPage();
  learn.ChooseSource(text);
  for (int i = 0; i < 4; ++i) learn.Ctrl(kNext).UserClick();
  // Checks that the four Next clicks went through the whole learning sequence and left exactly one
  // text, before a template is saved from it.
  if (tool->learnStep != 6 || tool->Tool().GetNumTexts() != 1) return 4;
  const std::string model = dir + "/lot.ocv";
  ui::QueueFileAnswer({true, {model}, 1});
  if (!inspect.SaveModelAs()) return 5;
  // Switched back on between the save and the load, so that LoadModel is the first template
  // operation the scripts can record.
  inspect.Ctrl(opctl::kInsertIntoScript).SetCheck(1);
  ui::QueueFileAnswer({true, {model}, 1});
  inspect.LoadModel();

  // A text parameter typed in the position dialog.
  tool->ShowPage(kResultsPage);
  tool->ResultsPage()->Ctrl(kTextPosition).UserClick();
  tool->textPosition.Ctrl(1018).UserSetText("1.5");
  // Moves the focus to another control, as a user does on leaving the edit field after typing.
  tool->textPosition.Ctrl(1024).UserFocus();

  // The damaged copy, then the nominal image, each added to the statistics.
  tool->ShowPage(kInspectPage);
  inspect.ChooseSource(damaged);
  inspect.Execute();
  // Clicked after each Execute, so that two inspections, one damaged and one nominal, are in the
  // statistics when the tolerance is adjusted below.
  inspect.Ctrl(kAddStatistics).UserClick();
  inspect.ChooseSource(text);
  inspect.Execute();
  inspect.Ctrl(kAddStatistics).UserClick();
  // A location option, a quality indicator and a tolerance adjustment.
  tool->ShowPage(kAdvancedPage);
  tool->AdvancedPage()->Ctrl(kBinarized).UserClick();
  tool->ShowPage(kInspectPage);
  inspect.Ctrl(kQualityCorrelation).UserClick();
  tool->ShowPage(kResultsPage);
  // Queued ahead of the kAdjustPosition click, which opens the dialog that takes the factor of 2.
  ui::QueueModalScript(kSecurityFactorTemplate, [](ui::Form& f) {
    f.Ctrl(kFactorEdit).UserSetText("2");
    f.UserPressEnter();
  });
  tool->ResultsPage()->Ctrl(kAdjustPosition).UserClick();
  tool->ShowPage(kInspectPage);
  inspect.ChooseSource(damaged);
  // This last inspection runs with the option, the indicator and the adjusted tolerance all in
  // place. Its results are the ones written below, and it is not added to the statistics.
  inspect.Execute();

  std::FILE* out = std::fopen((dir + "/front-ocv.txt").c_str(), "w");
  if (!out) return 6;
  WriteFigures(out, tool->Tool());
  std::fclose(out);
  // Puts the tool's variable name in place of each %s and leaves %u and %a for the script's own
  // fprintf calls. With a tool named Ocv1, "%s.GetDiagnostics()" becomes "Ocv1.GetDiagnostics()".
  const std::string write = ReplaceAll(kWriteFigures, "%s", name);
  // Added after all the recorded steps, so the script writes its figures from the same final
  // state. The outer braces keep the variable out local to this block.
  app.CppScript().AddOperationComment("{ FILE* out = std::fopen(\"" + dir + "/script-ocv.txt\", \"w\"); if (out) { " +
                                      write + " std::fclose(out); } }");
  return 0;
}

}  // namespace lumarix::frontend
