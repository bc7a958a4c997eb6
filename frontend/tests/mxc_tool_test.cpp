// The matrix-code tool sheet: automatic reading of generated symbols,
// learning from four corners clicked in an image view, reading with the
// learnt model and its range checks, grades, reader files, the save
// question, and the lines each page records — driven by control id with
// scripted answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "YError.h"
#include "YTraceMode.h"
#include "YUnits.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "support/ShellFixture.h"
#include "support/Symbols.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/matrixcode/MatrixCodeTool.h"

namespace lumarix::frontend {
namespace {

using namespace mxcctl;
using testing::ShellTest;

// libdmtx's size indexes of the symbols used here.
constexpr int kSquare16 = 3, kRect8x18 = 24;

// Drives the matrix-code tool sheet through its controls and checks the reader's state, the shown
// text and the recorded script lines. The usual path is SymbolDoc to draw a symbol into a
// document, ChooseSource to hand it to a page, then a click that runs the reader;
// MatrixCodeStatus(), CppOps() and VbOps() show the outcome. Dialogs take their answers from
// queues, so an answer is queued before the action that opens the dialog. Tests that draw real
// symbols are skipped when libdmtx is missing.
class MatrixCodeToolTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The modal scripts and chooser answers are kept outside the fixture, so an entry left by a
    // test that stopped early would answer a dialog of the next one.
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    RegisterMatrixCodeTool(*app);
    // The status is shared between tests too; it starts at 1, the value the tests also expect when
    // no symbol is located.
    MatrixCodeStatus() = 1;
    // The angle unit is a library-wide setting. It is read before it is changed so that TearDown
    // can put it back, which matters to the skew test because that one ends in radians.
    unit = YGetAngleUnit();
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  }
  // GoogleTest runs this even after a failed ASSERT has left the test body, so the unit and the
  // queues are restored on that path as well.
  void TearDown() override {
    YSetAngleUnit(unit);
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    ShellTest::TearDown();
  }

  // A grey document holding a symbol rendered at `pitch` pixels per module,
  // turned by `angle` degrees about (cx, cy) (-1: the centre).
  YAccImgDoc& SymbolDoc(const std::string& name, const mxtest::Grid& g, double pitch, double angle, int w, int h,
                        double cx = -1, double cy = -1, unsigned char ink = 0, unsigned char paper = 200) {
    YAccImgDoc& doc = NewImage(name, w, h, 1);
    mxtest::Render how;
    how.pitch = pitch;
    how.angleDeg = angle;
    how.width = w;
    how.height = h;
    how.cx = cx;
    how.cy = cy;
    how.ink = ink;
    how.paper = paper;
    YImage<unsigned char> image;
    mxtest::Draw(g, how, image);
    YImageBW8& target = *doc.GetImageBW8();
    // The symbol is drawn into a separate image of the same w by h and copied pixel by pixel, so
    // the document keeps its own image object and only the contents change.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *target.GetImagePtr(x, y) = *image.GetImagePtr(x, y);
    // Corners() works from this copy of the settings. Each call overwrites it, so corners must be
    // computed before the next document is drawn.
    last = how;
    return doc;
  }

  YAccMatrixFrame& NewTool(const std::string& name = "Code1") {
    // The script is queued first because the name dialog is answered while OnNewMatrixCodeTool()
    // runs. The name is captured by value, since the lambda is stored and run later.
    ui::QueueModalScript(kNewClassTemplate, [name](ui::Form& f) {
      f.Ctrl(kNewClassName).UserSetText(name);
      f.UserPressEnter();
    });
    app->OnNewMatrixCodeTool();
    auto* frame = dynamic_cast<YAccMatrixFrame*>(app->tools.Get(ToolSlot::MatrixCode));
    EXPECT_NE(frame, nullptr);
    return *frame;
  }

  // The image positions of the centres of the four corner modules (NW, NE,
  // SE, SW) of the last rendering.
  std::vector<POINT> Corners(const mxtest::Grid& g, YAccImgDoc& doc) {
    // The probe image only carries the document's size into ModuleCentre; its pixels are not
    // filled in here.
    YImage<unsigned char> probe;
    probe.SetSize(doc.GetImageBW8()->GetWidth(), doc.GetImageBW8()->GetHeight());
    // Column and row of each corner module, clockwise from the top left. For a 16 by 16 symbol
    // these are (0,0), (15,0), (15,15) and (0,15).
    const int cs[4][2] = {{0, 0}, {g.width - 1, 0}, {g.width - 1, g.height - 1}, {0, g.height - 1}};
    std::vector<POINT> out;
    for (const auto& c : cs) {
      double x = 0, y = 0;
      mxtest::ModuleCentre(g, last, probe, c[0], c[1], x, y);
      POINT p{};
      // Taking off a half before rounding gives the pixel that contains the position: 50.2 becomes
      // 49.7 and rounds to 50, and 50.9 becomes 50.4 and also gives 50.
      p.x = static_cast<decltype(p.x)>(std::lround(x - 0.5));
      p.y = static_cast<decltype(p.y)>(std::lround(y - 0.5));
      out.push_back(p);
    }
    return out;
  }
  // One press and one release at the same point. The release carries no button flag, because the
  // button is already up by then.
  void Click(YAccImgView& view, POINT p) {
    view.OnMouse({ui::MouseEvent::LeftDown, p, ui::kMkLButton});
    view.OnMouse({ui::MouseEvent::LeftUp, p, 0});
  }

