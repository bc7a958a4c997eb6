// Box and disk morphology against brute-force maxima and minima over the
// element limited to the region, with the openings, top-hats and gradients
// built from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CheckOrder.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "filter/FilterPasses.h"
#include "filter_test_util.h"
#include "stats_images_test_util.h"

namespace {

using namespace filtertest;

using Element = std::vector<std::pair<int, int>>;

// Lists the offsets of a box of (2hx+1) x (2hy+1) pixels, row by row. Half sizes of 1 and 3 give 3
// x 7 = 21 offsets, and 0,0 gives the pixel alone. The centre is part of it at every half size
// from zero up.
Element BoxElement(int hx, int hy) {
  Element e;
  for (int dy = -hy; dy <= hy; ++dy)
    for (int dx = -hx; dx <= hx; ++dx) e.push_back({dx, dy});
  return e;
}
// Cuts the corners off a (2n+1) x (2n+1) square by keeping offsets with |dx| + |dy| at most n +
// n/2, where n/2 rounds down. For n = 1 the limit is 1 and leaves a cross of 5; for n = 2 it is 3
// and drops just the four corners, 25 - 4 = 21.
Element DiskElement(int n) {
  Element e;
  for (int dy = -n; dy <= n; ++dy)
    for (int dx = -n; dx <= n; ++dx)
      if (std::abs(dx) + std::abs(dy) <= n + n / 2) e.push_back({dx, dy});
  return e;
}

// The extreme over the element's pixels that lie in the image.
Grid Extreme(const Grid& g, const Element& e, bool max) {
  return Apply(g, [&](const Grid& s, int x, int y) {
    // The start value loses against every pixel: 0 for a maximum, 255 for a minimum. Offsets
    // outside the image are skipped, not read as a border value, and since both elements hold the
    // centre, at least one real pixel is seen.
    int v = max ? 0 : 255;
    for (auto [dx, dy] : e)
      if (s.Inside(x + dx, y + dy)) v = max ? std::max(v, s.At(x + dx, y + dy)) : std::min(v, s.At(x + dx, y + dy));
    return v;
  });
}
// Subtracts pixel by pixel with a floor of 0. Both grids must have the same size, because the loop
// indexes b by the length of a. For the pairs passed in by Expected the floor is not reached: with
// these symmetric elements an opening never exceeds the image, and a closing never falls below it.
Grid Minus(const Grid& a, const Grid& b) {
  Grid out(a.w, a.h);
  for (std::size_t i = 0; i < a.v.size(); ++i) out.v[i] = std::max(0, a.v[i] - b.v[i]);
  return out;
}

using BoxOp = void (*)(YROIBW8*, YROIBW8*, unsigned, unsigned);
using DiskOp = void (*)(YROIBW8*, YROIBW8*, unsigned);

// The expected result of each operation from the two extremes.
enum class Kind { kDilate, kErode, kOpen, kClose, kWhite, kBlack, kGradient };
Grid Expected(Kind k, const Grid& g, const Element& e) {
  switch (k) {
    case Kind::kDilate: return Extreme(g, e, true);
    case Kind::kErode: return Extreme(g, e, false);
    // The inner call runs first, so an opening is the minimum followed by the maximum and a
    // closing the reverse. The second step reads the result of the first, not g.
    case Kind::kOpen: return Extreme(Extreme(g, e, false), e, true);
    case Kind::kClose: return Extreme(Extreme(g, e, true), e, false);
    case Kind::kWhite: return Minus(g, Extreme(Extreme(g, e, false), e, true));
    case Kind::kBlack: return Minus(Extreme(Extreme(g, e, true), e, false), g);
    case Kind::kGradient: return Minus(Extreme(g, e, true), Extreme(g, e, false));
  }
  // Reached by no enumerator, as each of the seven returns above; it only gives the function a
  // value on every path.
  return g;
}

// One row of the box table: op is the function under test, kind selects the brute-force reference
// in Expected, and inPlace tells RunCase whether to repeat the call with a null destination.
struct BoxCase {
  const char* name;
  BoxOp op;
  Kind kind;
  bool inPlace;
};
// The field type BoxOp picks the grey form of each overloaded function. A plain function pointer
// carries no default arguments, so callers pass both half sizes. Only the two top-hats are marked
// as not running in place.
const BoxCase kBoxOps[] = {
    {"DilateBox", ImgDilateBox, Kind::kDilate, true},
    {"ErodeBox", ImgErodeBox, Kind::kErode, true},
    {"OpenBox", ImgOpenBox, Kind::kOpen, true},
    {"CloseBox", ImgCloseBox, Kind::kClose, true},
    {"WhiteTopHatBox", ImgWhiteTopHatBox, Kind::kWhite, false},
    {"BlackTopHatBox", ImgBlackTopHatBox, Kind::kBlack, false},
    {"MorphoGradientBox", ImgMorphoGradientBox, Kind::kGradient, true},
};
struct DiskCase {
  const char* name;
  DiskOp op;
  Kind kind;
  bool inPlace;
};
const DiskCase kDiskOps[] = {
    {"DilateDisk", ImgDilateDisk, Kind::kDilate, true},
    {"ErodeDisk", ImgErodeDisk, Kind::kErode, true},
    {"OpenDisk", ImgOpenDisk, Kind::kOpen, true},
    {"CloseDisk", ImgCloseDisk, Kind::kClose, true},
    {"WhiteTopHatDisk", ImgWhiteTopHatDisk, Kind::kWhite, false},
    {"BlackTopHatDisk", ImgBlackTopHatDisk, Kind::kBlack, false},
    {"MorphoGradientDisk", ImgMorphoGradientDisk, Kind::kGradient, true},
};

// Fixture of the TEST_P cases, which run once per vector level. The plain TEST cases of the same
// name take no parameter; those that compare levels walk through them in their own bodies.
class Morphology : public testsupport::SimdLevelTest {};

// One operation on a region with sentinels around it, into a separate
// destination and (where allowed) in place.
template <class Call>
void RunCase(int w, int h, unsigned seed, bool inPlace, const std::function<Grid(const Grid&)>& expectedOf,
             Call&& call) {
  // The source region sits at 3,2 in its parent and the destination at 1,1; the index sums below
  // repeat these offsets and must change with them. Two seeds are used, seed and seed + 1, which
  // is why callers step theirs by 2.
  Framed<YBW8> src(w, h, 3, 2, seed), dst(w, h, 1, 1, seed + 1);
  const Grid expected = expectedOf(GridOf(src.roi));
  const auto srcBefore = src.Bytes();
  // Starts from all bytes of the destination's parent and replaces just the region. Comparing
  // whole parents then catches a write outside the region as well as a wrong pixel inside it.
  auto want = dst.Bytes();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      want[static_cast<std::size_t>((y + 1) * dst.image.GetWidth() + x + 1)] =
          static_cast<std::uint8_t>(expected.At(x, y));
  call(&src.roi, &dst.roi);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(dst.Bytes(), want);
  // Also the precondition of the second half: the in-place run reuses the expected grid, which was
  // computed from these source pixels.
  ASSERT_EQ(src.Bytes(), srcBefore);
  if (!inPlace) return;
  auto wantInPlace = src.Bytes();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      wantInPlace[static_cast<std::size_t>((y + 2) * src.image.GetWidth() + x + 3)] =
          static_cast<std::uint8_t>(expected.At(x, y));
  // A null destination asks for the result in the source region itself. This run has to be last,
  // because it overwrites the input.
  call(&src.roi, nullptr);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(src.Bytes(), wantInPlace);
}

TEST_P(Morphology, BoxesMatchTheBruteForceExtremes) {
  // The sizes cover a single pixel, one row, one column, zero half sizes and a half width of 100
  // on an image 9 wide. A half height of 0xFFFFFFFF stands for "same as hx" and reaches the
  // operation unchanged.
  struct Size {
    int w, h;
    unsigned hx, hy;
  } sizes[] = {{1, 1, 1, 1},   {40, 1, 3, 2},  {1, 33, 2, 5},  {17, 13, 0, 0},  {17, 13, 2, 0},
               {17, 13, 0, 3}, {23, 19, 1, 3}, {37, 29, 7, 4}, {9, 11, 100, 2}, {33, 35, 5, 0xFFFFFFFFu},
               {12, 40, 2, 16}};
  unsigned seed = 50;
  for (const BoxCase& b : kBoxOps)
    for (const Size& s : sizes) {
      SCOPED_TRACE(testing::Message() << b.name << " " << s.w << "x" << s.h << " half " << s.hx << "," << s.hy);
      // Resolved before the cap at 64 below. With the order turned round, the marker would become
      // a half height of 64, not the 5 that its row means.
      const unsigned hy = s.hy == 0xFFFFFFFFu ? s.hx : s.hy;
      // The cap only shortens the brute force. No image here has a side above 40, so an offset
      // past 64 cannot land inside, and a half width of 100 gives the same extremes as 64.
      const Element e =
          BoxElement(static_cast<int>(std::min<unsigned>(s.hx, 64)), static_cast<int>(std::min<unsigned>(hy, 64)));
      RunCase(
          s.w, s.h, seed += 2, b.inPlace, [&](const Grid& g) { return Expected(b.kind, g, e); },
          [&](YROIBW8* from, YROIBW8* to) { b.op(from, to, s.hx, s.hy); });
      // A failed ASSERT leaves RunCase only, not this body, so the loop has to stop itself.
      if (HasFatalFailure()) return;
    }
}

TEST_P(Morphology, DisksMatchTheBruteForceExtremes) {
  // The 9x7 image with n = 12 is covered whole from every pixel: the farthest corner is 8 + 6 = 14
  // steps away, under the limit of 12 + 6 = 18.
  struct Size {
    int w, h;
    unsigned n;
  } sizes[] = {{1, 1, 1},   {31, 1, 2},  {1, 27, 3},  {19, 17, 0}, {19, 17, 1},
               {24, 21, 2}, {33, 29, 3}, {35, 38, 5}, {9, 7, 12},  {40, 30, 17}};
  unsigned seed = 90;
  for (const DiskCase& d : kDiskOps)
    for (const Size& s : sizes) {
      SCOPED_TRACE(testing::Message() << d.name << " " << s.w << "x" << s.h << " n " << s.n);
      const Element e = DiskElement(static_cast<int>(s.n));
      RunCase(
          s.w, s.h, seed += 2, d.inPlace, [&](const Grid& g) { return Expected(d.kind, g, e); },
          [&](YROIBW8* from, YROIBW8* to) { d.op(from, to, s.n); });
      if (HasFatalFailure()) return;
    }
}

TEST_P(Morphology, DisksOnOnePixelCoverTheOctagon) {
  // Dilating one lit pixel paints the element itself, so the lit count is the element's size. For
  // n = 4 the limit is 6, each corner loses three offsets, and 81 - 12 = 69 remain. The largest
  // disk spans 3 to 11 around pixel 7, so the 15x15 image cuts nothing off.
  for (auto [n, count] : {std::pair{1u, 5}, {2u, 21}, {3u, 37}, {4u, 69}}) {
    YImageBW8 src(15, 15), dst(15, 15);
    Fill(src, [](int x, int y) { return x == 7 && y == 7 ? 255 : 0; });
    ImgDilateDisk(&src, &dst, n);
    int lit = 0;
    for (YBW8 v : Pixels(dst)) lit += v == 255;
    EXPECT_EQ(lit, count) << n;
  }
}

TEST_P(Morphology, OverlappingWindowsActAsSeparateImages) {
  testimg::ExpectOverlapActsAsDistinct(40, 30, 3, 1, 2, 6, 5, 30, 20,
                                       [](YROIBW8* s, YROIBW8* d) { ImgDilateBox(s, d, 3, 2); });
  // The two window positions are swapped against the call above, so the overlap is met from both
  // directions. A top-hat is accepted here because the regions are two objects; a null destination
  // or the same object twice gives 1413.
  testimg::ExpectOverlapActsAsDistinct(40, 30, 4, 6, 5, 1, 2, 30, 20,
                                       [](YROIBW8* s, YROIBW8* d) { ImgWhiteTopHatDisk(s, d, 3); });
  testimg::ExpectOverlapActsAsDistinct(40, 30, 5, 6, 5, 1, 2, 30, 20,
                                       [](YROIBW8* s, YROIBW8* d) { ImgMorphoGradientBox(s, d, 2, 1); });
  // Two objects over the very same window.
  testimg::ExpectOverlapActsAsDistinct(40, 30, 6, 4, 3, 4, 3, 30, 20,
                                       [](YROIBW8* s, YROIBW8* d) { ImgBlackTopHatBox(s, d, 3, 5); });
  testimg::ExpectOverlapActsAsDistinct(40, 30, 7, 4, 3, 4, 3, 30, 20,
                                       [](YROIBW8* s, YROIBW8* d) { ImgMorphoGradientBox(s, d, 4, 2); });
}

LUMARIX_INSTANTIATE_SIMD_LEVELS(Morphology);

TEST(Morphology, FlatImagesStayAndGiveZeroDifferences) {
  YImageBW8 src(11, 9), dst(11, 9);
  Fill(src, [](int, int) { return 90; });
  for (const BoxCase& b : kBoxOps) {
    b.op(&src, &dst, 3, 2);
    // Relies on the order of Kind: the four kinds up to kClose keep the flat value 90, those after
    // it are differences and give 0. A new kind must go on the right side of kClose. The 99 is 11
    // x 9 pixels.
    EXPECT_EQ(Pixels(dst), std::vector<YBW8>(99, b.kind <= Kind::kClose ? 90 : 0)) << b.name;
  }
  for (const DiskCase& d : kDiskOps) {
    d.op(&src, &dst, 4);
    EXPECT_EQ(Pixels(dst), std::vector<YBW8>(99, d.kind <= Kind::kClose ? 90 : 0)) << d.name;
  }
}

TEST(Morphology, ChecksLeaveEverythingUntouched) {
  TraceCapture trace;
  YImageBW8 src(8, 6), dst(8, 6), small(8, 5), none, noPixels;
  // Same 8x6 size as the source but without a buffer, so the call can fail only on the missing
  // pixels (1400), not on the size (1403).
  noPixels.SetImagePtr(8, 6, nullptr, 64);
  FillNoise(src, 8);
  Fill(dst, [](int, int) { return 0x5A; });
  Fill(small, [](int, int) { return 0x5A; });
  const auto srcBefore = Pixels(src);
  const auto untouched = [&] {
    EXPECT_EQ(Pixels(src), srcBefore);
    EXPECT_EQ(Pixels(dst), std::vector<YBW8>(48, 0x5A));
    EXPECT_EQ(Pixels(small), std::vector<YBW8>(40, 0x5A));
  };
  // The rows also fix the order of the checks: a top-hat with a void source and a null destination
  // must report 1400, so the void check comes ahead of the in-place refusal 1413.
  testsupport::ExpectFailures(
      trace,
      {
          {"top-hat in place", [&] { ImgWhiteTopHatBox(&src, nullptr, 2, 2); }, 1413, "ImgWhiteTopHatBox"},
          {"top-hat same", [&] { ImgBlackTopHatDisk(&src, &src, 2); }, 1413, "ImgBlackTopHatDisk"},
          {"void source", [&] { ImgDilateBox(&none, &dst, 1, 1); }, 1400, "ImgDilateBox"},
          {"void destination", [&] { ImgErodeDisk(&src, &none, 2); }, 1400, "ImgErodeDisk"},
          {"size", [&] { ImgOpenDisk(&src, &small, 2); }, 1403, "ImgOpenDisk "},
          {"size box", [&] { ImgCloseBox(&src, &small, 2, 1); }, 1403, "ImgCloseBox"},
          {"top-hat void source", [&] { ImgWhiteTopHatDisk(&none, nullptr, 1); }, 1400, "ImgWhiteTopHatDisk"},
          {"top-hat size", [&] { ImgBlackTopHatBox(&src, &small, 1, 1); }, 1403, "ImgBlackTopHatBox"},
          {"gradient without pixels", [&] { ImgMorphoGradientBox(&src, &noPixels, 1, 1); }, 1400,
           "ImgMorphoGradientBox"},
          {"gradient size", [&] { ImgMorphoGradientDisk(&src, &small, 1); }, 1403, "ImgMorphoGradientDisk"},
      },
      true, untouched);
  // Refers to the last row of the table, so a row added at the end changes the expected text.
  EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("ImgMorphoGradientDisk", 1403));
}

