// Rectangle and wedge shapes (lattices, handles, distances) and shape
// files (layout, round trips, refusals, hostile files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

// Checks rectangle, wedge and circle shapes through their public calls, mostly by comparing
// geometry, error codes and saved bytes with values worked out by hand. SetUp puts the shape
// library's global state into degrees with a cleared error code, and TearDown undoes this and
// compares the world's daughter count with the one taken at the start, so a shape a test leaves
// behind shows up there. Path hands out file names that TearDown deletes, while Read and Write let
// the file tests inspect, cut and forge shape files. Centre, CheckLatticeForms and Tree are shared
// by several tests.
struct ShapeFiles : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
    baseline = OrvaWorld.GetNumDaughters();
  }
  void TearDown() override {
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);
    for (const std::string& p : paths) std::remove(p.c_str());
  }
  // Returns a copy of the name, so a later call that makes the vector grow cannot invalidate a
  // path the test still holds. Every name handed out is removed in TearDown, whether or not the
  // test wrote the file.
  std::string Path(const char* name) {
    paths.push_back(testsupport::TempPath(std::string("_") + name));  // unique: tests run in parallel
    return paths.back();
  }
  // A file that cannot be opened gives an empty vector rather than a failure. The character is
  // kept in an int because EOF must stay distinct from the byte 0xFF.
  static std::vector<unsigned char> Read(const std::string& p) {
    std::vector<unsigned char> v;
    if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<unsigned char>(c));
      std::fclose(f);
    }
    return v;
  }
  // Must return void, since a fatal gtest assertion needs it; a failure leaves this function only,
  // and the calling test goes on. An empty vector still creates or empties the file, which the
  // truncation test uses for its cut at 0 bytes.
  static void Write(const std::string& p, const std::vector<unsigned char>& v) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!v.empty()) std::fwrite(v.data(), 1, v.size(), f);
    std::fclose(f);
  }
  unsigned baseline = 0;
  std::vector<std::string> paths;
  TraceCapture trace{Y_TRACE_SILENT};
};

YPoint Centre(YShape* s) { return s->CastToFrame()->GetCenter(); }