  mxtest::Render last;
  Y_ANGLE_UNITS unit = Y_ANGLE_UNIT_DEGREES;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define NEED_ENCODER() \
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing"

// ---- the frame and the size list ----

TEST_F(MatrixCodeToolTest, SizeListHoldsEverySizeByItsValue) {
  YAccMatrixFrame& f = NewTool();
  EXPECT_EQ(f.Caption(), "YMatrixCode (Code1)");
  const std::string decl = app->CppScript().Declarations().Text();
  EXPECT_EQ(Occurrences(decl, "YMatrixCode Code1;  // YMatrixCode class instance"), 1);
  EXPECT_EQ(Occurrences(app->VbScript().Declarations().Text(), "'Code1 (YMatrixCode) YMatrixCode object instance"), 1);
  ASSERT_EQ(f.ActivePage(), 0);
  EXPECT_EQ(f.pageMode, 1);
  for (int i = 0; i < 5; ++i) EXPECT_NE(f.Page(i), nullptr) << i;
  ui::Control& list = f.LearnPage()->Ctrl(kSizeList);
  // With 51 entries the list indexes run from 0 to 50, so the 144 size checked next must be the
  // last entry.
  ASSERT_EQ(list.ItemCount(), 51);
  ShowSymbolSize(list, MXC_SIZE_144);
  EXPECT_EQ(list.Sel(), 50);
  ShowSymbolSize(list, MXC_SIZE_9);  // value 0 is a size like the others
  EXPECT_EQ(list.ItemText(list.Sel()), "9 cols x 9 rows");
  ShowSymbolSize(list, MXC_SIZE_8_18);
  EXPECT_EQ(list.ItemText(list.Sel()), "18 cols x 8 row");
  // An unknown size has no entry, so the selection is cleared instead of staying on the size shown
  // before.
  ShowSymbolSize(list, MXC_SIZE_UNKNOWN);
  EXPECT_EQ(list.Sel(), -1);
  // A choice in the list sets that size, never the list index.
  list.UserSelect(11);
  EXPECT_EQ(f.Tool().GetSymbolSize(), MXC_SIZE_8_18);
  // The image views reach the real window.
  ASSERT_NE(app->links.viewTools, nullptr);
  EXPECT_EQ(app->links.viewTools->matrix, static_cast<MatrixCodeToolFrame*>(&f));
}

TEST_F(MatrixCodeToolTest, ClosingAsksOnlyWhenModifiedAndCancelKeepsTheTool) {
  YAccMatrixFrame& f = NewTool();
  // Cleared by hand so that Close() takes the path without a question; the unchanged length of the
  // list of asked messages proves that none was shown.
  f.modified = 0;
  const std::size_t before = asked.size();
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(asked.size(), before);
  EXPECT_FALSE(f.IsVisible());
  app->OnNewMatrixCodeTool();  // hidden: a new name, a fresh reader
  YAccMatrixFrame& g = NewTool("Code2");
  EXPECT_EQ(g.variableName, "Code2");
  g.Tool().SetCellFilling(0.3f);
  g.SetModified();
  // Cancel makes Close() return false and leaves the window open. The No answer further down
  // closes it without saving, yet the cell filling of 0.3 survives because the frame is only
  // hidden.
  answers = {platform::kIdCancel};
  EXPECT_FALSE(g.Close());
  EXPECT_TRUE(g.IsVisible());
  EXPECT_EQ(asked.back().text, "Save the YMatrixCode model ?");
  EXPECT_EQ(asked.back().caption, "Deleting YMatrixCode Tool");
  answers = {platform::kIdNo};
  EXPECT_TRUE(g.Close());
  EXPECT_FALSE(g.IsVisible());
  EXPECT_FLOAT_EQ(g.Tool().GetCellFilling(), 0.3f);  // hidden, not destroyed
}

TEST_F(MatrixCodeToolTest, GradeLettersAndTheUnexpectedValue) {
  const char* letters[] = {"F", "D", "C", "B", "A"};
  // The array index is the grade itself, so 0 is F and 4 is A. The value 5 is the first one
  // outside the range: it gives empty text and a message.
  for (unsigned g = 0; g < 5; ++g) EXPECT_EQ(ConvertGrade2AlphaNumeric(*app, g), letters[g]);
  EXPECT_EQ(ConvertGrade2AlphaNumeric(*app, 5), "");
  EXPECT_EQ(asked.back().text, "Unexpected Value");
  EXPECT_EQ(asked.back().caption, "ConvertGrade2AlphaNumeric");
}

// ---- automatic reading ----

TEST_F(MatrixCodeToolTest, GeneratedSymbolsAutoReadToTheirText) {
  NEED_ENCODER();
  struct Case {
    int index;
    const char* text;
    MXC_SYMBOL_SIZE size;
    const char* label;
  };
  YAccMatrixFrame& f = NewTool();
  YAccMatrixAutoReadPage& page = *f.AutoReadPage();
  int n = 0;
  // Each case holds two separate numberings of the same size: the index that libdmtx encodes with
  // and the value that the reader must report. The rectangular case also catches swapped rows and
  // columns, since its label names 18 columns and 8 rows.
  for (const Case& c : {Case{kSquare16, "LUMARIX 16", MXC_SIZE_16, "16 cols x 16 rows"},
                        Case{kRect8x18, "8X18", MXC_SIZE_8_18, "18 cols x 8 row"}}) {
    const mxtest::Grid g = mxtest::EncodeEcc200(c.index, c.text, 0);
    ASSERT_GT(g.width, 0) << c.text;
    YAccImgDoc& doc = SymbolDoc("Img" + std::to_string(++n), g, 6, 0, 200, 160);
    // The counter gives Img1 and Img2, so each reading can be found by its own line although both
    // go to the same script.
    page.ChooseSource(&doc);
    page.Ctrl(opctl::kExecute).UserClick();
    EXPECT_EQ(page.Ctrl(kText).Text(), c.text);
    EXPECT_EQ(MatrixCodeStatus(), 8) << c.text;
    EXPECT_EQ(f.cornerCount, 4);
    EXPECT_EQ(page.Ctrl(kText).TextColour(), RGB(0, 0, 0));
    EXPECT_EQ(page.Ctrl(kFamilyFirst + 5).Check(), 1);  // ECC 200
    EXPECT_EQ(page.Ctrl(kSizeList).ItemText(page.Ctrl(kSizeList).Sel()), c.label);
    EXPECT_EQ(f.Tool().GetSymbolSize(), c.size);
    EXPECT_EQ(doc.GetMatrixCodeDisplay(), 1);
    EXPECT_EQ(Occurrences(CppOps(), "Code1.AutoReadSymbol(&Img" + std::to_string(n) +
                                        ", szMatrixCodeText, sizeof(szMatrixCodeText) - 1);"),
              1);
    // The buffer is declared with 1024 characters and the call passes 1023, in step with the
    // sizeof minus one of the C++ line.
    EXPECT_EQ(Occurrences(VbOps(), "Code1.AutoReadSymbol Img" + std::to_string(n) + ".Object, szMatrixCodeText(1023)"),
              1);
  }
  // Two readings have been recorded by now, but the text buffer may be declared only once or the
  // generated script would define it twice.
  EXPECT_EQ(Occurrences(app->CppScript().Declarations().Text(), "char szMatrixCodeText[1024];"), 1);
  EXPECT_EQ(Occurrences(app->VbScript().Declarations().Text(), "Dim szMatrixCodeText(1024) As String"), 1);
  // First Execute: nothing but the reading recorded.
  EXPECT_EQ(Occurrences(CppOps(), "SetContrast"), 0);

  // An empty image: not located, red error text, always recorded.
  YAccImgDoc& empty = SymbolDoc("Blank", mxtest::Grid{}, 6, 0, 120, 90);
  // A failed automatic reading still leaves its line in the script. The Read page differs: there a
  // failed reading records nothing.
  page.ChooseSource(&empty);
  page.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(MatrixCodeStatus(), 1);
  EXPECT_EQ(f.cornerCount, 0);
  EXPECT_EQ(page.Ctrl(kText).TextColour(), RGB(255, 0, 0));
  EXPECT_FALSE(page.Ctrl(kText).Text().empty());
  EXPECT_EQ(Occurrences(CppOps(), "Code1.AutoReadSymbol(&Blank"), 1);
}

TEST_F(MatrixCodeToolTest, KeptAndClearedValuesAreRecordedWithTheReading) {
  NEED_ENCODER();
  YAccMatrixFrame& f = NewTool();
  YAccMatrixAutoReadPage& page = *f.AutoReadPage();
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::EncodeEcc200(kSquare16, "KEEP", 0), 6, 0, 200, 160);
  page.ChooseSource(&doc);
  // Choosing a contrast ticks the keep box by itself. The second choice replaces the first before
  // Execute, so only the black-on-white line is recorded.
  page.Ctrl(kWhiteOnBlack).UserClick();
  EXPECT_EQ(page.Ctrl(kKeepContrast).Check(), 1);
  page.Ctrl(kBlackOnWhite).UserClick();
  page.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetContrast(MXC_BLACK_ON_WHITE);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.Contrast= yMxcBlackOnWhite"), 1);
  // Clearing the box makes the contrast unknown again, recorded once.
  page.Ctrl(kKeepContrast).UserClick();
  EXPECT_EQ(f.Tool().GetContrast(), MXC_CONTRAST_UNKNOWN);
  page.Ctrl(opctl::kExecute).UserClick();
  // The second click changes no setting, so the line for the unknown contrast must not appear
  // again while the reading does: one reading before and two here make the three counted below.
  page.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetContrast(MXC_CONTRAST_UNKNOWN);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.Contrast= yMxcContrastUnknown"), 1);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.AutoReadSymbol(&Img"), 3);
}

