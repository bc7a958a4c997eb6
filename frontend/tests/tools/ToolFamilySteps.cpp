// The tool families whose steps have a form of their own (the verification,
// matrix-code and BGA tools), as SessionSteps functions: run alone by each
// tool's session program and in the whole session.
#include <string>
#include <utility>
#include <vector>

#include "BgaSessionSteps.h"
#include "Gdi.h"
#include "MatrixCodeSessionSteps.h"
#include "OcvSessionSteps.h"
#include "SessionSteps.h"
#include "docs/YAccYBgaModelDoc.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/bga/BgaTool.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend::sessions {


// The character-verification tool (OcvSessionSteps.h).
int RunOcvFamily(SessionSteps& s) {
  if (const int step = RunOcvSessionSteps(s.app, s.dir); step != 0) return step;
  s.Compare(s.dir + "/front-ocv.txt", s.dir + "/script-ocv.txt");
  // The Visual Basic script prints the same figures from its controls: the
  // diagnostics (enumBooleanValues: yTrue 0, yFalse 1), then per text and
  // per character the shifts, the location score and the correlation.
  auto* tool = dynamic_cast<YAccOCVFrame*>(s.app.tools.Get(ToolSlot::Ocv));
  if (tool == nullptr) return 20;
  YOCV& ocv = tool->Tool();
  const std::string v = tool->variableName;
  const unsigned diagnostics = ocv.GetDiagnostics();
  if (diagnostics == 0xFFFFFFFFu) return 21;
  const std::pair<const char*, unsigned> kDiagnostics[] = {
      {"DiagnosticCharNotFound", OCV_DIAGNOSTIC_CHAR_NOT_FOUND},
      {"DiagnosticTextNotFound", OCV_DIAGNOSTIC_TEXT_NOT_FOUND},
      {"DiagnosticCharOverprinting", OCV_DIAGNOSTIC_CHAR_OVERPRINTING},
      {"DiagnosticTextOverprinting", OCV_DIAGNOSTIC_TEXT_OVERPRINTING},
      {"DiagnosticCharUnderprinting", OCV_DIAGNOSTIC_CHAR_UNDERPRINTING},
      {"DiagnosticTextUnderprinting", OCV_DIAGNOSTIC_TEXT_UNDERPRINTING},
      {"DiagnosticCharMismatch", OCV_DIAGNOSTIC_CHAR_MISMATCH},
      {"DiagnosticTextMismatch", OCV_DIAGNOSTIC_TEXT_MISMATCH},
      {"DiagnosticBadContrast", OCV_DIAGNOSTIC_BAD_CONTRAST}};
  std::vector<std::pair<std::string, double>> flags;
  for (const auto& [member, bit] : kDiagnostics) flags.push_back({v + "." + member, (diagnostics & bit) ? 0.0 : 1.0});
  s.PrintInVb("ocv diagnostics", flags);
  auto figures = [](const std::string& record, const auto& r) {
    return std::vector<std::pair<std::string, double>>{{record + ".ShiftX", r.m_f32ShiftX},
                                                       {record + ".ShiftY", r.m_f32ShiftY},
                                                       {record + ".SampleLocationScore", r.m_f32SampleLocationScore},
                                                       {record + ".Correlation", r.m_f32Correlation}};
  };
  for (unsigned i = 0; i < ocv.GetNumTexts(); ++i) {
    YOCVText t;
    ocv.GetTextParameters(t, i);
    s.app.VbScript().AddOperation(v + ".GetTextParameters YOCVText1.Object, " + std::to_string(i));
    s.PrintInVb("ocv text " + std::to_string(i), figures("YOCVText1", t));
    for (unsigned j = 0; j < ocv.GetNumTextChars(i); ++j) {
      YOCVChar c;
      ocv.GetTextCharParameters(c, i, j);
      s.app.VbScript().AddOperation(v + ".GetTextCharParameters YOCVChar1.Object, " + std::to_string(i) + ", " +
                                    std::to_string(j));
      s.PrintInVb("ocv char " + std::to_string(i) + " " + std::to_string(j), figures("YOCVChar1", c));
    }
  }
  return 0;
}

// The matrix-code tool (MatrixCodeSessionSteps.h): the figures printed, the
// reader file saved by both scripts.
int RunMatrixCodeFamily(SessionSteps& s) {
  RegisterMatrixCodeTool(s.app);
  session::MatrixSessionOutput out;
  const std::string name = s.Name("Code1");
  if (!session::RunMatrixCodeSessionSteps(s.app, s.dir, name, out)) return 1;
  s.printed += out.figures;
  s.app.CppScript().AddOperation("__builtin_printf(\"%s\\n%d %d %u %u\\n\", szMatrixCodeText, (int)" + name +
                                 ".GetSymbolSize(), (int)" + name + ".GetContrast(), " + name + ".GetNumErrors(), " +
                                 name + ".GetOverallGrade())");
  s.app.CppScript().AddOperation(
      FormatRecorded("%s.Save(\"%s\")", {Code{name}, Literal{s.dir + "/script-reader.MXC"}}, ScriptLanguage::Cpp));
  s.app.VbScript().AddOperation(
      FormatRecorded("%s.Save \"%s\"", {Code{name}, Literal{s.dir + "/vb-reader.MXC"}}, ScriptLanguage::VisualBasic));
  s.Compare(s.dir + "/front-saved.MXC", s.dir + "/script-reader.MXC");
  s.Compare(s.dir + "/front-saved.MXC", s.dir + "/vb-reader.MXC", ComparedFile::How::Bytes, true);
  return 0;
}

// The BGA tool (BgaSessionSteps.h): the figures printed.
int RunBgaFamily(SessionSteps& s) {
  RegisterBgaTool(s.app);
  const BgaSessionResult r = RunBgaSessionSteps(s.app, s.dir);
  if (!r.ok) return 1;
  s.printed += r.figures;
  s.app.CppScript().AddOperation(r.printLine);
  // The model view as a user sees it on the Arrays page (for a person to
  // look at).
  if (auto* tool = dynamic_cast<YAccYBgaFrame*>(s.app.tools.Get(ToolSlot::Bga)); tool && tool->ModelDoc()) {
    tool->ShowPage(1);
    HDC dc = tool->ModelDoc()->View().Render(true);
    if (dc) lumarix::platform::SaveRasterAsBmp(dc, (s.dir + "/bga-model-view.bmp").c_str());
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