TEST_F(ShapeFiles, RectangleIndexTable) {
  YRectangleShape r;
  EXPECT_EQ(r.GetNumCols(), 0u);
  EXPECT_EQ(r.GetNumRows(), 0u);
  // Without an index table there is no lattice to look in, so the answer is the all-ones index
  // together with an error code.
  EXPECT_EQ(r.GetDaughterIndex(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(YGetError(), 12009);
  r.SetIndexed(3, 2);
  EXPECT_EQ(r.GetMaxIndex(), 6u);
  EXPECT_EQ(r.GetNumCols(), 3u);
  EXPECT_TRUE(r.GetIndexed() && r.Get2DArray());
  struct Case {
    unsigned col, row, index;
    // A cell's slot is column x rows + row, so with 2 rows cell (2, 1) is 2 x 2 + 1 = 5. Row 2 and
    // column 3 are each one past the end, and each has its own code.
    int code;
  } cases[] = {
      {0, 0, 0, 0}, {0, 1, 1, 0}, {1, 0, 2, 0}, {2, 1, 5, 0}, {0, 2, 0xFFFFFFFFu, 1011}, {3, 0, 0xFFFFFFFFu, 1012}};
  for (const Case& c : cases) {
    // Clears the code left by the previous lookup, so that the 0 expected for a good cell belongs
    // to this one.
    YOk();
    EXPECT_EQ(r.GetDaughterIndex(c.col, c.row), c.index) << c.col << "," << c.row;
    EXPECT_EQ(YGetError(), c.code);
  }
  // A table can be set up only once: the second call is refused and the six slots stay.
  r.SetIndexed(2, 2);
  EXPECT_EQ(YGetError(), 12005);
  EXPECT_EQ(r.GetMaxIndex(), 6u);
}

TEST_F(ShapeFiles, RectangleLatticeAndOneCell) {
  YRectangleShape r(0, 0, 10, 4, 0);
  r.Clone(&OrvaWorld);  // nothing to do with the lattice: a sibling copy
  // The copy joined the world as its last daughter. It has to be deleted here, or the count in
  // TearDown would be one too high.
  delete OrvaWorld.GetDaughter(OrvaWorld.GetNumDaughters() - 1);
  r.SetIndexed(3, 2);
  std::vector<YPointShape*> pts;
  for (unsigned c = 0; c < 3; ++c)
    for (unsigned w = 0; w < 2; ++w) {
      // Starts away from every cell, so a point found in its cell afterwards was moved there by
      // ArrangeDaughters.
      pts.push_back(new YPointShape(7, 7));
      pts.back()->SetRotatable(0, 0), pts.back()->SetResizable(0, 0);
      pts.back()->AttachIndexed(&r, r.GetDaughterIndex(c, w));
      // Marks the point as owned by its mother, which deletes it along with itself. Points on the
      // stack are never marked so and are detached by hand instead.
      pts.back()->SetAllocated(1, 0);
    }
  r.ArrangeDaughters();
  for (unsigned c = 0; c < 3; ++c)
    for (unsigned w = 0; w < 2; ++w) {
      YShape* d = r.GetDaughter(c, w);
      // The outer columns lie on the rectangle's sides: three columns across a width of 10 are 10
      // / (3 - 1) = 5 apart, at -5, 0 and 5. The two rows lie at -2 and 2, half the height of 4
      // either way.
      EXPECT_FLOAT_EQ(Centre(d).x, -5.0f + 5.0f * c);
      EXPECT_FLOAT_EQ(Centre(d).y, w ? 2.0f : -2.0f);
      EXPECT_FLOAT_EQ(d->CastToFrame()->GetAngle(), 0);
      EXPECT_FLOAT_EQ(d->CastToFrame()->GetScale(), 1);
    }
  YRectangleShape one(0, 0, 10, 4, 0);
  // One column and one row leave no gap to divide the size by, since columns - 1 is 0; the single
  // cell is expected at the centre.
  one.SetIndexed(1, 1);
  YPointShape p(3, 3);
  p.AttachIndexed(&one, 0);
  one.ArrangeDaughters();
  EXPECT_FLOAT_EQ(Centre(&p).x, 0);
  EXPECT_FLOAT_EQ(Centre(&p).y, 0);
  p.Detach();
}

TEST_F(ShapeFiles, AListOfDaughtersWithAutoArrangeIsLeftInPlace) {
  YRectangleShape r(0, 0, 10, 4, 0);
  YPointShape p(3, 1);
  p.Attach(&r);
  r.SetAutoArrange(1, 0);
  r.InvalidateWorld();
  r.ValidateWorld();  // no row count: no lattice, no division
  EXPECT_FLOAT_EQ(Centre(&p).x, 3);
  p.Detach();
}

TEST_F(ShapeFiles, WedgeLattices) {
  {
    YWedgeShape w(0, 0, 20, -5, 0, 1);  // outer radius 10, inner 5, full circle
    w.SetIndexed(4, 2);
    std::vector<YPointShape*> d;
    for (unsigned i = 0; i < 8; ++i) {
      d.push_back(new YPointShape);
      d.back()->SetRotatable(0, 0);
      d.back()->AttachIndexed(&w, i);
      d.back()->SetAllocated(1, 0);
    }
    w.ArrangeDaughters();
    for (unsigned c = 0; c < 4; ++c)
      for (unsigned r = 0; r < 2; ++r) {
        const YPoint p = Centre(w.GetDaughter(c, r));
        // Row 0 lies on the outer circle and row 1 on the inner one. On a full circle the four
        // columns are a quarter turn apart, not a third, because a last column at 360 degrees
        // would fall on the first.
        EXPECT_NEAR(p.Modulus(), r ? 5.0f : 10.0f, 1e-4);
        EXPECT_NEAR(p.x / p.Modulus(), std::cos(c * M_PI / 2), 1e-5);
        EXPECT_NEAR(p.y / p.Modulus(), std::sin(c * M_PI / 2), 1e-5);
      }
  }
  {
    // The trailing float selects the form that takes an arc in degrees, where the int 1 above
    // means a full circle. An open arc has columns at both ends, so three of them over 180 degrees
    // stand at 0, 90 and 180, giving x = 10, 0 and -10.
    YWedgeShape w(YPoint(0, 0), 20, -5, 0, 180.0f);
    w.SetIndexed(3, 2);
    for (unsigned i = 0; i < 6; ++i) {
      auto* p = new YPointShape;
      p->AttachIndexed(&w, i);
      p->SetAllocated(1, 0);
    }
    w.ArrangeDaughters();
    for (unsigned c = 0; c < 3; ++c) EXPECT_NEAR(Centre(w.GetDaughter(c, 0)).x, 10 * std::cos(c * M_PI / 2), 1e-4);
  }
  {
    YWedgeShape w(YPoint(0, 0), 20, -5, 0, 90.0f);  // one row, one column
    // A single column has no angular step; it takes the start angle, and the single row takes the
    // outer radius, which puts the point at (10, 0).
    w.SetIndexed(1, 1);
    YPointShape p(4, 4);
    p.AttachIndexed(&w, 0);
    w.ArrangeDaughters();
    EXPECT_TRUE(std::isfinite(Centre(&p).x) && std::isfinite(Centre(&p).y));
    EXPECT_NEAR(Centre(&p).x, 10, 1e-4);
    p.Detach();
  }
}

// The (column, row) forms of AttachIndexed and Clone, for both lattice
// mothers: cells at slot col x rows + row, alternate cells, refusals.
template <class Lattice>
void CheckLatticeForms(Lattice& mother, Lattice& plain) {
  YPointShape model(1, 1);
  // The last argument asks for alternate cells, those whose column + row is even. With 2 rows they
  // are slots 0, 1 x 2 + 1 = 3 and 2 x 2 + 0 = 4 of the six.
  model.Clone(&mother, 3, 2, 1);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_TRUE(mother.GetIndexed() && mother.Get2DArray());
  ASSERT_EQ(mother.GetMaxIndex(), 6u);
  EXPECT_EQ(mother.GetNumDaughters(), 3u);
  const bool filled[6] = {true, false, false, true, true, false};  // (0,0), (1,1), (2,0)
  for (unsigned i = 0; i < 6; ++i) {
    YShape* d = mother.GetDaughter(i);
    EXPECT_EQ(d != nullptr, filled[i]) << i;
    if (d) {
      EXPECT_TRUE(d->GetAllocated() && d->GetType() == INS_POINT_SHAPE && d->GetMother() == &mother);
    }
  }
  EXPECT_EQ(mother.GetDaughter(1, 1), mother.GetDaughter(3u));

  YPointShape p;
  p.AttachIndexed(&mother, 1, 0);  // an empty cell: slot 2
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(mother.GetDaughter(2u), &p);
  EXPECT_EQ(p.GetDaughterIndex(), 2u);
  YPointShape q;
  struct Refusal {
    unsigned col, row;
    int code;
  } refusals[] = {{1, 0, 12002}, {0, 2, 1011}, {3, 0, 1012}};
  // The first refusal is the cell p has just taken, the others lie past the last row and column. A
  // refused attach must leave q with the mother it had, here the world it joined on construction.
  for (const Refusal& r : refusals) {
    q.AttachIndexed(&mother, r.col, r.row);
    EXPECT_EQ(YGetError(), r.code) << r.col << "," << r.row;
    EXPECT_EQ(q.GetMother(), &OrvaWorld);
  }
  q.AttachIndexed(&plain, 0, 0);  // not a lattice
  EXPECT_EQ(YGetError(), 12009);
  EXPECT_EQ(q.GetMother(), &OrvaWorld);

  model.Clone(&mother, 2, 2, 0);  // the mother already has a table
  EXPECT_EQ(YGetError(), 12005);
  // Three copies and p: the refused Clone added nothing.
  EXPECT_EQ(mother.GetNumDaughters(), 4u);
  p.Detach();
  // With the alternate option off, all 2 x 2 cells are filled.
  model.Clone(&plain, 2, 2, 0);
  EXPECT_EQ(plain.GetNumDaughters(), 4u);
  EXPECT_EQ(YGetError(), 0);
}

TEST_F(ShapeFiles, LatticeAttachAndCloneByCell) {
  {
    YRectangleShape r(0, 0, 10, 4, 0), plain(0, 0, 10, 4, 0);
    CheckLatticeForms(r, plain);
  }
  {
    YWedgeShape w(0, 0, 20, -5, 0, 1), plain(0, 0, 20, -5, 0, 1);
    CheckLatticeForms(w, plain);
  }
  {  // an AutoArrange mother arranges its copies
    YRectangleShape r(0, 0, 10, 4, 0);
    r.SetAutoArrange(1, 0);
    YPointShape model(7, 7);
    model.Clone(&r, 3, 2, 0);
    EXPECT_FLOAT_EQ(Centre(r.GetDaughter(2, 1)).x, 5.0f);
    EXPECT_FLOAT_EQ(Centre(r.GetDaughter(2, 1)).y, 2.0f);
  }
}

TEST_F(ShapeFiles, WedgeHandleAnglesByForm) {
  YWedgeShape a(0, 0, 10, 0, 0, 1);
  EXPECT_FLOAT_EQ(a.GetMidHandleAngle(), 3.1415927f);
  EXPECT_FLOAT_EQ(a.GetEndHandleAngle(), 6.2831855f);
  // When dragging by points, the angles of a full circle are 2 pi / 3 and 4 pi / 3 instead of pi
  // and 2 pi, which keeps the end handle from landing on the start. They are read only after a new
  // Set.
  a.SetDraggingMode(Y_DRAG_BY_POINTS);
  a.Set(YPoint(0, 0), 10, 0, 0, 1);
  EXPECT_FLOAT_EQ(a.GetMidHandleAngle(), 2.0943952f);
  EXPECT_FLOAT_EQ(a.GetEndHandleAngle(), 4.1887903f);
  // Building from two points also selects dragging by points, yet the mid handle stays at half a
  // turn, unlike after the Set above.
  YWedgeShape b(YPoint(0, 0), YPoint(5, 0), 0, 1);
  EXPECT_EQ(b.GetDraggingMode(), Y_DRAG_BY_POINTS);
  EXPECT_FLOAT_EQ(b.GetMidHandleAngle(), 3.1415927f);
}

TEST_F(ShapeFiles, RectangleDragging) {
  // By points: corner 2 follows the cursor, corner 1 stays.
  YRectangleShape r(0, 0, 10, 4, 0);
  r.SetDragable(1, 0), r.SetRotatable(1, 0), r.SetResizable(1, 0);
  r.SetDraggingMode(Y_DRAG_BY_POINTS);
  YPoint k1, k2, k3, k4;
  r.GetRectangle().GetCorners(k1, k2, k3, k4);  // (-5,-2) (5,-2) (-5,2) (5,2)
  int x, y;
  // The cursor lives in whole display pixels, so handle positions are converted first. HitTest
  // must then run before Drag, since Drag moves the handle that was hit.
  OrvaWorld.LocalToDisplay(k2, x, y);
  YShape::SetCursor(x, y);
  r.HitTest(0);
  ASSERT_EQ(YShape::GetHitShape(), &r);
  EXPECT_EQ(YShape::GetHitHandle(), 13);
  r.Drag(-5 + 0, -2 + 8);  // straight up from corner 1 by 8... in display pixels
  YPoint n1, n2, n3, n4;
  r.GetRectangle().GetCorners(n1, n2, n3, n4);
  EXPECT_NEAR(n1.x, k1.x, 1e-3);
  EXPECT_NEAR(n1.y, k1.y, 1e-3);
  const YPoint P = OrvaWorld.DisplayToLocal(-5, 6);
  // Corner 1 is fixed and corner 2 lands on the cursor, so the new width is the distance between
  // them and the rectangle turns to match. P is the display point (-5, 6) passed to Drag, taken
  // back to local units.
  EXPECT_NEAR(r.GetRectangle().GetSizeX(), (P - k1).Modulus(), 1e-3);
  EXPECT_NEAR(n2.x, P.x, 1e-3);
  EXPECT_NEAR(n2.y, P.y, 1e-3);
  // Corner 4 is hit but does not drag.
  YShape::SetCursor(0, 0);
  YRectangleShape s(20, 20, 10, 30, 0);
  s.SetDragable(1, 0), s.SetRotatable(1, 0), s.SetResizable(1, 0);
  s.SetDraggingMode(Y_DRAG_BY_POINTS);
  s.GetRectangle().GetCorners(k1, k2, k3, k4);
  OrvaWorld.LocalToDisplay(k4, x, y);
  YShape::SetCursor(x, y);
  s.HitTest(0);
  EXPECT_EQ(YShape::GetHitHandle(), 15);
  s.Drag(100, 100);
  EXPECT_FLOAT_EQ(s.GetRectangle().GetSizeX(), 10);
  // Centred: mid-edge 2 to a point at distance 7 sets the width to 14.
  YRectangleShape c(0, 0, 10, 4, 0);
  c.SetDragable(1, 0), c.SetRotatable(1, 0), c.SetResizable(1, 0);
  OrvaWorld.LocalToDisplay(YPoint(5, 0), x, y);
  YShape::SetCursor(x, y);
  c.HitTest(0);
  EXPECT_EQ(YShape::GetHitHandle(), 9);
  c.Drag(0, 7);
  const YPoint q = OrvaWorld.DisplayToLocal(0, 7);
  // In this mode the centre is what stays fixed, so the cursor's distance from it is half the new
  // width, and its direction is the new angle.
  EXPECT_NEAR(c.GetRectangle().GetSizeX(), 2 * q.Modulus(), 1e-3);
  EXPECT_NEAR(c.GetRectangle().GetRadians(), std::atan2(q.y, q.x), 1e-4);
  // Without Resizable only the angle changes; without either, no hit.
  c.Set(YPoint(0, 0), 10, 4, 0);
  c.SetResizable(0, 0);
  YShape::SetCursor(x, y);
  c.HitTest(0);
  c.Drag(0, 7);
  EXPECT_FLOAT_EQ(c.GetRectangle().GetSizeX(), 10);
  c.Set(YPoint(0, 0), 10, 4, 0);
  c.SetRotatable(0, 0);
  // x and y still hold the display position of (5, 0). Set has just restored the rectangle, so
  // this is mid-edge 2 again, and only the cleared flags can explain a miss.
  YShape::SetCursor(x, y);
  c.HitTest(0);
  EXPECT_EQ(YShape::GetHitShape(), nullptr);
}

TEST_F(ShapeFiles, RectangleDistances) {
  YRectangleShape r(0, 0, 10, 4, 0);
  int x, y;
  OrvaWorld.LocalToDisplay(YPoint(0, 1), x, y);
  YShape::SetCursor(x, y);
  r.Closest();
  EXPECT_EQ(YShape::GetClosestShape(), &r);
  // Inside, the distance is to the nearest side: from about (0, 1) to the side at y = 2. The
  // cursor is converted back from its pixel so that rounding to the display does not count as an
  // error.
  EXPECT_NEAR(YShape::m_f32BestDistance, 2 - r.DisplayToLocal(x, y).y, 1e-4);
  OrvaWorld.LocalToDisplay(YPoint(8, 6), x, y);
  YShape::SetCursor(x, y);
  r.Closest();
  const YPoint p = r.DisplayToLocal(x, y);
  // Beyond a corner the distance is to the corner itself: from about (8, 6) to (5, 2) it is the
  // hypotenuse of 3 and 4, so 5. This is larger than the earlier result, which therefore must not
  // carry over to the new cursor.
  EXPECT_NEAR(YShape::m_f32BestDistance, std::hypot(p.x - 5, p.y - 2), 1e-4);
}

// --- files ---------------------------------------------------------------------

TEST_F(ShapeFiles, CircleFileLayout) {
  YCircleShape c(1, 2, 6, 0, 1);
  c.SetName("disc");
  const std::string p = Path("circle.shp");
  c.Save(p.c_str(), 0);
  ASSERT_EQ(YGetError(), 0);
  const std::vector<unsigned char> b = Read(p);
  const std::vector<unsigned char> head = {0x59, 0x11, 0x01, 0x49, 0x04, 0x00, 0x00, 0x00};
  // Keeps the iterators below within the vector, as they reach 8 bytes in from the front and 12
  // back from the end.
  ASSERT_GE(b.size(), 12u);
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 8), head);
  // Shared part ends: ... name, flags, slot count 0.
  EXPECT_EQ(std::vector<unsigned char>(b.end() - 4, b.end()), std::vector<unsigned char>(4, 0));
  // The file ends with the name's four characters, four bytes of flags and four of slot count, so
  // the name starts 12 bytes from the end.
  EXPECT_EQ(std::string(b.end() - 12, b.end() - 8), "disc");

  YCircleShape d;
  d.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_STREQ(d.GetName(), "disc");
  EXPECT_FLOAT_EQ(d.GetCircle().GetRadius(), 3);
  // Two thirds of a full turn, halved: 6.2832 x 2/3 x 1/2 = 2.0944 radians.
  EXPECT_FLOAT_EQ(d.GetMidHandleAngle(), 6.2831855f * 0.6666667f * 0.5f);
  EXPECT_EQ(d.GetNumDaughters(), 0u);
  // Another class: 1105, a shape of another type with the same header: 32767.
  YLineShape l;
  l.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 1105);
  std::vector<unsigned char> other = b;
  // Byte 4 is the low byte of the shape type. The signature before it is untouched, so the file
  // gets past the header check that stops the line shape and fails on its type instead.
  other[4] = 11;
  Write(p, other);
  d.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 32767);
  d.Load(Path("missing.shp").c_str(), 1);
  EXPECT_EQ(YGetError(), 1102);
}

