// The shape tree: attachment rules, unlink order, ownership, the world
// cache and coordinate chain, interaction (hit, drag, closest, select),
// arrangement, copies, labels, drawing through the recording context, the
// dump and the library's world shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Gdi.h"
#include "TraceCapture.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

// Class-wide settings are shared by all shapes, so each test starts from degrees, a reset class
// state, no pending error and a recorded count of the world's daughters. The locals of a test body
// are destroyed before TearDown runs, so the count there is taken after their destructors.
struct ShapeTree : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
    // The world may already have daughters, so tests count and index from this value instead of
    // from zero.
    baseline = OrvaWorld.GetNumDaughters();
  }
  void TearDown() override {
    // Some tests leave settings behind, such as the filter in the closest-shape test, and rely on
    // this reset to keep them out of the next one.
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);  // nothing left behind
  }
  unsigned baseline = 0;
  TraceCapture trace{Y_TRACE_SILENT};
};

// Default-constructed shapes are appended to the world's daughters in the order of construction,
// so the four sit at baseline to baseline + 3. The inner block makes their destructors run before
// the last count.
TEST_F(ShapeTree, NewShapesHangFromTheWorldUntilDestroyed) {
  {
    YPointShape p;
    YLineShape l;
    YCircleShape c;
    YFrameShape f;
    YShape* shapes[] = {&p, &l, &c, &f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(shapes[i]->GetMother(), &OrvaWorld);
      EXPECT_EQ(OrvaWorld.GetDaughter(baseline + i), shapes[i]);
    }
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline + 4);
    // The last argument, 1, makes a frame without a mother. Other tests use it for a root whose
    // searches should not involve the world.
    YFrameShape loose(0, 0, 0, 1, 64, 64, 1);
    EXPECT_EQ(loose.GetMother(), nullptr);
  }
  EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);
}

// Without order kept, the last daughter moves into the gap: taking 0 out of 0, 1, 2 leaves 2, 1.
// With order kept, the later ones shift down and leave 1, 2. Taking out 1 or 2 gives the same
// result either way, because the gap is next to the last daughter or is its own place.
TEST_F(ShapeTree, UnlinkOrder) {
  struct Case {
    int preserve;
    int detached;  // 0 A, 1 B, 2 C
    std::vector<int> remaining;
  } cases[] = {{0, 0, {2, 1}}, {1, 0, {1, 2}}, {0, 1, {0, 2}}, {1, 1, {0, 2}}, {0, 2, {0, 1}}};
  for (const auto& c : cases) {
    YShape::SetPreserveOrder(c.preserve);
    YFrameShape m;
    // Declared after the mother, so the points are destroyed first and the mother is empty by the
    // time it goes.
    YPointShape d[3];
    for (auto& s : d) s.Attach(&m);
    d[c.detached].Detach();
    EXPECT_EQ(d[c.detached].GetMother(), &OrvaWorld);
    ASSERT_EQ(m.GetNumDaughters(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
      EXPECT_EQ(m.GetDaughter(i), &d[c.remaining[i]]) << c.preserve << " " << c.detached;
      // The index stored in a daughter has to follow its new slot, whether it was moved or
      // shifted.
      EXPECT_EQ(d[c.remaining[i]].GetDaughterIndex(), i);
    }
  }
}

// Allocated marks a shape that the library made and its mother must delete. A shape declared by
// the caller belongs to the caller, so a dying mother hands it back to the world.
TEST_F(ShapeTree, AMotherDeletesItsOwnDaughtersAndLetsTheOthersGo) {
  for (int preserve : {0, 1}) {
    YShape::SetPreserveOrder(preserve);
    YPointShape mine1, mine2;
    auto* mother = new YFrameShape;
    YPointShape model;
    mine1.Attach(mother);
    // These copies land between mine1 at index 0 and mine2 at index 4, so a mother that goes
    // through its daughters while removing them meets both kinds mixed.
    for (int i = 0; i < 3; ++i) model.Clone(mother);  // library copies: Allocated
    mine2.Attach(mother);
    EXPECT_EQ(mother->GetNumDaughters(), 5u);
    EXPECT_EQ(mother->GetDaughter(1)->GetAllocated(), 1);
    const unsigned before = OrvaWorld.GetNumDaughters();
    delete mother;  // ASan: each copy deleted once
    EXPECT_EQ(mine1.GetMother(), &OrvaWorld);
    EXPECT_EQ(mine2.GetMother(), &OrvaWorld);
    // The mother leaves the world's list and the two caller-owned points join it. The three copies
    // were never direct daughters of the world, so deleting them does not change the count.
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), before - 1 + 2);
  }
}

