// Histogram moments, features, entropy, equalisation and projections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "histogram/HistogramMoments.h"

namespace {

using testsupport::ExpectFailures;
using testsupport::Fill;
using testsupport::FillNoise;

// Builds a 256-bin histogram with only the listed levels occupied. Bins are assigned, not added
// to, so a level listed twice keeps its last count. Levels must be 0..255, as nothing here checks
// them; an empty list gives a histogram without pixels.
YBW8HistogramVector Histogram(std::initializer_list<std::pair<int, unsigned>> bins) {
  YBW8HistogramVector h(256);
  h.SetNumElements(256);
  h.Clear();
  for (auto [v, c] : bins) h[static_cast<unsigned>(v)] = c;
  return h;
}

// Both levels lie 5 from the mean of 15, so the central moments are 25, 0 and 625. The raw ones
// are means of powers: (100 + 400) / 2 = 250, (1000 + 8000) / 2 = 4500 and (10000 + 160000) / 2 =
// 85000.
TEST(HistogramMoments, TwoEqualBinsGiveTheWorkedValues) {
  YBW8HistogramVector h = Histogram({{10, 1}, {20, 1}});
  float mean = 0, c2 = 0, c3 = -1, c4 = 0;
  ImgHistogramCenteredMoments(&h, mean, c2, c3, c4, 0, 255);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_FLOAT_EQ(mean, 15);
  EXPECT_FLOAT_EQ(c2, 25);
  EXPECT_NEAR(c3, 0, 1e-3);
  EXPECT_FLOAT_EQ(c4, 625);
  float m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  ImgHistogramMoments(&h, m1, m2, m3, m4, 0, 255);
  EXPECT_FLOAT_EQ(m1, 15);
  EXPECT_FLOAT_EQ(m2, 250);
  EXPECT_FLOAT_EQ(m3, 4500);
  EXPECT_FLOAT_EQ(m4, 85000);
  // Starts at 1 because the expected skew is 0: an output that was never written would fail. The
  // kurtosis is the excess over the normal curve, 625 / (25 * 25) - 3 = -2.
  float variance = 0, skew = 1;
  EXPECT_FLOAT_EQ(ImgHistogramKurtosis(&h, mean, variance, skew, 0, 255), -2);
  EXPECT_FLOAT_EQ(variance, 25);
  EXPECT_NEAR(skew, 0, 1e-4);
  EXPECT_FLOAT_EQ(ImgHistogramMean(&h, 0, 255), 15);
  // The divisor is the pixel count and not one less: 50 / 2 = 25 gives 5, whereas 50 / 1 would
  // give about 7.07.
  EXPECT_FLOAT_EQ(ImgHistogramStandardDeviation(&h, mean, 0, 255), 5);
  // A range that holds one of the two bins.
  EXPECT_FLOAT_EQ(ImgHistogramVariance(&h, mean, 15, 255), 0);
  // `mean` is an output of the variance call too, and now covers only the level 20 that lies in
  // 15..255.
  EXPECT_FLOAT_EQ(mean, 20);
}

TEST(HistogramMoments, FailuresLeaveOutputsAndNameTheStatistic) {
  TraceCapture trace;
  // The only occupied level is 200, so the range 0..100 is valid but holds no pixel. The short
  // histogram is asked for 0..5, which lies inside its 10 bins, so only its size can be refused.
  YBW8HistogramVector h = Histogram({{200, 3}});
  YBW8HistogramVector shortHist(10);
  shortHist.SetNumElements(10);
  float m = 7;
  ExpectFailures(
      trace, {
                 {"empty range", [&] { ImgHistogramMoments(&h, m, 0, 100); }, 1051, "ImgHistogramMoments (1)"},
                 {"not 256 bins", [&] { ImgHistogramMoments(&shortHist, m, 0, 5); }, 1613, "ImgHistogramMoments (1)"},
                 {"first beyond", [&] { ImgHistogramMoments(&h, m, 256, 5); }, 1011, "ImgHistogramMoments (1)"},
                 {"last beyond", [&] { ImgHistogramMoments(&h, m, 0, 300); }, 1012, "ImgHistogramMoments (1)"},
             });
  EXPECT_EQ(m, 7);
  trace.boxes.clear();
  float mean = 0;
  // The return value is the statistic, so a failure shows as 0 and the code has to be read from
  // YGetError. Two boxes are expected, with ImgHistogramVariance named in the second.
  EXPECT_EQ(ImgHistogramVariance(&h, mean, 0, 10), 0);
  EXPECT_EQ(YGetError(), 1051);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_NE(trace.boxes[1].find("ImgHistogramVariance"), std::string::npos);
}

TEST(HistogramFeatures, TableOfFeatures) {
  // Levels 7 and 9 tie at 9 pixels. Over 4..9 the count is 9 + 9 = 18; over 7..9 the mean is (63 +
  // 81) / 18 = 8 and each pixel lies 1 from it, so the deviation is 1.
  YBW8HistogramVector h = Histogram({{3, 5}, {7, 9}, {9, 9}, {12, 1}});
  struct Case {
    IMG_HISTOGRAM_FEATURE f;
    int lo, hi;
    float expected;
  } cases[] = {
      {yImgMostFrequentPixelValue, 0, 255, 7},  // ties: the smallest level
      {yImgMostFrequentPixelFrequency, 0, 255, 9},
      {yImgLeastFrequentPixelValue, 3, 12, 4},  // empty bins count
      {yImgLeastFrequentPixelFrequency, 3, 12, 0},
      {yImgLeastFrequentPixelValue, 9, 12, 10},
      {yImgSmallestPixelValue, 0, 255, 3},
      {yImgSmallestPixelValue, 13, 200, 201},  // none: MaxIndex + 1
      {yImgGreatestPixelValue, 0, 255, 12},
      {yImgGreatestPixelValue, 13, 200, 12},  // none: MinIndex - 1
      {yImgPixelCount, 4, 9, 18},
      {yImgAveragePixelValue, 7, 9, 8},
      {yImgPixelValueStdDev, 7, 9, 1},
      {yImgMostFrequentPixelValue, 100, 110, 0},      // no pixel: 0
      {yImgLeastFrequentPixelFrequency, 20, 10, -1},  // empty range
      {static_cast<IMG_HISTOGRAM_FEATURE>(9), 0, 255, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "feature " << c.f << " " << c.lo << ".." << c.hi);
    EXPECT_FLOAT_EQ(ImgAnalyseHistogram(&h, c.f, c.lo, c.hi), c.expected);
    // Holds for the odd rows of the table too: a range without pixels, a reversed range and an
    // unknown feature raise no error and show only in the returned value.
    EXPECT_EQ(YGetError(), 0);
  }
  YBW8HistogramVector flat(256);
  flat.SetNumElements(256);
  for (unsigned i = 0; i < 256; ++i) flat[i] = 4;
  // With equal bins the tie goes to the first level of the range, 17, and not to the first of the
  // histogram.
  EXPECT_EQ(ImgAnalyseHistogram(&flat, yImgMostFrequentPixelValue, 17, 90), 17);
}

TEST(HistogramFeatures, OlderVectorFormsServeTheirFeatures) {
  TraceCapture trace;
  YVector v;
  v.SetType(2, 0, 0);
  // Only two bins are written, so the expected mean relies on SetType leaving the others at 0: (10
  // * 1 + 20 * 3) / 4 = 17.5.
  unsigned* bins = static_cast<unsigned*>(v.GetDataPtr());
  bins[10] = 1;
  bins[20] = 3;
  int whole = -5;
  float real = -5;
  EXPECT_EQ(ImgAnalyseHistogram(&v, 0, 255, 0, whole), 0);
  EXPECT_EQ(whole, 20);
  EXPECT_EQ(ImgAnalyseHistogram(&v, 0, 255, 7, real), 0);
  EXPECT_FLOAT_EQ(real, 17.5f);
  // Reset to a value that no feature here returns, so the next check can tell an untouched output
  // from a written one. The integer form returns 0 for feature 7 and writes nothing; the float
  // form above serves it.
  whole = -5;
  EXPECT_EQ(ImgAnalyseHistogram(&v, 0, 255, 7, whole), 0);  // not served: untouched
  EXPECT_EQ(whole, -5);
  YVector lut;
  lut.SetType(3, 0, 0);
  ExpectFailures(
      trace, {{"not a histogram", [&] { ImgAnalyseHistogram(&lut, 0, 255, 0, whole); }, 1602, "ImgAnalyseHistogram"}});
}

// Entropy is the sum of -p * log2(p) over the occupied bins: two equal bins give 1 bit, four give
// 2, and a single bin gives 0.
TEST(HistogramEntropy, BitsOfTheBins) {
  YBW8HistogramVector two = Histogram({{3, 50}, {9, 50}});
  EXPECT_NEAR(two.Entropy(0, 0xFFFFFFFF), 1.0f, 1e-6);
  YBW8HistogramVector one = Histogram({{3, 50}});
  EXPECT_NEAR(one.Entropy(0, 0xFFFFFFFF), 0.0f, 1e-6);
  YBW8HistogramVector four = Histogram({{0, 7}, {1, 7}, {2, 7}, {3, 7}});
  EXPECT_NEAR(four.Entropy(0, 3), 2.0f, 1e-5);
  EXPECT_NEAR(four.Entropy(2, 3), 1.0f, 1e-5);
  EXPECT_EQ(four.Entropy(10, 20), 0.0f);  // no pixel
  TraceCapture trace;
  // 0xFFFFFFFF is accepted as the last level in the calls above, while 256 is refused, so the
  // largest unsigned value stands for an open end and not for an ordinary level.
  ExpectFailures(trace, {{"first", [&] { four.Entropy(256, 0xFFFFFFFF); }, 1011, "YBW8HistogramVector::Entropy"},
                         {"last", [&] { four.Entropy(0, 256); }, 1012, "YBW8HistogramVector::Entropy"}});
}

TEST(HistogramBW16, SelectedBitsAndSaturation) {
  YImageBW16 img(4, 1);
  const YBW16 px[] = {0x0120, 0x0FF0, 0xF000, 0x0010};
  for (int x = 0; x < 4; ++x) img.SetPixel(px[x], x, 0);
  YBW8HistogramVector h;
  // Takes 8 bits from bit 11 downwards, which is (v >> 4) & 0xFF: 0x0120 falls in bin 0x12, 0x0FF0
  // in 0xFF and 0x0010 in 0x01. In 0xF000 the set bits lie above the window, so it falls in bin 0.
  ImgHistogram(&img, &h, 11, 8, 0);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(h.GetNumElements(), 256u);
  EXPECT_EQ(h[0x12], 1u);
  EXPECT_EQ(h[0xFF], 1u);
  EXPECT_EQ(h[0x01], 1u);
  // With saturation on, a value that has bits above the window goes to the top bin instead of
  // wrapping round to bin 0.
  ImgHistogram(&img, &h, 11, 8, 1);
  EXPECT_EQ(h[0xFF], 2u);  // 0xF000 has bits above bit 11
  // Two bits give 1 << 2 = 4 bins, and the vector is resized to match. Bits 15 and 14 are set only
  // in 0xF000, which lands in bin 3.
  ImgHistogram(&img, &h, 15, 2, 0);
  ASSERT_EQ(h.GetNumElements(), 4u);
  EXPECT_EQ(h[0], 3u);
  EXPECT_EQ(h[3], 1u);
  TraceCapture trace;
  // Bit 16 does not exist in a 16-bit pixel, and 5 bits from bit 3 downwards would run below bit
  // 0. The element count checked afterwards shows that the refused calls did not resize `h`.
  YImageBW16 none;
  ExpectFailures(trace,
                 {{"void", [&] { ImgHistogram(&none, &h, 16, 8, 0); }, 1400, "ImgHistogram (YBW16)"},
                  {"high bit", [&] { ImgHistogram(&img, &h, 16, 8, 0); }, 1013, "ImgHistogram (YBW16)"},
                  {"bits", [&] { ImgHistogram(&img, &h, 3, 5, 0); }, 1014, "ImgHistogram (YBW16)"}},
                 false);
  EXPECT_EQ(h.GetNumElements(), 4u);
}

TEST(HistogramVector, CountsEveryPixelIntoAType2Vector) {
  YImageBW8 img(37, 5);
  FillNoise(img, 4);
  // The region is smaller than the image on all sides, so pixels counted from outside it would
  // disturb the bins.
  YROIBW8 roi(&img, 3, 1, 30, 3);
  YVector v;
  ASSERT_EQ(ImgHistogram(&roi, &v), 0);
  EXPECT_EQ(v.GetVectType(), 2);
  std::vector<unsigned> expected(256, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 30; ++x) ++expected[roi.GetPixel(x, y)];
  const unsigned* bins = static_cast<const unsigned*>(v.GetDataPtr());
  EXPECT_EQ(std::vector<unsigned>(bins, bins + 256), expected);
}

// Five bins show that the sum follows the size of its input and is not tied to 256; `c` starts
// empty and is sized by the call. Each bin includes its own count: 1, 1 + 2, 1 + 2 + 3 and so on.
TEST(HistogramCumulate, RunningInclusiveSum) {
  YBW8HistogramVector h(5), c;
  h.SetNumElements(5);
  for (unsigned i = 0; i < 5; ++i) h[i] = i + 1;
  ImgCumulateHistogram(&h, &c);
  ASSERT_EQ(c.GetNumElements(), 5u);
  const unsigned expected[] = {1, 3, 6, 10, 15};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(c[i], expected[i]);
}

TEST(Equalize, TablesOfBothForms) {
  // One occupied level splits the table in two. The expected entries follow the share of pixels
  // strictly below a level, which is 0 up to and including 100 and the whole count from 101 on.
  YBW8HistogramVector h = Histogram({{100, 40}});
  YBW8Vector lut;
  ImgSetupEqualize(&h, &lut);
  ASSERT_EQ(lut.GetNumElements(), 256u);
  for (unsigned j = 0; j < 256; ++j) EXPECT_EQ(lut[j], j <= 100 ? 0 : 255) << j;
  // The older vector: scale 256, levels past the last occupied one at 255.
  YVector vh, vl;
  vh.SetType(2, 0, 0);
  auto* bins = static_cast<unsigned*>(vh.GetDataPtr());
  // Half of the pixels lie below level 1, so its entry is 256 / 2 = 128. From level 2 on the full
  // scale of 256 would not fit a byte, and the entry is 255.
  bins[0] = 1;
  bins[1] = 1;
  ImgSetupEqualize(&vh, &vl);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(vl.GetVectType(), 3);
  auto* table = static_cast<unsigned char*>(vl.GetDataPtr());
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 128);
  EXPECT_EQ(table[2], 255);
  EXPECT_EQ(table[255], 255);
}

