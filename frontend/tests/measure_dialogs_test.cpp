// The measuring dialogs (grey and colour statistics, histogram, contour,
// profile, projection) and the scale-and-rotate dialog: what they call, the
// fields they show, the lines and declarations both scripts gain, and the
// commands that open them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImgContour.h"
#include "ImgGeometry.h"
#include "ImgHistogramOps.h"
#include "ImgProfile.h"
#include "ImgStatistics.h"
#include "UiFrame.h"
#include "YImage.h"
#include "YUnits.h"
#include "dialogs/OperationDialogRegistry.h"
#include "dialogs/YAccScaleRotateDlg.h"
#include "dialogs/YAccStatisticsDlgs.h"
#include "dialogs/YAccVectorDlgs.h"
#include "docs/ImageFrame.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgRender3DView.h"
#include "docs/YAccImgView.h"
#include "docs/YAccVectorDoc.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/ToolWindows.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;

// Fixture for all the tests here. It remembers how long each script's operation and declaration
// lists were at a mark, and Cpp(), Vb(), CppDecl() and VbDecl() return only what came after it. A
// test creates its images and vectors, drives a dialog as a user would, then compares the dialog's
// fields with a direct library call and the new script lines with literal text.
class MeasureDialogsTest : public testing::ShellTest {
 protected:
  // The base SetUp must run first because Mark() reads the scripts through app. Modal scripts are
  // cleared so that an answer queued by an earlier test cannot be taken by a dialog opened in this
  // one.
  void SetUp() override {
    ShellTest::SetUp();
    ui::ClearModalScripts();
    Mark();
  }
  // The script lines counted from here on.
  void Mark() {
    // Each list has its own mark, since one action can add a different number of lines to each of
    // them. A test may call Mark() again after its set-up to leave those lines out.
    m_Cpp0 = app->CppScript().Operations().Lines().size();
    m_Vb0 = app->VbScript().Operations().Lines().size();
    m_CppDecl0 = app->CppScript().Declarations().Lines().size();
    m_VbDecl0 = app->VbScript().Declarations().Lines().size();
  }
  // Creates an image and, where possible, moves the VB mark past the lines this adds. The C++ mark
  // and both declaration marks stay where they are.
  YAccImgDoc& NewDoc(const char* name, int w, int h, int type) {
    // The lines that size a new image are the setting, not the subject.
    const std::size_t vb = app->VbScript().Operations().Lines().size();
    YAccImgDoc& doc = NewImage(name, w, h, type);
    // The mark moves only if nothing had been added since it was set. Once a test has recorded a
    // VB line, moving the mark would hide that line, so the new image's own lines then stay
    // visible in Vb().
    if (m_Vb0 == vb) m_Vb0 = app->VbScript().Operations().Lines().size();
    return doc;
  }
  // An 8-bit grey image with a repeatable but uneven pattern, so minimum, average, variance and
  // gravity centre are not trivial. Pixel (2, 3) is 74 + 273 + 6 = 353, which the mask cuts to 97.
  YAccImgDoc& Gray(const char* name, int w = 32, int h = 24) {
    YAccImgDoc& doc = NewDoc(name, w, h, 1);
    YImageBW8* img = doc.GetImageBW8();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img->SetPixel(static_cast<YBW8>((x * 37 + y * 91 + (x * y) % 7) & 0xFF), x, y);
    return doc;
  }
  // The spec is value-initialised, so every field other than the name and the kind is zero or
  // empty. Kind decides which dialogs list the vector.
  YAccVectorDoc& Vector(const char* name, int kind) {
    NewDocumentSpec spec{};
    spec.name = name;
    spec.vectorType = kind;
    return NewVectorDocument(*app, spec);
  }
  Lines Cpp() { return Since(app->CppScript().Operations().Lines(), m_Cpp0); }
  Lines Vb() { return Since(app->VbScript().Operations().Lines(), m_Vb0); }
  Lines CppDecl() { return Since(app->CppScript().Declarations().Lines(), m_CppDecl0); }
  Lines VbDecl() { return Since(app->VbScript().Declarations().Lines(), m_VbDecl0); }
  // Returns the non-empty lines from the mark on. Blank lines are dropped, so the expected lists
  // need not mention them.
  static Lines Since(const Lines& all, std::size_t from) {
    Lines out;
    // Starts one line before the mark, because the last line at that time may be an empty one that
    // the next record fills. With a mark of 3 the scan begins at index 2. A last line that already
    // held text would be returned too.
    for (std::size_t i = from == 0 ? 0 : from - 1; i < all.size(); ++i)
      if (!all[i].empty()) out.push_back(all[i]);
    return out;
  }
  // Counts the lines that contain the text, not its occurrences: a line that holds it twice counts
  // once. The match is exact, spaces after commas included.
  static int Count(const Lines& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  // Text of the latest message box, or an empty string if none was shown, so a test that expects a
  // message fails on the comparison instead of reading an empty list.
  std::string LastText() const { return asked.empty() ? "" : asked.back().text; }
  std::string ExecName() { return app->MainFrame().ExecTimeBar().Name(); }

  // List lengths at the last Mark(), not indices of the first new line; Since() steps back by one
  // itself.
  std::size_t m_Cpp0 = 0, m_Vb0 = 0, m_CppDecl0 = 0, m_VbDecl0 = 0;
};

// ---- grey statistics ----------------------------------------------------------------

class GreyStatisticsTest : public testing::DialogTest<MeasureDialogsTest, YAccGrayPixelStatisticsDlg> {
 protected:
  // Clicks each box once, so a box that is already ticked is unticked. A failed ASSERT leaves only
  // this helper; the test that called it goes on.
  void Tick(std::initializer_list<ui::CtrlId> boxes) {
    for (ui::CtrlId b : boxes) ASSERT_TRUE(dlg->Ctrl(b).UserClick());
  }
};

TEST_F(GreyStatisticsTest, WithNoBoxTickedOnlyThePixelStatRuns) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  dlg->ChooseSource(&doc);
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  // The time bar names the call although nothing is recorded: with no box ticked the image is
  // still measured, but no field, line or declaration results.
  EXPECT_EQ(ExecName(), "ImgPixelStat");
  for (ui::CtrlId f : {D::kIdMinText, D::kIdMaxText, D::kIdAverageText, D::kIdVarianceText, D::kIdStdDevText,
                       D::kIdBelow, D::kIdBetween, D::kIdAbove, D::kIdGravityX, D::kIdGravityY})
    EXPECT_EQ(dlg->Ctrl(f).Text(), "") << f;
  EXPECT_TRUE(Cpp().empty());
  EXPECT_TRUE(Vb().empty());
  // Matches the un8MinPixVal and un8MaxPixVal names as well as every f32 result variable, so
  // neither kind may have been declared.
  EXPECT_EQ(Count(CppDecl(), "PixVal") + Count(CppDecl(), "f32"), 0);
  // Defaults of the thresholds.
  EXPECT_EQ(dlg->Ctrl(D::kIdLow).Text(), "0");
  EXPECT_EQ(dlg->Ctrl(D::kIdHigh).Text(), "127");
  EXPECT_EQ(dlg->Ctrl(D::kIdGravityThr).Text(), "127");
}

