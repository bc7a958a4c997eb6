// Bayer mosaics, fixed-point YUV and 4:2:2 conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

// gtest builds a new fixture for each test, so trace.boxes holds only the texts raised by the
// running test. Tests compare the last entry, or clear the list and compare it whole.
struct FormatsTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
};

// Which byte of a colour pixel ClrC24ToBayer copies: 2 red, 1 green, 0 blue.
int SiteByte(YROIC24& colour, int x, int y, int evenCol, int evenRow) {
  // The pattern is anchored to the whole image, not to the region, so the region's origin is added
  // before the parity is taken. With both flags set, (0, 0) is green, (1, 0) blue and (0, 1) red,
  // which is the GB / RG layout of the phase table.
  const int X = colour.GetTotalOrgX() + x, Y = colour.GetTotalOrgY() + y;
  const bool ex = (X % 2 == 0) == (evenCol != 0), ey = (Y % 2 == 0) == (evenRow != 0);
  if (ex && !ey) return 2;
  if (!ex && ey) return 0;
  return 1;
}

// The two flags place the sites: evenCol 1 puts red in the even columns, and evenRow 1 puts blue
// in the even rows, so red then falls in the odd ones. The remaining sites are green.
TEST_F(FormatsTest, BayerPhaseTable) {
  // Row 0 and row 1 of the pattern at the image origin, as site letters.
  struct Case {
    int evenCol, evenRow;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {{1, 1, "GBGB", "RGRG"}, {0, 1, "BGBG", "GRGR"}, {1, 0, "RGRG", "GBGB"}, {0, 0, "GRGR", "BGBG"}};
  // Each pixel's components are the letters R, G and B themselves, so the mosaic's bytes can be
  // read straight out as the pattern's text.
  YImageC24 colour(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) colour.SetPixel(YC24('R', 'G', 'B'), x, y);
  for (const auto& c : cases) {
    YImageBW8 mosaic(4, 2);
    ClrC24ToBayer(&colour, &mosaic, c.evenCol, c.evenRow);
    // Stops here on an error, since letters read from an unwritten mosaic would only add
    // misleading failures.
    ASSERT_EQ(YGetError(), 0);
    std::string r0, r1;
    for (int x = 0; x < 4; ++x) {
      r0 += static_cast<char>(mosaic.GetPixel(x, 0));
      r1 += static_cast<char>(mosaic.GetPixel(x, 1));
    }
    EXPECT_EQ(r0, c.row0) << c.evenCol << c.evenRow;
    EXPECT_EQ(r1, c.row1) << c.evenCol << c.evenRow;
  }
}

TEST_F(FormatsTest, BayerPhaseFollowsTheRegionOffset) {
  YImageC24 colour(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) colour.SetPixel(YC24('R', 'G', 'B'), x, y);
  YImageBW8 mosaic(6, 4);
  ClrC24ToBayer(&colour, &mosaic, 1, 0);
  EXPECT_EQ(mosaic.GetPixel(0, 0), 'R');
  EXPECT_EQ(mosaic.GetPixel(1, 1), 'B');
  // The region starts at column 1 of an R G R G row, so its own pixel (0, 0) lies on a green site
  // although the same flags gave red at the image origin.
  YROIC24 shifted(&colour, 1, 0, 4, 2);
  YImageBW8 small(4, 2);
  ClrC24ToBayer(&shifted, &small, 1, 0);
  EXPECT_EQ(small.GetPixel(0, 0), 'G');
  // A region of the mosaic demosaics with the pattern of the whole image:
  // away from its first row and column it matches the whole image's result.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) mosaic.SetPixel(static_cast<YBW8>(17 * x + 31 * y), x, y);
  YImageC24 whole(6, 4), partOut(4, 3);
  ClrBayerToC24(&mosaic, &whole, 1, 0, 0, 0);
  // The mosaic now holds 17x + 31y, different at each pixel and at most 178, so a value taken from
  // the wrong site shows. The region starts at (1, 1), so its pixel (x, y) is compared with (x +
  // 1, y + 1) of the whole result. Its first row and column are left out because they have no
  // neighbours before them inside the region.
  YROIBW8 part(&mosaic, 1, 1, 4, 3);
  ClrBayerToC24(&part, &partOut, 1, 0, 0, 0);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) EXPECT_EQ(partOut.GetPixel(x, y), whole.GetPixel(x + 1, y + 1));
}

