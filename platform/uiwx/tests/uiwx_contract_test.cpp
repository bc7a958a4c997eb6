// The adapter's contract, on real widgets under an Xvfb server of the
// test's own: one model notice per programmatic write and per user edit for
// each control kind, focus loss before the click, lazy pages, the default
// button, item data, rich-text colours and positions, the clipboard, the
// view raster on screen, the main frame, and a program run with a command
// file that saves screenshots.
#include <gtest/gtest.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/dcscreen.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/spinbutt.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clipboard.h"
#include "UiWx.h"
#include "XvfbRun.h"

namespace ui = lumarix::ui;
namespace uiwx = lumarix::uiwx;
namespace cb = lumarix::clipboard;

#if UIWX_TEST_X11
// Where the top-level window titled `title` is in the X server's stacking
// order of `display` (0 at the bottom), -1 when it is not there
// (XStacking.cpp). The requests the toolkit holds are sent first.
int StackingPlace(void* display, const char* title);
#endif

namespace {

ui::DialogTemplate Everything() {
  ui::DialogTemplate t;
  t.id = 700;
  t.caption = "Every kind";
  t.rect = {0, 0, 260, 190};
  t.controls = {
      {24, ui::Kind::Group, "Group", {2, 2, 256, 186}},
      {10, ui::Kind::Edit, "", {8, 10, 60, 12}},
      {11, ui::Kind::Static, "Label", {72, 12, 40, 10}, ui::kStyleNotify},
      {12, ui::Kind::Check, "Check", {8, 26, 60, 10}},
      {13, ui::Kind::Radio, "A", {8, 40, 30, 10}, ui::kStyleGroup},
      {14, ui::Kind::Radio, "B", {40, 40, 30, 10}},
      {16, ui::Kind::Combo, "", {8, 54, 70, 60}, ui::kStyleDropDownList},
      {26, ui::Kind::Combo, "", {82, 54, 70, 60}, ui::kStyleDropDown},
      {17, ui::Kind::List, "", {156, 10, 60, 40}},
      {18, ui::Kind::Spin, "", {68, 10, 10, 12}, ui::kStyleSetBuddyInt, 10},
      {19, ui::Kind::Slider, "", {8, 72, 100, 14}},
      {20, ui::Kind::Progress, "", {8, 90, 100, 8}},
      {21, ui::Kind::RichText, "", {8, 102, 120, 50}},
      {22, ui::Kind::Grid, "", {132, 102, 120, 50}},
      {23, ui::Kind::ScrollBar, "", {220, 10, 10, 80}, ui::kStyleVertical},
      {ui::kIdOk, ui::Kind::Button, "OK", {110, 170, 40, 14}, ui::kStyleDefault},
      {ui::kIdCancel, ui::Kind::Button, "Cancel", {155, 170, 40, 14}},
      {30, ui::Kind::Button, "Apply", {200, 170, 40, 14}},
  };
  return t;
}

// Value notices as "id:Notice:P|U" (focus notices kept apart).
struct Recorder {
  std::vector<std::string> seen, focus;
  explicit Recorder(ui::Form& f) {
    f.OnAny([this](ui::Event& e) {
      const std::string s =
          std::to_string(e.id) + ":" + ui::NoticeName(e.notice) + (e.origin == ui::Origin::User ? ":U" : ":P");
      (e.notice == ui::Notice::SetFocus || e.notice == ui::Notice::KillFocus ? focus : seen).push_back(s);
    });
  }
  std::vector<std::string> Take() {
    uiwx::Pump(0);  // any echo the toolkit sends arrives now
    focus.clear();
    return std::exchange(seen, {});
  }
};

// A form shown in a frame of its own, as a modeless window.
struct Shown {
  ui::Form form;
  wxFrame* top;
  uiwx::FormPanel* panel;
  explicit Shown(ui::DialogTemplate t) : form(std::move(t)) {
    top = new wxFrame(nullptr, wxID_ANY, "contract");
    panel = new uiwx::FormPanel(top, form);
    top->SetClientSize(panel->GetBestSize());
    top->Show();
    uiwx::Pump(30);
  }
  ~Shown() {
    top->Destroy();
    uiwx::Pump(0);
  }
  template <class T>
  T* W(ui::CtrlId id) {
    return dynamic_cast<T*>(panel->Widget(id));
  }
};

using Strings = std::vector<std::string>;

TEST(Contract, ProgrammaticWritesGiveOneNoticeAndReachTheWidgets) {
  Shown s(Everything());
  ui::Form& f = s.form;
  f.Ctrl(17).AddItem("y");
  f.Ctrl(16).AddItem("x");
  f.Ctrl(22).Grid().columns = {{"Name", 60}, {"Value", 50, true}};
  f.Ctrl(22).Grid().cells = {{"a", "1"}, {"b", "2"}};
  f.Ctrl(22).GridChanged();
  f.Ctrl(23).SetRange(0, 50);
  f.Ctrl(19).SetRange(0, 100);
  f.Ctrl(20).SetRange(0, 10);
  f.Ctrl(18).SetRange(0, 20);
  Recorder r(f);
  f.Ctrl(10).SetText("12");
  EXPECT_EQ(r.Take(), Strings{"10:Changed:P"});
  EXPECT_EQ(s.W<wxTextCtrl>(10)->GetValue(), "12");
  f.Ctrl(11).SetText("New");
  EXPECT_EQ(r.Take(), Strings{"11:Changed:P"});
  EXPECT_EQ(s.W<wxStaticText>(11)->GetLabel(), "New");
  f.Ctrl(24).SetText("Frame");
  EXPECT_EQ(r.Take(), Strings{"24:Changed:P"});
  f.Ctrl(12).SetCheck(1);
  EXPECT_EQ(r.Take(), Strings{"12:Clicked:P"});
  EXPECT_TRUE(s.W<wxCheckBox>(12)->GetValue());
  f.Ctrl(14).SetCheck(1);
  EXPECT_EQ(r.Take(), Strings{"14:Clicked:P"});
  EXPECT_TRUE(s.W<wxRadioButton>(14)->GetValue());
  f.Ctrl(16).SetSel(0);
  EXPECT_EQ(r.Take(), Strings{"16:SelChanged:P"});
  EXPECT_EQ(s.W<wxOwnerDrawnComboBox>(16)->GetSelection(), 0);
  f.Ctrl(17).SetSel(0);
  EXPECT_EQ(r.Take(), Strings{"17:SelChanged:P"});
  EXPECT_EQ(s.W<wxListBox>(17)->GetSelection(), 0);
  f.Ctrl(18).SetPos(7);
  EXPECT_EQ(r.Take(), (Strings{"10:Changed:P", "18:Changed:P"}));
  EXPECT_EQ(s.W<wxSpinButton>(18)->GetValue(), 7);
  EXPECT_EQ(s.W<wxTextCtrl>(10)->GetValue(), "7");
  f.Ctrl(19).SetPos(40);
  EXPECT_EQ(r.Take(), Strings{"19:Changed:P"});
  EXPECT_EQ(s.W<wxSlider>(19)->GetValue(), 40);
  f.Ctrl(20).SetPos(3);
  EXPECT_EQ(r.Take(), Strings{"20:Changed:P"});
  EXPECT_EQ(s.W<wxGauge>(20)->GetValue(), 3);
  f.Ctrl(23).SetPos(9);
  EXPECT_EQ(r.Take(), Strings{"23:Changed:P"});
  EXPECT_EQ(s.W<wxScrollBar>(23)->GetThumbPosition(), 9);
  f.Ctrl(22).SetSel(1);
  EXPECT_EQ(r.Take(), Strings{"22:SelChanged:P"});
  EXPECT_EQ(s.W<wxListCtrl>(22)->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
  EXPECT_EQ(s.W<wxListCtrl>(22)->GetItemText(1, 1), "2");
  f.Ctrl(21).Rich().SetText("text");
  EXPECT_EQ(r.Take(), Strings{"21:Changed:P"});
  f.Ctrl(26).SetText("typed");
  EXPECT_EQ(r.Take(), Strings{"26:Changed:P"});
  EXPECT_EQ(s.W<wxComboBox>(26)->GetValue(), "typed");
  // State that is no value: no notice, but the widget follows.
  f.Ctrl(10).Enable(false);
  f.Ctrl(11).Show(false);
  EXPECT_TRUE(r.Take().empty());
  EXPECT_FALSE(s.W<wxTextCtrl>(10)->IsEnabled());
  EXPECT_FALSE(s.W<wxStaticText>(11)->IsShown());
}

TEST(Contract, UserEditsThroughTheWidgetsGiveOneNoticeEach) {
  Shown s(Everything());
  ui::Form& f = s.form;
  f.Ctrl(16).AddItem("x");
  f.Ctrl(16).AddItem("z");
  f.Ctrl(26).AddItem("first");
  f.Ctrl(26).AddItem("second");
  f.Ctrl(17).AddItem("y");
  f.Ctrl(17).AddItem("w");
  f.Ctrl(19).SetRange(0, 100);
  f.Ctrl(23).SetRange(0, 50);
  f.Ctrl(22).Grid().columns = {{"Name", 60}};
  f.Ctrl(22).Grid().cells = {{"a"}, {"b"}};
  f.Ctrl(22).GridChanged();
  f.Ctrl(18).SetRange(0, 20);
  f.On(18, ui::Notice::DeltaPos, [](ui::Event& e) { e.result = 1; });
  Recorder r(f);
  ASSERT_TRUE(uiwx::SimulateText(*s.panel, 10, "34"));
  EXPECT_EQ(r.Take(), Strings{"10:Changed:U"});
  EXPECT_EQ(f.Ctrl(10).Text(), "34");
  ASSERT_TRUE(uiwx::SimulateClick(*s.panel, 12));
  EXPECT_EQ(r.Take(), Strings{"12:Clicked:U"});
  EXPECT_EQ(f.Ctrl(12).Check(), 1);
  f.Ctrl(13).SetCheck(1);
  r.Take();
  ASSERT_TRUE(uiwx::SimulateClick(*s.panel, 14));
  EXPECT_EQ(r.Take(), Strings{"14:Clicked:U"});
  EXPECT_EQ(f.Ctrl(13).Check(), 0);
  EXPECT_FALSE(s.W<wxRadioButton>(13)->GetValue());
  ASSERT_TRUE(uiwx::SimulateSelect(*s.panel, 16, 1));
  EXPECT_EQ(r.Take(), Strings{"16:SelChanged:U"});
  EXPECT_EQ(f.Ctrl(16).Sel(), 1);
  ASSERT_TRUE(uiwx::SimulateSelect(*s.panel, 26, 1));
  EXPECT_EQ(r.Take(), Strings{"26:SelChanged:U"}) << "the combo's text follows without a notice of its own";
  EXPECT_EQ(f.Ctrl(26).Text(), "second");
  ASSERT_TRUE(uiwx::SimulateText(*s.panel, 26, "own"));
  EXPECT_EQ(r.Take(), Strings{"26:Changed:U"});
  ASSERT_TRUE(uiwx::SimulateSelect(*s.panel, 17, 1));
  EXPECT_EQ(r.Take(), Strings{"17:SelChanged:U"});
  ASSERT_TRUE(uiwx::SimulatePos(*s.panel, 19, 55));
  EXPECT_EQ(r.Take(), Strings{"19:Changed:U"});
  EXPECT_EQ(f.Ctrl(19).Pos(), 55);
  ASSERT_TRUE(uiwx::SimulatePos(*s.panel, 23, 12));
  EXPECT_EQ(r.Take(), Strings{"23:Changed:U"});
  EXPECT_EQ(f.Ctrl(23).Pos(), 12);
  ASSERT_TRUE(uiwx::SimulateSelect(*s.panel, 22, 1));
  EXPECT_EQ(r.Take(), Strings{"22:SelChanged:U"});
  EXPECT_EQ(f.Ctrl(22).Sel(), 1);
  // The spin: its delta notice; the model's position (and the buddy) reach the widgets.
  ASSERT_TRUE(uiwx::SimulateSpin(*s.panel, 18, +1));
  EXPECT_EQ(r.Take(), (Strings{"18:DeltaPos:U", "10:Changed:P"}));
  EXPECT_EQ(f.Ctrl(18).Pos(), 1);
  EXPECT_EQ(s.W<wxSpinButton>(18)->GetValue(), 1);
  EXPECT_EQ(s.W<wxTextCtrl>(10)->GetValue(), "1");
  ASSERT_TRUE(uiwx::SimulateClick(*s.panel, 11));
  EXPECT_EQ(r.Take(), Strings{"11:Clicked:U"}) << "a notifying static";
}

TEST(Contract, AHandlerThatCorrectsTheUsersTextIsShown) {
  Shown s(Everything());
  s.form.On(10, ui::Notice::Changed, [](ui::Event& e) {
    ui::Control& c = e.form->Ctrl(10);
    if (e.origin == ui::Origin::User && c.GetInt() > 255) c.SetText("255");
  });
  Recorder r(s.form);
  uiwx::SimulateText(*s.panel, 10, "300");
  Strings seen = r.Take();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Strings{"10:Changed:P", "10:Changed:U"})) << "the user's edit, then the handler's correction";
  EXPECT_EQ(s.W<wxTextCtrl>(10)->GetValue(), "255");
}

