// Pattern matching: a pattern placed on an image at a position, angle and
// scale and scored by normalised correlation (YPattern); the matcher that
// learns a pattern into a pyramid of halved levels and finds it in an image
// coarse to fine over position, angle and scale (YMatch); its model files;
// drawing of the found positions; and one-dimensional profile matching.
#pragma once
#include <cstdint>
#include <vector>

#include "Orva.h"

enum Y_CORRELATION_MODE : std::int32_t {
  Y_MATCH_STANDARD = 0,           // 2 SIP / (SII + SPP)
  Y_MATCH_OFFSET_NORMALIZED = 1,  // insensitive to an added constant
  Y_MATCH_GAIN_NORMALIZED = 2,    // insensitive to a gain
  Y_MATCH_NORMALIZED = 3,         // the correlation coefficient
};

enum MCH_CONTRAST_MODE : std::int32_t {
  MCH_CONTRAST_NORMAL = 0,
  MCH_CONTRAST_INVERSE = 1,  // the score negated: finds the pattern's negative
  MCH_CONTRAST_ANY = 2,      // the score's magnitude
};

// One found occurrence (28 bytes, also its record in position vector files).
struct YMatchPosition {
  float m_f32CenterX = 0.0f;  // pattern centre in the searched ROI
  float m_f32CenterY = 0.0f;
  float m_f32Angle = 0.0f;  // current angle unit
  float m_f32ScaleX = 1.0f;
  float m_f32ScaleY = 1.0f;
  float m_f32Score = 0.0f;
  std::int32_t m_bInterpolated = 0;
};
static_assert(sizeof(YMatchPosition) == 28);

template <>
struct YVectorElementFormat<YMatchPosition> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_MATCH_POSITION;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 28;
  static void Encode(const YMatchPosition& e, unsigned char* out, unsigned) {
    YPutF32(out, e.m_f32CenterX);
    YPutF32(out + 4, e.m_f32CenterY);
    YPutF32(out + 8, e.m_f32Angle);
    YPutF32(out + 12, e.m_f32ScaleX);
    YPutF32(out + 16, e.m_f32ScaleY);
    YPutF32(out + 20, e.m_f32Score);
    YPutU32(out + 24, static_cast<std::uint32_t>(e.m_bInterpolated));
  }
  static void Decode(const unsigned char* in, YMatchPosition& e, unsigned) {
    e.m_f32CenterX = YGetF32(in);
    e.m_f32CenterY = YGetF32(in + 4);
    e.m_f32Angle = YGetF32(in + 8);
    e.m_f32ScaleX = YGetF32(in + 12);
    e.m_f32ScaleY = YGetF32(in + 16);
    e.m_f32Score = YGetF32(in + 20);
    e.m_bInterpolated = static_cast<std::int32_t>(YGetU32(in + 24));
  }
};

class YMatchPositionsVector : public YVectorTemplate<YMatchPosition> {
 public:
  explicit YMatchPositionsVector(unsigned capacity = 0) { SetMaxElements(capacity); }
  ~YMatchPositionsVector() override = default;
};

// A pattern resampled onto the pixel grid of an image through an affine
// transform and scored against that image at integer offsets.
//
// Calling order: SetPattern, SetTransform, SetupRuns(pitch of the image to
// read), SetImage, then Correlate as often as needed. SetupRuns takes the
// nearest pattern pixel for every image pixel the transformed pattern
// covers, leaves out pixels below the don't-care threshold and keeps the rest
// as horizontal runs of bytes; Correlate only sums over those runs.
class YPattern {
 public:
  YPattern();
  virtual ~YPattern();
  YPattern(const YPattern&) = delete;
  YPattern& operator=(const YPattern&) = delete;

