// Affine resampling, scale and rotation, registration, shrinking and halving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "core/Simd.h"
#include "geometry/HalveRows.h"
#include "geometry/WarpRows.h"

namespace {

using testsupport::AllBytes;
using testsupport::ExpectFailures;
using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Pixels;

// The definition, one pixel at a time: the 16.16 inverse walk with bounds
// tested per pixel.
std::vector<YBW8> Reference(YROIBW8& s, const lumarix::imaging::WarpMap& m, int w, int h, int bits) {
  // `s` is read through its own width and height, so a region inside a larger image is bounded by
  // the region and not by the image around it.
  std::vector<YBW8> out;
  for (int Y = 0; Y < h; ++Y)
    for (int X = 0; X < w; ++X) {
      // Each position is computed from the origin in 64 bits, so large steps times a row or column
      // number cannot wrap and no error builds up along a row.
      const std::int64_t x = m.x0 + std::int64_t{Y} * m.dxY + std::int64_t{X} * m.dxX;
      const std::int64_t y = m.y0 + std::int64_t{Y} * m.dyY + std::int64_t{X} * m.dyX;
      // The shift rounds down, which keeps positions just left of or above the source outside it:
      // -0.25 is -16384 in 16.16 and gives -1, where a division would give 0 and let the pixel in.
      const std::int64_t xi = x >> 16, yi = y >> 16;
      if (bits == 0) {
        const bool in = xi >= 0 && xi < s.GetWidth() && yi >= 0 && yi < s.GetHeight();
        out.push_back(in ? s.GetPixel(static_cast<int>(xi), static_cast<int>(yi)) : 0);
        continue;
      }
      // Interpolation reads column xi + 1 and row yi + 1, so the last column and row count as
      // outside even when the fraction is 0. In a source 31 wide, xi may reach 29.
      const bool in = xi >= 0 && xi < s.GetWidth() - 1 && yi >= 0 && yi < s.GetHeight() - 1;
      if (!in) {
        out.push_back(0);
        continue;
      }
      // The weights are the top `bits` bits of the fraction. With 4 bits, x = 2.5 is 163840;
      // shifted by 12 that is 40, and masked with 15 it leaves 8, half of `one` = 16.
      const unsigned one = 1u << bits, fx = (x >> (16 - bits)) & (one - 1), fy = (y >> (16 - bits)) & (one - 1);
      const int i = static_cast<int>(xi), j = static_cast<int>(yi);
      const unsigned top = (one - fx) * s.GetPixel(i, j) + fx * s.GetPixel(i + 1, j);
      const unsigned bottom = (one - fx) * s.GetPixel(i, j + 1) + fx * s.GetPixel(i + 1, j + 1);
      // The four weights sum to 1 << (2 * bits), so this shift brings the sum back to a grey
      // level. It truncates without a rounding term, and at 8 bits the largest sum, 255 * 65536,
      // still fits in 32 bits.
      out.push_back(static_cast<YBW8>(((one - fy) * top + fy * bottom) >> (2 * bits)));
    }
  return out;
}

// Inverts the forward map (source to destination) into the destination-to-source steps that
// Reference walks. For (1, 0, -2.5, 0, 1, -1) the determinant is 1 and the origin becomes (2.5,
// 1), or 163840 and 65536 in 16.16. The determinant must not be 0.
lumarix::imaging::WarpMap Fixed(float a, float b, float c, float d, float e, float f) {
  const float det = a * e - b * d;
  const float ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
  const float x0 = -(c * ia - f * (b / det)), y0 = -(c * id + f * ie);
  // The cast truncates towards zero: -0.3 times 65536 is about -19660.8 and becomes -19660. The
  // comparison with Reference is exact, so a different rounding here could move a sample across a
  // pixel border and change the expected image.
  auto q = [](float v) { return static_cast<std::int32_t>(static_cast<double>(v) * 65536.0); };
  return {q(ia), q(ib), q(id), q(ie), q(x0), q(y0)};
}

// With 0 bits the sample takes column 2 alone, 10. With 4 bits the weights are 8 and 8, the row
// gives 8 * 10 + 8 * 20 = 240, and 240 * 16 >> 8 is 15.
TEST(LinearTransform, InterpolatesBetweenNeighbours) {
  YImageBW8 src(5, 3), dst(1, 1);
  Fill(src, [](int x, int) { return x == 2 ? 10 : (x == 3 ? 20 : 0); });
  // Destination (0, 0) samples the source at (2.5, 1).
  struct Case {
    int bits;
    YBW8 expected;
  } cases[] = {{0, 10}, {4, 15}, {8, 15}};
  for (const auto& c : cases) {
    ImgLinearTransform(&src, 1, 0, -2.5f, 0, 1, -1, &dst, c.bits);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), c.expected) << c.bits;
  }
}

