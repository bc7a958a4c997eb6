// Edge transitions and the gauges that measure sub-pixel edges: a point
// gauge along one segment, line and circle gauges fitted through samples
// across a nominal line or circle.
#pragma once
#include <cstdint>
#include <vector>

#include "ImgVectors.h"
#include "YPlotVectors.h"
#include "YShape.h"

enum MSR_TRANSITION_TYPE : std::int32_t {
  MSR_DARK_TO_LIGHT = 0,
  MSR_LIGHT_TO_DARK = 1,
  MSR_ANY_EDGE = 2,
  MSR_DARK_RUN = 3,
  MSR_LIGHT_RUN = 4,
};

enum MSR_TRANSITION_CHOICE : std::int32_t {
  MSR_NTH_FROM_BEGIN = 0,
  MSR_NTH_FROM_END = 1,
  MSR_LARGEST_AMPLITUDE = 2,
  MSR_LARGEST_AREA = 3,
  MSR_CLOSEST = 4,
  MSR_ALL = 5,
};

// What a point gauge's Plot draws (bits).
enum MSR_PLOT_ITEMS : std::uint32_t {
  MSR_PLOT_DERIVATIVE = 0x1,
  MSR_PLOT_THRESHOLDS = 0x2,
  MSR_PLOT_TRANSITIONS = 0x4,
};

// What an edge transition is, and the profile, transitions and choice of
// the last detection along an integer sensor segment.
class YTransition {
 public:
  YTransition(float tolerance = 0.1f, float angle = 0);

  void SetTolerance(float tolerance, float angle);
  float GetTolerance() const { return m_Tolerance.GetLength() / 2; }
  float GetToleranceAngle() const { return m_Tolerance.GetAngle(); }
  YLine& GetToleranceSegment() { return m_Tolerance; }
  const YLine& GetToleranceSegment() const { return m_Tolerance; }

  MSR_TRANSITION_TYPE GetTransitionType() const { return m_eType; }
  void SetTransitionType(MSR_TRANSITION_TYPE t) { m_eType = t; }
  MSR_TRANSITION_CHOICE GetTransitionChoice() const { return m_eChoice; }
  void SetTransitionChoice(MSR_TRANSITION_CHOICE c) { m_eChoice = c; }
  unsigned GetMinAmplitude() const { return m_un32MinAmplitude; }
  void SetMinAmplitude(unsigned v) { m_un32MinAmplitude = v; }
  unsigned GetMinArea() const { return m_un32MinArea; }
  void SetMinArea(unsigned v) { m_un32MinArea = v; }
  unsigned GetThickness() const { return m_un32Thickness; }
  // A band of no pixels measures nothing: 0 is refused (1011).
  void SetThickness(unsigned v);
  unsigned GetSmoothing() const { return m_un32Smoothing; }
  void SetSmoothing(unsigned v) { m_un32Smoothing = v; }
  int GetHVConstraint() const { return m_bHV; }
  void SetHVConstraint(int v) { m_bHV = v; }
  int GetThreshold() const { return m_n32Threshold; }
  void SetThreshold(int v) { m_n32Threshold = v; }
  unsigned GetTransitionIndex() const { return m_un32Index; }
  void SetTransitionIndex(unsigned v) { m_un32Index = v; }

  int GetValid() const { return m_un32Chosen != 0xFFFFFFFFu; }
  unsigned GetNumMeasuredPoints() const { return static_cast<unsigned>(m_Peaks.size()); }
  unsigned GetChosenIndex() const { return m_un32Chosen; }
  // Sensor position of transition i (all ones: the chosen one).
  YPoint GetMeasuredPoint(unsigned i = 0xFFFFFFFFu);
  // Transition i (all ones: the chosen one); its start and centre count
  // samples from the segment's start, whether or not the segment was clipped
  // to the image.
  YPeak GetMeasuredPeak(unsigned i = 0xFFFFFFFFu);
  // The profile holds the samples of the segment from GetProfileFirst() on:
  // those in the image and a margin either side (all of them for a segment
  // inside the image). GetProfileCenter gives the centre of transition i in
  // the profile's own indices (0 for no such transition).
  const std::vector<std::int32_t>& GetProfile() const { return m_Profile; }
  long long GetProfileFirst() const { return m_ProfileFirst; }
  float GetProfileCenter(unsigned i) const;
  const std::vector<std::int32_t>& GetDerivative() const { return m_Derivative; }
  unsigned GetGain() const { return m_un32Gain; }
  // Axes of the last drawing of the derivative (the point gauge's Plot).
  YPlot& GetDerivativePlot() { return m_DerivativePlot; }

