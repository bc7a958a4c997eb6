// Forms and controls: one notice per write, focus before clicks, default
// button, lazy pages, item data, modal runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ui.h"

namespace ui = lumarix::ui;
namespace lp = lumarix::platform;

namespace {

// Shared by most tests below, which rely on its ids. Radios 13 and 14 form one group and 15 starts
// another, spin 18 names edit 10 as its buddy, and the OK button carries the default style.
ui::DialogTemplate SampleTemplate() {
  ui::DialogTemplate t;
  t.id = 300;
  t.caption = "Sample";
  t.rect = {0, 0, 200, 120};
  t.controls = {
      {10, ui::Kind::Edit, "", {5, 5, 60, 12}},
      {11, ui::Kind::Static, "Label", {70, 5, 40, 10}},
      {12, ui::Kind::Check, "Check", {5, 20, 60, 10}},
      {13, ui::Kind::Radio, "A", {5, 32, 30, 10}, ui::kStyleGroup},
      {14, ui::Kind::Radio, "B", {40, 32, 30, 10}},
      {15, ui::Kind::Radio, "C", {75, 32, 30, 10}, ui::kStyleGroup},
      {16, ui::Kind::Combo, "", {5, 45, 60, 60}, ui::kStyleDropDownList},
      {17, ui::Kind::List, "", {70, 45, 60, 40}},
      {18, ui::Kind::Spin, "", {65, 5, 10, 12}, ui::kStyleSetBuddyInt, 10},
      {19, ui::Kind::Slider, "", {5, 90, 100, 12}},
      {20, ui::Kind::Progress, "", {5, 104, 100, 8}},
      {21, ui::Kind::RichText, "", {110, 5, 80, 40}},
      {22, ui::Kind::Grid, "", {110, 50, 80, 40}},
      {23, ui::Kind::ScrollBar, "", {190, 5, 8, 80}, ui::kStyleVertical},
      {24, ui::Kind::Group, "Group", {0, 0, 200, 120}},
      {ui::kIdOk, ui::Kind::Button, "OK", {110, 100, 40, 14}, ui::kStyleDefault},
      {ui::kIdCancel, ui::Kind::Button, "Cancel", {155, 100, 40, 14}},
      {30, ui::Kind::Button, "Apply", {60, 100, 40, 14}},
  };
  return t;
}

// Every notice as "id:Notice:P|U".
struct Recorder {
  std::vector<std::string> seen;
  // The handler keeps `this`, so a Recorder must stay where it was made while the form can still
  // send notices.
  explicit Recorder(ui::Form& f) {
    f.OnAny([this](ui::Event& e) {
      seen.push_back(std::to_string(e.id) + ":" + ui::NoticeName(e.notice) +
                     (e.origin == ui::Origin::User ? ":U" : ":P"));
    });
  }
  // Empties the list as it returns it, so each check sees just the notices since the previous
  // Take.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
};

TEST(FormNotices, EachProgrammaticWriteGivesExactlyOneNotice) {
  ui::Form f(SampleTemplate());
  // Items, cells and the range are set before the Recorder exists: the selection and scroll cases
  // need them, and notices from this setup must not count.
  f.Ctrl(16).AddItem("x");
  f.Ctrl(17).AddItem("y");
  f.Ctrl(22).Grid().cells = {{"a"}, {"b"}};
  f.Ctrl(22).GridChanged();
  f.Ctrl(23).SetRange(0, 50);
  Recorder r(f);
  struct Case {
    const char* what;
    std::function<void()> write;
    std::vector<std::string> expected;
  };
  // The cases run in order on one form, so each starts from what the earlier ones left. The
  // append, for one, relies on the "a\nb" written just before it.
  const std::vector<Case> cases = {
      {"edit text", [&] { f.Ctrl(10).SetText("12"); }, {"10:Changed:P"}},
      {"edit same text again", [&] { f.Ctrl(10).SetText("12"); }, {"10:Changed:P"}},
      {"edit float", [&] { f.Ctrl(10).SetFloat(1.5, 2); }, {"10:Changed:P"}},
      {"static text", [&] { f.Ctrl(11).SetText("New"); }, {"11:Changed:P"}},
      {"group text", [&] { f.Ctrl(24).SetText("G"); }, {"24:Changed:P"}},
      {"check", [&] { f.Ctrl(12).SetCheck(1); }, {"12:Clicked:P"}},
      {"radio", [&] { f.Ctrl(14).SetCheck(1); }, {"14:Clicked:P"}},
      {"combo selection", [&] { f.Ctrl(16).SetSel(0); }, {"16:SelChanged:P"}},
      {"list selection", [&] { f.Ctrl(17).SetSel(0); }, {"17:SelChanged:P"}},
      {"grid selection", [&] { f.Ctrl(22).SetSel(1); }, {"22:SelChanged:P"}},
      {"slider", [&] { f.Ctrl(19).SetPos(40); }, {"19:Changed:P"}},
      {"progress", [&] { f.Ctrl(20).SetPos(3); }, {"20:Changed:P"}},
      {"scroll bar", [&] { f.Ctrl(23).SetPos(7); }, {"23:Changed:P"}},
      {"rich text", [&] { f.Ctrl(21).Rich().SetText("a\nb"); }, {"21:Changed:P"}},
      {"rich append", [&] { f.Ctrl(21).Rich().Append("c"); }, {"21:Changed:P"}},
      {"rich colour is no text change",
       [&] {
         ui::CharFormat cf;
         cf.colour = RGB(255, 0, 0);
         // Moving the selection and colouring it both reach listeners flagged as leaving the text
         // unchanged, so no Changed notice is expected.
         f.Ctrl(21).Rich().SetSel(0, 1);
         f.Ctrl(21).Rich().SetSelectionCharFormat(cf, ui::kCfmColour);
       },
       {}},
      // The spin writes its buddy through SetBuddyInt: the buddy's notice, then its own.
      {"spin", [&] { f.Ctrl(18).SetRange(0, 10), f.Ctrl(18).SetPos(4); }, {"10:Changed:P", "18:Changed:P"}},
      {"enable/show/items/range are no value writes",
       [&] {
         // Each of these calls alters the state of a control without writing its value, so
         // together they must give an empty list.
         f.Ctrl(10).Enable(false);
         f.Ctrl(10).Enable(true);
         f.Ctrl(11).Show(false);
         f.Ctrl(17).AddItem("z");
         f.Ctrl(19).SetRange(0, 10);
       },
       {}},
  };
  for (const Case& c : cases) {
    c.write();
    EXPECT_EQ(r.Take(), c.expected) << c.what;
  }
  // The 4 comes from the spin case, which wrote its position into the buddy after the edit cases
  // were done.
  EXPECT_EQ(f.Ctrl(10).Text(), "4");
  EXPECT_EQ(f.Ctrl(21).Text(), "a\nbc");
}

TEST(FormNotices, EachUserEditGivesOneNoticeAfterTheFocusMoves) {
  ui::Form f(SampleTemplate());
  // Done before the Recorder is attached, so that the lists below hold just what the user actions
  // cause.
  f.Ctrl(16).AddItem("x", 7);
  f.Ctrl(17).AddItem("y");
  f.Ctrl(19).SetRange(0, 100);
  Recorder r(f);
  EXPECT_TRUE(f.Ctrl(10).UserSetText("5"));
  // The first edit brings the focus along, and its notice comes before the change.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"10:SetFocus:U", "10:Changed:U"}));
  EXPECT_TRUE(f.Ctrl(10).UserType("67"));
  // The focus is already there, so none moves; typing gives one Changed per character.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"10:Changed:U", "10:Changed:U"}));
  EXPECT_EQ(f.Ctrl(10).Text(), "567");
  // Focus loss comes before the button's click.
  EXPECT_TRUE(f.Ctrl(30).UserClick());
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"10:KillFocus:U", "30:SetFocus:U", "30:Clicked:U"}));
  EXPECT_TRUE(f.Ctrl(12).UserClick());
  EXPECT_EQ(f.Ctrl(12).Check(), 1);
  EXPECT_TRUE(f.Ctrl(16).UserSelect(0));
  EXPECT_EQ(f.Ctrl(16).Text(), "x");
  EXPECT_TRUE(f.Ctrl(19).UserSetPos(60));
  // One Take covers three actions. Each time the old control loses the focus before the new one
  // gains it, and the value notice comes last.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"30:KillFocus:U", "12:SetFocus:U", "12:Clicked:U", "12:KillFocus:U",
                                                "16:SetFocus:U", "16:SelChanged:U", "16:KillFocus:U", "19:SetFocus:U",
                                                "19:Changed:U"}));
  // Disabled and hidden controls take nothing.
  f.Ctrl(17).Enable(false);
  EXPECT_FALSE(f.Ctrl(17).UserSelect(0));
  f.Ctrl(17).Enable(true);
  f.Ctrl(17).Show(false);
  EXPECT_FALSE(f.Ctrl(17).UserSelect(0));
  // Covers both refusals above: they gave no value notice, and the focus did not move either.
  EXPECT_TRUE(r.Take().empty());
}

