/*
 * Runs the toolkit's side of the program: it starts and ends wx, pumps its events on demand, and
 * turns requests of the ui and platform layers into wx windows and prompts. The state shared by
 * all of this sits in one Session, reached through S(). Start makes the event loop and then has
 * InstallHandlers register the host, the choosers and the listeners; Stop withdraws them before wx
 * is shut down. A timer on the wx loop keeps platform timers and messages going.
 */
#include <wx/apptrait.h>
#include <wx/colordlg.h>
#include <wx/combo.h>
#include <wx/evtloop.h>
#include <wx/fontdlg.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "Clipboard.h"
#include "Convert.h"
#include "Sys.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
struct Session {
  bool started = false;
  bool ownsApp = false;
  bool headlessPrompts = false;
  bool activationBound = false;  // the application's activation reaches the clipboard
  std::unique_ptr<wxEventLoopBase> loop;
  std::unique_ptr<wxEventLoopActivator> activator;
  std::unique_ptr<wxTimer> pump;
  // A modal form's entry points to a dialog on RunModal's stack, a modeless one's to a heap window
  // that wx deletes.
  std::map<ui::Form*, FormDialog*> dialogs;
  // The innermost running form is last.
  std::vector<ui::Form*> modal;
  ui::Form* activeForm = nullptr;  // the modeless form whose window the user activated last
  bool holdParentless = false;     // modeless forms made before the main window wait for it
  // Forms waiting for AdoptHeldDialogs; they have no entry in dialogs yet.
  std::vector<ui::Form*> held;
  wxEventFilter* activation = nullptr;            // kept for the run (wx keeps a link to it)
  std::vector<std::function<void()>> afterModal;  // AfterModalLoop
};
Session& S() {
  static Session s;
  return s;
}

// The user's activation of a modeless form's window: the one active before
// hears that it is not any more.
void ActivateForm(ui::Form* form, bool byMouse) {
  // activeForm is changed before any form is told, so a handler that activates another form sees
  // the new state. The second test covers just that: if the old form's handler moved the
  // activation on, this form must not hear that it is active. A null form means that no modeless
  // form is active.
  Session& s = S();
  if (s.activeForm == form) return;
  ui::Form* old = s.activeForm;
  s.activeForm = form;
  if (old) old->UserActivate(false, byMouse);
  if (form && s.activeForm == form) form->UserActivate(true, byMouse);
}

// Activation as the user makes it: a click into a window (which a desktop
// without a window manager does not turn into an activation) or the
// toolkit's activation of a top-level window (the keyboard, a window manager).
class ActivationFilter final : public wxEventFilter {
 public:
  // Only watches: each path returns Event_Skip, so the event goes on to its window as usual.
  int FilterEvent(wxEvent& e) override {
    const wxEventType t = e.GetEventType();
    const bool click = t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN;
    if (!click && t != wxEVT_ACTIVATE) return Event_Skip;
    auto* w = wxDynamicCast(e.GetEventObject(), wxWindow);
    if (!w) return Event_Skip;
    if (t == wxEVT_ACTIVATE && !static_cast<wxActivateEvent&>(e).GetActive()) return Event_Skip;
    auto* dialog = dynamic_cast<FormDialog*>(wxGetTopLevelParent(w));
    // A modal dialog leaves the active modeless form as it is.
    if (dialog && dialog->IsModal()) return Event_Skip;
    // A window outside the form dialogs, such as the main frame, gives null and so deactivates the
    // current form. An activation that comes with the left button down counts as made by the
    // mouse.
    ActivateForm(dialog ? &dialog->Model() : nullptr, click || wxGetMouseState().LeftIsDown());
    // Put off until the toolkit is done with this activation, then the tools come back above the
    // window just activated.
    if (!dialog && t == wxEVT_ACTIVATE && wxTheApp) wxTheApp->CallAfter([] { RaiseToolWindows(); });
    return Event_Skip;
  }
};

// Platform timers and messages run from the wx loop.
class PumpTimer : public wxTimer {
 public:
  void Notify() override {
    ui::RunDueTimers();
    // With a tick each 10 ms, every 20th makes about five layout files a second.
    if (++ticks_ % 20 == 0) WriteLayoutFile();
    sys::Msg m{};
    // At most 100 messages a tick, so handlers that keep posting new ones cannot starve the wx
    // loop. A quit message ends the round and is not dispatched.
    for (int i = 0; i < 100 && sys::PeekMessage(&m, true); ++i) {
      if (m.message == sys::WM_QUIT) break;
      sys::DispatchMessage(&m);
    }
  }

