// Selection by feature and by position, sorting, statistics and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Gdi.h"
#include "YObject.h"
#include "blob_fixtures.h"

using namespace blobtest;

namespace {

// Objects of areas 3, 1, 4, 2 (numbers 0..3), areas analysed.
struct Four {
  // Declared first, so it is constructed before the image and the coded image and destroyed after
  // them.
  Quiet q;
  YImageBW8 img;
  YCodedImage c;
  // The areas and the horizontal gravity centres are analysed, an int and a float feature. The
  // sigma features are left out on purpose, so the tests can use them as features without values.
  Four() {
    Paint(img, {"###.#.####.##"});
    c.SetThreshold(100);
    EXPECT_EQ(ObjBuildObjects(&img, &c), 0);
    EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_AREA, OBJ_GRAVITY_CENTER_X), 0);
  }
};

// Selected objects form the front block of the list. An insertion moves an object to the very
// front, so later ones come first: areas of at least 3 pick 0, then 2, giving 2 0 1 3. A removal
// moves an object to the end: the same bound gives 1 3 0 2.
TEST(SelectByFeature, OptionsOnAreas) {
  struct Case {
    SELECT_OPTIONS option;
    // The one-sided options read a single bound, low for greater-or-equal and high for
    // lesser-or-equal. For the range options low above high is allowed: no area is both >= 3 and
    // <= 2, while every area is below 3 or above 2.
    int low, high;
    std::vector<int> order;
    int selected;
  };
  // Start: every object unselected (insert) or selected (remove), order 0 1 2 3.
  const std::vector<Case> cases = {
      {OBJ_INSERT_GREATER_OR_EQUAL, 3, 0, {2, 0, 1, 3}, 2},
      {OBJ_INSERT_LESSER_OR_EQUAL, 0, 2, {3, 1, 0, 2}, 2},
      {OBJ_INSERT_RANGE, 2, 3, {3, 0, 1, 2}, 2},
      {OBJ_INSERT_RANGE, 3, 2, {0, 1, 2, 3}, 0},
      {OBJ_INSERT_OUT_OF_RANGE, 3, 2, {3, 2, 1, 0}, 4},
      {OBJ_REMOVE_GREATER_OR_EQUAL, 3, 0, {1, 3, 0, 2}, 2},
      {OBJ_REMOVE_LESSER_OR_EQUAL, 0, 1, {0, 2, 3, 1}, 3},
      {OBJ_REMOVE_RANGE, 1, 3, {2, 0, 1, 3}, 1},
      {OBJ_REMOVE_OUT_OF_RANGE, 2, 3, {0, 3, 1, 2}, 2},
  };
  for (const Case& k : cases) {
    Four f;
    // Codes below 4 and code 8 are the insertions. They need unselected objects to work on, while
    // the removals start from the full selection that the build leaves.
    if (k.option < 4 || k.option == 8) f.c.UnselectAllObjects();
    EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_AREA, k.low, k.high, k.option), 0) << k.option;
    EXPECT_EQ(Order(f.c), k.order) << "option " << k.option << " " << k.low << ".." << k.high;
    EXPECT_EQ(f.c.GetNumSelectedObjects(), k.selected) << k.option;
  }
}

