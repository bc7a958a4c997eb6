// A headless session through the BGA tool (see BgaSessionSteps.h). It saves
// both scripts with what the front-end found; the C++ script prints the
// same figures.
//   yaccess_bga_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-results.txt
// and OUT_DIR/bga-model-view.bmp.
#include <cstdio>
#include <string>

#include "BgaSessionSteps.h"
#include "Gdi.h"
#include "docs/YAccYBgaModelDoc.h"
#include "Settings.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/bga/BgaTool.h"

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
  RegisterBgaTool(app);
  const BgaSessionResult r = RunBgaSessionSteps(app, dir);
  if (!r.ok) return 1;
  if (FILE* f = std::fopen((dir + "/front-results.txt").c_str(), "w")) {
    std::fputs(r.figures.c_str(), f);
    std::fclose(f);
  }
  app.CppScript().AddOperation(r.printLine);
  // The model view as a user sees it on the Arrays page (for a person to
  // look at).
  if (auto* tool = dynamic_cast<YAccYBgaFrame*>(app.tools.Get(ToolSlot::Bga)); tool && tool->ModelDoc()) {
    tool->ShowPage(1);
    HDC dc = tool->ModelDoc()->View().Render(true);
    if (dc) lumarix::platform::SaveRasterAsBmp(dc, (dir + "/bga-model-view.bmp").c_str());
  }
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  if (errors) std::fprintf(stderr, "%d messages during the session\n", errors);
  return errors ? 1 : 0;
}