TEST(Morphology, BoxHalfSizesBeyondTheImageAreTheWholeImage) {
  YImageBW8 src(7, 5), dst(7, 5);
  FillNoise(src, 12);
  YBW8 hi = 0;
  for (YBW8 v : Pixels(src)) hi = std::max(hi, v);
  // Half sizes near the top of 32 bits wrap when something is added: 0xFFFFFFF0 + 16 is 0, and as
  // a signed number it is -16. The result must still be the maximum of all 35 pixels everywhere.
  ImgDilateBox(&src, &dst, 0xFFFFFFF0u, 0x7FFFFFFFu);
  EXPECT_EQ(Pixels(dst), std::vector<YBW8>(35, hi));
  ImgDilateDisk(&src, &dst, 0xFFFFFFF0u);
  EXPECT_EQ(Pixels(dst), std::vector<YBW8>(35, hi));
}

}  // namespace

namespace {

// Tall boxes run the column pass in several strips of columns; in place the
// row pass then runs over the whole image first. A separable reference keeps
// the brute force affordable.
TEST(Morphology, TallBoxesInStripsEqualTheSeparableExtremes) {
  const int w = 70, h = 900;
  const unsigned hx = 3, hy = 850;
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (bool max : {true, false}) {
      YImageBW8 src(w, h), dst(w, h);
      FillNoise(src, max ? 31 : 32);
      const Grid g = GridOf(src);
      Grid rows(w, h), expected(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int v = g.At(x, y);
          // The bounds are hx written out as 3 and must follow it. This first pass takes extremes
          // along rows; the column pass below works on its result.
          for (int dx = -3; dx <= 3; ++dx)
            if (g.Inside(x + dx, y)) v = max ? std::max(v, g.At(x + dx, y)) : std::min(v, g.At(x + dx, y));
          rows.At(x, y) = v;
        }
      for (int x = 0; x < w; ++x) {
        // Running extremes of rows.At(x, 0..y) and of rows.At(x, y..h-1).
        std::vector<int> down(h), up(h);
        for (int y = 0; y < h; ++y)
          down[y] =
              y ? (max ? std::max(down[y - 1], rows.At(x, y)) : std::min(down[y - 1], rows.At(x, y))) : rows.At(x, y);
        for (int y = h - 1; y >= 0; --y)
          up[y] = y + 1 < h ? (max ? std::max(up[y + 1], rows.At(x, y)) : std::min(up[y + 1], rows.At(x, y)))
                            : rows.At(x, y);
        // The window [y - 850, y + 850] covers 0..y+850 or y-850..h-1 or all.
        for (int y = 0; y < h; ++y) {
          // For y = 20 the window is rows 0 to 870 and down[870] holds its extreme; for y = 860 it
          // is 10 to 899 and up[10] does. With hy = 850 on 900 rows one end is always clipped. A
          // much smaller hy would leave windows touching neither edge, for which v would be one
          // row's value only.
          const int lo = std::max(0, y - static_cast<int>(hy)), hi = std::min(h - 1, y + static_cast<int>(hy));
          int v = rows.At(x, lo);
          if (lo == 0) v = down[hi];
          else if (hi == h - 1) v = up[lo];
          expected.At(x, y) = v;
        }
      }
      if (max) ImgDilateBox(&src, &dst, hx, hy);
      else ImgErodeBox(&src, &dst, hx, hy);
      EXPECT_EQ(Pixels(dst), BytesOf(expected));
      // Runs after the separate destination, since it overwrites src; expected was built from the
      // grid taken before either call.
      if (max) ImgDilateBox(&src, nullptr, hx, hy);
      else ImgErodeBox(&src, nullptr, hx, hy);
      EXPECT_EQ(Pixels(src), BytesOf(expected));
    }
  });
}

}  // namespace

