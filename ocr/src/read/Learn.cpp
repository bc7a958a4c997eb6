// Learning font patterns from rectangles and from segmented characters.
#include <cstring>

#include "YOCR.h"
#include "core/Frame.h"

using lumarix::core::OpFrame;

// Adds patterns to the font from image rectangles, either given directly or taken from the
// segmented character boxes. The text variants pair the n-th code with the n-th box, so
// segmentation must have run first and the text must have exactly as many characters as there are
// boxes. Each pair ends in the rectangle function, which appends a blank pattern, fills it by
// resampling and drops it if that fails.
void YOCR::AddPatternFromImage(YROI<unsigned char>* roi, int x, int y, int w, int h, int code, unsigned int classMask) {
  OpFrame op("YOCR::AddPatternFromImage");
  if (!op.Check(w >= static_cast<int>(m_un32PatternWidth) && h >= static_cast<int>(m_un32PatternHeight), 7004)) return;
  if (Y_ERRORS e = AppendPattern()) {
    op.Fail(e);
    return;
  }
  // Taken after AppendPattern, which may have moved the array.
  YOCRPattern& p = m_pPatterns[m_n32NumPatterns - 1];
  p.m_n32Code = code;
  p.m_un32Class = classMask;
  if (short e = p.Resample(roi, x, y, w, h, m_eTextColor, m_CodedImage.GetTrueThreshold())) {
    // A pattern that could not be filled never joins the font.
    DropLastPattern();
    op.Fail(e);
  }
}

void YOCR::LearnPattern(YROI<unsigned char>* roi, unsigned int index, int code, unsigned int classMask) {
  if (index >= static_cast<unsigned>(m_n32NumChars)) {
    OpFrame op("YOCR::AddPatternsFromImage");
    op.Fail(1012);
    return;
  }
  const YOCRChar c = m_pChars[index];
  AddPatternFromImage(roi, c.m_n32OrgX, c.m_n32OrgY, c.m_n32DstX - c.m_n32OrgX, c.m_n32DstY - c.m_n32OrgY, code,
                      classMask);
  // Success is judged from the error state, since AddPatternFromImage returns nothing; codes from
  // 1000 up count as errors.
  if (YGetError() >= 1000) YTraceError("YOCR::AddPatternsFromImage");
}

namespace {
// The two overloads let Learn serve both a single mask and an array, which needs one entry per
// character box.
inline unsigned MaskAt(unsigned mask, int) { return mask; }
inline unsigned MaskAt(const unsigned* masks, int i) { return masks[i]; }
// Goes through signed char so that the code does not depend on the platform's char: byte 0xE9
// gives -23 everywhere.
inline int CodeOf(char c) { return static_cast<signed char>(c); }
inline int CodeOf(unsigned short c) { return c; }
template <class Ch>
const char* LearnTrace();
template <>
const char* LearnTrace<char>() {
  return "YOCR::AddPatternsFromImage (ASCII)";
}
template <>
const char* LearnTrace<unsigned short>() {
  return "YOCR::AddPatternsFromImage (Unicode)";
}
}  // namespace

template <class Ch, class Mask>
void YOCR::Learn(YROI<unsigned char>* roi, const Ch* text, Mask masks) {
  OpFrame op(LearnTrace<Ch>());
  int length = 0;
  // Counting stops one past the number of boxes, which is enough to see a mismatch without walking
  // a long text. With 3 boxes, "ABCDE" stops at 4 and is refused.
  if (text)
    while (text[length] != 0 && length <= m_n32NumChars) ++length;
  if (!op.Check(text && length == m_n32NumChars, 1012)) return;
  // Every character is tried; the first failure is the one reported.
  Y_ERRORS first = 0;
  for (int i = 0; i < m_n32NumChars; ++i) {
    LearnPattern(roi, static_cast<unsigned>(i), CodeOf(text[i]), MaskAt(masks, i));
    // Kept at once, because the next LearnPattern call can overwrite the error state. Characters
    // that succeed stay in the font.
    if (!first && YGetError() >= 1000) first = YGetError();
  }
  if (first) op.Fail(first);
}

void YOCR::LearnPatterns(YROI<unsigned char>* roi, const char* text, unsigned int classMask) {
  Learn(roi, text, classMask);
}
void YOCR::LearnPatterns(YROI<unsigned char>* roi, const char* text, unsigned int* classMasks) {
  Learn(roi, text, static_cast<const unsigned*>(classMasks));
}
void YOCR::LearnPatterns(YROI<unsigned char>* roi, const unsigned short* text, unsigned int classMask) {
  Learn(roi, text, classMask);
}
void YOCR::LearnPatterns(YROI<unsigned char>* roi, const unsigned short* text, unsigned int* classMasks) {
  Learn(roi, text, static_cast<const unsigned*>(classMasks));
}