TEST_F(GreyStatisticsTest, MinMaxAverageRecordOneLineAndDeclareOnce) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  dlg->ChooseSource(&doc);
  // These three boxes together are served by a single ImgPixelStat call, not by one call for each
  // box.
  Tick({D::kIdMinimum, D::kIdMaximum, D::kIdAverage});
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  // The second Execute shows the difference between the two lists: the operation line is repeated,
  // while each result variable is declared only the first time.
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  const std::string cpp = "ImgPixelStat(&YBW8Image1,un8MinPixVal,un8MaxPixVal,f32Average);";
  const std::string vb = "OrvaMain1.PixelStat YBW8Image1.Object,intMinPixVal,intMaxPixVal,sngAverage";
  EXPECT_EQ(Cpp(), (Lines{cpp, cpp}));
  EXPECT_EQ(Vb(), (Lines{vb, vb}));
  for (const char* name : {"un8MinPixVal", "un8MaxPixVal", "f32Average"}) EXPECT_EQ(Count(CppDecl(), name), 1) << name;
  // The expected texts come from a separate call on the same image: the extremes as whole numbers,
  // the average with two decimals.
  unsigned char mn = 0, mx = 0;
  float avg = 0;
  ImgPixelStat(doc.GetImageBW8(), mn, mx, avg);
  EXPECT_EQ(dlg->Ctrl(D::kIdMinText).Text(), std::to_string(mn));
  EXPECT_EQ(dlg->Ctrl(D::kIdMaxText).Text(), std::to_string(mx));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", avg);
  EXPECT_EQ(dlg->Ctrl(D::kIdAverageText).Text(), text);
}

TEST_F(GreyStatisticsTest, SeparateBoxesRecordTheirOwnLinesInOrder) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  dlg->ChooseSource(&doc);
  // Average is ticked before Minimum, yet the minimum line is recorded first. The order of the
  // calls is fixed by the dialog and does not follow the clicks.
  Tick({D::kIdAverage, D::kIdMinimum});
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  EXPECT_EQ(Cpp(), (Lines{"ImgPixelMin(&YBW8Image1,un8MinPixVal);", "ImgPixelAverage(&YBW8Image1,f32Average);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.PixelMin YBW8Image1.Object,intMinPixVal",
                         "OrvaMain1.PixelAverageBW8 YBW8Image1.Object,sngAverage"}));
  // A result that was not asked for leaves its field empty, so it cannot be taken for a measured
  // zero.
  EXPECT_EQ(dlg->Ctrl(D::kIdMaxText).Text(), "");
}

TEST_F(GreyStatisticsTest, VarianceTicksAverageAndThresholdsStopAt255) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  dlg->ChooseSource(&doc);
  Tick({D::kIdVariance});
  // The variance call also yields the average, so ticking Variance ticks Average with it. The link
  // works one way only, as the second click shows.
  EXPECT_EQ(dlg->Ctrl(D::kIdAverage).Check(), 1);
  Tick({D::kIdVariance});
  EXPECT_EQ(dlg->Ctrl(D::kIdAverage).Check(), 1);  // unticking changes nothing
  // A typed threshold above the 8-bit range is replaced at once in the field: 300 becomes 255.
  ASSERT_TRUE(dlg->Ctrl(D::kIdLow).UserSetText("300"));
  EXPECT_EQ(dlg->Ctrl(D::kIdLow).Text(), "255");
  ASSERT_TRUE(dlg->Ctrl(D::kIdHigh).UserSetText(""));
  ASSERT_TRUE(dlg->Ctrl(D::kIdHigh).UserType("x9"));
  EXPECT_EQ(dlg->Ctrl(D::kIdHigh).Text().back(), '9');
}

// Every field against the library's own call on the same image.
TEST_F(GreyStatisticsTest, FieldsEqualTheDirectLibraryCalls) {
  YAccImgDoc& doc = Gray("YBW8Image1", 40, 30);
  YROIBW8* img = doc.GetImageBW8();
  dlg->ChooseSource(&doc);
  // Average is not ticked here by name, yet its field is checked below, because ticking Variance
  // brings it along.
  Tick({D::kIdVariance, D::kIdStdDev, D::kIdPixelCount, D::kIdGravity});
  // Three thresholds that differ from the defaults 0, 127 and 127, so a dialog that ignored the
  // edits would give other counts and another centre.
  ASSERT_TRUE(dlg->Ctrl(D::kIdLow).UserSetText("50"));
  ASSERT_TRUE(dlg->Ctrl(D::kIdHigh).UserSetText("200"));
  ASSERT_TRUE(dlg->Ctrl(D::kIdGravityThr).UserSetText("100"));
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  // ImgPixelStdDev returns an average as well. It goes to avg2 and is not compared; the expected
  // average is the one from the variance call.
  float var = 0, avg = 0, sd = 0, avg2 = 0, gx = 0, gy = 0;
  int below = 0, between = 0, above = 0;
  ImgPixelVariance(img, var, avg);
  ImgPixelStdDev(img, sd, avg2);
  ImgPixelCount(img, 50, 200, below, between, above);
  ImgGravityCenter(img, 100, gx, gy);
  auto f2 = [](float v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", v);
    return std::string(t);
  };
  struct Row {
    ui::CtrlId field;
    std::string expected;
  };
  const Row rows[] = {
      {D::kIdVarianceText, f2(var)},
      {D::kIdAverageText, f2(avg)},
      {D::kIdStdDevText, f2(sd)},
      {D::kIdBelow, std::to_string(below)},
      {D::kIdBetween, std::to_string(between)},
      {D::kIdAbove, std::to_string(above)},
      {D::kIdGravityX, f2(gx)},
      {D::kIdGravityY, f2(gy)},
  };
  // The control number is added to the message, since one loop checks eight fields and the values
  // alone would not tell which one failed.
  for (const Row& r : rows) EXPECT_EQ(dlg->Ctrl(r.field).Text(), r.expected) << r.field;
  // The time bar holds the name of the last call made. With these boxes the gravity centre comes
  // last.
  EXPECT_EQ(ExecName(), "ImgGravityCenter");
  EXPECT_EQ(Count(Cpp(), "ImgPixelCount(&YBW8Image1, 50, 200,n32PixelsBelow,n32PixelsBetween,n32PixelsAbove);"), 1);
  EXPECT_EQ(Count(Vb(), "OrvaMain1.GravityCenter YBW8Image1.Object, 100, sngGravityCenterX, sngGravityCenterY"), 1);
}

