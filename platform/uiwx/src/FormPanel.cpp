#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/spinbutt.h>

#include <algorithm>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
std::vector<FormPanel*>& Panels() {
  static std::vector<FormPanel*> panels;
  return panels;
}
constexpr unsigned kAllAspects = 0xFFFFFFFFu & ~(ui::kAspectAdded);
}  // namespace

std::vector<FormPanel*> LivePanels() { return Panels(); }

FormPanel* FindPanel(int templateId) {
  for (auto it = Panels().rbegin(); it != Panels().rend(); ++it)
    if ((*it)->Model().TemplateId() == templateId) return *it;
  return nullptr;
}

struct FormPanel::Slot {
  ui::Control* c = nullptr;
  wxWindow* w = nullptr;
  std::shared_ptr<ui::RichText> rich;
  int richToken = 0;
  long shownLength = 0;  // rich text: the model length the widget shows
  long firstVisible = 0;
  std::vector<wxPanel*> pageHolders;
  std::vector<FormPanel*> pagePanels;
  RasterPanel* raster = nullptr;
};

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

FormPanel* FormPanel::PagePanel(ui::CtrlId tab, int page) const {
  auto it = slots_.find(tab);
  if (it == slots_.end() || page < 0 || page >= static_cast<int>(it->second->pagePanels.size())) return nullptr;
  return it->second->pagePanels[static_cast<std::size_t>(page)];
}