// ---- learning from corners, then reading ----

TEST_F(MatrixCodeToolTest, FourCornerClicksLearnARotatedSymbolAndReadFindsAnotherCopy) {
  NEED_ENCODER();
  const mxtest::Grid g = mxtest::EncodeEcc200(kSquare16, "CORNERS 4", 0);
  YAccMatrixFrame& f = NewTool();
  // At 8 pixels per module the 16 modules span 128 pixels. Turned by 12 degrees the symbol needs
  // about 152 pixels each way, which fits into 220.
  YAccImgDoc& doc = SymbolDoc("Img", g, 8, 12, 220, 220);
  const std::vector<POINT> corners = Corners(g, doc);
  YAccMatrixLearnPage& learn = *f.LearnPage();
  learn.ChooseSource(&doc);
  // The choice reached the other image pages.
  EXPECT_EQ(f.AutoReadPage()->Source().doc, &doc);
  EXPECT_EQ(f.ReadPage()->Source().doc, &doc);
  // The Learn page has to be in front before any click, because the view passes corner clicks to
  // the tool only there. The page mode is the page index plus one, so page 1 gives mode 2.
  ASSERT_TRUE(f.ShowPage(1));
  EXPECT_EQ(f.pageMode, 2);
  YAccImgView& view = *doc.FirstView();
  // The view gets the size of the image, so the corner positions computed in image pixels can be
  // used directly as mouse positions.
  view.Resize(220, 220);
  for (int i = 0; i < 3; ++i) Click(view, corners[static_cast<std::size_t>(i)]);
  EXPECT_EQ(f.cornerCount, 3);
  EXPECT_EQ(MatrixCodeStatus(), 1);  // 10010: not enough corners
  Click(view, corners[3]);
  EXPECT_EQ(f.cornerCount, 4);
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(learn.Ctrl(kText).Text(), "CORNERS 4");
  EXPECT_EQ(f.Tool().GetSymbolSize(), MXC_SIZE_16);
  EXPECT_EQ(learn.Ctrl(kFamilyFirst + 5).Check(), 1);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.Drag(MXC_ADD_CORNER, "), 4);
  // The view draws the located symbol over the grey image.
  {
    HDC dc = view.Render(true);
    int coloured = 0;
    for (int y = 0; y < 220; ++y)
      for (int x = 0; x < 220; ++x) {
        // In the grey image red, green and blue are equal in each pixel, so a pixel where they
        // differ can only come from the drawn overlay. The limit of 50 leaves room for changes in
        // how the overlay is drawn.
        const COLORREF c = GetPixel(dc, x, y);
        coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
      }
    EXPECT_GT(coloured, 50);
  }
  // A click beside the corners: no fifth corner.
  Click(view, {5, 5});
  EXPECT_EQ(f.cornerCount, 4);
  // With four corners placed, Detect records a single AutoDetect line whose unknown arguments
  // leave size, orientation and contrast open. In the test of the Learn page's Execute, where no
  // corners are placed, the same button records separate setter lines and no AutoDetect.
  learn.Ctrl(kDetect).UserClick();
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(
      Occurrences(CppOps(), "Code1.AutoDetect(&Img, MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN, MXC_CONTRAST_UNKNOWN);"),
      1);
  EXPECT_EQ(
      Occurrences(
          VbOps(),
          "Code1.AutoDetect Img.Object, yMxcSizeUnknown, yMxcUnknown, yMxcContrastUnknown, szMatrixCodeText(1023)"),
      1);

  // The Read page reads with the learnt model; the symbol is turned beyond
  // the default skew range, which a typed tolerance widens.
  YAccMatrixReadPage& read = *f.ReadPage();
  ASSERT_TRUE(f.ShowPage(2));
  EXPECT_EQ(MatrixCodeStatus(), 4);
  EXPECT_EQ(read.Ctrl(kReadText).TextColour(), RGB(255, 0, 0));
  // The default tolerance is 7.2 degrees and this symbol is turned by 12, so the read made on
  // showing the page fails. A tolerance of 20 covers the 12 and also the 14 degrees of the next
  // copy.
  read.Ctrl(kSkewTolerance).UserSetText("20");
  // A further copy, turned a little further and moved: read as soon as it
  // is chosen.
  YAccImgDoc& copy = SymbolDoc("Img2", g, 8, 14, 240, 220, 125, 105);
  read.ChooseSource(&copy);
  EXPECT_EQ(read.Ctrl(kReadText).Text(), "CORNERS 4");
  EXPECT_EQ(f.LearnPage()->Source().doc, &copy);
  // Choosing the source has already read the symbol without recording it. Execute reads again and
  // records, so the ReadSymbol line is expected exactly once.
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetSkewTolerance(20.00f);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.SkewTolerance = 20.00"), 1);
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(read.Ctrl(kReadText).TextColour(), RGB(0, 0, 0));
  EXPECT_EQ(Occurrences(CppOps(), "Code1.ReadSymbol(&Img2, szMatrixCodeText, sizeof(szMatrixCodeText)- 1);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.ReadSymbol Img2.Object, szMatrixCodeText(1023)"), 1);
}

// The image view's corner clicks reach the real tool: seven presses record
// seven corner lines and detect seven times, and the count stops at four.
TEST_F(MatrixCodeToolTest, ViewCornerClicksReachTheRealToolAndStopAtFour) {
  YAccMatrixFrame& f = NewTool("MatrixCode1");
  // The image holds no symbol, so no detection can find one; the test looks only at the corner
  // count and the recorded lines.
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::Grid{}, 6, 0, 200, 120);
  f.LearnPage()->ChooseSource(&doc);
  f.ShowPage(1);
  YAccImgView& view = *doc.FirstView();
  view.Resize(200, 120);
  view.OnMouse({ui::MouseEvent::Move, {150, 100}, 0});
  EXPECT_EQ(view.GetCursorMode(), 16);  // no corner placed yet
  const std::string before = CppOps();
  // The first four points form a rectangle and the last three lie inside it. Each press adds its
  // line, so seven lines are expected although the count stays at four.
  const POINT presses[] = {{20, 20}, {150, 20}, {150, 100}, {20, 100}, {80, 60}, {100, 60}, {60, 40}};
  for (POINT p : presses) Click(view, p);
  EXPECT_EQ(f.cornerCount, 4);
  const std::string added = CppOps().substr(before.size());
  EXPECT_EQ(Occurrences(added, "MatrixCode1.Drag(MXC_ADD_CORNER, "), 7);
  EXPECT_EQ(Occurrences(added, "MatrixCode1.Drag(MXC_ADD_CORNER, 20, 20, 1);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "MatrixCode1.Drag Img.Object,yMxcAddCorner, 150, 20"), 1);
  // Off the Learn page the view passes no clicks to the tool.
  f.ShowPage(0);
  // The script is compared from the same starting point as before, so a total that is still seven
  // shows that this click added nothing.
  Click(view, {30, 30});
  EXPECT_EQ(Occurrences(CppOps().substr(before.size()), "Drag("), 7);
}

TEST_F(MatrixCodeToolTest, LearnExecuteChecksThePitchAndRecordsChoicesWithoutFourCorners) {
  NEED_ENCODER();
  YAccMatrixFrame& f = NewTool();
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::EncodeEcc200(kSquare16, "PITCH", 0), 6, 0, 160, 160);
  YAccMatrixLearnPage& learn = *f.LearnPage();
  learn.ChooseSource(&doc);
  f.ShowPage(1);
  // The limits are tried from both ends: 64.5 is just above the largest width, and further down
  // 0.5 is below the smallest height while the width of 64 is just allowed.
  learn.Ctrl(kCellWidth).UserSetText("64.5");
  learn.Ctrl(kDetect).UserClick();
  EXPECT_EQ(asked.back().text, "The cell width must be a value in range [1...64].");
  EXPECT_EQ(asked.back().caption, "Error while performing YMatrixCode AutoDetect !");
  learn.Ctrl(kCellWidth).UserSetText("64");
  learn.Ctrl(kCellHeight).UserSetText("0.5");
  learn.Ctrl(kDetect).UserClick();
  EXPECT_EQ(asked.back().text, "The cell height must be a value in range [1...64].");
  float px = 0, py = 0;
  f.Tool().GetCellPitch(px, py);
  // The width of 64 was valid by itself, but the refused height stops the whole pitch: both values
  // are checked before either one reaches the reader.
  EXPECT_NE(px, 64.0f);  // not applied at all
  learn.Ctrl(kCellHeight).UserSetText("6");
  learn.Ctrl(kWhiteOnBlack).UserClick();
  const std::string before = CppOps();
  learn.Ctrl(kDetect).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetCellPitch(64.00, 6.00);"), 1);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetContrast(MXC_WHITE_ON_BLACK);"), 1);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetSymbolSize(MXC_SIZE_UNKNOWN);"), 1);
  EXPECT_EQ(Occurrences(CppOps(), "AutoDetect"), 0);
  // The record box cleared: nothing at all.
  learn.Ctrl(opctl::kInsertIntoScript).UserClick();
  // The width is changed so that there would be something new to record; comparing the whole
  // script then proves that the cleared box suppresses it.
  learn.Ctrl(kCellWidth).UserSetText("7");
  const std::string cleared = CppOps();
  learn.Ctrl(kDetect).UserClick();
  EXPECT_EQ(CppOps(), cleared);
  // Reset keeps the user's trace mode.
  YSetTraceMode(Y_TRACE_SILENT);
  learn.Ctrl(kReset).UserClick();
  EXPECT_EQ(YGetTraceMode(), Y_TRACE_SILENT);
  YSetTraceMode(Y_TRACE_DISPLAY_MESSAGE);
  learn.Ctrl(kReset).UserClick();
  EXPECT_EQ(YGetTraceMode(), Y_TRACE_DISPLAY_MESSAGE);
  EXPECT_EQ(f.cornerCount, 0);
}

