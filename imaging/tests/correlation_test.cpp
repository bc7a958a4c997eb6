// Correlogram, linear regression and noise measures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImgCorrelation.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using namespace testimg;

// Checks the noise measures, the straight-line fit and the pair counts against values worked out
// by hand. Images are mostly constants or simple ramps, so that the expected number follows from a
// short formula; seeded noise serves where only a relation matters, such as an image against
// itself or its negative. Refusals run as a table through ExpectFailures with a TraceCapture,
// giving the error code and the function name reported. Those tests also check what a refused call
// leaves in its result, outputs or images.
template <class T>
void Constant(YROI<T>& img, T v) {
  Fill(img, [&](int, int) { return v; });
}

TEST(Noise, ConstantImagesAgainstEachOtherInEveryForm) {
  // The ratio is the mean square of the source over the mean square of the difference: 100 squared
  // is 10000 and (100 - 98) squared is 4, so the argument is 2500.
  const float snr = static_cast<float>(10.0 * std::log10(10000.0 / 4.0));  // 33.98 dB
  const float plus3 = 10.0f * std::log10(2.0f);                            // 3.01 dB
  YImageBW8 src(7, 5), ref(7, 5);
  Constant<YBW8>(src, 100);
  Constant<YBW8>(ref, 98);
  EXPECT_FLOAT_EQ(ImgRmsNoise(&src, &ref, IMG_NOISE_NONE), 2.0f);
  // With a reference as noisy as the source, the squared difference holds both noises and is
  // halved: sqrt(4 / 2). The same factor of 2 raises the ratio by plus3.
  EXPECT_FLOAT_EQ(ImgRmsNoise(&src, &ref, IMG_NOISE_SAME_AS_IMAGE), std::sqrt(2.0f));
  EXPECT_NEAR(ImgSignalNoiseRatio(&src, &ref, IMG_NOISE_NONE), 33.98f, 0.005f);
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&src, &ref, IMG_NOISE_NONE), snr);
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&src, &ref, IMG_NOISE_SAME_AS_IMAGE), snr + plus3);
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&src, &ref, static_cast<IMG_REFERENCE_NOISE>(7)), snr);  // acts as none
  EXPECT_EQ(YGetError(), 0);

  // A sum of four frames: 402 counts as 100 (shifted right by 2), 392 as 98.
  YImageBW16 sum(7, 5);
  // 395 / 4 is 98.75, which the shift cuts to 98. Rounding would give 99 and a noise of 1 instead
  // of 2.
  Constant<YBW16>(sum, 392 + 3);
  EXPECT_FLOAT_EQ(ImgRmsNoise(&src, &sum, 4, IMG_NOISE_NONE), 2.0f);
  // Averaging four frames leaves a quarter of the noise variance in the reference, so the divisor
  // is 1 + 1/4 and the result about 1.79.
  EXPECT_FLOAT_EQ(ImgRmsNoise(&src, &sum, 4, IMG_NOISE_SAME_AS_IMAGE), std::sqrt(4.0f / 1.25f));
  // When the source is itself one of the four frames, part of its noise cancels in the difference.
  // The divisor is then 1 - 1/4 and the result about 2.31.
  EXPECT_FLOAT_EQ(ImgRmsNoise(&src, &sum, 4, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE), std::sqrt(4.0f / 0.75f));
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&src, &sum, 4, IMG_NOISE_SAME_AS_IMAGE), snr + 10.0f * std::log10(1.25f));
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&src, &sum, 4, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE),
                  snr + 10.0f * std::log10(0.75f));
  Constant<YBW16>(sum, 402);
  EXPECT_EQ(ImgRmsNoise(&src, &sum, 4, IMG_NOISE_NONE), 0.0f);

  // Sixteen-bit source and reference; colour, where the three components add up.
  YImageBW16 s16(4, 4), r16(4, 4);
  Constant<YBW16>(s16, 100);
  Constant<YBW16>(r16, 98);
  EXPECT_FLOAT_EQ(ImgRmsNoise(&s16, &r16, IMG_NOISE_NONE), 2.0f);
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&s16, &r16, IMG_NOISE_NONE), snr);
  YImageC24 c(3, 2), cr(3, 2);
  Constant(c, YC24(100, 100, 100));
  Constant(cr, YC24(98, 98, 98));
  // Each component adds 4, so a pixel counts 12 before the root. The source squares add up alike,
  // and 30000 / 12 is again 2500, which leaves the ratio at snr.
  EXPECT_FLOAT_EQ(ImgRmsNoise(&c, &cr, IMG_NOISE_NONE), std::sqrt(12.0f));
  EXPECT_FLOAT_EQ(ImgSignalNoiseRatio(&c, &cr, IMG_NOISE_NONE), snr);
}