  void Detect(YROI<unsigned char>* roi, int x0, int y0, int x1, int y1);
  void SampleProfile(YROI<unsigned char>* roi);
  void Smooth();
  void Derive();
  void FindPeaks(const std::vector<std::int32_t>& v, int low, int high);
  static void ConstrainHV(int& x0, int& y0, int& x1, int& y1);

  void Serialize(void* file, int save, unsigned version);

 private:
  int m_bHV = 0;
  unsigned m_un32Thickness = 1;
  unsigned m_un32Smoothing = 1;
  std::vector<std::int32_t> m_Profile, m_Derivative;
  long long m_ProfileFirst = 0, m_ProfileSteps = 0;  // first kept sample; segment steps n
  std::vector<YPeak> m_Peaks;
  YLine m_Tolerance;
  int m_n32X0 = 0, m_n32Y0 = 0, m_n32X1 = 0, m_n32Y1 = 0;
  unsigned m_un32Gain = 1;
  MSR_TRANSITION_TYPE m_eType = MSR_ANY_EDGE;
  MSR_TRANSITION_CHOICE m_eChoice = MSR_LARGEST_AMPLITUDE;
  unsigned m_un32Index = 0;
  int m_n32Threshold = 5;
  unsigned m_un32MinAmplitude = 10;
  unsigned m_un32MinArea = 0;
  unsigned m_un32Chosen = 0xFFFFFFFFu;
  YPlot m_DerivativePlot;
};

// Transitions along one segment centred on the gauge.
class YPointMeasure : public YPointShape {
 public:
  YPointMeasure(float x = 0, float y = 0);
  // Copies the detection parameters and dragging mode only.
  YPointMeasure(YPointMeasure& other);
  INS_SHAPE_TYPES GetType() override { return INS_POINT_MEASURE; }
  void Process(YROI<unsigned char>* roi, int recursive) override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void SetCenter(YPoint centre) override;
  void SetCenter(float x, float y) { SetCenter(YPoint(x, y)); }

  YTransition& GetTransition() { return m_Transition; }
  void SetTolerance(float tolerance, float angle) { m_Transition.SetTolerance(tolerance, angle); }
  void Measure(YROI<unsigned char>* roi);
  YPoint GetMeasuredPoint(unsigned i = 0xFFFFFFFFu);
  unsigned GetNumMeasuredPoints() const { return m_Transition.GetNumMeasuredPoints(); }
  int GetValid() const { return m_Transition.GetValid(); }
  // The last derivative as a graph in the rectangle (width, height, orgX,
  // orgY), with the detection levels and the transitions found.
  void Plot(HDC hdc, MSR_PLOT_ITEMS items, float width, float height, float orgX, float orgY);
  // The 36 x 12 pictogram of the transition type, 16 pixels beside the
  // middle of the display segment (x0, y0)-(x1, y1), pointing along it.
  void DrawTypeGlyph(HDC hdc, int x0, int y0, int x1, int y1);

 protected:
  YTransition m_Transition{0.1f, 0};
};