// ---- the Read page's checks and lines ----

TEST_F(MatrixCodeToolTest, SkewToleranceIsCheckedInTheAngleUnit) {
  YAccMatrixFrame& f = NewTool();
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::Grid{}, 6, 0, 64, 64);
  YAccMatrixReadPage& read = *f.ReadPage();
  f.ShowPage(2);
  read.ChooseSource(&doc);
  // The reader's default tolerance, in the default float format.
  EXPECT_EQ(read.Ctrl(kSkewTolerance).Text(), "7.2");
  const char* caption = "Error while performing YMatrixCode ReadSymbol !";
  read.Ctrl(kSkewTolerance).UserSetText("180.2");
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(asked.back().text, "The skew tolerance must be a value in range [0...180].");
  EXPECT_EQ(asked.back().caption, caption);
  const std::size_t n = asked.size();
  // 180 itself is allowed. The blank image can still raise other messages when it is read, so the
  // loop looks only at messages added since and only for the skew text.
  read.Ctrl(kSkewTolerance).UserSetText("180");
  read.Ctrl(opctl::kExecute).UserClick();
  for (std::size_t i = n; i < asked.size(); ++i) EXPECT_EQ(asked[i].text.find("skew tolerance"), std::string::npos);
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  // The label is refreshed explicitly after the unit has changed. The range is then 0 to Pi, and
  // the 3.2 typed next is just above 3.14159.
  f.UpdateAngleUnitLabels();
  EXPECT_EQ(read.Ctrl(kSkewGroup).Text(), "Skew (Rad)");
  read.Ctrl(kSkewTolerance).UserSetText("3.2");
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(asked.back().text, "The skew tolerance must be a value in range [0...Pi].");
  // Nothing was read: no line.
  EXPECT_EQ(Occurrences(CppOps(), "ReadSymbol"), 0);
}

