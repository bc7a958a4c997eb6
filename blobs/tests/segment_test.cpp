// Run building and object building: classes, connexity, merges, limits,
// strips, order repairs, and agreement with a flood-fill reference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CheckOrder.h"
#include "SimdLevels.h"
#include "YObject.h"
#include "blob_fixtures.h"

using namespace blobtest;

namespace {

// Each case pins which pixels become runs. With one threshold, white means strictly above T, so
// 200 at T = 200 is black. With two, below low is black, above high is white, and both bounds are
// neutral. A class of 0 stores no runs.
TEST(RunBuilding, GreyThresholdClasses) {
  Quiet q;
  struct Case {
    const char* label;
    std::vector<int> pixels;
    bool twoThresholds;
    unsigned low, high;
    short white, neutral, black;
    // Expected runs begin with start column, row, length and class: {1, 0, 2, 1, 0} covers columns
    // 1 and 2 of row 0 in class 1.
    std::vector<RunValue> runs;
  };
  // In the last case 10, 250, 10 is black, white, black at T = 100. Both classes are 1, so the
  // pixels are told apart by class and not by colour, and one run of length 3 comes out.
  const std::vector<Case> cases = {
      {"200 is black, 201 white at T = 200", {200, 201, 201, 200}, false, 0, 200, 1, 0, 0, {{1, 0, 2, 1, 0}}},
      {"black coded too",
       {200, 201, 201, 200},
       false,
       0,
       200,
       1,
       0,
       2,
       {{0, 0, 1, 2, 0}, {1, 0, 2, 1, 0}, {3, 0, 1, 2, 0}}},
      {"all equal to T: nothing", {200, 200, 200}, false, 0, 200, 1, 0, 0, {}},
      {"double: 49 black, 50 and 100 neutral, 101 white",
       {49, 50, 100, 101},
       true,
       50,
       100,
       1,
       3,
       2,
       {{0, 0, 1, 2, 0}, {1, 0, 2, 3, 0}, {3, 0, 1, 1, 0}}},
      {"neutral class 0 stores no neutral runs",
       {49, 50, 100, 101},
       true,
       50,
       100,
       1,
       0,
       2,
       {{0, 0, 1, 2, 0}, {3, 0, 1, 1, 0}}},
      {"white and black of one class make one run", {10, 250, 10}, false, 0, 100, 1, 0, 1, {{0, 0, 3, 1, 0}}},
  };
  for (const Case& k : cases) {
    // The pixels form an image one row high, so a run's start column is simply an index into the
    // case's list.
    YImageBW8 img(static_cast<int>(k.pixels.size()), 1);
    for (int x = 0; x < img.GetWidth(); ++x) img.SetPixel(static_cast<unsigned char>(k.pixels[x]), x, 0);
    YCodedImage c;
    // The calls made here choose the mode: a low and a high value for the double mode, a single
    // SetThreshold for the other. In the single cases k.low is not passed on.
    if (k.twoThresholds) {
      c.SetLowThreshold(k.low);
      c.SetHighThreshold(k.high);
    } else {
      c.SetThreshold(k.high);
    }
    c.SetWhiteClass(k.white);
    c.SetNeutralClass(k.neutral);
    c.SetBlackClass(k.black);
    c.BuildRuns(&img);
    EXPECT_EQ(YGetError(), 0) << k.label;
    EXPECT_EQ(Runs(c), k.runs) << k.label;
  }
}

// Two kinds of refusal are separated here. Bad images and a bad mode are detected before the old
// runs are dropped, so both runs and both objects survive. Equal thresholds are detected later,
// when the runs are already gone.
TEST(RunBuilding, RefusalsLeaveTheRunsAlone) {
  Quiet q;
  YImageBW8 img;
  Paint(img, {"#.#"});
  YCodedImage c;
  c.SetThreshold(100);
  ObjBuildObjects(&img, &c);
  ASSERT_EQ(c.GetNumRuns(), 2);

  // The source is 3 x 1, so a threshold image of 2 x 1 has the wrong size and gives 1403.
  YImageBW8 small(2, 1), empty;
  YImageC24 colour(3, 1);
  c.SetThresholdImage(&small);
  c.BuildRuns(&img);
  EXPECT_EQ(YGetError(), 1403);
  c.SetThresholdImage(&empty);  // a threshold image without pixels
  c.BuildRuns(&img);
  EXPECT_EQ(YGetError(), 1400);
  // An empty source gives the same code as the empty threshold image that is still set from the
  // step before.
  c.BuildRuns(&empty);
  EXPECT_EQ(YGetError(), 1400);
  // The cast forces a value that is no valid mode. The code 3017 shows that the mode is judged
  // even though an image without pixels was set earlier.
  c.SetThresholdMode(static_cast<OBJ_THRESHOLD_MODES>(5));
  c.BuildRuns(&img);
  EXPECT_EQ(YGetError(), 3017);
  // Four refused builds later, the runs and objects of the first build must still be there.
  EXPECT_EQ(c.GetNumRuns(), 2);
  EXPECT_EQ(c.GetNumObjects(), 2);

  // Equal thresholds: refused after the runs are emptied, and the objects
  // that chained them go with them.
  c.SetLowThreshold(50);
  // Setting both bounds also replaces the invalid mode 5 from above; otherwise the build would
  // answer 3017 and not 3016.
  c.SetHighThreshold(50);
  EXPECT_EQ(ObjBuildObjects(&img, &c), 3016);
  EXPECT_EQ(c.GetNumRuns(), 0);
  EXPECT_EQ(c.GetNumObjects(), 0);
  // With the objects gone nothing is selected, which the analysis reports as 3015.
  EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_AREA), 3015);
  YPathVector hull;
  // The object list is empty here, so this checks that asking for a hull without an object leaves
  // the vector empty.
  c.ObjectConvexHull(c.GetFirstObjPtr(), &hull);
  EXPECT_EQ(hull.GetNumElements(), 0u);
}

