// The tool-window pattern through the matching and finding tools: creation
// and declarations, learning with don't-care areas, the range checks, the
// recording of changed parameters and the searches, driven by control id
// with scripted answers; and the image views reaching the real frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Orva.h"
#include "YImage.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"
#include "toolsheets/find/YAccYFindFrame.h"
#include "toolsheets/match/YAccYMatchFrame.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;

// Base for the tests on the matching and finding frames. It registers both tools and makes images
// with known content. The queued dialog scripts and chooser answers live outside the fixture, in
// the ui layer, so they are cleared before and after a test; otherwise an answer left over by one
// test could be taken by a dialog of the next.
class ToolFramesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    RegisterMatchTool(*app);
    RegisterFindTool(*app);
  }
  void TearDown() override {
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    ShellTest::TearDown();
  }

  // A grey image: a gradient with a bright 12 x 10 block at (20, 14) and a
  // dark cross inside it.
  YAccImgDoc& NewGrey(const std::string& name, int w = 80, int h = 60, int bx = 20, int by = 14) {
    YAccImgDoc& doc = NewImage(name, w, h, 1);
    Paint(*doc.GetImageBW8(), bx, by);
    return doc;
  }
  // The background is (x + 2 * y) % 60 + 20, so it lies between 20 and 79; the block is 220 and
  // its cross, column bx + 5 and row by + 4, is 30. No pixel is darker than 20, which lets the
  // tests tell a masked 0 or a drawn black from the picture.
  static void Paint(YImageBW8& img, int bx, int by) {
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) {
        int v = (x + 2 * y) % 60 + 20;
        if (x >= bx && x < bx + 12 && y >= by && y < by + 10) v = (x == bx + 5 || y == by + 4) ? 30 : 220;
        *img.GetImagePtr(x, y) = static_cast<YBW8>(v);
      }
  }
  // Copies the pixels row by row through GetImagePtr, so row padding in the image does not matter
  // and pixel (x, y) is at index y * width + x.
  static std::vector<YBW8> Pixels(YImageBW8& img) {
    std::vector<YBW8> p;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) p.push_back(*img.GetImagePtr(x, y));
    return p;
  }

  // Creates a tool the way a user does: the answer to the name dialog is queued first, because the
  // command opens that dialog and returns after it is closed. An empty name accepts the proposed
  // one. The frame is then read from its slot, and it must be the same window as the one the
  // command returned.
  template <class Frame>
  Frame& NewTool(YAccToolWindow* (YAccApp::*command)(), ToolSlot slot, const std::string& name = {}) {
    ui::QueueModalScript(kNewClassTemplate, [name](ui::Form& f) {
      if (!name.empty()) f.Ctrl(kNewClassName).UserSetText(name);
      f.UserPressEnter();
    });
    YAccToolWindow* made = (app.get()->*command)();
    auto* frame = dynamic_cast<Frame*>(app->tools.Get(slot));
    EXPECT_NE(frame, nullptr);
    EXPECT_EQ(made, frame);
    return *frame;
  }
  YAccYMatchFrame& NewMatch() { return NewTool<YAccYMatchFrame>(&YAccApp::OnNewMatchTool, ToolSlot::Match); }
  YAccYFindFrame& NewFind() { return NewTool<YAccYFindFrame>(&YAccApp::OnNewFindTool, ToolSlot::Find); }

  static DontCareArea Rect(int kind, RECT r) {
    DontCareArea a;
    a.kind = kind;
    a.rect = r;
    return a;
  }
};

// ---- the pattern: creation, declarations, closing ----

