// The text kinds of a form panel: static texts, group boxes, edit fields and
// rich texts.
#include <wx/statline.h>

#include <algorithm>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {

// The height of a text wrapped at words into lines of `width` pixels.
int WrappedTextHeight(wxWindow* w, const wxString& text, int width) {
  // Sums the lines of the paragraphs and multiplies by the height measured last. The 0 passed to
  // wxSplit turns off its escape character, so a backslash in the text stays an ordinary
  // character.
  int lines = 0, lineHeight = 0;
  for (const wxString& para : wxSplit(text, '\n', 0)) {
    wxString line;
    ++lines;
    for (const wxString& word : wxSplit(para, ' ', 0)) {
      const wxString tried = line.empty() ? word : line + " " + word;
      int tx = 0;
      w->GetTextExtent(tried, &tx, &lineHeight);
      // With a width of 100, "aaa bbb" at 90 stays on one line; adding "ccc" makes 140, so a
      // second line starts with "ccc". The test for an empty line keeps a single word wider than
      // the width on its own line instead of counting a blank line before it.
      if (tx > width && !line.empty()) {
        ++lines;
        line = word;
      } else {
        line = tried;
      }
    }
  }
  // No word was measured, so the height of a sample text stands in and empty lines still get a
  // height.
  if (!lineHeight) w->GetTextExtent("Xy", nullptr, &lineHeight);
  return lines * lineHeight;
}

class StaticAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    const unsigned st = c.Style();
    if (st & ui::kStyleRule)
      return new wxStaticLine(&panel, wxID_ANY, r.GetPosition(), wxSize(r.width, -1), wxLI_HORIZONTAL);
    const long align = (st & ui::kStyleRight) ? wxALIGN_RIGHT : (st & ui::kStyleCenter) ? wxALIGN_CENTRE_HORIZONTAL : 0;
    // Without wxST_NO_AUTORESIZE a new label would shrink or widen the widget to its text, and
    // right or centred alignment within the rectangle would be lost.
    return new wxStaticText(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize(), align | wxST_NO_AUTORESIZE);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const wxString text = W(s.c->Text());
    if ((aspects & ui::kAspectText) && s.w->GetLabel() != text) s.w->SetLabel(text);
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    // Clicks are bound only for a control that asks to be told of them. The handler keeps the id
    // and not the control, and Skip leaves the toolkit's own handling of the click in place.
    if (!(s.c->Style() & ui::kStyleNotify)) return;
    s.w->Bind(wxEVT_LEFT_DOWN, [&panel, id = s.c->Id()](wxMouseEvent& e) {
      e.Skip();
      User(panel, id, [](ui::Control& c) { c.UserClick(); });
    });
  }
  wxSize Least(const ui::Control& c, wxWindow* w, wxSize given) const override {
    if (c.Text().empty() || (c.Style() & ui::kStyleIcon)) return given;
    const int lineHeight = w->GetCharHeight();
    // A rectangle of two lines or more holds a text that wraps at words.
    if (given.y >= lineHeight * 2 - lineHeight / 4 || c.Text().find('\n') != std::string::npos) {
      wxString label = w->GetLabel();
      // The label still has its mnemonic marks, which are not drawn and must not be measured. A
      // doubled ampersand is a real one, so it is parked as \x01 while the single ones go: "R&&D
      // &Now" becomes "R&D Now".
      label.Replace("&&", "\x01");
      label.Replace("&", "");
      label.Replace("\x01", "&");
      return wxSize(given.x, std::max(given.y, WrappedTextHeight(w, label, given.x)));
    }
    // A text of one line cannot wrap, so it may need more width as well as more height.
    const wxSize best = w->GetBestSize();
    return wxSize(std::max(given.x, best.x), std::max(given.y, best.y));
  }
  bool GrowsWithContent() const override { return true; }
};

class GroupAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    return new wxStaticBox(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize());
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const wxString text = W(s.c->Text());
    if ((aspects & ui::kAspectText) && s.w->GetLabel() != text) s.w->SetLabel(text);
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override {
    // Only the title can ask for more room, and only in width; the height stays as given.
    return wxSize(std::max(given.x, w->GetBestSize().x), given.y);
  }
  bool GrowsWithContent() const override { return true; }
};

class EditAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    const unsigned st = c.Style();
    long s = 0;
    if (st & ui::kStyleMultiLine) s |= wxTE_MULTILINE;
    if (st & ui::kStyleReadOnly) s |= wxTE_READONLY;
    if (st & ui::kStylePassword) s |= wxTE_PASSWORD;
    if (st & ui::kStyleRight) s |= wxTE_RIGHT;
    if (st & ui::kStyleCenter) s |= wxTE_CENTRE;
    return new wxTextCtrl(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize(), s);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* t = static_cast<wxTextCtrl*>(s.w);
    const wxString text = W(c.Text());
    // ChangeValue sends no wxEVT_TEXT, so the model's own text does not come back through
    // BindTyping as an edit. The text goes in first because the style and the selection below
    // apply to the characters already there.
    if ((aspects & ui::kAspectText) && t->GetValue() != text) t->ChangeValue(text);
    // A multi-line text keeps its own font only as a style of its characters.
    if ((aspects & (ui::kAspectText | ui::kAspectFont)) && t->IsMultiLine() && !(c.Font() == ui::ControlFont{}))
      t->SetStyle(0, t->GetLastPosition(), wxTextAttr(wxNullColour, wxNullColour, t->GetFont()));
    if (aspects & ui::kAspectReadOnly) t->SetEditable(!c.IsReadOnly());
    // The limit travels with the text aspect and has none of its own, so a changed limit reaches
    // the widget at the next push of the text.
    if ((aspects & ui::kAspectText) && !t->IsMultiLine()) t->SetMaxLength(static_cast<unsigned long>(c.LimitText()));
    if (aspects & ui::kAspectSelection) {
      long a = 0, b = 0;
      c.GetEditSel(&a, &b);
      t->SetSelection(a, b);
    }
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    const ui::CtrlId id = s.c->Id();
    BindTyping(panel, static_cast<wxTextCtrl*>(s.w), id);
    // A character the control does not accept is dropped, with a beep.
    s.w->Bind(wxEVT_CHAR, [&panel, id](wxKeyEvent& e) {
      const int key = e.GetUnicodeKey();
      // Only characters and backspace are put to the control: "5" (53) is asked about, Enter (13)
      // is not. Arrows and similar keys have no Unicode key, and combinations with Ctrl or Alt are
      // shortcuts, so they all go on to Skip.
      if (!Gone(panel) && key != WXK_NONE && (key >= 32 || key == WXK_BACK) && !e.ControlDown() && !e.AltDown()) {
        if (!Ctrl(panel, id).AcceptsChar(static_cast<char32_t>(key))) {
          ui::MessageBeep(platform::kMbIconExclamation);
          return;  // dropped
        }
      }
      e.Skip();
    });
  }
  wxSize Least(const ui::Control& c, wxWindow* w, wxSize given) const override {
    // A multi-line edit scrolls and takes any size. A single line scrolls sideways, so below only
    // its height has a minimum.
    if (c.Style() & ui::kStyleMultiLine) return given;
    return wxSize(given.x, std::max(given.y, w->GetBestSize().y));
  }
  bool Scrolls() const override { return true; }

  // The user's text: the model's Changed, once per change.
  static void BindTyping(FormPanel& panel, wxTextCtrl* t, ui::CtrlId id) {
    t->Bind(wxEVT_TEXT, [&panel, id, t](wxCommandEvent&) {
      if (Quiet(panel)) return;
      const std::string v = U(t->GetValue());
      // An event that leaves the text as the model already has it is not an edit, so the model is
      // not told.
      if (v == Ctrl(panel, id).Text()) return;
      User(panel, id, [&](ui::Control& c) { c.UserSetText(v); });
    });
  }
};

wxTextAttr RichAttrOf(const ui::CharFormat& f, COLORREF background) {
  wxTextAttr a;
  a.SetTextColour(ToWx(f.colour));
  a.SetBackgroundColour(ToWx(background));
  a.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  a.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  a.SetFontUnderlined(f.underline);
  // A point is 20 twips: 240 gives 12 points, 210 gives 10 by whole division, and 10 would give 0
  // and is raised to 1. A height of zero or less, like an empty face name below, leaves that
  // attribute unset, so styling does not change it.
  if (f.heightTwips > 0) a.SetFontPointSize(std::max(1, f.heightTwips / 20));
  if (!f.face.empty()) a.SetFontFaceName(W(f.face));
  return a;
}

