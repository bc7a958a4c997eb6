// The convolution kernel object, kernel convolution on every path, and
// hit-or-miss thinning and thickening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "YImage.h"
#include "filter_test_util.h"

namespace {

using filtertest::Grid;
using filtertest::GridOf;
using testsupport::Fill;
using testsupport::FillNoise;

// ---- Kernel object ------------------------------------------------------------

TEST(KernelObject, EmptyKernelRefusesCoefficientAccess) {
  // The value 7 is put in first so that a refused read can be seen to leave its output argument
  // alone: the call returns 1704 and writes nothing.
  YKernel k;
  float v = 7;
  EXPECT_EQ(k.GetKernelData(0, 0, v), 1704);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(k.GetSizeX(), 0);
  EXPECT_EQ(YGetError(), 0);  // a getter clears the code
  EXPECT_EQ(k.GetRectifier(), RECTIFY_KEEP_POSITIVE);
  EXPECT_EQ(k.GetGain(), 1.0f);
}

TEST(KernelObject, PredefinedTable) {
  // Coefficients are listed row by row from the top. Types 1 to 3 come with gain 0 and rectifier
  // 0, while types 4 to 14 have gain 1 and rectifier 2.
  struct Case {
    int type;
    float coefficients[9];
    float gain;
    short rectifier;
  };
  const Case cases[] = {
      {1, {0, 0, 0, -1, 1, -1, 1, 1, 1}, 0, 0},    {2, {0, 0, 0, -1, 0, -1, 1, 1, 1}, 0, 0},
      {3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 0},      {4, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1, 2},
      {5, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1, 2},   {6, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1, 2},
      {7, {-1, -1, -1, 0, 0, 0, 1, 1, 1}, 1, 2},   {8, {0, 1, 0, 1, -4, 1, 0, 1, 0}, 1, 2},
      {9, {1, 1, 1, 1, -8, 1, 1, 1, 1}, 1, 2},     {10, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1, 2},
      {11, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 1, 2},     {12, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 2},
      {13, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 2}, {14, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    YKernel k(static_cast<KERNEL_TYPE>(c.type));
    EXPECT_EQ(YGetError(), 0);
    ASSERT_EQ(k.GetSizeX(), 3);
    ASSERT_EQ(k.GetSizeY(), 3);
    for (int i = 0; i < 9; ++i) {
      float v = 0;
      // The flat index splits into column i % 3 and row i / 3, so i = 5 reads column 2, row 1,
      // which for type 4 is the coefficient 2.
      EXPECT_EQ(k.GetKernelData(i % 3, i / 3, v), 0);
      EXPECT_EQ(v, c.coefficients[i]) << i;
    }
    EXPECT_EQ(k.GetGain(), c.gain);
    EXPECT_EQ(k.GetRectifier(), c.rectifier);
    EXPECT_EQ(k.GetOffset(), 0u);
    EXPECT_EQ(k.GetOutsideValue(), 0u);
  }
}

TEST(KernelObject, UnknownTypeLeavesNeutralSettings) {
  for (int t : {0, 15}) {
    // Starting from a valid Sobel kernel with offset 9 makes the effect of the refused call
    // visible: gain, rectifier and offset drop to zero, but the size and the coefficients stay as
    // they were.
    YKernel k(KERNEL_SOBEL_X);
    k.SetOffset(9);
    EXPECT_EQ(k.SetKernel(static_cast<KERNEL_TYPE>(t)), 1011);
    EXPECT_EQ(YGetError(), 1011);
    EXPECT_EQ(k.GetSizeX(), 3);
    EXPECT_EQ(k.GetGain(), 0.0f);
    EXPECT_EQ(k.GetRectifier(), 0);
    EXPECT_EQ(k.GetOffset(), 0u);
    float v = 0;
    k.GetKernelData(0, 0, v);
    EXPECT_EQ(v, -1.0f);  // coefficients not written
  }
}

TEST(KernelObject, CoefficientAccessChecksColumnThenRow) {
  YKernel k(KERNEL_LOWPASS_1);
  float v = 42;
  EXPECT_EQ(k.GetKernelData(3, 0, v), 1011);
  EXPECT_EQ(k.GetKernelData(-1, 0, v), 1011);
  EXPECT_EQ(k.GetKernelData(0, 3, v), 1012);
  // Both indices are out of range here, and the column's code 1011 is returned because the column
  // is tested before the row.
  EXPECT_EQ(k.GetKernelData(5, 5, v), 1011);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(k.SetKernelData(0, -1, 3.0f), 1012);
  EXPECT_EQ(k.SetKernelData(2, 1, 3.0f), 0);
  EXPECT_EQ(k.GetKernelData(2, 1, v), 0);
  EXPECT_EQ(v, 3.0f);
}

TEST(KernelObject, SizesAndArrays) {
  YKernel k;
  k.SetKernelData(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25);
  ASSERT_EQ(k.GetAllocatedSize(), 25u);
  float* before = k.GetDataPtr();
  // The nine new coefficients go to the front of the existing 25-element array. The pointer
  // therefore stays valid, and element 9, the first one past them, still holds 10.
  EXPECT_EQ(k.SetKernel(KERNEL_SOBEL_Y), 0);  // keeps the larger array
  EXPECT_EQ(k.GetDataPtr(), before);
  EXPECT_EQ(k.GetAllocatedSize(), 25u);
  EXPECT_EQ(before[9], 10.0f);

  YKernel s(KERNEL_LOWPASS_1);
  EXPECT_EQ(s.SetSizeX(2), 0);  // same array read in rows of two
  float v = 0;
  s.GetKernelData(0, 1, v);
  EXPECT_EQ(v, 1.0f);  // the former third coefficient of the top row
  EXPECT_EQ(s.GetAllocatedSize(), 9u);
  // Five columns by three rows need 15 elements, more than the nine held, so a new zeroed array
  // replaces the old one and its coefficients are lost. The earlier change to two columns needed
  // six and kept the array.
  EXPECT_EQ(s.SetSizeX(5), 0);
  EXPECT_EQ(s.GetAllocatedSize(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(s.GetDataPtr()[i], 0.0f);  // new arrays start at 0
  // Asking for fewer elements than are held succeeds without shrinking the array.
  EXPECT_EQ(s.SetAllocatedSize(4), 0);
  EXPECT_EQ(s.GetAllocatedSize(), 15u);
  // A negative size is refused with 1011 and the former size is kept.
  EXPECT_EQ(s.SetSizeY(-1), 1011);
  EXPECT_EQ(s.GetSizeY(), 3);
  // The setter takes a rectifier outside the known range without an error; the convolution calls
  // are what reject such a value, with code 1702.
  s.SetRectifier(7);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(s.GetRectifier(), 7);

  // The arguments are columns, rows, gain, offset, rectifier and outside value. The array gets 2 *
  // 3 = 6 coefficients that start at zero.
  YKernel made(2, 3, 2.0f, 5, 1, 9);
  EXPECT_EQ(made.GetAllocatedSize(), 6u);
  EXPECT_EQ(made.GetOutsideValue(), 9u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(made.GetDataPtr()[i], 0.0f);
}

// ---- Convolution -------------------------------------------------------------

std::unique_ptr<YKernel> Ones(int n, short rectifier, unsigned offset = 0) {
  // With gain 1 the coefficients are divided by their sum, so a 3x3 kernel from here weighs each
  // pixel by 1/9.
  auto k = std::make_unique<YKernel>(static_cast<short>(n), static_cast<short>(n), 1.0f, offset, rectifier, 0);
  for (int i = 0; i < n * n; ++i) k->GetDataPtr()[i] = 1.0f;
  return k;
}

TEST(KernelConvolution, UniformHundredOnEachPath) {
  testsupport::ForEachSimdLevel([](auto) {
    YImageBW8 src(6, 5), dst(6, 5);
    Fill(src, [](int, int) { return 100; });
    // This path uses weights with eight fraction bits: 256 / 9 is cut to 28, and 9 * 28 * 100 =
    // 25200, shifted right by 8, gives 98. Border pixels give the same value because neighbours
    // beyond the edge repeat the nearest pixel.
    auto two = Ones(3, RECTIFY_KEEP_POSITIVE);
    ImgConvolKernel(&src, &dst, two.get());
    EXPECT_EQ(YGetError(), 0);
    for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 98);
    // With fifteen fraction bits the weight 32768 / 9 is cut to 3640, and 9 * 3640 * 100 =
    // 3276000, shifted right by 15, gives 99. The loss is smaller than with eight bits but still
    // shows.
    auto three = Ones(3, RECTIFY_ABSOLUTE);
    ImgConvolKernel(&src, &dst, three.get());
    for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 99);
    ImgConvolSymmetricKernel(&src, &dst, three.get());
    for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 99);
    // Without rectification the positions beyond the image take the kernel's outside value, here
    // 0, instead of the nearest pixel. An edge pixel sees six of nine neighbours, 600 / 9 = 66,
    // and a corner sees four, 400 / 9 = 44.
    auto zero = Ones(3, DO_NOT_RECTIFY);
    ImgConvolKernel(&src, &dst, zero.get());
    EXPECT_EQ(dst.GetPixel(2, 2), 100);
    EXPECT_EQ(dst.GetPixel(2, 0), 66);
    EXPECT_EQ(dst.GetPixel(0, 3), 66);
    EXPECT_EQ(dst.GetPixel(0, 0), 44);
    EXPECT_EQ(dst.GetPixel(5, 4), 44);
  });
}

TEST(KernelConvolution, SobelExamples) {
  YImageBW8 ramp(8, 6), flat(8, 6), dst(8, 6);
  Fill(ramp, [](int x, int) { return 10 * x; });
  Fill(flat, [](int, int) { return 10; });
  struct Case {
    short rectifier;
    unsigned offset;
    int inside;
  };
  // Inside the ramp the right column exceeds the left by 20, and the row weights 1 + 2 + 1 turn
  // that into 80. Rectifiers 2 and 3 keep it, rectifier 1 keeps negative responses and so gives 0,
  // and offset 128 without rectification gives 208.
  for (const Case c : {Case{2, 0, 80}, Case{3, 0, 80}, Case{1, 0, 0}, Case{0, 128, 208}}) {
    YKernel k(KERNEL_SOBEL_X);
    k.SetRectifier(c.rectifier);
    k.SetOffset(c.offset);
    ImgConvolKernel(&ramp, &dst, &k);
    EXPECT_EQ(dst.GetPixel(3, 2), c.inside) << c.rectifier;
  }
  YKernel k(KERNEL_SOBEL_X);
  k.SetRectifier(0);
  k.SetOffset(128);
  ImgConvolKernel(&flat, &dst, &k);
  EXPECT_EQ(dst.GetPixel(3, 3), 128);
  EXPECT_EQ(dst.GetPixel(3, 0), 128);
  // At the left edge the negative column falls on outside zeros, leaving 4 * 10 = 40 above the
  // offset 128; the right edge loses the positive column and gives 88. In a corner one more row is
  // missing, so the difference is 3 * 10 = 30. At the top edge away from the corners both columns
  // lose the same weight and cancel.
  EXPECT_EQ(dst.GetPixel(0, 2), 168);
  EXPECT_EQ(dst.GetPixel(7, 2), 88);
  EXPECT_EQ(dst.GetPixel(0, 0), 158);
  EXPECT_EQ(dst.GetPixel(0, 5), 158);
  EXPECT_EQ(dst.GetPixel(7, 0), 98);
}

// Clamped fixed-point reference of the integer paths.
Grid FixedReference(const Grid& g, const std::vector<std::int32_t>& w, int n, std::int32_t bias, int shift,
                    bool absolute) {
  const int r = n / 2;
  return filtertest::Apply(g, [&](const Grid& s, int x, int y) {
    // The sum is kept unsigned because overflow then wraps in a defined way, where signed overflow
    // would be undefined. Negative weights still work, as the result is turned back to signed
    // before the shift.
    std::uint32_t t = static_cast<std::uint32_t>(bias);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        t += static_cast<std::uint32_t>(w[static_cast<std::size_t>(j * n + i)]) *
             static_cast<std::uint32_t>(s.Clamped(x + i - r, y + j - r));
    // The shift rounds down, not towards zero, so its place before the absolute value matters: a
    // sum of -1 shifts to -1 and then becomes 1, while taking the absolute value first would give
    // 0.
    int v = static_cast<std::int32_t>(t) >> shift;
    if (absolute) v = std::abs(v);
    return std::clamp(v, 0, 255);
  });
}

// Dividing by the sum makes the coefficients add up to the gain. When the sum is negligible beside
// the sum of magnitudes, as for Sobel with 0 against 8, the gain is used alone. Coefficients that
// are all zero also take that branch, since 0 > 0 is false, so nothing is divided by zero.
float Scale(const std::vector<float>& k, float gain) {
  float s = 0, a = 0;
  for (float c : k) {
    s += c;
    a += std::fabs(c);
  }
  return std::fabs(s) > 0.00001f * a ? gain / s : gain;
}

TEST(KernelConvolution, IntegerPathsEqualClampedReference) {
  std::mt19937 rng(17);
  // The list holds images smaller than the kernel, where most neighbours are clamped, and widths
  // at and just past multiples of 16.
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {2, 2}, {3, 3}, {5, 4}, {7, 7}, {16, 3}, {17, 9}, {33, 20}, {64, 48}};
  for (int n : {3, 5, 7})
    for (short rect : {1, 2, 3})
      for (bool symmetric : {false, true}) {
        std::vector<float> coeff(static_cast<std::size_t>(n * n));
        // The remainder becomes an int before 3 is subtracted, since an unsigned subtraction would
        // wrap. The coefficients run from -3 to 5.
        for (float& c : coeff) c = static_cast<float>(static_cast<int>(rng() % 9) - 3);
        if (symmetric) {  // the kernel every symmetric call sees
          const int m = n / 2;
          std::vector<float> full(coeff.size());
          for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
              // Each cell is folded onto the top-left wedge where the column is not less than the
              // row. For n = 5, the cell at row 0, column 3 has dx = 1 and dy = 2 and reads column
              // 1, row 0. Its mirrored and transposed partners have the same pair of distances and
              // read the same coefficient.
              const int dx = std::abs(c - m), dy = std::abs(r - m);
              full[static_cast<std::size_t>(r * n + c)] =
                  coeff[static_cast<std::size_t>((m - std::min(dx, dy)) + n * (m - std::max(dx, dy)))];
            }
          coeff = full;
        }
        // Rectifier 2 runs with offset 0, which matches the reference bias staying 0 in the 3x3
        // branch below.
        const unsigned offset = rect == 2 ? 0 : 7;
        YKernel k(static_cast<short>(n), static_cast<short>(n), 1.5f, offset, rect, 0);
        std::copy(coeff.begin(), coeff.end(), k.GetDataPtr());
        const float s = Scale(coeff, 1.5f);
        std::vector<std::int32_t> w;
        std::int32_t bias = 0;
        int shift = 15;
        // Only the ordinary 3x3 call with rectifier 2 uses eight fraction bits; the symmetric call
        // on the same size uses fifteen. The reference must take the same choice, because
        // truncated weights differ between the two.
        if (!symmetric && n == 3 && rect == 2) {
          for (float c : coeff) w.push_back(static_cast<std::int32_t>(256.0f * s * c));
          shift = 8;
        } else {
          for (float c : coeff) {
            const auto v = static_cast<std::int32_t>(s * c * 32768.0f);
            // Rectifier 1 is modelled by flipping the sign of weights and bias, so negative
            // responses become positive and survive the clamp to 0..255. The sign is flipped after
            // truncation and before the rounding shift, and moving it could change a result by
            // one.
            w.push_back(rect == 1 ? -v : v);
          }
          // The offset is scaled like the weights, so the shift by 15 gives it back whole: 7 *
          // 32768 becomes 7.
          bias = static_cast<std::int32_t>(offset * 32768u) * (rect == 1 ? -1 : 1);
        }
        for (const auto& sz : sizes) {
          testsupport::Framed<YBW8> src(sz[0], sz[1], 1, 1, rng());
          // The expected image is worked out once, ahead of the level loop, so each SIMD level is
          // held to the same pixels.
          const Grid want = FixedReference(GridOf(src.roi), w, n, bias, shift, rect == 3);
          testsupport::ForEachSimdLevel([&](auto) {
            SCOPED_TRACE(testing::Message()
                         << n << "x" << n << " rect " << rect << " sym " << symmetric << " " << sz[0] << "x" << sz[1]);
            YImageBW8 dst(sz[0], sz[1]);
            if (symmetric) ImgConvolSymmetricKernel(&src.roi, &dst, &k);
            else ImgConvolKernel(&src.roi, &dst, &k);
            ASSERT_EQ(YGetError(), 0);
            ASSERT_EQ(GridOf(dst).v, want.v);
            // In place gives the same image.
            testsupport::Framed<YBW8> copy(sz[0], sz[1], 2, 0, 1);
            // The copy is filled anew for each level because the in-place call overwrites it.
            // Pixels are copied one at a time, as the two frames are built with different
            // arguments.
            for (int y = 0; y < sz[1]; ++y)
              for (int x = 0; x < sz[0]; ++x) copy.roi.SetPixel(src.roi.GetPixel(x, y), x, y);
            // In place can be asked for in two ways, and each is used here: a null destination,
            // and the source passed again as destination.
            if (symmetric) ImgConvolSymmetricKernel(&copy.roi, nullptr, &k);
            else ImgConvolKernel(&copy.roi, &copy.roi, &k);
            ASSERT_EQ(GridOf(copy.roi).v, want.v);
          });
        }
      }
}

