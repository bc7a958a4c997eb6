// Region masks: rectangle, ellipse and ring runs, offsets that follow the
// region or stay with the image, drawing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Gdi.h"
#include "TraceCapture.h"
#include "YBaseImage.h"

namespace {

// (x, y, length) of every run.
using Run3 = std::tuple<int, int, int>;

// Runs store their start and end as byte offsets, so the length is divided by the pixel size to
// compare in pixels. x and y are taken as they are.
template <class T>
std::vector<Run3> Runs(YROI<T>& roi) {
  std::vector<Run3> out;
  auto& runs = roi.GetMaskRuns();
  for (unsigned i = 0; i < runs.GetNumElements(); ++i) {
    const YRun& r = runs.GetDataPtr()[i];
    out.emplace_back(r.x, r.y, (r.end - r.start) / static_cast<int>(sizeof(T)));
  }
  return out;
}

// Ellipse runs given as lengths and first columns, one per row.
std::vector<Run3> RowRuns(std::vector<int> lengths, std::vector<int> columns) {
  // Row r of the lists becomes y = r, so this suits masks that start in row 0. columns needs at
  // least as many entries as lengths, since it is indexed without a check.
  std::vector<Run3> out;
  for (size_t r = 0; r < lengths.size(); ++r) out.emplace_back(columns[r], static_cast<int>(r), lengths[r]);
  return out;
}

std::vector<Run3> Uniform(int x, int y, int length, int rows) {
  std::vector<Run3> out;
  for (int r = 0; r < rows; ++r) out.emplace_back(x, y + r, length);
  return out;
}

}  // namespace

TEST(MaskRectangle, ClippedToTheRegion) {
  struct Case {
    const char* label;
    int x, y, w, h;
    std::vector<Run3> runs;
  };
  // Four zeros select the whole region. Clipping treats the two directions differently: no rows
  // left means no runs, but no columns left still gives one run of length 0 per row. For "cut
  // top-left", -5 + 20 leaves 15 columns and rows.
  const Case cases[] = {
      {"whole region", 0, 0, 0, 0, Uniform(0, 0, 100, 100)},
      {"cut top-left", -5, -5, 20, 20, Uniform(0, 0, 15, 15)},
      {"cut right", 90, 0, 20, 10, Uniform(90, 0, 10, 10)},
      {"inside", 10, 20, 5, 3, Uniform(10, 20, 5, 3)},
      {"clipped height 0", 0, 100, 10, 10, {}},
      {"clipped width 0", 100, 0, 10, 10, Uniform(100, 0, 0, 10)},
      // Beside or below the region: no negative lengths, no negative count.
      {"wholly right", 150, 0, 10, 10, Uniform(100, 0, 0, 10)},
      {"wholly below", 0, 150, 10, 10, {}},
  };
  for (const Case& c : cases) {
    YImageBW8 image(200, 200);
    // The image extends 50 pixels past the region on each side, so the results show clipping at
    // the region's edge rather than the image's.
    YROIBW8 roi(&image, 50, 50, 100, 100);
    roi.SetRectangleMask(c.x, c.y, c.w, c.h);
    EXPECT_EQ(YGetError(), 0) << c.label;
    EXPECT_EQ(Runs(roi), c.runs) << c.label;
  }
}

TEST(MaskEllipse, RunsOfSmallBoxes) {
  struct Case {
    int w, h;
    std::vector<Run3> runs;
  };
  // Rows are centred, so the first column is (width - length) / 2: in the 10 x 10 box a row of 6
  // starts at 2.
  const Case cases[] = {
      {3, 3, {{1, 0, 1}, {0, 1, 3}, {1, 2, 1}}},
      {5, 5, RowRuns({1, 3, 5, 3, 1}, {2, 1, 0, 1, 2})},
      {4, 4, RowRuns({2, 4, 4, 2}, {1, 0, 0, 1})},
      {10, 10, RowRuns({2, 6, 8, 8, 10, 10, 8, 8, 6, 2}, {4, 2, 1, 1, 0, 0, 1, 1, 2, 4})},
      {2, 2, {{0, 0, 2}, {0, 1, 2}}},
      {1, 4, Uniform(0, 0, 1, 4)},
      {6, 1, {{0, 0, 6}}},
  };
  for (const Case& c : cases) {
    YImageBW8 image(100, 100);
    YROIBW8 roi(&image, 0, 0, 50, 50);
    roi.SetEllipseMask(0, 0, c.w, c.h);
    EXPECT_EQ(Runs(roi), c.runs) << c.w << "x" << c.h;
    roi.SetEllipseMask(30, 40, c.w, c.h);  // the box always starts at (0, 0)
    EXPECT_EQ(Runs(roi), c.runs) << c.w << "x" << c.h << " at (30, 40)";
  }
}

