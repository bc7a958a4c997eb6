// The fixed 3x3, cross and three-pixel filters: every filter against its
// definition on every path, the edge-0 frame of the plain engine, the worked
// values, the checks and the Roberts gradient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckOrder.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "filter/Convol3x3Engine.h"
#include "filter/FilterPasses.h"
#include "filter_test_util.h"
#include "stats_images_test_util.h"

namespace {

using namespace filtertest;
namespace img = lumarix::imaging;
using Op = void (*)(YROIBW8*, YROIBW8*);

// Checks small-neighbourhood filters against formulas evaluated pixel by pixel. Filters() pairs an
// entry point with its rule, and the sweep runs the table on regions inside larger images at the
// SIMD levels, comparing the whole parent so that a write outside the region shows too. Two edge
// treatments are expected: the edge repeated, or, for some filters at the plain level into a
// separate destination, missing neighbours taken as 0. The other tests cover worked values, error
// codes, thin and empty regions, the Roberts gradient and buffers without row padding.
constexpr int kFixedSobelX[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
constexpr int kFixedSobelY[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
constexpr int kFixedPrewittX[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
constexpr int kFixedPrewittY[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
// The weights add up to 16, which is why the rules using them shift right by 4 and a flat image
// keeps its value.
constexpr int kBinomial[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
// Used for the uniform mean, as 9 * 14 / 128 = 126 / 128 in place of a division by 9, and by Sum8
// for its total.
constexpr int kOnes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Takes all nine pixels and removes the centre, leaving the eight neighbours.
int Sum8(const Get& n) { return Weighted(n, kOnes) - n(0, 0); }
int Cross4(const Get& n) { return n(0, -1) + n(0, 1) + n(-1, 0) + n(1, 0); }
// Starts from the centre, so the centre takes part although the offset lists below leave it out.
// With max set it gives a dilation, otherwise an erosion.
int Ext(const Get& n, bool max, const std::vector<std::pair<int, int>>& at) {
  int v = n(0, 0);
  for (auto [dx, dy] : at) v = max ? std::max(v, n(dx, dy)) : std::min(v, n(dx, dy));
  return v;
}
const std::vector<std::pair<int, int>> kSquare = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
const std::vector<std::pair<int, int>> kCross = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
const std::vector<std::pair<int, int>> kColumn = {{0, -1}, {0, 1}};
const std::vector<std::pair<int, int>> kRow = {{-1, 0}, {1, 0}};

// One filter: its entry, its rule with the repeated edge, and for the ten
// that run on the engine without the vector level, the raw frame value with
// missing neighbours 0 (before |.| and the clip to 255).
struct Filter {
  // Shown in the failure trace, so that a mismatch in a loop over the table can be tied to its
  // filter.
  const char* name;
  Op op;
  // Gives the final byte value, with any absolute value, shift and clip already applied.
  PixelRule rule;
  // Null means that the filter repeats the edge at the plain level too. Test it before calling
  // EngineReference, which uses it without a check.
  PixelRule frameRaw = nullptr;
};

// The rules keep the exact integer arithmetic, since the comparison is byte for byte: the shifts
// truncate, and the factors 14 / 128 and 85 / 256 fall slightly short of 1/9 and 1/3. PrewittX has
// no frame rule although PrewittY has one. Highpass2 clips negative values to 0 inside but takes
// their absolute value on the frame, while Highpass1 takes the absolute value in both places.
std::vector<Filter> Filters() {
  return {
      {"Sobel", ImgConvolSobel,
       [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedSobelX)) + std::abs(Weighted(n, kFixedSobelY))); },
       [](const Get& n) { return std::abs(Weighted(n, kFixedSobelX)) + std::abs(Weighted(n, kFixedSobelY)); }},
      {"SobelX", ImgConvolSobelX, [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedSobelX))); },
       [](const Get& n) { return Weighted(n, kFixedSobelX); }},
      {"SobelY", ImgConvolSobelY, [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedSobelY))); },
       [](const Get& n) { return Weighted(n, kFixedSobelY); }},
      {"Prewitt", ImgConvolPrewitt,
       [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedPrewittX)) + std::abs(Weighted(n, kFixedPrewittY))); },
       [](const Get& n) { return std::abs(Weighted(n, kFixedPrewittX)) + std::abs(Weighted(n, kFixedPrewittY)); }},
      {"PrewittX", ImgConvolPrewittX, [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedPrewittX))); }},
      {"PrewittY", ImgConvolPrewittY, [](const Get& n) { return Sat(std::abs(Weighted(n, kFixedPrewittY))); },
       [](const Get& n) { return Weighted(n, kFixedPrewittY); }},
      {"Gaussian3x3", ImgConvolGaussian3x3, [](const Get& n) { return Weighted(n, kBinomial) >> 4; }},
      {"Lowpass3", ImgConvolLowpass3, [](const Get& n) { return Weighted(n, kBinomial) >> 4; }},
      {"Uniform3x3", ImgConvolUniform3x3, [](const Get& n) { return (Weighted(n, kOnes) * 14) >> 7; }},
      {"Lowpass1", ImgConvolLowpass1, [](const Get& n) { return (Weighted(n, kOnes) * 14) >> 7; }},
      {"Laplacian8", ImgConvolLaplacian8, [](const Get& n) { return Sat(std::abs(Sum8(n) - 8 * n(0, 0))); },
       [](const Get& n) { return Sum8(n) - 8 * n(0, 0); }},
      {"Highpass2", ImgConvolHighpass2, [](const Get& n) { return Sat(9 * n(0, 0) - Sum8(n)); },
       [](const Get& n) { return 9 * n(0, 0) - Sum8(n); }},
      {"Lowpass2", ImgConvolLowpass2, [](const Get& n) { return Sum8(n) / 8; },
       [](const Get& n) { return Sum8(n) / 8; }},
      {"Dilate3x3", img::ImgDilate3x3, [](const Get& n) { return Ext(n, true, kSquare); }},
      {"Erode3x3", img::ImgErode3x3, [](const Get& n) { return Ext(n, false, kSquare); }},
      {"Laplacian4", ImgConvolLaplacian4, [](const Get& n) { return Sat(std::abs(Cross4(n) - 4 * n(0, 0))); },
       [](const Get& n) { return Cross4(n) - 4 * n(0, 0); }},
      {"Highpass1", ImgConvolHighpass1, [](const Get& n) { return Sat(std::abs(5 * n(0, 0) - Cross4(n))); },
       [](const Get& n) { return 5 * n(0, 0) - Cross4(n); }},
      {"Gradient", ImgConvolGradient,
       [](const Get& n) { return Sat(std::abs(n(-1, 0) - n(1, 0)) + std::abs(n(0, -1) - n(0, 1))); }},
      {"DilateXY", img::ImgDilateXY, [](const Get& n) { return Ext(n, true, kCross); }},
      {"ErodeXY", img::ImgErodeXY, [](const Get& n) { return Ext(n, false, kCross); }},
      {"GaussianY", img::ImgConvolGaussianY, [](const Get& n) { return (n(0, -1) + 2 * n(0, 0) + n(0, 1)) >> 2; }},
      {"UniformY", img::ImgConvolUniformY, [](const Get& n) { return ((n(0, -1) + n(0, 0) + n(0, 1)) * 85) >> 8; }},
      {"LaplacianY", ImgConvolLaplacianY, [](const Get& n) { return Sat(std::abs(n(0, -1) - 2 * n(0, 0) + n(0, 1))); }},
      {"GradientY", ImgConvolGradientY, [](const Get& n) { return std::abs(n(0, -1) - n(0, 1)); }},
      {"DilateY", img::ImgDilateY, [](const Get& n) { return Ext(n, true, kColumn); }},
      {"ErodeY", img::ImgErodeY, [](const Get& n) { return Ext(n, false, kColumn); }},
      {"GaussianX", img::ImgConvolGaussianX, [](const Get& n) { return (n(-1, 0) + 2 * n(0, 0) + n(1, 0)) >> 2; }},
      {"UniformX", img::ImgConvolUniformX, [](const Get& n) { return ((n(-1, 0) + n(0, 0) + n(1, 0)) * 85) >> 8; }},
      {"LaplacianX", ImgConvolLaplacianX, [](const Get& n) { return Sat(std::abs(n(-1, 0) - 2 * n(0, 0) + n(1, 0))); }},
      {"GradientX", ImgConvolGradientX, [](const Get& n) { return std::abs(n(-1, 0) - n(1, 0)); }},
      {"DilateX", img::ImgDilateX, [](const Get& n) { return Ext(n, true, kRow); }},
      {"ErodeX", img::ImgErodeX, [](const Get& n) { return Ext(n, false, kRow); }},
  };
}