TEST(KernelConvolution, FloatPathsUseOutsideValueAndAnchor) {
  // A 4x2 kernel picking the pixel at (x - 2, y - 1) with outside value 9.
  YKernel k(4, 2, 1.0f, 0, DO_NOT_RECTIFY, 9);
  // The anchor is half the size, column 2 and row 1, so coefficient (0, 0) reads two to the left
  // and one up.
  k.SetKernelData(0, 0, 1.0f);
  YImageBW8 src(6, 4), dst(6, 4);
  // Each pixel has its own value, so a wrong shift cannot go unnoticed. Target (3, 2) reads (1,
  // 1), which is 11, while (1, 2) and (4, 0) read column -1 and row -1 and get the outside value
  // 9.
  Fill(src, [](int x, int y) { return 10 * y + x; });
  ImgConvolKernel(&src, &dst, &k);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(3, 2), src.GetPixel(1, 1));
  EXPECT_EQ(dst.GetPixel(1, 2), 9);
  EXPECT_EQ(dst.GetPixel(4, 0), 9);
  // 1x1 copies; in place equals out of place on the general path too.
  YKernel one(1, 1, 1.0f, 0, DO_NOT_RECTIFY, 0);
  one.SetKernelData(0, 0, 1.0f);
  testsupport::FillNoise(src, 3);
  ImgConvolKernel(&src, &dst, &one);
  EXPECT_EQ(testsupport::Pixels(dst), testsupport::Pixels(src));
  YImageBW8 same(6, 4);
  testsupport::FillNoise(same, 3);
  // The separate destination has to be filled first, because the next call replaces the source
  // pixels.
  ImgConvolKernel(&same, &dst, &k);
  ImgConvolKernel(&same, nullptr, &k);
  EXPECT_EQ(testsupport::Pixels(same), testsupport::Pixels(dst));
}

