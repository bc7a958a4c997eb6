// Grey and gradient pyramids: level sizes, the halving arithmetic, the level
// bookkeeping and the refusals.
#include <gtest/gtest.h>

#include <cstdint>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "YPyramid.h"

namespace {

using testsupport::Fill;
using testsupport::Pixels;

// Opens the halving step to the tests.
struct Open : YPyramid {
  using YPyramid::Halve;
};

// Both halves go through a 16-bit unsigned type first. Without that, a negative low half would
// extend its sign into the high half; Grad(-1, 0) must be 0x0000FFFF.
std::uint32_t Grad(int lo, int hi) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16) | static_cast<std::uint16_t>(lo);
}

// Each level halves the one before and drops an odd last column or row: 7 x 5 becomes 3 x 2, then
// 1 x 1.
TEST(Pyramid, GreyLevelsTruncateOddSizesAndAverageBlocks) {
  YPyramid p;
  p.SetNumLevels(3, Y_IMAGE_BW8);
  YImageBW8 src(7, 5);
  Fill(src, [](int x, int y) { return 10 * y + x; });
  YOk();
  p.Build(&src);
  EXPECT_EQ(YGetError(), 0);
  auto* l1 = static_cast<YROIBW8*>(p.GetImage(1));
  auto* l2 = static_cast<YROIBW8*>(p.GetImage(2));
  ASSERT_EQ(l1->GetWidth(), 3);
  ASSERT_EQ(l1->GetHeight(), 2);
  ASSERT_EQ(l2->GetWidth(), 1);
  ASSERT_EQ(l2->GetHeight(), 1);
  // (10y + x) over the block at (2i, 2j): 20j + 2i + 5.5, shifted: floor.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l1->GetPixel(i, j), (4 * (20 * j + 2 * i) + 22) >> 2);
  // The second level averages values that were already cut down, not the source pixels: the four
  // used are 5, 7, 25 and 27, which sum to 64 and give 16. The third column of level 1 is left
  // out.
  EXPECT_EQ(l2->GetPixel(0, 0), (5 + 7 + 25 + 27) >> 2);
}

TEST(Pyramid, HalvingSumsWithoutRoundingAndKeepsOddEdgesWhenAsked) {
  YImageBW8 a(2, 2), d;
  Fill(a, [](int x, int y) { return 1 + x + 2 * y; });
  // The sum is 10, so 2.5 becomes 2; rounding to nearest would give 3. The last argument, 1, drops
  // odd edges; 0, used below, keeps them.
  Open::Halve(&a, &d, 1);
  EXPECT_EQ(d.GetPixel(0, 0), 2);

  YImageBW8 s(3, 3), h;
  Fill(s, [](int x, int y) { return 10 * x + 40 * y + 1; });
  Open::Halve(&s, &h, 0);
  ASSERT_EQ(h.GetWidth(), 2);
  ASSERT_EQ(h.GetHeight(), 2);
  // With the odd edges kept, 3 x 3 becomes 2 x 2. The corner has no partner and is copied (101),
  // the right edge averages a vertical pair, (21 + 61) / 2 = 41, and the bottom edge a horizontal
  // pair, (81 + 91) / 2 = 86.
  EXPECT_EQ(h.GetPixel(1, 1), s.GetPixel(2, 2));
  EXPECT_EQ(h.GetPixel(1, 0), (s.GetPixel(2, 0) + s.GetPixel(2, 1)) >> 1);
  EXPECT_EQ(h.GetPixel(0, 1), (s.GetPixel(0, 2) + s.GetPixel(1, 2)) >> 1);
}

TEST(Pyramid, GreyHalvingEqualsTheBlockFormulaOnEveryLevel) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    // Width 1 leaves no column at all, so only the size is checked there. The odd and larger
    // widths leave remainders after any block of 16 or 32 pixels.
    for (int w : {1, 2, 33, 71, 130}) {
      YImageBW8 s(w, 9), d;
      testsupport::FillNoise(s, static_cast<unsigned>(w));
      Open::Halve(&s, &d, 1);
      ASSERT_EQ(d.GetWidth(), w / 2);
      for (int y = 0; y < d.GetHeight(); ++y)
        for (int x = 0; x < d.GetWidth(); ++x)
          ASSERT_EQ(d.GetPixel(x, y), (s.GetPixel(2 * x, 2 * y) + s.GetPixel(2 * x + 1, 2 * y) +
                                       s.GetPixel(2 * x, 2 * y + 1) + s.GetPixel(2 * x + 1, 2 * y + 1)) >>
                                          2);
    }
  });
}

