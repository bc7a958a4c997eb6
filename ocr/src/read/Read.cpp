// Matching characters against the font and reading texts.
#include <cfloat>
#include <cstdint>

#include "YOCR.h"
#include "core/Frame.h"
#include "model/Limits.h"

using lumarix::core::Fail;
using lumarix::core::OpFrame;

// Matches character boxes against the font and assembles the codes into a text. A box is resampled
// into a temporary grid, compared with the patterns of the wanted classes, and receives the best
// code and the best different code. Reading repeats this over a range of shifts, choosing the best
// shift per character or one for the whole text. Full recognition first builds the objects and
// finds the characters, since reading relies on existing boxes.
short YOCR::FindBestPatterns(YOCRPattern* sample, unsigned int classMask, int* first, float* firstDistance, int* second,
                             float* secondDistance) {
  int f = -1, s = -1;
  float fd = FLT_MAX, sd = FLT_MAX;
  for (int i = 0; i < m_n32NumPatterns; ++i) {
    YOCRPattern& p = m_pPatterns[i];
    if (!(p.m_un32Class & classMask)) continue;
    const float d = p.Distance(sample, m_bCompareAspectRatio, m_MatchingMode);
    // Kept in the pattern so that the second pass need not compute it again.
    p.m_f32Distance = d;
    // The strict comparison lets the lower index win a tie.
    if (d < fd) {
      f = i;
      fd = d;
    }
  }
  if (f < 0) {
    YSetError(7001);
    *first = *second = -1;
    *firstDistance = *secondDistance = FLT_MAX;
    return 7001;
  }
  const int firstCode = m_pPatterns[f].m_n32Code;
  for (int i = 0; i < m_n32NumPatterns; ++i) {
    const YOCRPattern& p = m_pPatterns[i];
    // The runner-up must have another code. With A at 0.1, A at 0.2 and B at 0.3, the second
    // choice is B. Patterns outside the mask are skipped again because their stored distance comes
    // from an earlier call.
    if (!(p.m_un32Class & classMask) || p.m_n32Code == firstCode) continue;
    if (p.m_f32Distance < sd) {
      s = i;
      sd = p.m_f32Distance;
    }
  }
  // If every candidate has the same code, the winner is repeated as second choice with distance 1.
  if (s < 0) {
    s = f;
    sd = 1.0f;
  }
  *first = f;
  *firstDistance = fd;
  *second = s;
  *secondDistance = sd;
  return 0;
}

// Matches one box, moved by the given shift, and stores both codes and distances in it. On an
// error the box keeps its previous results. The index is taken by reference but not changed here.
short YOCR::MatchChar(YROI<unsigned char>* roi, unsigned int classMask, int& index, int shiftX, int shiftY) {
  OpFrame op("YOCR::MatchChar");
  if (!op.Check(m_n32NumPatterns > 0, 7000)) return 7000;
  if (!op.Check(index >= 0 && index < m_n32NumChars, 1013)) return 1013;
  YOCRChar& c = m_pChars[index];
  // Sized like the font, as Distance requires.
  YOCRPattern sample(m_un32PatternWidth, m_un32PatternHeight);
  if (!sample.GetBitmap()) return YShortCode(op.Return(1303));
  // A box shifted beyond the 32-bit range lies outside any region.
  const std::int64_t x = std::int64_t{c.m_n32OrgX} + shiftX, y = std::int64_t{c.m_n32OrgY} + shiftY;
  if (!op.Check(x >= 0 && x <= INT32_MAX && y >= 0 && y <= INT32_MAX, 1007)) return 1007;
  if (short e = sample.Resample(roi, static_cast<int>(x), static_cast<int>(y), c.m_n32DstX - c.m_n32OrgX,
                                c.m_n32DstY - c.m_n32OrgY, m_eTextColor, m_CodedImage.GetTrueThreshold()))
    return YShortCode(op.Return(e));
  int f, s;
  float fd, sd;
  if (short e = FindBestPatterns(&sample, classMask, &f, &fd, &s, &sd)) return YShortCode(op.Return(e));
  c.m_n32FirstCode = m_pPatterns[f].m_n32Code;
  c.m_f32FirstDistance = fd;
  c.m_n32SecondCode = m_pPatterns[s].m_n32Code;
  c.m_f32SecondDistance = sd;
  return 0;
}

namespace {

// Gives a single mask the same At interface as an array, so Read needs no separate code for it.
struct OneMask {
  unsigned mask;
  unsigned At(int, int) const { return mask; }
};
// Per-character masks exist for the characters the caller asked for; any
// character beyond them is matched against every class.
struct ManyMasks {
  const unsigned* masks;
  unsigned At(int c, int n) const { return c < n ? masks[c] : OCR_ALL_CLASSES; }
};

template <class Ch>
const char* ReadTrace();
template <>
const char* ReadTrace<char>() {
  return "YOCR::ReadText (ASCII)";
}
template <>
const char* ReadTrace<unsigned short>() {
  return "YOCR::ReadText (Unicode)";
}

}  // namespace

