// Rich text, menus and commands, bars, frames, timers, views, trackers,
// cursors and the choosers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "Ui.h"

namespace ui = lumarix::ui;
namespace lp = lumarix::platform;

namespace {

TEST(RichText, LineBreaksCountOneAndRunsFollowTheFormats) {
  ui::RichText t;
  t.SetText("ab\r\ncd\ref");
  EXPECT_EQ(t.Text(), "ab\ncd\nef");
  EXPECT_EQ(t.Length(), 8);
  EXPECT_EQ(t.LineCount(), 3);
  EXPECT_EQ(t.LineIndex(1), 3);
  EXPECT_EQ(t.LineIndex(2), 6);
  EXPECT_EQ(t.LineIndex(3), -1);
  EXPECT_EQ(t.LineFromChar(5), 1);
  EXPECT_EQ(t.LineLength(0), 2);
  ui::CharFormat red;
  red.colour = RGB(255, 0, 0);
  // The selection is half-open: 3 to 5 covers "cd" alone, which splits the text into runs at 0, 3
  // and 5.
  t.SetSel(3, 5);
  t.SetSelectionCharFormat(red, ui::kCfmColour);
  const auto runs = t.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].length, 2);
  EXPECT_EQ(runs[1].format.colour, RGB(255, 0, 0));
  // Insertion takes the format before the caret.
  t.SetSel(5, 5);
  t.ReplaceSel("X");
  EXPECT_EQ(t.FormatAt(5).colour, RGB(255, 0, 0));
  t.SetSel(0, 0);
  // The two UTF-8 bytes count as one position, so the length goes from 9 to 10 and the caret lands
  // at 1, not 2.
  t.ReplaceSel("é");  // one character
  EXPECT_EQ(t.Length(), 10);
  EXPECT_EQ(t.TextRange(0, 3), "éab");
  long s = 0, e = 0;
  t.GetSel(&s, &e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 1);
}

TEST(RichText, InsertingAtAPositionKeepsTheColoursAroundAndReportsTheChange) {
  ui::RichText t;
  std::vector<ui::RichChange> changes;
  t.AddListener([&](const ui::RichChange& c) {
    // Setting a format also notifies listeners; filtering those out leaves one entry per
    // ReplaceSel, which the count of 3 relies on.
    if (!c.formatOnly) changes.push_back(c);
  });
  ui::CharFormat blue, green;
  blue.colour = RGB(0, 0, 255);
  green.colour = RGB(0, 128, 0);
  // With nothing selected, the format is held at the caret and applies to the text inserted next.
  t.SetSelectionCharFormat(blue, ui::kCfmColour);
  t.ReplaceSel("#include \"A.h\"\n");
  t.SetSelectionCharFormat(green, ui::kCfmColour);
  t.ReplaceSel("int x;\n");
  // The first include line is 14 characters plus its break, so 15 is the start of "int x;", right
  // on the border between blue and green.
  t.SetSel(15, 15);
  t.SetSelectionCharFormat(blue, ui::kCfmColour);
  t.ReplaceSel("#include \"B.h\"\n");
  EXPECT_EQ(t.Text(), "#include \"A.h\"\n#include \"B.h\"\nint x;\n");
  const auto runs = t.Runs();
  // The inserted blue line joins the blue run before it: 15 + 15 = 30 characters, followed by one
  // green run, rather than three runs.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, 30);
  EXPECT_EQ(runs[1].format.colour, RGB(0, 128, 0));
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2].start, 15);
  EXPECT_EQ(changes[2].inserted, 15);
  EXPECT_EQ(changes[2].removed, 0);
  // Face names keep at most 31 characters; the default format reaches every character.
  ui::CharFormat font;
  font.face = std::string(40, 'F');
  font.heightTwips = 160;
  // The mask limits the change to face and size. Position 35 lies in the green run, which starts
  // at 30, and keeps its colour, and the two runs stay two.
  t.SetDefaultCharFormat(font, ui::kCfmFace | ui::kCfmSize);
  EXPECT_EQ(t.FormatAt(0).face.size(), 31u);
  EXPECT_EQ(t.FormatAt(35).heightTwips, 160);
  EXPECT_EQ(t.FormatAt(35).colour, RGB(0, 128, 0));
  EXPECT_EQ(t.Runs().size(), 2u);
}