TEST_F(ToolFramesTest, NewWhileVisibleRecordsNothingAndAfterACloseDeclaresAgain) {
  YAccYMatchFrame& first = NewMatch();
  EXPECT_EQ(first.Caption(), "YMatch (YMatch1)");
  EXPECT_EQ(Occurrences(CppDecl(), "YMatch YMatch1;"), 1);
  EXPECT_EQ(Occurrences(CppDecl(), "// YMatch class instance"), 1);
  EXPECT_EQ(Occurrences(VbDecl(), "'YMatch1 (YMatch) YMatch object instance"), 1);
  const std::string cpp = CppDecl(), vb = VbDecl(), ops = CppOps();
  // No dialog script is queued here: with the tool visible, the command has to return without
  // asking for a name. The three copies taken above show that it adds neither a declaration nor an
  // operation.
  app->OnNewMatchTool();  // visible: brought to the front only
  EXPECT_EQ(app->tools.Get(ToolSlot::Match), &first);
  EXPECT_EQ(CppDecl(), cpp);
  EXPECT_EQ(VbDecl(), vb);
  EXPECT_EQ(CppOps(), ops);

  // A new matching tool counts as modified: closing asks; Cancel keeps it.
  answers = {platform::kIdCancel};
  EXPECT_FALSE(first.Close());
  EXPECT_TRUE(first.IsVisible());
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().text, "Save the YMatch model ?");
  EXPECT_EQ(asked.back().caption, "Deleting YMatch Tool");
  answers = {platform::kIdNo};
  EXPECT_TRUE(first.Close());
  EXPECT_FALSE(first.IsVisible());

  // The close left the first declaration in the script, so the next tool takes a new number; using
  // YMatch1 again would declare the same variable twice.
  YAccYMatchFrame& second = NewMatch();
  EXPECT_EQ(second.variableName, "YMatch2");
  EXPECT_EQ(Occurrences(CppDecl(), "YMatch YMatch2;"), 1);
  EXPECT_EQ(Occurrences(VbDecl(), "'YMatch2 (YMatch) YMatch object instance"), 1);
  EXPECT_EQ(Occurrences(CppDecl(), "YMatch YMatch1;"), 1);
}

TEST_F(ToolFramesTest, UndoWarnsOnAnEmptyListAndClearingAnEmptyListIsSilent) {
  YAccYFindFrame& f = NewFind();
  const std::size_t before = asked.size();
  // With true the call empties the list and says nothing, even when there is nothing to empty;
  // with false it is the Undo step, which takes one area and warns if there is none.
  f.RemoveDontCareAreas(true);
  EXPECT_EQ(asked.size(), before);
  f.RemoveDontCareAreas(false);
  ASSERT_EQ(asked.size(), before + 1);
  EXPECT_EQ(asked.back().text, "No more don't care area on image");
  EXPECT_EQ(asked.back().style & platform::kMbIconMask, platform::kMbIconWarning);
  // Undo removes the area added last: of the kinds 1 and 3, kind 1 remains.
  f.dontCareAreas = {Rect(1, {0, 0, 4, 4}), Rect(3, {2, 2, 8, 8})};
  f.RemoveDontCareAreas(false);
  ASSERT_EQ(f.dontCareAreas.size(), 1u);
  EXPECT_EQ(f.dontCareAreas[0].kind, 1);
}

TEST_F(ToolFramesTest, OperationsWithoutASourceShowTheMessageAndRecordNothing) {
  YAccYMatchFrame& m = NewMatch();
  const std::string ops = CppOps();
  m.LearnPage()->RunExecute();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().text, "You must select a source 1 image !!!");
  EXPECT_EQ(asked.back().caption, "Error while initializing operation !");
  EXPECT_EQ(CppOps(), ops);
}

// ---- matching ----