  void SetPattern(YGenericROI* pattern) { m_pPattern = pattern; }
  void SetImage(YGenericROI* image) { m_pImage = image; }
  // The six coefficients: x = m00 u + m01 v + tx, y = m10 u + m11 v + ty.
  void SetTransform(float m00, float m01, float tx, float m10, float m11, float ty);
  // The pattern pivot (U, V) lands on the image position (X, Y), rotated by
  // `angle` (current unit) and scaled along the pattern's axes; the pixel
  // dimensions make the rotation true in world units.
  void SetTransform(float pivotU, float pivotV, float x, float y, float angle, float scaleX, float scaleY,
                    float pixelWidth, float pixelHeight);
  // Builds the runs, their bounds and the pattern sums for an image of this
  // row pitch. 1051 for a transform without inverse; reports through the
  // error code without clearing it.
  void SetupRuns(int pitch);
  // The same for an image of fitWidth x fitHeight pixels: a resampled
  // pattern with more rows, or more pixels, than that image has can be
  // placed nowhere in it, and gets no runs and bounds that refuse every
  // offset instead (no error), without its samples being built.
  void SetupRuns(int pitch, int fitWidth, int fitHeight);
  // The score with the correlation origin at image pixel (x, y): -2.0 when
  // the runs leave the image, -1.0 when pattern or window has no variance
  // (modes 1 to 3), else the value of the correlation and contrast modes.
  float Correlate(int x, int y);
  // Writes the resampled pattern into `destination`, the corner (min x,
  // min y) of the run bounds on its pixel (0, 0). The destination must have
  // the pattern's pixel type, the pitch given to SetupRuns and room for the
  // bounds (else 1403, nothing written).
  void Copy(YGenericROI* destination);

  int GetMinX() const { return m_MinX; }
  int GetMaxX() const { return m_MaxX; }
  int GetMinY() const { return m_MinY; }
  int GetMaxY() const { return m_MaxY; }
  unsigned GetNumRuns() const { return static_cast<unsigned>(m_Runs.size()); }
  // Samples kept (bytes: three per colour pixel).
  unsigned GetNumSamples() const { return m_N; }

  struct Run {
    std::uint32_t begin;  // first sample, index into the sample buffer
    std::uint32_t end;    // one past the last sample
    std::int32_t offset;  // planes * x + pitch * y from the correlation origin
  };
  const std::vector<Run>& GetRuns() const { return m_Runs; }
  const unsigned char* GetSamples() const { return m_Samples.data(); }

 protected:
  // Correlate(x, y) for x from x0 to x1 into out[0 .. x1 - x0]; every origin
  // must keep the runs inside the image.
  void CorrelateRow(int x0, int x1, int y, float* out);

  std::uint32_t m_DontCareThreshold = 0;
  float m_M00 = 1.0f, m_M01 = 0.0f, m_Tx = 0.0f, m_M10 = 0.0f, m_M11 = 1.0f, m_Ty = 0.0f;
  YGenericROI* m_pPattern = nullptr;
  std::vector<Run> m_Runs;
  // Samples start 8 bytes in; at least 16 spare bytes follow the last one.
  std::vector<unsigned char> m_Samples;
  std::int32_t m_MinX = 0, m_MaxX = -1, m_MinY = 0, m_MaxY = -1;
  YGenericROI* m_pImage = nullptr;
  Y_CORRELATION_MODE m_CorrelationMode = Y_MATCH_NORMALIZED;
  // Pattern sums of the runs: count, sum, sum of squares.
  std::uint32_t m_N = 0;
  std::uint64_t m_SP = 0, m_SPP = 0;
  MCH_CONTRAST_MODE m_ContrastMode = MCH_CONTRAST_NORMAL;
  int m_Planes = 1;
  int m_Pitch = 0;
};

// The matcher. Learn a pattern (grey level or colour), set the search
// ranges, then Match an image of the same pixel type; results are read
// best first with GetNumPositions and GetPosition.
class YMatch : public YPattern {
 public:
  YMatch();
  ~YMatch() override;