namespace {

// The sized smoothing and the morphology at every vector level equal the
// plain level on every size of the sweep, at odd offsets, the parents'
// sentinel bytes around the regions untouched.
TEST(Morphology, VectorLevelsEqualThePlainLevelOnEverySize) {
  using Call = std::function<void(YROIBW8*, YROIBW8*)>;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"Uniform 2,2", [](YROIBW8* s, YROIBW8* d) { ImgConvolUniform(s, d, 2, 2); }},
      {"Uniform 3,1", [](YROIBW8* s, YROIBW8* d) { ImgConvolUniform(s, d, 3, 1); }},
      {"Gaussian 2,1", [](YROIBW8* s, YROIBW8* d) { ImgConvolGaussian(s, d, 2, 1); }},
      {"DilateBox 2,3", [](YROIBW8* s, YROIBW8* d) { ImgDilateBox(s, d, 2, 3); }},
      {"ErodeDisk 3", [](YROIBW8* s, YROIBW8* d) { ImgErodeDisk(s, d, 3); }},
      {"WhiteTopHatBox 2,2", [](YROIBW8* s, YROIBW8* d) { ImgWhiteTopHatBox(s, d, 2, 2); }},
      {"MorphoGradientDisk 2", [](YROIBW8* s, YROIBW8* d) { ImgMorphoGradientDisk(s, d, 2); }},
  };
  unsigned seed = 400;
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    for (const SweepCase& c : SweepCases()) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.ox << "," << c.oy);
      // Each parent takes the next seed, and seed then stays at the value plain used. The vector
      // runs below reuse it, so their parents begin with the same bytes and sentinels as plain.
      Framed<YBW8> src(c.w, c.h, c.ox, c.oy, ++seed), plain(c.w, c.h, c.oy + 1, c.ox, ++seed);
      {
        // The scope object holds the plain level to the end of these braces, so the reference run
        // does not share a level with the runs below.
        testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
        call(&src.roi, &plain.roi);
      }
      for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
        if (level == testsupport::SimdLevel::kPlain) continue;
        SCOPED_TRACE(testsupport::SimdLevelName(level));
        testsupport::SimdLevelScope scope(level);
        // Size, offsets and seed must all equal those of plain, or the comparison of whole parents
        // would fail on the sentinels.
        Framed<YBW8> vec(c.w, c.h, c.oy + 1, c.ox, seed);
        call(&src.roi, &vec.roi);
        ASSERT_EQ(vec.Bytes(), plain.Bytes());
      }
    }
  }
}

}  // namespace

