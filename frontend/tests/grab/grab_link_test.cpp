// The grab link against the fake grab program in this process: discovery
// and the board list, grab and transfer into image documents, and every
// refusal of what the peer announces.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeOrvaGrab.h"
#include "Orva.h"
#include "Sys.h"
#include "Ui.h"
#include "docs/DocumentLinks.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/ShellWindows.h"
#include "shell/YAccGrabberLink.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend::testing {
namespace {

// An image document as the link sees it.
class Target : public GrabTarget {
 public:
  // Type 1 gives an 8-bit grey image and every other value a 24-bit colour one, while
  // GetImageType() hands the number back unchanged.
  Target(const char* title, int type, int w, int h) : m_Type(type) {
    if (type == 1) m_Image = std::make_unique<YImageBW8>(w, h);
    else m_Image = std::make_unique<YImageC24>(w, h);
    m_Image->SetTitle(title);
  }
  // The title is read from the image, so the name given at construction is also the one that list
  // entries and recorded operations show.
  std::string Title() const override { return m_Image->GetTitle(); }
  int GetImageType() const override { return m_Type; }
  YGenericROI* Image() override { return m_Image.get(); }
  void ImageSizeChanged() override { ++sizeChanges; }
  void RefreshViews() override { ++refreshes; }
  void SetModified() override { modified = true; }
  void MakeCurrent() override { ++madeCurrent; }
  // Counters rather than flags, so that a test can tell one notification from a repeated one.
  int sizeChanges = 0, refreshes = 0, madeCurrent = 0;
  bool modified = false;

 private:
  int m_Type;
  std::unique_ptr<YGenericROI> m_Image;
};

// Fixture that joins one link, one fake grab program and a set of image documents on a bare
// toolbar form. A test usually adds targets, opens slots on the fake, polls, chooses a destination
// and then grabs or transfers.
class GrabLinkTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    // The process id keeps test processes that run side by side from meeting each other's fake
    // grab program.
    ns = "orvagrab-test-" + std::to_string(getpid());
    link = std::make_unique<YAccGrabberLink>(*app, ns);
    // The callback builds its list from targets at each call, so a document erased from the vector
    // is gone the next time the link asks.
    link->SetTargets([this] {
      std::vector<GrabTarget*> v;
      for (auto& t : targets) v.push_back(t.get());
      return v;
    });
    link->AttachToolbar(&strip);
  }
  void TearDown() override {
    // The link goes first, while the fake and the application it was built on still exist. The
    // user and time-out settings are reset afterwards, so that they do not carry over into the
    // next test.
    link.reset();
    fake.reset();
    sys::SetRequiredServerUserForTest(-1);
    sys::ClearTimeoutSettings();
    ShellTest::TearDown();
  }
  // Created on first use: a test that never calls this runs without a grab program, and a call
  // after fake.reset() would start a new one.
  FakeOrvaGrab& Fake() {
    if (!fake) fake = std::make_unique<FakeOrvaGrab>(ns);
    return *fake;
  }
  // The reference stays good while further targets are added, because the vector holds pointers.
  // It dangles once its entry is erased or the vector is cleared.
  Target& AddTarget(const char* title, int type, int w, int h) {
    targets.push_back(std::make_unique<Target>(title, type, w, h));
    return *targets.back();
  }
  // The poll as the frame runs it, with the toolbar wanted.
  void Poll() {
    link->Refresh();
    // The board list is filled only when the frame's flag is set, so a test that wants the list
    // handled without a program must call FillBoardList() itself.
    if (app->MainFrame().grabAvailable) link->FillBoardList();
  }
  // The user opens the image list and picks the document.
  void Choose(Target& t) {
    // The drop-down handler runs first, so that the list can show the current documents before an
    // entry is looked up.
    link->OnImageListDropDown();
    ui::Control& images = strip.Ctrl(kImageList);
    for (int i = 0; i < images.ItemCount(); ++i)
      if (images.ItemData(i) == reinterpret_cast<std::uintptr_t>(static_cast<GrabTarget*>(&t))) images.UserSelect(i);
    // The selection handler is called here directly, and it runs even when no entry matched the
    // target.
    link->OnImageSelected();
  }
  // Returns only the recorded operations, from the VB pane when vb is true and otherwise from the
  // C++ pane. Trailing empty lines go first and the heading after them, so a pane of heading, one
  // operation and an empty line gives a size of 1.
  std::vector<std::string> Ops(bool vb) {
    auto lines = vb ? app->VbScript().Operations().Lines() : app->CppScript().Operations().Lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (!lines.empty()) lines.erase(lines.begin());  // the pane's heading
    return lines;
  }
  // Safe to stream into a failure message when nothing was asked, since back() on an empty vector
  // is undefined.
  std::string LastText() const { return asked.empty() ? "" : asked.back().text; }

  std::string ns;
  ui::Form strip{ui::DialogTemplate{0,
                                    "",
                                    {0, 0, 400, 14},
                                    {{kBoardList, ui::Kind::Combo, "", {0, 0, 100, 70}, ui::kStyleDropDownList},
                                     {kImageList, ui::Kind::Combo, "", {110, 0, 100, 70}, ui::kStyleDropDownList}},
                                    "Sans",
                                    8,
                                    true}};
  std::unique_ptr<FakeOrvaGrab> fake;
  std::vector<std::unique_ptr<Target>> targets;
  // Declared last and so destroyed first: the link holds a pointer to strip and a callback that
  // reads targets.
  std::unique_ptr<YAccGrabberLink> link;
};

