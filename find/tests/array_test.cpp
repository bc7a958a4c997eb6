/*
 * Checks the ranged array template with floats: SetRange takes a first index and a count for each
 * dimension, and the accessors, fill, shift and neighbour tests work on that range. Failures show
 * in the library's error code, so the tests clear it with YOk before a call whose code they read.
 */
#include <gtest/gtest.h>

#include "YError.h"
#include "YFind.h"

TEST(FloatArray, FourDimensionalRangeAndCheckedAccess) {
  YArray<float> a;
  a.SetRange(-1, 3, -1, 3, -1, 3, -1, 3);
  // Four dimensions of three cells each: 3 * 3 * 3 * 3 = 81, so the last cell lies 80 after the
  // first.
  EXPECT_EQ(a.GetNumElements(), 81u);
  float* first = a.GetElement(-1, -1, -1, -1);
  float* last = a.GetElement(1, 1, 1, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(last - first, 80);
  EXPECT_EQ(a.GetSafeElement(0, 0, 0, 0), a.GetElement(0, 0, 0, 0));
  YOk();
  EXPECT_EQ(a.GetElement(2, 0, 0, 0), nullptr);
  EXPECT_EQ(YGetError(), 1011);
  YOk();
  // The code tells the dimension: 1011 for the first, 1014 for the fourth, while 1007 is a wrong
  // number of indices.
  EXPECT_EQ(a.GetElement(0, 0, 0, -2), nullptr);
  EXPECT_EQ(YGetError(), 1014);
  YOk();
  EXPECT_EQ(a.GetElement(0, 0, 0), nullptr);
  EXPECT_EQ(YGetError(), 1007);
}

TEST(FloatArray, EmptyArrayRefusesFillAndCount) {
  YArray<float> a;
  YOk();
  EXPECT_EQ(a.GetNumElements(), 0u);
  EXPECT_EQ(YGetError(), 1007);
  YOk();
  a.SafeFill(1.0f);
  EXPECT_EQ(YGetError(), 1007);
}

TEST(FloatArray, FailedRangeLeavesArrayEmpty) {
  YArray<float> a;
  a.SetRange(0, 4);
  YOk();
  // This asks for 2^40 cells; the four-cell range set before must be gone too.
  a.SetRange(0, 1 << 20, 0, 1 << 20);
  EXPECT_EQ(YGetError(), 1303);
  EXPECT_EQ(a.GetDimensions(), 0);
  YOk();
}

TEST(FloatArray, ShiftFillsVacatedCells) {
  struct Case {
    int d;
    float want[5];
  } cases[] = {{2, {-1, -1, 0, 1, 2}}, {-2, {2, 3, 4, -1, -1}}, {0, {0, 1, 2, 3, 4}}, {7, {-1, -1, -1, -1, -1}}};
  for (const auto& c : cases) {
    YArray<float> a;
    a.SetRange(3, 5);
    for (int i = 0; i < 5; ++i) *a.GetElement(3 + i) = static_cast<float>(i);
    // Cell i receives what was at i - d: with d = 2, cell 2 gets 0 and the first two get the fill.
    a.Shift(c.d, -1.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*a.GetElement(3 + i), c.want[i]) << "shift " << c.d << " at " << i;
  }
}

TEST(FloatArray, ShiftInTwoDimensionsTestsEachDimension) {
  YArray<float> a;
  a.SetRange(0, 3, 0, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) *a.GetElement(x, y) = static_cast<float>(10 * y + x);
  a.Shift(1, -1, -5.0f);  // content moves right and up
  // Cell (x, y) holds what was at (x - 1, y + 1); the source column 2 does
  // not wrap into column 0 of the next row.
  EXPECT_EQ(*a.GetElement(0, 0), -5.0f);
  EXPECT_EQ(*a.GetElement(1, 0), 10.0f);
  EXPECT_EQ(*a.GetElement(2, 1), 21.0f);
  EXPECT_EQ(*a.GetElement(1, 2), -5.0f);
}

TEST(FloatArray, NeighbourMaximumTests) {
  YArray<float> a;
  a.SetRange(-1, 3, -1, 3);
  a.SafeFill(5.0f);
  float* c = a.GetElement(0, 0);
  EXPECT_EQ(a.SafeIsWeakLargest(c), 1);  // plateau passes
  EXPECT_EQ(a.SafeIsStrongLargest(c), 1);
  *a.GetElement(1, 1) = 6.0f;  // diagonal neighbour larger
  // The weak test ignores the diagonal; the strong one sees it.
  EXPECT_EQ(a.SafeIsWeakLargest(c), 1);
  EXPECT_EQ(a.SafeIsStrongLargest(c), 0);
  *a.GetElement(0, -1) = 7.0f;
  EXPECT_EQ(a.SafeIsWeakLargest(c), 0);

  YArray<float> five;
  five.SetRange(-1, 3, -1, 3, -1, 3, -1, 3, -1, 3);
  five.SafeFill(0.0f);
  YOk();
  // Five dimensions are refused with 1007, yet the result is still 1.
  EXPECT_EQ(five.SafeIsStrongLargest(five.GetElement(0, 0, 0, 0, 0)), 1);
  EXPECT_EQ(YGetError(), 1007);
  YOk();
}