TEST(LinearTransform, IdentityCopiesAndZeroesTheRest) {
  YImageBW8 src(6, 4), dst(9, 7);
  FillNoise(src, 3);
  // Folds the noise into 1..250, so a 0 in the result can only come from the area outside the
  // source.
  Fill(src, [&](int x, int y) { return 1 + (src.GetPixel(x, y) % 250); });
  for (int bits : {0, 4, 8}) {
    // Refilled for each setting: a pixel that the call leaves unwritten outside the source keeps
    // 0x77 and fails against the expected 0.
    Fill(dst, [](int, int) { return 0x77; });
    ImgLinearTransform(&src, 1, 0, 0, 0, 1, 0, &dst, bits);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        // With interpolation the last source column and row have no neighbour to blend with and
        // come out 0, so only 5 x 3 of the 6 x 4 pixels are copied.
        const int limitX = bits ? 5 : 6, limitY = bits ? 3 : 4;
        const YBW8 expected = x < limitX && y < limitY ? src.GetPixel(x, y) : 0;
        ASSERT_EQ(dst.GetPixel(x, y), expected) << bits << " " << x << "," << y;
      }
  }
}

TEST(LinearTransform, MatchesThePixelByPixelDefinition) {
  YImageBW8 src(37, 29);
  FillNoise(src, 5);
  // The region leaves a margin of noise on all four sides of the 37 x 29 image, so a bounds test
  // made against the parent image would bring in values where Reference has 0.
  YROIBW8 roi(&src, 3, 2, 31, 25);
  // The maps cover the identity, scaling, a mirror, a quarter turn, skewed axes and shifts by part
  // of a pixel. The mirror sends x to 30 - x, which lands exactly on the region's first and last
  // columns.
  const float maps[][6] = {{1, 0, 0, 0, 1, 0},          {1.3f, 0.4f, -3, -0.4f, 1.3f, 6},
                           {0.5f, 0, 2, 0, 0.5f, 1},    {-1, 0, 30, 0, 1, 0},
                           {0, 1, 0, -1, 0, 30},        {2.2f, -1.7f, 14, 0.9f, 0.3f, -8},
                           {1, 0, -0.25f, 0, 1, 0.75f}, {-0.7f, -0.2f, 40, 0.1f, -1.1f, 33}};
  for (const auto& m : maps)
    for (int bits : {0, 4, 8}) {
      SCOPED_TRACE(testing::Message() << m[0] << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4] << " " << m[5]
                                      << " bits " << bits);
      YImageBW8 dst(41, 33);
      ImgLinearTransform(&roi, m[0], m[1], m[2], m[3], m[4], m[5], &dst, bits);
      ASSERT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(dst), Reference(roi, Fixed(m[0], m[1], m[2], m[3], m[4], m[5]), 41, 33, bits));
    }
}

// Each byte of the colour result must equal the grey result for a plane holding only that byte,
// under the same geometry and interpolation. This catches mixing between components as well as a
// different rounding in the colour path.
TEST(LinearTransform, ColourEqualsEachComponentInGrey) {
  YImageC24 src(23, 17), dst(19, 21);
  FillNoise(src, 8);
  YImageBW8 plane(23, 17), planeOut(19, 21);
  for (int bits : {0, 8}) {
    ImgScaleRotate(&src, 11, 8, 9, 10, 1.2f, 0.9f, YFromRadians(0.4f), &dst, bits);
    ASSERT_EQ(YGetError(), 0);
    for (int c = 0; c < 3; ++c) {
      Fill(plane, [&](int x, int y) { return src.GetPixel(x, y).b[c]; });
      ImgScaleRotate(&plane, 11, 8, 9, 10, 1.2f, 0.9f, YFromRadians(0.4f), &planeOut, bits);
      for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 19; ++x) ASSERT_EQ(dst.GetPixel(x, y).b[c], planeOut.GetPixel(x, y));
    }
  }
}

