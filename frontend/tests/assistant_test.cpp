// The training assistant: its content table, the topic pages, the text
// window's paging, and when it shows at start-up.
#include <filesystem>
#include <string>

#include "Orva.h"
#include "Ui.h"
#include "shell/AppCommands.h"
#include "shell/AssistContent.h"
#include "shell/ShellWindows.h"
#include "shell/YAccAssistant.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend::testing {
namespace {

// Stops at the first empty slot, so a lesson's pages have to fill the slots from the front. The
// limit is tested first and keeps the index in range when every slot is used.
int PageCount(int item) {
  int n = 0;
  while (n < kAssistPageSlots && !AssistItemPages[static_cast<std::size_t>(item)][static_cast<std::size_t>(n)].empty())
    ++n;
  return n;
}

TEST(AssistContent, CountsTitlesAndClosingLines) {
  BuildAssistContent();
  ASSERT_EQ(AssistTopicNames.size(), 11u);
  ASSERT_EQ(AssistItemNames.size(), 44u);
  ASSERT_EQ(AssistItemPages.size(), 44u);
  // Pages per lesson, in item order.
  const int pages[44] = {2, 5, 2, 3, 4, 2, 2, 7, 7, 4, 4, 3, 3, 5, 8, 5, 5, 5, 3, 5, 4, 5,
                         4, 5, 3, 2, 4, 4, 3, 3, 3, 4, 4, 6, 3, 3, 3, 4, 4, 2, 3, 3, 3, 4};
  int total = 0;
  for (int i = 0; i < 44; ++i) {
    const int n = PageCount(i);
    EXPECT_EQ(n, pages[i]) << AssistItemNames[static_cast<std::size_t>(i)];
    total += n;
    // PageCount would miss a page that sits behind a gap, so the remaining slots are checked to be
    // empty.
    for (int k = n; k < kAssistPageSlots; ++k) EXPECT_TRUE(AssistItemPages[i][k].empty());
    for (int k = 0; k < n; ++k) {
      const std::string closing = "(Page " + std::to_string(k + 1) + "/" + std::to_string(n) + ")";
      const std::string& text = AssistItemPages[i][k];
      // The 2 is for the two newlines before the closing line. This has to be an ASSERT: for a
      // shorter text the unsigned offset below would wrap and substr would throw.
      ASSERT_GE(text.size(), closing.size() + 2);
      EXPECT_EQ(text.substr(text.size() - closing.size() - 2), "\n\n" + closing) << i << " " << k;
    }
  }
  EXPECT_EQ(total, 170);
  EXPECT_EQ(AssistTopicNames[2], "OrvaMeasure");
  EXPECT_EQ(AssistTopicNames[9], "OrvaImage (2)");
  EXPECT_EQ(AssistItemNames[9], "Point Measurement");
  EXPECT_EQ(AssistItemNames[28], "AutoRead");
  EXPECT_EQ(AssistItemPages[0][0],
            "The Skarnel Toolbar controls image exchange between OrvaGrab and OrvaAccess.\n\n"
            "It automatically appears when the OrvaGrab application is launched.\n\n(Page 1/2)");
  EXPECT_EQ(AssistItemPages[1][0], "Select [Threshold], [Gray Scale] in the [OrvaImage] menu.\n\n(Page 1/5)");
  EXPECT_NE(AssistItemPages[17][2].find("pattern matching process.\nEnter '6' in the 'Max Occurrence' field."),
            std::string::npos);

  // Built again: the same strings, no more.
  const auto before = AssistItemPages;
  BuildAssistContent();
  EXPECT_EQ(AssistItemPages, before);
  EXPECT_EQ(AssistItemNames.size(), 44u);
}

TEST(AssistContent, SampleImagesAreWrittenAndLoad) {
  const char* tmp = std::getenv("LUMARIX_TEST_TMP");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/assist-samples";
  // Files left by an earlier run would let the loads succeed even if nothing was written now.
  std::filesystem::remove_all(dir);
  const auto names = AssistSampleNames();
  EXPECT_EQ(WriteAssistSamples(dir), static_cast<int>(names.size()));
  YImageBW8 grey;
  short type = 0;
  EXPECT_EQ(YLoadImage(&grey, (dir + "/OrvaMatch/Switch1.bmp").c_str(), type), 0);
  EXPECT_EQ(grey.GetWidth(), 320);
  YImageC24 colour;
  EXPECT_EQ(YLoadImage(&colour, (dir + "/Pills.bmp").c_str(), type), 0);
  EXPECT_EQ(colour.GetHeight(), 240);
  std::filesystem::remove_all(dir);
}

class AssistantTest : public ShellTest {
 protected:
  YAccAssistFrame& Start() {
    // EXPECT is used here because ASSERT returns without a value, which a function returning a
    // reference cannot do.
    EXPECT_TRUE(app->InitInstance());
    EXPECT_NE(app->Assistant(), nullptr);
    return *app->Assistant();
  }
};

TEST_F(AssistantTest, PagesListTheirLessonsAndBlankLinesDoNothing) {
  YAccAssistFrame& frame = Start();
  ui::Control& tabs = frame.Ctrl(kAssistTabs);
  ASSERT_EQ(tabs.PageCount(), 11);
  const char* tabTitles[11] = {"OrvaImage (1)", "OrvaImage (2)", "OrvaObject", "OrvaMeasure",    "OrvaOCR", "OrvaMatch",
                               "OrvaFind",      "OrvaColor",     "OrvaOCV",    "OrvaMatrixCode", "OrvaBGA"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(tabs.PageTitle(i), tabTitles[i]);

  // Page goes by topic and not by tab: Page(1) is OrvaObject, whose tab has index 2.
  YAccAssistPage& object = frame.Page(1);
  EXPECT_EQ(object.Caption(), "OrvaObject");
  EXPECT_EQ(object.Ctrl(kAssistTitles[0]).Rich().Text(), "Rice Check Application");
  EXPECT_EQ(object.Ctrl(kAssistTitles[1]).Rich().Text(), "Film Conformity Check Application");
  // This topic has two lessons, so the other five of its seven lines stay blank.
  for (int k = 2; k < 7; ++k) {
    EXPECT_EQ(object.Ctrl(kAssistTitles[k]).Rich().Text(), "");
    EXPECT_EQ(object.Ctrl(kAssistTitles[k]).Rich().BackgroundColour(), kAssistYellow);
  }
  frame.Show(true);
  // Bullet 4 belongs to a blank line. On a lesson's line the same click would hide the frame and
  // open the text window.
  object.Ctrl(kAssistBullets[4]).UserClick();
  EXPECT_TRUE(frame.IsVisible());
  EXPECT_FALSE(frame.TextWindow().IsShown());
  EXPECT_EQ(frame.Page(0).Ctrl(kAssistTitles[6]).Rich().Text(), "Non-Uniform Illumination");
}

TEST_F(AssistantTest, LessonOpensOnPageOneAndPagesStopAtTheEnds) {
  YAccAssistFrame& frame = Start();
  YAccAssistDlg& text = frame.TextWindow();
  frame.Page(2).Ctrl(kAssistBullets[0]).UserClick();  // Point Measurement
  EXPECT_FALSE(frame.IsVisible());
  EXPECT_TRUE(text.IsShown());
  EXPECT_EQ(text.Caption(), "OrvaMeasure: Point Measurement");
  ui::RichText& body = text.Ctrl(kAssistText).Rich();
  // The closing line is ten characters long as long as both numbers have one digit.
  EXPECT_EQ(body.Text().substr(body.Text().size() - 10), "(Page 1/4)");

  text.Ctrl(kAssistPrevious).UserClick();  // nothing before page 1
  EXPECT_EQ(text.CurrentPage(), 0);
  // Three clicks reach the last page, index 3; the other two must change nothing.
  for (int i = 0; i < 5; ++i) text.Ctrl(kAssistNext).UserClick();
  EXPECT_EQ(text.CurrentPage(), 3);  // stays on page 4
  EXPECT_EQ(body.Text().substr(body.Text().size() - 10), "(Page 4/4)");
  // Starting from -1 shows that GetSel really filled in both values. Together with the first
  // visible line they prove that a new page opens at its top.
  long start = -1, end = -1;
  body.GetSel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(body.FirstVisibleLine(), 0);

  // The longest lesson: Next from page 7 shows page 8, then stops.
  text.SetContent(14, 6, "OrvaOCR: Text Recognition on Chips");
  // Item 14 has 8 pages in the table, so index 6 is page 7 and index 7 is the last.
  text.Ctrl(kAssistNext).UserClick();
  EXPECT_EQ(text.CurrentPage(), 7);
  text.Ctrl(kAssistNext).UserClick();
  EXPECT_EQ(text.CurrentPage(), 7);
  text.Ctrl(kAssistPrevious).UserClick();
  EXPECT_EQ(text.CurrentPage(), 6);

  // Menu goes back to the topics; Close hides everything and keeps the setting.
  text.Ctrl(kAssistMenu).UserClick();
  EXPECT_FALSE(text.IsShown());
  EXPECT_TRUE(frame.IsVisible());
  // The window was last left at page index 6, which must not carry over into the lesson opened
  // here.
  frame.Page(0).Ctrl(kAssistBullets[0]).UserClick();
  EXPECT_EQ(text.CurrentItem(), 0);
  EXPECT_EQ(text.CurrentPage(), 0);  // always from page 1
  text.Ctrl(kAssistClose).UserClick();
  EXPECT_FALSE(text.IsShown());
  EXPECT_FALSE(frame.IsVisible());
  // Closing from the text window leaves YES in place, unlike the frame's close box and the topic
  // page's close bullet, which store NO.
  EXPECT_EQ(Stored("ShowAssistant"), "YES");
  EXPECT_EQ(text.Tip(kAssistNext), "View Next Assistant Page");
}

TEST_F(AssistantTest, StartUpVisibilityFollowsTheSettingExactly) {
  EXPECT_TRUE(Start().IsVisible());  // missing: stored as YES and shown
  EXPECT_EQ(Stored("ShowAssistant"), "YES");

  app->Assistant()->UserClose();  // the close box
  EXPECT_FALSE(app->Assistant()->IsVisible());
  EXPECT_EQ(Stored("ShowAssistant"), "NO");
  // The stored NO has to outlast the restart and keep the window hidden.
  Restart();
  EXPECT_FALSE(Start().IsVisible());
  app->Assistant()->ToggleFromHelp();
  EXPECT_TRUE(app->Assistant()->IsVisible());
  EXPECT_EQ(Stored("ShowAssistant"), "YES");

  // The value is compared with its case: lower-case yes does not show the window.
  app->SetSetting("ShowAssistant", "yes");
  Restart();
  EXPECT_FALSE(Start().IsVisible());

  // The page's close bullet stores NO as the close box does.
  app->Assistant()->Show(true);
  // The window was hidden at this start, so it is shown first to give the bullet something to
  // close.
  app->Assistant()->Page(3).Ctrl(kAssistClose).UserClick();
  EXPECT_FALSE(app->Assistant()->IsVisible());
  EXPECT_EQ(Stored("ShowAssistant"), "NO");
}

TEST_F(AssistantTest, HelpCommandTogglesAndChecksTheMenuWindow) {
  ShellWindows windows(*app);
  ASSERT_TRUE(windows.Start({}));
  ASSERT_NE(app->Assistant(), nullptr);
  // Read beforehand, so the test holds whichever way start-up left the window.
  const bool before = app->Assistant()->IsVisible();
  windows.Frame().Command(kCmdAssistant);
  EXPECT_EQ(Stored("ShowAssistant"), before ? "NO" : "YES");
  EXPECT_NE(app->Assistant()->IsVisible(), before);
  // The check mark is compared only after UpdateMenus, which brings the menu in line with the
  // window.
  windows.Frame().UpdateMenus();
  const ui::MenuItem* item = windows.Frame().MenuBar().Find(kCmdAssistant);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->checked, app->Assistant()->IsVisible());
}

}  // namespace
}  // namespace lumarix::frontend::testing
