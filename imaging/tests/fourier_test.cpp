// Fourier transforms against a double-precision direct transform, and the
// grey and energy views of complex images.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::ExpectFailures;
using testsupport::Fill;
using testsupport::FillNoise;

// The centred transform by its definition, in double precision.
std::vector<std::complex<double>> Oracle(YROIBW8& src, double gain) {
  // Works in two passes, rows first and then columns, since the 2-D kernel is a product of one
  // factor in x and one in y. The result is in row order, with element v * w + u holding
  // horizontal frequency u and vertical frequency v. Sizes need not be powers of two.
  const int w = src.GetWidth(), h = src.GetHeight();
  std::vector<std::complex<double>> rows(static_cast<size_t>(w) * h), out(rows.size());
  // The gain is divided by the square root of the pixel count: 4 x 4 pixels with gain 4 give s =
  // 1.
  const double s = gain / std::sqrt(double(w) * h), pi = std::acos(-1.0);
  for (int y = 0; y < h; ++y)
    for (int u = 0; u < w; ++u) {
      std::complex<double> sum = 0;
      for (int x = 0; x < w; ++x) {
        // Flipping the sign of every other pixel, as on a chessboard, moves zero frequency from
        // element (0, 0) to (w / 2, h / 2) for even sizes; without it the sum of the image would
        // land in the corner.
        const double f = src.GetPixel(x, y) * s * (((x + y) & 1) ? -1 : 1);
        sum += f * std::polar(1.0, -2 * pi * u * x / w);
      }
      rows[size_t(y) * w + u] = sum;
    }
  for (int u = 0; u < w; ++u)
    for (int v = 0; v < h; ++v) {
      std::complex<double> sum = 0;
      for (int y = 0; y < h; ++y) sum += rows[size_t(y) * w + u] * std::polar(1.0, -2 * pi * v * y / h);
      out[size_t(v) * w + u] = sum;
    }
  return out;
}

// The tolerance is relative to the largest modulus in the whole result, because rounding error
// follows the large elements and would swamp a tolerance relative to one close to zero. The
// expected vector must be in row order with the width of the image. A failed ASSERT leaves only
// this helper; the calling test goes on.
void ExpectNearOracle(YImageComplex64& got, const std::vector<std::complex<double>>& expected) {
  double peak = 0;
  for (const auto& c : expected) peak = std::max(peak, std::abs(c));
  const int w = got.GetWidth();
  for (int y = 0; y < got.GetHeight(); ++y)
    for (int x = 0; x < w; ++x) {
      const YComplex64 c = got.GetPixel(x, y);
      const auto e = expected[size_t(y) * w + x];
      ASSERT_NEAR(c.re, e.real(), 2e-5 * peak) << x << "," << y;
      ASSERT_NEAR(c.im, e.imag(), 2e-5 * peak) << x << "," << y;
    }
}

// Copies row by row through the row pointers, so bytes between the end of one row and the start of
// the next do not take part. Comparing the results is stricter than comparing numbers: 0 and -0
// differ.
std::vector<unsigned char> Bytes(YImageComplex64& img) {
  std::vector<unsigned char> out;
  for (int y = 0; y < img.GetHeight(); ++y) {
    auto* p = reinterpret_cast<unsigned char*>(img.GetImagePtr(0, y));
    out.insert(out.end(), p, p + img.GetWidth() * sizeof(YComplex64));
  }
  return out;
}

TEST(Fourier, UniformSourcePutsItsSumAtTheCentre) {
  YImageBW8 src(4, 4);
  Fill(src, [](int, int) { return 1; });
  YImageComplex64 slow(4, 4), fast(4, 4);
  // With gain 4 the scale is 4 / sqrt(16) = 1, so sixteen pixels of 1 add up to 16 at (2, 2) and
  // cancel everywhere else.
  ImgSlowDFT(&src, &slow, 4);
  ImgFastDFT(&src, &fast, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const float expected = x == 2 && y == 2 ? 16.0f : 0.0f;
      EXPECT_NEAR(slow.GetPixel(x, y).re, expected, 1e-5);
      EXPECT_NEAR(fast.GetPixel(x, y).re, expected, 1e-5);
      EXPECT_NEAR(slow.GetPixel(x, y).im, 0, 1e-5);
      EXPECT_NEAR(fast.GetPixel(x, y).im, 0, 1e-5);
    }
}

