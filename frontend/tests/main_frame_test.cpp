// The main frame's model: Execution Time bar, window list, script windows,
// closing.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/ShellFixture.h"
#include "dialogs/GreyThresholdTool.h"
#include "shell/NewObjectDlgs.h"
#include "shell/AppCommands.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/blob/BlobTool.h"
#include "toolsheets/measure/MeasureTool.h"
#include "toolsheets/ocr/OcrTool.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;

// The cases sit on both sides of two limits. Below 1000 the number is shown as it is; from 1000 to
// 9999 it is shown in milliseconds with three decimals; from 10000 the decimals are cut off, not
// rounded, so 25999 gives 25.
TEST(ExecTimeTest, TextAndUnit) {
  const struct {
    int us;
    const char* text;
    const char* unit;
  } cases[] = {{0, "0", "microsec."},        {999, "999", "microsec."},  {1000, "1.000", "millisec."},
               {9999, "9.999", "millisec."}, {10000, "10", "millisec."}, {25999, "25", "millisec."}};
  YAccExecTimeBar bar;
  for (const auto& c : cases) {
    bar.SetTime("ImgThreshold", c.us);
    EXPECT_EQ(bar.Time(), c.text) << c.us;
    EXPECT_EQ(bar.Unit(), c.unit) << c.us;
  }
  bar.SetTime(std::string(60, 'n'), 1);
  EXPECT_EQ(bar.Name().size(), 45u);
  // The same time again under another name: the name follows, the time stays.
  bar.SetTime("OCR Recognize", 1);
  EXPECT_EQ(bar.Name(), "OCR Recognize");
  EXPECT_EQ(bar.Time(), "1");
  EXPECT_EQ(bar.Unit(), "microsec.");
}

class MainFrameTest : public ShellTest {
 protected:
  CMainFrame& frame() { return app->MainFrame(); }
};

TEST_F(MainFrameTest, WindowListKeepsTwentyDistinctKeysNewestFirst) {
  // Keys 100 to 120 are offered. The list is full at 20, so the last one, 120, is turned away and
  // the oldest entry stays. If key 100 had been pushed out instead, adding it again below would
  // bring the count back to 20.
  for (int i = 0; i < 21; ++i) frame().AddToWindowList("Window " + std::to_string(i), 100 + i);
  EXPECT_EQ(frame().WindowCount(), 20);
  frame().RemoveFromWindowList(119);
  frame().AddToWindowList("Again", 100);  // a key already listed
  EXPECT_EQ(frame().WindowCount(), 19);
  // Takes the free place at index 19, behind keys 100 to 118; the 150 characters are cut to 99.
  frame().AddToWindowList(std::string(150, 'x'), 500);
  EXPECT_EQ(frame().WindowName(19).size(), 99u);

  const auto entries = frame().WindowMenuEntries();
  // One separator and 20 windows. Menu position p shows list index 20 - p, so position 1 is index
  // 19, the newest. The command id follows the list index, not the menu position.
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries[0].first, kCmdWindowListSeparator);
  EXPECT_EQ(entries[1].first, kCmdWindowListFirst + 19);
  EXPECT_EQ(entries[2], (std::pair<int, std::string>{kCmdWindowListFirst + 18, "Window 18"}));
  EXPECT_EQ(entries[20], (std::pair<int, std::string>{kCmdWindowListFirst, "Window 0"}));
  EXPECT_EQ(frame().KeyOfCommand(kCmdWindowListFirst + 3), 103);
  EXPECT_EQ(frame().KeyOfCommand(kCmdWindowListFirst + 20), 0);
}

TEST_F(MainFrameTest, NumberedEntriesAndRemoval) {
  EXPECT_EQ(frame().AddToWindowListNumbered("Histogram"), 1);
  EXPECT_EQ(frame().AddToWindowListNumbered("Profile"), 2);
  // The number handed out is also the key. Removing key 1 moves Profile down to index 0, so an
  // index holds only until the next removal; an unknown key such as 77 returns 0.
  EXPECT_EQ(frame().RemoveFromWindowList(1), 1);
  EXPECT_EQ(frame().WindowName(0), "Profile");
  EXPECT_EQ(frame().RemoveFromWindowList(77), 0);
  for (int i = 0; i < 19; ++i) frame().AddToWindowList("w", 1000 + i);
  EXPECT_EQ(frame().WindowCount(), 20);
  EXPECT_EQ(frame().AddToWindowListNumbered("Full"), 3);  // numbered, not added
  EXPECT_EQ(frame().WindowCount(), 20);
  // A frame with an empty list gives no entries, not even the separator.
  EXPECT_TRUE(CMainFrame(*app).WindowMenuEntries().empty());
}