TEST(Menus, WindowListPatternInsertsAtPositionTwoAndDeletesById) {
  ui::Menu bar;
  ui::Menu& file = bar.AppendPopup("&File");
  file.Append(57600, "&New");
  ui::Menu& window = bar.AppendPopup("&Window");
  window.Append(57650, "&Cascade");
  window.Append(57651, "&Tile");
  // The match is on the id of a popup's first item, so 57651, the second item, finds nothing.
  EXPECT_EQ(bar.FindPopupStartingWith(57650), &window);
  EXPECT_EQ(bar.FindPopupStartingWith(57651), nullptr);
  const auto v0 = bar.Version();
  // Inserting repeatedly at one position reverses the order: W0 goes to 2, then W1 goes to 2 and
  // pushes W0 to 3. The separator inserted last at 2 ends up ahead of both.
  for (int i = 0; i < 2; ++i) window.Insert(2, 500000 + i, "W" + std::to_string(i));
  window.InsertSeparator(2, 499999);
  // A change inside a popup raises the version of the bar that holds it, so watching the bar is
  // enough to notice it.
  EXPECT_GT(bar.Version(), v0);
  std::vector<std::string> texts;
  for (const auto& it : window.Items()) texts.push_back(it.separator ? "-" : it.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"&Cascade", "&Tile", "-", "W1", "W0"}));
  // The loop sweeps the whole id range, though just three of the ids exist; deleting an absent id
  // does nothing but return false. The call on the bar reaches items inside its popups.
  for (int id = 499999; id <= 500019; ++id) bar.DeleteById(id);
  EXPECT_EQ(window.Count(), 2u);
  EXPECT_FALSE(bar.DeleteById(4242));
  EXPECT_EQ(bar.PopupByText("Window"), &window);
}

TEST(Commands, RoutingStopsAtTheFirstTableAndUpdatesSetMenuState) {
  ui::MainFrame frame;
  ui::CommandTable app, view;
  std::vector<std::string> ran;
  bool shown = true;
  app.On(100, [&] { ran.push_back("app100"); });
  app.On(101, [&] { ran.push_back("app101"); });
  // The handler reads shown by reference at each UpdateMenus, so flipping the variable later
  // changes the tick without touching the menu.
  app.OnUpdate(101, [&](ui::CmdUI& u) { u.SetCheck(shown); });
  view.On(100, [&] { ran.push_back("view100"); });
  view.OnRange(500000, 500019, [&](int id) { ran.push_back("win" + std::to_string(id - 500000)); });
  frame.appCommands = &app;
  // The chain is consulted while a child is active and comes ahead of the application table. Id
  // 100 is in both tables, so the order of ran shows which one took the command.
  frame.childChain = [&](ui::ChildFrame*) { return std::vector<const ui::CommandTable*>{&view}; };
  ui::Menu& m = frame.MenuBar().AppendPopup("&View");
  m.Append(100, "A");
  m.Append(101, "B");
  m.Append(102, "C");
  EXPECT_TRUE(frame.Command(100));
  EXPECT_EQ(ran, (std::vector<std::string>{"app100"})) << "no child: the view is not in the chain";
  frame.AddChild("doc");
  EXPECT_TRUE(frame.Command(100));
  EXPECT_TRUE(frame.Command(500003));
  EXPECT_FALSE(frame.Command(102));
  EXPECT_EQ(ran, (std::vector<std::string>{"app100", "view100", "win3"}));
  frame.UpdateMenus();
  EXPECT_TRUE(m.IsChecked(101));
  EXPECT_FALSE(m.IsEnabled(102)) << "nobody handles it";
  shown = false;
  frame.UpdateMenus();
  EXPECT_FALSE(m.IsChecked(101));
}