TEST_F(ToolFramesTest, MatchLearnWithAreasMasksACopyEmptiesTheListAndRecords) {
  YAccImgDoc& doc = NewGrey("Img");
  const std::vector<YBW8> original = Pixels(*doc.GetImageBW8());
  YAccYMatchFrame& m = NewMatch();
  YAccYMatchLearnPage& learn = *m.LearnPage();
  learn.ChooseSource(&doc);
  m.ShowPage(3);
  YAccYMatchDontCarePage& dc = *m.DontCarePage();
  EXPECT_FALSE(dc.Ctrl(matchctl::kUndo).IsEnabled());
  // The area is put straight into the frame's list, without a view. The page takes note of it in
  // CheckAreas, after which the threshold reads 1 and Undo is enabled.
  m.dontCareAreas.push_back(Rect(1, {0, 0, 9, 9}));
  dc.CheckAreas();  // what the page does on its next message
  EXPECT_EQ(dc.Ctrl(matchctl::kThreshold).Text(), "1");
  // Masked pixels are set to 0, below the threshold of 1, while the picture's darkest value is 20,
  // so the two cannot be confused.
  EXPECT_EQ(m.dontCareThreshold, 1u);
  EXPECT_TRUE(dc.Ctrl(matchctl::kUndo).IsEnabled());
  learn.Ctrl(matchctl::kPixelWidth).UserSetText("2.5");
  learn.Ctrl(matchctl::kPixelHeight).UserSetText("1.5");
  // Taken after the two pixel sizes were typed. Their lines still appear behind this mark, which
  // shows that an edit is recorded by the learning and not at the moment of typing.
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  dc.Ctrl(opctl::kExecute).UserClick();  // the page's Learn

  EXPECT_EQ(Pixels(*doc.GetImageBW8()), original);  // the user's image is untouched
  EXPECT_TRUE(m.dontCareAreas.empty());
  ASSERT_NE(m.Tool().GetPattern(0), nullptr);
  auto* pattern = static_cast<YROIBW8*>(m.Tool().GetPattern(0));
  EXPECT_EQ(*pattern->GetImagePtr(3, 3), 0);  // masked in the copy
  // Outside the rectangle the pattern holds the picture's own value; index 40 * 80 + 40 is pixel
  // (40, 40), which is (40 + 80) % 60 + 20 = 20.
  EXPECT_EQ(*pattern->GetImagePtr(40, 40), original[40 * 80 + 40]);
  float w = 0, h = 0;
  m.Tool().GetPixelDimensions(w, h);
  EXPECT_EQ(w, 2.5f);
  EXPECT_EQ(h, 1.5f);
  // SetPixelDimensions takes width and height together, so two changes give two calls, and the
  // first still carries the old height of 1. The VB text has a property for each and so one line
  // per change. The comparison is exact, down to the two blanks before 1.5.
  EXPECT_EQ(CppOps().substr(cpp0),
            "YMatch1.SetDontCareThreshold(1);\n"
            "YMatch1.SetPixelDimensions(2.5, 1);\n"
            "YMatch1.SetPixelDimensions(2.5, 1.5);\n"
            "YMatch1.LearnPattern(&Img);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YMatch1.DontCareThreshold = 1\n"
            "YMatch1.PixelWidth = 2.5\n"
            "YMatch1.PixelHeight =  1.5\n"
            "YMatch1.LearnPattern Img.Object\n");
  EXPECT_EQ(learn.learntType, 1);
  EXPECT_EQ(m.modified, 1);
  // The list is empty: Undo warns.
  dc.Ctrl(matchctl::kUndo).Enable(true);
  // Learning emptied the list, and an empty list leaves Undo disabled, so the button is enabled by
  // hand to reach the warning.
  dc.Ctrl(matchctl::kUndo).UserClick();
  EXPECT_EQ(asked.back().text, "No more don't care area on image");
}

TEST_F(ToolFramesTest, MatchFieldsClampWithABeep) {
  YAccYMatchFrame& m = NewMatch();
  YAccYMatchLearnPage& learn = *m.LearnPage();
  learn.Ctrl(matchctl::kMinReducedArea).UserFocus();
  learn.Ctrl(matchctl::kMinReducedArea).UserSetText("2");
  // The minimum reduced area is checked when its edit loses the focus, so moving to another edit
  // turns 2 into 4. The fields below are corrected as soon as the text is set.
  learn.Ctrl(matchctl::kPixelWidth).UserFocus();
  EXPECT_EQ(learn.Ctrl(matchctl::kMinReducedArea).Text(), "4");
  YAccYMatchMatchPage& page = *m.MatchPage();
  const int beeps = ui::BeepCount();
  page.Ctrl(matchctl::kMaxPositions).UserSetText("0");
  EXPECT_EQ(page.Ctrl(matchctl::kMaxPositions).Text(), "1");
  EXPECT_EQ(ui::BeepCount(), beeps + 1);
  m.ShowPage(3);
  m.DontCarePage()->Ctrl(matchctl::kThreshold).UserSetText("300");
  EXPECT_EQ(m.DontCarePage()->Ctrl(matchctl::kThreshold).Text(), "255");
  EXPECT_EQ(m.dontCareThreshold, 255u);
}

