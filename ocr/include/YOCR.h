// Character recognition: segmentation of a region into character boxes,
// fonts of fixed-size grey patterns, learning, reading, font files and the
// drawing of the boxes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Orva.h"
#include "YObject.h"

// The fixed 32-bit underlying type gives the enum a known size wherever it is stored.
// YOCRPattern::Distance takes the mode as an argument and has no access to the YOCR setting, so
// its caller has to pass m_MatchingMode on.
enum OCR_MATCHING_MODES : std::int32_t {
  OCR_MATCH_STANDARD = 0,
  OCR_MATCH_NORMALIZED = 1,
  OCR_MATCH_RMS = 2,
};

enum OCR_SHIFTING_MODES : std::int32_t {
  OCR_SHIFT_CHARS = 0,
  OCR_SHIFT_TEXT = 1,
};

// Resample receives this together with a threshold, so a pattern's grid depends on both. Patterns
// compared with each other should come from the same pair of values.
enum OCRColor : std::int32_t {
  OCR_BLACK_ON_WHITE = 0,
  OCR_WHITE_ON_BLACK = 1,
  OCR_DARK_ON_LIGHT = 2,
  OCR_LIGHT_ON_DARK = 3,
};

enum OCRSegmentationMode : std::int32_t {
  OCR_KEEP_OBJECTS = 0,
  OCR_REPASTE_OBJECTS = 1,
};

// Each value but the last is a single bit, so classes are combined with OR: OCR_DIGIT |
// OCR_UPPERCASE is 1 | 2 = 3. The unsigned underlying type is needed because 1u << 31 and
// 0xFFFFFFFF do not fit a signed 32-bit integer.
enum OCR_CLASSES : std::uint32_t {
  OCR_DIGIT = 1u,
  OCR_UPPERCASE = 2u,
  OCR_LOWERCASE = 4u,
  OCR_SPECIAL = 8u,
  // OCR_CLASS_0 to OCR_CLASS_3 are the same bits as the four named classes above; OCR_CLASS_3 and
  // OCR_SPECIAL are both 8. A font that uses the named classes has OCR_CLASS_4 and up free for its
  // own groups.
  OCR_CLASS_0 = 1u << 0,
  OCR_CLASS_1 = 1u << 1,
  OCR_CLASS_2 = 1u << 2,
  OCR_CLASS_3 = 1u << 3,
  OCR_CLASS_4 = 1u << 4,
  OCR_CLASS_5 = 1u << 5,
  OCR_CLASS_6 = 1u << 6,
  OCR_CLASS_7 = 1u << 7,
  OCR_CLASS_8 = 1u << 8,
  OCR_CLASS_9 = 1u << 9,
  OCR_CLASS_10 = 1u << 10,
  OCR_CLASS_11 = 1u << 11,
  OCR_CLASS_12 = 1u << 12,
  OCR_CLASS_13 = 1u << 13,
  OCR_CLASS_14 = 1u << 14,
  OCR_CLASS_15 = 1u << 15,
  OCR_CLASS_16 = 1u << 16,
  OCR_CLASS_17 = 1u << 17,
  OCR_CLASS_18 = 1u << 18,
  OCR_CLASS_19 = 1u << 19,
  OCR_CLASS_20 = 1u << 20,
  OCR_CLASS_21 = 1u << 21,
  OCR_CLASS_22 = 1u << 22,
  OCR_CLASS_23 = 1u << 23,
  OCR_CLASS_24 = 1u << 24,
  OCR_CLASS_25 = 1u << 25,
  OCR_CLASS_26 = 1u << 26,
  OCR_CLASS_27 = 1u << 27,
  OCR_CLASS_28 = 1u << 28,
  OCR_CLASS_29 = 1u << 29,
  OCR_CLASS_30 = 1u << 30,
  OCR_CLASS_31 = 1u << 31,
  OCR_ALL_CLASSES = 0xFFFFFFFFu,
};