// Each entry gives a label, an action, the expected code and the operation name expected in the
// trace. The actions share one coded image, so settings made by one entry are still in force for
// later ones; keep this in mind when reordering them.
TEST(Segmentation, FailuresNameTheirOperations) {
  TraceCapture trace;
  YImageBW8 img(4, 4), small(2, 2), empty;
  YImageC24 colour(4, 4);
  YImageBW16 labels;
  YCodedImage c;
  testsupport::ExpectFailures(
      trace,
      {
          {"grey without pixels", [&] { c.BuildRuns(&empty); }, 1400, "YCodedImage::BuildRuns (YImageBW8)"},
          {"threshold image of another size",
           [&] {
             c.SetThresholdImage(&small);
             c.BuildRuns(&img);
           },
           1403, "YCodedImage::BuildRuns (YImageBW8)"},
          {"colour bound image of one plane",
           [&] {
             // An 8-bit grey image is given as the bound for a three-plane colour source, so the
             // plane counts differ.
             c.SetLowImage(&img);
             ObjBuildRuns(&colour, &c);
           },
           1022, "ObjBuildRuns"},
          {"labelled without pixels", [&] { ObjBuildLabeledRuns(&labels, &c); }, 1400, "ObjBuildLabeledRuns (BW16)"},
          {"analysis with nothing selected", [&] { ObjAnalyseObjects(&c, OBJ_AREA); }, 3015, "ObjAnalyseObjects"},
          {"unknown feature",
           [&] {
             // Returns the coded image to one plain threshold; the images set by the earlier
             // entries would otherwise still take part in this build.
             c.SetThreshold(100);
             ObjBuildObjects(&img, &c);
             c.SelectAllObjects();
             // A run added by hand guarantees at least one object whatever the image held. New
             // objects start selected, so the analysis gets past its 3015 check and reaches the
             // unknown feature code 60.
             YRunData r{0, 0, 1, 1, 0, nullptr};
             c.AddRun(&r);
             ObjBuildObjects(&c);
             ObjAnalyseObjects(&c, 60);
           },
           3003, "ObjAnalyseObjects"},
          {"sort option", [&] { ObjSortObjectsUsingFeature(&c, OBJ_AREA, static_cast<SORT_OPTIONS>(3)); }, 3006,
           "ObjSortObjectsUsingFeature"},
          {"neutral class outside the double mode", [&] { c.SetNeutralClass(1); }, 3017,
           "YCodedImage::SetNeutralClass"},
      });
  // A combined operation traces the step, then itself.
  trace.boxes.clear();
  // Two messages are expected: the first from the run-building step that failed, the second from
  // ObjBuildObjects passing the same code on.
  EXPECT_EQ(ObjBuildObjects(&empty, &c), 1400);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[1], testsupport::TraceText("ObjBuildObjects", 1400));
  // Equal thresholds: only the combined operation names the failure.
  trace.boxes.clear();
  c.SetLowThreshold(7);
  c.SetHighThreshold(7);
  EXPECT_EQ(ObjBuildObjects(&img, &c), 3016);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ObjBuildObjects", 3016));
}