TEST(Contract, FocusLossArrivesBeforeTheClick) {
  Shown s(Everything());
  std::vector<std::string> order;
  s.form.OnAny([&](ui::Event& e) {
    if (e.notice == ui::Notice::KillFocus || e.notice == ui::Notice::Clicked)
      order.push_back(std::to_string(e.id) + ":" + ui::NoticeName(e.notice));
  });
  uiwx::SimulateText(*s.panel, 10, "5");
  uiwx::SimulateClick(*s.panel, 30);
  uiwx::Pump(20);
  ASSERT_FALSE(order.empty());
  const auto kill = std::find(order.begin(), order.end(), "10:KillFocus");
  const auto click = std::find(order.begin(), order.end(), "30:Clicked");
  ASSERT_NE(kill, order.end());
  ASSERT_NE(click, order.end());
  EXPECT_LT(kill - order.begin(), click - order.begin());
  EXPECT_EQ(std::count(order.begin(), order.end(), "30:Clicked"), 1);
}

TEST(Contract, ListItemDataRoundTripsThroughTheWidget) {
  Shown s(Everything());
  int a = 0, b = 0;
  s.form.Ctrl(16).AddItem("a", reinterpret_cast<std::uintptr_t>(&a));
  s.form.Ctrl(16).AddItem("b", reinterpret_cast<std::uintptr_t>(&b));
  s.form.Ctrl(17).AddItem("max", ~std::uintptr_t{0});
  uiwx::SimulateSelect(*s.panel, 16, 1);
  const int sel = s.form.Ctrl(16).Sel();
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(reinterpret_cast<int*>(s.form.Ctrl(16).ItemData(sel)), &b);
  EXPECT_EQ(s.W<wxOwnerDrawnComboBox>(16)->GetClientData(1), static_cast<void*>(&b));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.W<wxListBox>(17)->GetClientData(0)), ~std::uintptr_t{0});
}

