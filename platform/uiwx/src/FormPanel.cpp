#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/spinbutt.h>

#include <algorithm>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {
std::vector<FormPanel*>& Panels() {
  static std::vector<FormPanel*> panels;
  return panels;
}
}  // namespace

std::vector<FormPanel*> LivePanels() { return Panels(); }

FormPanel* FindPanel(int templateId) {
  for (auto it = Panels().rbegin(); it != Panels().rend(); ++it)
    if ((*it)->Model().TemplateId() == templateId) return *it;
  return nullptr;
}

FormPanel::FormPanel(wxWindow* parent, ui::Form& form, Layout layout, std::map<ui::CtrlId, int> widths)
    : wxPanel(parent, wxID_ANY), form_(form), layout_(layout), widths_(std::move(widths)) {
  if (layout_ == Layout::Auto)
    layout_ = form.Template().rect.cx == 0 && form.Template().rect.cy == 0 ? Layout::Fill : Layout::Template;
  previous_ = form_.Observer();
  form_.SetObserver(this);
  form_.hostData = this;
  Panels().push_back(this);
  // Start at the parent's size (a size given at creation would also become the least size).
  SetSize(parent->GetClientSize());
  Build();
}

FormPanel::~FormPanel() {
  std::erase(Panels(), this);
  if (gone_) return;
  for (auto& [id, s] : slots_)
    if (s->rich && s->richToken) s->rich->RemoveListener(s->richToken);
  if (form_.Observer() == this) form_.SetObserver(previous_);
  if (form_.hostData == this) form_.hostData = nullptr;
}

void FormPanel::FormDestroyed(ui::Form& form) {
  if (previous_) previous_->FormDestroyed(form);
  for (auto& [id, s] : slots_)
    if (s->rich && s->richToken) s->rich->RemoveListener(s->richToken);
  gone_ = true;
  std::erase(Panels(), this);
  // The widgets stay until the window goes, but no longer reach the model.
  Disable();
}

wxWindow* FormPanel::Widget(ui::CtrlId id) const {
  auto it = slots_.find(id);
  return it == slots_.end() ? nullptr : it->second->w;
}

wxWindow* FormPanel::Widget(const ui::Control& c) const {
  auto [from, to] = slots_.equal_range(c.Id());
  for (auto it = from; it != to; ++it)
    if (it->second->c == &c) return it->second->w;
  return nullptr;
}

FormPanel* FormPanel::PagePanel(ui::CtrlId tab, int page) const {
  auto it = slots_.find(tab);
  if (it == slots_.end() || page < 0 || page >= static_cast<int>(it->second->pagePanels.size())) return nullptr;
  return it->second->pagePanels[static_cast<std::size_t>(page)];
}

void FormPanel::Build() {
  const auto& controls = form_.Controls();
  building_ = true;
  if (layout_ == Layout::Template) {
    // Group boxes first, so the controls they frame lie above them.
    const wxSize base = DialogBaseUnits(this);
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& c : controls) {
        if ((c->GetKind() == ui::Kind::Group) != (pass == 0)) continue;
        const RECT r = ui::DialogToPixels(c->Rect(), base.x, base.y);
        AddSlot(*c, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      }
    }
  } else {
    auto* sizer = new wxBoxSizer(layout_ == Layout::Row ? wxHORIZONTAL : wxVERTICAL);
    for (const auto& c : controls) {
      // Filled controls start at the panel's size (scrolled widgets must never get less room than their bars).
      wxSize size = layout_ == Layout::Fill ? wxSize(std::max(GetClientSize().x, 100), std::max(GetClientSize().y, 60))
                                            : wxDefaultSize;
      if (layout_ == Layout::Row) {
        auto it = widths_.find(c->Id());
        size.x = it == widths_.end() ? 80 : it->second;
      }
      Slot& s = AddSlot(*c, wxRect(wxDefaultPosition, size));
      // Scrolled widgets must never be given less room than their scroll bars take.
      if (layout_ == Layout::Fill && s.kind->Scrolls()) s.w->SetMinSize(wxSize(48, 48));
      if (layout_ == Layout::Row) sizer->Add(s.w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
      else sizer->Add(s.w, 1, wxEXPAND);
    }
    SetSizer(sizer);
    if (layout_ == Layout::Row) {
      SetMinSize(sizer->GetMinSize());
      Fit();
    }
  }
  for (auto& [id, s] : slots_) {
    BindNative(*s);
    Push(*s, kAllAspects);
  }
  building_ = false;
  Arrange();
  // A control's own font takes effect in the toolkit at its next turn: the
  // form is measured again then.
  if (std::any_of(slots_.begin(), slots_.end(),
                  [](const auto& e) { return !(e.second->c->Font() == ui::ControlFont{}); }))
    ArrangeLater();
  if (ui::Control* d = form_.Find(form_.DefaultId()))
    if (auto* b = dynamic_cast<wxButton*>(Widget(d->Id()))) b->SetDefault();
}

