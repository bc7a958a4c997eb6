// Character verification library: the verifier (texts of characters learnt
// from a template and checked in samples) and the golden-template checker,
// which registers samples by two reference patterns and learns per-pixel
// limits.
#pragma once

#include <cstdint>

#include "Orva.h"
#include "YImage.h"
#include "YOCVVerifier.h"
#include "YMatch.h"

enum OCV_LEARNING_MODES : std::int32_t {
  OCV_LEARN_RESET = 0,
  OCV_LEARN_NONE = 1,
  OCV_LEARN_AVERAGE = 2,
  OCV_LEARN_RMS_DEVIATION = 3,
  OCV_LEARN_ABS_DEVIATION = 4,
  OCV_LEARN_READY = 5,
};

enum OCV_NORMALIZATION_MODE : std::int32_t {
  OCV_NORMALIZE_NONE = 0,
  OCV_NORMALIZE_AVERAGE_DEVIATION = 1,
  OCV_NORMALIZE_DARK_LIGHT = 2,
};

enum OCV_DRAWING_MODES : std::int32_t {
  OCV_DRAW_PATTERNS = 0,
  OCV_DRAW_SEARCH_AREAS = 1,
  OCV_DRAW_POSITIONS = 2,
  OCV_DRAW_INSPECTION_AREA = 3,
  OCV_DRAW_INSET_AREA = 4,
};

// Works with paired members: two matchers, two pattern ROIs and two search ROIs. The data members
// are public, so a direct write bypasses the setters.
class YChecker {
 public:
  // m_InsetRoi has no value here, so a hit on it cannot be reported.
  enum ROI_HIT : std::int32_t {
    ROI_HIT_NONE = 0,
    ROI_HIT_PATTERN_1 = 1,
    ROI_HIT_PATTERN_2 = 2,
    ROI_HIT_SEARCH_1 = 3,
    ROI_HIT_SEARCH_2 = 4,
    ROI_HIT_INSPECTION = 5,
  };

  YChecker();
  ~YChecker();
  // A member-wise copy would leave two checkers sharing one source image pointer and the same path
  // strings.
  YChecker(const YChecker&) = delete;
  YChecker& operator=(const YChecker&) = delete;

  void Attach(YROI<unsigned char>* src);
  YROI<unsigned char>* GetSrcImage() const { return m_pSrcImage; }
  void SetTolerance(unsigned tx, unsigned ty);
  unsigned GetToleranceX() const { return m_un32ToleranceX; }
  unsigned GetToleranceY() const { return m_un32ToleranceY; }
  unsigned GetNumAverageSamples() const { return m_un32NumAverageSamples; }
  unsigned GetNumDeviationSamples() const { return m_un32NumDeviationSamples; }
  unsigned GetLearningState() const { return m_un32LearningState; }
  float GetRelativeTolerance() const { return m_f32RelativeTolerance; }
  void SetRelativeTolerance(float t) { m_f32RelativeTolerance = t; }
  unsigned GetDegreesOfFreedom() const { return m_un32DegreesOfFreedom; }
  void SetDegreesOfFreedom(unsigned d) { m_un32DegreesOfFreedom = d; }
  OCV_NORMALIZATION_MODE GetNormalize() const { return m_eNormalize; }
  void SetNormalize(OCV_NORMALIZATION_MODE n) { m_eNormalize = n; }
  float GetAverage() const { return m_f32Average; }
  float GetDeviation() const { return m_f32Deviation; }
  float GetDarkGray() const { return m_f32DarkGray; }
  void SetDarkGray(float v) { m_f32DarkGray = v; }
  float GetLightGray() const { return m_f32LightGray; }
  void SetLightGray(float v) { m_f32LightGray = v; }
  // One factor sets both axes. Zoom and pan are only stored here; nothing is redrawn.
  void SetZoom(float z) { m_f32ZoomX = m_f32ZoomY = z; }
  void SetZoom(float zx, float zy) {
    m_f32ZoomX = zx;
    m_f32ZoomY = zy;
  }
  void SetPan(float px, float py) {
    m_f32PanX = px;
    m_f32PanY = py;
  }
  float GetZoomX() const { return m_f32ZoomX; }
  float GetZoomY() const { return m_f32ZoomY; }
  float GetPanX() const { return m_f32PanX; }
  float GetPanY() const { return m_f32PanY; }