// A drop-down list tells the form before it opens, and the items the form
// puts in then are the ones the list shows; tool-tips reach the widgets.
TEST(Contract, ADropDownListIsFilledAsItOpensAndToolTipsAreShown) {
  Shown s(Everything());
  int drops = 0;
  s.form.On(16, ui::Notice::DropDown, [&drops](ui::Event& e) {
    ++drops;
    ui::Control& list = e.form->Ctrl(16);
    list.ClearItems();
    list.AddItem("first");
    list.AddItem("second");
  });
  auto* list = s.W<wxOwnerDrawnComboBox>(16);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0u);
  list->Popup();
  uiwx::Pump(30);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetString(1), "second");
  list->Dismiss();
  s.form.Ctrl(16).SetToolTip("Opened images");
  EXPECT_EQ(list->GetToolTipText(), "Opened images");
  s.form.Ctrl(16).SetToolTip("");
  EXPECT_EQ(list->GetToolTip(), nullptr);
}

// The state every kind shares (tool-tip, colour, font, enabled, shown)
// reaches each kind's widget, and gives no notice.
TEST(Contract, EveryKindsWidgetShowsTheStateAllKindsShare) {
  ui::DialogTemplate t = Everything();
  t.controls.push_back({27, ui::Kind::Tab, "", {132, 156, 60, 12}});
  t.controls.push_back({28, ui::Kind::Raster, "", {200, 156, 20, 12}});
  Shown s(std::move(t));
  Recorder r(s.form);
  const wxColour red(200, 10, 10);
  std::vector<ui::Kind> kinds;
  for (const auto& owned : s.form.Controls()) {
    ui::Control& c = *owned;
    kinds.push_back(c.GetKind());
    const std::string kind = ui::KindName(c.GetKind());
    wxWindow* w = s.panel->Widget(c);
    ASSERT_NE(w, nullptr) << kind;
    c.SetToolTip("Tip of " + kind);
    EXPECT_EQ(w->GetToolTipText(), "Tip of " + kind) << kind;
    c.SetTextColour(RGB(200, 10, 10));
    // A rich text's colours are its characters' (its model's), not the control's.
    EXPECT_EQ(w->GetForegroundColour() == red, c.GetKind() != ui::Kind::RichText) << kind;
    c.SetFont(ui::ControlFont{"", 0, 0, 700});
    EXPECT_EQ(w->GetFont().GetNumericWeight(), 700) << kind;
    c.Enable(false);
    EXPECT_FALSE(w->IsEnabled()) << kind;
    c.Show(false);
    EXPECT_FALSE(w->IsShown()) << kind;
    c.Show(true);
    EXPECT_TRUE(w->IsShown()) << kind;
  }
  EXPECT_EQ(r.Take(), Strings{});
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(ui::Kind::Raster) + 1) << "a control of every kind";
}

// The user's events of the kinds that have more than a value: one notice
// each, with the row, column or key it is about.
TEST(Contract, ListAndGridEventsReachTheModelWithTheirRowColumnAndKey) {
  Shown s(Everything());
  ui::Form& f = s.form;
  f.Ctrl(17).AddItem("y");
  f.Ctrl(17).AddItem("w");
  f.Ctrl(17).SetSel(1);
  f.Ctrl(22).Grid().columns = {{"Name", 60}, {"Value", 50, true}};
  f.Ctrl(22).Grid().cells = {{"a", "1"}, {"b", "2"}};
  f.Ctrl(22).GridChanged();
  Strings seen;
  f.OnAny([&seen](ui::Event& e) {
    if (e.origin == ui::Origin::User && e.notice != ui::Notice::SetFocus && e.notice != ui::Notice::KillFocus)
      seen.push_back(std::to_string(e.id) + ":" + ui::NoticeName(e.notice) + " row " + std::to_string(e.row) + " col " +
                     std::to_string(e.col) + " key " + std::to_string(e.key));
  });
  auto gridEvent = [&s](wxEventType type, long row, int col, int code) {
    auto* grid = s.W<wxListCtrl>(22);
    wxListEvent e(type, grid->GetId());
    e.SetEventObject(grid);
    e.m_itemIndex = row;
    e.m_col = col;
    e.m_code = code;
    grid->GetEventHandler()->ProcessEvent(e);
  };
  const struct {
    const char* what;
    std::function<void()> send;
    std::string notice;
  } cases[] = {
      {"grid right click", [&] { gridEvent(wxEVT_LIST_ITEM_RIGHT_CLICK, 1, 0, 0); }, "22:RightClick row 1 col 0 key 0"},
      {"grid column click", [&] { gridEvent(wxEVT_LIST_COL_CLICK, -1, 1, 0); }, "22:ColumnClick row -1 col 1 key 0"},
      {"grid row activated", [&] { gridEvent(wxEVT_LIST_ITEM_ACTIVATED, 0, 0, 0); },
       "22:DoubleClicked row 0 col -1 key 0"},
      {"grid key", [&] { gridEvent(wxEVT_LIST_KEY_DOWN, -1, 0, WXK_DELETE); }, "22:KeyDown row -1 col -1 key 46"},
      {"list double click",
       [&] {
         auto* list = s.W<wxListBox>(17);
         wxCommandEvent e(wxEVT_LISTBOX_DCLICK, list->GetId());
         e.SetEventObject(list);
         e.SetInt(1);
         list->GetEventHandler()->ProcessEvent(e);
       },
       "17:DoubleClicked row 1 col -1 key 0"},
  };
  for (const auto& c : cases) {
    seen.clear();
    c.send();
    uiwx::Pump(0);
    EXPECT_EQ(seen, Strings{c.notice}) << c.what;
  }
}

