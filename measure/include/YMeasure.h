// Measurement library: one probe class for points, lines and circles,
// grey-level transition detection along point probes, sampled line and
// circle fits, a process-wide point-pair calibration with image warps, and
// drawing and mouse editing of probes.
//
// Geometry is in world units: the pixel coordinates of the region measured
// times the probe's pixel width (x) or height (y). Angles cross the interface
// in the process-wide angle unit and are stored in radians.
#pragma once
#include <cstdint>

#include "Orva.h"

enum MEASURE_TYPE : std::int32_t {
  MEASURE_POINT = 0,
  MEASURE_LINE = 1,
  MEASURE_PARABOLA = 2,
  MEASURE_CIRCLE = 3,
};

enum MEASURE_TRANSITION_TYPE : std::int32_t {
  MEASURE_BW = 0,        // dark to light along the scan
  MEASURE_WB = 1,        // light to dark
  MEASURE_WB_OR_BW = 2,  // either
  MEASURE_BWB = 3,       // a light band
  MEASURE_WBW = 4,       // a dark band
};

enum MEASURE_TRANSITION_CHOICE : std::int32_t {
  MEASURE_BEST_SHARPNESS = 0,
  MEASURE_CENTER = 1,
  MEASURE_FROM_BEGIN = 2,
  MEASURE_FROM_END = 3,
};

enum MEASURE_SMOOTHING : std::int32_t {
  MEASURE_NO_SMOOTHING = 0,
  MEASURE_INTEGRATION_ACROSS_3_PIXELS = 1,
  MEASURE_INTEGRATION_ACROSS_5_PIXELS = 2,
  MEASURE_INTEGRATION_ACROSS_9_PIXELS = 3,
  MEASURE_INTEGRATION_ACROSS_7_PIXELS = 4,
};

enum MEASURE_ORIENTATION : std::int32_t {
  MEASURE_HORIZONTAL = 0,
  MEASURE_VERTICAL = 1,
};

enum MEASURE_SLOPE : std::int32_t {
  MEASURE_VARYING_SLOPE = 0,
  MEASURE_FIXED_SLOPE = 1,
};

enum MEASURE_ITERATION_STOP : std::int32_t {
  MEASURE_ITERATE_UNTIL_DISPLACEMENT = 0,
  MEASURE_ITERATE_UNTIL_COUNT = 1,
};

enum MEASURE_HANDLES : std::int32_t {
  MEASURE_HANDLE_NONE = 0,
  MEASURE_HANDLE_ORG = 1,
  MEASURE_HANDLE_MID = 2,
  MEASURE_HANDLE_END = 3,
  MEASURE_HANDLE_TOL0 = 4,
  MEASURE_HANDLE_TOL1 = 5,
  MEASURE_HANDLE_CENTER = 6,
};

enum MEASURE_DRAWING_MODE : std::int32_t {
  MEASURE_DRAW_NOMINAL = 0,
  MEASURE_DRAW_TRANSITION = 1,
  MEASURE_DRAW_TOLERANCE = 2,
  MEASURE_DRAW_MEASURED = 3,
  MEASURE_DRAW_SAMPLED_TOLERANCES = 4,
  MEASURE_DRAW_SAMPLE_POINTS = 5,
  MEASURE_DRAW_INVALID_SAMPLE_POINTS = 6,
};

// One sample of a fit, or one listed transition of a point measurement.
struct YMeasureSample {
  float x;  // world units
  float y;
  float value;  // fit residual, or the position along the profile in samples
  std::int32_t valid;
};
static_assert(sizeof(YMeasureSample) == 16, "four 32-bit fields, read in place by callers");

class YMeasure {
 public:
  YMeasure();
  YMeasure(const YMeasure&) = delete;
  YMeasure& operator=(const YMeasure&) = delete;
  virtual ~YMeasure();

  int GetID() const { return m_ID; }
  void SetID(int v) { m_ID = v; }
  int GetType() const { return m_Type; }
  void SetType(int v) { m_Type = v; }