// The engine's picture: the repeated-edge rule inside, the raw value with
// missing neighbours 0 through |.| and a clip to 255 on the one-pixel frame.
Grid EngineReference(const Grid& g, const Filter& f) {
  // Worked out for the whole grid, though only its inner pixels are used below.
  const Grid inner = Replicated(g, f.rule);
  return Apply(g, [&](const Grid& s, int x, int y) {
    // A region less than three pixels wide or high has no inner pixel, so all of it takes the
    // frame value.
    if (x >= 1 && y >= 1 && x + 1 < s.w && y + 1 < s.h) return inner.At(x, y);
    // Zero answers 0 outside the grid. For Lowpass2 on a flat 200, a corner has three neighbours
    // left: 600 / 8 = 75.
    return std::min(255, std::abs(f.frameRaw([&](int dx, int dy) { return s.Zero(x + dx, y + dy); })));
  });
}

// The parent's bytes with the region's pixels replaced by `expected`.
std::vector<std::uint8_t> WithRegion(Framed<YBW8>& f, const Grid& expected) {
  // Works on a copy, so the expected bytes can be built before the filter runs and without
  // touching the image under test.
  YImageBW8 copy(f.image.GetWidth(), f.image.GetHeight());
  for (int y = 0; y < copy.GetHeight(); ++y)
    for (int x = 0; x < copy.GetWidth(); ++x) copy.SetPixel(f.image.GetPixel(x, y), x, y);
  // The expected grid counts from the region's own corner, so the region's origin is added to
  // reach the parent's pixels.
  for (int y = 0; y < expected.h; ++y)
    for (int x = 0; x < expected.w; ++x)
      copy.SetPixel(static_cast<YBW8>(expected.At(x, y)), x + f.roi.GetOrgX(), y + f.roi.GetOrgY());
  std::vector<std::uint8_t> out;
  for (int y = 0; y < copy.GetHeight(); ++y)
    for (int x = 0; x < copy.GetWidth(); ++x) out.push_back(copy.GetPixel(x, y));
  return out;
}

