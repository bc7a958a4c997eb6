// The range kinds of a form panel: spin buttons, sliders, progress bars and
// scroll bars.
#include <wx/spinbutt.h>

#include <algorithm>
#include <cstdlib>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {

// The lower end of a control's range, whichever way round it was given.
int RangeLow(const ui::Control& c) { return std::min(c.RangeMin(), c.RangeMax()); }

class SpinAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    // The toolkit's arrows lie side by side, as wide as a field is high; standing
    // one above the other they would take three rows.
    auto* sp = new wxSpinButton(&panel, wxID_ANY, r.GetPosition(), wxDefaultSize,
                                (c.Style() & ui::kStyleVertical) ? wxSP_VERTICAL : wxSP_HORIZONTAL);
    // The toolkit's arrows have a least size; a smaller rectangle would not fit them.
    const wxSize least = sp->GetBestSize();
    sp->SetSize(wxSize(std::max(r.width, least.x), std::max(r.height, least.y)));
    return sp;
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* sp = static_cast<wxSpinButton*>(s.w);
    if (aspects & ui::kAspectRange) sp->SetRange(RangeLow(c), std::max(c.RangeMin(), c.RangeMax()));
    if ((aspects & (ui::kAspectPos | ui::kAspectRange)) && sp->GetValue() != c.Pos()) sp->SetValue(c.Pos());
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    auto spin = [&panel, id = s.c->Id()](wxSpinEvent& e, int delta) {
      e.Veto();  // the model decides whether the position moves
      if (Quiet(panel)) return;
      // Once the toolkit has put its value back: a position the model sets
      // meanwhile would be undone by that and read as a second step.
      panel.CallAfter([&panel, id, delta] { User(panel, id, [&](ui::Control& c) { c.UserSpin(delta); }); });
    };
    s.w->Bind(wxEVT_SPIN_UP, [spin](wxSpinEvent& e) { spin(e, +1); });
    s.w->Bind(wxEVT_SPIN_DOWN, [spin](wxSpinEvent& e) { spin(e, -1); });
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize) const override {
    return w->GetBestSize();  // its own size, whatever its rectangle (see FormPanel::Arrange)
  }
};

// Sliders and scroll bars: as long as their rectangle, as thick as the toolkit's.
wxSize BarLeast(const ui::Control& c, wxWindow* w, wxSize given) {
  const wxSize best = w->GetBestSize();
  return (c.Style() & ui::kStyleVertical) ? wxSize(std::max(given.x, best.x), given.y)
                                          : wxSize(given.x, std::max(given.y, best.y));
}

class SliderAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    return new wxSlider(&panel, wxID_ANY, 0, 0, 100, r.GetPosition(), r.GetSize(),
                        (c.Style() & ui::kStyleVertical) ? wxSL_VERTICAL : wxSL_HORIZONTAL);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* sl = static_cast<wxSlider*>(s.w);
    const int lo = RangeLow(c);
    const int hi = std::max({c.RangeMin(), c.RangeMax(), lo + 1});
    if (aspects & ui::kAspectRange) {
      sl->SetRange(lo, hi);
      if (c.Page() > 0) sl->SetPageSize(c.Page());
    }
    if ((aspects & (ui::kAspectPos | ui::kAspectRange)) && sl->GetValue() != c.Pos()) sl->SetValue(c.Pos());
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    auto* sl = static_cast<wxSlider*>(s.w);
    sl->Bind(wxEVT_SLIDER, [&panel, id = s.c->Id(), sl](wxCommandEvent&) {
      if (Quiet(panel)) return;
      const int v = sl->GetValue();
      if (v == Ctrl(panel, id).Pos()) return;
      User(panel, id, [&](ui::Control& c) { c.UserSetPos(v); });
    });
  }
  wxSize Least(const ui::Control& c, wxWindow* w, wxSize given) const override { return BarLeast(c, w, given); }
};

class ProgressAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    return new wxGauge(&panel, wxID_ANY, 100, r.GetPosition(), r.GetSize(),
                       (c.Style() & ui::kStyleVertical) ? wxGA_VERTICAL : wxGA_HORIZONTAL);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* g = static_cast<wxGauge*>(s.w);
    const int range = std::max(1, std::abs(c.RangeMax() - c.RangeMin()));
    if (aspects & ui::kAspectRange) g->SetRange(range);
    if (aspects & (ui::kAspectPos | ui::kAspectRange)) g->SetValue(std::clamp(c.Pos() - RangeLow(c), 0, range));
  }
};

class ScrollBarAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    return new wxScrollBar(&panel, wxID_ANY, r.GetPosition(), r.GetSize(),
                           (c.Style() & ui::kStyleVertical) ? wxSB_VERTICAL : wxSB_HORIZONTAL);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* sb = static_cast<wxScrollBar*>(s.w);
    if (aspects & (ui::kAspectRange | ui::kAspectPos)) {
      const int lo = RangeLow(c);
      const int range = std::max(1, std::abs(c.RangeMax() - c.RangeMin()) + std::max(c.Page(), 1));
      const int page = std::max(c.Page(), 1);
      if (sb->GetThumbPosition() != c.Pos() - lo || sb->GetRange() != range)
        sb->SetScrollbar(c.Pos() - lo, page, range, page);
    }
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    auto* sb = static_cast<wxScrollBar*>(s.w);
    auto moved = [&panel, id = s.c->Id(), sb](wxScrollEvent&) {
      if (Quiet(panel)) return;
      ui::Control& m = Ctrl(panel, id);
      const int v = sb->GetThumbPosition() + RangeLow(m);
      if (v == m.Pos()) return;
      User(panel, id, [&](ui::Control& c) { c.UserSetPos(v); });
    };
    for (auto type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                      wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
      sb->Bind(type, moved);
  }
  wxSize Least(const ui::Control& c, wxWindow* w, wxSize given) const override { return BarLeast(c, w, given); }
};

const SpinAdapter theSpinAdapter;
const SliderAdapter theSliderAdapter;
const ProgressAdapter theProgressAdapter;
const ScrollBarAdapter theScrollBarAdapter;

}  // namespace

const ControlKind& kSpinKind = theSpinAdapter;
const ControlKind& kSliderKind = theSliderAdapter;
const ControlKind& kProgressKind = theProgressAdapter;
const ControlKind& kScrollBarKind = theScrollBarAdapter;

}  // namespace lumarix::uiwx
