// Colour histogram and relief renders: placement under the projection,
// splats, depth, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YDraw.h"
#include "YError.h"
#include "YUnits.h"

namespace {

// On a 7 x 5 image each pixel gets its own value between 1 and 195, and none equals 128, the grey
// of an empty destination, so a misplaced or unpainted pixel cannot pass by chance.
void FillRenderRamp(YImageBW8& image) {
  testsupport::Fill(image, [](int x, int y) { return 1 + x * 13 + y * 29; });
}

std::vector<int> Pixels(YImageBW8& image) {
  std::vector<int> out;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixel(x, y));
  return out;
}

// The angle unit is shared by the whole library. The member initializer reads the old unit before
// the constructor body sets the new one, and the destructor restores it even when an ASSERT leaves
// the test early.
struct AngleUnit {
  Y_ANGLE_UNITS saved = YGetAngleUnit();
  explicit AngleUnit(Y_ANGLE_UNITS unit) { YSetAngleUnit(unit); }
  ~AngleUnit() { YSetAngleUnit(saved); }
};

}  // namespace

// Face-on with unit scales the relief is a copy of the source in the middle
// of the destination; the grey levels add nothing to the position.
TEST(Render3D, FaceOnCentresACopy) {
  YImageBW8 src(7, 5);
  FillRenderRamp(src);
  YImageBW8 dst(20, 15);
  YRender3D(&src, &dst, 0, 0, 1, 1, 1, 1);
  ASSERT_EQ(YGetError(), 0);
  const int ox = 6, oy = 5;  // floor((20 - 7) / 2), (15 - 5) / 2
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= ox && x < ox + 7 && y >= oy && y < oy + 5;
      ASSERT_EQ(dst.GetPixel(x, y), inside ? src.GetPixel(x - ox, y - oy) : 128) << x << "," << y;
    }
}

// Regions read their own pixels and write only inside the destination
// region, whose rows are the parent's (a pitch wider than the region).
TEST(Render3D, RegionsStayInsideTheirRectangles) {
  YImageBW8 parent(23, 17);
  FillRenderRamp(parent);
  YROIBW8 src(&parent, 4, 3, 5, 3);
  YImageBW8 canvas(21, 15);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 21; ++x) canvas.SetPixel(7, x, y);
  YROIBW8 dst(&canvas, 3, 2, 11, 9);  // the copy lands at (3, 3) inside it
  // The canvas is not refilled between the two splats: the second render has to clear its region
  // to 128 by itself, and the 7s outside must survive both.
  for (int splat : {1, 9}) {
    YRender3D(&src, &dst, 0, 0, 1, 1, 1, splat);
    ASSERT_EQ(YGetError(), 0);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 21; ++x) {
        const int rx = x - 3, ry = y - 2;
        int expected = 7;
        if (rx >= 0 && rx < 11 && ry >= 0 && ry < 9) {
          expected = 128;
          // Splat 9 paints each point's 3 x 3 block; later points overwrite.
          const int cx = splat == 1 ? rx - 3 : std::min(rx - 3, 4), cy = splat == 1 ? ry - 3 : std::min(ry - 3, 2);
          // A splat 9 block starts at its point and reaches two pixels right and down, so 5 x 3
          // points cover 7 x 5 pixels. Column 5 of the copy is touched by points 3 and 4; point 4
          // comes later, hence the min with 4.
          const bool hit = splat == 1 ? cx >= 0 && cx < 5 && cy >= 0 && cy < 3
                                      : rx - 3 >= 0 && rx - 3 < 7 && ry - 3 >= 0 && ry - 3 < 5;
          if (hit) expected = parent.GetPixel(4 + cx, 3 + cy);
        }
        ASSERT_EQ(canvas.GetPixel(x, y), expected) << "splat " << splat << " at " << x << "," << y;
      }
  }

  YImageC24 colours(12, 12);
  YROIC24 cloud(&colours, 2, 2, 3, 3);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) colours.SetPixel(YC24(9, 9, 9), x, y);
  YImageC24 out(300, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) out.SetPixel(YC24(1, 2, 3), x, y);
  // The region is just large enough for the cube, which is 255 wide: it ends at 2 + 255 = 257 of
  // 260 columns and 7 + 255 = 262 of 270 rows.
  YROIC24 view(&out, 20, 10, 260, 270);
  YRenderColorHistogram(&cloud, &view, 0, 0, 1, 1, 1);
  ASSERT_EQ(YGetError(), 0);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const bool inside = x >= 20 && x < 280 && y >= 10 && y < 280;
      if (!inside) {
        ASSERT_EQ(out.GetPixel(x, y), YC24(1, 2, 3)) << x << "," << y;
      }
    }
  // Face-on, (9, 9, 9) lands at (ox + 9, oy + 9) of the region: ox = 2, oy = 7.
  EXPECT_EQ(view.GetPixel(2 + 9, 7 + 9), YC24(9, 9, 9));
}

