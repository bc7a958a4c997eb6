// End to end: a text rendered with a real font is learnt, then verified in
// moved, damaged and faded samples; the template file carries a learnt model
// to a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "TempFiles.h"
#include "YOCV.h"
#include "support/RenderText.h"

namespace {

constexpr int kW = 320, kH = 100;

// Renders the same text moved by whole pixels, so the shift a verification should find is exactly
// dx and dy. It returns false when the text cannot be rendered, and callers must check that before
// using the image.
bool RenderAt(YImageBW8& img, int dx, int dy) {
  return ocrtest::Render(img, kW, kH, {{"LOT 1234", 20 + dx, 65 + dy}}, 40, ocrtest::kDejaVu);
}

// A model learnt on "LOT 1234": one text of the blobs above the threshold,
// characters of overlapping blobs.
struct Learnt {
  // The template image and the blobs are kept beside the model because it goes on using the blob
  // container after CreateTemplateObjects. Being declared first, they also outlive it on
  // destruction.
  YImageBW8 tmpl;
  YCodedImage coded;
  YOCV ocv;
  bool ok = false;
  Learnt() {
    if (!RenderAt(tmpl, 0, 0)) return;
    // The order matters: the threshold before the blobs are built, then objects, characters and
    // texts, each made from the step before, and Learn last. If rendering fails, ok stays false
    // and the model is empty.
    coded.SetThreshold(127);
    coded.BuildObjects(&tmpl);
    ocv.SetTemplateImage(&tmpl);
    ocv.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
    ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_OVERLAP);
    ocv.CreateTemplateTexts(Y_SELECTED_ANY);
    ocv.Learn(&tmpl, Y_SELECTED_ANY, Y_SELECTED_ANY);
    ok = YGetError() == 0;
  }
};

// Built on first use and shared by several tests, which saves learning again. An Inspect leaves
// its results in it, so a test that changes tolerances or settings must put them back or use a
// Learnt of its own.
Learnt& Model() {
  static Learnt model;
  return model;
}

TEST(VerifierEndToEnd, LearnsEveryCharacterOfTheText) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok) << "fonts-dejavu-core and FreeType are needed";
  ASSERT_EQ(m.ocv.GetNumTexts(), 1u);
  // The space has no blobs and makes no character, so eight letters of input give seven.
  EXPECT_EQ(m.ocv.GetNumTextChars(0), 7u) << "L O T 1 2 3 4";
  EXPECT_EQ(m.ocv.m_un32LearnWidth, static_cast<unsigned>(kW));
  EXPECT_EQ(m.ocv.m_un32LearnHeight, static_cast<unsigned>(kH));
  const YOCVText& t = m.ocv.m_Texts[0];
  EXPECT_GT(t.m_un32TotalContourPoints, 100u);
  EXPECT_GT(t.m_f32TemplateLocationScore, 0.0f);
  for (unsigned c = 0; c < t.m_Chars.GetNumElements(); ++c) {
    EXPECT_GT(t.m_Chars.GetDataPtr()[c].m_Contour.GetNumElements(), 0u);
    EXPECT_EQ(t.m_Chars.GetDataPtr()[c].m_un32ShiftXStride, 1u);
  }
  // Holds while the shared model has not yet inspected a sample. This test comes first, and gtest
  // runs tests in the order they are defined unless told to shuffle.
  EXPECT_EQ(t.m_f32ShiftX, 0.0f);
  EXPECT_EQ(m.ocv.GetStatisticsCount(), 0u);
}