  // The default zoom and pan are constants, not the values kept by SetZoom and SetPan; pass the
  // results of the getters to draw with those.
  void Draw(HDC dc, OCV_DRAWING_MODES mode, int handles = 0, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
            float panY = 0.0f);
  // Which ROI and handle were hit is read afterwards through GetHitRoi and GetHitHandle.
  int HitTest(int x, int y);
  ROI_HIT GetHitRoi() const { return m_eHitRoi; }
  Y_HANDLES GetHitHandle() const { return m_eHitHandle; }
  // Carries no ROI or handle, so a hit has to be known beforehand; the overload below is given
  // both explicitly.
  void Drag(int x, int y);
  void Drag(int x, int y, ROI_HIT roi, Y_HANDLES handle);

  void EmptyPathNames();
  void AddPathName(const char* path);
  unsigned GetNumPathNames() const { return m_PathNames.GetNumElements(); }

  void Register();
  void Learn(OCV_LEARNING_MODES mode);
  void BatchLearn(OCV_LEARNING_MODES mode);

  // Neither Save nor Load returns a status, so a caller cannot learn of a failure from the return
  // value.
  void Save(const char* path);
  void Load(const char* path);
  void Serialize(void* file, int save, unsigned version);

  YMatch m_Matcher1;
  YMatch m_Matcher2;
  YImage<unsigned char> m_LowImage;
  YImage<unsigned char> m_HighImage;
  YImage<unsigned char> m_RegisteredImage;
  std::uint32_t m_un32ToleranceX = 30;
  std::uint32_t m_un32ToleranceY = 30;
  std::uint32_t m_un32NumAverageSamples = 0;
  std::uint32_t m_un32NumDeviationSamples = 0;
  OCV_NORMALIZATION_MODE m_eNormalize = OCV_NORMALIZE_AVERAGE_DEVIATION;
  float m_f32Average = 0.0f;
  float m_f32Deviation = 0.0f;
  std::uint32_t m_un32DegreesOfFreedom = 6;
  float m_f32RelativeTolerance = 3.0f;
  YROI<unsigned char> m_PatternRoi1;
  YROI<unsigned char> m_PatternRoi2;
  YROI<unsigned char> m_SearchRoi1;
  YROI<unsigned char> m_SearchRoi2;
  YROI<unsigned char> m_InspectionRoi;
  YROI<unsigned char> m_InsetRoi;
  float m_f32DarkGray = 0.0f;
  float m_f32LightGray = 0.0f;
  float m_f32ZoomX = 1.0f, m_f32ZoomY = 1.0f;
  float m_f32PanX = 0.0f, m_f32PanY = 0.0f;
  Y_HANDLES m_eHitHandle = Y_HANDLE_NONE;
  ROI_HIT m_eHitRoi = ROI_HIT_NONE;
  // Starts at 0, the value of OCV_LEARN_RESET, but is a plain unsigned, so the compiler does not
  // hold it to the values of the enum.
  std::uint32_t m_un32LearningState = 0;
  // A 16-bit pixel can hold the sum of at most 257 samples of grey 255, since 257 x 255 = 65535;
  // one more would wrap around.
  YImage<unsigned short> m_SumImage;
  // Squares need the wider type: 255 x 255 = 65025, so two bright samples already exceed 16 bits.
  YImage<unsigned int> m_SquareSumImage;
  // A bare pointer that starts null; an attached image has to stay alive for as long as it is used
  // through the checker.
  YROI<unsigned char>* m_pSrcImage = nullptr;
  // The element format for char* writes 4 zero bytes per entry and reads back null, so names
  // stored through it have to be added again after loading.
  YVectorTemplate<char*> m_PathNames;

 private:
  void PlaceSearch(YROI<unsigned char>& search, YROI<unsigned char>& pattern);
  void PlaceInset();
};
