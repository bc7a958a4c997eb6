// The shell's windows as a user meets them: the menu's layout, About and the
// recent-file list reached through the frame's command routing, the exit's
// save questions, and the script panes' caret, selection, copy, menu, font,
// dropped files and pasted images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Clipboard.h"
#include "Orva.h"
#include "Settings.h"
#include "Ui.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/MainFrame.h"
#include "shell/ShellWindows.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

class ShellPanesTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ResetUi();
    windows = std::make_unique<ShellWindows>(*app);
    ASSERT_TRUE(windows->Start({}));
  }
  void TearDown() override {
    windows.reset();
    app.reset();
    ResetUi();
    ShellTest::TearDown();
  }
  static void ResetUi() {
    testing::ClearUiScripts();
    clipboard::OpenClipboard(nullptr);
    clipboard::EmptyClipboard();
    clipboard::CloseClipboard();
  }
  static void AnswerImageName(const std::string& name = {}) {
    ui::QueueModalScript(kNewImageTemplate, [name](ui::Form& f) {
      if (!name.empty()) f.Ctrl(kNewImageName).UserSetText(name);
      f.UserPressEnter();
    });
  }
  std::string WriteGrey(const std::string& name, int value) {
    YImageBW8 image(6, 4);
    for (int y = 0; y < 4; ++y) std::memset(image.GetImagePtr(0, y), value, 6);
    const std::string path = TempPath(name);
    image.Save(path.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
    EXPECT_EQ(YGetError(), 0);
    return path;
  }
  static std::string ClipboardText() {
    if (!clipboard::OpenClipboard(nullptr)) return "<busy>";
    auto block = clipboard::GetClipboardBlock(clipboard::CF_TEXT);
    clipboard::CloseClipboard();
    return block ? std::string(block->begin(), block->end()) : "<none>";
  }
  int ModalRuns(int templateId) const {
    int n = 0;
    for (const auto& r : ui::ModalLog()) n += r.templateId == templateId;
    return n;
  }
  ui::MainFrame& Frame() { return windows->Frame(); }

  std::unique_ptr<ShellWindows> windows;
};

// ---------------------------------------------------------------- menus

TEST_F(ShellPanesTest, MenuHoldsTheScriptCommandsWhereTheyBelong) {
  ui::Menu& bar = Frame().MenuBar();
  EXPECT_EQ(bar.PopupByText("Script"), nullptr);
  EXPECT_EQ(bar.Find(kCmdWindowArrange), nullptr);
  // Change Font and Clear live in the panes' own menu; saving in File.
  EXPECT_EQ(bar.Find(kCmdChangeFont), nullptr);
  EXPECT_EQ(bar.Find(kCmdClearScript), nullptr);
  ui::Menu* file = bar.PopupByText("File");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->At(0).id, 32858);
  EXPECT_EQ(file->At(1).id, 32859);
  ui::Menu* window = bar.FindPopupStartingWith(kCmdWindowCascade);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Count(), 2u);
}

TEST_F(ShellPanesTest, AboutReachesTheDialogWithItsFontsAndRule) {
  ui::ControlFont title, notice;
  bool rule = false;
  ui::QueueModalScript(kAboutTemplate, [&](ui::Form& f) {
    title = f.Ctrl(kAboutTitle).Font();
    notice = f.Ctrl(kAboutNotice).Font();
    for (const auto& c : f.Controls()) rule = rule || (c->Style() & ui::kStyleRule) != 0;
    f.UserPressEnter();
  });
  Frame().UpdateMenus();
  EXPECT_TRUE(Frame().MenuBar().IsEnabled(kCmdAppAbout));
  EXPECT_TRUE(Frame().Command(kCmdAppAbout));
  EXPECT_EQ(ModalRuns(kAboutTemplate), 1);
  EXPECT_EQ(title, (ui::ControlFont{"", 0, 2, 700}));
  EXPECT_EQ(notice, (ui::ControlFont{"Small Fonts", 9, 0, 400}));
  EXPECT_TRUE(rule);
  EXPECT_TRUE(platform::MessageLog().empty() || platform::MessageLog().back().caption != "About OrvaAccess");
}

