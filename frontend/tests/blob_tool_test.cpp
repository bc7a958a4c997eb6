// The blob tool (frame, sheet and its five pages) and the Make Min Max
// dialog, driven through the menu commands and by control id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "YError.h"
#include "YImage.h"
#include "YObject.h"
#include "dialogs/ColourThreshold.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "shell/CommandIds.h"
#include "support/ShellFixture.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend {
namespace {

using namespace blobctl;
using testing::ShellTest;

// A shape of the test image, with the pixels it covers counted as drawn.
struct Shape {
  // Picks how the fields below are read and which containment test Shapes() uses.
  bool disc;
  int cx, cy, size;  // disc: radius; square: side (cx, cy: top-left)
  // Filled by Shapes() as it paints, not worked out from a formula: a disc of radius 12 covers 441
  // pixels on the grid, while pi times 144 gives about 452.
  int area = 0;
};

// Fixture for the blob tests. Shapes() paints the source image, NewTool() opens a tool through the
// menu command with its name dialog already answered, and BuiltTool() joins the two and builds the
// objects. The shapes member keeps the painted areas, so tests compare results with what was
// drawn.
class BlobToolTest : public ShellTest {
 protected:
  // The base set-up comes first because registering the tools needs the app. Modal scripts and the
  // modal log are kept outside the fixture, so they are emptied here to stop one test's answers or
  // entries from reaching the next.
  void SetUp() override {
    ShellTest::SetUp();
    RegisterBlobTools(*app);
    ui::ClearModalScripts();
    ui::ClearModalLog();
  }

  YAccImgDoc& NewGrey(const std::string& name, int w, int h, int imageType = 1) {
    app->names.used.push_back(name);
    return NewImage(name, w, h, imageType);
  }
  // A 16 x 8 colour document "Col".
  YAccImgDoc& NewColour() { return NewGrey("Col", 16, 8, 2); }

  // Three discs and two squares, white (255) on black, far apart: two of
  // them (a disc and a square) are above 300 pixels, three are below.
  YAccImgDoc& Shapes() {
    YAccImgDoc& doc = NewGrey("Shapes", 200, 100);
    YROIBW8* img = doc.GetImageBW8();
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) *img->GetImagePtr(x, y) = 0;
    }
    // Assigning a fresh list also puts the areas back to zero, so a second call does not add to
    // old counts. The areas come out as 441, 81, 149, 625 and 100 pixels.
    shapes = {{true, 25, 25, 12}, {true, 70, 25, 5}, {true, 110, 25, 7}, {false, 20, 60, 25}, {false, 100, 65, 10}};
    for (Shape& s : shapes) {
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
          // The disc test includes its radius, so radius 5 spans 11 pixels from 65 to 75. The
          // square is half open, so side 25 from x = 20 covers 20 to 44, exactly 25 pixels.
          const bool in = s.disc ? (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy) <= s.size * s.size
                                 : x >= s.cx && x < s.cx + s.size && y >= s.cy && y < s.cy + s.size;
          if (in) {
            *img->GetImagePtr(x, y) = 255;
            ++s.area;
          }
        }
      }
    }
    return doc;
  }

  // Opens a tool by the menu command and returns it, or null when every slot was taken beforehand.
  // An empty name keeps the one the dialog proposes.
  YAccObjectFrame* NewTool(const std::string& name = {}) {
    // The answer must be queued before the command, since the dialog runs inside it. The name is
    // captured by value so the script does not depend on this call's parameter.
    ui::QueueModalScript(kNewClassTemplate, [name](ui::Form& f) {
      if (!name.empty()) f.Ctrl(kNewClassName).UserSetText(name);
      f.UserPressEnter();
    });
    // Read before the command, because afterwards the new tool occupies the slot. This relies on
    // the command filling the lowest free slot.
    const int before = FirstFreeSlot();
    app->OnCommand(kCmdNewObjectTool);
    // With no free slot the command still runs, so a test can look at how it refuses, but there is
    // no tool to return.
    return before < 0 ? nullptr : BlobTool(*app, before);
  }
  int FirstFreeSlot() const {
    for (int i = 0; i < kMaxBlobTools; ++i) {
      if (!app->tools.blob[static_cast<std::size_t>(i)]) return i;
    }
    // Minus one stands for a full table; NewTool() turns it into a null result.
    return -1;
  }

  // A tool named Blobs whose objects were built on the shapes.
  YAccObjectFrame& BuiltTool() {
    YAccImgDoc& doc = Shapes();
    YAccObjectFrame* tool = NewTool("Blobs");
    // An EXPECT rather than an ASSERT, because the fatal googletest macros can be used only in
    // functions returning void.
    EXPECT_NE(tool, nullptr);
    YAccObjBuildPage& build = *tool->BuildPage();
    build.ChooseSource(&doc);
    EXPECT_TRUE(build.Ctrl(opctl::kExecute).UserClick());
    return *tool;
  }

  std::vector<Shape> shapes;
};

// ---------------------------------------------------------------- frame, building