TEST_F(GreyStatisticsTest, NoSourceShowsTheSharedMessage) {
  // The dialog is open but no source was chosen, so Execute stops at the message before it
  // measures anything.
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  EXPECT_EQ(LastText(), "You must select a source 1 image !!!");
}

// ---- colour statistics --------------------------------------------------------------

TEST_F(MeasureDialogsTest, ColourStatisticsOfAUniformImage) {
  // A uniform image has results known in advance: the averages are the pixel's own values 10, 20
  // and 30, and all variances and covariances are zero.
  YAccImgDoc& doc = NewDoc("YC24Image1", 16, 12, 2);
  YImageC24* img = doc.GetImageC24();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) img->SetPixel(YC24(10, 20, 30), x, y);
  using D = YAccColorPixelStatisticsDlg;
  D dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  ASSERT_TRUE(dlg.Ctrl(D::kIdVariance).UserClick());
  EXPECT_EQ(dlg.Ctrl(D::kIdAverage).Check(), 1);
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  // Executed twice, so the checks below can tell lines that repeat from declarations that must
  // not.
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  float a0 = 0, a1 = 0, a2 = 0;
  ImgPixelAverage(img, a0, a1, a2);
  char expected[3][16];
  for (int i = 0; i < 3; ++i)
    std::snprintf(expected[i], 16, "%6.3f", static_cast<double>(i == 0 ? a0 : i == 1 ? a1 : a2));
  // The fields use a minimum width of six with three decimals. 10.000 fills it exactly, while zero
  // is shown as 0.000 with a leading space, which is why the texts expected below start with a
  // blank.
  EXPECT_EQ(dlg.Ctrl(D::kIdAverage0).Text(), expected[0]);
  EXPECT_EQ(dlg.Ctrl(D::kIdAverage1).Text(), expected[1]);
  EXPECT_EQ(dlg.Ctrl(D::kIdAverage2).Text(), expected[2]);
  EXPECT_EQ(dlg.Ctrl(D::kIdAverage0).Text(), "10.000");
  for (ui::CtrlId f : {D::kIdSecond0, D::kIdSecond1, D::kIdSecond2, D::kIdThird01, D::kIdThird12, D::kIdThird20})
    EXPECT_EQ(dlg.Ctrl(f).Text(), " 0.000") << f;
  // The swatch is built from the three averages, the first in the lowest byte: 10 + 20 * 256 + 30
  // * 65536 = 1971210.
  EXPECT_EQ(dlg.SwatchColour(), COLORREF(10 | 20 << 8 | 30 << 16));
  EXPECT_EQ(dlg.Ctrl(D::kIdSwatch).BackColour(), dlg.SwatchColour());
  // One set of declarations, two lines of each call per script.
  for (const char* name : {"f32Average0", "f32Variance0", "f32Covariance01"})
    EXPECT_EQ(Count(CppDecl(), name), 1) << name;
  for (const char* name : {"sngAverage0", "sngVariance0", "sngCovariance01"})
    EXPECT_EQ(Count(VbDecl(), name), 1) << name;
  // Ticking Variance ticked Average too, so each Execute records a variance line and an average
  // line: two of each after two runs.
  EXPECT_EQ(Count(Cpp(), "ImgPixelVariance(&YC24Image1,f32Variance0,"), 2);
  EXPECT_EQ(Count(Cpp(), "ImgPixelAverage(&YC24Image1,f32Average0,f32Average1,f32Average2);"), 2);
  EXPECT_EQ(Count(Vb(), "OrvaMain1.PixelVarianceC24 YC24Image1.Object,sngVariance0,"), 2);
  // The standard-deviation labels.
  ASSERT_TRUE(dlg.Ctrl(D::kIdShowStdDev).UserClick());
  EXPECT_EQ(dlg.Ctrl(D::kIdSecondLabel).Text(), "Standard Deviation");
  EXPECT_EQ(dlg.Ctrl(D::kIdThirdLabel).Text(), "Correlation Coefficient");
  // The same boxes now lead to ImgPixelStdDev, so the label choice changes the library call as
  // well as the captions. The count of one shows that the two earlier runs did not use it.
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(Count(Cpp(), "ImgPixelStdDev(&YC24Image1,f32StdDev0,f32StdDev1,f32StdDev2,f32CorrCoef01,"), 1);
  EXPECT_EQ(ExecName(), "ImgPixelStdDev");
}

// ---- histogram ------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, HistogramListsOnlyHistogramVectorsAndFillsThem) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  Vector("Path1", kVectorBW8Path);
  YAccHistogramDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  // Path1 exists before the dialog opens but is of another kind, so the list stays empty and
  // Execute has no destination to fall back on.
  EXPECT_TRUE(dlg.VectorListTexts().empty());
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(LastText(), "You must select a destination vector !!!");
  YAccVectorDoc& h = Vector("Hist1", kVectorHistogram);
  // A second vector of the wrong kind, created after the dialog was opened, to check that later
  // additions are filtered as well.
  Vector("Bw8", kVectorBW8);
  ASSERT_TRUE(dlg.Ctrl(vecctl::kVectorList).UserDropDown());
  EXPECT_EQ(dlg.VectorListTexts(), (Lines{"Hist1"}));
  ASSERT_TRUE(dlg.Ctrl(vecctl::kVectorList).UserSelect(0));
  EXPECT_EQ(dlg.DestinationVector(), &h);
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  YBW8HistogramVector expected;
  ImgHistogram(doc.GetImageBW8(), &expected);
  // The sizes must agree before the memory is compared, since memcmp reads as many bytes as the
  // expected vector holds from both.
  ASSERT_EQ(h.histogram.GetNumElements(), expected.GetNumElements());
  EXPECT_EQ(std::memcmp(h.histogram.GetDataPtr(), expected.GetDataPtr(), expected.GetNumElements() * sizeof(unsigned)),
            0);
  // Execute was clicked twice, but the first click was refused, and a refused run leaves no line
  // in either script.
  EXPECT_EQ(Cpp(), (Lines{"ImgHistogram(&YBW8Image1,&Hist1);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Histogram YBW8Image1.Object, Hist1.Object"}));
}