// Checks the codes for bounds of the wrong type, for a feature without values and for an unknown
// option, and that none of these is raised when the option does not look at values.
TEST(SelectByFeature, Refusals) {
  Four f;
  // The type of the bounds must match the feature. Areas are ints, so float bounds give 1005 and
  // char bounds 1006; the gravity centre is a float, so double bounds give 1006.
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_AREA, 1.0f, 2.0f, OBJ_INSERT_RANGE), 1005);
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_AREA, char(1), char(2), OBJ_INSERT_RANGE), 1006);
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_GRAVITY_CENTER_X, 1.0, 2.0, OBJ_INSERT_RANGE), 1006);
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_SIGMA_X, 1, 2, OBJ_INSERT_RANGE), 3013);
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_AREA, 1, 2, static_cast<SELECT_OPTIONS>(10)), 3004);
  // The two "all" options compare no values, so a feature that was never analysed is accepted.
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_SIGMA_X, 1, 2, OBJ_REMOVE_ALL), 0);
  EXPECT_EQ(f.c.GetNumSelectedObjects(), 0);
  EXPECT_EQ(ObjSelectObjectsUsingFeature(&f.c, OBJ_SIGMA_X, 1, 2, OBJ_INSERT_ALL), 0);
  EXPECT_EQ(f.c.GetNumSelectedObjects(), 4);
  // Each half by itself leaves the other half's options alone.
  EXPECT_EQ(ObjFeatureAddToSelectList(&f.c, OBJ_AREA, 0, 9, OBJ_REMOVE_RANGE), 0);
  EXPECT_EQ(ObjFeatureRemoveFromSelectList(&f.c, OBJ_AREA, 0, 9, OBJ_INSERT_RANGE), 0);
  EXPECT_EQ(f.c.GetNumSelectedObjects(), 4);
  // All areas lie in 0..9, so the matching half now empties the selection that the two calls above
  // left alone.
  EXPECT_EQ(ObjFeatureRemoveFromSelectList(&f.c, OBJ_AREA, 0, 9, OBJ_REMOVE_RANGE), 0);
  EXPECT_EQ(f.c.GetNumSelectedObjects(), 0);
  // Object 3 is the one with area 2, and as the sole insertion it moves to the front.
  EXPECT_EQ(ObjFeatureAddToSelectList(&f.c, OBJ_AREA, 2, 2, OBJ_INSERT_RANGE), 0);
  EXPECT_EQ(Order(f.c).front(), 3);
}

TEST(SelectByPosition, InTouchOutBorder) {
  Quiet q;
  YImageBW8 img;
  // Object 0 on the rectangle's left column, 1 on its right column, 2 across
  // its top row, 3 inside, 4 outside.
  Paint(img, {"....#.....", ".#.....#..", ".#.....#..", "....#.....", "..........", ".........#"});
  YCodedImage c;
  c.SetThreshold(100);
  ObjBuildObjects(&img, &c);
  ASSERT_EQ(c.GetNumObjects(), 5);
  // Rectangle x 1..7, y 1..4.
  auto selectedSet = [&]() {
    // Selected objects lie at the front of the list, so the walk stops after as many as are
    // selected. A set is returned because their order within that block is not under test.
    std::set<int> s;
    int i = 0;
    for (YListItem* it = c.GetFirstObjPtr(); it && i < c.GetNumSelectedObjects(); it = c.GetNextObjPtr(it), ++i)
      s.insert(c.GetObjDataPtr(it)->m_n32ObjNum);
    return s;
  };
  // Numbers in creation order: (4,0)=0, (1,1..2)=1, (7,1..2)=2, (4,3)=3, (9,5)=4.
  c.SelectAllObjects();
  // The rectangle is given as origin and size: 1 + 7 - 1 = 7 is its last column and 1 + 4 - 1 = 4
  // its last row.
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 4, OBJ_REMOVE_IN), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{0, 4}));
  c.SelectAllObjects();
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 4, OBJ_REMOVE_TOUCH), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{0, 4}));
  c.SelectAllObjects();
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 4, OBJ_REMOVE_OUT), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{1, 2, 3}));
  c.SelectAllObjects();
  // The height is 3 here, which moves the bottom row from 4 to 3 and so puts object 3 on the
  // border.
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 3, OBJ_REMOVE_BORDER), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{0, 4}));  // 1 and 2 on the columns, 3 on the bottom row
  // A rectangle one row high still touches what lies on that row.
  c.SelectAllObjects();
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 0, 3, 10, 1, OBJ_REMOVE_TOUCH), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{0, 1, 2, 4}));
  // Insert: one object selected, the others are visited.
  c.UnselectAllObjects();
  // At least one object must be selected before the call, even for an insertion; the last check of
  // this test shows the refusal otherwise.
  c.SelectObject(4);
  // Object 4 lies outside the rectangle but stays selected, since an insertion does not remove
  // anything.
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 4, OBJ_INSERT_IN), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{1, 2, 3, 4}));
  // The region form: a region of the source image at (1, 1).
  YROIBW8 roi(&img, 1, 1, 7, 4);
  c.SelectAllObjects();
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, &roi, OBJ_REMOVE_IN), 0);
  EXPECT_EQ(selectedSet(), (std::set<int>{0, 4}));

  // A width of 0 is refused with 1007 before any object is moved.
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 0, 4, OBJ_REMOVE_IN), 1007);
  c.UnselectAllObjects();
  EXPECT_EQ(ObjSelectObjectsUsingPosition(&c, 1, 1, 7, 4, OBJ_INSERT_IN), 3015);
}

