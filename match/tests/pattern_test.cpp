// The pattern: runs at identity, rotated and mirrored, scores in every mode
// against a double reference, the vector bodies against the plain one, and
// the copy of the resampled pattern.
#include <gtest/gtest.h>

#include <random>

#include "MatchFixtures.h"
#include "SimdLevels.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YMatch.h"
#include "pattern/CorrelateRuns.h"

namespace {

struct Scene {
  YImageBW8 pattern{13, 9};
  YImageBW8 image{40, 30};
  YPattern p;
  Scene(unsigned seed = 1) {
    std::mt19937 rng(seed);
    for (int y = 0; y < pattern.GetHeight(); ++y)
      for (int x = 0; x < pattern.GetWidth(); ++x) pattern.SetPixel(static_cast<YBW8>(rng()), x, y);
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) image.SetPixel(static_cast<YBW8>(rng()), x, y);
    p.SetPattern(&pattern);
    p.SetImage(&image);
    p.SetTransform(1, 0, 0, 0, 1, 0);
    p.SetupRuns(image.GetRowPitch());
  }
};

std::vector<std::uint8_t> Window(YImageBW8& img, int x0, int y0, int w, int h) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(img.GetPixel(x0 + x, y0 + y));
  return v;
}


TEST(Pattern, IdentityRunsReproduceThePatternRowByRow) {
  Scene s;
  EXPECT_EQ(s.p.GetNumRuns(), 9u);
  EXPECT_EQ(s.p.GetMinX(), 0);
  EXPECT_EQ(s.p.GetMaxX(), 12);
  EXPECT_EQ(s.p.GetMinY(), 0);
  EXPECT_EQ(s.p.GetMaxY(), 8);
  EXPECT_EQ(s.p.GetNumSamples(), 13u * 9u);
  for (unsigned r = 0; r < 9; ++r) {
    const auto& run = s.p.GetRuns()[r];
    EXPECT_EQ(run.offset, static_cast<int>(r) * s.image.GetRowPitch());
    for (int x = 0; x < 13; ++x) EXPECT_EQ(s.p.GetSamples()[run.begin + x], s.pattern.GetPixel(x, r));
  }
}

TEST(Pattern, CorrelateEqualsTheDoubleReferenceInEveryMode) {
  // Through the matcher, whose setters reach the pattern's modes.
  YImageBW8 pattern(13, 9), image(40, 30);
  std::mt19937 rng(7);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) pattern.SetPixel(static_cast<YBW8>(rng()), x, y);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) image.SetPixel(static_cast<YBW8>(rng()), x, y);
  YMatch m;
  m.SetPattern(&pattern);
  m.SetImage(&image);
  m.SetTransform(1, 0, 0, 0, 1, 0);
  m.SetupRuns(image.GetRowPitch());
  const std::vector<std::uint8_t> p = Window(pattern, 0, 0, 13, 9);
  for (auto mode : {Y_MATCH_STANDARD, Y_MATCH_OFFSET_NORMALIZED, Y_MATCH_GAIN_NORMALIZED, Y_MATCH_NORMALIZED})
    for (auto contrast : {MCH_CONTRAST_NORMAL, MCH_CONTRAST_INVERSE, MCH_CONTRAST_ANY}) {
      m.SetCorrelationMode(mode);
      m.SetContrastMode(contrast);
      for (auto [x, y] : {std::pair{0, 0}, {5, 3}, {27, 21}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " contrast " << contrast << " at " << x << "," << y);
        EXPECT_NEAR(m.Correlate(x, y), matchtest::ReferenceScore(p, Window(image, x, y, 13, 9), mode, contrast), 1e-6);
      }
    }
}