TEST_F(MeasureDialogsTest, AClosedDestinationFallsBackOnlyToItsKind) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  YAccVectorDoc& h1 = Vector("Hist1", kVectorHistogram);
  YAccHistogramDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  YAccVectorDoc& h2 = Vector("Hist2", kVectorHistogram);
  Vector("Bw8", kVectorBW8);
  // Hist2 is the destination when it is closed. Hist1 and the newer Bw8 remain, so picking simply
  // the latest vector would give the wrong kind.
  dlg.ChooseVector(&h2);
  app->CloseDocument(h2);
  dlg.UpdateVectorList();
  EXPECT_EQ(dlg.DestinationVector(), &h1);  // not the later BW8 vector
  app->CloseDocument(h1);
  dlg.UpdateVectorList();
  // With the last histogram vector gone the destination becomes null, although a BW8 vector is
  // still open.
  EXPECT_EQ(dlg.DestinationVector(), nullptr);
}

TEST_F(MeasureDialogsTest, NewVectorButtonMakesAHistogramVectorTheDestination) {
  YAccImgDoc& doc = Gray("YBW8Image1");
  YAccHistogramDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  Vector("Other", kVectorHistogram);
  // The answer is queued before the click because the click runs the modal form to its end. It
  // serves one form only: the second click on the button further down finds no script and counts
  // as cancelled.
  ui::QueueModalScript(177, [](ui::Form& f) { f.UserPressEnter(); });
  ASSERT_TRUE(dlg.Ctrl(vecctl::kNewVector).UserClick());
  ASSERT_NE(dlg.DestinationVector(), nullptr);
  EXPECT_EQ(dlg.DestinationVector()->TypeCode(), kVectorHistogram);
  ui::Control& list = dlg.Ctrl(vecctl::kVectorList);
  // The list's selection must follow the new destination, although another histogram vector was
  // already there to be selected.
  EXPECT_EQ(list.ItemText(list.Sel()), dlg.DestinationVector()->Name());
  // Execute right after fills the new vector, as its title says.
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(ExecName(), "ImgHistogram");
  // One bin for each of the 256 values of an 8-bit pixel, whatever the size of the image.
  EXPECT_EQ(dlg.DestinationVector()->histogram.GetNumElements(), 256u);
  EXPECT_EQ(dlg.DestinationVector()->Title(), dlg.DestinationVector()->Name() + " (256 elements)");
  // Cancelled: the destination stays.
  YAccVectorDoc* kept = dlg.DestinationVector();
  ASSERT_TRUE(dlg.Ctrl(vecctl::kNewVector).UserClick());
  EXPECT_EQ(dlg.DestinationVector(), kept);
}

// ---- projection -------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, ColumnProjectionGivesOneSumPerRow) {
  // Width and height differ, so the number of sums tells the directions apart: 480 for the column
  // projection, 640 for the row projection.
  YAccImgDoc& doc = Gray("YBW8Image1", 640, 480);
  Vector("Bw8", kVectorBW8);
  YAccVectorDoc& v = Vector("Sums", kVectorBW32);
  YAccProjectionDlg dlg(*app);
  dlg.Open();
  EXPECT_EQ(dlg.VectorListTexts(), (Lines{"Sums"}));
  dlg.ChooseSource(&doc);
  dlg.ChooseVector(&v);
  ASSERT_TRUE(dlg.Ctrl(YAccProjectionDlg::kIdColumn).UserClick());
  ASSERT_TRUE(dlg.Ctrl(1337).UserClick());  // not recorded, still shown
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  YBW32Vector expected{0, 1};
  ImgProjectOnAColumn(doc.GetImageBW8(), &expected);
  ASSERT_EQ(v.bw32.GetNumElements(), 480u);
  EXPECT_EQ(std::memcmp(v.bw32.GetDataPtr(), expected.GetDataPtr(), 480 * sizeof(unsigned)), 0);
  // With recording switched off the vector is still filled and the image still shows the
  // projection; only the script lines are left out.
  EXPECT_TRUE(Cpp().empty());
  EXPECT_EQ(doc.GetProjectionDisplay(), 1);
  EXPECT_NE(v.Title().find("480"), std::string::npos);
  // The second click on the same box switches recording on again, so the next Execute is the first
  // to be recorded.
  ASSERT_TRUE(dlg.Ctrl(1337).UserClick());
  ASSERT_TRUE(dlg.Ctrl(YAccProjectionDlg::kIdRow).UserClick());
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  // The same vector grows from 480 to 640 elements: a run replaces the earlier result and its
  // size.
  EXPECT_EQ(v.bw32.GetNumElements(), 640u);
  EXPECT_EQ(Cpp(), (Lines{"ImgProjectOnARow(&YBW8Image1,&Sums);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.ProjectOnARow YBW8Image1.Object, Sums.Object"}));
  // Another vector hides the projection.
  dlg.ChooseVector(&Vector("Sums2", kVectorBW32));
  EXPECT_EQ(doc.GetProjectionDisplay(), 0);
}

// ---- profile -----------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, ProfileSegmentTypedLimitsAndResult) {
  YAccImgDoc& doc = Gray("YBW8Image1", 640, 480);
  YAccVectorDoc& v = Vector("Line", kVectorBW8);
  Vector("Hist", kVectorHistogram);
  using D = YAccProfileDlg;
  D dlg(*app);
  dlg.Open();
  EXPECT_EQ(dlg.VectorListTexts(), (Lines{"Line"}));
  dlg.ChooseSource(&doc);
  // The first segment lies on the middle row and spans the middle half of the image: x from 640 /
  // 4 = 160 to 640 * 3 / 4 = 480, y = 480 / 2 = 240.
  EXPECT_EQ(dlg.StartPoint().x, 160);
  EXPECT_EQ(dlg.StartPoint().y, 240);
  EXPECT_EQ(dlg.EndPoint().x, 480);
  EXPECT_EQ(dlg.EndPoint().y, 240);
  EXPECT_EQ(dlg.Ctrl(D::kIdEndX).Text(), "480");
  EXPECT_EQ(v.bw8.GetNumElements(), 0u);  // no destination yet: nothing computed
  // A typed coordinate beyond the image is cut to the last valid index, 640 - 1 = 639, in the
  // field and in the point.
  ASSERT_TRUE(dlg.Ctrl(D::kIdStartX).UserSetText("9999"));
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "639");
  EXPECT_EQ(dlg.StartPoint().x, 639);
  // Choosing a destination samples the segment at once, without Execute. The comparison below
  // relies on that.
  dlg.ChooseVector(&v);
  YBW8Vector expected{0, 1};
  // The start now lies to the right of the end, so the samples run from x = 639 down to 480 and
  // their order is part of the check.
  ImgImageToLineSegment(doc.GetImageBW8(), &expected, 639, 240, 480, 240);
  ASSERT_EQ(v.bw8.GetNumElements(), expected.GetNumElements());
  EXPECT_EQ(std::memcmp(v.bw8.GetDataPtr(), expected.GetDataPtr(), expected.GetNumElements()), 0);
  // A drag beyond the right edge stops at width - 1; the edits follow.
  dlg.SetEndPoint({900, 10});
  EXPECT_EQ(dlg.EndPoint().x, 639);
  EXPECT_EQ(dlg.Ctrl(D::kIdEndY).Text(), "10");
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  // Only Execute records. The samplings caused by choosing the vector and moving the end point
  // leave no line, so there is exactly one.
  EXPECT_EQ(Cpp(), (Lines{"ImgImageToLineSegment(&YBW8Image1,&Line, 639, 240, 639, 10);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.ImageToLineSegment YBW8Image1.Object, Line.Object, 639, 240, 639, 10"}));
  EXPECT_EQ(ExecName(), "ImgImageToLineSegment");
}

