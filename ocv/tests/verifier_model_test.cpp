// The verifier model and its records: defaults, settings, the contrast
// measure, the dump, parameter resets, statistics, copies and the record
// vectors.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "YOCV.h"

namespace {

TEST(VerifierModel, StartsEmptyWithItsDefaults) {
  YOCV m;
  EXPECT_EQ(m.GetDiagnostics(), 0u);
  EXPECT_EQ(m.GetStatisticsCount(), 0u);
  EXPECT_EQ(m.GetTemplateContrast(), 1.0f);
  EXPECT_EQ(m.GetSampleContrast(), 1.0f);
  EXPECT_FLOAT_EQ(m.GetContrastTolerance(), 0.1f);
  EXPECT_EQ(m.GetUsedQualityIndicators(), 15u);
  EXPECT_EQ(m.m_eLocationMode, OCV_LOCATION_GRADIENT);
  // All bits set marks an unsigned value as undefined. FLT_MAX does the same for floats and -1 for
  // flags, which are the values ResetParameters writes.
  EXPECT_EQ(m.m_un32LearnWidth, 0xFFFFFFFFu);
  EXPECT_EQ(m.GetReduceLocationScore(), 1);
  EXPECT_EQ(m.GetNormalizeLocationScore(), 1);
  EXPECT_EQ(m.GetAccurateTextsLocationScores(), 1);
  EXPECT_EQ(m.GetResampleChars(), 1);
  EXPECT_EQ(m.GetTotalChars(), 0u);
  // The histogram is static, so all models share it. Its 256 entries give one for each grey level
  // of an 8-bit image.
  EXPECT_EQ(YOCV::m_Histogram.GetNumElements(), 256u);
  // No sample has been counted yet, so the average and the deviation read as undefined and not as
  // 0.
  EXPECT_EQ(m.GetContrastAverage(), FLT_MAX);
  EXPECT_EQ(m.GetContrastDeviation(), FLT_MAX);
}

TEST(VerifierModel, TemplateImageAndObjectsImage) {
  YImageBW8 a(20, 10), b(20, 10), other(5, 5);
  YOCV m;
  // Without a second argument the template image also serves as the objects image.
  m.SetTemplateImage(&a);
  EXPECT_EQ(m.GetTemplateObjectsImage(), &a);
  m.SetTemplateImage(&a, &b);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetTemplateObjectsImage(), &b);
  // The sizes differ (20x10 against 5x5), so the call reports an error. The template image is
  // replaced even so, while the objects image is not, which is why both getters return b
  // afterwards.
  m.SetTemplateImage(&b, &other);
  EXPECT_NE(YGetError(), 0);
  EXPECT_EQ(m.GetTemplateImage(), &b) << "already changed";
  EXPECT_EQ(m.GetTemplateObjectsImage(), &b) << "the previous objects image stays";
}

TEST(VerifierModel, Contrast) {
  // The expected values fit difference over sum: (150 - 50) / (150 + 50) = 0.5. Two zero levels
  // would divide by zero, so they give the undefined marker instead.
  EXPECT_EQ(YOCV::ImageContrast(0, 0), FLT_MAX);
  EXPECT_EQ(YOCV::ImageContrast(50, 150), 0.5f);
  EXPECT_EQ(YOCV::ImageContrast(100, 100), 0.0f);
}

TEST(VerifierModel, DumpOfAnEmptyModel) {
  YOCV m;
  testing::internal::CaptureStdout();
  m.Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--- YOCV object dump\n0 free objects\n\n0 free characters\n\n0 texts\n\n");
}

TEST(VerifierModel, DumpListsCharactersAndTexts) {
  YOCV m;
  YOCVChar c;
  c.m_Contour.AddElement(YPath{1, 2});
  m.m_Chars.AddElementByRef(c);
  YOCVChar d;
  // Deselecting d keeps it out of the text made below: it is dumped as a free character with "-",
  // while c moves into the text and shows "+".
  d.m_bSelected = 0;
  m.m_Chars.AddElementByRef(d);
  m.CreateTemplateTexts(Y_SELECTED_TRUE);
  m.m_Texts[0].m_f32TemplateLocationScore = 2.5f;
  testing::internal::CaptureStdout();
  m.Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--- YOCV object dump\n0 free objects\n\n1 free characters\n"
            "  Free character 0: -, 0 objects, 0 contour points\n\n1 texts\n"
            "  Text 0: +, 1 characters, 1 contour points, location score: 2.500000\n"
            "    Character 0: +, 0 objects, 1 contour points, location score: 0.000000\n\n\n");
}