TEST_F(BlobToolTest, BuildingCountsTheShapesAndRecordsOnlyTheDeclarationsAndTheBuild) {
  YAccObjectFrame& tool = BuiltTool();
  EXPECT_EQ(tool.Name(), "Blobs");
  EXPECT_EQ(tool.BuildPage()->Ctrl(kObjectsFound).Text(), "5");
  EXPECT_EQ(tool.Coded()->GetNumObjects(), 5);
  EXPECT_EQ(Occurrences(CppDecl(), "#include \"YObject.h\""), 1);
  EXPECT_NE(CppDecl().find("YCodedImage Blobs;  // YCodedImage class instance"), std::string::npos);
  EXPECT_NE(VbDecl().find("'Blobs (YCodedImage) YCodedImage object instance"), std::string::npos);
  // The whole text is compared, not searched, so an extra line such as an unchanged threshold
  // would make the test fail. The Visual Basic script differs by setting the size of the source
  // image before the build.
  EXPECT_EQ(CppOps(), "Blobs.BuildObjects(&Shapes);\n");
  EXPECT_EQ(VbOps(), "Shapes.SetSize 200, 100\nBlobs.BuildObjects Shapes.Object\n");
  // The coded image went to the tool's document, which lists the objects.
  ASSERT_NE(tool.CodedDoc(), nullptr);
  EXPECT_EQ(tool.CodedDoc()->CodedImage(), tool.Coded());
  EXPECT_EQ(tool.CodedDoc()->Name(), "Blobs");
  EXPECT_EQ(tool.BuildPage()->SourceDocument()->GetObjectsDisplay(), 1);
  EXPECT_TRUE(asked.empty());
}

TEST_F(BlobToolTest, ClassLabelsFollowTheOrderOfTicking) {
  YAccObjectFrame* tool = NewTool("C");
  YAccObjBuildPage& page = *tool->BuildPage();
  page.Ctrl(blobctl::kDouble).UserClick();
  page.ChooseSource(&NewGrey("G", 8, 8));
  // The white class starts out ticked with label 1, so the neutral class, ticked second, receives
  // 2.
  ASSERT_TRUE(page.Ctrl(kNeutralClass).UserClick());
  EXPECT_EQ(page.Ctrl(kWhiteLabel).Text(), "1");
  EXPECT_EQ(page.Ctrl(kNeutralLabel).Text(), "2");
  ASSERT_TRUE(page.Ctrl(kWhiteClass).UserClick());  // unticked: neutral moves up
  EXPECT_EQ(page.Ctrl(kWhiteLabel).Text(), "0");
  EXPECT_EQ(page.Ctrl(kNeutralLabel).Text(), "1");
  // Ticking white again puts it at the end of the order: neutral keeps 1 and white gets 2, the
  // reverse of the start.
  ASSERT_TRUE(page.Ctrl(kWhiteClass).UserClick());
  EXPECT_EQ(page.Ctrl(kWhiteLabel).Text(), "2");
}

TEST_F(BlobToolTest, ColourSourceSetsOnlyTheChangedColourRange) {
  YAccImgDoc& doc = NewColour();
  for (int y = 0; y < 8; ++y) {
    // The left half lies inside the range set below (red 200 within 100 to 255, green and blue 10
    // within 0 to 50). The black half falls out on red, 0 being under 100.
    for (int x = 0; x < 16; ++x) *doc.GetImageC24()->GetImagePtr(x, y) = x < 8 ? YC24(200, 10, 10) : YC24(0, 0, 0);
  }
  YAccObjectFrame* tool = NewTool("K");
  YAccObjBuildPage& page = *tool->BuildPage();
  page.ChooseSource(&doc);
  EXPECT_EQ(page.Ctrl(blobctl::kHighButton).Text(), "Min/Max Threshold");
  EXPECT_EQ(page.Ctrl(kWhiteClass).Text(), "Accept Class");
  // The range is written straight into the page's fields, so this test covers the build and its
  // recording without the colour picker.
  page.lowColour = YC24(100, 0, 0);
  page.highColour = YC24(255, 50, 50);
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps(),
            "K.SetLowColorThreshold(YC24(100, 0, 0));\nK.SetHighColorThreshold(YC24(255, 50, 50));\n"
            "K.BuildObjects(&Col);\n");
  EXPECT_EQ(tool->Coded()->GetLowColorThreshold(), YC24(100, 0, 0));
  // Unchanged colours record nothing the second time.
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0), "K.BuildObjects(&Col);\n");
}