// Builds three levels below a root that the caller must delete. Everything under the root is
// marked Allocated, so deleting the root frees the whole tree. The rectangle's table is only
// partly filled, with slots 0, 3 and 5 as cells (0, 0), (1, 1) and (2, 1), so files must also
// carry empty slots and missing names.
YShape* Tree() {
  auto* root = new YFrameShape(1, 2, 30, 2, 10, 20);
  root->SetName("root");
  auto* a = new YRectangleShape(0, 0, 10, 4, 15);
  a->Attach(root);
  a->SetAllocated(1, 0);
  a->SetIndexed(3, 2);
  for (unsigned i : {0u, 3u, 5u}) {
    auto* w = new YWedgeShape(YPoint(1, 1), 8, 2, 10, 45.0f);
    w->SetName(i == 3 ? "w3" : nullptr);
    w->AttachIndexed(a, i);
    w->SetAllocated(1, 0);
    auto* pt = new YPointShape(i, 1);
    pt->Attach(w);
    pt->SetAllocated(1, 0);
  }
  auto* c = new YCircleShape(YPoint(0, 0), YPoint(4, 0), 0);
  c->Attach(root);
  c->SetAllocated(1, 0);
  auto* l = new YLineShape(1, 1, 5, 60);
  l->Attach(root);
  l->SetAllocated(1, 0);
  return root;
}