FormPanel::Slot& FormPanel::AddSlot(ui::Control& c, const wxRect& r) {
  auto slot = std::make_unique<Slot>();
  slot->c = &c;
  slot->kind = &ControlKind::Of(c.GetKind());
  Slot& s = *slot;
  slots_.emplace(c.Id(), std::move(slot));
  s.w = s.kind->Make(*this, c, r);
  return s;
}

// ---- layout ----

void KeepOnScreen(wxWindow* window) {
  const int display = wxDisplay::GetFromWindow(window);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wxRect r = window->GetRect();
  if (screen.Contains(r)) return;
  r.x = std::max(screen.x, std::min(r.x, screen.GetRight() + 1 - r.width));
  r.y = std::max(screen.y, std::min(r.y, screen.GetBottom() + 1 - r.height));
  if (r.GetPosition() != window->GetPosition()) window->Move(r.GetPosition());
}

wxSize DialogBaseUnits(wxWindow* window) {
  int cx = 0, cy = 0;
  window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &cx, &cy);
  return wxSize(std::max(1, (cx / 26 + 1) / 2), std::max(1, cy));
}

wxSize LeastSize(const ui::Control& c, wxWindow* w, wxSize given) {
  return ControlKind::Of(c.GetKind()).Least(c, w, given);
}

