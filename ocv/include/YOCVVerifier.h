// Optical character verification: a model learnt from a template image holds
// texts, each a rigid group of characters traced from blobs. Inspection
// locates every text and character in a sample by sliding point shapes built
// from their contours, rates them against the template (areas, grey sums,
// correlation, location score, contrast) and reports defects as diagnostics.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "Orva.h"
#include "YImage.h"
#include "YObject.h"

// YOCV starts with OCV_LOCATION_GRADIENT, not with the zero value.
enum OCV_LOCATION_MODE : std::int32_t {
  OCV_LOCATION_RAW = 0,
  OCV_LOCATION_BINARIZED = 1,
  OCV_LOCATION_GRADIENT = 2,
  OCV_LOCATION_LAPLACIAN = 3,
};

// Bits, so that several indicators fit in one mask: 0x01 + 0x02 + 0x04 + 0x08 = 15 is the initial
// value of m_un32UsedQualityIndicators, which leaves contrast out.
enum OCV_QUALITY_INDICATORS : std::uint32_t {
  OCV_QUALITY_LOCATION = 0x01,
  OCV_QUALITY_AREA = 0x02,
  OCV_QUALITY_SUM = 0x04,
  OCV_QUALITY_CORRELATION = 0x08,
  OCV_QUALITY_CONTRAST = 0x10,
};

// Bits that can be set together: 0x004 with 0x010 gives 0x014, a character both overprinted and
// mismatched. Character and text bits are interleaved, so a test for either group needs a mask:
// 0x01D covers the four character bits and 0x0E2 the four text bits. Bad contrast belongs to
// neither group.
enum OCV_DIAGNOSTICS : std::uint32_t {
  OCV_DIAGNOSTIC_CHAR_NOT_FOUND = 0x001,
  OCV_DIAGNOSTIC_TEXT_NOT_FOUND = 0x002,
  OCV_DIAGNOSTIC_CHAR_OVERPRINTING = 0x004,
  OCV_DIAGNOSTIC_CHAR_UNDERPRINTING = 0x008,
  OCV_DIAGNOSTIC_CHAR_MISMATCH = 0x010,
  OCV_DIAGNOSTIC_TEXT_OVERPRINTING = 0x020,
  OCV_DIAGNOSTIC_TEXT_UNDERPRINTING = 0x040,
  OCV_DIAGNOSTIC_TEXT_MISMATCH = 0x080,
  OCV_DIAGNOSTIC_BAD_CONTRAST = 0x100,
};

enum OCV_CHAR_CREATION_MODES : std::int32_t {
  OCV_CREATE_CHAR_GROUP = 0,
  OCV_CREATE_CHAR_OVERLAP = 1,
  OCV_CREATE_CHAR_SEPARATE = 2,
};

// An undefined float parameter of a parameter record.
inline constexpr float OCV_UNDEFINED_FLOAT = FLT_MAX;
// The counterpart for unsigned parameters. Both markers are ordinary values that compare equal to
// themselves, unlike a NaN, so a plain == finds them; arithmetic on a record has to test for them
// first.
inline constexpr std::uint32_t OCV_UNDEFINED_UINT = 0xFFFFFFFFu;

// One blob of the template's coded image. In a file the handle is replaced
// by the object's number; a record read from a file reaches no live object
// (m_pObject null, the number kept in m_n32ObjectNumber).
struct YOCVObject {
  // Not owned: the struct has no destructor, so dropping a record leaves the list item alone. The
  // pointer is good only while the blob list it points into exists.
  YListItem* m_pObject = nullptr;
  std::int32_t m_bSelected = 0;
  // -1 means that no number has been set.
  std::int32_t m_n32ObjectNumber = -1;
};

class YObjectsVector : public YVectorTemplate<YOCVObject> {
 public:
  YObjectsVector() = default;
  explicit YObjectsVector(unsigned capacity) { SetMaxElements(capacity); }
  // The parameter is not const, so neither a const vector nor a temporary can be the source. Code
  // that needs the source afterwards must not assume that it still has its elements.
  YObjectsVector& operator=(YObjectsVector& other) {
    YVectorTemplate<YOCVObject>::operator=(other);
    return *this;
  }
};

