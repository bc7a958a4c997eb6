// Shows a control's property pages on the wx adapter: a main frame whose
// menu runs a grey image control's Properties verb. With
// $LUMARIX_UI_COMMANDS it runs that command file (screenshots of the
// General and Font pages) and exits 0 when every line worked.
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
  com::ComPtr<com::IDispatch> control_;
  ui::MainFrame frame_;
  ui::CommandTable app_;
  uiwx::MainFrameWindow* window_ = nullptr;
  bool ok_ = true;
};

}  // namespace

wxIMPLEMENT_APP(PagesApp);