TEST_F(ShellPanesTest, RecentFilesFillKeepFourPersistAndReopen) {
  auto recentTexts = [this] {
    windows->Refresh();
    std::vector<std::string> out;
    for (int i = 0; i < kMaxRecentFiles; ++i) {
      const ui::MenuItem* item = Frame().MenuBar().Find(kCmdRecentFileFirst + i);
      if (item) out.push_back(item->text + (item->enabled ? "" : " (off)"));
    }
    return out;
  };
  EXPECT_EQ(recentTexts(), std::vector<std::string>{"Recent File (off)"});
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(WriteGrey("r" + std::to_string(i) + ".tif", 10 * i));
    AnswerImageName();
    ASSERT_NE(app->OpenDocumentFile(paths.back()), nullptr);
  }
  EXPECT_EQ(recentTexts(),
            (std::vector<std::string>{"&1 " + paths[4], "&2 " + paths[3], "&3 " + paths[2], "&4 " + paths[1]}));
  namespace st = lumarix::settings;
  auto stored = st::QueryValue(st::Hive::CurrentUser, "Software\\Korvana\\OrvaAccess\\Recent File List", "File1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->text, paths[4]);

  // The next start has the list; an entry opens through the naming dialog
  // and moves to the top; a file that is gone leaves the list.
  windows.reset();
  Restart();
  windows = std::make_unique<ShellWindows>(*app);
  ASSERT_TRUE(windows->Start({}));
  ASSERT_EQ(app->RecentFiles().size(), 4u);
  const int namings = ModalRuns(kNewImageTemplate);
  AnswerImageName();
  EXPECT_TRUE(Frame().Command(kCmdRecentFileFirst + 2));
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(app->openDocs.images[0]->GetImageBW8()->GetPixel(0, 0), 20);
  EXPECT_EQ(app->RecentFiles().front(), paths[2]);
  std::filesystem::remove(paths[1]);
  EXPECT_TRUE(Frame().Command(kCmdRecentFileFirst + 3));
  EXPECT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(app->RecentFiles().size(), 3u);
  EXPECT_EQ(ModalRuns(kNewImageTemplate), namings + 1);
}

// ---------------------------------------------------------------- exit

TEST_F(ShellPanesTest, ExitAsksModifiedImagesInTemplateOrderAndCancelKeepsAll) {
  YAccImgDoc* doc = app->NewImageDoc("Kept", 8, 8, 1);
  doc->SetModified();
  ASSERT_EQ(app->WorkspaceModified(), 1);
  // Yes to the exit question, No to the C++ script, Cancel to the image.
  answers = {platform::kIdYes, platform::kIdNo, platform::kIdCancel};
  EXPECT_FALSE(Frame().Close());
  EXPECT_FALSE(Frame().IsClosed());
  EXPECT_EQ(app->Closing(), 0);
  EXPECT_EQ(app->DoNotSave(), 0);
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].caption, "Exiting OrvaAccess");
  EXPECT_EQ(asked[1].text, "Save the Cpp Script File ?");
  EXPECT_EQ(asked[2].caption, "Deleting YImage");
  EXPECT_NE(asked[2].text.find("Save file"), std::string::npos);

  // Again: No to the image lets the Visual Basic script be asked last, then
  // the program ends.
  asked.clear();
  answers = {platform::kIdYes, platform::kIdNo, platform::kIdNo, platform::kIdNo};
  EXPECT_TRUE(Frame().Close());
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[2].caption, "Deleting YImage");
  EXPECT_EQ(asked[3].caption, "Leaving OrvaAccess !");
  EXPECT_EQ(asked[3].text, "Save the VB Script File ?");
}

TEST_F(ShellPanesTest, RecordingMakesExitAskAndCancelKeepsTheProgram) {
  EXPECT_EQ(app->WorkspaceModified(), 0);  // the start-up lines do not count
  AnswerImageName();
  ui::QueueModalScript(kNewYImageTemplate, [](ui::Form& f) { f.UserPressEnter(); });
  EXPECT_TRUE(Frame().Command(kCmdNewImage));
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(app->WorkspaceModified(), 1);
  answers = {platform::kIdCancel};
  EXPECT_FALSE(Frame().Close());
  EXPECT_EQ(asked.size(), 1u);
  answers = {platform::kIdNo};
  EXPECT_TRUE(Frame().Close());
  EXPECT_EQ(asked.size(), 2u);  // "No": nothing else is asked
}

// ---------------------------------------------------------------- script panes

class ScriptPaneTest : public ShellPanesTest {
 protected:
  void SetUp() override {
    ShellPanesTest::SetUp();
    app->CppScript().AddOperation("First()");
    app->CppScript().AddOperation("Second()");
    app->CppScript().AddOperation("Third()");
    ops().Resize(500, 400);
    ops().Render(true);
  }
  YAccScriptView& ops() { return windows->View(false, true); }
  // The position where a line of the operations pane starts.
  std::size_t LineStart(const std::string& line) {
    const std::size_t at = app->CppScript().Operations().Text().find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return at;
  }
  void Mouse(ui::MouseEvent::Type type, POINT pt, unsigned keys = 0) { ops().OnMouse({type, pt, keys, 0}); }
};

