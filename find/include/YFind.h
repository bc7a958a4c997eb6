// The geometric pattern finder: a point shape that learns a grey pattern as
// edge feature points over an image pyramid and finds its rotated and scaled
// instances by normalised gradient correlation, coarse to fine.
#pragma once
#include <cstdint>

#include "Gdi.h"
#include "YBaseImage.h"
#include "YROI.h"
#include "YShape.h"
#include "YVectorTemplate.h"

// Dense float array of one to six dimensions, each with its own first index.
// Elements are addressed from a base offset (index (0, ..., 0)) plus the sum
// of index * stride bytes; the first dimension is the fastest.
template <class T>
class YArray {
 public:
  // A fresh array has no dimensions and no buffer. SetRange must succeed before GetSafeElement or
  // the neighbour tests are used, since neither checks for a missing buffer.
  YArray() = default;
  ~YArray();
  // The array owns m_Buffer and deletes it in the destructor, so a memberwise copy would free the
  // same block twice.
  YArray(const YArray&) = delete;
  YArray& operator=(const YArray&) = delete;

  // Each dimension takes a pair: its first index, which may be negative, and its count.
  // SetRange(-1, 3, 2, 4) accepts indices -1 to 1 and 2 to 5. A call drops the old contents and
  // leaves float elements uninitialised. A count of zero or less, or a failed allocation, sets an
  // error and leaves the array empty.
  void SetRange(int f0, int c0);
  void SetRange(int f0, int c0, int f1, int c1);
  void SetRange(int f0, int c0, int f1, int c1, int f2, int c2);
  void SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3);
  void SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3, int f4, int c4);
  void SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3, int f4, int c4, int f5, int c5);

  // Returns null with an error set when the number of indices differs from the array's dimensions
  // or an index is out of range, so the result needs testing before use.
  T* GetElement(int i0);
  T* GetElement(int i0, int i1);
  T* GetElement(int i0, int i1, int i2);
  T* GetElement(int i0, int i1, int i2, int i3);
  T* GetElement(int i0, int i1, int i2, int i3, int i4);
  T* GetElement(int i0, int i1, int i2, int i3, int i4, int i5);

  // These overloads go straight to At without a check. An index past the end of one dimension
  // silently lands in the next row, or outside the buffer, so the caller must know that its
  // indices are in range.
  T* GetSafeElement(int i0) { return At(&i0, 1); }
  T* GetSafeElement(int i0, int i1) {
    int i[] = {i0, i1};
    return At(i, 2);
  }
  T* GetSafeElement(int i0, int i1, int i2) {
    int i[] = {i0, i1, i2};
    return At(i, 3);
  }
  T* GetSafeElement(int i0, int i1, int i2, int i3) {
    int i[] = {i0, i1, i2, i3};
    return At(i, 4);
  }
  T* GetSafeElement(int i0, int i1, int i2, int i3, int i4) {
    int i[] = {i0, i1, i2, i3, i4};
    return At(i, 5);
  }
  T* GetSafeElement(int i0, int i1, int i2, int i3, int i4, int i5) {
    int i[] = {i0, i1, i2, i3, i4, i5};
    return At(i, 6);
  }

  // Moves the contents in place: element i takes the old value of element i - d, and places whose
  // source lies outside the range get the fill value. With indices 0 to 4 and d0 = 2, elements 2
  // to 4 take the values of 0 to 2, and elements 0 and 1 are filled.
  void Shift(int d0, T fill);
  void Shift(int d0, int d1, T fill);
  void Shift(int d0, int d1, int d2, T fill);
  void Shift(int d0, int d1, int d2, int d3, T fill);
  void Shift(int d0, int d1, int d2, int d3, int d4, T fill);
  void Shift(int d0, int d1, int d2, int d3, int d4, int d5, T fill);

  unsigned GetNumElements();
  void SafeFill(T value);
  // Returns 1 when no neighbour is greater, diagonals included, for one to four dimensions. Every
  // neighbour of p must exist, so p may not lie on the border of the range.
  int SafeIsStrongLargest(T* p);
  // Compares only the two neighbours along each axis, so a greater diagonal neighbour does not
  // disqualify p. It handles up to six dimensions, with the same demand that p be off the border.
  int SafeIsWeakLargest(T* p);

  int GetDimensions() const { return m_Dimensions; }
  int GetFirst(int k) const { return m_First[k]; }
  int GetCount(int k) const { return m_Count[k]; }
  int GetStride(int k) const { return m_Stride[k]; }  // bytes

 private:
  void Range(const int* pairs, int n, const char* trace);
  T* Checked(const int* idx, int n, const char* trace);
  // After SetRange(-1, 3, 2, 4) the strides are 1 and 3 elements and m_Base is 1 - 6 = -5, so
  // index (0, 3) gives -5 + 0 + 9 = 4, the fifth element of the buffer.
  T* At(const int* idx, int n) {
    std::int64_t off = m_Base;
    // Strides are stored in bytes, and the division turns them into elements for the pointer
    // arithmetic below. The index is widened first so that the product is formed in 64 bits.
    for (int k = 0; k < n; ++k) off += std::int64_t{idx[k]} * (m_Stride[k] / static_cast<int>(sizeof(T)));
    return m_Buffer + off;
  }
  void ShiftBy(const int* d, int n, T fill);
  void Release();

  // Zero marks an array without a range; m_First, m_Count and m_Stride mean nothing then and may
  // hold values of an earlier range.
  int m_Dimensions = 0;
  int m_First[6] = {};
  int m_Count[6] = {};
  int m_Stride[6] = {};
  T* m_Buffer = nullptr;
  std::int64_t m_Base = 0;  // element index of (0, ..., 0) relative to the buffer
};