TEST(KernelConvolution, Failures) {
  YImageBW8 src(5, 5), dst(5, 5), other(4, 5), none;
  // The value 33 marks the destination, and each failing call is followed by a check that no pixel
  // was written.
  Fill(dst, [](int, int) { return 33; });
  YKernel empty;
  YKernel bad(KERNEL_SOBEL_X);
  bad.SetRectifier(5);
  YKernel zero(KERNEL_SOBEL_X);
  zero.SetRectifier(0);
  // This kernel has a valid rectifier but an even size. Paired with a wrong-sized destination it
  // still gives 1703, showing that the symmetric call tests the kernel's shape before the image
  // sizes.
  YKernel four(4, 4, 1.0f, 0, 2, 0);
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"size", [&] { ImgConvolKernel(&src, &other, &zero); }, 1403},
      {"no pixels", [&] { ImgConvolKernel(&none, &none, &zero); }, 1400},
      {"no array", [&] { ImgConvolKernel(&src, &dst, &empty); }, 1700},
      {"rectifier 5", [&] { ImgConvolKernel(&src, &dst, &bad); }, 1702},
      {"sym rectifier 0", [&] { ImgConvolSymmetricKernel(&src, &dst, &zero); }, 1702},
      {"sym rectifier 5", [&] { ImgConvolSymmetricKernel(&src, &dst, &bad); }, 1702},
      {"sym 4x4", [&] { ImgConvolSymmetricKernel(&src, &dst, &four); }, 1703},
      {"sym size", [&] { ImgConvolSymmetricKernel(&src, &other, &four); }, 1703},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(YGetError(), c.code) << c.what;
    for (auto v : testsupport::Pixels(dst)) ASSERT_EQ(v, 33) << c.what;
  }
  YKernel ok(KERNEL_SOBEL_X);
  // With shape and rectifier acceptable, the symmetric call gets as far as comparing the image
  // sizes and reports 1403.
  ok.SetRectifier(3);
  ImgConvolSymmetricKernel(&src, &other, &ok);
  EXPECT_EQ(YGetError(), 1403);
}

