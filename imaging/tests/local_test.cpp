// Fixed 5x5 and 7x7 smoothing, local mean and deviation, gradient images and
// the distance transform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "YImage.h"
#include "filter_test_util.h"

namespace {

using filtertest::Grid;
using filtertest::GridOf;
using testsupport::Fill;

// ---- Fixed smoothing ---------------------------------------------------------

Grid Smoothed(const Grid& g, const std::vector<int>& row, std::int64_t mul, int shift) {
  // The kernel is the outer product of row with itself, so its length must be odd and r is the
  // reach on either side: five weights give r = 2. Coordinates that leave the image are clamped,
  // which repeats the edge pixels.
  const int r = static_cast<int>(row.size()) / 2;
  return filtertest::Apply(g, [&](const Grid& s, int x, int y) {
    std::int64_t sum = 0;
    for (int j = -r; j <= r; ++j)
      for (int i = -r; i <= r; ++i)
        sum += row[static_cast<std::size_t>(i + r)] * row[static_cast<std::size_t>(j + r)] * s.Clamped(x + i, y + j);
    // The multiply and shift stand in for a division and round down. A flat 100 under the 5x5
    // uniform kernel sums to 2500, and 2500 * 335544 is 838860000, just under 100 * 2^23, so the
    // result is 99. The sum is 64-bit because such products can pass the range of a 32-bit int.
    return static_cast<int>(((sum * mul) >> shift) & 0xFF);
  });
}

TEST(FixedSmoothing, EqualsClampedDefinitionAtEveryLevel) {
  struct Op {
    void (*fn)(YROIBW8*, YROIBW8*);
    std::vector<int> row;
    std::int64_t mul;
    int shift;
  };
  // The uniform scales are 2^23 / 25 and 2^23 / 49 rounded down, so these filters lean slightly
  // low. The Gaussian weights add up to 16 and 64, so their squares, 256 and 4096, are exact
  // shifts of 8 and 12.
  const Op ops[] = {{ImgConvolUniform5x5, {1, 1, 1, 1, 1}, 335544, 23},
                    {ImgConvolGaussian5x5, {1, 4, 6, 4, 1}, 1, 8},
                    {ImgConvolUniform7x7, {1, 1, 1, 1, 1, 1, 1}, 171196, 23},
                    {ImgConvolGaussian7x7, {1, 6, 15, 20, 15, 6, 1}, 1, 12}};
  for (const auto& c :
       {filtertest::SweepCase{1, 1, 0, 0}, filtertest::SweepCase{3, 2, 1, 0}, filtertest::SweepCase{17, 5, 2, 1},
        filtertest::SweepCase{40, 9, 1, 2}, filtertest::SweepCase{70, 12, 3, 1}}) {
    testsupport::Framed<YBW8> src(c.w, c.h, c.ox, c.oy, static_cast<unsigned>(c.w));
    const Grid g = GridOf(src.roi);
    for (const Op& op : ops) {
      // The reference depends only on the source, so it is computed once per operation and
      // compared at each SIMD level.
      const Grid want = Smoothed(g, op.row, op.mul, op.shift);
      testsupport::ForEachSimdLevel([&](auto) {
        YImageBW8 dst(c.w, c.h);
        op.fn(&src.roi, &dst);
        ASSERT_EQ(YGetError(), 0);
        ASSERT_EQ(GridOf(dst).v, want.v) << c.w << "x" << c.h;
        // The in-place run uses its own copy of the source, because src must stay intact for the
        // remaining operations and levels.
        YImageBW8 same(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) same.SetPixel(src.roi.GetPixel(x, y), x, y);
        op.fn(&same, &same);
        ASSERT_EQ(GridOf(same).v, want.v);
      });
    }
  }
}

TEST(FixedSmoothing, ExamplesAndSizedEquivalence) {
  YImageBW8 src(15, 15), dst(15, 15), sized(15, 15);
  for (int v : {1, 100, 255}) {
    Fill(src, [v](int, int) { return v; });
    ImgConvolUniform5x5(&src, &dst);
    // A flat image loses one level, since the rounded-down scale leaves the product just short of
    // v * 2^23. For v = 1 the product is 25 * 335544 = 8388600, below 2^23 = 8388608, and the
    // result is 0.
    EXPECT_EQ(dst.GetPixel(7, 7), v - 1);
    ImgConvolGaussian7x7(&src, &dst);
    // The Gaussian weights sum to an exact power of two, so a flat image is unchanged, even in the
    // corner where clamped pixels take part.
    EXPECT_EQ(dst.GetPixel(0, 0), v);
  }
  // With a single bright pixel, a result is 255 times the one weight that reaches it, after
  // scaling.
  Fill(src, [](int x, int y) { return x == 7 && y == 7 ? 255 : 0; });
  ImgConvolUniform5x5(&src, &dst);
  // (5, 9) is two steps from (7, 7) on both axes and so still inside the 5x5 window: 255 * 335544
  // >> 23 = 10. (4, 7) is three columns away and sees only zeros.
  EXPECT_EQ(dst.GetPixel(5, 9), 10);
  EXPECT_EQ(dst.GetPixel(4, 7), 0);
  ImgConvolUniform7x7(&src, &dst);
  // (4, 10) is the far corner of the 7x7 window, three steps away on both axes: 255 * 171196 >> 23
  // = 5.
  EXPECT_EQ(dst.GetPixel(4, 10), 5);
  ImgConvolGaussian5x5(&src, &dst);
  // The centre weight is 6 * 6 = 36, and 36 * 255 = 9180, which shifted right by 8 gives 35.
  EXPECT_EQ(dst.GetPixel(7, 7), 35);
  ImgConvolGaussian7x7(&src, &dst);
  // The centre weight is 20 * 20 = 400, and 102000 >> 12 = 24.
  EXPECT_EQ(dst.GetPixel(7, 7), 24);
  Fill(src, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
  ImgConvolGaussian5x5(&src, &dst);
  // Clamping folds offsets -2, -1 and 0 onto the corner pixel, so its weight per axis is 1 + 4 + 6
  // = 11. The result is 121 * 255 >> 8 = 120.
  EXPECT_EQ(dst.GetPixel(0, 0), 120);

  for (int w : {4, 6, 9, 31}) {
    YImageBW8 a(w, w + 1), b(w, w + 1), c(w, w + 1);
    testsupport::FillNoise(a, static_cast<unsigned>(w));
    ImgConvolUniform5x5(&a, &b);
    // The general filter takes half sizes, so 2, 2 means a 5x5 window and 3, 3 below means 7x7.
    ImgConvolUniform(&a, &c, 2, 2);
    EXPECT_EQ(testsupport::Pixels(b), testsupport::Pixels(c)) << w;
    if (w >= 6) {
      ImgConvolUniform7x7(&a, &b);
      ImgConvolUniform(&a, &c, 3, 3);
      EXPECT_EQ(testsupport::Pixels(b), testsupport::Pixels(c)) << w;
    }
  }

  YImageBW8 other(14, 15), none;
  // The 9s are a marker. Of the three refused calls only the one with the void source has dst as
  // its destination, so the loop at the end shows that this refusal wrote nothing.
  Fill(dst, [](int, int) { return 9; });
  ImgConvolGaussian5x5(&src, &other);
  EXPECT_EQ(YGetError(), 1403);
  ImgConvolUniform7x7(&none, &dst);
  EXPECT_EQ(YGetError(), 1400);
  ImgConvolUniform5x5(&src, nullptr);
  EXPECT_EQ(YGetError(), 1400);
  for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 9);
}

// ---- Local mean and deviation --------------------------------------------------

TEST(LocalFilters, DeviationEqualsDefinition) {
  YImageBW8 c(3, 3), d(3, 3);
  Fill(c, [](int x, int y) { return x == 1 && y == 1 ? 90 : 0; });
  ImgLocalDeviation(&c, &d, 1, 1);
  EXPECT_EQ(YGetError(), 0);
  // The window has n = 9, S = 90 and Q = 8100, so n * Q - S * S = 64800. Its root is about 254.6,
  // and a ninth of that, 28.3, is cut to 28.
  EXPECT_EQ(d.GetPixel(1, 1), 28);

  // The half sizes run from a single pixel, whose deviation is 0, to a 19x25 window that is larger
  // than the 13x8 image and so rests heavily on clamped pixels.
  for (auto [hx, hy] : {std::pair{0u, 0u}, std::pair{1u, 2u}, std::pair{3u, 1u}, std::pair{9u, 12u}}) {
    YImageBW8 src(13, 8), dst(13, 8);
    testsupport::FillNoise(src, hx * 7 + hy);
    // The source is captured before any filter runs, because the in-place call below overwrites
    // src.
    const Grid g = GridOf(src);
    const Grid want = filtertest::Apply(g, [&](const Grid& s, int x, int y) {
      std::int64_t S = 0, Q = 0;
      const std::int64_t n = (2 * hx + 1) * (2 * hy + 1);
      // The half sizes are unsigned. Without the casts a negative j would be compared as a huge
      // unsigned number and the loop would end before its first pass.
      for (int j = -static_cast<int>(hy); j <= static_cast<int>(hy); ++j)
        for (int i = -static_cast<int>(hx); i <= static_cast<int>(hx); ++i) {
          const int v = s.Clamped(x + i, y + j);
          S += v;
          Q += v * v;
        }
      // This is the population deviation, sqrt(Q/n - (S/n)^2), rearranged so that the subtraction
      // is done exactly in integers before any rounding. The later conversion to int drops the
      // fraction.
      const float sd = std::sqrt(static_cast<float>(n * Q - S * S)) / static_cast<float>(n);
      return std::min(static_cast<int>(sd), 255);
    });
    ImgLocalDeviation(&src, &dst, hx, hy);
    EXPECT_EQ(GridOf(dst).v, want.v) << hx << " " << hy;
    ImgLocalDeviation(&src, &src, hx, hy);  // in place equals out of place
    EXPECT_EQ(GridOf(src).v, want.v);
  }
  YImageBW8 flat(5, 5), out(5, 5), other(4, 5);
  Fill(flat, [](int, int) { return 77; });
  ImgLocalDeviation(&flat, &out, 2, 1);
  // With equal pixels n * Q equals S * S exactly, so the deviation is 0 and not a small rounding
  // remainder.
  for (auto v : testsupport::Pixels(out)) EXPECT_EQ(v, 0);
  ImgLocalDeviation(&flat, &other, 1, 1);
  EXPECT_EQ(YGetError(), 1403);

  ImgLocalAverage(&flat, &out, 2, 2);
  EXPECT_EQ(YGetError(), 0);
  // The average of a flat 77 is expected one level low, just as the fixed 5x5 uniform filter gives
  // v - 1 above.
  EXPECT_EQ(out.GetPixel(2, 2), 76);
  ImgLocalAverage(&flat, &other, 2, 2);
  EXPECT_EQ(YGetError(), 1403);
}

// ---- Gradients -------------------------------------------------------------------

TEST(Gradients, VectorAndTables) {
  YImageBW8 ramp(6, 4);
  Fill(ramp, [](int x, int) { return 10 * x; });
  YImageBW32 g(6, 4);
  ImgGradientVector(&ramp, &g);
  ASSERT_EQ(YGetError(), 0);
  // Each result packs two signed 16-bit halves, x in the low one and y in the high one. Going
  // through int16_t restores the sign: a low half of 0xFFEC is read as -20.
  auto gx = [&](int x, int y) { return static_cast<int>(static_cast<std::int16_t>(g.GetPixel(x, y) & 0xFFFF)); };
  auto gy = [&](int x, int y) { return static_cast<int>(static_cast<std::int16_t>(g.GetPixel(x, y) >> 16)); };
  // The x difference is left minus right, so a rising ramp is negative: 10 - 30 = -20. At the
  // borders the missing neighbour is the edge pixel itself, giving 0 - 10 and 40 - 50.
  EXPECT_EQ(gx(2, 1), -20);
  EXPECT_EQ(gx(0, 1), -10);
  EXPECT_EQ(gx(5, 3), -10);
  EXPECT_EQ(gy(2, 0), 0);

  YImageBW8 mod;
  ImgModulusImage(&mod, 1.0f);
  ASSERT_EQ(YGetError(), 0);
  // The table is indexed by gradient plus 256 on each axis, so (256, 256) is the zero gradient and
  // (259, 260) stands for (3, 4), of length 5. The corners, with lengths of about 360, are limited
  // to 255.
  EXPECT_EQ(mod.GetPixel(256, 256), 0);
  EXPECT_EQ(mod.GetPixel(0, 0), 255);
  EXPECT_EQ(mod.GetPixel(511, 511), 255);
  EXPECT_EQ(mod.GetPixel(259, 260), 5);

  YImageBW8 arg;
  ImgArgumentImage(&arg, 0, 0.0f);
  // Angles are expressed in 256ths of a full turn: positive x is 0, positive y is 64, a quarter
  // turn, and negative y is 192. The zero gradient has no direction and is expected as 0.
  EXPECT_EQ(arg.GetPixel(511, 256), 0);
  EXPECT_EQ(arg.GetPixel(256, 511), 64);
  EXPECT_EQ(arg.GetPixel(256, 0), 192);
  EXPECT_EQ(arg.GetPixel(256, 256), 0);

  // (gx, gy) = (3, 4) at the centre of a small picture gives 5.
  YImageBW8 src(3, 3), dst(3, 3);
  Fill(src, [](int x, int y) { return (x == 0 ? 3 : 0) + (y == 0 ? 4 : 0); });
  ImgGradientScalar(&src, &dst, &mod);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(1, 1), 5);
  YImageBW32 stored(3, 3);
  // Storing the vectors first and looking them up afterwards must agree with the direct form for
  // each pixel, borders included.
  ImgGradientVector(&src, &stored);
  YImageBW8 viaVector(3, 3);
  ImgGradientScalar(&stored, &viaVector, &mod);
  EXPECT_EQ(testsupport::Pixels(viaVector), testsupport::Pixels(dst));