TEST_F(ScriptPaneTest, MouseDragSelectsLinesThatCopyTakes) {
  const POINT from = ops().PointOf(LineStart("First"));
  const POINT to = ops().PointOf(LineStart("Third"));
  Mouse(ui::MouseEvent::LeftDown, POINT{from.x + 1, from.y + 2}, ui::kMkLButton);
  Mouse(ui::MouseEvent::Move, POINT{to.x + 40, to.y - 3}, ui::kMkLButton);
  Mouse(ui::MouseEvent::Move, POINT{to.x + 1, to.y + 2}, ui::kMkLButton);
  Mouse(ui::MouseEvent::LeftUp, POINT{to.x + 1, to.y + 2});
  EXPECT_EQ(ops().SelectedText(), "First();\nSecond();\n");
  EXPECT_FALSE(ops().HasCapture());
  // Ctrl+C reaches the script window's Copy through the accelerator's command.
  Frame().UpdateMenus();
  EXPECT_TRUE(Frame().Command(kCmdCopy));
  EXPECT_EQ(ClipboardText(), "First();\nSecond();\n");
  // The selection is drawn: the first line's first cell is highlighted.
  HDC raster = ops().Render(true);
  int w = 0, h = 0, stride = 0, bpp = 0;
  const unsigned char* bits = platform::RasterBits(raster, &w, &h, &stride, &bpp);
  ASSERT_NE(bits, nullptr);
  const unsigned char* px = bits + static_cast<std::ptrdiff_t>(from.y + 1) * stride + (from.x + 1) * (bpp / 8);
  EXPECT_NE(px[0], px[2]) << "the highlight is blue";
  // Recording goes on below; the selection stays on the same characters.
  app->CppScript().AddOperation("Fourth()");
  EXPECT_EQ(ops().SelectedText(), "First();\nSecond();\n");
}

TEST_F(ScriptPaneTest, ShiftArrowsExtendAndKeysNeverEdit) {
  const std::string before = app->CppScript().Operations().Text();
  Mouse(ui::MouseEvent::LeftDown, ops().PointOf(LineStart("Second")), ui::kMkLButton);
  Mouse(ui::MouseEvent::LeftUp, ops().PointOf(LineStart("Second")));
  const struct {
    int key;
    unsigned mods;
  } keys[] = {{ui::kVkDown, ui::kModShift}, {ui::kVkEnd, ui::kModShift}};
  for (const auto& k : keys) EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Down, k.key, k.mods}));
  EXPECT_EQ(ops().SelectedText(), "Second();\nThird();");
  ui::ResetBeepCount();
  // Typing, Backspace and Delete change nothing; letters and Backspace beep.
  EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Char, 'x', 0}));
  EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Char, ui::kVkBack, 0}));
  EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Down, ui::kVkDelete, 0}));
  EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Char, 127, 0}));
  EXPECT_EQ(ui::BeepCount(), 2);
  // Alt with a letter is left to the menus' access keys.
  EXPECT_FALSE(ops().OnKey({ui::KeyEvent::Char, 'g', ui::kModAlt}));
  EXPECT_EQ(ui::BeepCount(), 2);
  // Ctrl+C and the other shortcuts are left to the accelerators.
  EXPECT_FALSE(ops().OnKey({ui::KeyEvent::Down, 'C', ui::kModCtrl}));
  Frame().Command(57635);  // Cut: a beep, nothing removed
  EXPECT_EQ(ui::BeepCount(), 3);
  EXPECT_EQ(app->CppScript().Operations().Text(), before);
  // An arrow without Shift drops the selection at its end.
  EXPECT_TRUE(ops().OnKey({ui::KeyEvent::Down, ui::kVkRight, 0}));
  EXPECT_EQ(ops().SelectedText(), "");
  EXPECT_EQ(ops().Caret(), LineStart("Third") + std::string("Third();").size());
}