// Runs its TEST_P bodies once for each SIMD level given by the instantiation below; GetParam() is
// that level.
class FixedFilters : public testsupport::SimdLevelTest {};

// Every filter, every size from 1x1 to 40x33 at odd offsets, into a separate
// destination and in place (null and the source again): the region holds
// the definition, the parent around it keeps its sentinel bytes, and the
// source is untouched. Without the vector level the ten engine filters put
// the edge-0 values on their frame; everything else repeats the edge.
TEST_P(FixedFilters, EveryFilterMatchesItsDefinitionOnEveryPath) {
  // Only this level can give the edge-0 frame, so the expected picture depends on it.
  const bool plain = GetParam() == testsupport::SimdLevel::kPlain;
  unsigned seed = 1;
  for (const Filter& f : Filters()) {
    SCOPED_TRACE(f.name);
    for (const SweepCase& c : SweepCases()) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.ox << "," << c.oy);
      // The two regions sit at different offsets in their parents, so source and destination rows
      // need not share an alignment. The seed moves on for each image, which keeps the contents
      // different.
      Framed<YBW8> src(c.w, c.h, c.ox, c.oy, ++seed), dst(c.w, c.h, c.oy + 1, c.ox, ++seed);
      const Grid g = GridOf(src.roi);
      const Grid repeated = Replicated(g, f.rule);
      // The zero frame needs both the plain level and a frame rule; a filter without one is held
      // to the repeated edge here as well.
      const Grid expected = plain && f.frameRaw ? EngineReference(g, f) : repeated;
      const auto srcBefore = src.Bytes();
      // Built before the call, while the destination's surroundings still hold their first bytes.
      const auto want = WithRegion(dst, expected);
      f.op(&src.roi, &dst.roi);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(dst.Bytes(), want);
      ASSERT_EQ(src.Bytes(), srcBefore);
      // In place, the edge is repeated at the plain level too, so this uses repeated and not
      // expected. The source still holds its first pixels here, because the call above left it
      // unchanged.
      const auto wantInPlace = WithRegion(src, repeated);
      // The parity of w + h picks the form of the in-place call: 3 x 4 passes null, 4 x 4 passes
      // the source again. The sweep thus covers both without running twice.
      f.op(&src.roi, (c.w + c.h) % 2 ? nullptr : &src.roi);
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(src.Bytes(), wantInPlace);
    }
  }
}