TEST_F(ToolFramesTest, MatchSearchChecksRangesAndRecordsOnlyChanges) {
  YAccImgDoc& doc = NewGrey("Img");
  YAccImgDoc& scene = NewGrey("Scene", 80, 60, 40, 30);
  YAccYMatchFrame& m = NewMatch();
  YAccYMatchLearnPage& learn = *m.LearnPage();
  YROIBW8 part;
  part.Attach(doc.GetImageBW8());
  // The 16 x 14 part leaves two pixels of background on the four sides of the block: columns 18 to
  // 33 around 20 to 31, rows 12 to 25 around 14 to 23.
  part.SetPlacement(18, 12, 16, 14);
  part.SetTitle("Img");
  learn.ChooseSource(&doc, &part);
  learn.RunExecute();
  YAccYMatchMatchPage& page = *m.MatchPage();
  EXPECT_TRUE(page.Ctrl(opctl::kSourceList).IsEnabled());
  page.ChooseSource(&scene);

  // Minimum angle above the maximum: only the message.
  page.Ctrl(matchctl::kMinAngle).UserSetText("10");
  page.Ctrl(matchctl::kMaxAngle).UserSetText("-10");
  const std::string cpp = CppOps(), vb = VbOps();
  // The fields take 10 and -10 one by one, as neither is wrong alone; the pair is compared when
  // the operation runs, before the values reach the tool, so its minimum angle is still 0.
  page.RunExecute();
  EXPECT_EQ(asked.back().text, "Minimum Angle must be inferior to Maximum Angle !!!");
  EXPECT_EQ(asked.back().caption, "Error while initializing operation !");
  EXPECT_EQ(CppOps(), cpp);
  EXPECT_EQ(VbOps(), vb);
  EXPECT_EQ(m.Tool().GetMinAngle(), 0.0f);

  // Back to 0..0; anisotropic without touching a value: SetMaxScaleX is
  // passed, and only the search is recorded.
  page.Ctrl(matchctl::kMinAngle).UserSetText("0");
  page.Ctrl(matchctl::kMaxAngle).UserSetText("0");
  page.Ctrl(matchctl::kAnisotropic).UserClick();
  EXPECT_TRUE(page.Ctrl(matchctl::kMinScaleY).IsVisible());
  page.RunExecute();
  EXPECT_EQ(m.Tool().GetIsotropicScale(), 0);
  EXPECT_EQ(CppOps().substr(cpp.size()), "YMatch1.Match(&Scene);\n");
  EXPECT_EQ(VbOps().substr(vb.size()), "YMatch1.Match Scene.Object\n");
  ASSERT_GE(m.Tool().GetNumPositions(), 1u);
  EXPECT_EQ(m.displayFlag, 1);
  EXPECT_EQ(scene.GetMatchDisplay(), 1);

  // A changed minimum score is recorded in the score's two decimals, with
  // more only where two would not read back the same.
  page.Ctrl(matchctl::kMinScore).UserSetText("0.7");
  std::size_t cpp1 = CppOps().size(), vb1 = VbOps().size();
  page.RunExecute();
  // The setter is written ahead of the search, so that a replay of the script searches with the
  // same score.
  EXPECT_EQ(CppOps().substr(cpp1), "YMatch1.SetMinScore((FLOAT32)0.70);\nYMatch1.Match(&Scene);\n");
  EXPECT_EQ(VbOps().substr(vb1), "YMatch1.MinScore = 0.70\nYMatch1.Match Scene.Object\n");
  page.Ctrl(matchctl::kMinScore).UserSetText("0.555");
  cpp1 = CppOps().size();
  vb1 = VbOps().size();
  page.RunExecute();
  EXPECT_EQ(CppOps().substr(cpp1), "YMatch1.SetMinScore((FLOAT32)0.555);\nYMatch1.Match(&Scene);\n");
  EXPECT_EQ(VbOps().substr(vb1), "YMatch1.MinScore = 0.555\nYMatch1.Match Scene.Object\n");

  // The results page lists the positions with seven columns.
  m.ShowPage(2);
  const ui::GridModel& g = m.ResultsPage()->Ctrl(matchctl::kResults).Grid();
  ASSERT_EQ(g.columns.size(), 7u);
  // A change of angle unit: seven columns with the new title.
  const Y_ANGLE_UNITS unit = YGetAngleUnit();
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  app->UpdateAngleUnitLabels();
  EXPECT_EQ(g.columns.size(), 7u);
  EXPECT_EQ(g.columns[3].title, "Angle (Rad)");
  EXPECT_EQ(page.Ctrl(matchctl::kAngleLabel).Text(), "Angle (Rad)");
  YSetAngleUnit(unit);
  ASSERT_EQ(g.RowCount(), static_cast<int>(m.Tool().GetNumPositions()));
  char x[32];
  // The cell is compared as text, made with two decimals: column 1 of row 0 is the centre X of
  // position 0.
  std::snprintf(x, sizeof x, "%1.2f", static_cast<double>(m.Tool().GetPosition(0)->m_f32CenterX));
  EXPECT_EQ(g.cells[0][1], x);
}