// The starting tree is the same for all the cases: listMother holds a in list mode, indexed has
// slots 0 and 1 with b in slot 1, and child holds grandchild. A refused call must leave it as it
// was, which is what lets the cases share it.
TEST_F(ShapeTree, AttachmentErrors) {
  YFrameShape listMother, indexed, emptyIndexed, child;
  YPointShape a, b, grandchild;
  a.Attach(&listMother);
  indexed.SetIndexed(2);
  b.AttachIndexed(&indexed, 1);
  grandchild.Attach(&child);
  struct Case {
    const char* what;
    std::function<void()> run;
    Y_ERRORS code;
  } cases[] = {
      {"list attach to an indexed mother with daughters", [&] { grandchild.Attach(&indexed); }, 12008},
      {"indexed attach to a list mother", [&] { grandchild.AttachIndexed(&listMother, 0); }, 12009},
      {"SetIndexed with daughters", [&] { listMother.SetIndexed(3); }, 12005},
      {"slot out of range", [&] { grandchild.AttachIndexed(&indexed, 2); }, 1012},
      {"slot taken", [&] { grandchild.AttachIndexed(&indexed, 1); }, 12002},
      {"under itself", [&] { child.Attach(&child); }, 12004},
      {"under its own daughter", [&] { child.Attach(&grandchild); }, 12004},
      {"indexed under its own daughter", [&] { grandchild.SetIndexed(1), child.AttachIndexed(&grandchild, 0); }, 12004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    trace.boxes.clear();
    // The last case first gives the childless grandchild one slot, so that slot 0 is valid and the
    // loop in the tree is the only reason left to refuse.
    c.run();
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(grandchild.GetMother(), &child);  // nothing moved
    EXPECT_EQ(child.GetMother(), &OrvaWorld);
    EXPECT_EQ(b.GetMother(), &indexed);
  }
  // An indexed mother without daughters turns to list mode.
  emptyIndexed.SetIndexed(4);
  // This takes a away from listMother without a Detach first. The error reads 0 afterwards
  // although the last case left 12004, so a successful call clears it.
  a.Attach(&emptyIndexed);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(emptyIndexed.GetIndexed(), 0);
  // The last daughter of an indexed shape takes the slots with it.
  b.Detach();
  // With no slots left even slot 0 is out of range, hence 1012 below until SetIndexed makes room
  // again.
  EXPECT_EQ(indexed.GetMaxIndex(), 0u);
  b.AttachIndexed(&indexed, 0);
  EXPECT_EQ(YGetError(), 1012);
  indexed.SetIndexed(1);
  b.AttachIndexed(&indexed, 0);
  EXPECT_EQ(YGetError(), 0);
  grandchild.Detach();
}

// The radius and the handle angles are plain radians here even under the fixture's degrees: the
// mid handle is at pi, the end handle at two pi.
TEST_F(ShapeTree, DefaultCircleHandles) {
  YCircleShape c;
  EXPECT_EQ(c.GetCircle().GetRadius(), 0.5f);
  EXPECT_EQ(c.GetCircle().GetRadAmplitude(), 6.2831855f);
  EXPECT_EQ(c.GetMidHandleAngle(), 3.1415927f);
  EXPECT_EQ(c.GetEndHandleAngle(), 6.2831855f);
  EXPECT_EQ(c.GetDragable(), 0);
  // The third argument is a diameter: 40 puts the origin handle at (70, 50), 20 from the centre.
  // The opposite point (30, 50) is on the circle too but answers to no handle.
  YCircleShape big(50, 50, 40, 0, 1);
  big.SetDragable(1, 0), big.SetResizable(1, 0);
  struct Case {
    YPoint at;
    INS_HANDLES handle;
  } cases[] = {{{50, 50}, INS_HANDLE_CENTER}, {{70, 50}, INS_HANDLE_ORG}, {{30, 50}, INS_HANDLE_NONE}};
  for (const auto& k : cases) {
    YShape::SetCursor(static_cast<int>(k.at.x), static_cast<int>(k.at.y));
    big.HitTest(0);
    EXPECT_EQ(YShape::GetHitHandle(), k.handle);
  }
  // By points: three handles around, at 0, 120 and 240 degrees.
  YCircleShape three(YPoint(50, 50), YPoint(70, 50), 1);
  EXPECT_EQ(three.GetDraggingMode(), Y_DRAG_BY_POINTS);
  three.Set(YPoint(50, 50), 40.0f, 0.0f, 1);
  // At 120 degrees on a radius of 20, x is 50 - 10 = 40 and y is 50 + 17.32, which is why the
  // cursor below goes to (40, 67).
  EXPECT_NEAR(three.GetMidHandle().x, 40, 1e-4);
  three.SetDragable(1, 0), three.SetRotatable(1, 0);
  YShape::SetCursor(40, 67);
  three.HitTest(0);
  EXPECT_EQ(YShape::GetHitHandle(), INS_HANDLE_MID);
  // The target is also 20 from the centre, so the circle through the three points stays the same
  // one and the mid handle can land exactly there.
  three.Drag(50, 30);  // the mid handle to the top: the circle through the three points
  EXPECT_NEAR(three.GetMidHandle().x, 50, 1e-3);
  EXPECT_NEAR(three.GetMidHandle().y, 30, 1e-3);
}

// Conversion to pixels rounds to the nearest one: -0.6 gives -1, where a plain cast to int would
// give 0.
TEST_F(ShapeTree, DisplayConversions) {
  YPointShape p(0, 0);
  int x, y;
  p.LocalToDisplay(YPoint(-0.3f, -0.6f), x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1);
  // A zoom of 0 in y means the same as in x. It is set back to 1 before the round trips below.
  YShape::SetZoom(2, 0);
  EXPECT_EQ(YShape::GetZoomY(), 2);
  YShape::SetZoom(1, 0);
  // Pixel to local and back must return the same pixel, also left of the origin, where truncation
  // and rounding differ.
  for (int px : {-3, 0, 17}) {
    const YPoint l = p.DisplayToLocal(px, px + 5);
    p.LocalToDisplay(l, x, y);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, px + 5);
  }
}

