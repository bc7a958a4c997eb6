// Nearest-centre classification and class statistics.
#include <gtest/gtest.h>

#include <cstring>

#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

struct ClassifyTest : ::testing::Test {
  // The display mode is needed because Checks reads the text of the last message box.
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
};

YC24Vector Centers(std::initializer_list<YC24> colours) {
  YC24Vector v;
  for (YC24 c : colours) v.AddElement(c);
  return v;
}

// A label is the index of the nearest centre plus one, and the lowest index wins a tie. The first
// pixel is 10 away from centres 0 and 1 and gets label 1; the second is 1 away from centres 1 and
// 2 and gets label 2.
TEST_F(ClassifyTest, LabelsAndTies) {
  YImageC24 img(3, 1);
  img.SetPixel(YC24(0, 0, 10), 0, 0);  // halfway between centres 0 and 1
  img.SetPixel(YC24(0, 0, 19), 1, 0);
  img.SetPixel(YC24(0, 0, 0), 2, 0);
  YC24Vector centers = Centers({YC24(0, 0, 0), YC24(0, 0, 20), YC24(0, 0, 20)});
  YImageBW8 labels(3, 1);
  ClrAssignNearestClass(&img, &labels, &centers);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(labels.GetPixel(0, 0), 1);
  EXPECT_EQ(labels.GetPixel(1, 0), 2);  // the first of two equal centres
  EXPECT_EQ(labels.GetPixel(2, 0), 1);
  YImageC24 painted(3, 1);
  ClrAssignNearestClassCenter(&img, &painted, &centers);
  EXPECT_EQ(painted.GetPixel(1, 0), YC24(0, 0, 20));
  // Comes last because it replaces the pixels that the earlier calls classify.
  ClrAssignNearestClassCenter(&img, &img, &centers);  // in place
  EXPECT_EQ(img.GetPixel(0, 0), YC24(0, 0, 0));
}

// Labels are stored in one byte: index 255 gives 256, which wraps to 0, and index 260 gives 261,
// which wraps to 5.
TEST_F(ClassifyTest, LabelsWrapPast255) {
  YC24Vector centers;
  // The index is split over two components, so all 300 centres differ; index 260 becomes (4, 1,
  // 0).
  for (int i = 0; i < 300; ++i)
    centers.AddElement(YC24(static_cast<unsigned char>(i % 256), static_cast<unsigned char>(i / 256), 0));
  YImageC24 img(2, 1);
  img.SetPixel(YC24(255, 0, 0), 0, 0);  // index 255
  img.SetPixel(YC24(4, 1, 0), 1, 0);    // index 260
  YImageBW8 labels(2, 1);
  ClrAssignNearestClass(&img, &labels, &centers);
  EXPECT_EQ(labels.GetPixel(0, 0), 0);
  EXPECT_EQ(labels.GetPixel(1, 0), 5);
}

TEST_F(ClassifyTest, AveragesVariancesAndImprove) {
  // Class 0: byte 0 alternates 0 and 255 (variance 16256.25 in component 2);
  // class 1 holds the uniform colour (30, 20, 10); class 2 (a copy) is empty.
  YImageC24 img(4, 2);
  for (int x = 0; x < 4; ++x) {
    img.SetPixel(YC24(0, 0, static_cast<unsigned char>(x % 2 ? 255 : 0)), x, 0);
    img.SetPixel(YC24(200, 200, 200), x, 1);
  }
  // The last two centres are equal, so the tie rule sends every pixel of 200 to class 1 and leaves
  // class 2 without pixels.
  YC24Vector centers = Centers({YC24(0, 0, 128), YC24(190, 190, 190), YC24(190, 190, 190)});
  YColorVector averages, variances;
  ClrClassVariances(&img, &centers, &averages, &variances);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(averages.GetNumElements(), 3u);
  EXPECT_EQ(averages[0].c[2], 127.5f);
  // Both values lie 127.5 from the mean, and 127.5 squared is 16256.25. The sum is divided by the
  // pixel count 4; dividing by 3 would give 21675.
  EXPECT_EQ(variances[0].c[2], 16256.25f);
  EXPECT_EQ(variances[0].c[0], 0.0f);
  EXPECT_EQ(averages[1].c[0], 200.0f);
  EXPECT_EQ(variances[1].c[1], 0.0f);
  // A class without pixels reports an average of zero, whereas ClrImproveClassCenters below keeps
  // its old centre.
  EXPECT_EQ(averages[2].c[0], 0.0f);
  YColorVector onlyAverages;
  ClrClassAverages(&img, &centers, &onlyAverages);
  EXPECT_EQ(onlyAverages[0].c[2], 127.5f);

  // Follows the statistics because it changes the centres they are computed from.
  ClrImproveClassCenters(&img, &centers);
  EXPECT_EQ(centers[0], YC24(0, 0, 127));  // truncated
  EXPECT_EQ(centers[1], YC24(200, 200, 200));
  EXPECT_EQ(centers[2], YC24(190, 190, 190));  // no pixels: unmoved
}