// The member bodies live in YArray.cpp, which instantiates them for float alone. Another element
// type needs its own explicit instantiation there, or its out-of-line members will not link.
extern template class YArray<float>;

enum FND_CONTRAST_MODE : std::int32_t {
  FND_CONTRAST_NORMAL = 0,
  FND_CONTRAST_INVERSE = 1,
  FND_CONTRAST_ANY = 2,
};

enum FND_FEATURE_SELECTION : std::int32_t {
  FND_FEATURES_ALL = 0,
  FND_FEATURES_STRONGEST = 1,
  FND_FEATURES_STRONGEST_MAXIMA = 2,
  FND_FEATURES_STRONGEST_XY_MAXIMA = 3,
  FND_FEATURES_AUTO = 4,
  FND_FEATURES_AUTO_MAXIMA = 5,
  FND_FEATURES_AUTO_XY_MAXIMA = 6,
};

// One edge point of a model level, with its place and gradient after the
// last transform.
struct YFeaturePoint {
  // Model coordinates are 16-bit, which limits them to -32768 to 32767. The untransformed X, Y and
  // GX, GY are kept beside the transformed values, so a new pose can start from the originals
  // without accumulating rounding.
  std::int16_t X = 0, Y = 0;
  std::int16_t TX = 0, TY = 0;
  std::int32_t Offset = 0;
  std::int16_t GX = 0, GY = 0;
  std::int16_t TGX = 0, TGY = 0;
};
// Eight 16-bit fields and one 32-bit field make 20 bytes without padding, the same as the
// element's size in a file.
static_assert(sizeof(YFeaturePoint) == 20);

// One found instance: reference point (level pixels), sample indices, score.
struct YFindPosition {
  // The sample indices are floats, so a position can lie between two angle or scale samples.
  float X = 0, Y = 0, AngleIndex = 0, ScaleIndex = 0, Score = 0;
};
static_assert(sizeof(YFindPosition) == 20);