// The source is itself a region at (2, 1) of its parent. Both ways of giving the area must be read
// in top-image coordinates, not relative to the source, and must therefore select alike.
TEST(SelectByPosition, RegionAndRectangleAgreeForAnOffsetSource) {
  Quiet q;
  YImageBW8 parent(12, 8);
  // Pixels at top-image (3, 2), (6, 4) and (10, 6).
  parent.SetPixel(255, 3, 2);
  parent.SetPixel(255, 6, 4);
  parent.SetPixel(255, 10, 6);
  // Seen from this region the three pixels are at (1, 1), (4, 3) and (8, 5). If the rectangle were
  // read in those coordinates, just the second would be in, and two objects would remain instead
  // of one.
  YROIBW8 source(&parent, 2, 1, 10, 7);
  YROIBW8 window(&parent, 3, 2, 4, 3);  // top-image columns 3..6, rows 2..4
  for (int form = 0; form < 2; ++form) {
    YCodedImage c;
    c.SetThreshold(100);
    ObjBuildObjects(&source, &c);
    ASSERT_EQ(c.GetNumObjects(), 3);
    const short code = form == 0 ? ObjSelectObjectsUsingPosition(&c, &window, OBJ_REMOVE_IN)
                                 : ObjSelectObjectsUsingPosition(&c, 3, 2, 4, 3, OBJ_REMOVE_IN);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c.GetNumSelectedObjects(), 1) << "form " << form;  // (3, 2) and (6, 4) are in
    EXPECT_EQ(Order(c).front(), 2) << "form " << form;
  }
}

// Sorting reorders the selected block at the front; unselected objects keep their place behind it,
// whatever their values.
TEST(Sort, ByAreaTouchesOnlyTheSelectedBlock) {
  Four f;
  f.c.UnselectObject(1);  // area 1 stays behind
  EXPECT_EQ(Order(f.c), (std::vector<int>{0, 2, 3, 1}));
  // The areas in the block are 3, 4 and 2 for objects 0, 2 and 3, so ascending order is 3, 0, 2.
  // Object 1 has the smallest area of all and still stays last.
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_AREA, OBJ_SORT_ASCENDING), 0);
  EXPECT_EQ(Order(f.c), (std::vector<int>{3, 0, 2, 1}));
  // Object numbers grow from left to right in this image, so descending gravity centres give
  // descending numbers.
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_GRAVITY_CENTER_X, OBJ_SORT_DESCENDING), 0);
  EXPECT_EQ(Order(f.c), (std::vector<int>{3, 2, 0, 1}));
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_SIGMA_X, OBJ_SORT_ASCENDING), 3013);
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_AREA, static_cast<SORT_OPTIONS>(2)), 3006);
  // Values missing for some objects: those come last, in list order.
  f.c.SetObjectFeature(OBJ_AREA, 2, static_cast<int>(0x80000000u));
  // Object 2 had the largest area and would lead a descending sort. Without a value it goes behind
  // 0 and 3, but it stays ahead of the unselected object 1.
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_AREA, OBJ_SORT_DESCENDING), 0);
  EXPECT_EQ(Order(f.c), (std::vector<int>{0, 3, 2, 1}));
}

