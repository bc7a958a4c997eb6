// The 3x3 median and the older morphology and median with an outside value.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "ImageBuilders.h"
#include "CheckOrder.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "filter_test_util.h"

namespace {

using filtertest::Grid;
using filtertest::GridOf;
using testsupport::Fill;

// The vector is taken by value so that sorting leaves the caller's data alone. It must hold nine
// values, because index 4 is the middle only then.
int MedianOf9(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v[4];
}

// The callback decides what a position outside the image reads as, so one reference serves both
// the clamped median and the median with an outside value.
Grid BruteMedian(const Grid& g, const std::function<int(const Grid&, int, int)>& at) {
  return filtertest::Apply(g, [&](const Grid& s, int x, int y) {
    std::vector<int> v;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) v.push_back(at(s, x + dx, y + dy));
    // The median is chosen among full integers and reduced to a byte only afterwards. An outside
    // value of 1000 thus sorts above all pixels, and if it wins it is stored as 232.
    return MedianOf9(v) & 0xFF;
  });
}

TEST(Median3x3, EqualsBruteForceAtEveryLevelAndInPlace) {
  for (const auto& c : filtertest::SweepCases()) {
    testsupport::Framed<YBW8> src(c.w, c.h, c.ox, c.oy, static_cast<unsigned>(c.w * 31 + c.h));
    // Few grey levels make ties common.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) src.roi.SetPixel(static_cast<YBW8>(src.roi.GetPixel(x, y) % 5 * 60), x, y);
    // The reference is built once, before the loop over SIMD levels, and src is never a
    // destination in this test.
    const Grid want = BruteMedian(GridOf(src.roi), [](const Grid& s, int x, int y) { return s.Clamped(x, y); });
    testsupport::ForEachSimdLevel([&](auto) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
      // The two offsets are swapped on purpose, so source and destination regions can start at
      // different columns and rows of their parents.
      testsupport::Framed<YBW8> dst(c.w, c.h, c.oy, c.ox, 9);
      const auto around = dst.Bytes();
      ImgMedian(&src.roi, &dst.roi);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(GridOf(dst.roi).v, want.v);
      // Only the region was written.
      const auto after = dst.Bytes();
      int changedOutside = 0;
      for (std::size_t i = 0; i < after.size(); ++i) {
        // This turns a byte index back into region coordinates. Because the offsets were swapped
        // above, the column subtracts c.oy and the row subtracts c.ox. A negative coordinate, or
        // one at or past the width or height, belongs to the frame.
        const int x = static_cast<int>(i % static_cast<std::size_t>(dst.image.GetWidth())) - c.oy;
        const int y = static_cast<int>(i / static_cast<std::size_t>(dst.image.GetWidth())) - c.ox;
        if ((x < 0 || y < 0 || x >= c.w || y >= c.h) && after[i] != around[i]) ++changedOutside;
      }
      EXPECT_EQ(changedOutside, 0);
      // The source pixels are copied into a region of its own for the in-place run, since src is
      // still needed at the next level.
      testsupport::Framed<YBW8> same(c.w, c.h, 1, 1, 0);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) same.roi.SetPixel(src.roi.GetPixel(x, y), x, y);
      ImgMedian(&same.roi, &same.roi);
      ASSERT_EQ(GridOf(same.roi).v, want.v);
    });
  }
}

// Rows longer than the vector bodies' stretch of sorted columns, with
// every kind of short last stretch.
TEST(Median3x3, LongRowsEqualBruteForceAtEveryLevel) {
  // The widths sit just below, at and just above 512, then leave remainders of 15 and 33. The last
  // one is twice 512 plus 16.
  for (const int w : {511, 512, 513, 514, 527, 545, 1040}) {
    testsupport::Framed<YBW8> src(w, 4, 3, 1, static_cast<unsigned>(w));
    const Grid want = BruteMedian(GridOf(src.roi), [](const Grid& s, int x, int y) { return s.Clamped(x, y); });
    testsupport::ForEachSimdLevel([&](auto) {
      SCOPED_TRACE(testing::Message() << w);
      testsupport::Framed<YBW8> dst(w, 4, 0, 2, 9);
      ImgMedian(&src.roi, &dst.roi);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(GridOf(dst.roi).v, want.v);
    });
  }
}