TEST_F(GrabLinkTest, WithoutGrabProgramNothingIsListedAndTheCommandExplains) {
  Poll();
  EXPECT_FALSE(link->Available());
  EXPECT_EQ(app->MainFrame().grabAvailable, 0);
  // Poll() skipped this call because the flag is 0; called directly, it must leave the combo empty
  // and disabled.
  link->FillBoardList();
  EXPECT_EQ(strip.Ctrl(kBoardList).ItemCount(), 0);
  EXPECT_FALSE(strip.Ctrl(kBoardList).IsEnabled());
  link->GrabCommand();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Unable to grab an image");
  EXPECT_EQ(asked[0].text, "Please start OrvaGrab and select a destination image in the Skarnel Toolbar.");
  // Looking for a program that is not there must leave no handle open.
  EXPECT_EQ(link->OpenHandleCount(), 0);
}

TEST_F(GrabLinkTest, BoardListEntriesBySlotVersionAndBoardType) {
  struct Case {
    FakeBoard board;
    std::string entry;
  };
  // All cases use slot 3. With 2 in the third field the entry ends in the slot number, " #3"; with
  // 3 there, it ends in the last two fields, " #1:2". The fourth field picks the name, and 0 and
  // 18 have none.
  const Case cases[] = {
      {{64, 48, 2, 3, 2, 0, 0}, GrabBoardName(3) + " #3"},   {{64, 48, 3, 5, 2, 1, 2}, GrabBoardName(5) + " #1:2"},
      {{64, 48, 2, 0, 2, 0, 0}, "Unknown Board #3"},         {{64, 48, 2, 18, 2, 0, 0}, "Unknown Board #3"},
      {{64, 48, 2, 16, 2, 0, 0}, GrabBoardName(16) + " #3"},
  };
  // Board 16 does have a name in the list, although a transfer from it is refused as unknown.
  EXPECT_NE(GrabBoardName(16), "Unknown Board");
  for (const Case& c : cases) {
    // The same slot is opened anew for each case, so the single entry expected below also shows
    // that the previous board's entry has gone.
    ASSERT_TRUE(Fake().OpenSlot(3, c.board));
    Poll();
    ASSERT_TRUE(link->Available());
    EXPECT_EQ(app->MainFrame().grabAvailable, 1);
    ui::Control& boards = strip.Ctrl(kBoardList);
    ASSERT_EQ(boards.ItemCount(), 1);
    EXPECT_EQ(boards.ItemText(0), c.entry);
    // The item data carries the slot number, not the position in the list: entry 0 stands for slot
    // 3.
    EXPECT_EQ(boards.ItemData(0), 3u);
    EXPECT_EQ(boards.Sel(), 0);
    EXPECT_EQ(link->CurrentSlot(), 3);  // the only source is taken at once
    EXPECT_TRUE(strip.Ctrl(kImageList).IsEnabled());
  }
}