 private:
  unsigned ticks_ = 0;
};

class WxHost final : public ui::Host {
 public:
  // Shows the form in a dialog that lives only for this call, over the parent form's dialog if
  // there is one, else over the top window. While it runs, DialogOf and RunningModal find the
  // form.
  int RunModal(ui::Form& form) override {
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (form.Parent())
      if (FormDialog* d = DialogOf(*form.Parent())) parent = d;
    FormDialog dialog(parent, form);
    S().dialogs[&form] = &dialog;
    S().modal.push_back(&form);
    // The form may have ended while its dialog was being built; showing it then would wait for an
    // end that has already happened. Once ended, the form's own result counts, not the toolkit's.
    int result = form.Ended() ? form.Result() : dialog.ShowModal();
    if (form.Ended()) result = form.Result();
    // Nested modal calls return innermost first, so the last entry is this form.
    S().modal.pop_back();
    S().dialogs.erase(&form);
    if (!S().afterModal.empty() && wxTheApp) {
      // The list is emptied before the work runs, so work queued by that work waits for the next
      // modal form to end. CallAfter runs it from the event loop, once this call has returned.
      wxTheApp->CallAfter([work = std::exchange(S().afterModal, {})] {
        for (const auto& f : work) f();
      });
    }
    return result;
  }
  void Created(ui::Form& form) override {
    // Modal forms get their window in RunModal, child forms get none here, and a form that already
    // has a dialog keeps it.
    if (form.IsModal() || form.Template().child || S().dialogs.count(&form)) return;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!parent && S().holdParentless) {
      // Owned by the main window once it exists, so it floats above it.
      if (std::find(S().held.begin(), S().held.end(), &form) == S().held.end()) S().held.push_back(&form);
      return;
    }
    S().dialogs[&form] = new FormDialog(parent, form);
  }
  void Destroyed(ui::Form& form) override {
    // Cleared first, or the next activation would call into a form that is gone.
    if (S().activeForm == &form) S().activeForm = nullptr;
    std::erase(S().held, &form);
    auto it = S().dialogs.find(&form);
    if (it == S().dialogs.end() || form.IsModal()) return;
    FormDialog* d = it->second;
    // wx deletes a top-level window later, when idle, so the entry goes now and nobody finds the
    // dying dialog.
    S().dialogs.erase(it);
    d->Destroy();
  }
  void Shown(ui::Form& form, bool show) override {
    auto it = S().dialogs.find(&form);
    // A held form has no dialog yet; AdoptHeldDialogs looks at its shown state later.
    if (it == S().dialogs.end() || form.IsModal()) return;
    it->second->Show(show);
    if (show) it->second->Raise();  // a tool brought forward (the Window menu) comes on top
  }
};
WxHost& Host() {
  static WxHost host;
  return host;
}

int ShowBox(const char* caption, const char* text, unsigned flags) {
  // With no person to answer, or no application, the set's default answer is returned at once.
  if (S().headlessPrompts || !wxTheApp) return platform::DefaultMessageAnswer(flags);
  long style = 0;
  switch (flags & platform::kMbIconMask) {
    case platform::kMbIconError: style |= wxICON_ERROR; break;
    case platform::kMbIconQuestion: style |= wxICON_QUESTION; break;
    case platform::kMbIconWarning: style |= wxICON_WARNING; break;
    case platform::kMbIconInformation: style |= wxICON_INFORMATION; break;
    default: break;
  }
  const std::vector<int> buttons = platform::MessageButtons(flags);
  if (buttons.size() == 1) style |= wxOK;
  else if (buttons.size() == 2 && buttons[0] == platform::kIdOk) style |= wxOK | wxCANCEL;
  else if (buttons.size() == 2 && buttons[0] == platform::kIdYes) style |= wxYES_NO;
  else style |= wxYES_NO | wxCANCEL;
  const int def = platform::DefaultMessageAnswer(flags);
  // The toolkit takes the first button as default unless told otherwise: Yes/No with No as the
  // default answer gets wxNO_DEFAULT, OK/Cancel with Cancel gets wxCANCEL_DEFAULT.
  if (def == buttons.back() && buttons.size() > 1)
    style |= (buttons.size() == 2 && buttons[0] == platform::kIdYes) ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
  wxMessageDialog box(wxTheApp->GetTopWindow(), W(text ? text : ""), W(caption ? caption : ""), style);
  if (buttons.size() == 2 && buttons[0] == platform::kIdRetry) box.SetOKCancelLabels("&Retry", "Cancel");
  if (buttons.size() == 3 && buttons[0] == platform::kIdAbort) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  const int r = box.ShowModal();
  // Map the dialog's answer back to the button of the set at the same place.
  int index = 0;
  // OK and Yes stay at index 0. Cancel means the last button: 2 in Yes/No/Cancel, 1 in OK/Cancel,
  // and 0 in a box with OK alone, where closing it still gives OK.
  if (r == wxID_NO) index = 1;
  if (r == wxID_CANCEL) index = static_cast<int>(buttons.size()) - 1;
  return buttons[static_cast<std::size_t>(std::min<int>(index, static_cast<int>(buttons.size()) - 1))];
}