TEST_F(ShapeTree, FramesChainToTheWorld) {
  YFrameShape outer(100, 50, 90, 2);
  YPointShape inner(3, 0);
  inner.Attach(&outer);
  // The point (4, 0) doubled is (8, 0), turned by 90 degrees it is (0, 8), and moved by (100, 50)
  // it is (100, 58).
  const YPoint w = inner.LocalToWorld(YPoint(1, 0));  // (4, 0) in outer -> turned and scaled
  EXPECT_NEAR(w.x, 100, 1e-4);
  EXPECT_NEAR(w.y, 58, 1e-4);
  outer.SetAngle(0);  // invalidates the chain
  // The first call has already worked out the world position, so a stale result would still give x
  // = 100. At angle 0 the point is 100 + 8 = 108.
  EXPECT_NEAR(inner.LocalToWorld(YPoint(1, 0)).x, 108, 1e-4);
}

// The cursor at a local point of `shape`'s mother, then a hit test from the world.
void PressAt(YShape& mother, YPoint p) {
  // The position passes through whole pixels, so the cursor can be up to half a pixel off the
  // point asked for. The search starts at the world and goes down to its daughters, so the target
  // must hang from it.
  int x, y;
  mother.LocalToDisplay(p, x, y);
  YShape::SetCursor(x, y);
  OrvaWorld.HitTest(1);
}

