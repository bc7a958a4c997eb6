// The tool families whose steps have a form of their own (the verification,
// matrix-code and BGA tools), as SessionSteps functions: run alone by each
// tool's session program and in the whole session.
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

namespace lumarix::frontend::sessions {


// The character-verification tool (OcvSessionSteps.h).
int RunOcvFamily(SessionSteps& s) {
  if (const int step = RunOcvSessionSteps(s.app, s.dir); step != 0) return step;
  s.Compare(s.dir + "/front-ocv.txt", s.dir + "/script-ocv.txt");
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
  s.app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\")", {Code{name}, Literal{s.dir + "/script-reader.MXC"}},
                                                ScriptLanguage::Cpp));
  s.app.VbScript().AddOperation(FormatRecorded("%s.Save \"%s\"", {Code{name}, Literal{s.dir + "/vb-reader.MXC"}},
                                               ScriptLanguage::VisualBasic));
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