// Serves two purposes: a character of the model, and a parameter record used to read or set
// values. Several quantities come as a template value, a sample value and a tolerance, so a change
// to one of the three usually concerns the other two.
class YOCVChar {
 public:
  YOCVChar();
  ~YOCVChar();
  // Copies every field; the object list, the contour and the search window's
  // mask are taken over (the source keeps empty ones).
  YOCVChar& operator=(YOCVChar& other);
  // Inside, other is an lvalue, so this calls the overload above and does not recurse. It is
  // needed because a temporary cannot bind to that overload's non-const reference.
  YOCVChar& operator=(YOCVChar&& other) { return *this = other; }
  // Together with the missing move constructor this stops characters from being passed or returned
  // as named values; pass references, and use CopyFrom where the source must survive.
  YOCVChar(const YOCVChar&) = delete;
  // A copy that shares nothing with `other`, which is left as it was.
  void CopyFrom(const YOCVChar& other);

  void ResetParameters();
  // The sample count is not kept here but in YOCV, so clearing a single character leaves its sums
  // out of step with that count. YOCV::ClearStatistics is the entry point for the whole model.
  void ClearStatistics();
  // Call it through YOCV::UpdateStatistics, so that the shared count and the sums of every
  // character cover the same samples.
  void UpdateStatistics();
  void Draw(HDC dc, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);

  std::int32_t m_bWhiteOnBlack = 1;
  std::int32_t m_bSelected = 1;
  YObjectsVector m_Objects;
  std::uint32_t m_un32NumContourPoints = 40;
  float m_f32LocationScoreToleranceRatio = 0.2f;
  float m_f32TemplateLocationScore = 0.0f;
  float m_f32SampleLocationScore = 0.0f;
  float m_f32LocationScoreTolerance = 100.0f;
  float m_f32ShiftX = 0.0f;
  float m_f32ShiftY = 0.0f;
  float m_f32ShiftXBias = 0.0f;
  float m_f32ShiftXTolerance = 5.0f;
  float m_f32ShiftYBias = 0.0f;
  float m_f32ShiftYTolerance = 5.0f;
  // A stride of 0 would never advance a search, so keep both strides at 1 or more.
  std::uint32_t m_un32ShiftXStride = 1;
  std::uint32_t m_un32ShiftYStride = 1;
  YROIBW8 m_Roi;
  std::uint32_t m_un32Diagnostics = 0;
  std::uint32_t m_un32MarginWidth = 0;
  std::uint32_t m_un32TemplateForegroundArea = 0;
  std::uint32_t m_un32LearntTemplateForegroundArea = 0;
  std::uint32_t m_un32SampleForegroundArea = 0;
  std::uint32_t m_un32ForegroundAreaTolerance = 50;
  std::uint32_t m_un32TemplateBackgroundArea = 0;
  std::uint32_t m_un32LearntTemplateBackgroundArea = 0;
  std::uint32_t m_un32SampleBackgroundArea = 0;
  std::uint32_t m_un32BackgroundAreaTolerance = 50;
  float m_f32TemplateForegroundSum = 0.0f;
  float m_f32SampleForegroundSum = 0.0f;
  float m_f32ForegroundSumTolerance = 50.0f;
  float m_f32TemplateBackgroundSum = 0.0f;
  float m_f32SampleBackgroundSum = 0.0f;
  float m_f32BackgroundSumTolerance = 50.0f;
  float m_f32Correlation = 0.0f;
  float m_f32CorrelationTolerance = 0.5f;
  // Statistics: in a model character Average holds the running sum and
  // Deviation the running sum of squares; in a parameter record the mean and
  // the sample standard deviation.
  float m_f32LocationScoreAverage = 0.0f, m_f32LocationScoreDeviation = 0.0f;
  // For shifts 2, 4 and 6 the model holds the sum 12 and the squares 56. A record then shows the
  // mean 12 / 3 = 4 and the deviation sqrt((56 - 12 x 12 / 3) / 2) = 2. Min and Max start at 0,
  // which is no measured value: with shifts -5 and -3 a plain maximum against it would stay at 0.
  float m_f32ShiftXAverage = 0.0f, m_f32ShiftXDeviation = 0.0f, m_f32ShiftXMin = 0.0f, m_f32ShiftXMax = 0.0f;
  float m_f32ShiftYAverage = 0.0f, m_f32ShiftYDeviation = 0.0f, m_f32ShiftYMin = 0.0f, m_f32ShiftYMax = 0.0f;
  float m_f32ForegroundAreaAverage = 0.0f, m_f32ForegroundAreaDeviation = 0.0f;
  float m_f32BackgroundAreaAverage = 0.0f, m_f32BackgroundAreaDeviation = 0.0f;
  float m_f32ForegroundSumAverage = 0.0f, m_f32ForegroundSumDeviation = 0.0f;
  float m_f32BackgroundSumAverage = 0.0f, m_f32BackgroundSumDeviation = 0.0f;
  float m_f32CorrelationAverage = 0.0f, m_f32CorrelationDeviation = 0.0f;
  // The part without a fixed length: it is why a character's file record varies in size.
  YPathVector m_Contour;
  std::int32_t m_n32Left = 0, m_n32Top = 0, m_n32Right = 0, m_n32Bottom = 0;
  float m_f32HalfWidth = 0.0f, m_f32HalfHeight = 0.0f;
  float m_f32TemplateCenterX = 0.0f, m_f32TemplateCenterY = 0.0f;
  float m_f32SampleCenterX = 0.0f, m_f32SampleCenterY = 0.0f;
};