TEST_F(MeasureDialogsTest, ProfileOfAColourSourceNeedsAColourVector) {
  YAccImgDoc& doc = NewDoc("YC24Image1", 5, 8, 2);
  YAccVectorDoc& v = Vector("Line", kVectorBW8);
  YAccProfileDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  // On a width of 5 the quarter points are rounded down: 1.25 becomes 1 and 3.75 becomes 3.
  EXPECT_EQ(dlg.StartPoint().x, 1);
  EXPECT_EQ(dlg.EndPoint().x, 3);
  dlg.ChooseVector(&v);
  // Choosing a vector of the wrong pixel type leaves it empty; the mismatch is reported by the
  // message after Execute.
  EXPECT_EQ(v.bw8.GetNumElements(), 0u);
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(LastText(), "Image and vector must be of same pixel type!!!");
  EXPECT_TRUE(Cpp().empty());
}

// A ROI source: the view's whole-image points are read in the ROI's own
// coordinates.
TEST_F(MeasureDialogsTest, ProfileOfARoiSamplesInsideTheRoi) {
  YAccImgDoc& doc = Gray("YBW8Image1", 64, 48);
  YGenericROI* roi = nullptr;
  // AddRoi returns 0 on success and hands the new ROI back through its last argument, so the
  // pointer is used only after this check.
  ASSERT_EQ(doc.AddRoi("YBW8Image1", doc.GetImageBW8(), 10, 20, 30, 20, "Roi1", &roi), 0);
  YAccVectorDoc& v = Vector("Line", kVectorBW8);
  YAccProfileDlg dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc, roi);
  dlg.ChooseVector(&v);
  dlg.SetStartPoint({12, 25});
  dlg.SetEndPoint({30, 25});
  // The ROI starts at (10, 20), so the whole-image point (12, 25) is held as (2, 5).
  EXPECT_EQ(dlg.StartPoint().x, 2);
  EXPECT_EQ(dlg.StartPoint().y, 5);
  YBW8Vector expected{0, 1};
  // The expected samples are read from the whole image with the unshifted points. They match only
  // if the dialog subtracts the ROI's origin exactly once.
  ImgImageToLineSegment(doc.GetImageBW8(), &expected, 12, 25, 30, 25);
  ASSERT_EQ(v.bw8.GetNumElements(), expected.GetNumElements());
  EXPECT_EQ(std::memcmp(v.bw8.GetDataPtr(), expected.GetDataPtr(), expected.GetNumElements()), 0);
}

// ---- contour -------------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, ContourDefaultsAndModes) {
  using D = YAccContourDlg;
  D dlg(*app);
  dlg.Open();
  EXPECT_EQ(dlg.ContourMode(), 2);
  EXPECT_EQ(dlg.Ctrl(D::kIdClockwise).Check(), 1);
  EXPECT_EQ(dlg.Ctrl(D::kIdConnexity4).Check(), 1);
  EXPECT_EQ(dlg.Ctrl(D::kIdAbove).Check(), 1);
  EXPECT_EQ(dlg.Ctrl(D::kIdFreeman).Check(), 0);
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "0");
  EXPECT_EQ(dlg.Ctrl(D::kIdThreshold).Text(), "0");
  // The threshold is not typed: it is taken from the grey value under the start point, so the
  // field only displays it.
  EXPECT_TRUE(dlg.Ctrl(D::kIdThreshold).IsReadOnly());
  ASSERT_TRUE(dlg.Ctrl(D::kIdAnticlockwise).UserClick());
  ASSERT_TRUE(dlg.Ctrl(D::kIdMode).UserSelect(2));
  // The mode is read after two changes, the anticlockwise button and list item 2, and goes from
  // the default 2 to 5.
  EXPECT_EQ(dlg.ContourMode(), 5);
}

