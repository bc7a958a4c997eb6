// Region handles: which handle a device point hits, and dragging.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YBaseImage.h"

namespace {
using testsupport::Placement;
using testsupport::PlacementOf;
}  // namespace

TEST(HandlesHitTest, Zones) {
  YImageBW8 image(640, 480);
  struct Case {
    Placement roi;
    int x, y;
    float zoom, pan;
    Y_HANDLES expected;
  };
  const Placement p{10, 20, 100, 50};  // L 10, T 20, R 110, B 70, mx 60, my 45
  // A handle reaches 4 device pixels to each side of its centre, ends included: x = 14 still hits
  // the corner at 10, while 15 falls through to the inside and 115 is past the right edge at 110.
  // In a frame 8 wide from x = 10 the middle is 14, so both corners lie within the north handle's
  // reach. At width 9 the middle is still 14, and the right corner at 19 gets free. In the 4 by 4
  // frame all four sides match and north wins.
  const Case cases[] = {
      {p, 60, 20, 1, 0, Y_HANDLE_NORTH},
      {p, 60, 74, 1, 0, Y_HANDLE_SOUTH},
      {p, 6, 45, 1, 0, Y_HANDLE_WEST},
      {p, 114, 41, 1, 0, Y_HANDLE_EAST},
      {p, 14, 24, 1, 0, Y_HANDLE_NORTH_WEST},
      {p, 110, 16, 1, 0, Y_HANDLE_NORTH_EAST},
      {p, 10, 70, 1, 0, Y_HANDLE_SOUTH_WEST},
      {p, 110, 70, 1, 0, Y_HANDLE_SOUTH_EAST},
      {p, 15, 20, 1, 0, Y_HANDLE_INSIDE},
      {p, 115, 70, 1, 0, Y_HANDLE_NONE},
      {p, 300, 300, 1, 0, Y_HANDLE_NONE},
      // Zoom 2: L 20, T 40, R 220, B 140.
      {p, 120, 40, 2, 0, Y_HANDLE_NORTH},
      {p, 220, 140, 2, 0, Y_HANDLE_SOUTH_EAST},
      {p, 20, 90, 2, 0, Y_HANDLE_WEST},
      {p, 224, 36, 2, 0, Y_HANDLE_NORTH_EAST},
      // Pan 5 at zoom 2: L 30, T 50.
      {p, 30, 50, 2, 5, Y_HANDLE_NORTH_WEST},
      // Narrow frames: sides win over corners.
      {{10, 10, 4, 4}, 10, 10, 1, 0, Y_HANDLE_NORTH},
      {{10, 10, 8, 100}, 10, 10, 1, 0, Y_HANDLE_NORTH},
      {{10, 10, 8, 100}, 18, 10, 1, 0, Y_HANDLE_NORTH},
      {{10, 10, 9, 100}, 10, 10, 1, 0, Y_HANDLE_NORTH},
      {{10, 10, 9, 100}, 19, 10, 1, 0, Y_HANDLE_NORTH_EAST},
  };
  for (const Case& c : cases) {
    YROIBW8 roi(&image, c.roi.x, c.roi.y, c.roi.w, c.roi.h);
    // The vertical zoom is passed as 0, which stands for the same zoom as across. Pan is added
    // before zooming: (10 + 5) * 2 = 30.
    EXPECT_EQ(roi.HitTest(c.x, c.y, c.zoom, 0.0f, c.pan, c.pan), c.expected)
        << "(" << c.x << "," << c.y << ") zoom " << c.zoom << " pan " << c.pan << " on " << c.roi;
  }
}