// Returns an error code and leaves a terminated text, except when the buffer is refused. The
// buffer needs maxChars + 1 elements, as the terminator can land at text[maxChars].
template <class Ch, class Mask>
Y_ERRORS YOCR::Read(YROI<unsigned char>* roi, int maxChars, Mask masks, Ch* text) {
  OpFrame op(ReadTrace<Ch>());
  // An empty font still yields an empty text where there is a buffer to put it in.
  if (!op.Check(m_n32NumPatterns > 0, 7000)) {
    if (text && maxChars >= 0) text[0] = 0;
    return 7000;
  }
  // No room for even the terminator: refused before anything is written.
  if (!op.Check(text != nullptr && maxChars >= 0, 1012)) return 1012;
  const int n = maxChars < m_n32NumChars ? maxChars : m_n32NumChars;
  // Shifts run from -t to +t; 64-bit counters so that the last step past +t
  // cannot overflow.
  const std::int64_t tx = lumarix::ocr::SaturatedShiftTolerance(m_un32ShiftXTolerance),
                     ty = lumarix::ocr::SaturatedShiftTolerance(m_un32ShiftYTolerance);
  int written = 0;  // characters of text already holding a code
  // Ends the text after the codes already settled, so a failure does not leave it unterminated.
  auto fail = [&](Y_ERRORS e) {
    text[written] = 0;
    op.Fail(e);
    return e;
  };
  if (m_eShiftingMode == OCR_SHIFT_CHARS) {
    // Each character picks its own shift. Tolerances of 1 and 1 mean 3 * 3 = 9 matches per
    // character, so the cost grows with the product of both ranges. The first match that fails
    // ends the read, for instance when a shift moves the box out of the region.
    for (int c = 0; c < n; ++c) {
      float best = FLT_MAX;
      for (std::int64_t sy = -ty; sy <= ty; ++sy)
        for (std::int64_t sx = -tx; sx <= tx; ++sx) {
          int index = c;
          if (Y_ERRORS e = MatchChar(roi, masks.At(c, n), index, static_cast<int>(sx), static_cast<int>(sy)))
            return fail(e);
          // The code is copied out as soon as it is the best so far, because the next MatchChar
          // overwrites the result in the box.
          if (m_pChars[c].m_f32FirstDistance < best) {
            best = m_pChars[c].m_f32FirstDistance;
            text[c] = static_cast<Ch>(m_pChars[c].m_n32FirstCode);
          }
        }
      written = c + 1;
    }
    text[n] = 0;
  } else if (m_eShiftingMode == OCR_SHIFT_TEXT) {
    float best = FLT_MAX;
    for (std::int64_t sy = -ty; sy <= ty; ++sy)
      for (std::int64_t sx = -tx; sx <= tx; ++sx) {
        // One shift is applied to all boxes, and all of them count in the average, even those
        // beyond maxChars that do not fit in the text.
        for (int c = 0; c < m_n32NumChars; ++c) {
          int index = c;
          if (Y_ERRORS e = MatchChar(roi, masks.At(c, n), index, static_cast<int>(sx), static_cast<int>(sy)))
            return fail(e);
        }
        const float average = GetAverageFirstCharDistance();
        if (average < best) {
          best = average;
          for (int c = 0; c < n; ++c) text[c] = static_cast<Ch>(m_pChars[c].m_n32FirstCode);
          // From here on a failure at a later shift keeps the best reading found so far.
          written = n;
        }
      }
    text[n] = 0;
  } else {
    // Any other shifting mode reads nothing and reports no error.
    text[0] = 0;
  }
  return 0;
}

short YOCR::ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, char* text) {
  return YShortCode(Read(roi, maxChars, OneMask{classMask}, text));
}
short YOCR::ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, char* text) {
  return YShortCode(Read(roi, maxChars, ManyMasks{classMasks}, text));
}
// The Unicode variants return nothing, so callers have to check YGetError.
void YOCR::ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, unsigned short* text) {
  Read(roi, maxChars, OneMask{classMask}, text);
}
void YOCR::ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, unsigned short* text) {
  Read(roi, maxChars, ManyMasks{classMasks}, text);
}

namespace {
template <class Ch, class Mask>
void RecognizeWith(YOCR& ocr, YROI<unsigned char>* roi, int maxChars, Mask masks, Ch* text, const char* trace) {
  // The order is fixed, and a nonzero result from the first step keeps the second from running.
  // When either fails, the text buffer is not touched.
  if (ocr.BuildObjects(roi) || ocr.FindAllChars(roi)) {
    YTraceError(trace);
    return;
  }
  ocr.ReadText(roi, maxChars, masks, text);
  // The error state is checked because not every ReadText overload returns a code.
  if (YGetError() >= 1000) YTraceError(trace);
}
}  // namespace

void YOCR::Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, char* text) {
  RecognizeWith(*this, roi, maxChars, classMask, text, "YOCR::Recognize (ASCII)");
}
void YOCR::Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, char* text) {
  RecognizeWith(*this, roi, maxChars, classMasks, text, "YOCR::Recognize (ASCII)");
}
void YOCR::Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, unsigned short* text) {
  RecognizeWith(*this, roi, maxChars, classMask, text, "YOCR::Recognize (Unicode)");
}
void YOCR::Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, unsigned short* text) {
  RecognizeWith(*this, roi, maxChars, classMasks, text, "YOCR::Recognize (Unicode)");
}

// A bad index returns 0, which is also the distance of a perfect match, so the error state tells
// them apart: 1011 for i, 1012 for j.
float YOCR::PatternDistance(int i, int j) {
  OpFrame op("YOCR::PatternDistance");
  if (!op.Check(i >= 0 && i < m_n32NumPatterns, 1011)) return 0.0f;
  if (!op.Check(j >= 0 && j < m_n32NumPatterns, 1012)) return 0.0f;
  return m_pPatterns[i].Distance(&m_pPatterns[j], m_bCompareAspectRatio, m_MatchingMode);
}