TEST(FormNotices, RadioClickChecksOnlyWithinItsGroup) {
  ui::Form f(SampleTemplate());
  // One checked button in each group, so that the click on 14 has something to clear in its own
  // group and something to leave alone in the other.
  f.Ctrl(15).SetCheck(1);
  f.Ctrl(13).SetCheck(1);
  Recorder r(f);
  EXPECT_TRUE(f.Ctrl(14).UserClick());
  EXPECT_EQ(f.Ctrl(13).Check(), 0);
  EXPECT_EQ(f.Ctrl(14).Check(), 1);
  EXPECT_EQ(f.Ctrl(15).Check(), 1) << "C starts another group";
  // Button 13 lost its check without a notice of its own; only the clicked button reports.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"14:SetFocus:U", "14:Clicked:U"}));
}

TEST(FormNotices, SpinDeltaMovesOnlyWhenAHandlerAllowsIt) {
  ui::Form f(SampleTemplate());
  f.Ctrl(18).SetRange(0, 5);
  f.Ctrl(18).SetPos(5);
  std::vector<int> deltas;
  bool allow = false;
  // The handler answers through e.result: 1 lets the move happen and 0 keeps the position. It
  // notes the delta in both cases.
  f.On(18, ui::Notice::DeltaPos, [&](ui::Event& e) {
    deltas.push_back(e.delta);
    e.result = allow ? 1 : 0;
  });
  // Returns true although the position stays: the arrow press was delivered, and the handler
  // turned the move down.
  EXPECT_TRUE(f.Ctrl(18).UserSpin(-1));
  EXPECT_EQ(f.Ctrl(18).Pos(), 5) << "result 0 keeps the position";
  allow = true;
  EXPECT_TRUE(f.Ctrl(18).UserSpin(-1));
  EXPECT_EQ(f.Ctrl(18).Pos(), 4);
  EXPECT_EQ(f.Ctrl(10).Text(), "4") << "buddy follows";
  // 4 + 3 = 7 is cut to the upper limit 5, yet the handler was told the full 3 and not the 1 that
  // took effect.
  EXPECT_TRUE(f.Ctrl(18).UserSpin(+3));
  EXPECT_EQ(f.Ctrl(18).Pos(), 5) << "clamped";
  EXPECT_EQ(deltas, (std::vector<int>{-1, -1, 3}));
  EXPECT_EQ(f.Focus(), 0) << "the arrows take no focus";
}

