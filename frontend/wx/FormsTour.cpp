// The forms tour: YACCESS's frame with an image open, every form of the
// front-end opened on real widgets and checked (CheckFormLayout, TourForm).
//
//   yaccess_forms_tour OUT_DIR IMAGE_FILE
//
// The forms come from the application's registries: every tool slot whose
// factory is registered (through its menu command), the indexed tools
// (blob, OCR, measurement, colour lookup), every other command of the image
// window's menus (their modal dialogs; a "New ..." dialog is answered
// with its default name so that the tool or object it names opens too) and
// the frame's dialog bars. Each form's screenshots go to OUT_DIR; each
// problem is printed as a line "PROBLEM: ..."; the exit code is 1 when
// there was one. Message boxes and file choosers answer by themselves.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UiWx.h"
#include "app/Registration.h"
#include "docs/ImageFrame.h"
#include "shell/AppCommands.h"
#include "shell/ShellWindows.h"
#include "shell/ToolWindows.h"
#include "shell/YAccApp.h"

namespace {

namespace fe = lumarix::frontend;
namespace ui = lumarix::ui;
namespace uiwx = lumarix::uiwx;

// Commands the tour leaves alone: they end the program, print, mail, start
// another program or hide the frame's bars.
const std::set<int> kLeftAlone = {57665, 57607, fe::kCmdMailSupport, 32780, 128, 130, 59393, 32898, 33029};

void Commands(const ui::Menu& menu, std::vector<int>& out) {
  for (const ui::MenuItem& it : menu.Items()) {
    if (it.popup) {
      Commands(*it.popup, out);
    } else if (!it.separator && it.id && !kLeftAlone.count(it.id) &&
               std::find(out.begin(), out.end(), it.id) == out.end()) {
      out.push_back(it.id);
    }
  }
}

class TourApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc < 3) {
      std::fprintf(stderr, "usage: yaccess_forms_tour OUT_DIR IMAGE_FILE\n");
      return false;
    }
    dir_ = argv[1].ToStdString();
    std::filesystem::create_directories(dir_);
    uiwx::InstallHandlers();
    uiwx::SetPromptsHeadless(true);
    app_ = std::make_unique<fe::YAccApp>();
    fe::RegisterFrontend(*app_);
    windows_ = std::make_unique<fe::ShellWindows>(*app_);
    fe::StartOptions options;
    options.splash = false;
    if (!windows_->Start(options)) return false;
    frame_ = new uiwx::MainFrameWindow(windows_->Frame());
    SetTopWindow(frame_);
    frame_->SetSize(0, 0, 1280, 1024);
    frame_->Show();
    fe::OpenStartupImage(*app_, windows_->Frame(), argv[2].ToStdString());
    image_ = windows_->Frame().Active();
    std::printf("image window: %s\n", image_ ? image_->Title().c_str() : "none");
    frame_->Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
      if (windows_) windows_->Refresh();
      e.Skip();
    });
    uiwx::TourModalForms([this](ui::Form& form) {
      std::printf("modal form %d\n", form.TemplateId());
      if (uiwx::FormDialog* d = uiwx::DialogOf(form)) Tour(*d);
    });
    CallAfter([this] { Run(); });
    return true;
  }

 private:
  void Problem(const std::string& p) {
    std::printf("PROBLEM: %s\n", p.c_str());
    ++problems_;
  }

  void Tour(uiwx::FormDialog& d) {
    ui::Form& f = d.Model();
    const std::string key = std::to_string(f.TemplateId()) + " " + f.Caption();
    if (!toured_.insert(key).second) return;
    list_ << key << "\n";
    for (const std::string& p : uiwx::TourForm(d, dir_, "")) Problem(p);
  }

  // Modeless forms shown since the last look: toured, then hidden so that
  // they cover none of the next ones.
  void TourShownDialogs() {
    uiwx::Pump(20);
    for (wxWindow* w : wxTopLevelWindows) {
      auto* d = dynamic_cast<uiwx::FormDialog*>(w);
      if (!d || !d->IsShown() || d->IsModal()) continue;
      Tour(*d);
      d->Hide();
    }
  }

  void Run() {
    ui::MainFrame& frame = windows_->Frame();
    list_.open(dir_ + "/forms.txt");
    // The frame's dialog bars.
    for (const auto& [bar, bottom] : frame.DialogBars())
      for (uiwx::FormPanel* p : uiwx::LivePanels())
        if (&p->Model() == bar)
          for (const std::string& problem : uiwx::CheckFormLayout(*p)) Problem(problem);
    // Every registered tool slot through its command, then the indexed
    // tools and every other command of the image window's menus.
    std::vector<int> commands;
    for (int s = 0; s < fe::kToolSlotCount; ++s) {
      const fe::ToolSlotInfo& info = fe::SlotInfo(static_cast<fe::ToolSlot>(s));
      if (app_->toolFactories.single[static_cast<std::size_t>(s)] && info.command) commands.push_back(info.command);
    }
    ui::Menu imageMenu;
    fe::BuildApplicationMenu(imageMenu, true);
    Commands(imageMenu, commands);
    Commands(frame.MenuBar(), commands);
    for (int id : commands) {
      if (image_ && frame.Active() != image_) frame.Activate(image_);
      if (!frame.UpdateCommand(id).enabled) {
        std::printf("command %d is disabled\n", id);
        continue;
      }
      std::printf("command %d at %.1f s\n", id,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
      std::fflush(stdout);
      frame.Command(id);
      TourShownDialogs();
    }
    // Every registered factory made its window.
    for (int s = 0; s < fe::kToolSlotCount; ++s) {
      const auto slot = static_cast<fe::ToolSlot>(s);
      if (app_->toolFactories.single[static_cast<std::size_t>(s)] &&
          fe::SlotInfo(slot).pattern != fe::ToolPattern::Assistant && !app_->tools.Get(slot))
        Problem(std::string("the tool \"") + fe::SlotInfo(slot).windowName + "\" did not open");
    }
    if (app_->toolFactories.blob && !app_->tools.blob[0]) Problem("no blob tool opened");
    if (app_->toolFactories.ocr && !app_->tools.ocr[0]) Problem("no OCR tool opened");
    if (app_->toolFactories.colorLookup && !app_->tools.colorLookup[0]) Problem("no colour lookup table opened");
    if (app_->toolFactories.measure)
      for (const auto& kind : app_->tools.measure)
        if (!kind[0]) Problem("a measurement tool did not open");
    std::printf("%zu forms toured in %.1f s, %d problems\n", toured_.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(), problems_);
    std::fflush(stdout);
    list_.close();
    // The tour leaves the program as it is: no exit questions, no clean-up.
    std::_Exit(problems_ ? 1 : 0);
  }

  std::string dir_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::unique_ptr<fe::YAccApp> app_;
  std::unique_ptr<fe::ShellWindows> windows_;
  uiwx::MainFrameWindow* frame_ = nullptr;
  ui::ChildFrame* image_ = nullptr;
  std::set<std::string> toured_;
  std::ofstream list_;
  int problems_ = 0;
};

}  // namespace

wxIMPLEMENT_APP(TourApp);