TEST_F(BlobToolTest, ExecuteWithoutSourceAsksForOne) {
  YAccObjectFrame* tool = NewTool("E");
  // The click returns true although the build is refused, so its result says nothing about
  // success. The message and the empty script do.
  ASSERT_TRUE(tool->BuildPage()->Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a source 1 image !!!");
  EXPECT_EQ(asked[0].caption, "Error while initializing operation !");
  EXPECT_EQ(CppOps(), "");
}

TEST_F(BlobToolTest, TheFiftyFirstToolIsRefusedAfterItsNameWasAsked) {
  // Fills every slot with default names. The ASSERT stops at the first failure and prints its
  // index, since the rest of the test needs a full table.
  for (int i = 0; i < kMaxBlobTools; ++i) ASSERT_NE(NewTool(), nullptr) << i;
  // Drops the name dialogs logged while filling the table, so the single entry expected below
  // belongs to the refused tool.
  ui::ClearModalLog();
  // The null comes from the helper, which found no free slot before the command. The refusal
  // itself is shown by the logged dialog and the message.
  EXPECT_EQ(NewTool(), nullptr);
  ASSERT_EQ(ui::ModalLog().size(), 1u);  // the name was asked first
  EXPECT_EQ(ui::ModalLog()[0].templateId, kNewClassTemplate);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Maximum number of Coded Images reatched !!!");
  EXPECT_EQ(asked[0].caption, "Error !");
  // Closing one frees its slot for the next tool.
  BlobTool(*app, 7)->Close();
  EXPECT_EQ(app->tools.blob[7], nullptr);
  EXPECT_NE(NewTool("Again"), nullptr);
  ASSERT_NE(BlobTool(*app, 7), nullptr);
  EXPECT_EQ(BlobTool(*app, 7)->Name(), "Again");
}

TEST_F(BlobToolTest, ClosingFromThePageEndsTheToolAndItsDocument) {
  YAccObjectFrame& tool = BuiltTool();
  // Fetched before the close, because the page that knows the source goes away with the tool.
  // After the click the test reads the app and this document, and no longer touches the tool
  // reference.
  YAccImgDoc* source = tool.BuildPage()->SourceDocument();
  const std::size_t docs = app->openDocs.codedImages.size();
  ASSERT_TRUE(tool.BuildPage()->Ctrl(opctl::kClose).UserClick());
  EXPECT_EQ(app->tools.blob[0], nullptr);
  EXPECT_EQ(app->openDocs.codedImages.size(), docs - 1);
  // The source outlives the tool, so it must drop its link to the coded image and stop drawing
  // objects that no longer exist.
  EXPECT_EQ(source->GetCodedImage(), nullptr);
  EXPECT_EQ(source->GetObjectsDisplay(), 0);
}

// The coded-image document's links answer from the real tool.
TEST_F(BlobToolTest, DocumentLinksReachTheToolsSourceAndStatistics) {
  YAccObjectFrame& tool = BuiltTool();
  ASSERT_NE(app->links.codedImages, nullptr);
  EXPECT_EQ(app->links.codedImages->ToolSourceDocument(tool.Slot()), tool.BuildPage()->SourceDocument());
  // Building alone yields no statistics; they exist once an analysis with a statistic ticked has
  // been executed.
  EXPECT_FALSE(app->links.codedImages->ToolStatistics(tool.Slot()).exist);
  YAccObjAnalyseSortPage& page = tool.Analyse();
  page.Ctrl(kDeviation).UserClick();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  const BlobToolStatistics stats = app->links.codedImages->ToolStatistics(tool.Slot());
  EXPECT_TRUE(stats.exist);
  EXPECT_TRUE(stats.deviation);
  // Index 3 is the area in the statistics table, although the area is row 0 of the feature list.
  // The two numberings must not be mixed.
  EXPECT_TRUE(stats.features[3].averageValid);
  EXPECT_TRUE(stats.features[3].deviationValid);
}

// ---------------------------------------------------------------- analysis

TEST_F(BlobToolTest, TwelveFeaturesMakeTwoCallsAndTheAreaStatisticsAreRight) {
  YAccObjectFrame& tool = BuiltTool();
  YAccObjAnalyseSortPage& page = tool.Analyse();
  std::vector<int> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(i);
  // Rows 0 to 11 run from the area to the Feret width, in the order the recorded calls below show.
  page.SelectFeatures(rows);
  ASSERT_TRUE(page.Ctrl(kDeviation).UserClick());
  // Ticking the deviation ticks the average along with it.
  EXPECT_EQ(page.Ctrl(kAverage).Check(), 1);
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  const std::string cpp = CppOps().substr(cpp0), vb = VbOps().substr(vb0);
  // The C++ script puts up to ten features in one call, so twelve become a call of ten and a call
  // of two. The Visual Basic script takes one feature per call and needs twelve.
  EXPECT_EQ(Occurrences(cpp, ".AnalyseObjects("), 2);
  EXPECT_EQ(Occurrences(vb, ".AnalyseObjects "), 12);
  EXPECT_NE(cpp.find("Blobs.AnalyseObjects(OBJ_AREA, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y, OBJ_CENTROID_X, "
                     "OBJ_CENTROID_Y, OBJ_LIMIT_CENTER_X, OBJ_LIMIT_CENTER_Y, OBJ_LIMIT_WIDTH, OBJ_LIMIT_HEIGHT, "
                     "OBJ_FERET_CENTER_X);\n"),
            std::string::npos);
  EXPECT_NE(cpp.find("Blobs.AnalyseObjects(OBJ_FERET_CENTER_Y, OBJ_FERET_WIDTH);\n"), std::string::npos);
  EXPECT_NE(vb.find("Blobs.FeatureVariance yObjArea, sngAverage, sngVariance\n"), std::string::npos);
  EXPECT_NE(cpp.find("Blobs.FeatureVariance(OBJ_AREA, f32Average, f32Variance);\n"), std::string::npos);
  // Mean and standard deviation of the areas as drawn.
  double sum = 0, sq = 0;
  for (const Shape& s : shapes) sum += s.area;
  const double mean = sum / static_cast<double>(shapes.size());
  for (const Shape& s : shapes) sq += (s.area - mean) * (s.area - mean);
  // Divides by the number of shapes, not by one less. With areas 441, 81, 149, 625 and 100 the
  // mean is 279.2 and the deviation about 216.4; dividing by four would give about 241.9, far
  // outside the tolerance of one thousandth.
  const double deviation = std::sqrt(sq / static_cast<double>(shapes.size()));
  const YAccObjStatistics& area = page.Statistics()[3];
  EXPECT_EQ(area.averageComputed, 1);
  EXPECT_EQ(area.deviationComputed, 1);
  EXPECT_NEAR(area.average, mean, 1e-3 * mean);
  EXPECT_NEAR(area.deviation, deviation, 1e-3 * deviation);
  // The limit rectangle's four features are there, the 22 degree one's not.
  EXPECT_TRUE(tool.GraphicAvailable(YAccObjDrawingOptionsPage::kLimit));
  // A graphic becomes available when the features it is drawn from are computed; for the centre of
  // gravity these are rows 1 and 2.
  EXPECT_TRUE(tool.GraphicAvailable(YAccObjDrawingOptionsPage::kGravity));
  EXPECT_FALSE(tool.GraphicAvailable(YAccObjDrawingOptionsPage::kLimit22));
  EXPECT_TRUE(asked.empty());
}

TEST_F(BlobToolTest, DrawingOptionsFollowTheAnalysisAndThePage) {
  YAccObjectFrame& tool = BuiltTool();
  YAccImgDoc& src = *tool.BuildPage()->SourceDocument();
  YAccObjAnalyseSortPage& page = tool.Analyse();
  page.SelectFeatures({5, 6, 7, 8});  // the limit rectangle
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // The page was never shown: objects drawn, no graphic.
  EXPECT_EQ(src.GetBlobOption(YAccImgDoc::kDrawObjects), 1);
  EXPECT_EQ(src.GetBlobOption(YAccImgDoc::kDrawLimitRect), 0);
  // Fetching the page after the analysis shows the state it takes from the computed features: the
  // limit rectangle can be ticked but is not yet, and the Feret box stays disabled because its
  // features were not selected.
  YAccObjDrawingOptionsPage& drawing = tool.Drawing();
  EXPECT_TRUE(drawing.Ctrl(kDrawLimit).IsEnabled());
  EXPECT_EQ(drawing.Ctrl(kDrawLimit).Check(), 0);
  EXPECT_FALSE(drawing.Ctrl(kDrawFeret).IsEnabled());
  ASSERT_TRUE(drawing.Ctrl(kDrawLimit).UserClick());
  EXPECT_EQ(src.GetBlobOption(YAccImgDoc::kDrawLimitRect), 1);
  // The objects are drawn by default, so this click unticks the box and the source's option must
  // drop to 0 at once, without an Execute.
  ASSERT_TRUE(drawing.Ctrl(kDrawObjects).UserClick());
  EXPECT_EQ(src.GetBlobOption(YAccImgDoc::kDrawObjects), 0);
}

TEST_F(BlobToolTest, SortingByAnUncomputedFeatureFailsAndRecordsNothing) {
  YAccObjectFrame& tool = BuiltTool();
  YAccObjAnalyseSortPage& page = tool.Analyse();
  // The radio choice decides what Execute does on this page: here it sorts, and after a click on
  // the calculation choice it analyses.
  ASSERT_TRUE(page.Ctrl(kSorting).UserClick());
  ASSERT_TRUE(page.Ctrl(kSortFeature).UserSelect(11));  // Feret Width
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error while performing ObjSortObjectsUsingFeature operation !");
  EXPECT_EQ(CppOps().size(), cpp0);
  // Once computed, the sort is recorded with the feature's names.
  page.SelectFeatures({11});
  ASSERT_TRUE(page.Ctrl(kCalculation).UserClick());
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // The sort feature is not chosen again, as the list keeps Feret Width while the page switches
  // between calculation and sorting.
  ASSERT_TRUE(page.Ctrl(kSorting).UserClick());
  ASSERT_TRUE(page.Ctrl(kDescending).UserClick());
  const std::size_t vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(VbOps().substr(vb0), "Blobs.SortObjectsUsingFeature yObjFeretWidth, yObjSortDescending\n");
}

// ---------------------------------------------------------------- selection

TEST_F(BlobToolTest, AreaRangeSelectsExactlyTheSmallShapes) {
  YAccObjectFrame& tool = BuiltTool();
  // The area must be computed before the selection page can use it as a criterion.
  ASSERT_TRUE(tool.Analyse().Ctrl(opctl::kExecute).UserClick());  // the area
  tool.ShowPage(3);
  YAccObjSelectFeatPage& page = *tool.SelectPage();
  // Starts from an empty selection, because a build leaves the objects selected. The count of 3
  // further down then comes from the inserted range alone.
  ASSERT_TRUE(page.Ctrl(kFeatureType).UserSelect(4));  // Remove All
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(page.Ctrl(kNbSelected).Text(), "0");
  ASSERT_TRUE(page.Ctrl(kFeatureType).UserSelect(3));  // Insert Range
  // The minimum is left at its default, which is why the recorded range begins at 0.
  ASSERT_TRUE(page.Ctrl(kMaximum).UserSetText("300"));
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // The area is a whole-number feature: the limits are cast to INT32 in C++ and the Visual Basic
  // script uses the Long variant of the call.
  EXPECT_EQ(CppOps().substr(cpp0),
            "Blobs.SelectObjectsUsingFeature(OBJ_AREA,(INT32)0,(INT32)300, OBJ_INSERT_RANGE);\n");
  EXPECT_EQ(VbOps().substr(vb0), "Blobs.SelectObjectsUsingLongFeature yObjArea, 0, 300, yObjInsertRange\n");
  // Areas 81, 149 and 100 pass and 441 and 625 do not. The count is asserted so that a change to
  // the shapes cannot quietly alter what the test proves.
  const auto small = std::count_if(shapes.begin(), shapes.end(), [](const Shape& s) { return s.area <= 300; });
  ASSERT_EQ(small, 3);
  EXPECT_EQ(page.Ctrl(kNbSelected).Text(), "3");
  // Each selected object is one of the small shapes (areas as drawn).
  YCodedImage& c = *tool.Coded();
  std::vector<int> selected, expected;
  for (const Shape& s : shapes) {
    if (s.area <= 300) expected.push_back(s.area);
  }
  // Analysed again directly on the coded image, so that the extremes cover the current selection:
  // 81 and 149. Over all five objects the maximum would be 625.
  c.AnalyseObjects(OBJ_AREA);
  float lo = 0, hi = 0;
  c.FeatureMinimum(OBJ_AREA, lo);
  c.FeatureMaximum(OBJ_AREA, hi);
  EXPECT_EQ(static_cast<int>(lo), *std::min_element(expected.begin(), expected.end()));
  EXPECT_EQ(static_cast<int>(hi), *std::max_element(expected.begin(), expected.end()));
}

TEST_F(BlobToolTest, FloatLimitsAreRecordedWithSixDecimalsAndBadTextIsRefused) {
  YAccObjectFrame& tool = BuiltTool();
  tool.Analyse().SelectFeatures({1});
  ASSERT_TRUE(tool.Analyse().Ctrl(opctl::kExecute).UserClick());
  tool.ShowPage(3);
  YAccObjSelectFeatPage& page = *tool.SelectPage();
  ASSERT_TRUE(page.Ctrl(kSelFeature).UserSelect(1));   // Gravity Center X
  ASSERT_TRUE(page.Ctrl(kFeatureType).UserSelect(1));  // Insert Greater or Equal
  ASSERT_TRUE(page.Ctrl(kMinimum).UserSetText("12.5"));
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // A greater-or-equal selection has no upper limit, yet the call takes two, so the script writes
  // a plain zero in second place. The typed 12.5 is recorded with six decimals and a FLOAT32 cast.
  EXPECT_EQ(CppOps().substr(cpp0),
            "Blobs.SelectObjectsUsingFeature(OBJ_GRAVITY_CENTER_X,(FLOAT32)12.500000,(FLOAT32)0., "
            "OBJ_INSERT_GREATER_OR_EQUAL);\n");
  // A lone minus sign is a possible start of a number but has no value, so it is treated like an
  // empty box.
  ASSERT_TRUE(page.Ctrl(kMinimum).UserSetText("-"));
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().text, "You must enter a Minimum Value !!!");
}