TEST(Render3D, Splats) {
  struct Case {
    int splat;
    std::vector<int> src;  // one row
    int w, h;
    std::vector<int> expected;
  };
  // In the three-row cases the source row lands on row floor((3 - 1) / 2) = 1. Splat 4 is a 2 x 2
  // block, so 30 at x = 2 fills columns 2 and 3, while the block of 40 would cross the border.
  // Splat 5 is a plus centred one pixel right of and below the point, at (3, 3).
  const Case cases[] = {
      // Splat 4 near the right border: the point at x = width - 1 is dropped.
      {4, {10, 20, 30, 40}, 4, 3, {128, 128, 128, 128, 10, 20, 30, 30, 10, 20, 30, 30}},
      {1, {10, 20, 30, 40}, 4, 3, {128, 128, 128, 128, 10, 20, 30, 40, 128, 128, 128, 128}},
      // One point at (2, 2) of a 5 x 5 destination.
      {5, {50}, 5, 5, {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                       50,  128, 128, 128, 50,  50,  50,  128, 128, 128, 50,  128}},
      {9, {50}, 5, 5, {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 50,
                       50,  50,  128, 128, 50,  50,  50,  128, 128, 50,  50,  50}},
  };
  for (const Case& c : cases) {
    YImageBW8 src(static_cast<int>(c.src.size()), 1);
    for (std::size_t i = 0; i < c.src.size(); ++i) src.SetPixel(static_cast<YBW8>(c.src[i]), static_cast<int>(i), 0);
    YImageBW8 dst(c.w, c.h);
    YRender3D(&src, &dst, 0, 0, 1, 1, 1, c.splat);
    EXPECT_EQ(YGetError(), 0) << c.splat;
    EXPECT_EQ(Pixels(dst), c.expected) << "splat " << c.splat;
  }
}

// The grey form takes the angle unit, the colour form radians: with the
// angles converted by hand the two forms render the same view.
TEST(Render3D, ColourFormTakesRadians) {
  AngleUnit degrees(Y_ANGLE_UNIT_DEGREES);
  YImageBW8 heights(9, 7);
  FillRenderRamp(heights);
  YImageC24 colours(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const YBW8 g = heights.GetPixel(x, y);
      colours.SetPixel(YC24(g, g, g), x, y);
    }
  YImageBW8 grey(30, 30);
  YRender3D(&heights, &grey, 30.0f, 20.0f, 1.5f, 1.0f, 0.1f, 4);
  YImageC24 colour(30, 30);
  const float rad = static_cast<float>(M_PI / 180.0);
  YRender3D(&colours, &heights, &colour, 30.0f * rad, 20.0f * rad, 1.5f, 1.0f, 0.1f, 4);
  // The control render passes 30 and 20 unconverted. If it matched too, the comparison would not
  // prove that the colour form reads radians.
  YImageC24 sameNumbers(30, 30);
  YRender3D(&colours, &heights, &sameNumbers, 30.0f, 20.0f, 1.5f, 1.0f, 0.1f, 4);
  int differences = 0, sameNumberDifferences = 0, painted = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const YBW8 g = grey.GetPixel(x, y);
      // Counts pixels that differ from the background, so that two blank pictures cannot count as
      // agreement.
      painted += g != 128;
      differences += colour.GetPixel(x, y) != YC24(g, g, g);
      sameNumberDifferences += sameNumbers.GetPixel(x, y) != YC24(g, g, g);
    }
  EXPECT_GT(painted, 40);
  EXPECT_LE(differences, 2) << "float rounding of the converted angles may move a pixel";
  EXPECT_GT(sameNumberDifferences, 10);
}

TEST(Render3D, Refusals) {
  TraceCapture trace;
  YImageBW8 src(4, 4), dst(6, 6), empty;
  FillRenderRamp(src);
  YImageC24 colour(4, 4), colourDst(6, 6);
  YImageBW8 smallHeights(3, 4);
  testsupport::ExpectFailures(
      trace, {
                 {"splat 2", [&] { YRender3D(&src, &dst, 0, 0, 1, 1, 1, 2); }, 1018, "YRender3D (Gray level)"},
                 {"no source", [&] { YRender3D(&empty, &dst, 0, 0, 1, 1, 1, 1); }, 1400, "YRender3D (Gray level)"},
                 {"no destination", [&] { YRender3D(&src, &empty, 0, 0, 1, 1, 1, 1); }, 1400, "YRender3D (Gray level)"},
                 {"small heights", [&] { YRender3D(&colour, &smallHeights, &colourDst, 0, 0, 1, 1, 1, 1); }, 1403,
                  "YRender3D (Color)"},
                 {"colour splat 3", [&] { YRender3D(&colour, &src, &colourDst, 0, 0, 1, 1, 1, 3); }, 1018,
                  "YRender3D (Color)"},
             });
  // The splat is refused after the destination was cleared to grey.
  testsupport::Fill(dst, [](int, int) { return 7; });
  // The 7s are needed: the refused call in the table had already turned dst to 128, so without
  // them the check would pass whatever this call did.
  YRender3D(&src, &dst, 0, 0, 1, 1, 1, 2);
  EXPECT_EQ(dst.GetPixel(0, 0), 128);
}