// Characters the edit's filter refuses never reach the widget.
TEST(Contract, AnEditDropsTheCharactersItsFilterRefuses) {
  Shown s(Everything());
  s.form.Ctrl(10).SetCharFilter([](ui::Control&, char32_t c) { return c >= '0' && c <= '9'; });
  auto* edit = s.W<wxTextCtrl>(10);
  const struct {
    int key;
    bool control;
    bool passes;
  } keys[] = {{'7', false, true}, {'x', false, false}, {'x', true, true} /* a shortcut, not a character */};
  for (const auto& [key, control, passes] : keys) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = key;
    e.m_uniChar = static_cast<wxChar>(key);
    e.m_controlDown = control;
    e.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(e.GetSkipped(), passes) << "key " << key;
  }
}

TEST(Contract, PagesAreMadeLazilyAndShownWhenForced) {
  ui::DialogTemplate t{710, "Sheet", {0, 0, 200, 120}, {{100, ui::Kind::Tab, "", {2, 2, 196, 116}}}};
  Shown s(t);
  int made = 0;
  ui::Control& tab = s.form.Ctrl(100);
  for (int i = 0; i < 3; ++i)
    tab.AddPage("Page " + std::to_string(i), [&made, i]() -> std::unique_ptr<ui::Form> {
      ++made;
      return std::make_unique<ui::Form>(
          ui::DialogTemplate{720 + i,
                             "",
                             {0, 0, 180, 90},
                             {{5, ui::Kind::Edit, "p" + std::to_string(i), {4, 4, 60, 12}}},
                             "Sans",
                             8,
                             true});
    });
  uiwx::Pump(10);
  auto* book = s.W<wxNotebook>(100);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetPageCount(), 3u);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(s.panel->PagePanel(100, 0), nullptr);
  ASSERT_TRUE(tab.SetActivePage(2));
  uiwx::Pump(10);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(book->GetSelection(), 2);
  ASSERT_NE(s.panel->PagePanel(100, 2), nullptr);
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(s.panel->PagePanel(100, 2)->Widget(5))->GetValue(), "p2");
  // The user's tab click makes the page too.
  Recorder r(s.form);
  ASSERT_TRUE(uiwx::SimulateSelect(*s.panel, 100, 0));
  EXPECT_EQ(r.Take(), Strings{"100:PageChanged:U"});
  EXPECT_EQ(made, 2);
  EXPECT_EQ(tab.ActivePage(), 0);
  EXPECT_EQ(s.panel->PagePanel(100, 1), nullptr);
}

// Widgets larger than their template rectangles (the toolkit's fields and
// buttons, a long text) grow, and what lies right of them or below moves by
// as much: nothing overlaps, nothing is clipped, rows and groups stay.
TEST(Contract, TemplateLayoutGrowsWhereAWidgetNeedsRoomAndKeepsTheOrder) {
  ui::RegisterBitmap(9001, ui::Bitmap{16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 90)});
  ui::DialogTemplate t{711,
                       "Growth",
                       {0, 0, 150, 80},
                       {{40, ui::Kind::Group, "Settings", {2, 2, 146, 50}},
                        {41, ui::Kind::Static, "A label far longer than its rectangle", {8, 14, 20, 8}},
                        {42, ui::Kind::Edit, "12", {30, 12, 40, 12}},
                        {43, ui::Kind::Spin, "", {62, 12, 10, 12}, ui::kStyleSetBuddyInt, 42},
                        {44, ui::Kind::Check, "Keep", {80, 12, 30, 10}},
                        {45, ui::Kind::Combo, "", {8, 30, 60, 80}, ui::kStyleDropDownList},
                        {46, ui::Kind::Button, "Pick", {112, 30, 16, 14}, ui::kStyleBitmap},
                        {ui::kIdOk, ui::Kind::Button, "OK", {50, 60, 40, 14}, ui::kStyleDefault}}};
  Shown s(t);
  s.form.Ctrl(46).SetImages(9001, 0, 0);
  uiwx::Pump(10);
  EXPECT_EQ(uiwx::CheckFormLayout(*s.panel), std::vector<std::string>{});
  const wxRect label = s.W<wxWindow>(41)->GetRect(), edit = s.W<wxWindow>(42)->GetRect();
  const wxRect spin = s.W<wxWindow>(43)->GetRect(), check = s.W<wxWindow>(44)->GetRect();
  const wxRect combo = s.W<wxWindow>(45)->GetRect(), ok = s.W<wxWindow>(ui::kIdOk)->GetRect();
  const wxRect group = s.W<wxWindow>(40)->GetRect();
  EXPECT_GE(label.width, s.W<wxWindow>(41)->GetBestSize().x);
  EXPECT_GE(edit.x, label.GetRight());
  EXPECT_GE(spin.x, edit.GetRight()) << "the spin steps its edit from beside it";
  EXPECT_GE(check.x, spin.GetRight());
  EXPECT_GE(combo.y, edit.GetBottom());
  EXPECT_LT(combo.height, 60) << "the box keeps its own height, not its list's";
  EXPECT_GE(ok.y, group.GetBottom());
  EXPECT_TRUE(group.Contains(check) && group.Contains(combo));
  EXPECT_GE(s.panel->GetMinSize().x, check.GetRight());
  // The bitmap button shows its picture, not its text.
  auto* pick = s.W<wxButton>(46);
  EXPECT_TRUE(pick->GetBitmap().IsOk());
  EXPECT_EQ(pick->GetLabel(), "");
  // A longer text later moves its neighbours too.
  const int before = s.W<wxWindow>(44)->GetRect().x;
  s.form.Ctrl(41).SetText("A label that is longer still than the first one was");
  uiwx::Pump(10);
  EXPECT_GT(s.W<wxWindow>(44)->GetRect().x, before);
  s.top->SetClientSize(s.panel->GetMinSize());  // a frame of this test's own: it does not follow its panel
  uiwx::Pump(10);
  EXPECT_EQ(uiwx::CheckFormLayout(*s.panel), std::vector<std::string>{});
}