TEST(Bars, ToolBarButtonsControlsAndStatusPanes) {
  ui::MainFrame frame;
  ui::ToolBar& tb = frame.AddToolBar(128, "Main");
  tb.AddButton(57603, "Save the active image", "Save");
  tb.AddSeparator(12);
  tb.AddButton(32779, "Zoom in Image", "Zoom", -1, true);
  ui::Control& zoom = tb.AddControl({149, ui::Kind::Edit, "1:1", {}, ui::kStyleCenter}, 45);
  EXPECT_EQ(&tb.Strip().Ctrl(149), &zoom);
  // Separators and embedded controls take up index positions too: save 0, separator 1, zoom 2,
  // edit control 3.
  EXPECT_EQ(tb.CommandToIndex(32779), 2);
  EXPECT_EQ(tb.CommandToIndex(149), 3);
  tb.Check(32779, true);
  EXPECT_TRUE(tb.IsChecked(32779));
  frame.Status().SetPanes({{0, "Ready"}, {0, "CAP", 30}, {113, "", 80}, {114, "", 40}});
  ui::CommandTable app;
  // Panes are updated by id as menu items are. Pane 114 has no handler and keeps its empty text.
  app.OnUpdate(113, [](ui::CmdUI& u) { u.SetText("Mon, 05 January 2026"); });
  frame.appCommands = &app;
  frame.UpdateStatusPanes();
  EXPECT_EQ(frame.Status().PaneText(2), "Mon, 05 January 2026");
  EXPECT_EQ(frame.Status().PaneText(3), "");
  EXPECT_EQ(frame.Status().CommandToIndex(114), 3);
  frame.Status().SetText("Busy");
  EXPECT_EQ(frame.Status().PaneText(0), "Busy");
}

TEST(Frames, ChildrenActivationWindowMenuAndClose) {
  ui::MainFrame frame;
  ui::ChildFrame& a = frame.AddChild("Script");
  ui::ChildFrame& b = frame.AddChild("Image1");
  EXPECT_EQ(frame.Active(), &b);
  EXPECT_EQ(b.Serial(), 2);
  // Returning false vetoes the close, so the child stays in the frame's list. Hiding it is what
  // moves activation on to the other child.
  a.onClose = [](ui::ChildFrame& c) {
    c.Show(false);  // a script window only hides
    return false;
  };
  frame.Activate(&a);
  EXPECT_FALSE(frame.CloseChild(&a));
  EXPECT_FALSE(a.IsVisible());
  EXPECT_EQ(frame.Active(), &b);
  // Hidden children are left out before numbering, so Image1, added second, is listed as 1.
  EXPECT_EQ(frame.WindowMenuTitles(), (std::vector<std::string>{"1 Image1"}));
  // This close is not vetoed and removes the child, so the reference b must not be used
  // afterwards. The remaining child is hidden, which leaves no active one until it is shown again.
  EXPECT_TRUE(frame.CloseChild(&b));
  EXPECT_EQ(frame.Active(), nullptr);
  a.Show(true);
  EXPECT_EQ(frame.Active(), &a);
  EXPECT_EQ(frame.Children().size(), 1u);
  frame.SetRect({0, 0, 800, 600});
  EXPECT_EQ(frame.ClientSize().cy, 500);
  frame.SetClientSize(780, 520);
  EXPECT_EQ(frame.ClientSize().cx, 780);
  int asked = 0;
  frame.onClose = [&] { return ++asked > 1; };
  EXPECT_FALSE(frame.Close());
  EXPECT_TRUE(frame.Close());
  EXPECT_TRUE(frame.IsClosed());
}

TEST(Timers, ManualClockFiresTheFrameTimersInOrder) {
  ui::ManualClock clock({2026, 1, 5, 23, 59, 58, 0});
  std::vector<std::string> fired;
  int frameObj = 0, statusObj = 0;
  // The returned callback captures fired by reference and the text pointer by value, since what is
  // gone once log returns.
  auto log = [&](const char* what) { return [&fired, what](std::uintptr_t) { fired.push_back(what); }; };
  ui::SetTimer(&frameObj, 1, 750, log("750"));
  ui::SetTimer(&statusObj, 4096, 5000, log("5000"));
  // A one-shot that re-arms itself, as a poll that must never overlap itself.
  std::function<void(std::uintptr_t)> grab = [&](std::uintptr_t) {
    ui::KillTimer(&frameObj, 9);
    fired.push_back("2000");
    ui::SetTimer(&frameObj, 9, 2000, grab);
  };
  ui::SetTimer(&frameObj, 9, 2000, grab);
  clock.Advance(5000);
  // In five seconds the 750 ms timer is due six times, up to 4500, and the re-armed one at 2000
  // and 4000. Merging the due times gives this order, with 5000 last.
  EXPECT_EQ(fired, (std::vector<std::string>{"750", "750", "2000", "750", "750", "750", "2000", "750", "5000"}));
  const lp::LocalTime t = lp::GetLocalTime();
  // The same clock drives local time: 23:59:58 plus five seconds crosses midnight to 00:00:03 on
  // the 6th.
  EXPECT_EQ(t.day, 6);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 3);
  EXPECT_TRUE(ui::KillTimer(&frameObj, 1));
  EXPECT_FALSE(ui::KillTimer(&frameObj, 1));
  // Timers belong to an owner address and an id. The re-armed timer 9 is still pending here; left
  // alive, it would call into locals of a finished test, and the count below would not be zero.
  ui::KillTimers(&frameObj);
  ui::KillTimers(&statusObj);
  EXPECT_EQ(ui::TimerCount(), 0u);
  EXPECT_EQ(ui::NextTimerDueMs(), 0xFFFFFFFFu);
}