// Another window of the same image over overlapping pixels gets what a
// separate image would.
TEST_P(FixedFilters, OverlappingWindowsActAsSeparateImages) {
  for (const Filter& f : Filters()) {
    SCOPED_TRACE(f.name);
    testimg::ExpectOverlapActsAsDistinct(30, 20, 7, 2, 1, 5, 3, 21, 14, f.op);
  }
  // Roberts is not in the Filters() table, so it needs its own call. The cast fixes the signature
  // that takes two BW8 regions.
  testimg::ExpectOverlapActsAsDistinct(30, 20, 7, 2, 1, 5, 3, 21, 14,
                                       static_cast<void (*)(YROIBW8*, YROIBW8*)>(ImgConvolRoberts));
}

// Without an instantiation googletest has no parameter values to run the TEST_P bodies with.
LUMARIX_INSTANTIATE_SIMD_LEVELS(FixedFilters);

// An image filled with a single value, so that the expected outputs can be worked out by hand.
struct Flat {
  YImageBW8 img;
  explicit Flat(int w, int h, YBW8 v) : img(w, h) {
    Fill(img, [&](int, int) { return v; });
  }
};

TEST(FixedFilters, WorkedValues) {
  // A flat 255 through the uniform filter gives 251 everywhere, on every
  // path; through the Gaussian it stays; edge filters give 0 when the edge
  // repeats.
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel level) {
    // 9 * 255 * 14 = 32130, and shifted right by 7 that is 251. The second call repeats the check
    // in place.
    for (Op op : {ImgConvolUniform3x3, ImgConvolLowpass1}) {
      Flat src(13, 5, 255), dst(13, 5, 0);
      op(&src.img, &dst.img);
      EXPECT_EQ(Pixels(dst.img), std::vector<YBW8>(65, 251));
      op(&src.img, nullptr);
      EXPECT_EQ(Pixels(src.img), std::vector<YBW8>(65, 251));
    }
    Flat g(11, 4, 77), gd(11, 4, 0);
    ImgConvolGaussian3x3(&g.img, &gd.img);
    EXPECT_EQ(Pixels(gd.img), std::vector<YBW8>(44, 77));
    // Left out at the plain level, where Sobel into a separate destination gives a non-zero frame
    // even on a flat image; the next test covers that.
    if (level != testsupport::SimdLevel::kPlain) {
      Flat s(9, 6, 10), sd(9, 6, 1);
      ImgConvolSobel(&s.img, &sd.img);
      EXPECT_EQ(Pixels(sd.img), std::vector<YBW8>(54, 0));
    }
  });
}