TEST_F(ShapeFiles, TreesRoundTripByteForByte) {
  YShape* root = Tree();
  const std::string p = Path("tree.shp"), q = Path("tree2.shp");
  root->Save(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  YFrameShape copy;
  copy.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(copy.GetNumDaughters(), 3u);
  auto* rect = static_cast<YRectangleShape*>(copy.GetDaughter(0u));
  ASSERT_EQ(rect->GetType(), INS_RECTANGLE_SHAPE);
  EXPECT_TRUE(rect->GetIndexed() && rect->Get2DArray());
  EXPECT_EQ(rect->GetNumRows(), 2u);
  EXPECT_EQ(rect->GetNumCols(), 3u);
  EXPECT_EQ(rect->GetDaughter(0, 1), nullptr);
  ASSERT_NE(rect->GetDaughter(1, 1), nullptr);
  EXPECT_STREQ(rect->GetDaughter(1, 1)->GetName(), "w3");
  EXPECT_EQ(rect->GetDaughter(1, 1)->GetNumDaughters(), 1u);  // third level
  EXPECT_TRUE(rect->GetDaughter(2, 1)->GetDaughter(0u)->GetAllocated());
  auto* w = static_cast<YWedgeShape*>(rect->GetDaughter(2, 1));
  // The wedge spans 45 degrees, so its end handle is at pi / 4 and its mid handle at half of that.
  EXPECT_NEAR(w->GetEndHandleAngle(), 3.1415927f / 4, 1e-6);
  EXPECT_NEAR(w->GetMidHandleAngle(), 3.1415927f / 8, 1e-6);
  EXPECT_FALSE(copy.GetAllocated());  // the receiver's own bit
  // Saving the loaded copy and comparing bytes covers every stored field at once, including those
  // not checked one by one above.
  copy.Save(q.c_str(), 1);
  // The root copy lacks Allocated, the saved root had none either.
  EXPECT_EQ(Read(p), Read(q));
  delete root;
  copy.DetachDaughters();  // loaded daughters are Allocated: deleted here
}

TEST_F(ShapeFiles, DaughtersOptionAndLayoutOfEmptyNames) {
  YShape* root = Tree();
  const std::string p = Path("nod.shp"), q = Path("nod2.shp");
  root->Save(p.c_str(), 0);
  // The file holds no daughters, so asking for them must be no error and must add none.
  for (int daughters : {0, 1}) {
    YFrameShape f;
    f.Load(p.c_str(), daughters);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(f.GetNumDaughters(), 0u);
  }
  // Loading a file with daughters without them reads the shape alone.
  root->Save(q.c_str(), 1);
  YFrameShape f;
  f.Load(q.c_str(), 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_STREQ(f.GetName(), "root");
  EXPECT_EQ(f.GetNumDaughters(), 0u);
  // No name and an empty name store the same bytes.
  YPointShape a(1, 1), b(1, 1);
  b.SetName("");
  a.Save(p.c_str(), 0);
  b.Save(q.c_str(), 0);
  EXPECT_EQ(Read(p), Read(q));
  b.Load(p.c_str(), 0);
  // Both spellings store a length of 0, so an empty name comes back from a file as no name at all.
  EXPECT_EQ(b.GetName(), nullptr);
  delete root;
}

TEST_F(ShapeFiles, EveryTruncationFailsAndLeavesTheShapeAsItWas) {
  YShape* root = Tree();
  const std::string p = Path("full.shp"), q = Path("cut.shp"), r = Path("before.shp"), s = Path("after.shp");
  root->Save(p.c_str(), 1);
  const std::vector<unsigned char> full = Read(p);
  YFrameShape target(5, 5, 0, 1, 3, 3);
  target.SetName("mine");
  target.Save(r.c_str(), 1);
  // Cuts at every length through the first 200 bytes, then at every seventh to keep the run short.
  // n stays below the full size, so each file lacks at least one byte.
  for (std::size_t n = 0; n < full.size(); n += (n < 200 ? 1 : 7)) {
    Write(q, std::vector<unsigned char>(full.begin(), full.begin() + n));
    target.Load(q.c_str(), 1);
    EXPECT_EQ(YGetError(), 1103) << n;
    target.Save(s.c_str(), 1);
    // Saving the target and comparing with the copy made before the loop shows whether a failed
    // load changed anything stored. It is fatal because a changed target would make every later
    // comparison fail too.
    ASSERT_EQ(Read(r), Read(s)) << "changed by a file cut at " << n;
  }
  delete root;
}

TEST_F(ShapeFiles, HostileFilesFailCleanly) {
  YRectangleShape base(0, 0, 4, 4, 0);
  const std::string p = Path("h.shp"), before = Path("hb.shp"), after = Path("ha.shp");
  base.Save(before.c_str(), 1);
  // Writes the low byte first whatever the host's byte order, as the file format does.
  auto le = [](std::vector<unsigned char>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
  };
  auto f32 = [&](std::vector<unsigned char>& v, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    le(v, u);
  };
  // A rectangle body up to the start of the shared part.
  auto head = [&](std::vector<unsigned char>& v) {
    // Assigns, so whatever v held is dropped. The bytes stop after the dragging mode; each case
    // goes on in file order with name length, flags and slot count, then a record for each slot
    // that opens with the daughter's type.
    v = {0x59, 0x13, 0x01, 0x4B};
    le(v, 6);
    v.push_back(1);  // shape body version
    v.push_back(1);  // rectangle
    v.push_back(2);  // frame
    v.push_back(1);  // point
    f32(v, 0), f32(v, 0), f32(v, 0), f32(v, 1), f32(v, 2), f32(v, 2);
    v.push_back(1);  // shared part
    le(v, 0);        // dragging mode
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int code;
  };
  std::vector<Case> cases;
  {
    std::vector<unsigned char> v;
    head(v);
    // One more than this length is 0 in 32 bits, so a buffer sized as length + 1 would be empty.
    // The load must fail as for a file that is too short.
    le(v, 0xFFFFFFFFu);  // name length that wraps
    cases.push_back({"name length", v, 1103});
  }
  {
    std::vector<unsigned char> v;
    head(v);
    le(v, 0);
    le(v, INS_INDEXED | 0x445);
    // At four bytes a slot the table would take 2^32 bytes, which is 0 in 32 bits. The count has
    // to be refused as a short file, not used to size a table.
    le(v, 0x40000000u);  // a billion slots in a few bytes
    cases.push_back({"slot count", v, 1103});
  }
  {
    // Rectangles nested far deeper than any model.
    std::vector<unsigned char> v;
    head(v);
    le(v, 0), le(v, 0x445), le(v, 1);
    // Each level is a rectangle with one slot holding the next. The data also stops short after
    // the last level, but the code expected is not the one for a short file, so the depth limit
    // must be reached before the bytes run out.
    for (int d = 0; d < 200; ++d) {
      le(v, INS_RECTANGLE_SHAPE);
      v.push_back(1), v.push_back(1), v.push_back(2), v.push_back(1);
      f32(v, 0), f32(v, 0), f32(v, 0), f32(v, 1), f32(v, 2), f32(v, 2);
      v.push_back(1), le(v, 0), le(v, 0), le(v, 0x445), le(v, 1);
    }
    cases.push_back({"depth", v, 32767});
  }
  {
    std::vector<unsigned char> v;
    head(v);
    le(v, 0), le(v, 0x445), le(v, 1);
    le(v, INS_WORLD_SHAPE);  // a world cannot be a daughter
    cases.push_back({"daughter type", v, 32767});
  }
  {
    std::vector<unsigned char> v;
    head(v);
    v.back() = 0;
    // The dragging mode fills the last four bytes, so the fifth from the end is the shared part's
    // version.
    v[v.size() - 5] = 9;  // shared part version 9
    cases.push_back({"version", v, 12010});
  }
  for (const Case& c : cases) {
    Write(p, c.bytes);
    // All cases load into the same rectangle, so each one also relies on the earlier failures
    // having left it unchanged.
    base.Load(p.c_str(), 1);
    EXPECT_EQ(YGetError(), c.code) << c.what;
    base.Save(after.c_str(), 1);
    EXPECT_EQ(Read(before), Read(after)) << c.what;
  }
  // 2DArray, rows 0 and AutoArrange load, and validation places nothing.
  {
    std::vector<unsigned char> v;
    head(v);
    le(v, 0), le(v, 0x445 | INS_INDEXED | INS_2D_ARRAY | INS_AUTO_ARRANGE), le(v, 1);
    le(v, INS_POINT_SHAPE);
    v.push_back(1), v.push_back(2), v.push_back(1);
    f32(v, 3), f32(v, 3), f32(v, 0), f32(v, 1);
    v.push_back(1), le(v, 0), le(v, 0), le(v, 0x445), le(v, 0);
    // The row count comes after the daughters' records, not beside the slot count. With 0 rows the
    // column count cannot be found by dividing slots by rows; it has to read as 0, and the point
    // stays at 3.
    le(v, 0);  // rows
    Write(p, v);
    YRectangleShape r;
    r.Load(p.c_str(), 1);
    ASSERT_EQ(YGetError(), 0);
    r.InvalidateWorld();
    r.ValidateWorld();
    EXPECT_EQ(r.GetNumCols(), 0u);
    EXPECT_FLOAT_EQ(Centre(r.GetDaughter(0u)).x, 3);
    r.DetachDaughters();
  }
}

TEST_F(ShapeFiles, AnIndexedFileIntoAShapeWithATableIsRefused) {
  YRectangleShape src(0, 0, 4, 4, 0);
  src.SetIndexed(2, 1);
  YPointShape a;
  a.AttachIndexed(&src, 1);
  const std::string p = Path("idx.shp");
  src.Save(p.c_str(), 1);
  YRectangleShape dst;
  YPointShape mine;
  // dst never gets a table of its own; one ordinary daughter is enough for an indexed file to be
  // refused, and that daughter has to survive.
  mine.Attach(&dst);
  dst.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 12005);
  EXPECT_EQ(dst.GetNumDaughters(), 1u);
  EXPECT_EQ(dst.GetDaughter(0u), &mine);
  mine.Detach();
  a.Detach();
}

TEST_F(ShapeFiles, ANewerBodyVersionIsRefused) {
  YRectangleShape r(0, 0, 4, 4, 0);
  const std::string p = Path("v2.shp");
  r.Save(p.c_str(), 0);
  std::vector<unsigned char> b = Read(p);
  // Offset 8 is the first byte after the four signature bytes and the four of the type: the
  // version of the shape body, which is 1 in the files these shapes write.
  b[8] = 2;
  Write(p, b);
  r.Load(p.c_str(), 0);
  EXPECT_EQ(YGetError(), 12010);
}

// --- masks ---------------------------------------------------------------------

TEST_F(ShapeFiles, RectangleMaskRuns) {
  YImageBW8 img(70, 50);
  YRectangleShape r(50, 40, 20, 10, 0);
  r.SetupMask(&img);
  ASSERT_EQ(YGetError(), 0);
  YVectorTemplate<YRun>& runs = img.GetMaskRuns();
  // The rectangle spans y 35 to 45 and x 40 to 60. The row at its far edge is left out, giving 10
  // rows, while both edge columns count, giving 21 pixels.
  ASSERT_EQ(runs.GetNumElements(), 10u);
  for (unsigned i = 0; i < 10; ++i) {
    const YRun& run = runs.GetDataPtr()[i];
    EXPECT_EQ(run.y, 35 + static_cast<int>(i));
    EXPECT_EQ(run.x, 40);
    EXPECT_EQ(run.end - run.start, 21);
    EXPECT_EQ(img.GetRunPtr(run), img.GetImagePtr(40, 35 + i));
  }
  // Partly outside: clipped to the region's columns and rows.
  YImageBW8 small(45, 38);
  r.SetupMask(&small);
  // Rows 35 to 37 and columns 40 to 44 are what a 45 x 38 image still holds: 3 runs of 5 pixels.
  ASSERT_EQ(small.GetMaskRuns().GetNumElements(), 3u);
  EXPECT_EQ(small.GetMaskRuns().GetDataPtr()[2].y, 37);
  EXPECT_EQ(small.GetMaskRuns().GetDataPtr()[0].end - small.GetMaskRuns().GetDataPtr()[0].start, 5);
  // Colour regions count 3 bytes a pixel; far outside: no runs.
  YImageC24 colour(70, 50);
  r.SetupMask(&colour);
  EXPECT_EQ(colour.GetMaskRuns().GetDataPtr()[0].end - colour.GetMaskRuns().GetDataPtr()[0].start, 63);
  YRectangleShape away(-500, 40, 20, 10, 0);
  away.SetupMask(&img);
  EXPECT_EQ(YGetError(), 0);
  // img still carried the ten runs from the first call, so a mask that misses the image must clear
  // them rather than leave them.
  EXPECT_EQ(img.GetMaskRuns().GetNumElements(), 0u);
  // A turned rectangle: every masked pixel lies inside it (up to a pixel).
  YRectangleShape t(35, 25, 30, 12, 30);
  t.SetupMask(&img);
  ASSERT_GT(img.GetMaskRuns().GetNumElements(), 20u);
  unsigned count = 0;
  for (unsigned i = 0; i < img.GetMaskRuns().GetNumElements(); ++i) {
    const YRun& run = img.GetMaskRuns().GetDataPtr()[i];
    for (int x = run.x; x < run.x + (run.end - run.start); ++x, ++count) {
      const YPoint p = t.DisplayToLocal(x, run.y);  // the rectangle's own frame
      EXPECT_LE(std::fabs(p.x), 15 + 1.5);
      EXPECT_LE(std::fabs(p.y), 6 + 1.5);
    }
  }
  // The pixel count should come near the area, 30 x 12 = 360; the margin allows for the slanted
  // edges.
  EXPECT_NEAR(count, 360, 40);
}

TEST_F(ShapeFiles, WedgeMaskIsTheOuterDisc) {
  YImageBW8 img(40, 40);
  YWedgeShape w(YPoint(20, 20), 10, -3, 0, 90.0f);  // outer radius 5, inner 2, a quarter
  w.SetupMask(&img);
  ASSERT_EQ(YGetError(), 0);
  unsigned count = 0;
  for (unsigned i = 0; i < img.GetMaskRuns().GetNumElements(); ++i) {
    const YRun& run = img.GetMaskRuns().GetDataPtr()[i];
    for (int x = run.x; x < run.x + (run.end - run.start); ++x, ++count)
      EXPECT_LE(std::hypot(x - 20.0, run.y - 20.0), 5.0 + 1e-4);
  }
  // The integer points of the closed disc of radius 5 but the two where a
  // row only touches the circle (a double root counts as none).
  EXPECT_EQ(count, 81u - 2);
  YImageBW8 none;
  w.SetupMask(&none);
  EXPECT_EQ(YGetError(), 1400);
}

// Under a tilted calibration, and below rotated and scaled frames, the
// wedge mask is exactly the set of pixels whose point lies in the disc.
TEST_F(ShapeFiles, WedgeMaskIsExactUnderTiltedCalibrations) {
  YWorldShape world;
  world.SetSensor(120, 100, 24, 0, 60, 50, 10, 25, -15, 0.02f, 0, 0, 60, 50, INS_SCALED | INS_SKEWED | INS_TILTED);
  ASSERT_EQ(YGetError(), 0);
  const struct {
    const char* name;
    float frameAngle, frameScale;
    YPoint centre;
    float diameter;
  } cases[] = {
      {"centred on the world origin", 0, 1, YPoint(0, 0), 10},
      {"off the origin", 0, 1, YPoint(3, -2), 7},
      {"below a turned and scaled frame", 30, 2, YPoint(1, 0.5f), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    YFrameShape frame(0.5f, -1, c.frameAngle, c.frameScale, 64, 64, 0);
    frame.Attach(&world);
    YWedgeShape w(c.centre, c.diameter, -1, 0, 90.0f);
    w.Attach(&frame);
    YImageBW8 img(120, 100);
    w.SetupMask(&img);
    ASSERT_EQ(YGetError(), 0);
    std::vector<std::vector<bool>> in(100, std::vector<bool>(120, false));
    unsigned count = 0;
    for (unsigned i = 0; i < img.GetMaskRuns().GetNumElements(); ++i) {
      const YRun& run = img.GetMaskRuns().GetDataPtr()[i];
      for (int x = run.x; x < run.x + (run.end - run.start); ++x, ++count) in[run.y][x] = true;
    }
    unsigned extra = 0, missing = 0, inside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 120; ++x) {
        // The wedge's centre is given in its mother's coordinates, so the pixel is mapped into the
        // frame and not into the wedge.
        const YPoint p = frame.SensorToLocal(YPoint(static_cast<float>(x), static_cast<float>(y)));
        const double d = std::hypot(double{p.x} - c.centre.x, double{p.y} - c.centre.y) - c.diameter / 2;
        if (std::fabs(d) < 1e-3) continue;  // on the circle to within float rounding
        inside += d < 0;
        extra += in[y][x] && d > 0;
        missing += !in[y][x] && d < 0;
      }
    // Without this, a disc that covered hardly any pixels would pass the two exact checks below
    // while proving nothing.
    EXPECT_GT(inside, 200u);
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(missing, 0u);
    // Detached from the innermost outwards, so the world is free of both shapes before they go out
    // of scope and the next case reuses it.
    w.Detach();
    frame.Detach();
  }
}

}  // namespace
