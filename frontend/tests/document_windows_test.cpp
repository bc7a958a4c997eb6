// Every document gets a window of the main frame whichever path made it;
// the windows follow titles, activation and closing; files dropped on the
// frame open; the Window menu brings tool windows forward; the zoom spin
// and the wheel reach the active image view; the user's activation of a
// dialog's window reaches its presenter.
#include <gtest/gtest.h>

#include <functional>

#include "Orva.h"
#include "Ui.h"
#include "shell/NewObjectDlgs.h"
#include "dialogs/YAccVectorDlgs.h"
#include "docs/ImageFrame.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgRender3DView.h"
#include "docs/YAccImgView.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "docs/YAccVectorView.h"
#include "shell/AppCommands.h"
#include "shell/MainFrame.h"
#include "shell/ShellWindows.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

class DocumentWindowsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ui::ClearModalScripts();
    windows = std::make_unique<ShellWindows>(*app);
    ASSERT_TRUE(windows->Start({}));
  }
  void TearDown() override {
    windows.reset();
    app.reset();
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    ShellTest::TearDown();
  }
  ui::MainFrame& Frame() { return windows->Frame(); }
  static void Enter(int templateId) {
    ui::QueueModalScript(templateId, [](ui::Form& f) { f.UserPressEnter(); });
  }
  std::string WriteGrey(const std::string& name, int w, int h) {
    YImageBW8 image(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(static_cast<YBW8>((x + y) & 255), x, y);
    const std::string path = TempPath(name);
    image.Save(path.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
    return path;
  }
  // The window tagged with `tag`, visible and showing `pane` (a view or a form).
  ui::ChildFrame* WindowShowing(const void* tag, const void* pane) {
    for (ui::ChildFrame* c : Frame().Children()) {
      if (c->tag != tag || !c->IsVisible()) continue;
      const bool shows =
          (!c->Panes().empty() && c->Panes()[0] == pane) || (!c->FormPanes().empty() && c->FormPanes()[0] == pane);
      if (shows) return c;
    }
    return nullptr;
  }
  std::unique_ptr<ShellWindows> windows;
};

// One row per way a document comes into being: after the command (and the
// refresh every command and idle time runs) its window is there, active,
// titled after the document and showing its view.
TEST_F(DocumentWindowsTest, EveryCreationPathGetsAWindowAtOnce) {
  struct Row {
    const char* path;
    std::function<void()> make;
    // The new document's window tag and pane.
    std::function<std::pair<const void*, const void*>()> shown;
  };
  auto lastImage = [this]() -> std::pair<const void*, const void*> {
    YAccImgDoc* d = app->openDocs.images.back();
    return {d, d->FirstView()};
  };
  const std::string file = WriteGrey("open.tif", 40, 30);
  YAccContourDlg dialog(*app);
  dialog.Open();
  const Row rows[] = {
      {"Images > New", [] { Enter(kNewYImageTemplate); }, lastImage},
      {"Images > Open",
       [&] {
         ui::FileAnswer a;
         a.ok = true;
         a.paths = {file};
         ui::QueueFileAnswer(a);
         Enter(kNewImageTemplate);
         app->OnCommand(kCmdOpenImages);
       },
       lastImage},
      {"a dialog's New button",
       [&dialog] {
         Enter(kNewYImageTemplate);
         ASSERT_TRUE(dialog.Ctrl(opctl::kSourceNew).UserClick());
       },
       lastImage},
      {"Paste As New Image",
       [this] {
         app->openDocs.images.back()->OnCopy();
         Enter(kNewImageTemplate);
         ASSERT_TRUE(Frame().Command(kCmdPasteAsNewImage));
       },
       lastImage},
      {"3D Rendering", [this] { ASSERT_TRUE(Frame().Command(kCmd3DRendering)); },
       [this]() -> std::pair<const void*, const void*> {
         YAccImgRender3DView* v = app->openDocs.images.back()->ThreeDView();
         return {v, v};
       }},
      {"New Vector", [] { Enter(kNewVectorTemplate); },
       [this]() -> std::pair<const void*, const void*> {
         YAccVectorDoc* d = app->openDocs.vectors.back();
         return {d, d->View()};
       }},
      {"New Kernel", [] { Enter(kNewKernelTemplate); },
       [this]() -> std::pair<const void*, const void*> {
         YAccKrnlDoc* d = app->openDocs.kernels.back();
         return {d, &d->View()->Form()};
       }},
      {"the blob tool's object list", [this] { NewCodedImageDocument(*app, "Blobs1"); },
       [this]() -> std::pair<const void*, const void*> {
         YAccCImgDoc* d = app->openDocs.codedImages.back();
         return {d, &d->View()->Form()};
       }},
  };
  const int commands[] = {kCmdNewImage, 0, 0, 0, 0, kCmdNewVector, kCmdNewKernel, 0};
  int i = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const std::size_t before = Frame().Children().size();
    row.make();
    if (commands[i]) {
      ASSERT_TRUE(Frame().Command(commands[i]));
    }
    ++i;
    windows->Refresh();
    const auto [tag, pane] = row.shown();
    ASSERT_NE(tag, nullptr);
    ui::ChildFrame* w = WindowShowing(tag, pane);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Frame().Active(), w);
    EXPECT_EQ(Frame().Children().size(), before + 1);
    // A second refresh makes no second window.
    windows->Refresh();
    EXPECT_EQ(Frame().Children().size(), before + 1);
  }
}