TEST_F(MeasureDialogsTest, ContourClickOnARoiThenExecute) {
  YAccImgDoc& doc = NewDoc("YBW8Image1", 64, 48, 1);
  YImageBW8* img = doc.GetImageBW8();
  // A bright block over x 15 to 39 and y 22 to 39. The ROI added below covers x 10 to 49 and y 20
  // to 43, so the block lies wholly inside it and its outline never meets the ROI's border.
  for (int y = 22; y < 40; ++y)
    for (int x = 15; x < 40; ++x) img->SetPixel(200, x, y);
  YGenericROI* roi = nullptr;
  ASSERT_EQ(doc.AddRoi("YBW8Image1", img, 10, 20, 40, 24, "Roi1", &roi), 0);
  YAccVectorDoc& v = Vector("Path1", kVectorBW8Path);
  Vector("Hist", kVectorHistogram);
  using D = YAccContourDlg;
  D dlg(*app);
  dlg.Open();
  EXPECT_EQ(dlg.VectorListTexts(), (Lines{"Path1"}));
  dlg.ChooseSource(&doc, roi);
  // Choosing a source switches its document into contour mode, and closing the dialog at the end
  // switches it back to 0.
  EXPECT_EQ(doc.GetContourMode(), 1);
  dlg.ChooseVector(&v);
  // Marks again so that lines caused by creating the ROI and the vectors are not counted as the
  // dialog's.
  Mark();
  // The image view's click: whole-image pixel (15, 25).
  dlg.SetStartPoint({15, 25});
  dlg.ExtractContour();
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "5");
  EXPECT_EQ(dlg.Ctrl(D::kIdStartY).Text(), "5");
  // The pixel at (15, 25) is on the left edge of the block, so its value 200 becomes the
  // threshold. In the ROI it is (5, 5).
  EXPECT_EQ(dlg.Ctrl(D::kIdThreshold).Text(), "200");
  // A trace started by a click fills the vector and the display but records nothing; the line
  // appears only after Execute.
  EXPECT_TRUE(Cpp().empty());
  EXPECT_TRUE(Vb().empty());
  YBW8PathVector expected;
  ImgContour(dynamic_cast<YROIBW8*>(roi), IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER, 5, 5, IMG_CONTOUR_ABOVE_THRESHOLD,
             200, IMG_CONTOUR_CONNEXITY_4, &expected, 0);
  YOk();
  // Without this check two empty paths would compare as equal and the test would prove nothing.
  ASSERT_GT(expected.GetNumElements(), 0u);
  ASSERT_EQ(v.bw8Path.GetNumElements(), expected.GetNumElements());
  EXPECT_EQ(std::memcmp(v.bw8Path.GetDataPtr(), expected.GetDataPtr(), expected.GetNumElements() * sizeof(YBW8Path)),
            0);
  EXPECT_EQ(doc.GetContourDisplay(), 1);
  EXPECT_EQ(dlg.DestinationPath(), &v.bw8Path);
  // The path was traced in the ROI's coordinates. The origin, here x = 10, is what relates it to
  // the whole image.
  EXPECT_EQ(dlg.SourceOrigin().x, 10);
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  // The recorded call names the ROI, not the image it belongs to, and therefore carries the ROI
  // coordinates 5, 5.
  EXPECT_EQ(Cpp(), (Lines{"ImgContour(&Roi1, IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER, 5, 5, "
                          "IMG_CONTOUR_ABOVE_THRESHOLD, 200, IMG_CONTOUR_CONNEXITY_4,&Path1, FALSE);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.ContourBW8 Roi1.Object, yImgClockwiseContinueIfBorder, 5, 5, "
                         "yImgAboveThreshold, 200, yImgConnexity4, Path1.Object"}));
  // A click beyond the ROI restores the last accepted pair; one left of it
  // is refused by the pixel read.
  dlg.SetStartPoint({60, 25});
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "5");
  dlg.SetStartPoint({3, 25});
  EXPECT_EQ(asked.back().caption, "GetAPieceOfCake ERROR when performing StartXYSelected function !!");
  EXPECT_EQ(dlg.StartX(), 5);
  // Typing beyond the width restores the pair; an empty X is refused.
  ASSERT_TRUE(dlg.Ctrl(D::kIdStartX).UserSetText("99"));
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "5");
  // An emptied field is not refilled like one that is out of range. It stays empty until Execute
  // refuses it.
  ASSERT_TRUE(dlg.Ctrl(D::kIdStartX).UserSetText(""));
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(LastText(), "You must Enter a Start X and a Start Y !!!");
  dlg.CloseDialog();
  EXPECT_EQ(doc.GetContourMode(), 0);
}

// Next takes the new source's start point (0, 0) as if typed, so its grey
// value becomes the threshold; Previous (like the list, Open and New) shows
// (0, 0) but keeps the start point and threshold.
TEST_F(MeasureDialogsTest, ContourNextTakesTheStartPointOfTheNewSource) {
  YAccImgDoc& first = NewDoc("YBW8Image1", 32, 24, 1);
  YAccImgDoc& second = NewDoc("YBW8Image2", 32, 24, 1);
  // The grey values 77, 150 and 90 all differ, so the threshold shown tells which image was read
  // and at which point.
  first.GetImageBW8()->SetPixel(77, 0, 0);
  second.GetImageBW8()->SetPixel(150, 0, 0);
  second.GetImageBW8()->SetPixel(90, 6, 4);
  using D = YAccContourDlg;
  D dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&first);
  // Moves the start away from (0, 0), so that the zeros after Next are a real change.
  dlg.SetStartPoint({5, 5});
  EXPECT_EQ(dlg.StartX(), 5);
  ASSERT_TRUE(dlg.Ctrl(opctl::kSourceNext).UserClick());
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "0");
  EXPECT_EQ(dlg.Ctrl(D::kIdStartY).Text(), "0");
  EXPECT_EQ(dlg.Ctrl(D::kIdThreshold).Text(), "150");
  EXPECT_EQ(dlg.StartX(), 0);
  EXPECT_EQ(dlg.StartY(), 0);
  EXPECT_EQ(dlg.StartValue(), 150);
  dlg.SetStartPoint({6, 4});
  ASSERT_TRUE(dlg.Ctrl(opctl::kSourcePrev).UserClick());
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "0");
  EXPECT_EQ(dlg.Ctrl(D::kIdStartY).Text(), "0");
  // The fields show (0, 0), but the threshold is still 90, read at (6, 4) in the second image, and
  // the stored start is still that point.
  EXPECT_EQ(dlg.Ctrl(D::kIdThreshold).Text(), "90");
  EXPECT_EQ(dlg.StartX(), 6);
  EXPECT_EQ(dlg.StartValue(), 90);
  // The pair (0, 0) that Next accepted is the one a bad typed value restores.
  ASSERT_TRUE(dlg.Ctrl(opctl::kSourceNext).UserClick());
  ASSERT_TRUE(dlg.Ctrl(D::kIdStartX).UserSetText("99"));
  EXPECT_EQ(dlg.Ctrl(D::kIdStartX).Text(), "0");
  // None of the steps may open a message box, not even the typed 99, which is beyond the width of
  // 32 and is put right silently.
  EXPECT_TRUE(asked.empty());
}