// The same drag of the end handle from (60, 50) to (60, 70) is tried in both modes. By points, the
// origin stays at (40, 50). Centered, the middle stays at (50, 50), so the origin has to mirror
// the end and goes to (40, 30).
TEST_F(ShapeTree, DraggingLines) {
  for (Y_DRAGGING_MODES mode : {Y_DRAG_CENTERED, Y_DRAG_BY_POINTS}) {
    YLineShape l(50, 50, 20, 0);  // from (40, 50) to (60, 50)
    l.SetDragable(1, 0), l.SetRotatable(1, 0), l.SetResizable(1, 0);
    l.SetDraggingMode(mode);
    PressAt(OrvaWorld, YPoint(60, 50));
    ASSERT_EQ(YShape::GetHitShape(), &l);
    ASSERT_EQ(YShape::GetHitHandle(), INS_HANDLE_END);
    l.Drag(60, 70);
    if (mode == Y_DRAG_BY_POINTS) {  // the origin stays
      EXPECT_NEAR(l.GetLine().GetOrg().x, 40, 1e-4);
      EXPECT_NEAR(l.GetLine().GetOrg().y, 50, 1e-4);
      EXPECT_NEAR(l.GetLine().GetEnd().y, 70, 1e-4);
    } else {  // the centre stays
      EXPECT_NEAR(l.GetLine().GetCenterX(), 50, 1e-4);
      EXPECT_NEAR(l.GetLine().GetEnd().x, 60, 1e-4);
      EXPECT_NEAR(l.GetLine().GetEnd().y, 70, 1e-4);
    }
  }
}

TEST_F(ShapeTree, DraggingArcsFramesAndPoints) {
  // Arc origin in centered mode: the far end keeps its direction.
  YCircleShape arc(YPoint(50, 50), 20.0f, 0.0f, 90.0f);
  arc.SetDragable(1, 0), arc.SetRotatable(1, 0);
  // Kept before the drag, because the origin angle and the amplitude both change while their sum
  // must still point the same way.
  const float endDirection = arc.GetCircle().GetEndAngle();
  PressAt(OrvaWorld, arc.GetCircle().GetOrg());
  ASSERT_EQ(YShape::GetHitHandle(), INS_HANDLE_ORG);
  arc.Drag(50 - 10, 50);  // origin to 180 degrees
  EXPECT_NEAR(arc.GetCircle().GetOrgAngle(), 180, 1e-3);
  // The end is now 180 + 270 = 450 degrees, which is 90 again modulo 360. Adding 720 keeps the
  // argument of fmod positive for end angles above -720, as fmod keeps the sign of its argument.
  EXPECT_NEAR(std::fmod(arc.GetCircle().GetEndAngle() + 720, 360.0), endDirection, 1e-3);
  // From the new origin at 180 to the end at 90 the difference is -90, which becomes 270.
  EXPECT_NEAR(arc.GetCircle().GetAmplitude(), 270, 1e-3);  // wrapped into [0, 360]
  // Frame y axis dragged straight up from its origin (in its mother): angle 0.
  YFrameShape f(20, 20, 30, 1, 10, 10);
  f.SetDragable(1, 0), f.SetRotatable(1, 0);
  int x, y;
  // The tip of the y axis, turned by 30 degrees, is at about (15, 28.7) in the mother. The hit
  // test runs on the frame itself, so the arc, which still hangs from the world, cannot compete.
  f.LocalToDisplay(YPoint(0, 10), x, y);
  YShape::SetCursor(x, y);
  f.HitTest(0);
  ASSERT_EQ(YShape::GetHitHandle(), INS_HANDLE_Y_AXIS);
  f.Drag(20, 35);
  EXPECT_NEAR(f.GetFrame().GetAngle(), 0, 1e-4);
  // A point follows the cursor; a shape that is not Dragable ignores drags.
  YPointShape p(5, 5);
  p.SetDragable(1, 0);
  PressAt(OrvaWorld, YPoint(5, 5));
  ASSERT_EQ(YShape::GetHitShape(), &p);
  p.Drag(8, 9);
  EXPECT_EQ(p.GetFrame().GetCenterX(), 8);
  p.SetDragable(0, 0);
  p.Drag(1, 1);
  EXPECT_EQ(p.GetFrame().GetCenterX(), 8);
}

// A hit on the mother ends the search, so she hides a daughter at the same place. Once she is not
// Dragable, argument 0 still keeps the search out of the daughters and finds nothing, and argument
// 1 reaches them.
TEST_F(ShapeTree, HitTestVisitsDaughtersOnlyWithoutAHit) {
  YPointShape mother(10, 10), daughter(0, 0);
  daughter.Attach(&mother);
  mother.SetDragable(1, 0), daughter.SetDragable(1, 0);
  YShape::SetCursor(10, 10);  // both sit there (the daughter at its mother's origin)
  mother.HitTest(1);
  EXPECT_EQ(YShape::GetHitShape(), &mother);
  mother.SetDragable(0, 0);
  YShape::SetCursor(10, 10);
  mother.HitTest(0);
  EXPECT_EQ(YShape::GetHitShape(), nullptr);
  mother.HitTest(1);
  EXPECT_EQ(YShape::GetHitShape(), &daughter);
}