// Counts its draws, so a test can tell a repaint from a raster that was merely returned again.
struct Checker : ui::View {
  int draws = 0;
  void OnDraw(HDC dc) override {
    ++draws;
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, b);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 2, 2);
    // GDI objects must be selected out of the device context before they are deleted, hence the
    // restore before DeleteObject.
    SelectObject(dc, old);
    DeleteObject(b);
  }
};

TEST(Views, RenderDrawsOnlyWhenInvalid) {
  Checker v;
  EXPECT_EQ(v.Render(), nullptr) << "no size yet";
  v.Resize(4, 3);
  HDC dc = v.Render();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 0));
  // Nothing was invalidated since the last call, so this returns without drawing and the count
  // stays at 1.
  v.Render();
  EXPECT_EQ(v.draws, 1);
  v.InvalidateRect({0, 0, 1, 1});
  EXPECT_TRUE(v.NeedsPaint());
  v.Render();
  EXPECT_EQ(v.draws, 2);
  v.SetScrollInfo(ui::kSbHorz, {0, 99, 10, 500, true});
  // The position stops where the last page still fits: 99 - 10 + 1 = 90, instead of the requested
  // 500.
  EXPECT_EQ(v.GetScrollInfo(ui::kSbHorz).pos, 90) << "clamped to max - page + 1";
}

