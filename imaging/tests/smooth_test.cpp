// Binomial and uniform smoothing of any size: the pass sequence, the box
// mean against its definition, in-place rules and checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CheckOrder.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "filter/FilterPasses.h"
#include "filter_test_util.h"

namespace {

using namespace filtertest;
namespace img = lumarix::imaging;

// floor(T * floor(2^24 / N) / 2^24) over the box with the edge repeated and
// the half sizes limited to the image.
Grid BoxReference(const Grid& g, unsigned hx, unsigned hy) {
  // With a half size of w - 1 the box reaches every column from any position, so larger values are
  // cut to that. A width of 1 gives a half size of 0.
  const int bx = static_cast<int>(std::min<unsigned>(hx, g.w - 1)),
            by = static_cast<int>(std::min<unsigned>(hy, g.h - 1));
  const std::uint64_t n = static_cast<std::uint64_t>(2 * bx + 1) * (2 * by + 1);
  // For a 5 x 5 box this is floor(16777216 / 25) = 671088. The lost fraction is what makes some
  // means come out one too low, and the reference has to lose it in the same place.
  const std::uint64_t f = (std::uint64_t{1} << 24) / n;
  return Apply(g, [&](const Grid& s, int x, int y) {
    std::uint64_t t = 0;
    for (int dy = -by; dy <= by; ++dy)
      for (int dx = -bx; dx <= bx; ++dx) t += static_cast<std::uint64_t>(s.Clamped(x + dx, y + dy));
    return static_cast<int>((t * f) >> 24);
  });
}

TEST(UniformSmoothing, BoxEqualsItsDefinition) {
  struct Case {
    int w, h;
    unsigned hx, hy;
  } cases[] = {{9, 7, 2, 2},   {1, 1, 2, 2},     {3, 9, 100, 1},         {17, 2, 2, 0}, {5, 12, 0, 3},
               {31, 19, 7, 4}, {40, 33, 15, 15}, {6, 5, 2, 0xFFFFFFFFu}, {12, 1, 5, 9}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " half " << c.hx << "," << c.hy);
      Framed<YBW8> src(c.w, c.h, 3, 1, 21), dst(c.w, c.h, 1, 2, 22);
      // A vertical half size of 0xFFFFFFFF means the same as the horizontal one, so the reference
      // gets the resolved value while the call gets the original.
      const unsigned hy = c.hy == 0xFFFFFFFFu ? c.hx : c.hy;
      const Grid expected = BoxReference(GridOf(src.roi), c.hx, hy);
      // Taken before the call and then patched with the expected pixels inside the region, so that
      // one comparison covers the result and everything around it. The patch offsets, x + 1 and y
      // + 2, match the position given to dst above.
      auto outside = dst.Bytes();
      ImgConvolUniform(&src.roi, &dst.roi, c.hx, c.hy);
      EXPECT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(dst.roi), BytesOf(expected));
      // Nothing of the parent outside the region changed.
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          outside[static_cast<std::size_t>((y + 2) * dst.image.GetWidth() + x + 1)] =
              static_cast<std::uint8_t>(expected.At(x, y));
      EXPECT_EQ(dst.Bytes(), outside);
    }
  });
}

// No odd box size above 1 divides 2^24, so the factor is always a little small and a flat image
// loses one level. For the value 1 and a box of 5 the product is 5 * 3355443 = 16777215, one short
// of 2^24, and the result is 0.
TEST(UniformSmoothing, FlatImagesComeOutOneLevelDarker) {
  for (auto [v, out] : {std::pair{255, 254}, {128, 127}, {1, 0}})
    for (auto [hx, hy] : {std::pair{2u, 0u}, {2u, 2u}, {5u, 5u}}) {
      YImageBW8 src(14, 12), dst(14, 12);
      Fill(src, [&](int, int) { return v; });
      ImgConvolUniform(&src, &dst, hx, hy);
      EXPECT_EQ(Pixels(dst), std::vector<YBW8>(168, static_cast<YBW8>(out))) << v << " " << hx << "," << hy;
    }
}

TEST(UniformSmoothing, BoxesBeyondSixteenMillionPixelsStillAverage) {
  // 2049 x 2049 with the half sizes limited to it: 4097^2 pixels per box.
  YImageBW8 src(2049, 2049), dst(2049, 2049);
  // The box has 4097^2 = 16785409 pixels, more than 2^24 = 16777216, so the factor floor(2^24 / N)
  // would be 0 and the image black. The result expected is 254, one level down as for smaller
  // boxes.
  Fill(src, [](int, int) { return 255; });
  ImgConvolUniform(&src, &dst, 5000, 5000);
  EXPECT_EQ(YGetError(), 0);
  for (auto [x, y] : {std::pair{0, 0}, {1024, 1024}, {2048, 7}, {2048, 2048}}) EXPECT_EQ(dst.GetPixel(x, y), 254);
}

// Half sizes up to 1 must give exactly what the fixed filters give, and they also work in place.
TEST(UniformSmoothing, SmallKernelsRunTheFixedFilters) {
  YImageBW8 src(23, 9);
  FillNoise(src, 5);
  struct Case {
    unsigned hx, hy;
    void (*op)(YROIBW8*, YROIBW8*);
  } cases[] = {{1, 0, img::ImgConvolUniformX}, {0, 1, img::ImgConvolUniformY}, {1, 1, ImgConvolUniform3x3}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Case& c : cases) {
      YImageBW8 a(23, 9), b(23, 9), inPlace(23, 9);
      ImgConvolUniform(&src, &a, c.hx, c.hy);
      c.op(&src, &b);
      EXPECT_EQ(Pixels(a), Pixels(b));
      ImgOper(IMG_COPY, &src, &inPlace);
      ImgConvolUniform(&inPlace, nullptr, c.hx, c.hy);
      EXPECT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(inPlace), Pixels(b));
    }
    YImageBW8 copy(23, 9);
    // Half sizes of 0 on both axes give a plain copy.
    ImgConvolUniform(&src, &copy, 0, 0);
    EXPECT_EQ(Pixels(copy), Pixels(src));
  });
}