class WxChoosers final : public ui::ChooserHandler {
 public:
  bool File(const ui::FileRequest& r, ui::FileAnswer* a) override {
    if (S().headlessPrompts) return false;
    long style = r.save ? wxFD_SAVE : wxFD_OPEN;
    if (r.save && r.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    if (!r.save && r.multiSelect) style |= wxFD_MULTIPLE;
    if (!r.save && r.mustExist) style |= wxFD_FILE_MUST_EXIST;
    wxFileDialog d(wxTheApp->GetTopWindow(), W(r.title.empty() ? (r.save ? "Save As" : "Open") : r.title),
                   W(r.initialDir), W(r.fileName), W(r.filter.empty() ? "All files (*.*)|*.*" : r.filter), style);
    // The request counts filters from 1, wx from 0: 3 becomes 2, and 0 also picks the first. The
    // answer adds the 1 back.
    d.SetFilterIndex(std::max(0, r.filterIndex - 1));
    if (d.ShowModal() != wxID_OK) return false;
    wxArrayString paths;
    // With multiple selection wx gives the files through GetPaths only.
    if (style & wxFD_MULTIPLE) d.GetPaths(paths);
    else paths.Add(d.GetPath());
    a->paths.clear();
    for (const wxString& p : paths) a->paths.push_back(U(p));
    a->filterIndex = d.GetFilterIndex() + 1;
    a->ok = true;
    return true;
  }
  bool Font(ui::FontChoice* f) override {
    if (S().headlessPrompts) return false;
    wxFontData data;
    // Sizes go to the dialog in whole points: 95 tenths become 9, and anything under 10 becomes 1.
    wxFont font(
        wxFontInfo(std::max(1, f->pointTenths / 10)).FaceName(W(f->face)).Bold(f->weight >= 700).Italic(f->italic));
    data.SetInitialFont(font);
    data.SetColour(ToWx(f->colour));
    wxFontDialog d(wxTheApp->GetTopWindow(), data);
    if (d.ShowModal() != wxID_OK) return false;
    const wxFont chosen = d.GetFontData().GetChosenFont();
    f->face = U(chosen.GetFaceName());
    f->pointTenths = chosen.GetPointSize() * 10;
    // Points to pixels at 96 to the inch, negative as Windows fonts mark a character height: 10
    // points give -(960 + 36) / 72 = -13.
    f->height = -(chosen.GetPointSize() * 96 + 36) / 72;
    // Only two weights come back, so a semibold choice is returned as 400.
    f->weight = chosen.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    f->italic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
    f->underline = chosen.GetUnderlined();
    f->strikeOut = chosen.GetStrikethrough();
    f->colour = FromWx(d.GetFontData().GetColour());
    return true;
  }
  bool Colour(COLORREF* c, bool fullOpen) override {
    if (S().headlessPrompts) return false;
    wxColourData data;
    data.SetChooseFull(fullOpen);
    data.SetColour(ToWx(*c));
    wxColourDialog d(wxTheApp->GetTopWindow(), &data);
    if (d.ShowModal() != wxID_OK) return false;
    *c = FromWx(d.GetColourData().GetColour());
    return true;
  }
};
WxChoosers& Choosers() {
  static WxChoosers c;
  return c;
}
}  // namespace

namespace {
// The application's cursor: the wait cursor over every window while an
// operation runs (set and reset within one command, so shown at once).
void ShowApplicationCursor(int id) {
  // Busy cursors nest in wx. The test keeps this function from adding a second level, and the loop
  // below ends all levels, so one call with any other id is enough.
  if (id == ui::kCursorWait) {
    if (!wxIsBusy()) wxBeginBusyCursor();
  } else {
    while (wxIsBusy()) wxEndBusyCursor();
  }
}
}  // namespace