struct SquareTracker : ui::RectTracker {
  std::vector<std::string> drawn;
  // Squares the band on its longer side while keeping the drag direction, with left and top as the
  // fixed anchor. From (40,40) to (10,30) the width is -30 and the height -10, so right and bottom
  // both become 10.
  void AdjustRect(int, RECT* r) override {
    const int w = r->right - r->left, h = r->bottom - r->top;
    const int side = std::max(std::abs(w), std::abs(h));
    r->right = r->left + (w < 0 ? -side : side);
    r->bottom = r->top + (h < 0 ? -side : side);
  }
  void DrawTrackerRect(const RECT& r, bool erase) override {
    drawn.push_back((erase ? "-" : "+") + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  }
};

TEST(Tracker, AdjustRectShapesTheBandAndEachDrawIsErased) {
  SquareTracker t;
  EXPECT_TRUE(t.TrackRubberBand({10, 10}, {{20, 15}, {40, 20}}));
  EXPECT_EQ(t.rect.right - t.rect.left, 30);
  EXPECT_EQ(t.rect.bottom - t.rect.top, 30);
  // Each move draws the adjusted band and later erases that same one, so the entries come in
  // matching pairs. The point (20,15) spans 10 by 5 and is drawn as 10x10.
  EXPECT_EQ(t.drawn, (std::vector<std::string>{"+10x10", "-10x10", "+30x30", "-30x30"}));
  SquareTracker back;
  EXPECT_TRUE(back.TrackRubberBand({40, 40}, {{10, 30}}));
  EXPECT_EQ(back.rect.left, 10);
  EXPECT_EQ(back.rect.top, 10) << "normalised at the end";
  SquareTracker none;
  // A drag without any move yields no rectangle and reports false.
  EXPECT_FALSE(none.TrackRubberBand({5, 5}, {}));
}

TEST(Cursors, CurrentCursorAndRegisteredImages) {
  const int old = ui::SetCursor(ui::kCursorWait);
  EXPECT_EQ(ui::CurrentCursor(), ui::kCursorWait);
  ui::CursorImage img;
  img.hotX = 9, img.hotY = 8;
  img.rgba.assign(32 * 32 * 4, 0);
  ui::RegisterCursor(221, img);
  ASSERT_NE(ui::FindCursor(221), nullptr);
  EXPECT_EQ(ui::FindCursor(221)->hotX, 9);
  // The lookup covers registered images, so a standard cursor gives null even though its id is
  // valid.
  EXPECT_EQ(ui::FindCursor(ui::kCursorArrow), nullptr);
  EXPECT_TRUE(ui::IsStandardCursor(ui::kCursorCross));
  // The current cursor is shared state; putting the old one back keeps this test from affecting
  // others.
  ui::SetCursor(old);
}

TEST(Choosers, ScriptedAnswersAreCheckedAndLogged) {
  testsupport::TempFile existingFile(".cpp");
  testsupport::TempFile fresh("");
  const std::string existing = existingFile.path;
  std::ofstream(existing) << "x";
  const std::string existingName = std::filesystem::path(existing).filename().string();
  // Both logs outlive a single test, and the checks below use absolute indexes and sizes, so they
  // must start empty.
  ui::ClearChooserLog();
  lp::ClearMessageLog();
  ui::FileRequest save;
  save.save = true;
  save.title = "Save Script";
  save.defaultExt = "cpp";
  save.overwritePrompt = true;
  ui::QueueFileAnswer({true, {fresh.path}, 1});
  ui::QueueFileAnswer({true, {existing}, 1});
  ui::QueueFileAnswer({true, {existing}, 1});
  // Two answers serve three saves: the fresh path does not exist and raises no prompt. The second
  // save takes No, the third Yes.
  lp::QueueMessageAnswers({lp::kIdNo, lp::kIdYes});
  ui::FileAnswer a;
  EXPECT_TRUE(ui::ChooseFile(save, &a));
  EXPECT_EQ(a.paths.at(0), fresh.path + ".cpp") << "default extension added";
  EXPECT_FALSE(ui::ChooseFile(save, &a)) << "replace refused";
  EXPECT_TRUE(ui::ChooseFile(save, &a));
  ASSERT_EQ(lp::MessageLog().size(), 2u);
  EXPECT_EQ(lp::MessageLog()[0].text, existingName + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(ui::ChooserLog()[1].why, "not replaced");

  ui::FileRequest open;
  open.multiSelect = true;
  open.maxChars = 20;
  // Neither path alone exceeds the limit of 20, at 17 and 19 characters; together they do, so the
  // whole answer is refused.
  ui::QueueFileAnswer({true, {"/tmp/aaaaaaaa.bmp", "/tmp/bbbbbbbbbb.bmp"}, 1});
  EXPECT_FALSE(ui::ChooseFile(open, &a));
  EXPECT_EQ(ui::ChooserLog().back().why, "too long");
  EXPECT_FALSE(ui::ChooseFile(open, &a)) << "nothing queued, no handler: cancelled";

  ui::FontChoice f;
  ui::FontChoice chosen;
  chosen.face = "DejaVu Sans Mono";
  chosen.pointTenths = 100;
  ui::QueueFontAnswer(chosen);
  // An empty optional stands for the user cancelling, as opposed to an empty queue.
  ui::QueueFontAnswer(std::nullopt);
  EXPECT_TRUE(ui::ChooseFont(&f));
  EXPECT_EQ(f.face, "DejaVu Sans Mono");
  EXPECT_FALSE(ui::ChooseFont(&f));
  EXPECT_EQ(f.face, "DejaVu Sans Mono") << "a cancel keeps the font";
  COLORREF c = RGB(1, 2, 3);
  ui::QueueColourAnswer(RGB(9, 8, 7));
  EXPECT_TRUE(ui::ChooseColour(&c));
  EXPECT_EQ(c, RGB(9, 8, 7));
  // Refused and cancelled requests are logged as well: three saves, two opens, two fonts and one
  // colour.
  EXPECT_EQ(ui::ChooserLog().size(), 8u);
  // Labels and patterns alternate, so four fields make two pairs, and the closing double bar adds
  // none.
  EXPECT_EQ(ui::SplitFilter("Text (*.txt)|*.txt|All|*.*||").size(), 2u);
  lp::ClearMessageLog();
}

}  // namespace