// A thousand single-pixel objects have the same area, so the sort must be stable in both
// directions. A descending order made by reversing an ascending one would put object 999 first.
TEST(Sort, ManyEqualValuesStayInOrder) {
  Quiet q;
  YImageBW8 img(2000, 1);
  for (int x = 0; x < 2000; x += 2) img.SetPixel(255, x, 0);
  YCodedImage c;
  c.SetThreshold(100);
  ObjBuildObjects(&img, &c);
  ObjAnalyseObjects(&c, OBJ_AREA);
  for (SORT_OPTIONS option : {OBJ_SORT_ASCENDING, OBJ_SORT_DESCENDING}) {
    EXPECT_EQ(ObjSortObjectsUsingFeature(&c, OBJ_AREA, option), 0);
    const std::vector<int> order = Order(c);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  }
}

// Values are compared as signed numbers: read as unsigned, -3 would come before 5 in descending
// order. Objects 1 and 3 are equal and keep their order both ways.
TEST(Sort, SignedValuesBothWays) {
  Four f;
  const int values[4] = {5, -3, 0, -3};
  for (int i = 0; i < 4; ++i) f.c.SetObjectFeature(OBJ_AREA, i, values[i]);
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_AREA, OBJ_SORT_DESCENDING), 0);
  EXPECT_EQ(Order(f.c), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(ObjSortObjectsUsingFeature(&f.c, OBJ_AREA, OBJ_SORT_ASCENDING), 0);
  EXPECT_EQ(Order(f.c), (std::vector<int>{1, 3, 2, 0}));
}

// The summaries cover the selected objects and return their result through the last argument;
// success or failure is read from YGetError.
TEST(Statistics, Summaries) {
  Four f;
  float mn = 0, mx = 0, avg = 0, var = 0, dev = 0;
  ObjFeatureMinimum(&f.c, OBJ_AREA, mn);
  ObjFeatureMaximum(&f.c, OBJ_AREA, mx);
  ObjFeatureAverage(&f.c, OBJ_AREA, avg);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mx, 4);
  EXPECT_EQ(avg, 2.5f);
  // The squared distances from 2.5 are 0.25, 2.25, 2.25 and 0.25. Their sum 5 is divided by the
  // count 4, not by 3, which gives 1.25.
  ObjFeatureVariance(&f.c, OBJ_AREA, avg, var);
  EXPECT_FLOAT_EQ(var, 1.25f);
  ObjFeatureDeviation(&f.c, OBJ_AREA, avg, dev);
  EXPECT_FLOAT_EQ(dev, std::sqrt(1.25f));
  EXPECT_EQ(YGetError(), 0);

  f.c.UnselectAllObjects();
  f.c.SelectObject(2);
  // The average is an output of this call as well: it changes from 2.5 to 4 without a separate
  // call. One object gives variance 0, not a division by zero.
  ObjFeatureVariance(&f.c, OBJ_AREA, avg, var);
  EXPECT_EQ(avg, 4);
  EXPECT_EQ(var, 0);

  // Large values close together: the variance does not cancel away.
  f.c.SelectAllObjects();
  // The values alternate between 100000 and 100001. Their squares are near 10^10, where
  // neighbouring floats are 1024 apart, so subtracting a squared mean from a mean of squares in
  // float would lose the 0.25.
  for (int i = 0; i < 4; ++i) f.c.SetObjectFeature(OBJ_GRAVITY_CENTER_X, i, 100000.0f + static_cast<float>(i % 2));
  ObjFeatureVariance(&f.c, OBJ_GRAVITY_CENTER_X, avg, var);
  EXPECT_FLOAT_EQ(avg, 100000.5f);
  EXPECT_FLOAT_EQ(var, 0.25f);

  f.c.UnselectAllObjects();
  // A marker value that no deviation can have, so a write on failure would be noticed.
  dev = -1;
  ObjFeatureMinimum(&f.c, OBJ_AREA, mn);
  EXPECT_EQ(YGetError(), 3015);
  // With nothing selected, minimum and maximum still write their outputs, the largest float and
  // its negative, in addition to setting the error.
  EXPECT_EQ(mn, 3.4028235e38f);
  ObjFeatureMaximum(&f.c, OBJ_AREA, mx);
  EXPECT_EQ(mx, -3.4028235e38f);
  ObjFeatureDeviation(&f.c, OBJ_AREA, avg, dev);
  EXPECT_EQ(YGetError(), 3015);
  EXPECT_EQ(dev, -1);  // a failure leaves the caller's variable alone
  f.c.SelectAllObjects();
  // Objects are selected again, so the failure is now the feature without values, 3013, and not
  // the empty selection.
  ObjFeatureAverage(&f.c, OBJ_SIGMA_Y, avg);
  EXPECT_EQ(YGetError(), 3013);
  // A success clears an earlier failure.
  ObjFeatureAverage(&f.c, OBJ_AREA, avg);
  EXPECT_EQ(YGetError(), 0);
}