  // Settings.
  void SetMinReducedArea(unsigned area) { m_MinReducedArea = area; }
  unsigned GetMinReducedArea() const { return m_MinReducedArea; }
  void SetDontCareThreshold(unsigned threshold);  // above 255: 1011, unchanged
  unsigned GetDontCareThreshold() const { return m_DontCareThreshold; }
  void SetCorrelationMode(Y_CORRELATION_MODE mode) { m_CorrelationMode = mode; }
  Y_CORRELATION_MODE GetCorrelationMode() const { return m_CorrelationMode; }
  void SetContrastMode(MCH_CONTRAST_MODE mode) { m_ContrastMode = mode; }
  MCH_CONTRAST_MODE GetContrastMode() const { return m_ContrastMode; }
  void SetPixelDimensions(float width, float height) {
    m_PixelWidth = width;
    m_PixelHeight = height;
  }
  void GetPixelDimensions(float& width, float& height) const {
    width = m_PixelWidth;
    height = m_PixelHeight;
  }
  void SetMinScore(float score) { m_MinScore = score; }
  float GetMinScore() const { return m_MinScore; }
  void SetMinAngle(float angle) { m_MinAngle = angle; }
  float GetMinAngle() const { return m_MinAngle; }
  void SetMaxAngle(float angle) { m_MaxAngle = angle; }
  float GetMaxAngle() const { return m_MaxAngle; }
  void SetMinScale(float scale) {
    m_MinScaleX = m_MinScaleY = scale;
    m_IsotropicScale = 1;
  }
  float GetMinScale() const { return m_MinScaleX; }
  void SetMaxScale(float scale) {
    m_MaxScaleX = m_MaxScaleY = scale;
    m_IsotropicScale = 1;
  }
  float GetMaxScale() const { return m_MaxScaleX; }
  void SetMinScaleX(float s) { m_MinScaleX = s, m_IsotropicScale = 0; }
  void SetMaxScaleX(float s) { m_MaxScaleX = s, m_IsotropicScale = 0; }
  void SetMinScaleY(float s) { m_MinScaleY = s, m_IsotropicScale = 0; }
  void SetMaxScaleY(float s) { m_MaxScaleY = s, m_IsotropicScale = 0; }
  float GetMinScaleX() const { return m_MinScaleX; }
  float GetMaxScaleX() const { return m_MaxScaleX; }
  float GetMinScaleY() const { return m_MinScaleY; }
  float GetMaxScaleY() const { return m_MaxScaleY; }
  int GetIsotropicScale() const { return m_IsotropicScale; }
  void SetInterpolate(int flag) { m_Interpolate = flag; }
  int GetInterpolate() const { return m_Interpolate; }
  void SetMaxPositions(unsigned n) {
    m_Positions.Empty();
    m_MaxPositions = n;
  }
  unsigned GetMaxPositions() const { return m_MaxPositions; }
  void SetMaxInitialPositions(unsigned n) {
    m_Positions.Empty();
    m_MaxInitialPositions = n;
  }
  unsigned GetMaxInitialPositions() const { return m_MaxInitialPositions; }
  void SetFinalReduction(unsigned level) { m_FinalReduction = level; }
  unsigned GetFinalReduction() const { return m_FinalReduction; }
  void SetResampleOnTheFly(int flag) { m_ResampleOnTheFly = flag; }
  int GetResampleOnTheFly() const { return m_ResampleOnTheFly; }
  void SetRoughStepEvaluation(int flag) { m_RoughStepEvaluation = flag; }
  int GetRoughStepEvaluation() const { return m_RoughStepEvaluation; }

  // Steps of the level where the last search stopped.
  float GetAngleStep() const { return m_AngleStep; }
  float GetScaleStep() const { return m_ScaleStep; }
  float GetScaleXStep() const { return m_ScaleXStep; }
  float GetScaleYStep() const { return m_ScaleYStep; }

  // Results and pyramids.
  unsigned GetNumPositions() const { return m_Positions.GetNumElements(); }
  YMatchPosition* GetPosition(unsigned i) { return &m_Positions[i]; }
  unsigned GetNumReductions() const { return m_NumReductions; }
  YGenericROI* GetPattern(unsigned i);
  YGenericROI* GetImage(unsigned i);

  // Learning.
  void LearnPattern(YROIBW8* pattern);
  void LearnPattern(YROIC24* pattern);
  void LearnImage(YROIBW8* image);
  void LearnImage(YROIC24* image);

  // Search.
  void Match(YROIBW8* image);
  void Match(YROIC24* image);
  void Match();

  // Model files.
  void Save(const char* path);
  void Load(const char* path);
  void Serialize(void* file, int save, unsigned version);

