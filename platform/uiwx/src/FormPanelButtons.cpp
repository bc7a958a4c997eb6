// The button kinds of a form panel: push buttons, check boxes and radio
// buttons.
#include <algorithm>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {

// The picture of a bitmap resource the program registered (null bitmap: none).
wxBitmap ButtonPicture(int id) {
  const ui::Bitmap* b = id ? ui::FindBitmap(id) : nullptr;
  if (!b || b->width <= 0 || b->height <= 0 ||
      b->rgb.size() != static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height) * 3)
    return wxNullBitmap;
  wxImage img(b->width, b->height, false);
  std::copy(b->rgb.begin(), b->rgb.end(), img.GetData());
  return wxBitmap(img);
}

class ButtonAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    // A picture button has no text: the toolkit then holds the picture alone.
    if ((c.Style() & ui::kStyleBitmap) && ButtonPicture(c.Image(0)).IsOk())
      return new wxButton(&panel, wxID_ANY, wxString(), r.GetPosition(), r.GetSize(), wxBU_NOTEXT | wxBU_EXACTFIT);
    // As wide as its text needs (not the toolkit's default button width): the template decides.
    return new wxButton(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize(), wxBU_EXACTFIT);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    const wxString text = W(c.Text());
    // A bitmap button shows its pictures when the program has them, else its text.
    if (s.w->HasFlag(wxBU_NOTEXT)) {
      if (aspects & (ui::kAspectImages | ui::kAspectText)) {
        auto* b = static_cast<wxButton*>(s.w);
        if (const wxBitmap up = ButtonPicture(c.Image(0)); up.IsOk()) b->SetBitmap(up);
        if (const wxBitmap down = ButtonPicture(c.Image(1)); down.IsOk()) b->SetBitmapPressed(down);
        if (const wxBitmap off = ButtonPicture(c.Image(2)); off.IsOk()) b->SetBitmapDisabled(off);
        if (!text.empty()) b->SetToolTip(text);
      }
      return;
    }
    if ((aspects & ui::kAspectText) && s.w->GetLabel() != text) s.w->SetLabel(text);
  }
  void Bind(FormPanel& panel, Slot& s) const override { BindClick(panel, s.w, wxEVT_BUTTON, s.c->Id()); }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override { return AtLeastBest(w, given); }
  bool GrowsWithContent() const override { return true; }
  // Pictures given to a button made with its text, or taken away: the widget is made again.
  bool Remake(const ui::Control& c, wxWindow* w, unsigned aspects) const override {
    return (aspects & ui::kAspectImages) && (c.Style() & ui::kStyleBitmap) &&
           ButtonPicture(c.Image(0)).IsOk() != w->HasFlag(wxBU_NOTEXT);
  }
};

// Check boxes and radio buttons: a label and a check state.
class CheckedButtonAdapter : public ControlKind {
 public:
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    const wxString text = W(c.Text());
    if ((aspects & ui::kAspectText) && s.w->GetLabel() != text) s.w->SetLabel(text);
    if (aspects & ui::kAspectCheck) PushCheck(c, s.w);
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override { return AtLeastBest(w, given); }
  bool GrowsWithContent() const override { return true; }

 protected:
  virtual void PushCheck(const ui::Control& c, wxWindow* w) const = 0;
};

class CheckAdapter : public CheckedButtonAdapter {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    return new wxCheckBox(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize(),
                          (c.Style() & ui::kStyleTriState) ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : 0);
  }
  void Bind(FormPanel& panel, Slot& s) const override { BindClick(panel, s.w, wxEVT_CHECKBOX, s.c->Id()); }

 protected:
  void PushCheck(const ui::Control& c, wxWindow* w) const override {
    auto* b = static_cast<wxCheckBox*>(w);
    const auto state = c.Check() == 2 ? wxCHK_UNDETERMINED : c.Check() ? wxCHK_CHECKED : wxCHK_UNCHECKED;
    if (b->Get3StateValue() != state) b->Set3StateValue(state);
  }
};

class RadioAdapter : public CheckedButtonAdapter {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    // A group starts at a marked radio button or at one after a control of another kind.
    const auto& cs = panel.Model().Controls();
    bool first = (c.Style() & ui::kStyleGroup) != 0;
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (cs[i].get() == &c) first = first || i == 0 || cs[i - 1]->GetKind() != ui::Kind::Radio;
    return new wxRadioButton(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), r.GetSize(), first ? wxRB_GROUP : 0);
  }
  void Bind(FormPanel& panel, Slot& s) const override { BindClick(panel, s.w, wxEVT_RADIOBUTTON, s.c->Id()); }

 protected:
  void PushCheck(const ui::Control& c, wxWindow* w) const override {
    auto* r = static_cast<wxRadioButton*>(w);
    if (r->GetValue() != (c.Check() != 0)) r->SetValue(c.Check() != 0);
  }
};

const ButtonAdapter theButtonAdapter;
const CheckAdapter theCheckAdapter;
const RadioAdapter theRadioAdapter;

}  // namespace

const ControlKind& kButtonKind = theButtonAdapter;
const ControlKind& kCheckKind = theCheckAdapter;
const ControlKind& kRadioKind = theRadioAdapter;

}  // namespace lumarix::uiwx