TEST(RenderColorHistogram, FaceOnPlacesColoursAndCube) {
  YImageC24 src(2, 1);
  src.SetPixel(YC24(10, 20, 0), 0, 0);
  src.SetPixel(YC24(0, 0, 0), 1, 0);
  YImageC24 dst(300, 300);
  YRenderColorHistogram(&src, &dst, 0, 0, 1, 1, 1);
  ASSERT_EQ(YGetError(), 0);
  const int o = 22;  // floor((300 - 255) / 2)
  // Red is the column and green the row, counted from the origin 22, and the point is drawn in its
  // own colour.
  EXPECT_EQ(dst.GetPixel(o + 10, o + 20), YC24(10, 20, 0));
  // Black lands at (o, o), where the cube's nearer corner (blue 255) covers it.
  EXPECT_EQ(dst.GetPixel(o, o), YC24(0, 0, 255));
  EXPECT_EQ(dst.GetPixel(o + 255, o + 255), YC24(255, 255, 255));  // a cube corner
  EXPECT_EQ(dst.GetPixel(o + 100, o), YC24(100, 0, 255));          // front edge: blue 255 is nearest
  EXPECT_EQ(dst.GetPixel(5, 5), YC24(128, 128, 128));
}

TEST(RenderColorHistogram, DepthAndFirstComeOrder) {
  YImageC24 rgb(2, 1);
  rgb.SetPixel(YC24(200, 0, 0), 0, 0);
  rgb.SetPixel(YC24(0, 200, 0), 1, 0);
  struct Case {
    // Only the blue differs between the two points, and blue is the depth: the larger value is
    // nearer. Both have red 40 and green 50, so they compete for pixel (62, 72).
    int firstBlue, secondBlue;
    YC24 shown;
  };
  // 9 wins over 5 in either order. At equal depth 7 the first pixel of the source stays, so a
  // later point needs a strictly larger blue to replace it.
  const Case cases[] = {{5, 9, YC24(0, 200, 0)}, {9, 5, YC24(200, 0, 0)}, {7, 7, YC24(200, 0, 0)}};
  for (const Case& c : cases) {
    YImageC24 system(2, 1);
    system.SetPixel(YC24(40, 50, static_cast<unsigned char>(c.firstBlue)), 0, 0);
    system.SetPixel(YC24(40, 50, static_cast<unsigned char>(c.secondBlue)), 1, 0);
    YImageC24 dst(300, 300);
    // The first image supplies only the colour and the second the position, which is why the red
    // pixel is looked for at (40, 50) and not at (200, 0).
    YRenderColorHistogram(&rgb, &system, &dst, 0, 0, 1, 1, 1);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(dst.GetPixel(22 + 40, 22 + 50), c.shown) << c.firstBlue << " then " << c.secondBlue;
  }
}

TEST(RenderColorHistogram, Refusals) {
  TraceCapture trace;
  YImageC24 rgb(4, 4), small(4, 3), dst(10, 10), empty;
  // Colours and positions are paired pixel by pixel, so a 4 x 4 image with a 4 x 3 one is refused.
  YRenderColorHistogram(&rgb, &small, &dst, 0, 0, 1, 1, 1);
  EXPECT_EQ(YGetError(), 1403);
  YRenderColorHistogram(&empty, &dst, 0, 0, 1, 1, 1);
  EXPECT_EQ(YGetError(), 1400);
  YRenderColorHistogram(&rgb, &rgb, &empty, 0, 0, 1, 1, 1);
  EXPECT_EQ(YGetError(), 1400);
  // Three refusals leave three boxes, in call order, and the form with a separate system image
  // reports under its own name.
  ASSERT_EQ(trace.boxes.size(), 3u);
  EXPECT_EQ(trace.boxes[0],
            "Function: YRenderColorHistogram (RGB, System)\nImages not of the same size - Adjust image size(s)");
  EXPECT_EQ(trace.boxes[1], "Function: YRenderColorHistogram\nUnable to access image memory - Load or size image");
}