TEST(Pattern, PerfectAndInverseMatchesByContrastMode) {
  YImageBW8 pattern(6, 4), image(6, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      pattern.SetPixel(static_cast<YBW8>(10 * x + 7 * y + 3), x, y);
      image.SetPixel(static_cast<YBW8>(10 * x + 7 * y + 3), x, y);
      image.SetPixel(static_cast<YBW8>(255 - (10 * x + 7 * y + 3)), x, y + 4);
    }
  YMatch m;
  m.SetPattern(&pattern);
  m.SetImage(&image);
  m.SetTransform(1, 0, 0, 0, 1, 0);
  m.SetupRuns(image.GetRowPitch());
  const struct {
    MCH_CONTRAST_MODE contrast;
    float same, inverse;
  } cases[] = {{MCH_CONTRAST_NORMAL, 1, -1}, {MCH_CONTRAST_INVERSE, -1, 1}, {MCH_CONTRAST_ANY, 1, 1}};
  for (const auto& c : cases) {
    m.SetContrastMode(c.contrast);
    EXPECT_NEAR(m.Correlate(0, 0), c.same, 1e-6);
    EXPECT_NEAR(m.Correlate(0, 4), c.inverse, 1e-6);
  }
}

TEST(Pattern, BoundsOfTheRunsDecideOutside) {
  Scene s;
  EXPECT_NE(s.p.Correlate(27, 21), -2.0f);  // touches the last column and row
  EXPECT_EQ(s.p.Correlate(28, 21), -2.0f);
  EXPECT_EQ(s.p.Correlate(27, 22), -2.0f);
  EXPECT_EQ(s.p.Correlate(-1, 0), -2.0f);
  EXPECT_EQ(s.p.Correlate(0, -1), -2.0f);
}

TEST(Pattern, NoVarianceAndNoSamplesGiveMinusOne) {
  YImageBW8 pattern(4, 4), image(8, 8);
  testsupport::Fill(pattern, [](int x, int y) { return 10 + x + 4 * y; });
  testsupport::Fill(image, [](int, int) { return 77; });
  YMatch m;
  m.SetPattern(&pattern);
  m.SetImage(&image);
  m.SetTransform(1, 0, 0, 0, 1, 0);
  m.SetupRuns(image.GetRowPitch());
  for (auto contrast : {MCH_CONTRAST_NORMAL, MCH_CONTRAST_INVERSE, MCH_CONTRAST_ANY}) {
    m.SetContrastMode(contrast);
    EXPECT_EQ(m.Correlate(1, 1), -1.0f);  // uniform window, mode 3
  }
  m.SetCorrelationMode(Y_MATCH_STANDARD);
  m.SetContrastMode(MCH_CONTRAST_NORMAL);
  EXPECT_GT(m.Correlate(1, 1), 0.0f);  // mode 0 scores it
  // Every pixel below the threshold: no runs, N = 0.
  m.SetDontCareThreshold(200);
  m.SetupRuns(image.GetRowPitch());
  EXPECT_EQ(m.GetNumRuns(), 0u);
  m.SetCorrelationMode(Y_MATCH_NORMALIZED);
  EXPECT_EQ(m.Correlate(1, 1), -1.0f);
}

TEST(Pattern, DontCarePixelsSplitRunsAndColourTestsByteZero) {
  YImageC24 pattern(3, 1), image(5, 5);
  pattern.SetPixel(YC24{250, 250, 40}, 0, 0);  // byte 0 (in memory) is 40: don't care
  pattern.SetPixel(YC24{10, 10, 200}, 1, 0);
  pattern.SetPixel(YC24{90, 80, 150}, 2, 0);
  YMatch m;
  m.SetDontCareThreshold(100);
  m.SetPattern(&pattern);
  m.SetTransform(1, 0, 0, 0, 1, 0);
  m.SetupRuns(image.GetRowPitch());
  ASSERT_EQ(m.GetNumRuns(), 1u);
  EXPECT_EQ(m.GetNumSamples(), 6u);  // two kept pixels, three bytes each
  EXPECT_EQ(m.GetRuns()[0].offset, 3);

  YImageBW8 grey(5, 1), img(8, 2);
  testsupport::Fill(grey, [](int x, int) { return x == 2 ? 0 : 100 + x; });
  YMatch g;
  g.SetDontCareThreshold(50);
  g.SetPattern(&grey);
  g.SetTransform(1, 0, 0, 0, 1, 0);
  g.SetupRuns(img.GetRowPitch());
  ASSERT_EQ(g.GetNumRuns(), 2u);
  EXPECT_EQ(g.GetRuns()[1].offset, 3);
}