// One row is 20 and the other 220, so any threshold from 20 to 219 separates them. The test
// accepts that whole range instead of tying itself to one automatic choice.
TEST(RunBuilding, AutomaticThresholdSetsTheTrueThreshold) {
  Quiet q;
  YImageBW8 img(8, 2);
  for (int x = 0; x < 8; ++x) {
    img.SetPixel(20, x, 0);
    img.SetPixel(220, x, 1);
  }
  YCodedImage c;  // the default threshold is the automatic code
  c.BuildRuns(&img);
  ASSERT_EQ(YGetError(), 0);
  // The lower bound may equal 20 because a pixel equal to the threshold is black; the upper must
  // stay under 220 or the bright row would be black too.
  EXPECT_GE(c.GetTrueThreshold(), 20u);
  EXPECT_LT(c.GetTrueThreshold(), 220u);
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{0, 1, 8, 1, 0}}));
  // With an explicit threshold the reported true threshold is that same value, not the one left
  // from the automatic build.
  c.SetThreshold(100);
  c.BuildRuns(&img);
  EXPECT_EQ(c.GetTrueThreshold(), 100u);
}

// Both colour bounds are inclusive, and every component must lie within them. Pixels 2 and 3 each
// miss by one step in a single component, which is enough to make them black, so they join into
// one black run.
TEST(RunBuilding, ColourBounds) {
  Quiet q;
  YImageC24 img(4, 1);
  img.SetPixel(YC24(10, 20, 30), 0, 0);  // the low bound
  img.SetPixel(YC24(50, 60, 70), 1, 0);  // the high bound
  img.SetPixel(YC24(9, 20, 30), 2, 0);   // one step below
  img.SetPixel(YC24(50, 61, 70), 3, 0);  // one step above
  YCodedImage c;
  c.SetLowColorThreshold(YC24(10, 20, 30));
  c.SetHighColorThreshold(YC24(50, 60, 70));
  c.SetBlackClass(2);
  ObjBuildRuns(&img, &c);
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{0, 0, 2, 1, 0}, {2, 0, 2, 2, 0}}));
}