TEST_F(GrabLinkTest, GreyGrabResizesOnceRecordsAndCopiesExactPixels) {
  Target& dest = AddTarget("YBW8Image1", 1, 320, 240);
  ASSERT_TRUE(Fake().OpenSlot(0, {640, 480, 2, 3, 2, 0, 0}));
  Fake().FillPattern(0, 11);
  Poll();
  Choose(dest);
  EXPECT_EQ(link->Destination(0), &dest);
  // Only the difference counts, since the panes may already hold lines from setting up.
  const auto cppBefore = Ops(false).size(), vbBefore = Ops(true).size();
  link->Grab();
  EXPECT_TRUE(asked.empty()) << LastText();
  EXPECT_EQ(Fake().Commands(0), 1);
  auto* image = static_cast<YImageBW8*>(dest.Image());
  ASSERT_EQ(image->GetWidth(), 640);
  ASSERT_EQ(image->GetHeight(), 480);
  const auto cpp = Ops(false), vb = Ops(true);
  ASSERT_EQ(cpp.size(), cppBefore + 1);
  ASSERT_EQ(vb.size(), vbBefore + 1);
  // Both panes record the same resize, each in its own syntax: brackets and a semicolon for C++,
  // neither for VB.
  EXPECT_EQ(cpp.back(), "YBW8Image1.SetSize(640, 480);");
  EXPECT_EQ(vb.back(), "YBW8Image1.SetSize 640, 480");
  const std::uint8_t* block = Fake().ImageBlock(0);
  // First, second, middle and last row. Row y starts at y * 640 in the block, so row 479 starts at
  // byte 306560; a wrong row step would already show at row 1.
  for (int y : {0, 1, 239, 479}) {
    EXPECT_EQ(std::memcmp(image->GetImagePtr(0, y), block + y * 640, 640), 0) << y;
  }
  EXPECT_EQ(dest.sizeChanges, 1);
  EXPECT_EQ(dest.refreshes, 1);
  EXPECT_EQ(dest.madeCurrent, 1);
  EXPECT_TRUE(dest.modified);

  // The same size again: no resize, no line, the new pixels.
  Fake().FillPattern(0, 99);
  link->Transfer();
  EXPECT_EQ(Ops(false).size(), cppBefore + 1);
  // Pixel (5, 7) lies at byte 7 * 640 + 5 = 4485 of the block. The image pointer is still good
  // because a resize changes the image in place.
  EXPECT_EQ(*image->GetImagePtr(5, 7), block[7 * 640 + 5]);
}

TEST_F(GrabLinkTest, ColourGrabCopiesPaddedRows) {
  // The destination already has the announced size of 33 by 5, so this test is about the row
  // layout alone.
  Target& dest = AddTarget("YC24Image1", 2, 33, 5);
  ASSERT_TRUE(Fake().OpenSlot(2, {33, 5, 3, 6, 13, 0, 1}));
  Fake().FillPattern(2, 3);
  Poll();
  Choose(dest);
  link->Grab();
  EXPECT_TRUE(asked.empty()) << LastText();
  auto* image = static_cast<YImageC24*>(dest.Image());
  // A row holds 33 * 3 = 99 bytes of pixels, but rows start one pitch apart. Only the 99 bytes are
  // compared, as the padding carries no image data.
  const std::int64_t pitch = grab::RowPitch(33, 3);
  ASSERT_EQ(image->GetRowPitch(), pitch);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(std::memcmp(image->GetImagePtr(0, y), Fake().ImageBlock(2) + y * pitch, 33 * 3), 0) << y;
}