TEST(VerifierEndToEnd, FindsTheTextMovedAndPassesIt) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 7, 3));
  m.ocv.Inspect(&sample, 127);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.ocv.GetDiagnostics(), 0u);
  const YOCVText& t = m.ocv.m_Texts[0];
  EXPECT_NEAR(t.m_f32ShiftX, 7.0f, 0.5f);
  EXPECT_NEAR(t.m_f32ShiftY, 3.0f, 0.5f);
  // Rating leaves the text selected when it passes and unselected when it fails, so the selection
  // doubles as the verdict.
  EXPECT_EQ(t.m_bSelected, 1);
  for (unsigned c = 0; c < t.m_Chars.GetNumElements(); ++c) {
    const YOCVChar& ch = t.m_Chars.GetDataPtr()[c];
    EXPECT_NEAR(ch.m_f32Correlation, 1.0f, 1e-4f) << c;
    // A whole-pixel move leaves the grey values unchanged, so the areas must match exactly and the
    // correlation may differ from 1 only by rounding.
    EXPECT_EQ(ch.m_un32SampleForegroundArea, ch.m_un32TemplateForegroundArea) << c;
  }
}

TEST(VerifierEndToEnd, HalfAnErasedCharacterIsReportedForItAndItsText) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 7, 3));
  // The last character ("4"): wipe its right half in the sample.
  const YOCVText& tt = m.ocv.m_Texts[0];
  const YOCVChar& four = tt.m_Chars.GetDataPtr()[tt.m_Chars.GetNumElements() - 1];
  // Template coordinates are moved by the sample's shift of 7 and 3. The wipe runs two pixels past
  // the box so that no edge of the character remains.
  const int mid = (four.m_n32Left + four.m_n32Right) / 2 + 7;
  for (int y = four.m_n32Top + 3 - 2; y <= four.m_n32Bottom + 3 + 2; ++y)
    for (int x = mid; x <= four.m_n32Right + 7 + 2; ++x) *sample.GetImagePtr(x, y) = 0;
  m.ocv.Inspect(&sample, 127);
  const YOCVText& t = m.ocv.m_Texts[0];
  const YOCVChar& ch = t.m_Chars.GetDataPtr()[t.m_Chars.GetNumElements() - 1];
  // Either bit is accepted: the half that is left may be too poor a match to be found, or be found
  // and lack ink.
  EXPECT_NE(ch.m_un32Diagnostics & (OCV_DIAGNOSTIC_CHAR_NOT_FOUND | OCV_DIAGNOSTIC_CHAR_UNDERPRINTING), 0u);
  // The text's word carries its characters' defects.
  EXPECT_NE(t.m_un32Diagnostics & (OCV_DIAGNOSTIC_CHAR_NOT_FOUND | OCV_DIAGNOSTIC_CHAR_UNDERPRINTING), 0u);
  EXPECT_EQ(ch.m_bSelected, 0);
  EXPECT_EQ(t.m_bSelected, 0);
  EXPECT_EQ(t.m_Chars.GetDataPtr()[0].m_un32Diagnostics, 0u) << "the L is intact";
  EXPECT_NE(m.ocv.GetDiagnostics(), 0u);
}

TEST(VerifierEndToEnd, CompressedContrastSetsTheContrastBit) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 0, 0));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Maps 0 to 100 and 255 to 160. The threshold 127 still separates text from background, but
      // the span falls from 255 to 60.
      unsigned char* p = sample.GetImagePtr(x, y);
      *p = static_cast<unsigned char>(100 + *p * 60 / 255);
    }
  m.ocv.Inspect(&sample, 127);
  EXPECT_NE(m.ocv.GetDiagnostics() & OCV_DIAGNOSTIC_BAD_CONTRAST, 0u);
  EXPECT_LT(m.ocv.GetSampleContrast(), m.ocv.GetTemplateContrast() - m.ocv.GetContrastTolerance());
}

TEST(VerifierEndToEnd, AWindowOutsideTheSampleFindsNothingAndReadsNothingOutside) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  YImageBW8 small(40, 30);
  // A pattern of changing grey values gives the search something to score. The image is much
  // smaller than the 320 x 100 template.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) *small.GetImagePtr(x, y) = static_cast<unsigned char>((x * 7 + y * 3) & 0xFF);
  m.ocv.Inspect(&small, 127);
  EXPECT_NE(m.ocv.GetDiagnostics(), 0u);
  EXPECT_NE(m.ocv.m_Texts[0].m_un32Diagnostics & OCV_DIAGNOSTIC_TEXT_NOT_FOUND, 0u);
}