TEST_F(ShapeTree, ClosestKeepsTheFirstOfEqualDistances) {
  YFrameShape root(0, 0, 0, 1, 64, 64, 1);
  YPointShape a(10, 0), b(-10, 0);
  a.Attach(&root), b.Attach(&root);
  // The root's own origin lies right under the cursor and would win at distance 0, so it is taken
  // out of the contest. Both points are 10 away, and the one attached first is kept.
  root.SetSelectable(0, 0);
  YShape::SetCursor(0, 0);
  root.Closest();
  EXPECT_EQ(YShape::GetClosestShape(), &a);
  // The filter: only Selected shapes compete; unselected mothers pass on.
  YShape::EnableFilter(INS_SELECTED, 1);
  b.SetSelected(1, 0);
  YShape::SetCursor(0, 0);
  root.Closest();
  EXPECT_EQ(YShape::GetClosestShape(), &b);
}

// A full circle is divided by n, as the last place would otherwise fall on the first: 360 / 3 =
// 120. An open arc uses both ends and is divided by n - 1: 90 / 2 = 45. A single daughter goes to
// the origin of the arc, where n - 1 would be zero.
TEST_F(ShapeTree, AutoArrangeSpreadsDaughters) {
  struct Case {
    const char* what;
    float amplitude;  // 360: full circle
    unsigned n;
    std::vector<float> degrees;
  } cases[] = {{"full", 360, 3, {0, 120, 240}}, {"quarter", 90, 3, {0, 45, 90}}, {"one on an arc", 90, 1, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    YCircleShape circle(YPoint(50, 50), 20.0f, 0.0f, c.amplitude);
    if (c.amplitude == 360) circle.Set(YPoint(50, 50), 20.0f, 0.0f, 1);
    circle.SetAutoArrange(1, 0);
    YPointShape model;
    model.Clone(&circle, c.n);
    ASSERT_EQ(circle.GetNumDaughters(), c.n);
    for (unsigned i = 0; i < c.n; ++i) {
      YShape* d = circle.GetDaughter(i);
      EXPECT_EQ(d->GetAllocated(), 1);
      const YPoint w = d->LocalToWorld(YPoint(0, 0));
      const float a = c.degrees[i] * 3.1415927f / 180;
      EXPECT_NEAR(w.x, 50 + 10 * std::cos(a), 1e-3) << i;
      EXPECT_NEAR(w.y, 50 + 10 * std::sin(a), 1e-3) << i;
      // The daughter's x axis stays level in the world: she is placed along the circle but not
      // turned with it.
      EXPECT_NEAR(d->LocalToWorld(YPoint(1, 0)).y - w.y, 0, 1e-5);  // world angle 0
    }
  }
  // The length of 10 at 30 degrees is centred on (0, 0). Five daughters leave four gaps of 2.5,
  // both ends included, and 0.5235988 is 30 degrees in radians.
  YLineShape line(0, 0, 10, 30);
  line.SetAutoArrange(1, 0);
  YPointShape model;
  model.Clone(&line, 5);
  const float along[] = {-5, -2.5f, 0, 2.5f, 5};
  for (unsigned i = 0; i < 5; ++i) {
    const YPoint w = line.GetDaughter(i)->LocalToWorld(YPoint(0, 0));
    EXPECT_NEAR(w.x, along[i] * std::cos(0.5235988f), 1e-4);
    EXPECT_NEAR(w.y, along[i] * std::sin(0.5235988f), 1e-4);
  }
}

// The copy has no name and no mother, so the caller must delete it. Its daughters are new
// Allocated shapes that go with it, while d1 and d2 stay with the original.
TEST_F(ShapeTree, NewMakesAnIndependentDeepCopy) {
  YFrameShape original(1, 2, 0, 1, 8, 8);
  original.SetName("frame");
  YPointShape d1(1, 1), d2(2, 2);
  d1.Attach(&original), d2.Attach(&original);
  YShape* copy = original.New();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), nullptr);
  EXPECT_EQ(copy->GetMother(), nullptr);
  EXPECT_EQ(copy->GetAllocated(), 1);
  ASSERT_EQ(copy->GetNumDaughters(), 2u);
  EXPECT_NE(copy->GetDaughter(0), &d1);
  EXPECT_EQ(copy->GetDaughter(0)->CastToFrame()->GetCenterX(), 1);
  EXPECT_EQ(copy->GetDaughter(0)->GetAllocated(), 1);
  delete copy;  // deletes its own daughters
  EXPECT_EQ(original.GetNumDaughters(), 2u);
  // The world shape's landmarks are copied, not shared.
  YWorldShape world;
  world.AddLandmark(YPoint(1, 2), YPoint(3, 4));
  YShape* wc = world.New();
  // Emptying the copy would also empty the original if both used the same landmark storage.
  static_cast<YWorldShape*>(wc)->EmptyLandmarks();
  EXPECT_EQ(world.GetNumLandmarks(), 1u);
  delete wc;
}