TEST(Equalize, EmptyHistogramGivesTheIdentity) {
  // Without pixels there is no share to scale by, and each level must map to itself.
  YBW8HistogramVector h = Histogram({});
  YBW8Vector lut;
  ImgSetupEqualize(&h, &lut);
  for (unsigned j = 0; j < 256; ++j) EXPECT_EQ(lut[j], j);
  TraceCapture trace;
  YBW8HistogramVector shortHist(3);
  shortHist.SetNumElements(3);
  YVector lutVector;
  // A type 3 vector is a lookup table and not a histogram, so it is refused as the source even
  // though it has the type of a result.
  lutVector.SetType(3, 0, 0);
  ExpectFailures(trace,
                 {{"bins", [&] { ImgSetupEqualize(&shortHist, &lut); }, 1613, "ImgSetupEqualize (YBW8HistogramVector)"},
                  {"type", [&] { ImgSetupEqualize(&lutVector, &lutVector); }, 1603, "ImgSetupEqualize (YVector)"}});
}

TEST(Equalize, ImageThroughItsOwnTable) {
  YImageBW8 src(16, 16), dst(16, 16);
  Fill(src, [](int x, int y) { return (x * y) & 0xFF; });
  YBW8HistogramVector h;
  ImgHistogram(&src, &h);
  YBW8Vector lut;
  ImgSetupEqualize(&h, &lut);
  // The one-step form must give the same pixels as building the histogram and the table by hand
  // and looking each level up.
  ImgEqualize(&src, &dst);
  ASSERT_EQ(YGetError(), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(dst.GetPixel(x, y), lut[src.GetPixel(x, y)]);
  TraceCapture trace;
  YImageBW8 none, small(3, 3);
  // The failing step raises its own trace first, then the operation's.
  const std::pair<YROIBW8*, Y_ERRORS> cases[] = {{&none, 1400}, {&small, 1403}};
  for (auto [region, code] : cases) {
    trace.boxes.clear();
    // The address decides the role of the region: the void image is passed as the source, the 3 x
    // 3 one as a destination that does not match the 16 x 16 source.
    if (region == &none) ImgEqualize(&none, &dst);
    else ImgEqualize(&src, region);
    EXPECT_EQ(YGetError(), code);
    ASSERT_GE(trace.boxes.size(), 2u);
    EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("ImgEqualize", code));
  }
}