TEST(FixedFilters, EngineFrameCountsMissingNeighboursAsZero) {
  // Holds the plain level until the test ends, and the separate destinations below are needed as
  // well: in place the edge would be repeated.
  testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
  // Sobel on a flat 10: 0 inside, 40 on the edges, 60 at the corners.
  Flat s(6, 5, 10), d(6, 5, 0);
  // On the top edge the row above counts 0, so the vertical part is (1 + 2 + 1) * 10 = 40 and the
  // horizontal part cancels. At a corner both parts keep weights 2 + 1, giving 30 + 30 = 60.
  ImgConvolSobel(&s.img, &d.img);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int edges = (x == 0 || x == 5) + (y == 0 || y == 4);
      EXPECT_EQ(d.img.GetPixel(x, y), edges == 0 ? 0 : edges == 1 ? 40 : 60) << x << "," << y;
    }
  // Lowpass2 on a flat 200: 200 inside, 125 on the edges, 75 at the corners.
  Flat l(5, 5, 200), ld(5, 5, 0);
  // Five neighbours remain on an edge, 1000 / 8 = 125, but the divisor stays 8 whatever the number
  // of neighbours present.
  ImgConvolLowpass2(&l.img, &ld.img);
  EXPECT_EQ(ld.img.GetPixel(2, 2), 200);
  EXPECT_EQ(ld.img.GetPixel(2, 0), 125);
  EXPECT_EQ(ld.img.GetPixel(0, 0), 75);
  // Highpass2: an inner 0 among 255s saturates to 0, a frame 0 takes |raw|.
  Flat h(5, 5, 255), hd(5, 5, 9);
  h.img.SetPixel(0, 2, 2);
  h.img.SetPixel(0, 0, 2);
  // At (2, 2) the raw value is 0 - 8 * 255, which clips to 0. At (0, 2) five neighbours remain,
  // and |-1275| clips to 255.
  ImgConvolHighpass2(&h.img, &hd.img);
  EXPECT_EQ(hd.img.GetPixel(2, 2), 0);
  EXPECT_EQ(hd.img.GetPixel(0, 2), 255);
  // The cross filters on a flat v: Laplacian v on edges, 2v at corners;
  // Highpass1 2v and 3v (limited to 255).
  Flat c(4, 4, 60), cl(4, 4, 0), ch(4, 4, 0);
  // With v = 60 an edge has three neighbours, |180 - 240| = 60, and a corner two, |120 - 240| =
  // 120.
  ImgConvolLaplacian4(&c.img, &cl.img);
  // Five times the centre is 300; less three neighbours it gives 120, less two it gives 180.
  ImgConvolHighpass1(&c.img, &ch.img);
  EXPECT_EQ(cl.img.GetPixel(1, 1), 0);
  EXPECT_EQ(cl.img.GetPixel(1, 0), 60);
  EXPECT_EQ(cl.img.GetPixel(0, 0), 120);
  EXPECT_EQ(ch.img.GetPixel(1, 1), 60);
  EXPECT_EQ(ch.img.GetPixel(0, 1), 120);
  EXPECT_EQ(ch.img.GetPixel(3, 3), 180);
}

TEST(FixedFilters, OnePixelRegionsAreTheirOwnNeighbourhood) {
  struct Case {
    Op op;
    int expected;
  } cases[] = {{ImgConvolGaussian3x3, 200}, {ImgConvolLowpass2, 200},
               {ImgConvolHighpass2, 200},   {ImgConvolUniform3x3, (126 * 200) >> 7},
               {ImgConvolSobel, 0},         {ImgConvolLaplacian8, 0},
               {img::ImgDilate3x3, 200},    {img::ImgErode3x3, 200},
               {ImgConvolHighpass1, 200},   {ImgConvolLaplacian4, 0},
               {ImgConvolGradient, 0}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Case& c : cases) {
      Flat one(1, 1, 200);
      // In place, so the edge repeats at the plain level as well and the pixel stands in for all
      // its neighbours. The uniform filter then gives 25200 >> 7 = 196, not 200.
      c.op(&one.img, nullptr);
      EXPECT_EQ(one.img.GetPixel(0, 0), c.expected);
    }
  });
}