// The format receives the name and two coordinates, so an accepted one starts its conversions with
// a single %s and has at most two floating-point ones after it. A further conversion, %n, a
// three-digit width or a lone % at the end is refused, while %% is plain text.
TEST_F(ShapeTree, LabelFormatsAreCheckedAndBounded) {
  EXPECT_STREQ(YPointShape::GetFormat(), "%s");
  {
    // The format belongs to the class and lasts as long as some point shape exists, so p has to
    // live through the whole block.
    YPointShape p(3, 4);
    p.SetName(std::string(1000, 'n').c_str());
    p.SetLabeled(1, 0);
    struct Case {
      const char* format;
      bool accepted;
    } cases[] = {{"%s (%.1f, %.1f)", true}, {"%s %n", false},    {"%s %.1f %.1f %.1f", false}, {"%f", false},
                 {"%s %s", false},          {"%s %123f", false}, {"100%% %s", true},           {"%s %.1f %", false}};
    for (const auto& c : cases) {
      YOk();
      // A known format goes in first, so that a refused one can be seen to leave the previous one
      // in force.
      YPointShape::SetFormat("%s");
      YPointShape::SetFormat(c.format);
      EXPECT_EQ(YGetError(), c.accepted ? 0 : 1011) << c.format;
      EXPECT_STREQ(YPointShape::GetFormat(), c.accepted ? c.format : "%s") << c.format;
    }
    YPointShape::SetFormat("%s (%.1f, %.1f)");
    HDC dc = lumarix::platform::CreateRasterDC(64, 64);
    lumarix::platform::SetRecording(dc, true);
    p.SetName("P1");
    p.Draw(dc, INS_DRAW_NOMINAL, 0);
    p.SetName(std::string(1000, 'n').c_str());
    p.Draw(dc, INS_DRAW_NOMINAL, 0);
    const auto& calls = lumarix::platform::RecordedCalls(dc);
    // Each draw makes five calls, four for the two lines of the cross and one for the text, so the
    // labels are calls 4 and 9.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[4], "DrawTextA(\"P1 (3.0, 4.0)\",3,4,3,4,0x108)");
    // The name of 1000 characters plus the coordinates is cut to 255 characters of text. The size
    // of the call with an empty string accounts for the rest.
    EXPECT_EQ(calls[9].size(), std::string("DrawTextA(\"\",3,4,3,4,0x108)").size() + 255);
    DeleteDC(dc);
  }
  // The last point shape gone, the built-in format is back.
  EXPECT_EQ(YPointShape::GetReferenceCount(), 0u);
  EXPECT_STREQ(YPointShape::GetFormat(), "%s");
}

// Every recording gets a context of its own, so the list holds only the calls of this draw. The
// calls are copied out before the context is deleted.
std::vector<std::string> RecordTree(const std::function<void(HDC)>& draw) {
  HDC dc = lumarix::platform::CreateRasterDC(128, 128);
  lumarix::platform::SetRecording(dc, true);
  draw(dc);
  std::vector<std::string> calls = lumarix::platform::RecordedCalls(dc);
  DeleteDC(dc);
  return calls;
}

