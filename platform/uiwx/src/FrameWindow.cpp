#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/weakref.h>

#include <algorithm>
#include <map>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
// wx takes menu and tool ids below 0x7fff outside its stock range, or ids
// it hands out itself; other commands get one of those, kept for the run.
std::map<int, int>& WxIdsOfCommands() {
  static std::map<int, int> m;
  return m;
}
std::map<int, int>& CommandsOfWxIds() {
  static std::map<int, int> m;
  return m;
}

// The frame's status bar. The toolkit's own bar paints a changed text at
// once, and that paints everything in the window that waits for painting,
// before the toolkit has laid out this turn's changes: a tab the notebook
// got this turn (a window opened, then a status text set in the same turn)
// would be drawn before it has a place ("Drawing a gadget with negative
// dimensions"). This one marks the changed pane for painting; the toolkit
// paints it in its next frame, after the layout.
class DeferredStatusBar : public wxStatusBar {
 public:
  explicit DeferredStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY) {}

 protected:
  void DoUpdateStatusText(int number) override {
    wxRect r;
    if (GetFieldRect(number, r)) Refresh(true, &r);
  }
};
}  // namespace

int WxIdOf(int command) {
  if (command >= 0 && command < 0x7fff && (command < wxID_LOWEST || command > wxID_HIGHEST)) return command;
  auto it = WxIdsOfCommands().find(command);
  if (it != WxIdsOfCommands().end()) return it->second;
  const int id = wxIdManager::ReserveId(1);
  WxIdsOfCommands()[command] = id;
  CommandsOfWxIds()[id] = command;
  return id;
}

int CommandOf(int wxId) {
  auto it = CommandsOfWxIds().find(wxId);
  return it == CommandsOfWxIds().end() ? wxId : it->second;
}

namespace {
// The wx key code of a virtual-key code.
int WxKeyOf(int vk) {
  switch (vk) {
    case ui::kVkBack: return WXK_BACK;
    case ui::kVkTab: return WXK_TAB;
    case ui::kVkReturn: return WXK_RETURN;
    case ui::kVkEscape: return WXK_ESCAPE;
    case ui::kVkPrior: return WXK_PAGEUP;
    case ui::kVkNext: return WXK_PAGEDOWN;
    case ui::kVkEnd: return WXK_END;
    case ui::kVkHome: return WXK_HOME;
    case ui::kVkLeft: return WXK_LEFT;
    case ui::kVkUp: return WXK_UP;
    case ui::kVkRight: return WXK_RIGHT;
    case ui::kVkDown: return WXK_DOWN;
    case ui::kVkInsert: return WXK_INSERT;
    case ui::kVkDelete: return WXK_DELETE;
    default: break;
  }
  if (vk >= ui::kVkF1 && vk < ui::kVkF1 + 24) return WXK_F1 + (vk - ui::kVkF1);
  return vk;  // letters, digits, space
}
}  // namespace

struct MainFrameWindow::Bars {
  struct Tool {
    ui::ToolBar* model;
    wxToolBar* bar;
    FormPanel* strip = nullptr;
    std::uint64_t version = ~0ull;
  };
  std::vector<Tool> tools;
  std::vector<FormPanel*> dialogBars;
  std::string menuShape;
  std::uint64_t menuVersion = ~0ull;
  std::uint64_t statusVersion = ~0ull;
  std::size_t dialogBarCount = 0;
  std::size_t acceleratorCount = ~std::size_t{0};
};

