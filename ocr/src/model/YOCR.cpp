// The recognition object: settings, character boxes and the font storage.
#include <cstring>
#include <new>

#include "YOCR.h"
#include "core/Frame.h"
#include "model/Limits.h"

using lumarix::core::Fail;

// Owns the storage behind recognition: an array of character boxes and an array of font patterns,
// each pattern owning its bitmap. Both arrays grow by 64 slots, with a count of used slots beside
// the capacity. Boxes are added first and get their codes and distances later, from matching or
// from the setters. Patterns are appended blank at the current pattern size and then filled by the
// caller, which can drop the last one again. A bitmap allocation can fail without an exception, so
// the pointer must be tested before use.
YOCRPattern::YOCRPattern(unsigned width, unsigned height)
    : m_un32Width(width), m_un32Height(height), m_un32Size(width * height) {
  // Zeroed so that a pattern never carries stale heap bytes into a file.
  m_pBitmap = new (std::nothrow) unsigned char[m_un32Size ? m_un32Size : 1]();
}

YOCRPattern::~YOCRPattern() { delete[] m_pBitmap; }

YOCR::YOCR() = default;

// Deleting the pattern array runs each pattern's destructor, which frees its bitmap.
YOCR::~YOCR() {
  delete[] m_pPatterns;
  delete[] m_pChars;
}

float YOCR::GetSkewAngle() const { return YFromRadians(m_f32SkewAngle); }

// Stores the four corners only; the codes and distances of the slot are not written here. The end
// coordinates are exclusive, as CharGetWidth shows.
short YOCR::AddChar(int orgX, int orgY, int dstX, int dstY) {
  if (m_n32NumChars == m_n32MaxChars) {
    const int capacity = m_n32MaxChars + 64;
    // The new block is obtained before the old one is released, so on failure the existing boxes
    // stay usable. With 64 boxes in 64 slots, the next call moves them into 128.
    auto* grown = new (std::nothrow) YOCRChar[capacity];
    if (!grown) return YShortCode(Fail(1303, "YOCR::AddChar"));
    // Boxes are copied as raw bytes, so YOCRChar must stay trivially copyable. The test avoids
    // passing a null source while there are no boxes yet.
    if (m_n32NumChars) std::memcpy(grown, m_pChars, sizeof(YOCRChar) * m_n32NumChars);
    delete[] m_pChars;
    m_pChars = grown;
    m_n32MaxChars = capacity;
  }
  YOCRChar& c = m_pChars[m_n32NumChars++];
  c.m_n32OrgX = orgX;
  c.m_n32OrgY = orgY;
  c.m_n32DstX = dstX;
  c.m_n32DstY = dstY;
  return 0;
}

// Expands to a bounds-checked getter. A bad index returns the given fallback without reporting an
// error, unlike CharGetWidth and CharGetHeight.
#define OCR_CHAR_GETTER(Name, Expr, Bad)         \
  int YOCR::Name(int i) const {                  \
    if (i < 0 || i >= m_n32NumChars) return Bad; \
    const YOCRChar& c = m_pChars[i];             \
    return Expr;                                 \
  }
OCR_CHAR_GETTER(CharGetOrgX, c.m_n32OrgX, -1)
OCR_CHAR_GETTER(CharGetOrgY, c.m_n32OrgY, -1)
OCR_CHAR_GETTER(CharGetDstX, c.m_n32DstX, -1)
OCR_CHAR_GETTER(CharGetDstY, c.m_n32DstY, -1)
OCR_CHAR_GETTER(GetFirstCharCode, c.m_n32FirstCode, 0)
OCR_CHAR_GETTER(GetSecondCharCode, c.m_n32SecondCode, 0)
#undef OCR_CHAR_GETTER

namespace {
// Without a source image the offset is 0, and total coordinates equal those in the region.
int SourceOrgX(const YCodedImage& coded) {
  YGenericROI* src = coded.GetSourceImage();
  return src ? src->GetTotalOrgX() : 0;
}
int SourceOrgY(const YCodedImage& coded) {
  YGenericROI* src = coded.GetSourceImage();
  return src ? src->GetTotalOrgY() : 0;
}
}  // namespace