// Owns a small raster device context that records its drawing calls as text and is deleted with
// the object. Each block in the test below makes its own, so it starts with no recorded calls.
struct Recorder {
  HDC dc = lumarix::platform::CreateRasterDC(64, 64);
  Recorder() { lumarix::platform::SetRecording(dc, true); }
  ~Recorder() { DeleteDC(dc); }
  std::vector<std::string> Calls() { return lumarix::platform::RecordedCalls(dc); }
};

// Compares the exact device calls for runs, boxes, crosses and axes. The coded image is filled
// from one run added by hand, so it has no source image, which matters for the centroid further
// down.
TEST(Drawing, RunsAndFeatureGraphics) {
  Quiet q;
  YCodedImage c;
  YRunData run{10, 20, 5, 1, 0, nullptr};
  c.AddRun(&run);
  ObjBuildObjects(&c);
  {
    Recorder r;
    // LineTo does not draw its end point, so a run of columns 10 to 14 needs a line to 15.
    c.DrawObject(r.dc, 0, 1.0f);
    EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(10,20)", "LineTo(15,20)"}));
  }
  {
    Recorder r;
    // A vertical zoom of 0 means the same as the horizontal one. At zoom 2 the run becomes two
    // rows, 40 and 41, each drawn from 20 to 30.
    c.DrawObjects(r.dc, Y_SELECTED_TRUE, 2.0f, 0.0f);
    EXPECT_EQ(r.Calls(),
              (std::vector<std::string>{"MoveToEx(20,40)", "LineTo(30,40)", "MoveToEx(20,41)", "LineTo(30,41)"}));
  }
  {
    Recorder r;
    // The one object is selected, so asking for unselected objects draws nothing.
    c.DrawObjects(r.dc, Y_SELECTED_FALSE, 1.0f);
    EXPECT_TRUE(r.Calls().empty());
  }
  {
    Recorder r;
    // An area has no figure to draw and gives 1012. A limit width has one, but it was not analysed
    // yet, which gives 3003.
    c.DrawObjectFeature(r.dc, OBJ_AREA, 0, 1.0f);
    EXPECT_EQ(YGetError(), 1012);
    c.DrawObjectFeature(r.dc, OBJ_LIMIT_WIDTH, 0, 1.0f);
    EXPECT_EQ(YGetError(), 3003);
    EXPECT_TRUE(r.Calls().empty());
  }
  ObjAnalyseObjects(&c, OBJ_LIMIT, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y, OBJ_CENTROID_X);
  {
    Recorder r;
    c.SetDrawDiagonals(0);
    // Without diagonals a box is one move and four lines. It is one row high here, so the top and
    // bottom edges lie on the same row and the two side edges have no length.
    c.DrawObjectFeature(r.dc, OBJ_LIMIT_WIDTH, 0, 1.0f);
    EXPECT_EQ(YGetError(), 0);
    // Box of pixels 10..14 on row 20.
    EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(10,20)", "LineTo(14,20)", "LineTo(14,20)", "LineTo(10,20)",
                                                   "LineTo(10,20)"}));
  }
  {
    Recorder r;
    // The mark is a cross centred on (12, 20) with four pixels on each side. The lines run to 17
    // and 25 because the end point is not drawn. The object is passed by list pointer here, not by
    // number.
    c.DrawObjectFeature(r.dc, OBJ_GRAVITY_CENTER_X, c.GetFirstObjPtr(), 1.0f);
    EXPECT_EQ(r.Calls(),
              (std::vector<std::string>{"MoveToEx(8,20)", "LineTo(17,20)", "MoveToEx(12,16)", "LineTo(12,25)"}));
  }
  {
    // The centroid needs a source image, which this coded image has not:
    // its record exists, its values were never computed.
    Recorder r;
    c.DrawObjectFeature(r.dc, OBJ_CENTROID_X, 0, 1.0f);
    EXPECT_EQ(YGetError(), 3013);
    EXPECT_TRUE(r.Calls().empty());
  }
  {
    // Boxes with their diagonals; an ellipse too small for an outline is
    // drawn as its two axes.
    Recorder r;
    c.SetDrawDiagonals(1);
    ObjAnalyseObjects(&c, OBJ_LIMIT45, OBJ_LIMIT22, OBJ_FERET_WIDTH, OBJ_ELLIPSE_ANGLE, OBJ_ELLIPSE);
    for (OBJECT_FEATURES f : {OBJ_LIMIT_WIDTH, OBJ_LIMIT45_WIDTH, OBJ_LIMIT22_WIDTH, OBJ_FERET_ANGLE}) {
      // The recorder is shared by the four features, so the calls of the one before have to be
      // cleared.
      lumarix::platform::ClearRecordedCalls(r.dc);
      c.DrawObjectFeature(r.dc, f, 0, 1.0f);
      EXPECT_EQ(YGetError(), 0) << f;
      const std::vector<std::string> calls = r.Calls();
      // Five calls draw the outline, and each of the two diagonals adds a move and a line.
      ASSERT_EQ(calls.size(), 9u) << f;
      EXPECT_EQ(calls[0].substr(0, 8), "MoveToEx");
      // Dropping the eight letters of MoveToEx leaves the point, for example (10,20), and the
      // fourth line must return to it.
      EXPECT_EQ(calls[4], "LineTo" + calls[0].substr(8));  // the outline closes
    }
    lumarix::platform::ClearRecordedCalls(r.dc);
    YImageBW8 img(40, 30);
    YCodedImage one;
    one.SetThreshold(100);
    // With a single lit pixel both axes have no length, so each is drawn as a move and a line to
    // the same point.
    img.SetPixel(255, 20, 10);
    ObjBuildObjects(&img, &one);
    ObjAnalyseObjects(&one, OBJ_ELLIPSE, OBJ_ELLIPSE_ANGLE);
    one.DrawObjectFeature(r.dc, OBJ_ELLIPSE_WIDTH, 0, 1.0f);
    EXPECT_EQ(r.Calls(),
              (std::vector<std::string>{"MoveToEx(21,11)", "LineTo(21,11)", "MoveToEx(21,11)", "LineTo(21,11)"}));
  }
  {
    // Objects whose runs were detached draw nothing and do not crash.
    Recorder r;
    // The object stays in the list without runs. Its area can still be computed and is 0, while a
    // Feret width needs a hull and reports 32767.
    c.DetachRunsFromObj(0);
    c.DrawObjects(r.dc, Y_SELECTED_ANY, 1.0f);
    EXPECT_TRUE(r.Calls().empty());
    EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_AREA), 0);
    EXPECT_EQ(IntFeature(c, OBJ_AREA, 0), 0);
    EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_FERET_WIDTH), 32767);  // no hull to measure
  }
}

}  // namespace