TEST_F(ToolFramesTest, MatchRealSpinsStepTheirEditsByATenthWithinTheirRanges) {
  YAccYMatchFrame& m = NewMatch();
  YAccYMatchMatchPage& page = *m.MatchPage();
  using namespace matchctl;
  // Opening writes each bound with one decimal.
  EXPECT_EQ(page.Ctrl(kMinAngle).Text(), "0.0");
  EXPECT_EQ(page.Ctrl(kMaxScaleX).Text(), "100.0");
  struct Case {
    ui::CtrlId edit, spin;
    const char* start;
    int delta;
    const char* after;
  };
  // A step adds or takes 0.1 and writes the result with one decimal, so -3.25 becomes -3.3. At a
  // bound of the range the text is left as typed: 400 does not turn into 400.0, nor 0 into 0.0.
  const Case cases[] = {
      {kMinAngle, kMinAngleSpin, "0", 1, "0.1"},         {kMaxAngle, kMaxAngleSpin, "-3.25", -1, "-3.3"},
      {kMaxAngle, kMaxAngleSpin, "400", 1, "400"},  // the top of the range stays
      {kMinScaleX, kMinScaleXSpin, "99.9", 1, "100.0"},  {kMinScaleY, kMinScaleYSpin, "0", -1, "0"},
      {kMaxScaleY, kMaxScaleYSpin, "999.8", 1, "999.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    page.Ctrl(c.edit).UserSetText(c.start);
    // The Y scales and their spins are hidden while the search is isotropic, so the anisotropic
    // choice comes before the spin is used.
    page.Ctrl(kAnisotropic).UserClick();
    EXPECT_TRUE(page.Ctrl(c.spin).UserSpin(c.delta));
    EXPECT_EQ(page.Ctrl(c.edit).Text(), c.after);
  }
  // A step goes through the edit's handler: the search takes the new bound.
  page.Ctrl(kMinAngle).UserSetText("-1");
  page.Ctrl(kMaxAngle).UserSetText("1");
  page.Ctrl(kMaxAngleSpin).UserSpin(1);
  // The loop left the scale fields at unequal bounds. With the four at 100, the angle is the one
  // range still open, from -1 to 1.1.
  page.Ctrl(kMinScaleX).UserSetText("100");
  page.Ctrl(kMaxScaleX).UserSetText("100");
  page.Ctrl(kMinScaleY).UserSetText("100");
  page.Ctrl(kMaxScaleY).UserSetText("100");
  page.ApplyParameters(false);
  EXPECT_FLOAT_EQ(m.Tool().GetMaxAngle(), 1.1f);
  // Isotropic hides the Y row with its spins.
  page.Ctrl(kIsotropic).UserClick();
  EXPECT_FALSE(page.Ctrl(kMinScaleYSpin).IsVisible());
  EXPECT_FALSE(page.Ctrl(kMaxScaleYSpin).IsVisible());
  EXPECT_TRUE(page.Ctrl(kMinScaleXSpin).IsVisible());
}

// ---- finding ----

TEST_F(ToolFramesTest, FinderAreasBuildAMaskAndDeclareItOnce) {
  YImageBW8 mask(10, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) *mask.GetImagePtr(x, y) = 255;
  // The right and bottom edges do not belong to the rectangle: columns 2 and 3 in rows 1 and 2
  // make the four zeros.
  PaintDontCareAreas(mask, {Rect(1, {2, 1, 4, 3})}, YBW8{0});
  int zeros = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const YBW8 v = *mask.GetImagePtr(x, y);
      EXPECT_TRUE(v == 0 || v == 255);
      zeros += v == 0;
    }
  EXPECT_EQ(zeros, 4);  // the pixel centres (2.5, 3.5) x (1.5, 2.5) fall inside
  EXPECT_EQ(*mask.GetImagePtr(2, 1), 0);
  EXPECT_EQ(*mask.GetImagePtr(0, 0), 255);

  YAccImgDoc& doc = NewGrey("Img");
  const std::vector<YBW8> original = Pixels(*doc.GetImageBW8());
  YAccYFindFrame& f = NewFind();
  YAccYFindLearnPage& learn = *f.LearnPage();
  learn.ChooseSource(&doc);
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  for (int i = 0; i < 2; ++i) {
    // Learning twice with the same areas must record two operations but declare the mask variable
    // once; a second declaration would break the C++ script.
    f.dontCareAreas = {Rect(1, {0, 0, 9, 9})};
    learn.RunExecute();
  }
  EXPECT_EQ(f.Tool().GetLearnt(), 1);
  EXPECT_EQ(f.Tool().GetHasDontCare(), 1);
  EXPECT_EQ(Pixels(*doc.GetImageBW8()), original);
  EXPECT_EQ(f.dontCareAreas.size(), 1u);  // the finder keeps its areas
  EXPECT_EQ(Occurrences(CppDecl(), "YImageBW8 YBW8DontCare;"), 1);
  EXPECT_EQ(Occurrences(VbDecl(), "'YBW8DontCare (YImageBW8) YImageBW8 object instance"), 1);
  EXPECT_EQ(CppOps().substr(cpp0), "YFind1.Learn(&Img, &YBW8DontCare);\nYFind1.Learn(&Img, &YBW8DontCare);\n");
  EXPECT_EQ(
      VbOps().substr(vb0),
      "YFind1.LearnWithMask Img.Object, YBW8DontCare.Object\nYFind1.LearnWithMask Img.Object, YBW8DontCare.Object\n");
}