TEST_F(DocumentWindowsTest, WindowsFollowTitlesActivationAndClosing) {
  YAccImgDoc* a = app->NewImageDoc("YBW8A", 20, 10, 1);
  YAccImgDoc* b = app->NewImageDoc("YBW8B", 20, 10, 1);
  windows->Refresh();
  ui::ChildFrame* wa = windows->Documents().WindowOf(*a);
  ui::ChildFrame* wb = windows->Documents().WindowOf(*b);
  ASSERT_TRUE(wa && wb);
  // Loading a file into the document retitles its window.
  ASSERT_EQ(a->LoadFile(WriteGrey("loaded.tif", 20, 10)), 0);
  windows->Refresh();
  EXPECT_NE(wa->Title().find("loaded.tif"), std::string::npos) << wa->Title();
  // Activating a window makes its view the current one.
  Frame().Activate(wa);
  EXPECT_EQ(app->openDocs.currentImage, a);
  EXPECT_EQ(app->openDocs.lastImageView, a->FirstView());
  // A document closed by the program lets go of its window at once (no
  // view is left behind in it) and the window goes at the next refresh.
  const std::size_t before = Frame().Children().size();
  ASSERT_TRUE(app->CloseDocument(*a, false));
  EXPECT_NE(Frame().Active(), wa);
  EXPECT_FALSE(wa->IsVisible());
  EXPECT_TRUE(wa->Panes().empty());
  windows->Refresh();
  EXPECT_EQ(Frame().Children().size(), before - 1);
  // The close box of an unmodified image closes the document and the window.
  ASSERT_TRUE(Frame().CloseChild(wb));
  windows->Refresh();
  EXPECT_TRUE(app->openDocs.images.empty());
  EXPECT_EQ(Frame().Children().size(), before - 2);
  // The 3D window goes with its rendering.
  YAccImgDoc* c = app->NewImageDoc("YBW8C", 20, 10, 1);
  c->Open3DWindow();
  windows->Refresh();
  const std::size_t with3D = Frame().Children().size();
  c->Close3DWindow();
  windows->Refresh();
  EXPECT_EQ(Frame().Children().size(), with3D - 1);
  // The object list's window follows the list's visibility.
  YAccCImgDoc& coded = NewCodedImageDocument(*app, "Blobs1");
  windows->Refresh();
  coded.View()->ShowFrame(false);
  windows->Refresh();
  EXPECT_FALSE(windows->Documents().WindowOf(coded)->IsVisible());
  coded.View()->ShowFrame(true);
  windows->Refresh();
  EXPECT_TRUE(windows->Documents().WindowOf(coded)->IsVisible());
}

TEST_F(DocumentWindowsTest, DroppedFilesOpenInTheirWindows) {
  ASSERT_TRUE(Frame().onDropFiles);
  Enter(kNewImageTemplate);
  Enter(kNewImageTemplate);
  Frame().onDropFiles({WriteGrey("d1.tif", 8, 8), WriteGrey("d2.tif", 9, 9)});
  ASSERT_EQ(app->openDocs.images.size(), 2u);
  for (YAccImgDoc* d : app->openDocs.images) EXPECT_NE(windows->Documents().WindowOf(*d), nullptr);
  EXPECT_EQ(app->openDocs.images[1]->GetImageWidth(), 9);
}