TEST_F(BlobToolTest, PositionSelectionWithoutSourceFailsWithTheRangeText) {
  YAccObjectFrame* tool = NewTool("P");
  tool->ShowPage(3);
  YAccObjSelectFeatPage& page = *tool->SelectPage();
  ASSERT_TRUE(page.Ctrl(kByPosition).UserClick());
  // Without a source there is no image size to start from, so the rectangle is empty.
  EXPECT_EQ(page.Ctrl(kWidth).Text(), "0");
  ASSERT_TRUE(page.Ctrl(kPositionType).UserSelect(5));  // Remove In
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  // Compared with the library's own text for the code, so the test does not depend on its wording.
  EXPECT_EQ(asked[0].text, YGetErrorText(static_cast<Y_ERRORS>(1007)));
  EXPECT_EQ(asked[0].caption, "Error while performing ObjSelectObjectUsingPosition operation !");
  EXPECT_EQ(CppOps(), "");
}

TEST_F(BlobToolTest, PositionEditsKeepTheRectangleInsideTheImage) {
  YAccObjectFrame& tool = BuiltTool();
  tool.ShowPage(3);
  YAccObjSelectFeatPage& page = *tool.SelectPage();
  ASSERT_TRUE(page.Ctrl(kByPosition).UserClick());
  // The rectangle starts as the full image, 200 by 100. The height is never edited, hence the 100
  // in the recorded calls.
  EXPECT_EQ(page.Ctrl(kWidth).Text(), "200");
  ASSERT_TRUE(page.Ctrl(kWidth).UserSetText("50"));
  ASSERT_TRUE(page.Ctrl(kOrgX).UserSetText("180"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Limits out of image.\n\nAdjust width/height");
  // The origin is moved back to the image width less the rectangle width: 200 - 50 = 150. The
  // width stays as typed.
  EXPECT_EQ(page.Ctrl(kOrgX).Text(), "150");
  EXPECT_EQ(page.orgX, 150);
  ASSERT_TRUE(page.Ctrl(kWidth).UserSetText("80"));
  // From origin 150 a width of 80 would end at 230, so it is cut to the 50 pixels left before the
  // edge.
  EXPECT_EQ(page.Ctrl(kWidth).Text(), "50");
  // Removing what lies outside the left part keeps the two shapes in it.
  ASSERT_TRUE(page.Ctrl(kOrgX).UserSetText("0"));
  // The origin had to go back to 0 first; at 150 this width would have been cut as well. Columns 0
  // to 59 hold the disc spanning 13 to 37 and the square spanning 20 to 44, while the next shape
  // begins at 65.
  ASSERT_TRUE(page.Ctrl(kWidth).UserSetText("60"));
  ASSERT_TRUE(page.Ctrl(kPositionType).UserSelect(7));  // Remove Out
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0), "Blobs.SelectObjectsUsingPosition(0, 0, 60, 100, OBJ_REMOVE_OUT);\n");
  EXPECT_EQ(VbOps().substr(vb0), "Blobs.SelectObjectsUsingPosition 0, 0, 60, 100, yObjRemoveOut\n");
  EXPECT_EQ(page.Ctrl(kNbSelected).Text(), "2");  // the large disc and the large square
}

