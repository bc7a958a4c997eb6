// Map warps and ring unrolling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "ImgWarp.h"

namespace {

using testsupport::Fill;
using testsupport::Pixels;

TEST(Warp, SixteenBitMapsTakeShiftedSourcePixelsAndZeroOutside) {
  YImageBW8 src(5, 4), dst(3, 2);
  Fill(src, [](int x, int y) { return 1 + x + 10 * y; });
  YImageBW16 mx(3, 2), my(3, 2);
  EXPECT_EQ(ImgWarp(&src, &dst, &mx, &my, 0, 0), 0);
  EXPECT_EQ(Pixels(dst), std::vector<YBW8>(6, 1));
  EXPECT_EQ(ImgWarp(&src, &dst, &mx, &my, 2, 0), 0);
  EXPECT_EQ(Pixels(dst), std::vector<YBW8>(6, 3));
  // x: -1, 4, 5 (outside, inside, outside); y: 3 then -2 on row 1.
  const int xs[3] = {-1, 4, 5};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      mx.SetPixel(static_cast<YBW16>(static_cast<std::int16_t>(xs[x])), x, y);
      my.SetPixel(static_cast<YBW16>(static_cast<std::int16_t>(y == 0 ? 3 : -2)), x, y);
    }
  EXPECT_EQ(ImgWarp(&src, &dst, &mx, &my, 0, 0), 0);
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{0, 35, 0, 0, 0, 0}));
}

TEST(Warp, SixteenBitFailuresLeaveTheDestination) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 src(4, 4), dst(3, 2), none;
  Fill(dst, [](int, int) { return 9; });
  YImageBW16 mx(3, 2), my(3, 3);
  EXPECT_EQ(ImgWarp(&src, &dst, &mx, &my, 0, 0), 1403);
  EXPECT_EQ(ImgWarp(&none, &dst, &mx, &mx, 0, 0), 1400);
  EXPECT_EQ(Pixels(dst), std::vector<YBW8>(6, 9));
}

TEST(Warp, ThirtyTwoBitMapStopsAtTheFirstCoordinateOutside) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 src(3, 2), dst(3, 2);
  Fill(src, [](int x, int y) { return 1 + x + 10 * y; });
  YImageBW32 map(4, 3);
  Fill(map, [](int x, int y) {
    return y < 2 && x < 3 ? (static_cast<std::uint32_t>(1 - y) << 16) | (2u - x) : 0xFFFFFFFFu;
  });
  EXPECT_EQ(ImgWarp(&src, &dst, &map), 0);
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{13, 12, 11, 3, 2, 1}));

  map.SetPixel(3u, 1, 1);  // column 3 of a 3-wide source
  Fill(dst, [](int, int) { return 0; });
  EXPECT_EQ(ImgWarp(&src, &dst, &map), 1405);
  EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{13, 12, 11, 3, 0, 0}));

  YImageBW8 other(4, 2);
  EXPECT_EQ(ImgWarp(&src, &other, &map), 1403);
  YImageBW32 small(2, 2);
  EXPECT_EQ(ImgWarp(&src, &dst, &small), 2200);
}

TEST(Warp, RingUnrollsIntoHorizontalStripes) {
  // Rings of width 4 around (40, 40), each of its own grey.
  YImageBW8 ring(81, 81);
  Fill(ring, [](int x, int y) { return 10 * (static_cast<int>(std::hypot(x - 40.0, y - 40.0)) / 4); });
  YImageBW16 mx, my;
  ImgSetCircleWarp(40.0f, 40.0f, 5, 10.5f, 26.5f, 64, 0.0f, 350.0f, &mx, &my);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(mx.GetWidth(), 64);
  ASSERT_EQ(mx.GetHeight(), 5);
  YImageBW8 out(64, 5);
  ASSERT_EQ(ImgWarp(&ring, &out, &mx, &my, 0, 0), 0);
  // Row 0 on the outer circle, the last on the inner one; the truncated
  // coordinates may cross a ring edge only for a few directions.
  for (int j = 0; j < 5; ++j) {
    int expected = 0;
    for (int i = 0; i < 64; ++i) expected += out.GetPixel(i, j) == out.GetPixel(0, j);
    EXPECT_GE(expected, 56) << "row " << j;
  }
  EXPECT_EQ(out.GetPixel(0, 0), 60);
  EXPECT_EQ(out.GetPixel(0, 4), 20);
}