TEST(Pyramid, GradientHalvesAverageSeparatelyWithArithmeticShift) {
  YPyramid p;
  p.SetNumLevels(2, Y_IMAGE_GRADIENT32);
  auto* l0 = static_cast<YROIBW32*>(p.GetImage(0));
  l0->SetSize(3, 3);
  // The low halves sum to -3, and the shift gives -1 where a division would give 0. The high
  // halves sum to 32574 and give 8143.
  const int lo[4] = {-1, -1, -1, 0}, hi[4] = {100, -300, 7, 32767};
  for (int k = 0; k < 4; ++k) l0->SetPixel(Grad(lo[k], hi[k]), k % 2, k / 2);
  // The third column belongs to no whole block. Its extreme values would show in the result if it
  // were read into the average.
  for (int y = 0; y < 3; ++y) l0->SetPixel(Grad(-32768, 32767), 2, y);
  // Without a source the build starts from what level 0 already holds.
  p.Build();
  auto* l1 = static_cast<YROIBW32*>(p.GetImage(1));
  ASSERT_EQ(l1->GetWidth(), 1);
  EXPECT_EQ(l1->GetPixel(0, 0), Grad(-1, (100 - 300 + 7 + 32767) >> 2));

  // Ceiling mode: pairs and the copied corner word.
  YImageBW32 s(3, 3), d;
  Fill(s, [](int x, int y) { return Grad(-3 * x - y, 5 * y - x); });
  Open::Halve(&s, &d, 0);
  // The pair is (2, 0) and (2, 1): low halves -6 and -7 give -13 >> 1 = -7, high halves -2 and 3
  // give 0.
  EXPECT_EQ(d.GetPixel(1, 0), Grad((-6 - 6 - 1) >> 1, (-2 + 3) >> 1));
  EXPECT_EQ(d.GetPixel(1, 1), s.GetPixel(2, 2));
}

TEST(Pyramid, TooManyLevelsFailOnVoidLevelsButVisitEveryOne) {
  TraceCapture trace(Y_TRACE_SILENT);
  YPyramid p;
  p.SetNumLevels(5, Y_IMAGE_BW8);
  YImageBW8 src(3, 2);
  p.Build(&src);
  EXPECT_EQ(YGetError(), 1400);
  // From 3 x 2, level 1 is 1 x 1 and still gets built; level 2 would be 0 x 0, which is where the
  // error 1400 comes from.
  EXPECT_EQ(p.GetImage(1)->GetWidth(), 1);
  EXPECT_EQ(p.GetImage(2)->GetWidth(), 0);
}

TEST(Pyramid, LevelBookkeepingAndRefusals) {
  TraceCapture trace;
  YPyramid p;
  EXPECT_EQ(p.GetImageType(), static_cast<Y_IMAGE_TYPES>(-1));
  p.SetNumLevels(2, Y_IMAGE_BW8);
  YImageBW8 src(8, 6);
  p.Build(&src);
  YGenericROI* kept = p.GetImage(1);
  // Asking again for the same count and type keeps the level objects and their sizes, so pointers
  // held by a caller stay usable.
  p.SetNumLevels(2, Y_IMAGE_BW8);
  EXPECT_EQ(p.GetImage(1), kept);
  EXPECT_EQ(p.GetImage(1)->GetWidth(), 4);

  trace.boxes.clear();
  YOk();
  // Levels are counted from 0, so with two levels index 2 is the first one refused.
  EXPECT_EQ(p.GetImage(2), nullptr);
  EXPECT_EQ(YGetError(), 1011);

  // A type that is refused leaves the count, the type and the built levels as they were.
  p.SetNumLevels(3, Y_IMAGE_C15);
  EXPECT_EQ(YGetError(), 1419);
  EXPECT_EQ(p.GetNumLevels(), 2u);
  EXPECT_EQ(p.GetImageType(), Y_IMAGE_BW8);
  EXPECT_EQ(p.GetImage(1)->GetWidth(), 4);

  YPyramid g;
  g.SetNumLevels(2, Y_IMAGE_GRADIENT32);
  // A grey source does not fit a gradient pyramid. The build stops before level 0 takes the size
  // of the source.
  g.Build(&src);
  EXPECT_EQ(YGetError(), 1024);
  EXPECT_EQ(g.GetImage(0)->GetWidth(), 0);

  YPyramid c;
  c.SetNumLevels(2, Y_IMAGE_C24);
  // The colour type is accepted when the levels are set and refused only by the build.
  c.Build();
  EXPECT_EQ(YGetError(), 1419);
  ASSERT_GE(trace.boxes.size(), 4u);
  EXPECT_NE(trace.boxes.back().find("YBW8Pyramid::Build"), std::string::npos);

  // Zero levels is a valid request, and the type still changes.
  p.SetNumLevels(0, Y_IMAGE_BW16);
  EXPECT_EQ(p.GetNumLevels(), 0u);
  EXPECT_EQ(p.GetImageType(), Y_IMAGE_BW16);
}

}  // namespace