// Lets YVectorTemplate store feature points. Fields are written one by one at fixed byte
// positions, so the file layout does not follow from the struct's layout in memory. Encode and
// Decode must change together, and kFileSize with them.
template <>
struct YVectorElementFormat<YFeaturePoint> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_FEATURE_POINT;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 20;
  static void Encode(const YFeaturePoint& e, unsigned char* out, unsigned) {
    const std::int16_t s[] = {e.X, e.Y, e.TX, e.TY};
    // The cast to unsigned keeps the bit pattern, so negative values survive: -3 is written as
    // 0xFFFD, and the cast in Decode turns it back into -3.
    for (int i = 0; i < 4; ++i) YPutU16(out + 2 * i, static_cast<std::uint16_t>(s[i]));
    YPutU32(out + 8, static_cast<std::uint32_t>(e.Offset));
    const std::int16_t g[] = {e.GX, e.GY, e.TGX, e.TGY};
    // The gradients follow the four coordinates (bytes 0 to 7) and the offset (bytes 8 to 11),
    // filling bytes 12 to 19.
    for (int i = 0; i < 4; ++i) YPutU16(out + 12 + 2 * i, static_cast<std::uint16_t>(g[i]));
  }
  static void Decode(const unsigned char* in, YFeaturePoint& e, unsigned) {
    e.X = static_cast<std::int16_t>(YGetU16(in));
    e.Y = static_cast<std::int16_t>(YGetU16(in + 2));
    e.TX = static_cast<std::int16_t>(YGetU16(in + 4));
    e.TY = static_cast<std::int16_t>(YGetU16(in + 6));
    e.Offset = static_cast<std::int32_t>(YGetU32(in + 8));
    e.GX = static_cast<std::int16_t>(YGetU16(in + 12));
    e.GY = static_cast<std::int16_t>(YGetU16(in + 14));
    e.TGX = static_cast<std::int16_t>(YGetU16(in + 16));
    e.TGY = static_cast<std::int16_t>(YGetU16(in + 18));
  }
};

// Five 32-bit floats at steps of four bytes, in the order of the struct's fields.
template <>
struct YVectorElementFormat<YFindPosition> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_FIND_POSITION;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 20;
  static void Encode(const YFindPosition& e, unsigned char* out, unsigned) {
    YPutF32(out, e.X);
    YPutF32(out + 4, e.Y);
    YPutF32(out + 8, e.AngleIndex);
    YPutF32(out + 12, e.ScaleIndex);
    YPutF32(out + 16, e.Score);
  }
  static void Decode(const unsigned char* in, YFindPosition& e, unsigned) {
    e.X = YGetF32(in);
    e.Y = YGetF32(in + 4);
    e.AngleIndex = YGetF32(in + 8);
    e.ScaleIndex = YGetF32(in + 12);
    e.Score = YGetF32(in + 16);
  }
};

// The score of a position that has none (also "not computed" in the cache).
inline constexpr float kFindScoreMarker = -2147483648.0f;

// Sampling steps in angle and scale for a pattern of the given size.
void ComputeSearchSteps(int width, int height, float angleRange, unsigned* angleCount, float* angleStep,
                        float scaleRange, unsigned* scaleCount, float* scaleStep);

// One pyramid level of a model.
struct YFindLevel {
  int ScoreCount = 0;
  int TransformCount = 0;
  int KeptCount = 0;
  YVectorTemplate<YFeaturePoint> FeaturePoints;
  int FeatureBudget = 0;
  // A float holds whole numbers exactly only up to 2^24 = 16777216, hence the 64-bit sum kept
  // beside it in m_ModelEnergy64.
  float ModelEnergy = 0;
  float NeighbourFactor = 0;
  int BoxX0 = 0, BoxX1 = 0, BoxY0 = 0, BoxY1 = 0;
  int ExtentMinX = 0, ExtentMaxX = 0, ExtentMinY = 0, ExtentMaxY = 0;
  float CenterOffsetX = 0, CenterOffsetY = 0;
  int AngleCount = 0, ScaleCount = 0;
  float AngleStart = 0, AngleStep = 0;
  float ScaleStart = 0, ScaleStep = 0;
  int RefX = 0, RefY = 0;
  YImageBW8 Image;
  YImageBW32 Gradient;
  YImageBW8 DontCare;
  int Threshold = 20;

