// A headless session through the character-verification tool, for the
// replay test: yaccess_ocv_session DIR runs the session's steps
// (OcvSessionSteps.h) and saves both scripts as DIR/session.cpp and
// DIR/session.bas.
#include <cstdio>
#include <string>

#include "OcvSessionSteps.h"
#include "Settings.h"
#include "shell/YAccApp.h"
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
  int errors = 0;
  Prompts prompts;
  prompts.messageBox = [&errors](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++errors;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  const int step = RunOcvSessionSteps(app, dir);
  if (step != 0 || errors != 0) {
    std::fprintf(stderr, "the session stopped at step %d (%d messages)\n", step, errors);
    return 10 + step;
  }
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 8;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 8;
  return 0;
}