// ---------------------------------------------------------------- threshold images, Make Min Max

// The minimum of the disk around each pixel (pixels outside the image not
// counted), lowered by `margin` and stopped at 0.
static int NaiveMinPixel(YROIBW8* img, int x, int y, int r, int margin) {
  // Starts at the highest grey level, so the first pixel counted replaces it or equals it.
  int m = 255;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      // Keeps the offsets within the radius. For radius 1 this leaves the pixel and its four
      // direct neighbours, without the corners.
      if (dx * dx + dy * dy > r * r) continue;
      const int xx = x + dx, yy = y + dy;
      if (xx < 0 || yy < 0 || xx >= img->GetWidth() || yy >= img->GetHeight()) continue;
      m = std::min<int>(m, *img->GetImagePtr(xx, yy));
    }
  }
  return std::max(0, m - margin);
}

TEST_F(BlobToolTest, MakeMinMaxTwiceNamesTheImagesAndErodesWithTheMargin) {
  YAccImgDoc& ref = NewGrey("Ref", 24, 16);
  for (int y = 0; y < 16; ++y) {
    // Neighbours differ by 37 across and 11 down, with wrap-around at 256, so the minimum is
    // rarely the pixel itself. At (2, 2) the value is 96 and the smallest neighbour 59, which the
    // margin of 20 lowers to 39.
    for (int x = 0; x < 24; ++x) *ref.GetImageBW8()->GetImagePtr(x, y) = static_cast<YBW8>((x * 37 + y * 11) % 256);
  }
  app->OnCommand(kCmdMakeMinMax);
  auto* dlg = dynamic_cast<YAccMakeMinMaxDlg*>(app->tools.Get(ToolSlot::MakeMinMax));
  ASSERT_NE(dlg, nullptr);
  dlg->ChooseSource(&ref);
  // Out-of-range margins are cut to their limits while typing, 100 for the geometric and 255 for
  // the grey one. The values really used are typed afterwards.
  ASSERT_TRUE(dlg->Ctrl(kGeoMargin).UserSetText("150"));
  EXPECT_EQ(dlg->Ctrl(kGeoMargin).Text(), "100");
  ASSERT_TRUE(dlg->Ctrl(kGreyMargin).UserSetText("300"));
  EXPECT_EQ(dlg->Ctrl(kGreyMargin).Text(), "255");
  ASSERT_TRUE(dlg->Ctrl(kGeoMargin).UserSetText("1"));
  ASSERT_TRUE(dlg->Ctrl(kGreyMargin).UserSetText("20"));
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // The second run must create a new pair instead of overwriting the first, so the document list
  // grows from one image to five.
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  std::vector<std::string> titles;
  for (YAccImgDoc* d : app->openDocs.images) titles.push_back(d->GetImageBW8()->GetTitle());
  EXPECT_EQ(titles, (std::vector<std::string>{"Ref", "RefMin", "RefMax", "RefMin1", "RefMax1"}));
  const std::string cpp = CppOps().substr(cpp0);
  EXPECT_NE(cpp.find("RefMin.SetSize(&Ref);\nRefMax.SetSize(&Ref);\nImgErodeDisk(&Ref,&RefMin, 1);\n"
                     "ImgOper(IMG_SUBTRACT,&RefMin, 20,&RefMin);\nImgDilateDisk(&Ref,&RefMax, 1);\n"
                     "ImgOper(IMG_ADD,&RefMax, 20,&RefMax);\n"),
            std::string::npos);
  EXPECT_NE(VbOps().find("OrvaMain1.Op1BW8Cst3 yImgSubtract, RefMin1.Object, 20, RefMin1.Object\n"), std::string::npos);
  YROIBW8* src = ref.GetImageBW8();
  // Entry 3 is RefMin1, the result of the second run, after Ref, RefMin and RefMax.
  YROIBW8* minImage = app->openDocs.images[3]->GetImageBW8();
  // Mismatches are counted and checked once, which gives one failure line instead of one per
  // pixel.
  int wrong = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) wrong += *minImage->GetImagePtr(x, y) != NaiveMinPixel(src, x, y, 1, 20);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(BlobToolTest, ThresholdImagesReplaceTheThresholdsInDoubleMode) {
  YAccImgDoc& shapesDoc = Shapes();
  YAccImgDoc& low = NewGrey("Low", 200, 100);
  YAccImgDoc& high = NewGrey("High", 200, 100);
  YAccObjectFrame* tool = NewTool("T");
  YAccObjBuildPage& build = *tool->BuildPage();
  build.ChooseSource(&shapesDoc);
  // The low and high image lists on the next page are enabled in double mode, so this comes before
  // ShowPage(1).
  ASSERT_TRUE(build.Ctrl(blobctl::kDouble).UserClick());
  tool->ShowPage(1);
  YAccObjMinMaxSelPage& images = *tool->MinMaxPage();
  EXPECT_TRUE(images.Ctrl(kLowList).IsEnabled());
  // Choosing an image ticks its use box by itself, as the two checks below confirm.
  images.ChooseLow(&low);
  images.ChooseHigh(&high);
  EXPECT_EQ(images.Ctrl(kUseLow).Check(), 1);
  EXPECT_EQ(images.Ctrl(kUseHigh).Check(), 1);
  tool->ShowPage(0);
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(build.Ctrl(opctl::kExecute).UserClick());
  const std::string cpp = CppOps().substr(cpp0);
  EXPECT_NE(cpp.find("T.SetLowImage(&Low);\n"), std::string::npos);
  EXPECT_NE(cpp.find("T.SetHighImage(&High);\n"), std::string::npos);
  EXPECT_EQ(tool->Coded()->GetLowImage(), low.GetImageBW8());
  // A closed low image leaves the box unticked when no grey image remains
  // but moves to the first grey document otherwise.
  app->CloseDocument(low, false);
  // The first document left is Shapes, a grey image, so the low choice moves there and its box
  // stays ticked.
  EXPECT_EQ(images.Low().doc, app->openDocs.images.front());
  EXPECT_EQ(images.Ctrl(kUseLow).Check(), 1);
}