namespace {
// One axis of a template layout: a span [from, to) in template pixels that
// must be at least `need` pixels long.
struct GrowSpan {
  int from = 0, to = 0, need = 0;
};
// The grown position of every template position of the spans: the order of
// the positions is kept, every gap between two of them keeps at least its
// template length, and every span gets at least its need. Controls that lie
// side by side, or one inside the other, in the template still do.
std::map<int, int> GrowAxis(std::vector<GrowSpan> spans, int formEnd) {
  std::vector<int> points{0, formEnd};
  for (GrowSpan& g : spans) {
    g.to = std::max(g.to, g.from + 1);
    points.push_back(g.from);
    points.push_back(g.to);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::sort(spans.begin(), spans.end(), [](const GrowSpan& a, const GrowSpan& b) { return a.to < b.to; });
  std::map<int, int> at;
  std::size_t next = 0;
  int previous = points.front(), grown = points.front();
  for (int p : points) {
    grown += p - previous;
    previous = p;
    while (next < spans.size() && spans[next].to == p) {
      grown = std::max(grown, at.at(spans[next].from) + spans[next].need);
      ++next;
    }
    at[p] = grown;
  }
  return at;
}
}  // namespace

// Every widget is placed at its template rectangle in the dialog units of
// the panel's font. Where a widget needs more room than its rectangle (the
// toolkit's buttons and fields are taller, a text wider), it grows, and every
// control to its right or below moves by as much: the form grows, and the
// template's order, rows, columns and group boxes stay as they were. A spin
// button steps its buddy from beside it, never on it; a combo box's
// rectangle counts its dropped-down list, the box itself keeps its height.
void FormPanel::Arrange() {
  if (layout_ != Layout::Template || building_ || gone_) return;
  const wxSize base = DialogBaseUnits(this);
  const RECT form = ui::DialogToPixels(form_.Template().rect, base.x, base.y);
  struct Placed {
    Slot* s;
    wxRect span;  // template pixels
    wxSize need;
  };
  std::vector<Placed> placed;
  std::vector<GrowSpan> xs, ys;
  const int comboHeight = 14 * base.y / 8;
  for (auto& [id, slot] : slots_) {
    Slot& s = *slot;
    const ui::Control& c = *s.c;
    const RECT r = ui::DialogToPixels(c.Rect(), base.x, base.y);
    wxRect span(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (span.width <= 0 && span.height <= 0) continue;  // no place of its own (filled in at run time)
    if (c.GetKind() == ui::Kind::Combo) span.height = std::min(span.height, comboHeight);
    if (c.GetKind() == ui::Kind::Spin && c.Buddy()) {
      if (const ui::Control* buddy = form_.Find(c.Buddy())) {
        const RECT b = ui::DialogToPixels(buddy->Rect(), base.x, base.y);
        const bool sameRow = r.top < b.bottom && b.top < r.bottom;
        if (sameRow && r.left < b.right && r.left >= b.left) {
          span.width = std::max(1, static_cast<int>(r.right - b.right));
          span.x = b.right;
        }
      }
    }
    if (c.GetKind() == ui::Kind::Static) s.w->InvalidateBestSize();  // it keeps the size of its first text
    const wxSize need = LeastSize(c, s.w, span.GetSize());
    placed.push_back({&s, span, need});
    xs.push_back({span.x, span.x + span.width, need.x});
    ys.push_back({span.y, span.y + span.height, need.y});
  }
  const std::map<int, int> gx = GrowAxis(xs, form.right), gy = GrowAxis(ys, form.bottom);
  wxSize least(gx.at(form.right), gy.at(form.bottom));
  for (const Placed& p : placed) {
    const int x = gx.at(p.span.x), y = gy.at(p.span.y);
    wxSize size(gx.at(p.span.x + std::max(1, p.span.width)) - x, gy.at(p.span.y + std::max(1, p.span.height)) - y);
    if (p.s->c->GetKind() == ui::Kind::Combo) size.y = p.need.y;
    // A spin button keeps its own size: wider, the toolkit's widget would show
    // its value beside the buddy's.
    if (p.s->c->GetKind() == ui::Kind::Spin) size = p.s->w->GetBestSize();
    const wxRect r(x, y, size.x, size.y);
    if (p.s->w->GetRect() != r) p.s->w->SetSize(r);
    if (p.s->c->GetKind() == ui::Kind::Spin) p.s->w->SetMinSize(size);
    least.x = std::max(least.x, r.GetRight() + 1);
    least.y = std::max(least.y, r.GetBottom() + 1);
  }
  if (least != GetMinSize()) {
    SetMinSize(least);
    MinSizeChanged();
  }
}

// Laid out once the program's writes of this turn are done (a form fills
// many texts at once).
void FormPanel::ArrangeLater() {
  if (arrangePending_) return;
  arrangePending_ = true;
  CallAfter([this] {
    arrangePending_ = false;
    Arrange();
  });
}

void FormPanel::MinSizeChanged() {
  if (building_) return;
  InvalidateBestSize();
  // A page: the form holding the tab control makes room for it.
  for (wxWindow* up = GetParent(); up && !up->IsTopLevel(); up = up->GetParent()) {
    up->InvalidateBestSize();
    if (auto* holder = dynamic_cast<FormPanel*>(up)) {
      if (holder->layout_ == Layout::Template) {
        holder->Arrange();
        return;
      }
    }
  }
  wxWindow* top = wxGetTopLevelParent(this);
  if (auto* dialog = dynamic_cast<FormDialog*>(top); dialog && dialog->GetSizer()) {
    // The dialog fits the form again, and stays on its screen.
    dialog->GetSizer()->SetSizeHints(dialog);
    dialog->Layout();
    KeepOnScreen(dialog);
  } else if (GetParent()) {
    GetParent()->Layout();
  }
}

namespace {
// A control's own font, made from the form's (so applying it twice changes nothing).
wxFont ControlFontOver(wxFont font, const ui::ControlFont& f) {
  if (!f.face.empty()) font.SetFaceName(W(f.face));
  // Heights are character heights in pixels at 96 pixels to the inch.
  const double points = f.pixels > 0 ? f.pixels * 72.0 / 96.0 : font.GetFractionalPointSize() + f.grow * 72.0 / 96.0;
  if (points > 0 && (f.pixels > 0 || f.grow != 0)) font.SetFractionalPointSize(points);
  if (f.weight > 0) font.SetNumericWeight(f.weight);
  return font;
}
}  // namespace

// What all kinds share is written here, the rest by the kind's adapter.
void FormPanel::Push(Slot& s, unsigned aspects) {
  ++muted_;
  ui::Control& c = *s.c;
  wxWindow* w = s.w;
  if (aspects & ui::kAspectEnabled) w->Enable(c.IsEnabled());
  if (aspects & ui::kAspectVisible) w->Show(c.IsVisible());
  if ((aspects & ui::kAspectToolTip) && w->GetToolTipText() != W(c.ToolTip())) {
    if (c.ToolTip().empty()) w->UnsetToolTip();
    else w->SetToolTip(W(c.ToolTip()));
  }
  if ((aspects & ui::kAspectColour) && s.kind->TakesColours()) {
    w->SetForegroundColour(ToWx(c.TextColour()));
    if (c.HasBackColour()) w->SetBackgroundColour(ToWx(c.BackColour()));
    w->Refresh();
  }
  if ((aspects & ui::kAspectFont) && !(c.Font() == ui::ControlFont{})) w->SetFont(ControlFontOver(GetFont(), c.Font()));
  s.kind->Push(*this, s, aspects);
  --muted_;
}

void FormPanel::FromNative(ui::CtrlId id, const std::function<void(ui::Control&)>& edit) {
  if (gone_) return;
  ui::Control* c = form_.Find(id);
  if (!c) return;
  const ui::CtrlId outer = nativeId_;
  nativeId_ = id;
  edit(*c);
  nativeId_ = outer;
  // The model may have answered the edit (a clamp, a refusal): show what it holds.
  auto it = slots_.find(id);
  if (it != slots_.end()) it->second->kind->Answer(*this, *it->second);
}

void FormPanel::BindNative(Slot& s) {
  const ui::CtrlId id = s.c->Id();
  // Focus: the model moves its focus, sending its own notices.
  s.w->Bind(wxEVT_SET_FOCUS, [this, id](wxFocusEvent& e) {
    e.Skip();
    if (!muted_ && !gone_ && form_.Focus() != id) FromNative(id, [](ui::Control& c) { c.UserFocus(); });
  });
  s.kind->Bind(*this, s);
}

void FormPanel::SyncAll() {
  for (auto& [id, s] : slots_) s->kind->Sync(*this, *s);
}

void FormPanel::ControlChanged(ui::Form& form, ui::CtrlId id, unsigned aspects) {
  if (previous_) previous_->ControlChanged(form, id, aspects);
  if (aspects & ui::kAspectImages) {
    // A widget that cannot show the new pictures is made again.
    const ui::Control* c = form.Find(id);
    wxWindow* w = Widget(id);
    if (c && w && ControlKind::Of(c->GetKind()).Remake(*c, w, aspects)) aspects |= ui::kAspectAdded;
  }
  if (aspects & ui::kAspectAdded) {
    // A control made at run time (or replaced): its widget is made afresh.
    auto old = slots_.find(id);
    wxRect r;
    if (old != slots_.end()) {
      r = old->second->w->GetRect();
      old->second->w->Destroy();
      slots_.erase(old);
    } else {
      const wxSize base = DialogBaseUnits(this);
      const RECT p = ui::DialogToPixels(form.Ctrl(id).Rect(), base.x, base.y);
      r = wxRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    }
    Slot& s = AddSlot(form.Ctrl(id), r);
    if (GetSizer()) GetSizer()->Add(s.w, layout_ == Layout::Row ? 0 : 1, wxEXPAND);
    BindNative(s);
    Push(s, kAllAspects);
    wxPanel::Layout();
    Arrange();
    return;
  }
  if (id == nativeId_) return;  // written back once the user's edit has run
  auto it = slots_.find(id);
  if (it == slots_.end()) return;
  Push(*it->second, aspects);
  // A longer text, a wider item or a larger font may need more room.
  if (aspects & ui::kAspectFont) {
    ArrangeLater();
  } else if ((aspects & (ui::kAspectText | ui::kAspectItems | ui::kAspectPages | ui::kAspectImages)) &&
             it->second->kind->GrowsWithContent()) {
    ArrangeLater();
  }
}

void FormPanel::FormChanged(ui::Form& form, unsigned aspects) {
  if (previous_) previous_->FormChanged(form, aspects);
  wxWindow* top = wxGetTopLevelParent(this);
  auto* dialog = dynamic_cast<FormDialog*>(top);
  const bool mine = dialog && &dialog->Model() == &form_;
  if ((aspects & ui::kAspectCaption) && mine) dialog->SetTitle(W(form_.Caption()));
  if (aspects & ui::kAspectDefault) {
    if (auto* b = dynamic_cast<wxButton*>(Widget(form_.DefaultId()))) b->SetDefault();
  }
  if ((aspects & ui::kAspectFocus) && !nativeId_ && !muted_) {
    if (wxWindow* w = Widget(form_.Focus())) {
      ++muted_;
      w->SetFocus();
      --muted_;
    }
  }
  if ((aspects & ui::kAspectEnded) && mine && form_.Ended()) {
    if (dialog->IsModal()) dialog->EndModal(form_.Result());
    else dialog->Hide();
  }
}

// ---- what the user does ----

namespace {
void Send(wxWindow* w, wxEventType type, int selection = -1) {
  wxCommandEvent e(type, w->GetId());
  e.SetEventObject(w);
  if (selection >= 0) e.SetInt(selection);
  w->GetEventHandler()->ProcessEvent(e);
}
}  // namespace

bool SimulateText(FormPanel& panel, ui::CtrlId id, const std::string& text) {
  wxWindow* w = panel.Widget(id);
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
    t->SetFocus();
    t->SetValue(W(text));  // sends the text event, as typing does
    return true;
  }
  if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
    combo->SetValue(W(text));
    return true;
  }
  return false;
}