TEST(VerifierRecords, NewTextAndCharacterDefaults) {
  YOCVText t;
  EXPECT_EQ(t.m_un32NumContourPoints, 100u);
  EXPECT_EQ(t.m_f32ShiftXTolerance, 30.0f);
  EXPECT_EQ(t.m_f32ShiftYTolerance, 20.0f);
  EXPECT_EQ(t.m_un32ShiftXStride, 4u);
  EXPECT_EQ(t.m_un32SkewCount, 1u);
  EXPECT_EQ(t.m_bIsotropicScaling, 1);
  EXPECT_EQ(t.m_f32LocationScoreTolerance, 100.0f);
  EXPECT_EQ(t.m_un32ForegroundAreaTolerance, 50u);
  EXPECT_EQ(t.m_f32CorrelationTolerance, 0.5f);
  // The extremes start crossed, the minimum at 2^32 and the maximum at -2^32, so that the first
  // measured value replaces both.
  EXPECT_EQ(t.m_f32ShiftXMin, 4294967296.0f);
  EXPECT_EQ(t.m_f32ScaleYMax, -4294967296.0f);
  YOCVChar c;
  EXPECT_EQ(c.m_un32NumContourPoints, 40u);
  EXPECT_EQ(c.m_f32ShiftXTolerance, 5.0f);
  EXPECT_EQ(c.m_un32ShiftXStride, 1u);
  EXPECT_EQ(c.m_bWhiteOnBlack, 1);
  EXPECT_EQ(c.m_f32ShiftYMax, -4294967296.0f);
}

TEST(VerifierRecords, ResetMarksParametersUndefinedAndKeepsTheRest) {
  YOCVText t;
  // Box, half width and tolerance ratio are not parameters in the sense of ResetParameters, so the
  // values set here must survive it.
  t.m_n32Left = 7;
  t.m_f32HalfWidth = 3;
  t.m_f32LocationScoreToleranceRatio = 0.3f;
  t.ResetParameters();
  EXPECT_EQ(t.m_f32ShiftXBias, FLT_MAX);
  EXPECT_EQ(t.m_f32Skew, FLT_MAX);
  EXPECT_EQ(t.m_f32ScaleYMin, FLT_MAX);
  EXPECT_EQ(t.m_f32LocationScoreDeviation, FLT_MAX);
  EXPECT_EQ(t.m_un32ShearCount, 0xFFFFFFFFu);
  EXPECT_EQ(t.m_un32Diagnostics, 0xFFFFFFFFu);
  EXPECT_EQ(t.m_bIsotropicScaling, -1);
  EXPECT_EQ(t.m_bSelected, -1);
  EXPECT_EQ(t.m_n32Left, 7);
  EXPECT_EQ(t.m_f32HalfWidth, 3.0f);
  EXPECT_EQ(t.m_f32LocationScoreToleranceRatio, 0.3f);
  YOCVChar c;
  c.m_bWhiteOnBlack = 0;
  c.m_un32LearntTemplateForegroundArea = 12;
  c.m_Contour.AddElement(YPath{1, 1});
  c.ResetParameters();
  EXPECT_EQ(c.m_f32Correlation, FLT_MAX);
  EXPECT_EQ(c.m_un32MarginWidth, 0xFFFFFFFFu);
  // For a character the polarity, the learnt area and the contour are kept too. Losing them would
  // lose template data that a parameter record does not carry.
  EXPECT_EQ(c.m_bWhiteOnBlack, 0);
  EXPECT_EQ(c.m_un32LearntTemplateForegroundArea, 12u);
  EXPECT_EQ(c.m_Contour.GetNumElements(), 1u);
}