TEST(FormNotices, CharFilterRefusesWithABeep) {
  ui::Form f(SampleTemplate());
  // Backspace passes through the filter as well, so it has to be allowed by name or the user could
  // not delete.
  f.Ctrl(10).SetCharFilter([](ui::Control&, char32_t c) { return (c >= U'0' && c <= U'9') || c == U'\b'; });
  // The beep count is not tied to this form, so beeps from earlier tests have to be cleared first.
  ui::ResetBeepCount();
  int changes = 0;
  f.On(10, ui::Notice::Changed, [&](ui::Event&) { ++changes; });
  // "1" goes in, "a" and "-" beep, "2" makes "12", and the backspace leaves "1": three changes and
  // two beeps.
  f.Ctrl(10).UserType("1a-2\b");
  EXPECT_EQ(f.Ctrl(10).Text(), "1");
  EXPECT_EQ(ui::BeepCount(), 2);
  EXPECT_EQ(changes, 3);
  // Selects the whole text, since -1 as the end means up to the last character.
  f.Ctrl(10).SetEditSel(0, -1);
  f.Ctrl(10).UserType("9");
  EXPECT_EQ(f.Ctrl(10).Text(), "9") << "typing replaces the selection";
}

TEST(FormItems, ItemDataRoundTripsAndExactSearchWraps) {
  ui::Form f(SampleTemplate());
  ui::Control& c = f.Ctrl(16);
  int a = 0, b = 0;
  // The addresses serve as item data to show that a pointer survives the trip through an integer.
  c.AddItem("Alpha", reinterpret_cast<std::uintptr_t>(&a));
  c.AddItem("beta", reinterpret_cast<std::uintptr_t>(&b));
  c.AddItem("ALPHA", ~std::uintptr_t{0});
  EXPECT_EQ(c.ItemData(1), reinterpret_cast<std::uintptr_t>(&b));
  EXPECT_EQ(c.ItemData(2), ~std::uintptr_t{0}) << "all pointer bits kept";
  // There is no item 5; the answer is 0 and not an error.
  EXPECT_EQ(c.ItemData(5), 0u);
  // The search begins after the given index and ignores case, so -1 starts at the top, while 0
  // skips "Alpha" and finds "ALPHA" at 2.
  EXPECT_EQ(c.FindStringExact(-1, "alpha"), 0);
  EXPECT_EQ(c.FindStringExact(0, "alpha"), 2);
  EXPECT_EQ(c.FindStringExact(2, "alpha"), 0) << "wraps";
  // A prefix is not enough for an exact search.
  EXPECT_EQ(c.FindStringExact(-1, "alph"), -1);
  c.SetSel(1);
  // "beta" moves from index 1 to 0 and the selection goes with it; the insertion below moves both
  // back to 1.
  c.DeleteItem(0);
  EXPECT_EQ(c.Sel(), 0) << "selection follows its item";
  c.InsertItem(0, "first", 9);
  EXPECT_EQ(c.Sel(), 1);
  EXPECT_EQ(c.ItemText(1), "beta");

  // A second form whose list sorts, so the index of an item follows from its text and not from the
  // order of adding.
  ui::Form g(ui::DialogTemplate{1, "s", {}, {{5, ui::Kind::List, "", {}, ui::kStyleSort}}});
  for (const char* s : {"pear", "Apple", "banana"}) g.Ctrl(5).AddItem(s);
  EXPECT_EQ(g.Ctrl(5).ItemText(0), "Apple");
  EXPECT_EQ(g.Ctrl(5).ItemText(2), "pear");
}