  // Stored halves beyond the table are limited to its edge.
  stored.SetPixel(0x7FFF8000u, 0, 0);  // gx = -32768, gy = 32767
  // The x half is limited to -256, which is column 0, and the y half to 255, which is row 511.
  ImgGradientScalar(&stored, &viaVector, &mod);
  EXPECT_EQ(viaVector.GetPixel(0, 0), mod.GetPixel(0, 511));

  // A table that is a 512 x 512 window of a wider image is read through its
  // own rows.
  YImageBW8 wide(600, 512);
  YROIBW8 window(&wide, 40, 0, 512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) window.SetPixel(mod.GetPixel(x, y), x, y);
  ImgGradientScalar(&src, &viaVector, &window);
  EXPECT_EQ(testsupport::Pixels(viaVector), testsupport::Pixels(dst));

  // This table is one row short of 512 x 512. It has its own code, 1013, distinct from the 1403
  // for images of unequal size.
  YImageBW8 small(512, 511), other(2, 3);
  ImgGradientScalar(&src, &dst, &small);
  EXPECT_EQ(YGetError(), 1013);
  ImgGradientScalar(&src, &other, &mod);
  EXPECT_EQ(YGetError(), 1403);
  ImgGradientVector(&src, nullptr);
  EXPECT_EQ(YGetError(), 1400);
}