bool SimulateClick(FormPanel& panel, ui::CtrlId id) {
  wxWindow* w = panel.Widget(id);
  if (!w || !w->IsEnabled()) return false;
  if (auto* b = dynamic_cast<wxButton*>(w)) {
    b->SetFocus();
    Send(b, wxEVT_BUTTON);
    return true;
  }
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
    const auto next = c->Is3State()   ? static_cast<wxCheckBoxState>((c->Get3StateValue() + 1) % 3)
                      : c->GetValue() ? wxCHK_UNCHECKED
                                      : wxCHK_CHECKED;
    c->Set3StateValue(next);
    Send(c, wxEVT_CHECKBOX, static_cast<int>(next));
    return true;
  }
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
    r->SetValue(true);
    Send(r, wxEVT_RADIOBUTTON, 1);
    return true;
  }
  if (auto* s = dynamic_cast<wxStaticText*>(w)) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetEventObject(s);
    s->GetEventHandler()->ProcessEvent(e);
    return true;
  }
  return false;
}

bool SimulateTick(FormPanel& panel, ui::CtrlId id, int index) {
  auto* ticks = dynamic_cast<wxCheckListBox*>(panel.Widget(id));
  if (!ticks || !ticks->IsEnabled() || index < 0 || index >= static_cast<int>(ticks->GetCount())) return false;
  ticks->Check(static_cast<unsigned>(index), !ticks->IsChecked(static_cast<unsigned>(index)));
  Send(ticks, wxEVT_CHECKLISTBOX, index);
  return true;
}