TEST_F(GrabLinkTest, TransferRefusals) {
  struct Case {
    const char* what;
    FakeBoard board;
    int destType;
    std::size_t imageBytes;
    const char* text;
  };
  // Each case must give its own message. Board 1 is treated as grey even with format 13, which
  // board 5 delivers as colour. 64 * 47 = 3008 bytes is one row short of the 3072 needed. The huge
  // width would also overrun its 4096-byte block, yet the size range is what gets reported; a
  // height of -48 gives a negative byte count that a plain "too small" test could let through.
  const Case cases[] = {
      {"board 16", {64, 48, 2, 16, 2, 0, 0}, 1, 0, "Unknown board !"},
      {"colour into grey", {64, 48, 3, 5, 13, 0, 0}, 1, 0, "You must select a 24 bit color destination image!"},
      {"grey into colour", {64, 48, 2, 5, 2, 0, 0}, 2, 0, "You must select a 8 bit grayscale destination image!"},
      {"always grey board", {64, 48, 3, 1, 13, 0, 0}, 2, 0, "You must select a 8 bit grayscale destination image!"},
      {"unknown format", {64, 48, 3, 5, 7, 0, 0}, 1, 0, "OrvaAccess doesn't support this image format !"},
      {"undersized image block",
       {64, 48, 2, 3, 2, 0, 0},
       1,
       64 * 47,
       "OrvaGrab's image block is smaller than its image!\nPlease, check your OrvaGrab."},
      {"huge width",
       {1 << 20, 1, 2, 3, 2, 0, 0},
       1,
       4096,
       "OrvaGrab announced an image size out of range!\nPlease, check your OrvaGrab."},
      {"negative height",
       {64, -48, 2, 3, 2, 0, 0},
       1,
       4096,
       "OrvaGrab announced an image size out of range!\nPlease, check your OrvaGrab."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the previous case's document, so that the new target is the only one that can be
    // chosen.
    targets.clear();
    Target& dest = AddTarget("YImage1", c.destType, 10, 10);
    ASSERT_TRUE(Fake().OpenSlot(0, c.board, c.imageBytes));
    Poll();
    Choose(dest);
    asked.clear();
    const auto lines = Ops(false).size();
    link->Transfer();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Error !");
    EXPECT_EQ(asked[0].text, c.text);
    // The mask keeps the icon bits of the message box style and ignores the buttons.
    EXPECT_EQ(asked[0].style & 0xF0u, static_cast<unsigned>(platform::kMbIconError));
    // The target starts at 10 by 10, unlike any announced size, so a resize made before the
    // refusal would show here.
    EXPECT_EQ(dest.Image()->GetWidth(), 10);  // nothing resized
    EXPECT_EQ(Ops(false).size(), lines);      // nothing recorded
  }
}

TEST_F(GrabLinkTest, AControlBlockTooSmallOrAServerOfAnotherUserIsNoSource) {
  // The last argument makes the control block just 36 bytes long; the slot must then not count as
  // live.
  ASSERT_TRUE(Fake().OpenSlot(1, {}, 0, 36));
  Poll();
  EXPECT_FALSE(link->SlotLive(1));
  EXPECT_FALSE(link->Available());

  ASSERT_TRUE(Fake().OpenSlot(1, {}));
  // The fake runs under this process's own user, so requiring the next user id makes it a
  // stranger's server.
  sys::SetRequiredServerUserForTest(static_cast<long long>(getuid()) + 1);
  Poll();
  EXPECT_FALSE(link->Available());
  EXPECT_EQ(link->OpenHandleCount(), 0);
  sys::SetRequiredServerUserForTest(-1);
  // With the requirement lifted, the same open slot is accepted at the next poll; a refusal is not
  // remembered.
  Poll();
  EXPECT_TRUE(link->SlotLive(1));
}

TEST_F(GrabLinkTest, TimeOutRunsOnThePlatformClock) {
  Target& dest = AddTarget("YBW8Image1", 1, 64, 48);
  ASSERT_TRUE(Fake().OpenSlot(0, {}));
  Fake().SetAnswer(0, FakeOrvaGrab::Answer::Silent);
  Poll();
  Choose(dest);
  // Every reading of the clock moves it on by a second: the ten-second
  // time-out passes after a few short waits, not ten real seconds.
  std::atomic<std::uint64_t> now{5000};
  // fetch_add returns the old value, so adding 1000 again gives the new one: the first reading is
  // 6000, the second 7000. The counter is atomic so that readings from several threads each move
  // it on.
  sys::SetTickSource([&now] { return now.fetch_add(1000) + 1000; });
  const auto start = std::chrono::steady_clock::now();
  link->Grab();
  const auto spent = std::chrono::steady_clock::now() - start;
  // The tick source refers to the local counter, so it is taken off before the assertions below,
  // which can leave the test early.
  sys::SetTickSource({});
  // Measured on the real clock, which the tick source does not touch.
  EXPECT_LT(spent, std::chrono::seconds(5));
  EXPECT_GE(now.load(), 5000u + 10000u);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error !");
  EXPECT_EQ(asked[0].text, "Time out!\nPlease, check your OrvaGrab.");
  // The command went out once; the silent program was not asked again.
  EXPECT_EQ(Fake().Commands(0), 1);
}

TEST_F(GrabLinkTest, FailedStatusAndFailedWaitAreErrorsAndCopyNothing) {
  Target& dest = AddTarget("YBW8Image1", 1, 64, 48);
  ASSERT_TRUE(Fake().OpenSlot(0, {}));
  // Opened now but used only in the second half; slot 0 is the current one for the first grab.
  ASSERT_TRUE(Fake().OpenSlot(4, {}));
  Fake().SetAnswer(0, FakeOrvaGrab::Answer::Fail);
  Poll();
  Choose(dest);
  link->Grab();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "An error occured during OrvaGrab's Operation!\nPlease, check your OrvaGrab.");
  EXPECT_EQ(dest.refreshes, 0);

  // Slot 4 keeps its blocks but loses its events: with an old status of 1
  // in its block, the failed wait must not pass for a completed grab.
  Fake().ControlBlock(4)[8] = 1;
  Fake().WithdrawEvents(4);
  Poll();
  ASSERT_TRUE(link->SlotLive(4));
  // The list holds slots 0 and 4 in that order, so index 1 is slot 4.
  strip.Ctrl(kBoardList).UserSelect(1);
  link->OnBoardSelected();
  ASSERT_EQ(link->CurrentSlot(), 4);
  Choose(dest);
  asked.clear();
  link->Grab();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Waiting for OrvaGrab failed!\nPlease, check your OrvaGrab.");
  EXPECT_EQ(dest.refreshes, 0);
}