void FormPanel::Build() {
  const auto& controls = form_.Controls();
  if (layout_ == Layout::Template) {
    // Group boxes first, so the controls they frame lie above them.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& c : controls) {
        if ((c->GetKind() == ui::Kind::Group) != (pass == 0)) continue;
        const ui::DlgRect& d = c->Rect();
        const wxPoint pos = ConvertDialogToPixels(wxPoint(d.x, d.y));
        const wxSize size = ConvertDialogToPixels(wxSize(d.cx, d.cy));
        auto slot = std::make_unique<Slot>();
        slot->c = c.get();
        Slot& s = *slot;
        slots_[c->Id()] = std::move(slot);
        s.w = Make(*c, wxRect(pos, size));
      }
    }
    const ui::DlgRect& r = form_.Template().rect;
    SetMinSize(ConvertDialogToPixels(wxSize(r.cx, r.cy)));
  } else {
    auto* sizer = new wxBoxSizer(layout_ == Layout::Row ? wxHORIZONTAL : wxVERTICAL);
    for (const auto& c : controls) {
      auto slot = std::make_unique<Slot>();
      slot->c = c.get();
      Slot& s = *slot;
      slots_[c->Id()] = std::move(slot);
      // Filled controls start at the panel's size (scrolled widgets must never get less room than their bars).
      wxSize size = layout_ == Layout::Fill ? wxSize(std::max(GetClientSize().x, 100), std::max(GetClientSize().y, 60))
                                            : wxDefaultSize;
      if (layout_ == Layout::Row) {
        auto it = widths_.find(c->Id());
        size.x = it == widths_.end() ? 80 : it->second;
      }
      s.w = Make(*c, wxRect(wxDefaultPosition, size));
      if (layout_ == Layout::Fill) {
        // Scrolled widgets must never be given less room than their scroll bars take.
        const ui::Kind k = c->GetKind();
        if (k == ui::Kind::RichText || k == ui::Kind::Grid || k == ui::Kind::List || k == ui::Kind::Edit)
          s.w->SetMinSize(wxSize(48, 48));
      }
      if (layout_ == Layout::Row)
        sizer->Add(s.w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
      else
        sizer->Add(s.w, 1, wxEXPAND);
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
  if (ui::Control* d = form_.Find(form_.DefaultId()))
    if (auto* b = dynamic_cast<wxButton*>(Widget(d->Id()))) b->SetDefault();
}

wxWindow* FormPanel::Make(ui::Control& c, const wxRect& r) {
  const unsigned st = c.Style();
  const wxPoint pos = r.GetPosition();
  const wxSize size = r.GetSize();
  const wxString text = W(c.Text());
  long align = (st & ui::kStyleRight) ? wxALIGN_RIGHT : (st & ui::kStyleCenter) ? wxALIGN_CENTRE_HORIZONTAL : 0;
  switch (c.GetKind()) {
    case ui::Kind::Static:
      return new wxStaticText(this, wxID_ANY, text, pos, size, align | wxST_NO_AUTORESIZE);
    case ui::Kind::Group:
      return new wxStaticBox(this, wxID_ANY, text, pos, size);
    case ui::Kind::Edit: {
      long s = 0;
      if (st & ui::kStyleMultiLine) s |= wxTE_MULTILINE;
      if (st & ui::kStyleReadOnly) s |= wxTE_READONLY;
      if (st & ui::kStylePassword) s |= wxTE_PASSWORD;
      if (st & ui::kStyleRight) s |= wxTE_RIGHT;
      if (st & ui::kStyleCenter) s |= wxTE_CENTRE;
      return new wxTextCtrl(this, wxID_ANY, text, pos, size, s);
    }
    case ui::Kind::RichText: {
      // Lines run on unless the template asks for a text that wraps at words.
      long s = wxTE_MULTILINE | wxTE_RICH2 | wxTE_NOHIDESEL;
      s |= (st & ui::kStyleMultiLine) ? wxTE_WORDWRAP : wxTE_DONTWRAP;
      if (c.IsReadOnly()) s |= wxTE_READONLY;
      return new wxTextCtrl(this, wxID_ANY, wxString(), pos, size, s);
    }
    case ui::Kind::Check:
      return new wxCheckBox(this, wxID_ANY, text, pos, size,
                            (st & ui::kStyleTriState) ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : 0);
    case ui::Kind::Radio: {
      // A group starts at a marked radio button or at one after a control of another kind.
      const auto& cs = form_.Controls();
      bool first = (st & ui::kStyleGroup) != 0;
      for (std::size_t i = 0; i < cs.size(); ++i)
        if (cs[i].get() == &c) first = first || i == 0 || cs[i - 1]->GetKind() != ui::Kind::Radio;
      return new wxRadioButton(this, wxID_ANY, text, pos, size, first ? wxRB_GROUP : 0);
    }
    case ui::Kind::Button:
      return new wxButton(this, wxID_ANY, text, pos, size);
    case ui::Kind::Combo: {
      // A template's combo height counts its dropped-down list; the box itself keeps its own height.
      const wxSize box(size.x, -1);
      // A drop-down list is drawn by wx, so it says when it is about to open
      // (a native choice does not): the form refills it before it drops down.
      if (st & ui::kStyleDropDownList)
        return new wxOwnerDrawnComboBox(this, wxID_ANY, wxEmptyString, pos, box, 0, nullptr, wxCB_READONLY);
      return new wxComboBox(this, wxID_ANY, text, pos, box, 0, nullptr, 0);
    }
    case ui::Kind::List:
      if (st & ui::kStyleCheckList) return new wxCheckListBox(this, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE);
      return new wxListBox(this, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE);
    case ui::Kind::Spin: {
      auto* sp = new wxSpinButton(this, wxID_ANY, pos, wxDefaultSize,
                                  (st & ui::kStyleVertical) || size.x <= size.y || size.x < 0 ? wxSP_VERTICAL
                                                                                              : wxSP_HORIZONTAL);
      // The toolkit's arrows have a least size; a smaller rectangle would not fit them.
      const wxSize least = sp->GetBestSize();
      sp->SetSize(wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
      sp->SetMinSize(sp->GetSize());
      return sp;
    }
    case ui::Kind::Slider:
      return new wxSlider(this, wxID_ANY, 0, 0, 100, pos, size,
                          (st & ui::kStyleVertical) ? wxSL_VERTICAL : wxSL_HORIZONTAL);
    case ui::Kind::Progress:
      return new wxGauge(this, wxID_ANY, 100, pos, size, (st & ui::kStyleVertical) ? wxGA_VERTICAL : wxGA_HORIZONTAL);
    case ui::Kind::ScrollBar:
      return new wxScrollBar(this, wxID_ANY, pos, size, (st & ui::kStyleVertical) ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    case ui::Kind::Grid:
      return new wxListCtrl(this, wxID_ANY, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL);
    case ui::Kind::Tab:
      return new wxNotebook(this, wxID_ANY, pos, size);
    case ui::Kind::Raster:
      return new wxPanel(this, wxID_ANY, pos, size);
  }
  return new wxPanel(this, wxID_ANY, pos, size);
}

void FormPanel::MakePagePanels(Slot& s) {
  auto* book = static_cast<wxNotebook*>(s.w);
  ui::Control& c = *s.c;
  while (static_cast<int>(s.pageHolders.size()) < c.PageCount()) {
    const int i = static_cast<int>(s.pageHolders.size());
    auto* holder = new wxPanel(book, wxID_ANY);
    holder->SetSizer(new wxBoxSizer(wxVERTICAL));
    s.pageHolders.push_back(holder);
    s.pagePanels.push_back(nullptr);
    book->AddPage(holder, W(c.PageTitle(i)), false);
  }
  for (int i = 0; i < c.PageCount(); ++i) {
    ui::Form* page = c.PageIfMade(i);
    if (page && !s.pagePanels[static_cast<std::size_t>(i)]) {
      wxPanel* holder = s.pageHolders[static_cast<std::size_t>(i)];
      auto* panel = new FormPanel(holder, *page);
      holder->GetSizer()->Add(panel, 1, wxEXPAND);
      holder->Layout();
      s.pagePanels[static_cast<std::size_t>(i)] = panel;
    }
  }
}

void FormPanel::Push(Slot& s, unsigned aspects) {
  ++muted_;
  ui::Control& c = *s.c;
  wxWindow* w = s.w;
  if (aspects & ui::kAspectEnabled) w->Enable(c.IsEnabled());
  if (aspects & ui::kAspectVisible) w->Show(c.IsVisible());
  if ((aspects & ui::kAspectToolTip) && w->GetToolTipText() != W(c.ToolTip())) {
    if (c.ToolTip().empty())
      w->UnsetToolTip();
    else
      w->SetToolTip(W(c.ToolTip()));
  }
  if (aspects & ui::kAspectColour) {
    if (c.GetKind() != ui::Kind::RichText) {
      w->SetForegroundColour(ToWx(c.TextColour()));
      if (c.HasBackColour()) w->SetBackgroundColour(ToWx(c.BackColour()));
      w->Refresh();
    }
  }
  const wxString text = W(c.Text());
  switch (c.GetKind()) {
    case ui::Kind::Static:
    case ui::Kind::Group:
    case ui::Kind::Button:
      if ((aspects & ui::kAspectText) && w->GetLabel() != text) w->SetLabel(text);
      break;
    case ui::Kind::Check:
    case ui::Kind::Radio:
      if ((aspects & ui::kAspectText) && w->GetLabel() != text) w->SetLabel(text);
      if (aspects & ui::kAspectCheck) {
        if (auto* b = dynamic_cast<wxCheckBox*>(w)) {
          const auto state = c.Check() == 2 ? wxCHK_UNDETERMINED : c.Check() ? wxCHK_CHECKED : wxCHK_UNCHECKED;
          if (b->Get3StateValue() != state) b->Set3StateValue(state);
        } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
          if (r->GetValue() != (c.Check() != 0)) r->SetValue(c.Check() != 0);
        }
      }
      break;
    case ui::Kind::Edit: {
      auto* t = static_cast<wxTextCtrl*>(w);
      if ((aspects & ui::kAspectText) && t->GetValue() != text) t->ChangeValue(text);
      if (aspects & ui::kAspectReadOnly) t->SetEditable(!c.IsReadOnly());
      if ((aspects & ui::kAspectText) && !t->IsMultiLine()) t->SetMaxLength(static_cast<unsigned long>(c.LimitText()));
      if (aspects & ui::kAspectSelection) {
        long a = 0, b = 0;
        c.GetEditSel(&a, &b);
        t->SetSelection(a, b);
      }
      break;
    }
    case ui::Kind::Combo:
    case ui::Kind::List: {
      auto* items = dynamic_cast<wxItemContainer*>(w);
      if (aspects & ui::kAspectItems) {
        items->Clear();
        for (const ui::Item& it : c.Items())
          items->Append(W(it.text), reinterpret_cast<void*>(it.data));  // NOLINT: pointer-sized data
      }
      if (aspects & (ui::kAspectItems | ui::kAspectSelection | ui::kAspectText)) {
        auto* sel = dynamic_cast<wxItemContainerImmutable*>(w);
        if (sel->GetSelection() != c.Sel()) sel->SetSelection(c.Sel() < 0 ? wxNOT_FOUND : c.Sel());
        if (auto* combo = dynamic_cast<wxComboBox*>(w); combo && combo->GetValue() != text) combo->ChangeValue(text);
      }
      if (auto* ticks = dynamic_cast<wxCheckListBox*>(w); ticks && (aspects & (ui::kAspectItems | ui::kAspectTicks))) {
        const int n = std::min(static_cast<int>(ticks->GetCount()), c.ItemCount());
        for (int i = 0; i < n; ++i) {
          const bool on = c.ItemData(i) != 0;
          if (ticks->IsChecked(static_cast<unsigned>(i)) != on) ticks->Check(static_cast<unsigned>(i), on);
        }
      }
      break;
    }
    case ui::Kind::Spin: {
      auto* sp = static_cast<wxSpinButton*>(w);
      const int lo = std::min(c.RangeMin(), c.RangeMax()), hi = std::max(c.RangeMin(), c.RangeMax());
      if (aspects & ui::kAspectRange) sp->SetRange(lo, hi);
      if ((aspects & (ui::kAspectPos | ui::kAspectRange)) && sp->GetValue() != c.Pos()) sp->SetValue(c.Pos());
      break;
    }
    case ui::Kind::Slider: {
      auto* sl = static_cast<wxSlider*>(w);
      const int lo = std::min(c.RangeMin(), c.RangeMax());
      const int hi = std::max({c.RangeMin(), c.RangeMax(), lo + 1});
      if (aspects & ui::kAspectRange) {
        sl->SetRange(lo, hi);
        if (c.Page() > 0) sl->SetPageSize(c.Page());
      }
      if ((aspects & (ui::kAspectPos | ui::kAspectRange)) && sl->GetValue() != c.Pos()) sl->SetValue(c.Pos());
      break;
    }
    case ui::Kind::Progress: {
      auto* g = static_cast<wxGauge*>(w);
      const int lo = std::min(c.RangeMin(), c.RangeMax());
      const int range = std::max(1, std::abs(c.RangeMax() - c.RangeMin()));
      if (aspects & ui::kAspectRange) g->SetRange(range);
      if (aspects & (ui::kAspectPos | ui::kAspectRange)) g->SetValue(std::clamp(c.Pos() - lo, 0, range));
      break;
    }
    case ui::Kind::ScrollBar: {
      auto* sb = static_cast<wxScrollBar*>(w);
      if (aspects & (ui::kAspectRange | ui::kAspectPos)) {
        const int lo = std::min(c.RangeMin(), c.RangeMax());
        const int range = std::max(1, std::abs(c.RangeMax() - c.RangeMin()) + std::max(c.Page(), 1));
        const int page = std::max(c.Page(), 1);
        if (sb->GetThumbPosition() != c.Pos() - lo || sb->GetRange() != range) sb->SetScrollbar(c.Pos() - lo, page, range, page);
      }
      break;
    }
    case ui::Kind::Grid: {
      auto* g = static_cast<wxListCtrl*>(w);
      const ui::GridModel& m = c.Grid();
      if (aspects & ui::kAspectGrid) {
        g->DeleteAllItems();
        g->DeleteAllColumns();
        for (std::size_t k = 0; k < m.columns.size(); ++k)
          g->InsertColumn(static_cast<long>(k), W(m.columns[k].title),
                          m.columns[k].right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, m.columns[k].width);
        for (int row = 0; row < m.RowCount(); ++row) {
          const auto& cells = m.cells[static_cast<std::size_t>(row)];
          g->InsertItem(row, cells.empty() ? wxString() : W(cells[0]));
          for (std::size_t k = 1; k < cells.size() && k < m.columns.size(); ++k)
            g->SetItem(row, static_cast<int>(k), W(cells[k]));
          if (static_cast<std::size_t>(row) < m.rowData.size()) g->SetItemPtrData(row, m.rowData[static_cast<std::size_t>(row)]);
        }
      }
      if (aspects & (ui::kAspectGrid | ui::kAspectSelection)) {
        const long shown = g->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (shown != c.Sel()) {
          if (shown >= 0) g->SetItemState(shown, 0, wxLIST_STATE_SELECTED);
          if (c.Sel() >= 0) g->SetItemState(c.Sel(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
      }
      break;
    }
    case ui::Kind::Tab: {
      auto* book = static_cast<wxNotebook*>(w);
      if (aspects & (ui::kAspectPages | ui::kAspectSelection)) MakePagePanels(s);
      if ((aspects & (ui::kAspectPages | ui::kAspectSelection)) && c.ActivePage() >= 0 &&
          book->GetSelection() != c.ActivePage())
        book->ChangeSelection(static_cast<std::size_t>(c.ActivePage()));
      break;
    }
    case ui::Kind::RichText: {
      auto* t = static_cast<wxTextCtrl*>(w);
      if (s.rich != c.RichModel()) {
        if (s.rich && s.richToken) s.rich->RemoveListener(s.richToken);
        s.rich = c.RichModel();
        const ui::CtrlId id = c.Id();
        s.richToken = s.rich->AddListener([this, id](const ui::RichChange& ch) {
          auto it = slots_.find(id);
          if (it != slots_.end()) PushRich(*it->second, ch);
        });
        s.shownLength = -1;  // rebuild
        PushRich(s, ui::RichChange{0, 0, 0, false});
      }
      if (aspects & ui::kAspectReadOnly) t->SetEditable(!c.IsReadOnly());
      break;
    }
    case ui::Kind::Raster: {
      if ((aspects & ui::kAspectImages) && c.GetView() && (!s.raster || !s.raster->HasView() || &s.raster->Model() != c.GetView())) {
        if (s.raster) s.raster->Destroy();
        s.raster = new RasterPanel(w, *c.GetView());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(s.raster, 1, wxEXPAND);
        w->SetSizer(sizer);
        w->Layout();
      }
      break;
    }
  }
  --muted_;
}

namespace {
wxTextAttr AttrOf(const ui::CharFormat& f, COLORREF background) {
  wxTextAttr a;
  a.SetTextColour(ToWx(f.colour));
  a.SetBackgroundColour(ToWx(background));
  a.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  a.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  a.SetFontUnderlined(f.underline);
  if (f.heightTwips > 0) a.SetFontPointSize(std::max(1, f.heightTwips / 20));
  if (!f.face.empty()) a.SetFontFaceName(W(f.face));
  return a;
}
}  // namespace

void FormPanel::PushRich(Slot& s, const ui::RichChange& ch) {
  if (nativeId_ == s.c->Id()) return;  // the widget already shows the user's edit
  ++muted_;
  auto* t = static_cast<wxTextCtrl*>(s.w);
  const ui::RichText& m = *s.rich;
  auto style = [&](long from, long to) {
    for (const ui::RichRun& run : m.Runs(from, to))
      t->SetStyle(run.start, run.start + run.length, AttrOf(run.format, m.BackgroundColour()));
  };
  const bool textChange = !ch.formatOnly;
  if (s.shownLength < 0 || (textChange && s.shownLength - ch.removed + ch.inserted != m.Length()) ||
      (!textChange && s.shownLength != m.Length())) {
    // Out of step (first show, or a change made while another was reported): show it all.
    t->ChangeValue(W(m.Text()));
    style(0, m.Length());
  } else if (textChange) {
    // Only the changed range is written and coloured.
    t->Replace(ch.start, ch.start + ch.removed, W(m.TextRange(ch.start, ch.start + ch.inserted)));
    style(ch.start, ch.start + ch.inserted);
  } else if (ch.inserted > 0) {
    style(ch.start, ch.start + ch.inserted);
  }
  s.shownLength = m.Length();
  if (t->GetBackgroundColour() != ToWx(m.BackgroundColour())) t->SetBackgroundColour(ToWx(m.BackgroundColour()));
  t->SetEditable(!m.ReadOnly() && !s.c->IsReadOnly());
  long a = 0, b = 0;
  m.GetSel(&a, &b);
  long wa = 0, wb = 0;
  t->GetSelection(&wa, &wb);
  if (wa != a || wb != b) t->SetSelection(a, b);
  if (m.FirstVisibleLine() != s.firstVisible) {
    s.firstVisible = m.FirstVisibleLine();
    t->ShowPosition(m.LineIndex(s.firstVisible));
  }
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
  if (it == slots_.end()) return;
  Slot& s = *it->second;
  if (c->GetKind() == ui::Kind::RichText) {
    auto* t = static_cast<wxTextCtrl*>(s.w);
    s.shownLength = U(t->GetValue()) == s.rich->Text() ? s.rich->Length() : -1;
    if (s.shownLength < 0) PushRich(s, ui::RichChange{0, 0, 0, true});
  } else {
    Push(s, kAllAspects & ~(ui::kAspectItems | ui::kAspectGrid | ui::kAspectColour));
  }
}

void FormPanel::BindClick(wxWindow* w, const wxEventTypeTag<wxCommandEvent>& type, ui::CtrlId id) {
  w->Bind(type, [this, id](wxCommandEvent&) {
    if (!muted_) FromNative(id, [](ui::Control& c) { c.UserClick(); });
  });
}

void FormPanel::BindNative(Slot& s) {
  const ui::CtrlId id = s.c->Id();
  wxWindow* w = s.w;
  // Focus: the model moves its focus, sending its own notices.
  w->Bind(wxEVT_SET_FOCUS, [this, id](wxFocusEvent& e) {
    e.Skip();
    if (!muted_ && !gone_ && form_.Focus() != id) FromNative(id, [](ui::Control& c) { c.UserFocus(); });
  });
  switch (s.c->GetKind()) {
    case ui::Kind::Edit:
      w->Bind(wxEVT_TEXT, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const std::string v = U(static_cast<wxTextCtrl*>(w)->GetValue());
        if (v == form_.Ctrl(id).Text()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSetText(v); });
      });
      w->Bind(wxEVT_CHAR, [this, id](wxKeyEvent& e) {
        const int key = e.GetUnicodeKey();
        if (!gone_ && key != WXK_NONE && (key >= 32 || key == WXK_BACK) && !e.ControlDown() && !e.AltDown()) {
          if (!form_.Ctrl(id).AcceptsChar(static_cast<char32_t>(key))) {
            ui::MessageBeep(platform::kMbIconExclamation);
            return;  // dropped
          }
        }
        e.Skip();
      });
      break;
    case ui::Kind::RichText:
      w->Bind(wxEVT_TEXT, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const std::string v = U(static_cast<wxTextCtrl*>(w)->GetValue());
        if (v == form_.Ctrl(id).Text()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSetText(v); });
      });
      break;
    case ui::Kind::Static:
      if (s.c->Style() & ui::kStyleNotify)
        w->Bind(wxEVT_LEFT_DOWN, [this, id](wxMouseEvent& e) {
          e.Skip();
          FromNative(id, [](ui::Control& c) { c.UserClick(); });
        });
      break;
    case ui::Kind::Button:
      BindClick(w, wxEVT_BUTTON, id);
      break;
    case ui::Kind::Check:
      BindClick(w, wxEVT_CHECKBOX, id);
      break;
    case ui::Kind::Radio:
      BindClick(w, wxEVT_RADIOBUTTON, id);
      break;
    case ui::Kind::Combo:
      w->Bind(wxEVT_CHOICE, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const int sel = static_cast<wxChoice*>(w)->GetSelection();
        FromNative(id, [&](ui::Control& c) { c.UserSelect(sel); });
      });
      w->Bind(wxEVT_COMBOBOX, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const int sel = dynamic_cast<wxItemContainerImmutable*>(w)->GetSelection();
        FromNative(id, [&](ui::Control& c) { c.UserSelect(sel); });
      });
      w->Bind(wxEVT_TEXT, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        auto* combo = dynamic_cast<wxComboBox*>(w);
        if (!combo) return;
        const std::string v = U(combo->GetValue());
        // Choosing an item also sets the text: that is the selection's notice, not another.
        if (v == form_.Ctrl(id).Text()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSetText(v); });
      });
      w->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, id](wxCommandEvent&) {
        if (muted_ || gone_) return;
        FromNative(id, [](ui::Control& c) { c.UserDropDown(); });
        // The form refills the list on this notice: the new items go in before it opens.
        if (auto it = slots_.find(id); it != slots_.end()) Push(*it->second, ui::kAspectItems | ui::kAspectSelection);
      });
      break;
    case ui::Kind::List:
      w->Bind(wxEVT_LISTBOX, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const int sel = static_cast<wxListBox*>(w)->GetSelection();
        if (sel == form_.Ctrl(id).Sel()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSelect(sel); });
      });
      w->Bind(wxEVT_LISTBOX_DCLICK, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const int sel = static_cast<wxListBox*>(w)->GetSelection();
        FromNative(id, [&](ui::Control& c) { c.UserDoubleClick(sel); });
      });
      // A tick box clicked: the model toggles it (selecting the item, or a
      // click on the selected one) and its ticks are shown again.
      w->Bind(wxEVT_CHECKLISTBOX, [this, id, w](wxCommandEvent& e) {
        if (muted_ || gone_) return;
        const int item = e.GetInt();
        auto* ticks = static_cast<wxCheckListBox*>(w);
        ui::Control& m = form_.Ctrl(id);
        if (item < 0 || item >= m.ItemCount()) return;
        const bool wanted = ticks->IsChecked(static_cast<unsigned>(item));
        if ((m.ItemData(item) != 0) != wanted) {
          FromNative(id, [&](ui::Control& c) {
            if (c.Sel() != item) {
              c.UserSelect(item);
            } else {
              c.UserClick();
            }
          });
        }
        Push(*slots_.at(id), ui::kAspectTicks);
      });
      break;
    case ui::Kind::Spin: {
      auto spin = [this, id](wxSpinEvent& e, int delta) {
        e.Veto();  // the model decides whether the position moves
        if (muted_ || gone_) return;
        // Once the toolkit has put its value back: a position the model sets
        // meanwhile would be undone by that and read as a second step.
        CallAfter([this, id, delta] { FromNative(id, [&](ui::Control& c) { c.UserSpin(delta); }); });
      };
      w->Bind(wxEVT_SPIN_UP, [spin](wxSpinEvent& e) { spin(e, +1); });
      w->Bind(wxEVT_SPIN_DOWN, [spin](wxSpinEvent& e) { spin(e, -1); });
      break;
    }
    case ui::Kind::Slider:
      w->Bind(wxEVT_SLIDER, [this, id, w](wxCommandEvent&) {
        if (muted_ || gone_) return;
        const int v = static_cast<wxSlider*>(w)->GetValue();
        if (v == form_.Ctrl(id).Pos()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSetPos(v); });
      });
      break;
    case ui::Kind::ScrollBar: {
      auto moved = [this, id, w](wxScrollEvent&) {
        if (muted_ || gone_) return;
        ui::Control& m = form_.Ctrl(id);
        const int v = static_cast<wxScrollBar*>(w)->GetThumbPosition() + std::min(m.RangeMin(), m.RangeMax());
        if (v == m.Pos()) return;
        FromNative(id, [&](ui::Control& c) { c.UserSetPos(v); });
      };
      for (auto type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                        wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        w->Bind(type, moved);
      break;
    }
    case ui::Kind::Grid:
      w->Bind(wxEVT_LIST_ITEM_SELECTED, [this, id](wxListEvent& e) {
        if (muted_ || gone_) return;
        const int row = static_cast<int>(e.GetIndex());
        if (row == form_.Ctrl(id).Sel()) return;
        FromNative(id, [&](ui::Control& c) { c.UserGridClick(row, 0, false); });
      });
      w->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this, id](wxListEvent& e) {
        const int row = static_cast<int>(e.GetIndex());
        if (!muted_) FromNative(id, [&](ui::Control& c) { c.UserGridClick(row, 0, true); });
      });
      w->Bind(wxEVT_LIST_COL_CLICK, [this, id](wxListEvent& e) {
        const int col = e.GetColumn();
        if (!muted_) FromNative(id, [&](ui::Control& c) { c.UserColumnClick(col); });
      });
      w->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, id](wxListEvent& e) {
        const int row = static_cast<int>(e.GetIndex());
        if (!muted_) FromNative(id, [&](ui::Control& c) { c.UserDoubleClick(row); });
      });
      w->Bind(wxEVT_LIST_KEY_DOWN, [this, id](wxListEvent& e) {
        const int key = VirtualKeyOf(e.GetKeyCode());
        if (!muted_ && key) FromNative(id, [&](ui::Control& c) { c.UserKey(key); });
      });
      break;
    case ui::Kind::Tab:
      w->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this, id](wxBookCtrlEvent& e) {
        if (muted_ || gone_) return;
        const int page = e.GetSelection();
        bool ok = false;
        FromNative(id, [&](ui::Control& c) { ok = c.UserSelect(page); });
        if (!ok) e.Veto();
      });
      break;
    default:
      break;
  }
}