TEST(Median3x3, SmallCasesAndFailures) {
  YImageBW8 one(1, 1), out(1, 1);
  one.SetPixel(77, 0, 0);
  ImgMedian(&one, &out);
  // Clamping makes all nine samples the same pixel, so a 1x1 image keeps its value.
  EXPECT_EQ(out.GetPixel(0, 0), 77);
  YImageBW8 dot(7, 7), res(7, 7);
  Fill(dot, [](int x, int y) { return x == 3 && y == 3 ? 255 : 0; });
  ImgMedian(&dot, &res);
  // The bright pixel is at most one of nine samples in any window, so the median removes it
  // everywhere.
  for (auto v : testsupport::Pixels(res)) EXPECT_EQ(v, 0);
  Fill(dot, [](int x, int) { return x == 3 || x == 4 ? 255 : 0; });
  ImgMedian(&dot, &res);
  // A stripe two columns wide survives. At x = 3 the window covers columns 2 to 4, and six of its
  // nine samples are 255, while at x = 2 only three are.
  EXPECT_EQ(testsupport::Pixels(res), testsupport::Pixels(dot));

  YImageBW8 other(6, 7), none;
  // The 5s are a marker: the call with the void source has res as its destination, and the final
  // loop shows that it left res untouched.
  Fill(res, [](int, int) { return 5; });
  ImgMedian(&dot, &other);
  EXPECT_EQ(YGetError(), 1403);
  ImgMedian(&none, &res);
  EXPECT_EQ(YGetError(), 1400);
  ImgMedian(&dot, nullptr);
  EXPECT_EQ(YGetError(), 1400);
  for (auto v : testsupport::Pixels(res)) EXPECT_EQ(v, 5);
}

TEST(MedianOutside, EqualsBruteForceForEveryKindOfOutsideValue) {
  // The list mixes values that fit a byte with 256, -3 and 1000, which do not. Those must be
  // compared at full value and only then stored as 0, 253 and 232. In a corner of a larger image
  // five of the nine samples are outside, so the outside value can win there.
  for (int outside : {0, 100, 255, 256, -3, 1000}) {
    for (const auto& c :
         {filtertest::SweepCase{1, 1, 0, 0}, filtertest::SweepCase{5, 1, 1, 0}, filtertest::SweepCase{1, 4, 0, 1},
          filtertest::SweepCase{19, 7, 2, 1}, filtertest::SweepCase{40, 3, 3, 2}}) {
      testsupport::Framed<YBW8> src(c.w, c.h, c.ox, c.oy, static_cast<unsigned>(c.w + outside));
      const Grid want = BruteMedian(
          GridOf(src.roi), [outside](const Grid& s, int x, int y) { return s.Inside(x, y) ? s.At(x, y) : outside; });
      testsupport::ForEachSimdLevel([&](auto) {
        YImageBW8 dst(c.w, c.h);
        EXPECT_EQ(ImgMedian(&src.roi, &dst, outside), 0);
        ASSERT_EQ(GridOf(dst).v, want.v) << outside << " " << c.w << "x" << c.h;
        // ImgMedian must also work in place with an outside value, so a fresh copy of the source
        // serves as both arguments.
        YImageBW8 same(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) same.SetPixel(src.roi.GetPixel(x, y), x, y);
        ImgMedian(&same, &same, outside);
        ASSERT_EQ(GridOf(same).v, want.v);
      });
    }
  }
  YImageBW8 a(3, 3), b(2, 3);
  EXPECT_EQ(ImgMedian(&a, &b, 0), 1403);
}

// Erosion or dilation pass by its definition: row extreme, then column
// extreme of the stored bytes, outside value signed, stored as low 8 bits.
Grid OldPass(const Grid& g, int outside, bool dilate) {
  auto ext = [dilate](int a, int b) { return dilate ? std::max(a, b) : std::min(a, b); };
  const Grid rows = filtertest::Apply(g, [&](const Grid& s, int x, int y) {
    const int l = x > 0 ? s.At(x - 1, y) : outside, r = x + 1 < s.w ? s.At(x + 1, y) : outside;
    // The row result is reduced to a byte before the column step reads it. When dilating with 256,
    // a border column becomes 256, is stored as 0, and enters the next step as 0.
    return ext(ext(l, s.At(x, y)), r) & 0xFF;
  });
  return filtertest::Apply(rows, [&](const Grid& s, int x, int y) {
    // The column step compares with the original signed outside value again, not with its stored
    // low byte.
    const int a = y > 0 ? s.At(x, y - 1) : outside, b = y + 1 < s.h ? s.At(x, y + 1) : outside;
    return ext(ext(a, s.At(x, y)), b) & 0xFF;
  });
}