TEST(MaskEllipse, WholeRegionOf640x480) {
  YImageBW8 image(640, 480);
  image.SetEllipseMask(0, 0, 0, 0);
  const std::vector<Run3> runs = Runs(image);
  ASSERT_EQ(runs.size(), 480u);
  // The same centring at full size: 319 + 2 + 319 = 640 and 291 + 58 + 291 = 640. An even height
  // gives two equal middle rows, 239 and 240.
  EXPECT_EQ(runs[0], Run3(319, 0, 2));
  EXPECT_EQ(runs[1], Run3(291, 1, 58));
  EXPECT_EQ(runs[239], Run3(0, 239, 640));
  EXPECT_EQ(runs[240], Run3(0, 240, 640));
  EXPECT_EQ(runs[479], Run3(319, 479, 2));
}

TEST(MaskEllipse, BoxLargerThanTheRegionIsClipped) {
  YImageBW8 image(100, 100);
  YROIBW8 roi(&image, 0, 0, 10, 10);
  // The ellipse is laid out for the 30 x 20 box and then cut to the region, not shrunk to fit. Row
  // 0 has its few pixels near column 14, so it keeps an empty run at the right edge; row 9 spans
  // the box and is cut to 10.
  roi.SetEllipseMask(0, 0, 30, 20);
  const std::vector<Run3> runs = Runs(roi);
  ASSERT_EQ(runs.size(), 10u);
  for (const Run3& r : runs) {
    EXPECT_GE(std::get<0>(r), 0);
    EXPECT_GE(std::get<2>(r), 0);
    EXPECT_LE(std::get<0>(r) + std::get<2>(r), 10);
  }
  EXPECT_EQ(runs[0], Run3(10, 0, 0));  // the top row's pixels lie right of the region
  EXPECT_EQ(runs[9], Run3(0, 9, 10));
}

TEST(MaskRing, RunsOfTheRing) {
  const std::vector<Run3> five = {{2, 0, 1}, {1, 1, 1}, {3, 1, 1}, {0, 2, 1},
                                  {4, 2, 1}, {1, 3, 1}, {3, 3, 1}, {2, 4, 1}};
  // Rows that cross the hole have a left and a right run, in that order. Here four rows have one
  // run and five have two, 14 in all.
  const std::vector<Run3> nine = {{4, 0, 1}, {2, 1, 5}, {1, 2, 3}, {5, 2, 3}, {1, 3, 2}, {6, 3, 2}, {0, 4, 2},
                                  {7, 4, 2}, {1, 5, 2}, {6, 5, 2}, {1, 6, 3}, {5, 6, 3}, {2, 7, 5}, {4, 8, 1}};
  struct Case {
    int size;
    float ratio;
    std::vector<Run3> runs;
  };
  const Case cases[] = {
      {5, 1.0f, {}},
      {5, 0.0f, five},
      {5, 0.5f, five},
      {9, 0.5f, nine},
  };
  for (const Case& c : cases) {
    YImageBW8 image(20, 20);
    // The region starts at (3, 4), yet the expected runs start from 0, since x and y count from
    // the region's corner.
    YROIBW8 roi(&image, 3, 4, c.size, c.size);
    roi.SetRingMask(c.ratio);
    EXPECT_EQ(Runs(roi), c.runs) << c.size << " @ " << c.ratio;
  }
}

TEST(MaskOffsets, FollowTheRegionOrStayInTheImage) {
  YImageBW8 image(200, 100);
  YROIBW8 moving(&image, 10, 20, 9, 9), fixed(&image, 10, 20, 9, 9);
  // Set before the mask is built, because the choice decides how the run offsets are counted.
  moving.SetMaskOffsets(1);
  moving.SetRingMask(0.5f);
  fixed.SetRingMask(0.5f);
  EXPECT_EQ(moving.GetMaskOffsets(), 1);
  EXPECT_EQ(fixed.GetMaskOffsets(), 0);
  // Offsets count from the region's pixel (0, 0), or from the image's.
  EXPECT_EQ(moving.GetMaskRuns()[0].start, 4);
  EXPECT_EQ(fixed.GetMaskRuns()[0].start, 20 * 200 + 10 + 4);

  moving.SetPlacement(100, 50, 9, 9);
  fixed.SetPlacement(100, 50, 9, 9);
  for (unsigned i = 0; i < moving.GetMaskRuns().GetNumElements(); ++i) {
    const YRun& m = moving.GetMaskRuns()[i];
    // After the move the first region's runs point into its new place, while the second's still
    // reach the pixels around (10, 20) where the mask was made.
    EXPECT_EQ(moving.GetRunPtr(m), moving.GetImagePtr(m.x, m.y));
    const YRun& f = fixed.GetMaskRuns()[i];
    EXPECT_EQ(fixed.GetRunPtr(f), image.GetImagePtr(10 + f.x, 20 + f.y));
  }

  // A new buffer under the image: the runs reach it, not the old memory.
  std::vector<unsigned char> other(200 * 100, 0);
  image.SetImagePtr(other.data(), 0);
  const YRun& m = moving.GetMaskRuns()[3];
  // Runs hold offsets, not addresses, so a change of buffer needs no new mask. Run 3 is at (5, 2),
  // which gives byte 10505 for the moving region and 4415 for the fixed one.
  EXPECT_EQ(moving.GetRunPtr(m), other.data() + (50 + m.y) * 200 + 100 + m.x);
  const YRun& f = fixed.GetMaskRuns()[3];
  EXPECT_EQ(fixed.GetRunPtr(f), other.data() + (20 + f.y) * 200 + 10 + f.x);
  *moving.GetRunPtr(m) = 9;  // writable memory (ASan checks)
}