// Three different component values show that averages keep the component order, with c[0] taken
// from the first constructor argument.
TEST_F(ClassifyTest, UniformRegion) {
  YImageC24 img(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.SetPixel(YC24(30, 20, 10), x, y);  // bytes 0, 1, 2 = 10, 20, 30
  YC24Vector one = Centers({YC24(0, 0, 0)});
  YColorVector averages, variances;
  ClrClassVariances(&img, &one, &averages, &variances);
  EXPECT_EQ(averages[0].c[0], 30.0f);
  EXPECT_EQ(averages[0].c[1], 20.0f);
  EXPECT_EQ(averages[0].c[2], 10.0f);
  EXPECT_EQ(variances[0].c[0], 0.0f);
}

// Sums that would wrap 32 bits: 17 million bright pixels in one class.
TEST_F(ClassifyTest, LargeRegionsKeepExactMeans) {
  // 4200 x 4100 is 17,220,000 pixels. Times 255 that is 4,391,100,000, just above the 32-bit limit
  // of 4,294,967,295.
  YImageC24 img(4200, 4100);
  ASSERT_NE(img.GetImagePtr(0, 0), nullptr);
  // Fills row by row, so nothing is assumed about the distance between rows.
  for (int y = 0; y < 4100; ++y) std::memset(img.GetImagePtr(0, y), 255, 4200 * 3);
  YC24Vector one = Centers({YC24(0, 0, 0)});
  YColorVector averages;
  ClrClassAverages(&img, &one, &averages);
  EXPECT_EQ(averages[0].c[0], 255.0f);
  ClrImproveClassCenters(&img, &one);
  EXPECT_EQ(one[0], YC24(255, 255, 255));
}

// Each call breaks one condition: 1613 for no centres, 1403 for unequal sizes and 1400 for an
// image without pixels. The marker 42 and the unchanged centre show that failed calls write
// nothing.
TEST_F(ClassifyTest, Checks) {
  YImageC24 img(3, 3), none, small(3, 2);
  YImageBW8 labels(3, 3), wrong(2, 3);
  labels.SetPixel(42, 1, 1);
  YC24Vector empty;
  YC24Vector centers = Centers({YC24(1, 2, 3)});
  ClrAssignNearestClass(&img, &labels, &empty);
  EXPECT_EQ(YGetError(), 1613);
  ClrAssignNearestClass(&img, &wrong, &centers);
  EXPECT_EQ(YGetError(), 1403);
  ClrAssignNearestClass(&none, &labels, &centers);
  EXPECT_EQ(YGetError(), 1400);
  ClrAssignNearestClassCenter(&img, &small, &centers);
  EXPECT_EQ(YGetError(), 1403);
  // The message uses a shorter name than the function called, and the test pins that text.
  EXPECT_EQ(trace.boxes.back(), "Function: ClrAssignNearestCenter\nImages not of the same size - Adjust image size(s)");
  EXPECT_EQ(labels.GetPixel(1, 1), 42);
  YColorVector averages;
  ClrClassAverages(&img, &empty, &averages);
  EXPECT_EQ(YGetError(), 1613);
  ClrImproveClassCenters(&none, &centers);
  EXPECT_EQ(YGetError(), 1400);
  EXPECT_EQ(centers[0], YC24(1, 2, 3));
}

}  // namespace