TEST_F(MatrixCodeToolTest, ReadRecordsChangedSettingsOnceAndAdvancedValuesAtExecute) {
  NEED_ENCODER();
  YAccMatrixFrame& f = NewTool();
  // The model is set directly instead of being learnt: the pitch of 6 is the one the symbol is
  // drawn with, and the default ink of 0 on paper of 200 is black on white.
  f.Tool().SetSymbolSize(MXC_SIZE_16);
  f.Tool().SetCellPitch(6, 6);
  f.Tool().SetContrast(MXC_BLACK_ON_WHITE);
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::EncodeEcc200(kSquare16, "READ ME", 0), 6, 0, 160, 160);
  YAccMatrixReadPage& read = *f.ReadPage();
  YAccMatrixAdvancedPage& adv = *f.AdvancedPage();
  read.ChooseSource(&doc);
  f.ShowPage(4);
  // A cell filling of 5 is applied at once but refused at Execute.
  adv.Ctrl(kCellFilling).UserSetText("5");
  // The field is a percentage, so 5 becomes 0.05 in the reader, below the lower limit of 10%. The
  // later 50 is within it and is recorded as 50.f / 100.f.
  EXPECT_FLOAT_EQ(f.Tool().GetCellFilling(), 0.05f);
  adv.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(asked.back().text, "The cell filling must be a value in range [10%...100%].");
  adv.Ctrl(kCellFilling).UserSetText("50");
  // The reader starts with the location by minimum residue and the reading
  // threshold at read time.
  ASSERT_EQ(f.Tool().GetLocationThresholdMode(), MXC_MIN_RESIDUE);
  ASSERT_EQ(f.Tool().GetReadingThresholdMode(), MXC_READ_TIME);
  // A threshold typed while its mode is not absolute is not applied.
  EXPECT_TRUE(adv.Ctrl(kLocThreshold).IsReadOnly());
  adv.Ctrl(kLocReadTime).UserClick();
  adv.Ctrl(kLocMinResidue).UserClick();  // and back: no mode line
  // The location mode is minimum residue, so this field is read-only and the 17 must reach neither
  // the reader nor the script.
  adv.Ctrl(kLocThreshold).UserSetText("17");
  adv.Ctrl(kReadAbsolute).UserClick();
  EXPECT_FALSE(adv.Ctrl(kReadThreshold).IsReadOnly());
  adv.Ctrl(kReadThreshold).UserSetText("300");
  // This Execute is refused because 300 is above 255. The filling and the absolute mode were set
  // before it, and each of them must appear exactly once over this Execute and the next.
  adv.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(asked.back().text, "The reading threshold must be a value in range [0...255].");
  adv.Ctrl(kReadThreshold).UserSetText("90");
  adv.Ctrl(opctl::kExecute).UserClick();
  ASSERT_EQ(MatrixCodeStatus(), 8) << read.Ctrl(kReadText).Text();
  EXPECT_EQ(read.Ctrl(kReadText).Text(), "READ ME");
  const std::string cpp = CppOps();
  EXPECT_EQ(Occurrences(cpp, "LocationThreshold"), 0);
  EXPECT_NE(f.Tool().GetLocationThreshold(), 17u);
  EXPECT_EQ(Occurrences(cpp, "Code1.SetReadingThresholdMode(MXC_ABSOLUTE);"), 1);
  EXPECT_EQ(Occurrences(cpp, "Code1.SetReadingThreshold(90);"), 1);
  EXPECT_EQ(Occurrences(cpp, "Code1.SetCellFilling(50.f / 100.f);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.CellFilling = 50 / 100"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.ReadingThresholdMode = yMxcAbsolute"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.ReadingThreshold = 90"), 1);
  // Settings typed on the Read page: skew count and bias.
  f.ShowPage(2);
  read.Ctrl(kSkewCount).UserSetText("0");
  EXPECT_TRUE(read.Ctrl(kSkewStep).IsReadOnly());
  read.Ctrl(kSkewStep).UserSetText("2");  // applied, not recorded: count 0
  // The bias is typed as a percentage as well, so 100 is recorded as the quotient 100.f / 100.f,
  // which is 1.
  read.Ctrl(kScaleBias).UserSetText("100");
  read.Ctrl(opctl::kExecute).UserClick();
  ASSERT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetSkewCount(0);"), 1);
  EXPECT_EQ(Occurrences(CppOps(), "SetSkewStep"), 0);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetScaleBias(100.f / 100.f);"), 1);
  // Nothing changed: only the reading the second time.
  const std::string once = CppOps();
  read.Ctrl(opctl::kExecute).UserClick();
  // (The reader checks the print quality from the start: the grade comment.)
  const std::string twice = CppOps().substr(once.size());
  // The whole added text is compared instead of counting single lines, so an unexpected setter
  // line would fail the test too.
  EXPECT_EQ(twice,
            "Code1.ReadSymbol(&Img, szMatrixCodeText, sizeof(szMatrixCodeText)- 1);\n"
            "// un32PrintQualityGrade= Code1.GetOverallGrade()\n");
}