TEST(VerifierEndToEnd, SavedModelLoadsIntoANewModelAndVerifiesTheSame) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  testsupport::TempFile file(".ocv");
  m.ocv.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  const auto bytes = testsupport::ReadAll(file.path);
  // The size is checked first because the next lines index the four header bytes: first byte,
  // type, version and their exclusive or.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0x59);
  EXPECT_EQ(bytes[1], 0x10);
  EXPECT_EQ(bytes[2], 0x07);
  EXPECT_EQ(bytes[3], 0x4E);
  YOCV loaded;
  // The new model gets no template image and no blobs. What Inspect needs must come from the file.
  loaded.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(loaded.GetStatisticsCount(), 0u);
  EXPECT_EQ(loaded.m_un32LearnWidth, m.ocv.m_un32LearnWidth);
  EXPECT_EQ(loaded.GetTemplateContrast(), m.ocv.GetTemplateContrast());

  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 7, 3));
  for (int x = 200; x < 230; ++x) *sample.GetImagePtr(x, 50) = 255;  // a scratch across a character
  m.ocv.Inspect(&sample, 127);
  loaded.Inspect(&sample, 127);
  EXPECT_EQ(loaded.GetDiagnostics(), m.ocv.GetDiagnostics());
  const YOCVText& a = m.ocv.m_Texts[0];
  const YOCVText& b = loaded.m_Texts[0];
  // Exact comparison of floats is meant: both models should start from the same stored values and
  // do the same arithmetic on the same sample.
  EXPECT_EQ(b.m_f32ShiftX, a.m_f32ShiftX);
  EXPECT_EQ(b.m_f32ShiftY, a.m_f32ShiftY);
  EXPECT_EQ(b.m_f32SampleLocationScore, a.m_f32SampleLocationScore);
  ASSERT_EQ(b.m_Chars.GetNumElements(), a.m_Chars.GetNumElements());
  for (unsigned c = 0; c < a.m_Chars.GetNumElements(); ++c) {
    const YOCVChar& x = a.m_Chars.GetDataPtr()[c];
    const YOCVChar& y = b.m_Chars.GetDataPtr()[c];
    EXPECT_EQ(y.m_un32Diagnostics, x.m_un32Diagnostics) << c;
    EXPECT_EQ(y.m_f32Correlation, x.m_f32Correlation) << c;
    EXPECT_EQ(y.m_un32SampleBackgroundArea, x.m_un32SampleBackgroundArea) << c;
    EXPECT_EQ(y.m_f32SampleLocationScore, x.m_f32SampleLocationScore) << c;
  }
}