TEST(MaskRuns, ElementSizesAndLifecycle) {
  YImageC24 colour(10, 10);
  YROIC24 c(&colour, 1, 1, 5, 5);
  c.SetRectangleMask(0, 0, 4, 2);
  EXPECT_EQ(c.GetMaskRuns()[0].end - c.GetMaskRuns()[0].start, 12);
  // Ten 24-bit pixels take 30 bytes and the row is padded to 32, the distance between runs in
  // neighbouring rows.
  EXPECT_EQ(c.GetMaskRuns()[1].start - c.GetMaskRuns()[0].start, 32);

  YImageBW1 bits(64, 4);
  YROIBW1 b(&bits, 8, 1, 16, 2);
  b.SetRectangleMask(0, 0, 0, 0);
  ASSERT_EQ(b.GetMaskRuns().GetNumElements(), 2u);
  EXPECT_EQ(b.GetMaskRuns()[0].end - b.GetMaskRuns()[0].start, 16 * 4);  // four bytes a pixel
  // 64 bilevel pixels take 8 bytes a row, so row 1 starts at byte 8 and pixel 8 lies one byte
  // further.
  EXPECT_EQ(b.GetMaskRuns()[0].start, 8 + 1);                            // byte of pixel (8, 1)

  c.SetBinarizedMask(10);
  c.SetObjectMask(nullptr);
  // Neither of the two calls above changes the rectangle's two runs. ResetMask, in contrast, drops
  // the runs and their storage.
  EXPECT_EQ(c.GetMaskRuns().GetNumElements(), 2u);
  c.ResetMask();
  EXPECT_EQ(c.GetMaskRuns().GetNumElements(), 0u);
  EXPECT_EQ(c.GetMaskRuns().GetMaxElements(), 0u);

  // Resizing an image empties its mask; the same size keeps it.
  colour.SetRectangleMask(0, 0, 2, 2);
  colour.SetSize(10, 10);
  EXPECT_EQ(colour.GetMaskRuns().GetNumElements(), 2u);
  colour.SetSize(12, 10);
  EXPECT_EQ(colour.GetMaskRuns().GetNumElements(), 0u);
}

TEST(MaskDraw, RunsBecomeDeviceRows) {
  YImageBW8 image(100, 100);
  YROIBW8 roi(&image, 10, 20, 10, 10);
  roi.SetRectangleMask(2, 3, 4, 1);
  HDC dc = lumarix::platform::CreateRasterDC(300, 300);
  lumarix::platform::SetRecording(dc, true);
  roi.DrawMask(dc, 2.0f, 0.0f, 0.0f, 0.0f);
  // A vertical scale of 0 means the same as the horizontal one. Columns 12 to 16 become 24 to 32,
  // and image row 23 becomes device rows 46 and 47. LineTo stops before its end point, so 32 is
  // exclusive.
  EXPECT_EQ(lumarix::platform::RecordedCalls(dc),
            (std::vector<std::string>{"MoveToEx(24,46)", "LineTo(32,46)", "MoveToEx(24,47)", "LineTo(32,47)"}));
  lumarix::platform::ClearRecordedCalls(dc);
  roi.DrawMask(dc, 1.5f, 1.0f, 0.5f, -1.0f);
  // x: (12.5 * 1.5) = 18.75 -> 18, (16.5 * 1.5) = 24.75 -> 24; y: 22 .. 23.
  EXPECT_EQ(lumarix::platform::RecordedCalls(dc), (std::vector<std::string>{"MoveToEx(18,22)", "LineTo(24,22)"}));
  lumarix::platform::ClearRecordedCalls(dc);
  roi.ResetMask();
  roi.DrawMask(dc, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(lumarix::platform::RecordedCalls(dc).empty());
  DeleteDC(dc);
}