bool SimulateSelect(FormPanel& panel, ui::CtrlId id, int index) {
  wxWindow* w = panel.Widget(id);
  if (!w || !w->IsEnabled()) return false;
  if (auto* ch = dynamic_cast<wxChoice*>(w)) {
    ch->SetSelection(index);
    Send(ch, wxEVT_CHOICE, index);
    return true;
  }
  if (auto* list = dynamic_cast<wxOwnerDrawnComboBox*>(w)) {
    list->SetSelection(index);
    Send(list, wxEVT_COMBOBOX, index);
    return true;
  }
  if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
    combo->SetSelection(index);
    Send(combo, wxEVT_COMBOBOX, index);
    return true;
  }
  if (auto* list = dynamic_cast<wxListBox*>(w)) {
    list->SetSelection(index);
    Send(list, wxEVT_LISTBOX, index);
    return true;
  }
  if (auto* grid = dynamic_cast<wxListCtrl*>(w)) {
    grid->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, grid->GetId());
    e.SetEventObject(grid);
    e.m_itemIndex = index;
    grid->GetEventHandler()->ProcessEvent(e);
    return true;
  }
  if (auto* book = dynamic_cast<wxNotebook*>(w)) {
    book->SetSelection(static_cast<std::size_t>(index));  // sends the changing and changed events
    return true;
  }
  return false;
}