void FormPanel::SyncAll() {
  for (auto& [id, s] : slots_) {
    Push(*s, kAllAspects);
    if (s->rich) PushRich(*s, ui::RichChange{0, 0, 0, true});
  }
}

void FormPanel::ControlChanged(ui::Form& form, ui::CtrlId id, unsigned aspects) {
  if (previous_) previous_->ControlChanged(form, id, aspects);
  if (aspects & ui::kAspectAdded) {
    // A control made at run time (or replaced): its widget is made afresh.
    auto old = slots_.find(id);
    wxRect r;
    if (old != slots_.end()) {
      r = old->second->w->GetRect();
      old->second->w->Destroy();
      slots_.erase(old);
    } else {
      const ui::DlgRect& d = form.Ctrl(id).Rect();
      r = wxRect(ConvertDialogToPixels(wxPoint(d.x, d.y)), ConvertDialogToPixels(wxSize(d.cx, d.cy)));
    }
    auto slot = std::make_unique<Slot>();
    slot->c = &form.Ctrl(id);
    Slot& s = *slot;
    slots_[id] = std::move(slot);
    s.w = Make(*s.c, r);
    if (GetSizer()) GetSizer()->Add(s.w, layout_ == Layout::Row ? 0 : 1, wxEXPAND);
    BindNative(s);
    Push(s, kAllAspects);
    wxPanel::Layout();
    return;
  }
  if (id == nativeId_) return;  // written back once the user's edit has run
  auto it = slots_.find(id);
  if (it != slots_.end()) Push(*it->second, aspects);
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
    if (dialog->IsModal())
      dialog->EndModal(form_.Result());
    else
      dialog->Hide();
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
    const auto next = c->Is3State() ? static_cast<wxCheckBoxState>((c->Get3StateValue() + 1) % 3)
                                    : c->GetValue() ? wxCHK_UNCHECKED : wxCHK_CHECKED;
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