// The origin is taken from the source image at the time of the call, so that image must still
// exist. A box at 12 in a region whose total origin is 100 gives 112.
int YOCR::CharGetTotalOrgX(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1 : m_pChars[i].m_n32OrgX + SourceOrgX(m_CodedImage);
}
int YOCR::CharGetTotalDstX(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1 : m_pChars[i].m_n32DstX + SourceOrgX(m_CodedImage);
}
int YOCR::CharGetTotalOrgY(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1 : m_pChars[i].m_n32OrgY + SourceOrgY(m_CodedImage);
}
int YOCR::CharGetTotalDstY(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1 : m_pChars[i].m_n32DstY + SourceOrgY(m_CodedImage);
}

// The end is exclusive, so a box from 10 to 15 is 5 wide with nothing to add.
int YOCR::CharGetWidth(int i) const {
  if (i < 0 || i >= m_n32NumChars) {
    Fail(1007, "YOCR::CharGetWidth");
    return 0;
  }
  return m_pChars[i].m_n32DstX - m_pChars[i].m_n32OrgX;
}

int YOCR::CharGetHeight(int i) const {
  if (i < 0 || i >= m_n32NumChars) {
    Fail(1007, "YOCR::CharGetHeight");
    return 0;
  }
  return m_pChars[i].m_n32DstY - m_pChars[i].m_n32OrgY;
}

float YOCR::GetFirstCharDistance(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1.0f : m_pChars[i].m_f32FirstDistance;
}
float YOCR::GetSecondCharDistance(int i) const {
  return i < 0 || i >= m_n32NumChars ? -1.0f : m_pChars[i].m_f32SecondDistance;
}

// The four setters return 1007 for a bad index but do not pass it to Fail, so the caller has to
// look at the return value.
short YOCR::SetFirstCharCode(int i, int code) {
  if (i < 0 || i >= m_n32NumChars) return 1007;
  m_pChars[i].m_n32FirstCode = code;
  return 0;
}
short YOCR::SetSecondCharCode(int i, int code) {
  if (i < 0 || i >= m_n32NumChars) return 1007;
  m_pChars[i].m_n32SecondCode = code;
  return 0;
}
short YOCR::SetFirstCharDistance(int i, float d) {
  if (i < 0 || i >= m_n32NumChars) return 1007;
  m_pChars[i].m_f32FirstDistance = d;
  return 0;
}
short YOCR::SetSecondCharDistance(int i, float d) {
  if (i < 0 || i >= m_n32NumChars) return 1007;
  m_pChars[i].m_f32SecondDistance = d;
  return 0;
}

// Read uses this mean to rate one shift of a whole text. With no characters it returns -1, which
// also avoids a division by zero.
float YOCR::GetAverageFirstCharDistance() const {
  if (m_n32NumChars <= 0) return -1.0f;
  float sum = 0.0f;
  for (int i = 0; i < m_n32NumChars; ++i) sum += m_pChars[i].m_f32FirstDistance;
  return sum / static_cast<float>(m_n32NumChars);
}

short YOCR::NewFont(unsigned width, unsigned height) {
  // A size of zero, or one whose cell count would not fit, can never hold a
  // pattern: refused, the font left as it is.
  if (!lumarix::ocr::ValidPatternSize(width, height)) return YShortCode(Fail(1007, "YOCR::NewFont"));
  // Existing patterns are dropped because their grids have the old size, and Distance compares
  // grids cell by cell. Count and capacity go to zero with the pointer, so the next AppendPattern
  // allocates a new block.
  m_un32PatternWidth = width;
  m_un32PatternHeight = height;
  delete[] m_pPatterns;
  m_pPatterns = nullptr;
  m_n32NumPatterns = 0;
  m_n32MaxPatterns = 0;
  return 0;
}