class YOCVCharVector : public YVectorTemplate<YOCVChar> {
 public:
  YOCVCharVector() = default;
  explicit YOCVCharVector(unsigned capacity) { SetMaxElements(capacity); }
  // Elements are YOCVChar, whose assignment empties the source's contour and object list; that is
  // why the source vector is not const here.
  YOCVCharVector& operator=(YOCVCharVector& other) {
    YVectorTemplate<YOCVChar>::operator=(other);
    return *this;
  }
};

// A text owns its characters by value in m_Chars. It has a full transform of scale, shear, skew
// and shift, while a character has a shift only. Like YOCVChar it also serves as a parameter
// record.
class YOCVText {
 public:
  YOCVText();
  ~YOCVText();
  // A deep copy: no storage is shared afterwards (the location image is left
  // empty; inspection rebuilds it).
  YOCVText& operator=(const YOCVText& other);
  // Assignment here takes a const source and leaves it whole, the opposite of YOCVChar.
  // Construction from another text is off, so declare a text first and then assign to it.
  YOCVText(const YOCVText&) = delete;

  void ResetParameters();
  // As with characters, the count that belongs to these sums is kept in YOCV.
  void ClearStatistics();
  void UpdateStatistics();
  void Draw(HDC dc, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);

  std::int32_t m_bIsotropicScaling = 1;
  std::int32_t m_bSelected = 1;
  std::uint32_t m_un32NumContourPoints = 100;
  float m_f32TemplateLocationScore = 0.0f;
  float m_f32SampleLocationScore = 0.0f;
  float m_f32LocationScoreTolerance = 100.0f;
  float m_f32LocationScoreToleranceRatio = 0.2f;
  float m_f32ShiftXBias = 0.0f, m_f32ShiftXTolerance = 30.0f;
  float m_f32ShiftYBias = 0.0f, m_f32ShiftYTolerance = 20.0f;
  float m_f32ScaleXBias = 0.0f, m_f32ScaleXTolerance = 0.0f;
  float m_f32ScaleYBias = 0.0f, m_f32ScaleYTolerance = 0.0f;
  float m_f32ShearBias = 0.0f, m_f32ShearTolerance = 0.0f;
  float m_f32SkewBias = 0.0f, m_f32SkewTolerance = 0.0f;
  // Coarser than a character's stride of 1, in line with the wider tolerances of 30 and 20 against
  // 5.
  std::uint32_t m_un32ShiftXStride = 4, m_un32ShiftYStride = 4;
  // A count of 1 with a tolerance of 0 gives scale, shear and skew no range by default. Raising
  // several counts multiplies the combinations: 5 x 5 x 3 x 3 makes 225 transforms.
  std::uint32_t m_un32ScaleXCount = 1, m_un32ScaleYCount = 1, m_un32ShearCount = 1, m_un32SkewCount = 1;
  // These start as the identity: scale 1, shear and skew 0.
  float m_f32ScaleX = 1.0f, m_f32ScaleY = 1.0f, m_f32Shear = 0.0f, m_f32Skew = 0.0f;
  float m_f32ShiftX = 0.0f, m_f32ShiftY = 0.0f;
  std::uint32_t m_un32Diagnostics = 0;
  std::uint32_t m_un32Reserved = 0;
  YROIBW8 m_Roi;
  std::uint32_t m_un32TemplateForegroundArea = 0, m_un32SampleForegroundArea = 0, m_un32ForegroundAreaTolerance = 50;
  std::uint32_t m_un32TemplateBackgroundArea = 0, m_un32SampleBackgroundArea = 0, m_un32BackgroundAreaTolerance = 50;
  float m_f32TemplateForegroundSum = 0.0f, m_f32SampleForegroundSum = 0.0f, m_f32ForegroundSumTolerance = 50.0f;
  float m_f32TemplateBackgroundSum = 0.0f, m_f32SampleBackgroundSum = 0.0f, m_f32BackgroundSumTolerance = 50.0f;
  float m_f32Correlation = 0.0f, m_f32CorrelationTolerance = 0.5f;
  float m_f32ShiftXAverage = 0.0f, m_f32ShiftXDeviation = 0.0f, m_f32ShiftXMin = 0.0f, m_f32ShiftXMax = 0.0f;
  float m_f32ShiftYAverage = 0.0f, m_f32ShiftYDeviation = 0.0f, m_f32ShiftYMin = 0.0f, m_f32ShiftYMax = 0.0f;
  float m_f32ShearAverage = 0.0f, m_f32ShearDeviation = 0.0f, m_f32ShearMin = 0.0f, m_f32ShearMax = 0.0f;
  float m_f32SkewAverage = 0.0f, m_f32SkewDeviation = 0.0f, m_f32SkewMin = 0.0f, m_f32SkewMax = 0.0f;
  float m_f32ScaleXAverage = 0.0f, m_f32ScaleXDeviation = 0.0f, m_f32ScaleXMin = 0.0f, m_f32ScaleXMax = 0.0f;
  float m_f32ScaleYAverage = 0.0f, m_f32ScaleYDeviation = 0.0f, m_f32ScaleYMin = 0.0f, m_f32ScaleYMax = 0.0f;
  float m_f32ForegroundAreaAverage = 0.0f, m_f32ForegroundAreaDeviation = 0.0f;
  float m_f32BackgroundAreaAverage = 0.0f, m_f32BackgroundAreaDeviation = 0.0f;
  float m_f32ForegroundSumAverage = 0.0f, m_f32ForegroundSumDeviation = 0.0f;
  float m_f32BackgroundSumAverage = 0.0f, m_f32BackgroundSumDeviation = 0.0f;
  float m_f32CorrelationAverage = 0.0f, m_f32CorrelationDeviation = 0.0f;
  float m_f32LocationScoreAverage = 0.0f, m_f32LocationScoreDeviation = 0.0f;
  // Characters are stored inside the text, so a reference to one is good only until this vector is
  // resized or the text is assigned to.
  YOCVCharVector m_Chars;
  std::uint32_t m_un32TotalContourPoints = 0;
  std::int32_t m_n32Left = 0, m_n32Top = 0, m_n32Right = 0, m_n32Bottom = 0;
  float m_f32HalfWidth = 0.0f, m_f32HalfHeight = 0.0f;
  YImageBW8 m_LocationImage;
  float m_f32TemplateCenterX = 0.0f, m_f32TemplateCenterY = 0.0f;
  float m_f32SampleCenterX = 0.0f, m_f32SampleCenterY = 0.0f;
};

