// Contour tracing: senses, connexities, border modes, start-pixel failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::ExpectFailures;
using testsupport::Fill;
using Points = std::vector<std::pair<int, int>>;

Points PointsOf(YPathVector& p) {
  Points out;
  for (unsigned i = 0; i < p.GetNumElements(); ++i) out.emplace_back(p[i].x, p[i].y);
  return out;
}

// A 3 x 3 object at (1..3, 1..3) in a 7 x 7 background.
struct SquareShape {
  YImageBW8 img{7, 7};
  SquareShape() {
    // The values 200 and 10 lie on either side of the threshold 128 used with this shape. Row 0
    // and column 0 stay background, so a trace around the object does not meet the image border
    // and can close.
    Fill(img, [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 200 : 10; });
  }
};

TEST(Contour, SquareTracedBothWays) {
  SquareShape sq;
  // With y growing downwards, clockwise runs right, down, left and up. The centre (2, 2) is
  // missing because its neighbours are all object pixels. The steps are horizontal or vertical, so
  // the same list serves both connexities.
  const Points clockwise = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}};
  const Points anticlockwise = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}};
  struct Case {
    CONTOUR_MODE mode;
    CONNEXITY connexity;
    const Points& expected;
  } cases[] = {
      {IMG_CONTOUR_CLOCKWISE, IMG_CONTOUR_CONNEXITY_8, clockwise},
      {IMG_CONTOUR_ANTICLOCKWISE, IMG_CONTOUR_CONNEXITY_8, anticlockwise},
      {IMG_CONTOUR_CLOCKWISE, IMG_CONTOUR_CONNEXITY_4, clockwise},
      {IMG_CONTOUR_ANTICLOCKWISE, IMG_CONTOUR_CONNEXITY_4, anticlockwise},
      {IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED, IMG_CONTOUR_CONNEXITY_8, clockwise},
      {IMG_CONTOUR_ANTICLOCKWISE_CONTINUE_IF_BORDER, IMG_CONTOUR_CONNEXITY_8, anticlockwise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " connexity " << c.connexity);
    YPathVector path;
    // Cleared first, so the 1 expected below has to come from the trace.
    path.SetClosed(0);
    ImgContour(&sq.img, c.mode, 1, 1, IMG_CONTOUR_ABOVE_THRESHOLD, 128, c.connexity, &path);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(PointsOf(path), c.expected);
    EXPECT_EQ(path.GetClosed(), 1);
  }
}

TEST(Contour, DirectionsAndValuesOfTheBytePath) {
  SquareShape sq;
  // Value first, then x and y. Pixel (2, 1) is the second point of the clockwise path, so its 201
  // must turn up at index 1.
  sq.img.SetPixel(201, 2, 1);
  YBW8PathVector path;
  // The last argument picks what goes into the value of a path element: 1 stores the step
  // direction, 0 in the second call the grey value of the pixel.
  ImgContour(&sq.img, IMG_CONTOUR_CLOCKWISE, 1, 1, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path, 1);
  ASSERT_EQ(path.GetNumElements(), 8u);
  // Entry i is the step that leaves point i: 0 right, 6 down, 4 left, 2 up. Point 2 is the corner
  // (3, 1), where the path turns down, hence the first 6. The last 2 leads from (1, 2) back to the
  // start.
  const int directions[] = {0, 0, 6, 6, 4, 4, 2, 2};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(path[i].value, directions[i]) << i;
  ImgContour(&sq.img, IMG_CONTOUR_CLOCKWISE, 1, 1, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path, 0);
  EXPECT_EQ(path[1].value, 201);
  EXPECT_EQ(path[0].value, 200);
}

TEST(Contour, DiagonalStepsDependOnConnexity) {
  // Two pixels touching by a corner: one object in 8-connexity.
  YImageBW8 img(6, 6);
  Fill(img, [](int x, int y) { return (x == 2 && y == 2) || (x == 3 && y == 3) ? 255 : 0; });
  YPathVector path;
  ImgContour(&img, IMG_CONTOUR_CLOCKWISE, 2, 2, IMG_CONTOUR_ABOVE_THRESHOLD, 1, IMG_CONTOUR_CONNEXITY_8, &path);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PointsOf(path), (Points{{2, 2}, {3, 3}}));
  TraceCapture trace;
  // Without diagonal steps (2, 2) has no object neighbour to move to, so the same start is
  // reported as isolated with 1502.
  ExpectFailures(trace, {{"isolated in 4-connexity",
                          [&] {
                            ImgContour(&img, IMG_CONTOUR_CLOCKWISE, 2, 2, IMG_CONTOUR_ABOVE_THRESHOLD, 1,
                                       IMG_CONTOUR_CONNEXITY_4, &path);
                          },
                          1502, "ImgContour (YPathVector)"}});
}