TEST(Noise, IdenticalImagesGiveZeroWithoutError) {
  YImageBW8 a(9, 4);
  FillNoise(a, 1);
  // The difference is 0 and would be the ratio's denominator. The result for that case is a plain
  // 0, with no error set.
  EXPECT_EQ(ImgSignalNoiseRatio(&a, &a, IMG_NOISE_SAME_AS_IMAGE), 0.0f);
  EXPECT_EQ(ImgRmsNoise(&a, &a, IMG_NOISE_NONE), 0.0f);
  EXPECT_EQ(YGetError(), 0);
}

TEST(Noise, LargeSixteenBitRowsDoNotWrap) {
  // One row of 40000 pixels at 65535 against 0: each row's sum of squares
  // is about 1.7e14.
  YImageBW16 s(40000, 1), r(40000, 1);
  Constant<YBW16>(s, 65535);
  Constant<YBW16>(r, 0);
  // 65535 squared is 4294836225, just below 2^32, so a 32-bit sum would wrap at the second pixel.
  EXPECT_FLOAT_EQ(ImgRmsNoise(&s, &r, IMG_NOISE_NONE), 65535.0f);
  Constant<YBW16>(r, 65534);
  // A difference of 1 makes the denominator 1, leaving 20 * log10(65535), about 96.33 dB. Here it
  // is the sum over the source that grows large.
  EXPECT_NEAR(ImgSignalNoiseRatio(&s, &r, IMG_NOISE_NONE), 10.0 * std::log10(65535.0 * 65535.0), 1e-3);
}

TEST(Noise, Refusals) {
  TraceCapture trace;
  YImageBW8 a(4, 4), b(4, 4), other(5, 4), empty;
  YImageBW16 sum(4, 4);
  Constant<YBW8>(a, 10);
  Constant<YBW8>(b, 20);
  Constant<YBW16>(sum, 20);
  // No refusal returns -1, so the 0 checked below has to come from a call.
  float result = -1;
  const char* snr8 = "ImgSignalNoiseRatio (BW8 source and BW8 reference)";
  const char* rms16 = "ImgRmsNoise (BW8 source and BW16 reference)";
  // 1400 stands for a void image, 1403 for sizes that differ and 1013 for an argument out of
  // range. The frame count is applied as a right shift, and 3 has no such shift.
  ExpectFailures(
      trace,
      {
          {"size", [&] { result = ImgSignalNoiseRatio(&a, &other, IMG_NOISE_NONE); }, 1403, snr8},
          {"void source", [&] { result = ImgSignalNoiseRatio(&empty, &empty, IMG_NOISE_NONE); }, 1400, snr8},
          {"inclusive single reference",
           [&] { result = ImgSignalNoiseRatio(&a, &b, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE); }, 1013, snr8},
          {"inclusive single reference rms", [&] { result = ImgRmsNoise(&a, &b, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE); },
           1013, "ImgRmsNoise (BW8 source and BW8 reference)"},
          {"three frames", [&] { result = ImgRmsNoise(&a, &sum, 3, IMG_NOISE_NONE); }, 1013, rms16},
          {"no frame", [&] { result = ImgRmsNoise(&a, &sum, 0, IMG_NOISE_NONE); }, 1013, rms16},
          {"512 frames", [&] { result = ImgRmsNoise(&a, &sum, 512, IMG_NOISE_NONE); }, 1013, rms16},
          // One frame cannot include the source: the correction would be log 0 or a division by 0.
          {"one frame inclusive", [&] { result = ImgRmsNoise(&a, &sum, 1, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE); }, 1013,
           rms16},
          {"one frame inclusive ratio",
           [&] { result = ImgSignalNoiseRatio(&a, &sum, 1, IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE); }, 1013,
           "ImgSignalNoiseRatio (BW8 source and BW16 reference)"},
      },
      false, [&] { EXPECT_EQ(result, 0.0f); });
}