  int GetTransitionType() const { return m_TransitionType; }
  void SetTransitionType(int v) { m_TransitionType = v; }
  int GetInverseTransition() const { return m_InverseTransition; }
  void SetInverseTransition(int v) { m_InverseTransition = v; }
  int GetProjectionThickness() const { return m_ProjectionThickness; }
  void SetProjectionThickness(int v) { m_ProjectionThickness = v; }
  int GetTransitionSmoothing() const { return m_TransitionSmoothing; }
  void SetTransitionSmoothing(int v) { m_TransitionSmoothing = v; }
  int GetDerivativeThreshold() const { return m_DerivativeThreshold; }
  void SetDerivativeThreshold(int v) { m_DerivativeThreshold = v; }
  int GetTransitionHysteresis() const { return m_TransitionHysteresis; }
  void SetTransitionHysteresis(int v) { m_TransitionHysteresis = v; }
  int GetTransitionMinGrayStep() const { return m_TransitionMinGrayStep; }
  void SetTransitionMinGrayStep(int v) { m_TransitionMinGrayStep = v; }
  int GetDetectOnly() const { return m_DetectOnly; }
  void SetDetectOnly(int v) { m_DetectOnly = v; }
  int GetTransitionChoice() const { return m_TransitionChoice; }
  void SetTransitionChoice(int v) {  // also leaves the all-transitions mode
    m_TransitionChoice = v;
    m_AllTransitions = 0;
  }
  int GetTransitionNumber() const { return m_TransitionNumber; }
  // -1 lists every transition (from the beginning); any other value takes
  // the transition of that rank and leaves the all-transitions mode.
  void SetTransitionNumber(int v = -1);
  int GetAllTransitions() const { return m_AllTransitions; }

  float GetPointPositionX() const { return m_PointPositionX; }
  void SetPointPositionX(float v) { m_PointPositionX = v; }
  float GetPointPositionY() const { return m_PointPositionY; }
  void SetPointPositionY(float v) { m_PointPositionY = v; }
  float GetPointHVTolerance() const { return m_PointHVTolerance; }
  void SetPointHVTolerance(float v) { m_PointHVTolerance = v; }
  float GetPointSlope() const { return m_PointSlope; }
  void SetPointSlope(float v) { m_PointSlope = v; }
  int GetPointToleranceVertically() const { return m_PointToleranceVertically; }
  void SetPointToleranceVertically(int v) { m_PointToleranceVertically = v; }
  int GetFixedSlope() const { return m_FixedSlope; }
  void SetFixedSlope(int v) { m_FixedSlope = v; }
  int GetBaseVertically() const { return m_BaseVertically; }
  void SetBaseVertically(int v) { m_BaseVertically = v; }
  int GetFilteringCount() const { return m_FilteringCount; }
  void SetFilteringCount(int v) { m_FilteringCount = v; }

  float GetOutlineTolerance() const { return m_OutlineTolerance; }
  void SetOutlineTolerance(float v) { m_OutlineTolerance = v; }
  float GetSamplingStep() const { return m_SamplingStep; }
  void SetSamplingStep(float v) { m_SamplingStep = v; }
  float GetFilteringThreshold() const { return m_FilteringThreshold; }
  void SetFilteringThreshold(float v) { m_FilteringThreshold = v; }
  float GetCircleMaxDisplacement() const { return m_CircleMaxDisplacement; }
  void SetCircleMaxDisplacement(float v) { m_CircleMaxDisplacement = v; }
  float GetBaseSize() const { return m_BaseSize; }
  void SetBaseSize(float v) { m_BaseSize = v; }

  float GetNominalX() const { return m_NominalX; }
  void SetNominalX(float v) { m_NominalX = v; }
  float GetNominalY() const { return m_NominalY; }
  void SetNominalY(float v) { m_NominalY = v; }
  float GetNominalRadius() const { return m_NominalRadius; }
  void SetNominalRadius(float v) { m_NominalRadius = v; }
  float GetNominalSlope() const { return m_NominalSlope; }
  void SetNominalSlope(float v) { m_NominalSlope = v; }

