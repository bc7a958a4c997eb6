/*
 * Checks YOCR's character segmentation and skew handling on synthetic images whose expected boxes
 * can be worked out by hand. Canvas paints light rectangles on black, Segment runs BuildObjects
 * and then FindAllChars, and the boxes are read back for comparison. The skew tests add boxes
 * directly or segment a slanted row of bars, then check the measured angle. Each test makes its
 * own recognizer; the angle unit is shared by the whole process and is put back to degrees after
 * use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "YOCR.h"
#include "support/RenderText.h"

namespace {

struct Rect {
  int x, y, w, h;
};

// Does no clipping, so each rectangle has to lie inside w by h.
void Canvas(YImageBW8& img, int w, int h, const std::vector<Rect>& rects) {
  img.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *img.GetImagePtr(x, y) = 0;
  for (const Rect& r : rects)
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) *img.GetImagePtr(x, y) = 220;
}

// Half-open extents: a rectangle at 10,10 of 20 by 30 becomes 10,10 to 30,40, so x1 - x0 is the
// width.
struct Box {
  int x0, y0, x1, y1;
  bool operator==(const Box&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints readable boxes on a mismatch;
// without it a failure would show raw bytes.
void PrintTo(const Box& b, std::ostream* os) { *os << "[" << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1 << ")"; }

std::vector<Box> Segment(YOCR& ocr, YROIBW8& img) {
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a vector.
  EXPECT_EQ(ocr.BuildObjects(&img), 0);
  EXPECT_EQ(ocr.FindAllChars(&img), 0);
  std::vector<Box> boxes;
  for (int i = 0; i < ocr.GetNumChars(); ++i)
    boxes.push_back({ocr.CharGetOrgX(i), ocr.CharGetOrgY(i), ocr.CharGetDstX(i), ocr.CharGetDstY(i)});
  return boxes;
}

}  // namespace

TEST(OcrSegment, BoxesAreTheBlobExtents) {
  YOCR ocr;
  YImageBW8 img;
  Canvas(img, 200, 80, {{10, 10, 20, 30}, {50, 12, 18, 28}});
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{10, 10, 30, 40}, {50, 12, 68, 40}}));
}

TEST(OcrSegment, NoiseAreaIsExclusive) {
  YOCR ocr;
  ocr.SetMinCharWidth(1);
  ocr.SetMinCharHeight(1);
  YImageBW8 img;
  Canvas(img, 100, 40, {{10, 10, 4, 5}, {40, 10, 3, 7}});  // areas 20 and 21
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{40, 10, 43, 17}}));
}

TEST(OcrSegment, WideBlobIsDroppedOrCut) {
  YOCR ocr;
  YImageBW8 img;
  Canvas(img, 200, 80, {{20, 10, 49, 30}});
  EXPECT_TRUE(Segment(ocr, img).empty());
  ocr.SetCutLargeChars(1);
  // The 49 columns split at x = 44 into pieces of 24 and 25, with no column lost.
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{20, 10, 44, 40}, {44, 10, 69, 40}}));
}

TEST(OcrSegment, CutWithRelativeSpacing) {
  YOCR ocr;
  ocr.SetCutLargeChars(1);
  ocr.SetRelativeSpacing(0.25f);
  YImageBW8 img;
  Canvas(img, 200, 80, {{20, 10, 100, 30}});
  // The pieces are 44 wide and the gap is a quarter of that, 11, so 44 + 11 + 44 = 99 of the 100
  // columns are used and one is left over.
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{20, 10, 64, 40}, {75, 10, 119, 40}}));
}

TEST(OcrSegment, DegenerateCutSettingsAreRefused) {
  YOCR ocr;
  YImageBW8 img;
  Canvas(img, 100, 60, {{20, 10, 20, 30}});
  ASSERT_EQ(ocr.BuildObjects(&img), 0);
  ocr.SetMaxCharWidth(0);
  EXPECT_EQ(ocr.FindAllChars(&img), 1007);
  // The width goes back to a usable value so that the second refusal can come only from the
  // negative spacing.
  ocr.SetMaxCharWidth(48);
  ocr.SetRelativeSpacing(-1.0f);
  EXPECT_EQ(ocr.FindAllChars(&img), 1007);
  EXPECT_EQ(ocr.GetNumChars(), 0);
}

TEST(OcrSegment, RepastingDependsOnTheGap) {
  // The two gaps sit on either side of the joining limit: 7 empty columns join the bars, 8 leave
  // them apart.
  for (auto [gap, merged] : {std::pair{8, false}, {7, true}}) {
    YOCR ocr;
    ocr.SetMinCharWidth(1);
    YImageBW8 img;
    Canvas(img, 200, 80, {{20, 10, 10, 30}, {30 + gap, 10, 10, 30}});
    EXPECT_EQ(Segment(ocr, img).size(), merged ? 1u : 2u) << gap;
  }
}

TEST(OcrSegment, DotOverStem) {
  // A dot of 6 x 6 above a stem of 6 x 30.
  const std::vector<Rect> parts{{30, 10, 6, 6}, {30, 20, 6, 30}};
  // In the default mode the 4 empty rows between the dot, which ends at 16, and the stem, which
  // starts at 20, do not keep the two apart.
  YOCR repaste;
  YImageBW8 img;
  Canvas(img, 100, 70, parts);
  EXPECT_EQ(Segment(repaste, img), (std::vector<Box>{{30, 10, 36, 50}}));
  YOCR keep;
  keep.SetSegmentationMode(OCR_KEEP_OBJECTS);
  // The dot is both narrower and lower than the minimums: removed.
  EXPECT_EQ(Segment(keep, img), (std::vector<Box>{{30, 20, 36, 50}}));
}

TEST(OcrSegment, BorderBlobsAreLeftOutAndRoisUseTheirOrigin) {
  YOCR ocr;
  YImageBW8 img;
  Canvas(img, 200, 80, {{0, 10, 20, 30}, {60, 10, 20, 30}});
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{60, 10, 80, 40}}));
  ocr.SetRemoveBorder(0);
  // The recognizer still held one character from the call before; a count of 2 and not 3 shows
  // that a new run replaces the old result.
  EXPECT_EQ(Segment(ocr, img).size(), 2u);

  // Boxes are relative to the ROI: 60 - 50 = 10 and 10 - 5 = 5. The CharGetTotal calls add the
  // origin back and give 60 and 10.
  YROIBW8 roi(&img, 50, 5, 100, 60);
  ocr.SetRemoveBorder(1);
  EXPECT_EQ(Segment(ocr, roi), (std::vector<Box>{{10, 5, 30, 35}}));
  EXPECT_EQ(ocr.CharGetTotalOrgX(0), 60);
  EXPECT_EQ(ocr.CharGetTotalOrgY(0), 10);
}

TEST(OcrSegment, TwoLinesUpperFirst) {
  YOCR ocr;
  // The lower line starts further left, so sorting by x alone would mix them.
  YImageBW8 img;
  Canvas(img, 300, 120, {{60, 10, 20, 30}, {100, 10, 20, 30}, {10, 70, 20, 30}, {50, 70, 20, 30}});
  EXPECT_EQ(Segment(ocr, img),
            (std::vector<Box>{{60, 10, 80, 40}, {100, 10, 120, 40}, {10, 70, 30, 100}, {50, 70, 70, 100}}));
}

TEST(OcrSegment, DarkTextOnLightPaper) {
  YOCR ocr;
  ocr.SetTextColor(OCR_BLACK_ON_WHITE);
  YImageBW8 img;
  Canvas(img, 120, 60, {{0, 0, 120, 60}});
  for (int y = 10; y < 40; ++y)
    for (int x = 30; x < 50; ++x) *img.GetImagePtr(x, y) = 10;
  EXPECT_EQ(Segment(ocr, img), (std::vector<Box>{{30, 10, 50, 40}}));
}

TEST(OcrSkew, FromBoxCentres) {
  YOCR ocr;
  // With no character, or a single one, there is no direction to measure and the angle is 0.
  ocr.MeasureSkew();
  EXPECT_FLOAT_EQ(ocr.GetSkewAngle(), 0.0f);
  ocr.AddChar(0, 0, 10, 20);
  ocr.MeasureSkew();
  EXPECT_FLOAT_EQ(ocr.GetSkewAngle(), 0.0f);
  ocr.EmptyChars();
  for (int i = 0; i < 5; ++i) ocr.AddChar(20 * i, 10, 20 * i + 10, 30);
  ocr.MeasureSkew();
  EXPECT_NEAR(ocr.GetSkewAngle(), 0.0f, 1e-6);
  ocr.EmptyChars();
  // Centres rise one pixel every ten to the right, on two lines.
  for (int line = 0; line < 2; ++line)
    for (int i = 0; i < 6; ++i) ocr.AddChar(10 * i, 100 * line + 50 - i, 10 * i + 10, 100 * line + 70 - i);
  ocr.MeasureSkew();
  // The unit changes after measuring and the getter still answers in radians, so the angle follows
  // the unit in force when it is read.
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  // Image y grows downwards, so text rising to the right has a negative angle.
  EXPECT_NEAR(ocr.GetSkewAngle(), std::atan(-0.1), 1e-5);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
}

TEST(OcrSkew, DeskewTurnsTheTextUpright) {
  YOCR ocr;
  // Light bars along a line descending at about 5.7 degrees.
  YImageBW8 img;
  Canvas(img, 220, 120, {});
  for (int i = 0; i < 6; ++i)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 16; ++x) *img.GetImagePtr(20 + 30 * i + x, 40 + 3 * i + y) = 220;
  ASSERT_EQ(ocr.BuildObjects(&img), 0);
  ASSERT_EQ(ocr.FindAllChars(&img), 0);
  ASSERT_EQ(ocr.GetNumChars(), 6);
  ocr.Deskew();
  ASSERT_EQ(YGetError(), 0);
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  EXPECT_NEAR(ocr.GetSkewAngle(), std::atan(0.1), 0.01);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  YImageBW8& up = ocr.GetDeskewedImage();
  ASSERT_EQ(up.GetWidth(), 220);
  // A second recognizer measures the turned image, so the check does not rest on state left in the
  // first.
  YOCR again;
  ASSERT_EQ(again.BuildObjects(&up), 0);
  ASSERT_EQ(again.FindAllChars(&up), 0);
  again.MeasureSkew();
  EXPECT_NEAR(again.GetSkewAngle(), 0.0f, 0.6f);  // degrees
}

TEST(OcrSegment, NothingSegmentedYet) {
  YOCR ocr;
  YImageBW8 img(20, 20);
  // Without BuildObjects the search succeeds with an empty result, while Deskew reports an error.
  EXPECT_EQ(ocr.FindAllChars(&img), 0);
  EXPECT_EQ(ocr.GetNumChars(), 0);
  ocr.Deskew();
  EXPECT_EQ(YGetError(), 1400);
}