// ---- Regression ----------------------------------------------------------------

TEST(Regression, LinesAndTheirCorrelation) {
  // y = 2x + 10 over x = 0..100, and with x = 0 excluded by the flag.
  YImageBW8 x(101, 2), y(101, 2);
  Fill(x, [](int i, int) { return i; });
  Fill(y, [](int i, int) { return 2 * i + 10; });
  // The points lie exactly on the line, so leaving out x = 0 must not move the fit. y runs from 10
  // to 210, so saturation removes nothing here.
  for (int flag : {0, 1}) {
    float a = 0, b = 0, r = 0;
    ImgLinearRegression(&x, &y, a, b, r, flag);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_NEAR(a, 2.0f, 1e-5f);
    EXPECT_NEAR(b, 10.0f, 1e-4f);
    EXPECT_NEAR(r, 1.0f, 1e-6f);
  }
  // The flag drops the positions where y saturates: a line bent at 255 is
  // fitted on its straight part only.
  Fill(y, [](int i, int) { return std::min(255, 3 * i); });
  // 3 * i reaches 255 at i = 85, so positions 85 to 100 would pull the slope below 3 if they took
  // part in the fit.
  float a = 0, b = 0, r = 0;
  ImgLinearRegression(&x, &y, a, b, r, 1);
  EXPECT_NEAR(a, 3.0f, 1e-5f);
  EXPECT_NEAR(b, 0.0f, 1e-3f);
  // An image with itself correlates at 1, with its negative at -1.
  YImageBW8 noise(33, 17), negative(33, 17);
  FillNoise(noise, 5);
  Fill(negative, [&](int i, int j) { return 255 - noise.GetPixel(i, j); });
  ImgLinearRegression(&noise, &noise, a, b, r, 0);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  // The negative maps v to 255 - v, hence slope -1 and offset 255. Flag 0 keeps pixels at 0 and
  // 255 in the fit.
  ImgLinearRegression(&noise, &negative, a, b, r, 0);
  EXPECT_FLOAT_EQ(r, -1.0f);
  EXPECT_FLOAT_EQ(a, -1.0f);
  EXPECT_FLOAT_EQ(b, 255.0f);
}

TEST(Regression, NoSpreadOrNoPositions) {
  TraceCapture trace;
  // Constant x: slope 0, offset the mean of y, correlation 0, then 1051.
  YImageBW8 x(4, 1), y(4, 1);
  Constant<YBW8>(x, 100);
  Fill(y, [](int i, int) { return 10 * i; });
  // 9 is none of the expected results, so the checks show that the outputs are written even though
  // the call ends in 1051. The mean of 0, 10, 20 and 30 is 15.
  float a = 9, b = 9, r = 9;
  ImgLinearRegression(&x, &y, a, b, r, 0);
  EXPECT_EQ(YGetError(), 1051);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 15.0f);
  EXPECT_EQ(r, 0.0f);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgLinearRegression", 1051));
  // A constant image of saturated pixels leaves no position with the flag:
  // 1051 and the outputs unchanged.
  YImageBW8 white(5, 3), other(5, 4), empty;
  Constant<YBW8>(white, 255);
  // The call above has written the outputs, so they are set back to 9 before the cases that must
  // leave them alone.
  a = b = r = 9;
  const auto unchanged = [&] {
    EXPECT_EQ(a, 9.0f);
    EXPECT_EQ(b, 9.0f);
    EXPECT_EQ(r, 9.0f);
  };
  // The empty image also differs in size from white, yet gives 1400: the void check comes before
  // the size check.
  ExpectFailures(
      trace,
      {
          {"no position", [&] { ImgLinearRegression(&white, &white, a, b, r, 1); }, 1051, "ImgLinearRegression"},
          {"void x", [&] { ImgLinearRegression(&empty, &white, a, b, r, 0); }, 1400, "ImgLinearRegression"},
          {"void y", [&] { ImgLinearRegression(&white, nullptr, a, b, r, 0); }, 1400, "ImgLinearRegression"},
          {"size", [&] { ImgLinearRegression(&white, &other, a, b, r, 0); }, 1403, "ImgLinearRegression"},
      },
      false, unchanged);
}

