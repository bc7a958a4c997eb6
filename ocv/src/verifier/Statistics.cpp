// Running statistics of good samples, default tolerances from nine shifted
// inspections, and tolerances and ranges adjusted from the statistics.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "YOCV.h"
#include "verifier/Selection.h"

using lumarix::ocv::Chosen;

// Characters, texts and the model's contrast are cleared together, so that their averages go on
// describing the same set of samples.
void YOCV::ClearStatistics() {
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) text.m_Chars.GetDataPtr()[c].ClearStatistics();
    text.ClearStatistics();
  }
  m_f32ContrastSum = 0;
  m_f32ContrastSquareSum = 0;
  m_un32StatisticsCount = 0;
}

// Adds the sample values currently held by the model, so it belongs after the inspection of a good
// sample; a second call without a new inspection counts that sample twice. Count, sum and sum of
// squares are enough for average and deviation, and no sample needs to be kept.
void YOCV::UpdateStatistics() {
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) text.m_Chars.GetDataPtr()[c].UpdateStatistics();
    text.UpdateStatistics();
  }
  m_un32StatisticsCount += 1;
  m_f32ContrastSum += m_f32SampleContrast;
  m_f32ContrastSquareSum += m_f32SampleContrast * m_f32SampleContrast;
}

// FLT_MAX stands for "no value" while there are no samples.
float YOCV::GetContrastAverage() {
  if (m_un32StatisticsCount < 1) return FLT_MAX;
  return m_f32ContrastSum / static_cast<float>(m_un32StatisticsCount);
}

// Sample deviation from the running sums, the root of (n S2 - S1 S1) / (n (n - 1)), where S1 is
// the sum and S2 the sum of squares. Contrasts 10, 12 and 14 give (3 * 440 - 36 * 36) / 6 = 4,
// hence 2. Below two samples the divisor would be 0, so FLT_MAX is returned.
float YOCV::GetContrastDeviation() {
  const std::uint32_t n = m_un32StatisticsCount;
  if (n < 2) return FLT_MAX;
  // n (n - 1) in 64 bits; rounding can make the numerator slightly negative.
  const float num = static_cast<float>(n) * m_f32ContrastSquareSum - m_f32ContrastSum * m_f32ContrastSum;
  const float den = static_cast<float>(std::uint64_t{n} * (n - 1));
  return num > 0 ? std::sqrt(num / den) : 0.0f;
}