  // Drawing of the results over the searched image.
  void DrawPositions(HDC dc, int mark, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawPosition(HDC dc, unsigned i, int mark, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                    float panY = 0.0f);

  static constexpr unsigned kMaxLevels = 8;

 private:
  friend struct YMatchSearch;
  friend class YMatchTestAccess;

  short ReducePattern(YROIBW8* src, YROIBW8* dst);
  short ReduceImage(YROIBW8* src, YROIBW8* dst);
  short Reduce(YROIC24* src, YROIC24* dst);
  template <class T>
  void LearnPatternOf(YROI<T>* pattern, const char* trace);
  template <class T>
  void LearnImageOf(YROI<T>* image, const char* trace);
  bool AllocateLevels(unsigned planes);
  void FreeLevels();

  // Peak interpolation over a 3^K block of scores (m_Block).
  float ParabolaVertex();
  float ParabolaValue(float t);
  float InterpolateMaximum2D(float* t1, float* t2);
  float InterpolateMaximum3D(float* t1, float* t2, float* t3);
  float InterpolateMaximum4D(float* t1, float* t2, float* t3, float* t4);
  float InterpolateMaximum5D(float* t1, float* t2, float* t3, float* t4, float* t5);
  float InterpolateMaximum(int k, float* t);

  // Current levels of the search (set by the level set-up).
  int m_ImageWidth = 0, m_ImageHeight = 0, m_ImagePitch = 0;
  const unsigned char* m_pImageOrigin = nullptr;
  int m_PatternWidth = 0, m_PatternHeight = 0, m_PatternPitch = 0;
  const unsigned char* m_pPatternOrigin = nullptr;
  // Pattern statistics of the current level (direct scoring).
  std::uint32_t m_CareCount = 0;
  std::uint64_t m_CareSum = 0;
  double m_CareSquares = 0.0;

  unsigned m_MaxPositions = 1;
  unsigned m_MaxInitialPositions = 0;
  float m_MinScore = -1.0f;
  float m_MinAngle = 0.0f, m_MaxAngle = 0.0f;
  float m_MinScaleX = 1.0f, m_MaxScaleX = 1.0f, m_MinScaleY = 1.0f, m_MaxScaleY = 1.0f;
  float m_AngleStep = 0.0f, m_ScaleStep = 0.0f, m_ScaleXStep = 0.0f, m_ScaleYStep = 0.0f;
  std::int32_t m_Interpolate = 0;
  YMatchPositionsVector m_Positions;
  unsigned m_MinReducedArea = 64;
  std::int32_t m_IsotropicScale = 1;
  float m_PixelWidth = 1.0f, m_PixelHeight = 1.0f;
  unsigned m_LearntPlanes = 0;
  unsigned m_NumReductions = 0;
  unsigned m_FinalReduction = 0;
  YGenericROI* m_PatternLevels[kMaxLevels] = {};
  YGenericROI* m_ImageLevels[kMaxLevels] = {};  // level 0 is the caller's
  std::int32_t m_EffectiveResample = 0, m_ResampleOnTheFly = 0;
  std::int32_t m_EffectiveRoughSteps = 0, m_RoughStepEvaluation = 0;
  std::int32_t m_ImageOrgX = 0, m_ImageOrgY = 0;

  // Peak interpolation scratch: the triple and the 3^K block (K <= 5).
  float m_S[3] = {0.0f, 0.0f, 0.0f};
  float m_Block[243] = {};
  // Local-search score grid (9^K cells, K <= 5) with a stamp per cell so a
  // new search needs no refill.
  std::vector<float> m_Grid;
  std::vector<std::uint32_t> m_GridStamp;
  std::uint32_t m_Stamp = 0;
};

// One-dimensional profile matching. A shift k places pattern element i over
// profile element k + i; shifts run from `start` to end - n (n the
// pattern's length); start = end = 0 means the whole profile.
void MchLinearMatch(YBW8Vector& pattern, YBW8Vector& profile, float& position, float& score, int reserved,
                    Y_CORRELATION_MODE mode, unsigned start, unsigned end, unsigned sampling = 1,
                    unsigned shiftStep = 1);
// The score of every shift as a percentage 0..100.
void MchLinearMatch(YBW8Vector& pattern, YBW8Vector& profile, YBW8Vector& scores, Y_CORRELATION_MODE mode,
                    unsigned start, unsigned end);
// Halves a profile: element i = (s[2i] + s[2i+1]) >> 1.
void MchLinearReduce(YBW8Vector* source, YBW8Vector* destination);