namespace {
// A small generated button face: a rounded square with the tip's first letter.
wxBitmap ButtonFace(const ui::ToolBar& tb, const ui::ToolButton& b) {
  const int n = tb.imageSize;
  if (b.image >= 0 && static_cast<std::size_t>(b.image) < tb.images.size() &&
      tb.images[static_cast<std::size_t>(b.image)].size() == static_cast<std::size_t>(n) * n * 3) {
    wxImage img(n, n, false);
    std::copy(tb.images[static_cast<std::size_t>(b.image)].begin(), tb.images[static_cast<std::size_t>(b.image)].end(),
              img.GetData());
    return wxBitmap(img);
  }
  wxBitmap bmp(16, 16, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
  dc.Clear();
  const unsigned hue = static_cast<unsigned>(b.id) * 2654435761u;
  dc.SetBrush(wxBrush(wxColour(60 + (hue >> 8) % 140, 60 + (hue >> 16) % 140, 60 + (hue >> 24) % 140)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRoundedRectangle(1, 1, 14, 14, 3);
  const std::string label = b.tooltip.empty() ? b.prompt : b.tooltip;
  if (!label.empty()) {
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(7).Bold()));
    const wxString ch = W(label.substr(0, 1));
    const wxSize ext = dc.GetTextExtent(ch);
    dc.DrawText(ch, (16 - ext.x) / 2, (16 - ext.y) / 2);
  }
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

std::string MenuShape(const ui::Menu& m) {
  std::string s;
  for (const ui::MenuItem& it : m.Items()) {
    s += it.separator ? "-" : it.popup ? "[" + it.text + MenuShape(*it.popup) + "]" : std::to_string(it.id) + it.text;
    s += it.checkable ? "c" : "n";  // an item that can show a mark is made checkable
    s += ";";
  }
  return s;
}

}  // namespace

wxMenu* BuildMenu(const ui::Menu& m) {
  auto* menu = new wxMenu;
  for (const ui::MenuItem& it : m.Items()) {
    if (it.separator) {
      menu->AppendSeparator();
    } else if (it.popup) {
      menu->AppendSubMenu(BuildMenu(*it.popup), W(it.text));
    } else {
      wxMenuItem* item =
          menu->Append(WxIdOf(it.id), W(it.text), wxString(), it.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
      if (it.checkable) item->Check(it.checked);
      item->Enable(it.enabled);
    }
  }
  return menu;
}

namespace {
void SyncMenu(wxMenu* w, const ui::Menu& m) {
  std::size_t k = 0;
  for (const ui::MenuItem& it : m.Items()) {
    if (k >= w->GetMenuItemCount()) return;
    wxMenuItem* item = w->FindItemByPosition(k++);
    if (it.separator) continue;
    if (it.popup) {
      if (item->GetSubMenu()) SyncMenu(item->GetSubMenu(), *it.popup);
      continue;
    }
    if (item->IsEnabled() != it.enabled) item->Enable(it.enabled);
    if (item->IsCheckable() && item->IsChecked() != it.checked) item->Check(it.checked);
    if (item->GetItemLabel() != W(it.text)) item->SetItemLabel(W(it.text));
  }
}
}  // namespace

MainFrameWindow::MainFrameWindow(ui::MainFrame& frame)
    : wxFrame(nullptr, wxID_ANY, W(frame.Title()), wxPoint(frame.rect.left, frame.rect.top),
              wxSize(frame.rect.right - frame.rect.left, frame.rect.bottom - frame.rect.top)),
      frame_(frame),
      bars_(std::make_unique<Bars>()) {
  frame_.hostData = this;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  topBars_ = new wxBoxSizer(wxVERTICAL);
  bottomBars_ = new wxBoxSizer(wxVERTICAL);
  book_ = new wxNotebook(this, wxID_ANY);
  book_->SetBackgroundColour(wxColour(128, 128, 128));
  sizer->Add(topBars_, 0, wxEXPAND);
  sizer->Add(book_, 1, wxEXPAND);
  sizer->Add(bottomBars_, 0, wxEXPAND);
  SetSizer(sizer);
  SetStatusBar(new DeferredStatusBar(this));
  Bind(wxEVT_MENU, &MainFrameWindow::OnMenu, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrameWindow::OnCloseWindow, this);
  Bind(wxEVT_IDLE, &MainFrameWindow::OnIdle, this);
  // Files dropped anywhere on the frame (its children pass the drop up).
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
    if (gone_ || !frame_.onDropFiles) return;
    std::vector<std::string> paths;
    for (int i = 0; i < e.GetNumberOfFiles(); ++i) paths.push_back(U(e.GetFiles()[i]));
    frame_.onDropFiles(paths);
    Refresh();
  });
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    e.Skip();
    if (gone_) return;
    frame_.UpdateMenus();
    SyncBars();
  });
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MainFrameWindow::OnPageChanged, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (inSync_ || gone_) return;
    inSync_ = true;
    const wxRect r = GetRect();
    frame_.rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    CallAfter([this] {
      if (gone_) return;
      const wxSize c = book_->GetClientSize();
      if (frame_.ClientSize().cx != c.x || frame_.ClientSize().cy != c.y) frame_.SetClientSize(c.x, c.y);
    });
    inSync_ = false;
  });
  // Bars first, then the layout, so the children's pages start at their real size.
  Refresh();
  Layout();
  for (ui::ChildFrame* c : frame_.Children()) ChildAdded(*c);
  ActiveChanged(frame_.Active());
  frame_.SetListener(this);
  if (frame_.maximized) Maximize();
  // Tool windows made before the frame become its own, once it is shown.
  CallAfter([this] {
    if (!gone_) AdoptHeldDialogs(this);
  });
}