TEST_F(MatrixCodeToolTest, ReadFailureShowsRedTextAndRecordsNothing) {
  NEED_ENCODER();
  YAccMatrixFrame& f = NewTool();
  f.Tool().SetSymbolSize(MXC_SIZE_16);
  f.Tool().SetCellPitch(6, 6);
  f.Tool().SetContrast(MXC_BLACK_ON_WHITE);
  YAccImgDoc& blank = SymbolDoc("Blank", mxtest::Grid{}, 6, 0, 100, 100);
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::EncodeEcc200(kSquare16, "AGAIN", 0), 6, 0, 160, 160);
  YAccMatrixReadPage& read = *f.ReadPage();
  f.ShowPage(2);
  // The blank image comes first so that the later success also shows the red error colour going
  // back to black.
  read.ChooseSource(&blank);
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_NE(MatrixCodeStatus(), 8);
  EXPECT_EQ(read.Ctrl(kReadText).TextColour(), RGB(255, 0, 0));
  EXPECT_EQ(Occurrences(CppOps(), "ReadSymbol"), 0);
  read.ChooseSource(&doc);
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(read.Ctrl(kReadText).TextColour(), RGB(0, 0, 0));
  EXPECT_EQ(read.Ctrl(kReadText).Text(), "AGAIN");
}