TEST(VerifierEndToEnd, StatisticsOfGoodSamplesGiveRanges) {
  Learnt& m = Model();
  ASSERT_TRUE(m.ok);
  // The model is shared, so samples counted by another test must go first. With none counted, the
  // ranges cannot be adjusted.
  m.ocv.ClearStatistics();
  m.ocv.AdjustTextsLocationRanges(1.0f, Y_SELECTED_ANY);
  EXPECT_EQ(YGetError(), 11007) << "two samples are needed";
  for (int dx : {2, 4}) {
    YImageBW8 sample;
    ASSERT_TRUE(RenderAt(sample, dx, 1));
    m.ocv.Inspect(&sample, 127);
    m.ocv.UpdateStatistics();
  }
  EXPECT_EQ(m.ocv.GetStatisticsCount(), 2u);
  // Both samples show the same text in the same grey values, so the average contrast equals that
  // of the last sample.
  EXPECT_NEAR(m.ocv.GetContrastAverage(), m.ocv.GetSampleContrast(), 1e-3f);
  YOCVText keep;
  // Saves the learnt parameters before the adjustment overwrites the search range. They are put
  // back at the end, as later tests use the same model.
  m.ocv.GetTextParameters(keep, 0);
  YOk();
  m.ocv.AdjustTextsLocationRanges(2.0f, Y_SELECTED_ANY);
  EXPECT_EQ(YGetError(), 0);
  const YOCVText& t = m.ocv.m_Texts[0];
  // The bias is the middle of the shifts seen, (2 + 4) / 2 = 3. The tolerance is 2 * (4 - 2) / 2 =
  // 2. The scale did not vary, so its bias and tolerance are 0.
  EXPECT_NEAR(t.m_f32ShiftXBias, 3.0f, 0.5f);
  EXPECT_NEAR(t.m_f32ShiftXTolerance, 2.0f, 0.5f) << "factor 2 times half the range 2..4";
  EXPECT_EQ(t.m_f32ScaleXBias, 0.0f);
  EXPECT_EQ(t.m_f32ScaleXTolerance, 0.0f);
  // Put the search range back for the other tests.
  m.ocv.SetTextParameters(keep, 0);
  m.ocv.ClearStatistics();
}

TEST(VerifierEndToEnd, DefaultTolerancesFollowTheQualityIndicators) {
  // A model of its own, since the tolerances are overwritten and not restored.
  Learnt m;
  ASSERT_TRUE(m.ok);
  // Must be set before the tolerances are computed: the indicators left out get tolerance 0, and
  // only the location score gets a measured one.
  m.ocv.SetUsedQualityIndicators(OCV_QUALITY_LOCATION);
  m.ocv.ComputeDefaultTolerances(&m.tmpl, 127);
  const YOCVText& t = m.ocv.m_Texts[0];
  EXPECT_EQ(t.m_un32ForegroundAreaTolerance, 0u) << "reset, and not measured";
  EXPECT_EQ(t.m_f32BackgroundSumTolerance, 0.0f);
  EXPECT_EQ(t.m_f32CorrelationTolerance, 0.0f);
  EXPECT_GE(t.m_f32LocationScoreTolerance, 1.0f);
  EXPECT_EQ(t.m_un32ShiftXStride, 1u);
  EXPECT_EQ(t.m_un32ShiftYStride, 1u);
  EXPECT_EQ(t.m_f32ShiftX, 0.0f);
  EXPECT_EQ(t.m_f32ShiftXTolerance, 30.0f) << "the search range comes back";
  EXPECT_EQ(t.m_Chars[0].m_un32BackgroundAreaTolerance, 0u);
  EXPECT_GT(t.m_Chars[0].m_f32LocationScoreTolerance, 0.0f);
  // With only the location in use a sample with wiped characters still
  // passes the quality rules it does not use.
  m.ocv.RateSample();
  EXPECT_EQ(m.ocv.GetDiagnostics() & ~0x3u, 0u);
}

TEST(VerifierEndToEnd, QualityRangesFromTwoEqualSamples) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 3, 2));
  // The same sample twice gives statistics with no spread, which brings out the smallest
  // tolerances the adjustment can set.
  for (int i = 0; i < 2; ++i) {
    m.ocv.Inspect(&sample, 127);
    m.ocv.UpdateStatistics();
  }
  m.ocv.AdjustCharsQualityRanges(3.0f, Y_SELECTED_ANY, Y_SELECTED_ANY);
  m.ocv.AdjustTextsQualityRanges(3.0f, Y_SELECTED_ANY);
  EXPECT_EQ(YGetError(), 0);
  const YOCVText& t = m.ocv.m_Texts[0];
  EXPECT_EQ(t.m_f32LocationScoreTolerance, 0.0f) << "no spread";
  EXPECT_EQ(t.m_Chars[0].m_f32LocationScoreTolerance, 1.0f) << "characters keep at least 1";
  EXPECT_EQ(t.m_un32ForegroundAreaTolerance, 1u);
  // The template area becomes one more than the measured area with a tolerance of 1, so the sample
  // lies just on the lower edge of its own range.
  EXPECT_EQ(t.m_un32TemplateForegroundArea, t.m_un32SampleForegroundArea + 1);
  // The correlation tolerance is the distance from a perfect 1 down to the value measured.
  EXPECT_NEAR(t.m_f32CorrelationTolerance, 1.0f - t.m_f32Correlation, 1e-5f);
  m.ocv.AdjustCharsLocationRanges(1.0f, Y_SELECTED_ANY, Y_SELECTED_ANY);
  EXPECT_EQ(t.m_Chars[0].m_f32ShiftXTolerance, 0.0f);
}