TEST_F(BlobToolTest, ThresholdImageButtonsAndListsOfferOnlyGreyImages) {
  YAccImgDoc& g1 = NewGrey("G1", 40, 30);
  // Placed between the two grey images so that stepping from one to the other has to pass over it.
  NewColour();
  YAccImgDoc& g2 = NewGrey("G2", 40, 30);
  YAccObjectFrame* tool = NewTool("T");
  ASSERT_TRUE(tool->BuildPage()->Ctrl(blobctl::kDouble).UserClick());
  tool->ShowPage(1);
  YAccObjMinMaxSelPage& images = *tool->MinMaxPage();
  // Next and Previous step over the colour image, do not wrap around and
  // bring the chosen image's window to the front.
  struct Step {
    ui::CtrlId button;
    YAccImgDoc* chosen;
    // Position among all open images, the colour one included, which is why G2 is entry 2 and not
    // 1.
    int entry;
  } steps[] = {{kLowNext, &g1, 0}, {kLowNext, &g2, 2}, {kLowNext, &g2, 2}, {kLowPrev, &g1, 0}, {kLowPrev, &g1, 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(images.Ctrl(s.button).UserClick());
    EXPECT_EQ(images.Low().doc, s.chosen);
    EXPECT_EQ(images.Low().entry, s.entry);
    EXPECT_EQ(app->openDocs.currentImage, s.chosen);
  }
  EXPECT_EQ(images.Ctrl(kUseLow).Check(), 1);
  auto* thumb = dynamic_cast<YAccThumbnail*>(images.Ctrl(kLowThumb).GetView());
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->Image(), g1.GetImageBW8());

  // The high list holds the grey images only; an entry chosen there becomes
  // the high image, its window in front.
  ui::Control& list = images.Ctrl(kHighList);
  ASSERT_TRUE(list.UserDropDown());
  ASSERT_EQ(list.ItemCount(), 2);
  // This index counts the list's own rows. The colour image is not listed, so G2 is row 1 here
  // although it is entry 2 among the open images.
  ASSERT_TRUE(list.UserSelect(1));
  EXPECT_EQ(images.High().doc, &g2);
  EXPECT_EQ(images.High().image, g2.GetImageBW8());
  EXPECT_EQ(images.Ctrl(kUseHigh).Check(), 1);
  EXPECT_EQ(app->openDocs.currentImage, &g2);
  EXPECT_EQ(dynamic_cast<YAccThumbnail*>(images.Ctrl(kHighThumb).GetView())->Image(), g2.GetImageBW8());
}