TEST(Contract, EnterPressesTheDefaultButtonOfAModalDialog) {
  ui::Form f(Everything());
  f.On(30, ui::Notice::Clicked, [](ui::Event& e) { e.form->EndDialog(30); });
  auto press = [](int key) {
    wxTheApp->CallAfter([key] {
      uiwx::PumpUntil([] { return uiwx::RunningModal() != nullptr; }, 2000);
      ui::Form* m = uiwx::RunningModal();
      if (m) uiwx::SimulateKey(uiwx::DialogOf(*m), key);
    });
  };
  press(WXK_RETURN);
  EXPECT_EQ(f.DoModal(), ui::kIdOk);
  f.OnInit([](ui::Form& form) { form.SetDefaultId(30); });
  press(WXK_RETURN);
  EXPECT_EQ(f.DoModal(), 30) << "the default moved to Apply";
  press(WXK_ESCAPE);
  EXPECT_EQ(f.DoModal(), ui::kIdCancel);
}

// Escape over an open drop-down list closes the list and leaves the
// dialog open; the next Escape cancels the dialog.
TEST(Contract, EscapeClosesAnOpenListBeforeItsDialog) {
  ui::Form f(Everything());
  bool listClosed = false, dialogKept = false;
  wxTheApp->CallAfter([&] {
    uiwx::PumpUntil([] { return uiwx::RunningModal() != nullptr; }, 2000);
    ui::Form* m = uiwx::RunningModal();
    if (!m) return;
    uiwx::FormDialog* dialog = uiwx::DialogOf(*m);
    auto* list = dialog ? dynamic_cast<wxOwnerDrawnComboBox*>(dialog->Panel()->Widget(16)) : nullptr;
    if (!list) {
      uiwx::SimulateKey(dialog, WXK_ESCAPE);
      return;
    }
    list->Popup();
    uiwx::Pump(30);
    uiwx::SimulateKey(list, WXK_ESCAPE);
    uiwx::Pump(30);
    listClosed = !list->IsPopupShown();
    dialogKept = uiwx::RunningModal() == m;
    uiwx::SimulateKey(dialog, WXK_ESCAPE);
  });
  EXPECT_EQ(f.DoModal(), ui::kIdCancel);
  EXPECT_TRUE(listClosed);
  EXPECT_TRUE(dialogKept);
}

TEST(Contract, RichTextColoursAndPositionsMatchTheModel) {
  ui::DialogTemplate t{730, "Rich", {0, 0, 200, 100}, {{21, ui::Kind::RichText, "", {2, 2, 196, 96}}}};
  Shown s(t);
  ui::RichText& m = s.form.Ctrl(21).Rich();
  auto* w = s.W<wxTextCtrl>(21);
  ASSERT_NE(w, nullptr);
  ui::CharFormat blue, red;
  blue.colour = RGB(0, 0, 255);
  red.colour = RGB(255, 0, 0);
  m.SetSelectionCharFormat(blue, ui::kCfmColour);
  m.ReplaceSel("#include \"A.h\"\n");
  ui::CharFormat black;
  m.SetSelectionCharFormat(black, ui::kCfmColour);
  m.ReplaceSel("x = f(1);\ny = 2;\n");
  m.SetSel(21, 22);  // the "1"
  m.SetSelectionCharFormat(red, ui::kCfmColour);
  // An include goes in after the first line.
  m.SetSel(15, 15);
  m.SetSelectionCharFormat(blue, ui::kCfmColour);
  m.ReplaceSel("#include \"B.h\"\n");
  uiwx::Pump(10);
  EXPECT_EQ(w->GetLastPosition(), m.Length());
  EXPECT_EQ(std::string(w->GetValue().utf8_str()), m.Text());
  for (long line = 0; line < m.LineCount(); ++line) EXPECT_EQ(w->XYToPosition(0, line), m.LineIndex(line)) << line;
  for (long pos : {0L, 14L, 15L, 29L, 30L, 35L, 36L, 37L, m.Length() - 1}) {
    wxTextAttr a;
    ASSERT_TRUE(w->GetStyle(pos, a)) << pos;
    const COLORREF want = m.FormatAt(pos).colour;
    EXPECT_EQ(a.GetTextColour(), wxColour(GetRValue(want), GetGValue(want), GetBValue(want))) << "position " << pos;
  }
  EXPECT_EQ(std::string(w->GetRange(36, 37).utf8_str()), "1");
  EXPECT_EQ(m.FormatAt(36).colour, RGB(255, 0, 0));
  long a = 0, b = 0;
  m.GetSel(&a, &b);
  long wa = 0, wb = 0;
  w->GetSelection(&wa, &wb);
  EXPECT_EQ(wa, a);
  EXPECT_EQ(wb, b);
}

TEST(Contract, ClipboardBitmapRoundTripsThroughTheDesktop) {
  // 3 x 2, 24 bits, bottom-up: rows padded to 12 bytes.
  std::vector<std::uint8_t> dib(40 + 2 * 12, 0);
  dib[0] = 40, dib[4] = 3, dib[8] = 2, dib[12] = 1, dib[14] = 24, dib[20] = 24;
  const std::uint8_t px[2][3][3] = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {200, 100, 50}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int k = 0; k < 3; ++k)
        dib[40 + static_cast<std::size_t>(y) * 12 + static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(k)] =
            px[y][x][k];
  ASSERT_TRUE(cb::OpenClipboard(&dib));
  cb::EmptyClipboard();
  cb::SetClipboardData(cb::CF_DIB, dib);
  cb::CloseClipboard();
  ASSERT_TRUE(uiwx::ClipboardToDesktop());
  ASSERT_TRUE(cb::OpenClipboard(&dib));
  cb::EmptyClipboard();
  cb::CloseClipboard();
  ASSERT_TRUE(uiwx::ClipboardFromDesktop());
  ASSERT_TRUE(cb::OpenClipboard(&dib));
  auto back = cb::GetClipboardData(cb::CF_DIB);
  cb::CloseClipboard();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, dib);
  // Damaged blocks give nothing.
  wxImage img;
  std::vector<std::uint8_t> shortDib(dib.begin(), dib.begin() + 50);
  EXPECT_FALSE(uiwx::DibToImage(shortDib, &img));
  std::vector<std::uint8_t> oneBit = dib;
  oneBit[14] = 1;
  EXPECT_FALSE(uiwx::DibToImage(oneBit, &img));
}

