// The character and text records: construction, parameter reset, running
// statistics, copies, and their file bodies.
#include <cfloat>
#include <cstdio>

#include "YOCV.h"
#include "verifier/FieldIo.h"

using lumarix::ocv::FieldIo;

namespace {

// 2^32, the starting value of the minima and, negated, of the maxima. A first measurement within
// that range replaces both.
constexpr float kStatLow = 4294967296.0f;

// Takes over position and size only; pixels and parent stay as they are.
void CopyPlacement(YROIBW8& to, const YROIBW8& from) {
  to.SetPlacement(from.GetOrgX(), from.GetOrgY(), from.GetWidth(), from.GetHeight());
}

// The fields named Average and Deviation are passed in here, so during accumulation they hold a
// plain sum and a sum of squares. Values 2 and 4 leave 6 and 20, from which a count of 2 gives the
// mean 3 and the variance 20 / 2 - 9 = 1. The count is not kept in the records.
void Accumulate(float& sum, float& squares, float v) {
  sum += v;
  squares += v * v;
}

// FLT_MAX is the mark that ResetParameters leaves for an undefined value. For the maximum the test
// is essential: no measurement is greater than FLT_MAX, so the field would never change. Starting
// values from ClearStatistics are replaced by the plain comparisons.
void Extremes(float& lo, float& hi, float v) {
  if (lo == FLT_MAX || lo > v) lo = v;
  if (hi == FLT_MAX || hi < v) hi = v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Characters

YOCVChar::YOCVChar() { ClearStatistics(); }

YOCVChar::~YOCVChar() = default;

// Takes a non-const source because the objects, the contour and the mask runs pass from it to this
// character. Use CopyFrom when the source must keep them. The fields are listed by hand, so a new
// field has to be added here to survive a copy.
YOCVChar& YOCVChar::operator=(YOCVChar& o) {
  if (&o == this) return *this;
  m_bWhiteOnBlack = o.m_bWhiteOnBlack;
  m_bSelected = o.m_bSelected;
  m_Objects = o.m_Objects;
  m_un32NumContourPoints = o.m_un32NumContourPoints;
  m_f32LocationScoreToleranceRatio = o.m_f32LocationScoreToleranceRatio;
  m_f32TemplateLocationScore = o.m_f32TemplateLocationScore;
  m_f32SampleLocationScore = o.m_f32SampleLocationScore;
  m_f32LocationScoreTolerance = o.m_f32LocationScoreTolerance;
  m_f32ShiftX = o.m_f32ShiftX;
  m_f32ShiftY = o.m_f32ShiftY;
  m_f32ShiftXBias = o.m_f32ShiftXBias;
  m_f32ShiftXTolerance = o.m_f32ShiftXTolerance;
  m_f32ShiftYBias = o.m_f32ShiftYBias;
  m_f32ShiftYTolerance = o.m_f32ShiftYTolerance;
  m_un32ShiftXStride = o.m_un32ShiftXStride;
  m_un32ShiftYStride = o.m_un32ShiftYStride;
  // Of the region only the placement and the mask runs go across, not the pixels.
  CopyPlacement(m_Roi, o.m_Roi);
  m_Roi.maskRuns = o.m_Roi.maskRuns;
  m_un32Diagnostics = o.m_un32Diagnostics;
  m_un32MarginWidth = o.m_un32MarginWidth;
  m_un32TemplateForegroundArea = o.m_un32TemplateForegroundArea;
  m_un32LearntTemplateForegroundArea = o.m_un32LearntTemplateForegroundArea;
  m_un32SampleForegroundArea = o.m_un32SampleForegroundArea;
  m_un32ForegroundAreaTolerance = o.m_un32ForegroundAreaTolerance;
  m_un32TemplateBackgroundArea = o.m_un32TemplateBackgroundArea;
  m_un32LearntTemplateBackgroundArea = o.m_un32LearntTemplateBackgroundArea;
  m_un32SampleBackgroundArea = o.m_un32SampleBackgroundArea;
  m_un32BackgroundAreaTolerance = o.m_un32BackgroundAreaTolerance;
  m_f32TemplateForegroundSum = o.m_f32TemplateForegroundSum;
  m_f32SampleForegroundSum = o.m_f32SampleForegroundSum;
  m_f32ForegroundSumTolerance = o.m_f32ForegroundSumTolerance;
  m_f32TemplateBackgroundSum = o.m_f32TemplateBackgroundSum;
  m_f32SampleBackgroundSum = o.m_f32SampleBackgroundSum;
  m_f32BackgroundSumTolerance = o.m_f32BackgroundSumTolerance;
  m_f32Correlation = o.m_f32Correlation;
  m_f32CorrelationTolerance = o.m_f32CorrelationTolerance;
  // The statistics go across as raw sums, so accumulation can continue on the copy from where the
  // source stood.
  m_f32LocationScoreAverage = o.m_f32LocationScoreAverage;
  m_f32LocationScoreDeviation = o.m_f32LocationScoreDeviation;
  m_f32ShiftXAverage = o.m_f32ShiftXAverage;
  m_f32ShiftXDeviation = o.m_f32ShiftXDeviation;
  m_f32ShiftXMin = o.m_f32ShiftXMin;
  m_f32ShiftXMax = o.m_f32ShiftXMax;
  m_f32ShiftYAverage = o.m_f32ShiftYAverage;
  m_f32ShiftYDeviation = o.m_f32ShiftYDeviation;
  m_f32ShiftYMin = o.m_f32ShiftYMin;
  m_f32ShiftYMax = o.m_f32ShiftYMax;
  m_f32ForegroundAreaAverage = o.m_f32ForegroundAreaAverage;
  m_f32ForegroundAreaDeviation = o.m_f32ForegroundAreaDeviation;
  m_f32BackgroundAreaAverage = o.m_f32BackgroundAreaAverage;
  m_f32BackgroundAreaDeviation = o.m_f32BackgroundAreaDeviation;
  m_f32ForegroundSumAverage = o.m_f32ForegroundSumAverage;
  m_f32ForegroundSumDeviation = o.m_f32ForegroundSumDeviation;
  m_f32BackgroundSumAverage = o.m_f32BackgroundSumAverage;
  m_f32BackgroundSumDeviation = o.m_f32BackgroundSumDeviation;
  m_f32CorrelationAverage = o.m_f32CorrelationAverage;
  m_f32CorrelationDeviation = o.m_f32CorrelationDeviation;
  m_Contour = o.m_Contour;
  m_n32Left = o.m_n32Left;
  m_n32Top = o.m_n32Top;
  m_n32Right = o.m_n32Right;
  m_n32Bottom = o.m_n32Bottom;
  m_f32HalfWidth = o.m_f32HalfWidth;
  m_f32HalfHeight = o.m_f32HalfHeight;
  m_f32TemplateCenterX = o.m_f32TemplateCenterX;
  m_f32TemplateCenterY = o.m_f32TemplateCenterY;
  m_f32SampleCenterX = o.m_f32SampleCenterX;
  m_f32SampleCenterY = o.m_f32SampleCenterY;
  return *this;
}

template <class V>
static void CopyVector(V& to, const V& from) {
  // The old elements are dropped before room is made for exactly the source's count, and the
  // elements are then assigned one by one. As the source is const, this cannot serve a vector of
  // YOCVChar, whose assignment wants a non-const source; the text assignment copies its characters
  // with CopyFrom instead.
  to.SetNumElements(0);
  to.SetMaxElements(from.GetNumElements());
  to.SetNumElements(from.GetNumElements());
  for (unsigned i = 0; i < from.GetNumElements(); ++i) to.GetDataPtr()[i] = from.GetDataPtr()[i];
}

// Leaves the source as it was, but only at the end: in between, its vectors are taken away and
// given back. Nothing else may use the source during the call, and despite the const parameter it
// must not be an object defined as const.
void YOCVChar::CopyFrom(const YOCVChar& other) {
  if (&other == this) return;
  // The field copy takes the vectors over; copy them instead, from a
  // temporary that owns copies of the source's vectors.
  YOCVChar& o = const_cast<YOCVChar&>(other);
  // These copies must be made before the field copy below; afterwards the source no longer has its
  // vectors.
  YObjectsVector objects;
  CopyVector(objects, o.m_Objects);
  YPathVector contour;
  CopyVector(contour, o.m_Contour);
  YVectorTemplate<YRun> runs;
  CopyVector(runs, o.m_Roi.maskRuns);
  // The field copy takes the source's vectors; hand them back and keep the copies.
  *this = o;
  o.m_Objects = m_Objects;
  o.m_Contour = m_Contour;
  o.m_Roi.maskRuns = m_Roi.maskRuns;
  // Only after the originals have gone back may the members be overwritten: done the other way
  // round, the source would receive the temporaries' contents and its own vectors would be lost.
  m_Objects = objects;
  m_Contour = contour;
  m_Roi.maskRuns = runs;
}

// Marks values as undefined instead of giving them defaults: -1 for the flag, FLT_MAX for floats
// and OCV_UNDEFINED_UINT for counts. The box, the centres, the contour, the objects, the learnt
// areas and the location tolerance ratio keep their values. The statistics are marked too, so
// ClearStatistics has to run before the next UpdateStatistics; otherwise new values would be added
// to FLT_MAX.
void YOCVChar::ResetParameters() {
  m_bSelected = -1;
  m_un32NumContourPoints = OCV_UNDEFINED_UINT;
  for (float* f : {&m_f32TemplateLocationScore,
                   &m_f32SampleLocationScore,
                   &m_f32LocationScoreTolerance,
                   &m_f32ShiftX,
                   &m_f32ShiftY,
                   &m_f32ShiftXBias,
                   &m_f32ShiftXTolerance,
                   &m_f32ShiftYBias,
                   &m_f32ShiftYTolerance,
                   &m_f32TemplateForegroundSum,
                   &m_f32SampleForegroundSum,
                   &m_f32ForegroundSumTolerance,
                   &m_f32TemplateBackgroundSum,
                   &m_f32SampleBackgroundSum,
                   &m_f32BackgroundSumTolerance,
                   &m_f32Correlation,
                   &m_f32CorrelationTolerance,
                   &m_f32LocationScoreAverage,
                   &m_f32LocationScoreDeviation,
                   &m_f32ShiftXAverage,
                   &m_f32ShiftXDeviation,
                   &m_f32ShiftXMin,
                   &m_f32ShiftXMax,
                   &m_f32ShiftYAverage,
                   &m_f32ShiftYDeviation,
                   &m_f32ShiftYMin,
                   &m_f32ShiftYMax,
                   &m_f32ForegroundAreaAverage,
                   &m_f32ForegroundAreaDeviation,
                   &m_f32BackgroundAreaAverage,
                   &m_f32BackgroundAreaDeviation,
                   &m_f32ForegroundSumAverage,
                   &m_f32ForegroundSumDeviation,
                   &m_f32BackgroundSumAverage,
                   &m_f32BackgroundSumDeviation,
                   &m_f32CorrelationAverage,
                   &m_f32CorrelationDeviation})
    *f = FLT_MAX;
  // The margin and the template areas are among these, so they must be set again before the
  // character can be rated meaningfully.
  for (std::uint32_t* u : {&m_un32ShiftXStride, &m_un32ShiftYStride, &m_un32Diagnostics, &m_un32MarginWidth,
                           &m_un32TemplateForegroundArea, &m_un32SampleForegroundArea, &m_un32ForegroundAreaTolerance,
                           &m_un32TemplateBackgroundArea, &m_un32SampleBackgroundArea, &m_un32BackgroundAreaTolerance})
    *u = OCV_UNDEFINED_UINT;
}

// Starts a new series of measurements. The constructor calls it too, so a new character can
// accumulate at once. Parameters and current measurements are not touched.
void YOCVChar::ClearStatistics() {
  for (float* f : {&m_f32LocationScoreAverage, &m_f32LocationScoreDeviation, &m_f32ShiftXAverage, &m_f32ShiftXDeviation,
                   &m_f32ShiftYAverage, &m_f32ShiftYDeviation, &m_f32ForegroundAreaAverage,
                   &m_f32ForegroundAreaDeviation, &m_f32BackgroundAreaAverage, &m_f32BackgroundAreaDeviation,
                   &m_f32ForegroundSumAverage, &m_f32ForegroundSumDeviation, &m_f32BackgroundSumAverage,
                   &m_f32BackgroundSumDeviation, &m_f32CorrelationAverage, &m_f32CorrelationDeviation})
    *f = 0.0f;
  // Minima start high and maxima low, so that a first shift of 1.5 becomes both the minimum and
  // the maximum.
  m_f32ShiftXMin = m_f32ShiftYMin = kStatLow;
  m_f32ShiftXMax = m_f32ShiftYMax = -kStatLow;
}

// Adds the current measurements to the series. It belongs after the sample has been rated, once
// per inspection: it reads whatever the fields hold, and a second call would count the same sample
// twice.
void YOCVChar::UpdateStatistics() {
  Accumulate(m_f32LocationScoreAverage, m_f32LocationScoreDeviation, m_f32SampleLocationScore);
  Accumulate(m_f32ShiftXAverage, m_f32ShiftXDeviation, m_f32ShiftX);
  Accumulate(m_f32ShiftYAverage, m_f32ShiftYDeviation, m_f32ShiftY);
  // Areas are summed as floats, which hold whole numbers exactly up to 2^24 = 16777216; larger
  // totals are rounded.
  Accumulate(m_f32ForegroundAreaAverage, m_f32ForegroundAreaDeviation, static_cast<float>(m_un32SampleForegroundArea));
  Accumulate(m_f32BackgroundAreaAverage, m_f32BackgroundAreaDeviation, static_cast<float>(m_un32SampleBackgroundArea));
  Accumulate(m_f32ForegroundSumAverage, m_f32ForegroundSumDeviation, m_f32SampleForegroundSum);
  Accumulate(m_f32BackgroundSumAverage, m_f32BackgroundSumDeviation, m_f32SampleBackgroundSum);
  Accumulate(m_f32CorrelationAverage, m_f32CorrelationDeviation, m_f32Correlation);
  // For characters only the shifts keep a range; the other measurements have just sum and squares.
  Extremes(m_f32ShiftXMin, m_f32ShiftXMax, m_f32ShiftX);
  Extremes(m_f32ShiftYMin, m_f32ShiftYMax, m_f32ShiftY);
}

// ---------------------------------------------------------------------------
// Texts

YOCVText::YOCVText() { ClearStatistics(); }

YOCVText::~YOCVText() = default;

// Copies the whole text including its characters and leaves the source intact, unlike the
// assignment of a character. Two things do not simply go across: the placement of a region that
// has a parent, and the location image.
YOCVText& YOCVText::operator=(const YOCVText& o) {
  // Without this test a self-assignment would empty m_Chars below before copying from it.
  if (&o == this) return *this;
  m_bIsotropicScaling = o.m_bIsotropicScaling;
  m_bSelected = o.m_bSelected;
  m_un32NumContourPoints = o.m_un32NumContourPoints;
  m_f32TemplateLocationScore = o.m_f32TemplateLocationScore;
  m_f32SampleLocationScore = o.m_f32SampleLocationScore;
  m_f32LocationScoreTolerance = o.m_f32LocationScoreTolerance;
  m_f32LocationScoreToleranceRatio = o.m_f32LocationScoreToleranceRatio;
  m_f32ShiftXBias = o.m_f32ShiftXBias;
  m_f32ShiftXTolerance = o.m_f32ShiftXTolerance;
  m_f32ShiftYBias = o.m_f32ShiftYBias;
  m_f32ShiftYTolerance = o.m_f32ShiftYTolerance;
  m_f32ScaleXBias = o.m_f32ScaleXBias;
  m_f32ScaleXTolerance = o.m_f32ScaleXTolerance;
  m_f32ScaleYBias = o.m_f32ScaleYBias;
  m_f32ScaleYTolerance = o.m_f32ScaleYTolerance;
  m_f32ShearBias = o.m_f32ShearBias;
  m_f32ShearTolerance = o.m_f32ShearTolerance;
  m_f32SkewBias = o.m_f32SkewBias;
  m_f32SkewTolerance = o.m_f32SkewTolerance;
  m_un32ShiftXStride = o.m_un32ShiftXStride;
  m_un32ShiftYStride = o.m_un32ShiftYStride;
  m_un32ScaleXCount = o.m_un32ScaleXCount;
  m_un32ScaleYCount = o.m_un32ScaleYCount;
  m_un32ShearCount = o.m_un32ShearCount;
  m_un32SkewCount = o.m_un32SkewCount;
  m_f32ScaleX = o.m_f32ScaleX;
  m_f32ScaleY = o.m_f32ScaleY;
  m_f32Shear = o.m_f32Shear;
  m_f32Skew = o.m_f32Skew;
  m_f32ShiftX = o.m_f32ShiftX;
  m_f32ShiftY = o.m_f32ShiftY;
  m_un32Diagnostics = o.m_un32Diagnostics;
  m_un32Reserved = o.m_un32Reserved;
  // A region attached to a parent keeps its own placement; only a free one takes that of the
  // source.
  if (!m_Roi.GetParent()) CopyPlacement(m_Roi, o.m_Roi);
  m_un32TemplateForegroundArea = o.m_un32TemplateForegroundArea;
  m_un32SampleForegroundArea = o.m_un32SampleForegroundArea;
  m_un32ForegroundAreaTolerance = o.m_un32ForegroundAreaTolerance;
  m_un32TemplateBackgroundArea = o.m_un32TemplateBackgroundArea;
  m_un32SampleBackgroundArea = o.m_un32SampleBackgroundArea;
  m_un32BackgroundAreaTolerance = o.m_un32BackgroundAreaTolerance;
  m_f32TemplateForegroundSum = o.m_f32TemplateForegroundSum;
  m_f32SampleForegroundSum = o.m_f32SampleForegroundSum;
  m_f32ForegroundSumTolerance = o.m_f32ForegroundSumTolerance;
  m_f32TemplateBackgroundSum = o.m_f32TemplateBackgroundSum;
  m_f32SampleBackgroundSum = o.m_f32SampleBackgroundSum;
  m_f32BackgroundSumTolerance = o.m_f32BackgroundSumTolerance;
  m_f32Correlation = o.m_f32Correlation;
  m_f32CorrelationTolerance = o.m_f32CorrelationTolerance;
  // As with characters, these are running sums and ranges, so the copy continues the source's
  // series.
  m_f32ShiftXAverage = o.m_f32ShiftXAverage;
  m_f32ShiftXDeviation = o.m_f32ShiftXDeviation;
  m_f32ShiftXMin = o.m_f32ShiftXMin;
  m_f32ShiftXMax = o.m_f32ShiftXMax;
  m_f32ShiftYAverage = o.m_f32ShiftYAverage;
  m_f32ShiftYDeviation = o.m_f32ShiftYDeviation;
  m_f32ShiftYMin = o.m_f32ShiftYMin;
  m_f32ShiftYMax = o.m_f32ShiftYMax;
  m_f32ShearAverage = o.m_f32ShearAverage;
  m_f32ShearDeviation = o.m_f32ShearDeviation;
  m_f32ShearMin = o.m_f32ShearMin;
  m_f32ShearMax = o.m_f32ShearMax;
  m_f32SkewAverage = o.m_f32SkewAverage;
  m_f32SkewDeviation = o.m_f32SkewDeviation;
  m_f32SkewMin = o.m_f32SkewMin;
  m_f32SkewMax = o.m_f32SkewMax;
  m_f32ScaleXAverage = o.m_f32ScaleXAverage;
  m_f32ScaleXDeviation = o.m_f32ScaleXDeviation;
  m_f32ScaleXMin = o.m_f32ScaleXMin;
  m_f32ScaleXMax = o.m_f32ScaleXMax;
  m_f32ScaleYAverage = o.m_f32ScaleYAverage;
  m_f32ScaleYDeviation = o.m_f32ScaleYDeviation;
  m_f32ScaleYMin = o.m_f32ScaleYMin;
  m_f32ScaleYMax = o.m_f32ScaleYMax;
  m_f32ForegroundAreaAverage = o.m_f32ForegroundAreaAverage;
  m_f32ForegroundAreaDeviation = o.m_f32ForegroundAreaDeviation;
  m_f32BackgroundAreaAverage = o.m_f32BackgroundAreaAverage;
  m_f32BackgroundAreaDeviation = o.m_f32BackgroundAreaDeviation;
  m_f32ForegroundSumAverage = o.m_f32ForegroundSumAverage;
  m_f32ForegroundSumDeviation = o.m_f32ForegroundSumDeviation;
  m_f32BackgroundSumAverage = o.m_f32BackgroundSumAverage;
  m_f32BackgroundSumDeviation = o.m_f32BackgroundSumDeviation;
  m_f32CorrelationAverage = o.m_f32CorrelationAverage;
  m_f32CorrelationDeviation = o.m_f32CorrelationDeviation;
  m_f32LocationScoreAverage = o.m_f32LocationScoreAverage;
  m_f32LocationScoreDeviation = o.m_f32LocationScoreDeviation;
  // The characters are copied one by one: a character's own assignment
  // would take the source's vectors.
  const unsigned n = o.m_Chars.GetNumElements();
  m_Chars.SetNumElements(0);
  m_Chars.SetMaxElements(n);
  m_Chars.SetNumElements(n);
  // The count is checked again in case the vector did not reach n elements; then no character is
  // copied rather than writing past its end.
  for (unsigned i = 0; i < n && m_Chars.GetNumElements() == n; ++i)
    m_Chars.GetDataPtr()[i].CopyFrom(o.m_Chars.GetDataPtr()[i]);
  m_un32TotalContourPoints = o.m_un32TotalContourPoints;
  m_n32Left = o.m_n32Left;
  m_n32Top = o.m_n32Top;
  m_n32Right = o.m_n32Right;
  m_n32Bottom = o.m_n32Bottom;
  m_f32HalfWidth = o.m_f32HalfWidth;
  m_f32HalfHeight = o.m_f32HalfHeight;
  // The location image is not copied. The target's own is emptied, since it was made for the text
  // that has just been replaced, and has to be built again before use.
  m_LocationImage.SetSize(0, 0);
  m_f32TemplateCenterX = o.m_f32TemplateCenterX;
  m_f32TemplateCenterY = o.m_f32TemplateCenterY;
  m_f32SampleCenterX = o.m_f32SampleCenterX;
  m_f32SampleCenterY = o.m_f32SampleCenterY;
  return *this;
}

// The text's counterpart of the character reset, with scale, shear and skew added. It does not go
// down into m_Chars: the characters have to be reset separately. The box, the centres, the total
// number of contour points, the reserved field and the location tolerance ratio are kept.
void YOCVText::ResetParameters() {
  // -1 is neither on nor off. Compare these flags with a value, because a plain condition would
  // take -1 as true.
  m_bIsotropicScaling = -1;
  m_bSelected = -1;
  for (std::uint32_t* u : {&m_un32NumContourPoints, &m_un32ShiftXStride, &m_un32ShiftYStride, &m_un32ScaleXCount,
                           &m_un32ScaleYCount, &m_un32ShearCount, &m_un32SkewCount, &m_un32Diagnostics,
                           &m_un32TemplateForegroundArea, &m_un32SampleForegroundArea, &m_un32ForegroundAreaTolerance,
                           &m_un32TemplateBackgroundArea, &m_un32SampleBackgroundArea, &m_un32BackgroundAreaTolerance})
    *u = OCV_UNDEFINED_UINT;
  // The statistics are in this list as well, so a text also needs ClearStatistics before it
  // accumulates again.
  for (float* f : {&m_f32TemplateLocationScore,
                   &m_f32SampleLocationScore,
                   &m_f32LocationScoreTolerance,
                   &m_f32ShiftXBias,
                   &m_f32ShiftXTolerance,
                   &m_f32ShiftYBias,
                   &m_f32ShiftYTolerance,
                   &m_f32ScaleXBias,
                   &m_f32ScaleXTolerance,
                   &m_f32ScaleYBias,
                   &m_f32ScaleYTolerance,
                   &m_f32ShearBias,
                   &m_f32ShearTolerance,
                   &m_f32SkewBias,
                   &m_f32SkewTolerance,
                   &m_f32ScaleX,
                   &m_f32ScaleY,
                   &m_f32Shear,
                   &m_f32Skew,
                   &m_f32ShiftX,
                   &m_f32ShiftY,
                   &m_f32TemplateForegroundSum,
                   &m_f32SampleForegroundSum,
                   &m_f32ForegroundSumTolerance,
                   &m_f32TemplateBackgroundSum,
                   &m_f32SampleBackgroundSum,
                   &m_f32BackgroundSumTolerance,
                   &m_f32Correlation,
                   &m_f32CorrelationTolerance,
                   &m_f32ShiftXAverage,
                   &m_f32ShiftXDeviation,
                   &m_f32ShiftXMin,
                   &m_f32ShiftXMax,
                   &m_f32ShiftYAverage,
                   &m_f32ShiftYDeviation,
                   &m_f32ShiftYMin,
                   &m_f32ShiftYMax,
                   &m_f32ShearAverage,
                   &m_f32ShearDeviation,
                   &m_f32ShearMin,
                   &m_f32ShearMax,
                   &m_f32SkewAverage,
                   &m_f32SkewDeviation,
                   &m_f32SkewMin,
                   &m_f32SkewMax,
                   &m_f32ScaleXAverage,
                   &m_f32ScaleXDeviation,
                   &m_f32ScaleXMin,
                   &m_f32ScaleXMax,
                   &m_f32ScaleYAverage,
                   &m_f32ScaleYDeviation,
                   &m_f32ScaleYMin,
                   &m_f32ScaleYMax,
                   &m_f32ForegroundAreaAverage,
                   &m_f32ForegroundAreaDeviation,
                   &m_f32BackgroundAreaAverage,
                   &m_f32BackgroundAreaDeviation,
                   &m_f32ForegroundSumAverage,
                   &m_f32ForegroundSumDeviation,
                   &m_f32BackgroundSumAverage,
                   &m_f32BackgroundSumDeviation,
                   &m_f32CorrelationAverage,
                   &m_f32CorrelationDeviation,
                   &m_f32LocationScoreAverage,
                   &m_f32LocationScoreDeviation})
    *f = FLT_MAX;
}

// Clears the series of the text alone; each character has its own ClearStatistics. As in the
// constructor's use of it, parameters and the last measurements are left as they are.
void YOCVText::ClearStatistics() {
  for (float* f : {&m_f32ShiftXAverage,         &m_f32ShiftXDeviation,
                   &m_f32ShiftYAverage,         &m_f32ShiftYDeviation,
                   &m_f32ShearAverage,          &m_f32ShearDeviation,
                   &m_f32SkewAverage,           &m_f32SkewDeviation,
                   &m_f32ScaleXAverage,         &m_f32ScaleXDeviation,
                   &m_f32ScaleYAverage,         &m_f32ScaleYDeviation,
                   &m_f32ForegroundAreaAverage, &m_f32ForegroundAreaDeviation,
                   &m_f32BackgroundAreaAverage, &m_f32BackgroundAreaDeviation,
                   &m_f32ForegroundSumAverage,  &m_f32ForegroundSumDeviation,
                   &m_f32BackgroundSumAverage,  &m_f32BackgroundSumDeviation,
                   &m_f32CorrelationAverage,    &m_f32CorrelationDeviation,
                   &m_f32LocationScoreAverage,  &m_f32LocationScoreDeviation})
    *f = 0.0f;
  // A text keeps a range for each of its six placement values: two shifts, two scales, shear and
  // skew. Each pair starts inverted, minimum above maximum, until the first measurement sets both.
  for (float* f : {&m_f32ShiftXMin, &m_f32ShiftYMin, &m_f32ShearMin, &m_f32SkewMin, &m_f32ScaleXMin, &m_f32ScaleYMin})
    *f = kStatLow;
  for (float* f : {&m_f32ShiftXMax, &m_f32ShiftYMax, &m_f32ShearMax, &m_f32SkewMax, &m_f32ScaleXMax, &m_f32ScaleYMax})
    *f = -kStatLow;
}

// Adds the text's last placement and the totals left by RateSampleText to its series. Call it once
// per inspected sample, after rating. The characters are not updated from here.
void YOCVText::UpdateStatistics() {
  Accumulate(m_f32ShiftXAverage, m_f32ShiftXDeviation, m_f32ShiftX);
  Accumulate(m_f32ShiftYAverage, m_f32ShiftYDeviation, m_f32ShiftY);
  Accumulate(m_f32SkewAverage, m_f32SkewDeviation, m_f32Skew);
  Accumulate(m_f32ShearAverage, m_f32ShearDeviation, m_f32Shear);
  Accumulate(m_f32ScaleXAverage, m_f32ScaleXDeviation, m_f32ScaleX);
  Accumulate(m_f32ScaleYAverage, m_f32ScaleYDeviation, m_f32ScaleY);
  // These are the totals over all characters, so they reach the 2^24 limit of exact whole floats
  // sooner than a single character's.
  Accumulate(m_f32ForegroundAreaAverage, m_f32ForegroundAreaDeviation, static_cast<float>(m_un32SampleForegroundArea));
  Accumulate(m_f32BackgroundAreaAverage, m_f32BackgroundAreaDeviation, static_cast<float>(m_un32SampleBackgroundArea));
  Accumulate(m_f32ForegroundSumAverage, m_f32ForegroundSumDeviation, m_f32SampleForegroundSum);
  Accumulate(m_f32BackgroundSumAverage, m_f32BackgroundSumDeviation, m_f32SampleBackgroundSum);
  Accumulate(m_f32CorrelationAverage, m_f32CorrelationDeviation, m_f32Correlation);
  Accumulate(m_f32LocationScoreAverage, m_f32LocationScoreDeviation, m_f32SampleLocationScore);
  // Every value with a range here is also summed above. A value added to one of these groups needs
  // its starting values in ClearStatistics, or its range would begin from an arbitrary number.
  Extremes(m_f32ShiftXMin, m_f32ShiftXMax, m_f32ShiftX);
  Extremes(m_f32ShiftYMin, m_f32ShiftYMax, m_f32ShiftY);
  Extremes(m_f32SkewMin, m_f32SkewMax, m_f32Skew);
  Extremes(m_f32ScaleXMin, m_f32ScaleXMax, m_f32ScaleX);
  Extremes(m_f32ScaleYMin, m_f32ScaleYMax, m_f32ScaleY);
  Extremes(m_f32ShearMin, m_f32ShearMax, m_f32Shear);
}

// ---------------------------------------------------------------------------
// Record bodies. The version is the one of the file being read or written.

bool YOCV::Serialize(YOCVChar& c, void* file, int save, unsigned int version) {
  auto* f = static_cast<std::FILE*>(file);
  if (!f) {
    YSetError(1102);
    return false;
  }
  // One list of calls serves both directions, so reading and writing cannot drift apart. The order
  // of the calls is the file layout: a field inserted, removed or moved makes existing files
  // unreadable unless a version test guards it. Sample measurements, diagnostics, statistics, the
  // selection and the object list are not stored.
  FieldIo io(f, save != 0);
  io.I32(c.m_bWhiteOnBlack).U32(c.m_un32MarginWidth).F32(c.m_f32TemplateCenterX).F32(c.m_f32TemplateCenterY);
  io.U32(c.m_un32NumContourPoints);
  io.F32(c.m_f32ShiftXBias).F32(c.m_f32ShiftXTolerance).U32(c.m_un32ShiftXStride);
  io.F32(c.m_f32ShiftYBias).F32(c.m_f32ShiftYTolerance).U32(c.m_un32ShiftYStride);
  io.F32(c.m_f32TemplateLocationScore).F32(c.m_f32LocationScoreTolerance);
  io.U32(c.m_un32TemplateForegroundArea);
  // Sits between older fields, so the test must be the same for reading and writing; a wrong
  // version would shift every field after it by four bytes.
  if (version >= 4) io.U32(c.m_un32LearntTemplateForegroundArea);
  io.U32(c.m_un32ForegroundAreaTolerance).U32(c.m_un32TemplateBackgroundArea);
  if (version >= 4) io.U32(c.m_un32LearntTemplateBackgroundArea);
  io.U32(c.m_un32BackgroundAreaTolerance);
  io.F32(c.m_f32TemplateForegroundSum).F32(c.m_f32ForegroundSumTolerance);
  io.F32(c.m_f32TemplateBackgroundSum).F32(c.m_f32BackgroundSumTolerance);
  io.F32(c.m_f32CorrelationTolerance);
  io.I32(c.m_n32Left).I32(c.m_n32Top).I32(c.m_n32Right).I32(c.m_n32Bottom);
  io.F32(c.m_f32HalfWidth).F32(c.m_f32HalfHeight);
  // One check covers the whole list above. After a failed read the record may be partly filled and
  // should not be used.
  if (!io.ok()) {
    YSetError(save ? 1104 : 1103);
    return false;
  }
  // Files before version 4 hold no learnt areas. The template areas stand in for them, since
  // RateSampleTextChar normalises its sums with the learnt counts and would otherwise work with
  // whatever the record held before.
  if (!save && version < 4) {
    c.m_un32LearntTemplateForegroundArea = c.m_un32TemplateForegroundArea;
    c.m_un32LearntTemplateBackgroundArea = c.m_un32TemplateBackgroundArea;
  }
  // Clears any earlier error, so that the test after the contour reports the contour alone. An
  // error left by a previous call would make a good record look like a failure.
  YOk();
  c.m_Contour.Serialize(f, save, version);
  return YGetError() == 0;
}

bool YOCV::Serialize(YOCVText& t, void* file, int save, unsigned int version) {
  auto* f = static_cast<std::FILE*>(file);
  if (!f) {
    YSetError(1102);
    return false;
  }
  // Works like the character version: the call order is the layout for both directions. The text's
  // own fields are the same in every version; the number matters only for the characters that
  // follow them. The measured shift, scale, shear and skew are not stored, only their bias,
  // tolerance and stride or count.
  FieldIo io(f, save != 0);
  io.U32(t.m_un32Reserved).F32(t.m_f32TemplateCenterX).F32(t.m_f32TemplateCenterY);
  io.U32(t.m_un32TotalContourPoints).U32(t.m_un32NumContourPoints);
  io.F32(t.m_f32ShiftXBias).F32(t.m_f32ShiftXTolerance).U32(t.m_un32ShiftXStride);
  io.F32(t.m_f32ShiftYBias).F32(t.m_f32ShiftYTolerance).U32(t.m_un32ShiftYStride);
  io.F32(t.m_f32ScaleXBias).F32(t.m_f32ScaleXTolerance).U32(t.m_un32ScaleXCount);
  io.F32(t.m_f32ScaleYBias).F32(t.m_f32ScaleYTolerance).U32(t.m_un32ScaleYCount);
  io.F32(t.m_f32ShearBias).F32(t.m_f32ShearTolerance).U32(t.m_un32ShearCount);
  io.F32(t.m_f32SkewBias).F32(t.m_f32SkewTolerance).U32(t.m_un32SkewCount);
  io.F32(t.m_f32TemplateLocationScore).F32(t.m_f32LocationScoreTolerance);
  io.U32(t.m_un32TemplateForegroundArea).U32(t.m_un32ForegroundAreaTolerance);
  io.U32(t.m_un32TemplateBackgroundArea).U32(t.m_un32BackgroundAreaTolerance);
  io.F32(t.m_f32TemplateForegroundSum).F32(t.m_f32ForegroundSumTolerance);
  io.F32(t.m_f32TemplateBackgroundSum).F32(t.m_f32BackgroundSumTolerance);
  io.F32(t.m_f32CorrelationTolerance);
  io.I32(t.m_n32Left).I32(t.m_n32Top).I32(t.m_n32Right).I32(t.m_n32Bottom);
  io.F32(t.m_f32HalfWidth).F32(t.m_f32HalfHeight);
  // Checked before the characters, so a failure in the text's own fields ends here and the vector
  // is not tried.
  if (!io.ok()) {
    YSetError(save ? 1104 : 1103);
    return false;
  }
  // As for the contour, the error state is cleared first so that the result speaks for the
  // characters only. They come last in the record, and their bodies are handled by the character
  // Serialize through YVectorElementFormat<YOCVChar>.
  YOk();
  t.m_Chars.Serialize(f, save, version);
  return YGetError() == 0;
}

void YVectorElementFormat<YOCVObject>::Encode(const YOCVObject& e, unsigned char* out, unsigned) {
  // The object's number stands for the handle: an address means nothing in
  // another process.
  std::int32_t number = e.m_n32ObjectNumber;
  // A live handle takes precedence over the stored number, and one without data gives -1. With no
  // handle the stored number is written back, so an object that was loaded but never linked again
  // keeps its number through another save.
  if (e.m_pObject) {
    const auto* data = static_cast<const YObjectData*>(e.m_pObject->data);
    number = data ? data->m_n32ObjNum : -1;
  }
  // Eight bytes: the number, then the selection. The conversion to unsigned keeps the bits, so -1
  // is written as 0xFFFFFFFF and Decode turns it back into -1.
  YPutU32(out, static_cast<std::uint32_t>(number));
  YPutU32(out + 4, static_cast<std::uint32_t>(e.m_bSelected));
}

// Restores the number but no handle: m_pObject stays null until an object is assigned to it, so
// code working on a loaded model must test it before use.
void YVectorElementFormat<YOCVObject>::Decode(const unsigned char* in, YOCVObject& e, unsigned) {
  e.m_pObject = nullptr;
  e.m_n32ObjectNumber = static_cast<std::int32_t>(YGetU32(in));
  e.m_bSelected = static_cast<std::int32_t>(YGetU32(in + 4));
}

// The cast is needed because one Serialize serves loading and saving and therefore takes a
// non-const record. The 1 selects saving.
bool YVectorElementFormat<YOCVChar>::Write(std::FILE* f, const YOCVChar& e, unsigned version) {
  return YOCV::Serialize(const_cast<YOCVChar&>(e), f, 1, version);
}
// The 0 selects loading. The version comes from the file and decides whether learnt areas are read
// or filled in from the template areas.
bool YVectorElementFormat<YOCVChar>::Read(std::FILE* f, YOCVChar& e, unsigned version) {
  return YOCV::Serialize(e, f, 0, version);
}
// Writing a text also writes its characters, so a vector of texts stores the whole tree, each text
// followed by its own characters.
bool YVectorElementFormat<YOCVText>::Write(std::FILE* f, const YOCVText& e, unsigned version) {
  return YOCV::Serialize(const_cast<YOCVText&>(e), f, 1, version);
}
// False means that the text's fields or one of its characters could not be read; the error code
// has been set by then.
bool YVectorElementFormat<YOCVText>::Read(std::FILE* f, YOCVText& e, unsigned version) {
  return YOCV::Serialize(e, f, 0, version);
}