TEST_F(GrabLinkTest, DestinationsAreCheckedAgainstLiveDocumentsAndDropWithTheProgram) {
  Target& dest = AddTarget("YBW8Image1", 1, 64, 48);
  AddTarget("YBW8Image2", 1, 64, 48);
  ASSERT_TRUE(Fake().OpenSlot(0, {}));
  Poll();
  EXPECT_EQ(strip.Ctrl(kImageList).ItemCount(), 2);
  Choose(dest);
  ASSERT_EQ(link->Destination(0), &dest);

  // The document closes; the list still holds its entry.
  targets.erase(targets.begin());
  // The chosen pointer now dangles. The link has to look it up among the live targets before using
  // it, and forget it when it is not found. From here on dest must not be touched.
  link->Transfer();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Please select a destination image in the Skarnel Toolbar.");
  EXPECT_EQ(link->Destination(0), nullptr);

  // The grab program quits: every slot lets go of everything.
  Target& other = *targets.front();
  // Sets the destination without going through the toolbar, so that there is something to let go
  // of when the program quits.
  link->SetDestination(0, &other);
  fake.reset();
  Poll();
  EXPECT_FALSE(link->Available());
  EXPECT_EQ(link->Destination(0), nullptr);
  EXPECT_EQ(link->OpenHandleCount(), 0);
  // With no source left, a transfer must cope with there being no current slot, which is reported
  // as -1.
  link->Transfer();
  EXPECT_EQ(link->CurrentSlot(), -1);
}