TEST(VerifierRecords, FirstUpdateSetsBothExtremes) {
  YOCVText t;
  t.m_f32ShiftX = -3.5f;
  t.m_f32ScaleX = 1.25f;
  t.UpdateStatistics();
  EXPECT_EQ(t.m_f32ShiftXMin, -3.5f);
  EXPECT_EQ(t.m_f32ShiftXMax, -3.5f);
  EXPECT_EQ(t.m_f32ScaleXMin, 1.25f);
  // After one sample the sum equals the value itself. The field turns into a real average only
  // when the model reads the record and divides by its sample count.
  EXPECT_EQ(t.m_f32ShiftXAverage, -3.5f);
  // The record keeps a running sum of squares here, not a deviation: (-3.5) * (-3.5) = 12.25.
  EXPECT_EQ(t.m_f32ShiftXDeviation, 12.25f);
  YOCVChar c;
  c.m_f32ShiftXMin = FLT_MAX;  // written from an undefined record
  c.m_f32ShiftX = 2;
  c.UpdateStatistics();
  EXPECT_EQ(c.m_f32ShiftXMin, 2.0f);
  EXPECT_EQ(c.m_f32ShiftXMax, 2.0f);
}

TEST(VerifierRecords, TextCopiesAreDeepCharacterCopiesMove) {
  YOCVTextVector texts;
  {
    YOCVText t;
    YOCVChar c;
    c.m_Contour.AddElement(YPath{4, 5});
    // Although passed by reference, c gives up its contour: the stored character owns the points
    // now and c is left with none.
    t.m_Chars.AddElementByRef(c);
    EXPECT_EQ(c.m_Contour.GetNumElements(), 0u) << "a character's copy takes its vectors";
    texts.AddElementByRef(t);
    EXPECT_EQ(t.m_Chars.GetNumElements(), 1u) << "a text's copy leaves the source whole";
    EXPECT_EQ(t.m_Chars[0].m_Contour.GetNumElements(), 1u);
  }
  // The source text and character are destroyed by now, so these reads show that the stored text
  // owns its own characters and points.
  ASSERT_EQ(texts[0].m_Chars.GetNumElements(), 1u);
  EXPECT_EQ(texts[0].m_Chars[0].m_Contour.GetDataPtr()[0].y, 5);
  for (int i = 0; i < 8; ++i) {
    YOCVText more;
    texts.AddElementByRef(more);  // growth copies the records
  }
  // Nine texts are stored. The capacity of 16 here, and of 4 for three characters in the next
  // test, fits growth by doubling.
  EXPECT_EQ(texts.GetMaxElements(), 16u);
  EXPECT_EQ(texts[0].m_Chars[0].m_Contour.GetDataPtr()[0].x, 4);
}

TEST(VerifierRecords, VectorsMoveOnAssignmentAndHandOutThePlaceholder) {
  YOCVCharVector a, b;
  for (unsigned n = 1; n <= 3; ++n) {
    YOCVChar c;
    a.AddElementByRef(c);
  }
  EXPECT_EQ(a.GetMaxElements(), 4u);
  // Assignment hands over the storage, so a ends with neither elements nor capacity and must be
  // filled again before use.
  b = a;
  EXPECT_EQ(a.GetNumElements(), 0u);
  EXPECT_EQ(a.GetMaxElements(), 0u);
  EXPECT_EQ(b.GetNumElements(), 3u);
  // Clears the error state, so that the 1011 checked below can come only from the bad index.
  YOk();
  // An index past the end does not throw. It sets error 1011 and returns the static placeholder
  // shared by all vectors of this element type, so a write through p would change what later bad
  // reads see.
  YOCVChar& p = b[5];
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(&p, &YVectorTemplate<YOCVChar>::m_PlaceHolder);
  // Shrinking below the three stored elements drops them all; it does not keep the first two.
  b.SetMaxElements(2);
  EXPECT_EQ(b.GetNumElements(), 0u) << "a capacity below the count empties";
}

}  // namespace