class YOCVTextVector : public YVectorTemplate<YOCVText> {
 public:
  YOCVTextVector() = default;
  explicit YOCVTextVector(unsigned capacity) { SetMaxElements(capacity); }
  YOCVTextVector& operator=(YOCVTextVector& other) {
    YVectorTemplate<YOCVText>::operator=(other);
    return *this;
  }
};

// File forms of the element types (vector files and the template file).
// Objects: the object's number and the flag; strings: 4 zero bytes, read
// back as null.
template <>
struct YVectorElementFormat<YOCVObject> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_OCV_OBJECT;
  static constexpr unsigned char kVersion = 1;
  // 4 bytes for the number and 4 for the flag. The struct in memory also holds a pointer, so it
  // must not be written as raw bytes.
  static constexpr unsigned kFileSize = 8;
  static void Encode(const YOCVObject& e, unsigned char* out, unsigned);
  static void Decode(const unsigned char* in, YOCVObject& e, unsigned);
};
template <>
struct YVectorElementFormat<char*> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_STRING;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 4;
  // The address of a string means nothing in another process, so zeros keep the place and the
  // element size.
  static void Encode(char* const&, unsigned char* out, unsigned) { YPutU32(out, 0); }
  // Overwrites e without freeing anything, so it has to be given an element that owns no string.
  static void Decode(const unsigned char*, char*& e, unsigned) { e = nullptr; }
};
template <>
struct YVectorElementFormat<YOCVChar> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_OCV_CHAR;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 116;  // a record before version 4, empty contour
  // With variable size, kFileSize is no stride: the position of the nth record cannot be computed,
  // and records have to be read in order through Read instead of Decode.
  static constexpr bool kVariableSize = true;
  // The version has to be passed because the layout of a record depends on it. A false result
  // leaves the position in the file undefined for the next element, so the caller has to stop
  // there.
  static bool Write(std::FILE* f, const YOCVChar& e, unsigned version);
  static bool Read(std::FILE* f, YOCVChar& e, unsigned version);
};
template <>
struct YVectorElementFormat<YOCVText> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_OCV_TEXT;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 164;  // a text without characters
  // A text carries its characters, each a variable-size record of its own, so its length is known
  // only after they have been read.
  static constexpr bool kVariableSize = true;
  static bool Write(std::FILE* f, const YOCVText& e, unsigned version);
  static bool Read(std::FILE* f, YOCVText& e, unsigned version);
};