namespace {

// Truncation to an unsigned count that cannot overflow: negative and NaN
// give 0, values past the range its largest value.
std::uint32_t ToCount(float v) {
  // Written as a negated comparison so that NaN, for which every ordering is false, also ends
  // here.
  if (!(v > 0.0f)) return 0;
  // As a float this constant is 2^32, and the next smaller float still fits, so the cast below is
  // defined for whatever passes.
  if (v >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}

// The twelve measured values kept aside while the default tolerances are
// measured.
template <class R>
void Save12(const R& r, float* s) {
  // The order of this list is the contract with Restore12: a change here must be matched there,
  // and in the factor 12 that sizes the buffers.
  const float v[12] = {r.m_f32ShiftX,
                       r.m_f32ShiftY,
                       r.m_f32ShiftXBias,
                       r.m_f32ShiftYBias,
                       r.m_f32ShiftXTolerance,
                       r.m_f32ShiftYTolerance,
                       r.m_f32SampleLocationScore,
                       static_cast<float>(r.m_un32SampleBackgroundArea),
                       static_cast<float>(r.m_un32SampleForegroundArea),
                       r.m_f32SampleBackgroundSum,
                       r.m_f32SampleForegroundSum,
                       r.m_f32Correlation};
  std::copy(v, v + 12, s);
}

template <class R>
void Restore12(R& r, const float* s) {
  r.m_f32ShiftX = s[0];
  r.m_f32ShiftY = s[1];
  r.m_f32ShiftXBias = s[2];
  r.m_f32ShiftYBias = s[3];
  r.m_f32ShiftXTolerance = s[4];
  r.m_f32ShiftYTolerance = s[5];
  r.m_f32SampleLocationScore = s[6];
  r.m_un32SampleBackgroundArea = ToCount(s[7]);
  r.m_un32SampleForegroundArea = ToCount(s[8]);
  r.m_f32SampleBackgroundSum = s[9];
  r.m_f32SampleForegroundSum = s[10];
  r.m_f32Correlation = s[11];
}

// Widen only raises tolerances, so they must start from 0 for the measured deviations to decide
// them. The strides are not among the saved values and stay at 1 after the measurement, while the
// shift tolerances are restored.
template <class R>
void ZeroTolerances(R& r) {
  r.m_f32LocationScoreTolerance = 0;
  r.m_un32BackgroundAreaTolerance = r.m_un32ForegroundAreaTolerance = 0;
  r.m_f32BackgroundSumTolerance = r.m_f32ForegroundSumTolerance = 0;
  r.m_f32CorrelationTolerance = 0;
  r.m_un32ShiftXStride = r.m_un32ShiftYStride = 1;
  r.m_f32ShiftXTolerance = r.m_f32ShiftYTolerance = 0;
}

// A NaN deviation fails the comparison and leaves the tolerance as it was.
void Raise(float& tolerance, float d) {
  if (d > tolerance) tolerance = d;
}
void Raise(std::uint32_t& tolerance, float d) {
  if (static_cast<float>(tolerance) < d) tolerance = ToCount(d);
}

// Raises the tolerances to twice the deviation just measured; texts add
// half a unit to the signed difference first.
template <class R>
void Widen(R& r, std::uint32_t used, float half) {
  // Only indicators in use are widened; the tolerances of the others keep the 0 set by
  // ZeroTolerances.
  if (used & OCV_QUALITY_LOCATION)
    Raise(r.m_f32LocationScoreTolerance,
          2 * std::fabs(r.m_f32TemplateLocationScore - r.m_f32SampleLocationScore + half));
  if (used & OCV_QUALITY_AREA) {
    // Subtracting in 64 bits keeps the sign, which unsigned areas would lose: template 100 and
    // sample 103 give -3. A character's tolerance then becomes at least 6, a text's at least 2 *
    // |-3 + 0.5| = 5.
    const double db = static_cast<double>(std::int64_t{r.m_un32TemplateBackgroundArea} - r.m_un32SampleBackgroundArea);
    const double df = static_cast<double>(std::int64_t{r.m_un32TemplateForegroundArea} - r.m_un32SampleForegroundArea);
    Raise(r.m_un32BackgroundAreaTolerance, static_cast<float>(2 * std::fabs(db + half)));
    Raise(r.m_un32ForegroundAreaTolerance, static_cast<float>(2 * std::fabs(df + half)));
  }
  if (used & OCV_QUALITY_SUM) {
    Raise(r.m_f32BackgroundSumTolerance,
          2 * std::fabs(r.m_f32TemplateBackgroundSum - r.m_f32SampleBackgroundSum + half));
    Raise(r.m_f32ForegroundSumTolerance,
          2 * std::fabs(r.m_f32TemplateForegroundSum - r.m_f32SampleForegroundSum + half));
  }
  // A perfect match has correlation 1, so the shortfall from 1 is the deviation: 0.97 asks for a
  // tolerance of 0.06.
  if (used & OCV_QUALITY_CORRELATION) Raise(r.m_f32CorrelationTolerance, 2 * (1 - r.m_f32Correlation));
}

}  // namespace

// Inspects the same image with all texts displaced by -1, 0 and 1 pixel in x and y, and keeps
// twice the worst deviation from the template as tolerance. The measured values and shift settings
// are saved first and put back at the end, since each inspection overwrites or depends on them.
// Without texts nothing changes, the contrast tolerance included.
void YOCV::ComputeDefaultTolerances(YROI<unsigned char>* roi, unsigned int threshold) {
  const unsigned nTexts = m_Texts.GetNumElements();
  if (nTexts == 0) return;
  const std::uint32_t used = m_un32UsedQualityIndicators;
  std::vector<float> textSaved(std::size_t{nTexts} * 12), charSaved(std::size_t{GetTotalChars()} * 12);
  // k numbers the characters across all texts, so the buffer needs GetTotalChars() entries; the
  // restoring loop must walk in the same order.
  for (unsigned t = 0, k = 0; t < nTexts; ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    Save12(text, &textSaved[std::size_t{t} * 12]);
    ZeroTolerances(text);
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c, ++k) {
      YOCVChar& ch = text.m_Chars.GetDataPtr()[c];
      Save12(ch, &charSaved[std::size_t{k} * 12]);
      ZeroTolerances(ch);
    }
  }
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      // The displacement is imposed through the bias, which has to be set again before each
      // inspection; with the shift tolerances at 0 it is the only shift asked for.
      for (unsigned t = 0; t < nTexts; ++t) {
        m_Texts.GetDataPtr()[t].m_f32ShiftXBias = static_cast<float>(dx);
        m_Texts.GetDataPtr()[t].m_f32ShiftYBias = static_cast<float>(dy);
      }
      Inspect(roi, threshold);
      for (unsigned t = 0; t < nTexts; ++t) {
        YOCVText& text = m_Texts.GetDataPtr()[t];
        // Must follow each Inspect directly, because the next one replaces the sample values
        // compared here.
        for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) Widen(text.m_Chars.GetDataPtr()[c], used, 0.0f);
        Widen(text, used, 0.5f);
      }
    }
  // The contrast is compared once, with the value left by the last inspection. Its tolerance was
  // not zeroed beforehand, so a larger one already set is kept.
  if (used & OCV_QUALITY_CONTRAST) {
    const float d = 2 * std::fabs(m_f32TemplateContrast - m_f32SampleContrast);
    if (!(m_f32ContrastTolerance >= d)) SetContrastTolerance(d);
  }
  for (unsigned t = 0, k = 0; t < nTexts; ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    Restore12(text, &textSaved[std::size_t{t} * 12]);
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c, ++k)
      Restore12(text.m_Chars.GetDataPtr()[c], &charSaved[std::size_t{k} * 12]);
    // Overrides the shifts just restored for the text; the characters keep their restored ones.
    text.m_f32ShiftX = text.m_f32ShiftY = 0;
  }
}