// ---- Distance ----------------------------------------------------------------------

TEST(Distance, ChessboardExamples) {
  YImageBW8 src(7, 5);
  Fill(src, [](int x, int y) { return x == 3 && y == 2 ? 0 : 255; });
  YImageBW16 dst(7, 5);
  // An outside value of 65535 is too large to win anywhere, so only the single zero pixel decides
  // the distances. The call returns its error code as well.
  EXPECT_EQ(ImgDistance(&src, &dst, 65535), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.GetPixel(x, y), std::max(std::abs(x - 3), std::abs(y - 2)));

  YImageBW8 row(7, 1);
  Fill(row, [](int x, int) { return x == 0 ? 0 : 255; });
  YImageBW16 rd(7, 1);
  // The outside value 1000 exceeds the largest distance in the row, 6, so the zero at the left end
  // alone sets the result.
  ImgDistance(&row, &rd, 1000);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(rd.GetPixel(x, 0), x);

  YImageBW8 full(6, 5);
  Fill(full, [](int, int) { return 255; });
  YImageBW16 fd(6, 5);
  ImgDistance(&full, &fd, 0);
  // With a source of 255 everywhere the outside value 0 decides each pixel. The top left and
  // bottom right corners take 0 itself and the other edge pixels 1. At (3, 2) the nearest seed is
  // the bottom right corner, max(5 - 3, 4 - 2) = 2 steps away.
  const int want[5][6] = {
      {0, 1, 1, 1, 1, 1}, {1, 1, 2, 2, 2, 1}, {1, 2, 2, 2, 2, 1}, {1, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 0}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(fd.GetPixel(x, y), want[y][x]) << x << "," << y;
  ImgDistance(&full, &fd, -5);
  // A negative outside value still gives 0 at the starting corner, as an outside value of 0 does.
  EXPECT_EQ(fd.GetPixel(0, 0), 0);
  ImgDistance(&full, &fd, 70000);
  EXPECT_EQ(fd.GetPixel(2, 2), 255);
  full.SetPixel(7, 3, 2);
  ImgDistance(&full, &fd, 70000);
  EXPECT_EQ(fd.GetPixel(3, 2), 7);
  // From the 7 at (3, 2), pixel (1, 1) is max(2, 1) = 2 steps away, so it becomes 9.
  EXPECT_EQ(fd.GetPixel(1, 1), 9);

  YImageBW16 other(5, 5);
  EXPECT_EQ(ImgDistance(&full, &other, 0), 1403);
  YImageBW8 none;
  YImageBW16 noneDst;
  EXPECT_EQ(ImgDistance(&none, &noneDst, 0), 1400);
}

TEST(Distance, EqualsBruteForce) {
  // The fixed seed makes the sizes and pixels repeat from run to run.
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    const int w = 1 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 20);
    testsupport::Framed<YBW8> src(w, h, 1, 2, rng());
    // Odd rounds use a small outside value that often beats the source pixels. Even rounds use one
    // that no source value plus its steps can reach, so both sides of the minimum are exercised.
    const int valOut = round % 2 ? 3 : 65535;
    YImageBW16 dst(w, h);
    ImgDistance(&src.roi, &dst, valOut);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Least source value plus chessboard steps; the outside value seeds
        // the two corners where the passes start and, plus one, every edge pixel.
        int best = std::min({valOut + std::max(x, y), valOut + std::max(w - 1 - x, h - 1 - y),
                             valOut + 1 + std::min({x, y, w - 1 - x, h - 1 - y})});
        for (int yy = 0; yy < h; ++yy)
          for (int xx = 0; xx < w; xx++)
            best = std::min(best, src.roi.GetPixel(xx, yy) + std::max(std::abs(xx - x), std::abs(yy - y)));
        ASSERT_EQ(dst.GetPixel(x, y), best) << x << "," << y << " of " << w << "x" << h;
      }
  }
}

}  // namespace

