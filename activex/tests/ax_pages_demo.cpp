// Shows a control's property pages on the wx adapter: a main frame whose
// menu runs a grey image control's Properties verb. With
// $LUMARIX_UI_COMMANDS it runs that command file (screenshots of the
// General and Font pages) and exits 0 when every line worked.
//
// `ax_pages_demo --tour DIR` instead runs the Properties verb of every class
// the module's class factory makes and checks each page on the real widgets
// (uiwx::TourForm; screenshots in DIR); each problem is printed as a line
// "PROBLEM: ..." and the exit code is 1 when there was one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LumarixModule.h"
#include "UiWx.h"

namespace ui = lumarix::ui;
namespace uiwx = lumarix::uiwx;
namespace com = lumarix::com;
namespace ax = lumarix::activex;

namespace {

class PagesApp : public wxApp {
 public:
  bool OnInit() override {
    uiwx::InstallHandlers();
    uiwx::SetPromptsHeadless(true);
    if (argc >= 3 && argv[1] == "--tour") {
      const std::string dir = argv[2].ToStdString();
      CallAfter([dir] { Tour(dir); });
      return true;
    }
    com::IClassFactory* f = nullptr;
    DllGetClassObject(ax::ClassGuid(2, ax::Id::Control), com::IID_IClassFactory, reinterpret_cast<void**>(&f));
    com::IDispatch* d = nullptr;
    if (!f || f->CreateInstance(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(&d)) != com::S_OK) return false;
    control_ = com::ComPtr<com::IDispatch>::Adopt(d);
    frame_.appCommands = &app_;
    frame_.SetTitle("Lumarix property pages");
    frame_.SetRect({0, 0, 480, 360});
    ui::Menu& menu = frame_.MenuBar().AppendPopup("&Control");
    menu.Append(4101, "&Properties...");
    menu.Append(57665, "E&xit");
    // The frame runs modally after the command returns, so the command file
    // goes on inside the frame's loop.
    app_.On(4101, [this] { window_->CallAfter([this] { ax::DoVerb(control_.get(), ax::kVerbProperties); }); });
    app_.On(57665, [this] { frame_.Close(); });
    window_ = new uiwx::MainFrameWindow(frame_);
    uiwx::ShowAndRunCommandFile(window_, ok_);
    return true;
  }
  int OnRun() override {
    const int rc = wxApp::OnRun();
    return ok_ ? rc : 3;
  }
  int OnExit() override {
    control_ = {};
    return wxApp::OnExit();
  }

 private:
  // Every class of the module's factory: its pages, shown by its Properties verb.
  static void Tour(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int problems = 0, classes = 0;
    uiwx::TourModalForms([&](ui::Form& form) {
      if (uiwx::FormDialog* d = uiwx::DialogOf(form))
        for (const std::string& p : uiwx::TourForm(*d, dir, "ax-" + std::to_string(classes))) {
          std::printf("PROBLEM: %s\n", p.c_str());
          ++problems;
        }
    });
    for (int n = 0; n < 256; ++n) {
      com::IClassFactory* f = nullptr;
      if (DllGetClassObject(ax::ClassGuid(n, ax::Id::Control), com::IID_IClassFactory, reinterpret_cast<void**>(&f)) !=
              com::S_OK ||
          !f)
        continue;
      auto factory = com::ComPtr<com::IClassFactory>::Adopt(f);
      com::IDispatch* d = nullptr;
      if (factory->CreateInstance(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(&d)) != com::S_OK || !d)
        continue;
      auto control = com::ComPtr<com::IDispatch>::Adopt(d);
      classes = n;
      ax::DoVerb(control.get(), ax::kVerbProperties);
    }
    std::printf("%d problems\n", problems);
    std::fflush(stdout);
    std::_Exit(problems ? 1 : 0);
  }

  com::ComPtr<com::IDispatch> control_;
  ui::MainFrame frame_;
  ui::CommandTable app_;
  uiwx::MainFrameWindow* window_ = nullptr;
  bool ok_ = true;
};

}  // namespace

wxIMPLEMENT_APP(PagesApp);