TEST(KernelConvolution, LargeKeepPositiveWeightsDoNotWrap) {
  // A scaled coefficient of 200 gives a weight of 51200 (beyond 16 bits).
  YKernel k(3, 3, 200.0f, 0, RECTIFY_KEEP_POSITIVE, 0);
  // The coefficients sum to 1, so the scale is the full gain of 200. Pixel 1 gives 51200 >> 8 =
  // 200 and pixel 2 gives 400, clamped to 255. Held in a signed 16-bit value, the weight would be
  // -14336 and both would clamp to 0.
  k.SetKernelData(1, 1, 1.0f);
  YImageBW8 src(4, 4), dst(4, 4);
  Fill(src, [](int x, int) { return x; });
  ImgConvolKernel(&src, &dst, &k);
  EXPECT_EQ(dst.GetPixel(0, 0), 0);
  EXPECT_EQ(dst.GetPixel(1, 0), 200);
  EXPECT_EQ(dst.GetPixel(2, 0), 255);
}

// ---- Thinning and thickening ----------------------------------------------------

std::unique_ptr<YKernel> Template(std::initializer_list<float> c, unsigned outside = 0) {
  // In these templates 1 asks for a set pixel, 0 for a clear one, and -1 accepts either.
  auto k = std::make_unique<YKernel>(3, 3, 1.0f, 0, 0, outside);
  std::copy(c.begin(), c.end(), k->GetDataPtr());
  return k;
}