// Execute and a click trace show the wait cursor while they trace and the
// arrow afterwards, also before an error box and after a refused Execute.
TEST_F(MeasureDialogsTest, ContourTracesUnderTheWaitCursor) {
  YAccImgDoc& doc = NewDoc("YBW8Image1", 40, 30, 1);
  YImageBW8* img = doc.GetImageBW8();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) img->SetPixel(200, x, y);  // touches the image's corner
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) img->SetPixel(200, x, y);  // inside it
  using D = YAccContourDlg;
  D dlg(*app);
  dlg.Open();
  dlg.ChooseSource(&doc);
  std::vector<int> cursorAtBox;
  // Notes the cursor at the moment a box opens, which cannot be seen afterwards. It also adds to
  // asked, because LastText() and the caption check read from there, and answers OK.
  app->MutablePrompts().messageBox = [&](const std::string& caption, const std::string& text, unsigned style) {
    cursorAtBox.push_back(ui::CurrentCursor());
    asked.push_back({caption, text, style});
    return static_cast<int>(platform::kIdOk);
  };
  // SetCursor returns the cursor it replaces. It is kept so that the last line of the test can put
  // the shared cursor back.
  const int before = ui::SetCursor(ui::kCursorCross);
  // Refused for want of a destination: the box, then the arrow.
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(LastText(), "You must select a destination vector !!!");
  EXPECT_EQ(ui::CurrentCursor(), ui::kCursorArrow);
  YAccVectorDoc& v = Vector("Path1", kVectorBW8Path);
  dlg.ChooseVector(&v);
  // Each trace: the wait cursor, then the arrow (two changes from a cross).
  auto traced = [&](const std::function<void()>& run) {
    ui::SetCursor(ui::kCursorCross);
    // The final cursor alone would not show that the wait cursor ever appeared. The change counter
    // does: cross to wait to arrow raises it by 2.
    const std::uint64_t version = ui::CursorVersion();
    run();
    EXPECT_EQ(ui::CursorVersion(), version + 2);
    EXPECT_EQ(ui::CurrentCursor(), ui::kCursorArrow);
  };
  // The block covers x 10 to 19, so 19 is its last bright column, well away from the image's
  // border.
  dlg.SetStartPoint({19, 15});  // on the inner square's right edge
  traced([&] { dlg.ExtractContour(); });
  traced([&] { ASSERT_TRUE(dlg.Ctrl(1432).UserClick()); });
  // Both runs traced the contour, but only the one through Execute is recorded.
  EXPECT_EQ(Count(Cpp(), "ImgContour("), 1);
  EXPECT_EQ(cursorAtBox.size(), 1u);  // no box but the refusal
  // A trace that meets the image's border ends with a warning: Execute
  // shows it under the arrow, a click trace accepts it.
  dlg.SetStartPoint({5, 2});
  cursorAtBox.clear();
  traced([&] { ASSERT_TRUE(dlg.Ctrl(1432).UserClick()); });
  ASSERT_EQ(cursorAtBox.size(), 1u);
  EXPECT_EQ(asked.back().caption, "Error while performing ImgContour");
  // The arrow must be back before the box opens, or the user would have to answer it under the
  // wait cursor.
  EXPECT_EQ(cursorAtBox[0], ui::kCursorArrow);
  traced([&] { dlg.ExtractContour(); });
  EXPECT_EQ(cursorAtBox.size(), 1u);
  ui::SetCursor(before);
}

// ---- scale and rotate ------------------------------------------------------------------------

class ScaleRotateTest : public MeasureDialogsTest {
 protected:
  using D = YAccScaleRotateDlg;
  // Radians are set before the dialog is opened, since its angle label and the angles in these
  // tests depend on the unit. The source is twice the destination in both directions, so their
  // centres differ.
  void SetUp() override {
    MeasureDialogsTest::SetUp();
    YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
    src = &Gray("YBW8Image1", 640, 480);
    dst = &Gray("YBW8Image2", 320, 240);
    dlg = std::make_unique<D>(*app);
    dlg->Open();
    dlg->ChooseSource(src);
    dlg->ChooseDestination(dst);
  }
  // The dialog goes first because it refers to app and to documents that the base TearDown may
  // release. The angle unit is global, so radians must not carry over into later tests.
  void TearDown() override {
    dlg.reset();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    MeasureDialogsTest::TearDown();
  }
  // Reads one entry of the transform by its index; the members of D serve as indices in the tests
  // below.
  float V(int i) const { return dlg->Transform()[static_cast<std::size_t>(i)]; }
  YAccImgDoc *src = nullptr, *dst = nullptr;
  std::unique_ptr<D> dlg;
};

TEST_F(ScaleRotateTest, ResetValuesAndTheirTexts) {
  // The order is source pivot, destination pivot, the two scales and the angle. Each pivot starts
  // at its image's centre: 640 / 2 and 480 / 2, then 320 / 2 and 240 / 2.
  EXPECT_EQ(dlg->Transform(), (D::Values{320, 240, 160, 120, 1, 1, 0}));
  EXPECT_EQ(dlg->Ctrl(D::kIdSrcX).Text(), "320.0");
  EXPECT_EQ(dlg->Ctrl(D::kIdDstY).Text(), "120.0");
  EXPECT_EQ(dlg->Ctrl(D::kIdScaleX).Text(), "1.000");
  EXPECT_EQ(dlg->Ctrl(D::kIdAngle).Text(), "0.000");
  EXPECT_EQ(dlg->Ctrl(D::kIdAngleLabel).Text(), "Angle (Rad)");
  EXPECT_EQ(dlg->DragMode(), 2);
  // In the initial drag mode the pivot fields cannot be edited, while the angle can be typed.
  EXPECT_TRUE(dlg->Ctrl(D::kIdSrcX).IsReadOnly());
  EXPECT_FALSE(dlg->Ctrl(D::kIdAngle).IsReadOnly());
  EXPECT_EQ(dst->GetScaleRotatePreview(), 1);
  // The preview has the size of the destination, 320 wide, not that of the source.
  EXPECT_EQ(dlg->PreviewBW8()->GetWidth(), 320);
}

TEST_F(ScaleRotateTest, DragsScaleAndTurn) {
  // Mode 2: twice as far from the destination pivot gives scale 2.
  dlg->SaveDragOrigin();
  dlg->DragTo(160 + 50, 120, 160 + 100, 120);
  EXPECT_FLOAT_EQ(V(D::kScaleX), 2.0f);
  EXPECT_FLOAT_EQ(V(D::kScaleY), 2.0f);
  EXPECT_NEAR(V(D::kAngle), 0.0f, 1e-6f);
  // A quarter turn clockwise on the screen (y downwards): -pi/2.
  dlg->DragTo(160 + 50, 120, 160, 120 + 50);
  EXPECT_NEAR(V(D::kAngle), -static_cast<float>(M_PI) / 2, 1e-5f);
  EXPECT_NEAR(V(D::kScaleX), 1.0f, 1e-5f);
  // Mode 3 keeps the scales of the press.
  ASSERT_TRUE(dlg->Ctrl(D::kIdRotate).UserClick());
  // The pointer ends twice as far out, which gave scale 2 before. Here only the direction counts,
  // so the scale stays 1.
  dlg->DragTo(160 + 50, 120, 160 + 100, 120);
  EXPECT_FLOAT_EQ(V(D::kScaleX), 1.0f);
  // Mode 4 keeps the angle.
  ASSERT_TRUE(dlg->Ctrl(D::kIdScale).UserClick());
  // The distance grows from 50 to 150, hence scale 3. The quarter turn in the same movement is
  // ignored.
  dlg->DragTo(160 + 50, 120, 160, 120 + 150);
  EXPECT_NEAR(V(D::kScaleX), 3.0f, 1e-5f);
  EXPECT_NEAR(V(D::kAngle), 0.0f, 1e-6f);
}