TEST(Fourier, BothFormsAgreeWithTheDirectTransform) {
  YImageBW8 img(40, 20);
  FillNoise(img, 21);
  struct Size {
    int w, h;
  } sizes[] = {{16, 8}, {1, 4}, {8, 1}, {32, 16}, {12, 6}, {5, 3}};
  for (const auto& sz : sizes) {
    SCOPED_TRACE(testing::Message() << sz.w << " x " << sz.h);
    // The largest case, 32 x 16 at (3, 2), ends at column 35 and row 18, still inside the 40 x 20
    // image.
    YROIBW8 src(&img, 3, 2, sz.w, sz.h);
    const auto expected = Oracle(src, 2.5);
    YImageComplex64 slow(sz.w, sz.h);
    ImgSlowDFT(&src, &slow, 2.5f);
    // The fast call for 12 x 6 ends with 2600, so in the following 5 x 3 pass this also requires a
    // successful slow call to reset the code.
    ASSERT_EQ(YGetError(), 0);
    ExpectNearOracle(slow, expected);
    YImageComplex64 fast(sz.w, sz.h);
    ImgFastDFT(&src, &fast, 2.5f);
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8.
    // Length 1 passes too, so 1 x 4 and 8 x 1 must work in the fast form.
    const bool powers = (sz.w & (sz.w - 1)) == 0 && (sz.h & (sz.h - 1)) == 0;
    EXPECT_EQ(YGetError(), powers ? 0 : 2600);
    if (powers) ExpectNearOracle(fast, expected);
  }
}

TEST(Fourier, FastTransformIsTheSameAtEveryLevel) {
  YImageBW8 img(64, 32);
  FillNoise(img, 5);
  struct Size {
    int w, h;
  } sizes[] = {{64, 32}, {32, 2}, {2, 16}, {8, 4}, {16, 7 + 1}, {1, 1}, {4, 32}};
  for (const auto& sz : sizes) {
    YROIBW8 src(&img, 0, 0, sz.w, sz.h);
    YImageComplex64 plain(sz.w, sz.h), vec(sz.w, sz.h);
    // The reference result is computed at the plain level before the inner loop forces the others.
    testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
    ImgFastDFT(&src, &plain, 1.5f);
    for (testsupport::SimdLevel l : testsupport::SimdLevels()) {
      testsupport::ForceSimdLevel(l);
      ImgFastDFT(&src, &vec, 1.5f);
      // Levels must agree bit for bit, not merely within a tolerance, so a vector body has to
      // round in the same way as the plain one.
      ASSERT_EQ(Bytes(vec), Bytes(plain)) << testsupport::SimdLevelName(l) << " " << sz.w << " x " << sz.h;
    }
  }
}

TEST(Fourier, FastTransformIsTheSameAtEveryLevelInsideLargerImages) {
  // Regions at every offset of a step of four elements, source and
  // destination each inside a larger image.
  YImageBW8 img(40, 40);
  FillNoise(img, 7);
  YImageComplex64 plainImg(44, 36), vecImg(44, 36);
  testsupport::SimdLevelScope scope;
  for (int off = 0; off < 4; ++off)
    for (int w : {2, 8, 32}) {
      YROIBW8 src(&img, off + 1, off, w, 32);
      // The two destinations start at columns off and 3 - off, which are never equal, so the
      // result may not depend on how a row is aligned.
      YROIComplex64 plain(&plainImg, off, 2, w, 32), vec(&vecImg, 3 - off, 1, w, 32);
      testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
      ImgFastDFT(&src, &plain, 0.75f);
      for (testsupport::SimdLevel l : testsupport::SimdLevels()) {
        testsupport::ForceSimdLevel(l);
        ImgFastDFT(&src, &vec, 0.75f);
        // Only the w elements of each region row are compared; what surrounds them in the two
        // larger images is not looked at.
        for (int y = 0; y < 32; ++y)
          ASSERT_EQ(std::memcmp(plain.GetImagePtr(0, y), vec.GetImagePtr(0, y), sizeof(YComplex64) * w), 0)
              << testsupport::SimdLevelName(l) << " offset " << off << " width " << w << " row " << y;
      }
    }
}

TEST(Fourier, ChecksInOrder) {
  TraceCapture trace;
  YImageBW8 src(6, 8), none;
  YImageComplex64 dst(6, 8), other(8, 8), cnone;
  // The order shows in the second case: width 6 is not a power of two, yet the mismatch with the 8
  // x 8 destination is reported first, as 1403. Code 2600 appears only once the sizes agree.
  ExpectFailures(trace, {
                            {"power of two", [&] { ImgFastDFT(&src, &dst, 1); }, 2600, "ImgFastDFT"},
                            {"sizes", [&] { ImgFastDFT(&src, &other, 1); }, 1403, "ImgFastDFT"},
                            {"no source", [&] { ImgSlowDFT(&none, &dst, 1); }, 1400, "ImgSlowDFT"},
                            {"no destination", [&] { ImgSlowDFT(&src, &cnone, 1); }, 1400, "ImgSlowDFT"},
                        });
  YImageBW8 eight(8, 8);
  ImgFastDFT(&eight, &other, 1);
  EXPECT_EQ(YGetError(), 0);
}