TEST_F(BlobToolTest, TheHighButtonOfAColourSourceOpensTheColourPicker) {
  YAccImgDoc& doc = NewColour();
  YAccObjectFrame* tool = NewTool("K");
  YAccObjBuildPage& page = *tool->BuildPage();
  page.ChooseSource(&doc);
  page.lowColour = YC24(100, 0, 0);
  page.highColour = YC24(200, 50, 50);
  EXPECT_EQ(page.ColourPicker(), nullptr);
  ASSERT_TRUE(page.Ctrl(kHighButton).UserClick());
  YAccGetColorThresholdDlg* picker = page.ColourPicker();
  ASSERT_NE(picker, nullptr);
  // The same button serves both kinds of source, so opening the colour picker must not create the
  // grey one as well.
  EXPECT_EQ(page.GreyPicker(), nullptr);
  EXPECT_TRUE(picker->IsShown());
  EXPECT_EQ(picker->active, 1);
  EXPECT_EQ(picker->Caption(), "Color Threshold (K)");
  // It starts from the page's range.
  EXPECT_EQ(picker->Range().Low(), page.lowColour);
  EXPECT_EQ(picker->Range().High(), page.highColour);
  // Each channel gets value 60 with tolerance 10, which makes the range 50 to 70 for all three.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(picker->Ctrl(clrctl::kValueSlider[k]).UserSetPos(60));
    ASSERT_TRUE(picker->Ctrl(clrctl::kTolSlider[k]).UserSetPos(10));
  }
  ASSERT_TRUE(picker->Ctrl(ui::kIdOk).UserClick());
  EXPECT_EQ(picker->active, 0);
  EXPECT_EQ(page.lowColour, YC24(50, 50, 50));
  EXPECT_EQ(page.highColour, YC24(70, 70, 70));
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps(),
            "K.SetLowColorThreshold(YC24(50, 50, 50));\nK.SetHighColorThreshold(YC24(70, 70, 70));\n"
            "K.BuildObjects(&Col);\n");
  // Opened again it shows the range it gave; a grey source cancels it.
  ASSERT_TRUE(page.Ctrl(kHighButton).UserClick());
  // The page keeps one picker and shows it again, so the pointer is unchanged and stays usable
  // after OK.
  EXPECT_EQ(page.ColourPicker(), picker);
  EXPECT_EQ(picker->Range().Low(), YC24(50, 50, 50));
  EXPECT_EQ(picker->active, 1);
  YAccImgDoc& grey = NewGrey("G", 8, 8);
  page.ChooseSource(&grey);
  page.UpdateImageLists();
  EXPECT_EQ(picker->active, 0);
  // Cancelling hands nothing back: the page keeps the range accepted earlier.
  EXPECT_EQ(page.lowColour, YC24(50, 50, 50));
}