// Each call spoils one argument and keeps the others valid. The singular matrix has 1 * 4 - 2 * 2
// = 0 as its determinant, and the selector 2 is not one of the bit counts 0, 4 and 8 used
// elsewhere.
TEST(LinearTransform, FailuresLeaveTheDestination) {
  TraceCapture trace;
  YImageBW8 src(8, 8), dst(8, 8), none;
  FillNoise(dst, 2);
  const auto before = AllBytes(dst);
  ExpectFailures(
      trace,
      {
          {"no source", [&] { ImgLinearTransform(&none, 1, 0, 0, 0, 1, 0, &dst, 0); }, 1400, "ImgLinearTransform"},
          {"no destination", [&] { ImgLinearTransform(&src, 1, 0, 0, 0, 1, 0, &none, 0); }, 1400, "ImgLinearTransform"},
          {"singular", [&] { ImgLinearTransform(&src, 1, 2, 0, 2, 4, 0, &dst, 0); }, 1411, "ImgLinearTransform"},
          {"selector", [&] { ImgLinearTransform(&src, 1, 0, 0, 0, 1, 0, &dst, 2); }, 1007, "ImgLinearTransform"},
      },
      true, [&] { EXPECT_EQ(AllBytes(dst), before); });
  // Cleared so that the count below covers the next call alone. A scale of 0 flattens the map and
  // gives the same 1411 as the singular matrix; two boxes are expected, the second naming
  // ImgScaleRotate.
  trace.boxes.clear();
  EXPECT_EQ(ImgScaleRotate(&src, 0, 0, 0, 0, 0, 1, 0, &dst, 0), 1411);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_NE(trace.boxes[1].find("ImgScaleRotate"), std::string::npos);
  EXPECT_EQ(AllBytes(dst), before);
}

// Rows grow downwards, so up means smaller y: the ray at columns 5..8 of row 4 must land on rows
// 0..3 of column 4. The centre is 0 in the source and stays 0.
TEST(ScaleRotate, QuarterTurnSendsRightToUp) {
  YImageBW8 src(9, 9), dst(9, 9);
  Fill(src, [](int x, int y) { return y == 4 && x > 4 ? 200 : 0; });  // a ray from the centre to the right
  ASSERT_EQ(ImgScaleRotate(&src, 4, 4, 4, 4, 1, 1, YFromRadians(3.14159265f / 2), &dst, 0), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixel(x, y), x == 4 && y < 4 ? 200 : 0) << x << "," << y;
}

TEST(Register, PivotsLandWhereAsked) {
  YImageBW8 src(20, 20), dst(20, 20);
  Fill(src, [](int x, int y) { return (x == 5 && y == 6) ? 255 : 0; });
  // One pivot gives a plain shift, here by (7, -3), which carries the single lit pixel from (5, 6)
  // to (12, 3).
  ImgRegister(&src, &dst, 5, 6, 12, 3, 0);
  EXPECT_EQ(dst.GetPixel(12, 3), 255);
  // Two pivots: (2, 2) -> (10, 10), the direction (1, 0) turned onto (0, 1);
  // with resize, the length 4 becomes 8.
  // A band of rows 1..3 from column 1 on, so no sample sits on its edge.
  Fill(src, [](int x, int y) { return y >= 1 && y <= 3 && x >= 1 ? 100 : 0; });
  // Destination (X, Y) now samples source (2 + (Y - 10) / 2, 2 - (X - 10) / 2). For (10, 17) that
  // is (5.5, 2), inside the band, and for (16, 10) it is (2, -1), above the image.
  ImgRegister(&src, &dst, 2, 2, 6, 2, 10, 10, 10, 18, 0, 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(10, 10), 100);
  EXPECT_EQ(dst.GetPixel(10, 17), 100);  // source (5.5, 2)
  EXPECT_EQ(dst.GetPixel(10, 7), 0);     // source (0.5, 2)
  EXPECT_EQ(dst.GetPixel(4, 10), 0);     // source (2, 5)
  EXPECT_EQ(dst.GetPixel(16, 10), 0);    // source (2, -1)
  // Three pivots: a pure translation by (3, 4).
  Fill(src, [](int x, int y) { return x * 10 + y; });
  // The pivots (0, 0), (5, 0) and (0, 5) go to (3, 4), (8, 4) and (3, 9). Destination (10, 10)
  // therefore reads source (7, 6), whose value 76 cannot be confused with the 0 of an outside
  // pixel.
  ImgRegister(&src, &dst, 0, 0, 5, 0, 0, 5, 3, 4, 8, 4, 3, 9, 0);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(3, 4), 0);
  EXPECT_EQ(dst.GetPixel(10, 10), 7 * 10 + 6);
}