// A tool stand-in that counts its activations.
struct CountingTool : YAccToolWindow {
  void Activate() override { ++activations; }
  int activations = 0;
};

TEST_F(DocumentWindowsTest, WindowMenuEntriesActivateTheirToolWindow) {
  auto tool = std::make_unique<CountingTool>();
  CountingTool* t = tool.get();
  app->tools.At(ToolSlot::Histogram) = std::move(tool);
  t->windowKey = app->MainFrame().AddToWindowListNumbered("Histogram");
  windows->Refresh();
  ASSERT_TRUE(Frame().Command(kCmdWindowListFirst));
  EXPECT_EQ(t->activations, 1);
}

TEST_F(DocumentWindowsTest, ZoomSpinAndWheelReachTheActiveImageView) {
  YAccImgDoc* doc = app->NewImageDoc("YBW8Big", 2048, 2048, 1);
  windows->Refresh();
  YAccImgView* view = doc->FirstView();
  view->Resize(400, 300);
  ui::Form& strip = Frame().FindToolBar(kCmdMainToolbar)->Strip();
  EXPECT_EQ(strip.Ctrl(kZoomEdit).Text(), "1:1");
  ASSERT_TRUE(strip.Ctrl(kZoomSpin).UserSpin(-1));
  ASSERT_TRUE(strip.Ctrl(kZoomSpin).UserSpin(-1));
  EXPECT_EQ(view->GetZoomIndex(), -2);
  EXPECT_EQ(strip.Ctrl(kZoomEdit).Text(), "1:4");
  EXPECT_EQ(strip.Ctrl(kZoomSpin).Pos(), -2);
  ASSERT_TRUE(strip.Ctrl(kZoomSpin).UserSpin(1));
  EXPECT_EQ(strip.Ctrl(kZoomEdit).Text(), "1:2");
  // Wheel towards the user scrolls down by three lines; away scrolls back.
  ui::MouseEvent wheel;
  wheel.type = ui::MouseEvent::Wheel;
  wheel.wheel = -120;
  view->OnMouse(wheel);
  EXPECT_EQ(view->GetScrollPosition().y, 3 * (300 / 10));
  EXPECT_EQ(view->GetScrollInfo(ui::kSbVert).pos, 90);
  wheel.wheel = 120;
  view->OnMouse(wheel);
  EXPECT_EQ(view->GetScrollPosition().y, 0);
  // No image window active: the bar shows 1:1 again.
  Frame().Activate(windows->CppWindow());
  windows->Refresh();
  EXPECT_EQ(strip.Ctrl(kZoomEdit).Text(), "1:1");
}

TEST_F(DocumentWindowsTest, UsersActivationReachesTheDialog) {
  YAccImgDoc* doc = app->NewImageDoc("YBW8Src", 32, 32, 1);
  YAccContourDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(doc);
  ASSERT_EQ(doc->GetContourMode(), 1);
  // Another window active: the dialog is not; the source left contour mode.
  dlg.UserActivate(false);
  EXPECT_EQ(dlg.IsActive(), 0);
  doc->SetContourMode(0);
  // A click into the dialog: active again, the source back in contour mode.
  dlg.UserActivate(true, true);
  EXPECT_EQ(dlg.IsActive(), 1);
  EXPECT_EQ(doc->GetContourMode(), 1);
  // The standard tool-tips are on the controls for the adapter to show.
  int tips = 0;
  for (const auto& c : dlg.Controls()) tips += c->ToolTip().empty() ? 0 : 1;
  EXPECT_GT(tips, 0);
}

TEST_F(DocumentWindowsTest, ColourFileNamedAtStartOpensWithoutTheGreyError) {
  YImageC24 image(12, 8);
  const std::string path = TempPath("start.bmp");
  image.Save(path.c_str(), Y_FILE_FORMAT_COLOR_BMP);
  ASSERT_EQ(YGetError(), 0);
  asked.clear();
  YAccImgDoc* doc = OpenStartupImage(*app, Frame(), path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetImageType(), YAccImgDoc::kColour);
  EXPECT_TRUE(asked.empty()) << asked.front().text;
  windows->Refresh();
  EXPECT_EQ(Frame().Children().size(), 3u);  // the two scripts and the image, once
}

}  // namespace
}  // namespace lumarix::frontend