  void BuildFeaturePoints(YROIBW8* region, YROIBW32* gradient, YROIBW8* dontCare, FND_FEATURE_SELECTION selection,
                          int refX, int refY);
  // Each point has room for one transformed place and gradient, so a level holds a single pose at
  // a time.
  void TransformFeaturePoints(float angle, float scale, int pixelSize, int rowPitch);
  float ScoreGradient(YROIBW32* gradient, int x, int y, int contrastMode, int wholeBox);
  float ScoreGrey(YROIBW8* image, int x, int y, int contrastMode, int wholeBox);

  // Wide sum of the model energy (kept exact for large models).
  std::int64_t m_ModelEnergy64 = 0;
};

// One object holds the search settings, up to eight pyramid levels of the model and the instances
// of the last search. m_Current picks one entry of m_Positions, so it has a meaning only together
// with that list.
class YFind : public YPointShape {
 public:
  YFind();
  ~YFind() override;
  YFind(const YFind&) = delete;
  YFind& operator=(const YFind&) = delete;

  INS_SHAPE_TYPES GetType() override { return INS_FIND; }
  using YPointShape::SetCenter;
  // Declaring this overload would hide the base class's SetCenter functions, which is why the
  // using declaration brings them in.
  void SetCenter(float x, float y);

  // Model file: the point shape's signature and the type word, then the
  // body: a version byte, the point shape's body, the settings and the
  // image the model was learnt from. Loading learns the model again.
  void Serialize(void* file, int saving, unsigned version, int flags) override;
  YShape* NewForLoad() override;
  void Save(const char* path, int withDaughters = 0);
  void Load(const char* path, int withDaughters = 0);

  float GetAngleBias() const;
  void SetAngleBias(float v);
  float GetAngleTolerance() const;
  void SetAngleTolerance(float v);
  float GetScaleBias() const { return m_ScaleBias; }
  // The inline setters only store the value. They neither check its range nor touch the levels
  // already learnt or the instances already found.
  void SetScaleBias(float v) { m_ScaleBias = v; }
  float GetScaleTolerance() const { return m_ScaleTolerance; }
  void SetScaleTolerance(float v) { m_ScaleTolerance = v; }
  int GetInterpolate() const { return m_Interpolate; }
  void SetInterpolate(int v) { m_Interpolate = v; }
  FND_CONTRAST_MODE GetContrastMode() const { return m_ContrastMode; }
  void SetContrastMode(FND_CONTRAST_MODE v) { m_ContrastMode = v; }
  unsigned GetMaxInstances() const { return m_MaxInstances; }
  void SetMaxInstances(unsigned v) { m_MaxInstances = v; }
  float GetMinScore() const { return m_MinScore; }
  void SetMinScore(float v) { m_MinScore = v; }
  unsigned GetCoarseStage() const { return m_CoarseStage; }
  void SetCoarseStage(unsigned v) { m_CoarseStage = v; }
  unsigned GetFineStage() const { return m_FineStage; }
  void SetFineStage(unsigned v) { m_FineStage = v; }
  unsigned GetMinFeaturePoints() const { return m_MinFeaturePoints; }
  void SetMinFeaturePoints(unsigned v) { m_MinFeaturePoints = v; }
  unsigned GetMaxFeaturePoints() const { return m_MaxFeaturePoints; }
  void SetMaxFeaturePoints(unsigned v) { m_MaxFeaturePoints = v; }
  int GetStrongMaxima() const { return m_StrongMaxima; }
  void SetStrongMaxima(int v) { m_StrongMaxima = v; }
  float GetScoreFactor() const { return m_ScoreFactor; }
  void SetScoreFactor(float v) { m_ScoreFactor = v; }
  FND_FEATURE_SELECTION GetFeatureSelection() const { return m_FeatureSelection; }
  void SetFeatureSelection(FND_FEATURE_SELECTION v) { m_FeatureSelection = v; }