// Points (0, 0), (1, 1) and (2, 2) lie on one line and fix no affine map, and two equal pivots
// give no direction. The destination pivots are well placed, so the source pivots alone cause the
// failure.
TEST(Register, DegeneratePivotsFail) {
  TraceCapture trace;
  YImageBW8 src(8, 8), dst(8, 8);
  FillNoise(dst, 1);
  const auto before = AllBytes(dst);
  YImageC24 csrc(8, 8), cdst(8, 8);
  ExpectFailures(trace, {{"collinear", [&] { ImgRegister(&src, &dst, 0, 0, 1, 1, 2, 2, 0, 0, 1, 0, 0, 1, 0); }, 1050,
                          "ImgRegister (BW8, 3 pivots)"},
                         {"collinear colour", [&] { ImgRegister(&csrc, &cdst, 0, 0, 1, 1, 2, 2, 0, 0, 1, 0, 0, 1, 0); },
                          1050, "ImgRegister (C24, 3 pivots)"},
                         {"coincident", [&] { ImgRegister(&src, &dst, 3, 3, 3, 3, 0, 0, 1, 0, 0, 1); }, 1050,
                          "ImgRegister (BW8, 2 pivots)"}});
  EXPECT_EQ(AllBytes(dst), before);
}

// Five columns into two give blocks 0..1 and 2..4, since 5 * 1 / 2 is 2, with means 5 and 30.
TEST(Shrink, BlockMeans) {
  YImageBW8 src(5, 1), dst(2, 1);
  const YBW8 row[] = {0, 10, 20, 30, 40};
  for (int x = 0; x < 5; ++x) src.SetPixel(row[x], x, 0);
  EXPECT_EQ(ImgShrink(&src, &dst), 0);
  EXPECT_EQ(dst.GetPixel(0, 0), 5);
  EXPECT_EQ(dst.GetPixel(1, 0), 30);
  YImageBW8 big(7, 5), small(3, 2);
  FillNoise(big, 6);
  ImgShrink(&big, &small);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      // Each block ends where the next begins, so no source pixel is missed or counted twice.
      // Seven columns into three split at 0, 2, 4 and 7, five rows into two at 0, 2 and 5, and the
      // mean is truncated.
      unsigned sum = 0, n = 0;
      for (int y = 5 * i / 2; y < 5 * (i + 1) / 2; ++y)
        for (int x = 7 * j / 3; x < 7 * (j + 1) / 3; ++x) sum += big.GetPixel(x, y), ++n;
      EXPECT_EQ(small.GetPixel(j, i), sum / n);
    }
  TraceCapture trace;
  YImageBW8 larger(6, 1);
  ExpectFailures(trace, {{"larger", [&] { ImgShrink(&src, &larger); }, 1405, "ImgShrink"}});
}

TEST(Halve, SizesAndOddEdges) {
  YImageBW8 src(5, 5), dst;
  Fill(src, [](int x, int y) { return x * 10 + y * 50; });
  // The last argument chooses what happens to an odd edge: 0 keeps it and 5 x 5 becomes 3 x 3,
  // while 1 drops it and gives 2 x 2. The call sizes the destination itself.
  ImgHalve(&src, &dst, 0);
  ASSERT_EQ(dst.GetWidth(), 3);
  ASSERT_EQ(dst.GetHeight(), 3);
  EXPECT_EQ(dst.GetPixel(0, 0), (0 + 10 + 50 + 60) >> 2);
  EXPECT_EQ(dst.GetPixel(2, 0), (40 + 90) >> 1);    // last column: the pair of rows
  EXPECT_EQ(dst.GetPixel(0, 2), (200 + 210) >> 1);  // last row: the pair of columns
  EXPECT_EQ(dst.GetPixel(2, 2), 240);               // corner: the last pixel
  ImgHalve(&src, &dst, 1);
  EXPECT_EQ(dst.GetWidth(), 2);
  EXPECT_EQ(dst.GetHeight(), 2);
  // In place: the source is read before the image is resized.
  ImgHalve(&src, &src, 0);
  ASSERT_EQ(src.GetWidth(), 3);
  EXPECT_EQ(src.GetPixel(2, 2), 240);
  TraceCapture trace;
  YImageBW8 none;
  ExpectFailures(trace, {{"void", [&] { ImgHalve(&none, &dst, 0); }, 1400, "ImgHalve (BW8)"}}, false);
}