TEST(Contour, BorderModes) {
  // A band touching the left border: rows 2..4, columns 0..3, started at
  // (1, 2) on its top edge.
  YImageBW8 img(8, 7);
  Fill(img, [](int x, int y) { return x <= 3 && y >= 2 && y <= 4 ? 255 : 0; });
  struct Case {
    CONTOUR_MODE mode;
    Y_ERRORS code;
    int closed;
    Points expected;
  } cases[] = {
      // Stops where it meets the border; the border pixel is not stored.
      {IMG_CONTOUR_CLOCKWISE, 106, 0, {{1, 2}, {2, 2}, {3, 2}, {3, 3}, {3, 4}, {2, 4}, {1, 4}}},
      {IMG_CONTOUR_ANTICLOCKWISE, 106, 0, {{1, 2}}},
      // The outside as background: closed along the border.
      {IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED,
       0,
       1,
       {{1, 2}, {2, 2}, {3, 2}, {3, 3}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}}},
      {IMG_CONTOUR_ANTICLOCKWISE_ALWAYS_CLOSED,
       0,
       1,
       {{1, 2}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}}},
      // Back from the first border contact in the other sense: one border
      // contact to the other.
      {IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER,
       106,
       0,
       {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}, {1, 2}}},
      {IMG_CONTOUR_ANTICLOCKWISE_CONTINUE_IF_BORDER,
       106,
       0,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 3}, {3, 4}, {2, 4}, {1, 4}}},
  };
  TraceCapture trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    YPathVector path;
    // Set to the opposite of what is expected, 1 for an open contour and 0 for a closed one, so a
    // flag that the trace fails to write shows up.
    path.SetClosed(1 - c.closed);
    ImgContour(&img, c.mode, 1, 2, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_TRUE(trace.boxes.empty());  // reaching the border is an outcome, not a failure
    EXPECT_EQ(path.GetClosed(), c.closed);
    EXPECT_EQ(PointsOf(path), c.expected);
  }
}

TEST(Contour, ThresholdSides) {
  YImageBW8 img(5, 5);
  // The threshold itself counts as object on either side: 128 passes both ABOVE 128 and BELOW 128,
  // while 129 passes ABOVE alone. With a strict comparison the first call would find a background
  // start instead of 1501.
  Fill(img, [](int x, int y) { return x == 2 && y == 2 ? 128 : (x == 2 && y == 3 ? 128 : 129); });
  YPathVector path;
  // Above 128: everything is object, so (2, 2) has no background neighbour.
  ImgContour(&img, IMG_CONTOUR_CLOCKWISE, 2, 2, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path);
  EXPECT_EQ(YGetError(), 1501);
  // Below 128: the two pixels of 128 are the object, 129 is not.
  ImgContour(&img, IMG_CONTOUR_CLOCKWISE, 2, 2, IMG_CONTOUR_BELOW_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PointsOf(path), (Points{{2, 2}, {2, 3}}));
}

TEST(Contour, Failures) {
  TraceCapture trace;
  SquareShape sq;
  YImageBW8 none, full(5, 5);
  Fill(full, [](int, int) { return 255; });
  YPathVector path;
  // A leftover point that shows which failures empty the path.
  path.AddElement({9, 9});
  ExpectFailures(trace, {{"mode",
                          [&] {
                            ImgContour(&sq.img, static_cast<CONTOUR_MODE>(6), 1, 1, IMG_CONTOUR_ABOVE_THRESHOLD, 128,
                                       IMG_CONTOUR_CONNEXITY_8, &path);
                          },
                          1009, "ImgContour (YPathVector)"}});
  EXPECT_EQ(path.GetNumElements(), 1u);  // untouched
  // Builds the call for one image and start. x and y are copied because they are gone once this
  // lambda returns; the image and path are held by reference and must outlive the call.
  const auto at = [&](YImageBW8& img, int x, int y) {
    return [&img, x, y, &path] {
      ImgContour(&img, IMG_CONTOUR_CLOCKWISE, x, y, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &path);
    };
  };
  ExpectFailures(trace,
                 {{"no memory", at(none, 0, 0), 1400, "ImgContour (YPathVector)"},
                  {"background", at(sq.img, 5, 5), 1500, "ImgContour (YPathVector)"},
                  {"outside the region", at(sq.img, -1, 3), 1500, "ImgContour (YPathVector)"},
                  {"far outside", at(sq.img, 70000, 3), 1500, "ImgContour (YPathVector)"},
                  {"inside", at(full, 2, 2), 1501, "ImgContour (YPathVector)"}},
                 false);
  // Unlike the rejected mode, these failures leave an empty path: the leftover (9, 9) is gone.
  EXPECT_EQ(path.GetNumElements(), 0u);
}