TEST(Contract, ClipboardChangesReachTheDesktopByThemselves) {
  // Text set on our clipboard is on the desktop's once ours closes.
  const std::string text = "First();\nSecond();\n";
  ASSERT_TRUE(cb::OpenClipboard(&text));
  cb::EmptyClipboard();
  cb::SetClipboardData(cb::CF_TEXT, std::vector<std::uint8_t>(text.begin(), text.end()));
  cb::CloseClipboard();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject desktop;
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(desktop));
  wxTheClipboard->Close();
  EXPECT_EQ(std::string(desktop.GetText().utf8_str()), text);

  // An 8-bit bitmap of ours shows on the desktop; coming back to the
  // program does not replace it by the desktop's 24-bit copy of it.
  std::vector<std::uint8_t> grey(40 + 256 * 4 + 2 * 4, 0);
  grey[0] = 40, grey[4] = 2, grey[8] = 2, grey[12] = 1, grey[14] = 8;
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k)
      grey[40 + static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i);
  grey[40 + 1024] = 17;
  ASSERT_TRUE(cb::OpenClipboard(&grey));
  cb::EmptyClipboard();
  cb::SetClipboardData(cb::CF_DIB, grey);
  cb::CloseClipboard();
  EXPECT_FALSE(uiwx::TakeNewDesktopBitmap());
  ASSERT_TRUE(cb::OpenClipboard(&grey));
  auto kept = cb::GetClipboardData(cb::CF_DIB);
  cb::CloseClipboard();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, grey);
}

struct Card : ui::View {
  void OnDraw(HDC dc) override {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        SetPixel(dc, x, y, RGB(static_cast<unsigned>(x * 5) & 255, static_cast<unsigned>(y * 7) & 255, (x ^ y) & 255));
  }
};

TEST(Contract, AViewShowsItsRasterUnchanged) {
  Card card;
  auto* top = new wxFrame(nullptr, wxID_ANY, "view");
  auto* panel = new uiwx::RasterPanel(top, card);
  top->SetClientSize(48, 32);
  top->Show();
  uiwx::Pump(50);
  panel->Update();
  uiwx::Pump(20);
  ASSERT_EQ(card.Width(), 48);
  HDC raster = card.Render();
  ASSERT_NE(raster, nullptr);
  const wxRect r = panel->GetScreenRect();
  wxBitmap shot(r.width, r.height, 24);
  {
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  const wxImage img = shot.ConvertToImage();
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const COLORREF c = GetPixel(raster, x, y);
      if (img.GetRed(x, y) != GetRValue(c) || img.GetGreen(x, y) != GetGValue(c) || img.GetBlue(x, y) != GetBValue(c))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  top->Destroy();
  uiwx::Pump(0);
}

// The screen pixels of a window, as a screenshot reads them.
wxImage ShotOf(wxWindow* w) {
  const std::string path = testing::TempDir() + "uiwx_contract_shot.png";
  wxImage img;
  if (!uiwx::SaveScreenshot(w, path) || !img.LoadFile(path, wxBITMAP_TYPE_PNG)) ADD_FAILURE() << "no screenshot";
  return img;
}

TEST(Contract, ACheckListDrawsTheTicksOfItsItemDataAndHandsTickClicksToTheModel) {
  ui::DialogTemplate t{701, "Ticks", {0, 0, 120, 80}, {{40, ui::Kind::List, "", {5, 5, 100, 60}, ui::kStyleCheckList}}};
  Shown s(std::move(t));
  ui::Control& list = s.form.Ctrl(40);
  // The model toggles the selected item's tick, on a new selection or a click.
  auto toggle = [&list](ui::Event& e) {
    if (e.origin == ui::Origin::User) list.SetItemData(list.Sel(), list.ItemData(list.Sel()) ? 0 : 1);
  };
  s.form.On(40, ui::Notice::SelChanged, toggle);
  s.form.On(40, ui::Notice::Clicked, toggle);
  list.AddItem("first", 1);
  list.AddItem("second", 0);
  list.AddItem("third", 1);
  auto* box = s.W<wxCheckListBox>(40);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsChecked(0));
  EXPECT_FALSE(box->IsChecked(1));
  EXPECT_TRUE(box->IsChecked(2));

  // Pixels: a tick set by the model is drawn at the left of its row only,
  // and taking it away gives the first picture back.
  const wxImage before = ShotOf(s.panel);
  list.SetItemData(1, 1);
  EXPECT_TRUE(box->IsChecked(1));
  const wxImage ticked = ShotOf(s.panel);
  ASSERT_TRUE(before.IsOk() && ticked.IsOk());
  ASSERT_EQ(before.GetSize(), ticked.GetSize());
  const wxRect area = box->GetRect();  // in the panel
  int changed = 0, outside = 0;
  for (int y = 0; y < before.GetHeight(); ++y)
    for (int x = 0; x < before.GetWidth(); ++x)
      if (before.GetRed(x, y) != ticked.GetRed(x, y) || before.GetGreen(x, y) != ticked.GetGreen(x, y) ||
          before.GetBlue(x, y) != ticked.GetBlue(x, y)) {
        ++changed;
        if (!area.Contains(x, y) || x >= area.x + area.width / 2) ++outside;
      }
  EXPECT_GT(changed, 4);
  EXPECT_EQ(outside, 0);
  list.SetItemData(1, 0);
  const wxImage again = ShotOf(s.panel);
  ASSERT_EQ(before.GetSize(), again.GetSize());
  EXPECT_EQ(
      memcmp(before.GetData(), again.GetData(), static_cast<std::size_t>(before.GetWidth()) * before.GetHeight() * 3),
      0);

  // A tick box clicked on an unselected item selects it (the model ticks it),
  // on the selected item it is a click (the model unticks it).
  ASSERT_TRUE(uiwx::SimulateTick(*s.panel, 40, 1));
  EXPECT_EQ(list.Sel(), 1);
  EXPECT_EQ(list.ItemData(1), 1u);
  EXPECT_TRUE(box->IsChecked(1));
  ASSERT_TRUE(uiwx::SimulateTick(*s.panel, 40, 1));
  EXPECT_EQ(list.ItemData(1), 0u);
  EXPECT_FALSE(box->IsChecked(1));
  // A model that refuses the change: the widget shows the model's tick again.
  s.form.On(40, ui::Notice::Clicked, [&list](ui::Event&) { list.SetItemData(2, 1); });
  list.SetSel(2);
  ASSERT_TRUE(uiwx::SimulateTick(*s.panel, 40, 2));
  EXPECT_EQ(list.ItemData(2), 1u);
  EXPECT_TRUE(box->IsChecked(2));
}

