// Fields of interlaced frames: extraction, insertion, realignment, matching,
// rebuilding and swapping.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::AllBytes;
using testsupport::ExpectFailures;
using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Pixels;

std::vector<YBW8> Row(YROIBW8& img, int y) {
  std::vector<YBW8> out;
  for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixel(x, y));
  return out;
}

TEST(Fields, HeightsOfAFiveRowFrame) {
  YImageBW8 frame(4, 5), even(4, 3), odd(4, 2), wrong(4, 2);
  Fill(frame, [](int x, int y) { return 10 * y + x; });
  ImgGetFrame(&frame, &even, 0);
  EXPECT_EQ(YGetError(), 0);
  ImgGetFrame(&frame, &odd, 1);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Row(even, 2), Row(frame, 4));
  EXPECT_EQ(Row(odd, 1), Row(frame, 3));
  // Back into a fresh frame: only that field's rows change.
  YImageBW8 rebuilt(4, 5);
  Fill(rebuilt, [](int, int) { return 7; });
  ImgSetFrame(&odd, &rebuilt, 1);
  EXPECT_EQ(Row(rebuilt, 1), Row(frame, 1));
  EXPECT_EQ(Row(rebuilt, 2), std::vector<YBW8>(4, 7));
  TraceCapture trace;
  YImageBW8 none, narrow(3, 3);
  ExpectFailures(trace,
                 {{"even field of 2 rows", [&] { ImgGetFrame(&frame, &wrong, 0); }, 1403, "ImgGetFrame (YBW8)"},
                  {"width", [&] { ImgSetFrame(&narrow, &frame, 0); }, 1403, "ImgSetFrame (YBW8)"},
                  {"no frame", [&] { ImgGetFrame(&none, &even, 0); }, 1400, "ImgGetFrame (YBW8)"}},
                 false);
}

TEST(Realign, ShiftsWithEdgeRepeat) {
  struct Case {
    int offset;
    std::vector<YBW8> expected;
  } cases[] = {{1, {10, 10, 20, 30}},
               {-1, {20, 30, 40, 40}},
               {0, {10, 20, 30, 40}},
               {3, {10, 10, 10, 10}},
               {-4, {40, 40, 40, 40}},
               {9, {10, 10, 10, 10}},
               // The extreme shifts: the whole row takes the edge pixel.
               {INT_MIN, {40, 40, 40, 40}},
               {INT_MIN + 1, {40, 40, 40, 40}},
               {INT_MAX, {10, 10, 10, 10}}};
  for (const auto& c : cases) {
    YImageBW8 img(4, 2);
    Fill(img, [](int x, int) { return 10 * (x + 1); });
    // In place, FixedRow 0: row 1 moves, row 0 stays.
    ImgRealignFrame(&img, &img, c.offset, 0);
    EXPECT_EQ(Row(img, 1), c.expected) << c.offset;
    EXPECT_EQ(Row(img, 0), (std::vector<YBW8>{10, 20, 30, 40}));
  }
  YImageC24 colour(3, 1), out(3, 1);
  Fill(colour, [](int x, int) { return YC24(2, 1, static_cast<unsigned char>(x)); });
  ImgRealignFrame(&colour, &out, 1, 1);
  EXPECT_EQ(out.GetPixel(0, 0).b[0], 0);
  EXPECT_EQ(out.GetPixel(2, 0).b[0], 1);
}