TEST(VerifierEndToEnd, ShiftTolerancesOpenToTheFreeRoom) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  const YOCVText& t = m.ocv.m_Texts[0];
  YImageBW8 big(kW + 100, kH + 40), small(10, 10);
  m.ocv.AdjustShiftTolerances(&big);
  // The tolerance is half the room left beside the text. A text 200 pixels wide in this 420-pixel
  // image would get (420 - 200) / 2 = 110.
  EXPECT_FLOAT_EQ(t.m_f32ShiftXTolerance, (kW + 100 - 2 * t.m_f32HalfWidth) / 2);
  EXPECT_FLOAT_EQ(t.m_f32ShiftYTolerance, (kH + 40 - 2 * t.m_f32HalfHeight) / 2);
  m.ocv.AdjustShiftTolerances(&small);
  // The text is larger than this image, so the room would be negative and is cut off at 0.
  EXPECT_EQ(t.m_f32ShiftXTolerance, 0.0f);
  EXPECT_EQ(t.m_f32ShiftYTolerance, 0.0f);
}

TEST(VerifierEndToEnd, AWindowWhollyOutsideTheSampleIsReported) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  // Moves the centre of the search range far beyond the 320-pixel sample. This is reported both as
  // an error code and as a bit on the text.
  m.ocv.m_Texts[0].m_f32ShiftXBias = 5000;
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 0, 0));
  m.ocv.Inspect(&sample, 127);
  EXPECT_EQ(YGetError(), 11006);
  EXPECT_NE(m.ocv.m_Texts[0].m_un32Diagnostics & OCV_DIAGNOSTIC_TEXT_NOT_FOUND, 0u);
}

TEST(VerifierEndToEnd, RatingAgainAfterNewTolerancesNeedsNoSample) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 0, 0));
  for (int x = 0; x < kW; ++x)
    for (int y = 40; y < 44; ++y) *sample.GetImagePtr(x, y) = 255;  // a bar across the text
  m.ocv.Inspect(&sample, 127);
  // The bar must cause defects first, or the clean result at the end would prove nothing.
  ASSERT_NE(m.ocv.GetDiagnostics(), 0u);
  YOCVChar loose;
  loose.ResetParameters();
  loose.m_f32LocationScoreTolerance = 1e6f;
  loose.m_un32ForegroundAreaTolerance = loose.m_un32BackgroundAreaTolerance = 100000;
  loose.m_f32ForegroundSumTolerance = loose.m_f32BackgroundSumTolerance = 1e6f;
  // A normalised correlation lies between -1 and 1, so a tolerance of 3 is wider than its whole
  // span and cannot fail.
  loose.m_f32CorrelationTolerance = 3;
  m.ocv.ScatterTextsCharsParameters(loose, Y_SELECTED_ANY, Y_SELECTED_ANY);
  YOCVText looseText;
  looseText.ResetParameters();
  looseText.m_f32LocationScoreTolerance = 1e6f;
  looseText.m_un32ForegroundAreaTolerance = looseText.m_un32BackgroundAreaTolerance = 1000000;
  looseText.m_f32ForegroundSumTolerance = looseText.m_f32BackgroundSumTolerance = 1e7f;
  looseText.m_f32CorrelationTolerance = 3;
  // Characters and texts have separate tolerances, and a text also carries its characters'
  // defects. Both levels must be loosened to clear the diagnostics.
  m.ocv.ScatterTextsParameters(looseText, Y_SELECTED_ANY);
  m.ocv.RateSample();
  EXPECT_EQ(m.ocv.GetDiagnostics(), 0u);
}