// Projections against a brute-force sum, at every level, for widths 1..40
// at every misalignment and heights that cross the 16-bit block of rows.
TEST(Projections, EqualBruteForceAtEveryLevel) {
  // A 16-bit column sum holds 257 rows of 255, exactly 65535; the 258th takes it to 65790. The
  // rows of 255 run to 279, so the height of 258 just crosses that limit, and 300 adds rows of
  // mixed values.
  YImageBW8 img(80, 300);
  Fill(img, [&](int x, int y) { return y < 280 ? 255 : (x * 7 + y) & 0xFF; });  // worst case for the partial sums
  // Brute-force sums once: column sums per height, prefix sums of every row.
  std::vector<std::vector<unsigned>> prefix(300, std::vector<unsigned>(81, 0));
  // prefix[y][k] is the sum of the first k pixels of row y, so a stretch of w pixels from `off`
  // costs one subtraction instead of a new loop for each offset and width.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 80; ++x) prefix[y][x + 1] = prefix[y][x] + img.GetPixel(x, y);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (int h : {1, 258, 300}) {
      // Rebuilt for each height, since the column sums depend on the rows included; one array then
      // serves each offset and width as a slice.
      std::vector<unsigned> colSum(80, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 80; ++x) colSum[x] += img.GetPixel(x, y);
      for (int off = 0; off < 33; ++off)  // every misalignment of a 32-byte step
        for (int w = 1; w <= 40; ++w) {
          YROIBW8 roi(&img, off, 0, w, h);
          YBW32Vector row, col;
          // The projection on a row adds up each column and has w sums, and the one on a column
          // adds up each row and has h.
          ImgProjectOnARow(&roi, &row);
          ImgProjectOnAColumn(&roi, &col);
          ASSERT_EQ(row.GetNumElements(), static_cast<unsigned>(w));
          ASSERT_EQ(col.GetNumElements(), static_cast<unsigned>(h));
          std::vector<unsigned> ec(h);
          for (int y = 0; y < h; ++y) ec[y] = prefix[y][off + w] - prefix[y][off];
          ASSERT_EQ(std::vector<unsigned>(row.GetDataPtr(), row.GetDataPtr() + w),
                    std::vector<unsigned>(colSum.begin() + off, colSum.begin() + off + w))
              << off << " " << w << " " << h;
          ASSERT_EQ(std::vector<unsigned>(col.GetDataPtr(), col.GetDataPtr() + h), ec) << off << " " << w << " " << h;
        }
    }
  });
}