int YOCR::GetPatternCode(int i) {
  if (i < 0 || i >= m_n32NumPatterns) {
    Fail(1007, "YOCR::GetPatternCode");
    return 0;
  }
  return m_pPatterns[i].m_n32Code;
}
void YOCR::SetPatternCode(int i, int code) {
  if (i < 0 || i >= m_n32NumPatterns) {
    Fail(1007, "YOCR::SetPatternCode");
    return;
  }
  m_pPatterns[i].m_n32Code = code;
}
unsigned YOCR::GetPatternClass(int i) {
  if (i < 0 || i >= m_n32NumPatterns) {
    Fail(1007, "YOCR::GetPatternClass");
    return 0;
  }
  return m_pPatterns[i].m_un32Class;
}
// FindBestPatterns keeps patterns that share a bit with the requested mask, so a mask of 0 takes a
// pattern out of matching.
void YOCR::SetPatternClass(int i, unsigned mask) {
  if (i < 0 || i >= m_n32NumPatterns) {
    Fail(1007, "YOCR::SetPatternClass");
    return;
  }
  m_pPatterns[i].m_un32Class = mask;
}
// The returned cells still belong to the font. The pointer survives growth of the array, which
// moves bitmaps without copying them, but not NewFont or dropping the pattern.
unsigned char* YOCR::GetPatternBitmap(int i) {
  if (i < 0 || i >= m_n32NumPatterns) {
    Fail(1011, "YOCR::GetPatternBitmap");
    return nullptr;
  }
  return m_pPatterns[i].m_pBitmap;
}

// Adds a zeroed pattern at the end and returns an error code without reporting it; that is left to
// the caller. The array may move, so references to patterns taken earlier are invalid afterwards.
Y_ERRORS YOCR::AppendPattern() {
  if (m_n32NumPatterns == m_n32MaxPatterns) {
    const int capacity = m_n32MaxPatterns + 64;
    auto* grown = new (std::nothrow) YOCRPattern[capacity];
    if (!grown) return 1303;
    for (int i = 0; i < m_n32NumPatterns; ++i) {
      YOCRPattern& from = m_pPatterns[i];
      YOCRPattern& to = grown[i];
      to.m_n32Code = from.m_n32Code;
      to.m_un32Class = from.m_un32Class;
      to.m_f32Distance = from.m_f32Distance;
      to.m_un32Width = from.m_un32Width;
      to.m_un32Height = from.m_un32Height;
      to.m_un32Size = from.m_un32Size;
      to.m_pBitmap = from.m_pBitmap;
      to.m_n32ActualWidth = from.m_n32ActualWidth;
      to.m_n32ActualHeight = from.m_n32ActualHeight;
      // The bitmap now belongs to the new slot. Without this line, deleting the old array would
      // free it.
      from.m_pBitmap = nullptr;
    }
    delete[] m_pPatterns;
    m_pPatterns = grown;
    m_n32MaxPatterns = capacity;
  }
  YOCRPattern& p = m_pPatterns[m_n32NumPatterns];
  p.m_n32Code = 0;
  p.m_un32Class = 0;
  p.m_f32Distance = 0.0f;
  p.m_un32Width = m_un32PatternWidth;
  p.m_un32Height = m_un32PatternHeight;
  p.m_un32Size = m_un32PatternWidth * m_un32PatternHeight;
  p.m_n32ActualWidth = 0;
  p.m_n32ActualHeight = 0;
  // The slot may still hold a bitmap, which is released before a new one is assigned.
  delete[] p.m_pBitmap;
  p.m_pBitmap = new (std::nothrow) unsigned char[p.m_un32Size ? p.m_un32Size : 1]();
  if (!p.m_pBitmap) return 1303;
  // Counted only once the bitmap exists, so a failed allocation leaves the font at its former
  // length.
  ++m_n32NumPatterns;
  return 0;
}

void YOCR::DropLastPattern() {
  if (m_n32NumPatterns <= 0) return;
  YOCRPattern& p = m_pPatterns[--m_n32NumPatterns];
  delete[] p.m_pBitmap;
  // The slot stays in the array, so the null pointer prevents a second free by AppendPattern or
  // the destructor.
  p.m_pBitmap = nullptr;
}

short YOCR::AddPattern() {
  const Y_ERRORS e = AppendPattern();
  return e ? YShortCode(Fail(e, "YOCR::AddPattern")) : 0;
}