namespace {

TEST(Morphology, EmptyRegionsAreLeftAlone) {
  YImageBW8 a(6, 4), b(6, 4);
  Fill(a, [](int x, int y) { return 10 * x + y; });
  Fill(b, [](int x, int y) { return 100 + x + y; });
  const auto beforeA = Pixels(a), beforeB = Pixels(b);
  // One region has no columns and the other no rows. The two images hold different patterns, so a
  // pixel copied across would show in the final comparison.
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}}) {
    YROIBW8 src(&a, 2, 1, w, h), dst(&b, 1, 1, w, h);
    for (const BoxCase& c : kBoxOps) {
      c.op(&src, &dst, 2, 1);
      EXPECT_EQ(YGetError(), 0) << c.name;
    }
    for (const DiskCase& c : kDiskOps) {
      c.op(&src, &dst, 3);
      EXPECT_EQ(YGetError(), 0) << c.name;
    }
    ImgConvolUniform(&src, &dst, 3, 3);
    ImgConvolGaussian(&src, &dst, 3, 3);
    ImgConvolGaussian(&src, nullptr, 2, 1);
    EXPECT_EQ(YGetError(), 0);
  }
  EXPECT_EQ(Pixels(a), beforeA);
  EXPECT_EQ(Pixels(b), beforeB);
}

}  // namespace

