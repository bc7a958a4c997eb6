// The kinds of a form panel that hold other windows: tab controls (a form
// panel per page) and raster areas (a view's raster panel).
#include <wx/notebook.h>

#include "FormPanelKinds.h"

namespace lumarix::uiwx {

namespace {

// Tab controls. The notebook's tabs, pageHolders and pagePanels share one index, and a null in
// pagePanels marks a page whose form the model has not made yet.
class TabAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control&, const wxRect& r) const override {
    return new wxNotebook(&panel, wxID_ANY, r.GetPosition(), r.GetSize());
  }
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    auto* book = static_cast<wxNotebook*>(s.w);
    if (!(aspects & (ui::kAspectPages | ui::kAspectSelection))) return;
    // Pages come before the selection, since the active page may be one whose tab is only added
    // here.
    MakePages(s);
    // ChangeSelection, unlike SetSelection, sends no page-changing event, so the model's own
    // choice does not come back as a user's.
    if (c.ActivePage() >= 0 && book->GetSelection() != c.ActivePage())
      book->ChangeSelection(static_cast<std::size_t>(c.ActivePage()));
  }
  void Bind(FormPanel& panel, Slot& s) const override {
    // The changing event is used because it can still be vetoed: the tab switches only if
    // UserSelect accepts the page. While the panel is quiet the change passes without asking the
    // model.
    s.w->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [&panel, id = s.c->Id()](wxBookCtrlEvent& e) {
      if (Quiet(panel)) return;
      const int page = e.GetSelection();
      bool ok = false;
      User(panel, id, [&](ui::Control& c) { ok = c.UserSelect(page); });
      if (!ok) e.Veto();
    });
  }
  wxSize Least(const ui::Control&, wxWindow* w, wxSize given) const override { return AtLeastBest(w, given); }
  bool GrowsWithContent() const override { return true; }

 private:
  // A tab for every page, and a form panel for every page the model has made.
  static void MakePages(Slot& s) {
    auto* book = static_cast<wxNotebook*>(s.w);
    ui::Control& c = *s.c;
    // Only the missing tabs are added, so repeated pushes are harmless: with one holder and three
    // pages, this adds indexes 1 and 2.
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
      // Pages may be made later than their tabs, so each push looks again and fills only holders
      // that have no panel yet.
      if (page && !s.pagePanels[static_cast<std::size_t>(i)]) {
        wxPanel* holder = s.pageHolders[static_cast<std::size_t>(i)];
        auto* panel = new FormPanel(holder, *page);
        holder->GetSizer()->Add(panel, 1, wxEXPAND);
        holder->Layout();
        s.pagePanels[static_cast<std::size_t>(i)] = panel;
        // Comes last, when the panel is already in its holder and slot, so that the tab control
        // makes room for a page in place.
        PageGrew(*panel);
      }
    }
  }
};

class RasterAdapter : public ControlKind {
 public:
  wxWindow* Make(FormPanel& panel, ui::Control&, const wxRect& r) const override {
    // A plain panel serves as a container, because the control may have no view yet and its view
    // can be replaced later.
    return new wxPanel(&panel, wxID_ANY, r.GetPosition(), r.GetSize());
  }
  // The control's view, in a raster panel filling the widget.
  void Push(FormPanel&, Slot& s, unsigned aspects) const override {
    const ui::Control& c = *s.c;
    if (!(aspects & ui::kAspectImages) || !c.GetView()) return;
    // The same view keeps its raster panel; HasView is asked first, before Model is used for the
    // comparison.
    if (s.raster && s.raster->HasView() && &s.raster->Model() == c.GetView()) return;
    if (s.raster) s.raster->Destroy();
    s.raster = new RasterPanel(s.w, *c.GetView());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(s.raster, 1, wxEXPAND);
    // SetSizer deletes the sizer of an earlier view, so sizers do not pile up when the view
    // changes.
    s.w->SetSizer(sizer);
    s.w->Layout();
  }
};

const TabAdapter theTabAdapter;
const RasterAdapter theRasterAdapter;

}  // namespace

const ControlKind& kTabKind = theTabAdapter;
const ControlKind& kRasterKind = theRasterAdapter;

}  // namespace lumarix::uiwx