TEST(Contract, MainFrameShowsTheModelAndRoutesMenuCommands) {
  ui::MainFrame frame;
  frame.SetTitle("Frame");
  frame.SetRect({0, 0, 640, 480});
  ui::Menu& view = frame.MenuBar().AppendPopup("&View");
  view.Append(130, "&Tool Bar");
  ui::Menu& window = frame.MenuBar().AppendPopup("&Window");
  window.Append(57650, "&Cascade");
  ui::CommandTable app;
  int ran = 0;
  bool on = true;
  app.On(130, [&] { ++ran, on = !on; });
  app.OnUpdate(130, [&](ui::CmdUI& u) { u.SetCheck(on); });
  app.On(57650, [] {});
  app.OnRange(500000, 500019, [&](int) { ++ran; });
  frame.appCommands = &app;
  frame.Status().SetPanes({{0, "Ready"}, {0, "CAP", 40}});
  Card a, b;
  frame.AddChild("One").SetPanes(1, 1, {&a});
  frame.AddChild("Two").SetPanes(1, 1, {&b});
  auto* w = new uiwx::MainFrameWindow(frame);
  w->Show();
  uiwx::Pump(50);
  ASSERT_NE(w->GetMenuBar(), nullptr);
  EXPECT_EQ(w->GetMenuBar()->GetMenuCount(), 2u);
  wxMenuItem* item = w->GetMenuBar()->FindItem(130);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsChecked());
  wxCommandEvent click(wxEVT_MENU, 130);
  w->GetEventHandler()->ProcessEvent(click);
  uiwx::Pump(20);
  EXPECT_EQ(ran, 1);
  item = w->GetMenuBar()->FindItem(130);
  EXPECT_TRUE(item == nullptr || !item->IsChecked());
  // Window-list entries inserted by the program appear in the menu.
  window.Insert(2, 500000, "Histogram");
  window.InsertSeparator(2, 499999);
  w->Refresh();
  ASSERT_NE(w->GetMenuBar()->FindItem(uiwx::WxIdOf(500000)), nullptr);
  // Tabs: children in order, the active one selected, user's tab activates.
  EXPECT_EQ(w->Notebook()->GetPageCount(), 2u);
  EXPECT_EQ(w->Notebook()->GetSelection(), 1);
  w->Notebook()->SetSelection(0);
  uiwx::Pump(10);
  EXPECT_EQ(frame.Active()->Title(), "One");
  frame.Children()[0]->Show(false);
  uiwx::Pump(10);
  EXPECT_EQ(w->Notebook()->GetPageCount(), 1u);
  frame.Status().SetText("Busy");
  w->Refresh();
  EXPECT_EQ(w->GetStatusBar()->GetStatusText(0), "Busy");
  // The close box asks the model.
  frame.onClose = [] { return false; };
  w->Close(false);
  uiwx::Pump(10);
  EXPECT_TRUE(w->IsShown());
  frame.onClose = {};
  w->Close(false);
  uiwx::Pump(10);
  EXPECT_TRUE(frame.IsClosed());
}

#if UIWX_TEST_X11
// The same on the toolkit's own display.
int StackingPlace(const char* title) { return ::StackingPlace(wxGetDisplayInfo().dpy, title); }

// A page the program selects (the window of a document made from a tool
// window's New button, a document its Next button picks) brings the main
// window forward: the tool windows are above it again before the loop
// turns, so the user's next click in a tool window (its Execute) reaches it.
TEST(Contract, ToolWindowsStayAboveTheMainWindowWhenTheProgramSelectsAPage) {
  ui::MainFrame frame;
  frame.SetTitle("Stacked frame");
  frame.SetRect({0, 0, 640, 480});
  Card a, b;
  frame.AddChild("One").SetPanes(1, 1, {&a});
  frame.AddChild("Two").SetPanes(1, 1, {&b});
  auto* w = new uiwx::MainFrameWindow(frame);
  wxWindow* oldTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(w);
  w->Show();
  ASSERT_TRUE(uiwx::PumpUntil([&] { return w->IsShownOnScreen(); }, 3000));
  ui::DialogTemplate t = Everything();
  t.caption = "Stacked tool";
  ui::Form tool(t);
  ASSERT_TRUE(tool.Create());
  tool.ShowWindow(true);
  uiwx::FormDialog* d = uiwx::DialogOf(tool);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(uiwx::PumpUntil([&] { return d->IsShownOnScreen(); }, 3000));
  uiwx::Pump(50);
  ASSERT_GT(StackingPlace("Stacked tool"), StackingPlace("Stacked frame"));
  for (int page : {0, 1}) {
    frame.Activate(frame.Children()[static_cast<std::size_t>(page)]);
    EXPECT_EQ(w->Notebook()->GetSelection(), page);
    EXPECT_GT(StackingPlace("Stacked tool"), StackingPlace("Stacked frame")) << page;
    uiwx::Pump(50);
    EXPECT_GT(StackingPlace("Stacked tool"), StackingPlace("Stacked frame")) << page;
  }
  tool.Destroy();
  w->Close(false);
  uiwx::Pump(10);
  wxTheApp->SetTopWindow(oldTop);
}
#endif