// A straight edge fitted through samples across the nominal line.
class YLineMeasure : public YLineShape {
 public:
  YLineMeasure();
  YLineMeasure(const YLineMeasure& other);
  INS_SHAPE_TYPES GetType() override { return INS_LINE_MEASURE; }
  void Process(YROI<unsigned char>* roi, int recursive) override;
  YFrame* CastToFrame() override { return GetFound() ? &m_Measured : &m_Line; }
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(const YLine& line);
  YTransition& GetTransition() { return m_Transition; }
  void SetTolerance(float tolerance, float angle) { m_Transition.SetTolerance(tolerance, angle); }
  float GetTolerance() const { return m_Transition.GetTolerance(); }
  void SetSamplingStep(float step) { m_f32Step = step; }
  float GetSamplingStep() const { return m_f32Step; }
  unsigned GetNumSamples() const;
  unsigned GetNumValidSamples() const { return m_un32Valid; }
  void Measure(YROI<unsigned char>* roi);
  void FitLine();
  const YLine& GetMeasuredLine() const { return m_Measured; }
  // The samples of the line gauge measured last (shared by all of them).
  static const std::vector<YSampledPoint>& GetSamples();

 protected:
  void PlaceSample(unsigned i, unsigned n);
  YTransition m_Transition{0.1f, 0};
  float m_f32Step = 0.1f;
  unsigned m_un32Valid = 0;
  std::int32_t m_n32Reserved = 0;
  float m_f32Reserved = 1.0f;
  YLine m_Measured;
};

// A circular edge fitted through radial samples along the nominal circle.
class YCircleMeasure : public YCircleShape {
 public:
  YCircleMeasure();
  YCircleMeasure(const YCircleMeasure& other);
  INS_SHAPE_TYPES GetType() override { return INS_CIRCLE_MEASURE; }
  void Process(YROI<unsigned char>* roi, int recursive) override;
  YFrame* CastToFrame() override { return GetFound() ? &m_Measured : &m_Circle; }
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(const YCircle& circle);
  YTransition& GetTransition() { return m_Transition; }
  void SetTolerance(float tolerance, float angle) { m_Transition.SetTolerance(tolerance, angle); }
  float GetTolerance() const { return m_Transition.GetTolerance(); }
  void SetSamplingStep(float step) { m_f32Step = step; }
  float GetSamplingStep() const { return m_f32Step; }
  unsigned GetNumSamples() const;
  unsigned GetNumValidSamples() const { return m_un32Valid; }
  void Measure(YROI<unsigned char>* roi);
  void FitCircle();
  const YCircle& GetMeasuredCircle() const { return m_Measured; }
  static const std::vector<YSampledPoint>& GetSamples();

 protected:
  void PlaceSample(unsigned i, unsigned n);
  YTransition m_Transition{0.1f, 0};
  float m_f32Step = 0.1f;
  unsigned m_un32Valid = 0;
  std::int32_t m_n32Reserved = 0;
  float m_f32Reserved = 1.0f;
  YCircle m_Measured;
};

// Sides of a rectangle gauge: x and X at -/+ half size x, y and Y at -/+
// half size y.
enum MSR_RECTANGLE_EDGES : std::uint32_t {
  MSR_EDGE_x = 1,
  MSR_EDGE_X = 2,
  MSR_EDGE_y = 4,
  MSR_EDGE_Y = 8,
};

// A rectangle fitted through samples across its four sides.
class YRectangleMeasure : public YRectangleShape {
 public:
  YRectangleMeasure();
  YRectangleMeasure(const YRectangleMeasure& other);
  INS_SHAPE_TYPES GetType() override { return INS_RECTANGLE_MEASURE; }
  void Process(YROI<unsigned char>* roi, int recursive) override;
  YFrame* CastToFrame() override { return GetFound() ? &m_Measured : &m_Rectangle; }
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(const YRectangle& r);
  unsigned GetActiveEdges() const { return m_un32Active; }
  void SetActiveEdges(unsigned edges) { m_un32Active = edges; }
  float GetSamplingStep() const { return m_f32Step; }
  void SetSamplingStep(float step) { m_f32Step = step; }
  void SetTolerance(float tolerance, unsigned edges);
  float GetTolerance(unsigned edge);
  // Sides in the order x, y, X, Y.
  YTransition& GetTransition(int side) { return m_Transition[side & 3]; }
  unsigned GetNumSamplesx() const { return SideSamples(0); }
  unsigned GetNumSamplesy() const { return SideSamples(1); }
  unsigned GetNumSamplesX() const { return SideSamples(2); }
  unsigned GetNumSamplesY() const { return SideSamples(3); }
  unsigned GetNumSamples() const { return SideSamples(0) + SideSamples(1) + SideSamples(2) + SideSamples(3); }
  unsigned GetNumValidSamples() const { return m_un32Valid; }
  void Measure(YROI<unsigned char>* roi);
  void FitRectangle();
  const YRectangle& GetMeasuredRectangle() const { return m_Measured; }
  static const std::vector<YSampledPoint>& GetSamples();