TEST(VerifierEndToEnd, LearningAndVerifyingNeedTheirInputs) {
  YOCV m;
  YImageBW8 img(20, 20);
  m.Learn(&img);
  EXPECT_EQ(YGetError(), 1003) << "no blob container";
  m.Inspect(&img, 128);
  EXPECT_EQ(YGetError(), 1003) << "nothing learnt";
  YCodedImage coded;
  // The threshold mode is changed on the container and read when learning. The model refers to
  // this same container, so the later change back takes effect with no second
  // CreateTemplateObjects.
  coded.SetThresholdMode(OBJ_COLOR_THRESHOLD);
  m.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
  m.SetTemplateImage(&img);
  m.Learn(&img);
  EXPECT_EQ(YGetError(), 3017);
  // A learnt model without texts verifies nothing.
  coded.SetThresholdMode(OBJ_SINGLE_THRESHOLD);
  m.Learn(&img);
  EXPECT_EQ(YGetError(), 0);
  m.Inspect(&img, 128);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetDiagnostics(), 0u);
}

TEST(VerifierEndToEnd, AccurateTextScoresSumTheCharactersWhenNotReduced) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  YImageBW8 sample;
  ASSERT_TRUE(RenderAt(sample, 2, 1));
  m.ocv.SetReduceLocationScore(0);
  m.ocv.Inspect(&sample, 127);
  const YOCVText& t = m.ocv.m_Texts[0];
  float sum = 0, largest = 0;
  for (unsigned c = 0; c < t.m_Chars.GetNumElements(); ++c) {
    sum += t.m_Chars[c].m_f32SampleLocationScore;
    largest = std::max(largest, t.m_Chars[c].m_f32SampleLocationScore);
  }
  EXPECT_FLOAT_EQ(t.m_f32SampleLocationScore, sum);
  // The sum is larger than the largest score, so at least two characters contribute and the first
  // check cannot pass on one character alone.
  EXPECT_GT(t.m_f32SampleLocationScore, largest);
  // Without the location indicator the located text score stays.
  m.ocv.SetUsedQualityIndicators(OCV_QUALITY_AREA);
  m.ocv.Inspect(&sample, 127);
  // The reference sees the values of the new Inspect. The sample is the same, so a difference from
  // the old sum shows that the character scores were not added up this time.
  EXPECT_NE(t.m_f32SampleLocationScore, sum);
}

TEST(VerifierEndToEnd, LearningOnlyUnselectedTextsMovesNothingElse) {
  Learnt m;
  ASSERT_TRUE(m.ok);
  YOCVText& t = m.ocv.m_Texts[0];
  const float moved = t.m_f32TemplateCenterX + 1;
  // The centre is moved by 1 so that a recomputed centre would be noticed. The text is selected,
  // and the filter for unselected texts passes it over.
  t.m_f32TemplateCenterX = moved;
  t.m_bSelected = 1;
  m.ocv.Learn(&m.tmpl, Y_SELECTED_FALSE, Y_SELECTED_ANY);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(t.m_f32TemplateCenterX, moved) << "not chosen: keeps its centre";
  EXPECT_GT(t.m_f32TemplateLocationScore, 0.0f) << "still rated";
  EXPECT_EQ(t.m_un32ShiftXStride, 1u) << "and given default tolerances";
}

}  // namespace
