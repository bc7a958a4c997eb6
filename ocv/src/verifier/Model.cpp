// The verifier model: construction, settings, the contrast measure and the
// console dump.
#include <cfloat>
#include <clocale>
#include <cstdio>
#include <string>

#include "YOCV.h"

// Defines the storage that all YOCV objects share and the model's basic services: set-up, template
// images, contrast, character counts and a printed dump. The histogram and shape vectors are
// static, so filling them for one model replaces what another left there. Locating a character
// relies on the bounds below matching the shape built last.
YBW8HistogramVector YOCV::m_Histogram;
YBW32Vector YOCV::m_WhiteShape;
YBW32Vector YOCV::m_BlackShape;
int YOCV::m_n32ShapeXMin = 0;
int YOCV::m_n32ShapeXMax = 0;
int YOCV::m_n32ShapeYMin = 0;
int YOCV::m_n32ShapeYMax = 0;

YOCV::YOCV() {
  // One bin for each value of an 8-bit pixel.
  m_Histogram.SetMaxElements(256);
  m_Histogram.SetNumElements(256);
}

YOCV::~YOCV() {
  m_Objects.SetMaxElements(0);
  m_Chars.SetMaxElements(0);
  m_Histogram.SetMaxElements(0);
  m_WhiteShape.SetMaxElements(0);
  m_BlackShape.SetMaxElements(0);
  m_LocationImage.SetSize(0, 0);
}

void YOCV::SetTemplateImage(YROI<unsigned char>* templateImage, YROI<unsigned char>* objectsImage) {
  YOk();
  // The pointer is stored, not the image, so the caller must keep the image alive while the model
  // uses it.
  m_pTemplateImage = templateImage;
  if (!objectsImage) {
    // Without a separate objects image, the template image serves both purposes.
    m_pTemplateObjectsImage = templateImage;
    return;
  }
  if (templateImage) objectsImage->SameSize(templateImage);
  if (!templateImage || YGetError() != 0) {
    // An error already raised by SameSize is kept; 1400 is set only for a missing template image.
    // Either way the previous objects image stays in place.
    if (YGetError() == 0) YSetError(1400);
    YTraceError("YOCV::SetTemplateImage");
    return;
  }
  m_pTemplateObjectsImage = objectsImage;
}

float YOCV::ImageContrast(float background, float foreground) {
  const float sum = foreground + background;
  // Avoids dividing by zero. Otherwise foreground 200 and background 50 give 150 / 250 = 0.6.
  if (sum == 0.0f) return FLT_MAX;
  return (foreground - background) / sum;
}

unsigned int YOCV::GetNumTextChars(unsigned int textIndex) {
  if (textIndex >= m_Texts.GetNumElements()) {
    // Reports the same error as the vector's own index check, but returns 0 without touching an
    // element.
    YSetError(1011);
    YTraceError("YVector::operator[]");
    return 0;
  }
  return m_Texts[textIndex].m_Chars.GetNumElements();
}

unsigned int YOCV::GetTotalChars() {
  unsigned total = 0;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) total += m_Texts.GetDataPtr()[t].m_Chars.GetNumElements();
  return total;
}

void YOCV::Dump() {
  // Numbers are printed the same whatever locale the application chose.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name must be copied, because the next setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "C");
  std::printf("--- YOCV object dump\n");
  std::printf("%d free objects\n\n", static_cast<int>(m_Objects.GetNumElements()));
  std::printf("%d free characters\n", static_cast<int>(m_Chars.GetNumElements()));
  for (unsigned i = 0; i < m_Chars.GetNumElements(); ++i) {
    YOCVChar& c = m_Chars.GetDataPtr()[i];
    std::printf("  Free character %d: %c, %d objects, %d contour points\n", static_cast<int>(i),
                c.m_bSelected == 1 ? '+' : '-', static_cast<int>(c.m_Objects.GetNumElements()),
                static_cast<int>(c.m_Contour.GetNumElements()));
  }
  std::printf("\n");
  std::printf("%d texts\n", static_cast<int>(m_Texts.GetNumElements()));
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    // A text's point count is the sum over its characters' contours.
    unsigned points = 0;
    for (unsigned i = 0; i < text.m_Chars.GetNumElements(); ++i)
      points += text.m_Chars.GetDataPtr()[i].m_Contour.GetNumElements();
    std::printf("  Text %d: %c, %d characters, %d contour points, location score: %f\n", static_cast<int>(t),
                text.m_bSelected == 1 ? '+' : '-', static_cast<int>(text.m_Chars.GetNumElements()),
                static_cast<int>(points), static_cast<double>(text.m_f32TemplateLocationScore));
    for (unsigned i = 0; i < text.m_Chars.GetNumElements(); ++i) {
      YOCVChar& c = text.m_Chars.GetDataPtr()[i];
      std::printf("    Character %d: %c, %d objects, %d contour points, location score: %f\n", static_cast<int>(i),
                  c.m_bSelected == 1 ? '+' : '-', static_cast<int>(c.m_Objects.GetNumElements()),
                  static_cast<int>(c.m_Contour.GetNumElements()), static_cast<double>(c.m_f32TemplateLocationScore));
    }
    std::printf("\n");
  }
  std::printf("\n");
  std::fflush(stdout);
  // Puts the application's numeric locale back, so no return may be added between the switch and
  // this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}