TEST(FixedFilters, AxisWorkedValues) {
  // Three pixels (a, b, c) down a column and along a row.
  struct Case {
    // The same three values go through y as a column and through x as a row, and both must give
    // the same middle pixel.
    Op y, x;
    // expected is for the middle pixel. Truncation shows in the uniform rows: 9 * 85 = 765 gives 2
    // for a flat 3, and 3 * 85 = 255 gives 0 for a flat 1. The Laplacian of 255, 0, 255 is 510 and
    // clips to 255, and the gradient ignores the middle value 77.
    int a, b, c, expected;
  } cases[] = {
      {img::ImgConvolUniformY, img::ImgConvolUniformX, 255, 255, 255, 254},
      {img::ImgConvolUniformY, img::ImgConvolUniformX, 3, 3, 3, 2},
      {img::ImgConvolUniformY, img::ImgConvolUniformX, 1, 1, 1, 0},
      {img::ImgConvolGaussianY, img::ImgConvolGaussianX, 0, 0, 3, 0},
      {ImgConvolLaplacianY, ImgConvolLaplacianX, 255, 0, 255, 255},
      {ImgConvolLaplacianY, ImgConvolLaplacianX, 0, 255, 0, 255},
      {ImgConvolLaplacianY, ImgConvolLaplacianX, 10, 20, 30, 0},
      {ImgConvolGradientY, ImgConvolGradientX, 0, 77, 255, 255},
  };
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Case& c : cases) {
      YImageBW8 col(1, 3), row(3, 1);
      const int v[3] = {c.a, c.b, c.c};
      for (int i = 0; i < 3; ++i) {
        col.SetPixel(static_cast<YBW8>(v[i]), 0, i);
        row.SetPixel(static_cast<YBW8>(v[i]), i, 0);
      }
      c.y(&col, nullptr);
      c.x(&row, nullptr);
      // Only the middle pixel has both neighbours inside the image; the end pixels would bring in
      // the edge rule.
      EXPECT_EQ(col.GetPixel(0, 1), c.expected);
      EXPECT_EQ(row.GetPixel(1, 0), c.expected);
    }
  });
}

TEST(FixedFilters, ChecksInOrderLeaveTheDestinationUntouched) {
  TraceCapture trace;
  YImageBW8 src(8, 6), dst(8, 6), small(7, 6), none;
  FillNoise(src, 3);
  Fill(dst, [](int, int) { return 0x5A; });
  Fill(small, [](int, int) { return 0x5A; });
  // The sentinel must survive in both destinations: 8 * 6 = 48 pixels in dst and 7 * 6 = 42 in
  // small.
  const auto untouched = [&] {
    EXPECT_EQ(Pixels(dst), std::vector<YBW8>(48, 0x5A));
    EXPECT_EQ(Pixels(small), std::vector<YBW8>(42, 0x5A));
  };
  // The names are the ones the functions report, which can differ from the name called:
  // ImgConvolUniformY and ImgConvolGradientY report without the Img prefix, ImgConvolGradientX
  // with it. In the case "void first" the sizes differ too, and 1400 wins over 1403.
  testsupport::ExpectFailures(
      trace,
      {
          {"wrong size", [&] { ImgConvolSobel(&src, &small); }, 1403, "ImgConvolSobel (BW8)"},
          {"void source", [&] { ImgConvolSobel(&none, &dst); }, 1400, "ImgConvolSobel (BW8)"},
          {"void source in place", [&] { ImgConvolPrewitt(&none, nullptr); }, 1400, "ImgConvolPrewitt (BW8)"},
          {"void destination", [&] { ImgConvolLaplacian4(&src, &none); }, 1400, "ImgConvolLaplacian4 (BW8)"},
          {"void first", [&] { ImgConvolGradient(&none, &small); }, 1400, "ImgConvolGradient (BW8)"},
          {"uniform Y", [&] { img::ImgConvolUniformY(&src, &small); }, 1403, "ConvolUniformY (BW8)"},
          {"gradient Y", [&] { ImgConvolGradientY(&src, &small); }, 1403, "ConvolGradientY (BW8)"},
          {"gradient X", [&] { ImgConvolGradientX(&src, &small); }, 1403, "ImgConvolGradientX (BW8)"},
          {"roberts size", [&] { ImgConvolRoberts(&src, &small); }, 1403, "ImgConvolRoberts"},
          {"roberts void", [&] { ImgConvolRoberts(&src, &none); }, 1400, "ImgConvolRoberts"},
      },
      true, untouched);
  EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("ImgConvolRoberts", 1400));
  // Cleared so that the count below covers a single call: one failure must report exactly once.
  trace.boxes.clear();
  ImgConvolSobel(&src, &small);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgConvolSobel (BW8)", 1403));
}