MainFrameWindow::~MainFrameWindow() {
  if (gone_) return;
  frame_.SetListener(nullptr);
  if (frame_.hostData == this) frame_.hostData = nullptr;
}

void MainFrameWindow::FrameDestroyed() {
  gone_ = true;
  Hide();
  Destroy();
}

wxWindow* MainFrameWindow::ChildWindow(ui::ChildFrame* c) const {
  auto it = pages_.find(c);
  return it == pages_.end() ? nullptr : it->second;
}

void MainFrameWindow::RebuildMenu() {
  auto* bar = new wxMenuBar;
  for (const ui::MenuItem& it : frame_.MenuBar().Items())
    if (it.popup) bar->Append(BuildMenu(*it.popup), W(it.text));
  wxMenuBar* old = GetMenuBar();
  SetMenuBar(bar);
  delete old;
}

void MainFrameWindow::RebuildToolBars() {
  // Tool bars are made once for each model bar; their buttons are remade when the bar changes.
  for (const auto& tb : frame_.ToolBars()) {
    auto it = std::find_if(bars_->tools.begin(), bars_->tools.end(),
                           [&](const Bars::Tool& t) { return t.model == tb.get(); });
    if (it == bars_->tools.end()) {
      auto* bar =
          new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
      bar->SetToolBitmapSize(wxSize(16, 16));
      topBars_->Insert(bars_->tools.size(), bar, 0, wxEXPAND);
      bars_->tools.push_back({tb.get(), bar});
      it = bars_->tools.end() - 1;
    }
    if (it->version == tb->Version()) continue;
    const bool shapeOnly = it->bar->GetToolsCount() > 0;
    if (!shapeOnly) {
      std::map<ui::CtrlId, int> widths;
      for (const ui::ToolButton& b : tb->Buttons())
        if (b.kind == ui::ButtonKind::Control) widths[b.id] = b.width > 0 ? b.width : 80;
      bool stripPlaced = false;
      for (const ui::ToolButton& b : tb->Buttons()) {
        switch (b.kind) {
          case ui::ButtonKind::Separator: it->bar->AddSeparator(); break;
          case ui::ButtonKind::Control:
            // The strip's controls sit together where the first of them is.
            if (!stripPlaced) {
              auto* holder = new wxControl(it->bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
              it->strip = new FormPanel(holder, tb->Strip(), FormPanel::Layout::Row, widths);
              auto* hs = new wxBoxSizer(wxHORIZONTAL);
              hs->Add(it->strip, 1, wxEXPAND);
              holder->SetSizerAndFit(hs);
              it->bar->AddControl(holder);
              stripPlaced = true;
            }
            break;
          default:
            it->bar->AddTool(WxIdOf(b.id), W(b.tooltip), ButtonFace(*tb, b), W(b.tooltip),
                             b.kind == ui::ButtonKind::Check ? wxITEM_CHECK : wxITEM_NORMAL);
            it->bar->SetToolLongHelp(WxIdOf(b.id), W(b.prompt));
            break;
        }
      }
      it->bar->Realize();
    }
    for (const ui::ToolButton& b : tb->Buttons()) {
      if (b.kind != ui::ButtonKind::Button && b.kind != ui::ButtonKind::Check) continue;
      if (it->bar->GetToolEnabled(WxIdOf(b.id)) != b.enabled) it->bar->EnableTool(WxIdOf(b.id), b.enabled);
      if (b.kind == ui::ButtonKind::Check && it->bar->GetToolState(WxIdOf(b.id)) != b.checked)
        it->bar->ToggleTool(WxIdOf(b.id), b.checked);
    }
    it->bar->Show(tb->IsVisible());
    it->version = tb->Version();
  }
}

void MainFrameWindow::SyncBars() {
  // Menu: remade when its items change, otherwise brought in line.
  const std::string shape = MenuShape(frame_.MenuBar());
  if (shape != bars_->menuShape) {
    bars_->menuShape = shape;
    RebuildMenu();
  } else if (bars_->menuVersion != frame_.MenuBar().Version() && GetMenuBar()) {
    std::size_t k = 0;
    for (const ui::MenuItem& it : frame_.MenuBar().Items())
      if (it.popup && k < GetMenuBar()->GetMenuCount()) SyncMenu(GetMenuBar()->GetMenu(k++), *it.popup);
  }
  bars_->menuVersion = frame_.MenuBar().Version();
  RebuildToolBars();
  // Accelerators (the table is set once it has entries, and again when their number changes).
  const auto& keys = frame_.accelerators.entries;
  if (keys.size() != bars_->acceleratorCount) {
    std::vector<wxAcceleratorEntry> entries;
    for (const ui::Accelerator& a : keys) {
      int flags = wxACCEL_NORMAL;
      if (a.mods & ui::kModShift) flags |= wxACCEL_SHIFT;
      if (a.mods & ui::kModCtrl) flags |= wxACCEL_CTRL;
      if (a.mods & ui::kModAlt) flags |= wxACCEL_ALT;
      entries.emplace_back(flags, WxKeyOf(a.key), WxIdOf(a.cmd));
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    bars_->acceleratorCount = keys.size();
  }
  // Dialog bars.
  const auto& dbs = frame_.DialogBars();
  for (std::size_t i = bars_->dialogBarCount; i < dbs.size(); ++i) {
    auto* panel = new FormPanel(this, *dbs[i].first);
    (dbs[i].second ? bottomBars_ : topBars_)->Add(panel, 0, wxEXPAND | wxALL, 1);
    bars_->dialogBars.push_back(panel);
  }
  bars_->dialogBarCount = dbs.size();
  // Status bar.
  const ui::StatusBar& st = frame_.Status();
  if (bars_->statusVersion != st.Version()) {
    wxStatusBar* sb = GetStatusBar();
    const auto& panes = st.Panes();
    if (!panes.empty()) {
      std::vector<int> widths;
      for (const ui::StatusPane& p : panes) widths.push_back(p.width < 0 ? -1 : p.width);
      if (sb->GetFieldsCount() != static_cast<int>(panes.size())) sb->SetFieldsCount(static_cast<int>(panes.size()));
      sb->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
      for (std::size_t i = 0; i < panes.size(); ++i)
        if (sb->GetStatusText(static_cast<int>(i)) != W(panes[i].text))
          sb->SetStatusText(W(panes[i].text), static_cast<int>(i));
    }
    sb->Show(st.IsVisible());
    bars_->statusVersion = st.Version();
    Layout();
  }
  if (GetTitle() != W(frame_.Title())) SetTitle(W(frame_.Title()));
}

void MainFrameWindow::Refresh() {
  if (gone_) return;
  frame_.UpdateMenus();
  frame_.UpdateStatusPanes();
  const std::size_t before = bars_->tools.size() + bars_->dialogBarCount;
  SyncBars();
  if (bars_->tools.size() + bars_->dialogBarCount != before) Layout();
}

void MainFrameWindow::BuildChild(ui::ChildFrame& c, wxWindow* page) {
  page->DestroyChildren();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  std::vector<wxWindow*> panes;
  auto make = [&](wxWindow* parent, std::size_t i) -> wxWindow* {
    if (i < c.Panes().size()) return new RasterPanel(parent, *c.Panes()[i]);
    if (i < c.FormPanes().size()) return new FormPanel(parent, *c.FormPanes()[i]);
    return nullptr;
  };
  const std::size_t count = std::max(c.Panes().size(), c.FormPanes().size());
  if (count >= 2) {
    // The splitter starts at the page's size, so no pane is ever given less than nothing.
    wxSize room = page->GetClientSize();
    room.IncTo(wxSize(200, 200));
    auto* split = new wxSplitterWindow(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
    split->SetSize(room);
    split->SetMinimumPaneSize(48);
    wxWindow* a = make(split, 0);
    wxWindow* b = make(split, 1);
    const int h = c.RowHeight(0);
    if (c.Rows() >= 2) split->SplitHorizontally(a, b, h > 0 && h < room.y - 48 ? h : 0);
    else split->SplitVertically(a, b, 0);
    split->SetSashGravity(0.5);
    sizer->Add(split, 1, wxEXPAND);
    if (h > 0 && c.Rows() >= 2)
      CallAfter([this, split, h] {
        if (!gone_ && split->GetClientSize().y > h + 48) split->SetSashPosition(h);
      });
  } else if (count == 1) {
    sizer->Add(make(page, 0), 1, wxEXPAND);
  }
  page->SetSizer(sizer);
  page->Layout();
}

void MainFrameWindow::ChildAdded(ui::ChildFrame& c) {
  auto* page = new wxPanel(book_, wxID_ANY);
  page->SetSize(book_->GetClientSize());  // not at creation: that would make it the least size
  pages_[&c] = page;
  c.hostData = page;
  BuildChild(c, page);
  if (c.IsVisible()) book_->AddPage(page, W(c.Title()), false);
  else page->Hide();
}

void MainFrameWindow::ChildRemoved(ui::ChildFrame& c) {
  auto it = pages_.find(&c);
  if (it == pages_.end()) return;
  const int index = book_->FindPage(it->second);
  if (index != wxNOT_FOUND) book_->DeletePage(static_cast<std::size_t>(index));
  else it->second->Destroy();
  pages_.erase(it);
}

void MainFrameWindow::ChildChanged(ui::ChildFrame& c) {
  auto it = pages_.find(&c);
  if (it == pages_.end()) return;
  wxWindow* page = it->second;
  int index = book_->FindPage(page);
  if (c.IsVisible() && index == wxNOT_FOUND) {
    // Shown again: it goes back in creation order.
    std::size_t at = 0;
    for (ui::ChildFrame* other : frame_.Children()) {
      if (other == &c) break;
      if (other->IsVisible() && book_->FindPage(pages_[other]) != wxNOT_FOUND) ++at;
    }
    book_->InsertPage(at, page, W(c.Title()), false);
    index = static_cast<int>(at);
  } else if (!c.IsVisible() && index != wxNOT_FOUND) {
    book_->RemovePage(static_cast<std::size_t>(index));
    page->Hide();
    return;
  }
  if (index != wxNOT_FOUND && book_->GetPageText(static_cast<std::size_t>(index)) != W(c.Title()))
    book_->SetPageText(static_cast<std::size_t>(index), W(c.Title()));
  // Panes changed: rebuilt.
  const std::size_t count = std::max(c.Panes().size(), c.FormPanes().size());
  std::size_t shown = 0;
  for (wxWindow* w : page->GetChildren()) shown += dynamic_cast<wxSplitterWindow*>(w) ? 2 : 1;
  if (shown != count) BuildChild(c, page);
}

void MainFrameWindow::ActiveChanged(ui::ChildFrame* c) {
  if (!c) return;
  auto it = pages_.find(c);
  if (it == pages_.end()) return;
  const int index = book_->FindPage(it->second);
  if (index == wxNOT_FOUND || book_->GetSelection() == index) return;
  book_->ChangeSelection(static_cast<std::size_t>(index));
  // The toolkit focuses the selected page and brings the main window forward
  // for it, over the tool windows: they go back above it at once (not when
  // the activation comes round, later), so a click meant for a tool window,
  // as its Execute after a document was made from it, reaches it.
  if (IsShown()) RaiseToolWindows();
}

void MainFrameWindow::FrameChanged() {
  if (inSync_) return;
  inSync_ = true;
  if (GetTitle() != W(frame_.Title())) SetTitle(W(frame_.Title()));
  const wxRect want(frame_.rect.left, frame_.rect.top, frame_.rect.right - frame_.rect.left,
                    frame_.rect.bottom - frame_.rect.top);
  if (!IsMaximized() && want.width > 0 && want.height > 0 && GetRect() != want) SetSize(want);
  inSync_ = false;
  if (frame_.IsClosed()) Destroy();
}

void MainFrameWindow::OnMenu(wxCommandEvent& e) {
  if (gone_) return;
  frame_.Command(CommandOf(e.GetId()));
  Refresh();
}

void MainFrameWindow::OnCloseWindow(wxCloseEvent& e) {
  // A modal dialog runs its loop nested in this frame's, the dialog on that
  // loop's stack and a child of this frame: destroyed now, the frame would
  // delete the dialog under its loop (a free of a stack object). The running
  // dialog ends as cancelled and the close comes back once its loop has
  // returned.
  if (ui::Form* modal = RunningModal()) {
    const bool force = !e.CanVeto();
    AfterModalLoop([self = wxWeakRef<MainFrameWindow>(this), force] {
      if (self) self->Close(force);
    });
    if (!modal->Ended()) modal->EndDialog(ui::kIdCancel);
    if (e.CanVeto()) e.Veto();
    return;
  }
  if (gone_) return (void)Destroy();
  if (frame_.IsClosed() || frame_.Close()) {
    frame_.SetListener(nullptr);
    Destroy();
    return;
  }
  if (e.CanVeto()) e.Veto();
}

void MainFrameWindow::OnIdle(wxIdleEvent& e) {
  e.Skip();
  Refresh();
}

void MainFrameWindow::OnPageChanged(wxBookCtrlEvent& e) {
  e.Skip();
  if (gone_) return;
  const int index = e.GetSelection();
  if (index < 0) return;
  wxWindow* page = book_->GetPage(static_cast<std::size_t>(index));
  for (auto& [child, w] : pages_)
    if (w == page && frame_.Active() != child) frame_.Activate(child);
}

}  // namespace lumarix::uiwx