TEST(HandlesDrag, Table) {
  struct Case {
    const char* label;
    int hitX, hitY;  // HitTest before the drag
    Y_HANDLES handle;
    int x, y;
    Placement expected;
    int anchorX, anchorY;  // after the drag (checked for moves)
  };
  // A move past a border cuts the region instead of stopping it: x = 20 less the anchor 50 gives
  // -30, the right edge lands on 70, and the part from 0 to 70 remains. Side drags keep the
  // opposite edge fixed and leave at least one pixel, so north dragged below the bottom ends at 70
  // - 1 = 69.
  const Case cases[] = {
      {"move right", 60, 45, Y_HANDLE_INSIDE, 70, 45, {20, 20, 100, 50}, 50, 25},
      {"move past the left border", 60, 45, Y_HANDLE_INSIDE, 20, 45, {0, 20, 70, 50}, 20, 25},
      {"east narrowed to 1", 110, 45, Y_HANDLE_EAST, 5, 45, {10, 20, 1, 50}, 0, 0},
      {"east clipped", 110, 45, Y_HANDLE_EAST, 700, 45, {10, 20, 630, 50}, 0, 0},
      {"west past the border", 10, 45, Y_HANDLE_WEST, -30, 45, {0, 20, 110, 50}, 0, 0},
      {"west inward", 10, 45, Y_HANDLE_WEST, 30, 45, {30, 20, 80, 50}, 0, 0},
      {"north-west", 10, 20, Y_HANDLE_NORTH_WEST, 15, 30, {15, 30, 95, 40}, 0, 0},
      {"south-east", 110, 70, Y_HANDLE_SOUTH_EAST, 200, 100, {10, 20, 190, 80}, 0, 0},
      {"south above the top", 60, 70, Y_HANDLE_SOUTH, 60, 0, {10, 20, 100, 1}, 0, 0},
      {"north below the bottom", 60, 20, Y_HANDLE_NORTH, 60, 200, {10, 69, 100, 1}, 0, 0},
      {"none", 500, 500, Y_HANDLE_NONE, 0, 0, {10, 20, 100, 50}, 0, 0},
  };
  for (const Case& c : cases) {
    TraceCapture trace(Y_TRACE_SILENT);
    YImageBW8 image(640, 480);
    YROIBW8 roi(&image, 10, 20, 100, 50);
    // A move needs this call first, as it stores the distance from the region's origin to the
    // pointer: 60 - 10 = 50 and 45 - 20 = 25.
    roi.HitTest(c.hitX, c.hitY, 1, 0, 0, 0);
    roi.Drag(c.handle, c.x, c.y, 1, 0, 0, 0);
    EXPECT_EQ(PlacementOf(roi), c.expected) << c.label;
    // The anchor is worked out again when a move was cut, so the pointer at 20 over an origin of 0
    // gives 20. The zeros in the other rows are not compared.
    if (c.handle == Y_HANDLE_INSIDE) {
      EXPECT_EQ(roi.anchorX, c.anchorX) << c.label;
      EXPECT_EQ(roi.anchorY, c.anchorY) << c.label;
    }
  }
}

TEST(HandlesDrag, AnchorFromHitTestAndNoDrift) {
  YImageBW8 image(640, 480);
  YROIBW8 roi(&image, 10, 20, 100, 50);
  EXPECT_EQ(roi.HitTest(60, 45, 1, 0, 0, 0), Y_HANDLE_INSIDE);
  EXPECT_EQ(roi.anchorX, 50);
  EXPECT_EQ(roi.anchorY, 25);
  // Each step holds the pointer's x and y and the expected origin x, which is x - 50. The origin
  // comes from the anchor and not from the previous step, so returning to the first point restores
  // the first origin.
  const int path[][3] = {{70, 45, 20}, {85, 50, 35}, {61, 40, 11}, {60, 45, 10}};
  for (const auto& step : path) {
    roi.Drag(Y_HANDLE_INSIDE, step[0], step[1], 1, 0, 0, 0);
    EXPECT_EQ(roi.GetOrgX(), step[2]);
    EXPECT_EQ(roi.GetOrgY(), step[1] - 25);
  }
  // At zoom 2 the device point is halved first.
  roi.HitTest(120, 90, 2, 0, 0, 0);
  EXPECT_EQ(roi.anchorX, 50);
  roi.Drag(Y_HANDLE_INSIDE, 140, 90, 2, 0, 0, 0);
  EXPECT_EQ(roi.GetOrgX(), 20);
}

TEST(HandlesDrag, NestedRegionsUseTheirParentsPlaceInTheImage) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(640, 480);
  YROIBW8 outer(&image, 100, 100, 300, 300);
  YROIBW8 parent(&outer, 50, 50, 100, 100);  // at (150, 150) in the image
  YROIBW8 child(&parent, 10, 10, 20, 20);    // at (160, 160)
  YOk();
  // Device points are in image coordinates, while the child's origin is relative to its parent.
  // The far corner stays at 180 and the near one stops at 150, giving a size of 30.
  child.Drag(Y_HANDLE_NORTH_WEST, 0, 0, 1, 0, 0, 0);  // stops at the parent's corner
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PlacementOf(child), (Placement{0, 0, 30, 30}));
  // The limit is the direct parent, which ends at 250, not the outer region, which ends at 400.
  child.Drag(Y_HANDLE_SOUTH_EAST, 500, 500, 1, 0, 0, 0);
  EXPECT_EQ(PlacementOf(child), (Placement{0, 0, 100, 100}));
}