TEST(FormNumbers, IntAndFloatReadingsAreStrict) {
  ui::Form f(SampleTemplate());
  ui::Control& e = f.Ctrl(10);
  bool ok = false;
  // Blanks around the number are accepted.
  e.SetText(" 42 ");
  EXPECT_EQ(e.GetInt(&ok), 42);
  EXPECT_TRUE(ok);
  // A trailing letter spoils the whole reading: the result is 0 with ok false, not the 4 in front.
  e.SetText("4x");
  EXPECT_EQ(e.GetInt(&ok), 0);
  EXPECT_FALSE(ok);
  e.SetText("");
  e.GetFloat(&ok);
  EXPECT_FALSE(ok);
  e.SetFloat(2.345, 1);
  EXPECT_EQ(e.Text(), "2.3");
  // The value is read back from the text, so the digits lost to rounding stay lost.
  EXPECT_DOUBLE_EQ(e.GetFloat(&ok), 2.3);
  // With a limit of 3, SetText still stores six characters, while the user's text is cut to "abc"
  // and a further key changes nothing.
  e.SetLimitText(3);
  e.SetText("123456");
  EXPECT_EQ(e.Text(), "123456") << "the limit is the user's";
  e.UserSetText("abcdef");
  EXPECT_EQ(e.Text(), "abc");
  e.UserType("z");
  EXPECT_EQ(e.Text(), "abc") << "full: the key is refused";
}

