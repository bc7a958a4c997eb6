// The list kinds of a form panel: combo boxes (drop-down lists among them),
// list boxes (tick lists among them) and grids.
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/odcombo.h>

#include <algorithm>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {

// The items of a combo or list box, its selection and (a combo box with a
// field) its text.
void PushListItems(const ui::Control& c, wxWindow* w, unsigned aspects) {
  if (aspects & ui::kAspectItems) {
    auto* items = dynamic_cast<wxItemContainer*>(w);
    items->Clear();
    for (const ui::Item& it : c.Items())
      items->Append(W(it.text), reinterpret_cast<void*>(it.data));  // NOLINT: pointer-sized data
  }
  if (aspects & (ui::kAspectItems | ui::kAspectSelection | ui::kAspectText)) {
    auto* sel = dynamic_cast<wxItemContainerImmutable*>(w);
    if (sel->GetSelection() != c.Sel()) sel->SetSelection(c.Sel() < 0 ? wxNOT_FOUND : c.Sel());
    const wxString text = W(c.Text());
    if (auto* combo = dynamic_cast<wxComboBox*>(w); combo && combo->GetValue() != text) combo->ChangeValue(text);
  }
}

class ComboAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    // A template's combo height counts its dropped-down list; the box itself keeps its own height.
    const wxSize box(r.width, -1);
    // A drop-down list is drawn by wx, so it says when it is about to open
    // (a native choice does not): the form refills it before it drops down.
    if (c.Style() & ui::kStyleDropDownList)
      return new wxOwnerDrawnComboBox(&panel, wxID_ANY, wxEmptyString, r.GetPosition(), box, 0, nullptr, wxCB_READONLY);
    return new wxComboBox(&panel, wxID_ANY, W(c.Text()), r.GetPosition(), box, 0, nullptr, 0);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override { PushListItems(*s.c, s.w, aspects); }
  void Bind(FormPanel& panel, Slot& s) const override {
    const ui::CtrlId id = s.c->Id();
    wxWindow* w = s.w;
    auto chosen = [&panel, id, w](wxCommandEvent&) {
      if (Quiet(panel)) return;
      const int sel = dynamic_cast<wxItemContainerImmutable*>(w)->GetSelection();
      User(panel, id, [&](ui::Control& c) { c.UserSelect(sel); });
    };
    w->Bind(wxEVT_CHOICE, chosen);
    w->Bind(wxEVT_COMBOBOX, chosen);
    w->Bind(wxEVT_TEXT, [&panel, id, w](wxCommandEvent&) {
      if (Quiet(panel)) return;
      auto* combo = dynamic_cast<wxComboBox*>(w);
      if (!combo) return;
      const std::string v = U(combo->GetValue());
      // Choosing an item also sets the text: that is the selection's notice, not another.
      if (v == Ctrl(panel, id).Text()) return;
      User(panel, id, [&](ui::Control& c) { c.UserSetText(v); });
    });
    w->Bind(wxEVT_COMBOBOX_DROPDOWN, [&panel, id](wxCommandEvent&) {
      if (Quiet(panel)) return;
      User(panel, id, [](ui::Control& c) { c.UserDropDown(); });
      // The form refills the list on this notice: the new items go in before it opens.
      if (Slot* s = SlotOf(panel, id)) PushAgain(panel, *s, ui::kAspectItems | ui::kAspectSelection);
    });
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override {
    // Wide enough for its items up to half again its rectangle; a longer item
    // (a file's path) is cut short by the toolkit rather than widen the form.
    // Its rectangle's height counts the dropped-down list: the box keeps its own.
    const wxSize best = w->GetBestSize();
    return wxSize(std::max(given.x, std::min(best.x, given.x + given.x / 2)), best.y);
  }
  bool GrowsWithContent() const override { return true; }
};

class ListAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const override {
    if (c.Style() & ui::kStyleCheckList)
      return new wxCheckListBox(&panel, wxID_ANY, r.GetPosition(), r.GetSize(), 0, nullptr, wxLB_SINGLE);
    return new wxListBox(&panel, wxID_ANY, r.GetPosition(), r.GetSize(), 0, nullptr, wxLB_SINGLE);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    PushListItems(c, s.w, aspects);
    // A tick list shows its items' data as ticks.
    if (auto* ticks = dynamic_cast<wxCheckListBox*>(s.w); ticks && (aspects & (ui::kAspectItems | ui::kAspectTicks))) {
      const int n = std::min(static_cast<int>(ticks->GetCount()), c.ItemCount());
      for (int i = 0; i < n; ++i) {
        const bool on = c.ItemData(i) != 0;
        if (ticks->IsChecked(static_cast<unsigned>(i)) != on) ticks->Check(static_cast<unsigned>(i), on);
      }
    }
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    const ui::CtrlId id = s.c->Id();
    auto* list = static_cast<wxListBox*>(s.w);
    list->Bind(wxEVT_LISTBOX, [&panel, id, list](wxCommandEvent&) {
      if (Quiet(panel)) return;
      const int sel = list->GetSelection();
      if (sel == Ctrl(panel, id).Sel()) return;
      User(panel, id, [&](ui::Control& c) { c.UserSelect(sel); });
    });
    list->Bind(wxEVT_LISTBOX_DCLICK, [&panel, id, list](wxCommandEvent&) {
      if (Quiet(panel)) return;
      const int sel = list->GetSelection();
      User(panel, id, [&](ui::Control& c) { c.UserDoubleClick(sel); });
    });
    // A tick box clicked: the model toggles it (selecting the item, or a
    // click on the selected one) and its ticks are shown again.
    list->Bind(wxEVT_CHECKLISTBOX, [&panel, id, list](wxCommandEvent& e) {
      if (Quiet(panel)) return;
      const int item = e.GetInt();
      auto* ticks = static_cast<wxCheckListBox*>(list);
      ui::Control& m = Ctrl(panel, id);
      if (item < 0 || item >= m.ItemCount()) return;
      const bool wanted = ticks->IsChecked(static_cast<unsigned>(item));
      if ((m.ItemData(item) != 0) != wanted) {
        User(panel, id, [&](ui::Control& c) {
          if (c.Sel() != item) {
            c.UserSelect(item);
          } else {
            c.UserClick();
          }
        });
      }
      if (Slot* t = SlotOf(panel, id)) PushAgain(panel, *t, ui::kAspectTicks);
    });
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override {
    return wxSize(std::max(given.x, w->GetBestSize().x), given.y);
  }
  bool GrowsWithContent() const override { return true; }
  bool Scrolls() const override { return true; }
};

class GridAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control&, const wxRect& r) const override {
    return new wxListCtrl(&panel, wxID_ANY, r.GetPosition(), r.GetSize(), wxLC_REPORT | wxLC_SINGLE_SEL);
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* g = static_cast<wxListCtrl*>(s.w);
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
        if (static_cast<std::size_t>(row) < m.rowData.size())
          g->SetItemPtrData(row, m.rowData[static_cast<std::size_t>(row)]);
      }
    }
    if (aspects & (ui::kAspectGrid | ui::kAspectSelection)) {
      const long shown = g->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
      if (shown != c.Sel()) {
        if (shown >= 0) g->SetItemState(shown, 0, wxLIST_STATE_SELECTED);
        if (c.Sel() >= 0) g->SetItemState(c.Sel(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      }
    }
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    const ui::CtrlId id = s.c->Id();
    s.w->Bind(wxEVT_LIST_ITEM_SELECTED, [&panel, id](wxListEvent& e) {
      if (Quiet(panel)) return;
      const int row = static_cast<int>(e.GetIndex());
      if (row == Ctrl(panel, id).Sel()) return;
      User(panel, id, [&](ui::Control& c) { c.UserGridClick(row, 0, false); });
    });
    s.w->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [&panel, id](wxListEvent& e) {
      const int row = static_cast<int>(e.GetIndex());
      if (!Quiet(panel)) User(panel, id, [&](ui::Control& c) { c.UserGridClick(row, 0, true); });
    });
    s.w->Bind(wxEVT_LIST_COL_CLICK, [&panel, id](wxListEvent& e) {
      const int col = e.GetColumn();
      if (!Quiet(panel)) User(panel, id, [&](ui::Control& c) { c.UserColumnClick(col); });
    });
    s.w->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&panel, id](wxListEvent& e) {
      const int row = static_cast<int>(e.GetIndex());
      if (!Quiet(panel)) User(panel, id, [&](ui::Control& c) { c.UserDoubleClick(row); });
    });
    s.w->Bind(wxEVT_LIST_KEY_DOWN, [&panel, id](wxListEvent& e) {
      const int key = VirtualKeyOf(e.GetKeyCode());
      if (!Quiet(panel) && key) User(panel, id, [&](ui::Control& c) { c.UserKey(key); });
    });
  }
  bool Scrolls() const override { return true; }
};

const ComboAdapter theComboAdapter;
const ListAdapter theListAdapter;
const GridAdapter theGridAdapter;

}  // namespace

const ControlKind& kComboKind = theComboAdapter;
const ControlKind& kListKind = theListAdapter;
const ControlKind& kGridKind = theGridAdapter;

}  // namespace lumarix::uiwx
