// The colour lookup: construction, table management, fills, the colour and
// region transforms with and without interpolation.
#include <gtest/gtest.h>

#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

struct Settings : ::testing::Test {
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
  void TearDown() override {
    ClrSetRGBStandard(Y_CLR_NTSC);
    ClrSetSrcQuantization(Y_CLR_FULL_RANGE);
    ClrSetDstQuantization(Y_CLR_FULL_RANGE);
  }
};

YC24 Grey(int v) {
  return YC24(static_cast<unsigned char>(v), static_cast<unsigned char>(v), static_cast<unsigned char>(v));
}

using LookupTest = Settings;

TEST_F(LookupTest, Construction) {
  YColorLookup lookup;
  EXPECT_EQ(lookup.GetIndexBits(), 5u);
  EXPECT_EQ(lookup.GetInterpolation(), 0);
  EXPECT_EQ(lookup.GetMode(), -1);
  YC24 out(1, 2, 3);
  lookup.Transform(Grey(9), out);
  EXPECT_EQ(YGetError(), 9001);
  EXPECT_EQ(out, YC24(1, 2, 3));
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_NE(trace.boxes[0].find("YColorLookup::Transform"), std::string::npos);

  for (unsigned bits : {0u, 3u, 7u}) {
    YOk();
    YColorLookup bad(bits, 1);
    EXPECT_EQ(YGetError(), 1011) << bits;
    EXPECT_EQ(bad.GetIndexBits(), 5u);
    EXPECT_EQ(bad.GetInterpolation(), 1);
  }
  YColorLookup six(6);
  EXPECT_EQ(six.GetIndexBits(), 6u);
}

TEST_F(LookupTest, IndexBits) {
  YColorLookup lookup(4);
  lookup.SetIndexBits(3);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(lookup.GetIndexBits(), 4u);
  EXPECT_EQ(lookup.GetMode(), -1);

  lookup.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
  ASSERT_EQ(lookup.GetMode(), 2);
  lookup.SetIndexBits(4);  // same bits in mode 2: the table and contents stay
  YC24 out;
  lookup.Transform(Grey(200), out);
  EXPECT_EQ(out, Grey(192));
  lookup.SetIndexBits(0);
  EXPECT_EQ(lookup.GetMode(), -1);
  EXPECT_EQ(lookup.GetIndexBits(), 5u);
}

// An RGB identity: nearest node at or below without interpolation; the exact
// value with interpolation except above 256 - s, which comes out one lower
// because the top node samples 255.
TEST_F(LookupTest, IdentityWithAndWithoutInterpolation) {
  struct Case {
    unsigned bits;
    int interpolation;
    int in;
    int out;
  };
  const Case cases[] = {
      {4, 0, 16, 16},   {4, 0, 31, 16},   {4, 0, 255, 240}, {4, 0, 239, 224}, {5, 0, 13, 8},
      {4, 1, 17, 17},   {4, 1, 240, 240}, {4, 1, 241, 240}, {4, 1, 255, 254}, {5, 1, 255, 254},
      {5, 1, 247, 247}, {5, 1, 248, 248}, {6, 1, 251, 251}, {6, 1, 253, 252}, {6, 0, 255, 252},
  };
  for (const auto& c : cases) {
    YColorLookup lookup(c.bits, c.interpolation);
    lookup.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
    YC24 out;
    lookup.Transform(YC24(static_cast<unsigned char>(c.in), 100, 7), out);
    EXPECT_EQ(out.b[2], c.out) << c.bits << "/" << c.interpolation << " in " << c.in;
  }
  // With interpolation every colour below 241 maps to itself (4 bits).
  YColorLookup lookup(4, 1);
  lookup.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
  for (int v = 0; v <= 240; v += 3) {
    YC24 out;
    lookup.Transform(YC24(static_cast<unsigned char>(v), static_cast<unsigned char>(240 - v), 77), out);
    EXPECT_EQ(out, YC24(static_cast<unsigned char>(v), static_cast<unsigned char>(240 - v), 77)) << v;
  }
}

