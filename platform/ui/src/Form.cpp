/*
 * Holds the runtime of a dialog form and the host that shows it. A form builds its controls from a
 * template, routes their notices through Dispatch to handlers, and reports state changes by
 * raising a version counter and telling an observer. Create, DoModal, EndDialog and Destroy move
 * it through its life and hand window work to the current host. With no host set, a headless one
 * answers modal runs from a queue of scripts and logs each result.
 */
#include <deque>
#include <stdexcept>

#include "UiForm.h"

namespace lumarix::ui {

// The caption is read from template_, not t, because t has already been moved from; this relies on
// template_ being declared before caption_.
Form::Form(DialogTemplate t) : template_(std::move(t)), caption_(template_.caption) {
  for (const ControlTemplate& c : template_.controls) {
    controls_.push_back(std::make_unique<Control>(this, c));
    // If two template entries share an id, both controls are kept but lookups reach the later one.
    byId_[c.id] = controls_.back().get();
    // The first default-style button wins; later ones leave default_ alone.
    if (c.kind == Kind::Button && (c.style & kStyleDefault) && !default_) default_ = c.id;
  }
}

Form::~Form() {
  if (created_) GetHost().Destroyed(*this);
  if (observer_) observer_->FormDestroyed(*this);
}

Control& Form::Ctrl(CtrlId id) {
  Control* c = Find(id);
  if (!c) throw std::out_of_range("no control " + std::to_string(id) + " in form " + std::to_string(template_.id));
  return *c;
}

Control* Form::Find(CtrlId id) {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

const Control* Form::Find(CtrlId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Adding an id that already exists puts the new control in the old one's slot, keeping its
// position, and destroys the old one, so pointers to it go stale. Handlers are keyed by id and go
// on working for the replacement.
Control& Form::Add(const ControlTemplate& t) {
  auto c = std::make_unique<Control>(this, t);
  Control* raw = c.get();
  if (Control* old = Find(t.id)) {
    for (auto& slot : controls_)
      if (slot.get() == old) slot = std::move(c);
  } else {
    controls_.push_back(std::move(c));
  }
  byId_[t.id] = raw;
  ControlChanged(t.id, kAspectAdded);
  return *raw;
}

void Form::On(CtrlId id, Notice n, Handler h) { handlers_[{id, n}].push_back(std::move(h)); }
void Form::OnAny(Handler h) { any_.push_back(std::move(h)); }
void Form::OnInit(std::function<void(Form&)> fn) { init_.push_back(std::move(fn)); }

// Order matters: the form's own OnNotice, then handlers for this id and notice, then the catch-all
// handlers, then the built-in OK and Cancel actions.
void Form::Dispatch(Event& e) {
  OnNotice(e);
  if (auto it = handlers_.find({e.id, e.notice}); it != handlers_.end()) {
    const auto copy = it->second;  // a handler may add handlers
    for (const Handler& h : copy) {
      // Set before the call, so what the handler leaves in the flag decides whether OnOK or
      // OnCancel still runs below. Catch-all handlers do not set it.
      e.handled = true;
      h(e);
    }
  }
  for (const Handler& h : std::vector<Handler>(any_)) h(e);
  if (e.notice == Notice::Clicked && !e.handled) {
    if (e.id == kIdOk) OnOK();
    else if (e.id == kIdCancel) OnCancel();
  }
}

void Form::ControlChanged(CtrlId id, unsigned aspects) {
  ++version_;
  if (observer_) observer_->ControlChanged(*this, id, aspects);
}

void Form::FormChanged(unsigned aspects) {
  ++version_;
  if (observer_) observer_->FormChanged(*this, aspects);
}

void Form::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  FormChanged(kAspectCaption);
}

void Form::SetWindowRect(const RECT& r) {
  rect_ = r;
  FormChanged(kAspectGeometry);
}

void Form::SetFocus(CtrlId id) {
  if (id != focus_) MoveFocus(id, Origin::Program);
}

void Form::MoveFocusForUser(CtrlId id) {
  if (id != focus_) MoveFocus(id, Origin::User);
}

// focus_ is changed and announced before either notice fires, so a KillFocus handler already sees
// the new id. Id 0 means no control, and its notice is skipped.
void Form::MoveFocus(CtrlId id, Origin o) {
  const CtrlId old = focus_;
  focus_ = id;
  FormChanged(kAspectFocus);
  if (Control* c = old ? Find(old) : nullptr) c->Fire(Notice::KillFocus, o);
  if (Control* c = id ? Find(id) : nullptr) c->Fire(Notice::SetFocus, o);
}

void Form::SetDefaultId(CtrlId id) {
  default_ = id;
  FormChanged(kAspectDefault);
}

bool Form::Create(Form* parent) {
  if (created_) return true;
  parent_ = parent;
  created_ = true;
  ended_ = false;
  result_ = 0;
  focus_ = 0;  // a new window: nothing has the focus yet
  // Runs before the registered init functions, and the host hears of the form after both, so it
  // meets a filled-in form.
  OnInitDialog();
  for (auto& fn : std::vector<std::function<void(Form&)>>(init_)) fn(*this);
  GetHost().Created(*this);
  return true;
}

int Form::DoModal(Form* parent) {
  modal_ = true;
  if (created_) {
    // A form can be run again: it is made afresh.
    GetHost().Destroyed(*this);
    created_ = false;
  }
  Create(parent);
  shown_ = true;
  FormChanged(kAspectShown);
  // EndDialog called during initialisation leaves ended_ set, and the host's modal run is skipped
  // altogether.
  const int result = ended_ ? result_ : GetHost().RunModal(*this);
  // The host's return value counts only if nobody called EndDialog; otherwise the result given
  // there stands.
  if (!ended_) {
    ended_ = true;
    result_ = result;
  }
  shown_ = false;
  modal_ = false;
  created_ = false;
  GetHost().Destroyed(*this);
  return result_;
}

// Ends the dialog without destroying it. A modal form stays marked as shown until DoModal unwinds;
// a modeless one is hidden here but stays created until Destroy.
void Form::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (!modal_) shown_ = false;
  FormChanged(kAspectEnded | kAspectShown);
}

void Form::Destroy() {
  if (!created_) return;
  created_ = false;
  shown_ = false;
  GetHost().Destroyed(*this);
}

void Form::UserActivate(bool active, bool byMouse) {
  OnActivate(active, byMouse);
  if (onActivate) onActivate(active, byMouse);
}

void Form::ShowWindow(bool show) {
  shown_ = show;
  FormChanged(kAspectShown);
  if (created_) GetHost().Shown(*this, show);
}

// A focused button takes Enter ahead of the default button. False means that neither was there to
// click, or that the click itself returned false.
bool Form::UserPressEnter() {
  if (Control* f = Find(focus_); f && f->GetKind() == Kind::Button) return f->UserClick();
  if (Control* d = Find(default_); d && d->IsEnabled() && d->IsVisible()) return d->UserClick();
  return false;
}

bool Form::UserPressEscape() {
  if (Control* c = Find(kIdCancel); c && c->IsEnabled()) return c->UserClick();
  // Reached when the Cancel control is absent or disabled, so Escape and closing the window still
  // get to OnCancel.
  OnCancel();
  return true;
}

bool Form::UserClose() { return UserPressEscape(); }

// ---- hosts ----

namespace {
struct ModalScript {
  int templateId;
  std::function<void(Form&)> script;
};
struct HostState {
  Host* host = nullptr;
  std::deque<ModalScript> scripts;
  std::vector<ModalLogEntry> log;
  std::function<void(unsigned)> beepHook;
  int beeps = 0;
};
HostState& H() {
  static HostState s;
  return s;
}

class HeadlessHost final : public Host {
 public:
  int RunModal(Form& form) override {
    HostState& s = H();
    bool scripted = false;
    for (auto it = s.scripts.begin(); it != s.scripts.end(); ++it) {
      // Template id 0 in a script matches any form. The earliest match in the queue is used, and
      // scripts for other forms stay queued.
      if (it->templateId == 0 || it->templateId == form.TemplateId()) {
        // The script is taken out of the queue before it runs, so it can open another modal form
        // or queue more scripts without being picked again. The iterator is dead after the erase,
        // hence the break.
        auto fn = std::move(it->script);
        s.scripts.erase(it);
        scripted = true;
        fn(form);
        break;
      }
    }
    // A modal run must end with a result, so a form left open by its script, or without one,
    // counts as cancelled.
    if (!form.Ended()) form.EndDialog(kIdCancel);
    s.log.push_back({form.TemplateId(), form.Caption(), form.Result(), scripted});
    return form.Result();
  }
};
}  // namespace

void SetHost(Host* host) { H().host = host; }

// The host pointer is not owned; setting it to null brings the headless host back.
Host& GetHost() {
  static HeadlessHost headless;
  return H().host ? *H().host : headless;
}

void QueueModalScript(int templateId, std::function<void(Form&)> script) {
  H().scripts.push_back({templateId, std::move(script)});
}
void ClearModalScripts() { H().scripts.clear(); }
const std::vector<ModalLogEntry>& ModalLog() { return H().log; }
void ClearModalLog() { H().log.clear(); }

void MessageBeep(unsigned type) {
  ++H().beeps;
  if (H().beepHook) H().beepHook(type);
}
void SetBeepHook(std::function<void(unsigned)> hook) { H().beepHook = std::move(hook); }
int BeepCount() { return H().beeps; }
void ResetBeepCount() { H().beeps = 0; }

}  // namespace lumarix::ui
