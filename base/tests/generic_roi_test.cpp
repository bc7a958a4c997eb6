// The generic region: texts, tree walk, totals, argument checks, frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Clock.h"
#include "Gdi.h"
#include "TraceCapture.h"
#include "YBaseImage.h"

namespace {

// Keeps the move, line and rectangle calls in the order they were recorded. Other recorded calls
// are dropped, so the expected lists hold nothing but geometry. The rfind(..., 0) == 0 form is a
// starts-with test.
std::vector<std::string> DrawingCalls(HDC dc) {
  std::vector<std::string> out;
  for (const auto& call : lumarix::platform::RecordedCalls(dc))
    if (call.rfind("MoveToEx", 0) == 0 || call.rfind("LineTo", 0) == 0 || call.rfind("Rectangle", 0) == 0)
      out.push_back(call);
  return out;
}

}  // namespace

TEST(GenericRoiTexts, SettersCopyClearAndAcceptTheirOwnText) {
  YImageBW8 image(4, 4);
  char text[] = "first";
  image.SetTitle(text);
  text[0] = 'X';
  EXPECT_STREQ(image.GetTitle(), "first");  // a copy, not the caller's buffer

  // Passing the stored text back must not read freed memory.
  image.SetTitle(image.GetTitle());
  EXPECT_STREQ(image.GetTitle(), "first");
  image.SetAuthor("me");
  image.SetAuthor(image.GetAuthor());
  EXPECT_STREQ(image.GetAuthor(), "me");
  image.SetComment("c");
  image.SetComment(image.GetComment());
  EXPECT_STREQ(image.GetComment(), "c");

  image.SetTitle(nullptr);
  EXPECT_EQ(image.GetTitle(), nullptr);
}

TEST(GenericRoiTexts, EmptyDateIsTheLocalTimeInTiffLayout) {
  // A fixed clock makes the text predictable. The last value, 500, must leave no mark on the date,
  // which ends at the seconds.
  lumarix::platform::SetLocalTimeSource([] { return lumarix::platform::LocalTime{2001, 7, 10, 10, 31, 10, 500}; });
  YROIBW8 roi;
  roi.SetDate("");
  EXPECT_STREQ(roi.GetDate(), "2001:07:10 10:31:10");
  EXPECT_EQ(std::strlen(roi.GetDate()), 19u);
  // A date that is not empty is stored as given, with no check of its layout, as "yesterday" shows
  // below.
  roi.SetDate(roi.GetDate());
  EXPECT_STREQ(roi.GetDate(), "2001:07:10 10:31:10");
  roi.SetDate("yesterday");
  EXPECT_STREQ(roi.GetDate(), "yesterday");
  // The time source outlives this test, so the fixed clock has to be taken out before other tests
  // run in the same process.
  lumarix::platform::SetLocalTimeSource({});
}

TEST(GenericRoiTree, TotalsOfANestedRegion) {
  YImageBW8 image(640, 480);
  YROIBW8 roi(&image, 10, 20, 100, 100);
  YROIBW8 sub(&roi, 5, 5, 10, 10);
  // Origins add up along the parents: 5 + 10 = 15 across and 5 + 20 = 25 down. The total size is
  // that of the image at the root, not of any region on the way.
  EXPECT_EQ(sub.GetTotalOrgX(), 15);
  EXPECT_EQ(sub.GetTotalOrgY(), 25);
  EXPECT_EQ(sub.GetTotalWidth(), 640);
  EXPECT_EQ(sub.GetTotalHeight(), 480);
  EXPECT_EQ(image.GetTotalOrgX(), 0);

  TraceCapture trace;
  // With no image above it, a region reports a total origin of 0, not its own 7, and a total width
  // of 0. The origin call adds no box; the two expected ones come from the width call.
  YROIBW8 detached(nullptr, 7, 8, 5, 5);
  EXPECT_EQ(detached.GetTotalOrgX(), 0);
  EXPECT_EQ(detached.GetTotalWidth(), 0);
  EXPECT_EQ(YGetError(), 1416);
  ASSERT_EQ(trace.boxes.size(), 2u);  // GetTopParent, then GetTotalWidth
  EXPECT_NE(trace.boxes[1].find("YROI::GetTotalWidth"), std::string::npos);
}

