// The shell's windows in the UI model: timers on the manual clock, status
// panes, the Window menu, script windows, the bars, and the script panes'
// repainting.
#include <gtest/gtest.h>

#include "Ui.h"
#include "support/ShellFixture.h"
#include "shell/MainFrame.h"
#include "shell/ShellWindows.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

// Drives the shell's windows through the UI model and checks what the frame, bars, menus and
// script panes then show. The fixture makes the manual clock before the windows, so the timers
// they start run on it, and destroys the windows before the clock. Tests act through frame
// commands, pane keys or the app's own model. After a model change a test calls Refresh for the
// bars and Window menu, UpdateMenus for check marks, and Render for a pane's pixels.
class ShellWindowsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock = std::make_unique<ui::ManualClock>();
    windows = std::make_unique<ShellWindows>(*app);
    ASSERT_TRUE(windows->Start({}));
  }
  void TearDown() override {
    windows.reset();
    clock.reset();
    ShellTest::TearDown();
  }
  std::unique_ptr<ui::ManualClock> clock;
  std::unique_ptr<ShellWindows> windows;
};

TEST_F(ShellWindowsTest, TimersFireInOrderOnTheManualClock) {
  // The steps add up to 749, 750, 2000, 4999, 5000 and 6000 ms, which pins periods of 750 ms for
  // the frame tick, 2000 ms for the grab poll and 5000 ms for the status bar. At 4999 ms the frame
  // has ticked at 750, 1500, 2250, 3000, 3750 and 4500, hence 6.
  CMainFrame& f = app->MainFrame();
  const struct {
    int advance, frame, grab, statusBar;
  } steps[] = {{749, 0, 0, 0}, {1, 1, 0, 0}, {1250, 2, 1, 0}, {2999, 6, 2, 0}, {1, 6, 2, 1}, {1000, 8, 3, 1}};
  for (const auto& s : steps) {
    clock->Advance(static_cast<std::uint64_t>(s.advance));
    EXPECT_EQ(f.frameTicks, s.frame) << clock->Now();
    EXPECT_EQ(f.grabPolls, s.grab) << clock->Now();
    EXPECT_EQ(f.statusBarTicks, s.statusBar) << clock->Now();
  }
  app->SetClosing(1);  // the grab poll stops for good
  // Ten more seconds would hold five polls at 2000 ms, so an unchanged 3 shows the closing flag
  // stops them.
  clock->Advance(10000);
  EXPECT_EQ(f.grabPolls, 3);
}

TEST_F(ShellWindowsTest, StatusPanesShowDateAndTime) {
  ui::StatusBar& status = windows->Frame().Status();
  EXPECT_EQ(status.PaneText(4), "Mon, 05 January 2026");
  EXPECT_EQ(status.PaneText(5), "09:00");
  // No Refresh is called here: advancing the clock by a minute must be enough for the pane to
  // change.
  clock->Advance(60000);
  EXPECT_EQ(status.PaneText(5), "09:01");
}

TEST_F(ShellWindowsTest, BarsShowTheModel) {
  ui::Form& exec = windows->ExecTimeBar();
  EXPECT_EQ(exec.Ctrl(kExecName).Text(), "No Operation");
  EXPECT_EQ(exec.Ctrl(kExecTime).Text(), "0");
  // The time is divided by a thousand and cut, not rounded: 25999 shows as 25.
  app->MainFrame().ShowExecutionTime("ImgThreshold", 25999);
  windows->Refresh();
  EXPECT_EQ(exec.Ctrl(kExecTime).Text(), "25");
  EXPECT_EQ(exec.Ctrl(kExecUnit).Text(), "millisec.");
  EXPECT_EQ(windows->ColorBar().Ctrl(kColorSystem).ItemText(windows->ColorBar().Ctrl(kColorSystem).Sel()), "ISH");
  ui::ToolBar* main = windows->Frame().FindToolBar(kCmdMainToolbar);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Buttons().size(), 27u);
  EXPECT_EQ(main->Strip().Ctrl(kZoomEdit).Text(), "1:1");
  EXPECT_FALSE(windows->Frame().FindToolBar(kCmdGrabToolbar)->IsVisible());
  // The command toggles the bar, which starts shown; its check mark follows only once UpdateMenus
  // has run.
  EXPECT_TRUE(windows->Frame().Command(kCmdExecTimeBar));
  EXPECT_FALSE(exec.IsShown());
  windows->Frame().UpdateMenus();
  EXPECT_FALSE(windows->Frame().MenuBar().IsChecked(kCmdExecTimeBar));
}