// The model is built in stages: blobs become template objects in m_Objects, these are grouped into
// characters in m_Chars, and those into texts in m_Texts. Learn then measures the texts on a
// template ROI, and Inspect compares a sample with them and leaves the outcome in the Sample
// fields and the diagnostics. UpdateStatistics can then add that outcome to the running sums.
class YOCV {
 public:
  YOCV();
  // Deleting a derived model through a YOCV pointer works, but no other method declared here is
  // virtual, so a derived class cannot replace a step of inspection.
  virtual ~YOCV();
  YOCV(const YOCV&) = delete;
  YOCV& operator=(const YOCV&) = delete;

  // ---- settings ----
  void SetTemplateImage(YROI<unsigned char>* templateImage, YROI<unsigned char>* objectsImage = nullptr);
  // Hands out the stored pointer itself, which starts null.
  YROI<unsigned char>* GetTemplateImage() { return m_pTemplateImage; }
  YROI<unsigned char>* GetTemplateObjectsImage() { return m_pTemplateObjectsImage; }
  int GetReduceLocationScore() const { return m_bReduceLocationScore; }
  void SetReduceLocationScore(int on) { m_bReduceLocationScore = on; }
  int GetNormalizeLocationScore() const { return m_bNormalizeLocationScore; }
  void SetNormalizeLocationScore(int on) { m_bNormalizeLocationScore = on; }
  int GetAccurateTextsLocationScores() const { return m_bAccurateTextsLocationScores; }
  void SetAccurateTextsLocationScores(int on) { m_bAccurateTextsLocationScores = on; }
  unsigned int GetUsedQualityIndicators() const { return m_un32UsedQualityIndicators; }
  // Replaces the whole mask. To add contrast to the default, pass the current mask combined with
  // OCV_QUALITY_CONTRAST: 15 | 16 = 31.
  void SetUsedQualityIndicators(unsigned int bits) { m_un32UsedQualityIndicators = bits; }
  int GetResampleChars() const { return m_bResampleChars; }
  void SetResampleChars(int on) { m_bResampleChars = on; }
  // The bits for the whole model; each text and each character has an m_un32Diagnostics of its own
  // that tells where a defect lies.
  unsigned int GetDiagnostics() const { return m_un32Diagnostics; }
  unsigned int GetStatisticsCount() const { return m_un32StatisticsCount; }
  float GetTemplateContrast() const { return m_f32TemplateContrast; }
  float GetSampleContrast() const { return m_f32SampleContrast; }
  float GetContrastTolerance() const { return m_f32ContrastTolerance; }
  void SetContrastTolerance(float t) { m_f32ContrastTolerance = t; }
  // (f - b) / (f + b); the largest float when f + b is 0.
  static float ImageContrast(float background, float foreground);
  void Dump();