TEST(FixedFilters, EmptyRegionsAreLeftAlone) {
  YImageBW8 parent(6, 4);
  Fill(parent, [](int x, int y) { return 10 * x + y; });
  const auto before = Pixels(parent);
  // These regions have a parent image but no columns or no rows, unlike the void images above,
  // which are refused with 1400.
  YROIBW8 noCols(&parent, 2, 1, 0, 3), noRows(&parent, 2, 1, 3, 0);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const Filter& f : Filters()) {
      f.op(&noCols, nullptr);
      f.op(&noRows, nullptr);
    }
    ImgConvolRoberts(&noCols, nullptr);
  });
  EXPECT_EQ(Pixels(parent), before);
}

TEST(FixedFilters, EngineFrameRoutineCoversThinRegions) {
  // One-pixel rows and columns: every pixel is frame, none outside is read
  // or written (the buffers are exact).
  for (auto [w, h] : {std::pair{1, 1}, {1, 5}, {6, 1}, {2, 2}, {2, 7}}) {
    // The output starts at 0 and no expected sum is 0, so a pixel left unwritten fails the
    // comparison.
    std::vector<std::uint8_t> s(static_cast<std::size_t>(w * h)), d(s.size(), 0);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(20 + 7 * i);
    // The kernel adds up the eight neighbours without the centre, so a neighbour taken from the
    // wrong place changes the sum.
    img::LmxConvol3x3Border(
        [](const img::YNeighbourhood3x3& n, void*) { return n.NW + n.N + n.NE + n.W + n.E + n.SW + n.S + n.SE; },
        &img::LmxAbsClip, s.data(), d.data(), w, h, 0, 0, nullptr, 3, 0, 1);
    Grid g(w, h);
    for (int i = 0; i < w * h; ++i) g.v[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(i)];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        // A neighbour outside counts 1 here, not 0, which shows that the edge value is really
        // used. A single pixel gives 8; the top left of the 2 x 2 case gives 27 + 34 + 41 + 5 =
        // 107.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) sum += g.Inside(x + dx, y + dy) ? g.At(x + dx, y + dy) : 1;
        EXPECT_EQ(d[static_cast<std::size_t>(y * w + x)], std::min(sum, 255)) << w << "x" << h << " " << x << "," << y;
      }
  }
}