// Gives every text, selected or not, the same shift tolerance: half the room left around the box
// enclosing all texts at their sample positions. Texts spanning 200 pixels in a region 640 wide
// may move by (640 - 200) / 2 = 220. If the texts are larger than the region, the tolerance is 0.
void YOCV::AdjustShiftTolerances(YROI<unsigned char>* roi) {
  if (!roi) return;
  // Start values beyond any image coordinate, so the first text replaces them; with no texts they
  // are never applied to anything.
  float minX = 4294967296.0f, minY = 4294967296.0f, maxX = -4294967296.0f, maxY = -4294967296.0f;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    const YOCVText& text = m_Texts.GetDataPtr()[t];
    minX = std::min(minX, text.m_f32SampleCenterX - text.m_f32HalfWidth);
    maxX = std::max(maxX, text.m_f32SampleCenterX + text.m_f32HalfWidth);
    minY = std::min(minY, text.m_f32SampleCenterY - text.m_f32HalfHeight);
    maxY = std::max(maxY, text.m_f32SampleCenterY + text.m_f32HalfHeight);
  }
  const float tolX = std::max(0.0f, (static_cast<float>(roi->GetWidth()) - (maxX - minX)) / 2);
  const float tolY = std::max(0.0f, (static_cast<float>(roi->GetHeight()) - (maxY - minY)) / 2);
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    m_Texts.GetDataPtr()[t].m_f32ShiftXTolerance = tolX;
    m_Texts.GetDataPtr()[t].m_f32ShiftYTolerance = tolY;
  }
}

namespace {

// Two samples are the least for which a deviation exists. With fewer, the error is set under the
// caller's name and the caller returns before changing any parameter.
bool EnoughSamples(const YOCV& m, const char* name) {
  if (m.m_un32StatisticsCount >= 2) return true;
  YSetError(11007);
  YTraceError(name);
  return false;
}

// Turns an observed range into its centre and f times its half width: 2 to 6 with f = 1.5 gives
// bias 4 and tolerance 3. At f = 1 the tolerance just covers the samples seen.
void Centre(float& bias, float& tol, float lo, float hi, float f, float offset = 0.0f) {
  bias = (lo + hi) / 2 - offset;
  tol = f * (hi - lo) / 2;
}

// Makes the averages of the samples the new template values and f times their deviations the new
// tolerances, for the indicators in use. Averages and deviations must therefore come from at least
// two samples, which the callers check with EnoughSamples.
template <class R>
void AdjustQuality(R& r, float f, std::uint32_t used, bool isChar) {
  if (used & OCV_QUALITY_LOCATION) {
    r.m_f32TemplateLocationScore = r.m_f32LocationScoreAverage;
    // A character's tolerance is kept at 1 or more, so that samples with identical scores do not
    // leave it at 0.
    r.m_f32LocationScoreTolerance =
        isChar ? std::max(1.0f, f * r.m_f32LocationScoreDeviation) : f * r.m_f32LocationScoreDeviation;
  }
  if (used & OCV_QUALITY_AREA) {
    // Truncating and adding 1 takes 120.7 to 121 and also 120.0 to 121. For the tolerances below
    // it means at least 1, even when the deviation is 0.
    r.m_un32TemplateForegroundArea = ToCount(r.m_f32ForegroundAreaAverage) + 1;
    r.m_un32TemplateBackgroundArea = ToCount(r.m_f32BackgroundAreaAverage) + 1;
    r.m_un32ForegroundAreaTolerance = ToCount(f * r.m_f32ForegroundAreaDeviation) + 1;
    r.m_un32BackgroundAreaTolerance = ToCount(f * r.m_f32BackgroundAreaDeviation) + 1;
  }
  if (used & OCV_QUALITY_SUM) {
    r.m_f32TemplateForegroundSum = r.m_f32ForegroundSumAverage;
    r.m_f32TemplateBackgroundSum = r.m_f32BackgroundSumAverage;
    r.m_f32ForegroundSumTolerance = f * r.m_f32ForegroundSumDeviation;
    r.m_f32BackgroundSumTolerance = f * r.m_f32BackgroundSumDeviation;
  }
  // There is no template correlation to move, so the tolerance covers both the average's distance
  // from 1 and the spread: average 0.95, deviation 0.01 and f = 3 give 0.05 + 0.03 = 0.08.
  if (used & OCV_QUALITY_CORRELATION)
    r.m_f32CorrelationTolerance = (1 - r.m_f32CorrelationAverage) + f * r.m_f32CorrelationDeviation;
}

}  // namespace