  // ---- template objects, characters and texts ----
  void CreateTemplateObjects(YCodedImage* codedImage, Y_SELECTION_MODE mode);
  void SelectTemplateObjects(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode);
  void DeleteTemplateObjects(Y_SELECTION_MODE mode);
  void DrawTemplateObjects(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                           float panY = 0.0f);
  void CreateTemplateChars(Y_SELECTION_MODE mode, OCV_CHAR_CREATION_MODES creationMode);
  void SelectTemplateChars(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode);
  void DeleteTemplateChars(Y_SELECTION_MODE mode);
  void DrawTemplateChars(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                         float panY = 0.0f);
  void CreateTemplateTexts(Y_SELECTION_MODE mode);
  void SelectTemplateTexts(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode);
  void SelectSampleTexts(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode);
  // Two filters: textMode chooses the texts and charMode the characters within them.
  void SelectSampleTextsChars(int orgX, int orgY, int width, int height, Y_SELECTION_MODE textMode,
                              Y_SELECTION_MODE charMode);
  void DeleteTemplateTexts(Y_SELECTION_MODE mode);

  // ---- parameter access ----
  unsigned int GetNumTexts() { return m_Texts.GetNumElements(); }
  unsigned int GetNumTextChars(unsigned int textIndex);
  unsigned int GetTotalChars();
  // The record is a separate YOCVText, so changing it afterwards does not touch the model until it
  // is passed to SetTextParameters or ScatterTextsParameters.
  void GetTextParameters(YOCVText& record, unsigned int index);
  void GatherTextsParameters(YOCVText& record, Y_SELECTION_MODE mode);
  void SetTextParameters(YOCVText& record, unsigned int index);
  void ScatterTextsParameters(YOCVText& record, Y_SELECTION_MODE mode);
  // Use this rather than assigning a model character to a record: assignment would strip the model
  // of its contour and object list, and would bring over running sums where a record should hold
  // the mean and the deviation.
  void GetTextCharParameters(YOCVChar& record, unsigned int textIndex, unsigned int charIndex);
  void GatherTextsCharsParameters(YOCVChar& record, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode);
  void SetTextCharParameters(YOCVChar& record, unsigned int textIndex, unsigned int charIndex);
  void ScatterTextsCharsParameters(YOCVChar& record, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode);