// Each pixel is compared with the bounds at its own position, first with a low and a high image,
// then with a single threshold image, and last with colour bounds.
TEST(RunBuilding, PerPixelThresholdImages) {
  Quiet q;
  YImageBW8 img(4, 1), low(4, 1), high(4, 1);
  const int p[4] = {10, 50, 90, 200}, lo[4] = {20, 20, 95, 0}, hi[4] = {30, 40, 99, 199};
  for (int x = 0; x < 4; ++x) {
    img.SetPixel(static_cast<unsigned char>(p[x]), x, 0);
    low.SetPixel(static_cast<unsigned char>(lo[x]), x, 0);
    high.SetPixel(static_cast<unsigned char>(hi[x]), x, 0);
  }
  YCodedImage c;
  c.SetLowImage(&low);
  c.SetHighImage(&high);
  // The neutral class is accepted because the bound images have put the coded image in the double
  // mode. No pixel here falls between its bounds, so class 3 must not appear.
  c.SetNeutralClass(3);
  c.SetBlackClass(2);
  c.BuildRuns(&img);
  ASSERT_EQ(YGetError(), 0);
  // 10 < 20 black, 50 > 40 white, 90 < 95 black, 200 > 199 white.
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{0, 0, 1, 2, 0}, {1, 0, 1, 1, 0}, {2, 0, 1, 2, 0}, {3, 0, 1, 1, 0}}));
  // The low image now serves as the single threshold. 10 > 20 fails, 50 > 20 holds, 90 > 95 fails
  // and 200 > 0 holds, so the runs match those of the double mode.
  c.SetThresholdImage(&low);
  c.BuildRuns(&img);  // single: white above the pixel of the threshold image
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{0, 0, 1, 2, 0}, {1, 0, 1, 1, 0}, {2, 0, 1, 2, 0}, {3, 0, 1, 1, 0}}));
  // Black class 0 drops the runs at columns 0 and 2 and leaves the white ones unchanged.
  c.SetBlackClass(0);
  c.BuildRuns(&img);
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{1, 0, 1, 1, 0}, {3, 0, 1, 1, 0}}));

  YImageC24 colour(2, 1), bound(2, 1);
  colour.SetPixel(YC24(100, 100, 100), 0, 0);
  colour.SetPixel(YC24(100, 100, 100), 1, 0);
  bound.SetPixel(YC24(100, 100, 100), 0, 0);
  bound.SetPixel(YC24(101, 100, 100), 1, 0);
  YCodedImage d;
  d.SetLowImage(&bound);  // per-pixel low bound, high bound from the value
  d.SetHighColorThreshold(YC24(255, 255, 255));
  d.SetLowImage(&bound);
  // Pixel 0 equals its low bound and is white. Pixel 1 has 100 against 101 in one component, so it
  // is black, and with the black class left at its default no run is stored for it.
  ObjBuildRuns(&colour, &d);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(Runs(d), (std::vector<RunValue>{{0, 0, 1, 1, 0}}));
}

// In a labelled image the pixel value is the class and 0 is background. The two 3s share a run,
// the 5 next to them starts another, and the last 5 stays separate because a 0 lies between.
TEST(RunBuilding, LabelledRuns) {
  Quiet q;
  YImageBW8 img;
  Paint(img, {"0033505"});
  YCodedImage c;
  ObjBuildLabeledRuns(&img, &c);
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{2, 0, 2, 3, 0}, {4, 0, 1, 5, 0}, {6, 0, 1, 5, 0}}));
  YImageBW16 wide(2, 1);
  // 300 does not fit in a byte, so this shows that the class keeps the full 16-bit value. The
  // build also replaces the runs of the image before.
  wide.SetPixel(300, 0, 0);
  wide.SetPixel(0, 1, 0);
  ObjBuildLabeledObjects(&wide, &c);
  EXPECT_EQ(Runs(c), (std::vector<RunValue>{{0, 0, 1, 300, 0}}));
}

// The labelled build is used so that digits in the rows give several classes. In the case 12 over
// 21, the 1s meet on one diagonal and the 2s on the other, which makes two objects under
// 8-connexity.
TEST(ObjectBuilding, ConnexityAndClasses) {
  Quiet q;
  struct Case {
    std::vector<std::string> rows;
    OBJECT_CONNEXITY connexity;
    int objects;
  };
  const std::vector<Case> cases = {
      {{"#.", ".#"}, OBJ_CONNEXITY_8, 1},
      {{"#.", ".#"}, OBJ_CONNEXITY_4, 2},
      {{"#####......", ".....######"}, OBJ_CONNEXITY_8, 1},  // ends at column 4, next starts at 5
      {{"#####......", ".....######"}, OBJ_CONNEXITY_4, 2},
      {{"12", "21"}, OBJ_CONNEXITY_8, 2},  // classes never join
      {{"....", "...."}, OBJ_CONNEXITY_8, 0},
  };
  for (const Case& k : cases) {
    YImageBW8 img;
    Paint(img, k.rows);
    YCodedImage c;
    c.SetConnexity(k.connexity);
    ObjBuildLabeledObjects(&img, &c);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(c.GetNumObjects(), k.objects) << k.rows[0] << " connexity " << k.connexity;
    // Freshly built objects are all selected, which the analysis and selection tests rely on.
    EXPECT_EQ(c.GetNumSelectedObjects(), k.objects);
  }
}