// One character box (ROI coordinates, end exclusive) with its two best
// recognition results.
struct YOCRChar {
  // The origin is inside the box and the end is not, so a box with m_n32OrgX 10 and m_n32DstX 26
  // covers columns 10 to 25 and is 16 wide.
  std::int32_t m_n32OrgX = 0, m_n32OrgY = 0;
  std::int32_t m_n32DstX = 0, m_n32DstY = 0;
  // Codes and distances start at zero, so a zero here does not show that the box was ever matched.
  std::int32_t m_n32FirstCode = 0, m_n32SecondCode = 0;
  float m_f32FirstDistance = 0.0f, m_f32SecondDistance = 0.0f;
};
// Eight members of four bytes make 32. Adding or widening a field stops the build here, which
// forces a look at code that relies on the record size.
static_assert(sizeof(YOCRChar) == 32);

// One font pattern: a grey grid of the font's size with its code and class.
class YOCRPattern {
 public:
  // Makes an empty pattern with zero sizes and a null bitmap. An array of patterns needs this
  // constructor, since array elements cannot be given a size one by one.
  YOCRPattern() = default;
  YOCRPattern(unsigned width, unsigned height);
  virtual ~YOCRPattern();
  // A memberwise copy would leave two patterns pointing at one bitmap. Deleting the copy also
  // suppresses the implicit move, so array elements cannot be assigned to each other; moving a
  // pattern means handing over its fields one by one.
  YOCRPattern(const YOCRPattern&) = delete;
  YOCRPattern& operator=(const YOCRPattern&) = delete;

  int GetCode() const { return m_n32Code; }
  void SetCode(int code) { m_n32Code = code; }
  unsigned GetClass() const { return m_un32Class; }
  // Replaces the whole mask. To add a class, pass GetClass() | newBit.
  void SetClass(unsigned mask) { m_un32Class = mask; }
  float GetDistance() const { return m_f32Distance; }
  void SetDistance(float d) { m_f32Distance = d; }
  unsigned GetWidth() const { return m_un32Width; }
  unsigned GetHeight() const { return m_un32Height; }
  // Gives direct, writable access to the grid even through a const pattern. The result is null for
  // a default-constructed pattern.
  unsigned char* GetBitmap() const { return m_pBitmap; }
  int GetActualWidth() const { return m_n32ActualWidth; }
  int GetActualHeight() const { return m_n32ActualHeight; }

  // Fills the grid from the rectangle (x, y, w, h) of roi; returns the code
  // it also sets in the error state (0, 1400, 7004 or 1007).
  short Resample(YROI<unsigned char>* roi, int x, int y, int w, int h, OCRColor color, unsigned threshold);
  float Distance(YOCRPattern* sample, int compareAspectRatio, OCR_MATCHING_MODES mode);

  // One pattern record of a font file; the return value is false on a short
  // read or write. Reading needs the pattern made at the file's size.
  bool Read(std::FILE* file, int hasActualSize, int columnMajor);
  bool Write(std::FILE* file);

 private:
  // YOCR needs this to reach the sizes, the bitmap pointer and the actual size, which have no
  // public setters.
  friend class YOCR;
  std::int32_t m_n32Code = 0;
  std::uint32_t m_un32Class = 0;
  float m_f32Distance = 0.0f;
  std::uint32_t m_un32Width = 0;
  std::uint32_t m_un32Height = 0;
  std::uint32_t m_un32Size = 0;
  unsigned char* m_pBitmap = nullptr;
  std::int32_t m_n32ActualWidth = 0;
  std::int32_t m_n32ActualHeight = 0;
};

class YOCR {
 public:
  YOCR();
  virtual ~YOCR();
  // The object holds raw pointers to its character and pattern arrays, so a memberwise copy would
  // share them between two objects.
  YOCR(const YOCR&) = delete;
  YOCR& operator=(const YOCR&) = delete;

