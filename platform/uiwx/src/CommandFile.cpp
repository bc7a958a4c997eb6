#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "Convert.h"
#include "MessageBox.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
struct Runner {
  std::vector<std::string> lines;
  std::size_t next = 0;
  MainFrameWindow* frame = nullptr;
  std::function<void(bool)> done;
  bool ok = true;
  wxTimer timer;
  // A step waiting for a state: checked on each tick until it holds or the
  // deadline passes (then the step fails).
  std::function<bool()> until;
  std::chrono::steady_clock::time_point deadline;
  std::string waiting;
};

constexpr int kPollMs = 20;
constexpr int kDefaultWaitMs = 20000;

std::string Resolve(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return ArtifactsDir() + "/" + path;
}

wxWindow* WindowOf(const std::string& which, MainFrameWindow* frame) {
  if (which == "main") return frame;
  // The active child window (a document's view).
  if (which == "child") return frame && frame->Model().Active() ? frame->ChildWindow(frame->Model().Active()) : nullptr;
  FormPanel* p = FindPanel(std::atoi(which.c_str()));
  if (!p) return nullptr;
  wxWindow* top = wxGetTopLevelParent(p);
  return top && top != frame ? top : p;
}

// Runs one line; the delay before the next, or -1 to stop.
int Step(Runner& r, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  auto error = [&](const std::string& what) {
    std::fprintf(stderr, "command file: %s: %s\n", what.c_str(), line.c_str());
    r.ok = false;
    return 0;
  };
  if (verb.empty() || verb[0] == '#') return 0;
  if (verb == "wait") {
    int ms = 0;
    in >> ms;
    return std::max(ms, 0);
  }
  if (verb == "waitfor" || verb == "waitgone") {
    // waitfor <main|child|form> [ms]: until the window is shown on the
    // screen; waitgone <form> [ms]: until it is closed.
    std::string which;
    int ms = kDefaultWaitMs;
    in >> which >> ms;
    MainFrameWindow* frame = r.frame;
    const bool shown = verb == "waitfor";
    r.until = [which, frame, shown] {
      wxWindow* w = WindowOf(which, frame);
      const bool on = w && w->IsShownOnScreen();
      return on == shown;
    };
    r.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    r.waiting = line;
    return kPollMs;
  }
  if (verb == "command" || verb == "post") {
    int id = 0;
    in >> id;
    if (!r.frame) return error("no main frame");
    // Run from the event loop, so that the following steps also run inside a
    // modal dialog the command opens (its loop fires the runner's timer).
    MainFrameWindow* frame = r.frame;
    wxTheApp->CallAfter([frame, id] {
      frame->Model().Command(id);
      frame->Refresh();
    });
    // "command" goes on from the timer (the next line runs once the command
    // has); "post" goes on at once, so its next lines run until a wait.
    return verb == "command" ? 1 : 0;
  }
  if (verb == "answers") {
    // The answers of the next message boxes (6 Yes, 7 No, 2 Cancel, ...).
    std::vector<int> answers;
    for (int a = 0; in >> a;) answers.push_back(a);
    platform::QueueMessageAnswers(std::move(answers));
    return 0;
  }
  if (verb == "activate") {
    std::size_t index = 0;
    in >> index;
    if (!r.frame) return error("no main frame");
    const auto children = r.frame->Model().Children();
    if (index >= children.size()) return error("no such child");
    r.frame->Model().Activate(children[index]);
    return 0;
  }
  if (verb == "close") {
    if (r.frame) r.frame->Close(false);
    return -1;
  }
  if (verb == "screenshot") {
    std::string which, path;
    in >> which >> path;
    wxWindow* w = WindowOf(which, r.frame);
    if (!w) return error("no window");
    if (!SaveScreenshot(w, Resolve(path))) return error("screenshot failed");
    return 0;
  }
  int form = 0, id = 0;
  in >> form;
  FormPanel* p = FindPanel(form);
  if (!p) return error("no form");
  if (verb == "enter" || verb == "escape") {
    SimulateKey(p, verb == "enter" ? WXK_RETURN : WXK_ESCAPE);
    return 0;
  }
  in >> id;
  if (verb == "text") {
    std::string text;
    std::getline(in >> std::ws, text);
    if (!SimulateText(*p, id, text)) return error("no text control");
  } else if (verb == "click") {
    if (!SimulateClick(*p, id)) return error("cannot click");
  } else if (verb == "select") {
    int index = 0;
    in >> index;
    if (!SimulateSelect(*p, id, index)) return error("cannot select");
  } else {
    return error("unknown command");
  }
  return 0;
}

void Continue(Runner* r) {
  if (r->until) {
    if (!r->until()) {
      if (std::chrono::steady_clock::now() < r->deadline) {
        r->timer.StartOnce(kPollMs);
        return;
      }
      std::fprintf(stderr, "command file: timed out: %s\n", r->waiting.c_str());
      r->ok = false;
    }
    r->until = nullptr;
  }
  while (r->next < r->lines.size()) {
    const int delay = Step(*r, r->lines[r->next++]);
    if (delay < 0) break;
    if (delay > 0) {
      // A modal dialog may run its own loop meanwhile: the timer fires there too.
      r->timer.StartOnce(delay);
      return;
    }
  }
  auto done = std::move(r->done);
  const bool ok = r->ok;
  delete r;
  if (done) done(ok);
}
}  // namespace

void RunCommandFile(const std::string& path, MainFrameWindow* frame, std::function<void(bool)> done) {
  auto* r = new Runner;
  r->timer.Bind(wxEVT_TIMER, [r](wxTimerEvent&) { Continue(r); });
  r->frame = frame;
  r->done = std::move(done);
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "command file: cannot read %s\n", path.c_str());
    r->ok = false;
  }
  for (std::string line; std::getline(in, line);) r->lines.push_back(line);
  wxTheApp->CallAfter([r] { Continue(r); });
}

bool RunCommandFileFromEnvironment(MainFrameWindow* frame, std::function<void(bool)> done) {
  const char* path = std::getenv("LUMARIX_UI_COMMANDS");
  if (!path || !*path) return false;
  RunCommandFile(path, frame, std::move(done));
  return true;
}

void ShowAndRunCommandFile(MainFrameWindow*& window, bool& ok) {
  window->Show();
  wxTheApp->SetTopWindow(window);
  RunCommandFileFromEnvironment(window, [&window, &ok](bool result) {
    ok = result;
    if (window) window->Close(true);
  });
  window->Bind(wxEVT_DESTROY, [&window](wxWindowDestroyEvent& e) {
    e.Skip();
    if (e.GetWindow() == window) window = nullptr;
  });
}

}  // namespace lumarix::uiwx