// The two-argument form: a destination of exactly ((w + 1) / 2) x
// ((h + 1) / 2), never resized; the same values as the three-argument form
// with the odd edges kept.
TEST(Halve, TwoArgumentFormNeedsTheHalfSize) {
  YImageBW8 src(5, 3), dst(3, 2), want;
  FillNoise(src, 21);
  ImgHalve(&src, &want, 0);
  ImgHalve(&src, &dst);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Pixels(dst), Pixels(want));
  // The smallest image is a corner in itself: (1 + 1) / 2 is 1, and its one pixel is carried over.
  YImageBW8 one(1, 1), tiny(1, 1);
  one.SetPixel(77, 0, 0);
  ImgHalve(&one, &tiny);
  EXPECT_EQ(tiny.GetPixel(0, 0), 77);
  TraceCapture trace;
  // Each wrong size is right in one dimension, as 5 x 3 needs 3 x 2: `square` has the right height
  // and `wide` the right width, so both tests are exercised.
  YImageBW8 square(2, 2), wide(3, 1), none;
  Fill(square, [](int, int) { return 9; });
  ExpectFailures(trace, {{"2 x 2 for 5 x 3", [&] { ImgHalve(&src, &square); }, 1403, "ImgHalve (BW8)"},
                         {"3 x 1 for 5 x 3", [&] { ImgHalve(&src, &wide); }, 1403, "ImgHalve (BW8)"},
                         {"void source", [&] { ImgHalve(&none, &dst); }, 1400, "ImgHalve (BW8)"},
                         {"void destination", [&] { ImgHalve(&src, &none); }, 1400, "ImgHalve (BW8)"}});
  EXPECT_EQ(square.GetWidth(), 2);
  EXPECT_EQ(Pixels(square), std::vector<YBW8>(4, 9));
}

TEST(Halve, SimdEqualsPlainForEveryWidthAndMisalignment) {
  YImageBW8 img(120, 5);
  FillNoise(img, 12);
  testsupport::SimdLevelScope scope;
  // 33 offsets reach each position within a 32-byte step, and the widths run through short rows
  // and several full steps. The furthest column, 32 + 80, stays within the 120 of the image, and
  // the height of 5 includes the odd last row.
  for (int off = 0; off < 33; ++off)
    for (int w = 1; w <= 80; ++w) {
      YROIBW8 roi(&img, off, 0, w, 5);
      YImageBW8 plain, vec;
      // The inner loop leaves its last level in force, so the plain level has to be set again
      // before each reference result.
      testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
      ImgHalve(&roi, &plain, 0);
      for (testsupport::SimdLevel l : testsupport::SimdLevels()) {
        testsupport::ForceSimdLevel(l);
        ImgHalve(&roi, &vec, 0);
        ASSERT_EQ(Pixels(vec), Pixels(plain)) << testsupport::SimdLevelName(l) << " " << off << " " << w;
      }
    }
}

TEST(Halve, StreamingRowsEqualThePlainRows) {
  // The row worker as large images use it, storing past the caches, at
  // every misalignment of the destination.
  std::vector<unsigned char> a(300), b(300), plain(200), vec(200);
  // Both factors are odd, so values repeat only after 256 bytes and a read from the wrong column
  // shows. The two rows follow different patterns, which also exposes a row used twice.
  for (size_t i = 0; i < a.size(); ++i)
    a[i] = static_cast<unsigned char>(i * 29 + 3), b[i] = static_cast<unsigned char>(i * 71);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (int off = 0; off < 32; ++off)
      for (int n : {1, 31, 32, 33, 64, 97, 130}) {
        // Both buffers start equal and are compared whole, so a store before or after the row
        // shows up as well as a wrong value in it.
        std::fill(plain.begin(), plain.end(), 0x5A);
        std::fill(vec.begin(), vec.end(), 0x5A);
        lumarix::imaging::PlainHalveRow(a.data() + off, b.data(), plain.data() + off, n);
        lumarix::imaging::HalveRow(a.data() + off, b.data(), vec.data() + off, n, true);
        // Streaming stores are weakly ordered, so the fence comes before the result is used.
        lumarix::core::simd::StreamFence();
        ASSERT_EQ(vec, plain) << off << " " << n;
      }
  });
}

}  // namespace