  // ---- Settings ----
  OCR_MATCHING_MODES GetMatchingMode() const { return m_MatchingMode; }
  // This setter and those below only store the value as given. Boxes already found and patterns
  // already learned stay as they are until the work is run again.
  void SetMatchingMode(OCR_MATCHING_MODES m) { m_MatchingMode = m; }
  OCR_SHIFTING_MODES GetShiftingMode() const { return m_eShiftingMode; }
  void SetShiftingMode(OCR_SHIFTING_MODES m) { m_eShiftingMode = m; }
  unsigned GetShiftXTolerance() const { return m_un32ShiftXTolerance; }
  void SetShiftXTolerance(unsigned t) { m_un32ShiftXTolerance = t; }
  unsigned GetShiftYTolerance() const { return m_un32ShiftYTolerance; }
  void SetShiftYTolerance(unsigned t) { m_un32ShiftYTolerance = t; }
  OCRColor GetTextColor() const { return m_eTextColor; }
  void SetTextColor(OCRColor c) { m_eTextColor = c; }
  unsigned GetThreshold() const { return m_un32Threshold; }
  void SetThreshold(unsigned t) { m_un32Threshold = t; }
  int GetMinCharWidth() const { return m_n32MinCharWidth; }
  void SetMinCharWidth(int v) { m_n32MinCharWidth = v; }
  int GetMaxCharWidth() const { return m_n32MaxCharWidth; }
  void SetMaxCharWidth(int v) { m_n32MaxCharWidth = v; }
  int GetMinCharHeight() const { return m_n32MinCharHeight; }
  void SetMinCharHeight(int v) { m_n32MinCharHeight = v; }
  int GetMaxCharHeight() const { return m_n32MaxCharHeight; }
  void SetMaxCharHeight(int v) { m_n32MaxCharHeight = v; }
  int GetCharSpacing() const { return m_n32CharSpacing; }
  void SetCharSpacing(int v) { m_n32CharSpacing = v; }
  int GetNoiseArea() const { return m_n32NoiseArea; }
  void SetNoiseArea(int v) { m_n32NoiseArea = v; }
  OCRSegmentationMode GetSegmentationMode() const { return m_eSegmentationMode; }
  void SetSegmentationMode(OCRSegmentationMode m) { m_eSegmentationMode = m; }
  int GetCutLargeChars() const { return m_bCutLargeChars; }
  void SetCutLargeChars(int v) { m_bCutLargeChars = v; }
  float GetRelativeSpacing() const { return m_f32RelativeSpacing; }
  void SetRelativeSpacing(float v) { m_f32RelativeSpacing = v; }
  int GetRemoveNarrowOrFlat() const { return m_bRemoveNarrowOrFlat; }
  void SetRemoveNarrowOrFlat(int v) { m_bRemoveNarrowOrFlat = v; }
  int GetRemoveBorder() const { return m_bRemoveBorder; }
  void SetRemoveBorder(int v) { m_bRemoveBorder = v; }
  int GetCompareAspectRatio() const { return m_bCompareAspectRatio; }
  void SetCompareAspectRatio(int v) { m_bCompareAspectRatio = v; }
  int GetDeskew() const { return m_bDeskew; }
  void SetDeskew(int v) { m_bDeskew = v; }
  float GetSkewAngle() const;  // in the current angle unit

  unsigned GetPatternWidth() const { return m_un32PatternWidth; }
  unsigned GetPatternHeight() const { return m_un32PatternHeight; }
  int GetNumChars() const { return m_n32NumChars; }
  int GetNumPatterns() const { return m_n32NumPatterns; }

  // Returns the member itself, so the reference lives no longer than this object and changes made
  // through it are seen here.
  YImage<unsigned char>& GetDeskewedImage() { return m_DeskewedImage; }
  YCodedImage& GetCodedImage() { return m_CodedImage; }

