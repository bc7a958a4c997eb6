// Learning: the template image, its threshold and contrast, the positions
// and contours of texts and characters, the location image, the template
// ratings and the default tolerances.
#include <cstdint>

#include "YOCV.h"
#include "verifier/Selection.h"

using lumarix::ocv::Chosen;

// Learn and Inspect both prepare their location images here, so template and sample pass through
// the same operation. Changing m_eLocationMode after learning would compare unlike images. An
// empty source gives an empty result and no image operation is run.
void YOCV::FillLocationImage(YROIBW8* src, YImageBW8& dst, unsigned int threshold) {
  dst.SetSize(src->GetWidth(), src->GetHeight());
  if (src->GetWidth() <= 0 || src->GetHeight() <= 0) return;
  switch (m_eLocationMode) {
    case OCV_LOCATION_RAW: ImgOper(IMG_COPY, src, &dst); break;
    // This is the one mode that uses the threshold.
    case OCV_LOCATION_BINARIZED: ImgThreshold(src, &dst, threshold, 0, 255, 0.5f); break;
    case OCV_LOCATION_GRADIENT: ImgConvolGradient(src, &dst); break;
    case OCV_LOCATION_LAPLACIAN: ImgConvolLaplacian4(src, &dst); break;
    default: break;
  }
}

void YOCV::RateTemplate() {
  // All texts are rated, including those the selection modes of Learn passed over.
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) RateTemplateText(m_Texts.GetDataPtr()[i]);
}