const std::vector<std::string> kU = {"#...#", "#...#", "#####"};

// The two arms start as separate objects and are found to be one when the bottom row touches both.
// After that merge the run chain must agree with the order of the run list: two runs in each of
// the first two rows and one in the last, five in all.
TEST(ObjectBuilding, UShapeEndsAsOneObjectWithConsecutiveRuns) {
  Quiet q;
  YImageBW8 img;
  Paint(img, kU);
  YCodedImage c;
  c.SetThreshold(100);
  ASSERT_EQ(ObjBuildObjects(&img, &c), 0);
  ASSERT_EQ(c.GetNumObjects(), 1);
  YObjectData o{};
  ASSERT_EQ(c.GetObjectData(&o, 0), 0);
  EXPECT_EQ(o.m_n32NumRuns, 5);
  // Walking the run list from the first run visits the chain in order.
  YListItem* run = o.m_pFirstRun;
  for (int i = 0; i < o.m_n32NumRuns; ++i) {
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(c.GetRunDataPtr(run)->m_n32ObjNum, 0);
    // The last run is left out because there is no following run of this object to compare its
    // link with.
    if (i + 1 < o.m_n32NumRuns) {
      EXPECT_EQ(c.GetRunDataPtr(run)->m_pNextRun, c.GetNextRunPtr(run));
    }
    run = c.GetNextRunPtr(run);
  }
  // The image holds a single object, so its last run is also the last of the whole list.
  EXPECT_EQ(o.m_pLastRun, c.GetLastRunPtr());

  // The limit applies while the rows are being scanned, not to the final count. This shape ends as
  // one object but needs two until its bottom row.
  c.SetMaxObjects(1);
  EXPECT_EQ(ObjBuildObjects(&img, &c), 3008);  // the arms count as two
  // A solid block never needs a second object, so the same limit of 1 lets it through, and the
  // earlier failure does not stick.
  Paint(img, {"###", "###"});
  EXPECT_EQ(ObjBuildObjects(&img, &c), 0);
  EXPECT_EQ(c.GetNumObjects(), 1);
}

// A tall image is processed in strips. Objects reaching the lower edge of one strip give up their
// runs, and the next build joins those runs with the new strip, so a blob cut by the boundary is
// counted once.
TEST(ObjectBuilding, StripsJoinAfterCarryOver) {
  Quiet q;
  // A blob cut by the strip boundary: its upper half in strip 1.
  YImageBW8 top, bottom;
  Paint(top, {".....", ".##..", ".##.#"});
  Paint(bottom, {".##.#", ".##..", "....."});
  YCodedImage c;
  // Continuous mode makes the next build keep the detached runs instead of starting from nothing.
  c.SetContinuous(1);
  ObjBuildLabeledObjects(&top, &c);
  ASSERT_EQ(c.GetNumObjects(), 2);
  // Detach the objects that touch the lower edge, then build the next strip.
  int cut = 0;
  for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it)) {
    // Row 2 is the last of this three-row strip, so one run there means that the object may go on
    // in the next strip.
    bool atEdge = false;
    YListItem* run = c.GetObjFirstRunPtr(it);
    for (int i = 0; i < c.GetNumObjectRuns(it); ++i, run = c.GetNextRunPtr(run))
      atEdge = atEdge || c.GetRunDataPtr(run)->m_n32Row == 2;
    if (atEdge) {
      // Detaching takes the runs but leaves the object's list entry in place, so the loop can
      // still step on from it.
      c.DetachRunsFromObj(it);
      ++cut;
    }
  }
  // The next build is told how many objects were cut; here both are, since the block and the lone
  // pixel reach row 2.
  c.SetCutObjects(cut);
  ObjBuildLabeledObjects(&bottom, &c);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(c.GetYOriginOffset(), 2);  // the kept runs spanned rows 1 and 2
  ASSERT_EQ(c.GetNumObjects(), 2);
  ObjAnalyseObjects(&c, OBJ_AREA);
  // The block has two pixels in each of four rows, 8 in all, and the single column has one pixel
  // per strip, 2 in all. A multiset is used because the numbering of the joined objects is not
  // under test.
  std::multiset<int> areas = {IntFeature(c, OBJ_AREA, 0), IntFeature(c, OBJ_AREA, 1)};
  EXPECT_EQ(areas, (std::multiset<int>{8, 2}));

  // No run kept: the offset is 0 even with cut objects set.
  YCodedImage d;
  d.SetContinuous(1);
  d.SetCutObjects(3);
  ObjBuildLabeledObjects(&bottom, &d);
  EXPECT_EQ(d.GetYOriginOffset(), 0);
}