// In place is refused for boxes with a half size of 2, whether the destination is null or the
// source itself. A destination without an image fails with 1403 because its size is compared
// before its pixels are looked at.
TEST(UniformSmoothing, ChecksAndInPlaceRefusal) {
  TraceCapture trace;
  YImageBW8 src(8, 6), dst(8, 6), small(8, 5), none;
  FillNoise(src, 2);
  const auto before = Pixels(src);
  testsupport::ExpectFailures(
      trace, {
                 {"in place 2x2", [&] { ImgConvolUniform(&src, nullptr, 2, 2); }, 1413, "ImgConvolUniform"},
                 {"same object", [&] { ImgConvolUniform(&src, &src, 0, 2); }, 1413, "ImgConvolUniform"},
                 {"void source", [&] { ImgConvolUniform(&none, &dst, 2, 2); }, 1400, "ImgConvolUniform"},
                 {"size", [&] { ImgConvolUniform(&src, &small, 1, 1); }, 1403, "ImgConvolUniform"},
                 {"void destination", [&] { ImgConvolUniform(&src, &none, 2, 2); }, 1403, "ImgConvolUniform"},
             });
  EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("ImgConvolUniform", 1403));
  EXPECT_EQ(Pixels(src), before);
  // A destination of the right size without pixels.
  YImageBW8 region;
  // The size is right, so the size check passes and the missing pixels are what fails, with 1400
  // instead of 1403.
  region.SetImagePtr(8, 6, nullptr, 64);
  ASSERT_EQ(region.GetWidth(), 8);
  ImgConvolUniform(&src, &region, 2, 2);
  EXPECT_EQ(YGetError(), 1400);
}

// The binomial smoothing is its pass sequence: min(hx, hy) 3x3 passes, then
// the passes left along one axis.
TEST(GaussianSmoothing, EqualsItsPassSequence) {
  YImageBW8 src(29, 17);
  FillNoise(src, 9);
  // The expected number of passes of each kind: squares is the smaller half size, and the
  // difference goes to the longer axis. Half sizes 3 and 1 give one 3x3 pass and two in x; 10 and
  // 12 give ten and two in y. A vertical size of 0xFFFFFFFF takes the horizontal one, so 2 gives
  // two square passes.
  struct Case {
    unsigned hx, hy;
    int squares, ys, xs;
  } cases[] = {{2, 0xFFFFFFFFu, 2, 0, 0}, {3, 1, 1, 0, 2},    {0, 2, 0, 2, 0}, {1, 4, 1, 3, 0},
               {0, 0, 0, 0, 0},           {10, 12, 10, 2, 0}, {0, 9, 0, 9, 0}, {11, 1, 1, 0, 10}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.hx << "," << c.hy);
      YImageBW8 expected(29, 17), out(29, 17), inPlace(29, 17);
      ImgOper(IMG_COPY, &src, &expected);
      // The passes run in place on a copy, in the order the smoothing must follow: square ones
      // first, then those left along one axis.
      for (int i = 0; i < c.squares; ++i) ImgConvolGaussian3x3(&expected, nullptr);
      for (int i = 0; i < c.ys; ++i) img::ImgConvolGaussianY(&expected, nullptr);
      for (int i = 0; i < c.xs; ++i) img::ImgConvolGaussianX(&expected, nullptr);
      ImgConvolGaussian(&src, &out, c.hx, c.hy);
      EXPECT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(out), Pixels(expected));
      ImgOper(IMG_COPY, &src, &inPlace);
      ImgConvolGaussian(&inPlace, nullptr, c.hx, c.hy);
      EXPECT_EQ(Pixels(inPlace), Pixels(expected));
    }
  });
  YImageBW8 flat(9, 9), flatOut(9, 9);
  Fill(flat, [](int, int) { return 201; });
  ImgConvolGaussian(&flat, &flatOut, 4, 2);
  // A flat image keeps its level here, unlike with the box mean, which loses one.
  EXPECT_EQ(Pixels(flatOut), std::vector<YBW8>(81, 201));
}

// A destination without an image gives 1400 here, where the uniform smoothing gives 1403. The void
// source is reported as 1400 even though the sizes differ as well.
TEST(GaussianSmoothing, Checks) {
  TraceCapture trace;
  YImageBW8 src(8, 6), small(7, 6), none;
  FillNoise(src, 4);
  Fill(small, [](int, int) { return 3; });
  testsupport::ExpectFailures(
      trace, {
                 {"void source", [&] { ImgConvolGaussian(&none, &small, 1, 1); }, 1400, "ImgConvolGaussian"},
                 {"void destination", [&] { ImgConvolGaussian(&src, &none, 1, 1); }, 1400, "ImgConvolGaussian"},
                 {"size", [&] { ImgConvolGaussian(&src, &small, 2, 1); }, 1403, "ImgConvolGaussian"},
             });
  // All 7 x 6 pixels keep their fill, so the refused calls wrote nothing into the destination.
  EXPECT_EQ(Pixels(small), std::vector<YBW8>(42, 3));
}

}  // namespace