 protected:
  unsigned SideSamples(int side) const;
  // The sample segment i of `side` (n samples) in the mother's coordinates.
  void SampleSegment(int side, unsigned i, unsigned n, YPoint& org, YPoint& end) const;
  // The middle of `side` and its tolerance along its sampling direction.
  YPoint MidEdge(int side) const;
  YPoint ToleranceVector(int side) const;
  unsigned m_un32Active = 15;
  float m_f32Step = 0.1f;
  unsigned m_un32Valid = 0;
  YTransition m_Transition[4] = {{0.1f, 0}, {0.1f, 0}, {0.1f, 0}, {0.1f, 0}};
  std::int32_t m_n32Reserved = 0;
  float m_f32Reserved = 1.0f;
  YRectangle m_Measured;
};

// Edges of a wedge gauge: a the origin side, A the end side, r the outer
// arc, R the inner arc.
enum MSR_WEDGE_EDGES : std::uint32_t {
  MSR_EDGE_a = 1,
  MSR_EDGE_A = 2,
  MSR_EDGE_r = 4,
  MSR_EDGE_R = 8,
};

// Samples across the sides and arcs of a wedge; it fits nothing.
class YWedgeMeasure : public YWedgeShape {
 public:
  YWedgeMeasure();
  YWedgeMeasure(const YWedgeMeasure& other);
  INS_SHAPE_TYPES GetType() override { return INS_WEDGE_MEASURE; }
  void Process(YROI<unsigned char>* roi, int recursive) override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(const YWedge& w);
  unsigned GetActiveEdges() const { return m_un32Active; }
  void SetActiveEdges(unsigned edges) { m_un32Active = edges; }
  float GetSamplingStep() const { return m_f32Step; }
  void SetSamplingStep(float step) { m_f32Step = step; }
  void SetTolerance(float tolerance, unsigned edges);
  float GetTolerance(unsigned edge);
  // Edges in the order a, r, A, R.
  YTransition& GetTransition(int edge) { return m_Transition[edge & 3]; }
  unsigned GetNumSamplesa() const { return EdgeSamples(0); }
  unsigned GetNumSamplesr() const { return EdgeSamples(1); }
  unsigned GetNumSamplesA() const { return EdgeSamples(2); }
  unsigned GetNumSamplesR() const { return EdgeSamples(3); }
  unsigned GetNumSamples() const { return EdgeSamples(0) + EdgeSamples(1) + EdgeSamples(2) + EdgeSamples(3); }
  unsigned GetNumValidSamples() const { return m_un32Valid; }
  void Measure(YROI<unsigned char>* roi);
  void FitWedge() {}
  static const std::vector<YSampledPoint>& GetSamples();

 protected:
  unsigned EdgeSamples(int edge) const;
  void SampleSegment(int edge, unsigned i, unsigned n, YPoint& org, YPoint& end) const;
  // The tolerance of `edge` along its sampling direction (outside to
  // inside) where it meets the radius at `angle` (arcs; sides ignore it).
  YPoint ToleranceVector(int edge, float angle) const;
  // Where the tolerance handles of `edge` sit (plus and minus its vector).
  YPoint HandleBase(int edge) const;
  unsigned m_un32Active = 15;
  float m_f32Step = 0.1f;
  unsigned m_un32Valid = 0;
  YTransition m_Transition[4] = {{0.1f, 0}, {0.1f, 0}, {0.1f, 0}, {0.1f, 0}};
  std::int32_t m_n32Reserved = 0;
  float m_f32Reserved = 1.0f;
  YWedge m_Measured;
};