TEST(FormDialog, EnterClicksTheDefaultButtonAndEscapeCancels) {
  ui::Form f(SampleTemplate());
  EXPECT_EQ(f.DefaultId(), ui::kIdOk);
  // Queued under the form's id 300, the script plays the user while DoModal runs, so it has to be
  // in place before that call.
  ui::QueueModalScript(300, [](ui::Form& form) {
    form.Ctrl(10).UserSetText("abc");
    form.UserPressEnter();
  });
  EXPECT_EQ(f.DoModal(), ui::kIdOk);
  EXPECT_EQ(f.Ctrl(10).Text(), "abc");

  // DM_SETDEFID moves the default: Enter now clicks Apply, whose handler ends the run with 30.
  f.On(30, ui::Notice::Clicked, [](ui::Event& e) { e.form->EndDialog(30); });
  ui::QueueModalScript(300, [](ui::Form& form) {
    form.SetDefaultId(30);
    form.UserPressEnter();
  });
  EXPECT_EQ(f.DoModal(), 30);

  // Queued under id 0, yet it serves a form whose id is 300.
  ui::QueueModalScript(0, [](ui::Form& form) { form.UserPressEscape(); });
  EXPECT_EQ(f.DoModal(), ui::kIdCancel);
  // Clears the entries of the earlier runs, so that the unscripted run below is the only one in
  // the log.
  ui::ClearModalLog();
  EXPECT_EQ(f.DoModal(), ui::kIdCancel) << "no script: cancelled";
  ASSERT_EQ(ui::ModalLog().size(), 1u);
  EXPECT_FALSE(ui::ModalLog()[0].scripted);
  EXPECT_EQ(ui::ModalLog()[0].caption, "Sample");
}