// The runs in rows 1, 2 and 3 overlap in columns and form one object, although they are added as
// 3, 2, 1. The run in row -4 stands alone, which makes two.
TEST(ObjectBuilding, RunsOutOfOrderAreOrderedFirst) {
  Quiet q;
  YCodedImage c;
  // Rows given bottom up and a negative row: the pass must still end.
  const std::vector<YRunData> runs = {
      {0, 3, 2, 1, 0, nullptr}, {1, 2, 2, 1, 0, nullptr}, {5, -4, 1, 1, 0, nullptr}, {0, 1, 2, 1, 0, nullptr}};
  // Each run is copied into a loop variable that dies at the end of its turn, so the test also
  // relies on AddRun keeping its own copy of the values.
  for (YRunData r : runs) c.AddRun(&r);
  EXPECT_EQ(ObjBuildObjects(&c), 0);
  EXPECT_EQ(c.GetNumObjects(), 2);
  // The run list itself is put in row order, not just visited that way.
  EXPECT_EQ(Runs(c).front().row, -4);
}

// Builds random images of 1 to 512 pixels a side and compares every object with an independent
// flood fill. The fixed seed repeats the same images on each run, so a failure can be reproduced.
TEST(ObjectBuilding, AgreesWithFloodFillOnRandomImages) {
  Quiet q;
  std::mt19937 rng(7);
  for (int trial = 0; trial < 12; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 512), h = 1 + static_cast<int>(rng() % 512);
    YImageBW8 img(w, h);
    // Between 30 and 69 percent of the pixels are lit, which gives scattered specks at one end and
    // large winding objects with many merges at the other.
    const unsigned density = 30 + rng() % 40;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.SetPixel(rng() % 100 < density ? 255 : 0, x, y);
    for (OBJECT_CONNEXITY conn : {OBJ_CONNEXITY_8, OBJ_CONNEXITY_4}) {
      YCodedImage c;
      c.SetThreshold(128);
      c.SetConnexity(conn);
      ASSERT_EQ(ObjBuildObjects(&img, &c), 0);
      ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_AREA, OBJ_LIMIT, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y), 0);
      // An object is described by area, bounding box and coordinate sums. The multiset makes the
      // comparison independent of numbering and still counts identical objects separately.
      std::multiset<std::tuple<long long, int, int, int, int, long long, long long>> ours;
      for (int i = 0; i < c.GetNumObjects(); ++i) {
        const int area = IntFeature(c, OBJ_AREA, i);
        const float cx = FloatFeature(c, OBJ_LIMIT_CENTER_X, i), cy = FloatFeature(c, OBJ_LIMIT_CENTER_Y, i);
        const float bw = FloatFeature(c, OBJ_LIMIT_WIDTH, i), bh = FloatFeature(c, OBJ_LIMIT_HEIGHT, i);
        const float gx = FloatFeature(c, OBJ_GRAVITY_CENTER_X, i), gy = FloatFeature(c, OBJ_GRAVITY_CENTER_Y, i);
        // Turns centre and size back into the first pixel. Columns 10 to 13 have width 4 and
        // centre 11.5, and 11.5 - 1.5 gives 10.
        const int x0 = static_cast<int>(cx - (bw - 1) / 2), y0 = static_cast<int>(cy - (bh - 1) / 2);
        // Multiplying the mean by the area gives back the sum of coordinates as a whole number:
        // columns 2, 3 and 3 average about 2.667, and three times that rounds to 8.
        ours.insert({area, x0, y0, x0 + static_cast<int>(bw) - 1, y0 + static_cast<int>(bh) - 1,
                     std::llround(static_cast<double>(gx) * area), std::llround(static_cast<double>(gy) * area)});
      }
      EXPECT_EQ(ours, FloodFill(img, conn == OBJ_CONNEXITY_8)) << w << "x" << h << " connexity " << conn;
    }
  }
}