namespace {

// The separable box workers behind the plain 3x3 maximum and minimum: row
// passes, then column passes, the first from the source.
TEST(Morphology, BoxWorkersRepeatThreePixelPasses) {
  // Repeating a three-pixel extreme k times reaches k pixels each way, so hx = 4 must equal a box
  // 9 wide. A half height of -1 means the same as hx, and 0,0 must hand the source on unchanged.
  struct Case {
    int hx, hy;
  } cases[] = {{2, 0}, {1, 3}, {0, 2}, {0, 0}, {2, -1}, {4, 1}};
  for (bool max : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (max ? "dilate " : "erode ") << c.hx << "," << c.hy);
      Framed<YBW8> src(13, 11, 2, 1, 60), dst(13, 11, 1, 2, 61);
      const int hy = c.hy == -1 ? c.hx : c.hy;
      // Taken before either call, because the in-place run at the end of the loop body replaces
      // the source pixels.
      const Grid expected = Extreme(GridOf(src.roi), BoxElement(c.hx, hy), max);
      if (max) lumarix::imaging::LmxDilateBox(&src.roi, &dst.roi, c.hx, c.hy);
      else lumarix::imaging::LmxErodeBox(&src.roi, &dst.roi, c.hx, c.hy);
      EXPECT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(dst.roi), BytesOf(expected));
      // No destination: in place.
      if (max) lumarix::imaging::LmxDilateBox(&src.roi, nullptr, c.hx, c.hy);
      else lumarix::imaging::LmxErodeBox(&src.roi, nullptr, c.hx, c.hy);
      EXPECT_EQ(Pixels(src.roi), BytesOf(expected));
    }
  TraceCapture trace;
  YImageBW8 src(5, 4), small(5, 3);
  lumarix::imaging::LmxErodeBox(&src, &small, 1, 1);
  EXPECT_EQ(YGetError(), 1403);
  ASSERT_FALSE(trace.boxes.empty());
  // The worker reports under its own name, not under that of a public box function.
  EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("LmxErodeBox", 1403));
}

}  // namespace