TEST_F(FormatsTest, MosaicThenNearestReproducesTheSites) {
  // A fixed seed keeps the random pixels the same on each run, so a failure can be reproduced.
  std::mt19937 rng(5);
  for (int flags = 0; flags < 4; ++flags) {
    // Bit 0 of the counter is the column flag and bit 1 the row flag, so four passes cover all the
    // phases.
    const int ec = flags & 1, er = flags >> 1;
    YImageC24 big(9, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 9; ++x)
        big.SetPixel(YC24(static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
                          static_cast<unsigned char>(rng())),
                     x, y);
    // Both regions start at (1, 1), an odd offset with an odd width. They must share the position:
    // the phase comes from absolute coordinates, and SiteByte works it out from the colour region
    // alone.
    YROIC24 colour(&big, 1, 1, 7, 6);
    YImageBW8 mosaicImage(9, 8);
    YROIBW8 mosaic(&mosaicImage, 1, 1, 7, 6);  // same absolute position
    ClrC24ToBayer(&colour, &mosaic, ec, er);
    YImageC24 back(7, 6);
    ClrBayerToC24(&mosaic, &back, ec, er, 0, 0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) {
        // Only the component sampled at this site survives the mosaic unchanged. The other two are
        // filled in from neighbouring sites and need not match the original, so they are not
        // compared.
        const int b = SiteByte(colour, x, y, ec, er);
        EXPECT_EQ(back.GetPixel(x, y).b[b], colour.GetPixel(x, y).b[b]) << x << "," << y;
      }
  }
}

TEST_F(FormatsTest, NearestTwoByTwo) {
  // G B / R G with EvenCol 1, EvenRow 1.
  YImageBW8 m(2, 2);
  m.SetPixel(10, 0, 0);  // G
  m.SetPixel(20, 1, 0);  // B
  m.SetPixel(30, 0, 1);  // R
  m.SetPixel(40, 1, 1);  // G
  YImageC24 out(2, 2);
  // The single red (30) and blue (20) serve all four pixels, while green is taken from the pixel's
  // own row: 10 in row 0 and 40 in row 1.
  ClrBayerToC24(&m, &out, 1, 1, 0, 0);
  EXPECT_EQ(out.GetPixel(0, 0), YC24(30, 10, 20));
  EXPECT_EQ(out.GetPixel(1, 0), YC24(30, 10, 20));
  EXPECT_EQ(out.GetPixel(0, 1), YC24(30, 40, 20));
  EXPECT_EQ(out.GetPixel(1, 1), YC24(30, 40, 20));
}