TEST(Projections, SixteenBitAndOlderVectorForms) {
  YImageBW16 wide(3, 2);
  // The levels are close to the 16-bit maximum, so even two of them need a 32-bit sum: 60000 +
  // 60010 = 120010 in column 0, and 60010 + 60011 + 60012 = 180033 in row 1.
  Fill(wide, [](int x, int y) { return 60000 + x + 10 * y; });
  YBW32Vector row, col;
  ImgProjectOnARow(&wide, &row);
  ImgProjectOnAColumn(&wide, &col);
  EXPECT_EQ(row[0], 120010u);
  EXPECT_EQ(row[2], 120014u);
  EXPECT_EQ(col[1], 180033u);
  YImageBW8 img(5, 3);
  Fill(img, [](int x, int y) { return x + y; });
  // One vector serves both calls and must take the new length each time, first 5 and then 3.
  // Column 4 sums to 4 + 5 + 6 = 15, and row 2 to 2 + 3 + 4 + 5 + 6 = 20.
  YVector v;
  ASSERT_EQ(ImgProjectOnARow(&img, &v), 0);
  EXPECT_EQ(v.GetVectType(), 2);
  EXPECT_EQ(v.GetGroupLength(), 5);
  EXPECT_EQ(static_cast<unsigned*>(v.GetDataPtr())[4], 15u);
  ASSERT_EQ(ImgProjectOnAColumn(&img, &v), 0);
  EXPECT_EQ(v.GetGroupLength(), 3);
  EXPECT_EQ(static_cast<unsigned*>(v.GetDataPtr())[2], 20u);
  TraceCapture trace;
  YImageBW8 none;
  ExpectFailures(trace, {{"row", [&] { ImgProjectOnARow(&none, &v); }, 1400, "ImgProjectOnARow (YVector)"},
                         {"column", [&] { ImgProjectOnAColumn(&none, &v); }, 1400, "ImgProjectOnAColumn"},
                         {"bw8", [&] { ImgProjectOnARow(&none, &row); }, 1400, "ImgProjectOnARow (BW8 Image)"}});
}

}  // namespace