TEST(GenericRoiTree, WalkVisitsParentsBeforeChildrenAndStops) {
  YImageBW8 image(100, 100);
  YROIBW8 a(&image, 0, 0, 50, 50);
  YROIBW8 a1(&a, 1, 1, 10, 10);
  YROIBW8 b(&image, 50, 50, 50, 50);

  std::vector<YGenericROI*> seen;
  // The limit of 10 turns a walk that runs in circles into a failed comparison instead of an
  // endless loop. The same guard is on the other walks here.
  for (YGenericROI* r = image.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(&image)) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<YGenericROI*>{&a, &a1, &b}));

  // A walk bounded by a region below the root ends with that region's subtree.
  seen.clear();
  for (YGenericROI* r = a.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(&a)) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<YGenericROI*>{&a1}));

  // An `end` that is never reached still ends the walk at the tree's end.
  seen.clear();
  // The bound itself is not visited: the walk stops on coming to b, so b is missing from the list.
  for (YGenericROI* r = image.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(&b)) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<YGenericROI*>{&a, &a1}));
  seen.clear();
  // A null bound matches no region, so the walk covers the whole tree, just as when it is bounded
  // by the image.
  for (YGenericROI* r = image.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(nullptr)) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<YGenericROI*>{&a, &a1, &b}));
}

// Detaching during a walk: the detached subtree leaves the walk, which goes
// on with what followed it, so no region still below the image is skipped.
TEST(GenericRoiTree, WalkGoesOnAfterDetachingTheCurrentRegion) {
  YImageBW8 image(100, 100);
  YROIBW8 a(&image, 0, 0, 50, 50);
  YROIBW8 a1(&a, 1, 1, 10, 10);
  YROIBW8 a2(&a, 20, 20, 10, 10);
  YROIBW8 b(&image, 50, 50, 50, 50);
  YROIBW8 c(&image, 60, 60, 10, 10);
  struct Case {
    const char* label;
    YGenericROI* detachAt;  // when the walk is here...
    YROIBW8* detached;      // ...this region is detached
    std::vector<YGenericROI*> expected;
  };
  const Case cases[] = {
      {"a leaf", &a1, &a1, {&a, &a1, &a2, &b, &c}},
      {"a last child", &a2, &a2, {&a, &a1, &a2, &b, &c}},
      {"a region with children", &a, &a, {&a, &b, &c}},
      {"the parent of the current region", &a1, &a, {&a, &a1, &b, &c}},
      {"the last region", &c, &c, {&a, &a1, &a2, &b, &c}},
  };
  // The region is detached before GetNextROI is called on the current one, so the step has to
  // start from a place that has just left the tree. In the fourth case the walk stands on a1 when
  // its parent a is detached: a2 leaves along with a, and the walk goes on with b.
  for (const Case& k : cases) {
    std::vector<YGenericROI*> seen;
    for (YGenericROI* r = image.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(&image)) {
      seen.push_back(r);
      if (r == k.detachAt) k.detached->Detach();
    }
    EXPECT_EQ(seen, k.expected) << k.label;
    // Put the tree back together in its first order.
    for (YROIBW8* r : {&a1, &a2, &a, &b, &c}) r->Detach();
    // The order of these calls sets the order of the walk: a, b, c under the image and a1, a2
    // under a. Every row's expected list relies on it, so a new region must be put back in its
    // place here too.
    a.Attach(&image);
    a1.Attach(&a);
    a2.Attach(&a);
    b.Attach(&image);
    c.Attach(&image);
  }

  // Detaching every region as it is visited empties the image.
  std::vector<YGenericROI*> seen;
  for (YGenericROI* r = image.GetFirstSubROI(); r && seen.size() < 10; r = r->GetNextROI(&image)) {
    seen.push_back(r);
    // The cast holds because every region in this tree is a YROIBW8. Detaching a takes a1 and a2
    // out with it, which is why they are not in the expected list.
    static_cast<YROIBW8*>(r)->Detach();
  }
  EXPECT_EQ(seen, (std::vector<YGenericROI*>{&a, &b, &c}));
  EXPECT_EQ(image.GetFirstSubROI(), nullptr);
}

