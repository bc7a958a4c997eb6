// A headless session through the matrix-code tool (the steps of
// MatrixCodeSessionSteps.h). It saves both scripts with what the front-end
// found; the built C++ script prints the same figures and saves its reader
// file, the Visual Basic script runs in lmxvb and saves its own.
//   yaccess_mxc_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-results.txt
// and OUT_DIR/front-saved.MXC; the built script writes OUT_DIR/script-reader.MXC,
// the Visual Basic one OUT_DIR/vb-reader.MXC.
#include <cstdio>
#include <string>

#include "MatrixCodeSessionSteps.h"
#include "Settings.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix::frontend;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  std::remove((dir + "/user.settings").c_str());
  int errors = 0;
  Prompts prompts;
  prompts.messageBox = [&errors](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++errors;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  RegisterMatrixCodeTool(app);
  session::MatrixSessionOutput out;
  if (!session::RunMatrixCodeSessionSteps(app, dir, "Code1", out)) {
    std::fprintf(stderr, "the matrix-code session failed\n");
    return 1;
  }
  if (FILE* f = std::fopen((dir + "/front-results.txt").c_str(), "w")) {
    std::fputs(out.figures.c_str(), f);
    std::fclose(f);
  }
  // The replay's figures and reader file.
  app.CppScript().AddOperation(
      "__builtin_printf(\"%s\\n%d %d %u %u\\n\", szMatrixCodeText, (int)Code1.GetSymbolSize(), "
      "(int)Code1.GetContrast(), Code1.GetNumErrors(), Code1.GetOverallGrade())");
  app.CppScript().AddOperation(
      FormatRecorded("Code1.Save(\"%s\")", {Literal{dir + "/script-reader.MXC"}}, ScriptLanguage::Cpp));
  app.VbScript().AddOperation(
      FormatRecorded("Code1.Save \"%s\"", {Literal{dir + "/vb-reader.MXC"}}, ScriptLanguage::VisualBasic));
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  if (errors) std::fprintf(stderr, "%d messages during the session\n", errors);
  return errors ? 1 : 0;
}