  // ---- Characters ----
  void EmptyChars() { m_n32NumChars = 0; }
  short AddChar(int orgX, int orgY, int dstX, int dstY);
  int CharGetOrgX(int i) const;
  int CharGetOrgY(int i) const;
  int CharGetDstX(int i) const;
  int CharGetDstY(int i) const;
  int CharGetTotalOrgX(int i) const;
  int CharGetTotalOrgY(int i) const;
  int CharGetTotalDstX(int i) const;
  int CharGetTotalDstY(int i) const;
  int CharGetWidth(int i) const;
  int CharGetHeight(int i) const;
  int GetFirstCharCode(int i) const;
  int GetSecondCharCode(int i) const;
  float GetFirstCharDistance(int i) const;
  float GetSecondCharDistance(int i) const;
  short SetFirstCharCode(int i, int code);
  short SetSecondCharCode(int i, int code);
  short SetFirstCharDistance(int i, float d);
  short SetSecondCharDistance(int i, float d);
  float GetAverageFirstCharDistance() const;

  // ---- Font ----
  short NewFont(unsigned width, unsigned height);
  int GetPatternCode(int i);
  void SetPatternCode(int i, int code);
  unsigned GetPatternClass(int i);
  void SetPatternClass(int i, unsigned mask);
  unsigned char* GetPatternBitmap(int i);
  // With three patterns, indices 0 to 2 give a pointer, while -1 and 3 give null. The pointer
  // leads straight into the pattern array and is good only while that array stays in place.
  YOCRPattern* GetPattern(int i) { return i >= 0 && i < m_n32NumPatterns ? &m_pPatterns[i] : nullptr; }
  short AddPattern();

  // ---- Segmentation ----
  short BuildObjects(YROI<unsigned char>* roi);
  short FindAllChars(YROI<unsigned char>* roi);
  void MeasureSkew();
  void Deskew();

  // ---- Learning ----
  void AddPatternFromImage(YROI<unsigned char>* roi, int x, int y, int w, int h, int code, unsigned int classMask);
  void LearnPattern(YROI<unsigned char>* roi, unsigned int index, int code, unsigned int classMask);
  // The overloads differ in whether the last argument is one mask or an array. A plain literal 0
  // converts equally well to both and is ambiguous; write 0u or an OCR_CLASSES value for the
  // single mask.
  void LearnPatterns(YROI<unsigned char>* roi, const char* text, unsigned int classMask);
  // The array comes without a length, so it must cover each entry the call looks up.
  void LearnPatterns(YROI<unsigned char>* roi, const char* text, unsigned int* classMasks);
  // Where wchar_t is a distinct type, a wide string literal does not convert to this parameter and
  // needs a cast.
  void LearnPatterns(YROI<unsigned char>* roi, const unsigned short* text, unsigned int classMask);
  void LearnPatterns(YROI<unsigned char>* roi, const unsigned short* text, unsigned int* classMasks);