  void Learn(YROIBW8* pattern, YROIBW8* dontCare = nullptr);
  void Find(YROIBW8* region);
  void DrawInstance(HDC hdc, int drawFeaturePoints);
  void DrawInstances(HDC hdc, int drawFeaturePoints);

  // Only state 2 counts as learnt; a new finder starts at -1 and so reports 0.
  int GetLearnt() const { return m_State == 2 ? 1 : 0; }
  unsigned GetNumInstances() const { return m_Positions.GetNumElements(); }
  void SelectInstance(unsigned index);
  float GetAngle() const;
  float GetScale() const;
  float GetScore() const;
  float GetCenterX() const;
  float GetCenterY() const;

  // Read access to the model and the last search.
  int GetLevelCount() const { return m_LevelCount; }
  int GetTopLevel() const { return m_TopLevel; }
  int GetFineLevel() const { return m_FineLevel; }
  int GetState() const { return m_State; }
  int GetHasDontCare() const { return m_HasDontCare; }
  // The index is not checked: it must be 0 to 7, the slots of m_Levels.
  const YFindLevel& GetLevel(int i) const { return m_Levels[i]; }
  YFindLevel& GetLevel(int i) { return m_Levels[i]; }
  // Hands out the list itself, so a caller that changes it can leave m_Current pointing at another
  // entry or past the end.
  YVectorTemplate<YFindPosition>& GetPositions() { return m_Positions; }
  int GetSearchOrgX() const { return m_SearchOrgX; }
  int GetSearchOrgY() const { return m_SearchOrgY; }

 private:
  void BuildPyramid(YROIBW8* source, YROIBW8* dontCare);
  void DrawOne(HDC hdc, const YFindPosition& p, int drawFeaturePoints);
  float ScoreAt(YFindLevel& L, int level, int x, int y, int wholeBox);
  void ScoreAllPositions(YFindLevel& L, int level);
  void CollectCandidates(YFindLevel& L);
  void Climb(YFindLevel& L, int level, YFindPosition& p, bool belowTop, bool fine);

  float m_AngleBias = 0;
  float m_AngleTolerance = 0;
  float m_ScaleBias = 1.0f;
  float m_ScaleTolerance = 0;
  int m_Interpolate = 0;
  FND_CONTRAST_MODE m_ContrastMode = FND_CONTRAST_NORMAL;
  unsigned m_MaxInstances = 1;
  float m_MinScore = -1.0f;
  unsigned m_CoarseStage = 7;
  unsigned m_FineStage = 0;
  unsigned m_MinFeaturePoints = 16;
  unsigned m_MaxFeaturePoints = 1024;
  int m_StrongMaxima = 1;
  float m_ScoreFactor = 0.0f;
  FND_FEATURE_SELECTION m_FeatureSelection = FND_FEATURES_STRONGEST_XY_MAXIMA;
  // The slots are held by value and exist whether or not a model uses them; m_LevelCount is kept
  // separately.
  YFindLevel m_Levels[8];
  int m_LevelCount = 0;
  int m_TopLevel = 0;
  int m_FineLevel = 0;
  int m_PatternOrgX = 0, m_PatternOrgY = 0, m_PatternWidth = 0, m_PatternHeight = 0;
  int m_SearchOrgX = 0, m_SearchOrgY = 0;
  float m_CenterX = 0, m_CenterY = 0;
  // Cache of scores, in which kFindScoreMarker stands for a position not computed. The marker is
  // -2^31, which a float represents exactly, so it can be tested with ==. It lies far below any
  // normalised correlation, so it never beats a computed score in the neighbour tests.
  YArray<float> m_ScoreArray;
  YVectorTemplate<YFindPosition> m_Positions;
  int m_Current = -1;  // index into m_Positions, -1: none
  int m_State = -1;
  int m_HasDontCare = 0;
  // The model's source as learning left it (saving writes these).
  YImageBW8 m_SourceImage;
  YImageBW8 m_SourceDontCare;
};