TEST_F(ScaleRotateTest, AGrabOnThePivotChangesNothing) {
  dlg->SaveDragOrigin();
  const D::Values before = dlg->Transform();
  // The drag starts at the destination pivot, so the starting distance is 0 and neither a ratio
  // nor a direction can be formed from it.
  dlg->DragTo(160, 120, 300, 200);
  EXPECT_EQ(dlg->Transform(), before);
  EXPECT_EQ(dlg->Ctrl(D::kIdScaleX).Text(), "1.000");
  // Mode 5 on the horizontal line through the pivot: nothing either.
  ASSERT_TRUE(dlg->Ctrl(D::kIdScaleAnisotropic).UserClick());
  // Horizontally the ratio would be 100 / 40 = 2.5, but vertically it would be 60 / 0. The whole
  // drag is dropped, including the usable horizontal part.
  dlg->DragTo(200, 120, 260, 180);
  EXPECT_EQ(dlg->Transform(), before);
}

TEST_F(ScaleRotateTest, ExecuteEqualsTheLibraryAndRecords) {
  // Only the angle and the horizontal scale are typed. The vertical scale stays 1, as the expected
  // call shows, so the two scale fields are independent.
  ASSERT_TRUE(dlg->Ctrl(D::kIdAngle).UserSetText("0.5"));
  ASSERT_TRUE(dlg->Ctrl(D::kIdScaleX).UserSetText("0.75"));
  // Item 1 of this list stands for the value 4 passed as the last argument of the call.
  ASSERT_TRUE(dlg->Ctrl(D::kIdBits).UserSelect(1));
  // The preview is the transform into the private image.
  auto expected = std::make_unique<YImageBW8>(320, 240);
  ImgScaleRotate(src->GetImageBW8(), 320, 240, 160, 120, 0.75f, 1, 0.5f, expected.get(), 4);
  // Compares pixel by pixel, so the layout of the rows in memory plays no part. The fixed bounds
  // are the destination's size.
  auto same = [&](YImageBW8& a) {
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (a.GetPixel(x, y) != expected->GetPixel(x, y)) return false;
    return true;
  };
  // The preview is already up to date after the edits, before Execute; only Execute then writes to
  // the destination itself.
  EXPECT_TRUE(same(*dlg->PreviewBW8()));
  ASSERT_TRUE(dlg->Ctrl(1432).UserClick());
  EXPECT_TRUE(same(*dst->GetImageBW8()));
  EXPECT_EQ(Cpp(), (Lines{"ImgScaleRotate(&YBW8Image1, 320.0, 240.0, 160.0, 120.0, 0.750, 1.000, 0.500, "
                          "&YBW8Image2, 4);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.ScaleRotate YBW8Image1.Object, 320.0, 240.0, 160.0, 120.0, 0.750, 1.000, 0.500, "
                         "YBW8Image2.Object, 4"}));
  // A colour source drops the grey destination and its preview.
  YAccImgDoc& colour = NewDoc("YC24Image1", 32, 32, 2);
  dlg->ChooseSource(&colour);
  // Source and destination must have the same pixel type, so the destination is dropped, and its
  // document must stop showing a preview that no longer has a dialog behind it.
  EXPECT_FALSE(dlg->Destination().Chosen());
  EXPECT_EQ(dst->GetScaleRotatePreview(), 0);
}

// ---- commands -----------------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, EveryOperationCommandOpensItsDialog) {
  // The dialogs must be registered before the commands are sent, as the commands below are
  // expected to open them.
  RegisterOperationDialogs(*app);
  const std::pair<int, ToolSlot> commands[] = {
      {32846, ToolSlot::ArithmeticLogic}, {32847, ToolSlot::Convolution}, {32850, ToolSlot::Morphology},
      {32943, ToolSlot::Equalize},        {33000, ToolSlot::GainOffset},  {32849, ToolSlot::GrayStatistics},
      {32940, ToolSlot::ColorStatistics}, {32851, ToolSlot::Histogram},   {32852, ToolSlot::Contour},
      {32899, ToolSlot::Profile},         {32921, ToolSlot::Projection},  {32944, ToolSlot::ScaleRotate},
  };
  for (const auto& [id, slot] : commands) {
    // The dialogs opened by earlier commands are left open, so each command also has to work
    // beside them.
    ASSERT_TRUE(app->OnCommand(id)) << id;
    YAccToolWindow* w = app->tools.Get(slot);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_TRUE(w->IsVisible()) << id;
  }
  ASSERT_NE(app->links.viewTools, nullptr);
  // The image views reach these dialogs through viewTools. The links must point to the very
  // objects in the tool slots, or clicks in an image would not reach the dialog on the screen.
  EXPECT_EQ(app->links.viewTools->profile, dynamic_cast<ProfileToolDialog*>(app->tools.Get(ToolSlot::Profile)));
  EXPECT_EQ(app->links.viewTools->contour, dynamic_cast<ContourToolDialog*>(app->tools.Get(ToolSlot::Contour)));
}

TEST_F(MeasureDialogsTest, ThreeDCommandsOpenAndKeepTheView) {
  YAccImgDoc& grey = Gray("YBW8Image1", 32, 24);
  ui::CommandTable table;
  BindImageCommands(table, grey);
  EXPECT_TRUE(table.Execute(kCmd3DRendering));
  ASSERT_NE(grey.ThreeDView(), nullptr);
  EXPECT_EQ(grey.Get3DViewOpen(), 1);
  YAccImgRender3DView* first = grey.ThreeDView();
  EXPECT_TRUE(table.Execute(kCmd3DRendering));
  // The rendering command does not toggle: a second run keeps the same view. The histogram command
  // further down closes its view when run again.
  EXPECT_EQ(grey.ThreeDView(), first);

  YAccImgDoc& colour = NewDoc("YC24Image1", 16, 16, 2);
  YAccImgView* colourView = colour.FirstView();
  ASSERT_NE(colourView, nullptr);
  ui::CommandTable ctable;
  BindImageCommands(ctable, colour);
  EXPECT_TRUE(ctable.Execute(kCmd3DHistogram));
  ASSERT_NE(colour.ThreeDView(), nullptr);
  EXPECT_EQ(colourView->Get3DHistogram(), 1);
  EXPECT_TRUE(ctable.Execute(kCmd3DHistogram));  // the check mark closes it
  EXPECT_EQ(colour.ThreeDView(), nullptr);
  // Opened a third time so that the document is closed while its view exists; the second run had
  // removed it.
  EXPECT_TRUE(ctable.Execute(kCmd3DHistogram));
  // Closing the document with its 3D view open destroys the view first.
  app->CloseDocument(colour, false);
  app->CloseDocument(grey, false);
}

}  // namespace
}  // namespace lumarix::frontend