TEST(Pattern, RotatedHalfTurnKeepsEveryPixelAndZeroScaleFails) {
  Scene s;
  s.p.SetTransform(6.5f, 4.5f, 19.5f, 14.5f, 0.5f, 1, 1, 1, 1);  // half a turn in revolutions
  s.p.SetupRuns(s.image.GetRowPitch());
  EXPECT_EQ(s.p.GetNumSamples(), 13u * 9u);
  // At small angles either way the runs keep the full pattern area.
  for (float a : {0.01f, -0.01f}) {
    s.p.SetTransform(6.5f, 4.5f, 20.0f, 15.0f, a, 1, 1, 1, 1);
    s.p.SetupRuns(s.image.GetRowPitch());
    EXPECT_NEAR(static_cast<double>(s.p.GetNumSamples()), 117.0, 12.0);
  }
  TraceCapture trace(Y_TRACE_SILENT);
  YOk();
  const unsigned before = s.p.GetNumSamples();
  s.p.SetTransform(6.5f, 4.5f, 20.0f, 15.0f, 0.0f, 0.0f, 1, 1, 1);
  s.p.SetupRuns(s.image.GetRowPitch());
  EXPECT_EQ(YGetError(), 1051);
  EXPECT_EQ(s.p.GetNumSamples(), before);
}

TEST(Pattern, MirroredTransformResamplesTheMirror) {
  Scene s;
  s.p.SetTransform(-1, 0, 12, 0, 1, 0);  // x = 12 - u
  YOk();
  s.p.SetupRuns(s.image.GetRowPitch());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(s.p.GetNumSamples(), 13u * 9u);
  EXPECT_EQ(s.p.GetSamples()[s.p.GetRuns()[0].begin], s.pattern.GetPixel(12, 0));
}

TEST(Pattern, CopyWritesTheResampledPatternAndRefusesAWrongDestination) {
  Scene s;
  YImageBW8 out(s.image.GetWidth(), s.image.GetHeight());  // same pitch as the image
  testsupport::Fill(out, [](int, int) { return 0; });
  s.p.Copy(&out);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(out.GetPixel(x, y), s.pattern.GetPixel(x, y));
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 small(5, 5);
  const auto before = testsupport::AllBytes(small);
  s.p.Copy(&small);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(testsupport::AllBytes(small), before);
}

// The vector bodies against the plain sums: runs of 1 to 40 bytes at every
// image alignment, the image region ending right at the run's last byte.
TEST(Pattern, VectorBodiesEqualPlainForEveryRunLengthAndAlignment) {
  std::mt19937 rng(3);
  for (std::uint32_t len = 1; len <= 40; ++len) {
    std::vector<std::uint8_t> samples(8 + 2 * len + 16);
    for (auto& b : samples) b = static_cast<std::uint8_t>(rng());
    for (int align = 0; align < 32; ++align) {
      // Exactly the bytes read, in their own heap block: ASan sees an over-read.
      std::vector<std::uint8_t> image(align + 2 * len + 3);
      for (auto& b : image) b = static_cast<std::uint8_t>(rng());
      const lumarix::match::RunRef runs[2] = {{8, 8 + len, align},
                                              {8 + len, 8 + 2 * len, align + static_cast<int>(len) + 3}};
      lumarix::match::RunSums plain;
      lumarix::match::CorrelateRunsPlain(samples.data(), runs, 2, image.data(), plain);
      testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
        lumarix::match::RunSums s;
        lumarix::match::CorrelateRuns(samples.data(), runs, 2, image.data(), s);
        ASSERT_EQ(s.si, plain.si) << len << " " << align;
        ASSERT_EQ(s.sii, plain.sii) << len << " " << align;
        ASSERT_EQ(s.sip, plain.sip) << len << " " << align;
      });
    }
  }
}