  // ---- learning, inspection, statistics ----
  void Learn(YROI<unsigned char>* templateRoi, Y_SELECTION_MODE textsMode = Y_SELECTED_ANY,
             Y_SELECTION_MODE charsMode = Y_SELECTED_ANY);
  void RateTemplate();
  void Inspect(YROI<unsigned char>* sampleRoi, unsigned int threshold);
  void RateSample();
  void ClearStatistics();
  // Adds the results of the latest inspection, so call it once after each Inspect; a second call
  // would count the same sample twice.
  void UpdateStatistics();
  // Divides a running sum by the count, so it has a meaning only after at least one
  // UpdateStatistics; the sample deviation below needs at least two.
  float GetContrastAverage();
  float GetContrastDeviation();
  void ComputeDefaultTolerances(YROI<unsigned char>* sampleRoi, unsigned int threshold);
  void AdjustShiftTolerances(YROI<unsigned char>* roi);
  void AdjustTextsLocationRanges(float factor, Y_SELECTION_MODE textsMode);
  void AdjustTextsQualityRanges(float factor, Y_SELECTION_MODE textsMode);
  void AdjustCharsLocationRanges(float factor, Y_SELECTION_MODE textsMode, Y_SELECTION_MODE charsMode);
  void AdjustCharsQualityRanges(float factor, Y_SELECTION_MODE textsMode, Y_SELECTION_MODE charsMode);

  // ---- files ----
  void Save(const char* path);
  void Load(const char* path);
  void Serialize(void* file, int save, unsigned int version);
  // The overloads for a text and a character are static and return a bool, so a nested write or
  // read can stop at the first failure; the overload for the whole model returns nothing.
  static bool Serialize(YOCVText& text, void* file, int save, unsigned int version);
  static bool Serialize(YOCVChar& ch, void* file, int save, unsigned int version);