TEST(Contour, OlderVectorForm) {
  // The square in a 10 x 10 region: room for 100 / 8 points.
  YImageBW8 img(10, 10);
  // The larger region matters: 7 x 7 pixels would allow 49 / 8 = 6 points, too few for the 8 of
  // this contour.
  Fill(img, [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 200 : 10; });
  YVector v;
  EXPECT_EQ(
      ImgContour(&img, IMG_CONTOUR_CLOCKWISE, 1, 1, IMG_CONTOUR_ABOVE_THRESHOLD, 128, IMG_CONTOUR_CONNEXITY_8, &v), 0);
  EXPECT_EQ(v.GetVectType(), 1);
  ASSERT_EQ(v.GetNbGroup(), 8);
  // Groups of type 1 are read as three 32-bit integers: x, y and direction. Group 2 is the corner
  // (3, 1), left with direction 6, downwards, as in the byte path.
  const auto* g = static_cast<const std::int32_t*>(v.GetDataPtr());
  EXPECT_EQ(g[3 * 2 + 0], 3);
  EXPECT_EQ(g[3 * 2 + 1], 1);
  EXPECT_EQ(g[3 * 2 + 2], 6);
  // Fewer than 8 pixels: no point may be stored.
  TraceCapture trace;
  // 2 x 3 = 6 pixels, and 6 / 8 is 0 in whole numbers, so the first point already breaks the
  // limit. v still holds 8 groups from the call above, which the failure must drop.
  YImageBW8 tiny(2, 3);
  Fill(tiny, [](int x, int) { return x == 0 ? 255 : 0; });
  ExpectFailures(trace, {{"limit",
                          [&] {
                            ImgContour(&tiny, IMG_CONTOUR_CLOCKWISE, 0, 0, IMG_CONTOUR_ABOVE_THRESHOLD, 128,
                                       IMG_CONTOUR_CONNEXITY_8, &v);
                          },
                          1504, "ImgContour (YVector)"}});
  EXPECT_EQ(v.GetNbGroup(), 0);
}

TEST(Contour, LargeBlobGrowsTheOlderVector) {
  // A disc of radius 150: more points than the first allocation holds.
  YImageBW8 img(400, 400);
  // Reaches from 50 to 350 in both axes, clear of the border. The start (200, 50) is the topmost
  // pixel, exactly 150 from the centre.
  Fill(img, [](int x, int y) { return (x - 200) * (x - 200) + (y - 200) * (y - 200) <= 150 * 150 ? 255 : 0; });
  YVector v;
  v.SetType(1, 10, 3);
  EXPECT_EQ(
      ImgContour(&img, IMG_CONTOUR_ANTICLOCKWISE, 200, 50, IMG_CONTOUR_ABOVE_THRESHOLD, 1, IMG_CONTOUR_CONNEXITY_8, &v),
      0);
  YPathVector path;
  // The same trace into a path vector serves as the reference: points lost or damaged while the
  // older vector grows would differ from it.
  ImgContour(&img, IMG_CONTOUR_ANTICLOCKWISE, 200, 50, IMG_CONTOUR_ABOVE_THRESHOLD, 1, IMG_CONTOUR_CONNEXITY_8, &path);
  ASSERT_EQ(v.GetNbGroup(), static_cast<int>(path.GetNumElements()));
  // An 8-connected circle takes about 8 * 150 / 1.414 = 849 points, so 800 leaves some margin.
  EXPECT_GT(v.GetNbGroup(), 800);
  const auto* g = static_cast<const std::int32_t*>(v.GetDataPtr());
  for (unsigned i = 0; i < path.GetNumElements(); ++i) {
    ASSERT_EQ(g[3 * i], path[i].x);
    ASSERT_EQ(g[3 * i + 1], path[i].y);
  }
}

}  // namespace