TEST(Thinning, NothingMatchesGivesTwoLevelCopyAfterTwoPasses) {
  YImageBW8 src(6, 5), dst(6, 5);
  // Any three neighbours in a row include one whose x + y is divisible by 3 and is therefore zero.
  // No 3x3 block is fully set, which is what the template below would need.
  Fill(src, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 10 * x + y + 1; });
  // Centre set and all eight neighbours set: the pattern never occurs.
  auto k = Template({1, 1, 1, 1, 1, 1, 1, 1, 1});
  // The count is read and written: it goes in as 0 and comes back as the number of passes made.
  int it = 0;
  EXPECT_EQ(ImgThin(&src, &dst, k.get(), KERNEL_NO_ROTATION, it), 0);
  EXPECT_EQ(it, 2);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x, y) ? 255 : 0);
}

TEST(Thinning, PassesAndCounts) {
  YImageBW8 src(7, 6), dst(7, 6);
  // The block stops one pixel short of each edge, which lets the thickening steps below reach the
  // border in one pass.
  Fill(src, [](int x, int y) { return x >= 1 && x <= 5 && y >= 1 && y <= 4 ? 200 : 0; });
  auto erase = Template({-1, -1, -1, -1, 1, -1, -1, -1, -1});
  // One pass is enough, since each set pixel matches whatever its neighbours are.
  int it = 1;
  EXPECT_EQ(ImgThin(&src, &dst, erase.get(), KERNEL_NO_ROTATION, it), 0);
  EXPECT_EQ(it, 1);
  for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 0);

  // Thickening with "centre clear, right neighbour set" grows each run left
  // by one pixel per pass until the row is full.
  auto grow = Template({-1, -1, -1, -1, 0, 1, -1, -1, -1});
  // The count still holds the earlier call's result and has to be set again. The first pass fills
  // column 0, and the second finds nothing more to add. Column 6 stays clear because its set
  // neighbour is on the left, and row 0 has no set pixel to grow from.
  it = 0;
  EXPECT_EQ(ImgThick(&src, &dst, grow.get(), KERNEL_NO_ROTATION, it), 0);
  EXPECT_EQ(dst.GetPixel(0, 2), 255);
  EXPECT_EQ(dst.GetPixel(6, 2), 0);
  EXPECT_EQ(dst.GetPixel(3, 0), 0);
  EXPECT_EQ(it, 2);

  // With rotation the template turns through all eight directions.
  it = 3;
  EXPECT_EQ(ImgThick(&src, &dst, grow.get(), KERNEL_ROTATE_CLOCKWISE, it), 0);
  EXPECT_LE(it, 3);
  for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 255);

  // A non-zero outside value makes positions beyond the image agree.
  YImageBW8 one(1, 1), out(1, 1);
  one.SetPixel(5, 0, 0);
  // The template wants clear neighbours, yet the outside value is 1 and the pixel is still
  // removed. Outside positions thus match either demand here; they are not simply read as set.
  auto centre = Template({0, 0, 0, 0, 1, 0, 0, 0, 0}, 1);
  it = 1;
  ImgThin(&one, &out, centre.get(), KERNEL_NO_ROTATION, it);
  EXPECT_EQ(out.GetPixel(0, 0), 0);
  // An outside value of 0 reads as clear, so the first of these templates matches the lone pixel
  // and removes it. The second asks for set neighbours, fails to match, and leaves the pixel at
  // 255.
  auto strict = Template({0, 0, 0, 0, 1, 0, 0, 0, 0}, 0);
  auto strictSet = Template({1, 1, 1, 1, 1, 1, 1, 1, 1}, 0);
  it = 1;
  ImgThin(&one, &out, strict.get(), KERNEL_NO_ROTATION, it);
  EXPECT_EQ(out.GetPixel(0, 0), 0);
  it = 1;
  ImgThin(&one, &out, strictSet.get(), KERNEL_NO_ROTATION, it);
  EXPECT_EQ(out.GetPixel(0, 0), 255);
}