void YOCV::Learn(YROI<unsigned char>* roi, Y_SELECTION_MODE textsMode, Y_SELECTION_MODE charsMode) {
  YOk();
  // The contours are traced from the blobs in the objects image: without
  // them, or without a template, there is nothing to learn.
  if (!roi || !m_pCodedImage || !m_pTemplateObjectsImage || roi->GetWidth() <= 0 || roi->GetHeight() <= 0) {
    YSetError(roi ? 1003 : 1400);
    YTraceError("YOCV::Learn");
    return;
  }
  const int w = roi->GetWidth(), h = roi->GetHeight();
  m_f32OriginX = static_cast<float>(roi->GetTotalOrgX() + (w - 1) / 2);
  m_f32OriginY = static_cast<float>(roi->GetTotalOrgY() + (h - 1) / 2);
  m_LearnImage.SetSize(w, h);
  ImgOper(IMG_COPY, roi, &m_LearnImage);
  unsigned threshold;
  switch (m_pCodedImage->GetThresholdMode()) {
    // The level is moved up by one, so 127 becomes 128, and the remainder keeps it within 0 to
    // 255.
    case OBJ_SINGLE_THRESHOLD: threshold = (m_pCodedImage->GetTrueThreshold() + 1) % 256; break;
    case OBJ_DOUBLE_THRESHOLD: threshold = (m_pCodedImage->GetHighThreshold() + 1) % 256; break;
    default:
      YSetError(3017);
      YTraceError("YOCV::Learn");
      return;
  }
  // Leaving 0xFFFFFFFF here is what lets Inspect accept the model.
  m_un32LearnWidth = static_cast<std::uint32_t>(w);
  m_un32LearnHeight = static_cast<std::uint32_t>(h);
  m_Histogram.SetMaxElements(256);
  m_Histogram.SetNumElements(256);
  ImgHistogram(roi, &m_Histogram);
  // The histogram call may change its argument. A copy is passed because the original threshold is
  // needed again for the location image and the default tolerances.
  unsigned returned = threshold;
  ImgHistogramThreshold(&m_Histogram, returned, m_f32TemplateBackground, m_f32TemplateForeground, 0.5f, 0, 255);
  m_f32TemplateContrast = ImageContrast(m_f32TemplateBackground, m_f32TemplateForeground);
  m_un8TemplateThreshold = static_cast<std::uint8_t>(returned);

  // Halved in whole pixels like the origin above, so that the two cancel out when a centre is
  // added back to the origin.
  const float halfW = static_cast<float>((m_LearnImage.GetWidth() - 1) / 2);
  const float halfH = static_cast<float>((m_LearnImage.GetHeight() - 1) / 2);
  const CONNEXITY connexity =
      m_pCodedImage->GetConnexity() == OBJ_CONNEXITY_8 ? IMG_CONTOUR_CONNEXITY_8 : IMG_CONTOUR_CONNEXITY_4;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    if (!Chosen(textsMode, text.m_bSelected)) continue;
    // The centre is measured from the model origin as the origin is set
    // (whole pixels), so that origin plus centre is the box centre also for
    // templates of even width or height.
    text.m_f32TemplateCenterX = static_cast<float>(std::int64_t{text.m_n32Left} + text.m_n32Right) * 0.5f - halfW;
    // With top 10, bottom 30 and height 100 the centre is 20 - 49 = -29, and an origin of 49
    // brings it back to 20. The sum is made in 64 bits so that large coordinates cannot overflow.
    text.m_f32TemplateCenterY = static_cast<float>(std::int64_t{text.m_n32Top} + text.m_n32Bottom) * 0.5f - halfH;
    // Until a sample is inspected, the located position equals the learnt one, so drawing and
    // rating have a valid place to work from.
    text.m_f32SampleCenterX = text.m_f32TemplateCenterX;
    text.m_f32SampleCenterY = text.m_f32TemplateCenterY;
    // Counted anew from the characters chosen in this call.
    text.m_un32TotalContourPoints = 0;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      YOCVChar& ch = text.m_Chars.GetDataPtr()[c];
      if (!Chosen(charsMode, ch.m_bSelected)) continue;
      // Measured from the centre of the text, not from the origin, so characters follow their text
      // when it moves. A character from 10 to 20 in a text from 0 to 40 gets (30 - 40) * 0.5 = -5.
      ch.m_f32TemplateCenterX =
          static_cast<float>(std::int64_t{ch.m_n32Left} + ch.m_n32Right - text.m_n32Left - text.m_n32Right) * 0.5f;
      ch.m_f32TemplateCenterY =
          static_cast<float>(std::int64_t{ch.m_n32Top} + ch.m_n32Bottom - text.m_n32Top - text.m_n32Bottom) * 0.5f;
      ch.m_f32SampleCenterX = ch.m_f32TemplateCenterX;
      ch.m_f32SampleCenterY = ch.m_f32TemplateCenterY;
      // Drops the contour of an earlier learning. Points are appended below, so without this a
      // second call would store them twice.
      ch.m_Contour.SetMaxElements(0);
      for (unsigned o = 0; o < ch.m_Objects.GetNumElements(); ++o) {
        YListItem* item = ch.m_Objects.GetDataPtr()[o].m_pObject;
        if (!item) continue;  // read from a file: no blob to trace
        YObjectData data;
        int sx = 0, sy = 0;
        // Each query runs only if the one before it succeeded, so code holds the first failure.
        short code = m_pCodedImage->GetObjectData(&data, item);
        if (!code) code = m_pCodedImage->GetObjectFeature(OBJ_CONTOUR_X, item, sx);
        if (!code) code = m_pCodedImage->GetObjectFeature(OBJ_CONTOUR_Y, item, sy);
        if (code) {
          YSetError(code);
          YTraceError("YOCV::Learn");
          return;
        }
        YPathVector path;
        // Tracing starts at the blob's own contour point and uses the template threshold, so the
        // histogram step has to come before this loop.
        ImgContour(m_pTemplateObjectsImage, IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED, sx, sy, IMG_CONTOUR_ABOVE_THRESHOLD,
                   m_un8TemplateThreshold, connexity, &path);
        // A character may consist of several blobs, as an "i" does. Their contours are joined into
        // one list of points.
        for (unsigned p = 0; p < path.GetNumElements(); ++p) ch.m_Contour.AddElement(path.GetDataPtr()[p]);
      }
      text.m_un32TotalContourPoints += ch.m_Contour.GetNumElements();
    }
  }
  FillLocationImage(&m_LearnImage, m_LocationImage, threshold);
  // Rating comes after the contours and the location image have been renewed, and the tolerances
  // are derived last, once the template ratings exist and the old statistics are gone.
  RateTemplate();
  ClearStatistics();
  ComputeDefaultTolerances(roi, threshold);
}