// Every sheet tool window enters the Window list when it opens, is
// activated from it, and leaves it when it closes, by its close box or by a
// page's "Close"; reopened, it is listed once again.
TEST_F(MainFrameTest, ToolWindowsEnterAndLeaveTheWindowList) {
  RegisterThresholdTools(*app);
  RegisterBlobTools(*app);
  RegisterOcrTools(*app);
  RegisterMeasureTools(*app);
  // The script must be queued before the command runs, because the command opens the name dialog
  // and waits for it; Enter accepts the proposed name. A failing ASSERT leaves just this lambda,
  // so the null check on the window in the loop is what stops the test.
  auto named = [this](int dialog, int command) {
    ui::QueueModalScript(dialog, [](ui::Form& f) { f.UserPressEnter(); });
    ASSERT_TRUE(app->OnCommand(command));
  };
  const struct {
    const char* tool;
    std::function<void()> open;
    std::function<YAccToolWindow*()> window;
  } rows[] = {
      {"grey threshold", [this] { ASSERT_TRUE(app->OnCommand(kCmdGrayThreshold)); },
       [this] { return app->tools.Get(ToolSlot::GrayThreshold); }},
      {"blob", [&] { named(kNewClassTemplate, kCmdNewObjectTool); }, [this] { return app->tools.blob[0].get(); }},
      {"OCR", [&] { named(kNewClassTemplate, kCmdNewOcrTool); }, [this] { return app->tools.ocr[0].get(); }},
      {"point measurement", [&] { named(kNewMeasureTemplate, kCmdNewPointMeasure); },
       [this] { return app->tools.measure[0][0].get(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tool);
    // The second pass opens the tool again after the close box was used, so it covers reopening as
    // well as the Close button.
    for (const bool byCloseBox : {true, false}) {
      // New windows go to the end of the list, so the count before opening is also the index of
      // the new entry.
      const int before = frame().WindowCount();
      row.open();
      auto* w = dynamic_cast<YAccSheetWindow*>(row.window());
      ASSERT_NE(w, nullptr);
      ASSERT_NE(w->SheetForm(), nullptr);
      EXPECT_TRUE(w->IsVisible());
      ASSERT_EQ(frame().WindowCount(), before + 1);
      EXPECT_EQ(frame().WindowName(before), w->Caption());
      EXPECT_EQ(frame().KeyOfCommand(kCmdWindowListFirst + before), w->windowKey);
      // The Window menu's entry activates it, and it stays listed once.
      app->ActivateToolWindow(w->windowKey);
      EXPECT_TRUE(w->IsVisible());
      EXPECT_EQ(frame().WindowCount(), before + 1);
      if (byCloseBox) {
        EXPECT_TRUE(w->SheetForm()->UserClose());
      } else {
        // A page's "Close" button.
        ui::Control* tabs = nullptr;
        // The tab control and the button are found by kind and text instead of by control id, so
        // the same code works for the four tools.
        for (const auto& c : w->SheetForm()->Controls())
          if (c->GetKind() == ui::Kind::Tab) tabs = c.get();
        ASSERT_NE(tabs, nullptr);
        ui::Form* page = tabs->PageForm(0);
        ASSERT_NE(page, nullptr);
        ui::Control* close = nullptr;
        for (const auto& c : page->Controls())
          if (c->Text() == "Close") close = c.get();
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->UserClick());
      }
      EXPECT_EQ(frame().WindowCount(), before) << (byCloseBox ? "close box" : "Close button");
      EXPECT_EQ(row.window(), nullptr);
    }
  }
}

TEST_F(MainFrameTest, CloseWithoutChangesAsksNothingAndStoresScriptWindows) {
  ASSERT_TRUE(app->InitInstance());
  // A single toggle hides the C++ script window that InitInstance had shown; the VB one is left
  // alone, hence NO and YES in the stored settings.
  frame().ToggleScriptWindow(kCmdCppScript);
  EXPECT_TRUE(frame().OnClose());
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(app->Closing(), 1);
  EXPECT_EQ(Stored("ScriptViewCC"), "NO");
  EXPECT_EQ(Stored("ScriptViewVB"), "YES");
}

TEST_F(MainFrameTest, CancelAtExitKeepsTheProgramOpen) {
  ASSERT_TRUE(app->InitInstance());
  // Two reasons to ask are set up: a script with an operation in it and a modified workspace. The
  // exit dialog comes first, and the script's question follows on Yes.
  app->CppScript().AddOperation("YOk()");
  app->SetWorkspaceModified(1);
  answers = {platform::kIdCancel};  // the exit dialog
  EXPECT_FALSE(frame().OnClose());
  EXPECT_EQ(app->Closing(), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Exiting OrvaAccess");

  answers = {platform::kIdYes, platform::kIdCancel};  // saving, then Cancel in the script's question
  EXPECT_FALSE(frame().OnClose());
  EXPECT_EQ(app->Closing(), 0);
  EXPECT_EQ(asked.back().text, "Save the Cpp Script File ?");

  answers = {platform::kIdNo};  // No in the exit dialog: the scripts do not ask
  EXPECT_TRUE(frame().OnClose());
  EXPECT_EQ(app->DoNotSave(), 1);
  // One question from the first attempt, two from the second and one from the third.
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked.back().caption, "Exiting OrvaAccess");
}

TEST_F(MainFrameTest, CreationFillsBarsAndStartsTimers) {
  std::vector<std::pair<int, int>> started;
  std::vector<int> killed;
  std::map<int, std::function<void()>> ticks;
  // The timers are replaced by records of id, period and callback, so the test fires a tick by
  // calling it and does not have to wait.
  frame().OnCreate([&](int id, int ms, std::function<void()> fn) { started.emplace_back(id, ms), ticks[id] = fn; },
                   [&](int id) { killed.push_back(id); });
  EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{1, 750}, {4096, 5000}, {9, 2000}}));
  EXPECT_EQ(frame().ExecTimeBar().Name(), "No Operation");
  EXPECT_EQ(frame().ExecTimeBar().Time(), "0");
  EXPECT_EQ(frame().ColorBar().GetColorSystem(), 5);
  EXPECT_EQ(frame().ColorBar().Systems()[5], "ISH");
  // The grab poll re-arms itself until closing begins.
  ticks[9]();
  EXPECT_EQ(frame().grabPolls, 1);
  EXPECT_EQ(started.size(), 4u);
  app->SetClosing(1);
  ticks[9]();
  EXPECT_EQ(frame().grabPolls, 1);
  EXPECT_EQ(started.size(), 4u);
  // Both ticks killed timer 9, the one during closing too; that one then neither polled nor
  // started the timer again, so the starts stay at four.
  EXPECT_EQ(killed, (std::vector<int>{9, 9}));
}

}  // namespace
}  // namespace lumarix::frontend