  int GetCircleCentering() const { return m_CircleCentering; }
  void SetCircleCentering(int v) { m_CircleCentering = v; }
  int GetCircleIsotropic() const { return m_CircleIsotropic; }
  void SetCircleIsotropic(int v) { m_CircleIsotropic = v; }
  int GetCircleIterationCount() const { return m_CircleIterationCount; }
  void SetCircleIterationCount(int v) { m_CircleIterationCount = v; }
  int GetCircleNormalPoint() const { return m_CircleNormalPoint; }
  void SetCircleNormalPoint(int v) { m_CircleNormalPoint = v; }
  int GetCircleAutomaticStop() const { return m_CircleAutomaticStop; }
  void SetCircleAutomaticStop(int v) { m_CircleAutomaticStop = v; }

  // The arc of a circle probe, in the angle unit.
  float GetSectorAxe() const;
  void SetSectorAxe(float angle);
  float GetSectorExcursion() const;
  void SetSectorExcursion(float angle);
  // The line's base direction and the point probe's direction, rounded to
  // the nearest quarter turn for the orientation; in the angle unit.
  void SetBaseAngle(float angle);
  float GetBaseAngle() const;
  void SetPointAngle(float angle);
  float GetPointAngle() const;
  float GetMeasuredAngle() const;

  // Keeps the probe on the same pixels: its geometry is rescaled from the
  // old pixel size to the new one. A size of 0 is refused (1409).
  void SetPixelDimensions(float width, float height, YMeasurementUnit* unit);
  void GetPixelDimensions(float& width, float& height, YMeasurementUnit*& unit) const;

  // Results.
  int GetMeasuredGrayStep() const { return m_MeasuredGrayStep; }
  void SetMeasuredGrayStep(int v) { m_MeasuredGrayStep = v; }
  int GetPointCount() const;
  void SetPointCount(int v) { m_PointCount = v; }
  int GetPointValidCount() const;
  void SetPointValidCount(int v) { m_PointValidCount = v; }
  float GetMeasuredStdDeviation() const { return m_MeasuredStdDeviation; }
  void SetMeasuredStdDeviation(float v) { m_MeasuredStdDeviation = v; }
  float GetMeasuredRadius() const { return m_MeasuredRadius; }
  float GetMeasuredSlope() const { return m_MeasuredSlope; }
  int GetValidPoint(unsigned index) const;
  float GetMeasuredX(unsigned index = 0) const;
  float GetMeasuredY(unsigned index = 0) const;
  float GetRelativePosition(unsigned index = 0) const;

  // The samples of the last fit, or the transitions listed by the last
  // all-transitions point measurement: PointCount records of YMeasureSample.
  YVector* GetSampleVector() { return &m_Samples; }
  // The profile and derivative of the last point probe (16-bit signed).
  YVector* GetProfileVector() { return &m_Profile; }
  YVector* GetDerivativeVector() { return &m_Derivative; }

  // Drawing over a displayed image, hit-testing and dragging of handles, at
  // a display zoom and pan (zoomY 0: zoomX for both axes).
  void Draw(HDC dc, MEASURE_DRAWING_MODE mode, int handles, float zoomX, float zoomY, float panX, float panY);
  MEASURE_HANDLES HitTest(int x, int y, float zoomX, float zoomY, float panX, float panY);
  void Drag(MEASURE_HANDLES handle, int x, int y, float zoomX, float zoomY, float panX, float panY);

 private:
  friend struct YMeasureAccess;
  friend struct YMeasureDraw;

