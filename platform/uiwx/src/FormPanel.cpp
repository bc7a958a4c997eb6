#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>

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
        auto slot = std::make_unique<Slot>();
        slot->c = c.get();
        Slot& s = *slot;
        slots_.emplace(c->Id(), std::move(slot));
        s.w = Make(*c, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      }
    }
  } else {
    auto* sizer = new wxBoxSizer(layout_ == Layout::Row ? wxHORIZONTAL : wxVERTICAL);
    for (const auto& c : controls) {
      auto slot = std::make_unique<Slot>();
      slot->c = c.get();
      Slot& s = *slot;
      slots_.emplace(c->Id(), std::move(slot));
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
  building_ = false;
  Arrange();
  // A control's own font takes effect in the toolkit at its next turn: the
  // form is measured again then.
  if (std::any_of(slots_.begin(), slots_.end(), [](const auto& e) { return !(e.second->c->Font() == ui::ControlFont{}); }))
    ArrangeLater();
  if (ui::Control* d = form_.Find(form_.DefaultId()))
    if (auto* b = dynamic_cast<wxButton*>(Widget(d->Id()))) b->SetDefault();
}

namespace {
// The picture of a bitmap resource the program registered (null bitmap: none).
wxBitmap PictureOf(int id) {
  const ui::Bitmap* b = id ? ui::FindBitmap(id) : nullptr;
  if (!b || b->width <= 0 || b->height <= 0 ||
      b->rgb.size() != static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height) * 3)
    return wxNullBitmap;
  wxImage img(b->width, b->height, false);
  std::copy(b->rgb.begin(), b->rgb.end(), img.GetData());
  return wxBitmap(img);
}
}  // namespace

