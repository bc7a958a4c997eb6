// Unwarping: sampling positions, direct and precomputed forms, and the maps
// a precomputed unwarp refuses.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

constexpr float kUnwarpDefault = std::numeric_limits<float>::max();

struct ShapeUnwarp : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YOk();
  }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
  TraceCapture trace{Y_TRACE_SILENT};
};

// A world that scales, turns, tilts and distorts a 97 x 61 sensor.
void Warped(YWorld& w) {
  w.SetSensor(97, 61, 90, 0, 45, 30, 7, 6, -4, 0.003f, 2e-5f, 0, kUnwarpDefault, kUnwarpDefault, 0);
}

TEST_F(ShapeUnwarp, NewWorldSamplesAtTheSensorPointWithoutARowShift) {
  // The samplers read the pixel at the sensor point itself (not the row
  // above it): an uncalibrated world unwarps to the same image.
  YWorld w;
  YImageBW8 src(13, 7), dst(13, 7);
  testsupport::FillNoise(src, 3);
  w.Unwarp(&src, &dst, 0);
  EXPECT_EQ(testsupport::Pixels(dst), testsupport::Pixels(src));
  w.Unwarp(&src, &dst, 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      EXPECT_EQ(dst.GetPixel(x, y), (x < 12 && y < 6) ? src.GetPixel(x, y) : 0) << x << "," << y;
}

TEST_F(ShapeUnwarp, PointsOutsideTheSensorAreBlack) {
  YWorld w;
  w.SetOpticalCenter(5, 3);  // destination pixel (i, j) samples sensor (i - 5, j - 3)
  YImageBW8 src(13, 7), dst(13, 7);
  testsupport::Fill(src, [](int, int) { return 200; });
  for (int interpolate : {0, 1}) {
    w.Unwarp(&src, &dst, interpolate);
    EXPECT_EQ(dst.GetPixel(4, 5), 0);
    EXPECT_EQ(dst.GetPixel(6, 2), 0);
    EXPECT_EQ(dst.GetPixel(6, 4), 200);
  }
}

TEST_F(ShapeUnwarp, BilinearMixesInSteps_of_1_256) {
  YWorld w;
  w.SetOpticalCenter(-0.5f, -0.25f);  // sensor = destination + (0.5, 0.25)
  YImageBW8 src(4, 3), dst(4, 3);
  testsupport::Fill(src, [](int x, int y) { return 10 * x + 100 * y; });
  w.Unwarp(&src, &dst, 1);
  // (0.5, 0.25): top 5 (row 0), bottom 105 (row 1): 5 + 25 = 30.
  EXPECT_EQ(dst.GetPixel(0, 0), 30);
  EXPECT_EQ(dst.GetPixel(2, 1), 150);
}

template <class T>
void DirectEqualsPrecomputed(YWorld& w) {
  YImage<T> source(97, 61), direct(97, 61), mapped(97, 61);
  testsupport::FillNoise(source, 11);
  // A region of a larger image as source too: its own row pitch.
  YImage<T> big(120, 70);
  testsupport::FillNoise(big, 12);
  YROI<T> region(&big, 9, 4, 97, 61);
  for (YROI<T>* src : {static_cast<YROI<T>*>(&source), &region}) {
    for (int interpolate : {0, 1}) {
      SCOPED_TRACE(interpolate);
      w.Unwarp(src, &direct, interpolate);
      ASSERT_EQ(YGetError(), 0);
      YImageSubPixel64 map;
      w.SetupUnwarp(&map, src, interpolate);
      ASSERT_EQ(YGetError(), 0);
      testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
        testsupport::FillNoise(mapped, 5);
        w.Unwarp(&map, src, &mapped, interpolate);
        ASSERT_EQ(YGetError(), 0);
        EXPECT_EQ(testsupport::Pixels(mapped), testsupport::Pixels(direct));
      });
      int black = 0;
      for (const T& p : testsupport::Pixels(direct)) black += p == T{};
      EXPECT_GT(black, 0);        // the warp leaves part of the picture
      EXPECT_LT(black, 97 * 30);  // and keeps most of it
    }
  }
}

TEST_F(ShapeUnwarp, DirectAndPrecomputedGiveTheSameImage) {
  YWorld w;
  Warped(w);
  DirectEqualsPrecomputed<YBW8>(w);
  DirectEqualsPrecomputed<YC24>(w);
}

TEST_F(ShapeUnwarp, VectorBodiesAtEveryWidthAndNearTheImageEnd) {
  // Widths around the vector step, offsets reaching the very last pixels.
  YWorld w;
  w.SetOpticalCenter(-0.6f, -0.3f);
  for (int width = 1; width <= 19; ++width) {
    YImageBW8 src(width, 5), direct(width, 5), mapped(width, 5);
    testsupport::FillNoise(src, width);
    for (int interpolate : {0, 1}) {
      w.Unwarp(&src, &direct, interpolate);
      YImageSubPixel64 map;
      w.SetupUnwarp(&map, &src, interpolate);
      testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
        w.Unwarp(&map, &src, &mapped, interpolate);
        EXPECT_EQ(testsupport::Pixels(mapped), testsupport::Pixels(direct)) << width;
      });
    }
  }
}

TEST_F(ShapeUnwarp, InPlaceGivesTheSameImage) {
  YWorld w;
  Warped(w);
  for (int interpolate : {0, 1}) {
    YImageBW8 src(97, 61), expected(97, 61), inPlace(97, 61);
    testsupport::FillNoise(src, 21);
    testsupport::FillNoise(inPlace, 21);
    w.Unwarp(&src, &expected, interpolate);
    w.Unwarp(&inPlace, &inPlace, interpolate);
    EXPECT_EQ(testsupport::Pixels(inPlace), testsupport::Pixels(expected));
    YImageSubPixel64 map;
    w.SetupUnwarp(&map, &src, interpolate);
    w.Unwarp(&map, &src, &src, interpolate);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(testsupport::Pixels(src), testsupport::Pixels(expected));
  }
}

TEST_F(ShapeUnwarp, MapsForAnotherGeometryOrSamplingAreRefused) {
  YWorld w;
  Warped(w);
  YImageBW8 source(97, 61), other(50, 61), dst(97, 61);
  YImageBW8 big(120, 70);
  YROIBW8 region(&big, 0, 0, 97, 61);  // same size, another row pitch
  testsupport::FillNoise(source, 1);
  YImageSubPixel64 map;
  w.SetupUnwarp(&map, &source, 0);
  testsupport::Fill(dst, [](int, int) { return 77; });
  struct Case {
    YROIBW8* src;
    int interpolate;
    Y_ERRORS code;
  } cases[] = {{&other, 0, 1403}, {&region, 0, 1403}, {&source, 1, 1007}};
  for (const auto& c : cases) {
    w.Unwarp(&map, c.src, &dst, c.interpolate);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(dst.GetPixel(3, 3), 77);  // untouched
  }
  YImageSubPixel64 fresh(97, 61);  // never set up
  w.Unwarp(&fresh, &source, &dst, 0);
  EXPECT_EQ(YGetError(), 1403);
  YImageBW8 empty;
  w.Unwarp(&empty, &dst, 0);
  EXPECT_EQ(YGetError(), 1400);
  w.Unwarp(&source, &other, 0);
  EXPECT_EQ(YGetError(), 1403);
  w.SetupUnwarp(&map, &empty, 0);
  EXPECT_EQ(YGetError(), 1400);
  w.Unwarp(&map, &source, &dst, 0);
  EXPECT_EQ(YGetError(), 0);
}

}  // namespace
