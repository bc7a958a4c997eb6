// Ball-grid-array shapes: a component (rectangle) holds ball arrays
// (rectangles with a column-by-row lattice of cells) whose cells hold balls
// (circles). A ball keeps its nominal circle, what was measured of it and
// batch statistics, and measures itself radially in an image through
// class-wide work objects (a ring-shaped window and a radial vector field).
// Included by YShape.h.
#pragma once
#include <cstdint>

enum INS_MEASURE_MODE : std::int32_t {
  INS_MEASURE_NONE = 0,
};

enum BGA_DIAGNOSTICS : std::uint32_t {
  BGA_CLUTTER_DIAGNOSTIC = 1,
  BGA_MISSING_DIAGNOSTIC = 2,
  BGA_OFFSET_DIAGNOSTIC = 4,
  BGA_PITCH_DIAGNOSTIC = 8,
  BGA_DIAMETER_DIAGNOSTIC = 16,
  BGA_CIRCULARITY_DIAGNOSTIC = 32,
  BGA_EXTRA_DIAGNOSTIC = 128,
};

enum BGA_MEASURE_BALL : std::int32_t {
  BGA_BALL_MEASURED = 0,
  BGA_BALL_ERROR = 1,
  BGA_BALL_OUTSIDE = 2,
  BGA_BALL_FIELD_TOO_SMALL = 3,
  BGA_BALL_NO_ENERGY = 4,
  BGA_BALL_DOUGHNUT = 5,
};

// Minimum, maximum, running mean and sum of squared deviations of one
// measure. Empty: minimum the largest float, maximum the smallest positive
// normal float, mean and sum 0.
struct YBGAStatistic {
  float minimum = 3.4028235e38f;
  float maximum = 1.1754944e-38f;
  float mean = 0;
  float sum = 0;
  void Reset() { *this = YBGAStatistic(); }
  // Folds v in; n counts the values folded so far, v included.
  void Fold(float v, unsigned n);
  // sqrt(|sum| / (n - 1)) for n > 1, else 0.
  float Deviation(unsigned n) const;
};

// Index of the five statistics of a ball or component.
enum BGA_MEASURE : int { BGA_OFFSET = 0, BGA_PITCH, BGA_DIAMETER, BGA_CIRCULARITY, BGA_DOUGHNUTNESS };

class YBGA;

#define Y_BGA_STATISTIC_GETTERS(Name, index)                             \
  float GetMinimum##Name() const { return m_Statistics[index].minimum; } \
  float GetMaximum##Name() const { return m_Statistics[index].maximum; } \
  float GetAverage##Name() const { return m_Statistics[index].mean; }    \
  float GetDeviation##Name() const { return m_Statistics[index].Deviation(StatisticCount()); }

class YBGABall : public YCircleShape {
 public:
  YBGABall(float x = 0, float y = 0, float diameter = 1, int direct = 1, float angle = 0);
  ~YBGABall() override;
  INS_SHAPE_TYPES GetType() override { return INS_BGA_BALL; }
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  unsigned GetSignature() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  // The nominal circle; the measured circle becomes a copy of it.
  void Set(YPoint centre, float diameter, int direct, float angle);

  INS_MEASURE_MODE GetMeasureMode() const { return m_eMeasureMode; }
  void SetMeasureMode(INS_MEASURE_MODE mode) { m_eMeasureMode = mode; }
  float GetDiameterTolerance() const { return m_f32DiameterTolerance; }
  void SetDiameterTolerance(float t) { m_f32DiameterTolerance = t; }
  int GetWhiteOnBlack() const { return m_bWhiteOnBlack; }
  void SetWhiteOnBlack(int on) { m_bWhiteOnBlack = on; }

  unsigned GetDiagnostics() const { return m_un32Diagnostics; }
  int GetDiagnostic(BGA_DIAGNOSTICS d) const { return (m_un32Diagnostics & d) ? 1 : 0; }
  void SetDiagnostic(BGA_DIAGNOSTICS d, int on) {
    if (on) m_un32Diagnostics |= d;
    else m_un32Diagnostics &= ~static_cast<std::uint32_t>(d);
  }

  const YCircle& GetMeasuredCircle() const { return m_MeasuredCircle; }
  float GetMeasuredDiameter() const { return m_MeasuredCircle.GetDiameter(); }
  float GetMeasuredOffsetX() const { return m_f32MeasuredOffsetX; }
  float GetMeasuredOffsetY() const { return m_f32MeasuredOffsetY; }
  float GetMeasuredPitchX() const { return m_f32MeasuredPitchX; }
  float GetMeasuredPitchY() const { return m_f32MeasuredPitchY; }
  float GetMeasuredCircularity() const { return m_f32MeasuredCircularity; }
  float GetMeasuredDoughnutness() const { return m_f32MeasuredDoughnutness; }
  float GetDiameterCorrection() const { return m_f32DiameterCorrection; }