TEST_F(ShapeTree, DrawingThroughTheRecordingContext) {
  YLineShape line(20, 30, 20, 0);
  EXPECT_EQ(RecordTree([&](HDC dc) { line.Draw(dc, INS_DRAW_MEASURED, 0); }),
            (std::vector<std::string>{"MoveToEx(10,30)", "LineTo(30,30)"}));
  // GDI's LineTo leaves out its end pixel, so a cross reaching 8 pixels to each side runs from 32
  // to 49. The box around the centre is there because the point is Dragable; in the measured mode
  // nothing is drawn.
  YPointShape point(40, 50);
  point.SetDragable(1, 0);
  EXPECT_EQ(RecordTree([&](HDC dc) { point.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"MoveToEx(32,50)", "LineTo(49,50)", "MoveToEx(40,42)", "LineTo(40,59)",
                                      "SelectObject(pen:1:0x000000)", "Rectangle(36,46,44,54)",
                                      "SelectObject(pen:1:0x000000)"}));
  EXPECT_TRUE(RecordTree([&](HDC dc) { point.Draw(dc, INS_DRAW_MEASURED, 0); }).empty());
  // The circle covers pixels 50 to 70, and Ellipse excludes its right and bottom edges, hence 71.
  // The null brush keeps the inside unfilled, and the earlier brush is selected again afterwards.
  YCircleShape circle(60, 60, 20, 0, 1);
  circle.SetName("C");
  circle.SetLabeled(1, 0);
  EXPECT_EQ(
      RecordTree([&](HDC dc) { circle.Draw(dc, INS_DRAW_NOMINAL, 0); }),
      (std::vector<std::string>{"SelectObject(brush:null)", "Ellipse(50,50,71,71)", "SelectObject(brush:0xffffff)",
                                "DrawTextA(\"C\\n\xD8 20.0 mm < 360.0\xB0\\n0.0\xB0\",60,60,60,60,0x108)"}));
  // A direct quarter arc under the raw world (which keeps orientation): from its end to its origin.
  YCircleShape arc(YPoint(60, 60), 20.0f, 0.0f, 90.0f);
  EXPECT_EQ(RecordTree([&](HDC dc) { arc.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"Arc(50,50,71,71,60,70,70,60)"}));
  // Each axis starts a tenth of its length behind the origin: 2 pixels for the size of 20 and 1
  // pixel for the size of 10.
  YFrameShape frame(10, 10, 0, 1, 20, 10);
  EXPECT_EQ(RecordTree([&](HDC dc) { frame.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"MoveToEx(8,10)", "LineTo(30,10)", "MoveToEx(10,9)", "LineTo(10,20)"}));
  // Two intervals by one give 3 x 2 = 6 nodes, at four calls a cross. With zero intervals in one
  // direction nothing is drawn.
  EXPECT_EQ(RecordTree([&](HDC dc) { frame.DrawCrossGrid(dc, 0, 2, 0, 1, 2, 1); }).size(), 6u * 4);
  EXPECT_TRUE(RecordTree([&](HDC dc) { frame.DrawCrossGrid(dc, 0, 2, 0, 1, 0, 1); }).empty());
  // Drawing from a mother: daughters in every case, the mother only when it passes the filter.
  point.Attach(&frame);
  YShape::EnableFilter(INS_SELECTED, 1);
  point.SetSelected(1, 0);
  point.SetDragable(0, 0);
  EXPECT_EQ(RecordTree([&](HDC dc) { frame.Draw(dc, INS_DRAW_NOMINAL, 1); }),
            (std::vector<std::string>{"MoveToEx(42,60)", "LineTo(59,60)", "MoveToEx(50,52)", "LineTo(50,69)"}));
  point.Detach();
}