// ---- Correlogram ---------------------------------------------------------------

TEST(Correlogram, CountsAtAAndReversedBSaturating) {
  // 300 pixels of each of the levels 0..3 with themselves: the anti-diagonal,
  // saturated at 255 in bytes, exact in 16 bits.
  YImageBW8 a(300, 4), b(300, 4);
  Fill(a, [](int, int y) { return y; });
  YImageBW8 c8;
  YImageBW16 c16;
  // Both destinations start without a size and are given 256 x 256 by the call.
  ImgCorrelogram(&a, &a, &c8);
  ImgCorrelogram(&a, &a, &c16);
  EXPECT_EQ(YGetError(), 0);
  ASSERT_EQ(c8.GetWidth(), 256);
  ASSERT_EQ(c8.GetHeight(), 256);
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      // The column is the level in the first image and the row is 255 minus the level in the
      // second, so level 3 paired with itself lands at (3, 252).
      const bool diagonal = col < 4 && row == 255 - col;
      ASSERT_EQ(c8.GetPixel(col, row), diagonal ? 255 : 0) << col << "," << row;
      ASSERT_EQ(c16.GetPixel(col, row), diagonal ? 300 : 0) << col << "," << row;
    }
  // a = 7 everywhere, b = 200 in 10 pixels: pixel (7, 55) counts 10.
  Fill(a, [](int, int) { return 7; });
  // 200 falls in row 255 - 200 = 55. The other 1200 - 10 = 1190 pixels pair 7 with 1 and fall in
  // row 254.
  Fill(b, [](int x, int y) { return x < 10 && y == 0 ? 200 : 1; });
  ImgCorrelogram(&a, &b, &c16);
  EXPECT_EQ(c16.GetPixel(7, 55), 10);
  EXPECT_EQ(c16.GetPixel(7, 254), 1190);
}

TEST(Correlogram, RefusesADestinationUnderASource) {
  TraceCapture trace;
  // img already has the 256 x 256 size of a correlogram, so only the overlap can be the reason for
  // refusing it as a destination.
  YImageBW8 img(256, 256), other(5, 5), empty;
  FillNoise(img, 2);
  // The window has the 5 x 5 size of other, so the pair passes the size check and the call gets as
  // far as the overlap check.
  YROIBW8 part(&img, 10, 10, 5, 5);
  const std::vector<YBW8> before = Pixels(img);
  YImageBW8 c8;
  YImageBW16 c16;
  ExpectFailures(
      trace,
      {
          {"destination is the first", [&] { ImgCorrelogram(&img, &img, &img); }, 1413, "ImgCorrelogram (BW8)"},
          {"destination under the second", [&] { ImgCorrelogram(&other, &part, &img); }, 1413, "ImgCorrelogram (BW8)"},
          {"void first", [&] { ImgCorrelogram(&empty, &other, &c8); }, 1400, "ImgCorrelogram (BW8)"},
          {"void second", [&] { ImgCorrelogram(&other, &empty, &c16); }, 1400, "ImgCorrelogram (BW16)"},
          {"size", [&] { ImgCorrelogram(&img, &other, &c16); }, 1403, "ImgCorrelogram (BW16)"},
      },
      false);
  EXPECT_EQ(Pixels(img), before);
  // The refusal comes before the destination is given its size.
  EXPECT_EQ(c8.GetWidth(), 0);
}

}  // namespace