// The same comparison for labelled images, with values 0 to 3. Three classes lie side by side, so
// touching pixels of different value must stay in different objects.
TEST(ObjectBuilding, LabelledImagesAgreeWithFloodFillByValue) {
  Quiet q;
  std::mt19937 rng(19);
  for (int trial = 0; trial < 8; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 200);
    YImageBW8 img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.SetPixel(static_cast<unsigned char>(rng() % 4), x, y);
    for (OBJECT_CONNEXITY conn : {OBJ_CONNEXITY_8, OBJ_CONNEXITY_4}) {
      YCodedImage c;
      c.SetConnexity(conn);
      ObjBuildLabeledObjects(&img, &c);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_AREA, OBJ_LIMIT, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y), 0);
      std::multiset<std::tuple<long long, int, int, int, int, long long, long long>> ours;
      for (int i = 0; i < c.GetNumObjects(); ++i) {
        const int area = IntFeature(c, OBJ_AREA, i);
        const float bw = FloatFeature(c, OBJ_LIMIT_WIDTH, i), bh = FloatFeature(c, OBJ_LIMIT_HEIGHT, i);
        const int x0 = static_cast<int>(FloatFeature(c, OBJ_LIMIT_CENTER_X, i) - (bw - 1) / 2);
        const int y0 = static_cast<int>(FloatFeature(c, OBJ_LIMIT_CENTER_Y, i) - (bh - 1) / 2);
        ours.insert({area, x0, y0, x0 + static_cast<int>(bw) - 1, y0 + static_cast<int>(bh) - 1,
                     std::llround(static_cast<double>(FloatFeature(c, OBJ_GRAVITY_CENTER_X, i)) * area),
                     std::llround(static_cast<double>(FloatFeature(c, OBJ_GRAVITY_CENTER_Y, i)) * area)});
      }
      // The third argument makes the flood fill follow equal values instead of treating all lit
      // pixels alike.
      EXPECT_EQ(ours, FloodFill(img, conn == OBJ_CONNEXITY_8, true)) << w << "x" << h << " connexity " << conn;
    }
  }
}

// Runs the same build at each available vector level and requires identical runs. The random bytes
// and the varied widths exercise both full vectors and leftover pixels.
TEST(RunBuilding, EveryVectorLevelGivesTheSameRuns) {
  Quiet q;
  std::mt19937 rng(3);
  YImageBW8 img(203, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 203; ++x) img.SetPixel(static_cast<unsigned char>(rng()), x, y);
  for (int width = 1; width <= 140; width += 3) {
    // The region ends at the last image column, so it starts at 203 - width: column 202 for width
    // 1, column 64 for width 139. The step of 3 has no factor in common with 32, so the 47 starts
    // cover every remainder modulo 32.
    YROIBW8 roi(&img, 203 - width, 1, width, 7);  // every offset in the row
    std::vector<std::vector<RunValue>> results;
    for (auto level : testsupport::SimdLevels()) {
      testsupport::SimdLevelScope scope(level);
      // 0 and 255 are the ends of the range: at 255 no pixel is white. 127 and 128 lie on either
      // side of the sign bit of a byte, where a signed comparison would go wrong.
      for (unsigned t : {0u, 127u, 128u, 254u, 255u}) {
        YCodedImage c;
        c.SetThreshold(t);
        // With black coded too, every pixel belongs to some run, so an error in either class shows
        // up.
        c.SetBlackClass(2);
        c.BuildRuns(&roi);
        results.push_back(Runs(c));
      }
    }
    // Results are stored five per level, one for each threshold. Index i % 5 is therefore the same
    // threshold at the first level: result 7 is compared with result 2.
    for (std::size_t i = 5; i < results.size(); ++i) EXPECT_EQ(results[i], results[i % 5]) << "width " << width;
  }
}

}  // namespace