TEST_F(LookupTest, NodesHoldTheQuantisedConversion) {
  // A node colour (all bytes multiples of 8 for 5 bits) converts exactly as
  // the quantised single-colour conversion does.
  struct Case {
    Y_COLOR_SYSTEM system;
    void (*fn)(YC24, YC24&);
  };
  const Case cases[] = {
      {Y_COLOR_SYSTEM_XYZ, ClrRGBToXYZ}, {Y_COLOR_SYSTEM_LAB, ClrRGBToLAB}, {Y_COLOR_SYSTEM_LUV, ClrRGBToLUV},
      {Y_COLOR_SYSTEM_YUV, ClrRGBToYUV}, {Y_COLOR_SYSTEM_YIQ, ClrRGBToYIQ}, {Y_COLOR_SYSTEM_LCH, ClrRGBToLCH},
      {Y_COLOR_SYSTEM_ISH, ClrRGBToISH}, {Y_COLOR_SYSTEM_LSH, ClrRGBToLSH}, {Y_COLOR_SYSTEM_VSH, ClrRGBToVSH},
      {Y_COLOR_SYSTEM_YSH, ClrRGBToYSH},
  };
  const YC24 samples[] = {YC24(0, 0, 0), YC24(248, 8, 64), YC24(128, 128, 128), YC24(16, 200, 96)};
  for (const auto& c : cases) {
    YColorLookup lookup;
    lookup.ConvertFromRGB(c.system);
    EXPECT_EQ(lookup.GetColorSystemIn(), Y_COLOR_SYSTEM_RGB);
    EXPECT_EQ(lookup.GetColorSystemOut(), c.system);
    for (YC24 s : samples) {
      YC24 expected, out;
      c.fn(s, expected);
      lookup.Transform(s, out);
      EXPECT_EQ(out, expected) << c.system;
    }
  }
  YColorLookup back;
  back.ConvertToRGB(Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(back.GetColorSystemIn(), Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(back.GetColorSystemOut(), Y_COLOR_SYSTEM_RGB);
  YC24 expected, out;
  ClrLABToRGB(YC24(160, 136, 96), expected);
  back.Transform(YC24(160, 136, 96), out);
  EXPECT_EQ(out, expected);
}

TEST_F(LookupTest, SystemsWithoutConversionAreRefused) {
  for (Y_COLOR_SYSTEM s :
       {Y_COLOR_SYSTEM_NONE, Y_COLOR_SYSTEM_BILEVEL, Y_COLOR_SYSTEM_GRAY_LEVEL, Y_COLOR_SYSTEM_LABELIZED}) {
    YColorLookup lookup;
    lookup.ConvertFromRGB(s);
    EXPECT_EQ(YGetError(), 9002);
    lookup.ConvertToRGB(s);
    EXPECT_EQ(YGetError(), 9002);
    EXPECT_EQ(lookup.GetMode(), -1);
    EXPECT_EQ(lookup.GetColorSystemIn(), Y_COLOR_SYSTEM_NONE);
  }
}

TEST_F(LookupTest, GainOffsetAndCallback) {
  YColorLookup lookup;
  lookup.AdjustGainOffset(Y_COLOR_SYSTEM_NONE, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(lookup.GetColorSystemIn(), Y_COLOR_SYSTEM_RGB);
  YC24 out;
  lookup.Transform(YC24(64, 128, 0), out);
  EXPECT_EQ(out, YC24(89, 64, 255));  // 0.25 + 0.1 -> 89; 0.5 x 0.5 -> 64; offset 1 clamps

  lookup.SetTransform([](YColor in, YColor& r) { r = YColor(in.c[2], in.c[1], in.c[0]); }, Y_COLOR_SYSTEM_RGB,
                      Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(lookup.GetColorSystemOut(), Y_COLOR_SYSTEM_LAB);
  lookup.Transform(YC24(8, 16, 24), out);
  EXPECT_EQ(out, YC24(24, 16, 8));
  lookup.SetTransform(nullptr, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_RGB);
  EXPECT_EQ(YGetError(), 1011);
}

// Region transform: check order, relabelling, row walking over sub-regions.
TEST_F(LookupTest, RegionTransform) {
  YImageC24 img(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      img.SetPixel(YC24(static_cast<unsigned char>(30 * x), static_cast<unsigned char>(40 * y), 9), x, y);
  YImageC24 out(9, 9);
  YROIC24 roi(&out, 1, 2, 7, 5);
  YColorLookup lookup(4);
  lookup.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
  lookup.Transform(&img, &roi);
  ASSERT_EQ(YGetError(), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      YC24 expected;
      lookup.Transform(img.GetPixel(x, y), expected);
      EXPECT_EQ(roi.GetPixel(x, y), expected);
    }

  // 9000 leaves the destination and its label alone.
  img.SetColorSystem(Y_COLOR_SYSTEM_LAB);
  out.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  roi.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  lookup.Transform(&img, &roi);
  EXPECT_EQ(YGetError(), 9000);
  EXPECT_EQ(roi.GetColorSystem(), Y_COLOR_SYSTEM_YUV);

  // Mode -1: the label changes, then 9001.
  YColorLookup empty;
  img.SetColorSystem(Y_COLOR_SYSTEM_NONE);
  YC24 before = roi.GetPixel(0, 0);
  ClrTransform(&img, &roi, &empty);
  EXPECT_EQ(YGetError(), 9001);
  EXPECT_EQ(roi.GetColorSystem(), Y_COLOR_SYSTEM_NONE);
  EXPECT_EQ(roi.GetPixel(0, 0), before);
  EXPECT_NE(trace.boxes.back().find("ClrTransform (using color lookup)"), std::string::npos);

  YImageC24 small(7, 4);
  img.SetColorSystem(Y_COLOR_SYSTEM_RGB);
  lookup.Transform(&img, &small);
  EXPECT_EQ(YGetError(), 1403);
  YImageC24 none;
  lookup.Transform(&img, &none);
  EXPECT_EQ(YGetError(), 1400);
  ClrTransform(&img, &roi, static_cast<YColorLookup*>(nullptr));
  EXPECT_EQ(YGetError(), 9001);
}

TEST_F(LookupTest, WhiteBalanceTables) {
  YColorLookup lookup;
  lookup.WhiteBalance(1, 1, 200, 100, 100);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(lookup.GetMode(), 0);
  struct Case {
    unsigned table;
    int in, out;
  };
  const Case cases[] = {{0, 128, 85},  {0, 255, 170}, {1, 100, 133}, {1, 190, 253}, {1, 191, 255},
                        {2, 100, 133}, {2, 190, 253}, {2, 255, 255}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(lookup.GetComponentTable(c.table)[c.in], c.out) << c.table << " " << c.in;
  YC24 out;
  lookup.Transform(YC24(128, 100, 190), out);  // table 0 on byte 2, table 2 on byte 0
  EXPECT_EQ(out, YC24(85, 133, 253));

  YColorLookup identity;
  identity.WhiteBalance();
  YColorLookup grey;
  grey.WhiteBalance(1, 1, 37, 37, 37);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(identity.GetComponentTable(1)[x], x);
    EXPECT_EQ(grey.GetComponentTable(2)[x], x);
  }
  // A white balance then SetIndexBits(0): mode -1 although the tables remain.
  identity.SetIndexBits(0);
  EXPECT_EQ(identity.GetMode(), -1);
  EXPECT_EQ(identity.GetComponentTable(0).GetNumElements(), 256u);
}

// A gamma large enough to make a factor infinite: where the level rounds to
// 0 the product is not a number and the entry is 0; elsewhere it clamps.
TEST_F(LookupTest, WhiteBalanceWithAnInfiniteFactor) {
  YColorLookup lookup;
  lookup.WhiteBalance(1, 1000, 200, 100, 100);  // green and blue: (4/3)^1000
  ASSERT_EQ(YGetError(), 0);
  struct Case {
    unsigned table;
    int in, out;
  };
  const Case cases[] = {{1, 0, 0}, {1, 100, 0}, {1, 250, 255}, {2, 255, 255}, {0, 255, 0}};
  for (const auto& c : cases) EXPECT_EQ(lookup.GetComponentTable(c.table)[c.in], c.out) << c.table << " " << c.in;
}

TEST_F(LookupTest, WhiteBalanceArgumentChecks) {
  struct Case {
    float g, gamma, r, gr, b;
    int code;
  };
  const Case cases[] = {{0, 1, 1, 1, 1, 1011},
                        {1, -1, 1, 1, 1, 1012},
                        {1, 1, 0, 1, 1, 1013},
                        {1, 1, 1, 0, 1, 1014},
                        {1, 1, 1, 1, -1, 1015}};
  for (const auto& c : cases) {
    YColorLookup lookup;
    lookup.WhiteBalance(c.g, c.gamma, c.r, c.gr, c.b);
    EXPECT_EQ(YGetError(), c.code);
    EXPECT_EQ(lookup.GetMode(), -1);
    EXPECT_EQ(lookup.GetColorSystemIn(), Y_COLOR_SYSTEM_NONE);
  }
  EXPECT_NE(trace.boxes.back().find("YColorLookup::WhiteBalance"), std::string::npos);
}

TEST_F(LookupTest, Calibration) {
  // One pair whose measured colour is exactly its true colour: gains of 1.
  YRGB rgb;
  ClrDequantize(YC24(128, 64, 32), rgb);
  YXYZ xyz;
  ClrRGBToXYZ(rgb, xyz);
  YColorLookup one(4);
  one.Calibrate(YC24(128, 64, 32), xyz.X, xyz.Y, xyz.Z);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(one.GetMode(), 2);
  YC24 out;
  one.Transform(YC24(128, 64, 32), out);
  EXPECT_NEAR(out.b[2], 128, 1);
  EXPECT_NEAR(out.b[1], 64, 1);
  EXPECT_NEAR(out.b[0], 32, 1);
  EXPECT_EQ(one.GetColorSystemIn(), Y_COLOR_SYSTEM_NONE);  // calibrations keep the systems

  // Three references on the axes: column i of the matrix = true RGB of pair i / m.
  auto xyzOf = [](YRGB c) {
    YXYZ x;
    ClrRGBToXYZ(c, x);
    return x;
  };
  const YXYZ t1 = xyzOf({0.5f, 0.1f, 0.0f}), t2 = xyzOf({0.0f, 0.25f, 0.0f}), t3 = xyzOf({0.0f, 0.1f, 0.5f});
  YColorLookup three(4);
  three.Calibrate(YC24(128, 0, 0), t1.X, t1.Y, t1.Z, YC24(0, 128, 0), t2.X, t2.Y, t2.Z, YC24(0, 0, 128), t3.X, t3.Y,
                  t3.Z);
  EXPECT_EQ(YGetError(), 0);
  three.Transform(YC24(128, 0, 0), out);
  EXPECT_NEAR(out.b[2], 128, 1);
  EXPECT_NEAR(out.b[1], 25, 1);
  EXPECT_NEAR(out.b[0], 0, 1);

  // Two equal measured colours: 1050, no table left behind, a trace.
  const std::size_t boxes = trace.boxes.size();
  three.Calibrate(YC24(128, 0, 0), t1.X, t1.Y, t1.Z, YC24(128, 0, 0), t2.X, t2.Y, t2.Z, YC24(0, 0, 128), t3.X, t3.Y,
                  t3.Z);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(three.GetMode(), -1);
  EXPECT_EQ(three.GetIndexBits(), 4u);
  ASSERT_EQ(trace.boxes.size(), boxes + 1);
  EXPECT_NE(trace.boxes.back().find("YColorLookup::Calibrate (2 references)"), std::string::npos);

  // Four references: each measured node colour maps onto its true colour.
  const YC24 m[4] = {YC24(32, 32, 32), YC24(192, 32, 32), YC24(32, 192, 32), YC24(32, 32, 192)};
  YXYZ t[4];
  const YRGB truth[4] = {{0.1f, 0.1f, 0.15f}, {0.7f, 0.1f, 0.15f}, {0.1f, 0.8f, 0.15f}, {0.1f, 0.1f, 0.6f}};
  for (int i = 0; i < 4; ++i) t[i] = xyzOf(truth[i]);
  YColorLookup four(5);
  four.Calibrate(m[0], t[0].X, t[0].Y, t[0].Z, m[1], t[1].X, t[1].Y, t[1].Z, m[2], t[2].X, t[2].Y, t[2].Z, m[3], t[3].X,
                 t[3].Y, t[3].Z);
  EXPECT_EQ(YGetError(), 0);
  for (int i = 0; i < 4; ++i) {
    four.Transform(m[i], out);
    EXPECT_NEAR(out.b[2], truth[i].R * 256, 1.5) << i;
    EXPECT_NEAR(out.b[1], truth[i].G * 256, 1.5) << i;
    EXPECT_NEAR(out.b[0], truth[i].B * 256, 1.5) << i;
  }
  // Four coplanar measured colours: singular.
  four.Calibrate(m[0], t[0].X, t[0].Y, t[0].Z, m[1], t[1].X, t[1].Y, t[1].Z, m[2], t[2].X, t[2].Y, t[2].Z,
                 YC24(192, 192, 32), t[3].X, t[3].Y, t[3].Z);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(four.GetMode(), -1);
}

}  // namespace

namespace {

// The vector row kernels give the plain kernels' bytes for every index-bit
// count, with and without interpolation, over odd widths, in place too.
TEST_F(LookupTest, VectorRowsMatchPlainRows) {
  std::vector<YC24> colours(301);
  unsigned state = 12345;
  for (auto& c : colours) {
    state = state * 1103515245u + 12345u;
    c = YC24(static_cast<unsigned char>(state >> 24), static_cast<unsigned char>(state >> 16),
             static_cast<unsigned char>(state >> 8));
  }
  colours[0] = YC24(255, 255, 255);
  colours[1] = YC24(0, 0, 0);
  for (unsigned bits : {4u, 5u, 6u}) {
    for (int interpolation : {0, 1}) {
      YColorLookup lookup(bits, interpolation);
      lookup.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
      for (int width : {1, 9, 10, 11, 17, 64, 301}) {
        SCOPED_TRACE(testing::Message() << bits << "/" << interpolation << " width " << width);
        std::vector<YC24> plain(colours.begin(), colours.begin() + width);
        {
          testsupport::SimdLevelScope level(testsupport::SimdLevel::kPlain);
          lookup.TransformRow(colours.data(), plain.data(), width);
        }
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          std::vector<YC24> vec(colours.begin(), colours.begin() + width), inPlace = vec;
          lookup.TransformRow(colours.data(), vec.data(), width);
          lookup.TransformRow(inPlace.data(), inPlace.data(), width);
          for (int i = 0; i < width; ++i) {
            ASSERT_EQ(vec[i], plain[i]) << "at " << i;
            ASSERT_EQ(inPlace[i], plain[i]) << "in place, at " << i;
          }
        });
      }
    }
  }
}

}  // namespace

namespace {

// A fill bakes the quantisation in force into the table; later changes of
// the settings do not reach it.
TEST_F(LookupTest, FillsBakeTheSettings) {
  ClrSetSrcQuantization(Y_CLR_CCIR601);
  YColorLookup lookup(4);
  lookup.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);  // studio range in, full range out
  ClrSetSrcQuantization(Y_CLR_FULL_RANGE);
  YC24 out;
  lookup.Transform(YC24(16, 128, 240), out);
  EXPECT_EQ(out, YC24(0, 130, 255));  // 16 -> 0; 128 -> 112 / 220 x 256; 240 clamps
  // A bare SetIndexBits gives a table no fill has written: it reads as black.
  YColorLookup bare;
  bare.SetIndexBits(4);
  bare.Transform(YC24(200, 100, 50), out);
  EXPECT_EQ(out, YC24(0, 0, 0));
}

}  // namespace