  // ---- Matching and reading ----
  short FindBestPatterns(YOCRPattern* sample, unsigned int classMask, int* first, float* firstDistance, int* second,
                         float* secondDistance);
  // The index is taken by reference, so the call may change it and the argument must be an int
  // variable.
  short MatchChar(YROI<unsigned char>* roi, unsigned int classMask, int& index, int shiftX, int shiftY);
  // Only maxChars limits the output, as the size of the text buffer is not passed. The char
  // overloads return a short, while the unsigned short ones return nothing.
  short ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, char* text);
  short ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, char* text);
  void ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, unsigned short* text);
  void ReadText(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, unsigned short* text);
  void Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, char* text);
  void Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, char* text);
  void Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int classMask, unsigned short* text);
  void Recognize(YROI<unsigned char>* roi, int maxChars, unsigned int* classMasks, unsigned short* text);
  float PatternDistance(int i, int j);

  // ---- Font file ----
  short Save(const char* path);
  short Load(const char* path);

  // ---- Drawing, hit-testing, dump ----
  void DrawChar(HDC hdc, unsigned int index, float zx = 1.0f, float zy = 0.0f, float px = 0.0f, float py = 0.0f);
  // The defaults are the same in the drawing and hit-testing functions. Whoever draws with other
  // zoom or pan values must hit-test with the same ones, or the tested boxes will not lie where
  // they were drawn.
  void DrawChars(HDC hdc, float zx = 1.0f, float zy = 0.0f, float px = 0.0f, float py = 0.0f);
  int HitChar(int x, int y, unsigned int index, float zx = 1.0f, float zy = 0.0f, float px = 0.0f, float py = 0.0f);
  // Unlike in HitChar, the index is a reference, which lets the call report a box as well as its
  // result.
  int HitChars(int x, int y, unsigned int& index, float zx = 1.0f, float zy = 0.0f, float px = 0.0f, float py = 0.0f);
  void Dump();

 private:
  // Ch stands for char or unsigned short and Mask for one mask or a pointer to several, which
  // matches the four public ReadText signatures. The body has to tell the two mask kinds apart by
  // type.
  template <class Ch, class Mask>
  Y_ERRORS Read(YROI<unsigned char>* roi, int maxChars, Mask masks, Ch* text);
  template <class Ch, class Mask>
  void Learn(YROI<unsigned char>* roi, const Ch* text, Mask masks);
  Y_ERRORS AppendPattern();
  void DropLastPattern();

  OCR_MATCHING_MODES m_MatchingMode = OCR_MATCH_STANDARD;
  OCR_SHIFTING_MODES m_eShiftingMode = OCR_SHIFT_TEXT;
  std::uint32_t m_un32ShiftXTolerance = 0;
  std::uint32_t m_un32ShiftYTolerance = 0;
  OCRColor m_eTextColor = OCR_WHITE_ON_BLACK;
  // The four size limits start as 16 to 48 wide and 16 to 72 high. The setters do not compare
  // them, so SetMinCharWidth(60) alone leaves a minimum of 60 above a maximum of 48; set both ends
  // together.
  std::int32_t m_n32MinCharWidth = 16;
  std::int32_t m_n32MaxCharWidth = 48;
  std::int32_t m_n32MinCharHeight = 16;
  std::int32_t m_n32MaxCharHeight = 72;
  std::int32_t m_n32CharSpacing = 8;
  std::int32_t m_n32NoiseArea = 20;
  OCRSegmentationMode m_eSegmentationMode = OCR_REPASTE_OBJECTS;
  // The m_b flags are integers that keep whatever was set, so a flag set to 2 reads back as 2.
  // Test them against zero, not against 1.
  std::int32_t m_bCutLargeChars = 0;
  float m_f32RelativeSpacing = 0.0f;
  std::int32_t m_bRemoveNarrowOrFlat = 0;
  std::int32_t m_bRemoveBorder = 1;
  std::int32_t m_bCompareAspectRatio = 1;
  std::int32_t m_bDeskew = 0;
  // There is no setter for this. Outside code gets it through GetSkewAngle, which answers in the
  // current angle unit.
  float m_f32SkewAngle = 0.0f;
  YImage<unsigned char> m_DeskewedImage;
  YCodedImage m_CodedImage;
  std::uint32_t m_un32Threshold = 128;
  std::int32_t m_n32RoiTotalOrgX = 0, m_n32RoiTotalOrgY = 0;
  std::int32_t m_n32MaxChars = 0;
  // EmptyChars resets this count alone and leaves m_pChars and m_n32MaxChars untouched, so the
  // storage can be filled again. Entries from this count upward are stale.
  std::int32_t m_n32NumChars = 0;
  YOCRChar* m_pChars = nullptr;
  // The default grid is 5 by 9, or 45 cells. Patterns of one font share this size, so it cannot
  // change on its own while patterns exist.
  std::uint32_t m_un32PatternWidth = 5;
  std::uint32_t m_un32PatternHeight = 9;
  // Number of patterns in use, and the bound GetPattern checks against; m_n32MaxPatterns must not
  // fall below it.
  std::int32_t m_n32NumPatterns = 0;
  std::int32_t m_n32MaxPatterns = 0;
  // Holds the pattern objects themselves, not pointers to them, so replacing the array invalidates
  // what GetPattern handed out.
  YOCRPattern* m_pPatterns = nullptr;
};
