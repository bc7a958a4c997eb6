// A headless session with the documents that record set-up lines (the
// documents steps of SessionSteps.h: a kernel edited in its form, one
// vector of each type). Saves the Visual Basic script, which checks at its
// end that the recorded lines rebuilt the kernel the session has:
//   yaccess_documents_session OUT.bas
#include <cstdio>
#include <string>

#include "SessionSteps.h"
#include "Settings.h"
#include "app/Registration.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDocVB.h"

int main(int argc, char** argv) {
  using namespace lumarix::frontend;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bas\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  lumarix::settings::SetStoreFiles(out + ".user-settings", out + ".machine-settings");
  std::remove((out + ".user-settings").c_str());
  YAccApp app;
  RegisterFrontend(app);
  if (!app.InitInstance()) return 1;
  sessions::SessionSteps steps{app, out, "", "", {}, {}, {}};
  if (sessions::RunDocumentsSessionSteps(steps) != 0) return 1;
  return app.VbScript().OnSaveDocument(out) ? 0 : 1;
}