TEST_F(ScriptPaneTest, PaneMenuCopiesChangesTheFontAndClears) {
  ops().SetSel(LineStart("Second"), LineStart("Third"));
  ui::QueuePopupAnswer(kCmdCopy);
  Mouse(ui::MouseEvent::RightDown, POINT{30, 30}, ui::kMkRButton);
  Mouse(ui::MouseEvent::RightUp, POINT{30, 30});
  ASSERT_EQ(ui::PopupLog().size(), 1u);
  EXPECT_EQ(ui::PopupLog()[0].items, (std::vector<std::string>{"&Copy", "-", "Change &Font", "C&lear"}));
  EXPECT_EQ(ClipboardText(), "Second();\n");
  // With nothing selected, Copy is offered disabled.
  ops().SetSel(0, 0);
  Mouse(ui::MouseEvent::RightUp, POINT{30, 30});
  EXPECT_EQ(ui::PopupLog()[1].items[0], "[&Copy]");

  // The default font shows as the desktop's monospace at its normal size;
  // a chosen one is applied to both panes and saved.
  EXPECT_EQ(ops().FontShown().face, "monospace");
  EXPECT_EQ(ops().FontShown().points, 10);
  const int defaultHeight = ops().Font().LineHeight();
  ui::FontChoice chosen;
  chosen.face = "DejaVu Sans Mono";
  chosen.pointTenths = 200;
  chosen.weight = 700;
  ui::QueueFontAnswer(chosen);
  ui::QueuePopupAnswer(kCmdChangeFont);
  Mouse(ui::MouseEvent::RightUp, POINT{30, 30});
  for (bool operations : {false, true}) {
    const FontRequest& shown = windows->View(false, operations).FontShown();
    EXPECT_EQ(shown, (FontRequest{"DejaVu Sans Mono", 20, 700, false}));
  }
  EXPECT_EQ(Stored("Font"), "DejaVu Sans Mono");
  EXPECT_EQ(Stored("FontSize"), "20");
  // The desktop's fonts are installed with the build's packages: the face is really drawn.
  EXPECT_FALSE(ops().Font().IsBuiltIn());
  EXPECT_GT(ops().Font().LineHeight(), defaultHeight);

  ui::QueuePopupAnswer(kCmdClearScript);
  Mouse(ui::MouseEvent::RightUp, POINT{30, 30});
  EXPECT_EQ(app->CppScript().Operations().Text().find("Second"), std::string::npos);
  EXPECT_EQ(ops().SelectedText(), "");
}

TEST_F(ScriptPaneTest, DroppedFilesAndPastedBitmapsBecomeImages) {
  const std::string a = WriteGrey("a.tif", 11), b = WriteGrey("b.tif", 22);
  AnswerImageName("Dropped1");
  AnswerImageName("Dropped2");
  ASSERT_TRUE(ops().AcceptsFiles());
  ops().OnDropFiles({a, b});
  ASSERT_EQ(app->openDocs.images.size(), 2u);
  EXPECT_EQ(app->openDocs.images[1]->GetName(), "Dropped2");
  EXPECT_EQ(app->openDocs.images[1]->GetImageBW8()->GetPixel(0, 0), 22);

  // An 8-bit bottom-up bitmap of 2 x 2 pasted from the script window.
  std::vector<std::uint8_t> dib(40 + 256 * 4 + 2 * 4, 0);
  dib[0] = 40, dib[4] = 2, dib[8] = 2, dib[12] = 1, dib[14] = 8;
  dib[40 + 1024] = 7;      // bottom row
  dib[40 + 1024 + 4] = 9;  // top row
  Frame().UpdateMenus();
  EXPECT_FALSE(Frame().MenuBar().IsEnabled(kCmdPasteAsNewImage));
  ASSERT_TRUE(clipboard::OpenClipboard(this));
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_DIB, dib);
  clipboard::CloseClipboard();
  Frame().UpdateMenus();
  EXPECT_TRUE(Frame().MenuBar().IsEnabled(kCmdPasteAsNewImage));
  AnswerImageName("Pasted");
  EXPECT_TRUE(Frame().Command(kCmdPasteAsNewImage));
  ASSERT_EQ(app->openDocs.images.size(), 3u);
  EXPECT_EQ(app->openDocs.images[2]->GetImageBW8()->GetPixel(0, 0), 9);
  // With both script windows hidden the frame offers it too.
  Frame().Command(kCmdCppScript);
  Frame().Command(kCmdVbScript);
  Frame().Activate(nullptr);
  Frame().UpdateMenus();
  EXPECT_TRUE(Frame().MenuBar().IsEnabled(kCmdPasteAsNewImage));
  AnswerImageName("Pasted2");
  EXPECT_TRUE(Frame().Command(kCmdPasteAsNewImage));
  EXPECT_EQ(app->openDocs.images.size(), 4u);
}

}  // namespace
}  // namespace lumarix::frontend