TEST(Warp, CircleMapsTruncateAndHandleSingleRowsAndColumns) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW16 mx, my;
  ImgSetCircleWarp(3.9f, -0.5f, 1, 1.0f, 2.0f, 1, 0.0f, 90.0f, &mx, &my);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(mx.GetWidth(), 1);
  ASSERT_EQ(mx.GetHeight(), 1);
  EXPECT_EQ(static_cast<std::int16_t>(mx.GetPixel(0, 0)), 5);  // 3.9 + 2 truncated
  EXPECT_EQ(static_cast<std::int16_t>(my.GetPixel(0, 0)), 0);  // -0.5 truncated toward 0

  ImgSetCircleWarp(0.0f, 0.0f, 0, 1.0f, 2.0f, 4, 0.0f, 90.0f, &mx, &my);
  EXPECT_EQ(YGetError(), 1013);
  ImgSetCircleWarp(0.0f, 0.0f, 3, 1.0f, 2.0f, 0, 0.0f, 90.0f, &mx, &my);
  EXPECT_EQ(YGetError(), 1016);
  EXPECT_EQ(mx.GetWidth(), 1);
}

// The vector levels build the maps eight coordinates a step: the same 16
// bits as the plain level for ordinary rings, coordinates past 16 bits,
// beyond the int range either way, NaN, and rows with a tail.
TEST(Warp, CircleMapsAreTheSameAtEveryVectorLevel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float cx, cy;
    int circles;
    float r0, r1;
    int radii;
    float a0, a1;
  } cases[] = {{512.0f, 512.0f, 129, 128.0f, 256.0f, 805, 0.0f, 180.0f},
               {-70000.5f, 40000.25f, 7, 3.0f, 90000.0f, 37, -45.0f, 300.0f},
               {0.0f, 0.0f, 5, -3e9f, 3e9f, 19, 10.0f, 170.0f},
               {nan, 5.0f, 3, 1.0f, 2.0f, 9, 0.0f, 90.0f},
               {1.0f, 2.0f, 2, 1e38f, -1e38f, 8, 0.0f, 360.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << " " << c.r1 << " " << c.radii);
    std::vector<std::uint16_t> plainX, plainY;
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
      YImageBW16 mx, my;
      ImgSetCircleWarp(c.cx, c.cy, c.circles, c.r0, c.r1, c.radii, c.a0, c.a1, &mx, &my);
      ASSERT_EQ(YGetError(), 0);
      std::vector<std::uint16_t> xs, ys;
      for (int j = 0; j < c.circles; ++j)
        for (int i = 0; i < c.radii; ++i) {
          xs.push_back(mx.GetPixel(i, j));
          ys.push_back(my.GetPixel(i, j));
        }
      if (level == testsupport::SimdLevel::kPlain) {
        plainX = xs;
        plainY = ys;
      }
      EXPECT_EQ(xs, plainX);
      EXPECT_EQ(ys, plainY);
    });
  }
  // The ends of the range, through the plain level's own rule: 2^31 and up
  // keep the int's top (low 16 bits all ones), -2^31 and below its bottom.
  YImageBW16 mx, my;
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    ImgSetCircleWarp(0.0f, 0.0f, 2, 3e9f, -3e9f, 8, 0.0f, 0.0f, &mx, &my);
    EXPECT_EQ(mx.GetPixel(3, 0), 0x0000);  // inner circle, -3e9 at angle 0
    EXPECT_EQ(mx.GetPixel(3, 1), 0xFFFF);  // outer, 3e9
    EXPECT_EQ(my.GetPixel(3, 1), 0x0000);  // 3e9 * sin 0 = 0
  });
}

}  // namespace