TEST(HandlesDrag, DetachedRegionDoesNotReachForAParent) {
  TraceCapture trace(Y_TRACE_SILENT);
  YROIBW8 loose(nullptr, 5, 5, 10, 10);
  loose.HitTest(7, 7, 1, 0, 0, 0);
  // Clears the current code, so that the check for 0 below speaks for the three drags alone.
  YOk();
  loose.Drag(Y_HANDLE_NORTH_WEST, 2, 3, 1, 0, 0, 0);
  loose.Drag(Y_HANDLE_WEST, -20, 3, 1, 0, 0, 0);
  loose.Drag(Y_HANDLE_NORTH, 2, -20, 1, 0, 0, 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(loose.GetParent(), nullptr);
  EXPECT_GE(loose.GetWidth(), 1);
  EXPECT_GE(loose.GetHeight(), 1);
}

// An image is dragged through the same setters as a region: it has no
// origin to move (each origin setter refuses with its own trace), and its
// size setters resize it.
TEST(HandlesDrag, OnAnImageGoesThroughTheSetters) {
  // SetOrgY's image test shows the code SetOrgX left before its own refusal.
  const std::vector<std::string> kRefusedMove{testsupport::TraceText("YROI::SetOrgX", 1417),
                                              testsupport::TraceText("YImage::IsAnROI", 1417),
                                              testsupport::TraceText("YROI::SetOrgY", 1417)};
  TraceCapture trace;
  YImageBW8 image(640, 480);
  EXPECT_EQ(image.HitTest(60, 45, 1, 0, 0, 0), Y_HANDLE_INSIDE);
  YOk();
  // The refused setters leave both origin and size as they were, and the code of the last refusal
  // stays current.
  image.Drag(Y_HANDLE_INSIDE, 70, 45, 1, 0, 0, 0);
  EXPECT_EQ(YGetError(), 1417);
  EXPECT_EQ(trace.boxes, kRefusedMove);
  EXPECT_EQ(PlacementOf(image), (Placement{0, 0, 640, 480}));

  trace.boxes.clear();
  YOk();
  // A side drag reads one coordinate: east takes the width from x and ignores y, and south does
  // the reverse.
  image.Drag(Y_HANDLE_EAST, 300, 45, 1, 0, 0, 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_TRUE(trace.boxes.empty());
  EXPECT_EQ(PlacementOf(image), (Placement{0, 0, 300, 480}));
  image.Drag(Y_HANDLE_SOUTH, 10, 200, 1, 0, 0, 0);
  EXPECT_EQ(PlacementOf(image), (Placement{0, 0, 300, 200}));
  // Writes the last pixel of the resized image, at width - 1 and height - 1.
  image.SetPixel(9, 299, 199);  // the buffer follows the size
  EXPECT_EQ(image.GetPixel(299, 199), 9);

  // A corner moves the origin (refused) and resizes from the far edges.
  YOk();
  // The size still changes although the origin cannot: 300 - 50 = 250 and 200 - 20 = 180. No box
  // was added since the last clear, so the list holds this drag's three refusals and nothing from
  // the resizing.
  image.Drag(Y_HANDLE_NORTH_WEST, 50, 20, 1, 0, 0, 0);
  EXPECT_EQ(trace.boxes, kRefusedMove);
  EXPECT_EQ(PlacementOf(image), (Placement{0, 0, 250, 180}));
}

TEST(HandlesHitTest, DegenerateViewsStayDefined) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(64, 48);
  YROIBW8 roi(&image, 10, 20, 10, 10);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Dividing by such zooms can give infinities, NaN or values far beyond int, and converting those
  // to int is undefined in C++. The region is not reset between rounds, so each zoom starts from
  // wherever the previous one left it.
  for (float zoom : {0.0f, 1e-30f, 1e30f, nan}) {
    roi.HitTest(5, 5, zoom, zoom, 0, 0);
    roi.Drag(Y_HANDLE_SOUTH_EAST, 5, 5, zoom, zoom, 0, 0);
    roi.Drag(Y_HANDLE_INSIDE, 5, 5, zoom, zoom, 0, 0);
    // The exact placement is left open here; what must hold is that the region stays within the 64
    // by 48 image.
    EXPECT_GE(roi.GetOrgX(), 0);
    EXPECT_LE(roi.GetOrgX() + roi.GetWidth(), 64);
    EXPECT_LE(roi.GetOrgY() + roi.GetHeight(), 48);
  }
}