TEST(Roberts, DiagonalDifferencesWithDoubledLastRowAndColumn) {
  YImageBW8 src(5, 4), dst(5, 4);
  FillNoise(src, 11);
  // Keeps the source values, which the in-place call further down overwrites; the second in-place
  // image is rebuilt from them.
  const Grid g = GridOf(src);
  const Grid expected = Apply(g, [](const Grid& s, int x, int y) {
    // The three special cases follow from repeating the edge. In the last column both diagonals
    // turn into the same vertical difference, hence the factor 2; in the last row it is the
    // horizontal one; in the corner nothing is left to differ.
    const bool lastX = x + 1 == s.w, lastY = y + 1 == s.h;
    if (lastX && lastY) return 0;
    if (lastX) return std::min(255, 2 * std::abs(s.At(x, y) - s.At(x, y + 1)));
    if (lastY) return std::min(255, 2 * std::abs(s.At(x, y) - s.At(x + 1, y)));
    return std::min(255, std::abs(s.At(x, y) - s.At(x + 1, y + 1)) + std::abs(s.At(x + 1, y) - s.At(x, y + 1)));
  });
  ImgConvolRoberts(&src, &dst);
  EXPECT_EQ(Pixels(dst), BytesOf(expected));
  // In place, by the source passed twice or no destination at all.
  ImgConvolRoberts(&src, &src);
  EXPECT_EQ(Pixels(src), BytesOf(expected));
  YImageBW8 again(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) again.SetPixel(static_cast<YBW8>(g.At(x, y)), x, y);
  ImgConvolRoberts(&again, nullptr);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Pixels(again), BytesOf(expected));
  // Thin regions: one row, one column, one pixel.
  for (auto [w, h] : {std::pair{1, 1}, {1, 4}, {5, 1}}) {
    YImageBW8 t(w, h);
    Fill(t, [](int x, int y) { return 50 + 40 * x + 90 * y; });
    ImgConvolRoberts(&t, nullptr);
    // The last pixel has no neighbour to the right or below, so it gives 0 for any content.
    EXPECT_EQ(t.GetPixel(w - 1, h - 1), 0);
    if (w > 1) {
      // Neighbours along the row differ by 40, which counts twice: 2 * (90 - 50) = 80.
      EXPECT_EQ(t.GetPixel(0, 0), 80);
    }
    if (h > 1) {
      // The step down the column is 90, so 2 * (140 - 50) = 180.
      EXPECT_EQ(t.GetPixel(0, 0), 180);
    }
  }
}

}  // namespace

namespace {

// Images whose buffers end at their last pixel (no row padding): the vector
// bodies read nothing beyond a row's last pixel, which the address sanitizer
// would report, and give what the plain rows give.
TEST(FixedFilters, TightBuffersAreNeverOverread) {
  using Call = std::function<void(YROIBW8*, YROIBW8*)>;
  // Sobel must stay first, because the comparison below exempts it by index. The third entry also
  // blurs its source in place, so the source itself can change between calls.
  const std::vector<Call> calls = {
      [](YROIBW8* s, YROIBW8* d) { ImgConvolSobel(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolGaussian3x3(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolUniform3x3(s, nullptr), ImgConvolGradient(s, d); },
      [](YROIBW8* s, YROIBW8* d) { img::ImgErode3x3(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolLaplacianX(s, d); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolUniform(s, d, 3, 2); },
      [](YROIBW8* s, YROIBW8* d) { ImgConvolGaussian(s, d, 3, 2); },
      [](YROIBW8* s, YROIBW8* d) { ImgDilateBox(s, d, 5, 2); },
      [](YROIBW8* s, YROIBW8* d) { ImgMorphoGradientDisk(s, d, 3); },
      [](YROIBW8* s, YROIBW8* d) { ImgWhiteTopHatBox(s, d, 2, 1); },
  };
  testimg::ForEachTightPair<YBW8>([&](YImageBW8& src, YImageBW8& dst) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Fresh images for each call, copied before either run, so both runs start from the same
      // pixels even after an earlier entry has changed src.
      YImageBW8 plainSrc(src.GetWidth(), src.GetHeight()), plainDst(src.GetWidth(), src.GetHeight());
      ImgOper(IMG_COPY, &src, &plainSrc);
      {
        // The scope closes before the second run, so only the reference is made at the plain
        // level.
        testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
        calls[i](&plainSrc, &plainDst);
      }
      calls[i](&src, &dst);
      ASSERT_EQ(YGetError(), 0) << i;
      // The source is compared too, since the third entry writes to it and the others must leave
      // it as it was.
      ASSERT_EQ(Pixels(src), Pixels(plainSrc)) << i;
      // A filter added to the list that has a frame rule in Filters() would need the same
      // exemption, as its frame differs between the levels.
      if (i != 0) {  // Sobel: the frame counts missing neighbours as 0 without vectors
        ASSERT_EQ(Pixels(dst), Pixels(plainDst)) << i;
      }
    }
  });
}

}  // namespace