TEST_F(GrabLinkTest, GrabsIntoTheApplicationsImageDocuments) {
  // A link whose destinations are the open image documents (as the
  // application's own), listed by their images' titles.
  YAccGrabberLink own(*app, ns);
  UseImageDocumentsAsGrabTargets(*app, own);
  own.AttachToolbar(&strip);
  YAccImgDoc* doc = app->NewImageDoc("YBW8Image1", 320, 240, 1);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(Fake().OpenSlot(0, {640, 480, 2, 3, 2, 0, 0}));
  Fake().FillPattern(0, 21);
  own.Refresh();
  own.FillBoardList();
  ui::Control& images = strip.Ctrl(kImageList);
  ASSERT_EQ(images.ItemCount(), 1);
  EXPECT_EQ(images.ItemText(0), "YBW8Image1");
  images.UserSelect(0);
  own.OnImageSelected();
  asked.clear();
  const auto lines = Ops(false).size();
  own.Grab();
  EXPECT_TRUE(asked.empty()) << LastText();
  ASSERT_EQ(doc->GetImageBW8()->GetWidth(), 640);
  // The last row, at byte 479 * 640, shows that the copy reached the end of the resized image.
  EXPECT_EQ(std::memcmp(doc->GetImageBW8()->GetImagePtr(0, 479), Fake().ImageBlock(0) + 479 * 640, 640), 0);
  EXPECT_EQ(Ops(false).size(), lines + 1);
  // The grab also makes its destination the application's current image.
  EXPECT_EQ(app->openDocs.currentImage, doc);

  // Closed, the document is no destination any more.
  app->CloseDocument(*doc, false);
  asked.clear();
  own.Transfer();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Please select a destination image in the Skarnel Toolbar.");
}

TEST_F(GrabLinkTest, ThePollRefillsTheImageListOnlyOnceTheImageDocumentsChanged) {
  YAccGrabberLink own(*app, ns);
  UseImageDocumentsAsGrabTargets(*app, own);
  own.AttachToolbar(&strip);
  YAccImgDoc* first = app->NewImageDoc("YBW8Image1", 32, 24, 1);
  ASSERT_TRUE(Fake().OpenSlot(0, {}));
  own.Refresh();
  own.FillBoardList();
  ui::Control& images = strip.Ctrl(kImageList);
  ASSERT_EQ(images.ItemCount(), 1);

  // Nothing changed: the list (and the user's choice in it) stays as it is.
  images.ClearItems();
  own.FillBoardList();
  EXPECT_EQ(images.ItemCount(), 0);

  // A new document, then a closed one: each next poll lists what is open.
  app->NewImageDoc("YBW8Image2", 32, 24, 1);
  own.FillBoardList();
  ASSERT_EQ(images.ItemCount(), 2);
  EXPECT_EQ(images.ItemText(1), "YBW8Image2");
  app->CloseDocument(*first, false);
  own.FillBoardList();
  ASSERT_EQ(images.ItemCount(), 1);
  EXPECT_EQ(images.ItemText(0), "YBW8Image2");
}

TEST_F(GrabLinkTest, TheFramePollsTheApplicationsLinkEveryTwoSeconds) {
  std::vector<std::pair<int, std::function<void()>>> timers;
  // The first callback stores each timer instead of starting it, so the test can fire a tick by
  // hand without waiting.
  app->MainFrame().OnCreate([&](int id, int, std::function<void()> tick) { timers.emplace_back(id, tick); },
                            [](int) {});
  for (auto& [id, tick] : timers) {
    // Timer 9 is the one that polls for the grab program. Were it never set up, no tick would run
    // and the poll count below would stay at 0.
    if (id == 9) {
      tick();
      break;
    }
  }
  EXPECT_EQ(app->MainFrame().grabPolls, 1);
  EXPECT_EQ(app->MainFrame().grabAvailable, 0);  // nothing serves the program's own namespace here
}

}  // namespace
}  // namespace lumarix::frontend::testing