TEST(OlderMorphology, PassesEqualTheirDefinition) {
  YImageBW8 src(9, 7);
  testsupport::FillNoise(src, 4);
  const Grid g = GridOf(src);
  // Past the larger side (9) the pixels settle; 2147483647 passes give what
  // 40 give, and end.
  for (int outside : {0, 255, 256, -1, 90})
    for (int passes : {1, 2, 3, 12, 40, INT_MAX}) {
      Grid er = g, di = g;
      // The reference stops at 40 passes, because looping INT_MAX times here would take far too
      // long and, as noted above, the pixels have settled by then.
      for (int i = 0; i < std::min(passes, 40); ++i) {
        er = OldPass(er, outside, false);
        di = OldPass(di, outside, true);
      }
      YImageBW8 dst(9, 7);
      EXPECT_EQ(ImgErode(&src, &dst, passes, outside), 0);
      EXPECT_EQ(GridOf(dst).v, er.v) << outside << " " << passes;
      EXPECT_EQ(ImgDilate(&src, &dst, passes, outside), 0);
      EXPECT_EQ(GridOf(dst).v, di.v) << outside << " " << passes;
    }
  YImageBW8 dst(9, 7);
  ImgDilate(&src, &dst, 1, 256);  // the border becomes 0
  // At the border 256 beats every pixel and is stored as 0. The right column, already zeroed by
  // the row step, then finds only zeros and the outside value in the column step, so it stays 0.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixel(x, 0), 0);
  for (int y = 0; y < 7; ++y) EXPECT_EQ(dst.GetPixel(8, y), 0);
  ImgErode(&src, &dst, 2, 0);
  // Each erosion with outside value 0 moves the zero border one pixel inwards, so after two passes
  // row 1 is zero as well.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixel(x, 1), 0);
}

TEST(OlderMorphology, CompositesAndZeroPasses) {
  YImageBW8 src(8, 6), dst(8, 6), open(8, 6), close(8, 6);
  testsupport::FillNoise(src, 8);
  Fill(dst, [](int, int) { return 3; });
  EXPECT_EQ(ImgErode(&src, &dst, 0, 0), 0);  // no pass: a copy
  EXPECT_EQ(testsupport::Pixels(dst), testsupport::Pixels(src));

  // The two trailing values are the outside values of the first and the second operation, here
  // erosion and then dilation. With 255 for erosion and 0 for dilation the outside can never win,
  // so only real pixels shape the result.
  EXPECT_EQ(ImgOpen(&src, &open, 1, 255, 0), 0);
  YImageBW8 manual(8, 6);
  ImgErode(&src, &manual, 1, 255);
  ImgDilate(&manual, &manual, 1, 0);
  EXPECT_EQ(testsupport::Pixels(open), testsupport::Pixels(manual));
  // Closing dilates first, so the neutral outside values appear in the opposite order, 0 and then
  // 255.
  EXPECT_EQ(ImgClose(&src, &close, 1, 0, 255), 0);
  EXPECT_EQ(ImgWhiteTopHat(&src, &dst, 1, 255, 0), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.GetPixel(x, y), std::max(src.GetPixel(x, y) - open.GetPixel(x, y), 0));
  EXPECT_EQ(ImgBlackTopHat(&src, &dst, 1, 0, 255), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.GetPixel(x, y), std::max(close.GetPixel(x, y) - src.GetPixel(x, y), 0));
  EXPECT_EQ(ImgWhiteTopHat(&src, &dst, 0, 255, 0), 0);  // zero passes: source minus itself
  for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 0);

  YImageBW8 big(20, 10);
  // The windows cover columns 0 to 7 and 10 to 17 and share no pixel. The top hats still refuse
  // them with 1413, so belonging to the same parent image is enough.
  YROIBW8 left(&big, 0, 0, 8, 6), right(&big, 10, 0, 8, 6);
  EXPECT_EQ(ImgWhiteTopHat(&left, &right, 1, 255, 0), 1413);
  EXPECT_EQ(ImgBlackTopHat(&left, &right, 1, 0, 255), 1413);
  // A null destination also gives 1413 here, whereas ImgDilate below reports 1400 for one.
  EXPECT_EQ(ImgBlackTopHat(&src, nullptr, 1, 0, 255), 1413);
  YImageBW8 other(7, 6);
  EXPECT_EQ(ImgErode(&src, &other, 1, 0), 1403);
  EXPECT_EQ(ImgDilate(&src, nullptr, 1, 0), 1400);
}

TEST(OlderMorphology, FailedPassTracesThePassLoopThenTheOperation) {
  TraceCapture capture;
  YImageBW8 src(4, 4), other(3, 4);
  EXPECT_EQ(ImgErode(&src, &other, 2, 0), 1403);
  // Only the last two traces are compared by position, so the test accepts further ones before
  // them.
  ASSERT_GE(capture.boxes.size(), 2u);
  const auto n = capture.boxes.size();
  EXPECT_EQ(capture.boxes[n - 2], testsupport::TraceText("ImgErodeDilate", 1403));
  EXPECT_EQ(capture.boxes[n - 1], testsupport::TraceText("ImgErode", 1403));
  // Two passes were requested, yet the pass loop's trace appears once, so the operation stops at
  // the first failure and does not report it again for each pass.
  EXPECT_EQ(std::count(capture.boxes.begin(), capture.boxes.end(), capture.boxes[n - 2]), 1);
}

}  // namespace