TEST(Thinning, Failures) {
  YImageBW8 src(4, 4), dst(4, 4), other(3, 4);
  Fill(dst, [](int, int) { return 7; });
  auto k = Template({0, 0, 0, 0, 1, 0, 0, 0, 0});
  auto wrong = Template({0, 0, 0, 0, 2, 0, 0, 0, 0});
  YKernel big(5, 5, 1.0f, 0, 0, 0);
  YKernel empty;
  struct Case {
    std::function<short(int&)> call;
    int code;
    int iterationsAfter;
  };
  const Case cases[] = {
      {[&](int& i) { return ImgThin(&src, &other, k.get(), KERNEL_NO_ROTATION, i); }, 1403, 5},
      {[&](int& i) { return ImgThin(&src, &dst, &big, KERNEL_NO_ROTATION, i); }, 1703, 5},
      {[&](int& i) { return ImgThin(&src, &dst, &empty, KERNEL_NO_ROTATION, i); }, 1703, 5},
      {[&](int& i) { return ImgThin(&src, &dst, nullptr, KERNEL_NO_ROTATION, i); }, 1700, 5},
      {[&](int& i) { return ImgThick(&src, &dst, wrong.get(), KERNEL_NO_ROTATION, i); }, 1701, 5},
      {[&](int& i) { return ImgThin(&src, &dst, k.get(), static_cast<KERNEL_ROTATION>(3), i); }, 1014, 0},
  };
  for (const Case& c : cases) {
    // Starting at 5 separates two outcomes: image and kernel errors leave the count alone, while a
    // bad rotation sets it to 0. An empty kernel gives 1703 here, not the 1700 that convolution
    // reports, and 1700 stands for a null kernel.
    int it = 5;
    EXPECT_EQ(c.call(it), c.code);
    EXPECT_EQ(it, c.iterationsAfter);
  }
  // Counts outside the accepted range are refused with 1015 and set to 0, with no pass made on the
  // destination.
  for (int count : {1024, -1}) {
    int it = count;
    EXPECT_EQ(ImgThin(&src, &dst, k.get(), KERNEL_NO_ROTATION, it), 1015);
    EXPECT_EQ(it, 0);
  }
  for (auto v : testsupport::Pixels(dst)) EXPECT_EQ(v, 7);
}

}  // namespace