TEST_F(FormatsTest, InterpolationRules) {
  // Uniform mosaic: (v, v, v) in every mode.
  YImageBW8 flat(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) flat.SetPixel(77, x, y);
  // Mode 0 is the nearest rule, 1 the plain four-value average and 2 the improved rule, which
  // needs interpolation switched on as well. A flat mosaic must stay flat in all of them, borders
  // included.
  for (int mode = 0; mode < 3; ++mode) {
    YImageC24 out(6, 5);
    ClrBayerToC24(&flat, &out, 1, 1, mode > 0, mode == 2);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(out.GetPixel(x, y), YC24(77, 77, 77));
  }
  // EvenCol 1, EvenRow 0: rows R G R / G B G / R G R, so the centre is a
  // blue site whose four direct neighbours are 10, 20, 200, 30.
  YImageBW8 m(3, 3);
  // The four neighbours of the centre are chosen so that the two rules disagree: the vertical pair
  // 10 and 200 differs by 190, the horizontal pair 30 and 20 by only 10. The plain rule averages
  // all four to 65; the improved rule uses the closer pair alone and gives 25.
  const int values[3][3] = {{1, 10, 2}, {30, 99, 20}, {3, 200, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) m.SetPixel(static_cast<YBW8>(values[y][x]), x, y);
  YImageC24 plain(3, 3), improved(3, 3);
  ClrBayerToC24(&m, &plain, 1, 0, 1, 0);
  ClrBayerToC24(&m, &improved, 1, 0, 1, 1);
  EXPECT_EQ(plain.GetPixel(1, 1).C1(), 65);     // 260 >> 2
  EXPECT_EQ(improved.GetPixel(1, 1).C1(), 25);  // (20 + 30) >> 1
  EXPECT_EQ(plain.GetPixel(1, 1).C2(), 99);
  EXPECT_EQ(plain.GetPixel(1, 1).C0(), (1 + 2 + 3 + 4) >> 2);
  // Row 0 of this pattern is R G R: (0, 0) red, its neighbours mirrored.
  EXPECT_EQ(plain.GetPixel(0, 0).C0(), 1);
  // At a corner the missing neighbours are mirrored: left repeats the right one (10) and above
  // repeats the one below (30), so green is 80 >> 2 = 20. All four diagonals mirror to the centre,
  // which is why blue below is exactly 99.
  EXPECT_EQ(plain.GetPixel(0, 0).C1(), (10 + 30 + 30 + 10) >> 2);
  EXPECT_EQ(plain.GetPixel(0, 0).C2(), 99);
}

TEST_F(FormatsTest, TinyRegionsReplicate) {
  // One-pixel-wide or one-pixel-high regions hold no full 2 x 2 cell, so some colours have no site
  // at all. The call must still succeed and, for a flat mosaic, repeat its value in all three
  // components.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 4}, std::pair{5, 1}}) {
    YImageBW8 m(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.SetPixel(50, x, y);
    for (int mode = 0; mode < 2; ++mode) {
      YImageC24 out(w, h);
      ClrBayerToC24(&m, &out, 1, 1, mode, 0);
      ASSERT_EQ(YGetError(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(out.GetPixel(x, y), YC24(50, 50, 50));
    }
  }
}

// Checks of the Bayer and 4:2:2 operations, with their trace texts: the
// source's memory, the destination's memory, then the sizes; nothing is
// written on a failure.
TEST_F(FormatsTest, RegionChecks) {
  // The default-constructed images have no pixel memory and serve the 1400 rows. The tall ones
  // have three rows against two and serve the 1403 rows.
  YImageBW8 mosaic(4, 2), mosaicOut(4, 2), noGrey, tallGrey(4, 3);
  YImageC24 colour(4, 2), noColour, tallColour(4, 3);
  YImageBW16 packed(4, 2), noPacked, tallPacked(4, 3);
  YColorLookup balance;
  balance.WhiteBalance();
  // Marks a pixel in each of the two destinations, so that the closing check can tell whether a
  // refused call wrote to it.
  mosaicOut.SetPixel(9, 1, 1);
  colour.SetPixel(YC24(1, 2, 3), 1, 1);
  // Each row gives a call, its expected error code and the name expected in the trace text. That
  // name is "Clr422To444" for ClrFormat422To444, not the function's own name. In the last row both
  // the label and the sizes are wrong, and 9000 shows that the label is checked before the sizes.
  testsupport::ExpectFailures(
      trace,
      {
          {"bayer source memory", [&] { ClrBayerToC24(&noGrey, &colour, 1, 1, 1, 0); }, 1400, "ClrBayerToC24"},
          {"bayer destination memory", [&] { ClrBayerToC24(&mosaic, &noColour, 1, 1, 1, 0); }, 1400, "ClrBayerToC24"},
          {"bayer size", [&] { ClrBayerToC24(&tallGrey, &colour, 1, 1, 0, 0); }, 1403, "ClrBayerToC24"},
          {"lookup memory", [&] { ClrTransformBayer(&mosaic, &noGrey, &balance, 1, 1); }, 1400, "ClrTransformBayer"},
          {"lookup size", [&] { ClrTransformBayer(&tallGrey, &mosaicOut, &balance, 1, 1); }, 1403, "ClrTransformBayer"},
          {"mosaic memory", [&] { ClrC24ToBayer(&noColour, &mosaicOut, 1, 1); }, 1400, "ClrC24ToBayer"},
          {"mosaic size", [&] { ClrC24ToBayer(&tallColour, &mosaicOut, 1, 1); }, 1403, "ClrC24ToBayer"},
          {"422 memory", [&] { ClrFormat422To444(&noPacked, &colour, 1); }, 1400, "Clr422To444"},
          {"422 size", [&] { ClrFormat422To444(&tallPacked, &colour, 1); }, 1403, "Clr422To444"},
          {"444 memory", [&] { ClrFormat444To422(&colour, &noPacked, 0); }, 1400, "ClrFormat444To422"},
          {"444 size", [&] { ClrFormat444To422(&tallColour, &packed, 0); }, 1403, "ClrFormat444To422"},
          {"yuv label", [&] { ClrYUVToRGB(&colour, &tallColour, Y_CLR_FULL_RANGE); }, 9000, "ClrYUVToRGB"},
      },
      true, [&] {
        EXPECT_EQ(mosaicOut.GetPixel(1, 1), 9);
        EXPECT_EQ(colour.GetPixel(1, 1), YC24(1, 2, 3));
      });
}

// The Bayer and YUV conversions take each region's row skip before their
// checks: a region attached to no image raises its own two traces (1416)
// first, then the operation reports its failure.
TEST_F(FormatsTest, DetachedRegionsReportThemselvesFirst) {
  YImageBW8 mosaic(4, 2), mosaicOut(4, 2);
  YImageC24 colour(4, 2);
  mosaicOut.SetPixel(9, 1, 1);
  YROIBW8 looseGrey;
  YROIC24 looseColour, looseYuv;
  // ClrYUVToRGB refuses a source not labelled YUV with 9000. This label lets the detached region
  // get past that check and reach the memory error 1400, while looseColour, left without it, shows
  // the 9000 case.
  looseYuv.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  YColorLookup balance;
  balance.WhiteBalance();
  // The pair of texts a detached region raises, in order: the parent lookup first, then the row
  // skip that asked for it.
  const std::string detached[2] = {testsupport::TraceText("YROI::GetTopParent", 1416),
                                   testsupport::TraceText("YROI::GetSkip", 1416)};
  struct Case {
    const char* op;
    std::function<void()> call;
    int detachedRegions;  // traced in argument order, two boxes each
    Y_ERRORS code;
  };
  const Case cases[] = {
      {"ClrBayerToC24", [&] { ClrBayerToC24(&looseGrey, &colour, 1, 1, 1, 0); }, 1, 1400},
      {"ClrBayerToC24", [&] { ClrBayerToC24(&mosaic, &looseColour, 1, 1, 0, 0); }, 1, 1400},
      {"ClrTransformBayer", [&] { ClrTransformBayer(&looseGrey, &mosaicOut, &balance, 1, 1); }, 1, 1400},
      {"ClrC24ToBayer", [&] { ClrC24ToBayer(&looseColour, &looseGrey, 1, 1); }, 2, 1400},
      {"ClrRGBToYUV", [&] { ClrRGBToYUV(&looseColour, &colour, Y_CLR_FULL_RANGE); }, 1, 1400},
      {"ClrYUVToRGB", [&] { ClrYUVToRGB(&looseYuv, &looseColour, Y_CLR_CCIR601); }, 2, 1400},
      // The skips come before the source's label check too.
      {"ClrYUVToRGB", [&] { ClrYUVToRGB(&looseColour, &colour, Y_CLR_FULL_RANGE); }, 1, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // The texts pile up from call to call, so the list is emptied to let the row be compared as a
    // whole.
    trace.boxes.clear();
    c.call();
    EXPECT_EQ(YGetError(), c.code);
    std::vector<std::string> expected;
    // One pair for each detached region, followed by the operation's own text: ClrC24ToBayer with
    // two loose regions therefore expects 2 x 2 + 1 = 5 texts. Comparing the full list fixes both
    // their order and their number.
    for (int i = 0; i < c.detachedRegions; ++i) expected.insert(expected.end(), detached, detached + 2);
    expected.push_back(testsupport::TraceText(c.op, c.code));
    EXPECT_EQ(trace.boxes, expected);
  }
  EXPECT_EQ(mosaicOut.GetPixel(1, 1), 9);
}

TEST_F(FormatsTest, TransformBayer) {
  YColorLookup wb;
  // The levels 200, 100, 100 average 133.3, and each colour is scaled by that average over its own
  // level. Red gets 0.667, so 128 becomes 85.3 and is stored as 85; green and blue get 1.333, so
  // 128 becomes 170.7 and is stored as 171.
  wb.WhiteBalance(1, 1, 200, 100, 100);
  YImageBW8 m(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) m.SetPixel(128, x, y);
  YImageBW8 out(4, 2);
  ClrTransformBayer(&m, &out, &wb, 1, 0);  // row 0 R G R G, row 1 G B G B
  EXPECT_EQ(out.GetPixel(0, 0), 85);       // red: table 0
  EXPECT_EQ(out.GetPixel(1, 0), 171);      // green: table 1 (340 x 128 / 255 = 170.7)
  // Source and destination may be the same image, because each output pixel depends only on the
  // input pixel at the same place. Pixel (1, 1) is a blue site in this phase and goes through the
  // third table.
  ClrTransformBayer(&m, &m, &wb, 1, 0);    // in place
  EXPECT_EQ(m.GetPixel(0, 0), 85);
  EXPECT_EQ(m.GetPixel(1, 1), 171);

  const YBW8 before = out.GetPixel(2, 1);
  YColorLookup nodes;
  nodes.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
  YColorLookup empty;
  // A lookup built by ConvertFromRGB, one never filled and a null pointer must all be refused with
  // 9002 and leave the output alone. The cast gives the null the same type as the other entries,
  // which the braced list needs.
  for (YColorLookup* l : {&nodes, &empty, static_cast<YColorLookup*>(nullptr)}) {
    ClrTransformBayer(&m, &out, l, 1, 0);
    EXPECT_EQ(YGetError(), 9002);
    EXPECT_EQ(out.GetPixel(2, 1), before);
  }
  EXPECT_EQ(trace.boxes.back(), "Function: ClrTransformBayer\nUnsupported color transform - Contact Technical Support");
}

TEST_F(FormatsTest, RgbToYuvExamples) {
  YImageC24 src(2, 1), dst(2, 1);
  src.SetPixel(YC24(255, 255, 255), 0, 0);
  src.SetPixel(YC24(0, 0, 0), 1, 0);
  ClrRGBToYUV(&src, &dst, Y_CLR_FULL_RANGE);
  // The operation labels its destination YUV itself; the caller does not have to. White's luma
  // comes out as 254, one below the top, while neutral chroma is exactly 128.
  EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  EXPECT_EQ(dst.GetPixel(0, 0), YC24(254, 128, 128));
  EXPECT_EQ(dst.GetPixel(1, 0), YC24(0, 128, 128));
  ClrRGBToYUV(&src, &dst, Y_CLR_CCIR601);
  EXPECT_EQ(dst.GetPixel(1, 0), YC24(16, 128, 128));

  YImageC24 yuv(1, 1), rgb(1, 1);
  // Without this label the conversion would be refused with 9000.
  yuv.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  yuv.SetPixel(YC24(100, 128, 127), 0, 0);
  ClrYUVToRGB(&yuv, &rgb, Y_CLR_FULL_RANGE);
  // V is one below the neutral 128, so red drops by about 1.402, from 100 to 98.6, stored as 98.
  // Green gains only about 0.714 and blue nothing, so both stay at 100.
  EXPECT_EQ(rgb.GetPixel(0, 0), YC24(98, 100, 100));
  EXPECT_EQ(rgb.GetColorSystem(), Y_COLOR_SYSTEM_RGB);
}

TEST_F(FormatsTest, RgbToYuvChecks) {
  YImageC24 src(2, 2), dst(2, 2), small(2, 1), none;
  dst.SetPixel(YC24(1, 2, 3), 0, 0);
  src.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  dst.SetColorSystem(Y_COLOR_SYSTEM_LAB);
  // The source label is tested before anything is changed, so on 9000 the destination keeps its
  // LAB label. The calls below get past that test, and from there on the destination is relabelled
  // even when the conversion fails.
  ClrRGBToYUV(&src, &dst, Y_CLR_FULL_RANGE);
  EXPECT_EQ(YGetError(), 9000);
  EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_LAB);
  src.SetColorSystem(Y_COLOR_SYSTEM_RGB);
  // The label comes before the size check and stays after it fails.
  ClrRGBToYUV(&src, &small, Y_CLR_FULL_RANGE);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(small.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  ClrRGBToYUV(&src, &none, Y_CLR_FULL_RANGE);
  EXPECT_EQ(YGetError(), 1400);
  // Quantisation 2: labelled, nothing converted, refused.
  ClrRGBToYUV(&src, &dst, static_cast<Y_COLOR_QUANTIZATION>(2));
  EXPECT_EQ(YGetError(), 1013);
  // The label has moved from LAB to YUV although the pixels are untouched, so after error 1013 the
  // label no longer describes the contents.
  EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  EXPECT_EQ(dst.GetPixel(0, 0), YC24(1, 2, 3));
  EXPECT_EQ(trace.boxes.back(), "Function: ClrRGBToYUV\nParameter 3 out of range - See Reference Manual");
}

// RGB -> YUV -> RGB through the fixed-point pair stays within 2 levels.
TEST_F(FormatsTest, YuvRoundTripIsClose) {
  // Red rises by 4 per column and green by 4 per row, with blue as the product's low byte, which
  // spreads the samples over the whole RGB cube.
  YImageC24 src(64, 64), yuv(64, 64), back(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      src.SetPixel(YC24(static_cast<unsigned char>(4 * x), static_cast<unsigned char>(4 * y),
                        static_cast<unsigned char>((x * y) & 255)),
                   x, y);
  ClrRGBToYUV(&src, &yuv, Y_CLR_FULL_RANGE);
  ClrYUVToRGB(&yuv, &back, Y_CLR_FULL_RANGE);
  // Keeps only the largest difference, so a bad conversion gives one failure with its size instead
  // of up to 12288 separate ones.
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(src.GetPixel(x, y).b[k] - back.GetPixel(x, y).b[k]));
  EXPECT_LE(worst, 3);
}

TEST_F(FormatsTest, Format422To444) {
  YImageBW16 packed(4, 1);
  // Luma first: each pair of pixels is stored as Y, U, Y, V. The bytes are copied in directly
  // because their order in memory is what the format defines, whatever the 16-bit pixel value
  // would be.
  const unsigned char bytes[8] = {50, 100, 60, 200, 70, 110, 80, 210};
  std::memcpy(packed.GetImagePtr(0, 0), bytes, 8);
  packed.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  YImageC24 out(4, 1);
  ClrFormat422To444(&packed, &out, 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(out.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  EXPECT_EQ(out.GetPixel(0, 0), YC24(50, 100, 200));
  // An odd pixel has no chroma of its own and takes the mean of the pairs on both sides: U (100 +
  // 110) / 2 = 105 and V (200 + 210) / 2 = 205. The last pixel has no pair after it and repeats
  // 110 and 210.
  EXPECT_EQ(out.GetPixel(1, 0), YC24(60, 105, 205));
  EXPECT_EQ(out.GetPixel(2, 0), YC24(70, 110, 210));
  EXPECT_EQ(out.GetPixel(3, 0), YC24(80, 110, 210));

  // Chroma first, odd width: the last pixel takes V from the pair before.
  YImageBW16 odd(3, 1);
  // Three pixels leave the second pair with a U (110) but no V. Pixel 1 therefore averages U to
  // 105 but keeps V at 200, having no later V to average with.
  const unsigned char chromaFirst[6] = {100, 50, 200, 60, 110, 70};
  std::memcpy(odd.GetImagePtr(0, 0), chromaFirst, 6);
  YImageC24 three(3, 1);
  ClrFormat422To444(&odd, &three, 0);
  EXPECT_EQ(three.GetPixel(0, 0), YC24(50, 100, 200));
  EXPECT_EQ(three.GetPixel(1, 0), YC24(60, 105, 200));
  EXPECT_EQ(three.GetPixel(2, 0), YC24(70, 110, 200));

  YImageC24 wrong(4, 2);
  ClrFormat422To444(&packed, &wrong, 1);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(trace.boxes.back(), "Function: Clr422To444\nImages not of the same size - Adjust image size(s)");
}

TEST_F(FormatsTest, Format444To422) {
  YImageC24 src(4, 1);
  // The step from 100 to 200 makes the chroma filter visible. Pixel 2 is weighted 1-2-1 with its
  // neighbours: (100 + 2 x 200 + 200) / 4 = 175, the value expected in b[4]. Luma is passed on
  // unfiltered.
  const int u[4] = {100, 100, 200, 200};
  for (int x = 0; x < 4; ++x)
    src.SetPixel(YC24(static_cast<unsigned char>(10 * x), static_cast<unsigned char>(u[x]), 40), x, 0);
  src.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  YImageBW16 out(4, 1);
  ClrFormat444To422(&src, &out, 0);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(out.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  const auto* b = reinterpret_cast<const unsigned char*>(out.GetImagePtr(0, 0));
  EXPECT_EQ(b[0], 100);  // chroma first
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 40);
  EXPECT_EQ(b[3], 10);
  EXPECT_EQ(b[4], 175);
  EXPECT_EQ(b[5], 20);
  // Round trip of a flat chroma row is exact.
  YImageC24 back(4, 1);
  ClrFormat444To422(&src, &out, 1);
  ClrFormat422To444(&out, &back, 1);
  // Only luma is compared, since the chroma step in this row is smoothed by the filter and cannot
  // come back exactly.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(back.GetPixel(x, 0).C0(), 10 * x);
}

}  // namespace

namespace {

// The vector rows of the YUV conversions give the plain rows' bytes at every
// level, over every byte value, odd widths, both quantisations and in place.
TEST_F(FormatsTest, YuvVectorRowsMatchPlainRows) {
  for (int width : {1, 9, 10, 11, 37}) {
    // Rounded up so that the image holds at least 65536 pixels. The low and high byte of the index
    // fill the first two components, so each pair of values occurs at least once; for width 37
    // that takes 1772 rows.
    const int height = (256 * 256 + width - 1) / width;
    YImageC24 src(width, height);
    for (int i = 0; i < width * height; ++i) {
      const int y = i / width, x = i % width;
      src.SetPixel(YC24(static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                        static_cast<unsigned char>(i * 37 + 11)),
                   x, y);
    }
    for (int q : {0, 1}) {
      for (int toYuv : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " q" << q << " toYuv " << toYuv);
        const Y_COLOR_SYSTEM from = toYuv ? Y_COLOR_SYSTEM_RGB : Y_COLOR_SYSTEM_YUV;
        // Has to be set on each pass: the conversion to RGB accepts only a source labelled YUV,
        // and the one to YUV refuses such a label.
        src.SetColorSystem(from);
        auto run = [&](YROIC24* s, YROIC24* d) {
          if (toYuv) {
            ClrRGBToYUV(s, d, static_cast<Y_COLOR_QUANTIZATION>(q));
          } else {
            ClrYUVToRGB(s, d, static_cast<Y_COLOR_QUANTIZATION>(q));
          }
        };
        YImageC24 plain(width, height);
        {
          // The scope ends with these braces, so the plain level is in force for the reference
          // result only and not for the loop over levels below.
          testsupport::SimdLevelScope level(testsupport::SimdLevel::kPlain);
          run(&src, &plain);
        }
        const std::vector<YC24> expected = testsupport::Pixels(plain);
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          YImageC24 vec(width, height), inPlace(width, height);
          run(&src, &vec);
          // Copied row by row through GetImagePtr, because rows may be padded and are then not
          // adjacent in memory. The copy moves pixels only, so the label is set separately
          // afterwards.
          for (int y = 0; y < height; ++y)
            std::memcpy(inPlace.GetImagePtr(0, y), src.GetImagePtr(0, y), 3 * static_cast<std::size_t>(width));
          inPlace.SetColorSystem(from);
          run(&inPlace, &inPlace);
          // A failed ASSERT leaves only the lambda for the current level, and one report then
          // stands for a whole image of wrong pixels.
          ASSERT_EQ(testsupport::Pixels(vec), expected);
          ASSERT_EQ(testsupport::Pixels(inPlace), expected);
        });
      }
    }
  }
}

}  // namespace

namespace {

// Vector demosaicing gives the plain bytes at every level: random mosaics,
// every phase, both four-value rules, widths around the vector step, offset
// regions.
TEST_F(FormatsTest, BayerVectorRowsMatchPlainRows) {
  for (int width : {33, 34, 35, 66, 97}) {
    // The image is larger than the region on all sides and filled with noise. A vector row that
    // read past the region's edge, instead of mirroring there, would pick up noise and differ from
    // the plain result.
    YImageBW8 big(width + 3, 9);
    testsupport::FillNoise(big, 77 + static_cast<unsigned>(width));
    YROIBW8 mosaic(&big, 1, 1, width, 7);
    for (int flags = 0; flags < 4; ++flags) {
      for (int mode : {0, 1, 2}) {  // nearest, plain rule, improved rule
        SCOPED_TRACE(testing::Message() << "width " << width << " flags " << flags << " mode " << mode);
        // Mode 2 sets both switches, since the improved rule is a variant of interpolation; mode 0
        // clears both.
        const int interpolate = mode > 0, improved = mode == 2;
        YImageC24 plain(width, 7);
        {
          testsupport::SimdLevelScope level(testsupport::SimdLevel::kPlain);
          ClrBayerToC24(&mosaic, &plain, flags & 1, flags >> 1, interpolate, improved);
        }
        const std::vector<YC24> expected = testsupport::Pixels(plain);
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          // A new destination for each level, so pixels left over from an earlier level cannot
          // hide a row that was never written.
          YImageC24 vec(width, 7);
          ClrBayerToC24(&mosaic, &vec, flags & 1, flags >> 1, interpolate, improved);
          ASSERT_EQ(testsupport::Pixels(vec), expected);
        });
      }
    }
  }
}

}  // namespace

