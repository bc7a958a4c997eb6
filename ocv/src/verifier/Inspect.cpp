// Verifying a sample: every text located in it, the sample contrast, the
// characters placed, texts and characters rated and the diagnostics set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YOCV.h"
#include "core/Numeric.h"

// Rates the texts again where they were last located, without searching. The model's diagnostics
// are rebuilt from zero as the union of the texts' bits, so a defect that is gone leaves no trace.
void YOCV::RateSample() {
  m_un32Diagnostics = 0;
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    RateSampleText(t);
    m_un32Diagnostics |= t.m_un32Diagnostics;
  }
}

void YOCV::Inspect(YROI<unsigned char>* roi, unsigned int threshold) {
  YOk();
  // Before learning (or loading) there is no template to compare with.
  if (!roi || m_un32LearnWidth == 0xFFFFFFFFu || m_un32LearnHeight == 0xFFFFFFFFu) {
    YSetError(roi ? 1003 : 1400);
    YTraceError("YOCV::Inspect");
    return;
  }
  // The finer score costs a pass over the characters, so it is worked out only when the location
  // indicator is in use as well.
  const bool accurate = m_bAccurateTextsLocationScores && (m_un32UsedQualityIndicators & OCV_QUALITY_LOCATION);
  const int w = roi->GetWidth(), h = roi->GetHeight();
  // The halving is in whole pixels, exactly as in Learn: a width of 100 gives 49. Text centres are
  // stored relative to this origin, so both sides must round alike.
  m_f32OriginX = static_cast<float>(roi->GetTotalOrgX() + (w - 1) / 2);
  m_f32OriginY = static_cast<float>(roi->GetTotalOrgY() + (h - 1) / 2);
  // Search windows are placed in the outermost image, not in roi, so a text may be found beyond
  // the edge of roi. An roi without a parent serves as its own sample.
  m_pSampleImage = static_cast<YROI<unsigned char>*>(roi->GetTopParent());
  if (!m_pSampleImage) m_pSampleImage = roi;
  const int sampleW = m_pSampleImage->GetWidth(), sampleH = m_pSampleImage->GetHeight();
  BoundTextRois();
  m_un32Diagnostics = 0;
  const unsigned nTexts = m_Texts.GetNumElements();
  float sumX = 0, sumY = 0;
  // The image operations that follow clear the error code on entry: a
  // window outside the sample is reported again at the end.
  Y_ERRORS outside = 0;
  for (unsigned i = 0; i < nTexts; ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    // The search window is kept inside the sample; a window wholly outside
    // it finds nothing.
    const int x0 = t.m_Roi.GetOrgX(), y0 = t.m_Roi.GetOrgY();
    // The sum is made in 64 bits so that a huge width cannot overflow before it is limited. A
    // window at 600 of width 100 in a sample 640 wide ends at 640 and keeps 40 columns.
    const int x1 = std::min<std::int64_t>(std::int64_t{x0} + t.m_Roi.GetWidth(), sampleW);
    const int y1 = std::min<std::int64_t>(std::int64_t{y0} + t.m_Roi.GetHeight(), sampleH);
    if (x1 <= x0 || y1 <= y0) {
      outside = 11006;
      YSetError(outside);
      YTraceError("YOCV::Inspect");
      t.m_Roi.SetPlacement(std::min(x0, sampleW), std::min(y0, sampleH), 0, 0);
      // An empty image makes sure the search below does not run on pixels left from the previous
      // sample.
      t.m_LocationImage.SetSize(0, 0);
    } else {
      t.m_Roi.SetPlacement(x0, y0, x1 - x0, y1 - y0);
      t.m_Roi.Attach(m_pSampleImage);
      FillLocationImage(&t.m_Roi, t.m_LocationImage, threshold);
    }
    LocateText(t);
    sumX += t.m_f32ShiftX;
    sumY += t.m_f32ShiftY;
  }
  // The mean shift of all texts places the contrast window, which is why locating and rating are
  // two separate loops. Without texts the shift is 0 and the division is skipped.
  const float meanX = nTexts ? sumX / static_cast<float>(nTexts) : 0.0f;
  const float meanY = nTexts ? sumY / static_cast<float>(nTexts) : 0.0f;
  {
    YROIBW8 window;
    window.Attach(m_pSampleImage);
    // Centres a window of the learnt size on the shifted origin. With origin 49, mean shift 3 and
    // learnt width 100, x is 1 + 49 + 3 - 50 = 3.
    const int x = lumarix::core::TruncToInt(1 + m_f32OriginX + meanX - static_cast<float>(m_un32LearnWidth) / 2);
    const int y = lumarix::core::TruncToInt(1 + m_f32OriginY + meanY - static_cast<float>(m_un32LearnHeight) / 2);
    int px = std::clamp(x, 0, sampleW), py = std::clamp(y, 0, sampleH);
    // The far edge is taken from the unclamped x, so a part cut off on the left is not made up on
    // the right: x = -5 with width 100 gives px 0 and pw 95.
    const int pw = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + m_un32LearnWidth, sampleW) - px);
    const int ph = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + m_un32LearnHeight, sampleH) - py);
    if (pw > 0 && ph > 0) {
      window.SetPlacement(px, py, pw, ph);
      m_Histogram.SetMaxElements(256);
      m_Histogram.SetNumElements(256);
      ImgHistogram(&window, &m_Histogram);
      unsigned returned = threshold;
      ImgHistogramThreshold(&m_Histogram, returned, m_f32SampleBackground, m_f32SampleForeground, 0.5f, 0, 255);
      m_un8SampleThreshold = static_cast<std::uint8_t>(returned);
    }
    window.Detach();
    m_f32SampleContrast = ImageContrast(m_f32SampleBackground, m_f32SampleForeground);
  }
  for (unsigned i = 0; i < nTexts; ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    BestTextTransform(t);
    BestCharsTranslation(t);
    if (accurate) {
      float weighted = 0, plain = 0, weights = 0;
      for (unsigned c = 0; c < t.m_Chars.GetNumElements(); ++c) {
        const YOCVChar& ch = t.m_Chars.GetDataPtr()[c];
        weighted += static_cast<float>(ch.m_un32NumContourPoints) * ch.m_f32SampleLocationScore;
        weights += static_cast<float>(ch.m_un32NumContourPoints);
        plain += ch.m_f32SampleLocationScore;
      }
      // Reduced, the text's score is the mean weighted by contour points, otherwise the plain sum.
      // Characters of 30 points at 0.8 and 10 points at 0.4 give 28 / 40 = 0.7 reduced and 1.2 as
      // a sum. With no contour points at all, the score stays as it was.
      if (!m_bReduceLocationScore) t.m_f32SampleLocationScore = plain;
      else if (weights > 0) t.m_f32SampleLocationScore = weighted / weights;
    }
    RateSampleText(t);
    m_un32Diagnostics |= t.m_un32Diagnostics;
    // Too much contrast counts as much as too little. The bit goes to the model's diagnostics, not
    // to those of the text.
    if (std::fabs(m_f32TemplateContrast - m_f32SampleContrast) > m_f32ContrastTolerance)
      m_un32Diagnostics |= OCV_DIAGNOSTIC_BAD_CONTRAST;
    // The windows are attached for this call only, so none goes on pointing into the caller's
    // image.
    if (t.m_Roi.GetParent()) t.m_Roi.Detach();
  }
  if (outside && YGetError() == 0) YSetError(outside);
}