namespace {

TEST(KernelConvolution, WeightsBeyondSixteenBitsEqualReferenceAtEveryLevel) {
  // Coefficients of 1.7 make odd weights of 55705: no common factor of two.
  YKernel k(5, 5, 1.0f, 3, RECTIFY_ABSOLUTE, 0);
  for (int i = 0; i < 25; ++i) k.GetDataPtr()[i] = i % 2 ? 1.7f : -1.7f;
  // Clearing the centre leaves twelve coefficients of each sign, so the sum cancels and the scale
  // stays 1. With -1.7 left there, the sum would be -1.7 and scaling would turn the weights into
  // plus or minus 32768, losing the odd values this test needs.
  k.GetDataPtr()[12] = 0.0f;
  std::vector<float> c(k.GetDataPtr(), k.GetDataPtr() + 25);
  const float s = Scale(c, 1.0f);
  std::vector<std::int32_t> w;
  for (float v : c) w.push_back(static_cast<std::int32_t>(s * v * 32768.0f));
  testsupport::Framed<YBW8> src(37, 6, 1, 0, 11);
  // The offset 3 enters as 3 * 32768 = 98304, and the absolute value is taken after it has been
  // added.
  const Grid want = FixedReference(GridOf(src.roi), w, 5, static_cast<std::int32_t>(3u * 32768u), 15, true);
  testsupport::ForEachSimdLevel([&](auto) {
    YImageBW8 dst(37, 6);
    ImgConvolKernel(&src.roi, &dst, &k);
    EXPECT_EQ(GridOf(dst).v, want.v);
  });
}

}  // namespace