TEST(ComplexViews, ModulusAndArgumentGreyLevels) {
  YImageComplex64 c(4, 1);
  // Moduli 5, 300, 1 and 1; the last two also have the arguments 270 and 180 degrees used further
  // down.
  const YComplex64 px[] = {{3, 4}, {300, 0}, {0, -1}, {-1, 0}};
  for (int x = 0; x < 4; ++x) c.SetPixel(px[x], x, 0);
  YImageBW8 g(4, 1);
  ImgComplexModulus(&c, &g, 1, 0, 0);
  EXPECT_EQ(g.GetPixel(0, 0), 5);
  EXPECT_EQ(g.GetPixel(1, 0), 255);
  ImgComplexModulus(&c, &g, 1, 1, 10);
  // The logarithm is taken of 1 + modulus, here 1 + 5, and 17.9 is cut to 17.
  EXPECT_EQ(g.GetPixel(0, 0), 17);  // trunc(10 ln 6)
  ImgComplexModulus(&c, &g, -1, 0, 0);
  EXPECT_EQ(g.GetPixel(0, 0), 255);  // negative: limited like a large value
  ImgComplexArgument(&c, &g);
  // A full turn spans 256 levels starting at the positive real axis: 270 degrees gives 192, 180
  // gives 128 and 90 gives 64.
  EXPECT_EQ(g.GetPixel(2, 0), 192);
  EXPECT_EQ(g.GetPixel(3, 0), 128);
  const YComplex64 more[] = {{0, 1}, {1, 0}};
  c.SetPixel(more[0], 0, 0);
  c.SetPixel(more[1], 1, 0);
  ImgComplexArgument(&c, &g);
  EXPECT_EQ(g.GetPixel(0, 0), 64);
  EXPECT_EQ(g.GetPixel(1, 0), 0);
}

TEST(ComplexViews, RescaledModulusWeighsByDistance) {
  YImageComplex64 c(4, 4);
  Fill(c, [](int, int) { return YComplex64{10, 0}; });
  YImageBW8 g(4, 4);
  // Modulus 10 times gain 2 is 20, weighted by squared distance from (2, 2) over the squared
  // distance 8 of the corner; at (3, 2) that leaves 2.5, cut to 2.
  ImgComplexRescaledModulus(&c, &g, 2, 0, 0);
  EXPECT_EQ(g.GetPixel(2, 2), 0);   // centre
  EXPECT_EQ(g.GetPixel(0, 0), 20);  // corner: the full gain
  EXPECT_EQ(g.GetPixel(3, 2), 2);   // (1 / 8) x 20
}

TEST(ComplexViews, DiscEnergy) {
  YImageComplex64 c(4, 4);
  Fill(c, [](int x, int y) { return YComplex64{float(x + 1), float(y)}; });
  YVector e;
  e.SetType(7, 0, 0);
  ImgComplexDiscEnergy(&c, &e);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(e.GetNbGroup(), 3);  // R = 2.83: three bins
  std::vector<double> bins(3, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The bin is the whole part of the distance from the centre (2, 2): the eight pixels around
      // it fall in bin 1, and the corner at 2.83 in bin 2.
      const int r = int(std::sqrt(double((x - 2) * (x - 2) + (y - 2) * (y - 2))));
      bins[r] += (x + 1) * (x + 1) + y * y;
    }
  float out[3];
  std::memcpy(out, e.GetDataPtr(), sizeof out);
  // The result is cumulative and leaves out the centre pixel: its energy of 13 is in bins[0] but
  // in none of the outputs, which are 0, 116 and 116 + 47 = 163.
  EXPECT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], bins[1]);
  EXPECT_FLOAT_EQ(out[2], bins[1] + bins[2]);

  // A larger vector keeps its size and the elements beyond the bins.
  YVector larger;
  larger.SetType(7, 6, 1);
  // Marks an element past the three bins, so that a write beyond them would show.
  static_cast<float*>(larger.GetDataPtr())[5] = 42.0f;
  ImgComplexDiscEnergy(&c, &larger);
  EXPECT_EQ(larger.GetNbGroup(), 6);
  EXPECT_EQ(static_cast<float*>(larger.GetDataPtr())[5], 42.0f);
  EXPECT_FLOAT_EQ(static_cast<float*>(larger.GetDataPtr())[2], bins[1] + bins[2]);

  TraceCapture trace;
  YVector wrongType, lied;
  wrongType.SetType(2, 0, 0);
  lied.SetType(7, 0, 0);
  lied.SetNbGroup(50);  // claims 50 bins over storage for one
  ExpectFailures(trace, {{"type", [&] { ImgComplexDiscEnergy(&c, &wrongType); }, 1607, "ImgComplexDiscEnergy"},
                         {"storage", [&] { ImgComplexDiscEnergy(&c, &lied); }, 1601, "ImgComplexDiscEnergy"}});
  YVector floats;
  floats.SetType(7, 0, 0);
  // The type is the accepted one, but the changed data size is refused with a code of its own,
  // apart from those for type and storage.
  floats.SetDataSize(16);
  ExpectFailures(trace, {{"size", [&] { ImgComplexDiscEnergy(&c, &floats); }, 1605, "ImgComplexDiscEnergy"}});
}

}  // namespace
