/*
 * Finds the adapter for a control's kind and supplies the defaults and helpers the adapters share.
 * A model change goes through FormPanel::Push into the widget, while a widget event goes through
 * User to the model, whose answer is pushed back. The adapters hold no state of their own, so one
 * object serves every control of its kind and what differs per control lives in its Slot.
 */
#include "FormPanelKinds.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace lumarix::uiwx {

const ControlKind& ControlKind::Of(ui::Kind kind) {
  static const std::array<std::pair<ui::Kind, const ControlKind*>, 16> table = {{
      {ui::Kind::Static, &kStaticKind},
      {ui::Kind::Group, &kGroupKind},
      {ui::Kind::Edit, &kEditKind},
      {ui::Kind::RichText, &kRichTextKind},
      {ui::Kind::Button, &kButtonKind},
      {ui::Kind::Check, &kCheckKind},
      {ui::Kind::Radio, &kRadioKind},
      {ui::Kind::Combo, &kComboKind},
      {ui::Kind::List, &kListKind},
      {ui::Kind::Grid, &kGridKind},
      {ui::Kind::Spin, &kSpinKind},
      {ui::Kind::Slider, &kSliderKind},
      {ui::Kind::Progress, &kProgressKind},
      {ui::Kind::ScrollBar, &kScrollBarKind},
      {ui::Kind::Tab, &kTabKind},
      {ui::Kind::Raster, &kRasterKind},
  }};
  // Counts from Raster's value, so Raster has to stay the last kind; a kind added before it fails
  // here until the array grows.
  static_assert(std::tuple_size_v<decltype(table)> == static_cast<std::size_t>(ui::Kind::Raster) + 1,
                "one adapter for every control kind");
  for (const auto& [k, adapter] : table)
    if (k == kind) return *adapter;
  std::abort();  // a kind without its adapter: a row is missing above
}

void ControlKind::Bind(FormPanel&, Slot&) const {}

wxSize ControlKind::Least(const ui::Control&, wxWindow*, wxSize given) const { return given; }

bool ControlKind::Remake(const ui::Control&, wxWindow*, unsigned) const { return false; }

void ControlKind::Sync(FormPanel& panel, Slot& s) const { panel.Push(s, kAllAspects); }

void ControlKind::Answer(FormPanel& panel, Slot& s) const {
  // Items and grid are left out because pushing them clears and refills the whole widget, which
  // each click would otherwise cause.
  panel.Push(s, kAllAspects & ~(ui::kAspectItems | ui::kAspectGrid | ui::kAspectColour));
}

ControlKind::Slot* ControlKind::SlotOf(FormPanel& panel, ui::CtrlId id) {
  // Uses find, as operator[] would insert an empty slot for an unknown id.
  auto it = panel.slots_.find(id);
  return it == panel.slots_.end() ? nullptr : it->second.get();
}

wxSize ControlKind::AtLeastBest(wxWindow* w, wxSize given) {
  const wxSize best = w->GetBestSize();
  // Each side is taken separately: given 80x20 and best 95x18 make 95x20.
  return wxSize(std::max(given.x, best.x), std::max(given.y, best.y));
}

void ControlKind::BindClick(FormPanel& panel, wxWindow* w, const wxEventTypeTag<wxCommandEvent>& type, ui::CtrlId id) {
  w->Bind(type, [&panel, id](wxCommandEvent&) {
    if (!Quiet(panel)) User(panel, id, [](ui::Control& c) { c.UserClick(); });
  });
}

}  // namespace lumarix::uiwx