// A later change to any tree makes the place a region was detached from
// stale: the walk then ends instead of following it (here into freed memory,
// which the address sanitizer would report).
TEST(GenericRoiTree, WalkEndsWhenTheTreeChangedAfterTheDetach) {
  YImageBW8 image(100, 100);
  YROIBW8 a(&image, 0, 0, 50, 50);
  // Allocated on the heap so that it can be destroyed while a still exists. After the delete, the
  // place where a's walk would have gone on is gone.
  auto* b = new YROIBW8(&image, 50, 50, 50, 50);
  a.Detach();
  delete b;  // the region that followed a
  EXPECT_EQ(a.GetNextROI(&image), nullptr);

  YROIBW8 c(&image, 0, 0, 10, 10);
  YROIBW8 d(&image, 0, 0, 10, 10);
  c.Detach();
  YROIBW8 e(&image, 0, 0, 5, 5);  // attached after the detach
  EXPECT_EQ(c.GetNextROI(&image), nullptr);
  // A detached region walked as a tree of its own is an ordinary walk.
  YROIBW8 c1(&c, 0, 0, 2, 2);
  // With c as both start and bound, the walk goes down to its child and ends there. The stale
  // place in the image matters only when the walk has to go on past c.
  EXPECT_EQ(c.GetNextROI(&c), &c1);
  EXPECT_EQ(c1.GetNextROI(&c), nullptr);
}

TEST(GenericRoiChecks, CodesAndTraces) {
  // The two BW8 images differ by a single row, which is enough for the size check to refuse them.
  YImageBW8 bw8a(100, 100), bw8b(100, 99);
  YImageBW16 bw16(100, 100);
  YImageC24 c24(100, 100);
  // Each row runs one check through a lambda without captures, which converts to the plain
  // function pointer. The traces list the functions that must show a box, in order, innermost
  // first.
  struct Case {
    const char* label;
    short (*run)(YImageBW8&, YImageBW8&, YImageBW16&, YImageC24&);
    short code;
    std::vector<std::string> traces;
  };
  // SameSize reports its 1403 without a box, while SameDepth shows one of its own. That is why the
  // combined check gives one box when the size fails but two when the depth fails. The depth
  // argument is a set of bits: 2 | 4 admits BW8 and BW16 and refuses C24.
  const Case cases[] = {
      {"same size", [](auto& a, auto&, auto& w, auto&) { return a.SameSize(&w); }, 0, {}},
      {"size differs", [](auto& a, auto& b, auto&, auto&) { return a.SameSize(&b); }, 1403, {}},
      {"depth differs", [](auto& a, auto&, auto& w, auto&) { return a.SameDepth(&w); }, 1404, {"YROI::SameDepth"}},
      {"depth BW8 allowed", [](auto& a, auto&, auto&, auto&) { return a.PermittedDepth(2 | 4); }, 0, {}},
      {"depth BW16 allowed", [](auto&, auto&, auto& w, auto&) { return w.PermittedDepth(2 | 4); }, 0, {}},
      {"depth C24 refused",
       [](auto&, auto&, auto&, auto& c) { return c.PermittedDepth(2 | 4); },
       1004,
       {"YROI::PermittedDepth"}},
      {"data type", [](auto& a, auto&, auto&, auto& c) { return a.SameDataType(&c); }, 0, {}},
      {"data type refused",
       [](auto& a, auto&, auto&, auto&) { return a.PermittedDataType(2); },
       1005,
       {"YROI::PermittedDataType"}},
      {"size-depth-type, depth fails: two boxes",
       [](auto& a, auto&, auto& w, auto&) { return a.SameSizeDepthType(&w, 2 | 4, 1); },
       1404,
       {"YROI::SameDepth", "YROI::SameSizeDepthType"}},
      {"size-depth-type, size fails: one box",
       [](auto& a, auto& b, auto&, auto&) { return a.SameSizeDepthType(&b, 2, 1); },
       1403,
       {"YROI::SameSizeDepthType"}},
      {"size-depth-type passes", [](auto& a, auto&, auto&, auto&) { return a.SameSizeDepthType(&a, 2, 1); }, 0, {}},
  };
  for (const Case& c : cases) {
    TraceCapture trace;
    YSetError(1999);  // a check clears or replaces any earlier code
    EXPECT_EQ(c.run(bw8a, bw8b, bw16, c24), c.code) << c.label;
    EXPECT_EQ(YGetError(), c.code) << c.label;
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(trace.boxes.size(), c.traces.size()) << c.label;
    for (size_t i = 0; i < c.traces.size(); ++i)
      EXPECT_EQ(trace.boxes[i].rfind("Function: " + c.traces[i] + "\n", 0), 0u) << c.label << ": " << trace.boxes[i];
  }
}