TEST_F(ToolFramesTest, FinderRecordsChangedParametersBeforeTheNextTickedFind) {
  YAccImgDoc& doc = NewGrey("Img");
  YAccYFindFrame& f = NewFind();
  f.LearnPage()->ChooseSource(&doc);
  f.LearnPage()->RunExecute();
  YAccYFindFindPage& page = *f.FindPage();
  EXPECT_EQ(page.Ctrl(findctl::kScaleBias).Text(), "100.00");
  EXPECT_EQ(page.Ctrl(findctl::kMinScore).Text(), "-1.0000");
  page.ChooseSource(&doc);  // learnt: searches at once
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();

  // The field is in percent and the tool takes a factor: 105 gives 1.05 at once, ahead of the next
  // search.
  page.Ctrl(findctl::kScaleBias).UserSetText("105");
  EXPECT_EQ(f.Tool().GetScaleBias(), 1.05f);
  page.Ctrl(opctl::kInsertIntoScript).UserClick();  // unticked
  page.Ctrl(findctl::kMinScore).UserSetText("0.5");
  // With the tick off, the search runs unrecorded, but the changes to the parameters stay pending.
  page.RunExecute();
  EXPECT_EQ(CppOps().size(), cpp0);
  page.Ctrl(opctl::kInsertIntoScript).UserClick();  // ticked again
  page.RunExecute();
  page.RunExecute();
  // Both pending changes come out before the first recorded search, score before bias, though the
  // bias was edited first. The second search finds nothing new and records itself alone.
  EXPECT_EQ(CppOps().substr(cpp0),
            "YFind1.SetMinScore(0.5);\nYFind1.SetScaleBias(1.05);\nYFind1.Find(&Img);\nYFind1.Find(&Img);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YFind1.MinScore= 0.5\nYFind1.ScaleBias= 1.05\nYFind1.Find Img.Object\nYFind1.Find Img.Object\n");
}