// ---- print quality ----

TEST_F(MatrixCodeToolTest, GradesShowLettersAndFInRed) {
  NEED_ENCODER();
  const mxtest::Grid g = mxtest::EncodeEcc200(kSquare16, "GRADES", 0);
  YAccMatrixFrame& f = NewTool();
  f.Tool().SetSymbolSize(MXC_SIZE_16);
  f.Tool().SetCellPitch(6, 6);
  f.Tool().SetContrast(MXC_BLACK_ON_WHITE);
  YAccImgDoc& clean = SymbolDoc("Clean", g, 6, 0, 160, 160);
  // Ink 110 on paper 130 differs by only 20 grey levels, against 200 in the clean print. That is
  // enough to decode the symbol but not for a passing contrast grade.
  YAccImgDoc& faint = SymbolDoc("Faint", g, 6, 0, 160, 160, -1, -1, 110, 130);
  YAccMatrixQualityPage& q = *f.QualityPage();
  YAccMatrixReadPage& read = *f.ReadPage();
  read.ChooseSource(&clean);
  // The reader starts with the check on, so it is switched off before the page is shown; the page
  // then opens with its grade fields disabled and empty.
  f.Tool().SetCheckPrintQuality(0);
  f.ShowPage(3);
  EXPECT_EQ(q.Ctrl(kEnableCheck).Check(), 0);
  EXPECT_FALSE(q.Ctrl(kOverallGrade).IsEnabled());
  EXPECT_EQ(q.Ctrl(kOverallGrade).Text(), "");
  q.Ctrl(kEnableCheck).UserClick();
  EXPECT_TRUE(q.Ctrl(kApply).IsEnabled());
  // Ticking the box only enables Apply. The click on Apply passes the setting on and records it,
  // and the grades are then filled in.
  q.Ctrl(kApply).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetCheckPrintQuality(TRUE);"), 1);
  EXPECT_EQ(Occurrences(VbOps(), "Code1.CheckPrintQuality= True"), 1);
  ASSERT_EQ(MatrixCodeStatus(), 8) << read.Ctrl(kReadText).Text();
  EXPECT_EQ(q.Ctrl(kOverallGrade).Text(), "A");
  EXPECT_EQ(q.Ctrl(kOverallGrade).TextColour(), RGB(0, 0, 0));
  // A faint print: its symbol contrast fails.
  read.ChooseSource(&faint);
  f.ShowPage(3);
  ASSERT_EQ(MatrixCodeStatus(), 8) << read.Ctrl(kReadText).Text();
  const std::string letters = "ABCDF";
  for (ui::CtrlId id : {kContrastGrade, kGrowthGrade, kAxialGrade, kUecGrade, kOverallGrade}) {
    const std::string s = q.Ctrl(id).Text();
    ASSERT_EQ(s.size(), 1u) << id;
    EXPECT_NE(letters.find(s), std::string::npos);
    // The colour follows the letter of each field, so this holds for whichever grades the faint
    // print gets; only the contrast and overall grades are fixed to F below.
    EXPECT_EQ(q.Ctrl(id).TextColour(), s == "F" ? RGB(255, 0, 0) : RGB(0, 0, 0)) << id;
  }
  EXPECT_EQ(q.Ctrl(kContrastGrade).Text(), "F");
  EXPECT_EQ(q.Ctrl(kOverallGrade).Text(), "F");
  EXPECT_EQ(q.Ctrl(kContrastValue).TextColour(), RGB(255, 0, 0));
  // With the check on, the Read page's Execute adds the grade comments.
  f.ShowPage(2);
  read.Ctrl(opctl::kExecute).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "// un32PrintQualityGrade= Code1.GetOverallGrade()"), 1);

  // The growth range: a nominal equal to the minimum is refused and not recorded.
  f.ShowPage(3);
  q.Ctrl(kGrowthMinimum).UserSetText("0.30");
  q.Ctrl(kGrowthNominal).UserSetText("0.30");
  q.Ctrl(kGrowthMaximum).UserSetText("0.70");
  q.Ctrl(kApply).UserClick();
  EXPECT_EQ(asked.back().caption, "Error while performing SetPrintGrowthRange !");
  EXPECT_EQ(Occurrences(CppOps(), "SetPrintGrowthRange"), 0);
  EXPECT_EQ(q.Ctrl(kGrowthNominal).Text(), FixedText(f.Tool().GetNominalPrintGrowth(), 2));  // the range kept
  // After the refusal the nominal field shows the reader's own value again, so the three values
  // are typed anew. 0.30, 0.50 and 0.70 rise strictly and are accepted.
  q.Ctrl(kGrowthMinimum).UserSetText("0.30");
  q.Ctrl(kGrowthNominal).UserSetText("0.50");
  q.Ctrl(kGrowthMaximum).UserSetText("0.70");
  q.Ctrl(kApply).UserClick();
  EXPECT_EQ(Occurrences(CppOps(), "Code1.SetPrintGrowthRange(0.30, 0.50, 0.70);"), 1);
  EXPECT_FALSE(q.Ctrl(kApply).IsEnabled());
}