TEST(Match, FindsTheShiftBetweenRows) {
  YImageBW8 img(40, 4);
  FillNoise(img, 3);
  // Row 2 holds row 1 moved right by 2.
  for (int x = 2; x < 40; ++x) img.SetPixel(img.GetPixel(x - 2, 1), x, 2);
  int best = 99;
  ImgMatchFrames(&img, 1, -5, 5, best);
  EXPECT_EQ(best, -2);
  YImageBW8 aligned(40, 4);
  ImgRealignFrame(&img, &aligned, best, 1);  // rows 0 and 2 move
  for (int x = 0; x < 38; ++x) EXPECT_EQ(aligned.GetPixel(x, 2), img.GetPixel(x, 1)) << x;
  // Equal scores: the smallest offset.
  YImageBW8 flat(8, 2);
  Fill(flat, [](int, int) { return 5; });
  ImgMatchFrames(&flat, 0, -3, 3, best);
  EXPECT_EQ(best, -3);
  // Colour: the three bytes count.
  YImageC24 colour(20, 2);
  FillNoise(colour, 4);
  for (int x = 0; x < 19; ++x) colour.SetPixel(colour.GetPixel(x + 1, 0), x, 1);
  ImgMatchFrames(&colour, 0, -3, 3, best);
  EXPECT_EQ(best, 1);
  // Offsets at the ends of the int range leave no column to compare: every
  // score is 0 and the first offset wins.
  for (int edge : {INT_MIN, INT_MAX}) {
    ImgMatchFrames(&img, 1, edge, edge, best);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(best, edge);
  }
  TraceCapture trace;
  ExpectFailures(
      trace,
      {{"min above max", [&] { ImgMatchFrames(&img, 1, 2, 1, best); }, 1007, "ImgMatchFrames (YBW8)"},
       {"span above width", [&] { ImgMatchFrames(&img, 1, -30, 30, best); }, 1007, "ImgMatchFrames (YBW8)"},
       {"the whole int range", [&] { ImgMatchFrames(&img, 1, INT_MIN, INT_MAX, best); }, 1007, "ImgMatchFrames (YBW8)"},
       {"last row", [&] { ImgMatchFrames(&img, 3, 0, 1, best); }, 1012, "ImgMatchFrames (YBW8)"},
       {"negative row", [&] { ImgMatchFrames(&img, -1, 0, 1, best); }, 1012, "ImgMatchFrames (YBW8)"}});
}

TEST(Rebuild, MeansOfNeighbouringRows) {
  YImageBW8 img(2, 4);
  Fill(img, [](int, int y) { return 10 * y + 1; });  // 1, 11, 21, 31
  YImageBW8 dst(2, 4);
  Fill(dst, [](int, int) { return 99; });
  ImgRebuildFrame(&img, &dst, 1);
  EXPECT_EQ(dst.GetPixel(0, 0), 11);              // from row 1 alone
  EXPECT_EQ(dst.GetPixel(0, 2), (11 + 31) >> 1);  // rows 1 and 3
  EXPECT_EQ(dst.GetPixel(0, 1), 99);              // not processed
  ImgRebuildFrame(&img, &dst, 0);
  EXPECT_EQ(dst.GetPixel(1, 3), 21);  // the last row from row 2 alone
  // A single row has no neighbour and is kept.
  YImageBW8 one(3, 1), oneOut(3, 1);
  Fill(one, [](int x, int) { return x + 4; });
  ImgRebuildFrame(&one, &oneOut, 1);
  EXPECT_EQ(Pixels(oneOut), Pixels(one));
}

TEST(Swap, TwiceIsTheIdentity) {
  YImageBW8 img(7, 6), copy(7, 6);
  FillNoise(img, 8);
  FillNoise(copy, 8);
  ImgSwapFrames(&img, &img);
  EXPECT_NE(Pixels(img), Pixels(copy));
  EXPECT_EQ(Row(img, 0), Row(copy, 1));
  ImgSwapFrames(&img, &img);
  EXPECT_EQ(Pixels(img), Pixels(copy));
  // Odd height: the last row of a distinct destination keeps its contents.
  YImageBW8 three(4, 3), dst(4, 3);
  FillNoise(three, 1);
  Fill(dst, [](int, int) { return 66; });
  ImgSwapFrames(&three, &dst);
  EXPECT_EQ(Row(dst, 2), std::vector<YBW8>(4, 66));
  EXPECT_EQ(Row(dst, 1), Row(three, 0));
  YImageC24 colour(5, 4), colourCopy(5, 4);
  FillNoise(colour, 2);
  FillNoise(colourCopy, 2);
  ImgSwapFrames(&colour, &colour);
  ImgSwapFrames(&colour, &colour);
  EXPECT_EQ(AllBytes(colour), AllBytes(colourCopy));
  TraceCapture trace;
  YImageBW8 other(4, 4);
  ExpectFailures(trace, {{"sizes", [&] { ImgSwapFrames(&three, &other); }, 1403, "ImgSwapFrames (YBW8)"}}, false);
}

}  // namespace