TEST(GenericRoiFrame, PositionsAndHandles) {
  YImageBW8 image(100, 100);
  YROIBW8 roi(&image, 10, 10, 20, 20);
  // The region covers pixels 10 to 29. Inside, a pen of width 3 is centred on 11 and 28, so its
  // strokes fill 10-12 and 27-29. Outside, it is centred on 8 and 31, so they fill 7-9 and 30-32
  // and leave the region's own pixels uncovered.
  struct Case {
    Y_FRAME_POSITION position;
    int penWidth;
    float zoom, pan;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {Y_FRAME_INSIDE,
       3,
       1,
       0,
       {"MoveToEx(11,11)", "LineTo(28,11)", "LineTo(28,28)", "LineTo(11,28)", "LineTo(11,11)"}},
      {Y_FRAME_ON, 1, 1, 0, {"MoveToEx(10,10)", "LineTo(29,10)", "LineTo(29,29)", "LineTo(10,29)", "LineTo(10,10)"}},
      {Y_FRAME_OUTSIDE, 3, 1, 0, {"MoveToEx(8,8)", "LineTo(31,8)", "LineTo(31,31)", "LineTo(8,31)", "LineTo(8,8)"}},
      {Y_FRAME_ON, 1, 2, 1, {"MoveToEx(22,22)", "LineTo(61,22)", "LineTo(61,61)", "LineTo(22,61)", "LineTo(22,22)"}},
  };
  for (const Case& c : cases) {
    HDC dc = lumarix::platform::CreateRasterDC(200, 200);
    HPEN pen = CreatePen(PS_SOLID, c.penWidth, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    lumarix::platform::SetRecording(dc, true);
    // A vertical zoom of 0 takes the horizontal one. Pan is added before zooming: at zoom 2 and
    // pan 1 the near edge is (10 + 1) * 2 = 22 and the far edge (30 + 1) * 2 - 1 = 61.
    roi.DrawFrame(dc, c.position, 0, c.zoom, 0.0f, c.pan, c.pan);
    EXPECT_EQ(DrawingCalls(dc), c.calls) << "position " << c.position;
    // GDI wants a pen out of the device context before it is deleted, so the old one is selected
    // back first.
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
  }

  HDC dc = lumarix::platform::CreateRasterDC(200, 200);
  lumarix::platform::SetRecording(dc, true);
  roi.DrawFrame(dc, Y_FRAME_ON, 1, 1, 1, 0, 0);
  const std::vector<std::string> calls = DrawingCalls(dc);
  // Five calls draw the frame and eight the handles. The count must hold before the list is split
  // at index 5.
  ASSERT_EQ(calls.size(), 13u);
  const std::vector<std::string> handles(calls.begin() + 5, calls.end());
  // Handles are 8 pixels wide, from 4 before their centre, as Rectangle leaves out its right and
  // bottom edges. The centres are 10, 19 and 29, with 19 from (10 + 29) / 2. They are drawn row by
  // row, skipping the middle of the region.
  EXPECT_EQ(handles,
            (std::vector<std::string>{"Rectangle(6,6,14,14)", "Rectangle(15,6,23,14)", "Rectangle(25,6,33,14)",
                                      "Rectangle(6,15,14,23)", "Rectangle(25,15,33,23)", "Rectangle(6,25,14,33)",
                                      "Rectangle(15,25,23,33)", "Rectangle(25,25,33,33)"}));
  DeleteDC(dc);
}