// ---- reader files ----

TEST_F(MatrixCodeToolTest, ReaderFileRoundTripReadsTheSameTextAndADamagedFileChangesNothing) {
  NEED_ENCODER();
  YAccMatrixFrame& f = NewTool();
  YAccImgDoc& doc = SymbolDoc("Img", mxtest::EncodeEcc200(kRect8x18, "FILE", 0), 6, 0, 200, 140);
  f.AutoReadPage()->ChooseSource(&doc);
  f.AutoReadPage()->Ctrl(opctl::kExecute).UserClick();
  ASSERT_EQ(MatrixCodeStatus(), 8);
  YAccMatrixReadPage& read = *f.ReadPage();
  const std::string path = TempPath("reader.MXC");
  ui::QueueFileAnswer({true, {path}, 1});
  read.Ctrl(kSaveAs).UserClick();
  EXPECT_EQ(f.modified, 0);
  EXPECT_EQ(read.Ctrl(kModelPath).Text(), path);
  EXPECT_EQ(Occurrences(CppOps(), "Code1.Save(\"" + path + "\");"), 1);

  // A fresh tool loads the file and reads the symbol at once.
  f.modified = 0;
  f.Close();
  YAccMatrixFrame& g = NewTool("Code2");
  g.ReadPage()->ChooseSource(&doc);
  // Before loading, the new reader must not find the text on this image; otherwise the check after
  // Load would prove nothing about the file.
  EXPECT_NE(g.ReadPage()->Ctrl(kReadText).Text(), "FILE");
  ui::QueueFileAnswer({true, {path}, 1});
  g.ReadPage()->Ctrl(kLoad).UserClick();
  EXPECT_EQ(g.ReadPage()->Ctrl(kReadText).Text(), "FILE");
  EXPECT_EQ(MatrixCodeStatus(), 8);
  EXPECT_EQ(g.Tool().GetSymbolSize(), MXC_SIZE_8_18);
  EXPECT_EQ(Stored("LastMatrixOpenPath"), FolderOfPath(path));
  EXPECT_EQ(Occurrences(CppOps(), "Code2.Load(\"" + path + "\");"), 1);

  // A damaged file: the library's error, the reader and the scripts unchanged.
  const std::string bad = TempPath("bad.MXC");
  {
    // Half of the file is copied in binary mode. The inner block closes both streams at its end,
    // so the shortened file is fully written before Load opens it.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(bad, std::ios::binary);
    out << bytes.substr(0, bytes.size() / 2);
  }
  // A value that differs from the saved model, so a load that failed after overwriting part of the
  // reader would show up here.
  g.Tool().SetCellFilling(0.6f);
  const std::string cpp = CppOps();
  ui::QueueFileAnswer({true, {bad}, 1});
  g.ReadPage()->Ctrl(kLoad).UserClick();
  EXPECT_EQ(asked.back().caption, "Error while performing YMatrixCode Load !");
  EXPECT_FLOAT_EQ(g.Tool().GetCellFilling(), 0.6f);
  EXPECT_EQ(g.Tool().GetSymbolSize(), MXC_SIZE_8_18);
  EXPECT_EQ(CppOps(), cpp);
  EXPECT_EQ(g.ReadPage()->Ctrl(kModelPath).Text(), path);
  // A file that cannot be written keeps the model modified.
  g.SetModified();
  // The folder does not exist, so the file cannot be created. The modified flag must stay set, or
  // closing would no longer offer to save the model.
  ui::QueueFileAnswer({true, {TempPath("missing/dir/reader.MXC")}, 1});
  g.ReadPage()->Ctrl(kSaveAs).UserClick();
  EXPECT_EQ(g.modified, 1);
  EXPECT_EQ(Occurrences(CppOps(), "Code2.Save("), 0);
}

}  // namespace
}  // namespace lumarix::frontend