  std::int32_t m_RoiOrgX = 0, m_RoiOrgY = 0;
  YVector m_Profile;
  YVector m_Derivative;
  YVector m_Samples;
  std::int32_t m_Type = MEASURE_POINT;
  std::int32_t m_ID = 0;
  POINT m_Screen[10] = {};
  float m_SectorAngles[3];
  YDimensionalValue m_PixelWidth;
  YDimensionalValue m_PixelHeight;
  std::int32_t m_TransitionType = MEASURE_BW;
  std::int32_t m_InverseTransition = 0;
  std::int32_t m_TransitionChoice = MEASURE_BEST_SHARPNESS;
  std::int32_t m_TransitionNumber = 0;
  std::int32_t m_DetectOnly = 0;
  float m_RelativePosition = 0.0f;
  std::int32_t m_AllTransitions = 0;
  std::int32_t m_DerivativeThreshold = 5;
  std::int32_t m_TransitionHysteresis = 5;
  std::int32_t m_TransitionMinGrayStep = 20;
  std::int32_t m_ProjectionThickness = 1;
  std::int32_t m_TransitionSmoothing = MEASURE_NO_SMOOTHING;
  float m_PointPositionX = 32.0f, m_PointPositionY = 32.0f;
  float m_PointSlope = 0.0f;
  float m_PointHVTolerance = 32.0f;
  std::int32_t m_PointToleranceVertically = MEASURE_HORIZONTAL;
  float m_NominalX = 50.0f, m_NominalY = 50.0f;
  float m_NominalRadius = 50.0f;
  float m_NominalSlope = 0.0f;
  std::int32_t m_FixedSlope = MEASURE_VARYING_SLOPE;
  std::int32_t m_BaseVertically = MEASURE_HORIZONTAL;
  float m_BaseSize = 128.0f;
  float m_SectorAxe;
  float m_SectorExcursion;
  float m_SamplingStep = 5.0f;
  float m_OutlineTolerance = 20.0f;
  std::int32_t m_FilteringCount = 0;
  float m_FilteringThreshold = 2.0f;
  std::int32_t m_CircleCentering = 1;
  std::int32_t m_CircleIsotropic = 0;
  std::int32_t m_CircleNormalPoint = 0;
  std::int32_t m_CircleIterationCount = 8;
  std::int32_t m_CircleAutomaticStop = MEASURE_ITERATE_UNTIL_COUNT;
  float m_CircleMaxDisplacement = 1.0f / 64.0f;
  float m_MeasuredX = 0.0f, m_MeasuredY = 50.0f;
  float m_MeasuredRadius = 50.0f;
  float m_MeasuredSlope = 0.0f;
  float m_MeasuredStdDeviation = 0.0f;
  std::int32_t m_MeasuredGrayStep = 0;
  std::int32_t m_PointCount = 0;
  std::int32_t m_PointValidCount = 0;
};

// The derivative of every profile: non-zero, the full central difference
// (the default); 0, half of it.
void MsrEsope(int flag);

// Measurements on a BW8 region: 0 or the error code.
short MsrFindPointAlongLine(YROIBW8* roi, YMeasure* probe);
short MsrFitLine(YROIBW8* roi, YMeasure* probe);
short MsrFitCircle(YROIBW8* roi, YMeasure* probe);

// The circle through three points, with the start angle and the signed arc
// from the first point through the second to the third (radians). Collinear
// points give a radius of 0 and leave start and arc unchanged.
void MsrArcThroughThreePoints(float x1, float y1, float x2, float y2, float x3, float y3, float& xc, float& yc,
                              float& radius, float& start, float& arc);

// The process-wide point-pair calibration between image (x, y) and world
// (X, Y) coordinates: linear (affine) or perspective.
void MsrEmptyCalibrationPointPairs();
void MsrAddCalibrationPointPair(float x, float y, float X, float Y);
void MsrSetupLinearCalibration();
void MsrSetupPerspectiveCalibration();
void MsrLinearCalibration(float x, float y, float& X, float& Y);
void MsrPerspectiveCalibration(float x, float y, float& X, float& Y);
void MsrInvLinearCalibration(float X, float Y, float& x, float& y);
void MsrInvPerspectiveCalibration(float X, float Y, float& x, float& y);
void MsrGetCalibration(float& c0, float& c1, float& c2, float& c3, float& c4, float& c5, float& c6, float& c7);
void MsrGetInvCalibration(float& i0, float& i1, float& i2, float& i3, float& i4, float& i5, float& i6, float& i7);
void MsrGetCalibrationAngles(float& a1, float& a2, float& a3);
// Image warps: destination pixel (i, j) takes the source pixel at the
// mapped point (nearest, 0 outside the source).
void MsrLinearCalibration(YROIBW8* source, YROIBW8* destination);
void MsrPerspectiveCalibration(YROIBW8* source, YROIBW8* destination);
void MsrInvLinearCalibration(YROIBW8* source, YROIBW8* destination);
void MsrInvPerspectiveCalibration(YROIBW8* source, YROIBW8* destination);
