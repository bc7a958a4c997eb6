// YACCESS: the interactive front-end. The shell's model (ShellWindows) is
// shown through the wx back-end of the user-interface model.
//
//   YACCESS [IMAGE_FILE]
//
// A display is needed (or xvfb-run). For tests, $LUMARIX_UI_COMMANDS names a
// command file that the program runs once its main frame is shown; the
// program then ends with the file's result.
#include <wx/wx.h>

#include <cstdio>
#include <memory>
#include <string>

#include "UiWx.h"
#include "ImagePrintout.h"
#include "app/Registration.h"
#include "docs/ImageFrame.h"
#include "shell/ShellWindows.h"
#include "shell/YAccApp.h"

namespace {

using lumarix::frontend::ShellWindows;
using lumarix::frontend::StartOptions;
using lumarix::frontend::YAccApp;

class YAccessApp : public wxApp {
 public:
  bool OnInit() override {
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i].ToStdString();
      if (arg == "-nosplash" || arg == "/nosplash") {
        options.splash = false;
      } else if (options.file.empty()) {
        options.file = arg;
      }
    }
    lumarix::uiwx::InstallHandlers();
    // Tool windows made during start-up (the training assistant) wait for the main window.
    lumarix::uiwx::HoldParentlessDialogs(true);
    m_App = std::make_unique<YAccApp>();
    lumarix::frontend::RegisterFrontend(*m_App);
    m_Windows = std::make_unique<ShellWindows>(*m_App);
    if (!m_Windows->Start(options)) return false;
    m_Frame = new lumarix::uiwx::MainFrameWindow(m_Windows->Frame());
    lumarix::frontend::InstallImagePrinting(m_Frame);
    // An image named on the command line opens in its own window.
    if (!options.file.empty()) lumarix::frontend::OpenStartupImage(*m_App, m_Windows->Frame(), options.file);
    SetTopWindow(m_Frame);
    m_Frame->Show();
    m_Frame->Maximize();
    m_Frame->Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
      if (m_Windows) m_Windows->Refresh();
      e.Skip();
    });
    lumarix::uiwx::RunCommandFileFromEnvironment(m_Frame, [this](bool ok) {
      m_Result = ok ? 0 : 1;
      if (ok && !m_Windows->Frame().IsClosed()) m_Frame->Close(true);
      if (!ok) ExitMainLoop();
    });
    return true;
  }

  int OnExit() override {
    lumarix::frontend::SetImagePrintHandler({});
    m_Windows.reset();
    m_App.reset();
    return wxApp::OnExit();
  }

  int OnRun() override {
    const int rc = wxApp::OnRun();
    return m_Result != 0 ? m_Result : rc;
  }

 private:
  std::unique_ptr<YAccApp> m_App;
  std::unique_ptr<ShellWindows> m_Windows;
  lumarix::uiwx::MainFrameWindow* m_Frame = nullptr;
  int m_Result = 0;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(YAccessApp);

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so it works without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "usage: YACCESS [-nosplash] [IMAGE_FILE]\n"
          "The interactive front-end: every executed library call is recorded as C++ and\n"
          "Visual Basic. It needs a display (or xvfb-run). $LUMARIX_UI_COMMANDS may name a\n"
          "command file that runs once the main frame is shown (for tests).\n");
      return 0;
    }
  }
  return wxEntry(argc, argv);
}