TEST_F(ShapeTree, WorldShapeDrawsAxesLabelLandmarksAndGrid) {
  YWorldShape world;
  world.SetSensor(200, 100, 0, 0, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, INS_INVERSE);
  // A size of 0 in y repeats the one in x, so both axes are 10 long and start 1 pixel behind (50,
  // 60).
  world.SetSize(10, 0);
  world.SetName("W");
  world.SetLabeled(1, 0);
  EXPECT_EQ(RecordTree([&](HDC dc) { world.Draw(dc, INS_DRAW_NOMINAL, 0); }),
            (std::vector<std::string>{"MoveToEx(49,60)", "LineTo(60,60)", "MoveToEx(50,59)", "LineTo(50,70)",
                                      "DrawTextA(\"W\\n0.0\xB0\\n100.0%\",50,60,50,60,0x108)"}));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) world.AddPoint(YPoint(20.0f + 10 * i, 20.0f + 10 * j));
  ASSERT_EQ(world.RebuildGrid(1, 1, 0xFFFFFFFFu, YPoint(0, 0), 1), 9u);
  const auto grid = RecordTree([&](HDC dc) { world.DrawGrid(dc); });
  // Joining nine dots takes at least eight links, and a link is one MoveToEx and one LineTo, so
  // the number of calls must also be even.
  EXPECT_GE(grid.size(), 2u * 8);  // at least the link that reached each dot
  EXPECT_EQ(grid.size() % 2, 0u);
  for (unsigned i = 0; i < 9; ++i)
    EXPECT_TRUE(world.GetLandmarks().GetDataPtr()[i].placed);  // left as the walk set them
  // A fixed two calls plus five for each of the nine landmarks, 47 in all.
  EXPECT_EQ(RecordTree([&](HDC dc) { world.DrawLandmarks(dc); }).size(), 2u + 9 * 5);
  // Landmark 0 is at (20, 20). A distance of 5 in x misses it, which reads as 0xFFFFFFFF, and 4 in
  // x with 2 in y hits it.
  YShape::SetCursor(25, 22);
  world.HitLandmark();
  EXPECT_EQ(world.GetHitLandmark(), 0xFFFFFFFFu);  // 5 pixels away in x
  YShape::SetCursor(24, 22);
  world.HitLandmark();
  EXPECT_EQ(world.GetHitLandmark(), 0u);
  // The drag moves the landmark found by the last HitLandmark, so that call has to come first.
  world.DragLandmark(3, 4);
  EXPECT_EQ(world.GetLandmarks().GetDataPtr()[0].sensor.x, 3);
  world.EmptyLandmarks();
  EXPECT_TRUE(RecordTree([&](HDC dc) { world.DrawGrid(dc); }).empty());
}

TEST_F(ShapeTree, DumpListsTheTree) {
  YFrameShape m(1, 2, 0, 1, 3, 4);
  m.SetName("top");
  YPointShape a, b;
  a.Attach(&m), b.Attach(&m);
  testing::internal::CaptureStdout();
  m.Dump(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("YFrameShape (\"top\")"), std::string::npos);
  EXPECT_NE(out.find("+ Center: (1.00, 2.00), Angle: 0.00, Scale: 1.00, Size: (3.00, 4.00)"), std::string::npos);
  // The output must end with these two lines of 7 characters each, hence 14.
  EXPECT_EQ(out.substr(out.size() - 14), "\t\tNULL\n\t\tNULL\n");
}

TEST_F(ShapeTree, SelectByDisplayRectangle) {
  YFrameShape root(0, 0, 0, 1, 64, 64, 1);
  YPointShape in(10, 10), out(50, 50);
  in.Attach(&root), out.Attach(&root);
  // A shape is selected when its origin lies in the rectangle from (5, 5) to (20, 20). The root
  // fails this, but its daughters are still tried.
  root.Select(5, 5, 20, 20, 1);
  EXPECT_EQ(in.GetSelected(), 1);
  EXPECT_EQ(out.GetSelected(), 0);
  EXPECT_EQ(root.GetSelected(), 0);  // its origin, (0, 0), lies outside
}

// No fixture here, since std::exit ends the child before a TearDown could run. It destroys static
// objects but not automatic locals, so model is still attached when the world goes. The parent
// process does not execute the block, so it gets none of these statics and the point shape count
// expected by the label test stays 0.
TEST(ShapeWorldLifetime, ShapesOutliveOrFollowTheWorldAtExit) {
  // In a child process: a static shape made before any other use, a shape
  // left attached, and one the library owns; exit must run every destructor
  // in a safe order (ASan aborts the child otherwise).
  EXPECT_EXIT(
      {
        static YPointShape early(1, 1);
        static YLineShape* leaked = new YLineShape;  // still reachable: not a leak
        YPointShape model;
        model.Clone(leaked);
        (void)early;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