  // ---- drawing and point queries ----
  void DrawTemplateTexts(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                         float panY = 0.0f);
  void DrawTemplateTextsChars(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX = 1.0f,
                              float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawText(HDC dc, YOCVText& text, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawTexts(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                 float panY = 0.0f);
  void DrawTextChars(HDC dc, YOCVText& text, Y_SELECTION_MODE charMode, float zoomX = 1.0f, float zoomY = 0.0f,
                     float panX = 0.0f, float panY = 0.0f);
  void DrawTextsChars(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX = 1.0f,
                      float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawTextRoi(HDC dc, YOCVText& text, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                   float panY = 0.0f);
  void DrawTextCharRoi(HDC dc, YOCVText& text, YOCVChar& ch, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                       float panY = 0.0f);
  void DrawTextsRois(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                     float panY = 0.0f);
  void DrawTextsCharsRois(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX = 1.0f,
                          float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void GetTextPoint(unsigned int textIndex, int& x, int& y, float reducedX, float reducedY, float zoomX = 1.0f,
                    float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void GetTextCharPoint(unsigned int textIndex, unsigned int charIndex, int& x, int& y, float reducedX, float reducedY,
                        float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);

  // ---- shapes, location and rating (used by learning and inspection) ----
  void BestShapeTranslation(YROI<unsigned char>& roi, int& x, int& y, unsigned int& score, unsigned int stepX,
                            unsigned int stepY);
  // Six numbers describe an affine map of the plane: four for the linear part and two for the
  // shift. Working them out once spares repeating the trigonometry for each contour point.
  static void TransformCoefficients(float scaleX, float scaleY, float shear, float skew, float shiftX, float shiftY,
                                    float& c1, float& c2, float& c3, float& c4, float& c5, float& c6);
  // Builds the shape in the static vectors m_WhiteShape and m_BlackShape, as TextToShape does, so
  // each call replaces the shape before it. BestShapeTranslation is given no shape and works on
  // the one built last.
  void CharToShape(YOCVText& text, YOCVChar& ch, YROIBW8& image);
  void TextToShape(YOCVText& text, float scaleX, float scaleY, float shear, float skew, YROIBW8& image);
  // Takes the transform in the same order as TransformCoefficients. The arguments are all floats,
  // so the compiler does not notice two that are swapped.
  static void Bound(float& xMin, float& xMax, float& yMin, float& yMax, float halfWidth, float halfHeight, float scaleX,
                    float scaleY, float shear, float skew, float shiftX, float shiftY);
  void BoundTextRois();
  void LocateText(YOCVText& text);
  void BestTextTransform(YOCVText& text);
  // Run it after the text's transform is known. Characters are searched within a default tolerance
  // of 5 against the text's 30 and 20, so from a wrong starting place the true position can lie
  // out of reach.
  void BestCharsTranslation(YOCVText& text);
  void RateTemplateText(YOCVText& text);
  // Fills the Sample fields that are compared with the Template fields from RateTemplateText, so
  // both have to measure in the same way; a change to one needs the same change in the other.
  void RateSampleText(YOCVText& text);
  void RateTemplateTextChar(YOCVText& text, YOCVChar& ch);
  void RateSampleTextChar(YOCVText& text, YOCVChar& ch);

  // ---- members ----
  YImage<unsigned char> m_LearnImage;
  float m_f32Reserved1 = 1.0f;
  float m_f32Reserved2 = 1.0f;
  YObjectsVector m_Objects;
  // Separate from the m_Chars inside each text, which GetNumTextChars counts.
  YOCVCharVector m_Chars;
  YOCVTextVector m_Texts;
  // The image pointers are bare, so the images have to stay alive while the model uses them.
  YROI<unsigned char>* m_pTemplateImage = nullptr;
  YROI<unsigned char>* m_pTemplateObjectsImage = nullptr;
  YCodedImage* m_pCodedImage = nullptr;
  std::uint8_t m_un8TemplateThreshold = 128;
  float m_f32TemplateBackground = 0.0f;
  // Foreground 255 over background 0 means light text on dark, which agrees with the initial
  // m_bWhiteOnBlack of 1 in a character.
  float m_f32TemplateForeground = 255.0f;
  std::uint8_t m_un8SampleThreshold = 128;
  float m_f32SampleBackground = 0.0f;
  float m_f32SampleForeground = 255.0f;
  YROI<unsigned char>* m_pSampleImage = nullptr;
  YImage<unsigned char> m_LocationImage;
  float m_f32OriginX = 0.0f, m_f32OriginY = 0.0f;
  OCV_LOCATION_MODE m_eLocationMode = OCV_LOCATION_GRADIENT;
  std::int32_t m_bReduceLocationScore = 1;
  std::int32_t m_bNormalizeLocationScore = 1;
  std::int32_t m_bAccurateTextsLocationScores = 1;
  std::uint8_t m_un8DefinedParameters[16] = {};
  std::uint32_t m_un32UsedQualityIndicators = 15;
  std::int32_t m_bResampleChars = 1;
  std::uint32_t m_un32Diagnostics = 0;
  // The divisor for the sums in every text and character and for the two contrast sums below, so
  // it has to be cleared and raised together with them.
  std::uint32_t m_un32StatisticsCount = 0;
  std::uint32_t m_un32LearnHeight = 0xFFFFFFFFu;
  std::uint32_t m_un32LearnWidth = 0xFFFFFFFFu;
  float m_f32ContrastSum = 0.0f;
  float m_f32ContrastSquareSum = 0.0f;
  // Agrees with the initial grey levels: (255 - 0) / (255 + 0) = 1. A background of 50 and a
  // foreground of 200 give 150 / 250 = 0.6; exchanging the two gives -0.6, so the sign tells light
  // text from dark.
  float m_f32TemplateContrast = 1.0f;
  float m_f32SampleContrast = 1.0f;
  float m_f32ContrastTolerance = 0.1f;

  // Work objects shared by every model of the process: not re-entrant.
  static YBW8HistogramVector m_Histogram;
  // Two models inspected in different threads would overwrite each other's shape between building
  // and scoring, so such calls have to be serialized across all models, not per model.
  static YBW32Vector m_WhiteShape;
  static YBW32Vector m_BlackShape;
  // The extents have to describe the shape now in the two vectors above; renew them together, or a
  // search would use the limits of an older shape.
  static int m_n32ShapeXMin, m_n32ShapeXMax, m_n32ShapeYMin, m_n32ShapeYMax;

 private:
  void FillLocationImage(YROIBW8* src, YImageBW8& dst, unsigned int threshold);
  // Takes only an image and a position; the shape comes from the static vectors, so CharToShape or
  // TextToShape has to run first.
  unsigned ShapeScoreAt(YROIBW8& image, int x, int y);
};
