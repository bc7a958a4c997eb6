// Parameter access through parameter records: one item read and written,
// selections gathered and scattered, and the defined-parameter mask.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "YOCV.h"

namespace {

// A model with two texts of two characters each.
struct TwoTexts {
  YOCV m;
  // Each text is filled before it is added, because adding copies the text with its characters.
  // The result is indexes 0 and 1 on both levels, with 2 as the first bad one.
  TwoTexts() {
    for (int t = 0; t < 2; ++t) {
      YOCVText text;
      for (int c = 0; c < 2; ++c) {
        YOCVChar ch;
        text.m_Chars.AddElementByRef(ch);
      }
      m.m_Texts.AddElementByRef(text);
    }
  }
  // These references point into the model's own records, so tests can change a record directly and
  // then look at what the parameter calls make of it.
  YOCVText& T(unsigned i) { return m.m_Texts[i]; }
  YOCVChar& C(unsigned t, unsigned c) { return m.m_Texts[t].m_Chars[c]; }
  // The mask describes the latest read only. Check it before the next gather or get call replaces
  // it.
  const unsigned char* Mask() const { return m.m_un8DefinedParameters; }
};

TEST(VerifierCharParameters, GatherKeepsWhatTheCharactersShare) {
  TwoTexts s;
  s.C(0, 0).m_f32ShiftXBias = 1;
  s.C(0, 1).m_f32ShiftXBias = 2;
  s.C(0, 0).m_un32Diagnostics = 0x01;
  s.C(0, 1).m_un32Diagnostics = 0x08;
  // Leaves only the two characters of text 0 in the selection gathered below.
  s.T(1).m_bSelected = 0;
  YOCVChar r;
  s.m.GatherTextsCharsParameters(r, Y_SELECTED_TRUE, Y_SELECTED_ANY);
  EXPECT_EQ(r.m_f32ShiftXTolerance, 5.0f);
  // Byte 5 covers the X shift: bit 0x04 stands for the bias, 0x08 for the tolerance, 0x20 for the
  // average and 0x40 for the deviation.
  EXPECT_TRUE(s.Mask()[5] & 0x08);
  // The characters disagree (1 against 2), so the field is returned as undefined and its bit stays
  // clear.
  EXPECT_EQ(r.m_f32ShiftXBias, FLT_MAX);
  EXPECT_FALSE(s.Mask()[5] & 0x04);
  // Diagnostics are combined by OR and need not agree: 0x01 | 0x08 = 9.
  EXPECT_EQ(r.m_un32Diagnostics, 9u);
  EXPECT_EQ(s.Mask()[0] & 0x01, 0x01);
}

TEST(VerifierCharParameters, GatherOverNothingLeavesTheRecordUndefined) {
  TwoTexts s;
  for (unsigned t = 0; t < 2; ++t)
    for (unsigned c = 0; c < 2; ++c) s.C(t, c).m_bSelected = 0;
  YOCVChar r;
  s.m.GatherTextsCharsParameters(r, Y_SELECTED_ANY, Y_SELECTED_TRUE);
  // An OR over no characters is 0, which still counts as defined, so bit 0x01 of byte 0 is the
  // only one set.
  EXPECT_EQ(r.m_un32Diagnostics, 0u);
  // The record came in with its default of 5, so gathering also clears what the caller had in it.
  EXPECT_EQ(r.m_f32ShiftXTolerance, FLT_MAX);
  EXPECT_EQ(r.m_un32ShiftXStride, 0xFFFFFFFFu);
  EXPECT_EQ(s.Mask()[0], 0x01);
  for (int b = 1; b < 16; ++b) EXPECT_EQ(s.Mask()[b], 0) << b;
}

TEST(VerifierCharParameters, StatisticsFollowTheSampleCount) {
  TwoTexts s;
  YOCVChar& c = s.C(0, 0);
  c.m_f32ShiftX = 2;
  c.UpdateStatistics();
  // Updating a record adds to its sums but does not touch the model's sample count. The two must
  // go up together, so the test sets the count by hand.
  s.m.m_un32StatisticsCount = 1;
  YOCVChar r;
  s.m.GetTextCharParameters(r, 0, 0);
  EXPECT_EQ(r.m_f32ShiftXAverage, 2.0f);
  EXPECT_TRUE(s.Mask()[5] & 0x20);
  // A deviation needs at least two samples, so with one it stays undefined while average and
  // extremes are already valid.
  EXPECT_EQ(r.m_f32ShiftXDeviation, FLT_MAX);
  EXPECT_FALSE(s.Mask()[5] & 0x40);
  EXPECT_EQ(r.m_f32ShiftXMin, 2.0f);
  c.m_f32ShiftX = 4;
  c.UpdateStatistics();
  s.m.m_un32StatisticsCount = 2;
  s.m.GetTextCharParameters(r, 0, 0);
  EXPECT_FLOAT_EQ(r.m_f32ShiftXAverage, 3.0f);
  // The samples 2 and 4 give the sum 6 and the squares 20: (20 - 6 * 6 / 2) / (2 - 1) = 2, so the
  // divisor is the count less one.
  EXPECT_FLOAT_EQ(r.m_f32ShiftXDeviation, std::sqrt(2.0f));
  EXPECT_EQ(r.m_f32ShiftXMax, 4.0f);
  s.m.m_un32StatisticsCount = 0;
  s.m.GetTextCharParameters(r, 0, 0);
  // The record still holds the extremes 2 and 4, but with a count of 0 they are reported as
  // undefined.
  EXPECT_EQ(r.m_f32ShiftXMin, FLT_MAX);
  EXPECT_EQ(r.m_f32ShiftXMax, FLT_MAX);
  EXPECT_FALSE(s.Mask()[5] & 0x80);
}

TEST(VerifierCharParameters, UnusedQualityGroupsStayUndefined) {
  TwoTexts s;
  s.C(1, 1).m_un32TemplateForegroundArea = 77;
  s.m.SetUsedQualityIndicators(OCV_QUALITY_LOCATION | OCV_QUALITY_SUM);
  YOCVChar r;
  s.m.GetTextCharParameters(r, 1, 1);
  // The record holds 77, yet the area group is not among the used indicators, so the value is
  // hidden and the mask bytes 11 and 12 are empty.
  EXPECT_EQ(r.m_un32TemplateForegroundArea, 0xFFFFFFFFu);
  EXPECT_EQ(r.m_un32BackgroundAreaTolerance, 0xFFFFFFFFu);
  EXPECT_EQ(s.Mask()[11], 0);
  EXPECT_EQ(s.Mask()[12], 0);
  EXPECT_EQ(r.m_f32ForegroundSumTolerance, 50.0f);
  EXPECT_EQ(s.Mask()[13], 0x0B);
}

TEST(VerifierCharParameters, WritingTakesOnlyDefinedFields) {
  TwoTexts s;
  YOCVChar r;
  // Resetting first makes each field undefined. A fresh record would carry defaults, and
  // scattering those would overwrite all the characters' settings.
  r.ResetParameters();
  r.m_f32ShiftXTolerance = 9;
  s.m.ScatterTextsCharsParameters(r, Y_SELECTED_ANY, Y_SELECTED_ANY);
  for (unsigned t = 0; t < 2; ++t)
    for (unsigned c = 0; c < 2; ++c) {
      EXPECT_EQ(s.C(t, c).m_f32ShiftXTolerance, 9.0f);
      EXPECT_EQ(s.C(t, c).m_f32ShiftYTolerance, 5.0f);
      EXPECT_EQ(s.C(t, c).m_un32ShiftXStride, 1u);
      EXPECT_EQ(s.C(t, c).m_bSelected, 1);
    }
  r.m_f32ShiftXMin = -1;
  r.m_f32ShiftXMax = 1;
  s.m.ScatterTextsCharsParameters(r, Y_SELECTED_ANY, Y_SELECTED_ANY);
  EXPECT_EQ(s.C(0, 0).m_f32ShiftXMin, 4294967296.0f) << "scattering leaves the ranges";
  // Writing to one character by index does take the extremes, unlike scattering over a selection.
  s.m.SetTextCharParameters(r, 0, 0);
  EXPECT_EQ(s.C(0, 0).m_f32ShiftXMin, -1.0f);
  EXPECT_EQ(s.C(0, 0).m_f32ShiftXMax, 1.0f);
  // A record read and written back changes nothing.
  s.C(1, 0).m_f32CorrelationTolerance = 0.25f;
  YOCVChar back;
  s.m.GetTextCharParameters(back, 1, 0);
  // With no samples counted the extremes were read as FLT_MAX, so writing skips them and the
  // stored start value 2^32 survives.
  s.m.SetTextCharParameters(back, 1, 0);
  EXPECT_EQ(s.C(1, 0).m_f32CorrelationTolerance, 0.25f);
  EXPECT_EQ(s.C(1, 0).m_f32ShiftXMin, 4294967296.0f);
}

TEST(VerifierCharParameters, BadIndexesTouchNeitherModelNorPlaceholder) {
  TwoTexts s;
  YOCVChar r;
  r.ResetParameters();
  r.m_f32ShiftXTolerance = 3;
  // The placeholder is static and could be reached by any bad index. A known value of 5, different
  // from the 3 in the record, makes a stray write visible.
  YVectorTemplate<YOCVChar>::m_PlaceHolder.m_f32ShiftXTolerance = 5;
  YOk();
  s.m.SetTextCharParameters(r, 0, 2);
  EXPECT_EQ(YGetError(), 1011);
  YOk();
  s.m.SetTextCharParameters(r, 2, 0);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(YVectorTemplate<YOCVChar>::m_PlaceHolder.m_f32ShiftXTolerance, 5.0f);
  s.m.GetTextCharParameters(r, 0, 9);
  EXPECT_EQ(r.m_f32ShiftXTolerance, 3.0f) << "the record is left as it was";
  // A text that does not exist has no characters, so a loop up to this count does nothing.
  EXPECT_EQ(s.m.GetNumTextChars(5), 0u);
}

TEST(VerifierTextParameters, ReadingFollowsIndicatorsAndCount) {
  TwoTexts s;
  YOCVText r;
  s.m.GetTextParameters(r, 0);
  // The three high bits mark statistics, so with no samples they are clear in all the bytes
  // checked.
  for (int b = 4; b < 16; ++b) EXPECT_EQ(s.Mask()[b] & 0xE0, 0) << b;
  EXPECT_EQ(r.m_f32ShiftXAverage, FLT_MAX);
  EXPECT_EQ(r.m_f32SkewMin, FLT_MAX);
  EXPECT_EQ(r.m_un32SkewCount, 1u);
  // 0x1D is 0x01 + 0x04 + 0x08 + 0x10. Bit 0x04 belongs to the skew bias, as the gather test below
  // shows.
  EXPECT_EQ(s.Mask()[7], 0x1D);
  EXPECT_EQ(r.m_bIsotropicScaling, 1);
  s.m.m_un32StatisticsCount = 1;
  s.m.SetUsedQualityIndicators(OCV_QUALITY_LOCATION);
  s.m.GetTextParameters(r, 0);
  // One sample is enough for the average but not for the deviation, as with characters.
  EXPECT_TRUE(s.Mask()[5] & 0x20);
  EXPECT_FALSE(s.Mask()[5] & 0x40);
  EXPECT_EQ(s.Mask()[11], 0);
  EXPECT_EQ(s.Mask()[12], 0);
  EXPECT_EQ(r.m_un32SampleForegroundArea, 0xFFFFFFFFu);
}

TEST(VerifierTextParameters, GatherAndScatter) {
  TwoTexts s;
  s.T(0).m_f32SkewBias = 1;
  s.T(1).m_f32SkewBias = 2;
  s.T(0).m_un32Diagnostics = 0x02;
  s.T(1).m_un32Diagnostics = 0x20;
  YOCVText r;
  s.m.GatherTextsParameters(r, Y_SELECTED_ANY);
  EXPECT_EQ(r.m_f32ShiftXTolerance, 30.0f);
  EXPECT_TRUE(s.Mask()[5] & 0x08);
  EXPECT_EQ(r.m_f32SkewBias, FLT_MAX);
  EXPECT_FALSE(s.Mask()[7] & 0x04);
  EXPECT_EQ(r.m_un32Diagnostics, 0x22u);

  YOCVText reset;
  reset.ResetParameters();
  // Nothing in the record is defined, so the call must leave both texts as they are, diagnostics
  // included.
  s.m.ScatterTextsParameters(reset, Y_SELECTED_ANY);
  EXPECT_EQ(s.T(0).m_f32SkewBias, 1.0f);
  EXPECT_EQ(s.T(1).m_un32Diagnostics, 0x20u);
  EXPECT_EQ(s.T(1).m_bIsotropicScaling, 1);
  reset.m_un32ShearCount = 5;
  reset.m_f32SkewMin = -2;
  reset.m_f32SkewMax = 2;
  s.T(1).m_bSelected = 0;
  s.m.ScatterTextsParameters(reset, Y_SELECTED_TRUE);
  EXPECT_EQ(s.T(0).m_un32ShearCount, 5u);
  EXPECT_EQ(s.T(1).m_un32ShearCount, 1u);
  EXPECT_EQ(s.T(0).m_f32SkewMin, 4294967296.0f);
  // Access by index ignores the selection: text 1 is deselected and still takes both the count and
  // the extremes.
  s.m.SetTextParameters(reset, 1);
  EXPECT_EQ(s.T(1).m_f32SkewMin, -2.0f);
  EXPECT_EQ(s.T(1).m_un32ShearCount, 5u);
  YOk();
  s.m.SetTextParameters(reset, 2);
  EXPECT_EQ(YGetError(), 1011);
  // The bad index must not write the 5 into the shared placeholder text, which keeps its default
  // of 1.
  EXPECT_EQ(YVectorTemplate<YOCVText>::m_PlaceHolder.m_un32ShearCount, 1u);
}

}  // namespace