// Each chosen text's parameters are read into a local object, changed there and written back
// through SetTextParameters, rather than altered in place.
void YOCV::AdjustTextsLocationRanges(float f, Y_SELECTION_MODE mode) {
  if (!EnoughSamples(*this, "YOCV::AdjustTextsLocationRanges")) return;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    if (!Chosen(mode, m_Texts.GetDataPtr()[t].m_bSelected)) continue;
    YOCVText r;
    GetTextParameters(r, t);
    Centre(r.m_f32ShiftXBias, r.m_f32ShiftXTolerance, r.m_f32ShiftXMin, r.m_f32ShiftXMax, f);
    Centre(r.m_f32ShiftYBias, r.m_f32ShiftYTolerance, r.m_f32ShiftYMin, r.m_f32ShiftYMax, f);
    Centre(r.m_f32SkewBias, r.m_f32SkewTolerance, r.m_f32SkewMin, r.m_f32SkewMax, f);
    // Scale biases are relative to 1, hence the offset: a range of 0.98 to 1.04 gives bias 0.01,
    // and tolerance 0.03 at f = 1.
    Centre(r.m_f32ScaleXBias, r.m_f32ScaleXTolerance, r.m_f32ScaleXMin, r.m_f32ScaleXMax, f, 1.0f);
    Centre(r.m_f32ScaleYBias, r.m_f32ScaleYTolerance, r.m_f32ScaleYMin, r.m_f32ScaleYMax, f, 1.0f);
    Centre(r.m_f32ShearBias, r.m_f32ShearTolerance, r.m_f32ShearMin, r.m_f32ShearMax, f);
    SetTextParameters(r, t);
  }
}

void YOCV::AdjustTextsQualityRanges(float f, Y_SELECTION_MODE mode) {
  if (!EnoughSamples(*this, "YOCV::AdjustTextsQualityRanges")) return;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    if (!Chosen(mode, m_Texts.GetDataPtr()[t].m_bSelected)) continue;
    YOCVText r;
    GetTextParameters(r, t);
    // Passing false leaves out the lower limit of 1 on the location tolerance, which holds for
    // characters only.
    AdjustQuality(r, f, m_un32UsedQualityIndicators, false);
    SetTextParameters(r, t);
  }
}

// A character is adjusted only if its text passes textsMode and it passes charsMode itself. Only
// shifts are handled here; skew, scale and shear are adjusted per text.
void YOCV::AdjustCharsLocationRanges(float f, Y_SELECTION_MODE textsMode, Y_SELECTION_MODE charsMode) {
  if (!EnoughSamples(*this, "YOCV::AdjustCharsLocationRanges")) return;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    if (!Chosen(textsMode, text.m_bSelected)) continue;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      if (!Chosen(charsMode, text.m_Chars.GetDataPtr()[c].m_bSelected)) continue;
      YOCVChar r;
      GetTextCharParameters(r, t, c);
      Centre(r.m_f32ShiftXBias, r.m_f32ShiftXTolerance, r.m_f32ShiftXMin, r.m_f32ShiftXMax, f);
      Centre(r.m_f32ShiftYBias, r.m_f32ShiftYTolerance, r.m_f32ShiftYMin, r.m_f32ShiftYMax, f);
      SetTextCharParameters(r, t, c);
    }
  }
}

// Selects as AdjustCharsLocationRanges does, but sets template values and quality tolerances
// instead of the shift ranges, so the two can be called independently.
void YOCV::AdjustCharsQualityRanges(float f, Y_SELECTION_MODE textsMode, Y_SELECTION_MODE charsMode) {
  if (!EnoughSamples(*this, "YOCV::AdjustCharsQualityRanges")) return;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    if (!Chosen(textsMode, text.m_bSelected)) continue;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      if (!Chosen(charsMode, text.m_Chars.GetDataPtr()[c].m_bSelected)) continue;
      YOCVChar r;
      GetTextCharParameters(r, t, c);
      AdjustQuality(r, f, m_un32UsedQualityIndicators, true);
      SetTextCharParameters(r, t, c);
    }
  }
}