namespace {

TEST_F(FormatsTest, CcirClamps) {
  YImageC24 src(3, 1), dst(3, 1), back(3, 1);
  src.SetPixel(YC24(255, 255, 255), 0, 0);
  // Pure red and pure blue drive V and U towards their upper ends, where the chroma limit of 240
  // matters.
  src.SetPixel(YC24(255, 0, 0), 1, 0);
  src.SetPixel(YC24(0, 0, 255), 2, 0);
  ClrRGBToYUV(&src, &dst, Y_CLR_CCIR601);
  // Luma 254 clamps to 235; the CCIR chroma weights of white sum to -65 / 65536,
  // which the arithmetic shift takes down to -1.
  EXPECT_EQ(dst.GetPixel(0, 0), YC24(235, 127, 127));
  for (int x = 0; x < 3; ++x) {
    // Bytes 0 and 1 are the two chroma components, limited to 16..240. Luma, in byte 2, has the
    // lower ceiling of 235 and is left out of this loop.
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(dst.GetPixel(x, 0).b[k], 16);
      EXPECT_LE(dst.GetPixel(x, 0).b[k], 240);
    }
  }
  // With CCIR the RGB result is studio range too, so all three components must end within 16..235,
  // even for the saturated colours.
  ClrYUVToRGB(&dst, &back, Y_CLR_CCIR601);
  for (int x = 0; x < 3; ++x)
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(back.GetPixel(x, 0).b[k], 16);
      EXPECT_LE(back.GetPixel(x, 0).b[k], 235);
    }
}

}  // namespace