TEST_F(BlobToolTest, ViewObjectListShowsAndHidesTheListWindow) {
  YAccObjectFrame& tool = BuiltTool();
  YAccObjBuildPage& page = *tool.BuildPage();
  YAccCImgDoc* coded = tool.CodedDoc();
  ASSERT_NE(coded, nullptr);
  ASSERT_NE(coded->View(), nullptr);
  EXPECT_EQ(page.Ctrl(kViewList).Check(), 1);
  EXPECT_TRUE(coded->View()->IsFrameShown());
  ASSERT_TRUE(page.Ctrl(kViewList).UserClick());
  EXPECT_FALSE(coded->View()->IsFrameShown());
  // Cleared so that the check after the click proves that showing the list sets this pointer,
  // rather than finding a value left from the build.
  app->openDocs.lastCodedImageView = nullptr;
  ASSERT_TRUE(page.Ctrl(kViewList).UserClick());
  EXPECT_TRUE(coded->View()->IsFrameShown());
  // Shown means made the active list again.
  EXPECT_EQ(app->openDocs.lastCodedImageView, coded->View());
  // Hiding the window does not empty the list; it still has one row for each of the five shapes.
  EXPECT_EQ(coded->View()->List().Grid().RowCount(), 5);
}

}  // namespace
}  // namespace lumarix::frontend
