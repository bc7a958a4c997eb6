#include <gtest/gtest.h>

#include <random>

#include "SimdLevels.h"
#include "YBaseImage.h"
#include "YError.h"
#include "ops/FindOps.h"

using namespace lumarix::find;

namespace {
std::int16_t Gx(YImageBW32& g, int x, int y) { return reinterpret_cast<std::int16_t*>(g.GetImagePtr(x, y))[0]; }
std::int16_t Gy(YImageBW32& g, int x, int y) { return reinterpret_cast<std::int16_t*>(g.GetImagePtr(x, y))[1]; }
void Set(YImageBW8& img, int v) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) *img.GetImagePtr(x, y) = static_cast<std::uint8_t>(v);
}
}  // namespace

TEST(FinderOps, StepGivesFullCentralDifferences) {
  YImageBW8 img(8, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) *img.GetImagePtr(x, y) = x >= 4 ? 100 : 0;
  YImageBW32 g(8, 5);
  Gradient(&img, &g);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(Gx(g, 3, y), 100);
    EXPECT_EQ(Gx(g, 4, y), 100);
    EXPECT_EQ(Gx(g, 2, y), 0);
    EXPECT_EQ(Gx(g, 0, y), 0);
    EXPECT_EQ(Gy(g, 3, y), 0);
  }
  YImageBW8 m(8, 5);
  GradientMagnitude(&g, &m);
  EXPECT_EQ(*m.GetImagePtr(3, 2), 100);
  EXPECT_EQ(*m.GetImagePtr(0, 2), 0);
}

TEST(FinderOps, BorderDifferencesAreOneSidedAndThinImagesAreSafe) {
  YImageBW8 img(3, 1);
  *img.GetImagePtr(0, 0) = 10, *img.GetImagePtr(1, 0) = 30, *img.GetImagePtr(2, 0) = 70;
  YImageBW32 g(3, 1);
  Gradient(&img, &g);
  EXPECT_EQ(Gx(g, 0, 0), 20);
  EXPECT_EQ(Gx(g, 1, 0), 60);
  EXPECT_EQ(Gx(g, 2, 0), 40);
  EXPECT_EQ(Gy(g, 1, 0), 0);
  YImageBW8 one(1, 1), out(1, 1);
  *one.GetImagePtr(0, 0) = 200;
  YImageBW32 g1(1, 1);
  Gradient(&one, &g1);
  EXPECT_EQ(Gx(g1, 0, 0), 0);
  KeepXYMaxima(&one, &out);
  EXPECT_EQ(*out.GetImagePtr(0, 0), 0);
}

TEST(FinderOps, ChecksSizes) {
  YImageBW8 src(5, 3), good(3, 2), bad(2, 2), empty;
  Set(src, 9);
  YOk();
  Halve(&src, &bad);
  EXPECT_EQ(YGetError(), 1403);
  YOk();
  Halve(&src, &good);
  EXPECT_EQ(YGetError(), 0);
  Halve(&empty, &good);
  EXPECT_EQ(YGetError(), 1400);
  YOk();
  YImageBW32 g(4, 3);
  Gradient(&src, &g);
  EXPECT_EQ(YGetError(), 1403);
  YOk();
}

TEST(FinderOps, HalveOddEdges) {
  YImageBW8 src(3, 3), dst(2, 2);
  const int v[3][3] = {{10, 20, 31}, {30, 41, 50}, {7, 8, 99}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) *src.GetImagePtr(x, y) = static_cast<std::uint8_t>(v[y][x]);
  Halve(&src, &dst);
  EXPECT_EQ(*dst.GetImagePtr(0, 0), (10 + 20 + 30 + 41) >> 2);
  EXPECT_EQ(*dst.GetImagePtr(1, 0), (31 + 50) >> 1);
  EXPECT_EQ(*dst.GetImagePtr(0, 1), (7 + 8) >> 1);
  EXPECT_EQ(*dst.GetImagePtr(1, 1), 99);
}

TEST(FinderOps, HalveSameAtEveryVectorLevel) {
  std::mt19937 rng(7);
  for (const auto& size : {std::pair{67, 9}, std::pair{130, 33}, std::pair{2, 2}}) {
    YImageBW8 src(size.first, size.second);
    for (int y = 0; y < src.GetHeight(); ++y)
      for (int x = 0; x < src.GetWidth(); ++x) *src.GetImagePtr(x, y) = static_cast<std::uint8_t>(rng());
    const int w = (size.first + 1) / 2, h = (size.second + 1) / 2;
    YImageBW8 ref(w, h);
    {
      testsupport::SimdLevelScope scope;
      testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
      Halve(&src, &ref);
    }
    for (auto level : testsupport::SimdLevels()) {
      testsupport::SimdLevelScope scope;
      testsupport::ForceSimdLevel(level);
      YImageBW8 out(w, h);
      Halve(&src, &out);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(*out.GetImagePtr(x, y), *ref.GetImagePtr(x, y)) << testsupport::SimdLevelName(level);
    }
  }
}

TEST(FinderOps, LocalMaxima) {
  YImageBW8 img(5, 5), xy(5, 5), both(5, 5);
  Set(img, 0);
  *img.GetImagePtr(2, 2) = 80;                               // isolated peak
  *img.GetImagePtr(2, 0) = 90;                               // peak on the top row
  *img.GetImagePtr(0, 4) = 50, *img.GetImagePtr(1, 4) = 50;  // equal pair
  KeepXYMaxima(&img, &xy);
  KeepMaxima(&img, &both);
  EXPECT_EQ(*xy.GetImagePtr(2, 2), 80);
  EXPECT_EQ(*both.GetImagePtr(2, 2), 80);
  EXPECT_EQ(*xy.GetImagePtr(2, 0), 90);
  EXPECT_EQ(*both.GetImagePtr(2, 0), 0);
  EXPECT_EQ(*both.GetImagePtr(1, 4), 0);
  EXPECT_EQ(*xy.GetImagePtr(1, 4), 0);  // neither passes along x, and none along y at the border
  YImageBW8 flat(4, 4), out(4, 4);
  Set(flat, 33);
  KeepXYMaxima(&flat, &out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*out.GetImagePtr(x, y), 0);
}