wxWindow* FormPanel::Make(ui::Control& c, const wxRect& r) {
  const unsigned st = c.Style();
  const wxPoint pos = r.GetPosition();
  const wxSize size = r.GetSize();
  const wxString text = W(c.Text());
  long align = (st & ui::kStyleRight) ? wxALIGN_RIGHT : (st & ui::kStyleCenter) ? wxALIGN_CENTRE_HORIZONTAL : 0;
  switch (c.GetKind()) {
    case ui::Kind::Static:
      if (st & ui::kStyleRule) return new wxStaticLine(this, wxID_ANY, pos, wxSize(size.x, -1), wxLI_HORIZONTAL);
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
      // A picture button has no text: the toolkit then holds the picture alone.
      if ((st & ui::kStyleBitmap) && PictureOf(c.Image(0)).IsOk())
        return new wxButton(this, wxID_ANY, wxString(), pos, size, wxBU_NOTEXT | wxBU_EXACTFIT);
      // As wide as its text needs (not the toolkit's default button width): the template decides.
      return new wxButton(this, wxID_ANY, text, pos, size, wxBU_EXACTFIT);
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
      // The toolkit's arrows lie side by side, as wide as a field is high; standing
      // one above the other they would take three rows.
      auto* sp = new wxSpinButton(this, wxID_ANY, pos, wxDefaultSize,
                                  (st & ui::kStyleVertical) ? wxSP_VERTICAL : wxSP_HORIZONTAL);
      // The toolkit's arrows have a least size; a smaller rectangle would not fit them.
      const wxSize least = sp->GetBestSize();
      sp->SetSize(wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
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
      panel->MinSizeChanged();
    }
  }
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

namespace {
// The height of a text wrapped at words into lines of `width` pixels.
int WrappedHeight(wxWindow* w, const wxString& text, int width) {
  int lines = 0, lineHeight = 0;
  for (const wxString& para : wxSplit(text, '\n', 0)) {
    wxString line;
    ++lines;
    for (const wxString& word : wxSplit(para, ' ', 0)) {
      const wxString tried = line.empty() ? word : line + " " + word;
      int tx = 0;
      w->GetTextExtent(tried, &tx, &lineHeight);
      if (tx > width && !line.empty()) {
        ++lines;
        line = word;
      } else {
        line = tried;
      }
    }
  }
  if (!lineHeight) w->GetTextExtent("Xy", nullptr, &lineHeight);
  return lines * lineHeight;
}
}  // namespace

wxSize LeastSize(const ui::Control& c, wxWindow* w, wxSize given) {
  const unsigned st = c.Style();
  auto best = [w] { return w->GetBestSize(); };
  switch (c.GetKind()) {
    case ui::Kind::Static: {
      if (c.Text().empty() || (st & ui::kStyleIcon)) return given;
      const int lineHeight = w->GetCharHeight();
      // A rectangle of two lines or more holds a text that wraps at words.
      if (given.y >= lineHeight * 2 - lineHeight / 4 || c.Text().find('\n') != std::string::npos) {
        wxString label = w->GetLabel();
        label.Replace("&&", "\x01");
        label.Replace("&", "");
        label.Replace("\x01", "&");
        return wxSize(given.x, std::max(given.y, WrappedHeight(w, label, given.x)));
      }
      return wxSize(std::max(given.x, best().x), std::max(given.y, best().y));
    }
    case ui::Kind::Group:
      return wxSize(std::max(given.x, best().x), given.y);
    case ui::Kind::Combo:
      // Wide enough for its items up to half again its rectangle; a longer item
      // (a file's path) is cut short by the toolkit rather than widen the form.
      // Its rectangle's height counts the dropped-down list: the box keeps its own.
      return wxSize(std::max(given.x, std::min(best().x, given.x + given.x / 2)), best().y);
    case ui::Kind::Spin:
      return best();  // its own size, whatever its rectangle (see Arrange)
    case ui::Kind::Button:
    case ui::Kind::Check:
    case ui::Kind::Radio:
    case ui::Kind::Tab:
      return wxSize(std::max(given.x, best().x), std::max(given.y, best().y));
    case ui::Kind::Edit:
      if (st & ui::kStyleMultiLine) return given;
      return wxSize(given.x, std::max(given.y, best().y));
    case ui::Kind::List:
      return wxSize(std::max(given.x, best().x), given.y);
    case ui::Kind::Slider:
    case ui::Kind::ScrollBar:
      return (st & ui::kStyleVertical) ? wxSize(std::max(given.x, best().x), given.y)
                                       : wxSize(given.x, std::max(given.y, best().y));
    default:
      return given;
  }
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
  if ((aspects & ui::kAspectFont) && !(c.Font() == ui::ControlFont{})) {
    // The control's own font, made from the form's (so applying it twice
    // changes nothing).
    const ui::ControlFont& f = c.Font();
    wxFont font = GetFont();
    if (!f.face.empty()) font.SetFaceName(W(f.face));
    // Heights are character heights in pixels at 96 pixels to the inch.
    const double points = f.pixels > 0 ? f.pixels * 72.0 / 96.0 : font.GetFractionalPointSize() + f.grow * 72.0 / 96.0;
    if (points > 0 && (f.pixels > 0 || f.grow != 0)) font.SetFractionalPointSize(points);
    if (f.weight > 0) font.SetNumericWeight(f.weight);
    w->SetFont(font);
  }
  const wxString text = W(c.Text());
  switch (c.GetKind()) {
    case ui::Kind::Button:
      // A bitmap button shows its pictures when the program has them, else its text.
      if (w->HasFlag(wxBU_NOTEXT)) {
        if (aspects & (ui::kAspectImages | ui::kAspectText)) {
          auto* b = static_cast<wxButton*>(w);
          if (const wxBitmap up = PictureOf(c.Image(0)); up.IsOk()) b->SetBitmap(up);
          if (const wxBitmap down = PictureOf(c.Image(1)); down.IsOk()) b->SetBitmapPressed(down);
          if (const wxBitmap off = PictureOf(c.Image(2)); off.IsOk()) b->SetBitmapDisabled(off);
          if (!text.empty()) b->SetToolTip(text);
        }
        break;
      }
      if ((aspects & ui::kAspectText) && w->GetLabel() != text) w->SetLabel(text);
      break;
    case ui::Kind::Static:
    case ui::Kind::Group:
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
      // A multi-line text keeps its own font only as a style of its characters.
      if ((aspects & (ui::kAspectText | ui::kAspectFont)) && t->IsMultiLine() && !(c.Font() == ui::ControlFont{}))
        t->SetStyle(0, t->GetLastPosition(), wxTextAttr(wxNullColour, wxNullColour, t->GetFont()));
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
        if (auto t = slots_.find(id); t != slots_.end()) Push(*t->second, ui::kAspectTicks);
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
  if (aspects & ui::kAspectImages) {
    // Pictures given to a button made with its text, or taken away: the widget is made again.
    const ui::Control* c = form.Find(id);
    wxWindow* w = Widget(id);
    if (c && w && c->GetKind() == ui::Kind::Button && (c->Style() & ui::kStyleBitmap) &&
        PictureOf(c->Image(0)).IsOk() != w->HasFlag(wxBU_NOTEXT))
      aspects |= ui::kAspectAdded;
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
    auto slot = std::make_unique<Slot>();
    slot->c = &form.Ctrl(id);
    Slot& s = *slot;
    slots_.emplace(id, std::move(slot));
    s.w = Make(*s.c, r);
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
  } else if (aspects & (ui::kAspectText | ui::kAspectItems | ui::kAspectPages | ui::kAspectImages)) {
    switch (it->second->c->GetKind()) {
      case ui::Kind::Static: case ui::Kind::Group: case ui::Kind::Button: case ui::Kind::Check:
      case ui::Kind::Radio: case ui::Kind::Combo: case ui::Kind::List: case ui::Kind::Tab:
        ArrangeLater();
        break;
      default:
        break;
    }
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