// Can be called again: the setters just replace what was there, while the activation binding, the
// timer and the filter are guarded, since a second one would act twice. Stop resets those guards
// for a later Start.
void InstallHandlers() {
  wxInitAllImageHandlers();
  // A failed wx check is reported, never shown as a dialog that would wait for a person.
  wxSetAssertHandler(
      [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "wxWidgets assertion failed: %s(%d) %s: %s %s\n", U(file).c_str(), line, U(func).c_str(),
                     U(cond).c_str(), U(msg).c_str());
      });
  ui::SetHost(&Host());
  ui::SetChooserHandler(&Choosers());
  platform::SetMessageHandler(ShowBox);
  clipboard::SetChangeListener(MirrorClipboardToDesktop);
  if (wxTheApp && !S().activationBound) {
    // Back in the program: an image another program copied can be pasted.
    wxTheApp->Bind(wxEVT_ACTIVATE_APP, [](wxActivateEvent& e) {
      e.Skip();
      if (e.GetActive()) TakeNewDesktopBitmap();
    });
    S().activationBound = true;
  }
  // Prompts made headless before Start stay so.
  if (!S().headlessPrompts) ui::SetPopupMenuHandler(ShowPopupMenu);
  ui::SetCursorListener(ShowApplicationCursor);
  if (!S().pump) {
    S().pump = std::make_unique<PumpTimer>();
    S().pump->Start(10);
  }
  if (!S().activation) {
    S().activation = new ActivationFilter;  // never destroyed: wx keeps it linked in its list
    wxEvtHandler::AddFilter(S().activation);
  }
}

// The boxes and choosers look at the flag on each call, but the menu handler has to be swapped
// here.
void SetPromptsHeadless(bool on) {
  S().headlessPrompts = on;
  ui::SetPopupMenuHandler(on ? ui::PopupMenuHandler() : ui::PopupMenuHandler(ShowPopupMenu));
}

bool Start(int argc, char** argv) {
  Session& s = S();
  if (s.started) return true;
  // Static, since wx keeps the argument pointers beyond this call.
  static char name[] = "lumarix";
  static char* defaultArgv[] = {name, nullptr};
  if (argc == 0 || !argv) {
    argc = 1;
    argv = defaultArgv;
  }
  // An application object that exists already is used as it is.
  if (!wxTheApp) {
    wxApp::SetInstance(new wxApp());
    s.ownsApp = true;
  }
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  // CallOnInit runs no main loop, so one is made here and kept active until Stop; Pump does
  // nothing without an active loop.
  s.loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
  s.activator = std::make_unique<wxEventLoopActivator>(s.loop.get());
  s.started = true;
  InstallHandlers();
  return true;
}

bool Started() { return S().started; }

void Stop() {
  Session& s = S();
  if (!s.started) return;
  // The timer goes first, so that no timer or message runs in a session half taken down.
  s.pump.reset();
  if (s.activation) {
    // Unlinked before it is deleted, as wx would otherwise still call it.
    wxEvtHandler::RemoveFilter(s.activation);
    delete s.activation;
    s.activation = nullptr;
  }
  s.activeForm = nullptr;
  ui::SetHost(nullptr);
  ui::SetChooserHandler(nullptr);
  platform::SetMessageHandler({});
  clipboard::SetChangeListener({});
  ui::SetPopupMenuHandler({});
  ui::SetCursorListener({});
  while (wxIsBusy()) wxEndBusyCursor();
  s.activationBound = false;
  // Destroy only queues these windows for deletion; the idle processing in Pump deletes them, so
  // the loop must still exist.
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  Pump(0);
  // The activator refers to the loop and puts back the one active before it, so it goes first.
  s.activator.reset();
  s.loop.reset();
  wxEntryCleanup();
  s.started = false;
}

// Makes at least one full round, even for 0 ms: waiting events, pending calls, then idle work.
// After that it goes on until the time is up.
void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return;
  for (;;) {
    while (loop->Pending()) loop->Dispatch();
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    if (std::chrono::steady_clock::now() >= end) break;
    // Waits up to 5 ms for an event rather than spinning.
    loop->DispatchTimeout(5);
  }
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. False means the time ran out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(5);
  }
  return true;
}

void HoldParentlessDialogs(bool on) { S().holdParentless = on; }

// A desktop without a window manager stacks windows only as they are raised.
void RaiseToolWindows() {
  // Modal dialogs and hidden tools stay where they are.
  for (auto& [f, d] : S().dialogs)
    if (!f->IsModal() && d->IsShown()) d->Raise();
}

void AdoptHeldDialogs(wxWindow* owner) {
  Session& s = S();
  // Takes the whole list at once, so the session's own is already empty while the dialogs are
  // built.
  const std::vector<ui::Form*> held = std::exchange(s.held, {});
  for (ui::Form* form : held) {
    if (s.dialogs.count(form)) continue;
    auto* d = new FormDialog(owner, *form);
    s.dialogs[form] = d;
    // A form shown while it was held appears now; the others get a hidden window that Shown can
    // bring up later.
    if (form->IsShown()) d->Show();
  }
}