TEST_F(ShellWindowsTest, WindowMenuListsNewestFirst) {
  // Ids 10 to 30 are offered, but the list holds 20, so Tool 20 is turned away rather than pushing
  // out an older entry. Id 10 is already listed, so its second name is ignored. Cascade, Tile, the
  // separator and 20 tools make the count of 23.
  for (int i = 0; i < 21; ++i) app->MainFrame().AddToWindowList("Tool " + std::to_string(i), 10 + i);
  app->MainFrame().AddToWindowList("Tool 0 again", 10);
  windows->Refresh();
  ui::Menu* w = windows->Frame().MenuBar().FindPopupStartingWith(kCmdWindowCascade);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->At(1).text, "&Tile");
  EXPECT_TRUE(w->At(2).separator);
  EXPECT_EQ(w->At(3).text, "Tool 19");
  EXPECT_EQ(w->At(22).text, "Tool 0");
  EXPECT_EQ(w->Count(), 23u);
  // Entries are removed by id, and 29 belongs to Tool 19, the newest one listed.
  app->MainFrame().RemoveFromWindowList(29);
  windows->Refresh();
  EXPECT_EQ(w->At(3).text, "Tool 18");
  EXPECT_EQ(w->Count(), 23u - 1u);
  // Cascade and Tile are there and change nothing.
  const RECT before = windows->CppWindow()->rect;
  EXPECT_TRUE(windows->Frame().Command(kCmdWindowTile));
  EXPECT_EQ(windows->CppWindow()->rect.right, before.right);
}

TEST_F(ShellWindowsTest, ClosingAScriptWindowHidesIt) {
  EXPECT_EQ(windows->Frame().Active(), windows->CppWindow());
  // CloseChild returns false because the window is hidden, not destroyed, so the command below can
  // show the same window again.
  EXPECT_FALSE(windows->Frame().CloseChild(windows->CppWindow()));
  EXPECT_FALSE(windows->CppWindow()->IsVisible());
  EXPECT_TRUE(app->MainFrame().cppScriptHidden);
  windows->Frame().UpdateMenus();
  EXPECT_FALSE(windows->Frame().MenuBar().IsChecked(kCmdCppScript));
  EXPECT_TRUE(windows->Frame().Command(kCmdCppScript));
  EXPECT_TRUE(windows->CppWindow()->IsVisible());
  // The VB window is still visible, so this toggle hides it; closing the frame then stores each
  // script window's visibility.
  windows->Frame().Command(kCmdVbScript);
  EXPECT_TRUE(windows->Frame().Close());
  EXPECT_EQ(Stored("ScriptViewVB"), "NO");
  EXPECT_EQ(Stored("ScriptViewCC"), "YES");
}

TEST_F(ShellWindowsTest, ScriptCommandsRouteToTheActiveWindow) {
  windows->Frame().Activate(windows->VbWindow());
  app->VbScript().AddOperation("OrvaMain1.X");
  EXPECT_TRUE(windows->Frame().Command(32844));  // Clear
  // Lines() also counts the empty piece after the last line break, so two lines mean one line of
  // text is left.
  EXPECT_EQ(app->VbScript().Operations().Lines().size(), 2u);
  EXPECT_GT(app->CppScript().Operations().Lines().size(), 2u);
  // The path is queued before the command, which takes it as the answer to its save question.
  savePaths.push_back(TempPath("s.bas"));
  EXPECT_TRUE(windows->Frame().Command(32859));
  EXPECT_EQ(app->VbScript().Path(), TempPath("s.bas"));
}

TEST_F(ShellWindowsTest, ScriptPanesRefuseTypingAndRepaintOnlyNewRows) {
  YAccScriptView& ops = windows->View(false, true);
  ops.Resize(400, 200);  // made before it had a size: it shows its lines from the top
  ops.Render(true);
  EXPECT_EQ(ops.FirstVisibleLine(), 0u);
  EXPECT_GT(ops.LastPaintedChars(), 60u);
  ui::ResetBeepCount();
  EXPECT_TRUE(ops.OnKey({ui::KeyEvent::Char, 'a', 0}));
  EXPECT_EQ(ui::BeepCount(), 1);
  const std::string before = app->CppScript().Operations().Text();
  EXPECT_TRUE(ops.OnKey({ui::KeyEvent::Down, ui::kVkDelete, 0}));
  EXPECT_EQ(app->CppScript().Operations().Text(), before);

  // Room for every line: an appended line repaints its own row only.
  ops.Resize(400, 2000);
  // The forced paint leaves nothing pending, so the next Render accounts for the appended line
  // alone: 13 characters with the added semicolon.
  ops.Render(true);
  app->CppScript().AddOperation("YSetError(0)");
  ASSERT_TRUE(ops.NeedsPaint());
  ops.Render();
  EXPECT_EQ(ops.LastPaintedChars(), std::string("YSetError(0);").size());
  // A pane longer than the view follows its end and paints only what shows.
  ops.Resize(400, 200);
  for (int i = 0; i < 300; ++i) app->CppScript().AddOperation("YOk()");
  // Each added line is six characters, so twenty per visible row leaves ample room for a repaint
  // of the view, but not for painting all 300 lines.
  ops.Render();
  EXPECT_EQ(ops.FirstVisibleLine() + static_cast<std::size_t>(ops.VisibleLines()), ops.LineCount());
  EXPECT_LT(ops.LastPaintedChars(), static_cast<std::size_t>(ops.VisibleLines()) * 20);
  // Scrolled away from the end, an appended line paints nothing.
  ops.OnKey({ui::KeyEvent::Down, ui::kVkHome, 0});
  // This paints what the scroll to the top left pending; otherwise NeedsPaint below would report
  // the scroll and not the append.
  ops.Render();
  app->CppScript().AddOperation("YOk()");
  EXPECT_FALSE(ops.NeedsPaint());
  EXPECT_EQ(ops.FirstVisibleLine(), 0u);
}

}  // namespace
}  // namespace lumarix::frontend