TEST_F(ToolFramesTest, FinderLoadNextFileSearchesAgain) {
  // Two files of one list: the block at (20, 14), then at (44, 30).
  std::vector<std::string> files;
  for (int i = 0; i < 2; ++i) {
    YImageBW8 img(80, 60);
    // The second block is 24 to the right and 16 down; the 24 is the shift in centre X that the
    // last search has to find.
    Paint(img, 20 + 24 * i, 14 + 16 * i);
    files.push_back(TempPath("scene" + std::to_string(i) + ".tif"));
    img.Save(files.back().c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  }
  YAccImgDoc& doc = NewGrey("Img");
  YAccImgDoc& scene = NewGrey("Scene");
  ASSERT_EQ(scene.LoadFile(files[0]), 0);
  // Index 0 makes the loaded file the first of the list, so there is a next file but no previous
  // one; after one step it is the other way round.
  scene.SetFileList(files, 0);
  YAccYFindFrame& f = NewFind();
  YROIBW8 part;
  part.Attach(doc.GetImageBW8());
  part.SetPlacement(16, 10, 20, 18);
  part.SetTitle("Img");
  f.LearnPage()->ChooseSource(&doc, &part);
  f.LearnPage()->RunExecute();
  ASSERT_EQ(f.Tool().GetLearnt(), 1);
  f.ShowPage(2);
  YAccYFindFindPage& page = *f.FindPage();
  page.ChooseSource(&scene);  // learnt: searched at once
  ASSERT_GE(f.Tool().GetNumInstances(), 1u);
  f.Tool().SelectInstance(0);
  const float x0 = f.Tool().GetCenterX();
  EXPECT_FALSE(page.Ctrl(findctl::kLoadPrevious).IsEnabled());
  ASSERT_TRUE(page.Ctrl(findctl::kLoadNext).IsEnabled());
  const std::size_t cpp0 = CppOps().size();
  page.Ctrl(findctl::kLoadNext).UserClick();
  ASSERT_GE(f.Tool().GetNumInstances(), 1u);
  f.Tool().SelectInstance(0);
  EXPECT_NEAR(f.Tool().GetCenterX() - x0, 24.0f, 0.6f);
  EXPECT_EQ(Occurrences(CppOps().substr(cpp0), "YFind1.Find(&Scene);"), 1);
  EXPECT_TRUE(page.Ctrl(findctl::kLoadPrevious).IsEnabled());
  EXPECT_FALSE(page.Ctrl(findctl::kLoadNext).IsEnabled());
  EXPECT_EQ(scene.GetFindDisplay(), 1);
  const ui::GridModel& g = f.ResultPage()->Ctrl(findctl::kResults).Grid();
  ASSERT_EQ(g.columns.size(), 5u);
  EXPECT_EQ(g.RowCount(), static_cast<int>(f.Tool().GetNumInstances()));
}

TEST_F(ToolFramesTest, FinderWithoutALearntModelDoesNotSearchOnAChoice) {
  YAccImgDoc& scene = NewGrey("Scene");
  YAccYFindFrame& f = NewFind();
  const std::string ops = CppOps();
  const std::size_t before = asked.size();
  f.FindPage()->ChooseSource(&scene);
  EXPECT_EQ(CppOps(), ops);
  EXPECT_EQ(asked.size(), before);
}

TEST_F(ToolFramesTest, ModelFilesRoundTripAndFailuresAreReportedNotRecorded) {
  YAccImgDoc& doc = NewGrey("Img");
  YAccYFindFrame& f = NewFind();
  f.LearnPage()->ChooseSource(&doc);
  f.LearnPage()->RunExecute();
  ASSERT_EQ(f.modified, 1);
  // Changed before saving, so that the loaded model carries a value to recognise.
  f.FindPage()->Ctrl(findctl::kMaxInstances).UserSetText("3");
  const std::string path = TempPath("model.fnd");
  ui::QueueFileAnswer({true, {path}, 1});
  f.LearnPage()->Ctrl(findctl::kSaveAs).UserClick();
  EXPECT_EQ(f.modified, 0);
  EXPECT_EQ(Occurrences(CppOps(), "YFind1.Save(\"" + path + "\");"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "YFind1.Save \"" + path + "\""), 1);

  // A save that fails keeps the modified flag and records nothing.
  f.SetModified();
  const std::string ops = CppOps();
  // The folder is missing, so the save fails after the dialog was accepted.
  ui::QueueFileAnswer({true, {TempPath("missing/dir/model.fnd")}, 1});
  f.LearnPage()->Ctrl(findctl::kSaveAs).UserClick();
  EXPECT_EQ(f.modified, 1);
  EXPECT_EQ(CppOps(), ops);
  EXPECT_EQ(asked.back().caption, "Error while saving the YFind model !");

  // A second finder loads the model: the fields show its values.
  answers = {platform::kIdNo};
  ASSERT_TRUE(f.Close());
  YAccYFindFrame& g = NewFind();
  ui::QueueFileAnswer({true, {path}, 1});
  g.LearnPage()->Ctrl(findctl::kLoad).UserClick();
  EXPECT_EQ(g.Tool().GetMaxInstances(), 3u);
  EXPECT_EQ(g.Tool().GetLearnt(), 1);
  EXPECT_EQ(g.FindPage()->Ctrl(findctl::kMaxInstances).Text(), "3");
  EXPECT_EQ(Occurrences(CppOps(), "YFind2.Load(\"" + path + "\");"), 1);
  std::string stored;
  EXPECT_TRUE(app->GetSetting("LastFindOpenPath", stored));
  EXPECT_EQ(stored, TempPath(""));

  // A file that is not a model: reported, nothing recorded.
  const std::string bad = TempPath("bad.fnd");
  {
    YImageBW8 img(4, 4);
    // The file exists and can be read, but holds a TIFF image under the model's extension, so
    // loading fails on its content.
    img.Save(bad.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  }
  const std::string ops2 = CppOps();
  ui::QueueFileAnswer({true, {bad}, 1});
  g.LearnPage()->Ctrl(findctl::kLoad).UserClick();
  EXPECT_EQ(CppOps(), ops2);
  EXPECT_EQ(asked.back().caption, "Error while loading the YFind model !");
}

// ---- the image views reach the real frames ----

TEST_F(ToolFramesTest, ImageViewsDrawIntoTheRealFramesAreaLists) {
  YAccImgDoc& doc = NewGrey("Img", 120, 80);
  YAccYMatchFrame& m = NewMatch();
  ASSERT_NE(app->links.viewTools, nullptr);
  // One frame object stands behind both links, once through each of these two base classes.
  EXPECT_EQ(app->links.viewTools->match, static_cast<MatchToolFrame*>(&m));
  EXPECT_EQ(app->links.viewTools->matchDontCare, static_cast<DontCareToolFrame*>(&m));
  m.LearnPage()->ChooseSource(&doc);  // the Learning page is active: the areas show
  EXPECT_EQ(doc.GetMatchDontCareDisplay(), 1);
  YAccImgView& view = *doc.FirstView();
  view.Resize(120, 80);
  // A drag takes the press, the move and the release; from (10, 10) to (40, 30) it must leave one
  // area in the frame's list.
  view.OnMouse({ui::MouseEvent::LeftDown, {10, 10}, ui::kMkLButton});
  view.OnMouse({ui::MouseEvent::Move, {40, 30}, ui::kMkLButton});
  view.OnMouse({ui::MouseEvent::LeftUp, {40, 30}, 0});
  ASSERT_EQ(m.dontCareAreas.size(), 1u);
  EXPECT_EQ(m.dontCareAreas[0].kind, 1);
  HDC dc = view.Render(true);
  // The point is the middle of the dragged rectangle. In the picture it lies on the block's cross
  // and has the value 30, so the black comes from the drawn area.
  EXPECT_EQ(GetPixel(dc, 25, 20), RGB(0, 0, 0));
  // Leaving the page hides them; the finder's frame is reached the same way.
  m.ShowPage(1);
  EXPECT_EQ(doc.GetMatchDontCareDisplay(), 0);
  YAccYFindFrame& f = NewFind();
  EXPECT_EQ(app->links.viewTools->find, static_cast<FindToolFrame*>(&f));
  EXPECT_EQ(app->links.viewTools->findDontCare, static_cast<DontCareToolFrame*>(&f));
}

}  // namespace
}  // namespace lumarix::frontend