// Null for a form with no window at present, a held one included.
FormDialog* DialogOf(ui::Form& form) {
  auto it = S().dialogs.find(&form);
  return it == S().dialogs.end() ? nullptr : it->second;
}

ui::Form* RunningModal() { return S().modal.empty() ? nullptr : S().modal.back(); }

// Queued work waits for the next modal form to end, even if none is running now.
void AfterModalLoop(std::function<void()> work) { S().afterModal.push_back(std::move(work)); }

// ---- dialogs ----

FormDialog::FormDialog(wxWindow* parent, ui::Form& form)
    : wxDialog(parent, wxID_ANY, W(form.Caption()), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      form_(form) {
  panel_ = new FormPanel(this, form);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  Bind(wxEVT_CHAR_HOOK, &FormDialog::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &FormDialog::OnClose, this);
  // Grown for a larger page or a longer text: still on the screen.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] { KeepOnScreen(this); });  // once the toolkit is done resizing
  });
  const wxRect r = GetRect();
  form.SetWindowRect(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
  CentreOnParent();
}

// Looks for the dialog itself rather than its form, as the entry may be gone already or, when wx
// closes the window, still be there.
FormDialog::~FormDialog() {
  for (auto it = S().dialogs.begin(); it != S().dialogs.end();)
    it = it->second == this ? S().dialogs.erase(it) : std::next(it);
}

namespace {
// The drop-down list of w, or of a control inside it, that is open.
wxComboCtrl* OpenList(wxWindow* w) {
  // Looks at w first, then depth first through its children.
  if (auto* c = dynamic_cast<wxComboCtrl*>(w); c && c->IsPopupShown()) return c;
  for (wxWindow* child : w->GetChildren())
    if (wxComboCtrl* open = OpenList(child)) return open;
  return nullptr;
}
}  // namespace

// The dialog gets this event before the focused control does; a key handled here without Skip
// never reaches that control.
void FormDialog::OnCharHook(wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  if (key == WXK_ESCAPE) {
    // An open list closes first, as a native one would; the dialog keeps on.
    if (wxComboCtrl* open = OpenList(this)) {
      open->Dismiss();
      return;
    }
    form_.UserPressEscape();
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // A multi-line edit keeps its Enter.
    wxWindow* focus = FindFocus();
    if (auto* t = dynamic_cast<wxTextCtrl*>(focus); t && t->IsMultiLine()) {
      e.Skip();
      return;
    }
    form_.UserPressEnter();
    return;
  }
  e.Skip();
}

// The form decides: if it has not ended after UserClose, the close is refused wherever the event
// allows that.
void FormDialog::OnClose(wxCloseEvent& e) {
  form_.UserClose();
  if (e.CanVeto() && !form_.Ended()) e.Veto();
}

// ---- keys ----

int VirtualKeyOf(int k) {
  // Number pad keys share the codes of their main counterparts, so a view cannot tell the two
  // apart.
  switch (k) {
    case WXK_BACK: return ui::kVkBack;
    case WXK_TAB: return ui::kVkTab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return ui::kVkReturn;
    case WXK_ESCAPE: return ui::kVkEscape;
    case WXK_SHIFT: return ui::kVkShift;
    case WXK_CONTROL: return ui::kVkControl;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return ui::kVkPrior;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return ui::kVkNext;
    case WXK_END:
    case WXK_NUMPAD_END: return ui::kVkEnd;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return ui::kVkHome;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return ui::kVkLeft;
    case WXK_UP:
    case WXK_NUMPAD_UP: return ui::kVkUp;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return ui::kVkRight;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return ui::kVkDown;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT: return ui::kVkInsert;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: return ui::kVkDelete;
    default: break;
  }
  // Function keys run in step on both sides: F5 is kVkF1 + 4.
  if (k >= WXK_F1 && k <= WXK_F24) return ui::kVkF1 + (k - WXK_F1);
  // A letter has one key code whatever its case: 'a' (97) becomes 65.
  if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == ' ') return k;
  // Any other key, punctuation for one, has no code here and gives 0.
  return 0;
}

unsigned ModsOf(const wxKeyboardState& k) {
  return (k.ShiftDown() ? ui::kModShift : 0u) | (k.ControlDown() ? ui::kModCtrl : 0u) |
         (k.AltDown() ? ui::kModAlt : 0u);
}

}  // namespace lumarix::uiwx