// A rich text's widget shows the control's rich-text model, which tells
// its changes to the adapter (only the changed range is written again).
class RichTextAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    // Lines run on unless the template asks for a text that wraps at words.
    long s = wxTE_MULTILINE | wxTE_RICH2 | wxTE_NOHIDESEL;
    s |= (c.Style() & ui::kStyleMultiLine) ? wxTE_WORDWRAP : wxTE_DONTWRAP;
    if (c.IsReadOnly()) s |= wxTE_READONLY;
    // The widget starts empty; Show writes the text once Push has attached the model.
    return new wxTextCtrl(&panel, wxID_ANY, wxString(), r.GetPosition(), r.GetSize(), s);
  }
  void Push(FormPanel& panel, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    if (s.rich != c.RichModel()) {
      // The old model must stop reporting before the slot moves to a new one, or its changes would
      // be written into a widget that shows another text.
      if (s.rich && s.richToken) s.rich->RemoveListener(s.richToken);
      s.rich = c.RichModel();
      // The slot is looked up by id at every change, not captured, and a change for a control
      // without a slot is ignored.
      s.richToken = s.rich->AddListener([&panel, id = c.Id()](const ui::RichChange& ch) {
        if (Slot* shown = SlotOf(panel, id)) Show(panel, *shown, ch);
      });
      s.shownLength = -1;  // rebuild
      // The zeros are never used as a range: a shownLength of -1 sends Show into its full rewrite.
      Show(panel, s, ui::RichChange{0, 0, 0, false});
    }
    if (aspects & ui::kAspectReadOnly) static_cast<wxTextCtrl*>(s.w)->SetEditable(!c.IsReadOnly());
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    EditAdapter::BindTyping(panel, static_cast<wxTextCtrl*>(s.w), s.c->Id());
  }
  bool Scrolls() const override { return true; }
  // The colours come from the rich-text model, through RichAttrOf and the background set in Show.
  bool TakesColours() const override { return false; }
  void Sync(FormPanel& panel, Slot& s) const override {
    ControlKind::Sync(panel, s);
    // A format change of length zero writes no text while the lengths agree, but still brings
    // background, editability, selection and scroll position into line.
    Show(panel, s, ui::RichChange{0, 0, 0, true});
  }
  void Answer(FormPanel& panel, Slot& s) const override {
    auto* t = static_cast<wxTextCtrl*>(s.w);
    // Show does nothing while this control's event is being handled, so shownLength may be out of
    // date. The real texts are compared here, and a difference forces a full rewrite.
    s.shownLength = U(t->GetValue()) == s.rich->Text() ? s.rich->Length() : -1;
    if (s.shownLength < 0) Show(panel, s, ui::RichChange{0, 0, 0, true});
  }

 private:
  // Writes a change of the rich-text model into the widget.
  static void Show(FormPanel& panel, Slot& s, const ui::RichChange& ch) {
    if (Handling(panel, s.c->Id())) return;  // the widget already shows the user's edit
    // Replace below sends wxEVT_TEXT, unlike ChangeValue, and BindTyping must not take that for
    // the user's typing.
    Muted muted(panel);
    auto* t = static_cast<wxTextCtrl*>(s.w);
    const ui::RichText& m = *s.rich;
    auto style = [&](long from, long to) {
      for (const ui::RichRun& run : m.Runs(from, to))
        t->SetStyle(run.start, run.start + run.length, RichAttrOf(run.format, m.BackgroundColour()));
    };
    const bool textChange = !ch.formatOnly;
    // With 10 characters shown, 3 removed and 5 inserted, the model must now hold 12. Any other
    // length means that the model has moved on since, and the change's positions no longer fit the
    // widget.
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
      // For a format change, inserted is the length of the range to style again; no text is
      // written.
      style(ch.start, ch.start + ch.inserted);
    }
    s.shownLength = m.Length();
    if (t->GetBackgroundColour() != ToWx(m.BackgroundColour())) t->SetBackgroundColour(ToWx(m.BackgroundColour()));
    t->SetEditable(!m.ReadOnly() && !s.c->IsReadOnly());
    long a = 0, b = 0;
    m.GetSel(&a, &b);
    long wa = 0, wb = 0;
    t->GetSelection(&wa, &wb);
    // Writing text moves the caret, so the selection is put back after it.
    if (wa != a || wb != b) t->SetSelection(a, b);
    // Compared with the line last applied here, not with where the widget stands, so the user's
    // own scrolling is kept until the model's first line changes.
    if (m.FirstVisibleLine() != s.firstVisible) {
      s.firstVisible = m.FirstVisibleLine();
      t->ShowPosition(m.LineIndex(s.firstVisible));
    }
  }
};

// The adapters hold no state; what belongs to one control is in its Slot, so a single constant
// instance serves all controls of a kind.
const StaticAdapter theStaticAdapter;
const GroupAdapter theGroupAdapter;
const EditAdapter theEditAdapter;
const RichTextAdapter theRichTextAdapter;

}  // namespace

const ControlKind& kStaticKind = theStaticAdapter;
const ControlKind& kGroupKind = theGroupAdapter;
const ControlKind& kEditKind = theEditAdapter;
const ControlKind& kRichTextKind = theRichTextAdapter;

}  // namespace lumarix::uiwx