TEST(Pattern, LongRunsKeepExactSumsAtEveryLevel) {
  // 300 000 bytes of 255: the squared sums pass 2^32 within one run.
  const std::uint32_t len = 300000;
  std::vector<std::uint8_t> samples(8 + len + 16, 255), image(len, 255);
  const lumarix::match::RunRef run{8, 8 + len, 0};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    lumarix::match::RunSums s;
    lumarix::match::CorrelateRuns(samples.data(), &run, 1, image.data(), s);
    EXPECT_EQ(s.sii, std::uint64_t{len} * 255 * 255);
    EXPECT_EQ(s.sip, std::uint64_t{len} * 255 * 255);
    EXPECT_EQ(s.si, std::uint64_t{len} * 255);
  });
}

}  // namespace

// Runs built for an image of a given size: a resampled pattern with more
// rows, or more pixels, than that image gets no runs and no offset, without
// its samples being built; one that fits gets the runs of the plain form.
TEST(Pattern, RunsForAnImageSizeSkipPatternsThatCannotFit) {
  YImageBW8 pattern(8, 8), image(64, 48);
  testsupport::FillNoise(pattern, 3);
  testsupport::FillNoise(image, 4);
  YMatch m;
  m.SetPattern(&pattern);
  m.SetImage(&image);
  m.SetTransform(1, 0, 0, 0, 1, 0);
  m.SetupRuns(image.GetRowPitch());
  const unsigned plainRuns = m.GetNumRuns();
  const float plainScore = m.Correlate(5, 7);
  m.SetupRuns(image.GetRowPitch(), 64, 48);
  EXPECT_EQ(m.GetNumRuns(), plainRuns);
  EXPECT_EQ(m.Correlate(5, 7), plainScore);
  const struct { float sx, sy; } outgrown[] = {{1.0f, 1048576.0f}, {1000.0f, 1.0f}, {7.0f, 7.0f}};
  for (const auto& c : outgrown) {
    SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy);
    YOk();
    m.SetTransform(4, 4, 4, 4, 0.0f, c.sx, c.sy, 1.0f, 1.0f);
    m.SetupRuns(image.GetRowPitch(), 64, 48);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(m.GetNumRuns(), 0u);
    for (auto [x, y] : {std::pair{0, 0}, {30, 20}, {-5, 3}}) EXPECT_EQ(m.Correlate(x, y), -2.0f);
  }
}

// A scale range that makes the pattern outgrow the image finds nothing
// there, and still finds the pattern at the scales that fit.
TEST(Pattern, SearchOverScalesBeyondTheImage) {
  YImageBW8 scene(64, 48), pattern(12, 10);
  testsupport::FillNoise(scene, 9);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) pattern.SetPixel(scene.GetPixel(20 + x, 15 + y), x, y);
  YMatch m;
  m.LearnPattern(&pattern);
  // One outgrown scale, and a range whose grid holds a million of them.
  for (float top : {1048576.0f, 1e12f}) {
    m.SetMinScaleY(1048576.0f);
    m.SetMaxScaleY(top);
    m.Match(&scene);
    EXPECT_EQ(YGetError(), 0);
    for (unsigned i = 0; i < m.GetNumPositions(); ++i) EXPECT_EQ(m.GetPosition(i)->m_f32Score, -2.0f);
  }
  m.SetMinScaleY(1.0f);
  m.SetMaxScaleY(1.0f);
  m.Match(&scene);
  ASSERT_GE(m.GetNumPositions(), 1u);
  EXPECT_NEAR(m.GetPosition(0)->m_f32Score, 1.0f, 1e-4f);
}