bool SimulateSpin(FormPanel& panel, ui::CtrlId id, int delta) {
  auto* sp = dynamic_cast<wxSpinButton*>(panel.Widget(id));
  if (!sp || !sp->IsEnabled()) return false;
  wxSpinEvent e(delta > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, sp->GetId());
  e.SetEventObject(sp);
  e.SetPosition(sp->GetValue() + delta);
  sp->GetEventHandler()->ProcessEvent(e);
  if (wxTheApp) wxTheApp->ProcessPendingEvents();  // the model hears it once the widget is done
  return true;
}

bool SimulatePos(FormPanel& panel, ui::CtrlId id, int pos) {
  wxWindow* w = panel.Widget(id);
  if (auto* sl = dynamic_cast<wxSlider*>(w)) {
    sl->SetValue(pos);
    Send(sl, wxEVT_SLIDER, pos);
    return true;
  }
  if (auto* sb = dynamic_cast<wxScrollBar*>(w)) {
    const ui::Control& c = panel.Model().Ctrl(id);
    sb->SetThumbPosition(pos - std::min(c.RangeMin(), c.RangeMax()));
    wxScrollEvent e(wxEVT_SCROLL_CHANGED, sb->GetId(), sb->GetThumbPosition(),
                    sb->IsVertical() ? wxVERTICAL : wxHORIZONTAL);
    e.SetEventObject(sb);
    sb->GetEventHandler()->ProcessEvent(e);
    return true;
  }
  return false;
}

bool SimulateKey(wxWindow* window, int wxKeyCode) {
  if (!window) return false;
  wxKeyEvent hook(wxEVT_CHAR_HOOK);
  hook.m_keyCode = wxKeyCode;
  hook.m_uniChar = wxKeyCode < WXK_START ? static_cast<wxChar>(wxKeyCode) : 0;
  hook.SetEventObject(window);
  wxWindow* top = wxGetTopLevelParent(window);
  (top ? top : window)->GetEventHandler()->ProcessEvent(hook);
  return true;
}

}  // namespace lumarix::uiwx