  unsigned GetNumBatchSamples() const { return m_un32NumBatchSamples; }
  Y_BGA_STATISTIC_GETTERS(Offset, BGA_OFFSET)
  Y_BGA_STATISTIC_GETTERS(Pitch, BGA_PITCH)
  Y_BGA_STATISTIC_GETTERS(Diameter, BGA_DIAMETER)
  Y_BGA_STATISTIC_GETTERS(Circularity, BGA_CIRCULARITY)
  Y_BGA_STATISTIC_GETTERS(Doughnutness, BGA_DOUGHNUTNESS)

  // Class-wide measurement set-up. The radial field holds, for each element
  // at (dx, dy) from its centre, the unit direction away from the centre
  // (towards it when `inward`) scaled by 256. The work window is a square of
  // ceil(outer) pixels on `image` masked to the ring between the inner and
  // the outer diameter; it stays on the image until DetachRoi.
  static void SetupRadialField(int width, int height, int inward);
  static void SetupROI(YROI<unsigned char>* image, float outerDiameter, float innerDiameter);
  static void DetachRoi();
  static int GetRadialFieldWidth();
  static int GetRadialFieldHeight();
  // The radial field element at (x, y) (x component, y component).
  static void GetRadialFieldElement(int x, int y, int& fx, int& fy);

  // Measurements around the measured circle's centre (image pixels of the
  // work window's image). RadialCenter moves the centre to the centroid of
  // the radial gradient energy (1 when it moved). RadialInertia measures
  // centre, diameter, circularity and doughnutness.
  int RadialCenter();
  BGA_MEASURE_BALL RadialInertia(float minDoughnutness, int fitCircle, int fitCircularity);

 protected:
  YBGABall(const YBGABall& other);
  unsigned StatisticCount() const { return m_un32NumBatchSamples; }
  friend class YBGA;

  INS_MEASURE_MODE m_eMeasureMode = INS_MEASURE_NONE;
  float m_f32DiameterTolerance = 0;
  std::uint32_t m_un32Diagnostics = 0;
  std::int32_t m_bWhiteOnBlack = 1;
  YCircle m_MeasuredCircle;
  std::uint32_t m_un32NumBatchSamples = 0;
  YBGAStatistic m_Statistics[5];
  float m_f32MeasuredOffsetX = 0, m_f32MeasuredOffsetY = 0;
  float m_f32MeasuredPitchX = 0, m_f32MeasuredPitchY = 0;
  float m_f32MeasuredCircularity = 0;
  float m_f32MeasuredDoughnutness = 0;
  float m_f32DiameterCorrection = 1;
};

class YBGAArray : public YRectangleShape {
 public:
  YBGAArray();
  ~YBGAArray() override;
  INS_SHAPE_TYPES GetType() override { return INS_BGA_ARRAY; }
  YShape* New() override;
  unsigned GetSignature() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  int GetStaggered() const { return m_bStaggered; }
  void SetStaggered(int on) { m_bStaggered = on; }

 protected:
  YBGAArray(const YBGAArray& other);
  std::int32_t m_bStaggered = 0;
};

class YBGAComponent : public YRectangleShape {
 public:
  YBGAComponent(float x = 0, float y = 0, float sizeX = 1, float sizeY = 1, float angle = 0);
  ~YBGAComponent() override;
  INS_SHAPE_TYPES GetType() override { return INS_BGA_COMPONENT; }
  YShape* New() override;
  unsigned GetSignature() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  unsigned GetDiagnostics() const { return m_un32Diagnostics; }
  int GetDiagnostic(BGA_DIAGNOSTICS d) const { return (m_un32Diagnostics & d) ? 1 : 0; }
  unsigned GetNumBallsFound() const { return m_un32NumBallsFound; }
  unsigned GetNumBalls();
  unsigned GetNumMissingBalls() { return GetNumBalls() - m_un32NumBallsFound; }
  // Keeps `centre` as the nominal centre and moves the rectangle there.
  void SetCenter(YPoint centre);
  YPoint GetNominalCenter() const { return m_Center; }

  Y_BGA_STATISTIC_GETTERS(Offset, BGA_OFFSET)
  Y_BGA_STATISTIC_GETTERS(Pitch, BGA_PITCH)
  Y_BGA_STATISTIC_GETTERS(Diameter, BGA_DIAMETER)
  Y_BGA_STATISTIC_GETTERS(Circularity, BGA_CIRCULARITY)
  Y_BGA_STATISTIC_GETTERS(Doughnutness, BGA_DOUGHNUTNESS)

 protected:
  YBGAComponent(const YBGAComponent& other);
  unsigned StatisticCount() const { return m_un32NumBallsFound; }
  friend class YBGA;

  std::uint32_t m_un32NumBallsFound = 0;
  std::uint32_t m_un32Diagnostics = 0;
  YBGAStatistic m_Statistics[5];
  YPoint m_Center{0, 0};
};

#undef Y_BGA_STATISTIC_GETTERS