namespace {

// A destination that is another window onto pixels the source also covers
// gets the result a separate image would.
TEST(NeighbourhoodAliasing, OverlappingWindowsEqualSeparateImages) {
  YKernel sobel(KERNEL_SOBEL_X);
  YKernel general(3, 2, 1.0f, 0, DO_NOT_RECTIFY, 0);
  general.SetKernelData(0, 0, 1.0f);
  // Opposite weights at opposite corners of a 3x2 kernel make the result depend on pixels from two
  // different rows and columns.
  general.SetKernelData(2, 1, -1.0f);
  // The wrappers give all the operations one signature and fix their extra arguments. They hold
  // the kernels by reference, so sobel and general must outlive the array.
  const std::function<void(YROIBW8*, YROIBW8*)> ops[] = {
      [](YROIBW8* s, YROIBW8* d) { ImgMedian(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgMedian(s, d, 300); },
      [&](YROIBW8* s, YROIBW8* d) { ImgConvolKernel(s, d, &sobel); },
      [&](YROIBW8* s, YROIBW8* d) { ImgConvolKernel(s, d, &general); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolUniform7x7(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgLocalDeviation(s, d, 2, 1); },
  };
  for (std::size_t i = 0; i < std::size(ops); ++i) {
    YImageBW8 big(24, 14);
    testsupport::FillNoise(big, static_cast<unsigned>(i));
    // The windows share 14 x 9 pixels, and row 0 of dst is row 2 of src. An operation that wrote
    // rows as it went down would therefore destroy source rows it has yet to read.
    YROIBW8 src(&big, 0, 0, 17, 11), dst(&big, 3, 2, 17, 11);
    // The copy has to be taken before the overlapping call, which changes part of src.
    YImageBW8 copy(17, 11), want(17, 11);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 17; ++x) copy.SetPixel(src.GetPixel(x, y), x, y);
    ops[i](&copy, &want);
    ops[i](&src, &dst);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(testsupport::Pixels(dst), testsupport::Pixels(want)) << i;
  }
}

}  // namespace