// What the toolkit writes to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
    std::fflush(stderr);
    if (file_) dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    Restore();
    if (file_) std::fclose(file_);
  }
  std::string Text() {
    Restore();
    std::string text;
    if (!file_) return text;
    std::rewind(file_);
    for (int ch; (ch = std::fgetc(file_)) != EOF;) text += static_cast<char>(ch);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// Windows opened one after the other, each with a new status text in the
// same turn (as an opened image tells its size): the frame's tabs are drawn
// once they are laid out, and the toolkit has nothing to warn of.
TEST(Contract, ATabOpenedWithAStatusTextIsDrawnOnceLaidOut) {
  std::vector<std::unique_ptr<Card>> cards;
  ui::MainFrame frame;
  frame.SetTitle("Frame");
  frame.SetRect({0, 0, 640, 480});
  frame.Status().SetPanes({{0, "Ready"}, {0, "", 120}});
  cards.push_back(std::make_unique<Card>());
  frame.AddChild("First").SetPanes(1, 1, {cards.back().get()});
  auto* w = new uiwx::MainFrameWindow(frame);
  w->Show();
  ASSERT_TRUE(uiwx::PumpUntil([&] { return w->IsShownOnScreen(); }, 3000));
  uiwx::Pump(50);
  std::string warnings;
  {
    StderrCapture toolkit;
    for (int i = 0; i < 4; ++i) {
      cards.push_back(std::make_unique<Card>());
      frame.AddChild("Window " + std::to_string(i)).SetPanes(1, 1, {cards.back().get()});
      frame.Status().SetText("Opened window " + std::to_string(i));
      frame.Status().SetPaneText(1, std::to_string(100 + i) + " x 80");
      w->Refresh();
      uiwx::Pump(20);
    }
    warnings = toolkit.Text();
  }
  EXPECT_EQ(w->Notebook()->GetPageCount(), 5u);
  EXPECT_EQ(w->GetStatusBar()->GetStatusText(0), "Opened window 3");
  EXPECT_EQ(warnings.find("Gtk-"), std::string::npos) << warnings;
  w->Close(false);
  uiwx::Pump(10);
  EXPECT_TRUE(frame.IsClosed());
}

// Closing the main frame while a modal dialog runs (a session's command
// file, the window manager) ends the dialog as cancelled, then closes the
// frame; the dialog is never deleted under its loop.
TEST(Contract, ClosingTheMainFrameEndsItsModalDialogFirst) {
  ui::MainFrame frame;
  frame.SetTitle("Frame");
  frame.SetRect({0, 0, 640, 480});
  auto* w = new uiwx::MainFrameWindow(frame);
  wxWindow* oldTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(w);
  w->Show();
  uiwx::Pump(20);
  ui::Form f(Everything());
  wxTheApp->CallAfter([w] {
    uiwx::PumpUntil([] { return uiwx::RunningModal() != nullptr; }, 2000);
    w->Close(false);
    uiwx::Pump(20);  // the frame's deletion would come here
  });
  EXPECT_EQ(f.DoModal(), ui::kIdCancel);
  EXPECT_TRUE(uiwx::PumpUntil([&] { return frame.IsClosed(); }, 3000));
  uiwx::Pump(20);
  wxTheApp->SetTopWindow(oldTop);
}

// An operation sets the wait cursor and the arrow within one command: the
// windows show the wait cursor in between, with no turn of the loop.
TEST(Contract, TheWaitCursorShowsOverEveryWindowUntilTheArrowIsBack) {
  ASSERT_FALSE(wxIsBusy());
  ui::SetCursor(ui::kCursorWait);
  EXPECT_TRUE(wxIsBusy());
  ui::SetCursor(ui::kCursorArrow);
  EXPECT_FALSE(wxIsBusy());
}

TEST(Contract, TimersFireFromTheWxLoop) {
  int fired = 0;
  int owner = 0;
  ui::SetTimer(&owner, 1, 20, [&](std::uintptr_t) { ++fired; });
  EXPECT_TRUE(uiwx::PumpUntil([&] { return fired >= 2; }, 3000));
  ui::KillTimers(&owner);
}

TEST(Contract, AProgramRunsACommandFileAndSavesScreenshots) {
  const std::string dir = testsupport::ArtifactsFolder();
  std::filesystem::create_directories(dir);
  const std::string commands = dir + "/uiwx_demo.commands";
  std::ofstream(commands) << "waitfor main\n"
                             "screenshot main uiwx_demo_main.png\n"
                             "command 4001\n"
                             "waitfor 300\n"
                             "text 300 11 128\n"
                             "click 300 13\n"
                             "select 300 12 1\n"
                             "screenshot 300 uiwx_demo_options.png\n"
                             "activate 1\n"
                             "screenshot main uiwx_demo_script.png\n"
                             "command 57665\n";
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  const testsupport::ProgramRun run = testsupport::RunOnDisplay(
      {UIWX_DEMO}, display, {"LUMARIX_UI_COMMANDS=" + commands, "LUMARIX_ARTIFACTS=" + dir}, 60);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("Gtk-CRITICAL"), std::string::npos) << run.err;
  const auto size = testsupport::PngSize(dir + "/uiwx_demo_main.png");
  EXPECT_EQ(size.first, 900);
  EXPECT_EQ(size.second, 640);
  std::string why;
  EXPECT_TRUE(uiwx::CheckScreenshot(dir + "/uiwx_demo_main.png", 900, 640, &why)) << why;
  EXPECT_TRUE(uiwx::CheckScreenshot(dir + "/uiwx_demo_options.png", 0, 0, &why)) << why;
  EXPECT_TRUE(uiwx::CheckScreenshot(dir + "/uiwx_demo_script.png", 900, 640, &why)) << why;
}

// A wait for a window that never shows, or that never closes, ends the run
// as a failure at its deadline instead of going on (or hanging).
TEST(Contract, ACommandFileWaitThatTimesOutFailsTheRun) {
  const std::string dir = testsupport::ArtifactsFolder();
  std::filesystem::create_directories(dir);
  struct Case {
    const char* wait;
  } cases[] = {{"waitfor 4242 300"}, {"waitgone main 300"}};
  for (const Case& c : cases) {
    const std::string commands = dir + "/uiwx_demo_timeout.commands";
    // No exit command after it: the runner's end closes the program with
    // the run's result.
    std::ofstream(commands) << "waitfor main\n" << c.wait << "\n";
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const testsupport::ProgramRun run = testsupport::RunOnDisplay(
        {UIWX_DEMO}, display, {"LUMARIX_UI_COMMANDS=" + commands, "LUMARIX_ARTIFACTS=" + dir}, 60);
    EXPECT_NE(run.exitCode, 0) << c.wait;
    EXPECT_NE(run.err.find(std::string("timed out: ") + c.wait), std::string::npos) << run.err;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::XvfbServer xvfb(1280, 1024);
  if (!xvfb.ok()) return testsupport::XvfbServer::NotAvailable("the adapter tests");
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  if (!uiwx::Start(argc, argv)) {
    std::fprintf(stderr, "wxWidgets did not start on %s\n", xvfb.display().c_str());
    return 1;
  }
  uiwx::SetPromptsHeadless(true);
  const int rc = RUN_ALL_TESTS();
  uiwx::Stop();
  return rc;
}