TEST(FormDialog, InitRunsBeforeTheScriptAndOkHandlersCanRefuse) {
  struct Dlg : ui::Form {
    Dlg() : ui::Form(SampleTemplate()) {}
    int inits = 0;
    void OnInitDialog() override { ++inits, Ctrl(10).SetText("init"); }
    // Returning without EndDialog keeps the form open, which is how an override refuses OK.
    void OnOK() override {
      if (Ctrl(10).Text().empty()) return;  // stays open
      EndDialog(ui::kIdOk);
    }
  } d;
  // Filled from inside the script; finding "init" in it shows that OnInitDialog had already run.
  std::string seenAtScript;
  ui::QueueModalScript(300, [&](ui::Form& f) {
    seenAtScript = f.Ctrl(10).Text();
    // Emptying the edit makes the OnOK override refuse the Enter below; once it holds "x", the
    // click on OK closes the form.
    f.Ctrl(10).UserSetText("");
    f.UserPressEnter();
    EXPECT_FALSE(f.Ended());
    f.Ctrl(10).UserSetText("x");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  EXPECT_EQ(d.DoModal(), ui::kIdOk);
  EXPECT_EQ(seenAtScript, "init");
  EXPECT_EQ(d.inits, 1);
}

TEST(FormPages, PagesAreMadeLazilyAndSetActivePageForcesIt) {
  ui::Form sheet(ui::DialogTemplate{400, "Sheet", {}, {{100, ui::Kind::Tab, "", {0, 0, 100, 100}}}});
  ui::Control& tab = sheet.Ctrl(100);
  // Counts the calls to the page factories, which tells when a page is really built.
  int made = 0;
  // A page that can refuse to be left: while keep is set, OnKillActive returns false and the
  // switch must not happen.
  struct Page : ui::Form {
    explicit Page(int id) : ui::Form(ui::DialogTemplate{id, "", {}, {{7, ui::Kind::Edit, "", {}}}, "Sans", 8, true}) {}
    bool keep = false;
    int activations = 0;
    void OnSetActive() override { ++activations; }
    bool OnKillActive() override { return !keep; }
  };
  // Each factory copies i because it runs after the loop has ended, but refers to the shared
  // counter. The pages get the ids 500 to 502.
  for (int i = 0; i < 3; ++i)
    tab.AddPage("P" + std::to_string(i), [&made, i]() -> std::unique_ptr<ui::Form> {
      ++made;
      return std::make_unique<Page>(500 + i);
    });
  EXPECT_EQ(made, 0);
  EXPECT_EQ(tab.PageIfMade(2), nullptr);
  Recorder r(sheet);
  EXPECT_TRUE(tab.SetActivePage(2));
  EXPECT_EQ(made, 1);
  ASSERT_NE(tab.PageIfMade(2), nullptr);
  // The page has been created as well as constructed by the time the switch returns.
  EXPECT_TRUE(tab.PageIfMade(2)->IsCreated());
  EXPECT_EQ(tab.PageIfMade(0), nullptr);
  // Building the page adds no notice to the sheet; the switch alone reports, with program origin.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"100:PageChanged:P"}));
  // The cast holds because the factories above build nothing but Page objects.
  static_cast<Page*>(tab.PageIfMade(2))->keep = true;
  EXPECT_FALSE(tab.UserSelect(0)) << "the page refused to be left";
  EXPECT_EQ(tab.ActivePage(), 2);
  EXPECT_EQ(made, 1) << "a refused switch makes nothing";
  static_cast<Page*>(tab.PageIfMade(2))->keep = false;
  EXPECT_TRUE(tab.UserSelect(0));
  EXPECT_EQ(made, 2);
  // The page that was left is hidden but kept, so its contents would still be there on return.
  EXPECT_FALSE(tab.PageIfMade(2)->IsShown());
  EXPECT_TRUE(tab.PageIfMade(0)->IsShown());
  // Asking for a page's form makes it without showing it.
  ASSERT_NE(tab.PageForm(1), nullptr);
  // Page 1 is the last of the three to be built; page 0 stays the active one.
  EXPECT_EQ(made, 3);
  EXPECT_EQ(tab.ActivePage(), 0);
}

TEST(FormGrid, UserClicksOnRowsColumnsAndKeysGiveTheirNotices) {
  ui::Form f(SampleTemplate());
  ui::Control& g = f.Ctrl(22);
  g.Grid().columns = {{"Name"}, {"Value", 60, true}};
  g.Grid().cells = {{"a", "1"}, {"b", "2"}};
  g.Grid().rowData = {11, 22};
  // Writing through Grid() bypasses the control, so GridChanged has to follow to bring it up to
  // date.
  g.GridChanged();
  std::vector<std::string> seen;
  f.OnAny([&](ui::Event& e) {
    // The first click also moves the focus to the grid; that notice is left out, so the list below
    // holds grid actions alone.
    if (e.id == 22 && e.notice != ui::Notice::SetFocus)
      seen.push_back(std::string(ui::NoticeName(e.notice)) + " " + std::to_string(e.row) + "," + std::to_string(e.col) +
                     (e.key ? " key " + std::to_string(e.key) : ""));
  });
  EXPECT_TRUE(g.UserGridClick(1, 1, false));
  EXPECT_TRUE(g.UserGridClick(0, 0, true));
  EXPECT_TRUE(g.UserColumnClick(1));
  EXPECT_TRUE(g.UserKey(ui::kVkDelete));
  // The grid has no row 5 and no column 2. Both calls return false, and the comparison below shows
  // that they sent nothing either.
  EXPECT_FALSE(g.UserGridClick(5, 0, false));
  EXPECT_FALSE(g.UserColumnClick(2));
  // -1 marks a part that does not apply: a header click has no row, and a key press reports the
  // selected row 1 with no column.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"SelChanged 1,1", "RightClick 0,0", "ColumnClick -1,1", "KeyDown 1,-1 key 46"}));
  EXPECT_EQ(g.Sel(), 1) << "a right click does not select";
  // Removes row 1, which was selected, so the refresh has to drop the selection instead of leaving
  // it past the end.
  g.Grid().cells.pop_back();
  g.GridChanged();
  EXPECT_EQ(g.Sel(), -1) << "the selected row went";
}

TEST(FormObserver, TheBackEndHearsEveryChangeOnceWithItsAspect) {
  // Declared outside the block below, so the observer outlives the form and can hear of its
  // destruction.
  struct Log : ui::FormObserver {
    std::vector<std::pair<int, unsigned>> controls;
    std::vector<unsigned> forms;
    bool destroyed = false;
    void ControlChanged(ui::Form&, ui::CtrlId id, unsigned a) override { controls.emplace_back(id, a); }
    void FormChanged(ui::Form&, unsigned a) override { forms.push_back(a); }
    void FormDestroyed(ui::Form&) override { destroyed = true; }
  } log;
  {
    ui::Form f(SampleTemplate());
    f.SetObserver(&log);
    f.Ctrl(10).Enable(false);
    f.Ctrl(17).AddItem("x");
    f.Ctrl(12).SetCheck(1);
    f.SetCaption("New caption");
    ui::Control& added = f.Add({40, ui::Kind::Edit, "late", {1, 1, 10, 10}});
    // Add returns the control held by the form, not a copy.
    EXPECT_EQ(&f.Ctrl(40), &added);
    // Using id 40 again replaces the control, and the observer hears kAspectAdded a second time.
    f.Add({40, ui::Kind::Static, "replaced", {}});
    EXPECT_EQ(f.Ctrl(40).GetKind(), ui::Kind::Static);
    EXPECT_EQ(log.controls, (std::vector<std::pair<int, unsigned>>{{10, ui::kAspectEnabled},
                                                                   {17, ui::kAspectItems},
                                                                   {12, ui::kAspectCheck},
                                                                   {40, ui::kAspectAdded},
                                                                   {40, ui::kAspectAdded}}));
    // The caption belongs to the form, so it arrives through FormChanged and does not appear among
    // the control entries.
    EXPECT_EQ(log.forms, (std::vector<unsigned>{ui::kAspectCaption}));
    EXPECT_EQ(f.Caption(), "New caption");
  }
  EXPECT_TRUE(log.destroyed) << "a back-end lets go of a form that goes first";
}

TEST(FormCombo, EditableComboTextAndDropDownLists) {
  ui::Form f(ui::DialogTemplate{
      1,
      "c",
      {},
      {{5, ui::Kind::Combo, "", {}, ui::kStyleDropDown}, {6, ui::Kind::Combo, "", {}, ui::kStyleDropDownList}}});
  f.Ctrl(5).AddItem("one");
  f.Ctrl(5).UserSelect(0);
  EXPECT_EQ(f.Ctrl(5).Text(), "one");
  EXPECT_TRUE(f.Ctrl(5).UserSetText("typed"));
  // The text now comes from the user and not from an item, so the earlier selection of "one" must
  // go.
  EXPECT_EQ(f.Ctrl(5).Sel(), -1) << "typing leaves no item selected";
  EXPECT_FALSE(f.Ctrl(6).UserSetText("x")) << "a drop-down list takes no typing";
  int drops = 0;
  f.On(6, ui::Notice::DropDown, [&](ui::Event&) { ++drops; });
  EXPECT_TRUE(f.Ctrl(6).UserDropDown());
  EXPECT_EQ(drops, 1);
}

TEST(FormModeless, CreateShowAndDestroyReachTheHost) {
  struct Recording : ui::Host {
    std::vector<std::string> calls;
    // Ends the run with 7 at once; DoModal has to hand that number back, which the test checks
    // near its end.
    int RunModal(ui::Form& f) override { return f.EndDialog(7), 7; }
    void Created(ui::Form&) override { calls.push_back("created"); }
    void Destroyed(ui::Form&) override { calls.push_back("destroyed"); }
    void Shown(ui::Form&, bool on) override { calls.push_back(on ? "shown" : "hidden"); }
  } host;
  // The host is a shared setting that points at a local object, so it must be reset before the
  // test returns.
  ui::SetHost(&host);
  {
    ui::Form f(SampleTemplate());
    int inits = 0;
    f.OnInit([&](ui::Form&) { ++inits; });
    EXPECT_TRUE(f.Create());
    EXPECT_TRUE(f.Create()) << "a second create keeps the window";
    f.ShowWindow(true);
    f.EndDialog(ui::kIdOk);
    EXPECT_FALSE(f.IsShown()) << "a modeless form hides when ended";
    f.Destroy();
    // Two Create calls gave one init, because the second found the window already there. Checked
    // before DoModal, which is a run of its own.
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(f.DoModal(), 7);
  }
  ui::SetHost(nullptr);
  // The repeated Create adds no entry, and hiding through EndDialog gives no "hidden". The second
  // "created" comes from DoModal, since Destroy had already ended the first window.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"created", "shown", "destroyed", "created", "destroyed"}));
}

}  // namespace
